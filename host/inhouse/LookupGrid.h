#pragma once
// The grid of a lookup list: a table view whose rows all have one height, so that it needs
// nothing per row. Qt's table view keeps an entry per row in its vertical header (8 bytes
// each, whatever their sizes), which End in a list of ten million rows makes 80 MiB; this
// view places row R at R times the row height from the top and keeps only the columns in
// its header. The vertical scroll bar counts rows. Everything else (the model, the
// selection, the delegate, the horizontal header, the keys) is the table view's.
//
// The vertical header is hidden and holds no sections: rowAt, rowViewportPosition and
// rowHeight of QTableView do not apply to this view; indexAt and visualRect do.

#include <QTableView>

class LookupGrid final : public QTableView {
public:
    explicit LookupGrid(QWidget* parent);

    void setModel(QAbstractItemModel* model) override;

    int RowHeight() const { return rowHeight_; }
    void SetRowHeight(int height);
    // Rows that fit whole in the viewport, at least one.
    int PageRows() const;

    QModelIndex indexAt(const QPoint& point) const override;
    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    int verticalOffset() const override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    QSize viewportSizeHint() const override;

private:
    int Rows() const;
    int FirstRow() const;
    void RowsChanged();
    // The next visible column from the visual one in that direction, or -1.
    int NextColumn(int visual, int step) const;

    int rowHeight_ = 20;
};
