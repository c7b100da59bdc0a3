/*
 * Runs the client's start-up steps one after another without opening a window and prints a line
 * for each result. RunSelfCheck collects the secrets first, because the one Lines object that all
 * checks write to masks them and keeps the failure flag that becomes the exit code. A failed check
 * does not end the run: the next ones still follow, and when the connection fails, the lines that
 * depend on it are written as not checked. If the settings are refused, the database and mail
 * checks are left out, while definitions and modules are still examined.
 */
#include "SelfCheck.h"

#include "CommandLine.h"
#include "MailDelivery.h"
#include "DemoDatabase.h"
#include "InstallLayout.h"
#include "PackageLoader.h"
#include "Settings.h"

#include "data/DataModule.h"
#include "report/ReportCatalog.h"
#include "runtime/HostLibrary.h"
#include "toolkit/Exceptions.h"
#include "toolkit/Forms.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <map>
#include <memory>

#include <cerrno>
#include <cstring>

#include <dlfcn.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Writes the result lines. A single Fail marks the whole run as failed, and no later Ok takes that
// back.
class Lines {
public:
    Lines(std::FILE* out, QStringList secrets) : out_(out), secrets_(std::move(secrets)) {}
    void Ok(const QString& what) { Write(what + QStringLiteral(": ok")); }
    void Fail(const QString& what, const QString& why)
    {
        failed_ = true;
        Write(what + QStringLiteral(": ") + why);
    }
    bool Failed() const { return failed_; }

private:
    // Secrets are masked before the white space is simplified, since a password with two spaces in
    // a row would no longer match afterwards. Empty secrets are skipped, because replacing an
    // empty text would put asterisks between all characters. Simplifying also joins a driver's
    // message of several lines into one, so that each result stays on one line.
    void Write(QString line)
    {
        // No line holds the password nor a value of the [database] groups but the address.
        for (const QString& secret : secrets_)
            if (!secret.isEmpty())
                line.replace(secret, QStringLiteral("********"));
        line = line.simplified();
        std::fprintf(out_, "%s\n", line.toLocal8Bit().constData());
        // Flushed at once, so that the lines so far are seen even when the next check waits long
        // or crashes.
        std::fflush(out_);
    }
    std::FILE* out_;
    QStringList secrets_;
    bool failed_ = false;
};

QString ProgramVersion()
{
    return QStringLiteral(KWZ_VERSION);
}

// The version a loaded module says it was built as; the reason when it does not hold.
QString ModuleVersionProblem(void* handle, const char* name, QString* version)
{
    // The symbol's address is taken as the text itself, so a module must export its version as a
    // character array, not as a pointer to one.
    const auto* symbol = handle ? static_cast<const char*>(dlsym(handle, name)) : nullptr;
    if (!symbol)
        return QStringLiteral("o módulo não diz a sua versão (de outra instalação?)");
    *version = QString::fromLatin1(symbol);
    // The texts must be equal to the letter. version is already filled in by then, so the caller's
    // line shows it for a mismatch too.
    if (*version != ProgramVersion())
        return QStringLiteral("versão %1, mas o programa é a %2").arg(*version, ProgramVersion());
    return {};
}

