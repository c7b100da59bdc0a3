/*
 * Checks how a mask string is parsed, which characters its positions take, and how a value travels
 * to its display and back. Tables of named rows drive parameterised tests, and each test builds
 * its own EditMask from a mask string, so no state passes between rows. The groups follow the path
 * of the data: parsing gives the positions, single characters are tried on them, whole values are
 * laid into the display, the field text is read back from it, and a round trip joins the last two.
 * Plain tests cover required positions, index conversion and the two ways of laying text.
 */
#include "mask/EditMask.h"

#include "NamedRow.h"
#include "QtPrinters.h"
#include "TestMasks.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Parsing the three fields.

struct ParseCase : NamedRow {
    QString mask;
    // True when the first field has no characters at all. A mask of literals alone is not empty,
    // although it has no inputs: "xyz;1;_" expects false here with 0 inputs and 3 display
    // characters.
    bool empty;
    // Counts only the positions a user can type into; literals, case switches and escapes are left
    // out.
    int inputs;
    // Inputs plus literals, so it is never below the input count. In "99\;9;0;*" the escaped
    // semicolon is a literal instead of a field separator, which gives 3 inputs and 4 display
    // characters.
    int display;
    // Comes from the second field: 0 means the field text leaves the literals out. When the field
    // is missing, literals are kept, as "99-99" shows.
    bool saveLiterals;
    // Comes from the third field and falls back to an underscore both when the field is missing
    // ("99;0") and when it is present but empty ("99;0;").
    QChar blank;
};

class EditMaskParse : public ::testing::TestWithParam<ParseCase> { };

TEST_P(EditMaskParse, ReadsPositionsAndFields)
{
    const ParseCase &c = GetParam();

    const EditMask mask(c.mask);

    EXPECT_EQ(mask.isEmpty(), c.empty);
    EXPECT_EQ(mask.inputCount(), c.inputs);
    EXPECT_EQ(mask.displayLength(), c.display);
    EXPECT_EQ(mask.saveLiterals(), c.saveLiterals);
    EXPECT_EQ(mask.blank(), c.blank);
}

// The first value of each row fills the NamedRow base. PrintToStringParamName builds the test name
// from the printed row, and GoogleTest needs these names to be unique within the suite and made of
// letters, digits and underscores. The last row shows that an empty first field does not stop the
// others from being read: ";0;_" is empty yet still turns literal saving off.
INSTANTIATE_TEST_SUITE_P(Masks, EditMaskParse,
    ::testing::Values(ParseCase { "no_mask", "", true, 0, 0, true, u'_' },
        ParseCase { "company_code", kCompany, false, 2, 2, false, u' ' },
        ParseCase { "state_registration", kStateRegistration, false, 16, 16, false, u' ' },
        ParseCase { "cpf", kCpf, false, 11, 14, false, u'_' },
        ParseCase { "cnpj", kCnpj, false, 14, 18, false, u'_' },
        ParseCase { "alphanumeric_cnpj", kAlphanumericCnpj, false, 14, 18, false, u'_' },
        ParseCase { "date_keeps_literals", kDate, false, 8, 10, true, u'_' },
        ParseCase { "fields_omitted_keep_literals", "99-99", false, 4, 5, true, u'_' },
        ParseCase { "blank_field_omitted", "99;0", false, 2, 2, false, u'_' },
        ParseCase { "blank_field_empty", "99;0;", false, 2, 2, false, u'_' },
        ParseCase { "case_switches_take_no_place", ">LL<>l<l", false, 4, 4, true, u'_' },
        ParseCase { "escaped_backslash", "\\\\99", false, 2, 3, true, u'_' },
        ParseCase { "escaped_separator_is_literal", "99\\;9;0;*", false, 3, 4, false, u'*' },
        ParseCase { "trailing_backslash_is_literal", "9\\", false, 1, 2, true, u'_' },
        ParseCase { "literals_only", "xyz;1;_", false, 0, 3, true, u'_' },
        ParseCase { "empty_mask_field", ";0;_", true, 0, 0, false, u'_' }),
    ::testing::PrintToStringParamName());

// ---------------------------------------------------------------------------
// Which characters a position takes, and what it stores.

