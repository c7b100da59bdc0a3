#pragma once
// The statement that the engine is given for a statement text and its parameter values.
//
// An optional filter is often written `COLUMN = COALESCE(:P, COLUMN)`: the column's own
// value when the parameter is null, so the condition holds for every row. SQLite and
// Firebird plan such a statement before they see the value, and no index can serve an
// expression of the column itself, so they scan the table. The query layer knows the values
// when it runs the statement, so it hands the engine an equivalent text that it can plan:
// each top-level conjunct of a WHERE clause of exactly that form becomes
//   `COLUMN = :P`            when P has a value (the same rows: P = COLUMN), or
//   `COLUMN IS NOT NULL`     when P is null      (COLUMN = COLUMN holds where it is not null).
// Nothing else is touched: another form, an OR beside the conjunct, a comment inside it or
// a condition within parentheses runs as written. Values are never spliced: `:P` stays a
// parameter and is bound as before.

#include <QString>
#include <functional>
#include <string>

// Whether the named parameter is null when the statement runs.
using ParamIsNull = std::function<bool(const std::string& name)>;

// The text to run; the same text when nothing in it has that form.
QString PlannedText(const QString& sql, const ParamIsNull& isNull);
