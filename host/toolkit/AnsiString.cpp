/*
 * Converts between Unicode text and code page 1252, one byte per character, and implements
 * slicing, trimming and appending on those bytes. Neither conversion fails: what has no
 * counterpart becomes U+FFFD one way and "?" the other, so only text within the code page survives
 * a round trip.
 */
#include "toolkit/AnsiString.h"

namespace {
// Bytes 0x80..0x9F of code page 1252; 0 marks the five bytes the code page leaves undefined.
constexpr char16_t kHighTable[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                     0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
}  // namespace

// Outside 0x80..0x9F the byte is the code point: 0xE7 gives U+00E7, while 0x80 goes through the
// table to U+20AC.
QChar Cp1252ToUnicode(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F) {
        char16_t u = kHighTable[byte - 0x80];
        return u ? QChar(u) : QChar(0xFFFD);
    }
    return QChar(static_cast<char16_t>(byte));
}

// The control characters U+0080..U+009F are not in the table and give "?".
char UnicodeToCp1252(QChar ch)
{
    const char16_t u = ch.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return static_cast<char>(u);
    for (int i = 0; i < 32; ++i)
        if (kHighTable[i] == u && u != 0)
            return static_cast<char>(0x80 + i);
    return '?';
}

AnsiString AnsiString::FromQString(const QString& text)
{
    std::string out;
    out.reserve(text.size());
    for (QChar ch : text) {
        if (ch.isHighSurrogate())
            continue;  // the pair's second half stands for both: one "?" per character
        out.push_back(ch.isLowSurrogate() ? '?' : UnicodeToCp1252(ch));
    }
    return AnsiString(std::move(out));
}

QString AnsiString::ToQString() const
{
    QString out;
    const std::string_view bytes = Bytes();
    out.reserve(static_cast<qsizetype>(bytes.size()));
    for (char b : bytes)
        out.append(Cp1252ToUnicode(static_cast<unsigned char>(b)));
    return out;
}

// `index` counts from 1: (2, 3) of "abcdef" is "bcd". An index below 1 becomes 1 without
// shortening `count`, and a count past the end is cut there.
AnsiString AnsiString::SubString(int index, int count) const
{
    if (index < 1)
        index = 1;
    if (index > Length() || count <= 0)
        return {};
    return AnsiString(std::string(Bytes().substr(static_cast<size_t>(index - 1), static_cast<size_t>(count))));
}

AnsiString AnsiString::Trim() const
{
    const std::string_view bytes = Bytes();
    const auto first = bytes.find_first_not_of(" \t\r\n");
    // Nothing but blanks, or an empty text.
    if (first == std::string_view::npos)
        return {};
    const auto last = bytes.find_last_not_of(" \t\r\n");
    return AnsiString(std::string(bytes.substr(first, last - first + 1)));
}

AnsiString& AnsiString::operator+=(const AnsiString& other)
{
    // The first alternative is not a std::string, so the joined text is built apart and stored
    // only when complete; `other` may therefore be this same object.
    if (text_.index() == 0) {
        std::string joined(std::get<0>(text_));
        joined += other.Bytes();
        text_ = std::move(joined);
    } else {
        // append copes with a text appended to itself.
        std::get<1>(text_).append(other.Bytes());
    }
    return *this;
}
