// A query read first through a bounded statement and then on through another (a searched
// list on PostgreSQL, every first page that its statement allows on Firebird, a search's page
// read on its own connection on any engine), on the engine under test: the rest follows the
// page as one reading would, says so when the rows moved in between rather than show a row
// twice or leave one out, and a check, read this way too, sees what another session
// committed since the check before, even after a check that failed.

#include "EngineTestDb.h"
#include "NamedRow.h"
#include "data/DataModule.h"
#include "data/Db.h"
#include "toolkit/Exceptions.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kCustomers = 300;

QString Code(int i)
{
    return QString::number(i).rightJustified(21, '0');
}

QString Insert(int i)
{
    return QStringLiteral("INSERT INTO CLIENTE VALUES ('%1', 'F', '%2', 'Cliente %3', 'C%3')")
        .arg(Code(i), QString::number(10000000000LL + i), QString::number(i));
}

// A database of its own for each test, which writes to it.
TestDatabase MakeCustomers(const QString& name)
{
    static QTemporaryDir dir;
    const QString fixture = dir.filePath(QStringLiteral("first-page-customers.sql"));
    if (!QFile::exists(fixture)) {
        QFile f(fixture);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
            throw std::runtime_error("cannot write the fixture");
        // Codes 2, 4, 6 ...: a row can be added between any two.
        for (int i = 1; i <= kCustomers; ++i)
            f.write((Insert(2 * i) + QStringLiteral(";\n")).toUtf8());
    }
    return MakeTestDatabase(name, {fixture});
}

std::unique_ptr<TADOIBQuery> Query(TDtmDBGeral& module, const std::vector<AnsiString>& sql)
{
    auto q = std::make_unique<TADOIBQuery>(nullptr);
    q->SetModule(&module);
    q->SetSQL(sql);
    for (const char* name : {"CDCLIENTE", "NMRAZSOCCLIE"}) {
        auto* f = new TADOIBStringField(q.get());
        f->FieldName = AnsiString::FromBytes(name);
        q->ChildDeclared(f);
    }
    return q;
}

AnsiString CodeAt(TADOIBQuery& q, int row)
{
    return q.MoveTo(row) ? q.FieldByName("CDCLIENTE")->AsString() : AnsiString("(none)");
}

// The first page of the query with that view, read on the module's connection as the
// background search reads it on its own.
TFirstPage ReadPage(TADOIBQuery& q, const TListView& view)
{
    const TPageStatement statement = q.FirstPageStatement(view);
    QSqlQuery read(q.Module()->Database());
    read.setForwardOnly(true);
    EXPECT_TRUE(read.prepare(statement.sql)) << read.lastError().text().toStdString();
    for (size_t i = 0; i < statement.values.size(); ++i)
        read.bindValue(static_cast<int>(i), statement.values[i] ? QVariant(*statement.values[i]) : QVariant());
    EXPECT_TRUE(read.exec()) << read.lastError().text().toStdString();
    TFirstPage page;
    for (int c = 0; c < read.record().count(); ++c)
        page.columns << read.record().fieldName(c);
    while (read.next()) {
        std::vector<QVariant> row;
        for (int c = 0; c < page.columns.size(); ++c)
            row.push_back(read.value(c));
        page.rows.push_back(std::move(row));
    }
    page.complete = static_cast<int>(page.rows.size()) < statement.rows;
    return page;
}

const std::vector<AnsiString> kList = {"SELECT CDCLIENTE, NMRAZSOCCLIE FROM CLIENTE ORDER BY CDCLIENTE"};

// What another session does between the first page and the rest, and what the list does.
struct Between : NamedRow {
    const char* sql;  // as the owner; null for nothing
    bool moved;       // the rows before the page's end moved: the list says so
};

class FirstPageAndTheRest : public ::testing::TestWithParam<Between> {};

TEST_P(FirstPageAndTheRest, TheRestFollowsThePageOrSaysTheRowsMoved)
{
    const Between& between = GetParam();
    const TestDatabase db = MakeCustomers(QStringLiteral("engine_first_page"));
    TDtmDBGeral module(db.reader);
    module.Connect();
    auto q = Query(module, kList);
    // Every customer's name holds "Cliente": a search that keeps every row.
    const TListView view{"NMRAZSOCCLIE", QStringLiteral("cliente"), "", false};
    q->OpenOnFirstPage(view, ReadPage(*q, view));
    ASSERT_EQ(q->FetchedRows(), 200);
    ASSERT_TRUE(q->CanFetchMore());
    if (between.sql) {
        QString error;
        ASSERT_TRUE(RunAsOwner(db, QString::fromLatin1(between.sql), &error)) << error.toStdString();
    }
    if (between.moved) {
        EXPECT_THROW(q->MoveTo(200), EDatabaseError);
        EXPECT_FALSE(q->CanFetchMore());
        EXPECT_EQ(CodeAt(*q, 199).ToQString(), Code(400)) << "the page is kept as it was read";
        return;
    }
    // Row 199 is code 400; whatever came in after it is read as the rest now holds it.
    const QVariant total = ScalarAsOwner(db, QStringLiteral("SELECT COUNT(*) FROM CLIENTE"));
    int rows = 0;
    QString previous;
    for (bool more = q->First(); more; more = q->Next(), ++rows) {
        const QString code = q->FieldByName("CDCLIENTE")->AsString().ToQString();
        ASSERT_LT(previous, code) << "row " << rows << " out of order or twice";
        previous = code;
    }
    EXPECT_EQ(rows, total.toInt());
}

