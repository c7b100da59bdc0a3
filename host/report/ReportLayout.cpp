/*
 * Works out the geometry of a report page once, in the constructor, then answers paging questions
 * and paints pages from those numbers. The steps build on each other: fonts give line heights,
 * column widths give the boxes and the row height, wrapped filters give the first header's height,
 * and only then can rows per page be counted. Painting goes from header to rows to footer, moving
 * one y downwards. The heights reserved for counting must match the heights painted, or rows run
 * past the margin. Painting is const yet fills a cache of cut texts, so two threads must not paint
 * with one layout.
 */
#include "report/ReportLayout.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QRectF>
#include <cmath>

namespace {
// Layout units per point: the short side of A4, 595.28 points, is 5952.8 units.
constexpr double kU = ReportLayout::kUnitsPerPoint;
// A4 in points.
constexpr double kA4Short = 595.28;
constexpr double kA4Long = 841.89;
constexpr double kMarginPoints = 34.0;  // 12 mm
// Applied on both sides of a cell, so each column is 40 units wider than its text.
constexpr double kCellPadding = 2.0 * kU;
// Kept between two filter items on a line, and also between the title and the page number.
constexpr double kFilterGap = 10.0 * kU;

QFont MakeFont(double points, bool bold)
{
    QFont f;
    // The pixel size is a whole number of layout units, so 8 points become 80 and 7 points become
    // 70.
    f.setPixelSize(static_cast<int>(std::lround(points * kU)));
    f.setBold(bold);
    // Metrics taken here must hold on every device, so no hinting to a screen's pixel grid.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QString RowCountText(qint64 rows)
{
    // The Brazilian locale groups thousands with points whatever the system's locale is: 1234567
    // gives "1.234.567".
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(rows);
}
}  // namespace

// Copies what it needs from the run, which need not outlive the constructor. Filter texts that
// come with the run are used as they are; otherwise they are described from its parameters.
ReportLayout::ReportLayout(const ReportRun& run, const std::vector<ReportColumn>& columns)
    : title_(run.title), ranAt_(run.ranAt.toString(QStringLiteral("dd/MM/yyyy HH:mm"))),
      filters_(run.filters ? *run.filters : DescribeFilters(run.parameters)), columns_(columns),
      landscape_(run.Landscape())
{
    page_ = landscape_ ? QSizeF(kA4Long * kU, kA4Short * kU) : QSizeF(kA4Short * kU, kA4Long * kU);
    margin_ = kMarginPoints * kU;
    titleFont_ = MakeFont(12, true);
    bodyFont_ = MakeFont(8, false);
    headingFont_ = MakeFont(8, true);
    smallFont_ = MakeFont(7, false);
    titleLine_ = QFontMetricsF(titleFont_).height() * 1.3;
    bodyLine_ = QFontMetricsF(bodyFont_).height() * 1.25;
    smallLine_ = QFontMetricsF(smallFont_).height() * 1.2;

    const double usable = page_.width() - 2 * margin_;
    // Columns take their width in characters of the body font (digits for numbers and
    // dates, which are wider than the average letter), never less than their heading. A set
    // wider than the page narrows its long text columns first: a cut name still reads, a cut
    // amount, date, code or status does not.
    const QFontMetricsF bodyMetrics(bodyFont_);
    const QFontMetricsF heading(headingFont_);
    const double letter = bodyMetrics.averageCharWidth();
    const double digit = bodyMetrics.horizontalAdvance(QStringLiteral("0123456789")) / 10.0;
    std::vector<double> natural;
    double fixed = 0, flexible = 0;
    // Columns that keep their width when only long texts are narrowed. A text column of at most 12
    // characters counts as one of them.
    auto rigid = [](const ReportColumn& c) {
        return IsNumeric(c) || c.kind == ReportColumn::Kind::Date || c.width <= 12;
    };
    for (const ReportColumn& c : columns_) {
        const bool fixedWidth = rigid(c);
        const bool digits = IsNumeric(c) || c.kind == ReportColumn::Kind::Date;
        // The wider of content and heading decides. If a digit took 44 units, a date column of 10
        // characters would need 440, plus 40 of padding, unless its heading is longer than 440.
        const double w =
            std::max(c.width * (digits ? digit : letter), heading.horizontalAdvance(c.heading)) + 2 * kCellPadding;
        natural.push_back(w);
        (fixedWidth ? fixed : flexible) += w;
    }
    // At most one of the two scales drops below 1. In landscape 7738.9 units are usable: with 4000
    // fixed and 6000 flexible, the texts alone shrink to 3738.9 / 6000, about 0.62. With 7000
    // fixed, past the 80% limit of 6191, the texts would be left with almost nothing, so every
    // column shrinks alike.
    double textScale = 1.0, allScale = 1.0;
    if (fixed + flexible > usable) {
        if (fixed < usable * 0.8 && flexible > 0)
            textScale = (usable - fixed) / flexible;
        else
            allScale = usable / (fixed + flexible);
    }
    // Narrowed text columns get a second line in every row, so that a long name wraps there
    // instead of being cut after a few letters.
    rowHeight_ = textScale < 1.0 ? bodyLine_ * 1.85 : bodyLine_;
    // Boxes stand side by side from the left margin. A set narrower than the page is not stretched
    // and leaves the rest of the width blank.
    double x = margin_;
    for (size_t i = 0; i < columns_.size(); ++i) {
        const double w = natural[i] * allScale * (rigid(columns_[i]) ? 1.0 : textScale);
        boxes_.push_back({x, w});
        x += w;
    }

    // The filters flow as "Label: value" items, wrapped at the page's width.
    const QFontMetricsF small(smallFont_);
    std::vector<QString> line;
    double lineWidth = 0;
    for (const ReportFilterText& f : filters_) {
        const QString item = f.label + QStringLiteral(": ") + f.value;
        // An item longer than the page counts as one full line here; PaintHeader cuts it to that
        // same width.
        const double w = std::min(small.horizontalAdvance(item), usable);
        // With 7738.9 usable, items of 3000, 3000 and 2000 units break before the third: 6100 are
        // taken, and a gap of 100 plus 2000 would make 8200. An empty line takes its item without
        // this test, so no blank line is ever stored.
        if (!line.empty() && lineWidth + kFilterGap + w > usable) {
            filterLines_.push_back(std::move(line));
            // A moved-from vector has no specified content, so it is emptied before it is filled
            // again.
            line.clear();
            lineWidth = 0;
        }
        lineWidth += (line.empty() ? 0 : kFilterGap) + w;
        line.push_back(item);
    }
    if (!line.empty())
        filterLines_.push_back(std::move(line));

    // Needs filterLines_ and rowHeight_ complete, since the first page's header grows with the
    // filters. With 7738.9 units of body, a header of 700 and rows of 100, 70 rows fit. The
    // minimum of 1 keeps PageOfRow from dividing by zero, even if the filters fill the page.
    const double body = page_.height() - 2 * margin_;
    rowsFirst_ = std::max(1, static_cast<int>((body - HeaderHeight(0)) / rowHeight_));
    rowsOther_ = std::max(1, static_cast<int>((body - HeaderHeight(1)) / rowHeight_));
}

// Must add up to exactly what PaintHeader moves y by; a change in one needs the same change in the
// other. Pages after the first have equal headers, which is why the constructor asks for page 1 to
// size them all.
double ReportLayout::HeaderHeight(int page) const
{
    double h = titleLine_ + smallLine_;
    if (page == 0 && !filterLines_.empty())
        h += smallLine_ * static_cast<double>(filterLines_.size()) + smallLine_ * 0.5;
    // Gap, column headings and their rule.
    return h + smallLine_ * 0.5 + bodyLine_ * 1.2;
}

// Pages and rows count from 0. With 40 rows on the first page and 45 on the others, page 2 starts
// at row 85. The cast comes before the product so that large results do not overflow an int.
qint64 ReportLayout::FirstRowOfPage(int page) const
{
    return page <= 0 ? 0 : rowsFirst_ + static_cast<qint64>(page - 1) * rowsOther_;
}

// The inverse of FirstRowOfPage: with 40 and 45 rows per page, row 84 is on page 1 and row 85 on
// page 2.
int ReportLayout::PageOfRow(qint64 row) const
{
    return row < rowsFirst_ ? 0 : 1 + static_cast<int>((row - rowsFirst_) / rowsOther_);
}

bool ReportLayout::FooterFits(int page, int rows) const
{
    // PaintFooter uses up to 2.3 lines: 0.3 above the rule, one for the totals and one for the row
    // count. The remaining 0.3 is spare room.
    const double footer = bodyLine_ * 2.6;
    return HeaderHeight(page) + rows * rowHeight_ + footer <= page_.height() - 2 * margin_;
}

int ReportLayout::PageCount(qint64 rows) const
{
    if (rows <= 0)
        return 1;
    // With 40 and 45 rows per page, 85 rows fill page 1 to its end, so the footer gets page 2 and
    // the count is 3. A full page never has room for it: less than one row is left over, at most
    // 1.85 lines, and the footer asks for 2.6. An empty result still has one page.
    const int last = PageOfRow(rows - 1);
    const int onLast = static_cast<int>(rows - FirstRowOfPage(last));
    return FooterFits(last, onLast) ? last + 1 : last + 2;
}

void ReportLayout::MapPage(QPainter& painter, const QRectF& target, const QSizeF& page)
{
    // The smaller ratio makes the whole page fit, and the other direction is centred. A portrait
    // page in 1190.56 by 2000 pixels gets scale 0.2 and a height of 1683.78, so it starts 158.11
    // pixels down. The move comes before the scaling because its distances are device pixels.
    const double s = std::min(target.width() / page.width(), target.height() / page.height());
    painter.translate(target.left() + (target.width() - page.width() * s) / 2,
                      target.top() + (target.height() - page.height() * s) / 2);
    painter.scale(s, s);
}

std::pair<QString, QString> ReportLayout::WrapCell(size_t column, const QString& text) const
{
    const ColumnBox& box = boxes_[column];
    const double width = box.width - 2 * kCellPadding;
    const QFontMetricsF metrics(bodyFont_);
    // Single-line rows, numbers and texts that fit come back whole. After this test the text is
    // known to be too wide, which the search below relies on.
    if (rowHeight_ <= bodyLine_ || IsNumeric(columns_[column]) || metrics.horizontalAdvance(text) <= width)
        return {text, QString()};
    // The first line ends at the last blank that fits (or mid-word when none does); the rest
    // goes to the second line, cut with an ellipsis only if it still does not fit. The longest
    // start that fits is found by halving: a start's width grows with its length, and each
    // measure shapes the text anew, so measuring every start of a long name cost most of a
    // PDF's time.
    qsizetype fits = 0;  // the longest start that fits; the whole text does not
    // The start of length `fits` always fits and the one of length `over` never does, until the
    // two are neighbours. For 20 characters of which 9 fit, the lengths tried are 10, 5, 7, 8 and
    // 9.
    for (qsizetype over = text.size(); over - fits > 1;) {
        const qsizetype mid = fits + (over - fits) / 2;
        (metrics.horizontalAdvance(text.left(mid)) <= width ? fits : over) = mid;
    }
    qsizetype cut = fits;
    // Looks at the character just after the longest start first, so a word that ends exactly at
    // the edge stays on the first line. That index exists because `fits` is below the text's
    // length.
    while (cut > 0 && !text.at(cut).isSpace())
        --cut;
    // At least one character goes to the first line, even in a column too narrow for it;
    // BodyCellText then cuts that line to the width.
    if (cut == 0)
        cut = std::max<qsizetype>(1, fits);
    return {text.left(cut).trimmed(), metrics.elidedText(text.mid(cut).trimmed(), Qt::ElideRight, width)};
}

ReportLayout::ShownCell ReportLayout::BodyCellText(size_t column, const QString& text) const
{
    // Sized at the first cell painted, one table per column, because the same text is cut
    // differently in columns of different width.
    if (shownCells_.size() != columns_.size())
        shownCells_.resize(columns_.size());
    QHash<QString, ShownCell>& known = shownCells_[column];
    // Returned as a copy, so clearing the table later does not affect a caller that still holds
    // the result.
    if (const auto it = known.constFind(text); it != known.cend())
        return *it;
    // Bounded: a report of a million different names must not keep them all.
    if (known.size() >= 2048)
        known.clear();
    const ColumnBox& box = boxes_[column];
    const double width = box.width - 2 * kCellPadding;
    const QFontMetricsF metrics(bodyFont_);
    auto [first, second] = WrapCell(column, text);
    ShownCell shown{metrics.elidedText(first, Qt::ElideRight, width),
                    second.isEmpty() ? QString() : metrics.elidedText(second, Qt::ElideRight, width)};
    known.insert(text, shown);
    return shown;
}

// A single line is centred in the full row height, so in a report with two-line rows the short
// cells stand midway beside the wrapped ones.
void ReportLayout::PaintBodyCell(QPainter& painter, size_t column, const QString& text, double y) const
{
    const ShownCell shown = BodyCellText(column, text);
    if (shown.second.isEmpty()) {
        const ColumnBox& box = boxes_[column];
        const QRectF cell(box.left + kCellPadding, y, box.width - 2 * kCellPadding, rowHeight_);
        const Qt::Alignment align = (IsNumeric(columns_[column]) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
        painter.drawText(cell, align | Qt::TextSingleLine, shown.first);
        return;
    }
    // Two lines share a row of 1.85 line heights by overlapping slightly. With a line of 100 units
    // the row is 185 and top is y + 7.5, so the first box starts at y and the second at y + 85,
    // ending exactly at the row's edge.
    const double top = y + (rowHeight_ - 2 * bodyLine_ * 0.85) / 2;
    DrawLine(painter, column, shown.first, top - bodyLine_ * 0.075);
    DrawLine(painter, column, shown.second, top + bodyLine_ * 0.775);
}

void ReportLayout::PaintCell(QPainter& painter, size_t column, const QString& text, double y, const QFont& font) const
{
    const ColumnBox& box = boxes_[column];
    DrawLine(painter, column, QFontMetricsF(font).elidedText(text, Qt::ElideRight, box.width - 2 * kCellPadding), y);
}

// Does not measure or cut: the text must already fit. It draws with the painter's current font.
void ReportLayout::DrawLine(QPainter& painter, size_t column, const QString& shown, double y) const
{
    const ColumnBox& box = boxes_[column];
    const QRectF cell(box.left + kCellPadding, y, box.width - 2 * kCellPadding, bodyLine_);
    const Qt::Alignment align = (IsNumeric(columns_[column]) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    painter.drawText(cell, align | Qt::TextSingleLine, shown);
}

void ReportLayout::PaintHeader(QPainter& painter, const Content& content, double* y) const
{
    const double left = margin_;
    const double width = page_.width() - 2 * margin_;
    painter.setFont(titleFont_);
    const QString pageText = content.pageCount
                                 ? QStringLiteral("Página %1 de %2").arg(content.page + 1).arg(*content.pageCount)
                                 : QStringLiteral("Página %1").arg(content.page + 1);
    // The page number shares the title's line, so the title is cut to end before it.
    const double pageWidth = QFontMetricsF(smallFont_).horizontalAdvance(pageText) + kFilterGap;
    painter.drawText(QRectF(left, *y, width - pageWidth, titleLine_), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(titleFont_).elidedText(title_, Qt::ElideRight, width - pageWidth));
    painter.setFont(smallFont_);
    painter.drawText(QRectF(left, *y, width, titleLine_), Qt::AlignRight | Qt::AlignVCenter, pageText);
    *y += titleLine_;
    painter.drawText(QRectF(left, *y, width, smallLine_), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Emitido em %1").arg(ranAt_));
    *y += smallLine_;
    if (content.page == 0 && !filterLines_.empty()) {
        const QFontMetricsF small(smallFont_);
        for (const std::vector<QString>& line : filterLines_) {
            double x = left;
            for (const QString& item : line) {
                const QString shown = small.elidedText(item, Qt::ElideRight, width);
                painter.drawText(QRectF(x, *y, width - (x - left), smallLine_), Qt::AlignLeft | Qt::AlignVCenter,
                                 shown);
                x += small.horizontalAdvance(shown) + kFilterGap;
            }
            *y += smallLine_;
        }
        *y += smallLine_ * 0.5;
    }
    *y += smallLine_ * 0.5;
    for (size_t c = 0; c < columns_.size(); ++c)
        PaintCell(painter, c, columns_[c].heading, *y, headingFont_);
    *y += bodyLine_ * 1.1;
    painter.setPen(QPen(Qt::black, 0.6 * kU));
    painter.drawLine(QPointF(left, *y), QPointF(left + width, *y));
    *y += bodyLine_ * 0.1;
}

void ReportLayout::PaintFooter(QPainter& painter, const ReportTotals& totals, double y) const
{
    const double left = margin_;
    const double width = page_.width() - 2 * margin_;
    y += bodyLine_ * 0.3;
    painter.setPen(QPen(Qt::black, 0.6 * kU));
    painter.drawLine(QPointF(left, y), QPointF(left + width, y));
    painter.setFont(headingFont_);
    if (totals.HasTotals()) {
        // Each total stands under its column, taking the room to its left up to the previous
        // total when it is longer than the column's values. When one still does not fit, the
        // totals are listed on the line with their headings instead: a cut amount would lie.
        const QFontMetricsF metrics(headingFont_);
        // Totals are collected first and drawn only when it is known that all of them fit.
        struct Placed {
            size_t column;
            QRectF cell;
            QString text;
        };
        const QString label = QStringLiteral("Totais");
        std::vector<Placed> placed;
        bool fits = true;
        // Right edge of the room already taken; it starts behind the label and moves to the right
        // edge of each column that has a total.
        double free = left + metrics.horizontalAdvance(label) + 2 * kCellPadding;
        for (size_t c = 0; c < columns_.size(); ++c) {
            const QString total = totals.Text(c);
            const ColumnBox& box = boxes_[c];
            if (total.isEmpty())
                continue;
            // The width can be negative when the column lies under the label. No text fits then,
            // and the totals are listed instead.
            const QRectF cell(free + kCellPadding, y, box.left + box.width - free - 2 * kCellPadding, bodyLine_);
            fits = fits && metrics.horizontalAdvance(total) <= cell.width();
            placed.push_back({c, cell, total});
            free = box.left + box.width;
        }
        if (fits) {
            painter.drawText(QRectF(left + kCellPadding, y, width, bodyLine_), Qt::AlignLeft | Qt::AlignVCenter, label);
            for (const Placed& p : placed)
                painter.drawText(p.cell, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, p.text);
        } else {
            QStringList items;
            for (const Placed& p : placed)
                items << columns_[p.column].heading + QStringLiteral(": ") + p.text;
            painter.drawText(QRectF(left + kCellPadding, y, width, bodyLine_), Qt::AlignLeft | Qt::AlignVCenter,
                             label + QStringLiteral(" \u2014 ") + items.join(QStringLiteral("    ")));
        }
        y += bodyLine_;
    }
    painter.drawText(QRectF(left + kCellPadding, y, width, bodyLine_), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Total de registros: %1").arg(RowCountText(totals.Rows())));
}

// Starts at the top margin and leaves the painter's state as it found it. An empty result gets its
// message and returns before the footer, even when one is set. On a page holding only the footer,
// it follows the headings directly.
void ReportLayout::Paint(QPainter& painter, const Content& content) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::black);
    double y = margin_;
    PaintHeader(painter, content, &y);
    painter.setPen(Qt::black);
    if (content.noRows) {
        painter.setFont(bodyFont_);
        painter.drawText(QRectF(margin_, y + bodyLine_ * 0.5, page_.width() - 2 * margin_, bodyLine_),
                         Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Nenhum registro encontrado."));
        painter.restore();
        return;
    }
    painter.setFont(bodyFont_);
    if (content.rows) {
        for (const ReportRow& row : *content.rows) {
            // A row with fewer values than there are columns leaves its last cells blank.
            for (size_t c = 0; c < columns_.size() && c < row.size(); ++c)
                PaintBodyCell(painter, c, FormatCell(columns_[c], row[c]), y);
            y += rowHeight_;
        }
    }
    if (content.footer)
        PaintFooter(painter, *content.footer, y);
    painter.restore();
}
