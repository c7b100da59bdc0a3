#pragma once
// Statement text with named parameters, as the query and the report engine run it.
//
// A parameter is `:NAME` (a letter or "_", then letters, digits or "_") outside quoted
// literals, quoted identifiers and comments; "::" is a cast, not a parameter. The driver gets
// the statement with every parameter replaced by a positional "?" and each placeholder bound
// to its parameter's value, as a string or as null: no value is ever spliced into the text.

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QSqlQuery;

// The parameter names of a statement, in order of appearance, each once; and the statement
// with every `:NAME` replaced by a positional `?`, with the names in placeholder order.
struct ParsedStatement {
    std::vector<std::string> names;
    QString positionalSql;
    std::vector<std::string> placeholderOrder;
};
ParsedStatement ParseStatement(const QString& sql);

// The value of a named parameter: its text, or nothing for null (also for a name that has
// no value at all).
using ParameterValue = std::function<std::optional<QString>(const std::string& name)>;

// Prepares `sql` on the query and binds the statement's placeholders in order, each to
// valueOf(its name) as a string or as a null string. `sql` is the statement's positional
// text or a text built around it that keeps its placeholders in the same order. False when
// the driver refuses the text; the query's lastError says why.
bool PrepareStatement(QSqlQuery& query, const ParsedStatement& statement, const QString& sql,
                      const ParameterValue& valueOf);
inline bool PrepareStatement(QSqlQuery& query, const ParsedStatement& statement, const ParameterValue& valueOf)
{
    return PrepareStatement(query, statement, statement.positionalSql, valueOf);
}
