/*
 * Builds test databases by running a shell script, and reaches them as their owner over
 * short-lived Qt SQL connections. The engine is picked from the environment; the URL that the
 * script prints becomes the reader's settings, and the owner's are a copy with other credentials.
 * Statements run as the owner each open and drop a connection of their own, so they share nothing
 * with the data module. Servers are started and stopped by shell commands that the environment
 * supplies.
 */
#include "EngineTestDb.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <stdexcept>

namespace {

QString Env(const char* name)
{
    return qEnvironmentVariable(name);
}

// A folder of this process's own: two test runs on one machine (two checkouts, or a
// sanitizers' build beside the plain one) would otherwise rebuild each other's SQLite files
// under a connection that is reading them.
QString WorkDir()
{
    // Being static, the folder is made on the first call, shared by every later one and deleted
    // with its contents when the process exits.
    static const QTemporaryDir dir(QDir::temp().absoluteFilePath(QStringLiteral("kwz-engine-tests-XXXXXX")));
    if (!dir.isValid())
        throw std::runtime_error("no temporary folder for the test databases");
    return dir.path();
}

// A connection of its own to the owner's database, named once per call and removed by
// the caller through OwnerConnection's destructor.
class OwnerConnection {
public:
    // Qt keeps connections in a process-wide table by name, and adding a name again replaces the
    // earlier connection, hence the UUID. A failed open does not throw: its text waits in Error(),
    // which callers check before they query.
    explicit OwnerConnection(const TestDatabase& db)
        : name_(QStringLiteral("owner-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        const DatabaseSettings& s = db.owner;
        switch (s.engine) {
        case DatabaseSettings::Engine::Sqlite:
            db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
            db_.setDatabaseName(s.path);
            break;
        case DatabaseSettings::Engine::PostgreSql:
            db_ = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name_);
            db_.setDatabaseName(s.database);
            break;
        case DatabaseSettings::Engine::Firebird:
            db_ = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name_);
            db_.setDatabaseName(s.path);
            break;
        }
        if (s.engine != DatabaseSettings::Engine::Sqlite) {
            db_.setHostName(s.host);
            db_.setPort(s.port);
            db_.setUserName(s.user);
            db_.setPassword(db.ownerPassword);
        }
        if (!db_.open())
            error_ = db_.lastError().text();
    }
    ~OwnerConnection()
    {
        // The order matters: removeDatabase() expects no handle to the connection to remain, so
        // the member is replaced by an empty one first. Queries on Db() must be gone by then too.
        db_.close();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
    }
    QSqlDatabase& Db() { return db_; }
    const QString& Error() const { return error_; }

private:
    QString name_;
    QSqlDatabase db_;
    QString error_;
};

}  // namespace

TestEngine EngineUnderTest()
{
    // An unset variable and an empty one both read as empty and mean SQLite. The comparison is
    // case-sensitive, so "SQLite" throws.
    const QString name = Env("KWZ_TEST_ENGINE");
    if (name.isEmpty() || name == QLatin1String("sqlite"))
        return TestEngine::Sqlite;
    if (name == QLatin1String("postgresql"))
        return TestEngine::PostgreSql;
    if (name == QLatin1String("firebird"))
        return TestEngine::Firebird;
    throw std::runtime_error("KWZ_TEST_ENGINE must be sqlite, postgresql or firebird, not " + name.toStdString());
}

const char* EngineName(TestEngine engine)
{
    switch (engine) {
    case TestEngine::Sqlite: return "sqlite";
    case TestEngine::PostgreSql: return "postgresql";
    case TestEngine::Firebird: return "firebird";
    }
    return "?";
}

bool IsServer(TestEngine engine)
{
    return engine != TestEngine::Sqlite;
}

