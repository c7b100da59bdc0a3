// The user's hands as Qt Test gives them, built into kwz-user-input.so and loaded with the
// first scenario step that needs them (scenario/UserInput.cpp).

#include "scenario/UserInputModule.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTest>

namespace {

QPoint ClickPointOf(QWidget* widget)
{
    // A check box or radio button reacts to clicks on its box and its text only; the
    // centre of a wide one lies in empty space.
    auto* button = qobject_cast<QAbstractButton*>(widget);
    const bool check = qobject_cast<QCheckBox*>(widget) != nullptr;
    if (button && (check || qobject_cast<QRadioButton*>(widget))) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QRect box = widget->style()->subElementRect(
            check ? QStyle::SE_CheckBoxIndicator : QStyle::SE_RadioButtonIndicator, &option, widget);
        if (box.isValid())
            return box.center();
    }
    return widget->rect().center();
}

QPoint ListOpeningPoint(QComboBox* combo)
{
    // An editable combo box opens its list from its arrow only; a click elsewhere lands in
    // its text.
    if (!combo->isEditable())
        return combo->rect().center();
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = true;
    option.subControls = QStyle::SC_All;
    const QRect arrow = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, combo);
    return arrow.isValid() ? arrow.center() : combo->rect().center();
}

bool PopupShown(QComboBox* combo)
{
    QWidget* popup = combo->view() ? combo->view()->window() : nullptr;
    return popup && popup != combo->window() && popup->isVisible();
}

void ClickCentre(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

void ClickControl(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, ClickPointOf(widget));
}

void TypeText(QWidget* target, const QString& text)
{
    for (const char32_t code : text.toUcs4()) {
        const QString character = QString::fromUcs4(&code, 1);
        if (code >= 0x20 && code < 0x7f) {
            QTest::keyClick(target, char(code));
            continue;
        }
        // Latin-1 letters have a key code of their own (the upper case code point), as an
        // X11 keyboard sends them; anything else comes as text only.
        const QChar upper = code <= 0xff ? QChar(char16_t(code)).toUpper() : QChar();
        const Qt::Key key = code >= 0xa0 && code <= 0xff ? Qt::Key(upper.unicode()) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Press, target, key, character, Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, target, key, character, Qt::NoModifier);
    }
}

void PressKey(QWidget* target, int key, int modifiers)
{
    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
}

void PasteText(QWidget* target, const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
    QTest::keySequence(target, QKeySequence(QKeySequence::Paste));
}

void ClearText(QWidget* target)
{
    QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(target, Qt::Key_Delete);
}

void OpenComboList(QComboBox* combo)
{
    QTest::mouseClick(combo, Qt::LeftButton, Qt::NoModifier, ListOpeningPoint(combo));
}

UserInput::SelectResult SelectComboItem(QComboBox* combo, int index, bool focusArrived, QString* error)
{
    if (!PopupShown(combo)) {
        if (!focusArrived)
            return UserInput::SelectResult::Refused;
        if (error)
            *error = QStringLiteral("its list did not open");
        return UserInput::SelectResult::Failed;
    }
    QAbstractItemView* view = combo->view();
    const QModelIndex item = combo->model()->index(index, combo->modelColumn(), combo->rootModelIndex());
    view->scrollTo(item);
    const QPoint point = view->visualRect(item).center();
    // The list follows the mouse, as it does under a moving pointer, then takes the click.
    QTest::mouseMove(view->viewport(), point);
    view->setCurrentIndex(item);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    if (PopupShown(combo)) {
        // Some styles take the pick on the key only; Enter on the current item is the same
        // user's pick.
        view->setCurrentIndex(item);
        QTest::keyClick(view, Qt::Key_Return);
    }
    if (PopupShown(combo) || combo->currentIndex() != index) {
        if (error)
            *error = QStringLiteral("the pick did not take");
        combo->hidePopup();
        return UserInput::SelectResult::Failed;
    }
    return UserInput::SelectResult::Picked;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const UserInputFunctions* kwzUserInputFunctions()
{
    static const UserInputFunctions functions{ClickCentre, ClickControl, TypeText,        PressKey,   PasteText,
                                              ClearText,   SelectComboItem, OpenComboList};
    return &functions;
}
