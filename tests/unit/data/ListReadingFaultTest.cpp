// A list being read when the server ends the client's session (an administrator's kill, a
// restarted server): the reading fails once with the server's message, the list stops
// asking, and the next use of the database works on a connection opened again, even with
// another list still holding the old connection's transaction.

#include "EngineTestDb.h"

#include "data/DataModule.h"
#include "data/Db.h"
#include "toolkit/Exceptions.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// 4096 rows: more than a server sends ahead of the client, so the session ends mid-read.
const std::vector<AnsiString> kQuadruples = {
    "SELECT A.CDCLIENTE AS CDCLIENTE, B.CDCLIENTE AS NRINSJURCLIE, C.CDCLIENTE AS NMRAZSOCCLIE, D.CDCLIENTE AS NMFANTCLIE",
    "  FROM CLIENTE A, CLIENTE B, CLIENTE C, CLIENTE D", " ORDER BY 1, 2, 3, 4"};

std::unique_ptr<TADOIBQuery> ListQuery(TDtmDBGeral& module)
{
    auto q = std::make_unique<TADOIBQuery>(nullptr);
    q->SetModule(&module);
    q->SetSQL(kQuadruples);
    q->SetCacheBlocks(64, 4);
    for (const char* name : {"CDCLIENTE", "NRINSJURCLIE"}) {
        auto* f = new TADOIBStringField(q.get());
        f->FieldName = AnsiString::FromBytes(name);
        q->ChildDeclared(f);
    }
    return q;
}

// The statement, as the owner, that ends the reader's session of this id; and the reader's
// own session id.
QString KillStatement(TestEngine engine, const QString& id)
{
    if (engine == TestEngine::PostgreSql)
        return QStringLiteral("SELECT pg_terminate_backend(%1)").arg(id.toLongLong());
    return QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = %1").arg(id.toLongLong());
}

QString SessionId(TDtmDBGeral& module, TestEngine engine)
{
    QSqlQuery q(module.Database());
    q.exec(engine == TestEngine::PostgreSql ? QStringLiteral("SELECT pg_backend_pid()")
                                            : QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE"));
    return q.next() ? q.value(0).toString() : QString();
}

TEST(ListReadingFault, ASessionEndedMidReadFailsOnceAndTheNextReadWorks)
{
    const TestEngine engine = EngineUnderTest();
    if (!IsServer(engine))
        GTEST_SKIP() << "the embedded engine has no session to end";
    const TestDatabase db = MakeTestDatabase(
        QStringLiteral("engine_list_fault"), {QStringLiteral(KWZ_SOURCE_DIR "/tests/unit/data/fixtures/lists.sql")});
    TDtmDBGeral module(db.reader);
    module.Connect();

    auto reading = ListQuery(module);
    reading->Open();
    ASSERT_TRUE(reading->MoveTo(300));
    // A second list, read past its first page (which Firebird reads through a statement of
    // its own, ended with it) and left part read, holds the session's transaction too.
    auto other = ListQuery(module);
    other->Open();
    ASSERT_TRUE(other->MoveTo(300));
    ASSERT_TRUE(other->CanFetchMore());
    const QString id = SessionId(module, engine);
    ASSERT_FALSE(id.isEmpty());
    QString error;
    ASSERT_TRUE(RunAsOwner(db, KillStatement(engine, id), &error)) << error.toStdString();

    // Once: the server's message; after it the list has what it had and reads no more.
    std::string message;
    try {
        reading->MoveTo(4000);
        ADD_FAILURE() << "the read went on after the session ended";
    } catch (const EDatabaseError& e) {
        message = e.Message().ToUtf8();
    }
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(message.find(db.reader.password.toStdString()), std::string::npos) << "the password is in the message";
    EXPECT_FALSE(reading->CanFetchMore());
    EXPECT_NO_THROW(EXPECT_FALSE(reading->MoveTo(4001)));

    // The next list reads every row, on a connection opened again.
    auto next = ListQuery(module);
    ASSERT_NO_THROW(next->Open());
    int rows = 0;
    for (bool more = !next->IsEmpty(); more; more = next->Next())
        ++rows;
    EXPECT_EQ(rows, 4096);
    EXPECT_NE(SessionId(module, engine), id);

    // The list left on the old session fails when it reads on, and harms nothing.
    EXPECT_THROW(other->MoveTo(4000), EDatabaseError);
    auto after = ListQuery(module);
    ASSERT_NO_THROW(after->Open());
    EXPECT_TRUE(after->MoveTo(4095));
}

}  // namespace
