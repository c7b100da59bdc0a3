// Every statement of the screen's form file, run on the engine under test both as written
// and as planned with its parameters' values, over registers with nulls, duplicates and
// blanks, for every combination of parameter values: the same rows in the same order, or
// the same failure.

#include "EngineTestDb.h"

#include "data/DataModule.h"
#include "data/Db.h"
#include "data/PlannedStatement.h"
#include "formfile/FormReader.h"
#include "toolkit/Exceptions.h"

#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

const QString kFixture = QStringLiteral(KWZ_SOURCE_DIR "/tests/unit/data/fixtures/planned.sql");
const QString kForm = QStringLiteral(KWZ_SOURCE_DIR "/screen/Cli_kwz36000.dfm");

struct Statement {
    std::string query;
    std::vector<AnsiString> sql;
    std::vector<std::string> fields;
};

void Collect(const FormNode& node, std::vector<Statement>& out)
{
    if (node.className == "TADOIBQuery") {
        Statement s{node.name, {}, {}};
        for (const auto& p : node.properties)
            if (p.name == "SQL.Strings")
                s.sql = p.value.strings;
        for (const FormNode& child : node.children)
            for (const auto& p : child.properties)
                if (p.name == "FieldName")
                    s.fields.emplace_back(p.value.string.Bytes());
        out.push_back(std::move(s));
    }
    for (const FormNode& child : node.children)
        Collect(child, out);
}

std::vector<Statement> ScreenStatements()
{
    QFile file(kForm);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    std::vector<Statement> out;
    Collect(ParseFormText(QString::fromUtf8(file.readAll()), "Cli_kwz36000.dfm"), out);
    return out;
}

// The form file's statement of query `query`, or null when the form has none.
const Statement* ScreenStatement(const char* query)
{
    static const std::vector<Statement> statements = ScreenStatements();
    const auto s =
        std::find_if(statements.begin(), statements.end(), [&](const Statement& st) { return st.query == query; });
    return s == statements.end() ? nullptr : &*s;
}

// Values tried for each parameter, besides null, the empty text, a blank and a text longer
// than its column: codes and numbers that the registers hold once, twice or not at all.
const std::map<std::string, std::vector<std::string>> kValues = {
    {"P_CDEMPRESA", {"01", "02", "03"}},
    {"P_CDINSCESTA", {"78612347", "110042490011", "7861234"}},
    {"P_CDCLIENTE", {"000000000000000000009", "000000000000000000001", "7", "000000000000000000003", "8"}},
    {"P_NRINSJURCLIE", {"34567812000135", "01234567890", "12345678909", "34.567.812/0001-35"}},
    {"P_CDFORNECED", {"000000000000000000005", "000000000000000000003", "000000000000000000001", "5"}},
    {"P_NRINSJURFORN", {"45123987000170", "00000000000000"}},
    {"P_CDPAIS", {"1058", "249", "1"}},
    {"P_SGESTADO", {"SP", "RS", "sp"}},
    {"P_CDMUNICIPIO", {"0001", "2", "0002"}},
    {"P_IDENTRSAIDOP", {"S", "E", "s"}},
};

std::vector<std::optional<std::string>> Candidates(const std::string& param, bool rewritten)
{
    std::vector<std::optional<std::string>> out = {std::nullopt, "", " "};
    // Firebird refuses a text longer than its column, either way; each refusal costs a new
    // connection, so the long text is tried where the two texts differ.
    if (rewritten)
        out.push_back(std::string(30, 'X'));
    const auto it = kValues.find(param);
    if (it != kValues.end())
        out.insert(out.end(), it->second.begin(), it->second.end());
    return out;
}

class Planned : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        suite_ = std::make_unique<ConnectedTestDatabase>(QStringLiteral("engine_planned"), QStringList{kFixture});
    }
    static void TearDownTestSuite() { suite_.reset(); }

    // The rows as the screen reads them (each field's text, "<null>" for null), or the
    // failure, which is compared by its presence only: the two texts name different
    // statements.
    static std::vector<std::string> Run(const Statement& s, const std::vector<std::string>& names,
                                        const std::vector<std::optional<std::string>>& values, bool planned)
    {
        TADOIBQuery q(nullptr);
        q.SetModule(&suite_->Module());
        q.PlanWithValues = planned;
        q.SetSQL(s.sql);
        std::vector<TField*> fields;
        for (const std::string& name : s.fields) {
            auto* f = new TADOIBStringField(&q);
            f->FieldName = AnsiString(name);
            q.ChildDeclared(f);
            fields.push_back(f);
        }
        return Read(q, fields, names, values);
    }

    // Sets the parameters, opens the query (closed first, as the screen's checks do) and
    // reads its rows.
    static std::vector<std::string> Read(TADOIBQuery& q, const std::vector<TField*>& fields,
                                         const std::vector<std::string>& names,
                                         const std::vector<std::optional<std::string>>& values)
    {
        q.Close();
        for (size_t i = 0; i < names.size(); ++i) {
            if (values[i])
                q.ParamByName(names[i])->SetAsString(AnsiString(*values[i]));
            else
                q.ParamByName(names[i])->Clear();
        }
        std::vector<std::string> rows;
        try {
            q.Open();
            // The engine was given the planned text, or the text as written.
            const bool coalesce = q.PreparedText().contains(QStringLiteral("COALESCE"));
            EXPECT_EQ(coalesce, !q.PlanWithValues && q.SQLText().ToQString().contains(QStringLiteral("COALESCE")));
            for (bool more = !q.IsEmpty(); more; more = q.Next()) {
                std::string row;
                for (TField* f : fields)
                    row += (f->IsNull() ? std::string("<null>") : "'" + f->AsString().ToUtf8() + "'") + " ";
                rows.push_back(row);
            }
        } catch (const EDatabaseError&) {
            rows = {"<failed>"};
        }
        return rows;
    }

    static inline std::unique_ptr<ConnectedTestDatabase> suite_;
};

