/*
 * Finds the screen, control or dialog that a user would see now, asking the toolkit's form list
 * and Qt afresh at each call and remembering nothing. A modal dialog goes before the screen:
 * KeyboardTarget asks OpenModal first, then a focused report preview, then the active control of
 * the form that Screen finds.
 */
#include "scenario/Surface.h"
#include "report/ReportPreview.h"
#include "PackageLoader.h"

#include "toolkit/Forms.h"

#include <QApplication>
#include <QMessageBox>

TForm* Surface::Screen(const PackageLoader& loader)
{
    if (!Application)
        return nullptr;
    const auto& forms = Application->Forms();
    for (auto it = forms.rbegin(); it != forms.rend(); ++it) {
        // A form being freed is still in the list, so it is passed over and an older live one can
        // be found.
        if ((*it)->IsReleasing())
            continue;
        for (const auto& package : loader.Packages())
            if (package->Owns(*it))
                return *it;
    }
    return nullptr;
}

int Surface::ScreenCount(const PackageLoader& loader)
{
    int count = 0;
    for (const auto& package : loader.Packages())
        count += int(PackageLoader::OpenScreens(*package).size());
    return count;
}

TControl* Surface::FindControl(TForm& form, const QString& name, bool* exists)
{
    const std::string key = name.toStdString();
    TComponent* component = key == form.Name() ? &form : form.FindComponent(key);
    if (exists)
        *exists = component != nullptr;
    // A component that is not a TControl gives nullptr with exists set to true, so a caller can
    // tell it from a misspelt name.
    return dynamic_cast<TControl*>(component);
}

QMessageBox* Surface::OpenMessageBox()
{
    auto isOurs = [](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        return box && box->isVisible() && box->objectName() == QLatin1String("kwzMessage") ? box : nullptr;
    };
    // The active modal box goes first, as it is the innermost when several are open.
    if (QMessageBox* box = isOurs(QApplication::activeModalWidget()))
        return box;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (QMessageBox* box = isOurs(w))
            return box;
    return nullptr;
}

QWidget* Surface::OpenModal()
{
    return QApplication::activeModalWidget();
}

QWidget* Surface::KeyboardTarget(const PackageLoader& loader)
{
    // A dialog without a focus widget takes the keys itself.
    if (QWidget* modal = OpenModal())
        return modal->focusWidget() ? modal->focusWidget() : modal;
    // A report preview with the focus takes the keys, as it does from a keyboard.
    if (QWidget* focus = QApplication::focusWidget())
        for (QWidget* w = focus; w; w = w->parentWidget())
            if (qobject_cast<ReportPreview*>(w))
                return focus;
    TForm* form = Screen(loader);
    if (!form || !form->ActiveControl())
        return nullptr;
    return form->ActiveControl()->FocusWidget();
}

QString Surface::TitleOf(const QWidget* dialog)
{
    if (!dialog)
        return {};
    return dialog->windowTitle().isEmpty() ? dialog->objectName() : dialog->windowTitle();
}
