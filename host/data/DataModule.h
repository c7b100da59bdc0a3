#pragma once
// The shared data module: the client's connections that every query of a screen uses.
//
// adcGeral is the generic connection (the embedded SQLite engine, or PostgreSQL); dtbGeral
// with its transaction ibtGeral is the Firebird server. Queries name all three; the module
// decides from the client's settings which one serves them, so a screen never knows the
// engine. Every connection is read only, enforced by the engine:
//   - SQLite: the file is opened read-only (immutable on read-only media, see SqliteFile.h).
//   - PostgreSQL: the session's transactions are read only (default_transaction_read_only),
//     checked after the connection opens, since a pooler in between may drop the option.
//     A pooler in transaction pooling is refused at connect (data/PoolingProbe.h).
//   - Firebird: Qt's driver starts every transaction read-write and takes no transaction
//     parameters, so the server's grants do it: the client connects as a user that may only
//     SELECT (KWZ_LEITOR, made by db/load.sh). The module refuses a connection whose user
//     could write: the owner of the database or of a table, SYSDBA, RDB$ADMIN, or a user
//     (or PUBLIC) holding any grant beyond SELECT and REFERENCES.
// A connection that failed is opened again at the next use, so a server that comes back is
// used without a restart (while the server cannot be reached, after a wait that grows, with
// the engine's message shown once and a short text of the module's own after it; see
// data/ConnectionFault.h); an SQLite file that another file was moved over is opened again at
// the next use too, and the status line says so. The password is never part of a message.

#include "data/ConnectionFault.h"
#include "data/SqliteFile.h"
#include "toolkit/Component.h"
#include "toolkit/Forms.h"

#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QSqlError;

struct DatabaseHost {
    QString host;
    int port = 0;
    bool operator==(const DatabaseHost&) const = default;
};

struct DatabaseSettings {
    enum class Engine { Sqlite, PostgreSql, Firebird };
    Engine engine = Engine::Sqlite;
    QString path;  // SQLite file, or the Firebird database path on the server
    QString host;  // the first (PostgreSQL: the first of hosts)
    int port = 0;
    QString user;
    QString password;
    QString database;  // PostgreSQL database name
    // PostgreSQL: every host of the list, in order; libpq tries them in turn.
    std::vector<DatabaseHost> hosts;
    // PostgreSQL: which server of the list to keep (libpq's target_session_attrs); empty: any.
    QString targetSessionAttrs;
    // PostgreSQL: every other libpq parameter the address gave (sslmode, sslrootcert, service,
    // application_name, ...), in its order (data/PgAddress.h).
    std::vector<std::pair<QString, QString>> pgParameters;

    // "file.sqlite", "sqlite:///abs/file", "firebird://user@host:port/path", and for PostgreSQL
    // what libpq reads: "postgresql://[user@][host[:port][,host2:port2...]][/db][?param=value
    // ...]" or "host=... dbname=... sslmode=..." (data/PgAddress.h). Throws Exception naming
    // the database on a malformed address. A password in it is refused: it would show in
    // process lists and shell histories; the message leaves it out.
    static DatabaseSettings FromUrl(const QString& url);
    // For messages and the status bar: engine, host and database, never the password.
    QString Describe() const;
    // The engine's name as report definitions name their SQL sections: "sqlite",
    // "postgresql", "firebird".
    QString EngineName() const;
    // The same for one host of the list: the one a connection reads from.
    QString DescribeHost(const DatabaseHost& host) const;
    // PostgreSQL: " (serviço NAME)" when the address names a service of pg_service.conf.
    QString ServiceText() const;
};

// Where an open connection reads: the host of the list it reached and, on PostgreSQL,
// whether that server is a standby.
struct ReadingPosition {
    DatabaseHost host;
    bool standby = false;
    bool operator==(const ReadingPosition&) const = default;
};

class TConnectionComponent : public TComponent {
public:
    using TComponent::TComponent;
};

// Named "dtmDBGeral", as form files name it. The one that makes a module for screens hands
// it to the application (TApplication::AddDataModule), where their form files find it.
class TDtmDBGeral : public TDataModule {
public:
    explicit TDtmDBGeral(const DatabaseSettings& settings);
    ~TDtmDBGeral() override;
    // The time a statement of a report pass may run on the report connection (PostgreSQL's
    // statement_timeout of that session; the reader role's own is 5 min), in seconds; the
    // settings' [report] time-limit. Taken by report connections opened after it is set.
    static void SetReportTimeLimit(int seconds);
    static int ReportTimeLimit();

