#pragma once
// Test databases on the engine under test: KWZ_TEST_ENGINE (sqlite unless set; postgresql
// and firebird read the server settings of the env file of scripts/test-servers.sh).
//
// A test database is made by tests/make-test-db.sh from the engine's schema and fixture
// files, as the scenarios make theirs, and is read through the data module as the client
// reads it: as the read-only user, with the reader's password. Its owner's settings are there
// too, for a test that must write or that shows what the module does with a user who could.

#include "data/DataModule.h"

#include <QString>
#include <QStringList>

enum class TestEngine { Sqlite, PostgreSql, Firebird };

// The engine that KWZ_TEST_ENGINE names; throws std::runtime_error on an unknown name.
TestEngine EngineUnderTest();
const char* EngineName(TestEngine engine);
bool IsServer(TestEngine engine);

struct TestDatabase {
    QString url;              // what the client's --database takes
    DatabaseSettings reader;  // the read-only user, with its password
    DatabaseSettings owner;   // the user who made it (SQLite: the same file)
    QString ownerPassword;    // empty for SQLite
    QString readerPassword;   // empty for SQLite
};

// A fresh database named after the test (one per name: later calls replace it), loaded with
// the fixture files (absolute paths). Throws std::runtime_error with the loader's message.
TestDatabase MakeTestDatabase(const QString& name, const QStringList& fixtures);

// A suite's database, made once for the suite's tests and served for as long as it lives by a
// data module of its own, given to the application (when there is one) as the client gives
// its module: the screen's form files find it there as dtmDBGeral.
class ConnectedTestDatabase {
public:
    ConnectedTestDatabase(const QString& name, const QStringList& fixtures);
    const TestDatabase& Database() const { return db_; }
    TDtmDBGeral& Module() { return module_; }

private:
    TestDatabase db_;
    TDtmDBGeral module_;
};

// Runs one statement as the owner, outside the data module; false and the text in *error
// on failure. For set-up steps that the read-only connection must not be able to do.
bool RunAsOwner(const TestDatabase& db, const QString& sql, QString* error = nullptr);

// A value read as the owner (count of rows and the like); an invalid QVariant on failure.
QVariant ScalarAsOwner(const TestDatabase& db, const QString& sql);

// The shell command that stops or starts the engine's server (KWZ_TEST_PG_STOP, ...);
// empty when there is none. Runs it and tells whether it ended with 0.
QString ServerCommand(TestEngine engine, bool start);
bool RunServerCommand(TestEngine engine, bool start, QString* output = nullptr);
