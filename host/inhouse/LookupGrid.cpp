/*
 * Draws a table whose rows share one height, so that a row's place is found by arithmetic and not
 * from a vertical header that would hold a section per row. The vertical bar counts rows: its
 * value is the first row shown, and painting, hit testing, scrolling and selection all derive row
 * positions from that value and the row height. Columns still go through the horizontal header,
 * which may hide or reorder them, so the code keeps visual and logical column numbers apart. A
 * change in the model's rows or in the row height goes through RowsChanged, which sets the bar's
 * range before the repaint.
 */
#include "inhouse/LookupGrid.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>

namespace {

// The vertical header's model: no rows, so that the header keeps no section for any.
class NoRows final : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex&) const override { return 0; }
    int columnCount(const QModelIndex&) const override { return 0; }
    QVariant data(const QModelIndex&, int) const override { return {}; }
};

}  // namespace

LookupGrid::LookupGrid(QWidget* parent) : QTableView(parent)
{
    verticalHeader()->hide();
    // One step of the bar has to be one row, since FirstRow takes the bar's value as a row number.
    setVerticalScrollMode(ScrollPerItem);
    // The height is taken from the font once, here; a font set later leaves it as it is until
    // SetRowHeight is called again.
    SetRowHeight(fontMetrics().height() + 6);
}

void LookupGrid::setModel(QAbstractItemModel* model)
{
    QTableView::setModel(model);
    // This comes after the base call, which gives the vertical header the table's own model; in
    // the other order the header would get its sections back. The header owns the replacement.
    verticalHeader()->setModel(new NoRows(verticalHeader()));
    if (model) {
        // With no sections in the vertical header, nothing in it follows the number of rows, so
        // the grid listens to the model itself.
        connect(model, &QAbstractItemModel::rowsInserted, this, [this] { RowsChanged(); });
        connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { RowsChanged(); });
        connect(model, &QAbstractItemModel::modelReset, this, [this] { RowsChanged(); });
        connect(model, &QAbstractItemModel::layoutChanged, this, [this] { RowsChanged(); });
    }
    RowsChanged();
}

void LookupGrid::SetRowHeight(int height)
{
    // The height divides pixel positions throughout, so it must never be zero.
    rowHeight_ = std::max(1, height);
    RowsChanged();
}

int LookupGrid::Rows() const
{
    return model() ? model()->rowCount(rootIndex()) : 0;
}

int LookupGrid::FirstRow() const
{
    return verticalScrollBar()->value();
}

// Counts whole rows only: a viewport 205 pixels high with rows of 20 gives 10, and the strip of an
// eleventh is left out. The result is at least 1, so that a page move still moves in a very low
// window.
int LookupGrid::PageRows() const
{
    return std::max(1, viewport()->height() / rowHeight_);
}

void LookupGrid::RowsChanged()
{
    updateGeometries();
    viewport()->update();
}

// Turns the bar's row number into the pixels that the base view works in: first row 50 with rows
// of 20 gives 1000.
int LookupGrid::verticalOffset() const
{
    return FirstRow() * rowHeight_;
}

QModelIndex LookupGrid::indexAt(const QPoint& point) const
{
    // Division rounds towards zero, so a point just above the viewport would otherwise be taken
    // for the first row shown.
    if (!model() || point.y() < 0)
        return {};
    const int row = FirstRow() + point.y() / rowHeight_;
    const int column = columnAt(point.x());
    if (row >= Rows() || column < 0)
        return {};
    return model()->index(row, column, rootIndex());
}

QRect LookupGrid::visualRect(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != model() || index.parent() != rootIndex() ||
        isColumnHidden(index.column()))
        return {};
    const int gridSize = showGrid() ? 1 : 0;
    // Computed in 64 bits: row 200,000,000 at 20 pixels lies at 4,000,000,000, beyond int.
    const qint64 top = qint64(index.row() - FirstRow()) * rowHeight_;
    // Rows far off the viewport: a rectangle that stays far off it, within int's range.
    const int y = static_cast<int>(std::clamp<qint64>(top, -rowHeight_ * 4, viewport()->height() + rowHeight_ * 4));
    return {columnViewportPosition(index.column()), y, columnWidth(index.column()) - gridSize, rowHeight_ - gridSize};
}

void LookupGrid::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!index.isValid() || index.model() != model())
        return;
    const int page = PageRows();
    const int row = index.row();
    int first = FirstRow();
    switch (hint) {
    case PositionAtTop: first = row; break;
    case PositionAtBottom: first = row - page + 1; break;
    case PositionAtCenter: first = row - page / 2; break;
    // Scrolls as little as possible. With first row 10 and a page of 10, row 25 gives 16, so that
    // rows 16 to 25 show; a row already within the page moves nothing.
    case EnsureVisible:
        if (row < first)
            first = row;
        else if (row >= first + page)
            first = row - page + 1;
        break;
    }
    // Targets outside the list, such as the negative ones from the bottom and centre cases near
    // the start, are brought into range by the bar.
    verticalScrollBar()->setValue(first);

    // Columns, one visual column per step of the bar.
    QScrollBar* across = horizontalScrollBar();
    const int column = index.column();
    if (isColumnHidden(column))
        return;
    if (columnViewportPosition(column) < 0) {
        across->setValue(horizontalHeader()->visualIndex(column));
    } else {
        // Stops at the latest when the column is the leftmost one, so a column wider than the
        // viewport shows its beginning.
        while (columnViewportPosition(column) + columnWidth(column) > viewport()->width() &&
               across->value() < across->maximum() && across->value() < horizontalHeader()->visualIndex(column))
            across->setValue(across->value() + 1);
    }
    viewport()->update();
}

