// The forms in which a report shows its values, and the exact sums behind its totals.

#include "report/ReportCsv.h"
#include "report/ReportEngine.h"
#include "report/ReportFilters.h"
#include "report/ReportFormat.h"

#include "toolkit/Exceptions.h"
#include "NamedRow.h"

#include <QDate>
#include <gtest/gtest.h>

#include <optional>

namespace {
// Turns sample values into the text a report prints and compares it, character for character, with
// the text expected. Most checks are tables of cases fed to one parameterized body, so a new case
// is a new row rather than new code. Cells and CSV fields are formatted one at a time, while
// totals are fed row by row and read at the end. The filter checks run parameters through
// DescribeFilters, with an in-memory lookup standing for the registers or with none.
ReportColumn Kind(ReportColumn::Kind kind, int decimals = -1)
{
    ReportColumn c;
    c.kind = kind;
    // With -1 a Number column shows the decimals its value has, so 12.5 gives 12,5 with no
    // grouping. With 3 the column is fixed, and 1234.5 gives 1.234,500.
    c.decimals = decimals;
    return c;
}

// One value with its two expected forms. The page groups thousands with points and the CSV does
// not, so 1234.56 is 1.234,56 in one and 1234,56 in the other. The first string of a row goes to
// the NamedRow base and names the case.
struct CellCase : NamedRow {
    ReportColumn column;
    QVariant value;
    const char* page;
    const char* csv;
};

class CellForm : public ::testing::TestWithParam<CellCase> {};

TEST_P(CellForm, ShowsTheValueInBrazilianForm)
{
    const CellCase& c = GetParam();
    EXPECT_EQ(FormatCell(c.column, c.value).toStdString(), c.page);
    // AppendCsvCell adds to the buffer it is given, so the case starts from an empty one and the
    // comparison covers the whole field.
    QByteArray csv;
    AppendCsvCell(csv, c.column, c.value);
    EXPECT_EQ(csv.toStdString(), c.csv);
}

const auto kMoney = ReportColumn::Kind::Money;
const auto kNumber = ReportColumn::Kind::Number;
const auto kDate = ReportColumn::Kind::Date;
const auto kText = ReportColumn::Kind::Text;

// Halves round away from zero: the text 1234.565 becomes 1.234,57 and -0.005 becomes -0,01. A
// value that rounds to nothing loses its sign, so -0.004 is 0,00 and not -0,00. A null is an empty
// cell, not a zero. What cannot be read as the column's kind passes unchanged, as n/d does in a
// money column and 30/11/2026 in a date column. An ISO date drops its time. Case names must be
// unique, or GoogleTest refuses the suite.
INSTANTIATE_TEST_SUITE_P(
    Cells, CellForm,
    ::testing::Values(
        CellCase{"money_double", Kind(kMoney), QVariant(1234.56), "1.234,56", "1234,56"},
        CellCase{"money_integer_stored", Kind(kMoney), QVariant(qlonglong(1500)), "1.500,00", "1500,00"},
        CellCase{"money_millions", Kind(kMoney), QVariant(1234567.8), "1.234.567,80", "1234567,80"},
        CellCase{"money_negative", Kind(kMoney), QVariant(-1234.5), "-1.234,50", "-1234,50"},
        CellCase{"money_below_thousand", Kind(kMoney), QVariant(999.99), "999,99", "999,99"},
        CellCase{"money_zero", Kind(kMoney), QVariant(0.0), "0,00", "0,00"},
        CellCase{"money_half_cent_rounds_away", Kind(kMoney), QVariant(QStringLiteral("1234.565")), "1.234,57",
                 "1234,57"},
        CellCase{"money_negative_half_cent", Kind(kMoney), QVariant(QStringLiteral("-0.005")), "-0,01", "-0,01"},
        CellCase{"money_tiny_negative_is_zero", Kind(kMoney), QVariant(-0.004), "0,00", "0,00"},
        CellCase{"money_binary_fraction", Kind(kMoney), QVariant(0.1 + 0.2), "0,30", "0,30"},
        // 1.005 is 1.00499999999999989... in binary; printf("%.2f") would show 1,00.
        CellCase{"money_half_cent_double", Kind(kMoney), QVariant(1.005), "1,01", "1,01"},
        CellCase{"money_decimal_text", Kind(kMoney), QVariant(QStringLiteral("60766.07")), "60.766,07", "60766,07"},
        CellCase{"money_null", Kind(kMoney), QVariant(QMetaType(QMetaType::Double)), "", ""},
        CellCase{"money_not_a_number", Kind(kMoney), QVariant(QStringLiteral("n/d")), "n/d", "n/d"},
        CellCase{"document_number_has_no_point", Kind(kNumber), QVariant(qlonglong(11001)), "11001", "11001"},
        CellCase{"plain_number_keeps_its_decimals", Kind(kNumber), QVariant(12.5), "12,5", "12,5"},
        CellCase{"plain_number_text_trailing_zero", Kind(kNumber), QVariant(QStringLiteral("12.50")), "12,5", "12,5"},
        CellCase{"fixed_decimals_group", Kind(kNumber, 3), QVariant(1234.5), "1.234,500", "1234,500"},
        CellCase{"fixed_decimals_round", Kind(kNumber, 3), QVariant(QStringLiteral("0.0005")), "0,001", "0,001"},
        CellCase{"iso_date", Kind(kDate), QVariant(QStringLiteral("2026-11-30")), "30/11/2026", "30/11/2026"},
        CellCase{"iso_date_with_time", Kind(kDate), QVariant(QStringLiteral("2026-01-02 10:00:00")), "02/01/2026",
                 "02/01/2026"},
        CellCase{"date_value", Kind(kDate), QVariant(QDate(2026, 5, 1)), "01/05/2026", "01/05/2026"},
        CellCase{"date_not_iso_as_is", Kind(kDate), QVariant(QStringLiteral("30/11/2026")), "30/11/2026", "30/11/2026"},
        CellCase{"text_as_is", Kind(kText), QVariant(QStringLiteral("São José")), "São José", "São José"},
        CellCase{"text_null_is_empty", Kind(kText), QVariant(QMetaType(QMetaType::QString)), "", ""}),
    ::testing::PrintToStringParamName());

// FormatMoney takes no column, so two decimals and grouping are its own rule: the integer 1000000
// gains ,00, and 0.5 keeps a zero before the comma.
TEST(FormatMoney, GroupsThousandsWithPointAndUsesDecimalComma)
{
    EXPECT_EQ(FormatMoney(QVariant(1234.56)).toStdString(), "1.234,56");
    EXPECT_EQ(FormatMoney(QVariant(qlonglong(1000000))).toStdString(), "1.000.000,00");
    EXPECT_EQ(FormatMoney(QVariant(0.5)).toStdString(), "0,50");
}

struct CsvCase {
    const char* text;
    const char* field;
};

// Works on bare text, with no column or value kind involved, so a failure here points to the
// quoting and not to the number or date forms.
class CsvQuoting : public ::testing::TestWithParam<CsvCase> {};

TEST_P(CsvQuoting, QuotesOnlyWhatASpreadsheetWouldSplit)
{
    QByteArray field;
    AppendCsvText(field, QString::fromUtf8(GetParam().text));
    EXPECT_EQ(field.toStdString(), GetParam().field);
}

// A semicolon, a quote or a line break puts the field in quotes, and quotes inside it are doubled:
// say "hi" becomes "say ""hi""". The comma does not count as a separator, which lets 1.234,56 stay
// bare. An empty text stays empty, without a pair of quotes.
INSTANTIATE_TEST_SUITE_P(Fields, CsvQuoting,
                         ::testing::Values(CsvCase{"plain", "plain"}, CsvCase{"a;b", "\"a;b\""},
                                           CsvCase{"say \"hi\"", "\"say \"\"hi\"\"\""},
                                           CsvCase{"two\nlines", "\"two\nlines\""}, CsvCase{"1.234,56", "1.234,56"},
                                           CsvCase{"", ""}));

TEST(ReportTotals, AddsCentsExactlyWhereDoublesWouldDrift)
{
    std::vector<ReportColumn> columns = {Kind(kMoney), Kind(kNumber, 3), Kind(kText)};
    // Columns are totalled on request. The text column keeps the flag off, and its total is
    // expected to read as an empty text rather than zero.
    columns[0].total = true;
    columns[1].total = true;
    ReportTotals totals(columns);
    // Summed as doubles, a million amounts of 1234567.89 come to 1234567889999.60.
    for (int i = 0; i < 1000000; ++i)
        totals.Add({QVariant(1234567.89), QVariant(0.001), QVariant(QStringLiteral("x"))});
    EXPECT_EQ(totals.Rows(), 1000000);
    EXPECT_EQ(totals.Text(0).toStdString(), "1.234.567.890.000,00");
    // 0.001 has no exact binary form either. Taken as a decimal with three places, a million of
    // them make exactly 1.000,000.
    EXPECT_EQ(totals.Text(1).toStdString(), "1.000,000");
    EXPECT_EQ(totals.Text(2).toStdString(), "");
}

// A null and n/d add nothing to the sum, yet their rows are counted: 10.25 - 0.25 gives 10,00 over
// 4 rows. A number held as text does add up, sign included.
TEST(ReportTotals, SkipsNullsAndTextsThatAreNotNumbers)
{
    std::vector<ReportColumn> columns = {Kind(kMoney)};
    columns[0].total = true;
    ReportTotals totals(columns);
    totals.Add({QVariant(10.25)});
    totals.Add({QVariant(QMetaType(QMetaType::Double))});
    totals.Add({QVariant(QStringLiteral("n/d"))});
    totals.Add({QVariant(QStringLiteral("-0.25"))});
    EXPECT_EQ(totals.Rows(), 4);
    EXPECT_EQ(totals.Text(0).toStdString(), "10,00");
}

// A total that cannot be held stops the report with a message naming its column; up to the
// limit every sum is exact, whatever its sign.
struct OverflowCase : NamedRow {
    QVariant amount;
    // How many times the amount is added; some cases pass the limit by one amount alone, others by
    // the running sum.
    int rows;
    const char* total;  // nullptr: the total is refused
};

class TotalOverflow : public ::testing::TestWithParam<OverflowCase> {};

TEST_P(TotalOverflow, IsAnErrorNamingTheColumnNotAWrongFigure)
{
    std::vector<ReportColumn> columns = {Kind(kMoney)};
    columns[0].total = true;
    // The heading is set so that the message has a name to carry; the test looks for this text in
    // the error.
    columns[0].heading = QStringLiteral("Valor da prestação");
    ReportTotals totals(columns);
    const OverflowCase& c = GetParam();
    std::optional<QString> error;
    try {
        // Only the additions are inside the try block, so the refusal has to come from Add itself
        // and not later, when the total is read. The first exception ends the loop.
        for (int i = 0; i < c.rows; ++i)
            totals.Add({c.amount});
    } catch (const Exception& e) {
        error = e.Message().ToQString();
    }
    if (c.total) {
        // The streamed text is evaluated only when the assertion fails, which here means that
        // error holds a value, so reading through it is valid.
        ASSERT_FALSE(error.has_value()) << error->toStdString();
        EXPECT_EQ(totals.Text(0).toStdString(), c.total);
    } else {
        ASSERT_TRUE(error.has_value()) << totals.Text(0).toStdString();
        EXPECT_TRUE(error->contains(QStringLiteral("Valor da prestação"))) << error->toStdString();
    }
}

// The limit is thirty digits before the decimals. Ten times twenty-nine nines and .99 gives thirty
// nines and ,90, which still fits. Two amounts of thirty nines reach 31 digits and are refused,
// with either sign. Rounding comes before the check: thirty nines followed by .9999999 round in
// cents to a 1 with thirty zeros, one digit too many. A double of 1.0e40 is refused on its first
// row.
INSTANTIATE_TEST_SUITE_P(
    Amounts, TotalOverflow,
    ::testing::Values(
        OverflowCase{"thirty_digit_amounts_200_times", QVariant(QStringLiteral("999999999999999999999999999999.99")),
                     200, nullptr},
        OverflowCase{"negative_thirty_digit_amounts", QVariant(QStringLiteral("-999999999999999999999999999999")), 2,
                     nullptr},
        OverflowCase{"thirty_one_digits_once", QVariant(QStringLiteral("1000000000000000000000000000000")), 1, nullptr},
        OverflowCase{"a_double_too_large", QVariant(1.0e40), 1, nullptr},
        OverflowCase{"thirty_nines_rounded_up_to_a_31st_digit",
                     QVariant(QStringLiteral("999999999999999999999999999999.9999999")), 1, nullptr},
        OverflowCase{"up_to_the_limit", QVariant(QStringLiteral("99999999999999999999999999999.99")), 10,
                     "999.999.999.999.999.999.999.999.999.999,90"},
        OverflowCase{"negative_up_to_the_limit", QVariant(QStringLiteral("-99999999999999999999999999999")), 10,
                     "-999.999.999.999.999.999.999.999.999.990,00"}),
    ::testing::PrintToStringParamName());

// Digits of other scripts are digits to Qt, not to an engine: such a text is a text.
TEST(ReportDecimal, OnlyAsciiDigitsAreDigits)
{
    // Arabic-Indic, fullwidth and Bengali digits, alone or mixed with ASCII ones. A single foreign
    // digit is enough to refuse the text, before or after the decimal point.
    for (const char16_t* text : {u"\u0661\u0662\u0663", u"\uff11\uff12", u"1\u0662", u"12.\u0663", u"\u09e7"}) {
        const QString value = QString::fromUtf16(text);
        // Starts as true so that the check below proves From sets it to false. A text that is not
        // a number must not be mistaken for a number beyond the limit, which stops the report.
        bool tooLarge = true;
        EXPECT_FALSE(ReportDecimal::From(QVariant(value), &tooLarge).has_value()) << value.toStdString();
        EXPECT_FALSE(tooLarge);
    }
    // The counterpart: plain ASCII digits with a decimal point are read, so the refusals above are
    // not a refusal of texts in general.
    EXPECT_TRUE(ReportDecimal::From(QVariant(QStringLiteral("123.45"))).has_value());
}

// Joins each label and value into one line, so that a case can list the whole header as plain
// strings, order included. Without a lookup the codes have no names to go with them.
std::vector<std::string> Shown(const std::vector<ReportParameter>& params, FilterLookup* lookup = nullptr)
{
    std::vector<std::string> shown;
    for (const ReportFilterText& f : DescribeFilters(params, lookup))
        shown.push_back((f.label + ": " + f.value).toStdString());
    return shown;
}

// The registers of a small company, for the names behind the codes.
class FakeLookup final : public FilterLookup {
public:
    std::optional<QString> CompanyName(const QString& code) override
    {
        return code == "01" ? std::optional(QStringLiteral("Exemplo")) : std::nullopt;
    }
    // The supplier flag chooses the register, and the codes do not overlap: C1 and C3 exist for
    // customers, F7 and F8 for suppliers. A filter that asked the wrong register would find
    // nothing and show the bare code.
    std::optional<Party> FindParty(bool supplier, const QString& code) override
    {
        if (!supplier && code == "C1")
            return Party{"J", "12345678000195", "Comércio Alfa"};
        if (supplier && code == "F7")
            return Party{"F", "12345678909", "Ana Souza"};
        // This number ends in 99 where its check digits would be 35, so the header has to mark it
        // and still show the name.
        if (!supplier && code == "C3")
            return Party{"J", "12ABC34501DE99", "Dígito Trocado"};
        if (supplier && code == "F8")
            return Party{"J", "A1B2C3D4E5F668", "Peças Alfa"};
        return std::nullopt;
    }
    std::optional<QString> CountryName(const QString& c) override
    {
        return c == "1058" ? std::optional(QStringLiteral("Brasil")) : std::nullopt;
    }
    std::optional<QString> StateName(const QString& c, const QString& s) override
    {
        return c == "1058" && s == "SP" ? std::optional(QStringLiteral("São Paulo")) : std::nullopt;
    }
    // A municipality is found by country, state and its own code together, so the caller must pass
    // the codes chosen further up: 0001 alone matches nothing.
    std::optional<QString> MunicipalityName(const QString& c, const QString& s, const QString& m) override
    {
        return c == "1058" && s == "SP" && m == "0001" ? std::optional(QStringLiteral("Campinas")) : std::nullopt;
    }
};

// The parameters as a run would carry them, and the header lines expected from them, in order.
struct FilterCase : NamedRow {
    std::vector<ReportParameter> params;
    std::vector<std::string> shown;
};

class ReportFilterHeader : public ::testing::TestWithParam<FilterCase> {};

TEST_P(ReportFilterHeader, ListsOnlyTheFiltersInForceWithTheirNames)
{
    FakeLookup lookup;
    EXPECT_EQ(Shown(GetParam().params, &lookup), GetParam().shown);
}

// A parameter that restricts nothing gives no line: an empty code, type T, the full status list or
// a role set to 2. Role 0 reads the customer code and 1 the supplier code, and the other code is
// ignored even when filled. A role with an empty code still restricts, hence "qualquer
// fornecedor". The two dates of a period share one line. A parameter with no label of its own
// appears under its name, with empty and null told apart.
INSTANTIATE_TEST_SUITE_P(
    Runs, ReportFilterHeader,
    ::testing::Values(
        FilterCase{"NothingRestrictsNothingShows",
                   {{"P_CDPAISINISERV", ""},
                    {"P_CDTIPOOPER", "T"},
                    {"P_IDSTATUSCTE", "_A_C_D_P_R_T_"},
                    {"P_IDCADTOMADOR", "2"},
                    {"P_CDTOMADORCLI", ""},
                    {"P_CDTOMADORFOR", ""}},
                   {}},
        FilterCase{"CompanyWithItsNameAndThePeriodAsOne",
                   {{"P_CDEMPRESA", "01"}, {"P_DTEMISSAOINI", "01/12/2026"}, {"P_DTEMISSAOFIM", "18/12/2026"}},
                   {"Empresa: 01 - Exemplo", "Emissão: 01/12/2026 a 18/12/2026"}},
        FilterCase{"UnknownCodeStaysAlone", {{"P_CDEMPRESA", "09"}}, {"Empresa: 09"}},
        // A role on "Todos" shows nothing of the codes chosen before it.
        FilterCase{"RoleOnTodosHidesOldCodes",
                   {{"P_IDCADREMETENTE", "2"}, {"P_CDREMETENTECLI", "C1"}, {"P_CDREMETENTEFOR", "F7"}},
                   {}},
        FilterCase{"CustomerWithMaskedCnpjAndName",
                   {{"P_IDCADREMETENTE", "0"}, {"P_CDREMETENTECLI", "C1"}, {"P_CDREMETENTEFOR", "F7"}},
                   {"Remetente: 12.345.678/0001-95 - Comércio Alfa (cliente)"}},
        FilterCase{"SupplierWithMaskedCpfAndName",
                   {{"P_IDCADTOMADOR", "1"}, {"P_CDTOMADORCLI", "C1"}, {"P_CDTOMADORFOR", "F7"}},
                   {"Tomador: 123.456.789-09 - Ana Souza (fornecedor)"}},
        FilterCase{"AlphanumericCnpjOfASupplierMasked",
                   {{"P_IDCADTOMADOR", "1"}, {"P_CDTOMADORFOR", "F8"}},
                   {"Tomador: A1.B2C.3D4/E5F6-68 - Peças Alfa (fornecedor)"}},
        FilterCase{"WrongCheckDigitsMarked",
                   {{"P_IDCADDESTINATA", "0"}, {"P_CDDESTINATACLI", "C3"}},
                   {"Destinatário: 12.ABC.345/01DE-99 (dígito verificador não confere) - Dígito Trocado (cliente)"}},
        FilterCase{"KindWithoutCodeIsAnyOfThatRegister",
                   {{"P_IDCADEXPEDIDOR", "1"}, {"P_CDEXPEDIDORFOR", ""}},
                   {"Expedidor: qualquer fornecedor"}},
        FilterCase{"PlacesAlongTheirChain",
                   {{"P_CDPAISINISERV", "1058"}, {"P_SGESTADOINISERV", "SP"}, {"P_CDMUNICINISERV", "0001"}},
                   {"País de início: 1058 - Brasil", "Estado de início: SP - São Paulo",
                    "Município de início: 0001 - Campinas"}},
        FilterCase{"SomeStatusesAndTypes",
                   {{"P_IDSTATUSCTE", "_A_T_"}, {"P_CDTIPOOPER", "S01,S05"}},
                   {"Situações: Aceito, Transmitido", "Tipos de operação: S01, S05"}},
        FilterCase{"OtherParametersAsGiven",
                   {{"P_OUTRO", ""}, {"P_NULO", std::nullopt}, {"P_X", "7"}},
                   {"P_OUTRO: (vazio)", "P_NULO: (nulo)", "P_X: 7"}}),
    ::testing::PrintToStringParamName());

// Shown passes a null lookup here. The role is still worked out from the parameters, so the code
// keeps its (cliente) mark though no number or name can be found.
TEST(ReportFilters, WithoutALookupTheCodesStandAlone)
{
    EXPECT_EQ(Shown({{"P_CDEMPRESA", "01"}, {"P_IDCADRECEBEDOR", "0"}, {"P_CDRECEBEDORCLI", "C1"}}),
              (std::vector<std::string>{"Empresa: 01", "Recebedor: C1 (cliente)"}));
}

struct PartyNumberCase {
    const char* type;
    const char* number;
    const char* shown;
};

class ReportPartyNumber : public ::testing::TestWithParam<PartyNumberCase> {};

// Calls the formatter directly, without filters or lookup, so number types can be tried that the
// registers above do not hold.
TEST_P(ReportPartyNumber, ShowsTheNumberMaskedAndMarksWrongCheckDigits)
{
    const PartyNumberCase& c = GetParam();
    EXPECT_EQ(PartyNumberText(c.type, QString::fromUtf8(c.number)).toStdString(), c.shown) << c.type << c.number;
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, ReportPartyNumber,
    ::testing::Values(PartyNumberCase{"J", "12ABC34501DE35", "12.ABC.345/01DE-35"},
                      PartyNumberCase{"J", "12ABC34501DE99", "12.ABC.345/01DE-99 (dígito verificador não confere)"},
                      PartyNumberCase{"J", "34567812000135", "34.567.812/0001-35"},
                      PartyNumberCase{"J", "12abc34501de35", "12abc34501de35 (dígito verificador não confere)"},
                      PartyNumberCase{"F", "12345678909", "123.456.789-09"},
                      PartyNumberCase{"F", "12345678900", "123.456.789-00 (dígito verificador não confere)"},
                      PartyNumberCase{"I", "110042490011", "110042490011"}, PartyNumberCase{"J", "", ""}));

TEST(ReportFilters, ListsOperationTypesAsChosen)
{
    const auto shown = DescribeFilters({{"P_CDTIPOOPER", QStringLiteral("S01,S05")}});
    // Stops the test here if the list has another size, since the next line reads its first
    // element.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].value.toStdString(), "S01, S05");
}
}  // namespace
