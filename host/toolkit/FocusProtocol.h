#pragma once
// The focus protocol: every focus move the user makes (Tab, Backtab, a click, an arrow key in
// a radio group) and every one the code makes (SetFocus) runs the exit handler of the control
// being left before the next control is entered. When the exit handler raises, the focus
// stays, or goes where a SetFocus made inside the handler put it, and the target sees
// nothing. The TForm members that implement it live in FocusProtocol.cpp.

class QObject;

// The application-wide filter that turns Tab, Backtab, arrow keys in radio groups and mouse
// presses on our controls into TForm::UserFocusMove; Qt's own focus chain never sees them.
// It is installed on the application and is its child.
QObject* CreateFocusFilter(QObject* application);
