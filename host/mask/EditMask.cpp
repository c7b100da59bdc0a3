/*
 * Parses an edit mask into a row of display slots plus the display indexes of those that take
 * input, then converts a field between its text, its display and its inputs. The constructor does
 * all the parsing; the other methods only read the result. The inputs are the middle form:
 * displayText and textFromDisplay both go through them, so the rules for literals and unfilled
 * positions sit in the four conversions to and from inputs.
 */
#include "mask/EditMask.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr QChar kFieldSeparator = u';';
constexpr QChar kEscape = u'\\';

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

EditMask::EditMask(const QString &editMask)
    : m_source(editMask)
{
    // The mask ends at the first ';' that is not escaped; an escaped ';' is a literal.
    int end = 0;
    // An escape and the character after it are stepped over together, so "9\;9;0" ends its mask at
    // index 4. A trailing backslash carries the index one past the end, which the clamp below
    // undoes.
    while (end < editMask.size() && editMask.at(end) != kFieldSeparator)
        end += (editMask.at(end) == kEscape) ? 2 : 1;
    end = std::min<int>(end, editMask.size());
    parseMask(editMask.left(end));
    if (end >= editMask.size())
        return;

    const QString rest = editMask.mid(end + 1);
    const int second = rest.indexOf(kFieldSeparator);
    const QString saveField = second < 0 ? rest : rest.left(second);
    m_saveLiterals = saveField.isEmpty() || saveField.at(0) != u'0';
    if (second >= 0 && second + 1 < rest.size())
        m_blank = rest.at(second + 1);
}

void EditMask::parseMask(const QString &mask)
{
    // The characters that stand for an input position: what the position takes, and whether
    // it must be filled (the upper-case one of each pair).
    struct InputMark {
        char16_t mark;
        Kind kind;
        bool required;
    };
    static constexpr InputMark kInputMarks[] = {
        { u'0', Kind::Digit, true },
        { u'9', Kind::Digit, false },
        { u'#', Kind::DigitOrSign, false },
        { u'L', Kind::Letter, true },
        { u'l', Kind::Letter, false },
        { u'A', Kind::LetterOrDigit, true },
        { u'a', Kind::LetterOrDigit, false },
        { u'C', Kind::Any, true },
        { u'c', Kind::Any, false },
    };
    // Later slots copy this until another switch replaces it: ">L<l<>c" gives one upper-case, one
    // lower-case and one unconverted position.
    Case charCase = Case::Keep;
    for (int i = 0; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        Slot slot;
        slot.charCase = charCase;
        switch (c.unicode()) {
        case u'>':
            charCase = Case::Upper;
            continue;
        case u'<':
            if (i + 1 < mask.size() && mask.at(i + 1) == u'>') {
                ++i;
                charCase = Case::Keep;
            } else {
                charCase = Case::Lower;
            }
            continue;
        case u'!':
            // Leading-blank handling has no meaning for this engine: texts are always
            // read from the first position and end at the last filled one.
            continue;
        case u'\\':
            // A trailing backslash has nothing to escape and stands for itself.
            slot.literal = (i + 1 < mask.size()) ? mask.at(++i) : c;
            break;
        default: {
            const auto mark = std::find_if(std::begin(kInputMarks), std::end(kInputMarks),
                [c](const InputMark &m) { return m.mark == c.unicode(); });
            if (mark != std::end(kInputMarks)) {
                slot.kind = mark->kind;
                slot.required = mark->required;
            } else {
                slot.literal = c;
            }
            break;
        }
        }
        // Recorded before the append, while the size still equals the new slot's index: "99/99"
        // yields 0, 1, 3, 4. The list is therefore ascending, as the binary search in
        // inputAtOrAfter needs.
        if (slot.kind != Kind::Literal)
            m_inputSlots.append(int(m_slots.size()));
        m_slots.append(slot);
    }
}

int EditMask::displayIndex(int input) const
{
    if (input < 0)
        return 0;
    return input < inputCount() ? m_inputSlots.at(input) : displayLength();
}

int EditMask::inputAtOrAfter(int displayPos) const
{
    // With "99/99", display position 2 is the slash and gives input 2, the position behind it; 5
    // lies past the end and gives 4, the input count.
    const auto it = std::lower_bound(m_inputSlots.cbegin(), m_inputSlots.cend(), displayPos);
    return int(it - m_inputSlots.cbegin());
}

bool EditMask::isRequired(int input) const
{
    // The range is tested first because inputAtOrAfter can return inputCount(), which has no slot.
    return input >= 0 && input < inputCount() && m_slots.at(m_inputSlots.at(input)).required;
}

bool EditMask::convertsCase(int input) const
{
    return input >= 0 && input < inputCount() && m_slots.at(m_inputSlots.at(input)).charCase != Case::Keep;
}

