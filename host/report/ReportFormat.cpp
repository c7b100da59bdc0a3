#include "report/ReportFormat.h"

#include <QDate>
#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {
constexpr __int128 Pow10(int n)
{
    __int128 p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// Digits, an optional sign and one optional "." with digits after it; the form in which
// every engine returns a NUMERIC as text.
std::optional<ReportDecimal> ParseDecimalText(const QString& raw, bool* tooLarge)
{
    const QString text = raw.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    __int128 whole = 0;
    int wholeDigits = 0;
    // Any script's digits are digits to QChar; a number here is written in ASCII.
    const auto digit = [&text](qsizetype at) { return text[at] >= u'0' && text[at] <= u'9'; };
    while (i < text.size() && digit(i)) {
        whole = whole * 10 + (text[i++].unicode() - u'0');
        if (++wholeDigits > ReportDecimal::kMaxWholeDigits) {
            // Too large only if the rest is a number too.
            while (i < text.size() && digit(i))
                ++i;
            if (i < text.size() && text[i] == '.')
                for (++i; i < text.size() && digit(i);)
                    ++i;
            if (tooLarge)
                *tooLarge = i == text.size();
            return std::nullopt;
        }
    }
    __int128 fraction = 0;
    int fractionDigits = 0;
    bool roundUp = false;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && digit(i)) {
            if (fractionDigits < ReportDecimal::kScale) {
                fraction = fraction * 10 + (text[i].unicode() - u'0');
                ++fractionDigits;
            } else if (fractionDigits == ReportDecimal::kScale) {
                roundUp = text[i].unicode() - u'0' >= 5;
                ++fractionDigits;
            }
            ++i;
        }
    }
    if (i != text.size() || (wholeDigits == 0 && fractionDigits == 0))
        return std::nullopt;
    ReportDecimal d;
    const int kept = std::min(fractionDigits, ReportDecimal::kScale);
    d.units = whole * Pow10(ReportDecimal::kScale) + fraction * Pow10(ReportDecimal::kScale - kept) + (roundUp ? 1 : 0);
    // Rounded to millionths, 30 nines and a half come to a 31st whole digit.
    if (d.units >= Pow10(ReportDecimal::kMaxWholeDigits + ReportDecimal::kScale)) {
        if (tooLarge)
            *tooLarge = true;
        return std::nullopt;
    }
    if (negative)
        d.units = -d.units;
    // "12.50" was written with two decimals, but a plain number shows what it holds: 12,5.
    int shown = kept;
    __int128 f = fraction;
    while (shown > 0 && f % 10 == 0) {
        f /= 10;
        --shown;
    }
    d.decimals = shown;
    return d;
}

// "yyyy-mm-dd" with ASCII digits, alone or followed by a blank or "T" and the rest of one
// line (a time), as the engines write a date or a time stamp as text; a line break may end
// the text. `shown` gets "dd/mm/yyyy".
bool IsoDate(QStringView text, char* shown)
{
    if (text.endsWith(u'\n'))
        text.chop(1);
    if (text.size() < 10 || text[4] != u'-' || text[7] != u'-')
        return false;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < u'0' || text[i] > u'9')
            return false;
    const QStringView rest = text.mid(10);
    if (!rest.isEmpty() && ((rest[0] != u' ' && rest[0] != u'T') || rest.contains(u'\n')))
        return false;
    for (int i : {8, 9, -1, 5, 6, -1, 0, 1, 2, 3})
        *shown++ = i < 0 ? '/' : static_cast<char>(text[i].unicode());
    return true;
}

QString NumberText(const ReportColumn& column, const QVariant& value, bool groupThousands)
{
    if (value.isNull() || !value.isValid())
        return {};
    const std::optional<ReportDecimal> d = ReportDecimal::From(value);
    if (!d)
        return value.toString();
    return d->Format(ShownDecimals(column, *d), groupThousands);
}
}  // namespace

std::optional<ReportDecimal> ReportDecimal::From(const QVariant& value, bool* tooLarge)
{
    if (tooLarge)
        *tooLarge = false;
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long: {
        ReportDecimal d;
        d.units = static_cast<__int128>(value.toLongLong()) * Pow10(kScale);
        return d;
    }
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::ULong: {
        ReportDecimal d;
        d.units = static_cast<__int128>(value.toULongLong()) * Pow10(kScale);
        return d;
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double v = value.toDouble();
        if (!std::isfinite(v))
            return std::nullopt;
        // A NUMERIC(15,2) read as a double is its decimal value to within far less than a
        // millionth, so rounding to millionths takes that value back exactly. Below 10^9 the
        // product's error stays far under half a millionth and it can be rounded directly,
        // which a total over a million rows needs to be quick; larger values go through the
        // decimal text.
        if (std::fabs(v) < 1.0e9) {
            ReportDecimal d;
            d.units = static_cast<__int128>(std::llround(v * 1e6));
            long long fraction = static_cast<long long>(d.units % 1000000);
            if (fraction < 0)
                fraction = -fraction;
            d.decimals = kScale;
            if (fraction == 0)
                d.decimals = 0;
            else
                while (fraction % 10 == 0) {
                    fraction /= 10;
                    --d.decimals;
                }
            return d;
        }
        return ParseDecimalText(QString::number(v, 'f', kScale), tooLarge);
    }
    case QMetaType::QString:
    case QMetaType::QByteArray: return ParseDecimalText(value.toString(), tooLarge);
    default: return std::nullopt;
    }
}

