#pragma once
// The name a saved report is offered under, and the file dialog that offers it.

#include "report/ReportEngine.h"

#include <QString>

class QWidget;

// The report's code, the company and the issue period when the run has them
// ("KWZ360_empresa-01_2026-12-01_a_2026-12-18.pdf"), else the title; only letters, digits, "-"
// and "_", so that every file system takes it.
QString SuggestedFileName(const ReportRun& run, const QString& suffix);

// The file dialog for a save, in the user's documents folder under SuggestedFileName; the
// suffix is added to a name typed without one. The empty text when the user cancels.
QString AskReportFileName(QWidget* parent, const ReportRun& run, const QString& caption, const QString& suffix,
                          const QString& filter);
