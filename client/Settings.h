#pragma once
// The client's settings: the command line first, then the settings files, then defaults.
//
// The files are the user's (~/.config/kwz-client/kwz-client.ini, or the one --settings names)
// over the system's, common to every desk (kwz-client/kwz-client.ini under each folder of
// XDG_CONFIG_DIRS, /etc/xdg by default, the first one first): a key of the user's file wins.
// --settings FILE reads that file alone.
//
// The database password is the one setting that never comes from the command line: it
// would show in process lists and shell histories. It comes from KWZ_DB_PASSWORD or from
// the settings file, and only from a file that nobody but its owner can read or change.

#include "MailDelivery.h"

#include <QDate>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <stdexcept>

struct ClientSettings {
    QString database;  // a file path or a URL; empty: nothing names one
    bool demo = false;  // --demo: the embedded demo database, asked for on purpose
    QString password;  // never printed, never part of a message
    QString branch = QStringLiteral("01");
    QDate processingDate;
    QString reportsFolder;     // --reports or [client] reports: this folder alone; empty: the search path
    QString openCode;          // --open: the screen to open at start
    QString scenarioFile;      // --scenario: run this file and quit
    QString packageFile;       // --package: load this module instead of the default one
    QString stepTimesFile;     // --step-times: the scenario's timings go here ("-": standard output)
    int repeatForSeconds = 0;  // --repeat-for: the scenario runs again until this is over
    int pauseMs = 0;           // --pause-ms: a user's pause before each marked part of the scenario
    int reportTimeLimitSeconds = 300;  // [report] time-limit: how long a report's statement may run
    // The settings files read, in the order read: the system's first, the user's last (a key
    // is taken from the last file that holds it).
    QStringList settingsFiles;
    // Texts that no message may show: the password and every value of the file's
    // [database] group.
    QStringList secrets;

    // --run-report CODE: the report run without a window, from a filter set to a file.
    QString runReport;
    QString filters;       // --filters: a set's name or a set file
    QString definition;    // --definition: the report definition's title; the first one if empty
    QString outputFormat;  // pdf, csv or xlsx
    QString outputFile;
    bool pdfa = false;  // --pdfa: the PDF as PDF/A-1b
    QString each;  // --each estabelecimento: one file per company and state registration
    // --mail-to: the written file goes by e-mail to these addresses, through the [mail]
    // server; checked before anything runs.
    QStringList mailTo;
    QString mailSubject;  // --mail-subject; empty: the report, the company and the period
    // The [mail] section; its password under the rules of the database password.
    MailSettings mail;
};

// Everything the settings depend on, so that tests can give their own.
struct SettingsInput {
    QStringList arguments;        // as QCoreApplication::arguments(), program name first
    QString defaultSettingsFile;  // used when --settings is not given
    QProcessEnvironment environment;
    QDate today;
    QString defaultReportsFolder;
    // The system's settings files, the first one first (SystemSettingsFiles); not read with
    // --settings.
    QStringList systemSettingsFiles;
};

class SettingsError : public std::runtime_error {
public:
    explicit SettingsError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& Message() const { return message_; }

private:
    QString message_;
};

// Throws SettingsError with a message for the user (never holding the password nor any
// value of the settings file's [database] group).
ClientSettings LoadSettings(const SettingsInput& input);

// ~/.config/kwz-client/kwz-client.ini
QString DefaultSettingsFile();
// kwz-client/kwz-client.ini under each folder of XDG_CONFIG_DIRS (/etc/xdg when it is unset
// or empty), in its order; relative folders are left out, as the XDG rules say.
QStringList SystemSettingsFiles(const QProcessEnvironment& environment);
