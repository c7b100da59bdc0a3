/*
 * Holds PartyNumber to tables of numbers: whether the check digits of a CNPJ (type J) or a CPF
 * (type F) are right, and how a stored number looks in its type's mask. The two digit suites share
 * one row type and ask each question twice, once directly and once through the type letter, so the
 * two answers cannot drift apart. Plain tests then cover the digits computed from a base, the
 * types that are not judged, and the way back from masked text to the bare number. The tests share
 * no state and can run in any order.
 */
#include "data/PartyNumber.h"

#include "mask/EditMask.h"

#include "../mask/QtPrinters.h"
#include "NamedRow.h"

#include <gtest/gtest.h>

namespace {

// ---------------------------------------------------------------------------
// The check digits of a CNPJ and of a CPF over published examples and edge cases.

struct DigitsCase {
    // Becomes part of the test's name, so it must be unique within its suite and hold only
    // letters, digits and underscores.
    const char* name;
    const char* number;
    // The answer expected of the validity check; CheckDigitsWrong must give the opposite, for
    // malformed and empty numbers as well.
    bool valid;
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of DigitsCase;
// without it a failure would show the row as raw bytes.
void PrintTo(const DigitsCase& c, std::ostream* os)
{
    *os << c.name << " " << c.number;
}

class CnpjDigits : public ::testing::TestWithParam<DigitsCase> {};

TEST_P(CnpjDigits, MatchOnlyForTheDigitsTheRuleGives)
{
    const DigitsCase& c = GetParam();

    // Decoding matters for the row with an accented letter: Ç takes two bytes but is one
    // character, so the number keeps its fourteen characters and is refused for the letter, not
    // for its length.
    const QString number = QString::fromUtf8(c.number);

    EXPECT_EQ(PartyNumber::IsValidCnpj(number), c.valid);
    EXPECT_EQ(PartyNumber::CheckDigitsWrong("J", number), !c.valid);
}

// For 112223330001 the weighted sum is 102, which leaves 3 on division by 11 and gives 8; the
// second sum, 120, leaves 10 and gives 1, hence 81. Base 100000000009 gives sums of 23 and 33,
// leaving 1 and 0, and both become digit 0. All zeros pass this arithmetic and need a refusal of
// their own, while fourteen ones fail it anyway, as their base calls for 80. The characters / : @
// [ stand right beside 0, 9, A and Z, so they catch a range that is one too wide.
INSTANTIATE_TEST_SUITE_P(
    Numbers, CnpjDigits,
    ::testing::Values(DigitsCase{"published_alphanumeric", "12ABC34501DE35", true},
                      DigitsCase{"published_alphanumeric_first_digit_wrong", "12ABC34501DE45", false},
                      DigitsCase{"published_alphanumeric_second_digit_wrong", "12ABC34501DE36", false},
                      DigitsCase{"published_all_digits", "11222333000181", true},
                      DigitsCase{"all_digits_wrong", "11222333000182", false},
                      DigitsCase{"demo_register_all_digits", "34567812000135", true},
                      DigitsCase{"all_letters_a", "AAAAAAAAAAAA45", true},
                      DigitsCase{"all_letters_z", "ZZZZZZZZZZZZ62", true},
                      DigitsCase{"all_letters_wrong", "ZZZZZZZZZZZZ26", false},
                      DigitsCase{"remainder_below_two_gives_zero", "10000000000900", true},
                      DigitsCase{"all_zeros_match_but_are_no_number", "00000000000000", false},
                      DigitsCase{"one_digit_repeated", "11111111111111", false},
                      DigitsCase{"nearly_one_digit_repeated", "11111111111180", true},
                      DigitsCase{"lower_case_is_not_valid", "12abc34501de35", false},
                      DigitsCase{"one_lower_case_letter", "12ABc34501DE35", false},
                      DigitsCase{"letter_among_check_digits", "12ABC34501DE3A", false},
                      DigitsCase{"thirteen_characters", "12ABC34501DE3", false},
                      DigitsCase{"fifteen_characters", "12ABC34501DE350", false}, DigitsCase{"empty", "", false},
                      DigitsCase{"with_punctuation", "12.ABC.345/01DE-35", false},
                      DigitsCase{"character_before_zero", "12ABC3450/DE35", false},
                      DigitsCase{"character_after_nine", "12ABC3450:DE35", false},
                      DigitsCase{"character_before_a", "12ABC3450@DE35", false},
                      DigitsCase{"character_after_z", "12ABC3450[DE35", false},
                      DigitsCase{"accented_letter", "12ÇBC34501DE35", false},
                      DigitsCase{"blank_inside", "12ABC 4501DE35", false}),
    [](const auto& info) { return std::string(info.param.name); });

class CpfDigits : public ::testing::TestWithParam<DigitsCase> {};

TEST_P(CpfDigits, MatchOnlyForTheDigitsTheRuleGives)
{
    const DigitsCase& c = GetParam();

    const QString number = QString::fromUtf8(c.number);

    EXPECT_EQ(PartyNumber::IsValidCpf(number), c.valid);
    EXPECT_EQ(PartyNumber::CheckDigitsWrong("F", number), !c.valid);
}

// For 529982247 the sums are 295 and 347, leaving 9 and 6 on division by 11, hence 25. In
// 12345678909 the first sum, 210, leaves 1 and gives the 0. Eleven equal digits satisfy the
// arithmetic (ones leave 10 twice, nines leave 2 twice), so only a separate rule can refuse them.
INSTANTIATE_TEST_SUITE_P(Numbers, CpfDigits,
                         ::testing::Values(DigitsCase{"valid", "52998224725", true},
                                           DigitsCase{"valid_second_digit_zero", "12345678909", true},
                                           DigitsCase{"first_digit_wrong", "52998224735", false},
                                           DigitsCase{"second_digit_wrong", "52998224726", false},
                                           DigitsCase{"all_zeros_match_but_are_no_number", "00000000000", false},
                                           DigitsCase{"ones_match_but_are_no_number", "11111111111", false},
                                           DigitsCase{"nines_match_but_are_no_number", "99999999999", false},
                                           DigitsCase{"ten_digits", "5299822472", false},
                                           DigitsCase{"twelve_digits", "529982247250", false},
                                           DigitsCase{"letter", "5299822A725", false},
                                           DigitsCase{"with_punctuation", "529.982.247-25", false},
                                           DigitsCase{"a_cnpj", "11222333000181", false},
                                           DigitsCase{"empty", "", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PartyNumber, CheckDigitsOfTheBase)
{
    EXPECT_EQ(PartyNumber::CnpjCheckDigits("12ABC34501DE"), "35");
    EXPECT_EQ(PartyNumber::CnpjCheckDigits("112223330001"), "81");
    // A base in lower case, one character short or, for a CPF, holding a letter gives an empty
    // text instead of digits.
    EXPECT_EQ(PartyNumber::CnpjCheckDigits("12abc34501de"), "");
    EXPECT_EQ(PartyNumber::CnpjCheckDigits("12ABC34501D"), "");
    EXPECT_EQ(PartyNumber::CpfCheckDigits("529982247"), "25");
    EXPECT_EQ(PartyNumber::CpfCheckDigits("52998224A"), "");
}

// Only the exact capitals F and J bring a judgement. 11222333000182 is wrong as a J, yet under
// "j", "I" or an empty type it must not be reported, nor may a number of impossible length.
TEST(PartyNumber, OtherTypesAreNotJudged)
{
    for (const char* type : {"I", "O", "", "j", "f"}) {
        EXPECT_FALSE(PartyNumber::CheckDigitsWrong(type, "12345")) << type;
        EXPECT_FALSE(PartyNumber::CheckDigitsWrong(type, "11222333000182")) << type;
    }
}

// ---------------------------------------------------------------------------
// A stored number laid into its type's mask.

struct FormatCase : NamedRow {
    const char* type;
    const char* number;
    // The full text expected, with the blanks that pad it and the underscores that stand for
    // places not yet filled.
    const char* shown;
};

class PartyNumberFormatted : public ::testing::TestWithParam<FormatCase> {};

TEST_P(PartyNumberFormatted, ShowsTheNumberInItsTypesMask)
{
    const FormatCase& c = GetParam();

    EXPECT_EQ(PartyNumber::Formatted(c.type, QString::fromUtf8(c.number)), QString::fromUtf8(c.shown));
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, PartyNumberFormatted,
    ::testing::Values(FormatCase{"cnpj_digits_as_before", "J", "34567812000135", "34.567.812/0001-35"},
                      FormatCase{"cnpj_alphanumeric", "J", "12ABC34501DE35", "12.ABC.345/01DE-35"},
                      FormatCase{"cnpj_wrong_digits_still_masked", "J", "12ABC34501DE99", "12.ABC.345/01DE-99"},
                      FormatCase{"cnpj_short", "J", "12ABC", "12.ABC.___/____-__"},
                      FormatCase{"cnpj_lower_case_as_stored", "J", "12abc34501de35", "12abc34501de35"},
                      FormatCase{"cnpj_too_long_as_stored", "J", "123456789012345", "123456789012345"},
                      FormatCase{"cnpj_letter_in_check_digits_shown_as_it_is", "J", "12ABC34501DE3X",
                                 "12.ABC.345/01DE-3X"},
                      FormatCase{"cpf", "F", "12345678909", "123.456.789-09"},
                      FormatCase{"cpf_holding_a_cnpj_as_stored", "F", "55667788000199", "55667788000199"},
                      FormatCase{"state_registration_as_stored", "I", "110042490011", "110042490011        "},
                      FormatCase{"unknown_type_as_stored", "X", "ab-12", "ab-12               "}),
    ::testing::PrintToStringParamName());

TEST(PartyNumber, MasksKeepTheBareNumberAsText)
{
    const struct {
        const char* type;
        const char* number;
    } cases[] = {{"F", "12345678909"}, {"J", "34567812000135"}, {"J", "12ABC34501DE35"}, {"I", "110042490011"}};
    for (const auto& c : cases) {
        const EditMask mask(PartyNumber::DisplayMask(c.type));
        // With literals saved, the mask's punctuation would become part of the number read back.
        EXPECT_FALSE(mask.saveLiterals()) << c.type;
        EXPECT_EQ(mask.textFromDisplay(mask.displayText(c.number, EditMask::Laying::AcceptedOnly)),
                  QString::fromUtf8(c.number))
            << c.type;
    }
}

}  // namespace
