/*
 * Turns a database address into settings and keeps one named Qt SQL connection for them. FromUrl
 * picks the engine and fills the fields it needs; the password is not among them. TDtmDBGeral
 * opens nothing until Connect or Database is called; OpenConnection then drops any earlier
 * connection and registers a new one under the same name. NoteFailure raises reconnect_, which
 * makes the next Database call open afresh, and a successful open clears it.
 */
#include "DataModule.h"
#include "ClassRegistry.h"
#include "Exceptions.h"
#include "Forms.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

TDtmDBGeral* dtmDBGeral = nullptr;

DatabaseSettings DatabaseSettings::FromUrl(const QString& text)
{
    DatabaseSettings s;
    // Text without a scheme is taken whole as a SQLite path, so a plain file name never goes
    // through URL parsing.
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
        // Drops the leading slash: "/sales" becomes "sales".
        s.database = url.path().mid(1);
        // The default port applies only when the address names none.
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
    // Leaves the password out, since the text goes into error messages.
    switch (engine) {
    case Engine::Sqlite: return QStringLiteral("SQLite %1").arg(path);
    case Engine::PostgreSql: return QStringLiteral("PostgreSQL %1@%2:%3/%4").arg(user, host).arg(port).arg(database);
    case Engine::Firebird: return QStringLiteral("Firebird %1@%2:%3/%4").arg(user, host).arg(port).arg(path);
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
    // The object's address keeps the names of modules that live at the same time apart in Qt's
    // global connection list.
    connectionName_ = QStringLiteral("kwz-%1").arg(reinterpret_cast<quintptr>(this));
    GlobalComponents::Register(this);
    dtmDBGeral = this;
    if (Application)
        Application->AddSecret(settings.password);
}

TDtmDBGeral::~TDtmDBGeral()
{
    GlobalComponents::Unregister(this);
    // Another module may have taken the global since; only its current holder clears it.
    if (dtmDBGeral == this)
        dtmDBGeral = nullptr;
    if (QSqlDatabase::contains(connectionName_)) {
        // Passing false fetches the handle without opening it. The temporary is gone by the end of
        // the statement, as removeDatabase wants no handle still in use.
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
        // Checked before addDatabase, so a missing file leaves no connection registered and the
        // next Database call tries again.
        if (!QFileInfo::exists(settings_.path))
            throw EDatabaseError(AnsiString::FromQString(QStringLiteral("Base de dados não encontrada: %1").arg(settings_.path)));
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
        db.setDatabaseName(settings_.path);
        // Opens the file read only and waits up to 2000 ms for a lock held by another connection.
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
        db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
        break;
    }
    if (!db.open()) {
        // The reason is read first, because the next line gives up the handle, which must happen
        // before removeDatabase.
        const QString why = db.lastError().text();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName_);
        reconnect_ = true;
        QString msg = QStringLiteral("Não foi possível abrir a base de dados %1: %2").arg(settings_.Describe(), why);
        // The driver's text may repeat the password, so it is masked. The empty case is skipped
        // because replacing an empty string would insert asterisks between the characters.
        if (!settings_.password.isEmpty())
            msg.replace(settings_.password, QStringLiteral("********"));
        throw EDatabaseError(AnsiString::FromQString(msg));
    }
    reconnect_ = false;
}

QSqlDatabase TDtmDBGeral::Database()
{
    // Covers the first use as well as a reconnect after a noted failure. Throws EDatabaseError
    // when the open fails.
    if (reconnect_ || !QSqlDatabase::contains(connectionName_))
        OpenConnection();
    QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
    if (!db.isOpen())
        OpenConnection();
    return QSqlDatabase::database(connectionName_, false);
}

void TDtmDBGeral::NoteFailure(const QSqlError& error)
{
    // Any failure may be a lost connection; the next use opens a fresh one. Costly only
    // after an error, which is rare.
    if (error.type() == QSqlError::ConnectionError || error.type() == QSqlError::UnknownError ||
        error.type() == QSqlError::StatementError)
        reconnect_ = true;
}
