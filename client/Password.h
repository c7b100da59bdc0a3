#pragma once
// Where the database password may come from, and the guard on the settings file that
// holds one.

#include <QProcessEnvironment>
#include <QString>

// True when nobody but the file's owner may read or change it: a file that others can
// change could send the password to a server of theirs.
bool IsPrivateToOwner(const QString& file);

// The password from KWZ_DB_PASSWORD, else from the settings file's database/password.
// Throws SettingsError when the file holds a password and is not private to its owner,
// whichever source wins, since the file leaks it either way.
QString ResolvePassword(const QProcessEnvironment& environment, const QString& settingsFile,
                        const QString& passwordInFile);

// Refuses a command line that tries to give a password, after `--` too; names the option,
// never its value.
void RefusePasswordArguments(const QStringList& arguments);

// Refuses a settings file that others could change, or replace through its folder: it says
// which server KWZ_DB_PASSWORD is sent to, whether or not it holds a password itself. A folder
// with the sticky bit (/tmp) lets nobody but the owner replace the file, and is taken.
void RefuseSharedSettingsFile(const QString& file);

// Refuses a settings file where a quoted value runs past the end of its line (or a line ends
// in a continuing backslash): Qt's reader would carry the value over the following lines and
// take them, a password among them, as its text. Names the file, the line and the key only.
void RefuseRunawayValues(const QString& file, const QByteArray& content);

// The process keeps the password in its memory: it makes no core dump and cannot be attached
// to by other processes of the same user.
void RefuseCoreDumps();
