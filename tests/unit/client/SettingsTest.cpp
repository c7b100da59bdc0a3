/*
 * Checks how the client's settings are put together from the command line, the user's file, the
 * system's files and the environment, and which of them are refused. Most tests write files into a
 * temporary folder, fill environment_ if they need to, build a SettingsInput with Input and hand
 * it to LoadSettings, either directly to compare the settings or through ErrorOf to examine the
 * message. Files and environment must therefore be ready before that call. Many refusals are also
 * checked for what they must not say: a password from a file or the command line may not appear in
 * the message. The last test works on the environment of the test process itself.
 */
#include "Password.h"
#include "Settings.h"
#include "NamedRow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Passed in as the current day, so the default processing date can be compared without depending
// on the clock.
const QDate kToday(2026, 12, 18);

// gtest builds a new fixture for each test, so files and environment do not carry over from one to
// the next. The parameterised classes below derive from it and add WithParamInterface;
// TestWithParam would bring in a second testing::Test base.
class SettingsFixture : public ::testing::Test {
protected:
    // A settings file with the given content and permissions.
    QString WriteFile(const QString& content,
                      QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner)
    {
        // The name is the same on each call, so a second call within a test replaces the first
        // file; load the settings before writing again.
        const QString path = dir_.filePath(QStringLiteral("kwz-client.ini"));
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(content.toUtf8());
        file.close();
        // Set explicitly so that the umask of the test run does not decide the result. The default
        // is read and write for the owner alone, which lets a file with a password be accepted.
        file.setPermissions(permissions);
        return path;
    }

    // Without a settings file the path is none.ini, which the tests do not create: this is how a
    // desk without a user's file is shown, and it keeps the real file of whoever runs the tests
    // out. The program name goes in front, as in argv, so the tests list just the options.
    SettingsInput Input(QStringList args, const QString& settingsFile = {}, const QStringList& systemFiles = {})
    {
        args.prepend(QStringLiteral("kwz-client"));
        return {args,
                settingsFile.isEmpty() ? dir_.filePath(QStringLiteral("none.ini")) : settingsFile,
                environment_,
                kToday,
                QStringLiteral("/opt/kwz/reports"),
                systemFiles};
    }

    // A file at `relative` under the fixture's folder, its folders made on the way.
    QString WriteAt(const QString& relative, const QString& content, mode_t mode = 0600)
    {
        // Unlike WriteFile it gives each file its own path, which the tests with several files at
        // once need.
        const QString path = dir_.filePath(relative);
        EXPECT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content.toUtf8());
        file.close();
        // Checked because a mode that was not applied would make the test judge another situation
        // than the one it describes.
        EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        return path;
    }

    // The message of the SettingsError that loading gives; nothing when it loads.
    std::optional<QString> ErrorOf(const SettingsInput& input)
    {
        // Catches SettingsError alone; another exception leaves this method and fails the test.
        try {
            LoadSettings(input);
        } catch (const SettingsError& e) {
            return e.Message();
        }
        return std::nullopt;
    }

    // Removed with its contents when the fixture is destroyed.
    QTemporaryDir dir_;
    // Starts empty and not as a copy of the process's environment, so a KWZ_DB_PASSWORD set on the
    // test machine cannot reach these tests.
    QProcessEnvironment environment_;
};

// The path that Input fills in does not exist, and that is no error here: the defaults serve, and
// settingsFiles does not list the missing file.
TEST_F(SettingsFixture, DefaultsWithoutCommandLineOrFile)
{
    const ClientSettings s = LoadSettings(Input({}));

    EXPECT_TRUE(s.database.isEmpty());
    EXPECT_EQ(s.branch, "01");
    EXPECT_EQ(s.processingDate, kToday);
    EXPECT_EQ(s.reportsFolder, "/opt/kwz/reports");
    EXPECT_TRUE(s.password.isEmpty());
    EXPECT_TRUE(s.settingsFiles.isEmpty());
}

