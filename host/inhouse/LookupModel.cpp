/*
 * Shows a query's rows to Qt views a page at a time and runs the searches and marks over them. Two
 * counts matter throughout: the rows the query has fetched, and rows_, the rows the views were
 * told of. Reading raises the first; AnnounceFetchedRows then brings rows_ level in one insertion,
 * a step the searches leave to their caller. Asking for a cell's text or searching may move the
 * query's current row, and nothing here moves it back.
 */
#include "inhouse/LookupModel.h"

#include <algorithm>
#include <limits>

LookupModel::LookupModel(TADOIBQuery* query, bool checkable, QObject* parent)
    : QAbstractTableModel(parent), query_(query), checkable_(checkable)
{
    // fields_ and resultColumn_ grow together, so one list column indexes both. Visible is read
    // only here; a field hidden or shown later does not change the columns.
    for (TField* f : query->Fields()) {
        if (!f->Visible)
            continue;
        fields_.push_back(f);
        resultColumn_.push_back(query->ColumnOf(f));
    }
    // Tops up to one page rather than adding one: with 50 rows fetched it asks for 150.
    if (query_->Active() && query_->FetchedRows() < kPageRows && query_->CanFetchMore())
        query_->FetchMore(kPageRows - query_->FetchedRows());
    // Set without an insertion signal, since no view can be attached during construction.
    rows_ = query_->Active() ? query_->FetchedRows() : 0;
}

int LookupModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows_;
}

int LookupModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(fields_.size());
}

QVariant LookupModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_)
        return {};
    if (role == Qt::DisplayRole) {
        try {
            return CellText(index.row(), index.column()).ToQString();
        } catch (...) {
            Report(std::current_exception());
            return QString();
        }
    }
    if (role == Qt::CheckStateRole && checkable_ && index.column() == 0)
        return IsMarked(index.row()) ? Qt::Checked : Qt::Unchecked;
    return {};
}

bool LookupModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || !checkable_ || !index.isValid() || index.column() != 0)
        return false;
    // SetMarked emits dataChanged, so nothing more is signalled here.
    SetMarked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags LookupModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (checkable_ && index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant LookupModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columnCount())
        return fields_[static_cast<size_t>(section)]->Label().ToQString();
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool LookupModel::canFetchMore(const QModelIndex& parent) const
{
    // Rows read but not yet announced count as more, so that the view calls fetchMore for them
    // even when the query is at its end.
    return !parent.isValid() && !held_ && query_->Active() &&
           (rows_ < query_->FetchedRows() || query_->CanFetchMore());
}

void LookupModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid())
        return;
    try {
        // Reads only when nothing is waiting: with rows_ at 200 and 500 fetched, the 300 waiting
        // rows are announced and the query is left alone.
        if (rows_ == query_->FetchedRows() && query_->CanFetchMore()) {
            if (readOnElsewhere && query_->ReadsOnByStatement()) {
                readOnElsewhere();
                return;
            }
            query_->FetchMore(kPageRows);
        }
    } catch (...) {
        // The query stops reading after a failure, so the view does not ask again.
        Report(std::current_exception());
    }
    // Reached after a failure too, so rows that arrived before it still show.
    AnnounceFetchedRows();
}

void LookupModel::AnnounceFetchedRows()
{
    const int fetched = query_->Active() ? query_->FetchedRows() : 0;
    if (fetched <= rows_)
        return;
    // The last row is inclusive: going from 200 to 400 rows announces 200 to 399. Qt requires
    // rows_ to change between the begin and end calls.
    beginInsertRows({}, rows_, fetched - 1);
    rows_ = fetched;
    endInsertRows();
}

// A failed read passes to the caller here, unlike in fetchMore, which reports it.
bool LookupModel::EnsureRow(int row)
{
    if (row < 0 || !query_->Active())
        return false;
    if (row >= query_->FetchedRows() && query_->CanFetchMore())
        query_->FetchMore(row - query_->FetchedRows() + 1);
    AnnounceFetchedRows();
    return row < rows_;
}

void LookupModel::FetchAll()
{
    while (query_->Active() && query_->CanFetchMore()) {
        const int before = query_->FetchedRows();
        query_->FetchTowardEnd(kSearchPageRows);
        // A fetch that brings no rows ends the loop, which would otherwise spin for as long as the
        // query claims to have more.
        if (query_->FetchedRows() == before)
            break;
    }
    AnnounceFetchedRows();
}

void LookupModel::Reload()
{
    // Rows out and rows in rather than a reset, which would lose the columns' widths.
    if (rows_ > 0) {
        beginRemoveRows({}, 0, rows_ - 1);
        rows_ = 0;
        // Marks are row numbers, which mean nothing once the rows come in another order.
        marks_.clear();
        endRemoveRows();
    }
    try {
        if (query_->Active() && query_->FetchedRows() < kPageRows && query_->CanFetchMore())
            query_->FetchMore(kPageRows - query_->FetchedRows());
    } catch (...) {
        Report(std::current_exception());
    }
    AnnounceFetchedRows();
}

AnsiString LookupModel::CellText(int row, int column) const
{
    if (column < 0 || column >= columnCount())
        return {};
    TField* field = fields_[static_cast<size_t>(column)];
    if (field->OnGetText) {
        // Only a field with a handler needs the move; other cells are read by row number and leave
        // the query where it stands.
        if (!query_->MoveTo(row))
            return {};
        return field->DisplayText();
    }
    const QVariant v = query_->ValueAt(row, resultColumn_[static_cast<size_t>(column)]);
    return v.isNull() ? AnsiString() : AnsiString::FromQString(v.toString());
}