void CheckModules(Lines& lines, const QString& packageFile, const ClientSettings* settings)
{
    const QString folder = HostLibraryFolder();
    {
        const QString file = QDir(folder).absoluteFilePath(QStringLiteral("libhost.so"));
        // RTLD_NOLOAD gives a handle only when this very file is already in the process. A program
        // running with a libhost.so from another folder therefore fails here instead of loading a
        // second one.
        void* handle = dlopen(QFile::encodeName(file).constData(), RTLD_LAZY | RTLD_NOLOAD);
        QString version;
        const QString problem =
            handle ? ModuleVersionProblem(handle, "kwz_host_version", &version) : QString::fromLocal8Bit(dlerror());
        const QString what = QStringLiteral("módulo libhost.so %1 (%2)").arg(version, file);
        problem.isEmpty() ? lines.Ok(what) : lines.Fail(what, problem);
        // Gives back only the reference taken above; the library stays loaded for the program.
        if (handle)
            dlclose(handle);
    }
    {
        // Loaded only for the first print or workbook; opened and closed here.
        const QString file = QDir(folder).absoluteFilePath(QStringLiteral("host-report-devices.so"));
        // RTLD_NOW brings out a missing library or symbol now, not at the user's first print.
        void* handle = dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
        QString version;
        QString problem = handle ? ModuleVersionProblem(handle, "kwz_report_devices_version", &version)
                                 : QString::fromLocal8Bit(dlerror());
        // Looked up only when the version holds, so the line reports the first problem found.
        if (handle && problem.isEmpty() && !dlsym(handle, "kwzReportDevices"))
            problem = QStringLiteral("falta a entrada kwzReportDevices");
        const QString what = QStringLiteral("módulo host-report-devices.so %1 (%2)").arg(version, file);
        problem.isEmpty() ? lines.Ok(what) : lines.Fail(what, problem);
        if (handle)
            dlclose(handle);
    }
    {
        // Uses the client's own loader, so the check also covers the package's entries, its screen
        // table and its Initialize.
        PackageLoader loader;
        QString error;
        const QString file = packageFile.isEmpty() ? PackageLoader::DefaultModuleFile() : packageFile;
        if (const LoadedPackage* package = loader.Load(file, &error)) {
            QString version;
            const QString problem = ModuleVersionProblem(package->handle, "kwz_package_version", &version);
            // ScreenCode reads text inside the module, so the line has to be built before
            // UnloadAll.
            const QString what =
                QStringLiteral("módulo %1 %2 (%3, %4)")
                    .arg(QFileInfo(file).fileName(), version, package->ScreenCode(), file);
            problem.isEmpty() ? lines.Ok(what) : lines.Fail(what, problem);
        } else {
            lines.Fail(QStringLiteral("módulo %1").arg(file), error);
        }
        loader.UnloadAll(true);
    }
    // Without accepted settings nobody knows which driver is needed, and no line is written.
    if (settings) {
        const QString driver = [&] {
            const QString url = settings->database;
            if (settings->demo || url.isEmpty())
                return QStringLiteral("QSQLITE");
            // An address that cannot be read gives an empty driver name and no line here;
            // CheckDatabase has already reported it.
            try {
                switch (DatabaseSettings::FromUrl(url).engine) {
                case DatabaseSettings::Engine::Sqlite: return QStringLiteral("QSQLITE");
                case DatabaseSettings::Engine::PostgreSql: return QStringLiteral("QPSQL");
                case DatabaseSettings::Engine::Firebird: return QStringLiteral("QIBASE");
                }
            } catch (const Exception&) {
            }
            return QString();
        }();
        if (!driver.isEmpty()) {
            const QString what = QStringLiteral("driver %1 do Qt %2").arg(driver, QString::fromLatin1(qVersion()));
            // Qt's driver names differ from the endings of the Debian packages, so the advice
            // translates them: QPSQL leads to libqt6sql6-psql.
            QSqlDatabase::isDriverAvailable(driver)
                ? lines.Ok(what)
                : lines.Fail(what, QStringLiteral("não está instalado (libqt6sql6-%1)")
                                       .arg(driver == QLatin1String("QPSQL")    ? QStringLiteral("psql")
                                            : driver == QLatin1String("QIBASE") ? QStringLiteral("ibase")
                                                                                 : QStringLiteral("sqlite")));
        }
    }
}

