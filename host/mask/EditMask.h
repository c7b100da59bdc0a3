#pragma once

// An edit mask in the classic three-field form "MASK;SAVELITERALS;BLANK", as the
// masked fields of the report screens carry it ("99;0; ", "000.000.000-00;0;_",
// "!99/99/9999;1;_").
//
// Mask characters: 0 digit required, 9 digit optional, # digit or sign optional,
// L letter required, l letter optional, A letter or digit required, a letter or
// digit optional, C any character required, c any character optional; > turns
// what follows to upper case, < to lower case, <> switches case conversion off;
// \ makes the next character a literal; ! is accepted and has no effect here.
// Every other character is a literal. The second field is '0' when the literals
// are not part of the field's text, anything else (or nothing) when they are.
// The third field's first character is the blank shown for an unfilled position
// ('_' when the field is missing or empty). The first unescaped ';' ends the mask.
//
// Where this departs from what a reader of other mask engines may expect:
// - A space, and the blank character, never count as typed input: in a text or
//   value they stand for an unfilled position. A field's text therefore cannot
//   hold a typed space or a typed blank character.
// - A field's text ends at its last filled position: "9" typed under "9999;0; "
//   reads "9", not "9   ", and a date mask with nothing typed reads "". Unfilled
//   positions before the last filled one read as spaces.
// - A value laid into the mask is taken character by character: under a mask that
//   keeps its literals, a value character that equals the literal at the position
//   reached is taken as that literal, so a formatted value ("12/03/2024") and a bare
//   one ("12032024") both fill a date mask the same way. Characters left over when
//   every position is filled are dropped.
// - Digits are the ASCII digits only; letters are any Unicode letter ("ç", "ã").

#include <QChar>
#include <QString>
#include <QVector>

#include <optional>

class EditMask final {
public:
    // How a value that is laid into the mask treats characters that the position
    // they reach does not accept: Raw keeps them (a formatter shows stored data as
    // it is), AcceptedOnly skips them and tries the next character at the same
    // position (an editor never holds input that its mask refuses).
    enum class Laying { Raw, AcceptedOnly };

    EditMask() = default;
    explicit EditMask(const QString &editMask);

    // The mask as it was given, all three fields.
    QString source() const { return m_source; }
    // True when the mask has no characters at all: the field is then a plain edit.
    bool isEmpty() const { return m_slots.isEmpty(); }
    bool saveLiterals() const { return m_saveLiterals; }
    QChar blank() const { return m_blank; }

    // Number of characters that the display text has, literals included.
    int displayLength() const { return int(m_slots.size()); }
    // Number of input positions (characters the user can type).
    int inputCount() const { return int(m_inputSlots.size()); }
    // Display index of input position `input`; displayLength() for inputCount().
    int displayIndex(int input) const;
    // The first input position whose display index is at or after `displayPos`;
    // inputCount() when there is none.
    int inputAtOrAfter(int displayPos) const;
    bool isRequired(int input) const;
    // True when input position `input` converts case itself (under `>` or `<`).
    bool convertsCase(int input) const;

    // The character that input position `input` stores when `c` is typed there,
    // after the mask's case conversion; nothing when the position refuses `c`.
    std::optional<QChar> acceptChar(int input, QChar c) const;
    bool accepts(int input, QChar c) const { return acceptChar(input, c).has_value(); }

    // The display text for a field text or value: its characters in the input
    // positions in order, the literals between them, unfilled positions shown as
    // the blank character.
    QString displayText(const QString &text, Laying laying = Laying::Raw) const;
    // The field's text read from a display text (see the header notes).
    QString textFromDisplay(const QString &display) const;

    // The same conversions over the "inputs" form that an editor works on: one
    // character per input position, a space for an unfilled one.
    QString inputsFromText(const QString &text, Laying laying = Laying::Raw) const;
    QString inputsFromDisplay(const QString &display) const;
    QString displayFromInputs(const QString &inputs) const;
    QString textFromInputs(const QString &inputs) const;

private:
    enum class Kind { Literal, Digit, DigitOrSign, Letter, LetterOrDigit, Any };
    enum class Case { Keep, Upper, Lower };

    struct Slot {
        Kind kind = Kind::Literal;
        QChar literal;
        bool required = false;
        Case charCase = Case::Keep;
    };

    void parseMask(const QString &mask);
    bool isUnfilled(QChar c) const { return c == u' ' || c == m_blank; }

    QString m_source;
    QVector<Slot> m_slots;
    QVector<int> m_inputSlots; // display index of each input position
    bool m_saveLiterals = true;
    QChar m_blank = u'_';
};

// The classic formatter: `value` laid into the input positions of `editMask` with
// the mask's literals between them and the blank character in unfilled positions.
// Characters that the mask refuses are shown as they are; extra characters are
// dropped. An empty mask returns the value unchanged.
QString FormatMaskText(const QString &editMask, const QString &value);
