#pragma once
// The user's hands: mouse clicks and key strokes sent as the window system would send
// them (QTest, from a module of its own: scenario/UserInputModule.h), so that every event
// filter, focus rule and handler of the controls runs as for a person at the keyboard.

#include <QPoint>
#include <QString>

class QComboBox;
class QWidget;

namespace UserInput {

// A left click at the centre of the widget.
void ClickCentre(QWidget* widget);
// A left click where a user clicks the control: the box of a check box or radio button,
// the centre of anything else.
void ClickControl(QWidget* widget);
// Types the text into the widget one key stroke a character; characters without a key of
// their own (accented letters) are key events that carry the character as their text.
void TypeText(QWidget* target, const QString& text);
void PressKey(QWidget* target, int key, int modifiers);
// Puts the text on the clipboard and pastes it into the widget with the paste key (Ctrl+V).
void PasteText(QWidget* target, const QString& text);
// Selects all of the text and deletes it, with Ctrl+A and Delete.
void ClearText(QWidget* target);

enum class SelectResult { Picked, Refused, Failed };
// Opens the combo box's list with the mouse and clicks its item, so that the combo box
// reports a user's pick. Refused: the click did not bring the focus to the combo box (the
// field being left refused it), so no list opened, as for the user.
SelectResult SelectComboItem(QComboBox* combo, int index, bool focusArrived, QString* error);
// Presses the mouse on the combo box where its list opens.
void OpenComboList(QComboBox* combo);

// Closes a popup (an open combo box list) that a click left open.
void ClosePopups();

}  // namespace UserInput
