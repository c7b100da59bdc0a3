#pragma once
// The rows of a lookup list as a Qt table model: the query's visible fields as columns
// (display label as heading), each cell the field's display text. Rows are read from the
// query page by page as the view scrolls; a selection list also keeps the marks of its rows.

#include "data/Db.h"

#include <QAbstractTableModel>

#include <exception>
#include <functional>
#include <set>
#include <vector>

// Adapts the query to Qt's views. The model shows only the rows it has announced to the
// view; the query may have read more, for example during a search, and the next fetchMore
// announces them. Every text comes from the field, so a field's OnGetText decides what the
// user sees; because such a handler reads the query's current row (often another field of
// it), the model moves the query to the row before it asks for the text.
class LookupModel final : public QAbstractTableModel {
public:
    // Rows read from the query each time the view reaches the end of what it has; a
    // screenful is about twenty, so one page covers several screens without reading much
    // ahead.
    static constexpr int kPageRows = 200;
    // The incremental search reads larger pages: it visits every row on its way anyway.
    static constexpr int kSearchPageRows = 4096;

    LookupModel(TADOIBQuery* query, bool checkable, QObject* parent);

    // Called with every failure that happens while Qt asks for data: such a failure must not
    // cross the event loop, and painting would repeat it endlessly.
    std::function<void(std::exception_ptr)> onFailure;
    // Reads on past the rows the query holds when the query would run its statement again for
    // them (TADOIBQuery::ReadsOnByStatement), off the window's thread; the rows are announced
    // once they come. Unset, the model reads them here.
    std::function<void()> readOnElsewhere;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // Tells the view about every row the query has read and the view does not show yet.
    void AnnounceFetchedRows();
    // While held, the view reads and is told of no more rows: a reading done a slice at a time
    // tells it of them in one go at its end (a view told of rows a few thousand at a time
    // keeps a little in its header for every row).
    void HoldRows(bool held) { held_ = held; }
    // True when the list has this row, reading up to it when it has not been read yet.
    bool EnsureRow(int row);
    void FetchAll();
    // The query was opened again (another search or order): the rows start afresh.
    void Reload();
    TADOIBQuery* Query() const { return query_; }

    // The text the user sees in a cell. Moves the query to the row when the field has a
    // text handler, since the handler reads the current row.
    AnsiString CellText(int row, int column) const;

    // The first row from `from` on whose text in the column starts with the prefix, ignoring
    // case; -1 when there is none. Reads further rows from the query as it goes, but does not
    // announce them: the caller does that once, after the search.
    int FindPrefix(int column, const QString& prefix, int from);
    // The same over rows `from` to `upTo` - 1 only: kUndecided when none of them matches and
    // the list has more.
    int FindPrefix(int column, const QString& prefix, int from, int upTo);
    // The first row whose stored value in the column starts with `prefix` (the value as a
    // field holds it, before any text handler formats it); -1 when there is none. When the
    // rows come ordered by that column, ascending (`ordered`), the reading stops at the first
    // value past the prefix. Reads further rows as it goes, without announcing them.
    int FindStoredPrefix(int column, const QString& prefix, bool ordered);
    // The same search over rows `from` to `upTo` - 1 only, reading them as it goes, so that a
    // long one can be done a slice at a time: kUndecided when none of them decides it.
    static constexpr int kUndecided = -2;
    int FindStoredPrefix(int column, const QString& prefix, bool ordered, int from, int upTo);

    const std::vector<TField*>& Fields() const { return fields_; }

    // What tells a row from the others: the stored value of every field of the query, the
    // hidden ones too, so that a row can be found again once the list is read anew in
    // another order. Empty outside the rows read.
    std::vector<QVariant> RowValues(int row) const;
    // The first row read so far holding those values; -1 when none does.
    int FindRowValues(const std::vector<QVariant>& values) const;

    bool IsMarked(int row) const { return marks_.count(row) > 0; }
    void SetMarked(int row, bool marked);
    void ToggleMark(int row) { SetMarked(row, !IsMarked(row)); }
    void SetMarks(const std::vector<int>& rows);
    // Every row of the list, read to its end first, or none.
    void MarkAll();
    void UnmarkAll() { SetMarks({}); }
    // The marked rows that the list has, in list order. A mark beyond the end (a row number
    // handed in from an older list) is dropped.
    std::vector<int> MarkedRows();

private:
    // Whether `row` is read, reading on toward `upTo` when it is not yet.
    bool ReadUpTo(int row, int upTo);
    void Report(std::exception_ptr error) const;

    TADOIBQuery* query_;
    bool checkable_;
    std::vector<TField*> fields_;
    std::vector<int> resultColumn_;
    int rows_ = 0;
    bool held_ = false;
    std::set<int> marks_;
};
