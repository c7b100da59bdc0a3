// Report formatting and totals: amounts as engines give them (texts, integers, doubles),
// their cells on the page and in CSV, and their totals. A value formatted with all its
// decimals reads back as itself; a total is exact or refused.

#include "FuzzSupport.h"
#include "report/ReportCsv.h"
#include "report/ReportEngine.h"
#include "report/ReportFormat.h"
#include "toolkit/Exceptions.h"

#include <cstring>

namespace {
// A field a CSV reader takes as one: valid UTF-8, and either free of separators, quotes and
// line breaks or quoted with every quote inside doubled.
void CheckCsvField(const QByteArray& field)
{
    if (QString::fromUtf8(field).toUtf8() != field)
        fuzz::Broken("a CSV field is not valid UTF-8", QString::fromLatin1(field));
    const bool quoted = field.size() >= 2 && field.startsWith('"') && field.endsWith('"');
    QByteArray inside = quoted ? field.mid(1, field.size() - 2) : field;
    const bool splits = quoted ? inside.replace("\"\"", "").contains('"')
                               : inside.contains(';') || inside.contains('"') || inside.contains('\n') ||
                                     inside.contains('\r');
    if (splits)
        fuzz::Broken("a CSV field would be split or misread", QString::fromUtf8(field));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = fuzz::Text(data, size);
    std::vector<QVariant> values;
    for (const QString& piece : text.split('\n'))
        values.emplace_back(piece);
    if (size >= 8) {
        double d = 0;
        long long n = 0;
        std::memcpy(&d, data, sizeof d);
        std::memcpy(&n, data, sizeof n);
        values.emplace_back(d);
        values.emplace_back(n);
    }
    std::vector<ReportColumn> columns(4);
    columns[0].kind = ReportColumn::Kind::Money;
    columns[1].kind = ReportColumn::Kind::Number;
    columns[1].decimals = static_cast<int>(size % 8);
    columns[2].kind = ReportColumn::Kind::Number;
    columns[3].kind = ReportColumn::Kind::Date;
    for (ReportColumn& c : columns)
        c.total = true;
    ReportTotals totals(columns);
    for (const QVariant& v : values) {
        for (const ReportColumn& c : columns) {
            (void)FormatCell(c, v);
            QByteArray field;
            AppendCsvCell(field, c, v);
            CheckCsvField(field);
        }
        if (const std::optional<ReportDecimal> d = ReportDecimal::From(v)) {
            const QString full = d->Format(ReportDecimal::kScale, false).replace(',', '.');
            const std::optional<ReportDecimal> back = ReportDecimal::From(QVariant(full));
            if (!back || back->units != d->units)
                fuzz::Broken("a value does not read back from its own text", full);
        }
        try {
            totals.Add({v, v, v, v});
        } catch (const Exception&) {
        }
    }
    for (size_t c = 0; c < columns.size(); ++c)
        (void)totals.Text(c);
    return 0;
}
