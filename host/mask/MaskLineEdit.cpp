#include "mask/MaskLineEdit.h"

#include <QStyle>
#include <QStyleOptionFrame>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHash>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QValidator>

#include <algorithm>

namespace {

// QLineEdit's own default limit, used as "no limit".
constexpr int kNoLimit = 32767;

// Upper case one code unit at a time, so that the text keeps its length and the
// cursor keeps its place ("ß" stays "ß" rather than growing into "SS").
QString upperChars(QString text)
{
    for (QChar &c : text)
        c = c.toUpper();
    return text;
}

// The same test QLineEdit applies before it inserts a key's text: printable text,
// and not a Control shortcut.
bool isTypedText(const QKeyEvent *event)
{
    const QString text = event->text();
    if (text.isEmpty() || !text.at(0).isPrint())
        return false;
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    return mods != Qt::ControlModifier && mods != (Qt::ControlModifier | Qt::ShiftModifier);
}

} // namespace

// Without a mask, upper case is applied by a validator: QLineEdit runs it on every
// change, typed, pasted, dropped or set, before it announces the new text, so no
// lower-case text is ever shown or signalled.
class MaskLineEdit::UpperCaseValidator final : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        input = upperChars(input);
        return Acceptable;
    }
};

MaskLineEdit::MaskLineEdit(QWidget *parent)
    : QLineEdit(parent)
    , m_maxLength(QLineEdit::maxLength())
{
    connect(this, &QLineEdit::textChanged, this, &MaskLineEdit::onTextChanged);
}

MaskLineEdit::~MaskLineEdit() = default;

void MaskLineEdit::setEditMask(const QString &editMask)
{
    if (editMask == m_mask.source())
        return;
    const QString text = maskedText();
    m_mask = EditMask(editMask);
    m_updating = true;
    // QLineEdit lays its whole text out again (shaping every character) for a new limit, a
    // new font and a new text alike. The old text goes first, so that the new one is laid
    // out once, in the font the new mask wants: a party field changes mask at every entry
    // and exit, and three layouts were most of what that cost.
    if (!QLineEdit::text().isEmpty())
        QLineEdit::setText(QString());
    // With a mask, the display text (literals and blanks included) must never be
    // cut by QLineEdit's own limit; the mask's positions limit the input instead.
    QLineEdit::setMaxLength(isMasked() ? kNoLimit : m_maxLength);
    // A drop would bypass the mask's rule, so a masked field takes none.
    setAcceptDrops(!isMasked());
    updateValidator();
    fitWidestText();
    m_updating = false;
    setMaskedText(text);
}

QString MaskLineEdit::widestText(const QFontMetrics &metrics) const
{
    static const QString candidates =
        QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    static const QString digits = candidates.left(10);
    QString inputs;
    for (int i = 0; i < m_mask.inputCount(); ++i) {
        // A position that takes any character holds a number as stored: its digits.
        const QString &offered = m_mask.accepts(i, QChar(u'%')) ? digits : candidates;
        QChar widest = m_mask.blank();
        int width = -1;
        for (QChar c : offered)
            if (const auto stored = m_mask.acceptChar(i, c); stored && metrics.horizontalAdvance(*stored) > width) {
                widest = *stored;
                width = metrics.horizontalAdvance(*stored);
            }
        inputs += widest;
    }
    return m_mask.displayFromInputs(inputs);
}

int MaskLineEdit::textRoom() const
{
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    const QMargins margins = textMargins();
    return r.width() - margins.left() - margins.right() - 2 * kTextSideMargin;
}

