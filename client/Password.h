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

// Refuses a command line that tries to give a password; names the option, never its value.
void RefusePasswordArguments(const QStringList& arguments);
