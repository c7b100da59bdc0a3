#include "data/DataModule.h"
#include "formfile/ClassRegistry.h"
#include "toolkit/Exceptions.h"
#include "toolkit/Forms.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

TDtmDBGeral* dtmDBGeral = nullptr;

DatabaseSettings DatabaseSettings::FromUrl(const QString& text)
{
    DatabaseSettings s;
    if (!text.contains(QStringLiteral("://"))) {
        s.engine = Engine::Sqlite;
        s.path = text;
        return s;
    }
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        throw Exception(AnsiString::FromQString(QStringLiteral("Endereço de base de dados inválido.")));
    if (!url.password().isEmpty())
        throw Exception(AnsiString::FromQString(
            QStringLiteral("A senha não pode fazer parte do endereço da base de dados; use KWZ_DB_PASSWORD.")));
    const QString scheme = url.scheme().toLower();
    if (scheme == "sqlite") {
        s.engine = Engine::Sqlite;
        s.path = url.path();
        return s;
    }
    if (scheme == "postgresql" || scheme == "postgres") {
        s.engine = Engine::PostgreSql;
        s.database = url.path().mid(1);
        s.port = url.port(5432);
    } else if (scheme == "firebird") {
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

QString DatabaseSettings::Describe() const
{
    switch (engine) {
    case Engine::Sqlite: return QStringLiteral("SQLite %1").arg(path);
    case Engine::PostgreSql: return QStringLiteral("PostgreSQL %1@%2:%3/%4").arg(user, host).arg(port).arg(database);
    // Firebird's own notation, host/port:path, which isql and gbak take as they stand.
    case Engine::Firebird: return QStringLiteral("Firebird %1@%2/%3:%4").arg(user, host).arg(port).arg(path);
    }
    return {};
}

TDtmDBGeral::TDtmDBGeral(const DatabaseSettings& settings) : TComponent(nullptr), settings_(settings)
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
    GlobalComponents::Register(this);
    dtmDBGeral = this;
    if (Application)
        Application->AddSecret(settings.password);
}

TDtmDBGeral::~TDtmDBGeral()
{
    GlobalComponents::Unregister(this);
    if (dtmDBGeral == this)
        dtmDBGeral = nullptr;
    CloseReportConnection();
    if (QSqlDatabase::contains(connectionName_)) {
        QSqlDatabase::database(connectionName_, false).close();
        QSqlDatabase::removeDatabase(connectionName_);
    }
}

void TDtmDBGeral::Connect()
{
    OpenConnection();
}

void TDtmDBGeral::OpenConnection()
{
    if (QSqlDatabase::contains(connectionName_)) {
        QSqlDatabase::database(connectionName_, false).close();
        QSqlDatabase::removeDatabase(connectionName_);
    }
    QSqlDatabase db;
    switch (settings_.engine) {
    case DatabaseSettings::Engine::Sqlite:
        if (!QFileInfo::exists(settings_.path))
            throw EDatabaseError(
                AnsiString::FromQString(QStringLiteral("Base de dados não encontrada: %1").arg(settings_.path)));
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
        db.setDatabaseName(settings_.path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000"));
        break;
    case DatabaseSettings::Engine::PostgreSql:
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName_);
        db.setHostName(settings_.host);
        db.setPort(settings_.port);
        db.setDatabaseName(settings_.database);
        db.setUserName(settings_.user);
        db.setPassword(settings_.password);
        // Every transaction of the session is read only, enforced by the server.
        db.setConnectOptions(QStringLiteral("connect_timeout=5;options='-c default_transaction_read_only=on'"));
        break;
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
        Fail(db, db.lastError().text());
    RefuseWritableSession(db);
    reconnect_ = false;
}

void TDtmDBGeral::Fail(QSqlDatabase& db, const QString& why)
{
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName_);
    reconnect_ = true;
    QString msg = QStringLiteral("Não foi possível abrir a base de dados %1: %2").arg(settings_.Describe(), why);
    if (!settings_.password.isEmpty())
        msg.replace(settings_.password, QStringLiteral("********"));
    throw EDatabaseError(AnsiString::FromQString(msg));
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
            Fail(db, error);
        if (value != QLatin1String("on"))
            Fail(db, QStringLiteral("a sessão não ficou só de leitura (default_transaction_read_only não foi "
                                    "aplicado; um pooler de conexões no caminho?)"));
        return;
    }
    case DatabaseSettings::Engine::Firebird: {
        const QString why = FirebirdWriteRight(db, &error);
        if (!error.isEmpty())
            Fail(db, error);
        if (!why.isEmpty())
            Fail(db, QStringLiteral("%1, e o cliente só lê a base de dados com um usuário que só tem o direito "
                                    "SELECT (KWZ_LEITOR, criado por db/load.sh).")
                         .arg(why));
        return;
    }
    }
}

QSqlDatabase TDtmDBGeral::Database()
{
    if (reconnect_ || !QSqlDatabase::contains(connectionName_))
        OpenConnection();
    QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
    if (!db.isOpen())
        OpenConnection();
    return QSqlDatabase::database(connectionName_, false);
}

void TDtmDBGeral::CloseReportConnection()
{
    if (QSqlDatabase::contains(reportName_)) {
        QSqlDatabase::database(reportName_, false).close();
        QSqlDatabase::removeDatabase(reportName_);
    }
}

QSqlDatabase TDtmDBGeral::ReportDatabase()
{
    // The main connection opens first: it carries the checks that the session is read only,
    // and the clone takes its settings, user and options.
    Database();
    if (!reportReconnect_ && QSqlDatabase::contains(reportName_) && QSqlDatabase::database(reportName_, false).isOpen())
        return QSqlDatabase::database(reportName_, false);
    CloseReportConnection();
    QString why;
    {
        QSqlDatabase db = QSqlDatabase::cloneDatabase(connectionName_, reportName_);
        if (db.open()) {
            reportReconnect_ = false;
            return db;
        }
        why = db.lastError().text();
    }
    QSqlDatabase::removeDatabase(reportName_);
    reportReconnect_ = true;
    QString msg = QStringLiteral("Não foi possível abrir a base de dados %1: %2").arg(settings_.Describe(), why);
    if (!settings_.password.isEmpty())
        msg.replace(settings_.password, QStringLiteral("********"));
    throw EDatabaseError(AnsiString::FromQString(msg));
}

void TDtmDBGeral::NoteFailure(const QSqlError& error)
{
    // Any failure may be a lost connection; the next use opens a fresh one. Costly only
    // after an error, which is rare. Every kind counts: Firebird's driver reports a lost
    // server as a TransactionError ("Could not start transaction"), PostgreSQL's as a
    // StatementError.
    if (error.type() != QSqlError::NoError) {
        reconnect_ = true;
        reportReconnect_ = true;
    }
}
