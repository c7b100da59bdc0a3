#include "inhouse/LookupList.h"
#include "toolkit/BusyCursor.h"
#include "data/Db.h"
#include "toolkit/Exceptions.h"
#include "toolkit/Forms.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <optional>
#include <set>

namespace {

// Rows read from the query each time the view reaches the end of what it has; a screenful
// is about twenty, so one page covers several screens without reading much ahead.
constexpr int kPageRows = 200;
// The incremental search reads larger pages: it visits every row on its way anyway.
constexpr int kSearchPageRows = 4096;
// Width in characters of a column whose field sets no display width and no size.
constexpr int kDefaultChars = 15;
// A field with a large size and no display width would make a column wider than a screen.
constexpr int kMaxDefaultChars = 40;

// Adapts the query to Qt's views. The model shows only the rows it has announced to the
// view (rows_); the query may have read more, for example during a search, and the next
// fetchMore announces them. Every text comes from the field, so a field's OnGetText decides
// what the user sees; because such a handler reads the query's current row (often another
// field of it), the model moves the query to the row before it asks for the text.
class LookupModel final : public QAbstractTableModel {
public:
    LookupModel(TADOIBQuery* query, bool checkable, QObject* parent)
        : QAbstractTableModel(parent), query_(query), checkable_(checkable)
    {
        for (TField* f : query->Fields()) {
            if (!f->Visible)
                continue;
            fields_.push_back(f);
            resultColumn_.push_back(query->ColumnOf(f));
        }
        if (query_->Active() && query_->FetchedRows() < kPageRows && query_->CanFetchMore())
            query_->FetchMore(kPageRows - query_->FetchedRows());
        rows_ = query_->Active() ? query_->FetchedRows() : 0;
    }

    // Called with every failure that happens while Qt asks for data: such a failure must not
    // cross the event loop, and painting would repeat it endlessly.
    std::function<void(std::exception_ptr)> onFailure;

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(fields_.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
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

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (role != Qt::CheckStateRole || !checkable_ || !index.isValid() || index.column() != 0)
            return false;
        SetMarked(index.row(), value.toInt() == Qt::Checked);
        return true;
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (checkable_ && index.column() == 0)
            f |= Qt::ItemIsUserCheckable;
        return f;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columnCount())
            return fields_[static_cast<size_t>(section)]->Label().ToQString();
        return QAbstractTableModel::headerData(section, orientation, role);
    }

    bool canFetchMore(const QModelIndex& parent) const override
    {
        return !parent.isValid() && query_->Active() && (rows_ < query_->FetchedRows() || query_->CanFetchMore());
    }

    void fetchMore(const QModelIndex& parent) override
    {
        if (parent.isValid())
            return;
        try {
            if (rows_ == query_->FetchedRows() && query_->CanFetchMore())
                query_->FetchMore(kPageRows);
        } catch (...) {
            // The query stops reading after a failure, so the view does not ask again.
            Report(std::current_exception());
        }
        AnnounceFetchedRows();
    }

    // Tells the view about every row the query has read and the view does not show yet.
    void AnnounceFetchedRows()
    {
        const int fetched = query_->Active() ? query_->FetchedRows() : 0;
        if (fetched <= rows_)
            return;
        beginInsertRows({}, rows_, fetched - 1);
        rows_ = fetched;
        endInsertRows();
    }

    // True when the list has this row, reading up to it when it has not been read yet.
    bool EnsureRow(int row)
    {
        if (row < 0 || !query_->Active())
            return false;
        if (row >= query_->FetchedRows() && query_->CanFetchMore())
            query_->FetchMore(row - query_->FetchedRows() + 1);
        AnnounceFetchedRows();
        return row < rows_;
    }

    void FetchAll()
    {
        while (query_->Active() && query_->CanFetchMore()) {
            const int before = query_->FetchedRows();
            query_->FetchMore(kSearchPageRows);
            if (query_->FetchedRows() == before)
                break;
        }
        AnnounceFetchedRows();
    }

