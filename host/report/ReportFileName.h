#pragma once
// The name a saved report is offered under, and the file dialog that offers it.
//
// The name is the report's code (else its title), then the parts the screen named its run by
// (ReportRun::fileNameParts: "KWZ360_empresa-01_2026-12-01_a_2026-12-18.pdf"), each kept to
// letters, digits, "-" and "_", so that every file system takes it and no part reaches
// another folder. What the parts are is the screen's business: this file knows none of its
// filters.

#include "report/ReportEngine.h"

#include <QString>

class QWidget;

// A text kept to what a file name takes: accents dropped, anything but letters, digits, "-",
// "_" and blanks removed, blanks made one "_". Applying it twice changes nothing.
QString ReportFileNamePart(const QString& text);

// "<code or title>_<part>_<part>.<suffix>", the empty parts left out; "relatorio" when nothing
// is left.
QString SuggestedFileName(const ReportRun& run, const QString& suffix);

// The file dialog for a save, in the user's documents folder under SuggestedFileName; the
// suffix is added to a name typed without one. The empty text when the user cancels.
QString AskReportFileName(QWidget* parent, const ReportRun& run, const QString& caption, const QString& suffix,
                          const QString& filter, QString* chosenFilter = nullptr);
