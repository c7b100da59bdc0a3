// The Excel export, read back from the file it writes: the sheet's XML and its styles, as a
// spreadsheet reads them (cell types, values, number formats, formulas).

#include "ExportFiles.h"
#include "ReportTestDb.h"
#include "report/ReportXlsx.h"
#include "NamedRow.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <map>

namespace {
// One c element of the sheet, kept as raw text so that a test can tell what was written from what
// it means. A number cell has an empty type and its digits in value; an inline string has its
// characters in text and leaves value empty.
struct Cell {
    QString type;  // the t attribute: "" (a number), "inlineStr", "s", "str", ...
    QString value;
    QString formula;
    QString text;  // an inline string's text
    // Index into Workbook::styleFormats. A cell without an s attribute gets 0, since toInt() gives
    // 0 for empty text, and 0 is also the format's default style.
    int style = 0;
};

// Runs the unzip program, whose -p option writes the entry's bytes to standard output, so the
// tests need it on the PATH. A failed start, a missing entry or a run of more than ten seconds all
// give an empty array, which Workbook reports as not readable when it happens for the sheet.
QByteArray ZipEntry(const QString& file, const QString& entry)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), file, entry});
    if (!unzip.waitForFinished(10000) || unzip.exitCode() != 0)
        return {};
    return unzip.readAllStandardOutput();
}

// The cells of the first sheet by reference ("B2"), and the number format of each style.
struct Workbook {
    // Holds a key only for a cell that has a c element in the XML, so count() tells an absent cell
    // from an empty one.
    std::map<QString, Cell> cells;
    // The position is the style index: entry i belongs to the i-th xf of cellXfs, so the order of
    // insertion must be the order of the file.
    std::vector<QString> styleFormats;
    QString sheetName;
    // Says only that the sheet's XML came out of the zip. Tests assert it before they call
    // cells.at(), which throws for a reference that is not there.
    bool readable = false;

    explicit Workbook(const QString& file)
    {
        const QByteArray sheet = ZipEntry(file, QStringLiteral("xl/worksheets/sheet1.xml"));
        readable = !sheet.isEmpty();
        QXmlStreamReader xml(sheet);
        // The v, f and t elements do not name their cell. They are nested in c, so the reference
        // read last is the one they belong to.
        QString ref;
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            if (xml.name() == u"c") {
                ref = xml.attributes().value("r").toString();
                cells[ref].type = xml.attributes().value("t").toString();
                cells[ref].style = xml.attributes().value("s").toInt();
            } else if (xml.name() == u"v") {
                cells[ref].value = xml.readElementText();
            } else if (xml.name() == u"f") {
                cells[ref].formula = xml.readElementText();
            } else if (xml.name() == u"t") {
                // Appended, not assigned: an inline string may be split into several runs, each
                // with its own t element.
                cells[ref].text += xml.readElementText();
            }
        }
        ReadStyles(ZipEntry(file, QStringLiteral("xl/styles.xml")));
        // Each sheet element overwrites the name, so with several sheets the last one would be
        // kept. The exports tested here are read as having one.
        QXmlStreamReader book(ZipEntry(file, QStringLiteral("xl/workbook.xml")));
        while (!book.atEnd())
            if (book.readNext() == QXmlStreamReader::StartElement && book.name() == u"sheet")
                sheetName = book.attributes().value("name").toString();
    }

    // Builds the table of format codes from the numFmt elements and resolves each xf against it in
    // a single pass. This relies on numFmts standing before cellXfs, as the SpreadsheetML schema
    // orders them; an xf read before its numFmt would get an empty code.
    void ReadStyles(const QByteArray& styles)
    {
        // Built-in formats have an id but no numFmt element, so those expected here are seeded by
        // hand. Any other built-in id would resolve to an empty string.
        std::map<int, QString> codes = {{0, QStringLiteral("General")}, {14, QStringLiteral("m/d/yyyy")}};
        QXmlStreamReader xml(styles);
        // xf elements also appear in cellStyleXfs, ahead of cellXfs. Counting those too would
        // shift every style index.
        bool inCellXfs = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isEndElement() && xml.name() == u"cellXfs")
                inCellXfs = false;
            if (!xml.isStartElement())
                continue;
            if (xml.name() == u"numFmt")
                codes[xml.attributes().value("numFmtId").toInt()] = xml.attributes().value("formatCode").toString();
            else if (xml.name() == u"cellXfs")
                inCellXfs = true;
            else if (inCellXfs && xml.name() == u"xf")
                styleFormats.push_back(codes[xml.attributes().value("numFmtId").toInt()]);
        }
    }

    // A missing cell is looked up as style 0, and an index beyond the table gives an empty string,
    // which matches none of the formats the tests expect.
    QString FormatOf(const QString& ref) const
    {
        const int s = cells.count(ref) ? cells.at(ref).style : 0;
        return s < static_cast<int>(styleFormats.size()) ? styleFormats[static_cast<size_t>(s)] : QString();
    }
    // Gives an empty string for a missing cell and for a number cell alike; use cells.count()
    // where absence is the point.
    QString TextOf(const QString& ref) const { return cells.count(ref) ? cells.at(ref).text : QString(); }
};

