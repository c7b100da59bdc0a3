#pragma once
// How a report shows its values: Brazilian number forms ("1.234,56"), dates as dd/mm/yyyy,
// and the exact decimal sums behind the totals.
//
// Values come from the database as whatever the driver gives (an integer, a double, a
// decimal text, a date); every form here starts from a ReportDecimal so that a total of a
// million amounts of money adds cents, not binary fractions.

#include "report/ReportCatalog.h"

#include <QString>
#include <QVariant>
#include <optional>

// A decimal number held exactly in millionths. 128 bits leave room for sums of a million
// rows of any amount the columns can hold.
struct ReportDecimal {
    static constexpr int kScale = 6;
    __int128 units = 0;  // value * 10^6
    int decimals = 0;    // decimals the value was written with (at most kScale)

    // Integers, doubles and decimal texts ("1234.5", "-0.25"); nothing for null, for a text
    // that is not a number and for a double that is not finite.
    // Only ASCII digits count as digits, as engines write them. *tooLarge, when given, says
    // whether the nothing is a number with more whole digits than a value holds.
    static std::optional<ReportDecimal> From(const QVariant& value, bool* tooLarge = nullptr);
    // The largest magnitude held: 30 whole digits and the decimals.
    static constexpr int kMaxWholeDigits = 30;
    // Adds `other`; false, and the value unchanged, when the sum would pass 30 whole digits.
    [[nodiscard]] bool Add(const ReportDecimal& other);
    // Rounded half away from zero to `decimals` places; "." groups thousands when asked,
    // "," separates the decimals.
    QString Format(int decimals, bool groupThousands) const;
    // The same form written as ASCII to `out`, which holds kMaxTextSize; returns its length.
    // The CSV writer appends it to its buffer without a string in between.
    static constexpr int kMaxTextSize = 64;
    int Write(char* out, int decimals, bool groupThousands) const;
};

// The message of a total that cannot be held, naming its column.
QString TotalOverflowText(const ReportColumn& column);

// Which decimals a column shows: money always 2, number:N always N, a plain number the
// value's own.
int ShownDecimals(const ReportColumn& column, const ReportDecimal& value);

// "1.234,56"; the empty text for null; a text that is not a number as it stands.
QString FormatMoney(const QVariant& value);
// Text of a cell on the page: numbers and money in Brazilian form, ISO dates as dd/mm/yyyy.
QString FormatCell(const ReportColumn& column, const QVariant& value);
// "2026-11-30" (also followed by a time) or a date value as "30/11/2026"; anything else as it stands.
QString FormatDate(const QVariant& value);
// The same "30/11/2026" written as ASCII to `out` (kShownDateSize bytes), for a date value of
// a four-digit year or a text in ISO form; false for anything else, which FormatDate shows.
inline constexpr int kShownDateSize = 10;
bool WriteShownDate(const QVariant& value, char* out);
// Money and fixed-decimal numbers group thousands; a plain number (a document number, a
// code) does not. Cells and totals of a column agree.
bool GroupsThousands(const ReportColumn& column);
// True for number and money columns, which align to the right and may carry a total.
bool IsNumeric(const ReportColumn& column);
