/*
 * Checks a masked line edit by driving it from outside with key clicks, clipboard shortcuts, input
 * method events, Qt properties and setter calls. Each test compares up to three views of the
 * field: the value from maskedText(), the display from text() with literals and blanks drawn in,
 * and the number of maskedTextChanged signals. A table of key scripts covers editing under a mask,
 * and the tests after it cover signal counts, mask changes, font narrowing, upper case, length
 * limits and the other ways text gets in. Signal counts run from the moment the spy is attached,
 * so tests that care only about a later step clear it first.
 */
#include "mask/MaskLineEdit.h"

#include "NamedRow.h"
#include "QtPrinters.h"
#include "TestMasks.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Plays a key script on the field: plain characters are typed; \b is Backspace,
// \x7f Delete, \x01 Home, \x05 End, \x02 Left and \x06 Right.
void play(QWidget *field, const QString &script)
{
    // Each character of the script becomes its own key click, in order, so a script can mix typing
    // with cursor moves. Control codes stand for the editing keys because the masks never need
    // them as text.
    for (const QChar c : script) {
        switch (c.unicode()) {
        case u'\b':
            QTest::keyClick(field, Qt::Key_Backspace);
            break;
        case 0x7f:
            QTest::keyClick(field, Qt::Key_Delete);
            break;
        case 0x01:
            QTest::keyClick(field, Qt::Key_Home);
            break;
        case 0x05:
            QTest::keyClick(field, Qt::Key_End);
            break;
        case 0x02:
            QTest::keyClick(field, Qt::Key_Left);
            break;
        case 0x06:
            QTest::keyClick(field, Qt::Key_Right);
            break;
        default:
            QTest::keyClicks(field, QString(c));
            break;
        }
    }
}

// The test framework builds a new fixture for each test, so no text, mask or signal count carries
// over from one to the next.
class MaskLineEditTest : public ::testing::Test {
protected:
    // Runs before each test body, so the field is already visible and has asked for focus when the
    // first key is sent.
    void SetUp() override
    {
        field.show();
        field.setFocus();
    }

    MaskLineEdit field;
    // Must stay declared after the field: members are built in declaration order and the spy
    // connects to a finished field. It counts from construction, so a text set while a test
    // prepares its field is counted too unless the test calls clear().
    QSignalSpy changes { &field, &MaskLineEdit::maskedTextChanged };
};

// ---------------------------------------------------------------------------
// Editing with a mask: each case starts from a text set from code, places the
// cursor or a selection, plays keys, and checks the text, what is shown and how
// many changes were announced.

struct EditCase : NamedRow {
    // The mask is set before the start text, so the start text also passes through it.
    QString mask;
    QString start;
    int cursor; // display index; -1 keeps where setting the text left it
    int selectLength; // a selection of this length from `cursor`, when not 0
    QString keys;
    // The value without its unfilled end, but with inner and leading blanks kept as spaces.
    // Blanking the first digit of "123" gives " 23", so the other digits keep their places.
    QString text;
    // The display has a character for every mask position, filled or not, plus the literals. The
    // value "1234" shows as "123.4__.___-__" under the CPF mask, while the country mask draws its
    // blanks as spaces.
    QString shown;
    // Counts the keys that altered the value, not the keys pressed. Typing "1x2" into a digit mask
    // gives 2, because the refused letter announces nothing.
    int changes;
};

// Does not build on MaskLineEditTest, whose spy starts before any text is set. These cases need a
// spy that starts after it.
class MaskLineEditEditing : public ::testing::TestWithParam<EditCase> { };