    // The text the user sees in a cell. Moves the query to the row when the field has a
    // text handler, since the handler reads the current row.
    AnsiString CellText(int row, int column) const
    {
        if (column < 0 || column >= columnCount())
            return {};
        TField* field = fields_[static_cast<size_t>(column)];
        if (field->OnGetText) {
            if (!query_->MoveTo(row))
                return {};
            return field->DisplayText();
        }
        const QVariant v = query_->ValueAt(row, resultColumn_[static_cast<size_t>(column)]);
        return v.isNull() ? AnsiString() : AnsiString::FromQString(v.toString());
    }

    // The first row from `from` on whose text in the column starts with the prefix, ignoring
    // case; -1 when there is none. Reads further rows from the query as it goes, but does not
    // announce them: the caller does that once, after the search.
    int FindPrefix(int column, const QString& prefix, int from)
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
        for (int row = std::max(from, 0);; ++row) {
            if (row >= query_->FetchedRows()) {
                if (!query_->CanFetchMore())
                    return -1;
                query_->FetchMore(kSearchPageRows);
                if (row >= query_->FetchedRows())
                    return -1;
            }
            if (matches(row))
                return row;
        }
    }

    const std::vector<TField*>& Fields() const { return fields_; }

    bool IsMarked(int row) const { return marks_.count(row) > 0; }
    void SetMarked(int row, bool marked)
    {
        if (marked)
            marks_.insert(row);
        else
            marks_.erase(row);
        if (row < rows_)
            emit dataChanged(index(row, 0), index(row, 0), {Qt::CheckStateRole});
    }
    void ToggleMark(int row) { SetMarked(row, !IsMarked(row)); }
    void SetMarks(const std::vector<int>& rows)
    {
        marks_ = std::set<int>(rows.begin(), rows.end());
        if (rows_ > 0)
            emit dataChanged(index(0, 0), index(rows_ - 1, 0), {Qt::CheckStateRole});
    }
    // The marked rows that the list has, in list order. A mark beyond the end (a row number
    // handed in from an older list) is dropped.
    std::vector<int> MarkedRows()
    {
        std::vector<int> out;
        for (int row : marks_)
            if (EnsureRow(row))
                out.push_back(row);
        return out;
    }

private:
    void Report(std::exception_ptr error) const
    {
        if (onFailure)
            onFailure(error);
    }

    TADOIBQuery* query_;
    bool checkable_;
    std::vector<TField*> fields_;
    std::vector<int> resultColumn_;
    int rows_ = 0;
    std::set<int> marks_;
};

class LookupDialog;
// The lists open now, innermost last.
std::vector<LookupDialog*> openLists;

// The dialog of both kinds of list. In the selection list the first column carries the
// check marks and Space toggles them; everything else is common.
class LookupDialog final : public QDialog, public OpenList {
public:
    enum class Mode { Single, Multiple };

    LookupDialog(TADOIBQuery* query, const AnsiString& title, Mode mode, QWidget* parent)
        : QDialog(parent), title_(title), mode_(mode)
    {
        setObjectName(QStringLiteral("kwzLookupList"));
        setWindowTitle(title.ToQString());
        setFont(TForm::FormFont());
        setModal(true);

        search_ = new QLineEdit(this);
        search_->setObjectName(QStringLiteral("kwzLookupSearch"));
        search_->setClearButtonEnabled(true);

        grid_ = new QTableView(this);
        grid_->setObjectName(QStringLiteral("kwzLookupGrid"));
        model_ = new LookupModel(query, mode == Mode::Multiple, this);
        model_->onFailure = [this](std::exception_ptr e) { ReportFailure(e); };
        grid_->setModel(model_);
        grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
        grid_->setSelectionMode(QAbstractItemView::SingleSelection);
        grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid_->setTabKeyNavigation(false);
        grid_->setWordWrap(false);
        grid_->setAlternatingRowColors(true);
        grid_->setCornerButtonEnabled(false);
        grid_->verticalHeader()->hide();
        grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 6);
        grid_->horizontalHeader()->setSectionsClickable(true);
        grid_->horizontalHeader()->setHighlightSections(false);
        grid_->horizontalHeader()->setStretchLastSection(true);

