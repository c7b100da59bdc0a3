// The SQLite file under the data module: how it is opened read only (a WAL file on read-only
// media), a file that is not a database refused at connect, and a file moved over the open
// one read at the next use, with one notice in the status line.

#include "data/DataModule.h"
#include "data/SqliteFile.h"
#include "toolkit/Exceptions.h"
#include "toolkit/Forms.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <sched.h>
#include <sys/mount.h>

namespace {

// Runs statements on a writable connection of the test's own; the connection stays open
// while `keepOpen` is set, so that a WAL file keeps its -wal and -shm.
class Writer {
public:
    // The connection name comes from a counter, so two writers in one test never share or replace
    // a connection. A statement that fails is reported by EXPECT_TRUE and the ones after it still
    // run.
    Writer(const QString& path, const QStringList& statements, bool keepOpen = false)
        : name_(QStringLiteral("writer-%1").arg(++serial_))
    {
        {
            // The inner scope ends the handle and the queries before Close() runs; removeDatabase
            // needs the connection to have no live handle or query.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
            db.setDatabaseName(path);
            EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
            for (const QString& s : statements) {
                QSqlQuery q(db);
                EXPECT_TRUE(q.exec(s)) << s.toStdString() << ": " << q.lastError().text().toStdString();
            }
        }
        if (!keepOpen)
            Close();
    }
    ~Writer() { Close(); }
    void Close()
    {
        // The destructor calls Close() again after an explicit one. By then the name is no longer
        // registered and the call ends here.
        if (!QSqlDatabase::contains(name_))
            return;
        // Passing false fetches the connection without opening it. The temporary handle is gone at
        // the end of the statement, before the connection is removed.
        QSqlDatabase::database(name_, false).close();
        QSqlDatabase::removeDatabase(name_);
    }

private:
    QString name_;
    static inline int serial_ = 0;
};

// The value is pasted between quotes unescaped, so it must not contain a quote itself.
QStringList TableWith(const QString& value)
{
    return {QStringLiteral("CREATE TABLE T (C VARCHAR(10))"), QStringLiteral("INSERT INTO T VALUES ('%1')").arg(value)};
}

DatabaseSettings SqliteAt(const QString& path)
{
    DatabaseSettings s;
    s.engine = DatabaseSettings::Engine::Sqlite;
    s.path = path;
    return s;
}

// Joins the sorted rows with commas, so rows b and a give "a,b" and an empty table gives an empty
// string. A failed query returns the driver's error in angle brackets, which no expected value
// matches, so the failing comparison shows the reason.
QString ValuesOf(QSqlDatabase db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT C FROM T ORDER BY C")))
        return QStringLiteral("<%1>").arg(q.lastError().text());
    QStringList values;
    while (q.next())
        values << q.value(0).toString();
    return values.join(',');
}

// ---- how the file is opened ------------------------------------------------------------

struct OpenCase {
    const char* what;
    SqliteFileFacts facts;
    SqliteOpenMode mode;
};

// GoogleTest prints a parameter through this operator; without it a failing case would show up as
// raw bytes.
std::ostream& operator<<(std::ostream& os, const OpenCase& c)
{
    return os << c.what;
}

class OpenMode : public ::testing::TestWithParam<OpenCase> {};

// The choice depends on the facts alone, so read-only media and foreign folders can be tested here
// without a mount or special rights. For example, WAL with frames but no -shm, in a folder that
// cannot be written, must be Refused, while the same facts with a -shm give ReadOnly.
TEST_P(OpenMode, IsReadOnlyWhereSqliteCanLockAndImmutableOnlyWhereNothingCanWrite)
{
    EXPECT_EQ(ChooseSqliteOpenMode(GetParam().facts), GetParam().mode);
}

// The facts in order: WAL, folder writable, read-only media, -wal with frames, -shm present.
INSTANTIATE_TEST_SUITE_P(Files, OpenMode,
                         ::testing::Values(OpenCase{"a rollback-journal file on read-only media",
                                                    {false, false, true, false, false},
                                                    SqliteOpenMode::ReadOnly},
                                           OpenCase{"a WAL file in a folder that can be written",
                                                    {true, true, false, false, false},
                                                    SqliteOpenMode::ReadOnly},
                                           OpenCase{"a WAL file, checkpointed, on read-only media",
                                                    {true, false, true, false, false},
                                                    SqliteOpenMode::Immutable},
                                           OpenCase{"a WAL file with a -shm but no frames in a -wal, on read-only media",
                                                    {true, false, true, false, true},
                                                    SqliteOpenMode::Immutable},
                                           OpenCase{"a WAL file with its -wal and -shm on read-only media",
                                                    {true, false, true, true, true},
                                                    SqliteOpenMode::ReadOnly},
                                           OpenCase{"a WAL file with a -wal but no -shm on read-only media",
                                                    {true, false, true, true, false},
                                                    SqliteOpenMode::Refused},
                                           OpenCase{"a WAL file in a folder only its owner may write",
                                                    {true, false, false, false, false},
                                                    SqliteOpenMode::Refused},
                                           OpenCase{
                                               "a WAL file with its -wal and -shm in a folder only its owner may write",
                                               {true, false, false, true, true},
                                               SqliteOpenMode::ReadOnly}));

TEST(SqliteFile, TheHeaderTellsAWalFileFromARollbackJournalOne)
{
    QTemporaryDir dir;
    const QString wal = dir.filePath(QStringLiteral("wal.sqlite"));
    const QString plain = dir.filePath(QStringLiteral("plain.sqlite"));
    // Both writers are temporaries, closed at the end of their own statement. Closing the last
    // connection to a WAL file checkpoints it and removes its -wal, hence no frames below, while
    // the WAL mode itself stays recorded in the file.
    Writer(wal, QStringList{QStringLiteral("PRAGMA journal_mode=WAL")} + TableWith(QStringLiteral("a")));
    Writer(plain, TableWith(QStringLiteral("a")));

    EXPECT_TRUE(SqliteFileFactsOf(wal).wal);
    EXPECT_TRUE(SqliteFileFactsOf(wal).folderWritable);
    EXPECT_FALSE(SqliteFileFactsOf(wal).walHasFrames);
    EXPECT_FALSE(SqliteFileFactsOf(plain).wal);
}

// A read-only bind mount of a folder of the test's, in a mount namespace of this thread's own
// (so nothing is left mounted if the test dies). As root, permissions stop nothing: only
// read-only media do, and making some needs root's right to mount.
class ReadOnlyMount {
public:
    // The mount point lies beside the source, not inside it. If a step fails the constructor
    // returns quietly with its flags false, and the caller must ask ReadOnly() before using
    // File().
    explicit ReadOnlyMount(const QString& source) : target_(source + QStringLiteral("-ro"))
    {
        QDir().mkpath(target_);
        const QByteArray src = QFile::encodeName(source), dst = QFile::encodeName(target_);
        // The order matters: first a mount namespace of its own, then private propagation so that
        // nothing spreads back to the system's mounts, and only then the bind. The || stops at the
        // first failure, so nothing is mounted without the namespace.
        if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount(src.constData(), dst.constData(), nullptr, MS_BIND, nullptr) != 0)
            return;
        // Set before the remount, so the destructor detaches the bind mount even when making it
        // read-only fails.
        mounted_ = true;
        // Linux does not apply MS_RDONLY in the call that creates a bind mount, so a second call
        // remounts it read-only.
        readOnly_ = mount(nullptr, dst.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    ~ReadOnlyMount()
    {
        // MNT_DETACH takes the mount out of the tree at once, even if a file on it is still open.
        if (mounted_)
            umount2(QFile::encodeName(target_).constData(), MNT_DETACH);
    }
    bool ReadOnly() const { return readOnly_; }
    QString File(const char* name) const { return target_ + '/' + QString::fromLatin1(name); }

private:
    QString target_;
    bool mounted_ = false;
    bool readOnly_ = false;
};

// Builds the files in a writable folder and then shows that folder through a read-only mount. The
// tests must open the files through mount_->File(), since the same files under source_ can still
// be written.
class WalOnReadOnlyMedia : public ::testing::Test {
protected:
    void SetUp() override
    {
        source_ = dir_.filePath(QStringLiteral("media"));
        ASSERT_TRUE(QDir().mkpath(source_));
        const QString live = source_ + QStringLiteral("/live.sqlite");
        // One row checkpointed into the file, one more only in the -wal.
        Writer writer(
            live,
            QStringList{QStringLiteral("PRAGMA journal_mode=WAL"), QStringLiteral("PRAGMA wal_autocheckpoint=0")} +
                TableWith(QStringLiteral("a")) +
                QStringList{QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"),
                            QStringLiteral("INSERT INTO T VALUES ('b')")},
            true);
        // The main file is copied while the writer is open. Automatic checkpoints are off, so each
        // copy holds row a only; closing the writer first would move row b into the file and
        // remove the -wal.
        for (const char* name : {"checkpointed", "with-wal", "wal-only"})
            ASSERT_TRUE(QFile::copy(live, source_ + QStringLiteral("/%1.sqlite").arg(QLatin1String(name))));
        // SQLite finds these files by adding -wal and -shm to the database's full name, so each
        // copy must carry the new base name.
        ASSERT_TRUE(QFile::copy(live + "-wal", source_ + "/with-wal.sqlite-wal"));
        ASSERT_TRUE(QFile::copy(live + "-shm", source_ + "/with-wal.sqlite-shm"));
        ASSERT_TRUE(QFile::copy(live + "-wal", source_ + "/wal-only.sqlite-wal"));
        // The copies are complete by now, so the checkpoint that this close brings changes
        // live.sqlite only.
        writer.Close();
        mount_ = std::make_unique<ReadOnlyMount>(source_);
        if (!mount_->ReadOnly())
            GTEST_SKIP() << "no read-only bind mount here (needs root's right to mount); the choice of "
                            "the open mode is tested above";
    }
    QTemporaryDir dir_;
    QString source_;
    // Declared after dir_ and so destroyed before it: the mount is gone when the temporary folder
    // is deleted.
    std::unique_ptr<ReadOnlyMount> mount_;
};

TEST_F(WalOnReadOnlyMedia, ACheckpointedFileOpensAndReadsEveryRow)
{
    TDtmDBGeral module(SqliteAt(mount_->File("checkpointed.sqlite")));
    module.Connect();

    // Row b was never copied with this file, so "a" is its full content, and both connections must
    // be able to read it.
    EXPECT_EQ(ValuesOf(module.Database()), QStringLiteral("a"));
    EXPECT_EQ(ValuesOf(module.ReportDatabase()), QStringLiteral("a"));
}

TEST_F(WalOnReadOnlyMedia, AFileWithItsWalAndShmReadsTheRowsOfItsWal)
{
    TDtmDBGeral module(SqliteAt(mount_->File("with-wal.sqlite")));
    module.Connect();

    // Row b exists only in the -wal; a connection that ignored it would return "a" without any
    // error.
    EXPECT_EQ(ValuesOf(module.Database()), QStringLiteral("a,b"));
}

TEST_F(WalOnReadOnlyMedia, AFileWhoseWalCannotBeReadIsRefusedNotReadWithoutIt)
{
    TDtmDBGeral module(SqliteAt(mount_->File("wal-only.sqlite")));

    try {
        module.Connect();
        // FAIL() returns from the test and does not throw, so the handler below cannot swallow it.
        FAIL() << "a connection that would leave out the rows of the -wal";
    } catch (const EDatabaseError& e) {
        const QString text = e.Message().ToQString();
        EXPECT_TRUE(text.contains(mount_->File("wal-only.sqlite"))) << text.toStdString();
        // The file's own name contains "wal-" but not "-wal", so this checks the explanation and
        // not the path matched above.
        EXPECT_TRUE(text.contains(QStringLiteral("-wal"))) << text.toStdString();
    }
}

// ---- a file that is not a database ----------------------------------------------------

TEST(SqliteFile, AFileThatIsNotADatabaseIsRefusedAtConnectNamingIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("notes.sqlite"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // SQLite's own open does not read the file, so content like this is normally found out only by
    // the first statement. The test requires the error from Connect() itself.
    file.write(QByteArray(4096, 'x'));
    // Closing flushes the buffered bytes, so the module sees the full 4096.
    file.close();
    TDtmDBGeral module(SqliteAt(path));

    try {
        module.Connect();
        FAIL() << "a connection to a file that is not a database";
    } catch (const EDatabaseError& e) {
        const QString text = e.Message().ToQString();
        EXPECT_TRUE(text.contains(path)) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("não é uma base SQLite legível"))) << text.toStdString();
    }
}

// ---- a file moved over the open one ---------------------------------------------------

class ReplacedFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        path_ = dir_.filePath(QStringLiteral("base.sqlite"));
        Writer(path_, TableWith(QStringLiteral("old")));
        // The hook is global and captures this fixture. TearDown clears it, or a later notice
        // would call into a destroyed object.
        Application->StatusHook = [this](const AnsiString& text) { notices_.push_back(text.ToQString()); };
    }
    void TearDown() override { Application->StatusHook = nullptr; }
    // Another file, made beside it, moved over the path in one rename.
    void MoveOver(const QString& value)
    {
        // The name is built from the value, so each replacement in a test needs a value of its
        // own.
        const QString other = dir_.filePath(QStringLiteral("new-%1.sqlite").arg(value));
        // The temporary writer has closed the new database before the rename, so the file is
        // complete when it takes the path.
        Writer(other, TableWith(value));
        // std::rename replaces an existing target on POSIX, where QFile::rename would refuse. A
        // process with the old file open keeps reading the old one until it opens the path again.
        ASSERT_EQ(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(path_).constData()), 0);
    }
    QTemporaryDir dir_;
    QString path_;
    std::vector<QString> notices_;
};

