#include "data/DataModule.h"
#include "data/Reader.h"
#include "data/DriverHandle.h"
#include "data/HeldConnections.h"
#include "data/PgAddress.h"
#include "data/PoolingProbe.h"
#include "data/ReadOnlyGuard.h"
#include "data/SqliteFile.h"
#include "formfile/ClassRegistry.h"
#include "toolkit/Exceptions.h"
#include "toolkit/Forms.h"
#include "toolkit/Log.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTime>
#include <QUrl>

#include <chrono>

#include <libpq-fe.h>

namespace {
constexpr int kConnectTimeoutSeconds = 5;
QVariant ScalarOf(QSqlDatabase& db, const QString& sql, QString* error);

qint64 NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

namespace {

[[noreturn]] void BadUrl(const QString& shown, const QString& why)
{
    throw Exception(
        AnsiString::FromQString(QStringLiteral("Endereço de base de dados inválido: %1 (%2).").arg(shown, why)));
}

// The URL as a message may show it: the user's part without anything after a ':' in it.
QString WithoutPassword(const QString& text)
{
    const qsizetype scheme = text.indexOf(QStringLiteral("://"));
    if (scheme < 0)
        return text;
    const qsizetype from = scheme + 3;
    qsizetype stop = text.indexOf('/', from);
    if (stop < 0)
        stop = text.size();
    const qsizetype at = text.lastIndexOf('@', stop - 1);
    if (at < from)
        return text;
    const qsizetype colon = text.indexOf(':', from);
    if (colon < 0 || colon > at)
        return text;
    return text.left(colon) + text.mid(at);
}

}  // namespace

DatabaseSettings DatabaseSettings::FromUrl(const QString& text)
{
    DatabaseSettings s;
    if (!text.contains(QStringLiteral("://"))) {
        if (IsPgKeywordAddress(text))
            return PgSettingsFrom(text);
        s.engine = Engine::Sqlite;
        s.path = text;
        return s;
    }
    const QString shown = WithoutPassword(text);
    if (shown != text)
        throw Exception(AnsiString::FromQString(
            QStringLiteral("A senha não pode fazer parte do endereço da base de dados %1; use KWZ_DB_PASSWORD.")
                .arg(shown)));
    const QString scheme = text.left(text.indexOf(QStringLiteral("://"))).toLower();
    if (scheme == "postgresql" || scheme == "postgres")
        return PgSettingsFrom(text);
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        BadUrl(shown, url.errorString());
    if (scheme == "sqlite") {
        s.engine = Engine::Sqlite;
        s.path = url.path();
        return s;
    }
    if (scheme == "firebird") {
        s.engine = Engine::Firebird;
        s.path = url.path();
        // firebird://host/db.fdb names a file in the server's default place; //abs for absolute.
        if (s.path.startsWith("//"))
            s.path = s.path.mid(1);
        else if (s.path.startsWith('/') && !s.path.mid(1).contains('/'))
            s.path = s.path.mid(1);
        s.port = url.port(3050);
    } else {
        throw Exception(AnsiString::FromQString(QStringLiteral("Tipo de base de dados desconhecido: %1").arg(scheme)));
    }
    s.host = url.host().isEmpty() ? QStringLiteral("localhost") : url.host();
    s.user = url.userName();
    return s;
}

namespace {

// A host of a PostgreSQL list as messages name it: its port only when the address gave one
// (or libpq said which), libpq's local default when it gave no host.
QString HostText(const DatabaseHost& h)
{
    const QString host = h.host.isEmpty() ? QStringLiteral("(padrão do libpq)") : h.host;
    return h.port ? QStringLiteral("%1:%2").arg(host).arg(h.port) : host;
}

}  // namespace

QString DatabaseSettings::ServiceText() const
{
    for (const auto& [key, value] : pgParameters)
        if (key == QLatin1String("service"))
            return QStringLiteral(" (serviço %1)").arg(value);
    return {};
}

QString DatabaseSettings::Describe() const
{
    switch (engine) {
    case Engine::Sqlite: return QStringLiteral("SQLite %1").arg(path);
    case Engine::PostgreSql: {
        if (hosts.size() <= 1)
            return DescribeHost({host, port});
        QStringList list;
        for (const DatabaseHost& h : hosts)
            list << HostText(h);
        return QStringLiteral("PostgreSQL %1@%2/%3%4").arg(user, list.join(','), database, ServiceText());
    }
    // Firebird's own notation, host/port:path, which isql and gbak take as they stand.
    case Engine::Firebird: return QStringLiteral("Firebird %1@%2/%3:%4").arg(user, host).arg(port).arg(path);
    }
    return {};
}

QString DatabaseSettings::EngineName() const
{
    switch (engine) {
    case Engine::PostgreSql: return QStringLiteral("postgresql");
    case Engine::Firebird: return QStringLiteral("firebird");
    case Engine::Sqlite: break;
    }
    return QStringLiteral("sqlite");
}

QString DatabaseSettings::DescribeHost(const DatabaseHost& h) const
{
    if (engine != Engine::PostgreSql)
        return Describe();
    return QStringLiteral("PostgreSQL %1@%2/%3%4").arg(user, HostText(h), database, ServiceText());
}

TDtmDBGeral::TDtmDBGeral(const DatabaseSettings& settings) : TDataModule(nullptr), settings_(settings)
{
    SetName("dtmDBGeral");
    adcGeral = new TConnectionComponent(this);
    adcGeral->SetName("adcGeral");
    dtbGeral = new TConnectionComponent(this);
    dtbGeral->SetName("dtbGeral");
    ibtGeral = new TConnectionComponent(this);
    ibtGeral->SetName("ibtGeral");
    connectionName_ = QStringLiteral("kwz-%1").arg(reinterpret_cast<quintptr>(this));
    reportName_ = connectionName_ + QStringLiteral("-report");
    if (Application)
        Application->AddSecret(settings.password);
}

TDtmDBGeral::~TDtmDBGeral()
{
    // Out of the application's list before anything of it goes: no form binds to it, and no
    // message shown meanwhile reaches it.
    if (Application)
        Application->RemoveDataModule(this);
    CloseReportConnection();
    DropConnection(connectionName_);
}

void TDtmDBGeral::DropConnection(const QString& name)
{
    if (!QSqlDatabase::contains(name))
        return;
    ForgetReadOnlyTransactions(name);
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        ForgetPreparedStatements(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

void TDtmDBGeral::Connect()
{
    OpenConnection();
}

void TDtmDBGeral::OpenConnection()
{
    // While the server could not be reached a moment ago, a use within the wait does not ask
    // it again (data/ConnectionFault.h).
    if (!fault_.MayTry(NowMs()))
        FailStillUnavailable();
    DropConnection(connectionName_);
    checks_ = {};
    QSqlDatabase db;
    switch (settings_.engine) {
    case DatabaseSettings::Engine::Sqlite: {
        if (!QFileInfo::exists(settings_.path))
            throw EDatabaseError(
                AnsiString::FromQString(QStringLiteral("Base de dados não encontrada: %1").arg(settings_.path)));
        const SqliteOpenMode mode = ChooseSqliteOpenMode(SqliteFileFactsOf(settings_.path));
        if (mode == SqliteOpenMode::Refused)
            Fail(db, SqliteRefusal(settings_.path));
        // Taken before the open: a file moved over the path in between is then noticed at the
        // next use (one reopen too many at worst), never missed.
        openedFile_ = FileIdentityOf(settings_.path);
        const SqliteOpenSettings open = SqliteOpenSettingsFor(settings_.path, mode);
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
        db.setDatabaseName(open.databaseName);
        db.setConnectOptions(open.connectOptions);
        break;
    }
    case DatabaseSettings::Engine::PostgreSql: {
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName_);
        // Everything but the password goes to libpq as the address gave it; libpq tries the
        // hosts of a list in turn and keeps the first that target_session_attrs accepts, each
        // within connect_timeout.
        db.setPassword(settings_.password);
        db.setConnectOptions(PgConnectOptions(settings_, kConnectTimeoutSeconds));
        break;
    }
    case DatabaseSettings::Engine::Firebird:
        db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), connectionName_);
        db.setHostName(settings_.host);
        db.setPort(settings_.port);
        db.setDatabaseName(settings_.path);
        db.setUserName(settings_.user);
        db.setPassword(settings_.password);
        // The connection talks UTF-8 whatever this says (Qt's driver sets its own character
        // set); the server converts from the database's WIN1252.
        db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
        break;
    }
    if (!db.open())
        Fail(db, db.lastError().text(), OpenFailure::Unreachable);
    try {
        GuardConnection(db);
    } catch (const Exception& e) {
        Fail(db, e.Message().ToQString(), OpenFailure::Unreachable);
    }
    checks_.opened = true;
    RefuseWritableSession(db);
    checks_.readOnly = true;
    RefuseUnreadableFile(db);
    if (settings_.engine == DatabaseSettings::Engine::PostgreSql)
        RefusePerTransactionPooling(db);
    checks_.poolingChecked = settings_.engine == DatabaseSettings::Engine::PostgreSql;
    reconnect_ = false;
    faultMessage_.clear();
    NotePosition(db, fault_.Cleared());
}

