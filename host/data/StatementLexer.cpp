/*
 * Splits an SQL text into tokens by the quoting and comment rules of one dialect, then decides
 * from those tokens whether the text is a single reading query. The check lexes the whole text
 * first, cuts the token list at the first semicolon, holds what comes before it to the query rule,
 * and lets only semicolons follow. Tokens carry offsets and lengths, not text, so they mean
 * something only beside the very string they were read from. The first problem found ends the
 * work, and its offset is turned into a line number for the message.
 */
#include "data/StatementLexer.h"

#include <QSqlDatabase>
#include <algorithm>

namespace {

// Any UTF-16 unit from 0x80 up counts, so a letter stored as a surrogate pair, whose halves are
// not letters to QChar, still stays within one word.
bool IsWordStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_') || c.unicode() >= 0x80;
}

bool IsWordPart(QChar c, SqlDialect dialect)
{
    // PostgreSQL and Firebird take "$" inside a name (RDB$RELATIONS); SQLite as well.
    (void)dialect;
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c.unicode() >= 0x80;
}

// For q'[it's]' the opening "[" gives "]", so the text ends at the pair ]' and the quote after
// "it" is content. A character without a partner closes itself, as in q'!a!'.
QChar ClosingOf(QChar open)
{
    switch (open.unicode()) {
    case '(': return QLatin1Char(')');
    case '[': return QLatin1Char(']');
    case '{': return QLatin1Char('}');
    case '<': return QLatin1Char('>');
    default: return open;
    }
}

// Works once over a text it only refers to, which must outlive it. All readers share the cursor
// i_: each starts with i_ on its first character and leaves it just past what it took.
class Lexer {
public:
    Lexer(const QString& sql, SqlDialect dialect) : s_(sql), n_(sql.size()), d_(dialect) {}

    SqlLexResult Run()
    {
        // The loop ends because each call of Next either moves i_ forward or fails, which puts i_
        // at the end.
        while (i_ < n_ && out_.error.isEmpty())
            Next();
        return std::move(out_);
    }

private:
    // Past the end this gives a null character, which equals none of the characters looked for, so
    // callers can look ahead without a bounds test of their own.
    QChar At(qsizetype k) const { return k < n_ ? s_[k] : QChar(); }

    // Tokens read before the failure stay in the result; CheckSingleQuery uses them to name the
    // statement. A caller returns after this without pushing a token.
    void Fail(const QString& why, qsizetype at)
    {
        out_.error = why;
        out_.errorAt = at;
        i_ = n_;
    }

    // Call it only after i_ has passed the token, since the length is taken from the distance
    // between start and i_.
    void Push(SqlToken::Kind kind, qsizetype start) { out_.tokens.push_back({kind, start, i_ - start}); }

    // A quoted run from i_ (at its opening quote) to its closing one, a doubled quote standing
    // for itself; with backslashes escaping the next character when asked.
    bool Quoted(QChar quote, bool backslash)
    {
        const qsizetype start = i_;
        for (++i_; i_ < n_; ++i_) {
            const QChar c = s_[i_];
            if (backslash && c == QLatin1Char('\\')) {
                ++i_;
                continue;
            }
            if (c == quote) {
                // In 'it''s' the quote after "it" is followed by another, so both are skipped: one
                // here, one by the loop's own step. The last quote has no twin and closes the run.
                if (At(i_ + 1) == quote) {
                    ++i_;
                    continue;
                }
                ++i_;
                return true;
            }
        }
        Fail(QStringLiteral("um texto ou nome entre aspas não termina"), start);
        return false;
    }

    void BlockComment()
    {
        const qsizetype start = i_;
        int depth = 1;
        i_ += 2;
        while (i_ < n_) {
            if (s_[i_] == QLatin1Char('*') && At(i_ + 1) == QLatin1Char('/')) {
                i_ += 2;
                if (--depth == 0)
                    return;
                continue;
            }
            if (d_ == SqlDialect::PostgreSql && s_[i_] == QLatin1Char('/') && At(i_ + 1) == QLatin1Char('*')) {
                i_ += 2;
                ++depth;
                continue;
            }
            ++i_;
        }
        // SQLite ends a comment left open with the text; the servers refuse it.
        if (d_ != SqlDialect::Sqlite)
            Fail(QStringLiteral("um comentário /* não termina"), start);
    }

