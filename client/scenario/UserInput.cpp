/*
 * Forwards clicks and key strokes to a table of functions from a separately loaded module, while
 * ClosePopups works with Qt alone. The forwarding functions go through Hands, so the first of them
 * to run loads the module and throws when that fails.
 */
#include "scenario/UserInput.h"
#include "scenario/UserInputModule.h"
#include "InstallLayout.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <dlfcn.h>
#include <stdexcept>

namespace {

// The events' module, beside libhost.so, loaded the first time a step needs the user's
// hands and kept until the end. A module that cannot be loaded makes that step one that
// cannot run, with the loader's reason.
const UserInputFunctions& Hands()
{
    static const UserInputFunctions* functions = nullptr;
    if (functions)
        return *functions;
    const QString file =
        QDir(InstallLayout::ModuleFolder()).absoluteFilePath(QStringLiteral("kwz-user-input.so"));
    // Clears an older loader error, so that the reason reported below belongs to this load.
    dlerror();
    void* module = dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
    void* entry = module ? dlsym(module, KWZ_USER_INPUT_ENTRY) : nullptr;
    // Covers a failed dlopen and a missing entry alike. The table pointer stays null, so the next
    // call tries again.
    if (!entry) {
        const char* why = dlerror();
        throw std::runtime_error("cannot load the user input module " + file.toStdString() + ": " +
                                 (why ? why : "no entry point"));
    }
    // The cast must match the entry's declaration in UserInputModule.h, as dlsym checks no types.
    functions = reinterpret_cast<const UserInputFunctions* (*)()>(entry)();
    return *functions;
}

}  // namespace

void UserInput::ClickCentre(QWidget* widget)
{
    Hands().clickCentre(widget);
}

void UserInput::ClickControl(QWidget* widget)
{
    Hands().clickControl(widget);
}

void UserInput::TypeText(QWidget* target, const QString& text)
{
    Hands().typeText(target, text);
}

void UserInput::PressKey(QWidget* target, int key, int modifiers)
{
    Hands().pressKey(target, key, modifiers);
}

void UserInput::PasteText(QWidget* target, const QString& text)
{
    Hands().pasteText(target, text);
}

void UserInput::ClearText(QWidget* target)
{
    Hands().clearText(target);
}

void UserInput::OpenComboList(QComboBox* combo)
{
    Hands().openComboList(combo);
}

UserInput::SelectResult UserInput::SelectComboItem(QComboBox* combo, int index, bool focusArrived, QString* error)
{
    return Hands().selectComboItem(combo, index, focusArrived, error);
}

// Closing one popup can leave another active, so it looks again after each, at most ten times in
// case one stays open.
void UserInput::ClosePopups()
{
    for (int guard = 0; guard < 10; ++guard) {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup)
            return;
        // A combo box list is closed through its combo box, which opened it.
        if (auto* combo = qobject_cast<QComboBox*>(popup->parentWidget()))
            combo->hidePopup();
        else
            popup->close();
    }
}

