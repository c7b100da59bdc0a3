// The exporters: the CSV's bytes, the PDF's pages against the preview's page count, and a
// cancelled export that must leave the folder as it was.

#include "ExportFiles.h"
#include "HeapInUse.h"
#include "ReportTestDb.h"
#include "report/ReportExportCsv.h"
#include "report/ReportExportPdf.h"
#include "report/ReportExportPrint.h"
#include "report/ReportFileName.h"
#include "report/ReportPages.h"
#include "NamedRow.h"

#include <QBuffer>
#include <QDir>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>
#include <QPicture>
#include <QImage>
#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {
// Gives the rows 1 to :P_N, with V at one and a half times N, so a test can work out any row: row
// 1000 has V 1500 and "nome 1000". The recursion emits row 1 before it looks at the limit, so even
// a limit of 0 gives one row. The CAST matters because SQLite sorts an integer below any text:
// against a limit bound as text, i would stay smaller and the recursion would not end.
const QString kSeries =
    QStringLiteral("WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < CAST(:P_N AS INTEGER)) "
                   "SELECT i AS N, i * 1.5 AS V, 'nome ' || i AS NOME FROM s ORDER BY i");

// The field names must match the aliases kSeries selects; the tests that use both rely on that
// pairing.
ReportDefinition SeriesDefinition()
{
    return MakeDefinition(
        {Column("N", ReportColumn::Kind::Number), Column("V", ReportColumn::Kind::Money, true), Column("NOME")});
}

// The pages a PDF holds: each page object says "/Type /Page" at a line's end ("/Pages" does not).
int PdfPageCount(const QByteArray& pdf)
{
    // The line end in both patterns is what keeps "/Type /Pages" out of the count. A line that
    // ends in CR LF is counted once, by the second pattern, since the byte right after "Page" is
    // then the CR.
    return static_cast<int>(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r"));
}

TEST(CsvExport, TwoRowsWithBomSemicolonsDecimalCommaAndQuotes)
{
    ReportTestDatabase db({});
    ReportDefinition def = MakeDefinition(
        {Column("NOME"), Column("VALOR", ReportColumn::Kind::Money, true), Column("DATA", ReportColumn::Kind::Date)});
    // Replaces the heading the field name would give; the other two columns keep theirs, written
    // as "Valor" and "Data".
    def.columns[0].heading = QStringLiteral("Remetente");
    // K only fixes the order of the rows. The definition does not name it, so it must not appear
    // in the output.
    ReportRun run = MakeRun(db.Module(), QStringLiteral("SELECT 'Alfa; Beta' AS NOME, 1234.5 AS VALOR, '2026-11-30' AS DATA, 1 AS K "
                                           "UNION ALL SELECT 'Gama \"G\" Ltda', 10, '2026-01-02', 2 ORDER BY K"),
                            {}, def);
    ReportPass pass(run);
    QBuffer out;
    out.open(QIODevice::WriteOnly);

    EXPECT_EQ(WriteCsv(pass, out), 2);

    // 1234.5 becomes 1234,50, with two decimals and no thousands separator, and the ISO date is
    // turned day first. Only the cells holding a semicolon or a quote are quoted, and a quote
    // inside them is doubled.
    const QByteArray expected = QByteArray("\xEF\xBB\xBF") + "Remetente;Valor;Data\r\n"
                                                             "\"Alfa; Beta\";1234,50;30/11/2026\r\n"
                                                             "\"Gama \"\"G\"\" Ltda\";10,00;02/01/2026\r\n";
    EXPECT_EQ(out.data().toStdString(), expected.toStdString());
}

TEST(CsvExport, TextsThatASpreadsheetWouldRunAsFormulasAreWrittenAsText)
{
    ReportTestDatabase db({});
    ReportDefinition def = MakeDefinition({Column("NOME"), Column("VALOR", ReportColumn::Kind::Money)});
    // The rows tell apart where a sign stands and whether the cell reads as a number. "Ana -
    // Filial" has its hyphen inside and stays as it is; a formula in the money column is no number
    // and is treated as text; "+1" in that column does read as a number and comes out as 1,00.
    ReportPass pass(MakeRun(db.Module(), QStringLiteral("SELECT '=HYPERLINK(\"http://x\")' AS NOME, -5 AS VALOR, 1 AS K "
                                           "UNION ALL SELECT '@SUM(A1)', 1, 2 UNION ALL SELECT 'Ana - Filial', 2, 3 "
                                           "UNION ALL SELECT 'Bia', '=HYPERLINK(\"http://y\")', 4 "
                                           "UNION ALL SELECT 'Caio', '+1', 5 ORDER BY K"),
                            {}, def));
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    WriteCsv(pass, out);
    // Numbers keep their sign; a text keeps its characters after the apostrophe.
    EXPECT_EQ(out.data().toStdString(), "\xEF\xBB\xBFNome;Valor\r\n"
                                        "\"'=HYPERLINK(\"\"http://x\"\")\";-5,00\r\n"
                                        "'@SUM(A1);1,00\r\n"
                                        "Ana - Filial;2,00\r\n"
                                        "Bia;\"'=HYPERLINK(\"\"http://y\"\")\"\r\n"
                                        "Caio;1,00\r\n");
}

// A full disk is said with the system's reason, not found out only when the file is closed.
TEST(CsvExport, AFullDiskStopsTheExportWithTheSystemsReason)
{
    ReportTestDatabase db({});
    // Twenty short rows are a few hundred bytes, which a buffering writer could hold until the
    // file is closed. The error must nevertheless come out of WriteCsv while the file is still
    // open.
    ReportPass pass(MakeRun(db.Module(), kSeries, {{"P_N", "20"}}, SeriesDefinition()));
    // This Linux device opens like any file and refuses what is written to it with the error of a
    // full disk, so no real disk has to be filled.
    QFile full(QStringLiteral("/dev/full"));
    ASSERT_TRUE(full.open(QIODevice::WriteOnly));

    try {
        WriteCsv(pass, full);
        ADD_FAILURE() << "the export ended as if written";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().ToQString().contains(QStringLiteral("No space left on device")))
            << e.Message().ToUtf8();
    }
}