    // $tag$ at i_: the length of the opening quote, or 0 when "$" begins none.
    qsizetype DollarTag() const
    {
        // The length counts both dollar signs: "$$" gives 2, "$fn$" gives 4. "$1" gives 0, as a
        // digit cannot start a tag, and Next then reads it as a parameter.
        qsizetype k = i_ + 1;
        if (k < n_ && s_[k] != QLatin1Char('$')) {
            if (!IsWordStart(s_[k]))
                return 0;
            while (k < n_ && (s_[k].isLetterOrNumber() || s_[k] == QLatin1Char('_') || s_[k].unicode() >= 0x80))
                ++k;
        }
        return k < n_ && s_[k] == QLatin1Char('$') ? k + 1 - i_ : 0;
    }

    // Takes one blank, comment or token. The order of the tests matters: comments and quotes come
    // before single symbols, and the prefixed strings q'...' and E'...' before words, or their
    // first letter would be read as a word of its own.
    void Next()
    {
        const qsizetype start = i_;
        const QChar c = s_[i_];
        if (c.isSpace()) {
            ++i_;
            return;
        }
        if (c == QLatin1Char('-') && At(i_ + 1) == QLatin1Char('-')) {
            while (i_ < n_ && s_[i_] != QLatin1Char('\n'))
                ++i_;
            return;
        }
        if (c == QLatin1Char('/') && At(i_ + 1) == QLatin1Char('*')) {
            BlockComment();
            return;
        }
        if (c == QLatin1Char('\'')) {
            if (Quoted(c, false))
                Push(SqlToken::Kind::String, start);
            return;
        }
        if (c == QLatin1Char('"')) {
            if (Quoted(c, false))
                Push(SqlToken::Kind::Quoted, start);
            return;
        }
        if (d_ == SqlDialect::Sqlite && (c == QLatin1Char('`'))) {
            if (Quoted(c, false))
                Push(SqlToken::Kind::Quoted, start);
            return;
        }
        // Here a bracketed name ends at the first "]", with no doubling. In the other dialects "["
        // falls through and becomes a plain symbol.
        if (d_ == SqlDialect::Sqlite && c == QLatin1Char('[')) {
            const qsizetype close = s_.indexOf(QLatin1Char(']'), i_ + 1);
            if (close < 0) {
                Fail(QStringLiteral("um nome entre [ ] não termina"), start);
                return;
            }
            i_ = close + 1;
            Push(SqlToken::Kind::Quoted, start);
            return;
        }
        if (d_ == SqlDialect::Firebird && (c == QLatin1Char('q') || c == QLatin1Char('Q')) &&
            At(i_ + 1) == QLatin1Char('\'') && i_ + 2 < n_) {
            const QChar close = ClosingOf(s_[i_ + 2]);
            // The end is a pair of characters, so k stops one short of the last. In q'{a'b}' the
            // quote at 4 follows no "}", the pair is found at 6 and 7, and i_ becomes 8.
            for (qsizetype k = i_ + 3; k + 1 < n_; ++k)
                if (s_[k] == close && s_[k + 1] == QLatin1Char('\'')) {
                    i_ = k + 2;
                    Push(SqlToken::Kind::String, start);
                    return;
                }
            Fail(QStringLiteral("um texto q'...' não termina"), start);
            return;
        }
        if (d_ == SqlDialect::PostgreSql && (c == QLatin1Char('e') || c == QLatin1Char('E')) &&
            At(i_ + 1) == QLatin1Char('\'')) {
            // Steps over the E so that Quoted starts at the quote; start still points at the E, so
            // the token includes the prefix.
            ++i_;
            if (Quoted(QLatin1Char('\''), true))
                Push(SqlToken::Kind::String, start);
            return;
        }
        if (d_ == SqlDialect::PostgreSql && c == QLatin1Char('$')) {
            if (const qsizetype tag = DollarTag(); tag > 0) {
                const QString quote = s_.mid(i_, tag);
                // The whole opening quote is searched for, from just after itself, so a "$$"
                // inside $a$ ... $a$ does not end the text.
                const qsizetype close = s_.indexOf(quote, i_ + tag);
                if (close < 0) {
                    Fail(QStringLiteral("um texto entre %1 não termina").arg(quote), start);
                    return;
                }
                i_ = close + tag;
                Push(SqlToken::Kind::String, start);
                return;
            }
        }
        if (IsWordStart(c)) {
            while (i_ < n_ && IsWordPart(s_[i_], d_))
                ++i_;
            Push(SqlToken::Kind::Word, start);
            return;
        }
        if (c.isDigit() || (c == QLatin1Char('.') && At(i_ + 1).isDigit())) {
            // Letters are taken too, which keeps 1e5 and 0xFF whole. A sign is not, so 1e-5 gives
            // three tokens: 1e, - and 5.
            while (i_ < n_ && (s_[i_].isLetterOrNumber() || s_[i_] == QLatin1Char('.') || s_[i_] == QLatin1Char('_')))
                ++i_;
            Push(SqlToken::Kind::Number, start);
            return;
        }
        if (c == QLatin1Char('?') || c == QLatin1Char('$') ||
            (c == QLatin1Char(':') && IsWordStart(At(i_ + 1)))) {
            ++i_;
            while (i_ < n_ && IsWordPart(s_[i_], d_))
                ++i_;
            Push(SqlToken::Kind::Parameter, start);
            return;
        }
        ++i_;
        Push(c == QLatin1Char(';') ? SqlToken::Kind::Semicolon : SqlToken::Kind::Symbol, start);
    }

