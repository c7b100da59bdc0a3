// The database server stops in the middle of a session and comes back. The next check of a
// field shows the database's message once, without the password, and keeps the focus in the
// field; the client goes on; once the server is back, the next check works on a connection
// that the data module opened again, with no restart of the client.
//
// The test stops and starts the server of the engine under test with the commands of the
// env file of scripts/test-servers.sh (KWZ_TEST_PG_STOP, ...), so ctest runs it alone.

#include "EngineTestDb.h"

#include "inhouse/Consiste.h"
#include "data/DataModule.h"
#include "toolkit/Forms.h"
#include "ScreenModule.h"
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

TEST(ServerFault, AStoppedServerShowsOneMessageKeepsTheFocusAndIsUsedAgainWhenBack)
{
    const TestEngine engine = EngineUnderTest();
    if (!IsServer(engine))
        GTEST_SKIP() << "the embedded engine has no server to stop";
    if (ServerCommand(engine, false).isEmpty() || ServerCommand(engine, true).isEmpty())
        GTEST_SKIP() << "no command to stop and start the " << EngineName(engine) << " server";
    const TestDatabase db = MakeTestDatabase(
        QStringLiteral("engine_fault"), {QStringLiteral(KWZ_SOURCE_DIR "/tests/unit/data/fixtures/registers.sql")});
    TDtmDBGeral dataModule(db.reader);
    Application->AddSecret(db.reader.password);
    dataModule.Connect();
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
    // The session is in use before the server goes: the first check reads through it.
    QTest::keyClicks(company->FocusWidget(), "1");
    QTest::keyClick(company->FocusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(messages.empty()) << messages.front().toStdString();
    ASSERT_EQ(name->Text(), companyName);
    ASSERT_EQ(form->ActiveControl()->Name(), "medInscrEstad");
    QTest::keyClick(registration->FocusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(form->ActiveControl()->Name(), "medCdEmpresa");

    ServerGuard server(engine);
    QString output;
    ASSERT_TRUE(server.Stop(&output)) << output.toStdString();

    // The check on the lost connection: the database's own message, once.
    QTest::keyClick(company->FocusWidget(), Qt::Key_Tab);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_FALSE(messages[0].trimmed().isEmpty());
    EXPECT_FALSE(messages[0].contains(db.reader.password)) << "the password is in the message";
    EXPECT_EQ(form->ActiveControl()->Name(), "medCdEmpresa");
    EXPECT_EQ(company->Text(), AnsiString("01"));
    EXPECT_TRUE(name->Text().IsEmpty());

    // Still down: the module tries to open a new connection, and says which database failed.
    QTest::keyClick(company->FocusWidget(), Qt::Key_Tab);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(messages[1].contains(db.reader.Describe())) << messages[1].toStdString();
    EXPECT_TRUE(messages[1].contains(engine == TestEngine::PostgreSql ? db.reader.database : db.reader.path))
        << messages[1].toStdString();
    EXPECT_FALSE(messages[1].contains(db.reader.password)) << "the password is in the message";
    EXPECT_EQ(form->ActiveControl()->Name(), "medCdEmpresa");

    ASSERT_TRUE(server.Start(&output)) << output.toStdString();

    // Back: the same client, the next check works, and no message shows.
    QTest::keyClick(company->FocusWidget(), Qt::Key_Tab);
    EXPECT_EQ(messages.size(), 2u) << messages.back().toStdString();
    EXPECT_EQ(name->Text(), companyName);
    EXPECT_EQ(form->ActiveControl()->Name(), "medInscrEstad");
}

}  // namespace
