#include "report/ReportCsvServerText.h"
#include "report/ReportCsv.h"
#include "report/ReportFormat.h"

#include <charconv>

namespace {
bool Digit(char c)
{
    return c >= '0' && c <= '9';
}

// An integer as the server writes it ("-42"); false for anything else.
bool IntegerText(std::string_view text, ReportDecimal& d)
{
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty() || text[0] == '+')
        return false;
    d.units = static_cast<__int128>(value) * 1000000;
    d.decimals = 0;
    return true;
}

// A NUMERIC as the server writes it ("-1234.50") of at most 9 whole digits and 6 decimals;
// false for anything else. Its decimals are those it shows without trailing zeros, as the
// driver's double gives them.
bool SmallDecimalText(std::string_view text, ReportDecimal& d)
{
    static constexpr long long kStep[] = {1000000, 100000, 10000, 1000, 100, 10, 1};
    size_t i = 0;
    const bool negative = i < text.size() && text[i] == '-';
    if (negative)
        ++i;
    long long whole = 0;
    int wholeDigits = 0;
    for (; i < text.size() && Digit(text[i]); ++i) {
        if (++wholeDigits > 9)
            return false;
        whole = whole * 10 + (text[i] - '0');
    }
    long long fraction = 0;
    int fractionDigits = 0;
    if (i < text.size() && text[i] == '.')
        for (++i; i < text.size() && Digit(text[i]); ++i) {
            if (++fractionDigits > ReportDecimal::kScale)
                return false;
            fraction = fraction * 10 + (text[i] - '0');
        }
    if (i != text.size() || (wholeDigits == 0 && fractionDigits == 0))
        return false;
    int shown = fractionDigits;
    for (long long f = fraction; shown > 0 && f % 10 == 0; f /= 10)
        --shown;
    const long long units = whole * 1000000 + fraction * kStep[fractionDigits];
    d.units = negative ? -units : units;
    d.decimals = shown;
    return true;
}

// "yyyy-mm-dd" with ASCII digits, alone or followed by a blank or "T" and the rest of one
// line, a line break allowed at the end: the form WriteShownDate takes from a text.
bool IsoDateText(std::string_view text, char* shown)
{
    if (!text.empty() && text.back() == '\n')
        text.remove_suffix(1);
    if (text.size() < 10 || text[4] != '-' || text[7] != '-')
        return false;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!Digit(text[static_cast<size_t>(i)]))
            return false;
    const std::string_view rest = text.substr(10);
    if (!rest.empty() && ((rest[0] != ' ' && rest[0] != 'T') || rest.find('\n') != std::string_view::npos))
        return false;
    for (int i : {8, 9, -1, 5, 6, -1, 0, 1, 2, 3})
        *shown++ = i < 0 ? '/' : text[static_cast<size_t>(i)];
    return true;
}

// A date value as the server writes it, of a four-digit year; what the driver's QDate of it
// shows.
bool DateText(std::string_view text, char* shown)
{
    return text.size() == 10 && text[0] != '0' && IsoDateText(text, shown);
}
}  // namespace

char* WriteCsvServerCell(char* out, const ReportColumn& column, TextKind kind, std::string_view text)
{
    // The driver's QString::fromUtf8 drops a byte order mark at a text's start.
    if (kind == TextKind::Text && text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    switch (column.kind) {
    case ReportColumn::Kind::Money:
    case ReportColumn::Kind::Number: {
        ReportDecimal d;
        if ((kind == TextKind::Integer && IntegerText(text, d)) ||
            (kind == TextKind::Decimal && SmallDecimalText(text, d)))
            return out + d.Write(out, ShownDecimals(column, d), false);
        return nullptr;
    }
    case ReportColumn::Kind::Date:
        if ((kind == TextKind::Date && DateText(text, out)) || (kind == TextKind::Text && IsoDateText(text, out)))
            return out + kShownDateSize;
        if (kind == TextKind::Text)
            return WriteCsvUtf8(out, text.data(), text.size(), true);
        return nullptr;
    case ReportColumn::Kind::Text:
        if (kind == TextKind::Text || kind == TextKind::Integer)
            return WriteCsvUtf8(out, text.data(), text.size(), true);
        return nullptr;
    }
    return nullptr;
}
