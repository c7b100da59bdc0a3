// The demo database damaged on disk: the client checks it when it opens it, keeps the damaged
// file beside it under a new name (never deleting it), makes it again and says so once. A
// sound file is left as it is.

#include "DemoDatabase.h"
#include "SqliteValue.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

// A file that cannot be opened reads as empty, so a missing file and an empty one look the same to
// the caller.
QByteArray Bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE returns from this function alone, so the calling test goes on after a failure here.
// `f` closes at the end, before the caller's next step.
void Write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Overwrites `count` bytes at `offset`, leaving the rest.
void Scribble(const QString& path, qint64 offset, int count)
{
    QFile f(path);
    // ReadWrite, since WriteOnly by itself would truncate the file and leave nothing of the old
    // content around the written bytes.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(offset));
    f.write(QByteArray(count, '\xA5'));
}

struct DamageCase {
    const char* what;
    std::function<void(const QString& file)> damage;
};

// GoogleTest finds this through the argument's namespace and prints `what` beside the test's
// number instead of the raw bytes of the struct.
void PrintTo(const DamageCase& c, std::ostream* os)
{
    *os << c.what;
}

// Serves both the TEST_P over the damage cases and the TEST_F tests below, which have no parameter
// and so must not call GetParam().
class DamagedDemo : public ::testing::TestWithParam<DamageCase> {
protected:
    void SetUp() override
    {
        schema_ = dir_.filePath(QStringLiteral("schema.sql"));
        data_ = dir_.filePath(QStringLiteral("data.sql"));
        Write(schema_, "CREATE TABLE T (C VARCHAR(10));\nCREATE TABLE IF NOT EXISTS U (D INTEGER, E VARCHAR(200));\n");
        // Enough rows for the table to span many pages, so that damage in the middle is
        // damage to a page the check must read.
        Write(data_, "INSERT INTO T VALUES ('v1');\n"
                     "INSERT INTO U WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < 3000)"
                     " SELECT I, printf('%0200d', I) FROM N;\n");
        file_ = dir_.filePath(QStringLiteral("data/demo.sqlite"));
    }
    // entryList sorts by name, so a database comes before its own journal, whose name is the same
    // with a suffix added. A directory that does not exist gives an empty list.
    QStringList Aside() const
    {
        return QDir(dir_.filePath(QStringLiteral("data"))).entryList({QStringLiteral("demo.sqlite.damaged-*")});
    }
    QTemporaryDir dir_;
    QString schema_, data_, file_;
};

TEST_P(DamagedDemo, IsKeptAsideAndMadeAgainWithOneNotice)
{
    DemoDatabase::Ensure(file_, {schema_, data_});
    GetParam().damage(file_);
    // Read after the damage and before the next Ensure, which moves the file away: this is what
    // the kept copy must equal.
    const QByteArray damaged = Bytes(file_);

    const DemoDatabase::Ready ready = DemoDatabase::Ensure(file_, {schema_, data_});

    EXPECT_EQ(ready.file, file_);
    EXPECT_EQ(SqliteValue(file_, "SELECT C FROM T").toString(), "v1");
    EXPECT_EQ(SqliteValue(file_, "SELECT COUNT(*) FROM U").toInt(), 3000);
    const QStringList aside = Aside();
    ASSERT_EQ(aside.size(), 1) << aside.join(' ').toStdString();
    EXPECT_EQ(Bytes(dir_.filePath(QStringLiteral("data/") + aside[0])), damaged);
    EXPECT_TRUE(ready.notice.contains(QStringLiteral("danificada"))) << ready.notice.toStdString();
    EXPECT_TRUE(ready.notice.contains(aside[0])) << ready.notice.toStdString();

    // Made again, it is sound: the next start says nothing and keeps nothing more.
    EXPECT_TRUE(DemoDatabase::Ensure(file_, {schema_, data_}).notice.isEmpty());
    EXPECT_EQ(Aside().size(), 1);
}

// U's 3000 rows of 200 characters make the file longer than 600,000 bytes, so its middle lies past
// byte 300,000 and the 8192 bytes written there land among U's pages. To SQLite an empty file is a
// valid database without tables: an integrity check alone would pass it, and the dropped table
// too.
INSTANTIATE_TEST_SUITE_P(Damage, DamagedDemo,
                         ::testing::Values(DamageCase{"bytes that are not a database",
                                                      [](const QString& f) { Write(f, QByteArray(8192, 'x')); }},
                                           DamageCase{"an empty file", [](const QString& f) { Write(f, {}); }},
                                           DamageCase{"a file cut to half its length",
                                                      [](const QString& f) { QFile(f).resize(QFile(f).size() / 2); }},
                                           DamageCase{"pages in the middle written over",
                                                      [](const QString& f) { Scribble(f, QFile(f).size() / 2, 8192); }},
                                           DamageCase{"a table gone", [](const QString& f) {
                                                          {
                                                              // The inner block destroys the handle before
                                                              // removeDatabase, which would otherwise find the
                                                              // connection still in use.
                                                              QSqlDatabase db = QSqlDatabase::addDatabase(
                                                                  QStringLiteral("QSQLITE"), QStringLiteral("drop"));
                                                              db.setDatabaseName(f);
                                                              ASSERT_TRUE(db.open());
                                                              QSqlQuery(db).exec(QStringLiteral("DROP TABLE U"));
                                                          }
                                                          QSqlDatabase::removeDatabase(QStringLiteral("drop"));
                                                      }}));

