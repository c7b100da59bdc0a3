#pragma once
// The `csv` work item of kwz_bench: the whole CT-e table as the KWZ360 report's CSV, in the
// key order of the table. The client saves it as the preview's Save CSV does (SaveCsv on the
// preview's session, made before the runs, to a temporary file renamed at the end); the bare
// side is the engine's own CSV of the same query: `sqlite3 -csv` on SQLite, `psql \copy ... csv` on PostgreSQL, and on
// Firebird, which has no CSV output of its own, a loop of Qt's driver alone fetching every row and value.

#include "data/DataModule.h"

#include <QString>
#include <functional>

// One run of the item, writing to `out`; throws Exception with the reason on a failure.
// `fetchOnly` (the csv-fetch item) makes the bare side the fetch loop on every engine: what
// Qt's driver costs alone, to tell it from the writer's share. It reads through `module`,
// which outlives it.
std::function<void()> CsvWork(TDtmDBGeral& module, bool client, const DatabaseSettings& settings, const QString& out,
                              bool fetchOnly = false);