TEST_F(ReplacedFile, IsReadAtTheNextUseOfEitherConnectionWithOneNotice)
{
    TDtmDBGeral module(SqliteAt(path_));
    module.Connect();
    // Both connections read before the move, so both really hold the old file when it is replaced.
    ASSERT_EQ(ValuesOf(module.Database()), QStringLiteral("old"));
    ASSERT_EQ(ValuesOf(module.ReportDatabase()), QStringLiteral("old"));

    MoveOver(QStringLiteral("new"));

    EXPECT_EQ(ValuesOf(module.Database()), QStringLiteral("new"));
    EXPECT_EQ(ValuesOf(module.ReportDatabase()), QStringLiteral("new"));
    EXPECT_EQ(ValuesOf(module.Database()), QStringLiteral("new"));
    // Three reads over two connections after a single move give one notice: the connection used
    // second must not report it again.
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_TRUE(notices_[0].contains(path_)) << notices_[0].toStdString();
    EXPECT_TRUE(notices_[0].contains(QStringLiteral("substituído"))) << notices_[0].toStdString();
}

// The same replacement, but found by the report connection first, so detection cannot depend on
// the main connection being used.
TEST_F(ReplacedFile, FirstReachedThroughTheReportConnectionIsNoticedThere)
{
    TDtmDBGeral module(SqliteAt(path_));
    module.Connect();
    ASSERT_EQ(ValuesOf(module.ReportDatabase()), QStringLiteral("old"));

    MoveOver(QStringLiteral("new"));

    EXPECT_EQ(ValuesOf(module.ReportDatabase()), QStringLiteral("new"));
    EXPECT_EQ(notices_.size(), 1u);
}

TEST_F(ReplacedFile, EachReplacementIsNoticedAndAPathThatIsGoneKeepsTheOpenFile)
{
    TDtmDBGeral module(SqliteAt(path_));
    module.Connect();

    MoveOver(QStringLiteral("second"));
    EXPECT_EQ(ValuesOf(module.Database()), QStringLiteral("second"));
    MoveOver(QStringLiteral("third"));
    EXPECT_EQ(ValuesOf(module.Database()), QStringLiteral("third"));
    // Removing the name does not remove the data while a connection holds the file open, so the
    // rows of "third" stay readable.
    ASSERT_TRUE(QFile::remove(path_));
    EXPECT_EQ(ValuesOf(module.Database()), QStringLiteral("third"));

    // One notice for each of the two moves and none for the removal, where there is no new file to
    // change to.
    EXPECT_EQ(notices_.size(), 2u);
}

}  // namespace