// One value in one column kind, and what the sheet must hold for it.
struct TypedCase : NamedRow {
    // Pasted into SELECT %1 AS X, so it is a SQL literal: '1234.56' with its quotes arrives as
    // text, -5 without them as an integer.
    const char* sqlValue;
    ReportColumn::Kind kind;
    // -1 is Column's default for no fixed number of decimals. A Number column then shows as
    // General, while 3 gives #,##0.000.
    int decimals;
    const char* type;   // "n" for a number cell (no t attribute), "inlineStr" for text
    const char* value;  // the number, or the text
    const char* format;
};

class XlsxTypedCell : public ::testing::TestWithParam<TypedCase> {};

// Takes one value the whole way: SQL literal, report pass, file on disk, XML read back. Row 1
// holds the heading, so the value is in A2.
TEST_P(XlsxTypedCell, IsWrittenWithItsType)
{
    const TypedCase& c = GetParam();
    ReportTestDatabase db({});
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("r.xlsx"));
    ReportPass pass(MakeRun(db.Module(), QStringLiteral("SELECT %1 AS X").arg(QString::fromUtf8(c.sqlValue)), {},
                            MakeDefinition({Column(QStringLiteral("X"), c.kind, false, c.decimals)})));

    // The result counts data rows without the heading, hence 1.
    EXPECT_EQ(WriteXlsx(pass, path, QStringLiteral("KWZ360")), 1);

    const Workbook book(path);
    ASSERT_TRUE(book.readable);
    ASSERT_TRUE(book.cells.count(QStringLiteral("A2")));
    const Cell& cell = book.cells.at(QStringLiteral("A2"));
    // The table's "n" stands for an absent t attribute, so it is compared with an empty string.
    // Numbers are compared as doubles, which leaves the writer free in how it spells them.
    if (QLatin1String(c.type) == QLatin1String("n")) {
        EXPECT_EQ(cell.type, QString());
        EXPECT_DOUBLE_EQ(cell.value.toDouble(), QString::fromLatin1(c.value).toDouble());
    } else {
        EXPECT_EQ(cell.type, QLatin1String(c.type));
        EXPECT_EQ(cell.text, QString::fromUtf8(c.value));
    }
    // Checked for text too: a value that could not be converted must fall back to General and not
    // keep the date or money format of its column.
    EXPECT_EQ(book.FormatOf(QStringLiteral("A2")), QLatin1String(c.format));
}