void MaskLineEdit::fitWidestText()
{
    if (m_fitting)
        return;
    m_fitting = true;
    QFont base = font();
    base.setStretch(QFont::Unstretched);
    QFont wanted = base;
    if (isMasked() && width() > 0) {
        // The form file gives the field its width for another font: the widest text the
        // mask takes is drawn narrower, as little as needed, rather than cut.
        const int room = textRoom();
        // The same mask in the same font and room narrows alike, and measuring every
        // character of every position is most of what a mask change costs: a party field
        // takes its display mask again at every check. The field's last fit is at hand
        // before the fits of every field (whose key spells the whole font out).
        static QHash<QString, int> known;
        if (m_lastFit.stretch > 0 && m_lastFit.room == room && m_lastFit.mask == m_mask.source() &&
            m_lastFit.font == base) {
            wanted.setStretch(m_lastFit.stretch);
        } else {
            const QString key = m_mask.source() + QChar(u'\n') + base.key() + QChar(u'\n') + QString::number(room);
            if (const auto it = known.constFind(key); it != known.cend()) {
                wanted.setStretch(*it);
            } else {
                const int needed = QFontMetrics(base).horizontalAdvance(widestText(QFontMetrics(base)));
                if (needed > room && room > 0) {
                    for (int stretch = std::max(kMinStretch, room * 100 / needed); stretch >= kMinStretch; --stretch) {
                        wanted.setStretch(stretch);
                        const QFontMetrics narrow(wanted);
                        if (narrow.horizontalAdvance(widestText(narrow)) <= room)
                            break;
                    }
                }
                if (known.size() >= 256)
                    known.clear();
                known.insert(key, wanted.stretch());
            }
        }
        m_lastFit = {m_mask.source(), base, room, wanted.stretch()};
    }
    if (wanted.stretch() != font().stretch())
        setFont(wanted);
    m_fitting = false;
}

void MaskLineEdit::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    fitWidestText();
}

QString MaskLineEdit::maskedText() const
{
    return isMasked() ? m_mask.textFromDisplay(text()) : text();
}

void MaskLineEdit::setMaskedText(const QString &text)
{
    if (isMasked()) {
        const QString in = fitInputs(m_mask.inputsFromText(text, EditMask::Laying::AcceptedOnly));
        showInputs(in, m_mask.displayIndex(contentEnd(in)));
    } else {
        m_updating = true;
        setText(m_upperCase ? upperChars(text) : text);
        m_updating = false;
    }
    announceIfChanged();
}

void MaskLineEdit::setUpperCase(bool upperCase)
{
    m_upperCase = upperCase;
    updateValidator();
    if (upperCase)
        setMaskedText(maskedText());
}

void MaskLineEdit::setMaxLength(int maxLength)
{
    m_maxLength = maxLength > 0 ? maxLength : kNoLimit;
    if (!isMasked())
        QLineEdit::setMaxLength(m_maxLength); // may cut the text: onTextChanged announces it
}

void MaskLineEdit::updateValidator()
{
    if (!isMasked() && m_upperCase) {
        if (!m_upperValidator)
            m_upperValidator = new UpperCaseValidator(this);
        setValidator(m_upperValidator);
    } else {
        setValidator(nullptr);
    }
}

void MaskLineEdit::onTextChanged()
{
    if (m_updating)
        return;
    if (isMasked()) {
        // The shown text changed by a path that does not come through this class:
        // QLineEdit::setText or clear() called through a QLineEdit pointer, or a key
        // binding of QLineEdit's own. A text of the display's length is read as a
        // display text, anything else as a value; either way it is made to fit.
        const QString shown = text();
        const QString in = shown.size() == m_mask.displayLength()
            ? fitInputs(m_mask.inputsFromDisplay(shown))
            : fitInputs(m_mask.inputsFromText(shown, EditMask::Laying::AcceptedOnly));
        showInputs(in, m_mask.displayIndex(contentEnd(in)));
    }
    announceIfChanged();
}

void MaskLineEdit::announceIfChanged()
{
    const QString current = maskedText();
    if (current == m_announcedText)
        return;
    m_announcedText = current;
    emit maskedTextChanged();
}

QString MaskLineEdit::inputs() const
{
    return m_mask.inputsFromDisplay(text());
}

void MaskLineEdit::showInputs(const QString &inputs, int cursorPos)
{
    const QString display = m_mask.displayFromInputs(inputs);
    m_updating = true;
    if (display != text())
        setText(display);
    setCursorPosition(cursorPos);
    m_updating = false;
}

int MaskLineEdit::contentEnd(const QString &inputs) const
{
    int end = int(inputs.size());
    while (end > 0 && inputs.at(end - 1) == u' ')
        --end;
    return end;
}

int MaskLineEdit::effectiveCursor() const
{
    return std::min(cursorPosition(), m_mask.displayIndex(contentEnd(inputs())));
}

