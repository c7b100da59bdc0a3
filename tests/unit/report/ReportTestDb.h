#pragma once
// Fixtures of the report engine's tests: a temporary SQLite file filled through a writable
// connection of its own and then served read-only by the data module, as the client serves
// its database; the project's schema file; runs and definitions (ReportRuns.h).

#include "data/DataModule.h"
#include "TempSqliteDb.h"
#include "ReportRuns.h"
#include "report/ReportEngine.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using ReportTestDatabase = TestDatabase;

// The statements of a SQL file of the project, split as its header allows (";" at a line's end).
inline QStringList ProjectSqlFile(const QString& relative)
{
    QFile f(QStringLiteral(KWZ_SOURCE_DIR "/") + relative);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error(("cannot read " + relative).toStdString());
    QStringList out;
    for (const QString& part : QString::fromUtf8(f.readAll()).split(QStringLiteral(";\n"))) {
        QStringList lines;
        for (const QString& line : part.split('\n'))
            if (!line.trimmed().startsWith(QStringLiteral("--")))
                lines << line;
        if (!lines.join('\n').trimmed().isEmpty())
            out << lines.join('\n');
    }
    return out;
}