// The search starts beside `visual`, not on it: -1 with step 1 finds the first visible column, and
// the header's count with step -1 the last. Gives -1 when no visible column lies that way.
int LookupGrid::NextColumn(int visual, int step) const
{
    const QHeaderView* header = horizontalHeader();
    for (int v = visual + step; v >= 0 && v < header->count(); v += step)
        if (!header->isSectionHidden(header->logicalIndex(v)))
            return v;
    return -1;
}

QModelIndex LookupGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const int rows = Rows();
    const QHeaderView* header = horizontalHeader();
    if (!model() || rows == 0 || header->count() == 0)
        return {};
    const QModelIndex current = currentIndex();
    if (!current.isValid()) {
        const int visual = NextColumn(-1, 1);
        return visual < 0 ? QModelIndex() : model()->index(0, header->logicalIndex(visual), rootIndex());
    }
    int row = current.row();
    int visual = header->visualIndex(current.column());
    const bool control = modifiers & Qt::ControlModifier;
    switch (action) {
    case MoveUp: --row; break;
    case MoveDown: ++row; break;
    case MovePageUp: row -= PageRows(); break;
    case MovePageDown: row += PageRows(); break;
    case MoveHome:
        if (control)
            row = 0;
        else if (const int v = NextColumn(-1, 1); v >= 0)
            visual = v;
        break;
    case MoveEnd:
        if (control)
            row = rows - 1;
        else if (const int v = NextColumn(header->count(), -1); v >= 0)
            visual = v;
        break;
    // At the first or last visible column the cursor stays where it is; it does not wrap to the
    // neighbouring row.
    case MoveLeft:
    case MovePrevious:
        if (const int v = NextColumn(visual, -1); v >= 0)
            visual = v;
        break;
    case MoveRight:
    case MoveNext:
        if (const int v = NextColumn(visual, 1); v >= 0)
            visual = v;
        break;
    }
    // Moves past either end land on the end: in 100 rows, a page of 10 down from row 95 gives 105,
    // hence row 99.
    row = std::clamp(row, 0, rows - 1);
    return model()->index(row, header->logicalIndex(visual), rootIndex());
}

void LookupGrid::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags)
{
    if (!selectionModel() || !model())
        return;
    const QRect r = rect.normalized();
    const int rows = Rows();
    if (rows == 0)
        return;
    const int top = std::clamp(FirstRow() + std::max(0, r.top()) / rowHeight_, 0, rows - 1);
    const int bottom = std::clamp(FirstRow() + std::max(0, r.bottom()) / rowHeight_, 0, rows - 1);
    // A corner to the side of the columns gives -1, and the selection then reaches to the header's
    // first or last column.
    int left = columnAt(r.left());
    int right = columnAt(r.right());
    if (left < 0)
        left = horizontalHeader()->logicalIndex(0);
    if (right < 0)
        right = horizontalHeader()->logicalIndex(horizontalHeader()->count() - 1);
    const QItemSelection selection(model()->index(top, std::min(left, right), rootIndex()),
                                   model()->index(bottom, std::max(left, right), rootIndex()));
    selectionModel()->select(selection, flags);
}

QRegion LookupGrid::visualRegionForSelection(const QItemSelection& selection) const
{
    QRegion region;
    const int first = FirstRow();
    // One row more than the page covers the row cut off at the bottom. Cutting ranges to the rows
    // on screen keeps the region small: with first row 500 and a page of 20, a selection of a
    // million rows gives only rows 500 to 521.
    const int last = first + PageRows() + 1;
    for (const QItemSelectionRange& range : selection) {
        if (!range.isValid() || range.parent() != rootIndex())
            continue;
        const int top = std::max(range.top(), first);
        const int bottom = std::min(range.bottom(), last);
        if (top > bottom)
            continue;
        // Starting values that leave left greater than right when the whole range is hidden, which
        // is the test below.
        int left = INT_MAX, right = INT_MIN;
        for (int c = range.left(); c <= range.right(); ++c) {
            if (isColumnHidden(c))
                continue;
            left = std::min(left, columnViewportPosition(c));
            right = std::max(right, columnViewportPosition(c) + columnWidth(c));
        }
        if (left > right)
            continue;
        region += QRect(left, (top - first) * rowHeight_, right - left, (bottom - top + 1) * rowHeight_);
    }
    return region;
}

