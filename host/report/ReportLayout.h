#pragma once
// The page of a report: one layout for the preview, the printer and the PDF file.
//
// Everything is laid out on an A4 page in tenths of a point, and a device only scales that
// page to its own pixels (MapPage), so the preview shows the lines, the rows per page and
// the page breaks that paper gets. Fonts are sized in those units (pixel sizes), not in
// points, because a point size would be scaled a second time by the device's resolution.
//
// Every page carries the title, the time of the run and "Página N de M" (just "Página N"
// while the count is not known yet); the first page also lists the filters. The footer (row count and
// the totals of the columns marked total) follows the last row, on a page of its own when the last page has no room
// left for it.

#include "report/ReportEngine.h"
#include "report/ReportFilters.h"

#include <QFont>
#include <QHash>
#include <QSizeF>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QPainter;
class QTextLayout;
class QRectF;

class ReportLayout {
public:
    static constexpr double kUnitsPerPoint = 10.0;

    ReportLayout(const ReportRun& run, const std::vector<ReportColumn>& columns);

    QSizeF PageSize() const { return page_; }
    bool Landscape() const { return landscape_; }
    int RowsOnPage(int page) const { return page == 0 ? rowsFirst_ : rowsOther_; }
    qint64 FirstRowOfPage(int page) const;
    int PageOfRow(qint64 row) const;
    // Pages of a result of that many rows, the footer's own page included when needed.
    int PageCount(qint64 rows) const;
    // Whether the footer fits below that many rows on that page.
    bool FooterFits(int page, int rows) const;

    struct Content {
        int page = 0;
        const std::vector<ReportRow>* rows = nullptr;
        const ReportTotals* footer = nullptr;  // set on the page that carries the footer
        bool noRows = false;                   // the result is empty
        std::optional<int> pageCount;          // pages of the whole report, once known
    };
    // Paints one page in layout units; the painter is already mapped to the page.
    void Paint(QPainter& painter, const Content& content) const;
    // Scales and moves the painter so that the page fills `target` (device pixels), keeping
    // its proportions, centred.
    static void MapPage(QPainter& painter, const QRectF& target, const QSizeF& page);

private:
    struct ColumnBox {
        double left = 0;
        double width = 0;
    };
    double HeaderHeight(int page) const;
    void PaintHeader(QPainter& painter, const Content& content, double* y) const;
    void PaintFooter(QPainter& painter, const ReportTotals& totals, double y) const;
    void PaintCell(QPainter& painter, size_t column, const QString& text, double y, const QFont& font) const;
    void PaintBodyCell(QPainter& painter, size_t column, const QString& text, double y, int page) const;
    // A line of a cell as it is shown, already cut to its width.
    void DrawLine(QPainter& painter, size_t column, const QString& shown, double y) const;
    // What a body cell shows of a text: its line, or its two lines when it wraps, each cut
    // with an ellipsis where it does not fit. On the screen (a raster painter) the text is
    // shaped once, on one line, and each line the cell shows is a stretch of that shaping,
    // drawn where the line goes and clipped to its stretch; a device that is handed text (a
    // PDF, a printer) gets the lines as strings. Both break and cut at the same places.
    // Remembered per column while the page that showed it is shown, and while the column
    // holds fewer than 128 texts those of the pages before: a report repeats its names,
    // places and operations row after row, and shaping the text is most of what painting a
    // page costs.
    struct ShownLine {
        double from = 0, width = 0;  // the stretch of the shaped line, in layout units
        bool ellipsis = false;       // followed by "…"
    };
    struct ShownCell {
        QString first, second;  // as strings; second empty: one line
        bool hasStrings = false;
        std::shared_ptr<QTextLayout> shaped;  // on the screen: the whole text on one line
        ShownLine lines[2];
        int lineCount = 0;
        bool whole = false;  // one line, the whole text: drawn without a clip
        int page = 0;        // the page that showed it last
    };
    ShownCell& BodyCellText(size_t column, const QString& text, int page) const;
    void Shape(ShownCell& cell, size_t column, const QString& text) const;
    void DrawShaped(QPainter& painter, size_t column, const ShownCell& cell, double y) const;
    // The lines of a text that does not fit its column, measured in one shaping: with
    // `wrap`, the first line up to the last blank that fits and the rest, cut with an
    // ellipsis when it still does not fit; without, the text cut with an ellipsis.
    std::pair<QString, QString> CutCell(size_t column, const QString& text, bool wrap) const;
    bool Wraps(size_t column) const;
    // Gives up the cells that the page left showed, once there are many.
    void LeavePage(int page) const;

public:
    // A body cell's text as its row shows it: the first line, and the second one when a
    // narrowed text column wraps it (empty when it fits on one).
    std::pair<QString, QString> WrapCell(size_t column, const QString& text) const;
    // Height of a body row in layout units: one line, or two when text columns were narrowed.
    double RowHeight() const { return rowHeight_; }
    double LineHeight() const { return bodyLine_; }

private:
    QString title_;
    QString ranAt_;
    std::vector<ReportFilterText> filters_;
    std::vector<ReportColumn> columns_;
    std::vector<ColumnBox> boxes_;
    bool landscape_ = true;
    QSizeF page_;
    double margin_ = 0;
    QFont titleFont_, bodyFont_, headingFont_, smallFont_;
    double bodyLine_ = 0, smallLine_ = 0, titleLine_ = 0;
    double rowHeight_ = 0;
    std::vector<std::vector<QString>> filterLines_;              // filter items as wrapped into lines
    double bodyAscentDescent_ = 0;
    mutable std::shared_ptr<QTextLayout> ellipsisShaped_;  // "…" in the body font
    double ellipsis_ = 0;                                        // width of "…" in the body font
    mutable std::vector<QHash<QString, ShownCell>> shownCells_;  // per column
    mutable int shownPage_ = -1;
    int rowsFirst_ = 1;
    int rowsOther_ = 1;
};