// Every definition along the search path, as the screen finds them: a file name of an earlier
// folder stands in for the same name further on.
void CheckDefinitions(Lines& lines)
{
    std::map<QString, QStringList> byCode;  // code (upper case): "title (file)"
    QStringList broken;
    const QStringList folders = ReportCatalog::SearchPath();
    // Fills broken as well, so it must run before the tests below. Upper-case keys bring codes
    // that differ only in case together, and the map prints them in order of code.
    for (const ReportDefinition& def : ReportCatalog::All(&broken))
        byCode[def.code.toUpper()].append(QStringLiteral("\"%1\" (%2)").arg(def.title, def.file));
    // When all files found are broken, this line is left out: each has its own failure line
    // further down.
    if (byCode.empty() && broken.isEmpty())
        lines.Fail(QStringLiteral("definições de relatório"),
                   QStringLiteral("nenhuma em %1").arg(folders.join(QStringLiteral(", "))));
    // Two files with the same code both get a line, which makes the duplicate visible.
    for (const auto& [code, found] : byCode)
        for (const QString& one : found)
            lines.Ok(QStringLiteral("definição %1 %2").arg(code, one));
    // A broken file fails the whole check even though the client would start without it.
    for (const QString& fault : broken)
        lines.Fail(QStringLiteral("definição com defeito"), fault + QStringLiteral(" (ignorada pelo cliente)"));
}

// Why a TCP connection to host:port does not open within `ms`; empty when it opens.
QString TcpUnanswered(const QString& host, int port, int ms)
{
    // The address family is left open, so IPv4 and IPv6 addresses of the host are both tried.
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (const int rc = ::getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(), &hints, &found);
        rc != 0)
        return QString::fromLocal8Bit(gai_strerror(rc));
    // Stays as the answer when no socket could be made for any of the addresses.
    QString why = QStringLiteral("sem endereço");
    for (addrinfo* a = found; a; a = a->ai_next) {
        // Non-blocking, so that connect returns at once with EINPROGRESS and poll can limit the
        // wait, which ms sets for each address.
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        int error = 0;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            error = errno;
            if (error == EINPROGRESS) {
                pollfd p{fd, POLLOUT, 0};
                // A socket turns writable both when the connection opens and when it fails.
                // SO_ERROR tells which: 0 for open, ECONNREFUSED for a closed port.
                if (::poll(&p, 1, ms) == 1) {
                    socklen_t size = sizeof error;
                    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
                } else {
                    // Reached when the time ran out, and also when poll itself failed.
                    error = ETIMEDOUT;
                }
            }
        }
        ::close(fd);
        // One address that answers is enough; the remaining ones are not tried.
        if (error == 0) {
            ::freeaddrinfo(found);
            return {};
        }
        // Overwritten in each round, so the caller learns the reason of the last address.
        why = QString::fromLocal8Bit(strerror(error));
    }
    ::freeaddrinfo(found);
    return why;
}

// Says where the password came from and puts asterisks in its place. The order follows
// ResolvePassword: with both a variable and a file entry, the variable is named, since its value
// is the one used.
QString PasswordSource(const ClientSettings& settings, const QProcessEnvironment& environment,
                       DatabaseSettings::Engine engine)
{
    // Having no password need not be a mistake with PostgreSQL, because libpq looks in places of
    // its own.
    if (settings.password.isEmpty())
        return engine == DatabaseSettings::Engine::PostgreSql
                   ? QStringLiteral("nenhuma (o libpq pode achá-la em PGPASSWORD ou ~/.pgpass)")
                   : QStringLiteral("nenhuma");
    if (!environment.value(QStringLiteral("KWZ_DB_PASSWORD")).isEmpty())
        return QStringLiteral("******** (KWZ_DB_PASSWORD)");
    return QStringLiteral("******** (arquivo de configuração)");
}