void TDtmDBGeral::NotePosition(QSqlDatabase& db, bool back)
{
    ReadingPosition now{{settings_.host, settings_.port}, false};
    if (settings_.engine == DatabaseSettings::Engine::PostgreSql) {
        // The host of the list that libpq reached, and what that server is.
        if (PGconn* conn = PgConnection(db)) {
            now.host.host = QString::fromUtf8(PQhost(conn));
            now.host.port = QString::fromUtf8(PQport(conn)).toInt();
            // What libpq took from its defaults (PGUSER, a service file) is named from now on.
            if (settings_.user.isEmpty())
                settings_.user = QString::fromUtf8(PQuser(conn));
            if (settings_.database.isEmpty())
                settings_.database = QString::fromUtf8(PQdb(conn));
        }
        QString error;
        now.standby = ScalarOf(db, QStringLiteral("SELECT pg_is_in_recovery()"), &error).toBool();
    }
    const bool moved = position_.has_value() && *position_ != now;
    const bool first = !position_.has_value();
    position_ = now;
    if (first && !back)
        qCInfo(lcData).noquote() << QStringLiteral("conectado a %1").arg(PositionText());
    else if (back)
        qCInfo(lcData).noquote() << QStringLiteral("a conexão voltou: %1").arg(PositionText());
    else if (moved)
        qCInfo(lcData).noquote() << QStringLiteral("a base de dados mudou: lendo agora de %1").arg(PositionText());
    if (!(first || moved || back) || !OnPosition)
        return;
    QString news;
    if (first && !back && !endsOthers_.isEmpty())
        news = QStringLiteral("Atenção: o usuário %1 %2 e pode encerrar as sessões dos outros usuários; o cliente "
                              "deve usar um usuário só de leitura sem esse direito (db/load.sh).")
                   .arg(settings_.user, endsOthers_);
    if (!news.isEmpty())
        qCWarning(lcData).noquote() << news;
    if (back && moved)
        news = QStringLiteral("A conexão com a base de dados voltou: lendo agora de %1.").arg(PositionText());
    else if (back)
        news = QStringLiteral("A conexão com a base de dados %1 voltou.").arg(PositionText());
    else if (moved)
        news = QStringLiteral("A base de dados mudou: lendo agora de %1.").arg(PositionText());
    OnPosition(PositionText(), news);
}

