/*
 * Reports on a long read of rows, lets the user cancel it, and shows plain messages. Sink hands
 * out a callback that passes the row count to Step, which creates the dialog once 400 ms have gone
 * by, refreshes it and answers whether to go on. The clock starts in the constructor, so time
 * spent before the first rows arrive counts towards that delay.
 */
#include "report/ReportProgressDialog.h"
#include "toolkit/Forms.h"
#include "toolkit/ModalDialog.h"
#include "toolkit/ScopedChild.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>

namespace {
QString RowsText(qint64 rows)
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(rows);
}
}  // namespace

struct ReportProgressDialog::Impl {
    QPointer<QWidget> parent;
    QString label;
    std::optional<qint64> total;
    QElapsedTimer clock;
    // A child of the window it reports for, which may go first.
    ScopedChild<QProgressDialog> dialog;
};

ReportProgressDialog::ReportProgressDialog(QWidget* parent, QString label, std::optional<qint64> total)
    : d_(std::make_unique<Impl>())
{
    d_->parent = parent;
    d_->label = std::move(label);
    d_->total = total;
    d_->clock.start();
}

ReportProgressDialog::~ReportProgressDialog() = default;

// The callback keeps a bare pointer to this object, so it must not be called after the object is
// destroyed.
ReportProgress ReportProgressDialog::Sink()
{
    return [this](qint64 rows) { return Step(rows); };
}

bool ReportProgressDialog::Step(qint64 rows)
{
    // A short run finishes before anyone could press Cancel; the dialog would only flash.
    if (!d_->dialog && d_->clock.elapsed() < 400)
        return true;
    if (!d_->dialog) {
        d_->dialog.Reset(new QProgressDialog(d_->parent));
        d_->dialog->setObjectName(QStringLiteral("kwzReportProgress"));
        d_->dialog->setWindowTitle(QStringLiteral("Relatório"));
        d_->dialog->setCancelButtonText(QStringLiteral("Cancelar"));
        d_->dialog->setWindowModality(Qt::ApplicationModal);
        d_->dialog->setMinimumDuration(0);
        // With either left on, reaching 1000 would reset the dialog while the run may still be
        // going.
        d_->dialog->setAutoClose(false);
        d_->dialog->setAutoReset(false);
        // The bar's range is an int; a count beyond it is shown as a share.
        d_->dialog->setRange(0, d_->total ? 1000 : 0);
        d_->dialog->show();
    }
    d_->dialog->setLabelText(QStringLiteral("%1: %2 registros%3")
                                 .arg(d_->label, RowsText(rows),
                                      d_->total ? QStringLiteral(" de %1").arg(RowsText(*d_->total)) : QString()));
    // An expected total of zero is skipped, as it would divide by zero. 2500 rows of 10000 put the
    // bar at 250; rows beyond the total leave it at 1000.
    if (d_->total && *d_->total > 0)
        d_->dialog->setValue(static_cast<int>(std::min<qint64>(1000, rows * 1000 / *d_->total)));
    // Lets a click on Cancel arrive while the run occupies this thread, before the flag is read.
    QApplication::processEvents();
    return !d_->dialog->wasCanceled();
}

void ShowReportMessage(QWidget* parent, const QString& text)
{
    if (Application && Application->MessageHook) {
        Application->MessageHook(AnsiString::FromQString(text));
        return;
    }
    QMessageBox box(QMessageBox::Information, Application ? Application->Title().ToQString() : QStringLiteral("KWZ"),
                    text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("kwzMessage"));
    ExecModal(box);
}
