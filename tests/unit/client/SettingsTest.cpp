#include "Password.h"
#include "Settings.h"
#include "NamedRow.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

#include <sys/stat.h>

namespace {

const QDate kToday(2026, 12, 18);

class SettingsFixture : public ::testing::Test {
protected:
    // A settings file with the given content and permissions.
    QString WriteFile(const QString& content,
                      QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner)
    {
        const QString path = dir_.filePath(QStringLiteral("kwz-client.ini"));
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(content.toUtf8());
        file.close();
        file.setPermissions(permissions);
        return path;
    }

    SettingsInput Input(QStringList args, const QString& settingsFile = {})
    {
        args.prepend(QStringLiteral("kwz-client"));
        return {args, settingsFile.isEmpty() ? dir_.filePath(QStringLiteral("none.ini")) : settingsFile, environment_,
                kToday, QStringLiteral("/opt/kwz/reports")};
    }

    // The message of the SettingsError that loading gives; nothing when it loads.
    std::optional<QString> ErrorOf(const SettingsInput& input)
    {
        try {
            LoadSettings(input);
        } catch (const SettingsError& e) {
            return e.Message();
        }
        return std::nullopt;
    }

    QTemporaryDir dir_;
    QProcessEnvironment environment_;
};

TEST_F(SettingsFixture, DefaultsWithoutCommandLineOrFile)
{
    const ClientSettings s = LoadSettings(Input({}));

    EXPECT_TRUE(s.database.isEmpty());
    EXPECT_EQ(s.branch, "01");
    EXPECT_EQ(s.processingDate, kToday);
    EXPECT_EQ(s.reportsFolder, "/opt/kwz/reports");
    EXPECT_TRUE(s.password.isEmpty());
    EXPECT_TRUE(s.settingsFile.isEmpty());
}

TEST_F(SettingsFixture, TheFileServesWhatTheCommandLineLeavesOut)
{
    const QString file =
        WriteFile(QStringLiteral("[database]\nurl=firebird://sysdba@srv/kwz.fdb\n"
                                 "[client]\nbranch=03\nprocessing-date=2026-01-31\nreports=/srv/rel\n"));

    const ClientSettings s = LoadSettings(Input({QStringLiteral("--branch"), QStringLiteral("02")}, file));

    EXPECT_EQ(s.database, "firebird://sysdba@srv/kwz.fdb");
    EXPECT_EQ(s.branch, "02");
    EXPECT_EQ(s.processingDate, QDate(2026, 1, 31));
    EXPECT_EQ(s.reportsFolder, "/srv/rel");
    EXPECT_EQ(s.settingsFile, file);
}

TEST_F(SettingsFixture, TheCommandLineWinsOverTheFile)
{
    const QString file = WriteFile(QStringLiteral("[database]\nurl=a.sqlite\n[client]\nprocessing-date=2026-01-31\n"));

    const ClientSettings s = LoadSettings(Input({QStringLiteral("--database"), QStringLiteral("b.sqlite"),
                                                 QStringLiteral("--processing-date"), QStringLiteral("2026-03-01")},
                                                file));

    EXPECT_EQ(s.database, "b.sqlite");
    EXPECT_EQ(s.processingDate, QDate(2026, 3, 1));
}

// A test runner passes its defaults first and a scenario's own arguments after them.
TEST_F(SettingsFixture, TheLastOfARepeatedOptionWins)
{
    const ClientSettings s =
        LoadSettings(Input({QStringLiteral("--processing-date"), QStringLiteral("2026-12-18"),
                            QStringLiteral("--branch"), QStringLiteral("01"), QStringLiteral("--processing-date"),
                            QStringLiteral("2026-01-31"), QStringLiteral("--branch=02")}));

    EXPECT_EQ(s.processingDate, QDate(2026, 1, 31));
    EXPECT_EQ(s.branch, "02");
}

TEST_F(SettingsFixture, QtsOwnPlatformOptionIsAccepted)
{
    const ClientSettings s = LoadSettings(Input({QStringLiteral("-platform"), QStringLiteral("offscreen"),
                                                 QStringLiteral("--scenario"), QStringLiteral("a.scn")}));

    EXPECT_EQ(s.scenarioFile, "a.scn");
}

class BadDate : public SettingsFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(BadDate, IsRefusedNamingTheText)
{
    const auto error = ErrorOf(Input({QStringLiteral("--processing-date"), QString::fromLatin1(GetParam())}));

    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->contains(QString::fromLatin1(GetParam()))) << error->toStdString();
}

