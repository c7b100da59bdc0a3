/*
 * Builds a run from the dialog's statement, parameters and definition, opens a session on it, and
 * then shows a preview or prints. The preview takes the session over and keeps it after this call
 * returns, while printing borrows it until PrintInteractive is done.
 */
#include "report/ReportRunner.h"
#include "toolkit/BusyCursor.h"
#include "report/ReportExportPrint.h"
#include "report/ReportPreview.h"
#include "toolkit/Forms.h"
#include "toolkit/Log.h"

#include <QApplication>
#include <QMdiArea>

namespace {
// A definition with an empty title counts as none: the owner form's caption comes next, then the
// report code, then a fixed word.
QString TitleOf(const TReportDesignerDialog& dialog)
{
    if (dialog.Definition && !dialog.Definition->title.isEmpty())
        return dialog.Definition->title;
    if (const auto* form = dynamic_cast<const TForm*>(dialog.Owner()); form && !form->Caption().IsEmpty())
        return form->Caption().ToQString();
    if (!dialog.ReportCode.IsEmpty())
        return QStringLiteral("Relatório %1").arg(dialog.ReportCode.ToQString());
    return QStringLiteral("Relatório");
}

// Can be null, when the owner is not a form and no window is active.
QWidget* DialogParent(const TReportDesignerDialog& dialog)
{
    if (const auto* form = dynamic_cast<const TForm*>(dialog.Owner()))
        return form->WindowWidget();
    return QApplication::activeWindow();
}
}  // namespace

void RunReportEngine(TReportDesignerDialog& dialog, const AnsiString& sql, TParams& params,
                     TReportDesignerDialog::Action action)
{
    qCInfo(lcReport).noquote() << QStringLiteral("relatório %1 \"%2\" (%3)")
                                      .arg(dialog.ReportCode.ToQString(), TitleOf(dialog),
                                           action == TReportDesignerDialog::Action::Preview ? QStringLiteral("prévia")
                                                                                            : QStringLiteral("impressão"));
    ReportRun run = ReportRun::From(TitleOf(dialog), sql.ToQString(), params, dialog.Definition, dialog.Module);
    run.fileNameParts = dialog.FileNameParts;
    std::unique_ptr<ReportSession> session;
    {
        // The busy cursor covers opening the session and the preview; the block ends it before
        // PrintInteractive starts.
        BusyCursor busy;
        session = std::make_unique<ReportSession>(std::move(run));
        if (action == TReportDesignerDialog::Action::Preview) {
            ReportPreview::Open(std::move(session));
            return;
        }
    }
    const ReportLayout layout(session->Run(), session->Columns());
    PrintInteractive(*session, layout, DialogParent(dialog));
}
