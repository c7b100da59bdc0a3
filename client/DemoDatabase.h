#pragma once
// The embedded demo database: a SQLite file in the user's data folder, made from the SQL
// files compiled into the client. It is made on first use and made again whenever the
// compiled-in SQL differs from the SQL it was made from (a hash kept beside the file), so
// an updated client never runs on stale demo data.
//
// It is checked each time it is opened (SQLite's quick_check, and every table the SQL
// creates), and a damaged one is made again. The damaged file is never deleted: it is kept
// beside, renamed with the time (demo.sqlite.damaged-20261219-001500), for whoever wants to
// know what happened to it. This is for the demo database only, which is the client's own
// and made from nothing; a file the user names with --database is never touched, and one
// that cannot be read is refused when it is opened (TDtmDBGeral).

#include <QDate>
#include <QString>
#include <QStringList>

namespace DemoDatabase {

// The data folder's demo.sqlite (~/.local/share/kwz-client).
QString DefaultFile();

struct Ready {
    QString file;
    // For the status line, once: the file was damaged, where it was kept, and that it was
    // made again. Empty otherwise.
    QString notice;
};

// Makes the database file from the SQL files (resource or file paths, run in order) unless
// it is there already, sound and made from the same SQL for the same date. With a valid
// `documentsUpTo` (the processing date), the issue dates of the CT-e documents are moved by
// whole days so that the last of them falls on that date: the demo always holds the months
// before the day it is opened on, whatever the date its SQL was written for, and the same
// date always gives the same database. Throws SqlScriptError.
Ready Ensure(const QString& file, const QStringList& sqlFiles, const QDate& documentsUpTo = {});

// The statements that move the documents' issue dates so that the last falls on `day`.
QString MoveDocumentsTo(const QDate& day);

// What is wrong with the database file: SQLite's quick_check, or a table of `tables` that
// it lacks. Empty when it is sound.
QString DamageOf(const QString& file, const QStringList& tables);

// The hash of the SQL files, as kept beside the database.
QString HashOf(const QStringList& sqlFiles);

}  // namespace DemoDatabase