QString TDtmDBGeral::PositionText() const
{
    if (!position_ || settings_.engine != DatabaseSettings::Engine::PostgreSql)
        return settings_.Describe();
    return QStringLiteral("%1 (%2)").arg(settings_.DescribeHost(position_->host),
                                         position_->standby ? QStringLiteral("réplica") : QStringLiteral("primário"));
}

void TDtmDBGeral::Fail(QSqlDatabase& db, const QString& why, OpenFailure kind)
{
    ForgetReadOnlyTransactions(connectionName_);
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName_);
    reconnect_ = true;
    FailToOpen(why, kind);
}

QString TDtmDBGeral::Masked(QString text) const
{
    if (!settings_.password.isEmpty())
        text.replace(settings_.password, QStringLiteral("********"));
    return text;
}

void TDtmDBGeral::FailToOpen(const QString& why, OpenFailure kind)
{
    if (kind == OpenFailure::Unreachable) {
        if (!fault_.Active())
            faultSince_ = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
        fault_.OpenFailed(NowMs());
        NoteUnavailable();
        if (fault_.WasTold())
            FailStillUnavailable();
    }
    QString msg = Masked(QStringLiteral("Não foi possível abrir a base de dados %1: %2").arg(settings_.Describe(), why));
    // The server's words for a sign-in with no password ("fe_sendauth: no password supplied",
    // "Your user name and password are not defined") do not say where this client takes one.
    if (settings_.engine != DatabaseSettings::Engine::Sqlite && settings_.password.isEmpty() &&
        (why.contains(QLatin1String("no password supplied")) || why.contains(QLatin1String("password are not defined"))))
        msg += settings_.engine == DatabaseSettings::Engine::PostgreSql
                   ? QStringLiteral(" Nenhuma senha foi indicada: defina-a em KWZ_DB_PASSWORD, no ~/.pgpass ou na "
                                    "chave password da seção [database] de um arquivo de configuração legível só "
                                    "pelo dono.")
                   : QStringLiteral(" Nenhuma senha foi indicada: defina-a em KWZ_DB_PASSWORD ou na chave password "
                                    "da seção [database] de um arquivo de configuração legível só pelo dono.");
    qCWarning(lcData).noquote() << msg;
    if (kind == OpenFailure::Unreachable)
        faultMessage_ = msg;
    throw EDatabaseError(AnsiString::FromQString(msg));
}

