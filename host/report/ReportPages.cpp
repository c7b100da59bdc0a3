/*
 * Paints a report on a paged device by streaming its rows, holding only one page of them at a
 * time. The page count must be known before the first page is painted, so a report whose row count
 * is not cached is read twice: once to count, once to paint. The totals grow along with the
 * painting pass and go out with the footer.
 */
#include "report/ReportPages.h"
#include "report/ReportExport.h"

#include <QPagedPaintDevice>
#include <QPainter>

QPageLayout ReportPageLayout(const ReportLayout& layout)
{
    // With no device margins the paint area is the whole sheet, which PaintReport takes as the
    // target to scale the layout's page to.
    return QPageLayout(QPageSize(QPageSize::A4), layout.Landscape() ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0));
}

qint64 CountReportRows(const ReportSession& session, const ReportProgress& progress)
{
    if (const std::optional<qint64> known = session.Cache().RowCount())
        return *known;
    auto pass = session.OpenPass();
    ReportRow row;
    qint64 rows = 0;
    while (pass->Next(row))
        if (++rows % kReportProgressStep == 0)
            ReportProgressAt(progress, rows);
    return rows;
}

int PaintReport(const ReportSession& session, const ReportLayout& layout, QPagedPaintDevice& device, QPainter& painter,
                const ReportProgress& progress, ReportPageRange range)
{
    const QRectF target(0, 0, device.width(), device.height());
    const int pageCount = layout.PageCount(CountReportRows(session, progress));
    int painted = 0;
    auto paint = [&](ReportLayout::Content& content) {
        // Pages keep their number in the whole report: with a range of 3 to 4, indexes 0 and 1 are
        // skipped and index 2 is the first painted.
        if (!range.Contains(content.page))
            return;
        // The painter has already begun on the device's first page, so a new one is needed only
        // from the second painted page on.
        if (painted++ > 0)
            device.newPage();
        content.pageCount = pageCount;
        // MapPage changes the painter's transform; without the restore, each page would be scaled
        // on top of the one before.
        painter.save();
        ReportLayout::MapPage(painter, target, layout.PageSize());
        layout.Paint(painter, content);
        painter.restore();
    };
    auto pass = session.OpenPass();
    ReportTotals totals(session.Columns());
    ReportRow row;
    // One row is always read ahead, so a full page knows whether it is the last: with 40 rows on
    // each page and 80 in all, the second page ends with `more` false and no empty third page
    // follows.
    bool more = pass->Next(row);
    if (!more) {
        ReportLayout::Content empty;
        empty.noRows = true;
        paint(empty);
        return painted;
    }
    std::vector<ReportRow> rows;
    qint64 read = 0;
    for (int page = 0;; ++page) {
        rows.clear();
        const size_t capacity = static_cast<size_t>(layout.RowsOnPage(page));
        while (more && rows.size() < capacity) {
            // Rows of pages outside the range are added too, since the footer totals the whole
            // report.
            totals.Add(row);
            rows.push_back(row);
            more = pass->Next(row);
            if (++read % kReportProgressStep == 0)
                ReportProgressAt(progress, read);
        }
        ReportLayout::Content content;
        content.page = page;
        content.rows = &rows;
        const bool last = !more;
        if (last)
            ReportProgressAt(progress, read);
        if (last && layout.FooterFits(page, static_cast<int>(rows.size())))
            content.footer = &totals;
        paint(content);
        if (last) {
            if (!content.footer) {
                // The last page is full: the totals take a page of their own.
                ReportLayout::Content footerPage;
                footerPage.page = page + 1;
                footerPage.footer = &totals;
                // The range applies here as well: a range ending at the last page of rows leaves
                // the totals page out.
                paint(footerPage);
            }
            return painted;
        }
        // Past the range nothing more is painted.
        if (range.to > 0 && page + 1 >= range.to)
            return painted;
    }
}
