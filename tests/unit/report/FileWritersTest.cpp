// Every file the program writes goes through one atomic writer: on a full disk the old file
// stays as it was, no temporary file is left and the system's reason is said once with the
// file's name; a device, a FIFO or a folder in the target's place is refused; a link is
// written through and a new file gets the umask's mode, alike for every format.

#include "ExportFiles.h"
#include "ReportTestDb.h"
#include "SmallFileSystem.h"
#include "report/ReportCatalog.h"
#include "report/ReportExportCsv.h"
#include "report/ReportExportPdf.h"
#include "report/ReportLayout.h"
#include "report/ReportXlsx.h"
#include "reportscreen/FilterSet.h"
#include "toolkit/AtomicFile.h"
#include "NamedRow.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <gtest/gtest.h>

#include <functional>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kRows = QStringLiteral(
    "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 3000) "
    "SELECT i AS N, 'um nome de remetente bem comprido ' || i AS NOME FROM s ORDER BY i");

ReportDefinition Rows()
{
    return MakeDefinition({Column("N", ReportColumn::Kind::Number), Column("NOME")});
}

struct WriterCase : NamedRow {
    // Writes its file at path (a report's export, a filter set, a plain file); a report reads
    // through the module.
    std::function<void(TDtmDBGeral& module, const QString& path)> write;
};

const WriterCase kWriters[] = {
    {{"csv"},
     [](TDtmDBGeral& module, const QString& path) {
         ReportSession session(MakeRun(module, kRows, {}, Rows()));
         SaveCsv(session, path);
     }},
    {{"pdf"},
     [](TDtmDBGeral& module, const QString& path) {
         ReportSession session(MakeRun(module, kRows, {}, Rows()));
         const ReportLayout layout(session.Run(), session.Columns());
         SavePdf(session, layout, path);
     }},
    {{"xlsx"},
     [](TDtmDBGeral& module, const QString& path) {
         ReportSession session(MakeRun(module, kRows, {}, Rows()));
         SaveXlsx(session, path);
     }},
    {{"filter_set"},
     [](TDtmDBGeral&, const QString& path) {
         FilterSet set;
         set.name = QStringLiteral("diario");
         for (int i = 0; i < 40; ++i)
             set.entries.push_back({"med" + std::to_string(i), QString(60, QLatin1Char('7')), 0});
         WriteFilterSetFile(set, path);
     }},
    {{"plain"}, [](TDtmDBGeral&, const QString& path) { WriteFileAtomically(path, QByteArray(100000, 'x')); }},
};

class FileWriter : public ::testing::TestWithParam<WriterCase> {
protected:
    ReportTestDatabase db_{{}};
};

TEST_P(FileWriter, AFullDiskLeavesTheOldFileAndSaysWhyOnce)
{
    SmallFileSystem disk;
    if (!disk.Mounted())
        GTEST_SKIP() << "mounting a small file system needs root";
    const QString path = disk.FilePath(QStringLiteral("diario.%1").arg(QString::fromUtf8(GetParam().name)));
    WriteFile(path, "anterior");
    disk.Fill();

    // What the program itself prints meanwhile (a library's own error lines) goes to a file.
    QTemporaryFile errors;
    ASSERT_TRUE(errors.open());
    std::fflush(stderr);
    const int savedErrors = ::dup(STDERR_FILENO);
    ::dup2(errors.handle(), STDERR_FILENO);
    QString message;
    try {
        GetParam().write(db_.Module(), path);
    } catch (const Exception& e) {
        message = e.Message().ToQString();
    }
    std::fflush(stderr);
    ::dup2(savedErrors, STDERR_FILENO);
    ::close(savedErrors);

    EXPECT_EQ(ReadFile(errors.fileName()).toStdString(), "");
    EXPECT_TRUE(message.contains(path)) << message.toStdString();
    EXPECT_EQ(message.count(QStringLiteral("No space left on device")), 1) << message.toStdString();
    EXPECT_EQ(ReadFile(path), "anterior");
    EXPECT_EQ(FilesIn(disk.Path()), (QStringList{QStringLiteral(".cheio"), QFileInfo(path).fileName()}));
}

TEST_P(FileWriter, RefusesWhatIsNotARegularFileAndLeavesIt)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& target : {fifo, dir.path(), QStringLiteral("/dev/null")}) {
        QString message;
        try {
            GetParam().write(db_.Module(), target);
        } catch (const Exception& e) {
            message = e.Message().ToQString();
        }
        EXPECT_TRUE(message.startsWith(QStringLiteral("Não foi possível gravar"))) << message.toStdString();
        EXPECT_TRUE(message.contains(target)) << message.toStdString();
    }
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("fifo")});
}

TEST_P(FileWriter, WritesThroughALinkWithTheUmasksMode)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("outra")));
    const QString target = dir.filePath(QStringLiteral("outra/t"));
    const QString link = dir.filePath(QStringLiteral("l"));
    ASSERT_TRUE(QFile::link(QStringLiteral("outra/t"), link));
    const mode_t saved = ::umask(027);
    GetParam().write(db_.Module(), link);
    ::umask(saved);

    EXPECT_TRUE(QFileInfo(link).isSymLink());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_GT(st.st_size, 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(FilesIn(dir.filePath(QStringLiteral("outra"))), QStringList{QStringLiteral("t")});
}

INSTANTIATE_TEST_SUITE_P(Writers, FileWriter, ::testing::ValuesIn(kWriters), ::testing::PrintToStringParamName());

// "Novo" names its own file; on a full disk it leaves none.
TEST(FileWriters, ACopyOfADefinitionOnAFullDiskLeavesNoFile)
{
    SmallFileSystem disk;
    if (!disk.Mounted())
        GTEST_SKIP() << "mounting a small file system needs root";
    ReportCatalog::SetFolder(disk.Path());
    ReportDefinition source = Rows();
    source.code = QStringLiteral("KWZ360");
    source.sql = kRows;
    disk.Fill();
    QString message;
    try {
        ReportCatalog::SaveCopy(source, QStringLiteral("Cópia"));
    } catch (const Exception& e) {
        message = e.Message().ToQString();
    }
    ReportCatalog::SetFolder({});
    EXPECT_TRUE(message.contains(QStringLiteral("No space left on device"))) << message.toStdString();
    EXPECT_TRUE(message.contains(disk.Path())) << message.toStdString();
    EXPECT_EQ(FilesIn(disk.Path()), QStringList{QStringLiteral(".cheio")});
}

// An export killed midway leaves its temporary file; the next write of the same file takes
// it away, and never one of a process still running.
TEST(FileWriters, ATemporaryFileOfAProcessThatIsGoneIsRemovedByTheNextWrite)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.xlsx"));
    // A process id that no process has: beyond the kernel's largest.
    const QString gone = dir.filePath(QStringLiteral(".r.xlsx.99999999.AbCdEf.part"));
    const QString alive = dir.filePath(QStringLiteral(".r.xlsx.1.AbCdEf.part"));
    WriteFile(gone, QByteArray(3000, 'x'));
    WriteFile(alive, "x");
    WriteFileAtomically(path, "novo");
    EXPECT_EQ(FilesIn(dir.path()), (QStringList{QStringLiteral(".r.xlsx.1.AbCdEf.part"), QStringLiteral("r.xlsx")}));
}

}  // namespace