// Prepares the field from the row, plays the row's keys and compares value, display and signal
// count. In "backspace_after_literal_blanks_digit_before_it" the value "1234" shows as
// "123.4__.___-__" with the cursor at 4, just past the dot. Backspace steps over the dot and
// blanks the 3 at index 2, leaving "12 4" and one signal.
TEST_P(MaskLineEditEditing, EditsThroughTheMask)
{
    const EditCase &c = GetParam();
    MaskLineEdit field;
    field.show();
    field.setFocus();
    field.setEditMask(c.mask);
    field.setMaskedText(c.start);
    // The selection is tested first because it uses the cursor as its start. A row with a
    // selection therefore needs a cursor of 0 or more; the -1 that means "leave it" only works
    // with a length of 0.
    if (c.selectLength != 0)
        field.setSelection(c.cursor, c.selectLength);
    else if (c.cursor >= 0)
        field.setCursorPosition(c.cursor);
    // Attached only now, so the mask and start text set above are not in the count.
    QSignalSpy changes(&field, &MaskLineEdit::maskedTextChanged);

    // Cursor keys add nothing to the count. In "left_then_type_overwrites" the cursor stands after
    // "124", Left moves it before the 4, and "3" replaces that digit: "123" with one change.
    play(&field, c.keys);

    EXPECT_EQ(field.maskedText(), c.text);
    EXPECT_EQ(field.text(), c.shown);
    // A key that replaces a selection counts once, although it blanks and types. With "1234" and
    // the middle two digits selected, "9" gives "19 4" and a single signal.
    EXPECT_EQ(changes.count(), c.changes);
}

