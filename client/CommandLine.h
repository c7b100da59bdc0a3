#pragma once
// The client's command line: the options it knows, their help text, and the check that runs
// before anything else, before the Qt application and so before any window system is touched.
// A start without a display can still print --help and --version, and refuse an option it
// does not know with one line and exit code 2.
//
// The help text is written here, not by QCommandLineParser, so that every line of it is
// Portuguese (Qt's own lines are English without a translation, and none is loaded yet).

#include <QString>
#include <QStringList>

// The options, in the order of the help text within their group.
enum OptionId {
    Help,
    HelpAll,
    Version,
    SelfCheck,
    Database,
    Demo,
    SettingsFile,
    Branch,
    ProcessingDate,
    Reports,
    Open,
    RunReport,
    Filters,
    Definition,
    Pdf,
    Pdfa,
    Csv,
    Xlsx,
    Each,
    MailTo,
    MailSubject,
    Scenario,
    StepTimes,
    RepeatFor,
    PauseMs,
    Package,
    MakeDb,
    Sql,
    QtPlatform,
    QtDisplay,
    QtStyle,
    OptionCount
};

// Who an option is for: --help lists the user's, --help-all all of them.
enum class OptionGroup { User, Test, Qt };

struct OptionRow {
    OptionId id;
    OptionGroup group;
    const char* name;
    const char* help;
    const char* value;  // empty: a switch that takes no value
    const char* shortName = "";
};

const OptionRow& OptionOf(OptionId id);

struct CommandLineCheck {
    enum Outcome { Run, ShowHelp, ShowHelpAll, ShowVersion, Refused } outcome = Run;
    QString message;  // Refused: the one line for standard error, without the program's name
};

// Reads the arguments (program name first) against the option table alone: no settings, no
// files. Refuses an unknown option, a missing or unexpected value, a positional argument and a
// password given on the command line.
CommandLineCheck CheckCommandLine(const QStringList& arguments);

// True when the option is on the command line, in any of its spellings (-x, --x, --x=v);
// nothing after "--" counts.
bool HasOption(const QStringList& arguments, OptionId id);

// The text of --help (the user's options) or --help-all (the test and Qt options as well).
QString HelpText(bool all);
// "kwz-client 1.2.3"
QString VersionText();