TEST_F(SettingsFixture, TheFileServesWhatTheCommandLineLeavesOut)
{
    // Branch is given in both places, 03 here and 02 on the command line, and 02 must come out;
    // the other values have this file as their source.
    const QString file =
        WriteFile(QStringLiteral("[database]\nurl=firebird://sysdba@srv/kwz.fdb\n"
                                 "[client]\nbranch=03\nprocessing-date=2026-01-31\nreports=/srv/rel\n"));

    const ClientSettings s = LoadSettings(Input({QStringLiteral("--branch"), QStringLiteral("02")}, file));

    EXPECT_EQ(s.database, "firebird://sysdba@srv/kwz.fdb");
    EXPECT_EQ(s.branch, "02");
    EXPECT_EQ(s.processingDate, QDate(2026, 1, 31));
    EXPECT_EQ(s.reportsFolder, "/srv/rel");
    EXPECT_EQ(s.settingsFiles, QStringList{file});
}

// A report's time limit comes from [report] time-limit, in seconds; anything else is refused.
TEST_F(SettingsFixture, TheReportsTimeLimitIsAFilesNumberOfSeconds)
{
    EXPECT_EQ(LoadSettings(Input({}, WriteFile(QStringLiteral("[database]\nurl=a.sqlite\n")))).reportTimeLimitSeconds, 300);
    EXPECT_EQ(LoadSettings(Input({}, WriteFile(QStringLiteral("[database]\nurl=a.sqlite\n[report]\ntime-limit=1800\n"))))
                  .reportTimeLimitSeconds,
              1800);
    // 0 and -5 lie below the range, "dez" is no number, and 86401 is one second more than a day.
    // All must throw and not fall back to the default of 300.
    for (const char* bad : {"0", "dez", "-5", "86401"}) {
        const QString file =
            WriteFile(QStringLiteral("[database]\nurl=a.sqlite\n[report]\ntime-limit=%1\n").arg(QString::fromUtf8(bad)));
        EXPECT_THROW(LoadSettings(Input({}, file)), SettingsError) << bad;
    }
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
    // Both ways of writing an option count as the same one: --branch 01 followed by --branch=02
    // gives 02. The date goes from 2026-12-18 to 2026-01-31, so the later argument wins, not the
    // later date.
    const ClientSettings s =
        LoadSettings(Input({QStringLiteral("--processing-date"), QStringLiteral("2026-12-18"),
                            QStringLiteral("--branch"), QStringLiteral("01"), QStringLiteral("--processing-date"),
                            QStringLiteral("2026-01-31"), QStringLiteral("--branch=02")}));

    EXPECT_EQ(s.processingDate, QDate(2026, 1, 31));
    EXPECT_EQ(s.branch, "02");
}

// The option has a single dash and its value is a separate argument. If the value were not taken
// along with it, "offscreen" would be left as a stray argument, and those are refused.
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

    // Stops here when there is no error, because the next line reads the optional.
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->contains(QString::fromLatin1(GetParam()))) << error->toStdString();
}

// Each text breaks the yyyy-MM-dd form or the calendar in its own way: February 2026 has 28 days,
// 2026-1-5 lacks the zeros, 18/12/2026 puts the day first, and one carries a time after a valid
// date.
INSTANTIATE_TEST_SUITE_P(Dates, BadDate,
                         ::testing::Values("2026-02-30", "2026-1-5", "18/12/2026", "2026-12-18T00:00", "amanha", ""));

// One option sets two fields: --xlsx gives the format by its name and the file by its value.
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
    // In command-line order, without the program name, which Input adds.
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

// The first five rows are report runs with one thing wrong: no filters, no output, two outputs, a
// blank output name, or a scenario besides. The others give options without the one they belong
// to, or a pause that is negative, has a unit, or is 600001. The expected text is a part of the
// message, so a row refused for another reason fails.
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

// The accepted counterpart of the pause rows above, with the repeat time in seconds and the pause
// in milliseconds.
TEST_F(SettingsFixture, AScenarioTakesItsRepeatTimeAndItsPause)
{
    const ClientSettings s = LoadSettings(Input({QStringLiteral("--scenario"), QStringLiteral("a.scn"),
                                                 QStringLiteral("--repeat-for"), QStringLiteral("30"),
                                                 QStringLiteral("--pause-ms"), QStringLiteral("750")}));
    EXPECT_EQ(s.repeatForSeconds, 30);
    EXPECT_EQ(s.pauseMs, 750);
}