// A write that fails half way (here the process's file size limit, which the system refuses
// as it would a full disk) stops the save with the system's reason and leaves the file that
// was there, not a part of the new one under its name.
TEST(CsvExport, AFailedWriteLeavesTheOldFileAndSaysWhy)
{
    ReportTestDatabase db({});
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("relatorio.csv"));
    {
        // The block closes the file, so "anterior" is on disk before the save begins.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("anterior");
    }
    // At some 25 bytes a row, 20000 rows make about half a megabyte, far past the 64 KiB limit set
    // below, so the write fails with part of the report already out.
    ReportSession session(MakeRun(db.Module(), kSeries, {{"P_N", "20000"}}, SeriesDefinition()));
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The default action of SIGXFSZ ends the process. Ignored, it lets the write return an error
    // instead, which is what the export has to report.
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays where it was, so the process may raise
    // the soft one again without special rights.
    small.rlim_cur = 64 * 1024;
    // The limit now holds for every file this process writes. No ASSERT may stand between here and
    // the restoring lines, because it would return from the test and leave the limit on for the
    // tests that follow.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

    std::string message;
    try {
        SaveCsv(session, path);
    } catch (const Exception& e) {
        // If the save does not throw, the message stays empty and the search for the system's
        // reason below fails the test.
        message = e.Message().ToUtf8();
    }

    // Limit and signal handler are put back before the checks, so a failing check cannot leave
    // them changed.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldSignal);
    EXPECT_NE(message.find("File too large"), std::string::npos) << message;
    // The old name alone in the folder also shows that no partly written file was left under
    // another name.
    EXPECT_EQ(FilesIn(folder.path()), QStringList{QStringLiteral("relatorio.csv")});
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll().toStdString(), "anterior");
}

TEST(CsvExport, AccentsAreWrittenAsUtf8)
{
    ReportTestDatabase db({});
    // Without a definition the heading is the query's own column name, unchanged: MUNICIPIO, where
    // a defined column NOME is headed "Nome".
    ReportPass pass(MakeRun(db.Module(), QStringLiteral("SELECT 'São Paulo' AS MUNICIPIO"), {}));
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    WriteCsv(pass, out);
    EXPECT_EQ(out.data().toStdString(), "\xEF\xBB\xBFMUNICIPIO\r\nS\xC3\xA3o Paulo\r\n");
}

TEST(CsvExport, CancelledLeavesNoFileAndKeepsAnOldOne)
{
    ReportTestDatabase db({});
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("relatorio.csv"));
    WriteFile(path, "anterior");
    ReportSession session(MakeRun(db.Module(), kSeries, {{"P_N", "10000"}}, SeriesDefinition()));

    // The callback answers false once 1000 rows or more are reported, so the export is stopped
    // with most of its 10000 rows still to come. A false answer has to surface as
    // EReportCancelled, not as a normal return.
    EXPECT_THROW(SaveCsv(session, path, [](qint64 rows) { return rows < 1000; }), EReportCancelled);

    EXPECT_EQ(FilesIn(folder.path()), QStringList{QStringLiteral("relatorio.csv")});
    EXPECT_EQ(ReadFile(path).toStdString(), "anterior");
}

