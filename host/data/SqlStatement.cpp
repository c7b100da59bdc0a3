/*
 * Turns named parameters into positional ones and binds their values. A single left-to-right scan
 * copies quoted texts, comments and casts unchanged and replaces each `:name` with `?`, recording
 * the names as it goes. Binding later walks that record, asking the caller for a value at each
 * position.
 */
#include "data/SqlStatement.h"

#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

ParsedStatement ParseStatement(const QString& sql)
{
    ParsedStatement out;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c == '\'' || c == '"') {
            // A quoted literal or identifier is copied as it stands; '' inside is a quote.
            const QChar quote = c;
            // The opening quote is copied first, so the inner loop does not take it for the
            // closing one.
            out.positionalSql.append(c);
            ++i;
            while (i < n) {
                out.positionalSql.append(sql[i]);
                if (sql[i] == quote) {
                    if (i + 1 < n && sql[i + 1] == quote) {
                        out.positionalSql.append(sql[i + 1]);
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            continue;
        }
        if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            while (i < n && sql[i] != '\n')
                out.positionalSql.append(sql[i++]);
            continue;
        }
        if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            const qsizetype stop = end < 0 ? n : end + 2;
            out.positionalSql.append(sql.mid(i, stop - i));
            i = stop;
            continue;
        }
        // "::" is a PostgreSQL cast, not a parameter.
        if (c == ':' && i + 1 < n && sql[i + 1] == ':') {
            // Both colons are consumed together; otherwise the second one in `X::TEXT` would start
            // a parameter called TEXT.
            out.positionalSql.append(QStringLiteral("::"));
            i += 2;
            continue;
        }
        // A digit cannot start a name, so the colon in `12:30` is copied as it stands.
        if (c == ':' && i + 1 < n && (sql[i + 1].isLetter() || sql[i + 1] == '_')) {
            qsizetype j = i + 1;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == '_'))
                ++j;
            const std::string name = sql.mid(i + 1, j - i - 1).toStdString();
            // `A = :P OR B = :P OR C = :Q` gives the names P, Q but the placeholder order P, P, Q,
            // one entry for each `?`.
            if (std::find(out.names.begin(), out.names.end(), name) == out.names.end())
                out.names.push_back(name);
            out.placeholderOrder.push_back(name);
            out.positionalSql.append('?');
            i = j;
            continue;
        }
        out.positionalSql.append(c);
        ++i;
    }
    return out;
}

bool PrepareStatement(QSqlQuery& query, const ParsedStatement& statement, const QString& sql,
                      const ParameterValue& valueOf)
{
    // The text prepared is `sql`, not the statement's own positional text, so its `?` marks must
    // match the placeholder order in number and sequence.
    if (!query.prepare(sql))
        return false;
    for (size_t i = 0; i < statement.placeholderOrder.size(); ++i) {
        const std::optional<QString> value = valueOf(statement.placeholderOrder[i]);
        // A missing value is bound as a typed null, which keeps it distinct from an empty string.
        query.bindValue(static_cast<int>(i), value ? QVariant(*value) : QVariant(QMetaType(QMetaType::QString)));
    }
    return true;
}
