#pragma once
// Saving a report as an Excel workbook (.xlsx) with typed cells, through libxlsxwriter.
//
// One sheet: a bold first line of headings (frozen, with an auto filter), then one line per
// row. Number and money columns are numbers (money as "#,##0.00", number:N with N fixed
// decimals, a plain number in the General format, so a document number is not grouped);
// date columns are dates shown as dd/mm/yyyy; texts are text cells, which a spreadsheet never
// runs as formulas. When a column carries a total, a last line "Totais" holds a SUM formula
// over the column with its value already computed, so viewers that do not recalculate show it.
//
// The workbook is written in constant-memory mode, row by row, to a temporary file beside the
// target that is renamed over it only when complete: a cancelled or failed export leaves the
// folder as it was.

#include "report/ReportEngine.h"

#include <QString>

// The rows a sheet can hold below its heading line.
inline constexpr qint64 kXlsxMaxRows = 1048576 - 2;

// Writes the pass to `path`. Throws EReportCancelled when progress returns false, and
// Exception when the file cannot be written or the report has more rows than a sheet holds.
// Returns the rows written. `sheetName` is cut to what a sheet name may hold.
qint64 WriteXlsx(ReportPass& pass, const QString& path, const QString& sheetName, const ReportProgress& progress = {});

// The session's report, in a pass of its own; the sheet is named after the report code.
qint64 SaveXlsx(const ReportSession& session, const QString& path, const ReportProgress& progress = {});

class QWidget;

// The interactive save (ReportExport.h): the file written, or the empty text.
QString SaveXlsxInteractive(const ReportSession& session, QWidget* parent);