TEST(CsvExport, CompletedReplacesTheFile)
{
    ReportTestDatabase db({});
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("relatorio.csv"));
    ReportSession session(MakeRun(db.Module(), kSeries, {{"P_N", "1000"}}, SeriesDefinition()));
    qint64 lastProgress = 0;

    // The callback answers true to go on. Its last call must carry the full count, so a progress
    // display ends on the real total and not on the last round number before it.
    EXPECT_EQ(SaveCsv(session, path,
                      [&](qint64 rows) {
                          lastProgress = rows;
                          return true;
                      }),
              1000);

    EXPECT_EQ(lastProgress, 1000);
    EXPECT_EQ(FilesIn(folder.path()), QStringList{QStringLiteral("relatorio.csv")});
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    ASSERT_EQ(lines.size(), 1002);  // headings, 1000 rows, and the empty text after the last CRLF
    EXPECT_EQ(lines[1000].toStdString(), "1000;1500,00;nome 1000\r");
}

TEST(PdfExport, CancelledLeavesTheFolderEmpty)
{
    ReportTestDatabase db({});
    QTemporaryDir folder;
    ReportSession session(MakeRun(db.Module(), kSeries, {{"P_N", "10000"}}, SeriesDefinition()));
    const ReportLayout layout(session.Run(), session.Columns());

    // Stops at the first report of 2000 rows or more out of 10000, when pages have already been
    // painted, so the test covers a PDF abandoned half way and not one that was never begun.
    EXPECT_THROW(
        SavePdf(session, layout, folder.filePath(QStringLiteral("r.pdf")), [](qint64 rows) { return rows < 2000; }),
        EReportCancelled);

    EXPECT_TRUE(FilesIn(folder.path()).isEmpty());
}

TEST(PdfExport, WritesAPdfFile)
{
    ReportTestDatabase db({});
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("r.pdf"));
    ReportSession session(MakeRun(db.Module(), kSeries, {{"P_N", "300"}}, SeriesDefinition()));
    const ReportLayout layout(session.Run(), session.Columns());

    const int pages = SavePdf(session, layout, path);

    // The count returned by the save must agree with what the layout announces for 300 rows, the
    // number the query gives.
    EXPECT_EQ(pages, layout.PageCount(300));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(5).startsWith("%PDF-"));
}

// The preview announces layout.PageCount(n) pages; the printout must have exactly those,
// also where the footer spills onto a page of its own.
class PrintedPages : public ::testing::TestWithParam<int> {};

TEST_P(PrintedPages, MatchThePreviewsPageCount)
{
    ReportTestDatabase db({});
    // This session exists only to obtain a layout. The row counts worth testing depend on how many
    // rows a page takes, so they cannot be fixed before there is one.
    ReportSession probe(MakeRun(db.Module(), kSeries, {{"P_N", "1"}}, SeriesDefinition()));
    const ReportLayout layout(probe.Run(), probe.Columns());
    const int first = layout.RowsOnPage(0);
    const int other = layout.RowsOnPage(1);
    // The cases sit on both sides of each page edge. If the first page took 30 rows and the next
    // 35, they would be 1, 29, 30, 31, 65, 66 and 0 rows.
    const int cases[] = {1, first - 1, first, first + 1, first + other, first + other + 1, 0};
    const int rows = cases[GetParam()];
    // kSeries cannot give an empty result, since its first row comes before the limit is tested.
    // This query does: with :P_N at 0 it asks whether 0 equals 1. It keeps the parameter, so the
    // run below is built the same way for both.
    const QString sql = rows == 0
                            ? QStringLiteral("SELECT 1 AS N, 1.0 AS V, 'x' AS NOME WHERE 0 = CAST(:P_N AS INTEGER) + 1")
                            : kSeries;
    ReportSession session(MakeRun(db.Module(), sql, {{"P_N", QString::number(rows)}}, SeriesDefinition()));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF()));
    QPainter painter(&writer);

    const int pages = PaintReport(session, layout, writer, painter);

    // The painter must end before the buffer is read, because the PDF is completed only then.
    painter.end();
    // Two separate checks: the count PaintReport returns is compared with the layout's, then with
    // the page objects really in the file, so a wrong count cannot hide behind a matching return
    // value.
    EXPECT_EQ(pages, layout.PageCount(rows)) << rows << " rows";
    EXPECT_EQ(PdfPageCount(buffer.data()), pages);
}

