#pragma once
// The report's pages painted on a paged device (the PDF writer, the printer), each with
// "Página N de M", and the page they are laid out on.

#include "report/ReportEngine.h"
#include "report/ReportLayout.h"

#include <QPageLayout>

class QPagedPaintDevice;
class QPainter;

// Which pages to paint: 1-based and inclusive; 0 and 0 for every page.
struct ReportPageRange {
    int from = 0;
    int to = 0;
    bool Contains(int page) const { return (from <= 0 || page + 1 >= from) && (to <= 0 || page + 1 <= to); }
};

// The pages of the report, painted on a device that a painter has begun on: when the session
// does not know its row count yet, a counting pass runs first. Pages outside the range are
// read but not painted. Throws EReportCancelled when progress returns false; returns the pages
// painted.
int PaintReport(const ReportSession& session, const ReportLayout& layout, QPagedPaintDevice& device, QPainter& painter,
                const ReportProgress& progress = {}, ReportPageRange range = {});
// The row count of the session's report: the cache's when known, else a counting pass.
qint64 CountReportRows(const ReportSession& session, const ReportProgress& progress = {});

// The page a report is laid out on: A4, in the layout's orientation, without margins.
QPageLayout ReportPageLayout(const ReportLayout& layout);