        auto* buttons = new QDialogButtonBox(this);
        ok_ = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
        ok_->setObjectName(QStringLiteral("kwzLookupOk"));
        QPushButton* cancel = buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
        cancel->setObjectName(QStringLiteral("kwzLookupCancel"));
        connect(buttons, &QDialogButtonBox::accepted, this, [this] { Confirm(); });
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

        auto* layout = new QVBoxLayout(this);
        layout->addWidget(search_);
        layout->addWidget(grid_, 1);
        layout->addWidget(buttons);

        connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this](const QModelIndex& current, const QModelIndex&) { CurrentChanged(current); });
        connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
            SetCurrent(CurrentRow(), section);
            grid_->setFocus();
        });
        connect(grid_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
            if (!index.isValid())
                return;
            if (mode_ == Mode::Single)
                Confirm();
            else
                model_->ToggleMark(index.row());
        });
        connect(search_, &QLineEdit::textEdited, this, [this](const QString& text) {
            const bool longer = text.size() > searchText_.size() && text.startsWith(searchText_);
            Search(text, longer);
        });
        grid_->installEventFilter(this);
        search_->installEventFilter(this);

        SizeColumns();
        UpdateSearchHint();
        if (model_->rowCount() > 0)
            SetCurrent(0, 0);
        UpdateOk();
        grid_->setFocus();
        openLists.push_back(this);
    }

    ~LookupDialog() override
    {
        openLists.erase(std::remove(openLists.begin(), openLists.end(), this), openLists.end());
    }

    LookupModel* Model() const { return model_; }
    int CurrentRow() const
    {
        const QModelIndex current = grid_->currentIndex();
        return current.isValid() ? current.row() : -1;
    }

    // OpenList
    AnsiString Title() const override { return title_; }
    int RowCount() override
    {
        BusyCursor busy;
        model_->FetchAll();
        return model_->rowCount();
    }
    std::vector<AnsiString> Headings() const override
    {
        std::vector<AnsiString> out;
        for (TField* f : model_->Fields())
            out.push_back(f->Label());
        return out;
    }
    AnsiString Cell(int row, int column) override
    {
        if (!model_->EnsureRow(row))
            return {};
        return model_->CellText(row, column);
    }
    void Pick(const std::vector<int>& rows) override
    {
        if (mode_ == Mode::Single && rows.size() != 1)
            throw Exception("Escolha exatamente uma linha da lista.");
        for (int row : rows)
            if (!model_->EnsureRow(row))
                throw Exception(
                    AnsiString::FromQString(QStringLiteral("A lista n\u00e3o tem a linha %1.").arg(row + 1)));
        if (mode_ == Mode::Multiple)
            model_->SetMarks(rows);
        if (!rows.empty())
            SetCurrent(rows.front(), currentColumn_);
        Confirm();
    }
    void Cancel() override { reject(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && (watched == grid_ || watched == search_))
            return KeyPressed(watched == grid_, static_cast<QKeyEvent*>(event));
        return QDialog::eventFilter(watched, event);
    }

