#pragma once

// A line edit that edits through an EditMask: the stand-in for the classic mask
// edit of the report screens. Its "Text" is maskedText(); QLineEdit::text() is
// what the field shows (the display text, with literals and blanks).
//
// Where it departs from a plain QLineEdit, and why:
// - With a mask, keys are handled here, not by QLineEdit::setInputMask, whose text
//   keeps the blanks and literals. Typing overwrites, position by position, as the
//   classic mask edit does: a character goes to the next input position from the
//   cursor, skipping literals, and replaces what stood there; nothing after it
//   moves. It is refused (nothing changes, a beep) when that position does not
//   accept it or the cursor is past the last position. The cursor never acts beyond
//   the end of the input, so typing in the blank part of the field appends. A
//   selection is blanked and typing starts at its first position.
// - Backspace, Delete and a deleted selection blank the positions they remove and
//   move nothing else: deleting the "3" of "31/12/2026" leaves "_1/12/2026", so the
//   day, month and year stay in their places. Delete steps over the position it
//   blanked. The word variants (Ctrl+Backspace, Ctrl+Delete) blank one position, as
//   masked input has no words.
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
// - A masked field whose widest text (every position at its widest character) is wider
//   than the room its geometry gives draws with a horizontally narrowed font, just enough
//   (down to 80 %), so that a date or a CNPJ is never shown cut at the form's sizes.
// - setMaxLength and maxLength hide QLineEdit's; set the limit through this class
//   (or its "maxLength" property), not through a QLineEdit pointer.

#include "mask/EditMask.h"

#include <QClipboard>
#include <QLineEdit>

class QMenu;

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

    // The widest display text the mask takes in that font: each input position's widest
    // character among digits and letters (digits for a position that takes anything).
    QString widestText(const QFontMetrics &metrics) const;

#ifndef QT_NO_CONTEXTMENU
    // The field's context menu (the caller owns it): QLineEdit's standard one, with its
    // translated texts, whose editing commands keep the mask's rule.
    QMenu *createEditMenu();
#endif

signals:
    void maskedTextChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // A masked field whose widest text is wider than its room draws it with a narrower font.
    void resizeEvent(QResizeEvent *event) override;
#ifndef QT_NO_CONTEXTMENU
    void contextMenuEvent(QContextMenuEvent *event) override;
#endif

private:
    bool isMasked() const
    {
        return !m_mask.isEmpty();
    }
    bool handleMaskedKey(QKeyEvent *event);
    void fitWidestText();
    // The width the text has: the contents less the frame, the text margins and the two
    // pixels QLineEdit keeps on either side.
    int textRoom() const;
    static constexpr int kTextSideMargin = 2;
    static constexpr int kMinStretch = 80;
    bool m_fitting = false;
    // The stretch the last masked fit gave, and what it was for.
    struct Fit {
        QString mask;
        QFont font;
        int room = 0;
        int stretch = 0;
    } m_lastFit;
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
    bool overwriteChar(QString &inputs, int input, QChar c) const;
    void blankInputs(QString &inputs, int from, int to) const;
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
