// The database server stops and comes back while a screen is open. The first use that fails
// shows the database's message, without the password; every later use while the server is
// down fails with the data module's short text that the database is still unavailable (the
// client asks the server again only after a growing wait) and keeps the focus and what was
// typed in the field; the status line says the connection is gone, and that it is back once
// the first use after the server's return works, with no restart of the client.
//
// The test stops and starts the server of the engine under test with the commands of the
// env file of scripts/test-servers.sh (KWZ_TEST_PG_STOP, ...), so ctest runs it alone.

#include "EngineTestDb.h"

#include "inhouse/Consiste.h"
#include "data/DataModule.h"
#include "toolkit/Forms.h"
#include "ScreenModule.h"
#include "toolkit/Exceptions.h"
#include "toolkit/StdCtrls.h"

#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

inline void PrintTo(const AnsiString& text, std::ostream* os)
{
    *os << '"' << text.ToUtf8() << '"';
}

namespace {

// Starts the server again on any way out of the test, so that a failed check does not leave
// the tests after it without one.
class ServerGuard {
public:
    explicit ServerGuard(TestEngine engine) : engine_(engine) {}
    ~ServerGuard()
    {
        if (stopped_)
            RunServerCommand(engine_, true);
    }
    bool Stop(QString* output)
    {
        stopped_ = true;
        return RunServerCommand(engine_, false, output);
    }
    bool Start(QString* output)
    {
        const bool ok = RunServerCommand(engine_, true, output);
        stopped_ = !ok;
        return ok;
    }

private:
    TestEngine engine_;
    bool stopped_ = false;
};

// When the server goes away: before the client ever connected, after it connected and before
// the first check, or after a check read through the session; and whether a failure that its
// caller keeps to itself (the report connection asked for and its failure dropped) comes
// before the first check, which must then still show the engine's message.
struct FaultCase {
    const char* name;
    bool connectFirst;
    bool checkFirst;
    bool failureKeptFirst;
    // What the first failed use shows: a connection that could not open, the lost session's
    // own failure, or either (whichever the driver noticed first).
    enum { CouldNotOpen, LostSession, Either } first;
};

void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << c.name;
}

const QString kStillUnavailable = QStringLiteral("continua indisponível");
const QString kCouldNotOpen = QStringLiteral("Não foi possível abrir a base de dados");

class ServerFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(ServerFault, TheEngineSpeaksOnceTheModuleAfterAndTheFirstUseAfterTheReturnWorks)
{
    const FaultCase c = GetParam();
    const TestEngine engine = EngineUnderTest();
    if (!IsServer(engine))
        GTEST_SKIP() << "the embedded engine has no server to stop";
    if (ServerCommand(engine, false).isEmpty() || ServerCommand(engine, true).isEmpty())
        GTEST_SKIP() << "no command to stop and start the " << EngineName(engine) << " server";
    const TestDatabase db = MakeTestDatabase(
        QStringLiteral("engine_fault"), {QStringLiteral(KWZ_SOURCE_DIR "/tests/unit/data/fixtures/registers.sql")});
    TDtmDBGeral dataModule(db.reader);
    Application->AddDataModule(&dataModule);
    Application->AddSecret(db.reader.password);
    std::vector<QString> news;
    dataModule.OnPosition = [&](const QString&, const QString& text) {
        if (!text.isEmpty())
            news.push_back(text);
    };
    ServerGuard server(engine);
    QString output;
    if (c.connectFirst)
        dataModule.Connect();
    else
        ASSERT_TRUE(server.Stop(&output)) << output.toStdString();
    ScreenModule screen(KWZ_MODULE);
    TForm* form = screen.Open();
    ASSERT_NE(form, nullptr);
    std::vector<QString> messages;
    Application->MessageHook = [&](const AnsiString& m) { messages.push_back(m.ToQString()); };
    auto* company = dynamic_cast<TMaskEdit*>(form->FindComponent("medCdEmpresa"));
    auto* registration = dynamic_cast<TMaskEdit*>(form->FindComponent("medInscrEstad"));
    auto* name = dynamic_cast<TEdit*>(form->FindComponent("edtNmEmpresa"));
    ASSERT_NE(company, nullptr);
    ASSERT_NE(registration, nullptr);
    const AnsiString companyName = AnsiString::FromUtf8("Transportadora Rodovi\u00e1ria Ipiranga Ltda.");
    QTest::keyClicks(company->FocusWidget(), "1");
    if (c.checkFirst) {
        // The session is in use before the server goes: the first check reads through it.
        QTest::keyClick(company->FocusWidget(), Qt::Key_Tab);
        ASSERT_TRUE(messages.empty()) << messages.front().toStdString();
        ASSERT_EQ(name->Text(), companyName);
        ASSERT_EQ(form->ActiveControl()->Name(), "medInscrEstad");
        QTest::keyClick(registration->FocusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        ASSERT_EQ(form->ActiveControl()->Name(), "medCdEmpresa");
    }
    if (c.connectFirst)
        ASSERT_TRUE(server.Stop(&output)) << output.toStdString();
    if (c.failureKeptFirst) {
        try {
            dataModule.ReportDatabase();
        } catch (const EDatabaseError&) {
        }
    }

    // The first use in the fault: the database's own message, once.
    QTest::keyClick(company->FocusWidget(), Qt::Key_Tab);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_FALSE(messages[0].trimmed().isEmpty());
    EXPECT_FALSE(messages[0].contains(kStillUnavailable)) << messages[0].toStdString();
    if (c.first != FaultCase::Either)
        EXPECT_EQ(messages[0].startsWith(kCouldNotOpen), c.first == FaultCase::CouldNotOpen)
            << messages[0].toStdString();
    if (messages[0].startsWith(kCouldNotOpen))
        EXPECT_TRUE(messages[0].contains(db.reader.Describe())) << messages[0].toStdString();
    EXPECT_FALSE(messages[0].contains(db.reader.password)) << "the password is in the message";
    EXPECT_EQ(form->ActiveControl()->Name(), "medCdEmpresa");
    EXPECT_EQ(company->Text(), AnsiString("01"));
    EXPECT_TRUE(name->Text().IsEmpty());

    // Still down, three more uses: at once, within the wait (the server is not asked), then
    // each after the wait, when the module tries to connect again. Each fails with the short
    // text naming the database; what was typed stays.
    for (int attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        if (attempt > 0)
            QTest::qWait(static_cast<int>(dataModule.RetryInMs()) + 20);
        QTest::keyClick(company->FocusWidget(), Qt::Key_Tab);
        ASSERT_EQ(messages.size(), 2u + static_cast<size_t>(attempt));
        const QString& m = messages.back();
        EXPECT_TRUE(m.contains(kStillUnavailable)) << m.toStdString();
        EXPECT_TRUE(m.contains(db.reader.Describe())) << m.toStdString();
        EXPECT_FALSE(m.contains(db.reader.password)) << "the password is in the message";
        EXPECT_EQ(form->ActiveControl()->Name(), "medCdEmpresa");
        EXPECT_EQ(company->Text(), AnsiString("01"));
    }
    ASSERT_FALSE(news.empty());
    EXPECT_TRUE(news.back().startsWith(QStringLiteral("Sem conexão com a base de dados"))) << news.back().toStdString();
    EXPECT_GT(dataModule.RetryInMs(), 0) << "no wait after a failed attempt";

    ASSERT_TRUE(server.Start(&output)) << output.toStdString();

    // Back: the same client, the first use after the wait works, no message shows, and the
    // status line says the connection is back.
    QTest::qWait(static_cast<int>(dataModule.RetryInMs()) + 20);
    QTest::keyClick(company->FocusWidget(), Qt::Key_Tab);
    EXPECT_EQ(messages.size(), 4u) << messages.back().toStdString();
    EXPECT_EQ(name->Text(), companyName);
    EXPECT_EQ(form->ActiveControl()->Name(), "medInscrEstad");
    EXPECT_TRUE(news.back().contains(QStringLiteral("voltou"))) << news.back().toStdString();
    EXPECT_EQ(dataModule.RetryInMs(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ServerFault,
                         ::testing::Values(
                             FaultCase{"DownBeforeTheFirstConnection", false, false, false, FaultCase::CouldNotOpen},
                             FaultCase{"DownAtTheFirstUse", true, false, false, FaultCase::LostSession},
                             FaultCase{"LostMidSession", true, true, false, FaultCase::LostSession},
                             FaultCase{"AFailureKeptToItselfTellsNobody", true, true, true, FaultCase::Either}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