    // Opens the connection that the settings name; throws EDatabaseError naming the database.
    void Connect();
    // The open connection, reopened first when the last use failed.
    QSqlDatabase Database();
    // A second connection, alike in every setting, for the report runner: a preview reads
    // its result as the user pages, and the screen's checks must not cut that reading off
    // (a PostgreSQL connection serves one result at a time).
    QSqlDatabase ReportDatabase();
    // Closes the report connection unless something reads on it (a ReportConnectionHold is
    // held): called where another connection of the client's is about to open beside it, a
    // lookup list's own reading, so that the client holds two connections at a time, not
    // three. The next report opens it again.
    void ReleaseIdleReportConnection();
    // The connection that a reading on a connection of its own (data/BackgroundSearch.h) is
    // made alike: the main one, the report's closed first when idle (as above).
    QSqlDatabase ConnectionForOwnReading();
    // A statement failed: the next use opens the connections again. Returns the text to show
    // the user: the engine's, or, when the session was lost in a fault whose message the
    // user has already been shown, the module's short text that the database is still
    // unavailable.
    QString NoteFailure(const QSqlError& error);
    // An error message the user was shown (TApplication tells the modules it was given): the
    // fault's own message, seen, is told.
    void ErrorShown(const QString& shown) override;
    const DatabaseSettings& Settings() const { return settings_; }
    // How far the last connection's checks got (kwz-client --check says which one refused).
    struct ConnectChecks {
        bool opened = false;          // the engine accepted the connection
        bool readOnly = false;        // the session was found unable to write
        bool poolingChecked = false;  // PostgreSQL: the pooler probe ran and passed
        bool pooler = false;          // PostgreSQL: a pooler answered the start-up
        // PostgreSQL: why the user may end or cancel other sessions; empty when it may not.
        QString endsOthers;
    };
    const ConnectChecks& LastConnectChecks() const { return checks_; }
    // While the server cannot be reached: how long until a use asks it again (0 when the
    // next use will, and outside a fault).
    qint64 RetryInMs() const;
    // Whether `db` is one of this module's connections (the main or the report's).
    bool Owns(const QSqlDatabase& db) const;
    // Where the main connection reads now, for the status line: "PostgreSQL
    // user@host:port/db (réplica)" or "(primário)"; before a connection, Describe().
    QString PositionText() const;
    // For the status bar: called with the text of where the client reads (PositionText(), or
    // that there is no connection) and a sentence for the status line, empty when there is
    // nothing to say: after the first connection; after one that reads from another place
    // than the one before; when the server cannot be reached (at each failed use, with when
    // that began); and at the first connection after that. The first connection's sentence
    // names a PostgreSQL user that may end other sessions (docs/servers.md).
    std::function<void(const QString& position, const QString& news)> OnPosition;

    TConnectionComponent* adcGeral;
    TConnectionComponent* dtbGeral;
    TConnectionComponent* ibtGeral;

private:
    void OpenConnection();
    // Throws EDatabaseError, the connection closed, when the session could write.
    void RefuseWritableSession(QSqlDatabase& db);
    // Throws EDatabaseError, the connection closed, behind a pooler in transaction or
    // statement pooling (data/PoolingProbe.h).
    void RefusePerTransactionPooling(QSqlDatabase& db);
    // Throws EDatabaseError, the connection closed, when an SQLite file's schema cannot be read.
    void RefuseUnreadableFile(QSqlDatabase& db);
    // True when another file now stands at the SQLite path than the one the connection opened.
    bool FileReplaced() const;
    // Why a connection did not open: the server did not answer or a statement of the checks
    // failed (a fault, remembered with its back-off), or the connection opened and was
    // refused (shown in full every time: the server answered).
    enum class OpenFailure { Unreachable, Refused };
    [[noreturn]] void Fail(QSqlDatabase& db, const QString& why, OpenFailure kind = OpenFailure::Refused);
    // The message of a connection that could not open, with the password masked; in a fault
    // already told, the short text instead.
    [[noreturn]] void FailToOpen(const QString& why, OpenFailure kind);
    // The text with the password replaced.
    QString Masked(QString text) const;
    // The short text of a fault the user has been told of, and its throw.
    QString StillUnavailableText() const;
    [[noreturn]] void FailStillUnavailable();
    // Whether the failure of a statement was the loss of its session.
    bool SessionLost(const QSqlError& error) const;
    // The status line's news of a fault that goes on.
    void NoteUnavailable();
    // An open connection, for the report runner (cloned from the main one and guarded); the
    // closed connection removed and *why filled when it does not open.
    bool OpenReportConnection(QString* why);
    // Closes and removes the named connection, with what it knew of its read-only transactions.
    static void DropConnection(const QString& name);
    DatabaseSettings settings_;
    QString connectionName_;
    bool reconnect_ = false;
    QString reportName_;
    bool reportReconnect_ = false;
    void CloseReportConnection();
    // `back`: this connection ended a fault.
    void NotePosition(QSqlDatabase& db, bool back);
    std::optional<ReadingPosition> position_;
    // PostgreSQL: why the user may end or cancel other sessions (a superuser, a member of
    // pg_signal_backend, EXECUTE on pg_terminate_backend), for the status line; empty when not.
    QString endsOthers_;
    ConnectionFault fault_;
    QString faultSince_;    // the time of day the fault began, for its texts
    QString faultMessage_;  // the engine's message of the fault, as given to the user
    std::optional<FileIdentity> openedFile_;
    ConnectChecks checks_;
};

// Held by whatever reads on the report connection for as long as it may go on reading (a
// report's pass, even one suspended): the data module keeps that connection open meanwhile.
class ReportConnectionHold {
public:
    ReportConnectionHold();
    ~ReportConnectionHold();
    ReportConnectionHold(const ReportConnectionHold&) = delete;
    ReportConnectionHold& operator=(const ReportConnectionHold&) = delete;
    // How many are held now (the window's thread: every report reads there).
    static int Held();
};
