#pragma once
// The statement layer's items of bench/run.sh: the data layer's reader (data/Reader.h) alone,
// without the query, the model or the window, against the engine's own interface on the same
// connection.
//
//   stmt-check     a thousand checks by the last customer's code (ReadPurpose::Check), every
//                  value of the row read (the figure is for the thousand); bare: the engine's prepared statement, prepared once and run
//                  again (sqlite3: bind, step, reset; libpq: PQexecPrepared; Firebird: its
//                  C API, each check in a read-only read-committed transaction of its own,
//                  started and committed around the execute and fetch, as the reader must).
//   stmt-list-end  the customer list read to its end (ReadPurpose::ListToEnd), each row kept
//                  in its reading's form in blocks of 256, the last 40 held, as a list keeps
//                  them; bare: sqlite3's step loop reading every column's text, libpq's
//                  single-row stream (BarePgStream.h), Qt's driver forward only (Firebird).
//
// Both run on the main connection of the client's data module, which must be connected, handed
// to the reader once, as the bare side holds it: the data module's look at its connection at
// each use (Database(): on SQLite a stat of the file's path) is the query's, timed by the
// check-number and check-code items.

#include <QString>

#include <functional>
#include <string>

// The work of one run of the item, or nothing when `item` is not one of these.
class TDtmDBGeral;

// The step reads through `module`, which outlives it.
std::function<void()> StatementWork(TDtmDBGeral& module, const std::string& item, bool client,
                                    const QString& listSql, const QString& lastCode);
