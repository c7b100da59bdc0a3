/*
 * Turns SQL scripts into a filled database. A script's text is cut into statements, each carrying
 * its first line of code; these run one by one inside a single transaction, and the first failure
 * rolls all of it back. A build runs them over a private connection on a temporary file, which
 * takes the target's name only after the load has committed and the connection is gone. File,
 * engine and replacement failures reach the caller as SqlScriptError.
 */
#include "SqlScript.h"
#include "toolkit/AtomicFile.h"
#include "toolkit/BoundedFile.h"
#include "toolkit/Exceptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>
#include <cstdio>

namespace {

bool IsTransactionControl(const QString& statement)
{
    static const QRegularExpression control(
        QStringLiteral("^(BEGIN(\\s+(DEFERRED|IMMEDIATE|EXCLUSIVE))?(\\s+TRANSACTION)?|COMMIT(\\s+TRANSACTION)?|"
                       "END(\\s+TRANSACTION)?)$"),
        QRegularExpression::CaseInsensitiveOption);
    // simplified() trims and folds runs of whitespace, so "begin\n  immediate" matches too. The
    // anchors demand the whole statement, so one that merely starts with BEGIN is kept.
    return control.match(statement.simplified()).hasMatch();
}

}  // namespace

std::vector<SqlStatement> SplitSqlScript(const QString& script)
{
    enum class State { Code, Literal, Name, LineComment, BlockComment };
    std::vector<SqlStatement> out;
    State state = State::Code;
    QString current;
    int line = 1;
    int startLine = 0;  // 0 while the statement has no code yet
    const auto flush = [&] {
        // Blank pieces, as between two semicolons or after the last one, yield no statement.
        const QString text = current.trimmed();
        if (!text.isEmpty() && !IsTransactionControl(text))
            out.push_back({text, startLine});
        current.clear();
        startLine = 0;
    };
    for (qsizetype i = 0; i < script.size(); ++i) {
        const QChar c = script[i];
        const QChar next = i + 1 < script.size() ? script[i + 1] : QChar();
        switch (state) {
        case State::Code:
            if (c == '-' && next == '-') {
                state = State::LineComment;
                ++i;
                continue;
            }
            if (c == '/' && next == '*') {
                state = State::BlockComment;
                current += ' ';
                ++i;
                continue;
            }
            if (c == ';') {
                flush();
                continue;
            }
            if (c == '\'')
                state = State::Literal;
            else if (c == '"')
                state = State::Name;
            if (startLine == 0 && !c.isSpace())
                startLine = line;
            current += c;
            break;
        case State::Literal:
        case State::Name:
            // A doubled quote stands for one quote and does not end the text.
            if (c == (state == State::Literal ? '\'' : '"')) {
                // Both quotes stay in the text, one added here and one below, since the engine
                // does the unescaping: 'it''s' passes through unchanged.
                if (next == c) {
                    current += c;
                    ++i;
                } else {
                    state = State::Code;
                }
            }
            current += c;
            break;
        case State::LineComment:
            if (c == '\n') {
                state = State::Code;
                current += c;
            }
            break;
        case State::BlockComment:
            if (c == '*' && next == '/') {
                state = State::Code;
                ++i;
            } else if (c == '\n') {
                // Line breaks survive from comments, so the engine's text keeps the script's
                // layout.
                current += c;
            }
            break;
        }
        // Reached for every line break in any state: the branches that continue or skip a
        // character consume only comment markers, quotes and semicolons.
        if (c == '\n')
            ++line;
    }
    // The last statement may lack its semicolon.
    flush();
    return out;
}

namespace {
constexpr qint64 kSqlScriptLimit = 64 * 1024 * 1024;
}  // namespace

SqlSource ReadSqlFile(const QString& path)
{
    // The demo's data script is some megabytes: scripts have a limit of their own, far above
    // it, where other files read from outside have a megabyte.
    const BoundedRead read = ReadBoundedFile(path, kSqlScriptLimit);
    if (!read.ok)
        throw SqlScriptError(QStringLiteral("Não foi possível ler %1: %2.").arg(path, read.reason));
    // The path doubles as the source's name, which a failing statement's message shows before its
    // line.
    return {path, QString::fromUtf8(read.bytes)};
}

void RunSqlScripts(QSqlDatabase& db, const std::vector<SqlSource>& sources)
{
    if (!db.transaction())
        throw SqlScriptError(QStringLiteral("Não foi possível iniciar a transação: %1").arg(db.lastError().text()));
    for (const SqlSource& source : sources) {
        for (const SqlStatement& statement : SplitSqlScript(source.script)) {
            QSqlQuery query(db);
            if (!query.exec(statement.text)) {
                // The error text is copied before finish() and rollback(), and the query lets go
                // of its statement before the transaction is undone.
                const QString why = query.lastError().text();
                query.finish();
                db.rollback();
                throw SqlScriptError(QStringLiteral("%1:%2: %3").arg(source.name).arg(statement.line).arg(why));
            }
        }
    }
    if (!db.commit()) {
        const QString why = db.lastError().text();
        db.rollback();
        throw SqlScriptError(QStringLiteral("Não foi possível gravar a base: %1").arg(why));
    }
}

void BuildSqliteDatabase(const QString& file, const std::vector<SqlSource>& sources)
{
    static std::atomic<int> serial{0};
    // Qt keeps connections in a registry by name, and adding a name again replaces the earlier
    // one; the counter gives each build its own, the first being kwz-build-1.
    const QString connection = QStringLiteral("kwz-build-%1").arg(++serial);
    const QFileInfo target(file);
    if (!QDir().mkpath(target.absolutePath()))
        throw SqlScriptError(QStringLiteral("Não foi possível criar a pasta %1").arg(target.absolutePath()));
    // SQLite writes the new database by the temporary file's name (an empty file is a new
    // database to it); the rename replaces the old file in one step, so a reader never meets
    // half a database, and a failure leaves the old one.
    AtomicFile atomic(file);
    try {
        atomic.Open();
    } catch (const Exception& e) {
        throw SqlScriptError(e.Message().ToQString());
    }
    const QString part = atomic.TemporaryPath();
    // Failures are held here rather than thrown at once, so that the connection and the temporary
    // file are cleaned up first.
    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(part);
        if (!db.open()) {
            failure = QStringLiteral("Não foi possível criar %1: %2").arg(file, db.lastError().text());
        } else {
            try {
                RunSqlScripts(db, sources);
            } catch (const SqlScriptError& e) {
                failure = e.Message();
            }
            db.close();
        }
    }
    // Must follow the block above: Qt wants no QSqlDatabase object still using the connection when
    // it is removed.
    QSqlDatabase::removeDatabase(connection);
    // A rollback journal left by a failed build goes with it.
    QFile::remove(part + QStringLiteral("-journal"));
    if (!failure.isEmpty()) {
        atomic.Cancel();
        throw SqlScriptError(failure);
    }
    try {
        atomic.Commit();
    } catch (const Exception& e) {
        throw SqlScriptError(e.Message().ToQString());
    }
}
