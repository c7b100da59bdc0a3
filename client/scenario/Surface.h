#pragma once
// What a scenario looks at: the package's screen, its controls, the open message box and
// the open modal dialog.

#include <QString>

class PackageLoader;
class QDialog;
class QMessageBox;
class QWidget;
class TControl;
class TForm;

namespace Surface {

// The package's screen: a live form of one of the packages' form classes that is not
// being freed; the newest when there are several.
TForm* Screen(const PackageLoader& loader);
int ScreenCount(const PackageLoader& loader);

// The control of that name on the form (the form itself for its own name); nullptr when
// the component is no visual control; exists tells whether the form has a component of that name.
TControl* FindControl(TForm& form, const QString& name, bool* exists);

// The message box of Application->ShowErrorMessage that is open now, innermost first.
QMessageBox* OpenMessageBox();
// The modal dialog open now, whatever it is (a list, a date picker, a message box).
QWidget* OpenModal();
// The widget that takes the keyboard now: the open modal dialog's focus widget when a
// dialog is open, else the focused control of the screen; nullptr when there is none.
QWidget* KeyboardTarget(const PackageLoader& loader);
// The window title of a dialog, for messages.
QString TitleOf(const QWidget* dialog);

}  // namespace Surface