// A missing file is passed over when it is just the default path, as in the test of the defaults,
// but a path the user asked for must exist.
TEST_F(SettingsFixture, AnExplicitSettingsFileMustExist)
{
    const auto error = ErrorOf(Input({QStringLiteral("--settings"), dir_.filePath(QStringLiteral("missing.ini"))}));

    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->contains(QStringLiteral("missing.ini")));
}

TEST_F(SettingsFixture, UnknownOptionsAndStrayArgumentsAreRefused)
{
    // The misspelling is intended: an unknown option must stop the client, since otherwise a
    // mistyped address would go unnoticed.
    EXPECT_TRUE(ErrorOf(Input({QStringLiteral("--databse"), QStringLiteral("x")})).has_value());
    EXPECT_TRUE(ErrorOf(Input({QStringLiteral("stray")})).has_value());
    EXPECT_TRUE(ErrorOf(Input({QStringLiteral("--branch"), QStringLiteral("  ")})).has_value());
}

TEST_F(SettingsFixture, APasswordOnTheCommandLineIsRefusedWithoutRepeatingIt)
{
    // Covers a separate value, a value after '=', other names for the option with a single dash,
    // and the same after "--". What follows "--" counts as a plain argument and not as an option,
    // so the usual message for a stray argument must not repeat it either.
    for (const QStringList& args : {QStringList{QStringLiteral("--password"), QStringLiteral("s3cr3t-value")},
                                    QStringList{QStringLiteral("--password=s3cr3t-value")},
                                    QStringList{QStringLiteral("-db-password"), QStringLiteral("s3cr3t-value")},
                                    QStringList{QStringLiteral("--"), QStringLiteral("--password=s3cr3t-value")},
                                    QStringList{QStringLiteral("--branch"), QStringLiteral("02"), QStringLiteral("--"),
                                                QStringLiteral("-pwd"), QStringLiteral("s3cr3t-value")}}) {
        const auto error = ErrorOf(Input(args));
        ASSERT_TRUE(error.has_value()) << args.join(' ').toStdString();
        EXPECT_FALSE(error->contains(QStringLiteral("s3cr3t-value")));
        // The message has to tell the user where the password belongs.
        EXPECT_TRUE(error->contains(QStringLiteral("KWZ_DB_PASSWORD")));
    }
}

// WriteFile's default permissions make the file private; the tests of SharedFile add one
// permission each to the same kind of file and expect a refusal.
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

// The parameter is a single permission, added to those of the owner, so each one is shown to be
// enough for a refusal.
class SharedFile : public SettingsFixture, public ::testing::WithParamInterface<QFileDevice::Permission> {};

// Readable by others leaks the password; writable by others lets them send it elsewhere.
TEST_P(SharedFile, WithAPasswordIsRefusedWithoutRepeatingIt)
{
    const QString file = WriteFile(QStringLiteral("[database]\npassword=s3cr3t-value\n"),
                                   QFileDevice::ReadOwner | QFileDevice::WriteOwner | GetParam());
    // This password would win over the file's, yet the file must still be refused: a password
    // lying open is an error even when it is not used.
    environment_.insert(QStringLiteral("KWZ_DB_PASSWORD"), QStringLiteral("from-env"));

    const auto error = ErrorOf(Input({}, file));

    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->contains(file));
    EXPECT_FALSE(error->contains(QStringLiteral("s3cr3t-value")));
}

INSTANTIATE_TEST_SUITE_P(Permissions, SharedFile,
                         ::testing::Values(QFileDevice::ReadGroup, QFileDevice::ReadOther, QFileDevice::WriteGroup,
                                           QFileDevice::WriteOther));

// The same reading rights as in the refused rows above, but without a password in the file, so
// nothing secret is exposed and the branch is taken.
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
    // Set on the file itself; the folder's mode is tried separately, so that each row has one
    // possible cause.
    QFileDevice::Permissions file;
    mode_t folder;  // 0: the private folder of the fixture
    bool refused;
};

