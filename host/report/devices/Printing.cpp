// Printing a report, in the report devices' module: Qt Print Support is loaded with it.

#include "report/ReportDevices.h"
#include "report/ReportPages.h"
#include "report/ReportProgressDialog.h"
#include "toolkit/ModalDialog.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

// Paints through one QPainter and returns PaintReport's page count. Whatever PaintReport throws, a
// cancellation included, passes on to the caller once the job is aborted.
int PrintOnPrinter(const ReportSession& session, const ReportLayout& layout, QPrinter& printer,
                const ReportProgress& progress)
{
    printer.setFullPage(true);
    ReportPageRange range;
    // With any other print range the default ReportPageRange goes to PaintReport.
    if (printer.printRange() == QPrinter::PageRange) {
        range.from = printer.fromPage();
        range.to = printer.toPage();
    }
    QPainter painter;
    if (!painter.begin(&printer))
        throw Exception(AnsiString::FromUtf8("Não foi possível iniciar a impressão."));
    try {
        const int pages = PaintReport(session, layout, printer, painter, progress, range);
        painter.end();
        return pages;
    } catch (...) {
        // The spooler drops the pages already sent.
        printer.abort();
        painter.end();
        throw;
    }
}

void PrintWithDialog(const ReportSession& session, const ReportLayout& layout, QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(ReportPageLayout(layout));
    printer.setFullPage(true);
    printer.setDocName(session.Run().title);
    QPrintDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("kwzReportPrintDialog"));
    dialog.setWindowTitle(QStringLiteral("Imprimir"));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    const std::optional<qint64> known = session.Cache().RowCount();
    // The row count may not be known yet; the page count cannot be worked out then, so 9999 stands
    // as the upper limit of the page fields.
    dialog.setMinMax(1, known ? layout.PageCount(*known) : 9999);
    // Zero at both ends means no page range is set when the dialog opens.
    dialog.setFromTo(0, 0);
    if (ExecModal(dialog) != QDialog::Accepted)
        return;
    ReportProgressDialog progress(parent, QStringLiteral("Imprimindo"), known);
    try {
        // A cancellation arrives here after PrintOnPrinter has aborted the job, so the message
        // holds. Other exceptions are not caught and go on to the caller.
        PrintOnPrinter(session, layout, printer, progress.Sink());
    } catch (const EReportCancelled&) {
        ShowReportMessage(parent, QStringLiteral("Impressão cancelada: as páginas enviadas foram descartadas."));
    }
}