INSTANTIATE_TEST_SUITE_P(
    Engine, FirstPageAndTheRest,
    ::testing::Values(
        Between{{"Nothing"}, nullptr, false},
        Between{{"AddedAfterThePage"},
                "INSERT INTO CLIENTE VALUES ('000000000000000000501', 'F', '10000000501', 'Cliente 501', 'C501')", false},
        Between{{"TakenAwayAfterThePage"}, "DELETE FROM CLIENTE WHERE CDCLIENTE = '000000000000000000500'", false},
        Between{{"AddedBeforeThePagesEnd"},
                "INSERT INTO CLIENTE VALUES ('000000000000000000003', 'F', '10000000003', 'Cliente 3', 'C3')", true},
        Between{{"TakenAwayBeforeThePagesEnd"}, "DELETE FROM CLIENTE WHERE CDCLIENTE = '000000000000000000100'", true}),
    ::testing::PrintToStringParamName());

// The list's own first page (bounded on Firebird, one reading elsewhere), read on past it,
// for statements that Firebird would refuse inside a derived table: every row, in order.
TEST(FirstPage, AListOfUnnamedOrTwiceNamedColumnsReadsEveryRow)
{
    const TestDatabase db = MakeCustomers(QStringLiteral("engine_first_page_names"));
    TDtmDBGeral module(db.reader);
    module.Connect();
    for (const std::vector<AnsiString>& sql :
         {std::vector<AnsiString>{"SELECT CDCLIENTE, NMRAZSOCCLIE, UPPER(NMRAZSOCCLIE) FROM CLIENTE ORDER BY CDCLIENTE"},
          std::vector<AnsiString>{"SELECT CDCLIENTE, NMRAZSOCCLIE, CDCLIENTE FROM CLIENTE",
                                  "-- the order of the codes", "ORDER BY 1"}}) {
        auto q = Query(module, sql);
        q->Open();
        int rows = 0;
        for (bool more = !q->IsEmpty(); more; more = q->Next(), ++rows)
            ASSERT_EQ(q->FieldByName("CDCLIENTE")->AsString().ToQString(), Code(2 * (rows + 1))) << sql[0].Bytes();
        EXPECT_EQ(rows, kCustomers) << sql[0].Bytes();
    }
}

// The party check as the screen runs it, again and again on one query: each check sees the
// rows as they are when it runs, also after a check that failed.
TEST(FirstPage, ACheckSeesWhatAnotherSessionCommittedSinceTheLastOne)
{
    const TestDatabase db = MakeCustomers(QStringLiteral("engine_first_page_check"));
    TDtmDBGeral module(db.reader);
    module.Connect();
    auto check = Query(module, {"SELECT CDCLIENTE, NMRAZSOCCLIE FROM CLIENTE", " WHERE CDCLIENTE = COALESCE(:P_CDCLIENTE, CDCLIENTE)"});
    const auto found = [&](int code) {
        check->Close();
        check->ParamByName("P_CDCLIENTE")->SetAsString(AnsiString::FromQString(Code(code)));
        check->Open();
        return !check->IsEmpty();
    };
    ASSERT_TRUE(found(2));
    ASSERT_FALSE(found(3));
    QString error;
    ASSERT_TRUE(RunAsOwner(db, Insert(3), &error)) << error.toStdString();
    EXPECT_TRUE(found(3)) << "the check read an old snapshot";

    // A check that fails (a column the table lacks) leaves nothing open behind it. On
    // PostgreSQL the session it failed on (which the module opens anew at the next use)
    // waits outside any transaction, neither "idle in transaction" nor in an aborted one.
    QString session;
    if (EngineUnderTest() == TestEngine::PostgreSql) {
        QSqlQuery pid(module.Database());
        ASSERT_TRUE(pid.exec(QStringLiteral("SELECT pg_backend_pid()")) && pid.next());
        session = pid.value(0).toString();
    }
    auto failing = Query(module, {"SELECT CDCLIENTE, NMRAZSOCCLIE FROM CLIENTE WHERE NO_SUCH_COLUMN = :P_CDCLIENTE"});
    failing->ParamByName("P_CDCLIENTE")->SetAsString(AnsiString::FromQString(Code(2)));
    EXPECT_THROW(failing->Open(), EDatabaseError);
    if (!session.isEmpty())
        EXPECT_EQ(ScalarAsOwner(db, QStringLiteral("SELECT state FROM pg_stat_activity WHERE pid = %1").arg(session))
                      .toString()
                      .toStdString(),
                  "idle");
    ASSERT_TRUE(RunAsOwner(db, Insert(5), &error)) << error.toStdString();
    EXPECT_TRUE(found(5)) << "the check after a failed one read an old snapshot";
    EXPECT_EQ(check->FieldByName("NMRAZSOCCLIE")->AsString().Bytes(), "Cliente 5");
}

}  // namespace
