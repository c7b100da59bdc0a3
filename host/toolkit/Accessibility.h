#pragma once
// What a form tells the keyboard user and assistive technology beyond its form file: every
// field's accessible name, taken from its label and the groups around it; mnemonics on the
// buttons of its menu panel; and a visible mark on the control that has the focus.
//
// Form files give each field a label placed beside it, not a link to it, so the link is found
// by position: the nearest label to the left on the field's row (or just above it) within the
// same parent. A second field on a row after the first (the name box beside a code) is that
// label's "descrição". Group boxes, and the pages of notebooks with more than one page, add
// their captions from the inside out: "País, Início da Prestação de Serviço".

class TForm;
class TWinControl;
class QObject;

// Sets the accessible names of the form's fields, the names of buttons that show no text
// (a lookup button "..." is "Pesquisar, Empresa"), and the mnemonics of its speed buttons.
// Captions as the code reads them stay as the form file gave them.
void DescribeForm(TForm& form);

// The application-wide mark of the keyboard focus: a frame in the highlight colour around
// a check box, radio button, combo box or button that has the focus, whatever the style
// draws (or does not draw) for it. A child of `parent`.
QObject* CreateFocusMarker(QObject* parent);