// The second date is 332 days before the first, so 46356 - 332 = 46024; its 13:45 is dropped, or
// the cell would hold about 46024.57. The value '00123' must stay text because as a number it
// would lose its zeros.
INSTANTIATE_TEST_SUITE_P(
    Kinds, XlsxTypedCell,
    ::testing::Values(
        TypedCase{"MoneyFromDecimalText", "'1234.56'", ReportColumn::Kind::Money, -1, "n", "1234.56", "#,##0.00"},
        TypedCase{"MoneyFromInteger", "-5", ReportColumn::Kind::Money, -1, "n", "-5", "#,##0.00"},
        TypedCase{"PlainNumberIsNotGrouped", "123456", ReportColumn::Kind::Number, -1, "n", "123456", "General"},
        TypedCase{"FixedDecimals", "2.5", ReportColumn::Kind::Number, 3, "n", "2.5", "#,##0.000"},
        // 2026-11-30 is day 46356 of the spreadsheets' 1900 calendar.
        TypedCase{"IsoDateText", "'2026-11-30'", ReportColumn::Kind::Date, -1, "n", "46356", "dd/mm/yyyy"},
        TypedCase{"DateWithTime", "'2026-01-02 13:45:00'", ReportColumn::Kind::Date, -1, "n", "46024", "dd/mm/yyyy"},
        TypedCase{"DateThatIsNotADateStaysText", "'sem data'", ReportColumn::Kind::Date, -1, "inlineStr", "sem data",
                  "General"},
        TypedCase{"NumberThatIsNotANumberStaysText", "'n/d'", ReportColumn::Kind::Money, -1, "inlineStr", "n/d",
                  "General"},
        TypedCase{"AccentedText", "'São José'", ReportColumn::Kind::Text, -1, "inlineStr", "São José", "General"},
        // A text cell is never run as a formula, so it needs no apostrophe as the CSV does.
        TypedCase{"FormulaLikeTextStaysText", "'=HYPERLINK(\"x\")'", ReportColumn::Kind::Text, -1, "inlineStr",
                  "=HYPERLINK(\"x\")", "General"},
        TypedCase{"DigitsInATextColumnStayText", "'00123'", ReportColumn::Kind::Text, -1, "inlineStr", "00123",
                  "General"}),
    ::testing::PrintToStringParamName());

TEST(XlsxExport, HeadingsRowsAndTotalsAsFormulasWithTheirValues)
{
    // The three data rows land in rows 2 to 4 and the totals in row 5. K has no column in the
    // definition; it orders the rows so that the one with nulls comes last.
    ReportTestDatabase db({});
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("r.xlsx"));
    ReportDefinition def = MakeDefinition({Column(QStringLiteral("NOME")),
                                           Column(QStringLiteral("VALOR"), ReportColumn::Kind::Money, true),
                                           Column(QStringLiteral("PESO"), ReportColumn::Kind::Number, true, 3)});
    // Only this heading is set by hand. The others keep the one Column() derives, such as VALOR
    // giving Valor, which B1 checks.
    def.columns[0].heading = QStringLiteral("Remetente");
    ReportPass pass(MakeRun(db.Module(), QStringLiteral("SELECT 'Alfa' AS NOME, '0.10' AS VALOR, 1.5 AS PESO, 1 AS K "
                                           "UNION ALL SELECT 'Beta', '0.20', 2.25, 2 "
                                           "UNION ALL SELECT NULL, NULL, NULL, 3 ORDER BY K"),
                            {}, def));

    EXPECT_EQ(WriteXlsx(pass, path, QStringLiteral("KWZ360")), 3);

    const Workbook book(path);
    ASSERT_TRUE(book.readable);
    EXPECT_EQ(book.sheetName, QStringLiteral("KWZ360"));
    EXPECT_EQ(book.TextOf(QStringLiteral("A1")), QStringLiteral("Remetente"));
    EXPECT_EQ(book.TextOf(QStringLiteral("B1")), QStringLiteral("Valor"));
    EXPECT_EQ(book.TextOf(QStringLiteral("A3")), QStringLiteral("Beta"));
    EXPECT_FALSE(book.cells.count(QStringLiteral("A4"))) << "a null is an empty cell";
    EXPECT_EQ(book.TextOf(QStringLiteral("A5")), QStringLiteral("Totais"));
    const Cell& money = book.cells.at(QStringLiteral("B5"));
    // The range spans all data rows, the null one included, since SUM passes over empty cells.
    EXPECT_EQ(money.formula, QStringLiteral("SUM(B2:B4)"));
    // The value is the exact decimal sum: 0.1 + 0.2 in binary would not give 0.3.
    EXPECT_EQ(money.value, QStringLiteral("0.3"));
    EXPECT_EQ(book.FormatOf(QStringLiteral("B5")), QStringLiteral("#,##0.00"));
    EXPECT_EQ(book.cells.at(QStringLiteral("C5")).formula, QStringLiteral("SUM(C2:C4)"));
    EXPECT_DOUBLE_EQ(book.cells.at(QStringLiteral("C5")).value.toDouble(), 3.75);
}