struct AcceptCase : NamedRow {
    QString mask;
    // Zero-based and counted over inputs, not over display characters: in "9-L" input 1 is the
    // letter position, since the dash is not counted. Values outside the mask are allowed here and
    // must be refused.
    int input;
    QChar typed;
    // The character as the mask keeps it, which can differ from the typed one under a case switch:
    // "a" at ">L" is stored as "A". No value means the character is refused.
    std::optional<QChar> stored;
};

class EditMaskAccept : public ::testing::TestWithParam<AcceptCase> { };

TEST_P(EditMaskAccept, AcceptsOnlyWhatThePositionAllows)
{
    const AcceptCase &c = GetParam();

    const EditMask mask(c.mask);

    EXPECT_EQ(mask.acceptChar(c.input, c.typed), c.stored);
    // The yes-or-no query must agree with acceptChar on the same input, so each row checks both
    // and they cannot drift apart.
    EXPECT_EQ(mask.accepts(c.input, c.typed), c.stored.has_value());
}

// Refusals matter as much as acceptances here. A digit position takes ASCII digits only, so the
// Arabic-Indic digit 0x0663 is refused, while a letter position does take accented letters. A
// position for any character still refuses a space and the mask's own blank, because either would
// be indistinguishable from an unfilled place; with "*" as the blank, the underscore becomes
// ordinary input. In "\99" the first 9 is a literal, so input 0 is the second 9.
INSTANTIATE_TEST_SUITE_P(Characters, EditMaskAccept,
    ::testing::Values(AcceptCase { "digit_takes_digit", "0", 0, u'5', u'5' },
        AcceptCase { "digit_refuses_letter", "0", 0, u'a', std::nullopt },
        AcceptCase { "optional_digit_refuses_letter", "9", 0, u'x', std::nullopt },
        AcceptCase { "digit_refuses_non_ascii_digit", "9", 0, QChar(0x0663), std::nullopt },
        AcceptCase { "digit_refuses_space", "9", 0, u' ', std::nullopt },
        AcceptCase { "sign_position_takes_minus", "#", 0, u'-', u'-' },
        AcceptCase { "sign_position_takes_plus", "#", 0, u'+', u'+' },
        AcceptCase { "sign_position_takes_digit", "#", 0, u'7', u'7' },
        AcceptCase { "sign_position_refuses_letter", "#", 0, u'x', std::nullopt },
        AcceptCase { "letter_takes_accented_letter", "L", 0, QChar(0x00E7), QChar(0x00E7) },
        AcceptCase { "letter_refuses_digit", "l", 0, u'1', std::nullopt },
        AcceptCase { "alphanumeric_takes_digit", "A", 0, u'1', u'1' },
        AcceptCase { "alphanumeric_refuses_punctuation", "a", 0, u'-', std::nullopt },
        AcceptCase { "any_takes_punctuation", "C", 0, u'-', u'-' },
        AcceptCase { "any_refuses_space", "c", 0, u' ', std::nullopt },
        AcceptCase { "any_refuses_blank_char", "C;1;_", 0, u'_', std::nullopt },
        AcceptCase { "any_takes_underscore_when_blank_differs", "C;1;*", 0, u'_', u'_' },
        AcceptCase { "any_refuses_control_char", "C", 0, u'\t', std::nullopt },
        AcceptCase { "upper_case_section", ">L", 0, u'a', u'A' },
        AcceptCase { "lower_case_section", "<L", 0, u'A', u'a' },
        AcceptCase { "case_off_after_both", "><>L", 0, u'a', u'a' },
        AcceptCase { "upper_case_leaves_digit", ">A", 0, u'4', u'4' },
        AcceptCase { "cnpj_root_takes_upper_letter", kAlphanumericCnpj, 0, u'A', u'A' },
        AcceptCase { "cnpj_root_turns_letter_upper", kAlphanumericCnpj, 2, u'b', u'B' },
        AcceptCase { "cnpj_root_takes_digit", kAlphanumericCnpj, 7, u'9', u'9' },
        AcceptCase { "cnpj_establishment_turns_letter_upper", kAlphanumericCnpj, 11, u'z', u'Z' },
        AcceptCase { "cnpj_root_refuses_punctuation", kAlphanumericCnpj, 0, u'/', std::nullopt },
        AcceptCase {
            "cnpj_root_refuses_its_own_literal", kAlphanumericCnpj, 2, u'.', std::nullopt },
        AcceptCase { "cnpj_check_digit_takes_digit", kAlphanumericCnpj, 12, u'3', u'3' },
        AcceptCase { "cnpj_check_digit_refuses_letter", kAlphanumericCnpj, 13, u'A', std::nullopt },
        AcceptCase { "second_input_after_literal", "9-L", 1, u'q', u'q' },
        AcceptCase { "second_input_after_literal_is_a_letter", "9-L", 1, u'1', std::nullopt },
        AcceptCase { "escaped_digit_is_not_an_input", "\\99", 0, u'1', u'1' },
        AcceptCase { "past_the_last_position", "99", 2, u'1', std::nullopt },
        AcceptCase { "negative_position", "99", -1, u'1', std::nullopt }),
    ::testing::PrintToStringParamName());