QString TDtmDBGeral::StillUnavailableText() const
{
    // A clear error still: the use failed, and the user knows which database and that the
    // client goes on trying; what was typed stays where it was.
    return QStringLiteral("A conexão com a base de dados %1 continua indisponível (desde %2); o cliente tentará de "
                          "novo em instantes.")
        .arg(settings_.Describe(), faultSince_);
}

void TDtmDBGeral::FailStillUnavailable()
{
    // The engine's message of the fault again while the user has not seen it: the use that
    // met it kept it to itself.
    if (!fault_.WasTold() && !faultMessage_.isEmpty())
        throw EDatabaseError(AnsiString::FromQString(faultMessage_));
    throw EDatabaseError(AnsiString::FromQString(StillUnavailableText()));
}

void TDtmDBGeral::ErrorShown(const QString& shown)
{
    if (fault_.Active() && !faultMessage_.isEmpty() && Application &&
        shown.contains(Application->Scrub(faultMessage_)))
        fault_.Told();
}

void TDtmDBGeral::NoteUnavailable()
{
    if (OnPosition)
        OnPosition(QStringLiteral("sem conexão: %1").arg(settings_.Describe()),
                   QStringLiteral("Sem conexão com a base de dados %1 desde %2; nova tentativa em instantes.")
                       .arg(settings_.Describe(), faultSince_));
}

namespace {

// The first value of a one-row query; the error text in *error when it fails.
QVariant ScalarOf(QSqlDatabase& db, const QString& sql, QString* error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql) || !q.next()) {
        *error = q.lastError().isValid() ? q.lastError().text() : QStringLiteral("sem resposta a %1").arg(sql);
        return {};
    }
    return q.value(0);
}

