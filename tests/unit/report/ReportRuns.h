#pragma once
// Runs and definitions of the report engine's tests, built from parameter lists and columns.

#include "report/ReportEngine.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

// A run that no pass reads (its name, its layout): it has no data module.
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

// A run read through `module`.
inline ReportRun MakeRun(TDtmDBGeral& module, const QString& sql,
                         const std::vector<std::pair<std::string, QString>>& values,
                         std::optional<ReportDefinition> definition = std::nullopt)
{
    ReportRun run = MakeRun(sql, values, std::move(definition));
    run.module = &module;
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
