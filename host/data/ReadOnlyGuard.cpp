#include "data/ReadOnlyGuard.h"
#include "toolkit/Exceptions.h"

#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

namespace {

int AllowReadingOnly(void*, int action, const char*, const char*, const char*, const char*)
{
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE: return SQLITE_OK;
    default: return SQLITE_DENY;
    }
}

// Open read-only transactions per PostgreSQL connection, by connection name.
QHash<QString, int>& Depths()
{
    static QHash<QString, int> depths;
    return depths;
}

}  // namespace

void GuardConnection(QSqlDatabase& db)
{
    if (db.driverName() != QLatin1String("QSQLITE"))
        return;
    const QVariant handle = db.driver()->handle();
    sqlite3* sqlite = nullptr;
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        sqlite = *static_cast<sqlite3* const*>(handle.constData());
    if (!sqlite)
        throw EDatabaseError(AnsiString::FromQString(
            QStringLiteral("O acesso só de leitura à base SQLite não pôde ser garantido (sem o handle do driver).")));
    int defensive = 0;
    if (sqlite3_db_config(sqlite, SQLITE_DBCONFIG_DEFENSIVE, 1, &defensive) != SQLITE_OK || defensive != 1 ||
        sqlite3_set_authorizer(sqlite, AllowReadingOnly, nullptr) != SQLITE_OK)
        throw EDatabaseError(
            AnsiString::FromQString(QStringLiteral("O acesso só de leitura à base SQLite não pôde ser garantido: %1")
                                        .arg(QString::fromUtf8(sqlite3_errmsg(sqlite)))));
}

ReadOnlyTransaction::ReadOnlyTransaction(const QSqlDatabase& db) : connection_(db.connectionName())
{
    if (db.driverName() != QLatin1String("QPSQL"))
        return;
    int& depth = Depths()[connection_];
    if (depth == 0) {
        QSqlQuery begin(db);
        if (!begin.exec(QStringLiteral("BEGIN TRANSACTION READ ONLY"))) {
            Depths().remove(connection_);
            throw EDatabaseError(AnsiString::FromQString(begin.lastError().text()));
        }
    }
    ++Depths()[connection_];
    counted_ = true;
}

ReadOnlyTransaction::~ReadOnlyTransaction()
{
    if (!counted_)
        return;
    auto it = Depths().find(connection_);
    if (it == Depths().end())
        return;
    if (--it.value() > 0)
        return;
    Depths().erase(it);
    if (!QSqlDatabase::contains(connection_))
        return;
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    if (db.isOpen())
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
}

QString SingleStatement(const QString& sql)
{
    const qsizetype n = sql.size();
    bool ended = false;
    qsizetype end = n;
    const auto several = [] {
        throw EDatabaseError(
            AnsiString::FromQString(QStringLiteral("A consulta tem mais de um comando; só um é aceito.")));
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql[i];
        if (c == '\'' || c == '"') {
            if (ended)
                several();
            for (++i; i < n; ++i)
                if (sql[i] == c) {
                    if (i + 1 < n && sql[i + 1] == c) {
                        ++i;
                        continue;
                    }
                    break;
                }
            continue;
        }
        if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            while (i < n && sql[i] != '\n')
                ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            const qsizetype close = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = close < 0 ? n : close + 1;
            continue;
        }
        if (c == ';') {
            if (ended)
                several();
            ended = true;
            end = i;
            continue;
        }
        if (ended && !c.isSpace())
            several();
    }
    return sql.left(end);
}
