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
// one of `needles`, with its values, bound as positional parameters ("?", in order; never
// part of the text). `column` is a column reference of the statement's result, never a
// typed text. SQLite folds the column (kwz_fold); Firebird compares in its Brazilian
// collation, which ignores case and accents (WIN_PTBR); PostgreSQL matches a regular
// expression in which each letter stands for its accented and capital forms (its LOWER folds
// only ASCII in the C locale, and TRANSLATE costs ten times as much), every character other
// than a letter or a digit taken literally. A regular expression costs the server several
// times a LIKE per row, so where the needle holds a character that stands only for itself
// and its ASCII capital (a digit, a letter without accented forms, a sign) the expression is
// tried only on the rows that an ILIKE of the same length lets through: that character
// itself, any one character (_) for each of the others. Every text the expression finds
// passes that ILIKE, so the rows found are the same; a search over a register that holds
// nothing takes about 150 ms per million rows instead of 350.
struct SearchCondition {
    QString sql;
    QStringList values;
};
SearchCondition ContainsCondition(SqlDialect dialect, const QString& column, const QStringList& needles);

// SQLite has no accent folding of its own: the connection gets `kwz_fold(text)`, the same
// folding as FoldForSearch. `handle` is the connection's sqlite3*. False when it cannot.
bool RegisterSqliteFold(void* handle);
