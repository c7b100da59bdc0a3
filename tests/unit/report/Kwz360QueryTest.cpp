// The KWZ360 definition's query against a handful of documents chosen so that each filter
// of the screen keeps a different set: which document numbers come back, in the report's
// order, for parameter lists written the way the screen writes them (27 texts).

#include "ReportTestDb.h"
#include "report/ReportCatalog.h"
#include "NamedRow.h"

#include <gtest/gtest.h>
#include <map>

namespace {
// Registers: customer 1 and supplier 1 share the code 000000000000000000001, so a filter on
// the customer register must not take the supplier's documents. The places repeat the
// municipality code 0001 in two states. Operation types S01, S05 and S10 tell a list item
// from a part of one.
const char* const kRegisters[] = {
    "INSERT INTO EMPRESA VALUES ('01', 'Empresa Um', 'Empresa Um Ltda')",
    "INSERT INTO EMPRESA VALUES ('02', 'Empresa Dois', 'Empresa Dois Ltda')",
    "INSERT INTO INSCRESTAD VALUES ('01', '110042490011', '43218765000105', 'J')",
    "INSERT INTO INSCRESTAD VALUES ('02', '0290184525', '15873402000178', 'J')",
    "INSERT INTO CLIENTE VALUES ('000000000000000000001', 'J', '34567812000135', 'Cliente Um Ltda', 'Um')",
    "INSERT INTO CLIENTE VALUES ('000000000000000000002', 'F', '12345678909', 'Cliente Dois', 'Dois')",
    "INSERT INTO FORNECEDOR VALUES ('000000000000000000001', 'J', '56234109000148', 'Fornecedor Um Ltda', 'F1')",
    "INSERT INTO PAIS VALUES ('1058', 'Brasil', '1058')",
    "INSERT INTO ESTADO VALUES ('1058', 'SP', 'São Paulo', '35')",
    "INSERT INTO ESTADO VALUES ('1058', 'RJ', 'Rio de Janeiro', '33')",
    "INSERT INTO MUNICIPIO VALUES ('1058', 'SP', '0001', 'São Paulo', '3550308')",
    "INSERT INTO MUNICIPIO VALUES ('1058', 'SP', '0002', 'Campinas', '3509502')",
    "INSERT INTO MUNICIPIO VALUES ('1058', 'RJ', '0001', 'Rio de Janeiro', '3304557')",
    "INSERT INTO TIPOOPERAC VALUES ('S', '01', 'Venda')",
    "INSERT INTO TIPOOPERAC VALUES ('S', '05', 'Consignação')",
    "INSERT INTO TIPOOPERAC VALUES ('S', '10', 'Outra saída')",
    "INSERT INTO TIPOOPERAC VALUES ('E', '01', 'Compra')",
};

// One freight document in short form. Insert() splits the packed fields into the separate columns
// of CONHECTRANSP, and the values the tests never vary are written there instead of here.
struct Document {
    const char* company;
    const char* registration;
    int number;
    // Year first, as the table stores it, while the screen's parameters write the day first:
    // "2026-11-10" here is "10/11/2026" in a FilterCase.
    const char* date;
    const char* status;
    const char* operation;  // direction + code
    // "C1" is customer 1 and "F1" is supplier 1; Party() takes the letter for one column and the
    // digit for the other. The same form holds for the four roles below.
    const char* reme;       // register letter + code digit, "" for none
    const char* expe;
    const char* rece;
    const char* dest;
    const char* toma;
    // Two letters of state, then the municipality code: "SP0001" becomes 'SP' and '0001'. Both
    // parts are needed, since 0001 exists in SP and in RJ.
    const char* start;  // state/municipality in Brasil
    const char* end;
    // Goes into the SQL without quotes, so it must be a valid number with a decimal point.
    const char* freight;
};

// Documents 101 and 103 lie on the first and last day of November, 104 and 105 one day outside it,
// and 106 belongs to the other establishment. 107 is dated before 103, so sorting by number
// instead of date would show. Only 102 has an expedidor and a recebedor. The expected lists and
// totals below are worked out from these rows, so a changed row can alter many of them.
const Document kDocuments[] = {
    {"01", "110042490011", 101, "2026-11-01", "A", "S01", "C1", "", "", "C2", "C1", "SP0001", "RJ0001", "100.10"},
    {"01", "110042490011", 102, "2026-11-10", "P", "S05", "F1", "C2", "F1", "C1", "F1", "SP0002", "SP0001", "200.20"},
    {"01", "110042490011", 103, "2026-11-30", "C", "S10", "C2", "", "", "F1", "C2", "RJ0001", "SP0002", "300.30"},
    {"01", "110042490011", 104, "2026-10-31", "A", "S01", "C1", "", "", "C2", "C1", "SP0001", "RJ0001", "400.40"},
    {"01", "110042490011", 105, "2026-12-01", "A", "S01", "C1", "", "", "C2", "C1", "SP0001", "RJ0001", "500.50"},
    {"02", "0290184525", 106, "2026-11-15", "A", "S01", "C1", "", "", "C2", "C1", "SP0001", "RJ0001", "600.60"},
    {"01", "110042490011", 107, "2026-11-20", "T", "E01", "C1", "", "", "C2", "C1", "SP0001", "SP0001", "700.70"},
};

// Gives the SQL text for one of a party's two columns: the padded code when `code` is true, the
// register letter otherwise. "F1" yields '000000000000000000001' and 'F'.
QString Party(const char* party, bool code)
{
    // An empty party gives an unquoted NULL for the letter and for the code, so the document has
    // no such party at all rather than one with an empty code.
    const QString p = QString::fromLatin1(party);
    if (p.isEmpty())
        return QStringLiteral("NULL");
    // The padding to 21 digits must match the width of the codes in kRegisters, or the document
    // would point at no registered customer or supplier.
    return code ? QStringLiteral("'%1'").arg(p.mid(1).rightJustified(21, '0')) : QStringLiteral("'%1'").arg(p[0]);
}

// Builds the INSERT for one document. The statement names no columns, so the 30 values must stand
// in exactly the order and number of the table's columns in the schema file; a column added there
// needs a value here.
QString Insert(const Document& d)
{
    const QString start = QString::fromLatin1(d.start);
    const QString end = QString::fromLatin1(d.end);
    const QString op = QString::fromLatin1(d.operation);
    // The document number also fills a 44-digit text, which makes that value different for each
    // document. The last two numbers are the same in every row, so their totals are simple
    // multiples of the row count.
    QStringList values = {QStringLiteral("'%1'").arg(d.company),
                          QStringLiteral("'%1'").arg(d.registration),
                          "1",
                          QString::number(d.number),
                          QStringLiteral("'%1'").arg(QString::number(d.number).rightJustified(44, '0')),
                          QStringLiteral("'%1'").arg(d.date),
                          QStringLiteral("'%1'").arg(d.status),
                          "NULL",
                          QStringLiteral("'%1'").arg(op.left(1)),
                          QStringLiteral("'%1'").arg(op.mid(1)),
                          Party(d.reme, false),
                          Party(d.reme, true),
                          Party(d.expe, false),
                          Party(d.expe, true),
                          Party(d.rece, false),
                          Party(d.rece, true),
                          Party(d.dest, false),
                          Party(d.dest, true),
                          Party(d.toma, false),
                          Party(d.toma, true),
                          "'1058'",
                          QStringLiteral("'%1'").arg(start.left(2)),
                          QStringLiteral("'%1'").arg(start.mid(2)),
                          "'1058'",
                          QStringLiteral("'%1'").arg(end.left(2)),
                          QStringLiteral("'%1'").arg(end.mid(2)),
                          "'Carga'",
                          d.freight,
                          "1000.00",
                          "10.5"};
    return QStringLiteral("INSERT INTO CONHECTRANSP VALUES (%1)").arg(values.join(QStringLiteral(", ")));
}

// The statements in the order they have to run: the schema creates the tables, then come the
// registers, then the documents that refer to them.
QStringList Fixture()
{
    QStringList statements = ProjectSqlFile(QStringLiteral("db/schema-sqlite.sql"));
    // The register texts hold accented letters such as those of "São Paulo", so they are read as
    // UTF-8; the Latin-1 conversion used for the plain codes in Party() would garble them.
    for (const char* s : kRegisters)
        statements << QString::fromUtf8(s);
    for (const Document& d : kDocuments)
        statements << Insert(d);
    return statements;
}

// The screen's parameters for "every document of establishment 01 in November": all
// statuses, all operation types, every party kind "Todos", no place.
std::map<std::string, QString> Defaults()
{
    // Each status letter stands between underscores, and the list begins and ends with one. A case
    // that changes the status keeps this form, as "_A_T_" does for two letters.
    std::map<std::string, QString> p = {
        {"P_CDEMPRESA", "01"},
        {"P_CDINSCESTA", "110042490011"},
        {"P_DTEMISSAOINI", "01/11/2026"},
        {"P_DTEMISSAOFIM", "30/11/2026"},
        {"P_CDTIPOOPER", "T"},
        {"P_IDSTATUSCTE", "_A_C_D_P_R_T_"},
    };
    // Three parameters for each of five roles, with the six above and the six places below, make
    // the 27 that the tests count.
    for (const char* role : {"REMETENTE", "EXPEDIDOR", "RECEBEDOR", "DESTINATA", "TOMADOR"}) {
        const std::string r(role);
        const std::string kind = r == "DESTINATA" ? "P_IDCADDESTINATA" : "P_IDCAD" + r;
        // The kind is "0" for customers, "1" for suppliers and "2" for no filter on the role. With
        // "2" the two code parameters have no effect, which the case remetente_all_ignores_codes
        // checks.
        p[kind] = "2";
        p["P_CD" + r + "CLI"] = "";
        p["P_CD" + r + "FOR"] = "";
    }
    // An empty place does not filter. Country, state and municipality work independently, so
    // municipality 0001 without a state finds the starts in both SP and RJ.
    for (const char* place : {"P_CDPAISINISERV", "P_SGESTADOINISERV", "P_CDMUNICINISERV", "P_CDPAISFIMSERV",
                              "P_SGESTADOFIMSERV", "P_CDMUNICFIMSERV"})
        p[place] = "";
    return p;
}

// One run of the query: the parameters that differ from Defaults() and the document numbers
// expected back. The numbers are compared in order, so they must be listed by issue date and not
// by number.
struct FilterCase : NamedRow {
    std::map<std::string, QString> changes;
    std::vector<int> numbers;
};

// The database and the definition are built once for a suite and shared by its tests, which only
// read them. GoogleTest counts the TEST_P cases (Filters/Kwz360Query) and the TEST_F tests
// (Kwz360Query) as two suites, so set-up and tear-down run for each, and the pointers are set anew
// the second time. A TEST_F here must not call GetParam(), as it has no parameter.
class Kwz360Query : public ::testing::TestWithParam<FilterCase> {
protected:
    static void SetUpTestSuite()
    {
        db_ = new ReportTestDatabase(Fixture());
        definition_ = new ReportDefinition(
            ReportCatalog::Read(QStringLiteral(KWZ_SOURCE_DIR "/reports/KWZ360-conhecimentos.kwzrpt")));
    }
    static void TearDownTestSuite()
    {
        delete definition_;
        delete db_;
    }

