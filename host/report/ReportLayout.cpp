#include "report/ReportLayout.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QRectF>
#include <QPaintEngine>
#include <QTextLayout>
#include <tuple>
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

// The longest piece [from, to] of a text that starts at `from` and is at most `room` wide,
// `x` giving the position of each character on its line: widths grow with the length, so
// halving finds it, without shaping the text again.
template <typename X>
qsizetype LongestFitting(const QTextLayout& layout, const X& x, qsizetype from, qsizetype to, double room)
{
    const double left = x(from);
    qsizetype fits = from, over = to + 1;
    while (over - fits > 1) {
        const qsizetype mid = fits + (over - fits) / 2;
        (x(mid) - left <= room ? fits : over) = mid;
    }
    while (fits > from && !layout.isValidCursorPosition(static_cast<int>(fits)))
        --fits;
    return fits;
}

// Where a text that does not fit one line breaks onto a second: the first line ends at the
// last blank that fits (or mid-word when none does) and the second starts after the blanks.
template <typename X>
std::pair<qsizetype, qsizetype> LineBreak(const QTextLayout& layout, const QString& text, const X& x, double width)
{
    const qsizetype fits = LongestFitting(layout, x, 0, text.size(), width);
    // The first line ends at the last blank that fits, or after a hyphen ("Guajará-" /
    // "Mirim/RO"); else before the slash of a place's state, which is never split ("/RO").
    const auto lastBreak = [&](auto breaksBefore) {
        qsizetype at = fits;
        while (at > 0 && !breaksBefore(at))
            --at;
        return at;
    };
    qsizetype cut = lastBreak([&](qsizetype i) { return text.at(i).isSpace() || text.at(i - 1) == QLatin1Char('-'); });
    if (cut == 0)
        cut = lastBreak([&](qsizetype i) { return text.at(i) == QLatin1Char('/'); });
    if (cut == 0) {
        cut = std::max<qsizetype>(1, fits);
        // Mid-word, but not inside the state after the name's slash.
        const qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
        if (slash > 0 && slash < cut && text.size() - slash <= 4)
            cut = slash;
    }
    qsizetype rest = cut;
    while (rest < text.size() && text.at(rest).isSpace())
        ++rest;
    return {cut, rest};
}

// The text laid out on one line, shaped once.
void LayOutOneLine(QTextLayout& layout)
{
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setLineWidth(1e9);
    layout.endLayout();
}

QString RowCountText(qint64 rows)
{
    // The Brazilian locale groups thousands with points whatever the system's locale is: 1234567
    // gives "1.234.567".
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(rows);
}
}  // namespace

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
    bodyAscentDescent_ = QFontMetricsF(bodyFont_).ascent() + QFontMetricsF(bodyFont_).descent();
    ellipsis_ = QFontMetricsF(bodyFont_).horizontalAdvance(QChar(0x2026));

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
    auto rigid = [](const ReportColumn& c) {
        return IsNumeric(c) || c.kind == ReportColumn::Kind::Date || c.width <= 12;
    };
    for (const ReportColumn& c : columns_) {
        const bool fixedWidth = rigid(c);
        const bool digits = IsNumeric(c) || c.kind == ReportColumn::Kind::Date;
        const double w =
            std::max(c.width * (digits ? digit : letter), heading.horizontalAdvance(c.heading)) + 2 * kCellPadding;
        natural.push_back(w);
        (fixedWidth ? fixed : flexible) += w;
    }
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
        const double w = std::min(small.horizontalAdvance(item), usable);
        if (!line.empty() && lineWidth + kFilterGap + w > usable) {
            filterLines_.push_back(std::move(line));
            line.clear();
            lineWidth = 0;
        }
        lineWidth += (line.empty() ? 0 : kFilterGap) + w;
        line.push_back(item);
    }
    if (!line.empty())
        filterLines_.push_back(std::move(line));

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

bool ReportLayout::Wraps(size_t column) const
{
    return rowHeight_ > bodyLine_ && !IsNumeric(columns_[column]);
}

std::pair<QString, QString> ReportLayout::WrapCell(size_t column, const QString& text) const
{
    if (!Wraps(column))
        return {text, QString()};
    return CutCell(column, text, true);
}

std::pair<QString, QString> ReportLayout::CutCell(size_t column, const QString& text, bool wrap) const
{
    const double width = boxes_[column].width - 2 * kCellPadding;
    QTextLayout layout(text, bodyFont_);
    LayOutOneLine(layout);
    if (layout.lineCount() == 0)
        return {text, QString()};
    const QTextLine line = layout.lineAt(0);
    const auto x = [&](qsizetype pos) { return line.cursorToX(static_cast<int>(pos)); };
    // [from, to) as shown: whole when it fits, otherwise cut where the ellipsis still fits.
    const auto shown = [&](qsizetype from, qsizetype to) {
        while (to > from && text.at(to - 1).isSpace())
            --to;
        if (x(to) - x(from) <= width)
            return text.mid(from, to - from);
        const qsizetype cut = LongestFitting(layout, x, from, to, width - ellipsis_);
        return text.mid(from, cut - from).trimmed() + QChar(0x2026);
    };
    const qsizetype size = text.size();
    if (x(size) - x(0) <= width)
        return {text, QString()};
    if (!wrap)
        return {shown(0, size), QString()};
    const auto [cut, rest] = LineBreak(layout, text, x, width);
    return {shown(0, cut).trimmed(), rest < size ? shown(rest, size).trimmed() : QString()};
}

