#pragma once
// Searching a list's column the way a person means it: the text found anywhere in the
// column, regardless of case and accents ("sao jose" finds "São José"), done by the engine
// over the whole result. A search typed as a CPF or CNPJ with its punctuation also finds the
// number stored bare ("90.300.300/0001-89" and "903003" both find 90300300000189).

#include <QString>
#include <QStringList>

enum class SqlDialect { Sqlite, PostgreSql, Firebird };

// Lower case, accents taken off (NFD without its combining marks).
QString FoldForSearch(const QString& text);

// The texts to look for, folded: the typed text, and its digits alone when it is a number
// written with punctuation (digits with ".", "/", "-" or blanks between them). Empty for a
// text that is empty once folded.
QStringList SearchNeedles(const QString& typed);

// A condition that holds where the column's text, folded as FoldForSearch does, contains
// one of `needles` texts bound as positional parameters ("?", one per needle, in order).
// `column` is a column reference of the statement's result, never a typed text.
QString ContainsCondition(SqlDialect dialect, const QString& column, int needles);

// SQLite has no accent folding of its own: the connection gets `kwz_fold(text)`, the same
// folding as FoldForSearch. `handle` is the connection's sqlite3*. False when it cannot.
bool RegisterSqliteFold(void* handle);
