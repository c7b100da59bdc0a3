#include "toolkit/ModalDialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QInputDialog>
#include <QPointer>

int ExecModal(QDialog& dialog)
{
    QPointer<QWidget> previous = QApplication::activeWindow();
    // The cursor of a long operation must not hide the dialog's buttons behind a wait
    // cursor: the dialog is waiting for the user, not the other way round.
    const bool busy = QApplication::overrideCursor() != nullptr;
    if (busy)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    const int result = dialog.exec();
    if (busy)
        QApplication::restoreOverrideCursor();
    if (previous && previous->isVisible())
        previous->activateWindow();
    return result;
}

std::optional<QString> AskText(QWidget* parent, const QString& title, const QString& label, const QString& initial)
{
    QInputDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("kwzAskText"));
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setTextValue(initial);
    if (ExecModal(dialog) != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

QString UserDocumentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

QString AskSaveFileName(QWidget* parent, const QString& caption, const QString& suggested, const QString& filter)
{
    // A folder and a name given as the dialog's start: it opens in the folder with the name
    // in its file name box. A folder that is not there (no documents folder) or a bare name
    // would open it in the program's working folder: the user's documents, else home, then.
    QString start = suggested;
    const QFileInfo info(suggested);
    if (suggested.isEmpty() || info.isRelative() || !info.absoluteDir().exists())
        start = QDir(UserDocumentsFolder()).filePath(info.fileName());
    QFileDialog dialog(parent, caption, start, filter);
    dialog.setObjectName(QStringLiteral("kwzSaveFile"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (ExecModal(dialog) != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}
