#pragma once
// What every export of a report shares; each format is a file of its own (ReportExportCsv.h,
// ReportExportPdf.h, ReportExportPrint.h, ReportXlsx.h), the pages that PDF and printer paint
// are in ReportPages.h, the name a file is offered under in ReportFileName.h.
//
// An export runs the report's query once more, forward only, and streams its rows to the
// device, so a report of any size costs a page of memory. Files are written to a temporary
// file beside the target and renamed over it only when the last row is in (toolkit/
// AtomicFile.h, alike for every format: links written through, "-" standard output, a
// device or FIFO refused): a cancelled or failed export leaves the folder as it was, never a
// half-written file under the name the user chose.

#include "report/ReportEngine.h"

#include <QIODevice>
#include <QString>
#include <functional>

class QWidget;

// Rows between two calls of a progress function.
inline constexpr int kReportProgressStep = 200;

// Tells progress the rows read; throws EReportCancelled when it returns false.
void ReportProgressAt(const ReportProgress& progress, qint64 rows);

// What an interactive save tells the user, each format in its own words.
struct ReportSaveTexts {
    QString caption;    // of the file dialog
    QString suffix;     // added when the name typed has none
    QString filter;     // of the file dialog
    QString working;    // the progress dialog's label
    QString cancelled;  // the message when Cancel stopped it
};

// The interactive form of a save, as the preview's tool bar uses it: the file asked for in the
// user's documents folder under SuggestedFileName, the work under a progress dialog with
// Cancel, and a message instead of the file when it is cancelled (the temporary file goes, the
// folder stays as it was). Returns the file written, or the empty text; failures propagate to
// the caller's handler.
using ReportSaveFunction = std::function<void(const QString& path, const ReportProgress& progress)>;
// `chosenFilter` receives the file dialog's filter the user left chosen, before `save` runs.
QString SaveReportInteractive(const ReportSession& session, QWidget* parent, const ReportSaveTexts& texts,
                              const ReportSaveFunction& save, QString* chosenFilter = nullptr);
