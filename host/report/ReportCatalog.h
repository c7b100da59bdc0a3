#pragma once
// Report definitions: the files of one report code along the search path, the user's folder
// first, then the installed, read-only ones. A file name found in an earlier folder hides the
// same name further on, so a user's own copy of an installed definition wins. A copy made on
// the screen ("Novo") is written to the user's folder, never to an installed one.
// The format is described in docs/report-definitions.md.

#include "toolkit/AnsiString.h"
#include <QString>
#include <QStringList>
#include <map>
#include <vector>

struct ReportColumn {
    QString field;  // column of the query
    QString heading;
    int width = 10;  // in characters
    enum class Kind { Text, Number, Money, Date } kind = Kind::Text;
    int decimals = -1;  // "number:N": N fixed decimals with thousands points; -1 the value's own
    bool total = false;
};

struct ReportDefinition {
    QString file;
    QString code;
    QString title;
    QString sql;                             // for every engine without its own text
    std::map<QString, QString> sqlByEngine;  // "sqlite", "postgresql", "firebird"
    std::vector<ReportColumn> columns;
    QString orientation = QStringLiteral("landscape");
    // The line of the file where each SQL text begins: "" for [sql], else the engine's name.
    std::map<QString, int> sqlLines;

    QString SqlFor(const QString& engine) const;
    // The line of the file that holds line `line` (1 the first) of SqlFor(engine).
    int FileLineOf(const QString& engine, int line) const;
};

class ReportCatalog {
public:
    // The folders searched, in order; "reports" beside the program unless they are set.
    static QStringList SearchPath();
    // The folder copies are written to (made when missing); the first of the search path
    // unless set apart.
    static QString Folder();
    static void SetSearchPath(const QStringList& folders, const QString& writableFolder);
    // One folder, searched and written to.
    static void SetFolder(const QString& folder);
    // Every readable definition of that code, sorted by title; broken files are skipped
    // and listed in errors, each as "file:line: fault", whichever folder holds them.
    static std::vector<ReportDefinition> Find(const QString& code, QStringList* errors = nullptr);
    // Every readable definition along the search path, of any code, in the folders' order:
    // an earlier folder's file stands in for one of the same name further on, broken or not.
    static std::vector<ReportDefinition> All(QStringList* errors = nullptr);
    // Reads one file; throws Exception with the file and line of a fault.
    static ReportDefinition Read(const QString& file);
    // Writes a copy of a definition under a new title into Folder(), under a file name that no
    // folder of the search path holds yet; returns the new file.
    static QString SaveCopy(const ReportDefinition& source, const QString& title);
};