TEST_F(DamagedDemo, ASoundFileIsNeitherKeptAsideNorMadeAgain)
{
    DemoDatabase::Ensure(file_, {schema_, data_});
    const QByteArray before = Bytes(file_);

    const DemoDatabase::Ready ready = DemoDatabase::Ensure(file_, {schema_, data_});

    EXPECT_TRUE(ready.notice.isEmpty()) << ready.notice.toStdString();
    EXPECT_TRUE(Aside().isEmpty());
    // Compared byte for byte, so the check of a sound file must not write to it at all.
    EXPECT_EQ(Bytes(file_), before);
}

// Damaged again and again, the folder keeps the last damaged copy only.
TEST_F(DamagedDemo, OnlyTheLastDamagedCopyIsKept)
{
    DemoDatabase::Ensure(file_, {schema_, data_});
    Write(file_, QByteArray(4096, 'x'));
    Write(file_ + QStringLiteral("-journal"), QByteArray(512, 'j'));
    DemoDatabase::Ensure(file_, {schema_, data_});
    Write(file_, QByteArray(4096, 'y'));
    DemoDatabase::Ensure(file_, {schema_, data_});
    Write(file_, QByteArray(4096, 'z'));

    const DemoDatabase::Ready ready = DemoDatabase::Ensure(file_, {schema_, data_});

    const QStringList aside = Aside();
    ASSERT_EQ(aside.size(), 1) << aside.join(' ').toStdString();
    EXPECT_EQ(Bytes(dir_.filePath(QStringLiteral("data/") + aside[0])), QByteArray(4096, 'z'));
    EXPECT_TRUE(ready.notice.contains(aside[0])) << ready.notice.toStdString();
}

// SQLite finds a journal by the database's name plus `-journal`. Left in place, the old one would
// sit beside the new database as if it were its own.
TEST_F(DamagedDemo, AJournalLeftBesideADamagedFileGoesAsideWithIt)
{
    DemoDatabase::Ensure(file_, {schema_, data_});
    Write(file_, QByteArray(4096, 'x'));
    Write(file_ + QStringLiteral("-journal"), QByteArray(512, 'j'));

    DemoDatabase::Ensure(file_, {schema_, data_});

    EXPECT_FALSE(QFile::exists(file_ + QStringLiteral("-journal")));
    ASSERT_EQ(Aside().size(), 2) << Aside().join(' ').toStdString();
    EXPECT_TRUE(Aside()[1].endsWith(QStringLiteral("-journal"))) << Aside().join(' ').toStdString();
    EXPECT_EQ(SqliteValue(file_, "SELECT C FROM T").toString(), "v1");
}

}  // namespace

// The demo's documents end on the processing date it is made for, so that a screen opened on
// its defaults (the month so far) finds some; the same date gives the same database, and a
// new date makes it again.
class DemoDates : public ::testing::Test {
protected:
    DemoDatabase::Ready Make(const QString& name, const QDate& day)
    {
        return DemoDatabase::Ensure(dir_.filePath(name), sql_, day);
    }
    QString Dates(const QString& name)
    {
        return SqliteValue(dir_.filePath(name), QStringLiteral("SELECT MIN(DTEMISSAO) || ' ' || MAX(DTEMISSAO) || ' ' || "
                                                               "COUNT(*) FROM CONHECTRANSP"))
            .toString();
    }
    QString Month(const QString& name, const QString& from, const QString& to)
    {
        return SqliteValue(dir_.filePath(name),
                           QStringLiteral("SELECT COUNT(*) FROM CONHECTRANSP WHERE DTEMISSAO BETWEEN '%1' AND '%2'")
                               .arg(from, to))
            .toString();
    }
    QTemporaryDir dir_;
    const QStringList sql_{QStringLiteral(KWZ_SOURCE_DIR "/db/schema-sqlite.sql"),
                           QStringLiteral(KWZ_SOURCE_DIR "/db/demo-sqlite.sql")};
};

TEST_F(DemoDates, EndOnTheProcessingDateAndKeepTheirSpan)
{
    Make(QStringLiteral("a.sqlite"), QDate(2027, 1, 3));
    // 2026-05-01 to 2026-12-31 as written: 244 days, moved 3 days on.
    EXPECT_EQ(Dates(QStringLiteral("a.sqlite")), QStringLiteral("2026-05-04 2027-01-03 4005"));
    EXPECT_NE(Month(QStringLiteral("a.sqlite"), QStringLiteral("2027-01-01"), QStringLiteral("2027-01-03")),
              QStringLiteral("0"));

    Make(QStringLiteral("b.sqlite"), QDate(2026, 12, 18));
    EXPECT_EQ(Dates(QStringLiteral("b.sqlite")), QStringLiteral("2026-04-18 2026-12-18 4005"));
}

TEST_F(DemoDates, SameDateSameDatabaseNewDateMadeAgain)
{
    const QString file = dir_.filePath(QStringLiteral("demo.sqlite"));
    Make(QStringLiteral("demo.sqlite"), QDate(2027, 3, 1));
    const QByteArray first = Bytes(file);
    Make(QStringLiteral("other.sqlite"), QDate(2027, 3, 1));
    EXPECT_EQ(Bytes(dir_.filePath(QStringLiteral("other.sqlite"))), first);

    // Opened again on the same day: left as it is.
    Make(QStringLiteral("demo.sqlite"), QDate(2027, 3, 1));
    EXPECT_EQ(Bytes(file), first);
    EXPECT_EQ(Dates(QStringLiteral("demo.sqlite")), QStringLiteral("2026-06-30 2027-03-01 4005"));

    // The next day: made again for it, with no notice (nothing was wrong with it).
    const DemoDatabase::Ready next = Make(QStringLiteral("demo.sqlite"), QDate(2027, 3, 2));
    EXPECT_TRUE(next.notice.isEmpty());
    EXPECT_EQ(Dates(QStringLiteral("demo.sqlite")), QStringLiteral("2026-07-01 2027-03-02 4005"));
}
