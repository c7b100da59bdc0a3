#pragma once
// The embedded demo database: a SQLite file in the user's data folder, made from the SQL
// files compiled into the client. It is made on first use and made again whenever the
// compiled-in SQL differs from the SQL it was made from (a hash kept beside the file), so
// an updated client never runs on stale demo data.

#include <QString>
#include <QStringList>

namespace DemoDatabase {

// The data folder's demo.sqlite (~/.local/share/kwz-client).
QString DefaultFile();

// Makes the database file from the SQL files (resource or file paths, run in order) unless
// it is there already, made from the same SQL. Returns the file; throws SqlScriptError.
QString Ensure(const QString& file, const QStringList& sqlFiles);

// The hash of the SQL files, as kept beside the database.
QString HashOf(const QStringList& sqlFiles);

}  // namespace DemoDatabase