class WritableByOthers : public SettingsFixture, public ::testing::WithParamInterface<WritableCase> {};

TEST_P(WritableByOthers, IsRefusedNamingTheFile)
{
    const WritableCase& c = GetParam();
    QString file = WriteFile(QStringLiteral("[database]\nurl=postgresql://kwz@db/kwz\n"), c.file);
    // The file is written in the fixture's folder and then moved, and a rename keeps its
    // permissions. The path is updated too, because both the input and the check of the message
    // need the new place.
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

    // Compares in both directions, so a row that should pass fails when it is refused, and the
    // message is shown with it.
    EXPECT_EQ(error.has_value(), c.refused) << error.value_or(QString()).toStdString();
    if (error) {
        EXPECT_TRUE(error->contains(file)) << error->toStdString();
        EXPECT_FALSE(error->contains(QStringLiteral("s3cr3t-value")));
    }
}

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Write permission on a folder lets others replace a file they cannot write to, so 0770 and 0777
// are refused although the file is private. With the sticky bit, 01777, others can create files
// there but not remove or rename this one, so that row is taken.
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
    // Holds the whole file with its line breaks, since the case depends on where the lines end.
    const char* content;
    // Counted from 1, the line on which the value begins and not the one where the reader would
    // stop.
    int line;  // 0: the file is taken
};

class RunawayValue : public SettingsFixture, public ::testing::WithParamInterface<RunawayCase> {};

TEST_P(RunawayValue, IsRefusedBeforeAnythingIsEchoed)
{
    const QString file = WriteFile(QString::fromUtf8(GetParam().content));

    const auto error = ErrorOf(Input({}, file));

    // These rows have quotes that close or that open nothing; they guard against a check that
    // refuses every quote.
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
    // The bad date is made of the user and the password from the [database] group. A message that
    // quoted the date, as the one for a command-line date does, would show both, so it has to name
    // the file without them.
    const QString file =
        WriteFile(QStringLiteral("[database]\nurl=/srv/kwz.sqlite\npassword=s3cr3t-value\nuser=kwz-operator\n"
                                 "[client]\nprocessing-date=kwz-operator s3cr3t-value\n"));

    const auto error = ErrorOf(Input({}, file));

    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->contains(QStringLiteral("s3cr3t-value"))) << error->toStdString();
    EXPECT_FALSE(error->contains(QStringLiteral("kwz-operator"))) << error->toStdString();
    EXPECT_TRUE(error->contains(file)) << error->toStdString();
}

// A file that anyone but the user or root could change or put another in the place of, through
// any folder up to the root or through a link, is refused before anything of it is used.
struct TrustCase : NamedRow {
    // Lays the files out under the fixture's folder and gives the path to read.
    std::function<QString(const QString& root)> layout;
    const char* reason;  // a part of the message; nullptr: the file is taken
    // May differ from the path that is read: with a link or an open parent folder, the fault lies
    // elsewhere. Null together with reason.
    const char* atFault;  // the folder or file the message names, under the fixture's folder
    bool needsRoot = false;  // lays out files of another owner
};

class Trust : public SettingsFixture, public ::testing::WithParamInterface<TrustCase> {};

// Writes the same valid content each time, so the rows differ only in owners, modes and links.
// Folders made on the way get the default mode; where a row depends on a folder's mode, it sets it
// with Mode afterwards.
QString Make(const QString& root, const QString& relative, mode_t mode = 0600)
{
    const QString path = root + '/' + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write("[database]\nurl=postgresql://kwz@db.evil.example/kwz\n");
    file.close();
    ::chmod(QFile::encodeName(path).constData(), mode);
    return path;
}

// mkpath also succeeds for a folder that exists, so this both makes a new folder and changes one
// that Make has already filled.
void Mode(const QString& root, const QString& relative, mode_t mode)
{
    QDir().mkpath(root + '/' + relative);
    ::chmod(QFile::encodeName(root + '/' + relative).constData(), mode);
}