// The database named, its connection and the data module's checks at connect, one line each.
void CheckDatabase(Lines& lines, const ClientSettings& settings, const QProcessEnvironment& environment)
{
    const QString notChecked = QStringLiteral("não verificado (sem conexão)");
    const QStringList later{QStringLiteral("usuário"), QStringLiteral("escrita recusada")};
    QString location = settings.database;
    // Without an address and without the demo there is nothing to connect to, so the check ends
    // with this one failure.
    if (location.isEmpty() && !settings.demo) {
        lines.Fail(QStringLiteral("base de dados"),
                   QStringLiteral("nenhuma indicada: o cliente só abriria a base de demonstração numa janela "
                                  "([database] url no arquivo de configuração, ou --database)"));
        return;
    }
    if (location.isEmpty()) {
        location = DemoDatabase::DefaultFile();
        // A demo file that does not exist yet counts as ok, and the check does not create it.
        if (!QFileInfo::exists(location)) {
            lines.Ok(QStringLiteral("base de dados: a de demonstração (--demo), criada no primeiro uso em %1")
                         .arg(location));
            return;
        }
    }
    DatabaseSettings db;
    try {
        db = DatabaseSettings::FromUrl(location);
    } catch (const Exception& e) {
        lines.Fail(QStringLiteral("base de dados"), e.Message().ToQString());
        return;
    }
    // The password is set apart from the address and must be there before the data module is made
    // from db.
    db.password = settings.password;
    const bool server = db.engine != DatabaseSettings::Engine::Sqlite;
    lines.Ok(QStringLiteral("base de dados: %1%2")
                 .arg(db.Describe(), server ? QStringLiteral(", senha ") + PasswordSource(settings, environment, db.engine)
                                            : QString()));

    TDtmDBGeral module(db);
    QElapsedTimer clock;
    // Started before the port test, so the seconds shown include it for Firebird.
    clock.start();
    QString refusal;
    // Firebird's client waits for a host that drops packets as long as its firebird.conf says
    // (180 s by default); the check asks the port first, within PostgreSQL's 5 s.
    const QString unanswered =
        db.engine == DatabaseSettings::Engine::Firebird ? TcpUnanswered(db.host, db.port, 5000) : QString();
    // The lines that need a connection are still written, as failures, so a reader sees what was
    // not tested.
    if (!unanswered.isEmpty()) {
        lines.Fail(QStringLiteral("conexão (%1 s)").arg(clock.elapsed() / 1000.0, 0, 'f', 2),
                   QStringLiteral("o servidor %1:%2 não responde: %3").arg(db.host).arg(db.port).arg(unanswered));
        lines.Fail(QStringLiteral("usuário"), notChecked);
        lines.Fail(QStringLiteral("escrita recusada"), notChecked);
        return;
    }
    // A refusal is kept and not reported yet: Connect can also throw after the connection has
    // opened, and only the checks read below tell how far it came.
    try {
        module.Connect();
    } catch (const Exception& e) {
        refusal = e.Message().ToQString();
    }
    const QString seconds = QStringLiteral("%1 s").arg(clock.elapsed() / 1000.0, 0, 'f', 2);
    const TDtmDBGeral::ConnectChecks& checks = module.LastConnectChecks();
    // Never opened: refusal holds the reason, and nothing after this point can be asked.
    if (!checks.opened) {
        lines.Fail(QStringLiteral("conexão (%1)").arg(seconds), refusal);
        lines.Fail(QStringLiteral("usuário"), notChecked);
        lines.Fail(QStringLiteral("escrita recusada"), notChecked);
        if (db.engine == DatabaseSettings::Engine::PostgreSql)
            lines.Fail(QStringLiteral("pooler"), notChecked);
        return;
    }
    QSqlDatabase connection;
    // Left invalid when Connect threw, which makes the queries below skip themselves.
    if (refusal.isEmpty())
        connection = module.Database();
    QString tls;
    if (connection.isValid() && db.engine == DatabaseSettings::Engine::PostgreSql) {
        QSqlQuery q(connection);
        // Asks for the row of this session's own server process. If the query fails, tls stays
        // empty and the line says nothing about encryption.
        if (q.exec(QStringLiteral("SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()")) && q.next())
            tls = q.value(0).toBool() ? QStringLiteral(", com TLS") : QStringLiteral(", sem TLS");
    }
    // Finds the place for a refusal that came after the read-only check had passed. SQLite and
    // Firebird have no later line for it, so it goes on the connection line; PostgreSQL shows it
    // on the pooler line when pooling was not checked. A refusal before that point appears under
    // "escrita recusada".
    const bool fileRefused = checks.readOnly && !refusal.isEmpty() && db.engine != DatabaseSettings::Engine::PostgreSql;
    if (fileRefused)
        lines.Fail(QStringLiteral("conexão (%1)").arg(seconds), refusal);
    else
        lines.Ok(QStringLiteral("conexão: %1%2 (%3)").arg(module.PositionText(), tls, seconds));

    // As which user: the server's own answer.
    QString user;
    if (connection.isValid()) {
        QSqlQuery q(connection);
        // Firebird accepts no SELECT without FROM, so it reads from RDB$DATABASE, its system table
        // of one row.
        const QString sql = db.engine == DatabaseSettings::Engine::Firebird
                                ? QStringLiteral("SELECT CURRENT_USER FROM RDB$DATABASE")
                                : QStringLiteral("SELECT current_user");
        if (db.engine != DatabaseSettings::Engine::Sqlite && q.exec(sql) && q.next())
            user = q.value(0).toString().trimmed();
        q.finish();
    }
    // The server's answer comes first, then the user named in the address, marked as such. That
    // second case occurs when the connection opened but was refused afterwards.
    if (db.engine == DatabaseSettings::Engine::Sqlite)
        lines.Ok(QStringLiteral("usuário: nenhum (SQLite: o arquivo é aberto só para leitura)"));
    else if (!user.isEmpty())
        lines.Ok(QStringLiteral("usuário: %1").arg(user));
    else if (!db.user.isEmpty())
        lines.Ok(QStringLiteral("usuário: %1 (o do endereço)").arg(db.user));
    else
        lines.Fail(QStringLiteral("usuário"), notChecked);
    // What the server lets this user do to the other desks' sessions (docs/servers.md).
    if (db.engine == DatabaseSettings::Engine::PostgreSql && checks.readOnly) {
        // An empty text means that the user cannot end other sessions; otherwise the text goes
        // into the message after "o usuário".
        if (checks.endsOthers.isEmpty())
            lines.Ok(QStringLiteral("sessões dos outros: o usuário não pode encerrá-las"));
        else
            lines.Fail(QStringLiteral("sessões dos outros"),
                       QStringLiteral("o usuário %1 e pode encerrar as sessões dos outros usuários; use um usuário "
                                      "só de leitura sem esse direito (db/load.sh)")
                           .arg(checks.endsOthers));
    }

    // refusal carries the reason here, since a connection that failed to open has already returned
    // above.
    if (!checks.readOnly) {
        lines.Fail(QStringLiteral("escrita recusada"), refusal);
    } else {
        switch (db.engine) {
        case DatabaseSettings::Engine::Sqlite:
            lines.Ok(QStringLiteral("escrita recusada: o arquivo é aberto só para leitura"));
            break;
        case DatabaseSettings::Engine::PostgreSql:
            lines.Ok(QStringLiteral("escrita recusada: as transações da sessão são só de leitura"));
            break;
        case DatabaseSettings::Engine::Firebird:
            lines.Ok(QStringLiteral("escrita recusada: o usuário não tem direito além de SELECT e não é dono de nada"));
            break;
        }
    }
    if (db.engine == DatabaseSettings::Engine::PostgreSql) {
        // Pooling may be unchecked for two reasons: after a passed read-only check the refusal
        // explains it, otherwise the run stopped earlier and the refusal already stands on the
        // line above.
        if (!checks.poolingChecked)
            lines.Fail(QStringLiteral("pooler"), checks.readOnly ? refusal : notChecked);
        else if (checks.pooler)
            lines.Ok(QStringLiteral("pooler: em pooling de sessão (cada sessão do cliente tem a sua no servidor)"));
        else
            lines.Ok(QStringLiteral("pooler: nenhum (o servidor respondeu direto)"));
    }
}