private:
    // Keys common to the grid and the search line: the line keeps its editing keys (Left,
    // Right, Backspace, typing); moving through the list works from both.
    bool KeyPressed(bool inGrid, QKeyEvent* key)
    {
        try {
            return HandleKey(inGrid, key);
        } catch (...) {
            ReportFailure(std::current_exception());
            return true;
        }
    }

    bool HandleKey(bool inGrid, QKeyEvent* key)
    {
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: Confirm(); return true;
        case Qt::Key_Escape: reject(); return true;
        case Qt::Key_Home: SetCurrent(0, currentColumn_); return true;
        case Qt::Key_End: {
            BusyCursor busy;
            model_->FetchAll();
            if (model_->rowCount() > 0)
                SetCurrent(model_->rowCount() - 1, currentColumn_);
            return true;
        }
        case Qt::Key_Down:
        case Qt::Key_PageDown:
            // The view reads more rows only once the last one is on screen; reading them
            // before the move lets Down and PageDown walk past the end of the first page.
            if (CurrentRow() + PageRows() >= model_->rowCount() && model_->canFetchMore({}))
                model_->fetchMore({});
            [[fallthrough]];
        case Qt::Key_Up:
        case Qt::Key_PageUp:
            if (!inGrid) {
                QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text());
                QCoreApplication::sendEvent(grid_, &copy);
                return true;
            }
            return false;
        case Qt::Key_Space:
            if (inGrid && mode_ == Mode::Multiple && mods == Qt::NoModifier) {
                if (CurrentRow() >= 0)
                    model_->ToggleMark(CurrentRow());
                return true;
            }
            break;
        case Qt::Key_Backspace:
            if (inGrid) {
                if (!searchText_.isEmpty())
                    Search(searchText_.left(searchText_.size() - 1), false);
                return true;
            }
            return false;
        default: break;
        }
        if (!inGrid)
            return false;
        // Printable characters typed in the grid go to the search.
        const QString text = key->text();
        if (text.isEmpty() || (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            return false;
        if (!std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); }))
            return false;
        Search(searchText_ + text, true);
        return true;
    }

    // Moves to the first row whose text in the current column starts with the text. A
    // longer text can only match at or after the row that the shorter one found, and not at
    // all when the shorter one found nothing, which keeps typing fast on a long list.
    void Search(const QString& text, bool longer)
    {
        const bool hadMatch = searchMatched_;
        const int fromRow = longer && matchRow_ >= 0 ? matchRow_ : 0;
        searchText_ = text;
        if (search_->text() != text)
            search_->setText(text);
        if (text.isEmpty()) {
            matchRow_ = -1;
            searchMatched_ = true;
            return;
        }
        if (longer && !hadMatch) {
            QApplication::beep();
            return;
        }
        // Typed characters outside code page 1252 become "?", as everywhere in the screen.
        const QString prefix = AnsiString::FromQString(text).ToQString();
        int row = -1;
        {
            std::optional<BusyCursor> busy;
            if (model_->canFetchMore({}))
                busy.emplace();
            row = model_->FindPrefix(currentColumn_, prefix, fromRow);
            model_->AnnounceFetchedRows();
        }
        searchMatched_ = row >= 0;
        if (row < 0) {
            matchRow_ = -1;
            QApplication::beep();
            return;
        }
        matchRow_ = row;
        SetCurrent(row, currentColumn_);
    }

    void ResetSearch()
    {
        searchText_.clear();
        search_->clear();
        matchRow_ = -1;
        searchMatched_ = true;
    }

    void SetCurrent(int row, int column)
    {
        if (row < 0 || column < 0 || column >= model_->columnCount())
            return;
        const QModelIndex index = model_->index(row, column);
        if (!index.isValid())
            return;
        grid_->setCurrentIndex(index);
        grid_->scrollTo(index);
    }

    void CurrentChanged(const QModelIndex& current)
    {
        if (current.isValid() && current.column() != currentColumn_) {
            // The search belongs to one column; in another it starts afresh.
            currentColumn_ = current.column();
            ResetSearch();
            UpdateSearchHint();
        }
        UpdateOk();
    }

    void Confirm()
    {
        if (mode_ == Mode::Single && CurrentRow() < 0)
            return;
        accept();
    }

    void UpdateOk() { ok_->setEnabled(mode_ == Mode::Multiple || CurrentRow() >= 0); }

    void UpdateSearchHint()
    {
        const auto& fields = model_->Fields();
        if (currentColumn_ < static_cast<int>(fields.size()))
            search_->setPlaceholderText(QStringLiteral("Pesquisar em %1")
                                            .arg(fields[static_cast<size_t>(currentColumn_)]->Label().ToQString()));
    }

    int PageRows() const
    {
        return std::max(1, grid_->viewport()->height() / std::max(1, grid_->verticalHeader()->defaultSectionSize()));
    }

    // Column widths follow the fields' display widths in characters of the list's font;
    // the dialog is as wide as its columns, within the screen.
    void SizeColumns()
    {
        const QFontMetrics cells = grid_->fontMetrics();
        const QFontMetrics heads = grid_->horizontalHeader()->fontMetrics();
        const int padding =
            2 * cells.averageCharWidth() + 2 * grid_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin);
        int total = 0;
        const auto& fields = model_->Fields();
        for (size_t i = 0; i < fields.size(); ++i) {
            const TField* f = fields[i];
            int chars = f->DisplayWidth;
            if (chars <= 0)
                chars = f->Size > 0 ? std::min(f->Size, kMaxDefaultChars) : kDefaultChars;
            // Codes and numbers are digits, wider than the average character of most fonts.
            const int charWidth = std::max(cells.averageCharWidth(), cells.horizontalAdvance(QLatin1Char('0')));
            int width = std::max(chars * charWidth, heads.horizontalAdvance(f->Label().ToQString())) + padding;
            if (i == 0 && mode_ == Mode::Multiple)
                width += grid_->style()->pixelMetric(QStyle::PM_IndicatorWidth) + cells.averageCharWidth();
            grid_->setColumnWidth(static_cast<int>(i), width);
            total += width;
        }
        const int chrome = grid_->verticalScrollBar()->sizeHint().width() + 2 * grid_->frameWidth() + 24;
        int width = std::max(total + chrome, 360);
        int height = 18 * grid_->verticalHeader()->defaultSectionSize() + 140;
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            width = std::min(width, area.width() * 9 / 10);
            height = std::min(height, area.height() * 8 / 10);
        }
        resize(width, height);
    }

    // A failure while the list shows itself (a text handler that raises, a lost connection)
    // is shown once, after the event that met it: painting would otherwise repeat it, and no
    // exception may cross Qt's event loop.
    void ReportFailure(std::exception_ptr error)
    {
        if (failureShown_)
            return;
        failureShown_ = true;
        // The application outlives the list, so a list closed meanwhile still shows it.
        QTimer::singleShot(0, qApp, [error] {
            if (Application) {
                Application->HandleException(error);
                return;
            }
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                qWarning("lookup list: %s", e.what());
            } catch (...) {
                qWarning("lookup list: unknown failure");
            }
        });
    }

    AnsiString title_;
    Mode mode_;
    QLineEdit* search_ = nullptr;
    QTableView* grid_ = nullptr;
    LookupModel* model_ = nullptr;
    QPushButton* ok_ = nullptr;
    int currentColumn_ = 0;
    QString searchText_;
    int matchRow_ = -1;
    bool searchMatched_ = true;
    bool failureShown_ = false;
};