// Some key scripts are split into two adjacent string literals on purpose. A hexadecimal escape
// takes in every hexadecimal digit that follows, so "\x01" joined directly to "05" would be read
// as one escape instead of Home, 0, 5. Row names become part of the test names, so they must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Keys, MaskLineEditEditing,
    ::testing::Values(EditCase { "first_digit", kCompany, "", -1, 0, "1", "1", "1 ", 1 },
        EditCase { "second_digit", kCompany, "", -1, 0, "12", "12", "12", 2 },
        EditCase { "third_digit_refused", kCompany, "", -1, 0, "123", "12", "12", 2 },
        EditCase { "letter_refused", kCompany, "", -1, 0, "a", "", "  ", 0 },
        EditCase { "letter_between_digits_refused", kCountry, "", -1, 0, "1x2", "12", "12  ", 2 },
        EditCase { "space_refused", kCountry, "", -1, 0, "1 2", "12", "12  ", 2 },
        EditCase { "typing_in_the_blank_part_appends", kCountry, "1", 3, 0, "2", "12", "12  ", 1 },
        EditCase { "typing_in_the_middle_overwrites", kCountry, "13", 1, 0, "2", "12", "12  ", 1 },
        EditCase {
            "typing_over_a_blank_selection_appends", kCountry, "1", 2, 2, "2", "12", "12  ", 1 },
        EditCase {
            "full_field_overwrites_at_the_cursor", kCountry, "1234", 1, 0, "5", "1534", "1534", 1 },
        EditCase {
            "full_field_at_its_end_refuses_more", kCountry, "1234", 4, 0, "5", "1234", "1234", 0 },
        EditCase { "literals_skipped", kCpf, "", -1, 0, "12345", "12345", "123.45_.___-__", 5 },
        EditCase { "typing_on_a_literal_goes_past_it", kCpf, "123", 3, 0, "4", "1234",
            "123.4__.___-__", 1 },
        EditCase {
            "backspace_at_end", kCpf, "12345", -1, 0, "\x05\b", "1234", "123.4__.___-__", 1 },
        EditCase { "backspace_after_literal_blanks_digit_before_it", kCpf, "1234", 4, 0, "\b",
            "12 4", "12_.4__.___-__", 1 },
        EditCase {
            "backspace_in_the_middle_blanks", kCountry, "123", 2, 0, "\b", "1 3", "1 3 ", 1 },
        EditCase { "backspace_in_the_blank_part_removes_last", kCountry, "12", 4, 0, "\b", "1",
            "1   ", 1 },
        EditCase {
            "backspace_at_start_does_nothing", kCountry, "12", -1, 0, "\x01\b", "12", "12  ", 0 },
        EditCase { "delete_blanks_without_moving_the_rest", kCountry, "123", 0, 0, "\x7f", " 23",
            " 23 ", 1 },
        EditCase { "delete_held_down_blanks_one_after_the_other", kCountry, "123", 0, 0, "\x7f\x7f",
            "  3", "  3 ", 2 },
        EditCase {
            "delete_at_end_does_nothing", kCountry, "12", -1, 0, "\x05\x7f", "12", "12  ", 0 },
        EditCase { "delete_keeps_digits_in_place_across_literals", kCpf, "12345678900", 0, 0,
            "\x7f", " 2345678900", "_23.456.789-00", 1 },
        EditCase { "selection_delete_blanks_it", kCpf, "12345678900", 0, 4, "\x7f", "   45678900",
            "___.456.789-00", 1 },
        EditCase {
            "selection_backspace_blanks_it", kCountry, "1234", 1, 2, "\b", "1  4", "1  4", 1 },
        EditCase { "typing_over_a_middle_selection_starts_at_it", kCountry, "1234", 1, 2, "9",
            "19 4", "19 4", 1 },
        EditCase { "selection_of_literal_only_deletes_nothing", kCpf, "12345", 3, 1, "\x7f",
            "12345", "123.45_.___-__", 0 },
        EditCase { "typing_replaces_selection", kCountry, "1234", 0, 4, "9", "9", "9   ", 1 },
        EditCase {
            "refused_key_keeps_selected_text", kCountry, "1234", 0, 4, "x", "1234", "1234", 0 },
        EditCase { "end_then_type_appends", kCountry, "1", -1, 0,
            "\x01\x05"
            "2",
            "12", "12  ", 1 },
        EditCase { "left_then_type_overwrites", kCountry, "124", -1, 0,
            "\x02"
            "3",
            "123", "123 ", 1 },
        EditCase { "home_then_right_then_type", kCountry, "13", -1, 0,
            "\x01\x06"
            "2",
            "12", "12  ", 1 },
        EditCase { "upper_case_mask_converts", ">LL;0;_", "", -1, 0, "sp", "SP", "SP", 2 },
        EditCase { "date_keeps_its_literals", kDate, "", -1, 0, "12032024", "12/03/2024",
            "12/03/2024", 8 },
        EditCase { "date_partial", kDate, "", -1, 0, "120", "12/0", "12/0_/____", 3 },
        EditCase { "mixed_mask_blanks_when_pulling_does_not_fit", "LL-99;0;_", "AB12", 0, 0, "\x7f",
            " B12", "_B-12", 1 },
        EditCase {
            "mixed_mask_overwrites_a_letter", "LL-99;0;_", "AB", 0, 0, "C", "CB", "CB-__", 1 },
        EditCase { "mixed_mask_refuses_a_digit_on_a_letter", "LL-99;0;_", "AB", 0, 0, "1", "AB",
            "AB-__", 0 },
        EditCase { "full_date_selected_is_typed_over", kDate, "01/12/2026", 0, 10, "31022026",
            "31/02/2026", "31/02/2026", 8 },
        EditCase { "full_date_home_overwrites_the_day", kDate, "31/12/2026", -1, 0,
            "\x01"
            "05",
            "05/12/2026", "05/12/2026", 2 },
        EditCase { "date_delete_twice_blanks_the_day_only", kDate, "31/12/2026", 0, 0, "\x7f\x7f",
            "  /12/2026", "__/12/2026", 2 },
        EditCase { "date_backspace_at_end_blanks_the_last_digit", kDate, "31/12/2026", -1, 0,
            "\x05\b", "31/12/202", "31/12/202_", 1 },
        EditCase { "digits_after_letters", "LL-99;0;_", "", -1, 0, "ab12", "ab12", "ab-12", 4 },
        EditCase { "cnpj_typed", kCnpj, "", -1, 0, "12345678000195", "12345678000195",
            "12.345.678/0001-95", 14 },
        EditCase { "alphanumeric_cnpj_of_digits_as_before", kAlphanumericCnpj, "", -1, 0,
            "12345678000195", "12345678000195", "12.345.678/0001-95", 14 },
        EditCase { "alphanumeric_cnpj_letters_turn_upper", kAlphanumericCnpj, "", -1, 0,
            "12abc34501de35", "12ABC34501DE35", "12.ABC.345/01DE-35", 14 },
        EditCase { "alphanumeric_cnpj_check_digits_refuse_letters", kAlphanumericCnpj, "", -1, 0,
            "12ABC34501DEx3y5", "12ABC34501DE35", "12.ABC.345/01DE-35", 14 },
        EditCase { "alphanumeric_cnpj_refuses_punctuation_typed", kAlphanumericCnpj, "", -1, 0,
            "12.ABC", "12ABC", "12.ABC.___/____-__", 5 }),
    ::testing::PrintToStringParamName());

// ---------------------------------------------------------------------------
// Exact counts of maskedTextChanged.

TEST_F(MaskLineEditTest, TypingThreeCharactersAnnouncesThreeChanges)
{
    field.setEditMask(kCountry);

    QTest::keyClicks(&field, "123");

    EXPECT_EQ(field.maskedText(), "123");
    EXPECT_EQ(changes.count(), 3);
}