TEST(EditMask, RequiredPositionsAreTheUpperCaseOnes)
{
    const EditMask mask(QStringLiteral("09-LlAaCc#"));

    std::vector<bool> required;
    for (int i = 0; i < mask.inputCount(); ++i)
        required.push_back(mask.isRequired(i));

    // Nine flags for ten mask characters, because the dash is no input. The digit pair follows the
    // same idea without letter case: 0 is required and 9 optional. The sign position "#" is
    // optional.
    EXPECT_EQ(required,
        (std::vector<bool> { true, false, true, false, true, false, true, false, false }));
}

TEST(EditMask, DisplayIndexSkipsLiterals)
{
    const EditMask mask(kCpf);

    EXPECT_EQ(mask.displayIndex(2), 2);
    // Input 3 is the fourth digit; the dot at display index 3 pushes it to 4. Input 9 has two dots
    // and the dash before it, hence 9 + 3 = 12.
    EXPECT_EQ(mask.displayIndex(3), 4);
    EXPECT_EQ(mask.displayIndex(9), 12);
    // The input count itself is a valid argument and maps to the display length, which gives a
    // position just past the end.
    EXPECT_EQ(mask.displayIndex(11), 14);
    EXPECT_EQ(mask.inputAtOrAfter(3), 3); // on the '.', the next input is the 4th
    EXPECT_EQ(mask.inputAtOrAfter(11), 9); // on the '-'
    // The reverse direction has the same end value: from display index 14 no input follows, so the
    // result is the input count, 11.
    EXPECT_EQ(mask.inputAtOrAfter(14), 11);
}

// ---------------------------------------------------------------------------
// FormatMaskText: a value laid into the mask.

struct FormatCase : NamedRow {
    QString mask;
    // May come with or without literals when the mask keeps them: "12/03/2024" and "12032024" give
    // the same date display.
    QString value;
    QString shown;
};

class FormatMaskTextTable : public ::testing::TestWithParam<FormatCase> { };

TEST_P(FormatMaskTextTable, LaysTheValueIntoTheMask)
{
    const FormatCase &c = GetParam();

    EXPECT_EQ(FormatMaskText(c.mask, c.value), c.shown);
    // The free function must match displayText of the class. With an empty mask the value itself
    // is compared instead, since FormatMaskText then returns it unchanged and there are no
    // positions to lay it into.
    EXPECT_EQ(
        EditMask(c.mask).isEmpty() ? c.value : EditMask(c.mask).displayText(c.value), c.shown);
}

