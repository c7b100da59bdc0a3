#pragma once
// The KWZ360 report (CT-e documents) as the screen runs it, for the benchmark programs: its
// definition, and a run of it with the screen's 27 parameters for one establishment over a
// range of issue dates, every status, operation type and party kind.

#include "data/DataModule.h"
#include "report/ReportEngine.h"

#include <QString>

// The engine's name as a report definition's [sql.ENGINE] sections give it.
QString EngineName(const DatabaseSettings& settings);

ReportDefinition Kwz360Definition();

// FROM and TO as the screen's date fields give them (dd/mm/yyyy).
ReportRun Kwz360Run(TDtmDBGeral& module, const ReportDefinition& def, const QString& engine,
                    const QString& company, const QString& registration, const QString& from, const QString& to);