TEST_F(MaskLineEditTest, SettingTheSameTextAnnouncesNothing)
{
    field.setEditMask(kCountry);
    field.setMaskedText("12");
    // Fixes the starting count at one, so the final check shows that the two repeated calls added
    // nothing.
    ASSERT_EQ(changes.count(), 1);

    field.setMaskedText("12");
    field.setMaskedText("12  "); // the same Text once the unfilled end is dropped

    EXPECT_EQ(changes.count(), 1);
}

TEST_F(MaskLineEditTest, SettingTheSameTextWithoutMaskAnnouncesNothing)
{
    field.setMaskedText("abc");
    ASSERT_EQ(changes.count(), 1);

    field.setMaskedText("abc");

    EXPECT_EQ(changes.count(), 1);
}

TEST_F(MaskLineEditTest, ChangingOnlyTheMaskAnnouncesNothing)
{
    field.setEditMask(kCountry);
    field.setMaskedText("12");
    changes.clear();

    // Two digits still fit the two positions of this mask, so the value is untouched and there is
    // nothing to announce.
    field.setEditMask(kCompany);
    EXPECT_EQ(field.text(), "12");
    field.setEditMask(QString());
    EXPECT_EQ(field.text(), "12");
    // The dash and the two blanks appear in the display only. The value stays "12", which is why a
    // mask change alone stays silent.
    field.setEditMask("99-99;0;_");
    EXPECT_EQ(field.text(), "12-__");

    EXPECT_EQ(field.maskedText(), "12");
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(MaskLineEditTest, MaskThatCannotHoldTheTextAnnouncesOnce)
{
    field.setEditMask(kCountry);
    field.setMaskedText("1234");
    changes.clear();

    // Four digits meet a mask with two positions, so the last two are dropped. This is a real
    // change of value, unlike a change of display, and both lost digits are announced together.
    field.setEditMask(kCompany);

    EXPECT_EQ(field.maskedText(), "12");
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(MaskLineEditTest, SettingTextFromCodeAnnouncesOnce)
{
    field.setEditMask(kCpf);

    // Eleven digits set in one call make one signal, where typing them would make eleven.
    field.setMaskedText("12345678900");

    EXPECT_EQ(field.text(), "123.456.789-00");
    EXPECT_EQ(changes.count(), 1);
}

// ---------------------------------------------------------------------------
// The party field: no mask while it is edited, a display mask once it is left.

TEST_F(MaskLineEditTest, MaskRemovedAndAddedAgainKeepsTheText)
{
    // The limit comes into force whenever the mask is removed. At 20 it leaves the 11 digits
    // whole, so the text can survive the round trip.
    field.setMaxLength(20);
    field.setEditMask(kCpf);
    field.setMaskedText("12345678900");
    changes.clear();

    field.setEditMask(QString());
    EXPECT_EQ(field.text(), "12345678900");
    EXPECT_EQ(field.maskedText(), "12345678900");
    field.setEditMask(kCpf);

    EXPECT_EQ(field.text(), "123.456.789-00");
    EXPECT_EQ(field.maskedText(), "12345678900");
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(MaskLineEditTest, NumberTypedWithoutMaskShowsThroughTheDisplayMask)
{
    field.setMaxLength(20);
    QTest::keyClicks(&field, "12345678000195");
    // One signal for each typed digit. The same number is expected after the mask is set, which
    // shows that formatting the value for display is not a change.
    ASSERT_EQ(changes.count(), 14);

    field.setEditMask(kCnpj);

    EXPECT_EQ(field.text(), "12.345.678/0001-95");
    EXPECT_EQ(field.maskedText(), "12345678000195");
    EXPECT_EQ(changes.count(), 14);
}

TEST_F(MaskLineEditTest, DisplayMaskOverAnEmptyFieldReadsEmpty)
{
    field.setEditMask(kCpf);

    // Placeholders and literals fill the display, yet none of them count as entered text, so the
    // value reads empty.
    EXPECT_EQ(field.text(), "___.___.___-__");
    EXPECT_EQ(field.maskedText(), "");
    EXPECT_EQ(changes.count(), 0);
}

// A party field takes a display mask at every exit and loses it at every entry: each time it
// draws as narrow as a field given only that mask would, and without a mask in its own font.
TEST_F(MaskLineEditTest, MasksTakenInTurnNarrowTheTextAsEachAloneDoes)
{
    // Gives the reference stretch for a mask: a new field of the same size that has never had
    // another mask, so nothing from an earlier narrowing can affect it.
    const auto stretchAlone = [](const QString &mask) {
        MaskLineEdit alone;
        alone.resize(120, 21);
        alone.setEditMask(mask);
        return alone.font().stretch();
    };
    // Must match the size used for the reference field, since the narrowing depends on whether the
    // mask's widest text fits the width.
    field.resize(120, 21);
    field.setMaskedText("12345678000195");
    const int unmasked = field.font().stretch();
    // Guards the loop below. If this mask needed no narrowing at this size, the comparisons could
    // pass without testing any.
    ASSERT_LT(stretchAlone(kAlphanumericCnpj), unmasked) << "the mask's widest text fits: nothing to narrow";

    // The order covers going from no mask to a mask, from one mask straight to another, back to
    // none, and the same mask twice running. Narrowing that started from an already narrowed font
    // would show up as a smaller stretch than the reference.
    for (const QString &mask : {kAlphanumericCnpj, QString(), kCnpj, kAlphanumericCnpj, QString(), kCnpj,
                                kAlphanumericCnpj, kAlphanumericCnpj}) {
        field.setEditMask(mask);
        EXPECT_EQ(field.font().stretch(), mask.isEmpty() ? unmasked : stretchAlone(mask)) << mask.toStdString();
    }
    EXPECT_EQ(field.maskedText(), "12345678000195");
    EXPECT_EQ(field.text(), "12.345.678/0001-95");
    // The one signal comes from setting the text before the loop; the eight mask changes add none.
    EXPECT_EQ(changes.count(), 1);
}

// ---------------------------------------------------------------------------
// Without a mask: an ordinary line edit with a limit and upper case.

TEST_F(MaskLineEditTest, UpperCaseWithoutMaskTurnsTypedLettersUpper)
{
    field.setUpperCase(true);
    field.setMaxLength(2);

    QTest::keyClicks(&field, "sp");

    EXPECT_EQ(field.maskedText(), "SP");
    EXPECT_EQ(field.text(), "SP");
    EXPECT_EQ(changes.count(), 2);
}

TEST_F(MaskLineEditTest, UpperCaseWithoutMaskTurnsTextSetFromCodeUpper)
{
    field.setUpperCase(true);

    // The accented letter checks that conversion goes beyond the ASCII letters: "ã" has to become
    // "Ã".
    field.setMaskedText(QString::fromUtf8("são"));

    EXPECT_EQ(field.maskedText(), QString::fromUtf8("SÃO"));
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(MaskLineEditTest, TurningUpperCaseOnConvertsTheTextAlreadyThere)
{
    field.setMaskedText("rj");
    changes.clear();

    // The setting acts on text already in the field as well as on later input, and the conversion
    // is announced because the value changes.
    field.setUpperCase(true);

    EXPECT_EQ(field.maskedText(), "RJ");
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(MaskLineEditTest, UpperCaseAppliesUnderAMaskToo)
{
    field.setUpperCase(true);
    field.setEditMask("CC;0;_");

    QTest::keyClicks(&field, "a");
    // Covers both routes under a mask without case marks: a typed letter first, then a text set
    // from code. Only the final value is checked.
    field.setMaskedText("ab");

    EXPECT_EQ(field.maskedText(), "AB");
}

// The mask's own case marks win over upper case, typed or set, before or after it is turned on;
// positions the mask leaves alone are upper-cased.
struct MaskCaseCase : NamedRow {
    const char *mask;
    // True turns upper case on before the mask is set. False turns it on after typing, when the
    // text already there is converted and must still obey the mask.
    bool upperFirst;
    const char *typed;
    const char *expected;
};

// Takes the field and spy from the ordinary fixture and adds the parameter, so each row starts
// with an empty field.
class MaskCaseOverUpper : public MaskLineEditTest,
                          public ::testing::WithParamInterface<MaskCaseCase> { };

TEST_P(MaskCaseOverUpper, TheMasksOwnCaseWins)
{
    const MaskCaseCase &c = GetParam();
    if (c.upperFirst)
        field.setUpperCase(true);
    field.setEditMask(QString::fromLatin1(c.mask));
    QTest::keyClicks(&field, c.typed);
    if (!c.upperFirst)
        field.setUpperCase(true);

    EXPECT_EQ(field.maskedText().toStdString(), c.expected);
}

// In "lower_part_only" the "<" makes the first two positions lower case and "<>" ends that run.
// The last two have no case of their own, so upper case applies there: "abcd" becomes "abCD".
INSTANTIATE_TEST_SUITE_P(Masks, MaskCaseOverUpper,
    ::testing::Values(MaskCaseCase { "lower_mask_then_upper", "<LLL;0;_", false, "AbC", "abc" },
        MaskCaseCase { "upper_then_lower_mask", "<LLL;0;_", true, "AbC", "abc" },
        MaskCaseCase { "lower_part_only", "<LL<>LL;0;_", true, "abcd", "abCD" },
        MaskCaseCase { "upper_mask", ">LL;0;_", false, "ab", "AB" }),
    ::testing::PrintToStringParamName());

TEST_F(MaskLineEditTest, MaxLengthWithoutMaskRefusesTheTwentyFirstCharacter)
{
    field.setMaxLength(20);

    QTest::keyClicks(&field, "123456789012345678901");

    EXPECT_EQ(field.maskedText(), "12345678901234567890");
    // Twenty-one keys give twenty signals, because the refused one changes nothing.
    EXPECT_EQ(changes.count(), 20);
}

TEST_F(MaskLineEditTest, MaxLengthWithoutMaskCutsTextSetFromCode)
{
    field.setMaxLength(2);

    field.setMaskedText("123");

    EXPECT_EQ(field.maskedText(), "12");
}

TEST_F(MaskLineEditTest, MaxLengthZeroMeansNoLimit)
{
    field.setMaxLength(0);

    field.setMaskedText("123");

    EXPECT_EQ(field.maskedText(), "123");
}

TEST_F(MaskLineEditTest, MaxLengthDoesNotCutTheDisplayOfALongerMask)
{
    // The limit of 2 is far below both the 11 digits of the value and the 14 characters shown.
    // While a mask is set, the mask alone decides how much fits.
    field.setMaxLength(2);
    field.setEditMask(kCpf);

    field.setMaskedText("12345678900");

    EXPECT_EQ(field.text(), "123.456.789-00");
    EXPECT_EQ(field.maskedText(), "12345678900");
}

TEST_F(MaskLineEditTest, RemovingTheMaskAppliesMaxLength)
{
    field.setMaxLength(4);
    field.setEditMask(kCpf);
    field.setMaskedText("12345678900");
    changes.clear();

    // The limit of 4 had no effect under the mask and applies as soon as the mask goes.
    // "12345678900" is cut to "1234" and announced once.
    field.setEditMask(QString());

    EXPECT_EQ(field.maskedText(), "1234");
    EXPECT_EQ(changes.count(), 1);
}

// ---------------------------------------------------------------------------
// Other ways in: code, paste, QLineEdit's own calls, input methods.

TEST_F(MaskLineEditTest, TextSetFromCodeSkipsWhatTheMaskRefuses)
{
    field.setEditMask(kCountry);

    // Refused characters are passed over and do not end the input: the "a" is dropped and the "2"
    // behind it still lands in the second position.
    field.setMaskedText("1a2b");

    EXPECT_EQ(field.maskedText(), "12");
}

TEST_F(MaskLineEditTest, FormattedTextSetFromCodeFillsABareMask)
{
    field.setEditMask(kCpf);

    // The dots and the dash match the mask's literals and take up no digit position, so formatted
    // and bare numbers give the same value.
    field.setMaskedText("123.456.789-00");

    EXPECT_EQ(field.maskedText(), "12345678900");
}

TEST_F(MaskLineEditTest, PasteGoesThroughTheMask)
{
    field.setEditMask(kCpf);
    // The clipboard is shared by the whole process, so each paste test puts its own text there
    // first.
    QGuiApplication::clipboard()->setText("123.456.789-00");

    QTest::keySequence(&field, QKeySequence::Paste);

    EXPECT_EQ(field.maskedText(), "12345678900");
    // A paste counts as one change, however many positions it fills.
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(MaskLineEditTest, PastedAlphanumericCnpjTurnsUpperThroughTheMask)
{
    field.setEditMask(kAlphanumericCnpj);
    QGuiApplication::clipboard()->setText("12.abc.345/01de-35");

    QTest::keySequence(&field, QKeySequence::Paste);

    EXPECT_EQ(field.maskedText(), "12ABC34501DE35");
    EXPECT_EQ(field.text(), "12.ABC.345/01DE-35");
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(MaskLineEditTest, AlphanumericCnpjTypedWithoutMaskShowsThroughTheDisplayMask)
{
    field.setMaxLength(20);
    QTest::keyClicks(&field, "12ABC34501DE35");
    // Drops the signals from typing, leaving only what setting the mask might announce.
    changes.clear();

    field.setEditMask(kAlphanumericCnpj);

    EXPECT_EQ(field.text(), "12.ABC.345/01DE-35");
    EXPECT_EQ(field.maskedText(), "12ABC34501DE35");
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(MaskLineEditTest, CutBlanksTheSelectionThroughTheMask)
{
    field.setEditMask(kCountry);
    field.setMaskedText("1234");
    field.setSelection(0, 2);
    changes.clear();

    QTest::keySequence(&field, QKeySequence::Cut);

    // The blanked positions stay as leading spaces so that 3 and 4 do not move. Only an unfilled
    // end is dropped from the value.
    EXPECT_EQ(field.maskedText(), "  34");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "12");
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(MaskLineEditTest, UndoDoesNothingUnderAMask)
{
    field.setEditMask(kCountry);
    QTest::keyClicks(&field, "12");

    QTest::keySequence(&field, QKeySequence::Undo);

    EXPECT_EQ(field.maskedText(), "12");
    // The two signals are those of the typed digits. Undo neither restores an earlier text nor
    // announces anything.
    EXPECT_EQ(changes.count(), 2);
}

TEST_F(MaskLineEditTest, QLineEditSetTextIsTakenAsAValue)
{
    field.setEditMask(kCountry);
    // QLineEdit::setText is not virtual, so a call through the base pointer runs Qt's own version.
    // The field must still put the raw text through its mask afterwards.
    QLineEdit *plain = &field;

    plain->setText("7a6");

    EXPECT_EQ(field.maskedText(), "76");
    EXPECT_EQ(field.text(), "76  ");
    // Only the filtered result is announced; the unfiltered "7a6" never shows up as a change of
    // its own.
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(MaskLineEditTest, QLineEditClearEmptiesAMaskedField)
{
    field.setEditMask(kCpf);
    field.setMaskedText("123");
    changes.clear();

    field.clear();

    EXPECT_EQ(field.maskedText(), "");
    // Clearing a masked field brings back the empty mask, not an empty display.
    EXPECT_EQ(field.text(), "___.___.___-__");
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(MaskLineEditTest, InputMethodCommitGoesThroughTheMask)
{
    field.setEditMask(kCountry);
    QInputMethodEvent event;
    // An input method delivers several characters in one event without key presses. They are
    // filtered one by one, but the commit is announced once.
    event.setCommitString("1a2");

    QApplication::sendEvent(&field, &event);

    EXPECT_EQ(field.maskedText(), "12");
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(MaskLineEditTest, ReadOnlyMaskedFieldTakesNoInput)
{
    field.setEditMask(kCountry);
    field.setMaskedText("12");
    field.setReadOnly(true);
    changes.clear();

    // Tries a digit that would fit, then Backspace at the end, then Home and Delete. Home comes
    // before Delete so that there is a character to its right that could be removed.
    play(&field, "3\b\x01\x7f");

    EXPECT_EQ(field.maskedText(), "12");
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(MaskLineEditTest, PropertiesReachTheMaskedSetters)
{
    field.setProperty("maxLength", 2);
    field.setProperty("editMask", kCpf);
    // Set after the mask, because without one the limit of 2 would cut the number to "12".
    field.setProperty("maskedText", "12345678900");

    EXPECT_EQ(field.property("maxLength").toInt(), 2);
    // The formatted display is the stronger check. Qt stores an undeclared property name as a
    // dynamic property that also reads back, but only the real setters can produce this text.
    EXPECT_EQ(field.text(), "123.456.789-00");
    EXPECT_EQ(field.property("maskedText").toString(), "12345678900");
}

} // namespace