    const QString& s_;
    const qsizetype n_;
    const SqlDialect d_;
    qsizetype i_ = 0;
    SqlLexResult out_;
};

int LineAt(const QString& sql, qsizetype offset)
{
    return 1 + static_cast<int>(QStringView(sql).left(std::clamp<qsizetype>(offset, 0, sql.size())).count(QLatin1Char('\n')));
}

// The query rule over the tokens of one statement.
class QueryRule {
public:
    QueryRule(const QString& sql, const std::vector<SqlToken>& tokens, qsizetype end)
        : s_(sql), t_(tokens), end_(end)
    {
    }

    // Empty when the tokens [0, end) are one query; else why not, with at_ the token.
    QString Check()
    {
        if (end_ == 0)
            return QStringLiteral("a consulta está vazia");
        if (QString why = Query(); !why.isEmpty())
            return why;
        // A SELECT ... INTO makes a table on PostgreSQL: never a reader's statement.
        int depth = 0;
        // Only unquoted words are compared, so "into" as a quoted name or inside a text literal is
        // not refused.
        for (qsizetype k = 0; k < end_; ++k) {
            if (IsSymbol(k, '('))
                ++depth;
            else if (IsSymbol(k, ')'))
                --depth;
            else if (depth == 0 && IsWord(k, "INTO")) {
                at_ = k;
                return QStringLiteral("a consulta não pode gravar (INTO)");
            }
        }
        return {};
    }

    qsizetype At() const { return at_; }

private:
    // Does no range check: k must be the index of a token. The tests below compare k with end_
    // first, so they answer false beyond the statement and Query can step ahead freely.
    QStringView Text(qsizetype k) const { return QStringView(s_).mid(t_[k].start, t_[k].length); }
    bool IsWord(qsizetype k, const char* word) const
    {
        return k < end_ && t_[k].kind == SqlToken::Kind::Word &&
               Text(k).compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    bool IsSymbol(qsizetype k, char c) const
    {
        return k < end_ && t_[k].kind == SqlToken::Kind::Symbol && Text(k) == QLatin1Char(c);
    }
    bool IsName(qsizetype k) const
    {
        return k < end_ && (t_[k].kind == SqlToken::Kind::Word || t_[k].kind == SqlToken::Kind::Quoted);
    }

    // The token after the parenthesis that closes the one at k.
    qsizetype AfterGroup(qsizetype k) const
    {
        // Must start on a "(". For the tokens ( a , ( b ) ) x it returns 7, the index of x. A
        // group left open gives end_, where every later test fails and the query is refused.
        int depth = 0;
        for (; k < end_; ++k) {
            if (IsSymbol(k, '('))
                ++depth;
            else if (IsSymbol(k, ')') && --depth == 0)
                return k + 1;
        }
        return end_;
    }

    QString Refuse(qsizetype k)
    {
        // k may lie past the last token, so the position is held to the last one. Check has
        // already turned away an empty statement, which keeps end_ - 1 from being negative.
        at_ = std::min(k, end_ - 1);
        if (k >= end_)
            return QStringLiteral("a consulta termina antes do seu SELECT");
        const QString word = t_[k].kind == SqlToken::Kind::Word ? Text(k).toString().toUpper() : QString();
        if (word.isEmpty())
            return QStringLiteral("só uma consulta (SELECT, ou WITH ... SELECT) é aceita");
        return QStringLiteral("só uma consulta (SELECT, ou WITH ... SELECT) é aceita, não %1").arg(word);
    }

    // A query from k_: "(" query ")" | [WITH list] SELECT ... ; every body of a WITH a query too.
    QString Query()
    {
        // WITH a(x) AS (SELECT 1) SELECT 2 goes so: the column list at 2 is skipped to AS at 5,
        // the body at 6 starts with SELECT, its group ends before 10, and the SELECT there is
        // accepted.
        qsizetype k = 0;
        while (IsSymbol(k, '('))
            ++k;
        if (IsWord(k, "SELECT"))
            return {};
        if (!IsWord(k, "WITH"))
            return Refuse(k);
        ++k;
        if (IsWord(k, "RECURSIVE"))
            ++k;
        for (;;) {
            if (!IsName(k))
                return Refuse(k);
            ++k;
            if (IsSymbol(k, '('))
                k = AfterGroup(k);
            if (!IsWord(k, "AS"))
                return Refuse(k);
            ++k;
            if (IsWord(k, "NOT"))
                ++k;
            if (IsWord(k, "MATERIALIZED"))
                ++k;
            if (!IsSymbol(k, '('))
                return Refuse(k);
            // The body reads (SELECT, WITH, VALUES), never writes (PostgreSQL's
            // WITH d AS (DELETE ... RETURNING ...)).
            qsizetype body = k + 1;
            while (IsSymbol(body, '('))
                ++body;
            if (!IsWord(body, "SELECT") && !IsWord(body, "WITH") && !IsWord(body, "VALUES"))
                return Refuse(body);
            // Starts from the body's first parenthesis, not from body, so that extra parentheses
            // around the query are closed as well.
            k = AfterGroup(k);
            if (!IsSymbol(k, ','))
                break;
            ++k;
        }
        while (IsSymbol(k, '('))
            ++k;
        // The list alone is not enough: WITH a AS (SELECT 1) DELETE FROM t is refused here, with
        // DELETE named in the message.
        return IsWord(k, "SELECT") ? QString() : Refuse(k);
    }

    const QString& s_;
    const std::vector<SqlToken>& t_;
    const qsizetype end_;
    qsizetype at_ = 0;
};

}  // namespace