bool ReportDecimal::Add(const ReportDecimal& other)
{
    // Both are under 10^36 in magnitude, so the sum cannot overflow 128 bits; it is only
    // refused when it passes what a value may hold, which Format relies on.
    static const __int128 limit = Pow10(kMaxWholeDigits + kScale);
    const __int128 sum = units + other.units;
    if (sum >= limit || sum <= -limit)
        return false;
    units = sum;
    decimals = std::max(decimals, other.decimals);
    return true;
}

QString TotalOverflowText(const ReportColumn& column)
{
    return QStringLiteral("O total da coluna %1 passa de %2 dígitos e não pode ser somado; o relatório foi "
                          "interrompido.")
        .arg(column.heading.isEmpty() ? column.field : column.heading)
        .arg(ReportDecimal::kMaxWholeDigits);
}

int ReportDecimal::Write(char* out, int places, bool groupThousands) const
{
    places = std::clamp(places, 0, kScale);
    static constexpr unsigned long long kSteps[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    const unsigned long long step = kSteps[kScale - places];
    const bool negative = units < 0;
    __int128 magnitude = negative ? -units : units;
    // Half away from zero; in 64 bits when the value fits, as nearly every one does.
    if (magnitude < std::numeric_limits<long long>::max() / 2)
        magnitude = (static_cast<unsigned long long>(magnitude) + step / 2) / step;
    else
        magnitude = (magnitude + step / 2) / step;
    const bool sign = negative && magnitude != 0;  // a value that rounds to zero shows none
    // Written backwards from the end of a buffer that takes the longest form; in 64 bits again
    // when the value fits.
    char digits[kMaxTextSize];
    char* p = digits + kMaxTextSize;
    int written = 0;
    const auto put = [&](auto n) {
        do {
            if (written > places && groupThousands && (written - places) % 3 == 0)
                *--p = '.';
            if (written == places && places > 0)
                *--p = ',';
            *--p = static_cast<char>('0' + static_cast<int>(n % 10));
            n /= 10;
            ++written;
        } while (n > 0 || written <= places);
    };
    if (magnitude <= std::numeric_limits<unsigned long long>::max())
        put(static_cast<unsigned long long>(magnitude));
    else
        put(magnitude);
    if (sign)
        *--p = '-';
    const int size = static_cast<int>(digits + kMaxTextSize - p);
    std::memcpy(out, p, static_cast<size_t>(size));
    return size;
}

QString ReportDecimal::Format(int places, bool groupThousands) const
{
    char text[kMaxTextSize];
    return QString::fromLatin1(text, Write(text, places, groupThousands));
}

int ShownDecimals(const ReportColumn& column, const ReportDecimal& value)
{
    if (column.kind == ReportColumn::Kind::Money)
        return 2;
    return column.decimals >= 0 ? column.decimals : value.decimals;
}

bool GroupsThousands(const ReportColumn& column)
{
    // Codes and document numbers ("11001") read wrong with a thousands point; a number
    // column that wants one asks for fixed decimals (number:3).
    return column.kind == ReportColumn::Kind::Money ||
           (column.kind == ReportColumn::Kind::Number && column.decimals >= 0);
}

bool IsNumeric(const ReportColumn& column)
{
    return column.kind == ReportColumn::Kind::Number || column.kind == ReportColumn::Kind::Money;
}

QString FormatMoney(const QVariant& value)
{
    ReportColumn money;
    money.kind = ReportColumn::Kind::Money;
    return NumberText(money, value, true);
}

bool WriteShownDate(const QVariant& value, char* out)
{
    QDate date;
    switch (value.typeId()) {
    case QMetaType::QDate: date = value.toDate(); break;
    case QMetaType::QDateTime: date = value.toDateTime().date(); break;
    case QMetaType::QString: return IsoDate(*static_cast<const QString*>(value.constData()), out);
    default: return false;
    }
    if (value.isNull() || !date.isValid())
        return false;
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);  // one conversion from the day number, not three
    // Years of other lengths take Qt's own form of "yyyy".
    if (year < 1000 || year > 9999)
        return false;
    const auto put = [&out](int v, int width) {
        for (int d = width - 1; d >= 0; --d, v /= 10)
            out[d] = static_cast<char>('0' + v % 10);
        out += width;
    };
    put(day, 2);
    *out++ = '/';
    put(month, 2);
    *out++ = '/';
    put(year, 4);
    return true;
}

QString FormatDate(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return {};
    char shown[kShownDateSize];
    if (WriteShownDate(value, shown))
        return QString::fromLatin1(shown, kShownDateSize);
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().date().toString(QStringLiteral("dd/MM/yyyy"));
    const QString text = value.toString();
    return IsoDate(text, shown) ? QString::fromLatin1(shown, kShownDateSize) : text;
}

QString FormatCell(const ReportColumn& column, const QVariant& value)
{
    switch (column.kind) {
    case ReportColumn::Kind::Money:
    case ReportColumn::Kind::Number: return NumberText(column, value, GroupsThousands(column));
    case ReportColumn::Kind::Date: return FormatDate(value);
    case ReportColumn::Kind::Text: break;
    }
    return value.isNull() ? QString() : value.toString();
}
