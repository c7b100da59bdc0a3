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

// A condition that holds where the column's text, regardless of case and accents, contains
// one of `needles` values bound as positional parameters ("?", one per needle, in order),
// each value the NeedleValue of a needle. `column` is a column reference of the statement's
// result, never a typed text. SQLite folds the column (kwz_fold); PostgreSQL matches a
// regular expression in which each letter stands for its accented and capital forms (its
// LOWER folds only ASCII in the C locale, and TRANSLATE costs ten times as much); Firebird
// compares in its Brazilian collation, which ignores case and accents (WIN_PTBR).
QString ContainsCondition(SqlDialect dialect, const QString& column, int needles);
// The value bound for a needle: the folded text, or on PostgreSQL its regular expression
// (every character other than a letter or a digit taken literally).
QString NeedleValue(SqlDialect dialect, const QString& needle);

// SQLite has no accent folding of its own: the connection gets `kwz_fold(text)`, the same
// folding as FoldForSearch. `handle` is the connection's sqlite3*. False when it cannot.
bool RegisterSqliteFold(void* handle);