// Why a Firebird user could change the database, or the empty text when it cannot. Grants
// to the user's role are not looked at: the client connects without a role.
QString FirebirdWriteRight(QSqlDatabase& db, QString* error)
{
    const QVariant owner =
        ScalarOf(db,
                 QStringLiteral("SELECT CASE"
                                " WHEN CURRENT_USER = 'SYSDBA' THEN 'SYSDBA'"
                                " WHEN CURRENT_ROLE = 'RDB$ADMIN' THEN 'RDB$ADMIN'"
                                " WHEN EXISTS (SELECT 1 FROM MON$DATABASE WHERE MON$OWNER = CURRENT_USER) THEN 'OWNER'"
                                " WHEN EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$OWNER_NAME = CURRENT_USER"
                                "              AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0) THEN 'TABLES'"
                                " ELSE '' END FROM RDB$DATABASE"),
                 error);
    if (!error->isEmpty())
        return {};
    const QString kind = owner.toString().trimmed();
    if (kind == QLatin1String("SYSDBA") || kind == QLatin1String("RDB$ADMIN"))
        return QStringLiteral("o usuário tem os direitos de administrador (%1)").arg(kind);
    if (kind == QLatin1String("OWNER"))
        return QStringLiteral("o usuário é o dono da base de dados");
    if (kind == QLatin1String("TABLES"))
        return QStringLiteral("o usuário é dono de tabelas da base de dados");
    // S is SELECT and R is REFERENCES; M (membership of a role) gives nothing without the
    // role. Every other grant lets the user change something: I, U, D on data, X runs a
    // procedure with its own rights, G moves a generator, C, L, O change the metadata.
    const QVariant grant =
        ScalarOf(db,
                 QStringLiteral("SELECT COALESCE(MAX(TRIM(RDB$PRIVILEGE) || ' ' || TRIM(RDB$RELATION_NAME)), '')"
                                "  FROM RDB$USER_PRIVILEGES"
                                " WHERE RDB$USER IN (CURRENT_USER, 'PUBLIC')"
                                "   AND RDB$PRIVILEGE NOT IN ('S', 'R', 'M')"),
                 error);
    if (!error->isEmpty())
        return {};
    const QString what = grant.toString().trimmed();
    if (!what.isEmpty())
        return QStringLiteral("o usuário (ou PUBLIC) tem o direito %1").arg(what);
    return {};
}

}  // namespace

void TDtmDBGeral::RefuseWritableSession(QSqlDatabase& db)
{
    QString error;
    switch (settings_.engine) {
    case DatabaseSettings::Engine::Sqlite: return;
    case DatabaseSettings::Engine::PostgreSql: {
        const QString value = ScalarOf(db, QStringLiteral("SHOW transaction_read_only"), &error).toString();
        if (!error.isEmpty())
            Fail(db, error, OpenFailure::Unreachable);
        if (value != QLatin1String("on"))
            Fail(db, QStringLiteral("a sessão não ficou só de leitura (default_transaction_read_only não foi "
                                    "aplicado; um pooler de conexões no caminho?)"));
        // What the server lets this user do to the other desks' sessions: said, not refused
        // (a site may run the client as a user of its own making).
        const QString ends =
            ScalarOf(db,
                     QStringLiteral("SELECT CASE WHEN (SELECT rolsuper FROM pg_roles WHERE rolname = current_user)"
                                    " THEN 'é superusuário'"
                                    " WHEN pg_has_role(current_user, 'pg_signal_backend', 'MEMBER')"
                                    " THEN 'é membro de pg_signal_backend'"
                                    " WHEN EXISTS (SELECT 1 FROM pg_proc WHERE proname = 'pg_terminate_backend'"
                                    " AND has_function_privilege(oid, 'EXECUTE'))"
                                    " THEN 'pode executar pg_terminate_backend' ELSE '' END"),
                     &error)
                .toString();
        endsOthers_ = error.isEmpty() ? ends : QString();
        checks_.endsOthers = endsOthers_;
        return;
    }
    case DatabaseSettings::Engine::Firebird: {
        const QString why = FirebirdWriteRight(db, &error);
        if (!error.isEmpty())
            Fail(db, error, OpenFailure::Unreachable);
        if (!why.isEmpty())
            Fail(db, QStringLiteral("%1, e o cliente só lê a base de dados com um usuário que só tem o direito "
                                    "SELECT (KWZ_LEITOR, criado por db/load.sh).")
                         .arg(why));
        return;
    }
    }
}

void TDtmDBGeral::RefuseUnreadableFile(QSqlDatabase& db)
{
    // SQLite reads nothing of the file when it opens it. Reading the schema here turns a file
    // that is not a database, or whose first pages are damaged, into a refusal that names
    // it, rather than a failure of whichever check runs first. Damage deeper in the file is
    // met, and reported, by the query that reads it: checking every page of a large file at
    // each connection would cost seconds. (The demo database, the client's own, is checked
    // whole and made again; see client/DemoDatabase.h.)
    if (settings_.engine != DatabaseSettings::Engine::Sqlite)
        return;
    QString error;
    ScalarOf(db, QStringLiteral("SELECT COUNT(*) FROM sqlite_schema"), &error);
    if (!error.isEmpty())
        Fail(db, QStringLiteral("o arquivo não é uma base SQLite legível (%1)").arg(error));
}

