// Texts through the query layer on the engine under test: accented names come back as the
// same code page 1252 bytes that the screen compares, parameters with accents find their
// row, stored codes come back without padding, and a typed code with a trailing blank does
// not find the code without it (Firebird pads texts for comparison unless the database's
// collation says otherwise). The statements are the screen's own, as its form file has them.

#include "EngineTestDb.h"

#include "data/DataModule.h"
#include "data/Db.h"
#include "toolkit/Exceptions.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

inline void PrintTo(const AnsiString& text, std::ostream* os)
{
    *os << '"' << text.ToUtf8() << '"';
}

namespace {

const QString kFixture = QStringLiteral(KWZ_SOURCE_DIR "/tests/unit/data/fixtures/registers.sql");

class Text : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        suite_ = std::make_unique<ConnectedTestDatabase>(QStringLiteral("engine_text"), QStringList{kFixture});
    }
    static void TearDownTestSuite() { suite_.reset(); }

    // Opens the statement with its parameters: a value is bound as a string, nullopt as null.
    static std::unique_ptr<TADOIBQuery>
    Open(const std::vector<AnsiString>& sql,
         const std::vector<std::pair<std::string, std::optional<std::string>>>& params,
         const std::vector<std::string>& fields)
    {
        auto q = std::make_unique<TADOIBQuery>(nullptr);
        q->SetModule(&suite_->Module());
        q->SetSQL(sql);
        for (const std::string& name : fields) {
            auto* f = new TADOIBStringField(q.get());
            f->FieldName = AnsiString(name);
            q->ChildDeclared(f);
        }
        for (const auto& [name, value] : params) {
            if (value)
                q->ParamByName(name)->SetAsString(AnsiString::FromUtf8(*value));
            else
                q->ParamByName(name)->Clear();
        }
        q->Open();
        return q;
    }

    static inline std::unique_ptr<ConnectedTestDatabase> suite_;
};


const std::vector<AnsiString> kCustomerCheck = {"SELECT CDCLIENTE, IDTPIJURCLIE, NRINSJURCLIE, NMRAZSOCCLIE",
                                                "  FROM CLIENTE",
                                                " WHERE CDCLIENTE = COALESCE(:P_CDCLIENTE, CDCLIENTE)",
                                                "   AND NRINSJURCLIE = COALESCE(:P_NRINSJURCLIE, NRINSJURCLIE)"};
const std::vector<std::string> kCustomerFields = {"CDCLIENTE", "IDTPIJURCLIE", "NRINSJURCLIE", "NMRAZSOCCLIE"};

struct Customer {
    const char* code;
    const char* number;
    const char* name;  // UTF-8
};

const Customer kCustomers[] = {
    {"000000000000000000001", "34567812000135", "Com\u00e9rcio de Alimentos S\u00e3o Jos\u00e9 Ltda"},
    {"000000000000000000002", "12345678909", "Jos\u00e9 Ant\u00f4nio da Concei\u00e7\u00e3o"},
    {"000000000000000000005", "45123987000170", "Distribuidora D'\u00c1vila Ltda"},
    {"000000000000000000006", "01234567890", "Maria de F\u00e1tima Gon\u00e7alves"},
};

TEST_F(Text, TheCustomerCheckByNumberReadsTheNameBackByteForByte)
{
    for (const Customer& c : kCustomers) {
        SCOPED_TRACE(c.number);
        auto q = Open(kCustomerCheck, {{"P_CDCLIENTE", std::nullopt}, {"P_NRINSJURCLIE", c.number}}, kCustomerFields);

        ASSERT_FALSE(q->IsEmpty());
        EXPECT_EQ(q->FieldByName("CDCLIENTE")->AsString(), AnsiString::FromBytes(c.code));
        EXPECT_EQ(q->FieldByName("NMRAZSOCCLIE")->AsString(), AnsiString::FromUtf8(c.name));
        EXPECT_FALSE(q->Next());
    }
}

TEST_F(Text, JoseAntonioDaConceicaoIsCodePage1252InMemory)
{
    auto q = Open(kCustomerCheck, {{"P_CDCLIENTE", "000000000000000000002"}, {"P_NRINSJURCLIE", std::nullopt}},
                  kCustomerFields);

    ASSERT_FALSE(q->IsEmpty());
    // é, ô, ç and ã are one byte each in code page 1252: 0xE9, 0xF4, 0xE7, 0xE3.
    EXPECT_EQ(q->FieldByName("NMRAZSOCCLIE")->AsString().Bytes(), std::string("Jos\xe9 Ant\xf4nio da Concei\xe7\xe3o"));
}

TEST_F(Text, BothPartyParametersNullListEveryCustomer)
{
    auto q = Open(kCustomerCheck, {{"P_CDCLIENTE", std::nullopt}, {"P_NRINSJURCLIE", std::nullopt}}, kCustomerFields);

    int rows = 0;
    for (bool more = !q->IsEmpty(); more; more = q->Next())
        ++rows;
    EXPECT_EQ(rows, 4);
}

