// The reader of outside files: a regular file under its limit is read whole; anything else is
// refused at once, without waiting on a FIFO or reading a device without end.
#include "toolkit/BoundedFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Checks ReadBoundedFile against paths it must refuse and files it must read whole. Each Refused
// row carries a function that makes its file inside a temporary directory, so nothing is created
// until that row's test runs, and the directory's removal takes it away. The refusal test compares
// only a fragment of the reason, then the message built from it. The remaining tests cover a file
// of exactly the limit, a link, an empty file and one without read permission.
struct Refused {
    const char* name;
    // Makes the file under test in dir and returns its path.
    QString (*make)(const QDir& dir);
    const char* reason;  // a part of the reason given
};

QString Fifo(const QDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("fifo"));
    // No process opens the other end, so a plain blocking open for reading would wait here
    // forever.
    EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    return path;
}

// The link has its own file name, so it can stand in the same directory as the FIFO it points to.
QString Link(const QDir& dir, const QString& target)
{
    const QString path = dir.filePath(QStringLiteral("link"));
    EXPECT_TRUE(QFile::link(target, path));
    return path;
}

class BoundedFileRefusal : public ::testing::TestWithParam<Refused> {};

TEST_P(BoundedFileRefusal, RefusedWithoutReading)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString path = GetParam().make(QDir(tmp.path()));
    const BoundedRead read = ReadBoundedFile(path, 4096);
    EXPECT_FALSE(read.ok);
    // A refusal must not hand over part of the content, not even for the file that is one byte too
    // long.
    EXPECT_TRUE(read.bytes.isEmpty());
    EXPECT_TRUE(read.reason.contains(QString::fromUtf8(GetParam().reason))) << read.reason.toStdString();
    // The message names the path as the caller gave it, so for a link it is the link and not its
    // target.
    EXPECT_TRUE(BoundedReadMessage(path, read).startsWith(path + QStringLiteral(": ")));
}

INSTANTIATE_TEST_SUITE_P(
    Outside, BoundedFileRefusal,
    ::testing::Values(
        Refused{"DevZero", [](const QDir&) { return QStringLiteral("/dev/zero"); }, "dispositivo"},
        Refused{"Fifo", Fifo, "FIFO"},
        Refused{"LinkToDevZero", [](const QDir& d) { return Link(d, QStringLiteral("/dev/zero")); }, "dispositivo"},
        Refused{"LinkToFifo", [](const QDir& d) { return Link(d, Fifo(d)); }, "FIFO"},
        Refused{"Folder", [](const QDir& d) { return d.path(); }, "pasta"},
        Refused{"Missing", [](const QDir& d) { return d.filePath(QStringLiteral("nada")); }, "não encontrado"},
        Refused{"OverLimit",
                [](const QDir& d) {
                    const QString path = d.filePath(QStringLiteral("big"));
                    QFile f(path);
                    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
                    // 4097 is the limit of 4096 plus one, the smallest size to be refused. The
                    // QFile's destructor writes out its buffer before the path is used.
                    f.write(QByteArray(4097, 'x'));
                    return path;
                },
                "4096 bytes"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BoundedFile, ReadsARegularFileAndALinkToItWhole)
{
    QTemporaryDir tmp;
    const QString path = QDir(tmp.path()).filePath(QStringLiteral("set.ini"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const QByteArray content(4096, 'a');  // exactly the limit
    f.write(content);
    // Closing flushes the buffered bytes; without it the reader could find a shorter file.
    f.close();
    for (const QString& p : {path, Link(QDir(tmp.path()), path)}) {
        const BoundedRead read = ReadBoundedFile(p, 4096);
        EXPECT_TRUE(read.ok) << read.reason.toStdString();
        EXPECT_EQ(read.bytes, content);
    }
    QFile empty(QDir(tmp.path()).filePath(QStringLiteral("empty")));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    // An empty file is a success without bytes, so callers must look at ok, not at the length, to
    // tell it from a failure. This call also uses the default limit.
    const BoundedRead read = ReadBoundedFile(empty.fileName());
    EXPECT_TRUE(read.ok);
    EXPECT_TRUE(read.bytes.isEmpty());
    EXPECT_FALSE(read.missing);
}

TEST(BoundedFile, UnreadableGivesTheSystemsReason)
{
    // Root bypasses the permission bits, so mode 0 would not stop the read.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads any file";
    QTemporaryDir tmp;
    const QString path = QDir(tmp.path()).filePath(QStringLiteral("secret"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ::chmod(QFile::encodeName(path).constData(), 0);
    const BoundedRead read = ReadBoundedFile(path);
    EXPECT_FALSE(read.ok);
    // The file exists, so the failure must be kept apart from that of a missing file.
    EXPECT_FALSE(read.missing);
    EXPECT_FALSE(read.reason.isEmpty());
}

}  // namespace
