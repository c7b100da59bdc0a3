#pragma once
// The report runner's default action, once the screen has filled the parameters: run the
// report's query and show the preview, or print it straight away.
//
// The run's title is the chosen definition's; a run without a definition (a test query)
// takes the caption of the screen that owns the runner and shows the query's own columns.

#include "report/ReportDesigner.h"

void RunReportEngine(TReportDesignerDialog& dialog, const AnsiString& sql, TParams& params,
                     TReportDesignerDialog::Action action);