std::string Describe(const std::vector<std::string>& names, const std::vector<std::optional<std::string>>& values)
{
    std::string out;
    for (size_t i = 0; i < names.size(); ++i)
        out += names[i] + "=" + (values[i] ? "'" + *values[i] + "'" : std::string("null")) + " ";
    return out;
}

TEST_F(Planned, EveryStatementOfTheScreenGivesTheSameRowsInTheSameOrder)
{
    const std::vector<Statement> statements = ScreenStatements();
    ASSERT_GE(statements.size(), 15u);
    int rewritten = 0;
    int withSeveralRows = 0;
    for (const Statement& s : statements) {
        SCOPED_TRACE(s.query);
        TADOIBQuery probe(nullptr);
        probe.SetSQL(s.sql);
        const QString sql = probe.SQLText().ToQString();
        const bool changes = PlannedText(sql, [](const std::string&) { return true; }) != sql;
        rewritten += changes ? 1 : 0;
        const std::vector<std::string> names = ParseStatement(sql).names;
        std::vector<std::vector<std::optional<std::string>>> candidates;
        for (const std::string& n : names)
            candidates.push_back(Candidates(n, changes));
        // Every combination of the parameters' candidates, as an odometer.
        std::vector<size_t> at(names.size(), 0);
        while (true) {
            std::vector<std::optional<std::string>> values;
            for (size_t i = 0; i < names.size(); ++i)
                values.push_back(candidates[i][at[i]]);
            const auto written = Run(s, names, values, false);
            const auto planned = Run(s, names, values, true);
            EXPECT_EQ(planned, written) << Describe(names, values);
            if (written.size() > 1)
                ++withSeveralRows;
            size_t k = 0;
            while (k < at.size() && ++at[k] == candidates[k].size())
                at[k++] = 0;
            if (k == at.size())
                break;
        }
    }
    // The two party checks are the statements that change; several rows are compared in
    // their order, not only single rows.
    EXPECT_EQ(rewritten, 2);
    EXPECT_GE(withSeveralRows, 10);
}

// The screen keeps each check query for its form's life and runs it again with other values
// (and the planning may be turned off between runs): every run gives what a query made for
// it alone gives, whatever statements the runs before left built in the query.
TEST_F(Planned, AQueryRunAgainWithOtherValuesGivesWhatAFreshOneGives)
{
    for (const char* query : {"qryCliente", "qryFornecedor"}) {
        SCOPED_TRACE(query);
        const Statement* s = ScreenStatement(query);
        ASSERT_NE(s, nullptr);
        TADOIBQuery kept(nullptr);
        kept.SetModule(&suite_->Module());
        kept.SetSQL(s->sql);
        std::vector<TField*> fields;
        for (const std::string& name : s->fields) {
            auto* f = new TADOIBStringField(&kept);
            f->FieldName = AnsiString(name);
            kept.ChildDeclared(f);
            fields.push_back(f);
        }
        const std::vector<std::string> names = ParseStatement(kept.SQLText().ToQString()).names;
        ASSERT_EQ(names.size(), 2u);
        // Each value of one parameter after each of the other's, null among them, so that
        // every pattern of nulls follows every other.
        std::vector<std::vector<std::optional<std::string>>> sequence;
        for (const auto& a : Candidates(names[0], false))
            for (const auto& b : Candidates(names[1], false))
                sequence.push_back({a, b});
        for (bool planned : {true, false, true}) {
            kept.PlanWithValues = planned;
            for (const auto& values : sequence)
                EXPECT_EQ(Read(kept, fields, names, values), Run(*s, names, values, planned))
                    << Describe(names, values) << (planned ? "planned" : "as written");
        }
    }
}

// A registration number held by two customers: the check takes the first row. Every engine
// gives the row stored first, as written and as planned, so the name shown is the same.
TEST_F(Planned, ANumberHeldTwiceGivesTheRowStoredFirst)
{
    for (const char* query : {"qryCliente", "qryFornecedor"}) {
        SCOPED_TRACE(query);
        const Statement* s = ScreenStatement(query);
        ASSERT_NE(s, nullptr);
        const bool customer = std::string(query) == "qryCliente";
        const std::vector<std::string> names = customer ? std::vector<std::string>{"P_CDCLIENTE", "P_NRINSJURCLIE"}
                                                        : std::vector<std::string>{"P_CDFORNECED", "P_NRINSJURFORN"};
        const std::vector<std::optional<std::string>> values = {std::nullopt,
                                                                customer ? "34567812000135" : "45123987000170"};
        for (bool planned : {false, true}) {
            const auto rows = Run(*s, names, values, planned);
            ASSERT_EQ(rows.size(), 2u);
            EXPECT_EQ(rows.front().substr(0, 24), customer ? "'000000000000000000009' " : "'000000000000000000005' ");
        }
    }
}

}  // namespace