    // Runs the SQLite text of the definition with the given parameters and collects the first
    // column, the document number, row by row. Nothing is sorted here, so comparing the result
    // also checks the query's own order.
    static std::vector<int> Numbers(const std::map<std::string, QString>& params)
    {
        std::vector<std::pair<std::string, QString>> values(params.begin(), params.end());
        ReportPass pass(MakeRun(db_->Module(), definition_->SqlFor(QStringLiteral("sqlite")), values, *definition_));
        std::vector<int> out;
        ReportRow row;
        while (pass.Next(row))
            out.push_back(row[0].toInt());
        return out;
    }

    static ReportTestDatabase* db_;
    static ReportDefinition* definition_;
};

ReportTestDatabase* Kwz360Query::db_ = nullptr;
ReportDefinition* Kwz360Query::definition_ = nullptr;

// Starts from the full default list and replaces only what the case names, so each case shows the
// effect of its own filters on the November set.
TEST_P(Kwz360Query, ReturnsExactlyTheDocumentsTheFiltersDescribe)
{
    std::map<std::string, QString> params = Defaults();
    ASSERT_EQ(params.size(), 27u);
    for (const auto& [name, value] : GetParam().changes) {
        // Assigning through operator[] would quietly add a misspelt name as a 28th parameter and
        // leave the real one at its default; this check fails the case instead.
        ASSERT_TRUE(params.count(name)) << name;
        params[name] = value;
    }
    EXPECT_EQ(Numbers(params), GetParam().numbers);
}

// The dates run 1, 10, 20 and 30 November, which puts 107 before 103.
const std::vector<int> kNovember = {101, 102, 107, 103};  // in the order of their issue dates
// Customer 1 and supplier 1 both carry this code. Asking for it as a customer must give 101 and
// 107 without 102, whose remetente is F1; asking for it as a supplier must give 102 alone.
const QString kCode1 = QStringLiteral("000000000000000000001");

// Many cases make sure that a parameter is compared as plain text. Read as a LIKE pattern, "S0_"
// would bring 101, 102 and 107's neighbours in the S01 and S05 types, and the code ending in "_"
// would bring 101, 107 and 103; both must give nothing. "S1" is the start of "S10" and must not
// find 103. In a list, a bad item does not spoil the good one: "S01,%" still gives 101.
INSTANTIATE_TEST_SUITE_P(
    Filters, Kwz360Query,
    ::testing::Values(
        FilterCase{"everything_in_november", {}, kNovember},
        FilterCase{"status_pending_only", {{"P_IDSTATUSCTE", "_P_"}}, {102}},
        FilterCase{"status_accepted_and_transmitted", {{"P_IDSTATUSCTE", "_A_T_"}}, {101, 107}},
        FilterCase{"status_percent_matches_nothing", {{"P_IDSTATUSCTE", "%"}}, {}},
        FilterCase{"status_underscore_matches_nothing", {{"P_IDSTATUSCTE", "_"}}, {}},
        FilterCase{"operation_list", {{"P_CDTIPOOPER", "S01,S05"}}, {101, 102}},
        FilterCase{"operation_list_any_order", {{"P_CDTIPOOPER", "S05,S01"}}, {101, 102}},
        FilterCase{"operation_part_of_a_key_matches_nothing", {{"P_CDTIPOOPER", "S1"}}, {}},
        FilterCase{"operation_whole_key", {{"P_CDTIPOOPER", "S10"}}, {103}},
        FilterCase{"operation_direction_counts", {{"P_CDTIPOOPER", "E01"}}, {107}},
        FilterCase{"operation_underscore_is_no_wildcard", {{"P_CDTIPOOPER", "S0_"}}, {}},
        FilterCase{"operation_percent_is_no_wildcard", {{"P_CDTIPOOPER", "%"}}, {}},
        FilterCase{"operation_percent_in_a_list", {{"P_CDTIPOOPER", "S01,%"}}, {101}},
        FilterCase{
            "remetente_customer_with_code", {{"P_IDCADREMETENTE", "0"}, {"P_CDREMETENTECLI", kCode1}}, {101, 107}},
        FilterCase{"remetente_customer_any_code", {{"P_IDCADREMETENTE", "0"}}, {101, 107, 103}},
        FilterCase{"remetente_supplier_with_code", {{"P_IDCADREMETENTE", "1"}, {"P_CDREMETENTEFOR", kCode1}}, {102}},
        FilterCase{"remetente_all_ignores_codes",
                   {{"P_IDCADREMETENTE", "2"}, {"P_CDREMETENTECLI", kCode1}, {"P_CDREMETENTEFOR", kCode1}},
                   kNovember},
        FilterCase{"remetente_customer_code_is_no_pattern",
                   {{"P_IDCADREMETENTE", "0"}, {"P_CDREMETENTECLI", "00000000000000000000_"}},
                   {}},
        FilterCase{"remetente_customer_code_percent", {{"P_IDCADREMETENTE", "0"}, {"P_CDREMETENTECLI", "%"}}, {}},
        FilterCase{"expedidor_customer_skips_documents_without_one", {{"P_IDCADEXPEDIDOR", "0"}}, {102}},
        FilterCase{"expedidor_supplier", {{"P_IDCADEXPEDIDOR", "1"}}, {}},
        FilterCase{"recebedor_supplier", {{"P_IDCADRECEBEDOR", "1"}, {"P_CDRECEBEDORFOR", kCode1}}, {102}},
        FilterCase{"destinatario_supplier", {{"P_IDCADDESTINATA", "1"}}, {103}},
        FilterCase{"destinatario_customer_code_2",
                   {{"P_IDCADDESTINATA", "0"}, {"P_CDDESTINATACLI", "000000000000000000002"}},
                   {101, 107}},
        FilterCase{"tomador_supplier", {{"P_IDCADTOMADOR", "1"}}, {102}},
        FilterCase{"start_state", {{"P_CDPAISINISERV", "1058"}, {"P_SGESTADOINISERV", "SP"}}, {101, 102, 107}},
        FilterCase{"start_municipality_code_in_two_states", {{"P_CDMUNICINISERV", "0001"}}, {101, 107, 103}},
        FilterCase{
            "start_state_and_municipality", {{"P_SGESTADOINISERV", "SP"}, {"P_CDMUNICINISERV", "0001"}}, {101, 107}},
        FilterCase{"end_state", {{"P_SGESTADOFIMSERV", "RJ"}}, {101}},
        FilterCase{"end_municipality", {{"P_SGESTADOFIMSERV", "SP"}, {"P_CDMUNICFIMSERV", "0002"}}, {103}},
        FilterCase{"other_country_matches_nothing", {{"P_CDPAISFIMSERV", "0639"}}, {}},
        FilterCase{"place_pattern_matches_nothing", {{"P_SGESTADOINISERV", "S_"}}, {}},
        FilterCase{"dates_cut_inclusively_at_both_ends",
                   {{"P_DTEMISSAOINI", "10/11/2026"}, {"P_DTEMISSAOFIM", "20/11/2026"}},
                   {102, 107}},
        FilterCase{"one_day", {{"P_DTEMISSAOINI", "30/11/2026"}, {"P_DTEMISSAOFIM", "30/11/2026"}}, {103}},
        FilterCase{"dates_across_months",
                   {{"P_DTEMISSAOINI", "31/10/2026"}, {"P_DTEMISSAOFIM", "01/12/2026"}},
                   {104, 101, 102, 107, 103, 105}},
        FilterCase{"other_establishment", {{"P_CDEMPRESA", "02"}, {"P_CDINSCESTA", "0290184525"}}, {106}},
        FilterCase{"registration_of_another_company", {{"P_CDINSCESTA", "0290184525"}}, {}},
        FilterCase{"company_percent_matches_nothing", {{"P_CDEMPRESA", "%"}}, {}},
        FilterCase{"registration_underscore_matches_nothing", {{"P_CDINSCESTA", "11004249001_"}}, {}}),
    ::testing::PrintToStringParamName());

// Keeps the three SQL texts and the screen's parameter list in step: a parameter missing from one
// dialect, or one that the screen does not supply, fails for that engine.
TEST_F(Kwz360Query, EveryParameterOfTheScreenIsDeclaredInEveryDialect)
{
    const auto defaults = Defaults();
    for (const QString engine : {QStringLiteral("sqlite"), QStringLiteral("postgresql"), QStringLiteral("firebird")}) {
        const ParsedStatement parsed = ParseStatement(definition_->SqlFor(engine));
        std::vector<std::string> names = parsed.names;
        // The map yields its keys in sorted order, so the parsed names are sorted too before the
        // two lists are compared.
        std::sort(names.begin(), names.end());
        std::vector<std::string> expected;
        for (const auto& [name, value] : defaults)
            expected.push_back(name);
        EXPECT_EQ(names, expected) << engine.toStdString();
    }
    // Looks at the map itself, so each server dialect must have a text of its own, whatever
    // SqlFor() answers for it.
    EXPECT_EQ(definition_->sqlByEngine.count(QStringLiteral("postgresql")), 1u);
    EXPECT_EQ(definition_->sqlByEngine.count(QStringLiteral("firebird")), 1u);
}

// Checks what the reader sees rather than which rows match: names joined from the registers, codes
// turned into words, and numbers in Brazilian format.
TEST_F(Kwz360Query, ShowsNamesPlacesAndTotalsOfTheColumns)
{
    std::vector<std::pair<std::string, QString>> values;
    for (const auto& [name, value] : Defaults())
        values.emplace_back(name, value);
    ReportSession session(MakeRun(db_->Module(), definition_->SqlFor(QStringLiteral("sqlite")), values, *definition_));
    // Asks for more rows than the four that match, so the read reaches the end of the result.
    const std::vector<ReportRow> rows = session.Cache().Rows(0, 50);
    ASSERT_EQ(rows.size(), 4u);
    std::vector<std::string> first;
    // Row 1 is document 102, second by date. Its remetente F1 and destinatário C1 share a code, so
    // a join that ignored the register letter would show the wrong name in one of the two columns.
    for (size_t c = 0; c < session.Columns().size(); ++c)
        first.push_back(FormatCell(session.Columns()[c], rows[1][c]).toStdString());
    EXPECT_EQ(first, (std::vector<std::string>{"102", "1", "10/11/2026", "Pendente", "01", "Fornecedor Um Ltda",
                                               "Cliente Um Ltda", "Campinas/SP", "São Paulo/SP", "S05 Consignação",
                                               "200,20", "1.000,00", "10,500"}));
    ASSERT_EQ(session.Cache().RowCount(), std::optional<qint64>(4));
    const ReportTotals& totals = session.Cache().Totals();
    // Freight of the four November documents: 100.10 + 200.20 + 300.30 + 700.70 = 1301.30. The
    // next two are 4 x 1000.00 and 4 x 10.5, from the fixed values in Insert().
    EXPECT_EQ(totals.Text(10).toStdString(), "1.301,30");
    EXPECT_EQ(totals.Text(11).toStdString(), "4.000,00");
    EXPECT_EQ(totals.Text(12).toStdString(), "42,000");
}
}  // namespace

