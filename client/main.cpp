// kwz-client: the MDI client that loads the report-screen packages.
//
// Exit codes: 0 a normal end, or a scenario whose checks all passed; 1 a scenario with a
// failed check or a step that could not run; 2 the client could not start (settings,
// database, package in scenario mode) or --make-db failed. --run-report has its own
// (HeadlessReport.h).

#include "CommandLine.h"
#include "DemoDatabase.h"
#include "HeadlessReport.h"
#include "InstallLayout.h"
#include "MainWindow.h"
#include "Translations.h"
#include "PackageLoader.h"
#include "Password.h"
#include "LogSink.h"
#include "SelfCheck.h"
#include "Settings.h"
#include "SqlScript.h"
#include "StartupError.h"
#include "scenario/ScenarioRunner.h"

#include "inhouse/Consiste.h"
#include "data/DataModule.h"
#include "toolkit/Exceptions.h"
#include "toolkit/Forms.h"
#include "toolkit/Log.h"
#include "report/ReportCatalog.h"

#include <QApplication>
#include <QIcon>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

constexpr int kExitStartFailure = 2;

QStringList ArgumentsOf(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

// A window needs a display server: without one Qt would abort the process. A platform named
// on the command line or in QT_QPA_PLATFORM is taken as it is.
bool HasNoDisplay(const QStringList& arguments)
{
    return !HasOption(arguments, QtPlatform) && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
           qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// --make-db OUT --sql A --sql B: a fresh SQLite file from SQL files, for tests and CI,
// which then need no sqlite3 program. Needs no display.
int MakeDatabase(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption out(QStringLiteral("make-db"), QString(), QStringLiteral("arquivo"));
    const QCommandLineOption sql(QStringLiteral("sql"), QString(), QStringLiteral("arquivo"));
    parser.addOption(out);
    parser.addOption(sql);
    if (!parser.parse(app.arguments()) || parser.values(sql).isEmpty() || !parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "kwz-client: %s\nuso: kwz-client --make-db ARQUIVO.sqlite --sql A.sql [--sql B.sql ...]\n",
                     qPrintable(parser.errorText()));
        return kExitStartFailure;
    }
    try {
        std::vector<SqlSource> sources;
        for (const QString& file : parser.values(sql))
            sources.push_back(ReadSqlFile(file));
        BuildSqliteDatabase(parser.value(out), sources);
    } catch (const SqlScriptError& e) {
        std::fprintf(stderr, "kwz-client: %s\n", qPrintable(e.Message()));
        return kExitStartFailure;
    }
    return 0;
}

// Qt warns without XDG_RUNTIME_DIR; CI and containers often have none.
std::unique_ptr<QTemporaryDir> EnsureRuntimeDir()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return nullptr;
    auto dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/kwz-client-runtime-XXXXXX"));
    if (!dir->isValid())
        return nullptr;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir->path()));
    return dir;
}

// The database the settings name, or the embedded demo database made on first use (and
// made again when damaged, which *notice then says for the status line).
DatabaseSettings ChooseDatabase(const ClientSettings& settings, QString* notice)
{
    QString location = settings.database;
    if (location.isEmpty()) {
        const DemoDatabase::Ready demo = DemoDatabase::Ensure(
            DemoDatabase::DefaultFile(),
            {QStringLiteral(":/db/schema-sqlite.sql"), QStringLiteral(":/db/demo-sqlite.sql")},
            settings.processingDate);
        location = demo.file;
        *notice = demo.notice;
    }
    DatabaseSettings db = DatabaseSettings::FromUrl(location);
    db.password = settings.password;
    return db;
}

// Why a start that is not interactive has no database: nothing named one, and the demo is
// never taken for a database that went missing.
QString NoDatabaseMessage(const ClientSettings& settings)
{
    return QStringLiteral("Nenhuma base de dados indicada. Indique-a com --database ARQUIVO-OU-URL ou com "
                          "[database] url no arquivo de configuração (%1); --demo usa a base de demonstração.")
        .arg(settings.settingsFiles.isEmpty() ? DefaultSettingsFile() : settings.settingsFiles.join(QStringLiteral(", ")));
}

QtMessageHandler g_defaultMessages = nullptr;

void QuietPlatformMessages(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type != QtFatalMsg && text.startsWith(QLatin1String("This plugin does not support")))
        return;
    if (g_defaultMessages)
        g_defaultMessages(type, context, text);
}

}  // namespace