bool TDtmDBGeral::FileReplaced() const
{
    if (settings_.engine != DatabaseSettings::Engine::Sqlite || reconnect_ || !openedFile_ ||
        !QSqlDatabase::contains(connectionName_))
        return false;
    // A path that is gone leaves the open file as it is: there is nothing newer to read.
    const std::optional<FileIdentity> now = FileIdentityOf(settings_.path);
    return now && *now != *openedFile_;
}

void TDtmDBGeral::RefusePerTransactionPooling(QSqlDatabase& db)
{
    // Behind a pooler the probe needs a second session of this client's: the report
    // connection, opened now rather than at the first report, so that the probe costs no
    // connection of its own (in session pooling, each is a server connection). A report
    // connection still open may be read by a preview, whose result a statement of the probe
    // would cut off; the probe then opens a session of its own for a moment, as it does only
    // when the main connection alone was opened again.
    const bool reportOpen = QSqlDatabase::contains(reportName_) && QSqlDatabase::database(reportName_, false).isOpen();
    const QString ownName = connectionName_ + QStringLiteral("-probe");
    const PoolingProbeResult probe = ProbeTransactionPooling(db, [&](QString* error) {
        if (reportOpen) {
            QSqlDatabase own = QSqlDatabase::cloneDatabase(connectionName_, ownName);
            if (!own.open())
                *error = own.lastError().text();
            return own;
        }
        return OpenReportConnection(error) ? QSqlDatabase::database(reportName_, false) : QSqlDatabase();
    });
    DropConnection(ownName);
    checks_.pooler = probe.pooler;
    if (probe.perTransaction || (!reportOpen && !probe.error.isEmpty()))
        CloseReportConnection();
    if (!probe.error.isEmpty())
        Fail(db, probe.error, OpenFailure::Unreachable);
    if (probe.perTransaction)
        Fail(db, QStringLiteral("o endereço é de um pooler de conexões em modo de transação (as sessões do cliente não "
                                "ficam cada uma num processo do servidor), e uma lista ou uma visualização aberta "
                                "prenderia uma conexão do pool enquanto lê; use o pooling de sessão "
                                "(pool_mode = session)"));
}

QSqlDatabase TDtmDBGeral::Database()
{
    const bool replaced = FileReplaced();
    if (replaced || reconnect_ || !QSqlDatabase::contains(connectionName_))
        OpenConnection();
    QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
    if (!db.isOpen())
        OpenConnection();
    if (replaced) {
        // The report connection still reads the old file.
        reportReconnect_ = true;
        if (Application)
            Application->ShowStatus(AnsiString::FromQString(
                QStringLiteral("O arquivo da base de dados %1 foi substituído; a base foi aberta de novo.")
                    .arg(settings_.path)));
    }
    // Whoever asks for the connection means to run a statement: a list reading its rest
    // there lets go of it first.
    db = QSqlDatabase::database(connectionName_, false);
    FreeConnection(db);
    return db;
}

void TDtmDBGeral::CloseReportConnection()
{
    DropConnection(reportName_);
}

QSqlDatabase TDtmDBGeral::ReportDatabase()
{
    // The main connection opens first: it carries the checks that the session is read only,
    // and the clone takes its settings, user and options.
    Database();
    if (!reportReconnect_ && QSqlDatabase::contains(reportName_) && QSqlDatabase::database(reportName_, false).isOpen())
        return QSqlDatabase::database(reportName_, false);
    QString why;
    if (!OpenReportConnection(&why))
        FailToOpen(why, OpenFailure::Unreachable);
    return QSqlDatabase::database(reportName_, false);
}

namespace {
int g_reportTimeLimit = 300;
}  // namespace

void TDtmDBGeral::SetReportTimeLimit(int seconds)
{
    g_reportTimeLimit = seconds > 0 ? seconds : 300;
}

int TDtmDBGeral::ReportTimeLimit()
{
    return g_reportTimeLimit;
}