namespace {
// The demo database's own description names one result of such a query: 60 documents with
// 60,766.07 of freight. The definition must agree with it on the data it was written for.
TEST(Kwz360OnTheDemoData, FindsTheDocumentsTheDatabaseGuideNames)
{
    // A database of its own, with the demo data in place of the handful of documents above, which
    // would otherwise change the count.
    QStringList statements = ProjectSqlFile(QStringLiteral("db/schema-sqlite.sql"));
    statements << ProjectSqlFile(QStringLiteral("db/demo-sqlite.sql"));
    ReportTestDatabase db(statements);
    const ReportDefinition def =
        ReportCatalog::Read(QStringLiteral(KWZ_SOURCE_DIR "/reports/KWZ360-conhecimentos.kwzrpt"));
    // The company and registration still come from Defaults(), so changing them there changes this
    // result too. The dates are set again below and stay in November regardless.
    std::map<std::string, QString> params = Defaults();
    params["P_DTEMISSAOINI"] = "01/11/2026";
    params["P_DTEMISSAOFIM"] = "30/11/2026";
    params["P_IDSTATUSCTE"] = "_A_C_T_";
    params["P_CDTIPOOPER"] = "S01,S02,E04";
    params["P_CDPAISINISERV"] = "1058";
    ReportSession session(MakeRun(db.Module(), def.SqlFor(QStringLiteral("sqlite")),
                                  std::vector<std::pair<std::string, QString>>(params.begin(), params.end()), def));

    // The count and the total have to cover the whole result, so it is read to the end before
    // either is checked.
    session.Cache().ReadToEnd();

    EXPECT_EQ(session.Cache().RowCount(), std::optional<qint64>(60));
    EXPECT_EQ(session.Cache().Totals().Text(10).toStdString(), "60.766,07");
}
}  // namespace

