// The report definitions on disk: a copy ("Novo") is written whole or not at all, with the
// system's reason when it cannot be; a definition that does not read is named with its file
// and line; a file far larger than any definition is refused without being read; along a
// search path, the user's folder comes first and "Novo" writes there.

#include "report/ReportCatalog.h"
#include "toolkit/Exceptions.h"
#include "NamedRow.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <sys/resource.h>

namespace {

const char* const kDefinition = "[report]\ncode = KWZ360\ntitle = Conhecimentos\n\n[columns]\n"
                                "NRCONHEC | Número | 7 | number\nVLTOTPREST | Frete | 9 | money | total\n\n"
                                "[sql]\nSELECT NRCONHEC, VLTOTPREST FROM CONHECTRANSP\n";

class Catalog : public ::testing::Test {
protected:
    void SetUp() override { ReportCatalog::SetFolder(dir_.path()); }

    QString Write(const QString& name, const QByteArray& content)
    {
        const QString path = dir_.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }

    QTemporaryDir dir_;
};

TEST_F(Catalog, ACopyReadsBackAsTheSameDefinitionUnderItsNewTitle)
{
    const ReportDefinition source = ReportCatalog::Read(Write(QStringLiteral("a.kwzrpt"), kDefinition));

    const QString copy = ReportCatalog::SaveCopy(source, QStringLiteral("  Frete   por mês "));
    const ReportDefinition back = ReportCatalog::Read(copy);

    EXPECT_EQ(back.title, QStringLiteral("Frete por mês"));
    EXPECT_EQ(back.sql, source.sql);
    ASSERT_EQ(back.columns.size(), 2u);
    EXPECT_TRUE(back.columns[1].total);
    EXPECT_EQ(QFileInfo(copy).dir().absolutePath(), QDir(dir_.path()).absolutePath());
}

TEST_F(Catalog, ACodeFromTheFileNamesNoOtherFolder)
{
    ReportDefinition source = ReportCatalog::Read(Write(QStringLiteral("a.kwzrpt"), kDefinition));
    source.code = QStringLiteral("../../fora");

    const QString copy = ReportCatalog::SaveCopy(source, QStringLiteral("Cópia"));

    EXPECT_EQ(QFileInfo(copy).dir().absolutePath(), QDir(dir_.path()).absolutePath());
}

// A write that fails half way (the disk full, a quota, a size limit) leaves no file and says
// the system's reason. The limit on file size stands in for the full disk here.
TEST_F(Catalog, ACopyThatCannotBeWrittenWholeLeavesNothingAndSaysWhy)
{
    ReportDefinition source = ReportCatalog::Read(Write(QStringLiteral("a.kwzrpt"), kDefinition));
    source.sql = QString(20000, QLatin1Char('x'));
    const QStringList before = QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const rlimit small{4096, old.rlim_max};
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::optional<QString> error;
    try {
        ReportCatalog::SaveCopy(source, QStringLiteral("Grande"));
    } catch (const Exception& e) {
        error = e.Message().ToQString();
    }
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    ASSERT_TRUE(error.has_value()) << "a cut copy was reported as saved";
    EXPECT_TRUE(error->contains(QStringLiteral("File too large"))) << error->toStdString();
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), before);
}

// The user's folder and two installed ones (read-only on a real system): a file name the user
// has wins over the installed one, an installed definition that does not read is named and
// skipped, and a copy goes into the user's folder, made when missing, under a name that no
// folder holds yet.
class SearchPath : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"site", "package"})
            ASSERT_TRUE(QDir(root_.path()).mkpath(QString::fromLatin1(name)));
        ReportCatalog::SetSearchPath({User(), Folder("site"), Folder("package")}, User());
    }
    void TearDown() override { ReportCatalog::SetFolder(QString()); }

    QString Folder(const char* name) const { return root_.filePath(QString::fromLatin1(name)); }
    QString User() const { return root_.filePath(QStringLiteral("user/kwz-client/reports")); }
    static QString Write(const QString& folder, const char* name, const QByteArray& content)
    {
        QDir().mkpath(folder);
        QFile f(QDir(folder).filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return f.fileName();
    }
    static QByteArray Titled(const char* title)
    {
        return QByteArray(kDefinition).replace("title = Conhecimentos", QByteArray("title = ") + title);
    }
    static QStringList Titles(const std::vector<ReportDefinition>& found)
    {
        QStringList titles;
        for (const ReportDefinition& d : found)
            titles << d.title;
        return titles;
    }

    QTemporaryDir root_;
};

