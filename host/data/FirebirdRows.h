#pragma once
// A window of a Firebird statement's rows, bounded in the statement's own text.
//
// Firebird's client library fetches a cursor's rows ahead of the reader, in batches of up to
// a thousand, so an unbounded statement read for its first 200 rows makes the server find,
// read and send five times as many before the first row comes back (about 7 ms for the
// customer list, at any register size). A bounded statement reads only what is wanted.
// Bounding through a derived table (SELECT * FROM (...)) would fail for a statement whose
// columns are unnamed (COUNT(*)) or named twice, which Firebird refuses there; so the clause
// goes at the end of the statement, where it applies to the whole result in its order.

#include <QString>

#include <optional>

// The statement's rows from `offset` (0-based) on, at most `rows` of them when given:
// `OFFSET ... ROWS` and `FETCH ... ROWS ONLY` added after the text. Nothing when the text is
// not one SELECT (or WITH ... SELECT) whose outermost level is free of a clause that bounds,
// skips or locks its rows (FIRST, SKIP, ROWS, OFFSET, FETCH, FOR UPDATE, WITH LOCK): the
// caller then reads the statement as written. A word of that spelling at the outermost level,
// even a column's name, counts as such a clause.
std::optional<QString> FirebirdRows(const QString& sql, qint64 offset, std::optional<qint64> rows);
