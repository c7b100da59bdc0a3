/*
 * Adds a row window to a Firebird statement without parsing its grammar. A small scanner first
 * gathers the words at the statement's outermost level, stepping over quoted text, comments and
 * parentheses. Those words decide whether the text is a SELECT or WITH free of bounding words, and
 * only then is the clause appended. Whatever the scanner cannot balance yields nothing rather than
 * a guess.
 */
#include "data/FirebirdRows.h"

#include <QStringList>

namespace {

bool WordStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool WordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// The words outside parentheses, quoted texts, quoted names and comments, in capitals; or
// nothing when a parenthesis or a quote is left open.
std::optional<QStringList> OutermostWords(const QString& sql)
{
    QStringList words;
    int depth = 0;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            qsizetype j = i + 1;
            for (; j < n; ++j)
                if (sql[j] == c) {
                    // A doubled quote stands for the character itself, so 'it''s' is stepped over
                    // as one text and does not end at the second quote.
                    if (j + 1 < n && sql[j + 1] == c) {
                        ++j;
                        continue;
                    }
                    break;
                }
            if (j >= n)
                return std::nullopt;
            i = j + 1;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const qsizetype close = sql.indexOf(QStringLiteral("*/"), i + 2);
            if (close < 0)
                return std::nullopt;
            i = close + 2;
        } else if (c == QLatin1Char('(')) {
            ++depth;
            ++i;
        } else if (c == QLatin1Char(')')) {
            // Refused at once: in ")(" the depth would return to 0 and the final check would see
            // nothing wrong.
            if (--depth < 0)
                return std::nullopt;
            ++i;
        } else if (WordStart(c)) {
            qsizetype j = i + 1;
            while (j < n && WordChar(sql[j]))
                ++j;
            // The word is taken whole, so a column FIRST_NAME does not count as FIRST.
            if (depth == 0)
                words << sql.mid(i, j - i).toUpper();
            i = j;
        } else {
            ++i;
        }
    }
    if (depth != 0)
        return std::nullopt;
    return words;
}

}  // namespace

std::optional<QString> FirebirdRows(const QString& sql, qint64 offset, std::optional<qint64> rows)
{
    const std::optional<QStringList> words = OutermostWords(sql);
    if (!words || words->isEmpty() || (words->first() != QLatin1String("SELECT") && words->first() != QLatin1String("WITH")))
        return std::nullopt;
    static const QStringList kBounding = {QStringLiteral("FIRST"), QStringLiteral("SKIP"),  QStringLiteral("ROWS"),
                                          QStringLiteral("OFFSET"), QStringLiteral("FETCH"), QStringLiteral("FOR"),
                                          QStringLiteral("LOCK")};
    for (const QString& word : *words)
        if (kBounding.contains(word))
            return std::nullopt;
    // On a line of its own: the text may end in a line comment.
    QString out = sql + QLatin1Char('\n');
    // Offset 200 with 50 rows adds "OFFSET 200 ROWS FETCH NEXT 50 ROWS ONLY"; offset 0 adds just
    // "FETCH FIRST 50 ROWS ONLY". With offset 0 and no row count, only the line break is added.
    if (offset > 0)
        out += QStringLiteral("OFFSET %1 ROWS").arg(offset);
    if (rows)
        out += QStringLiteral("%1FETCH %2 %3 ROWS ONLY")
                   .arg(offset > 0 ? QStringLiteral(" ") : QString(), offset > 0 ? QStringLiteral("NEXT") : QStringLiteral("FIRST"))
                   .arg(*rows);
    return out;
}