INSTANTIATE_TEST_SUITE_P(Dates, BadDate,
                         ::testing::Values("2026-02-30", "2026-1-5", "18/12/2026", "2026-12-18T00:00", "amanha", ""));

TEST_F(SettingsFixture, ARunWithoutAWindowTakesItsSetAndItsFile)
{
    const ClientSettings s =
        LoadSettings(Input({QStringLiteral("--run-report"), QStringLiteral("KWZ360"), QStringLiteral("--filters"),
                            QStringLiteral("Diário"), QStringLiteral("--definition"), QStringLiteral("Resumo"),
                            QStringLiteral("--xlsx"), QStringLiteral("/tmp/r.xlsx")}));

    EXPECT_EQ(s.runReport, "KWZ360");
    EXPECT_EQ(s.filters, QStringLiteral("Diário"));
    EXPECT_EQ(s.definition, "Resumo");
    EXPECT_EQ(s.outputFormat, "xlsx");
    EXPECT_EQ(s.outputFile, "/tmp/r.xlsx");
}

struct RunOptionsCase {
    std::vector<const char*> args;
    const char* error;  // a part of the message
};

class BadRunOptions : public SettingsFixture, public ::testing::WithParamInterface<RunOptionsCase> {};

TEST_P(BadRunOptions, AreRefused)
{
    QStringList args;
    for (const char* a : GetParam().args)
        args << QString::fromUtf8(a);
    const auto error = ErrorOf(Input(args));

    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->contains(QString::fromUtf8(GetParam().error))) << error->toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadRunOptions,
    ::testing::Values(
        RunOptionsCase{{"--run-report", "KWZ360", "--pdf", "a.pdf"}, "pede --filters"},
        RunOptionsCase{{"--run-report", "KWZ360", "--filters", "a.ini"}, "um, e só um"},
        RunOptionsCase{{"--run-report", "KWZ360", "--filters", "a.ini", "--pdf", "a.pdf", "--csv", "a.csv"},
                       "um, e só um"},
        RunOptionsCase{{"--run-report", "KWZ360", "--filters", "a.ini", "--csv", " "}, "não pode ser vazio"},
        RunOptionsCase{{"--run-report", "KWZ360", "--filters", "a.ini", "--csv", "a.csv", "--scenario", "a.scn"},
                       "não se combina"},
        RunOptionsCase{{"--pdf", "a.pdf"}, "são opções de --run-report"},
        RunOptionsCase{{"--filters", "a.ini"}, "são opções de --run-report"},
        RunOptionsCase{{"--scenario", "a.scn", "--pause-ms", "-1"}, "--pause-ms espera"},
        RunOptionsCase{{"--scenario", "a.scn", "--pause-ms", "1s"}, "--pause-ms espera"},
        RunOptionsCase{{"--scenario", "a.scn", "--pause-ms", "600001"}, "--pause-ms espera"},
        RunOptionsCase{{"--pause-ms", "500"}, "só valem com --scenario"},
        RunOptionsCase{{"--repeat-for", "5"}, "só valem com --scenario"}));

TEST_F(SettingsFixture, AScenarioTakesItsRepeatTimeAndItsPause)
{
    const ClientSettings s = LoadSettings(Input({QStringLiteral("--scenario"), QStringLiteral("a.scn"),
                                                 QStringLiteral("--repeat-for"), QStringLiteral("30"),
                                                 QStringLiteral("--pause-ms"), QStringLiteral("750")}));
    EXPECT_EQ(s.repeatForSeconds, 30);
    EXPECT_EQ(s.pauseMs, 750);
}

TEST_F(SettingsFixture, AnExplicitSettingsFileMustExist)
{
    const auto error = ErrorOf(Input({QStringLiteral("--settings"), dir_.filePath(QStringLiteral("missing.ini"))}));

    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->contains(QStringLiteral("missing.ini")));
}