bool TDtmDBGeral::OpenReportConnection(QString* why)
{
    CloseReportConnection();
    {
        QSqlDatabase db = QSqlDatabase::cloneDatabase(connectionName_, reportName_);
        if (db.open()) {
            try {
                GuardConnection(db);
                // A report pass runs under a time limit of its own, which the settings may
                // raise above the role's.
                if (settings_.engine == DatabaseSettings::Engine::PostgreSql) {
                    QSqlQuery limit(db);
                    if (!limit.exec(QStringLiteral("SET statement_timeout = %1").arg(qint64(g_reportTimeLimit) * 1000)))
                        throw EDatabaseError(AnsiString::FromQString(limit.lastError().text()));
                }
                reportReconnect_ = false;
                return true;
            } catch (const Exception& e) {
                *why = e.Message().ToQString();
                db.close();
            }
        } else {
            *why = db.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(reportName_);
    reportReconnect_ = true;
    return false;
}

namespace {
int reportHolds = 0;
}  // namespace

ReportConnectionHold::ReportConnectionHold()
{
    ++reportHolds;
}

ReportConnectionHold::~ReportConnectionHold()
{
    --reportHolds;
}

int ReportConnectionHold::Held()
{
    return reportHolds;
}

QSqlDatabase TDtmDBGeral::ConnectionForOwnReading()
{
    ReleaseIdleReportConnection();
    return Database();
}

void TDtmDBGeral::ReleaseIdleReportConnection()
{
    if (ReportConnectionHold::Held() == 0)
        CloseReportConnection();
}

bool TDtmDBGeral::SessionLost(const QSqlError& error) const
{
    switch (settings_.engine) {
    case DatabaseSettings::Engine::Sqlite: return false;
    case DatabaseSettings::Engine::PostgreSql: {
        // A server that shuts down ends each session with an error of its own first
        // (SQLSTATE 57P01 in a fast shutdown, 57P02 in a crash), read as the statement's
        // failure before libpq sees the connection close; class 08 is the connection's.
        const QString state = error.nativeErrorCode();
        if (state.startsWith(QLatin1String("08")) || state == QLatin1String("57P01") ||
            state == QLatin1String("57P02") || state == QLatin1String("57P03"))
            return true;
        // Otherwise libpq marks a connection whose server went away as bad.
        for (const QString& name : {connectionName_, reportName_}) {
            if (!QSqlDatabase::contains(name))
                continue;
            PGconn* conn = PgConnection(QSqlDatabase::database(name, false));
            if (conn && PQstatus(conn) == CONNECTION_BAD)
                return true;
        }
        return false;
    }
    case DatabaseSettings::Engine::Firebird:
        // SQLCODE -902, Firebird's class of failures of the attachment itself: the network
        // (isc_network_error, isc_net_read_err, isc_net_write_err), a connection or database
        // shut down, a lost connection.
        return error.nativeErrorCode() == QLatin1String("-902");
    }
    return false;
}

qint64 TDtmDBGeral::RetryInMs() const
{
    return fault_.WaitLeftMs(NowMs());
}

bool TDtmDBGeral::Owns(const QSqlDatabase& db) const
{
    return db.connectionName() == connectionName_ || db.connectionName() == reportName_;
}

QString TDtmDBGeral::NoteFailure(const QSqlError& error)
{
    // Any failure may be a lost connection; the next use opens a fresh one. Costly only
    // after an error, which is rare. Every kind counts: Firebird's driver reports a lost
    // server as a TransactionError ("Could not start transaction"), PostgreSQL's as a
    // StatementError.
    if (error.type() == QSqlError::NoError)
        return error.text();
    reconnect_ = true;
    reportReconnect_ = true;
    if (!SessionLost(error))
        return error.text();
    if (!fault_.Active())
        faultSince_ = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
    if (!fault_.Active())
        qCWarning(lcData).noquote() << QStringLiteral("conexão perdida com a base de dados %1: %2")
                                           .arg(settings_.Describe(), Masked(error.text()));
    fault_.SessionLost(NowMs());
    NoteUnavailable();
    if (fault_.WasTold())
        return StillUnavailableText();
    faultMessage_ = error.text();
    return faultMessage_;
}