// The end of the range is not included, so this gives the indexes 0 to 6, one for each entry of
// the cases array. A case added there needs a higher end here.
INSTANTIATE_TEST_SUITE_P(RowCounts, PrintedPages, ::testing::Range(0, 7));

TEST(ReportLayoutTest, TheFooterTakesAPageOfItsOwnWhenTheLastPageIsFull)
{
    ReportTestDatabase db({});
    ReportSession session(MakeRun(db.Module(), kSeries, {{"P_N", "1"}}, SeriesDefinition()));
    const ReportLayout layout(session.Run(), session.Columns());
    const int first = layout.RowsOnPage(0);
    EXPECT_GT(first, 20);
    // Says that the first page takes no more rows than a later one; the two may be equal.
    EXPECT_LT(layout.RowsOnPage(0), layout.RowsOnPage(1) + 1);
    EXPECT_EQ(layout.PageCount(0), 1);
    EXPECT_EQ(layout.PageCount(1), 1);
    // A first page filled with rows has no room for the footer. That is why the same number of
    // rows counts as two pages below, although the second holds no row.
    EXPECT_FALSE(layout.FooterFits(0, first));
    EXPECT_EQ(layout.PageCount(first), 2);
    // Pages and rows count from zero: the first page holds rows 0 to first - 1, and row number
    // first opens page 1.
    EXPECT_EQ(layout.FirstRowOfPage(1), first);
    EXPECT_EQ(layout.PageOfRow(first), 1);
    EXPECT_EQ(layout.PageOfRow(first - 1), 0);
}

struct RangeCase {
    // Page numbers as a print dialog gives them, counted from one. A from of 0 leaves the
    // printer's range unset.
    int from, to;
    int expected;  // pages printed; -1: every page; -2: from `from` to the end
};

class PrintedRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(PrintedRange, OnlyThePagesOfTheDialogsRangeArePrinted)
{
    ReportTestDatabase db({});
    ReportSession session(MakeRun(db.Module(), kSeries, {{"P_N", "400"}}, SeriesDefinition()));
    const ReportLayout layout(session.Run(), session.Columns());
    const int all = layout.PageCount(400);
    // The cases ask for pages up to the fifth; with fewer pages they would test nothing.
    ASSERT_GE(all, 5);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("p.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    if (GetParam().from > 0) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(GetParam().from, GetParam().to);
    }

    const int printed = PrintReport(session, layout, printer);

    // For -2 the end asked for lies past the last page and must be cut to it. With 8 pages in all,
    // 4 to 999 prints pages 4 to 8, which is 8 - 4 + 1 = 5.
    const int expected = GetParam().expected == -1   ? all
                         : GetParam().expected == -2 ? all - GetParam().from + 1
                                                     : GetParam().expected;
    EXPECT_EQ(printed, expected);
    // Counts the pages in the file itself, since the returned number alone would not show that
    // pages outside the range were left out.
    EXPECT_EQ(PdfPageCount(ReadFile(path)), expected);
}

INSTANTIATE_TEST_SUITE_P(Ranges, PrintedRange,
                         ::testing::Values(RangeCase{0, 0, -1}, RangeCase{2, 3, 2}, RangeCase{1, 1, 1},
                                           RangeCase{5, 5, 1}, RangeCase{4, 999, -2}));

// The texts of a print that did not start and of a cancelled run, as the user reads them:
// accented, not their UTF-8 bytes taken for code page 1252 ("NÃ£o foi possÃ­vel").
TEST(ReportMessages, ReadAsWritten)
{
    ReportTestDatabase db({});
    ReportSession session(MakeRun(db.Module(), kSeries, {{"P_N", "10"}}, SeriesDefinition()));
    const ReportLayout layout(session.Run(), session.Columns());
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    // The folder does not exist, so the printer cannot open its output and the print fails before
    // its first page.
    printer.setOutputFileName(QStringLiteral("/nonexistent-folder/p.pdf"));
    QString printed;
    try {
        PrintReport(session, layout, printer);
    } catch (const Exception& e) {
        printed = e.Message().ToQString();
    }
    EXPECT_EQ(printed, QStringLiteral("Não foi possível iniciar a impressão."));
    EXPECT_EQ(EReportCancelled().Message().ToQString(), QStringLiteral("Operação cancelada pelo usuário."));
}