TestDatabase MakeTestDatabase(const QString& name, const QStringList& fixtures)
{
    QProcess loader;
    loader.setProgram(QStringLiteral("bash"));
    loader.setArguments(QStringList{QStringLiteral(KWZ_SOURCE_DIR "/tests/make-test-db.sh"), name, WorkDir()} +
                        fixtures);
    loader.start();
    // False from waitForFinished covers both a script that could not start and one still running
    // after 120 seconds. The output channels stay separate because stdout is parsed as the URL,
    // while stderr goes into the exception.
    if (!loader.waitForFinished(120000) || loader.exitStatus() != QProcess::NormalExit || loader.exitCode() != 0)
        throw std::runtime_error("make-test-db.sh " + name.toStdString() +
                                 " failed: " + QString::fromUtf8(loader.readAllStandardError()).toStdString());
    TestDatabase db;
    db.url = QString::fromUtf8(loader.readAllStandardOutput()).trimmed();
    db.reader = DatabaseSettings::FromUrl(db.url);
    // Engine, host, port and database stay the same for both users; the server cases below replace
    // only the owner's user and password. For SQLite nothing changes and both passwords stay
    // empty.
    db.owner = db.reader;
    switch (EngineUnderTest()) {
    case TestEngine::Sqlite: break;
    case TestEngine::PostgreSql:
        db.readerPassword = Env("KWZ_TEST_READER_PASSWORD");
        db.owner.user = Env("KWZ_TEST_PG_ADMIN_USER");
        db.ownerPassword = Env("KWZ_TEST_PG_ADMIN_PASSWORD");
        break;
    case TestEngine::Firebird:
        db.readerPassword = Env("KWZ_TEST_READER_PASSWORD");
        db.owner.user = Env("KWZ_TEST_FB_ADMIN_USER");
        db.ownerPassword = Env("KWZ_TEST_FB_ADMIN_PASSWORD");
        break;
    }
    db.reader.password = db.readerPassword;
    db.owner.password = db.ownerPassword;
    return db;
}

ConnectedTestDatabase::ConnectedTestDatabase(const QString& name, const QStringList& fixtures)
    : db_(MakeTestDatabase(name, fixtures)), module_(db_.reader)
{
    // db_ is declared before module_ in the class, so the reader's settings exist when the module
    // is built from them.
    if (Application)
        Application->AddDataModule(&module_);
    module_.Connect();
}

bool RunAsOwner(const TestDatabase& db, const QString& sql, QString* error)
{
    OwnerConnection c(db);
    QString why = c.Error();
    if (why.isEmpty()) {
        QSqlQuery q(c.Db());
        if (!q.exec(sql))
            why = q.lastError().text();
    }
    // Written on success as well, where it clears whatever text an earlier call left there.
    if (error)
        *error = why;
    return why.isEmpty();
}

QVariant ScalarAsOwner(const TestDatabase& db, const QString& sql)
{
    // Declared before the query, so it is destroyed after it, as removing the connection requires.
    OwnerConnection c(db);
    if (!c.Error().isEmpty())
        return {};
    QSqlQuery q(c.Db());
    if (!q.exec(sql) || !q.next())
        return {};
    return q.value(0);
}

QString ServerCommand(TestEngine engine, bool start)
{
    switch (engine) {
    case TestEngine::Sqlite: return {};
    case TestEngine::PostgreSql: return Env(start ? "KWZ_TEST_PG_START" : "KWZ_TEST_PG_STOP");
    case TestEngine::Firebird: return Env(start ? "KWZ_TEST_FB_START" : "KWZ_TEST_FB_STOP");
    }
    return {};
}

bool RunServerCommand(TestEngine engine, bool start, QString* output)
{
    const QString command = ServerCommand(engine, start);
    // SQLite, or a server whose variable is unset, ends here with false and *output untouched.
    if (command.isEmpty())
        return false;
    QProcess p;
    // Error text lands in the same stream as normal output, so the single readAll() below returns
    // both, also when the command fails or outlasts its 60 seconds.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("bash"), {QStringLiteral("-c"), command});
    const bool ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (output)
        *output = QString::fromUtf8(p.readAll());
    return ok;
}