TEST_F(SettingsFixture, UnknownOptionsAndStrayArgumentsAreRefused)
{
    EXPECT_TRUE(ErrorOf(Input({QStringLiteral("--databse"), QStringLiteral("x")})).has_value());
    EXPECT_TRUE(ErrorOf(Input({QStringLiteral("stray")})).has_value());
    EXPECT_TRUE(ErrorOf(Input({QStringLiteral("--branch"), QStringLiteral("  ")})).has_value());
}

TEST_F(SettingsFixture, APasswordOnTheCommandLineIsRefusedWithoutRepeatingIt)
{
    for (const QStringList& args : {QStringList{QStringLiteral("--password"), QStringLiteral("s3cr3t-value")},
                                    QStringList{QStringLiteral("--password=s3cr3t-value")},
                                    QStringList{QStringLiteral("-db-password"), QStringLiteral("s3cr3t-value")},
                                    QStringList{QStringLiteral("--"), QStringLiteral("--password=s3cr3t-value")},
                                    QStringList{QStringLiteral("--branch"), QStringLiteral("02"), QStringLiteral("--"),
                                                QStringLiteral("-pwd"), QStringLiteral("s3cr3t-value")}}) {
        const auto error = ErrorOf(Input(args));
        ASSERT_TRUE(error.has_value()) << args.join(' ').toStdString();
        EXPECT_FALSE(error->contains(QStringLiteral("s3cr3t-value")));
        EXPECT_TRUE(error->contains(QStringLiteral("KWZ_DB_PASSWORD")));
    }
}

TEST_F(SettingsFixture, ThePasswordOfAPrivateFileIsTaken)
{
    const QString file = WriteFile(QStringLiteral("[database]\nurl=postgresql://kwz@db/kwz\npassword=s3cr3t-value\n"));

    EXPECT_EQ(LoadSettings(Input({}, file)).password, "s3cr3t-value");
}

TEST_F(SettingsFixture, TheEnvironmentWinsOverTheFile)
{
    const QString file = WriteFile(QStringLiteral("[database]\npassword=from-file\n"));
    environment_.insert(QStringLiteral("KWZ_DB_PASSWORD"), QStringLiteral("from-env"));

    EXPECT_EQ(LoadSettings(Input({}, file)).password, "from-env");
}

class SharedFile : public SettingsFixture, public ::testing::WithParamInterface<QFileDevice::Permission> {};

// Readable by others leaks the password; writable by others lets them send it elsewhere.
TEST_P(SharedFile, WithAPasswordIsRefusedWithoutRepeatingIt)
{
    const QString file = WriteFile(QStringLiteral("[database]\npassword=s3cr3t-value\n"),
                                   QFileDevice::ReadOwner | QFileDevice::WriteOwner | GetParam());
    environment_.insert(QStringLiteral("KWZ_DB_PASSWORD"), QStringLiteral("from-env"));

    const auto error = ErrorOf(Input({}, file));

    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->contains(file));
    EXPECT_FALSE(error->contains(QStringLiteral("s3cr3t-value")));
}

INSTANTIATE_TEST_SUITE_P(Permissions, SharedFile,
                         ::testing::Values(QFileDevice::ReadGroup, QFileDevice::ReadOther, QFileDevice::WriteGroup,
                                           QFileDevice::WriteOther));

TEST_F(SettingsFixture, AFileOthersCanReadWithoutPasswordIsFine)
{
    const QString file =
        WriteFile(QStringLiteral("[client]\nbranch=04\n"),
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);

    EXPECT_EQ(LoadSettings(Input({}, file)).branch, "04");
}

// The file chooses the server that KWZ_DB_PASSWORD goes to: nobody else may change it or
// put another in its place, password or not.
struct WritableCase : NamedRow {
    QFileDevice::Permissions file;
    mode_t folder;  // 0: the private folder of the fixture
    bool refused;
};

class WritableByOthers : public SettingsFixture, public ::testing::WithParamInterface<WritableCase> {};

