/*
 * Checks the helpers that pad, mask and judge typed codes and numbers, the first day of a month,
 * and the conversion of text to code page 1252. Padding and check digits run from tables, one test
 * a row; the others state their values in place. Blank input ties the helpers together: padding
 * turns it into an empty text, the blank test accepts that, and no digit note is given for it.
 */
#include "inhouse/Consiste.h"

#include <gtest/gtest.h>

namespace {
struct AjustaCase {
    const char* code;
    int width;
    const char* expected;
};

class AjustaTest : public ::testing::TestWithParam<AjustaCase> {};

TEST_P(AjustaTest, PadsWithZerosAndKeepsBlankBlank)
{
    const AjustaCase& c = GetParam();
    EXPECT_EQ(Consiste::Ajusta(AnsiString::FromBytes(c.code), c.width).Bytes(), c.expected);
}

// Blanks around the code go before the zeros are added: " 7" at width 2 gives "07", and two blanks
// give an empty text, not "0000". A code longer than the width stays whole, as "12345" at 4.
INSTANTIATE_TEST_SUITE_P(Codes, AjustaTest,
                         ::testing::Values(AjustaCase{"1", 2, "01"}, AjustaCase{"01", 2, "01"}, AjustaCase{"", 2, ""},
                                           AjustaCase{"  ", 4, ""}, AjustaCase{"58", 4, "0058"},
                                           AjustaCase{"1058", 4, "1058"}, AjustaCase{"12345", 4, "12345"},
                                           AjustaCase{" 7", 2, "07"}));

TEST(EmptyString, BlankTextsHoldNoValue)
{
    EXPECT_TRUE(Consiste::EmptyString(""));
    EXPECT_TRUE(Consiste::EmptyString("   "));
    EXPECT_FALSE(Consiste::EmptyString("0"));
    EXPECT_FALSE(Consiste::EmptyString(" a "));
    // The result of Ajusta on an empty text is empty, so an empty code field passes unchecked.
    EXPECT_TRUE(Consiste::EmptyString(Consiste::Ajusta("", 4)));
}

TEST(PictPess, EachTypeHasAMaskThatKeepsTheBareNumber)
{
    EXPECT_EQ(Consiste::PictPess("F").Bytes(), "000.000.000-00;0;_");
    EXPECT_EQ(Consiste::PictPess("J").Bytes(), ">AA.AAA.AAA/AAAA-00;0;_");
    // An unknown or empty type still gets a mask with 0 in its middle field, which keeps the
    // mask's literals out of the stored text.
    for (const char* other : {"I", "O", "X", ""})
        EXPECT_NE(Consiste::PictPess(AnsiString::FromBytes(other)).Bytes().find(";0;"), std::string::npos) << other;
}

struct NotaCase {
    const char* type;
    const char* number;
    bool noted;
};

class NotaDigitosTest : public ::testing::TestWithParam<NotaCase> {};

TEST_P(NotaDigitosTest, NotesOnlyACpfOrCnpjWhoseDigitsDoNotMatch)
{
    const NotaCase& c = GetParam();
    const AnsiString note = Consiste::NotaDigitos(AnsiString::FromBytes(c.type), AnsiString::FromBytes(c.number));
    EXPECT_EQ(note.ToQString(), c.noted ? QStringLiteral("dígito verificador não confere") : QString())
        << c.type << " " << c.number;
}

// 12345678909 passes because its weighted sums are 210 and 255, with remainders 1 and 2 by 11,
// giving the digits 0 and 9. Letters count only in upper case, and a 14-character number is noted
// under F. Type O gets no note for the very number that J refuses.
INSTANTIATE_TEST_SUITE_P(Numbers, NotaDigitosTest,
                         ::testing::Values(NotaCase{"J", "12ABC34501DE35", false},
                                           NotaCase{"J", "12ABC34501DE99", true}, NotaCase{"J", "12abc34501de35", true},
                                           NotaCase{"J", "34567812000135", false}, NotaCase{"F", "12345678909", false},
                                           NotaCase{"F", "12345678900", true}, NotaCase{"F", "55667788000199", true},
                                           NotaCase{"J", "", false}, NotaCase{"F", "   ", false},
                                           NotaCase{"I", "110042490011", false}, NotaCase{"O", "12ABC34501DE99", false},
                                           NotaCase{"", "12345678900", false}));

TEST(PriDiaMes, FirstDayOfTheMonth)
{
    EXPECT_EQ(Consiste::PriDiaMes(QDate(2026, 12, 18)), QDate(2026, 12, 1));
    EXPECT_EQ(Consiste::PriDiaMes(QDate(2024, 2, 29)), QDate(2024, 2, 1));
    EXPECT_EQ(Consiste::PriDiaMes(QDate(2026, 1, 1)), QDate(2026, 1, 1));
}

TEST(AnsiString, AccentsRoundTripThroughCodePage1252)
{
    const AnsiString s = AnsiString::FromQString(QStringLiteral("Física Município Saída €"));
    // One byte a character, the euro sign too; in UTF-8 the same text takes 29.
    EXPECT_EQ(s.Length(), 24);
    // The cast is needed where char is signed: 0xED would otherwise compare as a negative number.
    EXPECT_EQ(static_cast<unsigned char>(s.Bytes()[1]), 0xED);  // í
    EXPECT_EQ(s.ToQString(), QStringLiteral("Física Município Saída €"));
    // A character outside the code page becomes "?".
    EXPECT_EQ(AnsiString::FromQString(QStringLiteral("a\u4e2db")).Bytes(), "a?b");
}
}  // namespace