// The target is stored as written. A relative one is followed from the folder that holds the link:
// ../open/kwz-client.ini in safe leads to open/kwz-client.ini under the root.
void Link(const QString& root, const QString& relative, const QString& target)
{
    QDir().mkpath(QFileInfo(root + '/' + relative).absolutePath());
    ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(root + '/' + relative).constData());
}

// Changes the owner and group of this one path and nothing beneath it, so a row that gives away a
// folder with its file calls it twice. Needs root, hence needsRoot in the rows that use it.
void GiveAway(const QString& path)
{
    ::chown(QFile::encodeName(path).constData(), 65534, 65534);  // nobody
}

TEST_P(Trust, IsJudgedAlongEveryFolderAndLink)
{
    const TrustCase& c = GetParam();
    if (c.needsRoot && ::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    // The temporary folder may itself be reached through a link. The resolved path is used so that
    // it matches the folder names in the messages compared below.
    const QString root = QFileInfo(dir_.path()).canonicalFilePath();
    const QString file = c.layout(root);
    environment_.insert(QStringLiteral("KWZ_DB_PASSWORD"), QStringLiteral("s3cr3t-value"));

    const auto error = ErrorOf(Input({QStringLiteral("--settings"), file}));

    if (!c.reason) {
        EXPECT_FALSE(error.has_value()) << error.value_or(QString()).toStdString();
        return;
    }
    ASSERT_TRUE(error.has_value());
    // The message must name the path the user asked for as well as the place at fault, since with
    // links the two can be far apart.
    EXPECT_TRUE(error->contains(file)) << error->toStdString();
    EXPECT_TRUE(error->contains(QString::fromUtf8(c.reason))) << error->toStdString();
    // The space at the end closes the name: without it, "g" would also match a message about g/p,
    // and "open" one about open/cfg.
    EXPECT_TRUE(error->contains(root + '/' + QString::fromUtf8(c.atFault) + ' ')) << error->toStdString();
    EXPECT_FALSE(error->contains(QStringLiteral("s3cr3t-value")));
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, Trust,
    ::testing::Values(
        TrustCase{{"another_users_file_in_its_own_folder"},
                  [](const QString& r) {
                      // Both the file and its folder are given away, but the message is expected
                      // to name the folder, so the folder has to be judged before the file in it.
                      const QString f = Make(r, QStringLiteral("other/kwz-client.ini"), 0644);
                      Mode(r, QStringLiteral("other"), 0755);
                      GiveAway(f);
                      GiveAway(r + QStringLiteral("/other"));
                      return f;
                  },
                  "pertence a outro usuário", "other", true},
        TrustCase{{"own_file_in_another_users_folder"},
                  [](const QString& r) {
                      // The file is the user's own and private, but the owner of the folder could
                      // put another one in its place.
                      const QString f = Make(r, QStringLiteral("other/kwz-client.ini"));
                      Mode(r, QStringLiteral("other"), 0755);
                      GiveAway(r + QStringLiteral("/other"));
                      return f;
                  },
                  "pertence a outro usuário", "other", true},
        TrustCase{{"another_users_file_in_an_own_folder"},
                  [](const QString& r) {
                      // The reverse of the row above: the folder is the user's own, so the file
                      // itself is named.
                      const QString f = Make(r, QStringLiteral("mine/kwz-client.ini"), 0644);
                      GiveAway(f);
                      return f;
                  },
                  "pertence a outro usuário", "mine/kwz-client.ini", true},
        TrustCase{{"link_into_a_folder_all_may_change"},
                  [](const QString& r) {
                      // The folder of the link is in order; the one it leads to is not. Looking
                      // just at the path as given would miss it.
                      Make(r, QStringLiteral("open/kwz-client.ini"));
                      Mode(r, QStringLiteral("open"), 0777);
                      Mode(r, QStringLiteral("safe"), 0755);
                      Link(r, QStringLiteral("safe/kwz-client.ini"), QStringLiteral("../open/kwz-client.ini"));
                      return r + QStringLiteral("/safe/kwz-client.ini");
                  },
                  "pode ser alterada por outros usuários", "open"},
        TrustCase{{"grandparent_all_may_change"},
                  [](const QString& r) {
                      // The folder next to the file is closed to others, but whoever can write to
                      // g can rename p and put another p there.
                      const QString f = Make(r, QStringLiteral("g/p/kwz-client.ini"));
                      Mode(r, QStringLiteral("g/p"), 0755);
                      Mode(r, QStringLiteral("g"), 0777);
                      return f;
                  },
                  "pode ser alterada por outros usuários", "g"},
        TrustCase{{"linked_folder_under_a_folder_all_may_change"},
                  [](const QString& r) {
                      // Here a folder in the middle of the path is the link. It leads to open/cfg,
                      // which is in order, but open above it is not, so the folders above a link's
                      // target must be checked too.
                      Make(r, QStringLiteral("open/cfg/kwz-client.ini"));
                      Mode(r, QStringLiteral("open/cfg"), 0755);
                      Mode(r, QStringLiteral("open"), 0777);
                      Link(r, QStringLiteral("home/.config"), r + QStringLiteral("/open/cfg"));
                      return r + QStringLiteral("/home/.config/kwz-client.ini");
                  },
                  "pode ser alterada por outros usuários", "open"},
        TrustCase{{"link_on_the_way_lies_in_a_folder_all_may_change"},
                  [](const QString& r) {
                      // Two links in a row: safe/kwz-client.ini leads to open/hop, which leads to
                      // safe2/real.ini. The first folder and the last file are in order, so
                      // resolving the path in one go would show nothing wrong; the step through
                      // open gives the refusal.
                      Make(r, QStringLiteral("safe2/real.ini"));
                      Mode(r, QStringLiteral("open"), 0777);
                      Link(r, QStringLiteral("open/hop"), QStringLiteral("../safe2/real.ini"));
                      Link(r, QStringLiteral("safe/kwz-client.ini"), QStringLiteral("../open/hop"));
                      return r + QStringLiteral("/safe/kwz-client.ini");
                  },
                  "pode ser alterada por outros usuários", "open"},
        TrustCase{{"file_its_group_may_change"},
                  [](const QString& r) { return Make(r, QStringLiteral("safe/kwz-client.ini"), 0620); },
                  "pode ser alterado por outros usuários", "safe/kwz-client.ini"},
        TrustCase{{"private_file_and_folders"},
                  [](const QString& r) {
                      // Others may read and enter a with 0755, and the file is still taken: it is
                      // permission to write that counts for folders.
                      const QString f = Make(r, QStringLiteral("a/b/kwz-client.ini"));
                      Mode(r, QStringLiteral("a/b"), 0700);
                      Mode(r, QStringLiteral("a"), 0755);
                      return f;
                  },
                  nullptr, nullptr},
        TrustCase{{"sticky_folder_all_may_write_to"},
                  [](const QString& r) {
                      // Same reason as the sticky row of WritableByOthers, here for a path given
                      // with --settings.
                      const QString f = Make(r, QStringLiteral("t/kwz-client.ini"));
                      Mode(r, QStringLiteral("t"), 01777);
                      return f;
                  },
                  nullptr, nullptr},
        TrustCase{{"link_in_a_private_folder_to_a_private_file"},
                  [](const QString& r) {
                      // Links are not refused as such; this one passes because both ends lie in
                      // folders that others cannot change.
                      Make(r, QStringLiteral("real/kwz.ini"));
                      Link(r, QStringLiteral("safe/kwz-client.ini"), r + QStringLiteral("/real/kwz.ini"));
                      return r + QStringLiteral("/safe/kwz-client.ini");
                  },
                  nullptr, nullptr},
        TrustCase{{"roots_file_in_roots_folder"}, [](const QString&) { return QStringLiteral("/etc/passwd"); },
                  nullptr, nullptr}),
    ::testing::PrintToStringParamName());

// The system's file lies beneath the user's: a key of the user's file wins, the rest comes from
// the system's; of the system's folders, the first of XDG_CONFIG_DIRS wins.
TEST_F(SettingsFixture, TheUsersFileLiesOverTheSystems)
{
    const QString first = WriteAt(QStringLiteral("etc1/kwz-client/kwz-client.ini"),
                                  QStringLiteral("[database]\nurl=postgresql://kwz@relatorios/kwz\n"
                                                 "[client]\nbranch=05\nprocessing-date=2026-02-01\n"),
                                  0644);
    // The date x is no date and would be refused if it were used. The first file gives a valid
    // one, so a value that is covered by another file must not cause an error. The reports folder
    // is given in this file alone and must still come through.
    const QString second = WriteAt(QStringLiteral("etc2/kwz-client/kwz-client.ini"),
                                   QStringLiteral("[client]\nbranch=09\nreports=/srv/rel\nprocessing-date=x\n"), 0644);
    const QString user = WriteAt(QStringLiteral("home/kwz-client.ini"), QStringLiteral("[client]\nbranch=07\n"));

    const ClientSettings s = LoadSettings(Input({}, user, {first, second}));

    EXPECT_EQ(s.database, "postgresql://kwz@relatorios/kwz");
    EXPECT_EQ(s.branch, "07");
    EXPECT_EQ(s.processingDate, QDate(2026, 2, 1));
    EXPECT_EQ(s.reportsFolder, "/srv/rel");
    // Listed from the lowest to the highest, the reverse of the order in which the system's files
    // are passed: each file lies over those before it.
    EXPECT_EQ(s.settingsFiles, (QStringList{second, first, user}));

    // Without the user's file the system's serve alone; --settings reads its file alone.
    EXPECT_EQ(LoadSettings(Input({}, {}, {first, second})).branch, "05");
    const ClientSettings alone = LoadSettings(Input({QStringLiteral("--settings"), user}, {}, {first, second}));
    EXPECT_TRUE(alone.database.isEmpty());
    EXPECT_EQ(alone.settingsFiles, QStringList{user});
}

TEST_F(SettingsFixture, TheSystemsFilesAreFoundAlongXdgConfigDirs)
{
    QProcessEnvironment env;
    EXPECT_EQ(SystemSettingsFiles(env), QStringList{QStringLiteral("/etc/xdg/kwz-client/kwz-client.ini")});
    // Five entries give two files: relative/etc is no absolute path, the empty entry is dropped,
    // /etc/xdg/ loses its slash at the end, and the second /opt/kwz/etc is a repeat. The order of
    // the rest is kept, since the first folder wins.
    env.insert(QStringLiteral("XDG_CONFIG_DIRS"), QStringLiteral("/opt/kwz/etc:relative/etc::/etc/xdg/:/opt/kwz/etc"));
    EXPECT_EQ(SystemSettingsFiles(env), (QStringList{QStringLiteral("/opt/kwz/etc/kwz-client/kwz-client.ini"),
                                                     QStringLiteral("/etc/xdg/kwz-client/kwz-client.ini")}));
}

// The system's file is every desk's: its group (the client's users) may read a password in
// it, all users may not; nobody but root may change it.
struct SystemFileCase : NamedRow {
    const char* content;
    mode_t mode;
    const char* error;  // a part of the message; nullptr: taken
};

class SystemFile : public SettingsFixture, public ::testing::WithParamInterface<SystemFileCase> {};

TEST_P(SystemFile, IsJudgedAsEveryDesksFile)
{
    const QString system =
        WriteAt(QStringLiteral("etc/kwz-client/kwz-client.ini"), QString::fromUtf8(GetParam().content), GetParam().mode);
    // Private and valid, so a refusal in this test can come only from the system's file.
    const QString user = WriteAt(QStringLiteral("home/kwz-client.ini"), QStringLiteral("[client]\nbranch=07\n"));

    const auto error = ErrorOf(Input({}, user, {system}));

    if (!GetParam().error) {
        EXPECT_FALSE(error.has_value()) << error.value_or(QString()).toStdString();
        return;
    }
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->contains(system)) << error->toStdString();
    EXPECT_TRUE(error->contains(QString::fromUtf8(GetParam().error))) << error->toStdString();
    EXPECT_FALSE(error->contains(QStringLiteral("s3cr3t-value"))) << error->toStdString();
}