int main(int argc, char** argv)
{
    // Before anything reads the password.
    RefuseCoreDumps();
    // The command line is read before the Qt application exists, so that --help, --version
    // and a refused option need no display.
    const QStringList arguments = ArgumentsOf(argc, argv);
    const CommandLineCheck check = CheckCommandLine(arguments);
    switch (check.outcome) {
    case CommandLineCheck::Refused:
        std::fprintf(stderr, "kwz-client: %s\n", check.message.toLocal8Bit().constData());
        return kExitStartFailure;
    case CommandLineCheck::ShowHelp:
    case CommandLineCheck::ShowHelpAll:
        std::fputs(HelpText(check.outcome == CommandLineCheck::ShowHelpAll).toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLineCheck::ShowVersion:
        std::printf("%s\n", VersionText().toLocal8Bit().constData());
        return 0;
    case CommandLineCheck::Run:
        break;
    }
    if (HasOption(arguments, MakeDb))
        return MakeDatabase(argc, argv);
    if (HasOption(arguments, SelfCheck)) {
        // Never a window: the offscreen platform unless one is asked for, and none of its
        // remarks on standard error.
        if (!HasOption(arguments, QtPlatform))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        g_defaultMessages = qInstallMessageHandler(QuietPlatformMessages);
        LogSink::Install({});
        const auto runtime = EnsureRuntimeDir();
        QApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("kwz-client"));
        InstallQtTranslations(app);
        return RunSelfCheck(QCoreApplication::arguments(), stdout);
    }
    const auto runtimeDir = EnsureRuntimeDir();
    // A report run from a script needs no display: it runs on the offscreen platform unless
    // a platform is asked for.
    const bool headless = HasOption(arguments, RunReport);
    if (headless && !HasOption(arguments, QtPlatform))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!headless && HasNoDisplay(arguments)) {
        std::fputs("kwz-client: não há tela gráfica (DISPLAY e WAYLAND_DISPLAY vazias); sem janela, use "
                   "--run-report (kwz-client --help).\n",
                   stderr);
        return kExitStartFailure;
    }
    // Standard error of a run from a script holds its messages only, not the platform's
    // remarks on what a window without a screen cannot do.
    if (headless)
        g_defaultMessages = qInstallMessageHandler(QuietPlatformMessages);
    // A window's lines also go to a file a person can read later; a run from a script or a
    // scenario keeps its standard error to its own messages and warnings.
    const bool interactive = !headless && !HasOption(arguments, Scenario);
    LogSink::Install({interactive, interactive ? LogSink::DefaultFile() : QString()});
    QApplication qapp(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kwz-client"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KWZ_VERSION));
    // The desktop entry's id: Wayland's app id, and how a desktop matches the window to its
    // menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("br.com.kwz.client"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/br.com.kwz.client.png")));
    InstallQtTranslations(qapp);
    // Scenario runs are unattended: nobody would answer a message box.
    const bool unattended = HasOption(arguments, Scenario) || headless;

    ClientSettings settings;
    try {
        const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The snapshot holds the password now; the process's environment no longer does.
        ForgetPasswordEnvironment();
        settings = LoadSettings({QCoreApplication::arguments(), DefaultSettingsFile(), environment,
                                 QDate::currentDate(), QString(),
                                 SystemSettingsFiles(environment)});
    } catch (const SettingsError& e) {
        ReportStartupError(e.Message(), !unattended);
        return kExitStartFailure;
    }

    TApplication kwz;
    Application->AddSecret(settings.password);
    LogSink::AddSecret(settings.password);
    for (const QString& secret : settings.secrets) {
        Application->AddSecret(secret);
        LogSink::AddSecret(secret);
    }
    qCInfo(lcClient).noquote() << QStringLiteral("kwz-client %1; configuração: %2")
                                      .arg(VersionText().section(' ', 1),
                                           settings.settingsFiles.isEmpty() ? QStringLiteral("nenhum arquivo")
                                                                            : settings.settingsFiles.join(QStringLiteral(", ")));
    Varnika::Configure(AnsiString::FromQString(settings.branch), settings.processingDate);
    TDtmDBGeral::SetReportTimeLimit(settings.reportTimeLimitSeconds);
    if (!settings.reportsFolder.isEmpty())
        ReportCatalog::SetFolder(settings.reportsFolder);
    else
        ReportCatalog::SetSearchPath(InstallLayout::ReportSearchPath(), InstallLayout::UserReportsFolder());

    // The demo database only on purpose, or for a window a person looks at, which then says so.
    const bool demo = settings.demo || settings.database.isEmpty();
    if (demo && !settings.demo && unattended) {
        ReportStartupError(NoDatabaseMessage(settings), false);
        return kExitStartFailure;
    }

    std::unique_ptr<TDtmDBGeral> dataModule;
    QString demoNotice;
    try {
        dataModule = std::make_unique<TDtmDBGeral>(ChooseDatabase(settings, &demoNotice));
        // The screens' form files name its connections (dtmDBGeral.adcGeral): the
        // application is where they find it.
        Application->AddDataModule(dataModule.get());
        dataModule->Connect();
    } catch (const Exception& e) {
        ReportStartupError(e.Message().ToQString(), !unattended);
        return kExitStartFailure;
    } catch (const SqlScriptError& e) {
        ReportStartupError(QStringLiteral("Não foi possível criar a base de demonstração: %1").arg(e.Message()),
                           !unattended);
        return kExitStartFailure;
    }

    MainWindow window({settings.branch, settings.processingDate, dataModule->PositionText(), demo});
    dataModule->OnPosition = [&window](const QString& position, const QString& news) {
        window.ShowDatabasePosition(position, news);
    };
    Application->SetMdiArea(window.MdiArea());
    window.ShowAtStart();
    if (!demoNotice.isEmpty()) {
        Application->ShowStatus(AnsiString::FromQString(demoNotice));
        // A run from a script has no status line to read.
        if (unattended)
            std::fprintf(stderr, "kwz-client: %s\n", qPrintable(demoNotice));
    }

    PackageLoader loader;
    const QString module = settings.packageFile.isEmpty() ? PackageLoader::DefaultModuleFile() : settings.packageFile;
    QString error;
    if (const LoadedPackage* package = loader.Load(module, &error)) {
        window.AddPackage(*package);
    } else {
        ReportStartupError(error, !unattended);
        if (unattended)
            return kExitStartFailure;
    }

    if (!settings.runReport.isEmpty()) {
        const int code = RunHeadlessReport(
            {settings.runReport, settings.filters, settings.definition, settings.outputFormat, settings.outputFile,
             settings.pdfa, settings.each, settings.mailTo, settings.mailSubject, settings.mail},
            loader, *dataModule);
        loader.UnloadAll(true);
        Application->SetMdiArea(nullptr);
        return code;
    }

    if (!settings.openCode.isEmpty()) {
        QTimer::singleShot(0, &window, [&] {
            if (const LoadedPackage* package = loader.FindByCode(settings.openCode))
                window.OpenPackage(*package);
            else
                Application->ShowErrorMessage(AnsiString::FromQString(
                    QStringLiteral("Nenhum pacote carregado abre a tela %1.").arg(settings.openCode)));
        });
    }

    std::unique_ptr<std::FILE, int (*)(std::FILE*)> timesFile(nullptr, &std::fclose);
    std::unique_ptr<ScenarioRunner> runner;
    if (!settings.scenarioFile.isEmpty()) {
        std::vector<ScenarioStep> steps;
        if (!ScenarioRunner::ReadFile(settings.scenarioFile, &steps, &error)) {
            ReportStartupError(error, false);
            return kExitStartFailure;
        }
        qapp.setQuitOnLastWindowClosed(false);
        ScenarioTiming timing;
        timing.repeatForMs = qint64(settings.repeatForSeconds) * 1000;
        timing.pauseMs = settings.pauseMs;
        if (settings.stepTimesFile == QLatin1String("-")) {
            timing.times = stdout;
        } else if (!settings.stepTimesFile.isEmpty()) {
            timesFile.reset(std::fopen(QFile::encodeName(settings.stepTimesFile).constData(), "w"));
            if (!timesFile) {
                ReportStartupError(QStringLiteral("Não foi possível gravar %1.").arg(settings.stepTimesFile), false);
                return kExitStartFailure;
            }
            timing.times = timesFile.get();
        }
        runner =
            std::make_unique<ScenarioRunner>(settings.scenarioFile, std::move(steps), loader, &window, *dataModule,
                                             stdout, timing);
        QObject::connect(runner.get(), &ScenarioRunner::Finished, &qapp,
                         [](int code) { QCoreApplication::exit(code); });
        runner->Start();
    }

    const int code = qapp.exec();
    loader.UnloadAll(unattended);
    Application->SetMdiArea(nullptr);
    return code;
}