TEST(XlsxExport, SheetNameLosesWhatASheetNameCannotHold)
{
    ReportTestDatabase db({});
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("r.xlsx"));
    ReportPass pass(MakeRun(db.Module(), QStringLiteral("SELECT 1 AS X"), {}, MakeDefinition({Column(QStringLiteral("X"))})));

    // The characters [ / ] and : are removed first and the rest is then cut to 31 characters, the
    // longest sheet name Excel takes. The cut falls inside "demais", which ends as "demai".
    WriteXlsx(pass, path, QStringLiteral("CT-e [01/2026]: um nome longo demais para uma aba"));

    EXPECT_EQ(Workbook(path).sheetName, QStringLiteral("CT-e 012026 um nome longo demai"));
}

// 5000 numbered rows: enough for a cancel after the first thousand to come before the end.
ReportRun FiveThousandNumbers(TDtmDBGeral& module)
{
    // The recursive query makes the rows without filling a table, and its order puts number n in
    // sheet row n + 1.
    return MakeRun(module, QStringLiteral("WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 5000) "
                                  "SELECT i AS N FROM s ORDER BY i"),
                   {}, MakeDefinition({Column(QStringLiteral("N"), ReportColumn::Kind::Number)}));
}

// Saving over a file that an earlier export left.
class XlsxSaveOverOldFile : public ::testing::Test {
protected:
    void SetUp() override { WriteFile(path, "old"); }

    // The order of these members matters: path is made from folder, and session holds a run that
    // points to db's module. They are built top down and destroyed in reverse, so the session goes
    // before its database.
    ReportTestDatabase db{{}};
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("r.xlsx"));
    ReportSession session{FiveThousandNumbers(db.Module())};
};

TEST_F(XlsxSaveOverOldFile, CancelledLeavesNoFileAndKeepsAnOldOne)
{
    // The callback answers whether to go on, so the export stops at the first report of 1000 rows
    // or more, when part of the output has already been produced.
    EXPECT_THROW(SaveXlsx(session, path, [](qint64 rows) { return rows < 1000; }), EReportCancelled);

    EXPECT_EQ(ReadFile(path), QByteArray("old"));
    // The listing shows that no partial or temporary file stays beside the old one.
    EXPECT_EQ(FilesIn(folder.path()), QStringList{QStringLiteral("r.xlsx")});
}

TEST_F(XlsxSaveOverOldFile, CompletedReplacesTheFileWithEveryRow)
{
    EXPECT_EQ(SaveXlsx(session, path), 5000);

    const Workbook book(path);
    ASSERT_TRUE(book.readable);
    // Row 1 is the heading, so the 5000th number is in A5001.
    EXPECT_EQ(book.cells.at(QStringLiteral("A5001")).value, QStringLiteral("5000"));
    EXPECT_EQ(FilesIn(folder.path()), QStringList{QStringLiteral("r.xlsx")});
}

TEST(XlsxExport, UnwritableFolderIsAnErrorNamingTheFile)
{
    ReportTestDatabase db({});
    ReportPass pass(MakeRun(db.Module(), QStringLiteral("SELECT 1 AS X"), {}, MakeDefinition({Column(QStringLiteral("X"))})));
    // FAIL() leaves the test when nothing is thrown, and an exception of another type is not
    // caught here and fails it as well.
    try {
        WriteXlsx(pass, QStringLiteral("/nonexistent-folder/r.xlsx"), QStringLiteral("X"));
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_NE(e.Message().ToQString().indexOf(QStringLiteral("/nonexistent-folder/r.xlsx")), -1);
    }
}
}  // namespace