std::vector<QVariant> LookupModel::RowValues(int row) const
{
    std::vector<QVariant> values;
    if (row < 0 || !query_->Active() || row >= query_->FetchedRows())
        return values;
    for (const TField* f : query_->Fields())
        values.push_back(query_->ValueAt(row, query_->ColumnOf(f)));
    return values;
}

int LookupModel::FindRowValues(const std::vector<QVariant>& values) const
{
    // RowValues gives an empty list for a row not read, so that finds nothing.
    if (values.empty())
        return -1;
    for (int row = 0; row < query_->FetchedRows(); ++row)
        if (RowValues(row) == values)
            return row;
    return -1;
}

bool LookupModel::ReadUpTo(int row, int upTo)
{
    // A search reads on a page at a time, never past the rows it was given.
    if (row < query_->FetchedRows())
        return true;
    if (!query_->CanFetchMore())
        return false;
    // The cap keeps a slice within its bounds: at row 200 with upTo 1000 it asks for 800 rows, not
    // 4096.
    query_->FetchMore(std::min(kSearchPageRows, upTo - row));
    return row < query_->FetchedRows();
}

int LookupModel::FindPrefix(int column, const QString& prefix, int from)
{
    return FindPrefix(column, prefix, from, std::numeric_limits<int>::max());
}

int LookupModel::FindPrefix(int column, const QString& prefix, int from, int upTo)
{
    if (column < 0 || column >= columnCount() || !query_->Active())
        return -1;
    TField* field = fields_[static_cast<size_t>(column)];
    const int resultColumn = resultColumn_[static_cast<size_t>(column)];
    // A stored character outside code page 1252 shows as "?", so a prefix with a "?"
    // needs the displayed text; any other prefix can be compared with the stored text.
    const bool viaDisplay = prefix.contains(QLatin1Char('?'));
    const auto matches = [&](int row) {
        if (field->OnGetText) {
            query_->MoveTo(row);
            return field->DisplayText().ToQString().startsWith(prefix, Qt::CaseInsensitive);
        }
        const QString stored = query_->ValueAt(row, resultColumn).toString();
        if (stored.startsWith(prefix, Qt::CaseInsensitive))
            return true;
        return viaDisplay && AnsiString::FromQString(stored).ToQString().startsWith(prefix, Qt::CaseInsensitive);
    };
    for (int row = std::max(from, 0); row < upTo; ++row) {
        // The list ended before upTo, so the answer is final and not kUndecided.
        if (!ReadUpTo(row, upTo))
            return -1;
        if (matches(row))
            return row;
    }
    // The caller goes on with `from` set to this upTo. A list ending exactly at upTo also lands
    // here, and the next slice then returns -1.
    return kUndecided;
}

int LookupModel::FindStoredPrefix(int column, const QString& prefix, bool ordered)
{
    return FindStoredPrefix(column, prefix, ordered, 0, std::numeric_limits<int>::max());
}

// Unlike FindPrefix, this respects case, and an empty prefix finds nothing instead of the first
// row.
int LookupModel::FindStoredPrefix(int column, const QString& prefix, bool ordered, int from, int upTo)
{
    if (column < 0 || column >= columnCount() || !query_->Active() || prefix.isEmpty())
        return -1;
    const int resultColumn = resultColumn_[static_cast<size_t>(column)];
    for (int row = std::max(from, 0); row < upTo; ++row) {
        if (!ReadUpTo(row, upTo))
            return -1;
        const QString stored = query_->ValueAt(row, resultColumn).toString();
        if (stored.startsWith(prefix))
            return row;
        // Looking for "S05", a stored "S04" lets the scan go on and "S10" ends it. This relies on
        // the rows being sorted the way QString compares, by character code; under another order a
        // match could lie beyond the stop.
        if (ordered && stored.left(prefix.size()) > prefix)
            return -1;
    }
    return kUndecided;
}

void LookupModel::SetMarked(int row, bool marked)
{
    if (marked)
        marks_.insert(row);
    else
        marks_.erase(row);
    // A row not announced yet keeps its mark without a signal, as the view has no cell for it.
    if (row < rows_)
        emit dataChanged(index(row, 0), index(row, 0), {Qt::CheckStateRole});
}

void LookupModel::MarkAll()
{
    // "All" is every row of the register, not only the rows read so far.
    FetchAll();
    std::vector<int> rows(static_cast<size_t>(rows_));
    for (int i = 0; i < rows_; ++i)
        rows[static_cast<size_t>(i)] = i;
    SetMarks(rows);
}

void LookupModel::SetMarks(const std::vector<int>& rows)
{
    // The set drops duplicates and sorts. Row numbers are not checked here; MarkedRows leaves out
    // those past the end.
    marks_ = std::set<int>(rows.begin(), rows.end());
    // One signal spans all announced rows, because rows that lost their mark need repainting too.
    if (rows_ > 0)
        emit dataChanged(index(0, 0), index(rows_ - 1, 0), {Qt::CheckStateRole});
}

std::vector<int> LookupModel::MarkedRows()
{
    std::vector<int> out;
    // The set runs in ascending order, which gives list order. EnsureRow may read on to reach a
    // mark: with marks 3 and 900 in a list of 500 rows, only 3 comes back.
    for (int row : marks_)
        if (EnsureRow(row))
            out.push_back(row);
    return out;
}

void LookupModel::Report(std::exception_ptr error) const
{
    // With no handler set, the failure is dropped silently.
    if (onFailure)
        onFailure(error);
}
