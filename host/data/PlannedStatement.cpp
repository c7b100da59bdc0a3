/*
 * Rewrites optional filters of the form `COL = COALESCE(:P, COL)` into a plain condition, chosen
 * by whether the parameter is null. Tokenize() cuts the statement into tokens that hold offsets
 * into its text; Run() finds each top-level WHERE, Clause() splits it at its ANDs, and Conjunct()
 * matches the exact pattern and records an edit. Run() then copies the text with the edits put in,
 * so that whatever is not matched stays as written. The result fits only the nulls it was made
 * for: when a parameter changes between null and a value, the text must be made again.
 */
#include "data/PlannedStatement.h"

#include <optional>
#include <vector>

namespace {

// Offsets rather than copies of the text, so that an edit can name the exact stretch of the
// statement it replaces.
struct Token {
    enum class Kind { Space, Comment, Word, QuotedName, Literal, Param, Symbol, Other };
    Kind kind;
    qsizetype begin;
    qsizetype end;  // one past the last character
};

bool WordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// The statement as tokens, covering every character: quoted texts and names, comments and
// parameters as the parameter parser sees them.
std::vector<Token> Tokenize(const QString& sql)
{
    std::vector<Token> out;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        const qsizetype start = i;
        Token::Kind kind = Token::Kind::Other;
        if (c.isSpace()) {
            while (i < n && sql[i].isSpace())
                ++i;
            kind = Token::Kind::Space;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (sql[i] == c) {
                    // A doubled quote stays inside the token: 'it''s' is one Literal. Text without
                    // a closing quote runs to the end of the statement.
                    if (i + 1 < n && sql[i + 1] == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            kind = c == QLatin1Char('"') ? Token::Kind::QuotedName : Token::Kind::Literal;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
            kind = Token::Kind::Comment;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const qsizetype close = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = close < 0 ? n : close + 2;
            kind = Token::Kind::Comment;
        } else if (c == QLatin1Char(':') && i + 1 < n && sql[i + 1] == QLatin1Char(':')) {
            // Tested before the parameter, or the cast `X::text` would yield a parameter named
            // text.
            i += 2;
            kind = Token::Kind::Symbol;
        } else if (c == QLatin1Char(':') && i + 1 < n && (sql[i + 1].isLetter() || sql[i + 1] == QLatin1Char('_'))) {
            ++i;
            while (i < n && (sql[i].isLetterOrNumber() || sql[i] == QLatin1Char('_')))
                ++i;
            kind = Token::Kind::Param;
        } else if (WordChar(c)) {
            while (i < n && WordChar(sql[i]))
                ++i;
            kind = Token::Kind::Word;
        } else {
            ++i;
            kind = Token::Kind::Symbol;
        }
        out.push_back({kind, start, i});
    }
    return out;
}

class Rewriter {
public:
    // Keeps references to both arguments, so a Rewriter must not outlive them; PlannedText() uses
    // it within one expression.
    Rewriter(const QString& sql, const ParamIsNull& isNull) : sql_(sql), isNull_(isNull), tokens_(Tokenize(sql)) {}

    // Conditions in subqueries are left alone, since their WHERE stands inside parentheses.
    // Clauses and their conjuncts are visited from left to right, so the edits are already in text
    // order and do not overlap, as the copying below requires.
    QString Run()
    {
        // Each WHERE outside parentheses starts a clause (one per SELECT of a UNION).
        int depth = 0;
        for (size_t i = 0; i < tokens_.size(); ++i) {
            if (IsSymbol(i, '('))
                ++depth;
            else if (IsSymbol(i, ')'))
                --depth;
            else if (depth == 0 && IsWord(i, "WHERE"))
                Clause(i + 1);
        }
        if (edits_.empty())
            return sql_;
        QString out;
        qsizetype at = 0;
        for (const Edit& e : edits_) {
            // Edits carry offsets of the original text, which stays unchanged, so an earlier
            // replacement of another length does not shift a later one.
            out += QStringView(sql_).mid(at, e.begin - at);
            out += e.text;
            at = e.end;
        }
        out += QStringView(sql_).mid(at);
        return out;
    }

private:
    struct Edit {
        qsizetype begin;
        qsizetype end;
        QString text;
    };

    QStringView Text(size_t i) const
    {
        return QStringView(sql_).mid(tokens_[i].begin, tokens_[i].end - tokens_[i].begin);
    }
    // An index past the last token gives false, so callers may look ahead. A quoted name is of
    // another kind and never matches: "ORDER" in double quotes is a column, not a keyword.
    bool IsWord(size_t i, const char* word) const
    {
        return i < tokens_.size() && tokens_[i].kind == Token::Kind::Word &&
               Text(i).compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    bool IsSymbol(size_t i, char symbol) const
    {
        return i < tokens_.size() && tokens_[i].kind == Token::Kind::Symbol && Text(i) == QLatin1Char(symbol);
    }
    // Without this, the last conjunct of `WHERE A = COALESCE(:A, A) ORDER BY A` would take in the
    // ORDER BY and no longer match the pattern.
    bool EndsClause(size_t i) const
    {
        static const char* const words[] = {"GROUP",     "ORDER",  "HAVING", "UNION",     "EXCEPT",
                                            "INTERSECT", "LIMIT",  "OFFSET", "FETCH",     "ROWS",
                                            "PLAN",      "WINDOW", "FOR",    "RETURNING", "MINUS"};
        for (const char* w : words)
            if (IsWord(i, w))
                return true;
        return IsSymbol(i, ';');
    }

    // Splits the clause that starts at token `from` into its top-level conjuncts. An AND
    // that closes a BETWEEN, or one inside parentheses or a CASE, does not split; a clause
    // with an OR outside them has no top-level conjunct but itself, which is left alone.
    void Clause(size_t from)
    {
        // Collected first and rewritten only after the whole clause is read, because an OR may
        // still follow and then nothing in it may change.
        std::vector<std::pair<size_t, size_t>> conjuncts;
        size_t start = from;
        int depth = 0;
        int cases = 0;
        int betweens = 0;
        size_t i = from;
        for (; i < tokens_.size(); ++i) {
            if (IsSymbol(i, '(')) {
                ++depth;
            } else if (IsSymbol(i, ')')) {
                // A closing parenthesis without its opening one belongs to something outside the
                // clause and ends it.
                if (--depth < 0)
                    break;
            } else if (depth > 0) {
                continue;
            } else if (IsWord(i, "CASE")) {
                ++cases;
            } else if (IsWord(i, "END") && cases > 0) {
                --cases;
            } else if (cases > 0) {
                continue;
            } else if (EndsClause(i)) {
                break;
            } else if (IsWord(i, "OR")) {
                return;
            } else if (IsWord(i, "BETWEEN")) {
                ++betweens;
            } else if (IsWord(i, "AND")) {
                if (betweens > 0) {
                    // In `D BETWEEN :A AND :B AND C = 1` the first AND uses up the BETWEEN and the
                    // second one splits, giving two conjuncts.
                    --betweens;
                    continue;
                }
                conjuncts.emplace_back(start, i);
                start = i + 1;
            }
        }
        // The last conjunct has no AND after it; it ends where the loop stopped, at a closing
        // keyword or the end of the text.
        conjuncts.emplace_back(start, i);
        for (const auto& [begin, end] : conjuncts)
            Conjunct(begin, end);
    }

    // The significant tokens of a conjunct; nothing when it holds a comment (a statement
    // whose author wrote inside the condition is taken as written).
    std::optional<std::vector<size_t>> Significant(size_t begin, size_t end) const
    {
        std::vector<size_t> out;
        for (size_t i = begin; i < end; ++i) {
            if (tokens_[i].kind == Token::Kind::Comment)
                return std::nullopt;
            if (tokens_[i].kind != Token::Kind::Space)
                out.push_back(i);
        }
        return out;
    }

    // A column reference `NAME` or `A.NAME` (names plain or quoted) at t[at]; the number of
    // tokens it takes, or 0.
    size_t Column(const std::vector<size_t>& t, size_t at) const
    {
        size_t k = at;
        while (true) {
            // Reached when the tokens run out, also right after a dot, so an empty conjunct or an
            // unfinished `A.` is no column.
            if (k >= t.size())
                return 0;
            const Token::Kind kind = tokens_[t[k]].kind;
            if (kind == Token::Kind::Word) {
                // Numbers and keywords are Word tokens too; without this test `NULL = COALESCE(:P,
                // NULL)` would pass for a column compared with itself.
                if (Text(t[k]).front().isDigit() || IsReserved(t[k]))
                    return 0;
            } else if (kind != Token::Kind::QuotedName) {
                return 0;
            }
            ++k;
            if (k < t.size() && IsSymbol(t[k], '.'))
                ++k;
            else
                return k - at;
        }
    }

    bool IsReserved(size_t i) const
    {
        static const char* const words[] = {"NULL", "NOT", "AND", "OR", "CASE", "SELECT", "TRUE", "FALSE"};
        for (const char* w : words)
            if (IsWord(i, w))
                return true;
        return false;
    }

    // Two column references name the same column when they are the same names: plain names
    // regardless of case, quoted ones exactly.
    bool SameColumn(const std::vector<size_t>& t, size_t a, size_t b, size_t length) const
    {
        // The caller has already found both references equally long, so `A.NAME` and `NAME` do not
        // get here and count as different columns.
        for (size_t k = 0; k < length; ++k) {
            const size_t x = t[a + k];
            const size_t y = t[b + k];
            if (tokens_[x].kind != tokens_[y].kind)
                return false;
            const Qt::CaseSensitivity cs =
                tokens_[x].kind == Token::Kind::QuotedName ? Qt::CaseSensitive : Qt::CaseInsensitive;
            if (Text(x).compare(Text(y), cs) != 0)
                return false;
        }
        return true;
    }

    // COLUMN = COALESCE ( :P , COLUMN ) and nothing else.
    void Conjunct(size_t begin, size_t end)
    {
        const std::optional<std::vector<size_t>> sig = Significant(begin, end);
        if (!sig)
            return;
        const std::vector<size_t>& t = *sig;
        const size_t column = Column(t, 0);
        if (column == 0)
            return;
        size_t k = column;
        // For a plain column the whole pattern is eight tokens: k is 1 here, the second column
        // starts at 6 and the closing parenthesis is token 7. The bound ensures that the token
        // after the comma exists.
        if (!(k + 5 < t.size() && IsSymbol(t[k], '=') && IsWord(t[k + 1], "COALESCE") && IsSymbol(t[k + 2], '(') &&
              tokens_[t[k + 3]].kind == Token::Kind::Param && IsSymbol(t[k + 4], ',')))
            return;
        const size_t param = t[k + 3];
        k += 5;
        const size_t again = Column(t, k);
        // `A = COALESCE(:P, B)` compares with another column when the parameter is null, so it
        // must stay as it is.
        if (again != column || !SameColumn(t, 0, k, column))
            return;
        k += again;
        // Nothing may follow the parenthesis: `A = COALESCE(:P, A) + 1` is another condition.
        if (!(k + 1 == t.size() && IsSymbol(t[k], ')')))
            return;

        // The range runs from the first to the last significant token, so the spaces around the
        // conjunct survive.
        const qsizetype from = tokens_[t.front()].begin;
        const qsizetype to = tokens_[t.back()].end;
        const QString columnText =
            sql_.mid(tokens_[t.front()].begin, tokens_[t[column - 1]].end - tokens_[t.front()].begin);
        const QStringView paramText = Text(param);
        // The name is passed without its colon: `:P` is asked for as P.
        const std::string name = paramText.mid(1).toString().toStdString();
        // In the null case the parameter disappears from the text, unless it is also used
        // elsewhere, so values have to be bound by the returned text.
        const QString replacement = isNull_(name) ? columnText + QStringLiteral(" IS NOT NULL")
                                                  : columnText + QStringLiteral(" = ") + paramText.toString();
        edits_.push_back({from, to, replacement});
    }

    const QString& sql_;
    const ParamIsNull& isNull_;
    std::vector<Token> tokens_;
    std::vector<Edit> edits_;
};

}  // namespace

// With A null and B set, `WHERE A = COALESCE(:A, A) AND B = COALESCE(:B, B)` becomes `WHERE A IS
// NOT NULL AND B = :B`. A statement without the pattern comes back unchanged, and `isNull` is
// asked only about parameters found in it.
QString PlannedText(const QString& sql, const ParamIsNull& isNull)
{
    return Rewriter(sql, isNull).Run();
}