void LookupGrid::updateGeometries()
{
    QScrollBar* bar = verticalScrollBar();
    const int first = bar->value();
    const int page = PageRows();
    {
        // The table view sets the bar from its vertical header, which has no rows: the bar's
        // range is set here again before anyone sees it.
        const QSignalBlocker blocked(bar);
        QTableView::updateGeometries();
        bar->setRange(0, std::max(0, Rows() - page));
        bar->setValue(first);
    }
    bar->setSingleStep(1);
    bar->setPageStep(page);
    // The bar's signals were blocked, so a value cut by the new range did not reach
    // scrollContentsBy. With a page of 10 and first row 90, a list shrinking from 100 rows to 50
    // leaves the bar at 40, and the rows have to be painted again.
    if (bar->value() != first)
        viewport()->update();
}

void LookupGrid::scrollContentsBy(int dx, int dy)
{
    // The vertical step counts rows, not pixels, and is kept from the base class, whose vertical
    // header has no sections to measure it by; the viewport is repainted instead.
    QTableView::scrollContentsBy(dx, 0);
    if (dy != 0)
        viewport()->update();
}

QSize LookupGrid::viewportSizeHint() const
{
    // Asks for the full width of the columns and for at most 20 rows, however long the list is.
    return {horizontalHeader()->length(), std::min(Rows(), 20) * rowHeight_};
}

void LookupGrid::paintEvent(QPaintEvent* event)
{
    QAbstractItemModel* m = model();
    if (!m)
        return;
    const int rows = Rows();
    const int first = FirstRow();
    const QRect area = event->rect();
    // Only the rows touching the area to repaint are visited, so the cost does not grow with the
    // list. An empty list makes `to` -1 and nothing is drawn.
    const int from = first + std::max(0, area.top()) / rowHeight_;
    const int to = std::min(rows - 1, first + std::max(0, area.bottom()) / rowHeight_);
    const QHeaderView* header = horizontalHeader();
    if (header->count() == 0)
        return;
    int left = header->visualIndexAt(area.left());
    int right = header->visualIndexAt(area.right());
    if (left < 0)
        left = 0;
    if (right < 0)
        right = header->count() - 1;

    QStyleOptionViewItem option;
    initViewItemOption(&option);
    QPainter painter(viewport());
    const int gridSize = showGrid() ? 1 : 0;
    const QModelIndex current = currentIndex();
    const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
    const QItemSelectionModel* selection = selectionModel();
    for (int row = from; row <= to; ++row) {
        const int y = (row - first) * rowHeight_;
        // The option is shared by the rows, so the flag has to be cleared as well as set. It
        // follows the row's number in the list, so a row keeps its shade while scrolling.
        if (alternatingRowColors()) {
            if (row & 1)
                option.features |= QStyleOptionViewItem::Alternate;
            else
                option.features &= ~QStyleOptionViewItem::Alternate;
        }
        for (int v = left; v <= right; ++v) {
            const int column = header->logicalIndex(v);
            if (header->isSectionHidden(column))
                continue;
            const QModelIndex index = m->index(row, column, rootIndex());
            QStyleOptionViewItem cell = option;
            cell.rect = QRect(columnViewportPosition(column), y, columnWidth(column) - gridSize, rowHeight_ - gridSize);
            if (selection && selection->isSelected(index))
                cell.state |= QStyle::State_Selected;
            if (cell.state & QStyle::State_Enabled) {
                if (!(m->flags(index) & Qt::ItemIsEnabled)) {
                    cell.state &= ~QStyle::State_Enabled;
                    cell.palette.setCurrentColorGroup(QPalette::Disabled);
                } else {
                    cell.palette.setCurrentColorGroup(QPalette::Normal);
                }
            }
            if (focus && index == current)
                cell.state |= QStyle::State_HasFocus;
            style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &cell, &painter, this);
            itemDelegateForIndex(index)->paint(&painter, cell, index);
        }
    }
    if (!showGrid() || from > to)
        return;
    const QColor gridColor =
        QColor::fromRgba(static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
    painter.setPen(QPen(gridColor, 0, gridStyle()));
    // Lines end with the last row and the last column, leaving the empty space beyond them blank:
    // three rows of 20 put the bottom at 59.
    const int bottom = std::min(area.bottom(), (to - first + 1) * rowHeight_ - 1);
    const int width = std::min(area.right(), header->length() - header->offset() - 1);
    for (int row = from; row <= to; ++row) {
        // The line takes the pixel that the cell rectangles left free: with rows of 20, y is 19
        // for the first row shown.
        const int y = (row - first + 1) * rowHeight_ - gridSize;
        painter.drawLine(area.left(), y, width, y);
    }
    for (int v = left; v <= right; ++v) {
        const int column = header->logicalIndex(v);
        if (header->isSectionHidden(column))
            continue;
        const int x = columnViewportPosition(column) + columnWidth(column) - gridSize;
        painter.drawLine(x, area.top(), x, bottom);
    }
}