std::optional<QChar> EditMask::acceptChar(int input, QChar c) const
{
    // Tested before the kind, so even an Any position refuses a space or the blank character.
    if (input < 0 || input >= inputCount() || isUnfilled(c) || !c.isPrint())
        return std::nullopt;
    const Slot &slot = m_slots.at(m_inputSlots.at(input));
    const QChar converted = slot.charCase == Case::Upper ? c.toUpper()
        : slot.charCase == Case::Lower                   ? c.toLower()
                                                         : c;
    bool ok = false;
    switch (slot.kind) {
    case Kind::Digit:
        ok = isAsciiDigit(c);
        break;
    case Kind::DigitOrSign:
        ok = isAsciiDigit(c) || c == u'+' || c == u'-';
        break;
    case Kind::Letter:
        ok = c.isLetter();
        break;
    case Kind::LetterOrDigit:
        ok = c.isLetter() || isAsciiDigit(c);
        break;
    case Kind::Any:
        ok = true;
        break;
    case Kind::Literal:
        ok = false;
        break;
    }
    if (!ok)
        return std::nullopt;
    return converted;
}

QString EditMask::inputsFromText(const QString &text, Laying laying) const
{
    QString inputs(inputCount(), u' ');
    int pos = 0; // display index reached
    for (const QChar c : text) {
        // Literals are skipped; under a mask that keeps them, a value character equal
        // to the literal reached is that literal and is consumed by it.
        bool consumed = false;
        // A run of literals is crossed until one equals the character: under "(99) 9" with
        // literals kept, the space in "12 3" passes over ")" and is consumed by the literal space
        // behind it.
        while (pos < displayLength() && m_slots.at(pos).kind == Kind::Literal) {
            const bool matches = m_saveLiterals && c == m_slots.at(pos).literal;
            ++pos;
            if (matches) {
                consumed = true;
                break;
            }
        }
        if (consumed)
            continue;
        if (pos >= displayLength())
            break;
        const int input = inputAtOrAfter(pos);
        // A space or blank uses up its position without filling it, which keeps later characters
        // in place: "1 3" under "999" fills the first and third.
        if (isUnfilled(c)) {
            ++pos;
            continue;
        }
        const std::optional<QChar> accepted = acceptChar(input, c);
        // With literals off, "12/03" under "99/99" shows the two ways apart: AcceptedOnly skips
        // the slash and gives "1203", while Raw stores it as the third input and gives "12/0",
        // with no position left for the 3.
        if (accepted) {
            inputs[input] = *accepted;
        } else if (laying == Laying::Raw) {
            inputs[input] = c;
        } else {
            continue; // refused: the next character is tried at the same position
        }
        ++pos;
    }
    return inputs;
}

QString EditMask::inputsFromDisplay(const QString &display) const
{
    QString inputs(inputCount(), u' ');
    for (int i = 0; i < inputCount(); ++i) {
        const int at = m_inputSlots.at(i);
        // Read by position alone: a display that is too short leaves the rest unfilled, and no
        // character is tested against its slot's kind.
        if (at < display.size() && !isUnfilled(display.at(at)))
            inputs[i] = display.at(at);
    }
    return inputs;
}

QString EditMask::displayFromInputs(const QString &inputs) const
{
    QString display;
    display.reserve(displayLength());
    int input = 0;
    for (const Slot &slot : m_slots) {
        if (slot.kind == Kind::Literal) {
            display.append(slot.literal);
            continue;
        }
        const QChar c = input < inputs.size() ? inputs.at(input) : QChar(u' ');
        display.append(isUnfilled(c) ? m_blank : c);
        ++input;
    }
    return display;
}

QString EditMask::textFromInputs(const QString &inputs) const
{
    int last = std::min<int>(inputs.size(), inputCount()) - 1;
    while (last >= 0 && isUnfilled(inputs.at(last)))
        --last;
    if (last < 0)
        return QString();

    QString text;
    int input = 0;
    // Stopping at the last filled slot leaves out the literals behind it but keeps those before:
    // under "99/99" with literals kept, inputs "12  " read "12" and "1 3 " reads "1 /3".
    for (int pos = 0; pos <= m_inputSlots.at(last); ++pos) {
        const Slot &slot = m_slots.at(pos);
        if (slot.kind == Kind::Literal) {
            if (m_saveLiterals)
                text.append(slot.literal);
            continue;
        }
        const QChar c = inputs.at(input++);
        text.append(isUnfilled(c) ? QChar(u' ') : c);
    }
    return text;
}

QString EditMask::displayText(const QString &text, Laying laying) const
{
    return displayFromInputs(inputsFromText(text, laying));
}

QString EditMask::textFromDisplay(const QString &display) const
{
    return textFromInputs(inputsFromDisplay(display));
}

QString FormatMaskText(const QString &editMask, const QString &value)
{
    const EditMask mask(editMask);
    // Laid in Raw, the default: "1234" under "000.000.000-00;0;_" gives "123.4__.___-__". A mask
    // of switches alone, such as ">", has no slots and so returns the value unchanged too.
    return mask.isEmpty() ? value : mask.displayText(value);
}
