#pragma once
// The table of the user's hands that kwz-user-input.so gives (scenario/UserInputEvents.cpp):
// the events come from Qt Test, which a start that runs no scenario does not load.

#include "scenario/UserInput.h"

struct UserInputFunctions {
    void (*clickCentre)(QWidget* widget);
    void (*clickControl)(QWidget* widget);
    void (*typeText)(QWidget* target, const QString& text);
    void (*pressKey)(QWidget* target, int key, int modifiers);
    void (*pasteText)(QWidget* target, const QString& text);
    void (*clearText)(QWidget* target);
    UserInput::SelectResult (*selectComboItem)(QComboBox* combo, int index, bool focusArrived, QString* error);
    void (*openComboList)(QComboBox* combo);
};

// The module's one export, looked up by this name.
#define KWZ_USER_INPUT_ENTRY "kwzUserInputFunctions"
extern "C" const UserInputFunctions* kwzUserInputFunctions();
