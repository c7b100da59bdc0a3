#pragma once
// One value read from an SQLite file through a connection of the test's own, opened for the
// read and removed after it, so that what the code under test wrote is seen from outside it.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

// The first column of the first row of `sql`; an invalid QVariant when the file cannot be
// opened or the statement fails or has no row.
inline QVariant SqliteValue(const QString& file, const QString& sql)
{
    const QString name = QStringLiteral("test-read");
    QVariant out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(sql) && q.next())
                out = q.value(0);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return out;
}