namespace {
// The server dialects against the embedded one, on the demo data loaded into a server
// (docs/database.md, Loading). Set KWZ_TEST_POSTGRESQL or KWZ_TEST_FIREBIRD to the database's
// address (postgresql://user@host:port/db, firebird://user@host:port/path; a password in
// KWZ_DB_PASSWORD); without it the test is skipped.
std::vector<std::map<std::string, QString>> DialectCases()
{
    // The position of a case matters: CompareWithServer() expects case 0 to find documents and
    // case 3 to find none. New cases belong at the end.
    std::vector<std::map<std::string, QString>> cases;
    // Builds a full parameter list from Defaults() with a few values replaced. Unlike the filter
    // test, it does not check the names, so a misspelt one would be added as an extra parameter.
    auto with = [](std::initializer_list<std::pair<const std::string, QString>> changes) {
        std::map<std::string, QString> p = Defaults();
        for (const auto& [name, value] : changes)
            p[name] = value;
        return p;
    };
    cases.push_back(with({}));
    cases.push_back(with({{"P_IDSTATUSCTE", "_P_R_"}}));
    cases.push_back(with({{"P_CDTIPOOPER", "S01,S05,E04"}}));
    // Case 3: the underscore must count as a plain character in every dialect, so no operation
    // type matches.
    cases.push_back(with({{"P_CDTIPOOPER", "S0_"}}));
    cases.push_back(with({{"P_IDCADREMETENTE", "0"}}));
    cases.push_back(with({{"P_IDCADDESTINATA", "1"}, {"P_IDCADEXPEDIDOR", "0"}}));
    cases.push_back(with({{"P_CDPAISINISERV", "1058"}, {"P_SGESTADOINISERV", "SP"}}));
    cases.push_back(with({{"P_SGESTADOFIMSERV", "RJ"}, {"P_CDMUNICFIMSERV", "0001"}}));
    cases.push_back(with({{"P_DTEMISSAOINI", "15/11/2026"}, {"P_DTEMISSAOFIM", "16/11/2026"}}));
    cases.push_back(with({{"P_CDEMPRESA", "%"}}));
    return cases;
}

// Runs every dialect case on one database and returns one list of document numbers for each, in
// the order of DialectCases(). A case that finds nothing still adds an empty list, so the same
// index means the same case on both sides.
std::vector<std::vector<int>> RunCases(TDtmDBGeral& module, const QString& engine, const ReportDefinition& def)
{
    std::vector<std::vector<int>> out;
    for (const auto& params : DialectCases()) {
        ReportPass pass(MakeRun(module, def.SqlFor(engine),
                                std::vector<std::pair<std::string, QString>>(params.begin(), params.end()), def));
        std::vector<int> numbers;
        ReportRow row;
        while (pass.Next(row))
            numbers.push_back(row[0].toInt());
        out.push_back(numbers);
    }
    return out;
}

// Runs the same cases on SQLite and on a server and compares numbers and order. It returns void
// because GTEST_SKIP and ASSERT_EQ leave the function with a plain return.
void CompareWithServer(const char* variable, const QString& engine)
{
    const QString url = qEnvironmentVariable(variable);
    if (url.isEmpty())
        GTEST_SKIP() << variable << " is not set";
    const ReportDefinition def =
        ReportCatalog::Read(QStringLiteral(KWZ_SOURCE_DIR "/reports/KWZ360-conhecimentos.kwzrpt"));
    // Declared outside the block so that the results outlive the embedded database, which is
    // closed before the server is opened.
    std::vector<std::vector<int>> embedded;
    {
        QStringList statements = ProjectSqlFile(QStringLiteral("db/schema-sqlite.sql"));
        statements << ProjectSqlFile(QStringLiteral("db/demo-sqlite.sql"));
        ReportTestDatabase db(statements);
        embedded = RunCases(db.Module(), QStringLiteral("sqlite"), def);
    }
    DatabaseSettings settings = DatabaseSettings::FromUrl(url);
    // Set after the address is parsed, so the variable decides the password even when the address
    // carries one.
    settings.password = qEnvironmentVariable("KWZ_DB_PASSWORD");
    TDtmDBGeral server(settings);
    server.Connect();
    const std::vector<std::vector<int>> served = RunCases(server, engine, def);
    // Stops here if the counts differ, as the loop indexes both lists with the same i.
    ASSERT_EQ(served.size(), embedded.size());
    for (size_t i = 0; i < served.size(); ++i)
        EXPECT_EQ(served[i], embedded[i]) << "case " << i;
    // Two sides that both find nothing would agree in every case. Case 0 must therefore return
    // documents, and case 3 must return none, so that an underscore taken as a wildcard by both
    // engines does not pass as agreement.
    EXPECT_FALSE(embedded[0].empty());
    EXPECT_TRUE(embedded[3].empty());
}

// A skip or failed assertion inside the helper only leaves the helper, so the call stays the last
// statement of the test.
TEST(Kwz360Dialects, PostgreSqlFindsWhatSqliteFinds)
{
    CompareWithServer("KWZ_TEST_POSTGRESQL", QStringLiteral("postgresql"));
}

TEST(Kwz360Dialects, FirebirdFindsWhatSqliteFinds)
{
    CompareWithServer("KWZ_TEST_FIREBIRD", QStringLiteral("firebird"));
}
}  // namespace
