#pragma once
// The fields of a report's CSV file, appended as UTF-8 straight to the buffer that the writer
// reuses for every line: no string is made for a cell on the way, since a whole-table export
// writes tens of millions of them.
//
// ";"-separated fields, quoted when they hold ";", a quote or a line break, with quotes
// doubled. Numbers take a decimal comma and no thousands separator (spreadsheets would read
// one as part of the number), dates dd/mm/yyyy, as the page shows them otherwise.

#include "report/ReportCatalog.h"

#include <QByteArray>
#include <QStringView>
#include <QVariant>

// A cell of the column. A number in a number or money column is written as a number (its
// minus sign is no formula); anything else, a text in a money column included, that a
// spreadsheet would run as a formula (=, +, -, @, a tab or a carriage return first, as in
// "=HYPERLINK(...)" in a party's name) gets an apostrophe first, the spreadsheets' own mark
// for a text.
void AppendCsvCell(QByteArray& out, const ReportColumn& column, const QVariant& value);
// A text as it stands (a heading), quoted when it must be.
void AppendCsvText(QByteArray& out, QStringView text);
// A text given as UTF-8 (the server's own bytes), quoted when it must be and, with `guard`,
// marked when a spreadsheet would run it as a formula: the bytes AppendCsvCell writes for
// the same text as a QString.
void AppendCsvUtf8(QByteArray& out, const char* utf8, qsizetype size, bool guard);
// The same written at `out`, which has room for CsvUtf8Room(size) bytes; returns the end.
char* WriteCsvUtf8(char* out, const char* utf8, size_t size, bool guard);
// The most a text of `size` bytes takes as a field: a mark, two quotes and each byte a quote.
constexpr size_t CsvUtf8Room(size_t size)
{
    return 2 * size + 3;
}