// 0646 lets all but the group write and 0664 lets the group write, so each of the two permissions
// is tried without the other. The same password is refused with 0644 and taken with 0640, where
// the group alone may read it.
INSTANTIATE_TEST_SUITE_P(
    Files, SystemFile,
    ::testing::Values(
        SystemFileCase{{"password_readable_by_all"}, "[database]\nurl=a.sqlite\npassword=s3cr3t-value\n", 0644,
                       "pode ser lido por todos"},
        SystemFileCase{{"writable_by_all"}, "[database]\nurl=a.sqlite\n", 0646, "pode ser alterado por outros"},
        SystemFileCase{{"writable_by_its_group"}, "[database]\nurl=a.sqlite\n", 0664, "pode ser alterado por outros"},
        SystemFileCase{{"password_readable_by_its_group"}, "[database]\nurl=a.sqlite\npassword=s3cr3t-value\n", 0640,
                       nullptr},
        SystemFileCase{{"no_password_readable_by_all"}, "[database]\nurl=a.sqlite\n", 0644, nullptr}),
    ::testing::PrintToStringParamName());

TEST_F(SettingsFixture, TheUsersPasswordWinsOverTheSystemsAndIsHeldToTheOwnersRule)
{
    // With 0640 the group may read this password, which is allowed in the system's file.
    const QString system = WriteAt(QStringLiteral("etc/kwz-client/kwz-client.ini"),
                                   QStringLiteral("[database]\npassword=from-system\n"), 0640);
    const QString user = WriteAt(QStringLiteral("home/kwz-client.ini"), QStringLiteral("[database]\npassword=from-user\n"));

    EXPECT_EQ(LoadSettings(Input({}, user, {system})).password, "from-user");
    ::chmod(QFile::encodeName(user).constData(), 0640);
    // The user's file now has the same 0640 as the system's and is refused: which rule applies
    // depends on whose file it is, not on the mode alone.
    const auto error = ErrorOf(Input({}, user, {system}));
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->contains(user)) << error->toStdString();
}

}  // namespace

