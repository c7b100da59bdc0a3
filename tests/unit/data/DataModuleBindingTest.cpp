// A form file names its queries' connections as `dtmDBGeral.adcGeral`: the query reads through
// the data module the application was given under that name, whatever other modules are
// alive; one that was not given is never picked, and a second one of the name is refused.

#include "EngineTestDb.h"
#include "data/DataModule.h"
#include "data/Db.h"
#include "formfile/FormLoader.h"
#include "toolkit/Forms.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

const char* const kForm = R"(object frmLigacao: TForm
  object qryEmpresa: TADOIBQuery
    ADOConnection = dtmDBGeral.adcGeral
    DataBase = dtmDBGeral.dtbGeral
    Transaction = dtmDBGeral.ibtGeral
    SQL.Strings = (
      'SELECT NMEMPRESA FROM EMPRESA WHERE CDEMPRESA = ''01''')
    object qryEmpresaNMEMPRESA: TADOIBStringField
      FieldName = 'NMEMPRESA'
      Size = 40
    end
  end
end
)";

class DataModuleBinding : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        alfa_ = new TestDatabase(MakeTestDatabase(
            QStringLiteral("binding_alfa"), {QStringLiteral(KWZ_SOURCE_DIR "/tests/unit/data/fixtures/company-alfa.sql")}));
        beta_ = new TestDatabase(MakeTestDatabase(
            QStringLiteral("binding_beta"), {QStringLiteral(KWZ_SOURCE_DIR "/tests/unit/data/fixtures/company-beta.sql")}));
    }
    static void TearDownTestSuite()
    {
        delete alfa_;
        delete beta_;
    }
    // Two modules alive at once, the second made last, neither given to the application yet.
    void SetUp() override
    {
        first_ = std::make_unique<TDtmDBGeral>(alfa_->reader);
        first_->Connect();
        second_ = std::make_unique<TDtmDBGeral>(beta_->reader);
        second_->Connect();
    }
    void TearDown() override
    {
        second_.reset();
        first_.reset();
        ASSERT_EQ(Application->FindDataModule("dtmDBGeral"), nullptr);
    }

    static std::unique_ptr<TForm> LoadForm()
    {
        auto form = std::make_unique<TForm>(nullptr);
        form->SetClassName("TForm");
        FormLoader::LoadFromText(*form, kForm, "ligacao.dfm");
        return form;
    }
    static TADOIBQuery& QueryOf(TForm& form)
    {
        auto* query = dynamic_cast<TADOIBQuery*>(form.FindComponent("qryEmpresa"));
        if (!query)
            throw std::runtime_error("the form has no qryEmpresa");
        return *query;
    }
    // The company's name as the form's query reads it now.
    static std::string CompanyRead(TForm& form)
    {
        TADOIBQuery& query = QueryOf(form);
        query.Close();
        query.Open(ReadPurpose::Check);
        if (query.IsEmpty())
            return "(none)";
        return query.FieldByName("NMEMPRESA")->AsString().ToUtf8();
    }

    static TestDatabase* alfa_;
    static TestDatabase* beta_;
    std::unique_ptr<TDtmDBGeral> first_;
    std::unique_ptr<TDtmDBGeral> second_;
};

TestDatabase* DataModuleBinding::alfa_ = nullptr;
TestDatabase* DataModuleBinding::beta_ = nullptr;

TEST_F(DataModuleBinding, AFormReadsThroughTheModuleItWasGivenWithAnotherAlive)
{
    // The one made first, while the one made last is alive.
    Application->AddDataModule(first_.get());
    std::unique_ptr<TForm> before = LoadForm();
    TADOIBQuery& query = QueryOf(*before);
    EXPECT_EQ(query.Module(), first_.get());
    EXPECT_EQ(query.ADOConnection, first_->adcGeral);
    EXPECT_EQ(query.DataBase, first_->dtbGeral);
    EXPECT_EQ(query.Transaction, first_->ibtGeral);
    EXPECT_EQ(CompanyRead(*before), "Alfa");

    // The other one given instead: a form read from now on reads through it, and the form
    // read before keeps the module it was bound to.
    Application->RemoveDataModule(first_.get());
    Application->AddDataModule(second_.get());
    std::unique_ptr<TForm> after = LoadForm();
    EXPECT_EQ(QueryOf(*after).Module(), second_.get());
    EXPECT_EQ(CompanyRead(*after), "Beta");
    EXPECT_EQ(CompanyRead(*before), "Alfa");
    after.reset();
    before.reset();
    Application->RemoveDataModule(second_.get());
}

TEST_F(DataModuleBinding, ASecondModuleOfTheNameIsRefusedAndTheFirstKept)
{
    Application->AddDataModule(second_.get());
    EXPECT_THROW(Application->AddDataModule(first_.get()), Exception);
    // Giving the same module again changes nothing.
    Application->AddDataModule(second_.get());
    EXPECT_EQ(Application->DataModules().size(), 1u);
    std::unique_ptr<TForm> form = LoadForm();
    EXPECT_EQ(QueryOf(*form).Module(), second_.get());
    EXPECT_EQ(CompanyRead(*form), "Beta");
    form.reset();
    Application->RemoveDataModule(second_.get());
}

TEST_F(DataModuleBinding, AFormNamingAModuleNotGivenIsNotRead)
{
    // Both alive, neither given.
    try {
        LoadForm();
        FAIL() << "the form was read without the module it names";
    } catch (const EFormLoadError& e) {
        EXPECT_NE(e.Message().ToUtf8().find("'dtmDBGeral.adcGeral'"), std::string::npos) << e.Message().ToUtf8();
    }
    // A module freed leaves the application: the name is free again.
    {
        TDtmDBGeral passing(alfa_->reader);
        Application->AddDataModule(&passing);
        EXPECT_EQ(Application->FindDataModule("dtmDBGeral"), &passing);
    }
    EXPECT_EQ(Application->FindDataModule("dtmDBGeral"), nullptr);
    EXPECT_THROW(LoadForm(), EFormLoadError);
}

TEST_F(DataModuleBinding, AQueryMadeInCodeWithNoConnectionFailsInsteadOfPickingOne)
{
    Application->AddDataModule(first_.get());
    TADOIBQuery query(nullptr);
    query.SetName("qrySolta");
    query.SetSQL({"SELECT NMEMPRESA FROM EMPRESA"});
    EXPECT_EQ(query.Module(), nullptr);
    try {
        query.Open();
        FAIL() << "a query with no connection was read";
    } catch (const EDatabaseError& e) {
        EXPECT_NE(e.Message().ToUtf8().find("qrySolta"), std::string::npos) << e.Message().ToUtf8();
    }
    EXPECT_FALSE(query.Active());
    // Given one, it reads through that one.
    query.SetModule(second_.get());
    query.Open();
    EXPECT_EQ(query.ValueAt(0, 0).toString(), QStringLiteral("Beta"));
    Application->RemoveDataModule(first_.get());
}

}  // namespace