TEST_P(WritableByOthers, IsRefusedNamingTheFile)
{
    const WritableCase& c = GetParam();
    QString file = WriteFile(QStringLiteral("[database]\nurl=postgresql://kwz@db/kwz\n"), c.file);
    if (c.folder) {
        const QString folder = dir_.filePath(QStringLiteral("shared"));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.folder), 0);
        const QString moved = folder + QStringLiteral("/kwz-client.ini");
        ASSERT_TRUE(QFile::rename(file, moved));
        file = moved;
    }
    environment_.insert(QStringLiteral("KWZ_DB_PASSWORD"), QStringLiteral("s3cr3t-value"));

    const auto error = ErrorOf(Input({}, file));

    EXPECT_EQ(error.has_value(), c.refused) << error.value_or(QString()).toStdString();
    if (error) {
        EXPECT_TRUE(error->contains(file)) << error->toStdString();
        EXPECT_FALSE(error->contains(QStringLiteral("s3cr3t-value")));
    }
}

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

INSTANTIATE_TEST_SUITE_P(
    Files, WritableByOthers,
    ::testing::Values(WritableCase{"file writable by its group", kOwnerOnly | QFileDevice::WriteGroup, 0, true},
                      WritableCase{"file writable by all", kOwnerOnly | QFileDevice::WriteOther, 0, true},
                      WritableCase{"folder writable by its group", kOwnerOnly, 0770, true},
                      WritableCase{"folder writable by all", kOwnerOnly, 0777, true},
                      WritableCase{"folder writable by all, sticky", kOwnerOnly, 01777, false},
                      WritableCase{"private file in a private folder", kOwnerOnly, 0700, false}));

// Qt's reader carries a quoted value that does not close on its line over the following
// lines; the password line would become part of a value that messages echo.
struct RunawayCase : NamedRow {
    const char* content;
    int line;  // 0: the file is taken
};

class RunawayValue : public SettingsFixture, public ::testing::WithParamInterface<RunawayCase> {};

TEST_P(RunawayValue, IsRefusedBeforeAnythingIsEchoed)
{
    const QString file = WriteFile(QString::fromUtf8(GetParam().content));

    const auto error = ErrorOf(Input({}, file));

    if (GetParam().line == 0) {
        EXPECT_FALSE(error.has_value()) << error.value_or(QString()).toStdString();
        return;
    }
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->contains(QStringLiteral("s3cr3t-value"))) << error->toStdString();
    EXPECT_TRUE(error->contains(QStringLiteral("linha %1").arg(GetParam().line))) << error->toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Files, RunawayValue,
    ::testing::Values(
        RunawayCase{"open quote in a date",
                    "[client]\nprocessing-date=\"2026-01-31\n[database]\npassword=s3cr3t-value\n", 2},
        RunawayCase{"open quote in the address", "[database]\nurl=\"postgresql://kwz@db/kwz\npassword=s3cr3t-value\n",
                    2},
        RunawayCase{"backslash at the end of a line", "[client]\nbranch=01\\\n[database]\npassword=s3cr3t-value\n", 2},
        RunawayCase{"crlf lines, open quote", "[client]\r\nbranch=\"01\r\n[database]\r\npassword=s3cr3t-value\r\n", 2},
        RunawayCase{"closed quotes", "[client]\nbranch=\"01\"\n[database]\npassword=s3cr3t-value\n", 0},
        RunawayCase{"quote inside a comment", "[client]\nbranch=01 ; \"old\n[database]\npassword=s3cr3t-value\n", 0},
        RunawayCase{"escaped quote inside quotes", "[client]\nbranch=\"0\\\"1\"\n[database]\npassword=s3cr3t-value\n",
                    0}));

TEST_F(SettingsFixture, NoErrorShowsAValueOfTheDatabaseGroup)
{
    const QString file =
        WriteFile(QStringLiteral("[database]\nurl=/srv/kwz.sqlite\npassword=s3cr3t-value\nuser=kwz-operator\n"
                                 "[client]\nprocessing-date=kwz-operator s3cr3t-value\n"));

    const auto error = ErrorOf(Input({}, file));

    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->contains(QStringLiteral("s3cr3t-value"))) << error->toStdString();
    EXPECT_FALSE(error->contains(QStringLiteral("kwz-operator"))) << error->toStdString();
    EXPECT_TRUE(error->contains(file)) << error->toStdString();
}

}  // namespace