TEST_F(SearchPath, TheFirstFolderWithAFileNameWinsAndABrokenOneIsNamedAndSkipped)
{
    Write(Folder("package"), "KWZ360-a.kwzrpt", Titled("A do pacote"));
    Write(Folder("package"), "KWZ360-b.kwzrpt", Titled("B do pacote"));
    Write(Folder("package"), "KWZ360-c.kwzrpt", Titled("C do pacote"));
    Write(Folder("site"), "KWZ360-b.kwzrpt", Titled("B do local"));
    const QString broken = Write(Folder("site"), "KWZ360-d.kwzrpt", "[report]\ncode = KWZ360\n[outra]\n");
    Write(Folder("package"), "KWZ360-d.kwzrpt", Titled("D do pacote"));
    Write(User(), "KWZ360-a.kwzrpt", Titled("A do usuario"));
    QStringList errors;

    const std::vector<ReportDefinition> found = ReportCatalog::Find(QStringLiteral("KWZ360"), &errors);

    EXPECT_EQ(Titles(found), (QStringList{"A do usuario", "B do local", "C do pacote"}));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(broken + QLatin1String(":3:"))) << errors[0].toStdString();
}

TEST_F(SearchPath, ACopyOfAnInstalledDefinitionGoesIntoTheUsersFolder)
{
    const ReportDefinition installed = ReportCatalog::Read(Write(Folder("package"), "KWZ360-a.kwzrpt", Titled("A")));
    // The name the copy would take is an installed file's: the copy must not hide it.
    Write(Folder("site"), "KWZ360-Frete.kwzrpt", Titled("Frete do local"));

    const QString copy = ReportCatalog::SaveCopy(installed, QStringLiteral("Frete"));

    EXPECT_EQ(copy, QDir(User()).filePath(QStringLiteral("KWZ360-Frete-2.kwzrpt")));
    EXPECT_EQ(Titles(ReportCatalog::Find(QStringLiteral("KWZ360"))), (QStringList{"A", "Frete", "Frete do local"}));
    EXPECT_EQ(QDir(Folder("package")).entryList(QDir::Files), QStringList{"KWZ360-a.kwzrpt"});
}

struct BrokenCase : NamedRow {
    QByteArray content;
    const char* where;  // expected in the message after the file's name
};

class BrokenDefinition : public Catalog, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenDefinition, IsListedWithItsFileAndLine)
{
    Write(QStringLiteral("bom.kwzrpt"), kDefinition);
    const QString path = Write(QStringLiteral("quebrado.kwzrpt"), GetParam().content);
    QStringList errors;

    const std::vector<ReportDefinition> found = ReportCatalog::Find(QStringLiteral("KWZ360"), &errors);

    EXPECT_EQ(found.size(), 1u);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(path + QLatin1String(GetParam().where))) << errors[0].toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Files, BrokenDefinition,
    ::testing::Values(BrokenCase{"unknown_section", "[report]\ncode = KWZ360\ntitle = X\n[outra]\n", ":4:"},
                      BrokenCase{"cut_before_its_sql", "[report]\ncode = KWZ360\ntitle = Cortado\n\n[colu", ":5:"},
                      BrokenCase{"over_a_mebibyte",
                                 QByteArray(kDefinition) + QByteArray(1024 * 1024, '\n') + "SELECT 1\n", ":0:"}),
    ::testing::PrintToStringParamName());

}  // namespace