TEST(CountReportRows, CountsByAPassOrTakesTheCacheCount)
{
    ReportTestDatabase db({});
    ReportSession session(MakeRun(db.Module(), kSeries, {{"P_N", "400"}}, SeriesDefinition()));
    EXPECT_EQ(CountReportRows(session), 400);
    // Fills the cache to its end, so the second count can come from it. Both ways must give the
    // same number.
    session.Cache().ReadToEnd();
    EXPECT_EQ(CountReportRows(session), 400);
}
// The name a save offers: the code (else the title), then the parts the screen named the run
// by, each kept to what a file name takes. The parameters are the screen's business: the name
// never reads them.
struct NameCase : NamedRow {
    QStringList parts;
    bool withDefinition;
    const char* expected;
    // Used only when there is no definition. It stands last with a default so that the cases which
    // do not care about the title can leave it out.
    const char* title = "Conhecimentos emitidos / São Paulo";
};

class SuggestedName : public ::testing::TestWithParam<NameCase> {};

TEST_P(SuggestedName, ComesFromTheCodeAndTheScreensParts)
{
    ReportDefinition def = MakeDefinition({Column("N")}, QStringLiteral("Conhecimentos emitidos / São Paulo"));
    def.code = QStringLiteral("KWZ360");
    // The parameter is here to be ignored: the case without parts expects plain KWZ360.pdf, with
    // no "01" in it.
    ReportRun run = MakeRun(QStringLiteral("SELECT 1"), {{"P_CDEMPRESA", "01"}},
                            GetParam().withDefinition ? std::optional(def) : std::nullopt);
    if (!GetParam().withDefinition)
        run.title = QString::fromUtf8(GetParam().title);
    run.fileNameParts = GetParam().parts;
    EXPECT_EQ(SuggestedFileName(run, QStringLiteral("pdf")).toStdString(), GetParam().expected);
}

// A part is reduced before it is joined: "São Paulo / SP" loses its accent, and the blanks and
// slash between its words become a single underscore, giving Sao_Paulo_SP. A part of slashes alone
// is dropped together with its separator. When neither code, title nor parts leave anything, the
// name falls back to "relatorio".
INSTANTIATE_TEST_SUITE_P(
    Runs, SuggestedName,
    ::testing::Values(
        NameCase{
            "Whole", {"empresa-01", "2026-12-01_a_2026-12-18"}, true, "KWZ360_empresa-01_2026-12-01_a_2026-12-18.pdf"},
        NameCase{"NoParts", {}, true, "KWZ360.pdf"},
        NameCase{"EmptyPartsLeftOut", {"", "2026-12-01", "///"}, true, "KWZ360_2026-12-01.pdf"},
        // A part that would reach another folder loses what a name cannot hold.
        NameCase{"OddPart", {"empresa-../x", "São Paulo / SP"}, true, "KWZ360_empresa-x_Sao_Paulo_SP.pdf"},
        NameCase{"NoDefinitionTakesTheTitle", {}, false, "Conhecimentos_emitidos_Sao_Paulo.pdf"},
        NameCase{"NothingLeft", {"/"}, false, "relatorio.pdf", "//"}),
    ::testing::PrintToStringParamName());

// Long names in narrowed text columns wrap onto a second line instead of being cut.
struct WrapCase : NamedRow {
    const char* text;
    // Index into the columns the test builds: 0 to 5 are the text columns, 6 is the money column
    // added after them.
    size_t column;
    bool wraps;
};

class ReportCellWrap : public ::testing::TestWithParam<WrapCase> {};

// Six text columns of 40 characters: more than a landscape page holds, so they are narrowed.
std::vector<ReportColumn> WideTextColumns()
{
    std::vector<ReportColumn> columns;
    for (const char* field : {"REMETENTE", "DESTINATARIO", "TOMADOR", "EXPEDIDOR", "RECEBEDOR", "OBS"}) {
        ReportColumn c = Column(field);
        c.width = 40;
        columns.push_back(c);
    }
    return columns;
}