// Laying shows stored data even where typing would refuse it, so "1a" stays "1a" in a digit mask,
// though case switches still apply. Surplus characters are dropped and missing ones show the
// blank. Whether literals are kept decides how a literal in the value is read: "ab-c" in
// "CC-CC;0;_" puts its dash into the third input and gives "ab--c", whereas "1 /03" in the date
// mask matches the slash and leaves a hole after the 1.
INSTANTIATE_TEST_SUITE_P(Values, FormatMaskTextTable,
    ::testing::Values(FormatCase { "company_one_digit", kCompany, "1", "1 " },
        FormatCase { "company_full", kCompany, "12", "12" },
        FormatCase { "company_empty", kCompany, "", "  " },
        FormatCase { "company_extra_digit_dropped", kCompany, "123", "12" },
        FormatCase { "country_short_code", kCountry, "76", "76  " },
        FormatCase { "state_registration_short", kStateRegistration, "123", "123             " },
        FormatCase { "cpf_full", kCpf, "12345678900", "123.456.789-00" },
        FormatCase { "cpf_partial", kCpf, "1234567", "123.456.7__-__" },
        FormatCase { "cpf_empty", kCpf, "", "___.___.___-__" },
        FormatCase { "cnpj_full", kCnpj, "12345678000195", "12.345.678/0001-95" },
        FormatCase { "cnpj_extra_digit_dropped", kCnpj, "123456789012345", "12.345.678/9012-34" },
        FormatCase { "alphanumeric_cnpj_of_digits_as_before", kAlphanumericCnpj, "12345678000195",
            "12.345.678/0001-95" },
        FormatCase {
            "alphanumeric_cnpj", kAlphanumericCnpj, "12ABC34501DE35", "12.ABC.345/01DE-35" },
        FormatCase { "alphanumeric_cnpj_lower_case_turns_upper", kAlphanumericCnpj,
            "12abc34501de35", "12.ABC.345/01DE-35" },
        FormatCase { "alphanumeric_cnpj_partial", kAlphanumericCnpj, "AB", "AB.___.___/____-__" },
        FormatCase { "alphanumeric_cnpj_empty", kAlphanumericCnpj, "", "__.___.___/____-__" },
        FormatCase { "alphanumeric_cnpj_letter_in_check_digits_shown_as_stored", kAlphanumericCnpj,
            "12ABC34501DE3X", "12.ABC.345/01DE-3X" },
        FormatCase {
            "phone_literals_inserted", "(99) 9999-9999;0;_", "1133334444", "(11) 3333-4444" },
        FormatCase { "date_formatted_value", kDate, "12/03/2024", "12/03/2024" },
        FormatCase { "date_bare_value_gets_literals", kDate, "12032024", "12/03/2024" },
        FormatCase { "date_partial", kDate, "12/0", "12/0_/____" },
        FormatCase { "date_empty", kDate, "", "__/__/____" },
        FormatCase { "date_of_spaces_is_blank", kDate, "  /  /    ", "__/__/____" },
        FormatCase { "date_hole_kept", kDate, "1 /03", "1_/03/____" },
        FormatCase { "kept_literals_by_default_formatted", "99-99", "12-34", "12-34" },
        FormatCase { "kept_literals_by_default_bare", "99-99", "1234", "12-34" },
        FormatCase { "not_kept_literal_is_not_matched", "CC-CC;0;_", "ab-c", "ab--c" },
        FormatCase { "upper_case_mask", ">LL;0;_", "sp", "SP" },
        FormatCase { "lower_case_mask", "<LL;0;_", "SP", "sp" },
        FormatCase { "case_switched_midway", ">L<L<>L;0;_", "abc", "Abc" },
        FormatCase { "escaped_digits_are_literals", "\\9\\0-99;1;_", "90-12", "90-12" },
        FormatCase { "escaped_literals_inserted", "\\9\\0-99;1;_", "12", "90-12" },
        FormatCase { "escaped_separator", "99\\;99;0;_", "1234", "12;34" },
        FormatCase { "own_blank_char", "99;0;*", "1", "1*" },
        FormatCase { "blank_in_value_is_unfilled", "9999;0;_", "1_3", "1_3_" },
        FormatCase { "stored_data_shown_as_it_is", kCompany, "1a", "1a" },
        FormatCase { "no_mask_returns_value", "", "abc", "abc" }),
    ::testing::PrintToStringParamName());

// ---------------------------------------------------------------------------
// A field's text read back from what it shows.

struct TextCase : NamedRow {
    QString mask;
    QString display;
    // Ends at the last filled input. A hole before that point becomes a space so that later
    // characters hold their place: "1_3_" reads as "1 3".
    QString text;
};

class EditMaskTextFromDisplay : public ::testing::TestWithParam<TextCase> { };

TEST_P(EditMaskTextFromDisplay, ReadsTheFieldText)
{
    const TextCase &c = GetParam();

    EXPECT_EQ(EditMask(c.mask).textFromDisplay(c.display), c.text);
}

