// Measures the report engine on a large CT-e table (bench/make-large-ctes.sh builds one):
// time to the preview's first page, memory while paging, a PDF of about 10,000 rows and a
// CSV of the whole result. Prints one line per figure.
//
//   report_bench DB.sqlite [ESTABLISHMENT_COMPANY ESTABLISHMENT_REGISTRATION]

#include "BenchCommon.h"
#include "Kwz360Run.h"
#include "data/DataModule.h"
#include "toolkit/Forms.h"
#include "report/ReportCatalog.h"
#include "report/ReportExportCsv.h"
#include "report/ReportExportPdf.h"
#include "report/ReportPreview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

namespace {

void Line(const char* what, double value, const char* unit)
{
    std::printf("%-52s %12.1f %s\n", what, value, unit);
    // Output to a pipe or file is held in a buffer; flushing each line shows a figure as soon as
    // it is measured and keeps it if a later step dies.
    std::fflush(stdout);
}

// The preview of a run: its first page, 200 pages forward, the last page, 20 back, a jump
// to the middle; then a CSV of the whole result.
void BenchPreview(const char* label, ReportRun run, const QString& csv)
{
    std::printf("== %s\n", label);
    QElapsedTimer clock;
    clock.start();
    // The session moves into the preview, and run must not be read after this line. The clock
    // already runs, so building both counts towards the first page.
    auto* preview = new ReportPreview(std::make_unique<ReportSession>(std::move(run)));
    preview->resize(1200, 850);
    preview->show();
    // No event loop runs here, so show() alone would leave the painting pending. grab() renders
    // the widget before it returns, which puts the paint inside the measured time.
    preview->grab();
    Line("first page shown (query, 1st page, paint)", clock.nsecsElapsed() / 1e6, "ms");
    Line("VmRSS after the first page", RssMiB(), "MiB");

    clock.restart();
    // The step count is fixed, so the average is a time per page only for a result of more than
    // 200 pages.
    for (int i = 0; i < 200; ++i) {
        preview->NextPage();
        preview->grab();
    }
    Line("200 pages forward, each painted: per page", clock.nsecsElapsed() / 1e6 / 200, "ms");
    Line("VmRSS after 200 pages", RssMiB(), "MiB");

    clock.restart();
    preview->LastPage();
    preview->grab();
    Line("last page (reads to the end)", clock.nsecsElapsed() / 1e6, "ms");
    // The row and page counts are dereferenced unchecked. That relies on LastPage() having run
    // first, since it reads to the end, where the totals become known.
    Line("rows in the result", *preview->Session().Cache().RowCount(), "rows");
    Line("pages in the result", *preview->PageCount(), "pages");
    Line("rows held by the cache", preview->Session().Cache().HeldRows(), "rows");
    Line("VmRSS on the last page", RssMiB(), "MiB");

    clock.restart();
    for (int i = 0; i < 20; ++i) {
        preview->PreviousPage();
        preview->grab();
    }
    Line("20 pages back from the end: per page", clock.nsecsElapsed() / 1e6 / 20, "ms");
    clock.restart();
    // Integer division: 401 pages give page 200.
    preview->GoToPage(*preview->PageCount() / 2);
    preview->grab();
    Line("jump to the middle page (new pass, skip)", clock.nsecsElapsed() / 1e6, "ms");
    Line("passes run by the preview", preview->Session().Cache().Passes(), "passes");
    Line("VmRSS after paging", RssMiB(), "MiB");

    clock.restart();
    // The CSV is taken from the preview's own session, so it has to be written before the preview
    // is deleted.
    const qint64 rows = SaveCsv(preview->Session(), csv);
    Line("CSV of the whole result", clock.nsecsElapsed() / 1e6, "ms");
    Line("  rows", rows, "rows");
    Line("  file size", QFileInfo(csv).size() / 1048576.0, "MiB");
    Line("VmRSS after the CSV", RssMiB(), "MiB");
    // No parent was passed, so nothing else deletes the preview. Its session goes with it and does
    // not live on into the next run.
    delete preview;
}
}  // namespace

int main(int argc, char** argv)
{
    BenchProgram program(argc, argv, "report_bench DB.sqlite [COMPANY REGISTRATION]", 1);
    if (program.UsageError())
        return 2;
    const bool establishment = program.HasArg(2);
    const QString company = establishment ? program.Arg(1) : QStringLiteral("01");
    const QString registration = establishment ? program.Arg(2) : QStringLiteral("110042490011");
    DatabaseSettings settings;
    settings.path = QFileInfo(program.Arg(0)).absoluteFilePath();
    TDtmDBGeral module(settings);
    module.Connect();
    const ReportDefinition def = Kwz360Definition();

    Line("VmRSS before any run", RssMiB(), "MiB");
    QTemporaryDir out;
    BenchPreview("one establishment, May to December", Kwz360Run(module, def, QStringLiteral("sqlite"), company, registration, "01/05/2026", "31/12/2026"),
                 out.filePath(QStringLiteral("r.csv")));

    // Every document of the table: the KWZ360 columns without its filters, in key order.
    ReportDefinition whole = def;
    whole.sql = def.sql.left(def.sql.indexOf(QStringLiteral("\n WHERE "))) +
                QStringLiteral("\n ORDER BY C.CDEMPRESA, C.CDINSCESTA, C.SERIECONHEC, C.NRCONHEC");
    whole.sqlByEngine.clear();
    ReportRun all = Kwz360Run(module, whole, QStringLiteral("sqlite"), company, registration, "", "");
    all.parameters.clear();
    BenchPreview("the whole table", all, out.filePath(QStringLiteral("all.csv")));

    // About 10,000 rows: 20 days of the establishment.
    std::printf("== PDF of 20 days\n");
    ReportSession pdfSession(Kwz360Run(module, def, QStringLiteral("sqlite"), company, registration, "01/05/2026", "20/05/2026"));
    const ReportLayout layout(pdfSession.Run(), pdfSession.Columns());
    QElapsedTimer clock;
    clock.start();
    qint64 pdfRows = 0;
    const int pages = SavePdf(pdfSession, layout, out.filePath(QStringLiteral("r.pdf")), [&](qint64 n) {
        pdfRows = n;
        return true;
    });
    Line("PDF", clock.nsecsElapsed() / 1e6, "ms");
    Line("  rows", pdfRows, "rows");
    Line("  pages", pages, "pages");
    Line("  file size", QFileInfo(out.filePath(QStringLiteral("r.pdf"))).size() / 1048576.0, "MiB");
    Line("VmRSS at the end", RssMiB(), "MiB");
    // KWZ_KEEP_PDF=FILE keeps the PDF, for the user guide's picture of a page.
    if (const QByteArray keep = qgetenv("KWZ_KEEP_PDF"); !keep.isEmpty()) {
        QFile::remove(QString::fromLocal8Bit(keep));
        QFile::copy(out.filePath(QStringLiteral("r.pdf")), QString::fromLocal8Bit(keep));
    }
    return 0;
}