TEST_P(ReportCellWrap, ATextThatDoesNotFitGoesOnTheSecondLine)
{
    ReportTestDatabase db({});
    std::vector<ReportColumn> columns = WideTextColumns();
    columns.push_back(Column("VALOR", ReportColumn::Kind::Money));
    ReportRun run = MakeRun(db.Module(), QStringLiteral("SELECT 1"), {}, MakeDefinition(columns));
    const ReportLayout layout(run, columns);
    // Rows become taller than one line only when columns were narrowed. Were they not, the long
    // names might fit and the wrapping cases would prove nothing.
    ASSERT_GT(layout.RowHeight(), layout.LineHeight() * 1.5) << "the text columns were narrowed";

    const QString text = QString::fromUtf8(GetParam().text);
    const auto [first, second] = layout.WrapCell(GetParam().column, text);

    EXPECT_EQ(!second.isEmpty(), GetParam().wraps) << first.toStdString() << " | " << second.toStdString();
    // An ellipsis at the end of the second line means the text was cut, so it cannot be put
    // together again. Otherwise nothing may be lost but the blank at the break, which is put back
    // here.
    if (GetParam().wraps && !second.endsWith(QChar(0x2026)))
        EXPECT_EQ((first + ' ' + second).toStdString(), text.toStdString());
    if (!GetParam().wraps)
        EXPECT_EQ(first, text);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ReportCellWrap,
    ::testing::Values(WrapCase{"ShortNameStaysOnOneLine", "Ana", 0, false},
                      WrapCase{"LongNameWrapsAtABlank", "Transportes Rodoviários Vale do Sul Ltda", 0, true},
                      WrapCase{"VeryLongNameIsCutOnlyOnTheSecondLine",
                               "Companhia Brasileira de Transportes Rodoviários e Armazéns Gerais do Vale do "
                               "Paraíba Sociedade Anônima",
                               1, true},
                      WrapCase{"AmountsNeverWrap", "1.234.567.890.123,45", 6, false}),
    ::testing::PrintToStringParamName());

// A place wraps in its name and keeps its state whole: "Guajará-Mirim/RO" never becomes
// "Guajará-Mirim/R" and "O", wherever the column's edge falls in it.
TEST(ReportCellWrap, APlaceKeepsItsStateWhole)
{
    ReportTestDatabase db({});
    const std::vector<ReportColumn> columns = WideTextColumns();
    ReportRun run = MakeRun(db.Module(), QStringLiteral("SELECT 1"), {}, MakeDefinition(columns));
    const ReportLayout layout(run, columns);
    ASSERT_GT(layout.RowHeight(), layout.LineHeight() * 1.5) << "the text columns were narrowed";
    int wrapped = 0;
    // Each round makes the name one letter longer, which moves the column's edge through the text
    // one position at a time, past the hyphen, the slash and the letters of the state.
    for (int extra = 0; extra < 40; ++extra) {
        // One form offers a hyphen to break at, the other is a single word that has to be broken
        // somewhere inside.
        for (const QString& name : {QStringLiteral("Guajará%1-Mirim"), QStringLiteral("Guajará%1Mirim")}) {
            const QString text = name.arg(QString(extra, QChar(u'á'))) + QStringLiteral("/RO");
            const auto [first, second] = layout.WrapCell(0, text);
            if (second.isEmpty())
                continue;
            ++wrapped;
            // The state may stand whole at the end of either line, or be lost to the ellipsis of a
            // cut second line. It may not be split.
            EXPECT_TRUE(first.endsWith(QStringLiteral("/RO")) || second.endsWith(QStringLiteral("/RO")) ||
                        second.endsWith(QChar(0x2026)))
                << first.toStdString() << " | " << second.toStdString();
            EXPECT_FALSE(first.endsWith(QStringLiteral("/R")) || first.endsWith(QLatin1Char('/')))
                << first.toStdString() << " | " << second.toStdString();
            // Joined without a blank, unlike the names in the test above: these texts contain
            // none, so a break must not swallow a character.
            if (!second.endsWith(QChar(0x2026)))
                EXPECT_EQ((first + second).toStdString(), text.toStdString());
        }
    }
    // Rounds whose text fits on one line are skipped, so without this count the test could pass
    // having checked nothing.
    EXPECT_GT(wrapped, 10) << "too few of the places wrapped to show anything";
}