std::optional<QChar> MaskLineEdit::acceptAt(int input, QChar c) const
{
    std::optional<QChar> accepted = m_mask.acceptChar(input, c);
    // Upper case fills in where the mask says nothing of case; `<` and `>` keep the last word.
    if (accepted && m_upperCase && !m_mask.convertsCase(input))
        accepted = accepted->toUpper();
    return accepted;
}

QString MaskLineEdit::fitInputs(const QString &inputs) const
{
    QString fitted(m_mask.inputCount(), u' ');
    for (int i = 0; i < fitted.size() && i < inputs.size(); ++i) {
        if (const std::optional<QChar> c = acceptAt(i, inputs.at(i)))
            fitted[i] = *c;
    }
    return fitted;
}

bool MaskLineEdit::overwriteChar(QString &inputs, int input, QChar c) const
{
    if (input >= int(inputs.size()))
        return false;
    const std::optional<QChar> accepted = acceptAt(input, c);
    if (!accepted)
        return false;
    inputs[input] = *accepted;
    return true;
}

void MaskLineEdit::blankInputs(QString &inputs, int from, int to) const
{
    for (int i = std::max(0, from); i < to && i < int(inputs.size()); ++i)
        inputs[i] = u' ';
}

bool MaskLineEdit::selectedInputs(int *from, int *to) const
{
    if (!hasSelectedText())
        return false;
    *from = m_mask.inputAtOrAfter(selectionStart());
    *to = m_mask.inputAtOrAfter(selectionEnd());
    return true;
}

void MaskLineEdit::typeText(const QString &text, bool beepWhenRefused)
{
    if (isReadOnly())
        return;
    QString in = inputs();
    int at = 0;
    int from = 0;
    int to = 0;
    const bool replacing = selectedInputs(&from, &to);
    if (replacing) {
        blankInputs(in, from, to);
        at = std::min(from, contentEnd(in));
    } else {
        at = m_mask.inputAtOrAfter(effectiveCursor());
    }

    bool written = false;
    for (const QChar c : text) {
        if (overwriteChar(in, at, c)) {
            ++at;
            written = true;
        }
    }
    // A refused key changes nothing, not even a selection it would have replaced.
    if (!written) {
        if (beepWhenRefused)
            QApplication::beep();
        return;
    }
    showInputs(in, m_mask.displayIndex(at));
    announceIfChanged();
}

void MaskLineEdit::deleteInputs(int from, int to, int cursorPos)
{
    if (isReadOnly())
        return;
    QString in = inputs();
    blankInputs(in, from, to);
    showInputs(in, cursorPos);
    announceIfChanged();
}

void MaskLineEdit::deleteBackward()
{
    int from = 0;
    int to = 0;
    if (selectedInputs(&from, &to)) {
        deleteInputs(from, to, selectionStart());
        return;
    }
    const int before = m_mask.inputAtOrAfter(effectiveCursor()) - 1;
    if (before >= 0)
        deleteInputs(before, before + 1, m_mask.displayIndex(before));
}

void MaskLineEdit::deleteForward()
{
    int from = 0;
    int to = 0;
    if (selectedInputs(&from, &to)) {
        deleteInputs(from, to, selectionStart());
        return;
    }
    // The position is blanked and the cursor steps over it, so that Delete held down
    // blanks one position after the other.
    const int at = m_mask.inputAtOrAfter(cursorPosition());
    if (at < contentEnd(inputs()))
        deleteInputs(at, at + 1, m_mask.displayIndex(at + 1));
}

void MaskLineEdit::pasteFrom(QClipboard::Mode mode)
{
    const QString text = QGuiApplication::clipboard()->text(mode);
    if (!text.isEmpty())
        typeText(text, true);
}

void MaskLineEdit::cutSelection()
{
    if (!hasSelectedText() || isReadOnly())
        return;
    copy();
    deleteBackward();
}

void MaskLineEdit::moveToEnd(bool mark)
{
    // The end of a masked field is the end of its input, where typing appends.
    const int target = m_mask.displayIndex(contentEnd(inputs()));
    if (!mark) {
        setCursorPosition(target);
        return;
    }
    int anchor = cursorPosition();
    if (hasSelectedText())
        anchor = cursorPosition() == selectionStart() ? selectionEnd() : selectionStart();
    setSelection(anchor, target - anchor);
}

