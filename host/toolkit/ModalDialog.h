#pragma once
// The one way a modal dialog runs: message boxes, lookup lists, the calendar, and the
// file, print and text dialogs alike. Each is built as an object by its caller and run by
// ExecModal, so that they all behave the same: the wait cursor of a long operation shows as
// the arrow while the dialog waits for the user, and the window that was active gets the
// activation back afterwards. The scenario runner answers whatever modal dialog is open
// (QApplication::activeModalWidget), so a dialog run here is one it can drive.
//
// Qt's static shortcuts (QFileDialog::getSaveFileName, QInputDialog::getText) run their own
// dialog outside this path; use the helpers below instead.

#include <QString>
#include <QStringList>
#include <optional>

class QDialog;
class QWidget;

// Runs the dialog modally and returns its result code. The activation goes back to the
// window that had it: not every platform does that by itself (offscreen, X without a window
// manager), and keyboard shortcuts of the screen work only in the active window.
int ExecModal(QDialog& dialog);

// Widens the dialog so that its title (beside the title bar's buttons) and each of the texts
// are seen whole, up to nine tenths of its screen's width.
void FitToTexts(QDialog& dialog, const QString& title, const QStringList& texts);

// A line of text asked for: the text typed, or nothing when the dialog was cancelled.
std::optional<QString> AskText(QWidget* parent, const QString& title, const QString& label,
                               const QString& initial = {});

// The user's documents folder when there is one (XDG's, ~/Documents by default), else the
// home folder: where a save dialog starts, never the program's working folder.
QString UserDocumentsFolder();

// The file to save to, offered as `suggested` (a folder and a name) with the file name
// filter `filter` ("Documentos PDF (*.pdf)"); the empty text when cancelled. A suggested
// folder that is not there gives way to UserDocumentsFolder(). `filter` may offer several
// (";;" between them, the first chosen); `chosenFilter` receives the one the user left chosen.
QString AskSaveFileName(QWidget* parent, const QString& caption, const QString& suggested, const QString& filter,
                        QString* chosenFilter = nullptr);
