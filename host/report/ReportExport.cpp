/*
 * Turns a progress function's false into EReportCancelled, which unwinds a save back to the
 * interactive form, where it becomes a message and an empty path; other exceptions pass through.
 */
#include "report/ReportExport.h"
#include "report/ReportFileName.h"
#include "report/ReportProgressDialog.h"


void ReportProgressAt(const ReportProgress& progress, qint64 rows)
{
    // An empty progress is not called, so such an export runs to its end.
    if (progress && !progress(rows))
        throw EReportCancelled();
}

QString SaveReportInteractive(const ReportSession& session, QWidget* parent, const ReportSaveTexts& texts,
                              const ReportSaveFunction& save, QString* chosenFilter)
{
    const QString path =
        AskReportFileName(parent, session.Run(), texts.caption, texts.suffix, texts.filter, chosenFilter);
    if (path.isEmpty())
        return {};
    ReportProgressDialog progress(parent, texts.working, session.Cache().RowCount());
    try {
        save(path, progress.Sink());
    } catch (const EReportCancelled&) {
        ShowReportMessage(parent, texts.cancelled);
        return {};
    }
    return path;
}