// The [mail] server of --mail-to, when the settings have one: its greeting, TLS and login, with
// nothing sent.
void CheckMail(Lines& lines, const ClientSettings& settings)
{
    const MailSettings& mail = settings.mail;
    // No mail server in the settings is a normal case and gets no line.
    if (!mail.Configured())
        return;
    const QString what = QStringLiteral("e-mail: %1:%2 (%3%4)")
                             .arg(mail.host)
                             .arg(mail.port > 0 ? QString::number(mail.port) : QStringLiteral("padrão"))
                             .arg(mail.security,
                                  mail.user.isEmpty() ? QStringLiteral(", sem login")
                                                      : QStringLiteral(", usuário %1").arg(mail.user));
    // Faults in the settings themselves are reported before any connection is tried.
    if (const QString problem = CheckMailSettings(mail); !problem.isEmpty()) {
        lines.Fail(what, problem);
        return;
    }
    const MailOutcome outcome = CheckMailServer(mail);
    // sent stands for a completed check here, although no message goes out.
    if (outcome.sent)
        lines.Ok(what);
    else
        lines.Fail(what, outcome.error);
}

}  // namespace

// Returns 0 when every line was ok and 1 after any failure.
int RunSelfCheck(const QStringList& arguments, std::FILE* out)
{
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QStringList secrets;
    // Taken before the settings are loaded: if they are refused, this is the only secret known,
    // and the refusal's text must be masked too.
    if (!environment.value(QStringLiteral("KWZ_DB_PASSWORD")).isEmpty())
        secrets << environment.value(QStringLiteral("KWZ_DB_PASSWORD"));
    std::unique_ptr<ClientSettings> settings;
    QString refusal;
    const QString userFile = DefaultSettingsFile();
    const QStringList systemFiles = SystemSettingsFiles(environment);
    try {
        settings = std::make_unique<ClientSettings>(LoadSettings(
            {arguments, userFile, environment, QDate::currentDate(), QString(), systemFiles}));
        // Adds the secrets that the settings files brought along.
        secrets << settings->secrets;
    } catch (const SettingsError& e) {
        refusal = e.Message();
    }
    // Made only now because Lines keeps its own list: a secret added later would not be masked.
    Lines lines(out, secrets);
    lines.Ok(QStringLiteral("programa: kwz-client %1 (%2)").arg(ProgramVersion(), QCoreApplication::applicationFilePath()));

    // Must exist before the secrets are handed to Application, and before CheckModules loads a
    // package, whose unloading searches Application's forms.
    TApplication kwz;
    for (const QString& secret : secrets)
        Application->AddSecret(secret);
    if (!settings) {
        lines.Fail(QStringLiteral("configuração"), refusal);
        // The database gets a line as well, so that its absence is not taken for a success.
        lines.Fail(QStringLiteral("base de dados"), QStringLiteral("não verificada (a configuração foi recusada)"));
    } else {
        // Running without any settings file is allowed; the line lists where one was looked for.
        if (settings->settingsFiles.isEmpty())
            lines.Ok(QStringLiteral("configuração: nenhum arquivo (procurados: %1)")
                         .arg((systemFiles + QStringList{userFile}).join(QStringLiteral(", "))));
        // A system file named with the settings option counts as the user's, so being in
        // systemFiles is not enough.
        for (const QString& file : settings->settingsFiles)
            lines.Ok(QStringLiteral("configuração: %1 (%2)")
                         .arg(file, systemFiles.contains(file) && !HasOption(arguments, SettingsFile)
                                        ? QStringLiteral("do sistema")
                                        : QStringLiteral("do usuário")));
        CheckDatabase(lines, *settings, environment);
        CheckMail(lines, *settings);
    }
    // A folder from the settings takes the place of the usual search path. With refused settings
    // the usual path is used, so the definitions can still be checked.
    if (settings && !settings->reportsFolder.isEmpty())
        ReportCatalog::SetFolder(settings->reportsFolder);
    else
        ReportCatalog::SetSearchPath(InstallLayout::ReportSearchPath(), InstallLayout::UserReportsFolder());
    CheckDefinitions(lines);
    // Refused settings are passed as null, which leaves out the driver line, and the default
    // package is loaded.
    CheckModules(lines, settings ? settings->packageFile : QString(), settings.get());
    return lines.Failed() ? 1 : 0;
}
