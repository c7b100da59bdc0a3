#pragma once
// The CSV cells of a report from the engine's own text of each value (a reading that gives
// it, RowReading::TextKindOf), for the whole-table export: the bytes that AppendCsvCell writes for the value
// Qt's driver would have made of the same text, without the value, its UTF-16 text or its
// double being made on the way.
//
// The common forms are written straight from the bytes: texts (quoted and guarded as
// AppendCsvUtf8 does), integers, NUMERICs of at most 9 whole digits and 6 decimals (where
// the driver's double holds the value to far less than half a millionth, so the writer's
// rounding of it comes back to the exact decimal the text gives), ISO dates of four-digit
// years. Any other value (a larger NUMERIC, NaN, a date of another form, a number in a text
// column) goes through the driver's own value and AppendCsvCell, so that it too keeps the
// bytes it had.

#include "data/TextKind.h"
#include "report/ReportCatalog.h"
#include "report/ReportCsv.h"
#include "report/ReportFormat.h"

#include <QByteArray>
#include <string_view>

// The most the cell of a text of `size` bytes takes, whatever its form.
constexpr size_t CsvServerCellRoom(size_t size)
{
    return CsvUtf8Room(size) + ReportDecimal::kMaxTextSize;
}
// A cell that is not null written at `out`, which has CsvServerCellRoom(text.size()) bytes of
// room, for a writer that makes room for a whole line at once; returns the end, or null, with
// nothing written, for a value that takes the driver's way (the reading's Value through
// AppendCsvCell).
char* WriteCsvServerCell(char* out, const ReportColumn& column, TextKind kind, std::string_view text);