// A device that keeps the texts painted on it, in order.
class TextRecorder : public QPaintDevice {
public:
    QStringList texts;
    QPaintEngine* paintEngine() const override { return &engine_; }

protected:
    // Describes a landscape A4 page at 300 dots an inch, with sizes that agree with each other:
    // 297 mm / 25.4 * 300 is about 3508 dots, and 210 mm gives 2480.
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return 3508;
        case PdmHeight: return 2480;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 300;
        case PdmDepth: return 32;
        case PdmWidthMM: return 297;
        case PdmHeightMM: return 210;
        case PdmNumColors: return 0x7fffffff;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    class Engine : public QPaintEngine {
    public:
        explicit Engine(TextRecorder* device) : device_(device) {}
        // A painter does not start on an engine whose begin answers false, so this must be true
        // although there is nothing to prepare.
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        // Qt's own forms of these call each other round.
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
        void drawPath(const QPainterPath&) override {}
        // Keeps the string and drops position and font. Each text item becomes one entry, so the
        // tests can look for a cell's line only while it is painted as one item.
        void drawTextItem(const QPointF&, const QTextItem& item) override { device_->texts << item.text(); }
        Type type() const override { return User; }

    private:
        TextRecorder* device_;
    };
    // Mutable because paintEngine is const but has to hand out a pointer that can be changed. The
    // engine is a member of its device, so the pointer it keeps back to the device stays valid for
    // as long as the engine lives.
    mutable Engine engine_{this};
};

// The same name in two text columns of different widths is cut for each, also when a page
// paints it again: what a cell shows is remembered per column.
TEST(ReportCellWrap, TheSameNameInColumnsOfOtherWidthsIsCutForEach)
{
    ReportTestDatabase db({});
    std::vector<ReportColumn> columns = WideTextColumns();
    columns[1].width = 25;
    ReportRun run = MakeRun(db.Module(), QStringLiteral("SELECT 1"), {}, MakeDefinition(columns));
    const ReportLayout layout(run, columns);
    const QString name = QStringLiteral("Transportes Rodoviários Vale do Sul e Armazéns Gerais Ltda");
    const QString first0 = layout.WrapCell(0, name).first;
    const QString first1 = layout.WrapCell(1, name).first;
    // If both columns broke the name at the same place, a line remembered for the wrong column
    // would look right and the test could not notice.
    ASSERT_NE(first0, first1) << "the columns were not narrowed to other widths";
    // Two rows with the name in columns 0 and 1 and nothing in the others, so each column's first
    // line is expected exactly twice in a paint.
    const std::vector<ReportRow> rows(2, ReportRow{name, name, QString(), QString(), QString(), QString()});
    ReportLayout::Content content;
    content.rows = &rows;

    // The second paint meets texts the layout has already cut once. A fresh recorder each time
    // starts the counts at zero.
    for (int paint = 0; paint < 2; ++paint) {
        TextRecorder device;
        QPainter painter(&device);
        layout.Paint(painter, content);
        painter.end();
        EXPECT_EQ(device.texts.count(first0), 2) << "paint " << paint;
        EXPECT_EQ(device.texts.count(first1), 2) << "paint " << paint;
    }
}

// The screen draws a cell from one shaping of its text, the printer and the PDF get its lines
// as strings: both show the same lines, broken and cut at the same places. The page painted
// on an image is compared with the same page recorded as text (a picture, which is handed
// strings) and replayed on another: a word on another line differs in hundreds of pixels,
// the two ways of drawing the same glyphs in a few.
TEST(ReportCellWrap, TheScreenBreaksAndCutsWhereThePrintedPageDoes)
{
    ReportTestDatabase db({});
    std::vector<ReportColumn> columns = WideTextColumns();
    columns[1].width = 25;
    ReportRun run = MakeRun(db.Module(), QStringLiteral("SELECT 1"), {}, MakeDefinition(columns));
    const ReportLayout layout(run, columns);
    const QString texts[] = {
        QStringLiteral("Transportes Rodoviários Vale do Sul e Armazéns Gerais Ltda"),
        QStringLiteral("Guajará-Mirim/RO"),
        QStringLiteral("Teófilo Otoni/MG"),
        QStringLiteral("Companhia Brasileira de Transportes Rodoviários e Armazéns Gerais do Vale do Paraíba S.A."),
        QStringLiteral("Ana"),
        QStringLiteral("Supercalifragilisticoexpialidocioso Distribuidora"),
    };
    std::vector<ReportRow> rows;
    // Every text goes into all six columns, so each is broken both at the narrower width of column
    // 1 and at that of the others.
    for (const QString& t : texts)
        rows.push_back(ReportRow{t, t, t, t, t, t});
    ReportLayout::Content content;
    content.rows = &rows;

    const QSize size(2400, 1700);
    const auto paintOn = [&](QPaintDevice& device) {
        QPainter painter(&device);
        ReportLayout::MapPage(painter, QRectF(0, 0, size.width(), size.height()), layout.PageSize());
        layout.Paint(painter, content);
    };
    QImage screen(size, QImage::Format_ARGB32_Premultiplied);
    screen.fill(Qt::white);
    paintOn(screen);
    QPicture strings;
    {
        QPainter recorder(&strings);
        // Window and viewport are the same rectangle, so the recording uses the image's pixels as
        // its units instead of the picture's own measures, and its replay lines up with the screen
        // image.
        recorder.setWindow(0, 0, size.width(), size.height());
        recorder.setViewport(0, 0, size.width(), size.height());
        ReportLayout::MapPage(recorder, QRectF(0, 0, size.width(), size.height()), layout.PageSize());
        layout.Paint(recorder, content);
    }
    QImage printed(size, QImage::Format_ARGB32_Premultiplied);
    printed.fill(Qt::white);
    {
        QPainter replay(&printed);
        replay.drawPicture(0, 0, strings);
    }
    int differing = 0, inked = 0;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const int a = qGray(screen.pixel(x, y)), b = qGray(printed.pixel(x, y));
            // Counts dark pixels of the screen image only, as the measure of how much text there
            // is to compare.
            inked += a < 128;
            // A gray difference above 128 is close to black against white. The soft edges of
            // glyphs, which may differ between the two ways of drawing, mostly stay below it.
            differing += std::abs(a - b) > 128;
        }
    // Two blank images would agree perfectly, so the comparison counts only when enough was
    // painted.
    ASSERT_GT(inked, 5000) << "nothing was painted";
    // Allows two percent of the inked pixels: with 5000 of them, fewer than 100 may differ.
    EXPECT_LT(differing, inked / 50) << differing << " of " << inked << " inked pixels differ";
}

