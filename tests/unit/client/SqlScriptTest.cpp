/*
 * Tests three layers that build on each other: cutting a SQL script into statements, building a
 * SQLite file from named scripts, and keeping a demo database in step with its SQL files. The
 * split cases compare text and line number in memory. The others work on real files in a temporary
 * folder or on a small mounted disk, then open the result again with SqliteValue to see which
 * tables and rows are really there. The failure cases check what is left on disk as well as the
 * error.
 */
#include "DemoDatabase.h"
#include "SqlScript.h"
#include "SqliteValue.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "SmallFileSystem.h"

#include <ostream>

namespace {

struct SplitCase {
    const char* script;
    // The line counts from 1 and is where the statement's own text starts, after any blank lines
    // or comments before it.
    std::vector<std::pair<const char*, int>> statements;  // text, line
};

// GoogleTest prints a failing parameter through this operator; without it the report would show
// the struct's raw bytes.
std::ostream& operator<<(std::ostream& os, const SplitCase& c)
{
    return os << c.script;
}

class Split : public ::testing::TestWithParam<SplitCase> {};

TEST_P(Split, CutsAtSemicolonsOutsideTextsAndComments)
{
    const auto statements = SplitSqlScript(QString::fromUtf8(GetParam().script));

    // Must be an ASSERT: the loop indexes the expected list by the actual count, so a longer
    // result would read past its end.
    ASSERT_EQ(statements.size(), GetParam().statements.size());
    for (size_t i = 0; i < statements.size(); ++i) {
        EXPECT_EQ(statements[i].text.toStdString(), GetParam().statements[i].first) << "statement " << i;
        EXPECT_EQ(statements[i].line, GetParam().statements[i].second) << "statement " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, Split,
    ::testing::Values(SplitCase{"SELECT 1;\nSELECT 2;\n", {{"SELECT 1", 1}, {"SELECT 2", 2}}},
                      SplitCase{"SELECT 1", {{"SELECT 1", 1}}},
                      SplitCase{"INSERT INTO T VALUES ('a;b');", {{"INSERT INTO T VALUES ('a;b')", 1}}},
                      SplitCase{"INSERT INTO T VALUES ('it''s; fine');", {{"INSERT INTO T VALUES ('it''s; fine')", 1}}},
                      SplitCase{"SELECT \"odd;name\" FROM T;", {{"SELECT \"odd;name\" FROM T", 1}}},
                      SplitCase{"-- a comment; with a semicolon\nSELECT 1;", {{"SELECT 1", 2}}},
                      SplitCase{"/* one; two\n three */ SELECT 1;", {{"SELECT 1", 2}}},
                      SplitCase{"SELECT '--not a comment';", {{"SELECT '--not a comment'", 1}}},
                      SplitCase{"BEGIN;\nINSERT INTO T VALUES (1);\nCOMMIT;\n", {{"INSERT INTO T VALUES (1)", 2}}},
                      SplitCase{"begin transaction;\nSELECT 1;\nend;", {{"SELECT 1", 2}}}, SplitCase{";;\n\n;", {}},
                      SplitCase{"\n\n  SELECT\n  1;", {{"SELECT\n  1", 3}}}));

class Database : public ::testing::Test {
protected:
    QString Path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

    static QString WriteText(const QString& path, const QString& text)
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(text.toUtf8());
        // The QFile is destroyed on return, which flushes and closes it, so the caller can have
        // the path read at once.
        return path;
    }

    QTemporaryDir dir_;
};

TEST_F(Database, IsBuiltFromTheSourcesInOrder)
{
    const QString file = Path("x.sqlite");

    BuildSqliteDatabase(
        file, {{"schema", "CREATE TABLE T (C VARCHAR(10));"},
               {"data", "BEGIN;\nINSERT INTO T VALUES ('Município');\nINSERT INTO T VALUES ('b;c');\nCOMMIT;"}});

    EXPECT_EQ(SqliteValue(file, "SELECT COUNT(*) FROM T").toInt(), 2);
    // SQLite compares text by bytes by default, so 'b' (0x62) sorts after 'M' (0x4D). The two
    // orders thus fetch one row each, proving that the semicolon and the accented letter both
    // survived.
    EXPECT_EQ(SqliteValue(file, "SELECT C FROM T ORDER BY C DESC").toString(), QStringLiteral("b;c"));
    EXPECT_EQ(SqliteValue(file, "SELECT C FROM T ORDER BY C").toString(), QStringLiteral("Município"));
}

TEST_F(Database, AFailingStatementNamesItsSourceAndLineAndKeepsTheOldFile)
{
    const QString file = Path("x.sqlite");
    BuildSqliteDatabase(file, {{"v1", "CREATE TABLE OLD (C INTEGER);"}});

    try {
        BuildSqliteDatabase(file, {{"schema.sql", "CREATE TABLE T (C INTEGER);"},
                                   {"fixture.sql", "INSERT INTO T VALUES (1);\n\nINSERT INTO NOPE VALUES (2);"}});
        FAIL() << "the build should fail";
    } catch (const SqlScriptError& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("fixture.sql:3:"))) << e.Message().toStdString();
    }

    // The new schema had already run when the fixture failed, so finding OLD and no T shows that
    // nothing of the unfinished build reached the file.
    EXPECT_EQ(SqliteValue(file, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'OLD'").toInt(), 1);
    EXPECT_EQ(SqliteValue(file, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'T'").toInt(), 0);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{QStringLiteral("x.sqlite")});
}

// The demo database made again on a full disk: the old file stays, nothing else is left, and
// the message names the file.
TEST_F(Database, AFullDiskKeepsTheOldFileAndLeavesNothingElse)
{
    SmallFileSystem disk;
    if (!disk.Mounted())
        GTEST_SKIP() << "mounting a small file system needs root";
    const QString file = disk.FilePath(QStringLiteral("demo.sqlite"));
    BuildSqliteDatabase(file, {{"v1", "CREATE TABLE OLD (C INTEGER);"}});
    // Read before the disk is filled, to compare the old file byte for byte after the failed
    // build.
    const QByteArray before = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    disk.Fill();

    QString message;
    try {
        // The recursive query makes 5000 rows of 200 digits, about 1 MB of text, so the build
        // needs far more room than its short script suggests.
        BuildSqliteDatabase(file, {{"schema.sql", "CREATE TABLE T (C VARCHAR(200));"},
                                   {"data.sql", "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 5000) INSERT INTO T SELECT printf('%0200d', i) FROM s;"}});
    } catch (const SqlScriptError& e) {
        message = e.Message();
    }

    // Either wording will do, SQLite's own or the system's. If nothing was thrown, message is
    // still empty and this fails too.
    EXPECT_TRUE(message.contains(QStringLiteral("disk is full")) || message.contains(QStringLiteral("No space left")))
        << message.toStdString();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    // QDir::Hidden is needed to list .cheio, whose name starts with a dot; it would also reveal a
    // hidden leftover of the build.
    EXPECT_EQ(QDir(disk.Path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral(".cheio"), QStringLiteral("demo.sqlite")}));
}

TEST_F(Database, RunsInOneTransaction)
{
    const QString file = Path("y.sqlite");
    {
        // The inner scope destroys db and the queries before removeDatabase, since Qt warns about
        // a connection that is still in use when it is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("test-tx"));
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec(QStringLiteral("CREATE TABLE T (C INTEGER PRIMARY KEY)"));
        // The second INSERT repeats the primary key. The first one succeeded, so the count of 0
        // below holds only if it was rolled back.
        EXPECT_THROW(RunSqlScripts(db, {{"s", "INSERT INTO T VALUES (1);\nINSERT INTO T VALUES (1);"}}),
                     SqlScriptError);
        QSqlQuery count(db);
        count.exec(QStringLiteral("SELECT COUNT(*) FROM T"));
        ASSERT_TRUE(count.next());
        EXPECT_EQ(count.value(0).toInt(), 0);
        // Releases the result set, so that no active statement holds the connection when it is
        // closed.
        count.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("test-tx"));
}

TEST_F(Database, DemoIsMadeOnceAndMadeAgainWhenItsSqlChanges)
{
    const QString schema = WriteText(Path("schema.sql"), "CREATE TABLE T (C VARCHAR(10));");
    const QString data = WriteText(Path("data.sql"), "INSERT INTO T VALUES ('v1');");
    // The test never creates the data folder, so Ensure has to.
    const QString file = Path("data/demo.sqlite");

    EXPECT_EQ(DemoDatabase::Ensure(file, {schema, data}).file, file);
    EXPECT_EQ(SqliteValue(file, "SELECT C FROM T").toString(), "v1");

    // A mark left in the file shows whether the next call made it again.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("test-mark"));
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec(QStringLiteral("CREATE TABLE MARK (X INTEGER)"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("test-mark"));
    DemoDatabase::Ensure(file, {schema, data});
    EXPECT_EQ(SqliteValue(file, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'MARK'").toInt(), 1);

    // The new text is as long as the old one, so a comparison of file sizes would miss the change.
    WriteText(data, "INSERT INTO T VALUES ('v2');");
    DemoDatabase::Ensure(file, {schema, data});
    EXPECT_EQ(SqliteValue(file, "SELECT C FROM T").toString(), "v2");
    // The mark is gone, so the file was built from scratch and not just updated.
    EXPECT_EQ(SqliteValue(file, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'MARK'").toInt(), 0);
}

TEST_F(Database, DemoIsMadeAgainWhenTheFileIsGone)
{
    const QString schema = WriteText(Path("schema.sql"), "CREATE TABLE T (C VARCHAR(10));");
    const QString file = Path("demo.sqlite");
    DemoDatabase::Ensure(file, {schema});

    // The SQL stays the same here, so the missing file alone must cause the rebuild.
    QFile::remove(file);
    DemoDatabase::Ensure(file, {schema});

    EXPECT_EQ(SqliteValue(file, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'T'").toInt(), 1);
}

TEST(DemoHash, TellsWhereOneFileEndsAndTheNextBegins)
{
    QTemporaryDir dir;
    const auto write = [&](const char* name, const char* text) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        f.open(QIODevice::WriteOnly);
        f.write(text);
        return f.fileName();
    };
    const QString ab = write("ab", "ab"), c = write("c", "c"), a = write("a", "a"), bc = write("bc", "bc");

    // Both lists join to the same text, "abc", so a hash over the bare contents in a row could not
    // tell them apart.
    EXPECT_NE(DemoDatabase::HashOf({ab, c}), DemoDatabase::HashOf({a, bc}));
    EXPECT_EQ(DemoDatabase::HashOf({ab, c}), DemoDatabase::HashOf({ab, c}));
}

}  // namespace