TADOIBQuery* QueryOf(TDataSource* source)
{
    if (!source || !source->DataSet)
        throw Exception(AnsiString::FromQString(QStringLiteral("A lista de pesquisa n\u00e3o tem origem de dados.")));
    return source->DataSet;
}

}  // namespace

OpenList* OpenList::Current()
{
    for (auto it = openLists.rbegin(); it != openLists.rend(); ++it)
        if ((*it)->isVisible())
            return *it;
    return nullptr;
}

std::optional<int> ShowLookupList(TDataSource* source, const AnsiString& title)
{
    TADOIBQuery* query = QueryOf(source);
    const int before = query->RecNo();
    LookupDialog dialog(query, title, LookupDialog::Mode::Single, QApplication::activeWindow());
    const bool accepted = ExecModal(dialog) == QDialog::Accepted;
    const int row = dialog.CurrentRow();
    // The caller's after-lookup handler reads the chosen row from the query; after a cancel
    // the query goes back to where it stood, since painting moved it.
    if (accepted && row >= 0 && query->MoveTo(row))
        return row;
    if (before >= 0)
        query->MoveTo(before);
    return std::nullopt;
}

std::optional<std::vector<int>> ShowSelectionList(TDataSource* source, const AnsiString& title,
                                                  const std::vector<int>& marked)
{
    TADOIBQuery* query = QueryOf(source);
    const int before = query->RecNo();
    LookupDialog dialog(query, title, LookupDialog::Mode::Multiple, QApplication::activeWindow());
    dialog.Model()->SetMarks(marked);
    const bool accepted = ExecModal(dialog) == QDialog::Accepted;
    std::optional<std::vector<int>> result;
    if (accepted)
        result = dialog.Model()->MarkedRows();
    if (before >= 0)
        query->MoveTo(before);
    return result;
}
