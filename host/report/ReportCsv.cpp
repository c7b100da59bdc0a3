#include "report/ReportCsv.h"
#include "report/ReportFormat.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

namespace {
bool StartsFormula(char16_t first)
{
    return first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' || first == u'\r';
}

// Makes the field written from `start` on a quoted one: a quote before and after it and every
// quote in it doubled, moved in place from the end, as few fields need it.
void Quote(QByteArray& out, qsizetype start)
{
    const qsizetype end = out.size();
    const qsizetype quotes = std::count(out.cbegin() + start, out.cend(), '"');
    out.resize(end + quotes + 2);
    char* data = out.data();
    qsizetype to = end + quotes + 2;
    data[--to] = '"';
    for (qsizetype from = end; from-- > start;) {
        data[--to] = data[from];
        if (data[from] == '"')
            data[--to] = '"';
    }
    data[--to] = '"';
}

// The ASCII characters that make a field quoted.
constexpr std::array<bool, 128> kQuotedBy = [] {
    std::array<bool, 128> table{};
    table[';'] = table['"'] = table['\n'] = table['\r'] = true;
    return table;
}();

// Appends the UTF-8 of `text` (a lone surrogate as "?", as QString::toUtf8 writes it);
// returns whether it holds a character that makes the field quoted.
bool AppendUtf8(QByteArray& out, QStringView text)
{
    const qsizetype start = out.size();
    // Three bytes at most for each UTF-16 unit: a pair of two takes four.
    out.resize(start + text.size() * 3);
    char* p = out.data() + start;
    bool quoted = false;
    const char16_t* s = text.utf16();
    const char16_t* const end = s + text.size();
    while (s < end) {
        const char16_t u = *s++;
        if (u < 0x80) {
            quoted |= kQuotedBy[u];
            *p++ = static_cast<char>(u);
        } else if (u < 0x800) {
            *p++ = static_cast<char>(0xC0 | (u >> 6));
            *p++ = static_cast<char>(0x80 | (u & 0x3F));
        } else if (QChar::isHighSurrogate(u) && s < end && QChar::isLowSurrogate(*s)) {
            const char32_t c = QChar::surrogateToUcs4(u, *s++);
            *p++ = static_cast<char>(0xF0 | (c >> 18));
            *p++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *p++ = static_cast<char>(0x80 | (c & 0x3F));
        } else if (QChar::isSurrogate(u)) {
            *p++ = '?';
        } else {
            *p++ = static_cast<char>(0xE0 | (u >> 12));
            *p++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            *p++ = static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    out.resize(p - out.constData());
    return quoted;
}

void AppendField(QByteArray& out, QStringView text, bool guard)
{
    const qsizetype start = out.size();
    if (guard && !text.isEmpty() && StartsFormula(text.front().unicode()))
        out += '\'';
    if (AppendUtf8(out, text))
        Quote(out, start);
}

// A value as text (Qt's own form of it), guarded; the common types without a string made.
void AppendValueText(QByteArray& out, const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QString: AppendField(out, *static_cast<const QString*>(value.constData()), true); return;
    case QMetaType::Int:
    case QMetaType::LongLong: {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value.toLongLong()).ptr;
        if (digits[0] == '-')
            out += '\'';
        out.append(digits, end - digits);
        return;
    }
    default: AppendField(out, value.toString(), true);
    }
}
}  // namespace

void AppendCsvText(QByteArray& out, QStringView text)
{
    AppendField(out, text, false);
}

char* WriteCsvUtf8(char* out, const char* utf8, size_t size, bool guard)
{
    char* const start = out;
    // Every byte of a character beyond ASCII is 0x80 or more: the first byte alone tells a
    // formula's start, and only ASCII bytes make a field quoted.
    if (guard && size > 0 && static_cast<unsigned char>(utf8[0]) < 0x80 && StartsFormula(utf8[0]))
        *out++ = '\'';
    std::memcpy(out, utf8, size);
    out += size;
    // One pass without a branch per byte: a name of forty bytes is the common field.
    static constexpr std::array<unsigned char, 256> kMarks = [] {
        std::array<unsigned char, 256> marks{};
        for (int c = 0; c < 128; ++c)
            marks[c] = kQuotedBy[c] ? 1 : 0;
        marks['"'] = 3;  // quoted, and a quote to double
        return marks;
    }();
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8);
    size_t quotes = 0;
    unsigned quoted = 0;
    for (size_t i = 0; i < size; ++i) {
        const unsigned mark = kMarks[bytes[i]];
        quoted |= mark;
        quotes += mark >> 1;
    }
    if (!quoted)
        return out;
    // As Quote does: moved in place from the end, every quote doubled.
    char* to = out + quotes + 2;
    char* const end = to;
    *--to = '"';
    for (char* from = out; from-- > start;) {
        *--to = *from;
        if (*from == '"')
            *--to = '"';
    }
    *--to = '"';
    return end;
}

void AppendCsvUtf8(QByteArray& out, const char* utf8, qsizetype size, bool guard)
{
    const qsizetype start = out.size();
    out.resize(start + CsvUtf8Room(static_cast<size_t>(size)));
    char* end = WriteCsvUtf8(out.data() + start, utf8, static_cast<size_t>(size), guard);
    out.resize(end - out.constData());
}

void AppendCsvCell(QByteArray& out, const ReportColumn& column, const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return;
    switch (column.kind) {
    case ReportColumn::Kind::Money:
    case ReportColumn::Kind::Number:
        if (const std::optional<ReportDecimal> d = ReportDecimal::From(value)) {
            char text[ReportDecimal::kMaxTextSize];
            out.append(text, d->Write(text, ShownDecimals(column, *d), false));
            return;
        }
        break;
    case ReportColumn::Kind::Date: {
        char shown[kShownDateSize];
        if (WriteShownDate(value, shown))
            out.append(shown, kShownDateSize);
        else
            AppendField(out, FormatDate(value), true);
        return;
    }
    case ReportColumn::Kind::Text: break;
    }
    AppendValueText(out, value);
}
