#pragma once
// Fixtures of the report engine's tests: a temporary SQLite file filled through a writable
// connection of its own and then served read-only by the data module, as the client serves
// its database; the project's schema file; runs built from parameter lists.

#include "data/DataModule.h"
#include "TempSqliteDb.h"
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

inline ReportRun MakeRun(const QString& sql, const std::vector<std::pair<std::string, QString>>& values,
                         std::optional<ReportDefinition> definition = std::nullopt)
{
    ReportRun run;
    run.title = definition ? definition->title : QStringLiteral("Teste");
    run.sql = sql;
    run.definition = std::move(definition);
    run.ranAt = QDateTime(QDate(2026, 11, 30), QTime(14, 5));
    for (const auto& [name, value] : values)
        run.parameters.push_back({name, value});
    return run;
}

// A definition with the given columns, as a file would give it.
inline ReportDefinition MakeDefinition(std::vector<ReportColumn> columns,
                                       const QString& title = QStringLiteral("Teste"))
{
    ReportDefinition def;
    def.code = QStringLiteral("TST");
    def.title = title;
    def.columns = std::move(columns);
    return def;
}

inline ReportColumn Column(const QString& field, ReportColumn::Kind kind = ReportColumn::Kind::Text, bool total = false,
                           int decimals = -1)
{
    ReportColumn c;
    c.field = field;
    c.heading = field.left(1) + field.mid(1).toLower();
    c.kind = kind;
    c.total = total;
    c.decimals = decimals;
    return c;
}
