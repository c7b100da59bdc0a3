#pragma once

// A line edit that edits through an EditMask: the stand-in for the classic mask
// edit of the report screens. Its "Text" is maskedText(); QLineEdit::text() is
// what the field shows (the display text, with literals and blanks).
//
// Where it departs from a plain QLineEdit, and why:
// - With a mask, keys are handled here, not by QLineEdit::setInputMask, whose text
//   keeps the blanks and literals and whose editing overwrites. Typing inserts: a
//   character goes to the next input position from the cursor, skipping literals,
//   and pushes the input after it to the right; it is refused (nothing changes, a
//   beep) when that position does not accept it or no unfilled position is left
//   to push into. The cursor never acts beyond the end of the input, so typing in
//   the blank part of the field appends.
// - Backspace, Delete and a deleted selection remove input and pull what follows
//   to the left, as in a plain edit: removing the "2" of "123" leaves "13", not
//   "1 3". When a pulled character would land on a position that refuses it (mixed
//   masks such as "LL-999"), the removed positions are blanked instead. The word
//   variants (Ctrl+Backspace, Ctrl+Delete) remove one character, as masked input
//   has no words.
// - Paste, and maskedText set from code, go through the same rule character by
//   character: refused characters are skipped, so "123.456.789-00" pasted into
//   "000.000.000-00;0;_" gives "12345678900". Undo and redo do nothing with a mask,
//   and drops are not taken. QLineEdit::textEdited does not fire for masked edits:
//   listen to maskedTextChanged().
// - maxLength() limits the text only without a mask; with a mask its positions
//   limit the input. A limit of 0 or less means no limit.
// - maskedTextChanged() fires exactly once for every change of maskedText(),
//   whatever made it, and never otherwise: setting the same text, or a mask that
//   shows the same text differently, fires nothing.
// - setMaxLength and maxLength hide QLineEdit's; set the limit through this class
//   (or its "maxLength" property), not through a QLineEdit pointer.

#include "mask/EditMask.h"

#include <QClipboard>
#include <QLineEdit>

class MaskLineEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QString editMask READ editMask WRITE setEditMask)
    Q_PROPERTY(QString maskedText READ maskedText WRITE setMaskedText NOTIFY maskedTextChanged)
    Q_PROPERTY(bool upperCase READ upperCase WRITE setUpperCase)
    Q_PROPERTY(int maxLength READ maxLength WRITE setMaxLength)

public:
    explicit MaskLineEdit(QWidget *parent = nullptr);
    ~MaskLineEdit() override;

    QString editMask() const { return m_mask.source(); }
    // Keeps maskedText() and shows it through the new mask; the empty mask makes
    // this a plain edit.
    void setEditMask(const QString &editMask);

    QString maskedText() const;
    void setMaskedText(const QString &text);

    bool upperCase() const { return m_upperCase; }
    // Letters typed or set from now on become upper case, and so does the text
    // already there.
    void setUpperCase(bool upperCase);

    int maxLength() const { return m_maxLength; }
    void setMaxLength(int maxLength);

signals:
    void maskedTextChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
#ifndef QT_NO_CONTEXTMENU
    void contextMenuEvent(QContextMenuEvent *event) override;
#endif

private:
    bool isMasked() const
    {
        return !m_mask.isEmpty();
    }
    bool handleMaskedKey(QKeyEvent *event);
    void onTextChanged();
    void announceIfChanged();
    void updateValidator();

    // Editing with a mask works on the inputs form (one character per input
    // position, a space for an unfilled one) and shows the result.
    QString inputs() const;
    void showInputs(const QString &inputs, int cursorInput);
    int contentEnd(const QString &inputs) const;
    int effectiveCursor() const;
    std::optional<QChar> acceptAt(int input, QChar c) const;
    QString fitInputs(const QString &inputs) const;
    bool insertChar(QString &inputs, int input, QChar c) const;
    void removeInputs(QString &inputs, int from, int to) const;
    bool selectedInputs(int *from, int *to) const;

    void typeText(const QString &text, bool beepWhenRefused);
    void deleteBackward();
    void deleteForward();
    void deleteInputs(int from, int to, int cursorPos);
    void pasteFrom(QClipboard::Mode mode);
    void cutSelection();
    void moveToEnd(bool mark);

    EditMask m_mask;
    bool m_upperCase = false;
    int m_maxLength;
    bool m_updating = false; // set while this class itself changes the shown text
    QString m_announcedText; // maskedText() as last announced
    class UpperCaseValidator;
    UpperCaseValidator *m_upperValidator = nullptr;
};