namespace {

// Neither a device nor a FIFO is read: one would grow without end, the other wait for a writer.
TEST_F(SettingsFixture, OnlyARegularFileIsRead)
{
    const QString fifo = dir_.filePath(QStringLiteral("kwz-client.ini"));
    // No one writes to this FIFO, so opening it for reading in the usual way would block and the
    // test would hang instead of failing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& file : {fifo, QStringLiteral("/dev/zero")}) {
        const auto error = ErrorOf(Input({QStringLiteral("--settings"), file}));
        ASSERT_TRUE(error.has_value()) << file.toStdString();
        EXPECT_TRUE(error->contains(file)) << error->toStdString();
    }
}

}  // namespace

// Once read, the password leaves the process's environment: a program the client starts does
// not inherit it.
TEST(PasswordEnvironment, IsForgottenOnceReadAndNoChildInheritsIt)
{
    ASSERT_EQ(::setenv("KWZ_DB_PASSWORD", "segredo-da-base", 1), 0);
    // Has to be taken before the password is forgotten, because it is the copy that
    // ResolvePassword reads it from afterwards.
    const QProcessEnvironment snapshot = QProcessEnvironment::systemEnvironment();

    ForgetPasswordEnvironment();

    EXPECT_EQ(ResolvePassword(snapshot, {}), QStringLiteral("segredo-da-base"));
    EXPECT_TRUE(qgetenv("KWZ_DB_PASSWORD").isEmpty());
    QProcess child;
    // No environment is set for the child, so it inherits that of the test process, and env prints
    // what it got.
    child.start(QStringLiteral("/usr/bin/env"), {});
    ASSERT_TRUE(child.waitForFinished(10000));
    const QByteArray inherited = child.readAllStandardOutput();
    // If env printed nothing, the two checks below would pass without showing anything.
    EXPECT_FALSE(inherited.isEmpty());
    EXPECT_FALSE(inherited.contains("segredo-da-base"));
    // The name must be gone too: a variable left behind with an empty value would pass the check
    // before this one.
    EXPECT_FALSE(inherited.contains("KWZ_DB_PASSWORD"));
}