// Kept literals survive only up to the last filled input: with "99-99", "12-3_" gives "12-3" but
// "12-__" gives "12". An untouched display therefore reads as empty instead of as bare literals. A
// display shorter than the mask counts its absent places as unfilled, and a space counts as
// unfilled even when the blank is another character.
INSTANTIATE_TEST_SUITE_P(Displays, EditMaskTextFromDisplay,
    ::testing::Values(TextCase { "country_one_digit_is_trimmed", kCountry, "9   ", "9" },
        TextCase { "company_nothing_typed_is_empty", kCompany, "  ", "" },
        TextCase { "company_full", kCompany, "12", "12" },
        TextCase { "cpf_partial_without_literals", kCpf, "123.456.7__-__", "1234567" },
        TextCase { "cpf_full_without_literals", kCpf, "123.456.789-00", "12345678900" },
        TextCase { "cpf_nothing_typed_is_empty", kCpf, "___.___.___-__", "" },
        TextCase { "cnpj_full_without_literals", kCnpj, "12.345.678/0001-95", "12345678000195" },
        TextCase { "alphanumeric_cnpj_without_literals", kAlphanumericCnpj, "12.ABC.345/01DE-35",
            "12ABC34501DE35" },
        TextCase { "alphanumeric_cnpj_partial", kAlphanumericCnpj, "12.A__.___/____-__", "12A" },
        TextCase { "date_full_keeps_literals", kDate, "12/03/2024", "12/03/2024" },
        TextCase { "date_partial_ends_at_last_filled", kDate, "12/0_/____", "12/0" },
        TextCase { "date_nothing_typed_is_empty", kDate, "__/__/____", "" },
        TextCase { "date_hole_reads_as_space", kDate, "1_/03/____", "1 /03" },
        TextCase { "hole_before_last_reads_as_space", "9999;0;_", "1_3_", "1 3" },
        TextCase { "literal_after_last_filled_dropped", "99-99", "12-__", "12" },
        TextCase { "literal_before_last_filled_kept", "99-99", "12-3_", "12-3" },
        TextCase { "short_display_reads_unfilled", kCountry, "12", "12" },
        TextCase { "space_is_unfilled_with_other_blank", "9999;0;_", "12  ", "12" }),
    ::testing::PrintToStringParamName());

// ---------------------------------------------------------------------------
// Texts survive the way through the display and back.

struct RoundTripCase : NamedRow {
    QString mask;
    // Must already be in the form textFromDisplay returns, or the row cannot pass: no trailing
    // blanks or literals, letters in the case the mask forces, and literals present exactly when
    // the mask keeps them. "12/" would come back from the date mask as "12".
    QString text;
};

class EditMaskRoundTrip : public ::testing::TestWithParam<RoundTripCase> { };

TEST_P(EditMaskRoundTrip, TextComesBackFromItsDisplay)
{
    const RoundTripCase &c = GetParam();
    const EditMask mask(c.mask);

    const QString display = mask.displayText(c.text);

    // The display is printed on failure, which tells whether the laying or the reading back went
    // wrong.
    EXPECT_EQ(mask.textFromDisplay(display), c.text) << display.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Texts, EditMaskRoundTrip,
    ::testing::Values(RoundTripCase { "country_one_digit", kCountry, "9" },
        RoundTripCase { "cpf_partial", kCpf, "1234567" },
        RoundTripCase { "cnpj_full", kCnpj, "12345678000195" },
        RoundTripCase { "alphanumeric_cnpj_of_digits", kAlphanumericCnpj, "12345678000195" },
        RoundTripCase { "alphanumeric_cnpj", kAlphanumericCnpj, "12ABC34501DE35" },
        RoundTripCase { "alphanumeric_cnpj_partial", kAlphanumericCnpj, "12ABC3" },
        RoundTripCase { "date_partial", kDate, "12/0" },
        RoundTripCase { "date_hole", kDate, "1 /03" }, RoundTripCase { "hole", "9999;0;_", "1 3" },
        RoundTripCase { "empty", kCpf, "" },
        RoundTripCase { "escaped_literals", "\\9\\0-99;1;_", "90-1" }),
    ::testing::PrintToStringParamName());

TEST(EditMask, AcceptedOnlyLayingSkipsRefusedCharacters)
{
    const EditMask mask(kCpf);

    // The result has one character per input, 11 for this mask. The dots and the dash are skipped
    // because digit positions refuse them, so formatted text can be laid into a mask that does not
    // keep literals.
    EXPECT_EQ(mask.inputsFromText("123.456.789-00", EditMask::Laying::AcceptedOnly), "12345678900");
    // A refused character uses up no position: "a" is passed over, 3 moves into the third input,
    // and eight spaces fill the rest.
    EXPECT_EQ(mask.inputsFromText("12a3", EditMask::Laying::AcceptedOnly), "123        ");
    // Raw laying tests nothing, so "a" takes the third input and 3 the fourth, leaving seven
    // spaces.
    EXPECT_EQ(mask.inputsFromText("12a3", EditMask::Laying::Raw), "12a3       ");
}

} // namespace
