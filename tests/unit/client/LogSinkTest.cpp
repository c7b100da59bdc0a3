// The window's log file: kept under its size with one older file beside it, and never holding
// a password, whatever line carries one.

#include "LogSink.h"

#include "toolkit/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Installs the log sink on a file in a temporary folder, sends lines through Qt's logging
// categories or straight to the sink, then reads back the bytes written. The sink is installed for
// the whole process, so TearDown removes it even when an assertion ended the test early. The last
// test gives the sink no file and points standard error at one instead.
class LogFile : public ::testing::Test {
protected:
    void SetUp() override { file_ = dir_.filePath(QStringLiteral("state/kwz-client/kwz-client.log")); }
    void TearDown() override { LogSink::Uninstall(); }

    QByteArray Read(const QString& path) const
    {
        // A file that cannot be opened reads as empty, so a check that some text is absent proves
        // something only beside one that finds text.
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir_;
    QString file_;
};

TEST_F(LogFile, KeepsUnderItsSizeWithOneOlderFile)
{
    constexpr qint64 kLimit = 4096;
    LogSink::Install({false, file_, kLimit});

    // Each message has at least 45 characters, so 500 of them pass 22,000 bytes, over five times
    // the limit: the file must roll over more than once.
    for (int i = 0; i < 500; ++i)
        qCInfo(lcReport).noquote() << QStringLiteral("relatório KWZ360: %1 linhas, 1 página em 12 ms").arg(i);
    // A line longer than the whole limit is cut to it.
    qCWarning(lcData).noquote() << QString(3 * kLimit, 'x');
    qCInfo(lcData) << "the last";

    const QFileInfo current(file_);
    const QFileInfo older(file_ + QStringLiteral(".1"));
    ASSERT_TRUE(current.exists());
    ASSERT_TRUE(older.exists());
    EXPECT_LE(current.size(), kLimit);
    EXPECT_LE(older.size(), kLimit);
    EXPECT_TRUE(Read(file_).endsWith("kwz.data: the last\n")) << Read(file_).right(200).toStdString();
    // Two files after several rollovers: the older one is replaced, not numbered further.
    EXPECT_EQ(QDir(current.absolutePath()).entryList(QDir::Files).size(), 2);
    EXPECT_EQ(current.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
}

TEST_F(LogFile, HoldsNoPassword)
{
    LogSink::Install({false, file_, 1024 * 1024});
    // Registered before the first line is logged; the value itself is masked, with or without
    // "password=" before it.
    LogSink::AddSecret(QStringLiteral("s3cr3t-value"));

    qCWarning(lcData).noquote() << "Não foi possível abrir a base de dados: password=s3cr3t-value recusada";
    qCInfo(lcUi).noquote() << "s3cr3t-value";
    LogSink::ToFile(QtCriticalMsg, "kwz.client", QStringLiteral("senha s3cr3t-value\nna linha seguinte"));

    const QByteArray text = Read(file_);
    // Three messages, three line ends: the break inside the last message must not reach the file
    // as one.
    EXPECT_EQ(text.count('\n'), 3) << text.toStdString();
    EXPECT_FALSE(text.contains("s3cr3t-value")) << text.toStdString();
    EXPECT_TRUE(text.contains("password=******** recusada")) << text.toStdString();
}

// Lines of categories turned off (QT_LOGGING_RULES' way) reach no file.
TEST_F(LogFile, TakesOnlyTheCategoriesThatAreOn)
{
    LogSink::Install({false, file_, 1024 * 1024});
    QLoggingCategory::setFilterRules(QStringLiteral("kwz.report.info=false"));

    qCInfo(lcReport) << "off";
    qCDebug(lcData) << "off by default";
    qCInfo(lcData) << "on";
    // Filter rules are shared by the whole process, so they are cleared before the next test.
    QLoggingCategory::setFilterRules(QString());

    const QByteArray text = Read(file_);
    EXPECT_FALSE(text.contains("off")) << text.toStdString();
    EXPECT_TRUE(text.contains("kwz.data: on")) << text.toStdString();
}

// Standard error that is the journal's stream gets every line with its priority; one that is
// not gets nothing from a run without a window, unless QT_LOGGING_RULES asks.
TEST_F(LogFile, StandardErrorThatIsTheJournalGetsPriorities)
{
    const QString captured = dir_.filePath(QStringLiteral("stderr"));
    const int saved = ::dup(STDERR_FILENO);
    const int fd = ::open(QFile::encodeName(captured).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ::dup2(fd, STDERR_FILENO);
    // JOURNAL_STREAM names a stream as device:inode, so the captured file's own numbers make it
    // pass for the journal.
    struct stat st {};
    ::fstat(fd, &st);
    const QByteArray before = qgetenv("JOURNAL_STREAM");
    const QByteArray rulesBefore = qgetenv("QT_LOGGING_RULES");
    struct Run {
        QByteArray stream;
        QByteArray rules;
    };
    for (const Run& run : {Run{QByteArray::number(qulonglong(st.st_dev)) + ':' + QByteArray::number(qulonglong(st.st_ino)), {}},
                           Run{"1:2", {}}, Run{"1:2", "kwz.data.warning=true"}}) {
        qputenv("JOURNAL_STREAM", run.stream);
        run.rules.isEmpty() ? qunsetenv("QT_LOGGING_RULES") : qputenv("QT_LOGGING_RULES", run.rules);
        LogSink::Install({false, {}, 0});
        qCInfo(lcReport) << "report ran";
        qCWarning(lcData) << "connection lost";
        LogSink::Uninstall();
    }
    rulesBefore.isNull() ? qunsetenv("QT_LOGGING_RULES") : qputenv("QT_LOGGING_RULES", rulesBefore);
    // Flushed while descriptor 2 still points at the captured file, or buffered text would land on
    // the real standard error.
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    ::close(fd);
    before.isNull() ? qunsetenv("JOURNAL_STREAM") : qputenv("JOURNAL_STREAM", before);

    // The first run gives the <6> (info) and <4> (warning) lines, the second nothing, the third
    // the prefixed pair: a rule naming only kwz.data lets the kwz.report line out too.
    EXPECT_EQ(Read(captured), QByteArray("<6>kwz.report: report ran\n<4>kwz.data: connection lost\n"
                                         "kwz-client: kwz.report: report ran\nkwz-client: kwz.data: connection lost\n"));
}

}  // namespace
