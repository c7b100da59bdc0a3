// The CT-e screen's form file against the code: every component the file must declare is
// there with its class, and the screen opens with its defaults. Loading the module also
// proves that the code finds every component it binds, with the class it expects.

#include "inhouse/Consiste.h"
#include "reportscreen/DadosGerRel.h"
#include "data/DataModule.h"
#include "runtime/ModuleList.h"
#include "runtime/PackageInterface.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTextStream>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

// Loads the screen's library once for the whole suite and drives it through entry points looked up
// by name: Initialize, then IniProc for each opening, then Finalize. Tests that need the form get
// it from Open and read its components by name, through FindComponent or Prop. TearDown closes and
// deletes the forms still open, so the next test begins with a new one. The library handle and the
// data module are static and shared by the tests, so a test that deletes the data module must put
// another in its place.
class ScreenForm : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Queries name the shared connections; none is opened by these tests.
        dataModule = new TDtmDBGeral(DatabaseSettings{});
        // The data module must be registered before the first Open, because the form's queries are
        // bound while it is being created.
        Application->AddDataModule(dataModule);
        // RTLD_NOW resolves the library's symbols at load, so a missing one fails here with
        // dlerror's text and not halfway through a test. RTLD_LOCAL keeps its symbols out of the
        // global scope, which is why they are fetched with dlsym on this handle.
        module = dlopen(KWZ_MODULE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module, nullptr) << dlerror();
        reinterpret_cast<PackageProc>(dlsym(module, "Initialize"))();
    }
    static void TearDownTestSuite()
    {
        // Finalize runs while the data module still exists; the reverse order would leave the
        // library finishing without it.
        reinterpret_cast<PackageProc>(dlsym(module, "Finalize"))();
        delete dataModule;
    }
    // IniProc's result is not used, so the new form is found by class name in the application's
    // list. Forms being released are passed over, or a closed screen could be returned in place of
    // the new one. The result is null when none matches, and an exception from IniProc goes
    // through to the caller.
    TForm* Open()
    {
        // A fixed date makes the period predictable: with 18 December 2026 the screen must propose
        // 01/12/2026 to 18/12/2026.
        Varnika::Configure("01", QDate(2026, 12, 18));
        reinterpret_cast<PackageProc>(dlsym(module, "IniProc"))();
        for (TForm* f : Application->Forms())
            if (f->ClassName() == "TfrmRelatorioCTe" && !f->IsReleasing())
                return f;
        return nullptr;
    }
    void TearDown() override
    {
        for (TForm* f : Application->Forms())
            if (!f->IsReleasing())
                f->Close();
        // processEvents alone does not deliver DeferredDelete events when no event loop is
        // running, so they are sent explicitly; otherwise closed forms would pile up from test to
        // test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    static std::string Prop(TForm* form, const char* name, const char* prop)
    {
        auto* c = dynamic_cast<TControl*>(form->FindComponent(name));
        return c && c->PropertyText(prop) ? c->PropertyText(prop)->ToUtf8() : "<none>";
    }
    static inline void* module = nullptr;
    static inline TDtmDBGeral* dataModule = nullptr;
};