bool MaskLineEdit::handleMaskedKey(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Paste)) {
        pasteFrom(QClipboard::Clipboard);
    } else if (event->matches(QKeySequence::Cut)) {
        cutSelection();
    } else if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)) {
        // QLineEdit's history holds display texts that this class replaced; replaying
        // them would bypass the mask, so a masked field has no undo.
    } else if (event->matches(QKeySequence::MoveToEndOfLine)
        || event->matches(QKeySequence::MoveToEndOfDocument)) {
        moveToEnd(false);
    } else if (event->matches(QKeySequence::SelectEndOfLine)
        || event->matches(QKeySequence::SelectEndOfDocument)) {
        moveToEnd(true);
    } else if (event->matches(QKeySequence::DeleteEndOfLine)) {
        deleteInputs(
            m_mask.inputAtOrAfter(cursorPosition()), m_mask.inputCount(), cursorPosition());
    } else if (event->matches(QKeySequence::DeleteCompleteLine)) {
        deleteInputs(0, m_mask.inputCount(), 0);
    } else if (event->matches(QKeySequence::DeleteStartOfWord)
        || event->key() == Qt::Key_Backspace) {
        if (!isReadOnly())
            deleteBackward();
    } else if (event->matches(QKeySequence::DeleteEndOfWord) || event->key() == Qt::Key_Delete) {
        if (!isReadOnly())
            deleteForward();
    } else if (isTypedText(event)) {
        typeText(event->text(), true);
    } else {
        return false; // navigation, selection, copy, Return: QLineEdit's own
    }
    return true;
}

void MaskLineEdit::keyPressEvent(QKeyEvent *event)
{
    if (isMasked() && handleMaskedKey(event)) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void MaskLineEdit::inputMethodEvent(QInputMethodEvent *event)
{
    if (!isMasked()) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    // Only committed text counts with a mask; a composition in progress is not shown.
    if (!event->commitString().isEmpty())
        typeText(event->commitString(), true);
    event->accept();
}

void MaskLineEdit::mouseReleaseEvent(QMouseEvent *event)
{
    // The middle button pastes the selection clipboard; with a mask that paste must
    // go through the mask's rule like any other.
    if (isMasked() && event->button() == Qt::MiddleButton
        && QGuiApplication::clipboard()->supportsSelection()) {
        if (!isReadOnly()) {
            deselect();
            pasteFrom(QClipboard::Selection);
        }
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

#ifndef QT_NO_CONTEXTMENU
QMenu *MaskLineEdit::createEditMenu()
{
    // QLineEdit's own menu, in the language of Qt's installed translations as every plain
    // field's is; a masked field's commands go through its own rule, and Undo and Redo, which
    // would put back a text past the rule, are left out.
    QMenu *menu = createStandardContextMenu();
    if (!isMasked())
        return menu;
    const bool editable = !isReadOnly();
    const bool selected = hasSelectedText();
    // The commands by their (translated) texts, as QLineEdit names them: Qt 6.4 gives its
    // actions no object names.
    const auto is = [](const QAction *action, const char *name, const char *source) {
        return action->objectName() == QLatin1String(name) ||
               action->text().section(QLatin1Char('\t'), 0, 0) == QLineEdit::tr(source);
    };
    for (QAction *action : menu->actions()) {
        if (action->isSeparator())
            continue;
        if (is(action, "edit-undo", "&Undo") || is(action, "edit-redo", "&Redo")) {
            menu->removeAction(action);
            continue;
        }
        const auto take = [&](auto receiver, auto slot, bool enabled) {
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, receiver, slot);
            action->setEnabled(enabled);
        };
        if (is(action, "edit-cut", "Cu&t"))
            take(this, &MaskLineEdit::cutSelection, editable && selected);
        else if (is(action, "edit-paste", "&Paste"))
            take(this, [this] { pasteFrom(QClipboard::Clipboard); },
                 editable && !QGuiApplication::clipboard()->text().isEmpty());
        else if (is(action, "edit-delete", "Delete"))
            take(this, &MaskLineEdit::deleteForward, editable && selected);
    }
    return menu;
}

void MaskLineEdit::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createEditMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}
#endif