// Paging through a report of different names on the screen keeps a page's worth of shaped
// texts, not every page's: a shaped text is a few KiB.
TEST(ReportCellWrap, PagingOnKeepsTheShapedTextsOfAboutAPage)
{
    ReportTestDatabase db({});
    const std::vector<ReportColumn> columns = WideTextColumns();
    ReportRun run = MakeRun(db.Module(), QStringLiteral("SELECT 1"), {}, MakeDefinition(columns));
    const ReportLayout layout(run, columns);
    QImage screen(1200, 850, QImage::Format_ARGB32_Premultiplied);
    // Sized for page 1 and not page 0, as the pages shown start at 1, and a later page may take
    // more rows than the first.
    std::vector<ReportRow> rows(static_cast<size_t>(layout.RowsOnPage(1)));
    const auto showPage = [&](int page) {
        for (size_t r = 0; r < rows.size(); ++r) {
            // The number makes the names differ from row to row and from page to page: row 3 of
            // page 21 is 21003. Repeated names could be served from texts already kept and would
            // hide a growth.
            const QString name = QStringLiteral("Transportadora %1 de Cargas e Encomendas Ltda").arg(page * 1000 + int(r));
            rows[r] = ReportRow{name, name, name, name, name, name};
        }
        ReportLayout::Content content;
        content.page = page;
        content.rows = &rows;
        QPainter painter(&screen);
        ReportLayout::MapPage(painter, QRectF(0, 0, screen.width(), screen.height()), layout.PageSize());
        layout.Paint(painter, content);
    };
    // The first twenty pages let fonts and other lasting allocations settle, so the measurement
    // that follows sees only what further paging adds.
    for (int page = 1; page <= 20; ++page)
        showPage(page);
    const size_t after20 = HeapInUse();
    for (int page = 21; page <= 120; ++page)
        showPage(page);
    const size_t after120 = HeapInUse();
    // 100 pages of 6 columns of new names: kept, they would be many MiB.
    EXPECT_LT(after120, after20 + 1024 * 1024) << "grew by " << (after120 - after20) / 1024 << " KiB";
}

TEST(ReportCellWrap, ColumnsThatFitKeepOneLineRows)
{
    ReportTestDatabase db({});
    std::vector<ReportColumn> columns = {Column("N", ReportColumn::Kind::Number), Column("NOME")};
    ReportRun run = MakeRun(db.Module(), QStringLiteral("SELECT 1"), {}, MakeDefinition(columns));
    const ReportLayout layout(run, columns);
    // The counterpart of the wrapping tests: with nothing narrowed, a row must not reserve the
    // height of a second line, which would cost rows on each page.
    EXPECT_DOUBLE_EQ(layout.RowHeight(), layout.LineHeight());
}

}  // namespace