TEST_F(ScreenForm, DeclaresEveryComponentWithItsClass)
{
    TForm* form = Open();
    ASSERT_NE(form, nullptr);
    QFile list(KWZ_SOURCE_DIR "/tests/unit/screen/expected_components.txt");
    ASSERT_TRUE(list.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextStream in(&list);
    int lines = 0;
    while (!in.atEnd()) {
        // Only lines of exactly two words, a component name and its class, are checked; blank
        // lines and longer notes are skipped.
        const QStringList parts = in.readLine().split(' ', Qt::SkipEmptyParts);
        if (parts.size() != 2)
            continue;
        ++lines;
        TComponent* c = form->FindComponent(parts[0].toStdString());
        ASSERT_NE(c, nullptr) << parts[0].toStdString();
        EXPECT_EQ(c->ClassName(), parts[1].toStdString()) << parts[0].toStdString();
    }
    // Without this floor, an empty or badly formatted list would pass with nothing compared. At
    // least 201 pairs must have been read.
    EXPECT_GT(lines, 200);
}

TEST_F(ScreenForm, CarriesTheWholeCatalogueInItsStoredOrder)
{
    TForm* form = Open();
    ASSERT_NE(form, nullptr);
    auto* msg = dynamic_cast<TMessages*>(form->FindComponent("msgPadrao"));
    ASSERT_NE(msg, nullptr);
    // The size is asserted first because front() and back() need a list that is not empty.
    ASSERT_EQ(msg->Lines().size(), 29u);
    EXPECT_EQ(msg->Lines().front().Bytes().substr(0, 12), "Arq_Rel_Err|");
    EXPECT_EQ(msg->Lines().back().ToQString(), QStringLiteral("SITUACAO_DEVE|Situação deve ser informada."));
    // Entries are stored as key, bar, text. Msg takes the key and must give back the text alone.
    EXPECT_EQ(msg->Msg("CLIENTE_N_CAD").ToQString(), QStringLiteral("Cliente não cadastrado.."));
    EXPECT_EQ(msg->Msg("PAIS_DEVE").ToQString(), QStringLiteral("Pais deve ser informado."));
    EXPECT_EQ(msg->Msg("TIPO_I").ToQString(), QStringLiteral("Insc. Jurídica"));
}

TEST_F(ScreenForm, OpensWithItsFrameAndDefaults)
{
    TForm* form = Open();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Caption().ToQString(), QStringLiteral("Relatório de Conhecimento de Transporte Eletrônico"));
    EXPECT_EQ(form->ActiveControl()->Name(), "medCdEmpresa");
    EXPECT_EQ(Prop(form, "depEmissaoIni", "Text"), "01/12/2026");
    EXPECT_EQ(Prop(form, "depEmissaoFim", "Text"), "18/12/2026");
    for (const char* kind : {"cbbSelReme", "cbbSelExpe", "cbbSelRece", "cbbSelDest", "cbbSelToma"})
        EXPECT_EQ(Prop(form, kind, "ItemIndex"), "2") << kind;
    EXPECT_EQ(Prop(form, "nbkRemetente", "PageIndex"), "2");
    EXPECT_EQ(Prop(form, "cbbIdOperacao", "Text"), "Saída");
    EXPECT_EQ(Prop(form, "rdgTodosTipoOper", "Checked"), "True");
    EXPECT_EQ(Prop(form, "btpTipoOper", "Enabled"), "False");
    for (const char* box :
         {"chbAceito", "chbCancelado", "chbDenegado", "chbPendente", "chbRejeitado", "chbTransmitido"})
        EXPECT_EQ(Prop(form, box, "Checked"), "True") << box;
    EXPECT_EQ(Prop(form, "grbDataEmissao", "Caption"), " Data de Emissão ");
    EXPECT_EQ(Prop(form, "medCdEmpresa", "Color"), "clInfoBk");
    EXPECT_EQ(Prop(form, "medTodosReme", "Text"), "Todos");
    EXPECT_EQ(Screen->Cursor(), crDefault);
}

TEST_F(ScreenForm, AFailedCreationRestoresTheCursorAndPassesTheFailureOn)
{
    // Without the shared data module the form file cannot bind its queries: creation fails.
    delete dataModule;
    dataModule = nullptr;
    // The exception has to travel out of IniProc in the loaded library and through Open, which
    // catches nothing.
    EXPECT_THROW(Open(), EFormLoadError);
    EXPECT_EQ(Screen->Cursor(), crDefault);
    // boStCriado is a variable, so dlsym gives its address, which is read through a bool pointer.
    // It must stay false after the failed creation and turn true after the successful one below.
    EXPECT_EQ(*static_cast<bool*>(dlsym(module, "boStCriado")), false);
    // The next call tries again, and succeeds once the module is back.
    dataModule = new TDtmDBGeral(DatabaseSettings{});
    Application->AddDataModule(dataModule);
    EXPECT_NE(Open(), nullptr);
    EXPECT_EQ(*static_cast<bool*>(dlsym(module, "boStCriado")), true);
}

TEST_F(ScreenForm, TheModuleJoinsTheListOfModulesWithItselfAsResourceModule)
{
    const auto& modules = ModuleList::Modules();
    // The entry is found by a part of its path, since the directory depends on where the library
    // was built.
    auto it = std::find_if(modules.begin(), modules.end(),
                           [](const LoadedModule& m) { return m.path.find("kwz36000") != std::string::npos; });
    ASSERT_NE(it, modules.end());
    EXPECT_EQ(it->resourcePath, it->path);
}

}  // namespace
