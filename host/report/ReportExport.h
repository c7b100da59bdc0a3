#pragma once
// Printing and saving a report: each runs the report's query once more, forward only, and
// streams its rows to the device, so a report of any size costs a page of memory.
//
// Files are written to a temporary file beside the target and renamed over it only when
// the last row is in (QSaveFile): a cancelled or failed export leaves the folder as it was,
// never a half-written file under the name the user chose.

#include "report/ReportEngine.h"
#include "report/ReportLayout.h"

#include <QPageLayout>
#include <QString>

class QIODevice;
class QPagedPaintDevice;
class QPrinter;
class QWidget;

// Rows between two calls of a progress function.
inline constexpr int kReportProgressStep = 200;

// ";"-separated, UTF-8 with a byte-order mark, CRLF line ends, a first line of headings;
// numbers with a decimal comma and no thousands separator, dates as dd/mm/yyyy. Throws
// EReportCancelled when progress returns false. Returns the rows written.
qint64 WriteCsv(ReportPass& pass, QIODevice& out, const ReportProgress& progress = {});

// Which pages to paint: 1-based and inclusive; 0 and 0 for every page.
struct ReportPageRange {
    int from = 0;
    int to = 0;
    bool Contains(int page) const { return (from <= 0 || page + 1 >= from) && (to <= 0 || page + 1 <= to); }
};

// The pages of the report, painted on a device that a painter has begun on, each with
// "Página N de M": when the session does not know its row count yet, a counting pass runs
// first. Pages outside the range are read but not painted. Throws EReportCancelled when
// progress returns false; returns the pages painted.
int PaintReport(const ReportSession& session, const ReportLayout& layout, QPagedPaintDevice& device, QPainter& painter,
                const ReportProgress& progress = {}, ReportPageRange range = {});
// The row count of the session's report: the cache's when known, else a counting pass.
qint64 CountReportRows(const ReportSession& session, const ReportProgress& progress = {});

// Each throws EReportCancelled when cancelled and Exception when the file cannot be written.
qint64 SaveCsv(const ReportSession& session, const QString& path, const ReportProgress& progress = {});
int SavePdf(const ReportSession& session, const ReportLayout& layout, const QString& path,
            const ReportProgress& progress = {});
// Honours the printer's page range (QPrinter::fromPage/toPage) when it is set. Printing (and
// the Excel workbook, ReportXlsx.h) lives in a module of its own, loaded the first time one is
// asked for (ReportDevices.h).
int PrintReport(const ReportSession& session, const ReportLayout& layout, QPrinter& printer,
                const ReportProgress& progress = {});

// The page a report is laid out on: A4, in the layout's orientation, without margins.
QPageLayout ReportPageLayout(const ReportLayout& layout);

// The name a saved report is offered under: the report's code, the company and the issue
// period when the run has them ("KWZ360_empresa-01_2026-12-01_a_2026-12-18.pdf"), else the
// title; only letters, digits, "-" and "_", so that every file system takes it.
QString SuggestedFileName(const ReportRun& run, const QString& suffix);

// The interactive forms, as the preview's tool bar and the runner's print action use them:
// a dialog for the printer or the file (the file one in the user's documents folder, under
// SuggestedFileName), a progress dialog with Cancel for a long run, and a message when it
// was cancelled. The savers return the file written, or the empty text. Failures propagate
// to the caller's handler.
void PrintInteractive(const ReportSession& session, const ReportLayout& layout, QWidget* parent);
QString SavePdfInteractive(const ReportSession& session, const ReportLayout& layout, QWidget* parent);
QString SaveCsvInteractive(const ReportSession& session, QWidget* parent);
QString SaveXlsxInteractive(const ReportSession& session, QWidget* parent);

// A progress dialog that appears only when a run lasts, with Cancel. `total` is the number
// of rows expected when known (a bar), else the dialog counts rows read.
class ReportProgressDialog {
public:
    ReportProgressDialog(QWidget* parent, QString label, std::optional<qint64> total);
    ~ReportProgressDialog();
    ReportProgressDialog(const ReportProgressDialog&) = delete;
    ReportProgressDialog& operator=(const ReportProgressDialog&) = delete;
    ReportProgress Sink();

private:
    bool Step(qint64 rows);
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// An information message for the user: the application's message hook when a test or a
// scenario set one, else a message box.
void ShowReportMessage(QWidget* parent, const QString& text);
