#include "data/PartyNumber.h"

#include "mask/EditMask.h"

namespace PartyNumber {

const char* const kWrongCheckDigits = "dígito verificador não confere";

namespace {
const QString kCpfMask = QStringLiteral("000.000.000-00;0;_");
const QString kCnpjMask = QStringLiteral(">AA.AAA.AAA/AAAA-00;0;_");
const QString kFreeMask = QStringLiteral("cccccccccccccccccccc;0; ");

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool IsDigitOrUpperLetter(QChar c)
{
    return IsDigit(c) || (c >= u'A' && c <= u'Z');
}

// One check digit over `chars`, weighted from the left by `weights`.
QChar CheckDigit(const QString& chars, const int* weights)
{
    int sum = 0;
    for (int i = 0; i < chars.size(); ++i)
        sum += (chars.at(i).unicode() - u'0') * weights[i];
    const int remainder = sum % 11;
    return QChar(u'0' + (remainder < 2 ? 0 : 11 - remainder));
}

// Both check digits of `base` with the weights of the first (`first`, one per character of
// the base) and of the second digit (`second`, one more).
QString CheckDigits(const QString& base, const int* first, const int* second)
{
    const QChar d1 = CheckDigit(base, first);
    const QChar d2 = CheckDigit(base + d1, second);
    return QString(d1) + d2;
}

bool AllOf(const QString& text, bool (*accepts)(QChar))
{
    for (const QChar c : text)
        if (!accepts(c))
            return false;
    return true;
}

// 000.000.000-00, 111.111.111-11, 00.000.000/0000-00 and the like pass the arithmetic but are
// no one's number: the registers never give them, and a clerk types them to get past a field.
bool OneRepeatedDigit(const QString& number)
{
    return !number.isEmpty() && IsDigit(number.at(0)) && number.count(number.at(0)) == number.size();
}
}  // namespace

QString DisplayMask(const QString& type)
{
    if (type == u"F")
        return kCpfMask;
    if (type == u"J")
        return kCnpjMask;
    // State-registration style and other numbers have no fixed length: twenty free positions
    // with a blank for the unfilled ones show them as stored.
    return kFreeMask;
}

QString Formatted(const QString& type, const QString& number)
{
    const EditMask mask(DisplayMask(type));
    const QString shown = mask.displayText(number);
    // A number longer than the mask would lose its end, and one that the mask would change (a
    // lower-case letter under an upper-case position) would read as another number: both show
    // as they are stored.
    if (number.size() > mask.inputCount() || mask.textFromDisplay(shown) != number)
        return number;
    return shown;
}

QString CpfCheckDigits(const QString& base)
{
    static const int first[] = {10, 9, 8, 7, 6, 5, 4, 3, 2};
    static const int second[] = {11, 10, 9, 8, 7, 6, 5, 4, 3, 2};
    if (base.size() != 9 || !AllOf(base, IsDigit))
        return {};
    return CheckDigits(base, first, second);
}

QString CnpjCheckDigits(const QString& base)
{
    static const int first[] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    static const int second[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    if (base.size() != 12 || !AllOf(base, IsDigitOrUpperLetter))
        return {};
    return CheckDigits(base, first, second);
}

bool IsValidCpf(const QString& number)
{
    if (number.size() != 11 || !AllOf(number.right(2), IsDigit) || OneRepeatedDigit(number))
        return false;
    const QString digits = CpfCheckDigits(number.left(9));
    return !digits.isEmpty() && digits == number.right(2);
}

bool IsValidCnpj(const QString& number)
{
    if (number.size() != 14 || !AllOf(number.right(2), IsDigit) || OneRepeatedDigit(number))
        return false;
    const QString digits = CnpjCheckDigits(number.left(12));
    return !digits.isEmpty() && digits == number.right(2);
}

bool CheckDigitsWrong(const QString& type, const QString& number)
{
    if (type == u"F")
        return !IsValidCpf(number);
    if (type == u"J")
        return !IsValidCnpj(number);
    return false;
}

}  // namespace PartyNumber
