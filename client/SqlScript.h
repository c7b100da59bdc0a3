#pragma once
// SQL script files: split into statements and run in one transaction.
//
// The SQLite driver runs one statement per call, so a script is split at every `;` that is
// outside a quoted literal, a quoted name and a comment. Transaction statements of the
// script itself (BEGIN, COMMIT, END) are left out: the whole load is one transaction of
// the loader's own, so that a failing statement leaves nothing behind.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <stdexcept>
#include <vector>

struct SqlStatement {
    QString text;
    int line = 0;  // the line of the file where the statement starts, 1-based
};

std::vector<SqlStatement> SplitSqlScript(const QString& script);

class SqlScriptError : public std::runtime_error {
public:
    explicit SqlScriptError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& Message() const { return message_; }

private:
    QString message_;
};

struct SqlSource {
    QString name;  // for messages: a file name or a resource path
    QString script;
};

// Reads a script file (UTF-8); throws SqlScriptError when it cannot be read.
SqlSource ReadSqlFile(const QString& path);

// Runs every statement of the sources, in order, in one transaction of db; on a failure
// rolls back and throws SqlScriptError naming the source, the line and the engine's text.
void RunSqlScripts(QSqlDatabase& db, const std::vector<SqlSource>& sources);

// Creates a fresh SQLite file from the sources (an older file of that name is replaced only
// when the load succeeded). Uses a writable connection of its own, closed before it returns.
void BuildSqliteDatabase(const QString& file, const std::vector<SqlSource>& sources);