TEST_F(Text, AnAccentedParameterFindsItsRow)
{
    auto q = Open({"SELECT CDCLIENTE FROM CLIENTE WHERE NMRAZSOCCLIE = :P_NMRAZSOCCLIE"},
                  {{"P_NMRAZSOCCLIE", "Jos\u00e9 Ant\u00f4nio da Concei\u00e7\u00e3o"}}, {"CDCLIENTE"});

    ASSERT_FALSE(q->IsEmpty());
    EXPECT_EQ(q->FieldByName("CDCLIENTE")->AsString(), AnsiString("000000000000000000002"));
}

TEST_F(Text, CodesShorterThanTheirColumnsComeBackUnpadded)
{
    auto q = Open({"SELECT CDEMPRESA, CDINSCESTA, NRINSJURIEST, IDTPIJURIEST", "  FROM INSCRESTAD",
                   " WHERE CDEMPRESA = :P_CDEMPRESA", " ORDER BY CDINSCESTA "},
                  {{"P_CDEMPRESA", "01"}}, {"CDINSCESTA"});

    ASSERT_FALSE(q->IsEmpty());
    EXPECT_EQ(q->FieldByName("CDINSCESTA")->AsString(), AnsiString("110042490011"));
    ASSERT_TRUE(q->Next());
    EXPECT_EQ(q->FieldByName("CDINSCESTA")->AsString(), AnsiString("78612347"));
    EXPECT_FALSE(q->Next());
}

TEST_F(Text, AnExpressionKeyAndANameComeBackUnpadded)
{
    auto q = Open({"SELECT IDENTRSAIDOP, CDTIPOOPER, NMTIPOOPER,", "       IDENTRSAIDOP||CDTIPOOPER AS CHAVE",
                   "  FROM TIPOOPERAC", " WHERE IDENTRSAIDOP = :P_IDENTRSAIDOP", " ORDER BY CDTIPOOPER "},
                  {{"P_IDENTRSAIDOP", "E"}}, {"CHAVE", "NMTIPOOPER"});

    ASSERT_FALSE(q->IsEmpty());
    EXPECT_EQ(q->FieldByName("CHAVE")->AsString(), AnsiString("E04"));
    EXPECT_EQ(q->FieldByName("NMTIPOOPER")->AsString(), AnsiString::FromUtf8("Devolu\u00e7\u00e3o de venda"));
}

TEST_F(Text, ATypedCodeWithATrailingBlankIsNotTheStoredCode)
{
    const std::vector<AnsiString> check = {"SELECT CDEMPRESA, CDINSCESTA, NRINSJURIEST, IDTPIJURIEST",
                                           "  FROM INSCRESTAD", " WHERE CDEMPRESA = :P_CDEMPRESA",
                                           "   AND CDINSCESTA = :P_CDINSCESTA "};
    for (const char* typed : {"78612347 ", " 78612347", "7861234"}) {
        SCOPED_TRACE(typed);
        auto q = Open(check, {{"P_CDEMPRESA", "01"}, {"P_CDINSCESTA", typed}}, {"CDINSCESTA"});
        EXPECT_TRUE(q->IsEmpty());
    }
    auto exact = Open(check, {{"P_CDEMPRESA", "01"}, {"P_CDINSCESTA", "78612347"}}, {"CDINSCESTA"});
    EXPECT_FALSE(exact->IsEmpty());
}

TEST_F(Text, AParameterLongerThanItsColumnIsNotCutToFit)
{
    // "01X" is no company code; cut to the column's two characters it would be "01". SQLite
    // and PostgreSQL find nothing; Firebird types the parameter as the column and refuses the
    // value ("string right truncation"). Either way company 01 must not come back.
    const std::vector<AnsiString> check = {"SELECT E.CDEMPRESA,", "       E.NMEMPRESA,", "       E.NMRAZSOCEMPR",
                                           "  FROM EMPRESA E", " WHERE CDEMPRESA = :P_CDEMPRESA"};
    try {
        auto q = Open(check, {{"P_CDEMPRESA", "01X"}}, {"CDEMPRESA"});
        EXPECT_TRUE(q->IsEmpty()) << q->FieldByName("CDEMPRESA")->AsString().ToUtf8();
        EXPECT_NE(EngineUnderTest(), TestEngine::Firebird);
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(EngineUnderTest(), TestEngine::Firebird) << e.Message().ToUtf8();
        EXPECT_NE(e.Message().ToQString().indexOf(QStringLiteral("truncation")), -1) << e.Message().ToUtf8();
    }
    // The module opens a fresh connection after a failure; the next query works.
    auto next = Open(check, {{"P_CDEMPRESA", "01"}}, {"CDEMPRESA"});
    EXPECT_FALSE(next->IsEmpty());
}

}  // namespace