SqlLexResult LexSql(const QString& sql, SqlDialect dialect)
{
    return Lexer(sql, dialect).Run();
}

QueryCheck CheckSingleQuery(const QString& sql, SqlDialect dialect)
{
    QueryCheck out;
    const SqlLexResult lexed = LexSql(sql, dialect);
    const std::vector<SqlToken>& t = lexed.tokens;
    const qsizetype count = static_cast<qsizetype>(t.size());
    // For DELETE FROM t WHERE a = 'x the message names DELETE rather than the open quote. An open
    // quote after the first ";" is refused too, as the whole text is lexed before it is cut.
    if (!lexed.error.isEmpty()) {
        // What the statement is, when its first word says it, before what stops the reading.
        qsizetype first = 0;
        while (first < count && t[first].kind == SqlToken::Kind::Symbol && sql[t[first].start] == QLatin1Char('('))
            ++first;
        if (first < count && t[first].kind == SqlToken::Kind::Word) {
            const QString word = sql.mid(t[first].start, t[first].length).toUpper();
            if (word != QLatin1String("SELECT") && word != QLatin1String("WITH")) {
                out.reason = QStringLiteral("só uma consulta (SELECT, ou WITH ... SELECT) é aceita, não %1").arg(word);
                out.line = LineAt(sql, t[first].start);
                return out;
            }
        }
        out.reason = lexed.error;
        out.line = LineAt(sql, lexed.errorAt);
        return out;
    }
    qsizetype end = 0;
    while (end < count && t[end].kind != SqlToken::Kind::Semicolon)
        ++end;
    QueryRule rule(sql, t, end);
    if (const QString why = rule.Check(); !why.isEmpty()) {
        out.reason = why;
        out.line = end > 0 ? LineAt(sql, t[rule.At()].start) : 1;
        return out;
    }
    // After the statement's ";" only more ";" (empty statements) may follow.
    for (qsizetype k = end; k < count; ++k)
        if (t[k].kind != SqlToken::Kind::Semicolon) {
            out.reason = QStringLiteral("a consulta tem mais de um comando; só um é aceito");
            out.line = LineAt(sql, t[k].start);
            return out;
        }
    out.ok = true;
    // The ";" itself is left out; blanks and comments before it stay, so lines keep their numbers.
    out.statement = end < count ? sql.left(t[end].start) : sql;
    return out;
}

SqlDialect SqlDialectOf(const QSqlDatabase& db)
{
    const QString driver = db.driverName();
    if (driver == QLatin1String("QPSQL"))
        return SqlDialect::PostgreSql;
    // QIBASE is the name of Qt's driver for both InterBase and Firebird.
    if (driver == QLatin1String("QIBASE"))
        return SqlDialect::Firebird;
    return SqlDialect::Sqlite;
}