ReportLayout::ShownCell& ReportLayout::BodyCellText(size_t column, const QString& text, int page) const
{
    if (shownCells_.size() != columns_.size())
        shownCells_.resize(columns_.size());
    QHash<QString, ShownCell>& known = shownCells_[column];
    auto it = known.find(text);
    if (it == known.end()) {
        // Bounded: a page holds a few dozen rows, and a shaped text a few KiB.
        if (known.size() >= 1024)
            known.clear();
        it = known.insert(text, ShownCell());
    }
    it->page = page;
    return *it;
}

void ReportLayout::Shape(ShownCell& cell, size_t column, const QString& text) const
{
    const double width = boxes_[column].width - 2 * kCellPadding;
    auto layout = std::make_shared<QTextLayout>(text, bodyFont_);
    layout->setCacheEnabled(true);
    LayOutOneLine(*layout);
    cell.shaped = layout;
    cell.lineCount = 0;
    if (layout->lineCount() == 0)
        return;
    const QTextLine line = layout->lineAt(0);
    const auto x = [&](qsizetype pos) { return line.cursorToX(static_cast<int>(pos)); };
    const qsizetype size = text.size();
    // The stretch [from, to) as shown, as CutCell shows it.
    const auto add = [&](qsizetype from, qsizetype to) {
        while (to > from && text.at(to - 1).isSpace())
            --to;
        ShownLine shown{x(from), x(to) - x(from), false};
        if (shown.width > width) {
            qsizetype cut = LongestFitting(*layout, x, from, to, width - ellipsis_);
            while (cut > from && text.at(cut - 1).isSpace())
                --cut;
            shown = {x(from), x(cut) - x(from), true};
        }
        cell.lines[cell.lineCount++] = shown;
    };
    if (x(size) - x(0) <= width) {
        cell.lines[cell.lineCount++] = {x(0), x(size) - x(0), false};
        cell.whole = true;
        return;
    }
    if (!Wraps(column)) {
        add(0, size);
        return;
    }
    const auto [cut, rest] = LineBreak(*layout, text, x, width);
    qsizetype start = 0;
    while (start < cut && text.at(start).isSpace())
        ++start;
    add(start, cut);
    if (rest < size)
        add(rest, size);
}

void ReportLayout::LeavePage(int page) const
{
    if (page == shownPage_)
        return;
    const int left = shownPage_;
    shownPage_ = page;
    // A column keeps what its last page showed, and the texts of the pages before while it
    // holds fewer than 128: the names and places a report repeats page after page stay
    // shaped, a report of a million different names keeps a page's worth (a shaped text is
    // a few KiB).
    for (QHash<QString, ShownCell>& known : shownCells_) {
        if (known.size() < 128)
            continue;
        for (auto it = known.begin(); it != known.end();)
            it = it->page == left ? std::next(it) : known.erase(it);
    }
}

void ReportLayout::DrawShaped(QPainter& painter, size_t column, const ShownCell& cell, double y) const
{
    const ColumnBox& box = boxes_[column];
    const QTextLine line = cell.shaped->lineAt(0);
    // Each line sits in the middle of its line's height, as a line of text drawn in a cell.
    double top = y + ((cell.lineCount > 1 ? bodyLine_ : rowHeight_) - bodyAscentDescent_) / 2;
    if (cell.lineCount > 1)
        top += (rowHeight_ - 2 * bodyLine_ * 0.85) / 2 - bodyLine_ * 0.075;
    for (int i = 0; i < cell.lineCount; ++i, top += bodyLine_ * 0.85) {
        const ShownLine& shown = cell.lines[i];
        const double wide = shown.width + (shown.ellipsis ? ellipsis_ : 0);
        const double left =
            IsNumeric(columns_[column]) ? box.left + box.width - kCellPadding - wide : box.left + kCellPadding;
        const QPointF at(left - shown.from - line.x(), top - line.y());
        if (cell.whole) {
            line.draw(&painter, at);
            continue;
        }
        painter.save();
        painter.setClipRect(QRectF(left, top - bodyLine_, shown.width, 3 * bodyLine_), Qt::IntersectClip);
        line.draw(&painter, at);
        painter.restore();
        if (shown.ellipsis) {
            if (!ellipsisShaped_) {
                ellipsisShaped_ = std::make_shared<QTextLayout>(QString(QChar(0x2026)), bodyFont_);
                ellipsisShaped_->setCacheEnabled(true);
                LayOutOneLine(*ellipsisShaped_);
            }
            const QTextLine dots = ellipsisShaped_->lineAt(0);
            dots.draw(&painter, QPointF(left + shown.width - dots.x(), top - dots.y()));
        }
    }
}

void ReportLayout::PaintBodyCell(QPainter& painter, size_t column, const QString& text, double y, int page) const
{
    ShownCell& shown = BodyCellText(column, text, page);
    if (painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Raster) {
        if (!shown.shaped)
            Shape(shown, column, text);
        DrawShaped(painter, column, shown, y);
        return;
    }
    if (!shown.hasStrings) {
        std::tie(shown.first, shown.second) = CutCell(column, text, Wraps(column));
        shown.hasStrings = true;
    }
    if (shown.second.isEmpty()) {
        const ColumnBox& box = boxes_[column];
        const QRectF cell(box.left + kCellPadding, y, box.width - 2 * kCellPadding, rowHeight_);
        const Qt::Alignment align = (IsNumeric(columns_[column]) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
        painter.drawText(cell, align | Qt::TextSingleLine, shown.first);
        return;
    }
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
        LeavePage(content.page);
        for (const ReportRow& row : *content.rows) {
            for (size_t c = 0; c < columns_.size() && c < row.size(); ++c)
                PaintBodyCell(painter, c, FormatCell(columns_[c], row[c]), y, content.page);
            y += rowHeight_;
        }
    }
    if (content.footer)
        PaintFooter(painter, *content.footer, y);
    painter.restore();
}
