#pragma once
// Where the database password may come from, and the guard on the settings file that
// holds one.

#include <QProcessEnvironment>
#include <QString>

// True when nobody but the file's owner may read or change it: a file that others can
// change could send the password to a server of theirs.
bool IsPrivateToOwner(const QString& file);

// Which settings file: the user's own (or the one --settings names), or the system's, common
// to every user of the machine.
enum class SettingsScope { User, System };

// Throws SettingsError when a settings file that holds a password leaks it: the user's file
// unless only its owner may read and change it; the system's file when all users may read it
// (its group may: the group of the client's users). Whichever source of the password wins,
// since the file leaks it either way. `what` names the password in the message: the database's
// or the mail server's ([mail] password).
void RefuseExposedPassword(const QString& settingsFile, SettingsScope scope,
                           const QString& what = QStringLiteral("a senha da base de dados"));

// The password from KWZ_DB_PASSWORD, else the one of the settings files.
QString ResolvePassword(const QProcessEnvironment& environment, const QString& passwordInFile);

// Takes KWZ_DB_PASSWORD out of the process's environment once the settings have read it: its
// value is overwritten where it lies and the variable removed, so no program the client
// starts (a viewer opened by the preview's "Abrir") inherits it.
void ForgetPasswordEnvironment();

// Refuses a command line that tries to give a password, after `--` too; names the option,
// never its value.
void RefusePasswordArguments(const QStringList& arguments);

// Refuses a settings file that anyone but the user or root could change or put another in the
// place of, through it or any folder up to the root, links resolved (TrustedPath.h): it says
// which server KWZ_DB_PASSWORD is sent to, whether or not it holds a password itself. The
// message names the file and what is at fault.
void RefuseSharedSettingsFile(const QString& file);

// Refuses a settings file where a quoted value runs past the end of its line (or a line ends
// in a continuing backslash): Qt's reader would carry the value over the following lines and
// take them, a password among them, as its text. Names the file, the line and the key only.
void RefuseRunawayValues(const QString& file, const QByteArray& content);

// The process keeps the password in its memory: it makes no core dump and cannot be attached
// to by other processes of the same user.
void RefuseCoreDumps();
