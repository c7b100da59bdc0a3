#include "inhouse/LookupDialog.h"
#include "inhouse/LookupGrid.h"
#include "data/BackgroundSearch.h"
#include "data/DataModule.h"
#include "toolkit/BusyCursor.h"
#include "toolkit/Exceptions.h"
#include "toolkit/Forms.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <utility>

namespace {

// Width in characters of a column whose field sets no display width and no size.
constexpr int kDefaultChars = 15;
// A field with a large size and no display width would make a column wider than a screen.
constexpr int kMaxDefaultChars = 40;

// The lists open now, innermost last.
std::vector<LookupDialog*> openLists;

// The column each list searched last, by the list's title, for the next time it opens.
std::map<QString, int> searchColumns;

// The search runs this long after the last key, so that typing a word costs one search.
constexpr int kSearchDelayMs = 180;

// Rows read on at a time off the window's thread: each reading runs the statement again,
// which an order by a column without an index makes a sort of the whole register.
constexpr int kReadOnRows = 1000;

// A reading on the window's thread (End, the field's code looked for) goes in slices of about
// this long, the event loop turning in between: well under what a clerk notices as a stall.
constexpr qint64 kSliceMs = 10;
// Rows read between two looks at the clock: a few hundred microseconds on every engine.
constexpr int kSliceStepRows = 256;
// End on a list read on by its statement: the statement reads every row after those held,
// handed to the window this many at a time (a few milliseconds to take in).
constexpr int kStreamChunkRows = 2048;
constexpr int kAllRows = 1000000000;

}  // namespace

// Walks from the newest list to the oldest and skips hidden ones, so with two lists nested the
// inner one answers. Null when no list is visible.
OpenList* OpenList::Current()
{
    for (auto it = openLists.rbegin(); it != openLists.rend(); ++it)
        if ((*it)->isVisible())
            return *it;
    return nullptr;
}

LookupDialog::LookupDialog(TADOIBQuery* query, const AnsiString& title, Mode mode, QWidget* parent)
    : QDialog(parent), title_(title), mode_(mode)
{
    setObjectName(QStringLiteral("kwzLookupList"));
    setWindowTitle(title.ToQString());
    setFont(TForm::FormFont());
    setModal(true);

    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("kwzLookupSearch"));
    search_->setClearButtonEnabled(true);

    nothing_ = new QLabel(QStringLiteral("Nenhum registro encontrado."), this);
    nothing_->setObjectName(QStringLiteral("kwzLookupNothing"));
    nothing_->setStyleSheet(QStringLiteral("color: #a00000;"));
    nothing_->hide();
    searching_ = new QLabel(QStringLiteral("Pesquisando..."), this);
    searching_->setObjectName(QStringLiteral("kwzLookupSearching"));
    searching_->hide();
    searchDelay_ = new QTimer(this);
    searchDelay_->setSingleShot(true);
    searchDelay_->setInterval(kSearchDelayMs);
    connect(searchDelay_, &QTimer::timeout, this, [this] { ApplyView(true); });
    slices_ = new QTimer(this);
    slices_->setInterval(0);
    connect(slices_, &QTimer::timeout, this, [this] { ReadSlice(); });

    // A list opens with the whole register, in the order it was left in. A search left on the
    // query by the last choice goes: the whole list is read off the window's thread (an order
    // that no index serves sorts the register), its rows shown meanwhile.
    const bool searchLeft = mode_ == Mode::Single && !query->ListView().searchColumn.empty();

    grid_ = new LookupGrid(this);
    grid_->setObjectName(QStringLiteral("kwzLookupGrid"));
    model_ = new LookupModel(query, mode == Mode::Multiple, this);
    model_->onFailure = [this](std::exception_ptr e) { ReportFailure(e); };
    if (mode_ == Mode::Single)
        model_->readOnElsewhere = [this] { ReadOn(); };
    grid_->setModel(model_);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setTabKeyNavigation(false);
    grid_->setWordWrap(false);
    grid_->setAlternatingRowColors(true);
    grid_->setCornerButtonEnabled(false);
    grid_->horizontalHeader()->setSectionsClickable(true);
    grid_->horizontalHeader()->setHighlightSections(false);
    grid_->horizontalHeader()->setStretchLastSection(true);

    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok_->setObjectName(QStringLiteral("kwzLookupOk"));
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("kwzLookupCancel"));
    if (mode == Mode::Multiple) {
        QPushButton* all = buttons->addButton(QStringLiteral("&Marcar todos"), QDialogButtonBox::ActionRole);
        all->setObjectName(QStringLiteral("kwzLookupMarkAll"));
        connect(all, &QPushButton::clicked, this, [this] { model_->MarkAll(); });
        QPushButton* none = buttons->addButton(QStringLiteral("&Desmarcar todos"), QDialogButtonBox::ActionRole);
        none->setObjectName(QStringLiteral("kwzLookupMarkNone"));
        connect(none, &QPushButton::clicked, this, [this] { model_->UnmarkAll(); });
    }
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { Confirm(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(search_);
    layout->addWidget(nothing_);
    layout->addWidget(searching_);
    layout->addWidget(grid_, 1);
    layout->addWidget(buttons);

    connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) { CurrentChanged(current); });
    connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (mode_ == Mode::Single)
            SortBy(section);
        else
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
        if (mode_ == Mode::Single) {
            searchText_ = text;
            ScheduleView();
            return;
        }
        const bool longer = text.size() > searchText_.size() && text.startsWith(searchText_);
        Search(text, longer);
    });
    grid_->installEventFilter(this);
    grid_->viewport()->installEventFilter(this);
    search_->installEventFilter(this);

    SizeColumns();
    const auto remembered = searchColumns.find(title_.ToQString());
    if (remembered != searchColumns.end() && remembered->second < model_->columnCount())
        currentColumn_ = remembered->second;
    if (mode_ == Mode::Single) {
        const std::string order = query->ListView().orderColumn;
        for (int c = 0; c < model_->columnCount(); ++c)
            if (!order.empty() && ColumnName(c) == order)
                sortColumn_ = c;
        descending_ = query->ListView().descending;
        grid_->horizontalHeader()->setSortIndicatorShown(sortColumn_ >= 0);
        if (sortColumn_ >= 0)
            grid_->horizontalHeader()->setSortIndicator(sortColumn_,
                                                        descending_ ? Qt::DescendingOrder : Qt::AscendingOrder);
    }
    UpdateSearchHint();
    // No scrolling yet: the grid has no size before the dialog shows, and scrolling to a
    // column then would leave the list scrolled off to one side.
    if (model_->rowCount() > 0)
        grid_->setCurrentIndex(model_->index(0, currentColumn_));
    UpdateOk();
    grid_->setFocus();
    openLists.push_back(this);
    if (searchLeft)
        ApplyView(true, false);
}

LookupDialog::~LookupDialog()
{
    // The search goes first, while the model and labels that its callbacks reach through this
    // still exist.
    background_.reset();
    openLists.erase(std::remove(openLists.begin(), openLists.end(), this), openLists.end());
}

int LookupDialog::CurrentRow() const
{
    const QModelIndex current = grid_->currentIndex();
    return current.isValid() ? current.row() : -1;
}

// The pending search runs first, so the count is of the rows as searched, and reading to the end
// makes it the full count rather than that of the pages read so far.
int LookupDialog::RowCount()
{
    FlushView();
    BusyCursor busy;
    model_->FetchAll();
    return model_->rowCount();
}

std::vector<AnsiString> LookupDialog::Headings() const
{
    std::vector<AnsiString> out;
    for (TField* f : model_->Fields())
        out.push_back(f->Label());
    return out;
}

// Reads as far as the row asked for. A row past the end gives empty text here, a column outside
// the list gives it in CellText.
AnsiString LookupDialog::Cell(int row, int column)
{
    FlushView();
    if (!model_->EnsureRow(row))
        return {};
    return model_->CellText(row, column);
}

// Every row is checked before a mark changes, so a missing row raises with the old marks intact.
// An empty vector is refused in single mode; in multiple mode it clears the marks and confirms.
void LookupDialog::Pick(const std::vector<int>& rows)
{
    FlushView();
    if (mode_ == Mode::Single && rows.size() != 1)
        throw Exception("Escolha exatamente uma linha da lista.");
    for (int row : rows)
        if (!model_->EnsureRow(row))
            throw Exception(AnsiString::FromQString(QStringLiteral("A lista n\u00e3o tem a linha %1.").arg(row + 1)));
    if (mode_ == Mode::Multiple)
        model_->SetMarks(rows);
    // In single mode this is the choice itself, since the caller reads CurrentRow after the dialog
    // closes.
    if (!rows.empty())
        SetCurrent(rows.front(), currentColumn_);
    Confirm();
}

bool LookupDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && (watched == grid_ || watched == search_))
        return KeyPressed(watched == grid_, static_cast<QKeyEvent*>(event));
    // A click on a row puts the cursor where the clerk wants it: the reading for End is over.
    if (event->type() == QEvent::MouseButtonPress && watched == grid_->viewport() && Reading())
        StopReading();
    return QDialog::eventFilter(watched, event);
}

void LookupDialog::done(int result)
{
    StopReading();
    QDialog::done(result);
}

bool LookupDialog::Reading() const
{
    return slices_->isActive() || streaming_ || !heldKeys_.empty();
}

void LookupDialog::ReadInSlices(std::function<bool()> step, std::function<void()> finished, const QString& busyText)
{
    // The keys held behind this reading's key stay held behind it.
    StopSlices();
    sliceStep_ = std::move(step);
    sliceFinished_ = std::move(finished);
    model_->HoldRows(true);
    // The first slice at once: a short list is read to its end before the key returns.
    ReadSlice();
    if (sliceStep_) {
        SetBusy(true, busyText);
        slices_->start();
    }
}

void LookupDialog::ReadSlice()
{
    if (!sliceStep_) {
        slices_->stop();
        return;
    }
    QElapsedTimer clock;
    clock.start();
    bool over = false;
    try {
        do
            over = sliceStep_();
        while (!over && clock.elapsed() < kSliceMs);
    } catch (...) {
        // The query reads no further after a failure; the rows read so far stay.
        over = true;
        ReportFailure(std::current_exception());
    }
    // The rows read are shown once the reading is over, in one go: a view told of them slice
    // by slice keeps a little for every row in its header.
    if (!over)
        return;
    model_->HoldRows(false);
    model_->AnnounceFetchedRows();
    slices_->stop();
    sliceStep_ = nullptr;
    const std::function<void()> finished = std::move(sliceFinished_);
    sliceFinished_ = nullptr;
    if (!ViewPending())
        SetBusy(false);
    if (finished)
        finished();
    ShowView();
}

void LookupDialog::StopReading()
{
    heldKeys_.clear();
    StopSlices();
}

void LookupDialog::StopSlices()
{
    if (streaming_) {
        if (background_)
            background_->Cancel();
        EndStream(false);
        return;
    }
    if (!sliceStep_ && !slices_->isActive())
        return;
    slices_->stop();
    sliceStep_ = nullptr;
    sliceFinished_ = nullptr;
    model_->HoldRows(false);
    model_->AnnounceFetchedRows();
    if (!ViewPending())
        SetBusy(false);
}

void LookupDialog::ReadToEnd()
{
    TADOIBQuery* query = model_->Query();
    // The list's own order is one its statement was written for, which the engine reads on in
    // its index from where the page ended; an order chosen by a heading or a search the engine
    // may have to sort or read through again before the first row.
    const TListView& view = query->ListView();
    if (query->ReadsOnByStatement() && query->Module() && (!view.orderColumn.empty() || !view.searchColumn.empty())) {
        ReadToEndElsewhere();
        return;
    }
    ReadInSlices(
        [query] {
            if (!query->Active() || !query->CanFetchMore())
                return true;
            const int before = query->FetchedRows();
            // Toward the end: the engine may read on between the slices (PostgreSQL streams
            // the rest, letting go of the connection for any other statement meanwhile).
            query->FetchTowardEnd(kSliceStepRows);
            return query->FetchedRows() == before || !query->CanFetchMore();
        },
        [this] {
            if (model_->rowCount() > 0)
                SetCurrent(model_->rowCount() - 1, currentColumn_);
        });
}

void LookupDialog::ReadToEndElsewhere()
{
    TADOIBQuery* query = model_->Query();
    const TListView view = query->ListView();
    TPageStatement rest;
    try {
        rest = query->NextPageStatement(kAllRows);
    } catch (...) {
        ReportFailure(std::current_exception());
        return;
    }
    StopSlices();
    if (!background_)
        background_ = std::make_unique<BackgroundSearch>();
    streaming_ = true;
    model_->HoldRows(true);
    SetBusy(true, QStringLiteral("Carregando..."));
    background_->StartStream(
        query->Module()->ConnectionForOwnReading(), rest, kStreamChunkRows, this,
        [this, view](TFirstPage chunk) { TakeStreamed(view, std::move(chunk), false); },
        [this, view](TFirstPage last) { TakeStreamed(view, std::move(last), true); },
        [this](const QString& message) {
            EndStream(true);
            ReportFailure(std::make_exception_ptr(EDatabaseError(AnsiString::FromQString(message))));
        });
}

void LookupDialog::TakeStreamed(const TListView& view, TFirstPage rows, bool last)
{
    if (!streaming_)
        return;
    TADOIBQuery* query = model_->Query();
    bool taken = false;
    try {
        taken = query->AppendPage(view, query->FetchedRows(), std::move(rows));
    } catch (...) {
        // The rows moved under the list: it reads no further, the rows read stay.
        ReportFailure(std::current_exception());
    }
    if (taken && !last)
        return;
    if (!last && background_)
        background_->Cancel();
    EndStream(true);
}

void LookupDialog::EndStream(bool toLast)
{
    if (!streaming_)
        return;
    streaming_ = false;
    model_->HoldRows(false);
    model_->AnnounceFetchedRows();
    if (!ViewPending())
        SetBusy(false);
    if (toLast && model_->rowCount() > 0)
        SetCurrent(model_->rowCount() - 1, currentColumn_);
    ShowView();
}

bool LookupDialog::KeyWhileReading(bool inGrid, QKeyEvent* key, bool typing)
{
    if (actingOnHeldKeys_ || !Reading())
        return false;
    switch (key->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr: return false;
    // Escape closes the list at once, as it does while a search is read; Home wants the top,
    // which is there already; typing, Backspace and F3 ask for another list.
    case Qt::Key_Escape:
    case Qt::Key_Home:
    case Qt::Key_Backspace:
    case Qt::Key_F3: StopReading(); return false;
    default: break;
    }
    if (typing) {
        StopReading();
        return false;
    }
    heldKeys_.push_back({inGrid, key->key(), key->modifiers(), key->text()});
    return true;
}

void LookupDialog::ActOnHeldKeys()
{
    while (!heldKeys_.empty() && !slices_->isActive() && !ViewPending() && isVisible()) {
        const HeldKey held = heldKeys_.front();
        heldKeys_.pop_front();
        QKeyEvent press(QEvent::KeyPress, held.key, held.modifiers, held.text);
        actingOnHeldKeys_ = true;
        QCoreApplication::sendEvent(held.inGrid ? static_cast<QWidget*>(grid_) : search_, &press);
        actingOnHeldKeys_ = false;
    }
}

// A failed key is reported and counts as handled, so the widget does not act on it as well.
bool LookupDialog::KeyPressed(bool inGrid, QKeyEvent* key)
{
    try {
        return HandleKey(inGrid, key);
    } catch (...) {
        ReportFailure(std::current_exception());
        return true;
    }
}

bool LookupDialog::HandleKey(bool inGrid, QKeyEvent* key)
{
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    const bool typing = !key->text().isEmpty() && key->text().at(0).isPrint() && key->key() != Qt::Key_Space;
    if (KeyWhileReading(inGrid, key, typing))
        return true;
    if (mode_ == Mode::Single && !typing && SettleViewFor(inGrid, key))
        return true;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: Confirm(); return true;
    case Qt::Key_Escape: reject(); return true;
    case Qt::Key_F3:
        // The key named in the hint line: the list ordered by the column searched.
        if (mode_ == Mode::Single && mods == Qt::NoModifier) {
            SortBy(currentColumn_);
            return true;
        }
        break;
    case Qt::Key_Home: SetCurrent(0, currentColumn_); return true;
    case Qt::Key_End: ReadToEnd(); return true;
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
            if (!searchText_.isEmpty()) {
                if (mode_ == Mode::Single) {
                    searchText_.chop(1);
                    search_->setText(searchText_);
                    ScheduleView();
                } else {
                    Search(searchText_.left(searchText_.size() - 1), false);
                }
            }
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
    if (mode_ == Mode::Single) {
        searchText_ += text;
        search_->setText(searchText_);
        ScheduleView();
        return true;
    }
    Search(searchText_ + text, true);
    return true;
}

void LookupDialog::ScheduleView()
{
    // A search typed replaces the list the field's code was to be looked for in.
    startText_.clear();
    // The rows being read belong to the list that the new one replaces.
    StopSlices();
    // The search under way is for a text no longer typed: the engine stops it now.
    if (background_ && background_->Pending())
        background_->Cancel();
    searchDelay_->start();
}

bool LookupDialog::ViewPending() const
{
    return searchDelay_->isActive() || (background_ && background_->Pending());
}

void LookupDialog::FlushView()
{
    if (ViewPending())
        ApplyView();
}

bool LookupDialog::KeepsRowsShown(const TListView& wanted) const
{
    const TListView& shown = model_->Query()->ListView();
    return wanted.searchColumn.empty() ||
           (wanted.searchColumn == shown.searchColumn && wanted.searchText == shown.searchText);
}

bool LookupDialog::SettleViewFor(bool inGrid, QKeyEvent* event)
{
    static const std::set<int> acting = {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Home,     Qt::Key_End,
                                         Qt::Key_Up,     Qt::Key_Down,  Qt::Key_PageUp, Qt::Key_PageDown};
    const int key = event->key();
    if (!acting.count(key) || !ViewPending())
        return false;
    // End wants the last row of the list asked for: it waits for that list, read off the
    // window's thread, and acts once it is there (with the keys pressed after it).
    if (key == Qt::Key_End) {
        if (searchDelay_->isActive())
            ApplyView(true);
        if (!ViewPending())
            return false;
        heldKeys_.push_back({inGrid, key, event->modifiers(), event->text()});
        return true;
    }
    // A search asked for may leave out every row shown: the key waits for that list.
    if (!KeepsRowsShown(WantedView())) {
        FlushView();
        return false;
    }
    // An order or the whole list again holds every row shown, which the key acts on while
    // the new list is read. Enter chooses the row under the cursor: the reading is not wanted.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        searchDelay_->stop();
        if (background_)
            background_->Cancel();
        SetBusy(false);
        Confirm();
        return true;
    }
    if (searchDelay_->isActive())
        ApplyView(true);
    return false;
}

std::string LookupDialog::ColumnName(int column) const
{
    const auto& fields = model_->Fields();
    if (column < 0 || column >= static_cast<int>(fields.size()))
        return {};
    return std::string(fields[static_cast<size_t>(column)]->FieldName.Bytes());
}

// With no text the search column stays empty too, which is how deleting the last character brings
// the whole list back.
TListView LookupDialog::WantedView() const
{
    TListView view;
    if (!searchText_.isEmpty()) {
        view.searchColumn = ColumnName(currentColumn_);
        view.searchText = searchText_;
    }
    if (sortColumn_ >= 0) {
        view.orderColumn = ColumnName(sortColumn_);
        view.descending = descending_;
    }
    return view;
}

void LookupDialog::ApplyView(bool inBackground, bool keepCurrent)
{
    StopSlices();
    searchDelay_->stop();
    if (background_)
        background_->Cancel();
    TADOIBQuery* query = model_->Query();
    const TListView view = WantedView();
    if (view == query->ListView() && query->Active()) {
        SetBusy(false);
        ShowView();
        return;
    }
    // When the list asked for holds every row shown (another order, a search taken away),
    // the row under the cursor is looked for in its first page, and stays current if there.
    const bool keepRow = keepCurrent && KeepsRowsShown(view);
    std::vector<QVariant> kept;
    try {
        if (TDtmDBGeral* module = query->Module(); inBackground && module) {
            const TPageStatement page = query->FirstPageStatement(view);
            if (!background_)
                background_ = std::make_unique<BackgroundSearch>();
            SetBusy(true, BusyText(view));
            background_->Start(
                module->ConnectionForOwnReading(), page, this,
                [this, view, keepRow](TFirstPage first) {
                    SetBusy(false);
                    const std::vector<QVariant> row = keepRow ? model_->RowValues(CurrentRow()) : std::vector<QVariant>();
                    try {
                        model_->Query()->OpenOnFirstPage(view, std::move(first));
                    } catch (...) {
                        ReportFailure(std::current_exception());
                    }
                    ShowOpened(row);
                },
                [this](const QString& message) {
                    SetBusy(false);
                    ReportFailure(std::make_exception_ptr(EDatabaseError(AnsiString::FromQString(message))));
                    ShowView();
                });
            return;
        }
        if (keepRow)
            kept = model_->RowValues(CurrentRow());
        const BusyCursor busy;
        query->SetListView(view);
        query->Open();
    } catch (...) {
        ReportFailure(std::current_exception());
    }
    SetBusy(false);
    ShowOpened(kept);
}

void LookupDialog::ShowOpened(const std::vector<QVariant>& kept)
{
    model_->Reload();
    int row = model_->FindRowValues(kept);
    if (row < 0 && model_->rowCount() > 0)
        row = 0;
    SetCurrent(row, currentColumn_);
    ShowView();
    // The field's code, looked for once the whole list is there.
    if (!startText_.isEmpty() && WantedView().searchColumn.empty())
        StartAt(std::exchange(startText_, QString()));
}

void LookupDialog::ReadOn()
{
    // A new list to come replaces these rows; a reading on under way brings the next ones.
    TADOIBQuery* query = model_->Query();
    TDtmDBGeral* module = query->Module();
    if (ViewPending() || !module)
        return;
    const TListView view = query->ListView();
    const int from = query->FetchedRows();
    TPageStatement page;
    try {
        page = query->NextPageStatement(kReadOnRows);
    } catch (...) {
        ReportFailure(std::current_exception());
        return;
    }
    if (!background_)
        background_ = std::make_unique<BackgroundSearch>();
    SetBusy(true, QStringLiteral("Carregando..."));
    background_->Start(
        module->ConnectionForOwnReading(), page, this,
        [this, view, from](TFirstPage rows) {
            SetBusy(false);
            try {
                if (model_->Query()->AppendPage(view, from, std::move(rows)))
                    model_->AnnounceFetchedRows();
            } catch (...) {
                ReportFailure(std::current_exception());
            }
            ShowView();
        },
        [this](const QString& message) {
            SetBusy(false);
            ReportFailure(std::make_exception_ptr(EDatabaseError(AnsiString::FromQString(message))));
            ShowView();
        });
}

QString LookupDialog::BusyText(const TListView& view) const
{
    const TListView& shown = model_->Query()->ListView();
    if (!view.searchColumn.empty())
        return QStringLiteral("Pesquisando...");
    if (view.orderColumn != shown.orderColumn || view.descending != shown.descending)
        return QStringLiteral("Ordenando...");
    return QStringLiteral("Carregando a lista...");
}

void LookupDialog::ShowView()
{
    nothing_->setVisible(!searchText_.isEmpty() && !searching_->isVisible() && model_->rowCount() == 0);
    UpdateOk();
    // Once the events of this change are over, not inside them.
    if (!heldKeys_.empty())
        QTimer::singleShot(0, this, [this] { ActOnHeldKeys(); });
}

void LookupDialog::SetBusy(bool busy, const QString& text)
{
    if (!text.isEmpty())
        searching_->setText(text);
    searching_->setVisible(busy);
    if (busy) {
        nothing_->hide();
        grid_->viewport()->setCursor(Qt::BusyCursor);
    } else {
        grid_->viewport()->unsetCursor();
    }
}

void LookupDialog::SortBy(int column)
{
    if (column < 0 || column >= model_->columnCount())
        return;
    descending_ = column == sortColumn_ ? !descending_ : false;
    sortColumn_ = column;
    grid_->horizontalHeader()->setSortIndicatorShown(true);
    grid_->horizontalHeader()->setSortIndicator(column, descending_ ? Qt::DescendingOrder : Qt::AscendingOrder);
    // The column clicked is also the one searched; its search starts afresh.
    if (column != currentColumn_) {
        currentColumn_ = column;
        searchColumns[title_.ToQString()] = column;
        ResetSearch();
        UpdateSearchHint();
    }
    // Off the window's thread, as a search: a column without an index is sorted whole.
    ApplyView(true);
}

int LookupDialog::OrderColumn() const
{
    std::string order = model_->Query()->ListView().orderColumn;
    if (order.empty()) {
        // The statement's own order: its last ORDER BY's first column.
        static const QRegularExpression orderBy(QStringLiteral("\\bORDER\\s+BY\\s+([A-Za-z_][A-Za-z0-9_]*)"),
                                                QRegularExpression::CaseInsensitiveOption);
        QString column;
        for (auto it = orderBy.globalMatch(model_->Query()->SQLText().ToQString()); it.hasNext();)
            column = it.next().captured(1);
        order = column.toUpper().toStdString();
    }
    for (int c = 0; c < model_->columnCount(); ++c)
        if (!order.empty() && QString::fromStdString(ColumnName(c)).toUpper().toStdString() == order)
            return c;
    return -1;
}

void LookupDialog::StartAt(const QString& text)
{
    if (ViewPending()) {
        startText_ = text;
        return;
    }
    if (text.trimmed().isEmpty() || model_->rowCount() == 0)
        return;
    const int column = OrderColumn();
    if (column < 0)
        return;
    // Ordered by that column ascending, the first row that starts with the text is the
    // code itself when it is registered, and the reading stops past it when it is not. A
    // code far down a long list is read up to a slice at a time.
    const bool ordered = !descending_;
    const QString prefix = AnsiString::FromQString(text).ToQString();
    auto from = std::make_shared<int>(0);
    auto found = std::make_shared<int>(-1);
    ReadInSlices(
        [this, column, prefix, ordered, from, found] {
            const int upTo = *from + kSliceStepRows;
            const int row = model_->FindStoredPrefix(column, prefix, ordered, *from, upTo);
            if (row == LookupModel::kUndecided) {
                *from = upTo;
                return false;
            }
            *found = row;
            return true;
        },
        [this, found] {
            // The row is found by the code's column; the column searched stays the one the
            // clerk searched last in this list.
            SetCurrent(*found >= 0 ? *found : CurrentRow(), currentColumn_);
            // Scrolled to once the grid has its size.
            QTimer::singleShot(0, this, [this] {
                if (grid_->currentIndex().isValid())
                    grid_->scrollTo(grid_->currentIndex(), QAbstractItemView::PositionAtCenter);
            });
        });
}

void LookupDialog::Search(const QString& text, bool longer)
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
    // Read on a slice at a time: a key typed meanwhile stops this search and starts its own,
    // from the row the last finished search found.
    const QString prefix = AnsiString::FromQString(text).ToQString();
    const int column = currentColumn_;
    auto next = std::make_shared<int>(fromRow);
    auto found = std::make_shared<int>(-1);
    ReadInSlices(
        [this, column, prefix, next, found] {
            const int upTo = *next + kSliceStepRows;
            const int row = model_->FindPrefix(column, prefix, *next, upTo);
            if (row == LookupModel::kUndecided) {
                *next = upTo;
                return false;
            }
            *found = row;
            return true;
        },
        [this, column, found] {
            searchMatched_ = *found >= 0;
            if (*found < 0) {
                matchRow_ = -1;
                QApplication::beep();
                return;
            }
            matchRow_ = *found;
            SetCurrent(*found, column);
        },
        QStringLiteral("Pesquisando..."));
}

// clear raises no textEdited, so no search follows from it; a caller that wants the rows back has
// to ask for them.
void LookupDialog::ResetSearch()
{
    searchText_.clear();
    search_->clear();
    matchRow_ = -1;
    searchMatched_ = true;
}

// Reads no rows: one that the model has not announced gives an invalid index and the current row
// stays.
void LookupDialog::SetCurrent(int row, int column)
{
    if (row < 0 || column < 0 || column >= model_->columnCount())
        return;
    const QModelIndex index = model_->index(row, column);
    if (!index.isValid())
        return;
    grid_->setCurrentIndex(index);
    grid_->scrollTo(index);
}

// Removing rows in a reload can leave the current index invalid; the searched column is kept then,
// and only OK is updated.
void LookupDialog::CurrentChanged(const QModelIndex& current)
{
    if (current.isValid() && current.column() != currentColumn_) {
        // The search belongs to one column; in another it starts afresh.
        currentColumn_ = current.column();
        searchColumns[title_.ToQString()] = currentColumn_;
        // Read before ResetSearch empties the text.
        const bool searched = !searchText_.isEmpty();
        ResetSearch();
        UpdateSearchHint();
        // The rows the old column's search left out come back (after this change is over).
        if (mode_ == Mode::Single && searched)
            ScheduleView();
    }
    UpdateOk();
}

// A single choice needs a current row, and without one the dialog stays open. A selection list may
// be confirmed with no marks, which gives an empty result rather than a cancel.
void LookupDialog::Confirm()
{
    if (mode_ == Mode::Single && CurrentRow() < 0)
        return;
    accept();
}

void LookupDialog::UpdateOk()
{
    ok_->setEnabled(mode_ == Mode::Multiple || CurrentRow() >= 0);
}

QString LookupDialog::SearchHint(int column) const
{
    const QString label = model_->Fields()[static_cast<size_t>(column)]->Label().ToQString();
    return mode_ == Mode::Single ? QStringLiteral("Pesquisar em %1 (F3: ordenar por %1)").arg(label)
                                 : QStringLiteral("Pesquisar em %1 (Espaço: marcar ou desmarcar)").arg(label);
}

void LookupDialog::UpdateSearchHint()
{
    if (currentColumn_ >= static_cast<int>(model_->Fields().size()))
        return;
    search_->setPlaceholderText(SearchHint(currentColumn_));
}

int LookupDialog::SearchHintWidth() const
{
    int text = 0;
    for (int column = 0; column < static_cast<int>(model_->Fields().size()); ++column)
        text = std::max(text, search_->fontMetrics().horizontalAdvance(SearchHint(column)));
    // As QLineEdit sizes itself: two pixels each side of the text, its margins, its frame.
    const QMargins margins = search_->textMargins() + search_->contentsMargins();
    QStyleOptionFrame frame;
    frame.initFrom(search_);
    frame.lineWidth = search_->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, search_);
    const QSize inside(text + 4 + margins.left() + margins.right(), search_->fontMetrics().height());
    int width = search_->style()->sizeFromContents(QStyle::CT_LineEdit, &frame, inside, search_).width();
    if (const QLayout* box = layout())
        width += box->contentsMargins().left() + box->contentsMargins().right();
    return width;
}

int LookupDialog::PageRows() const
{
    return grid_->PageRows();
}

void LookupDialog::SizeColumns()
{
    const QFontMetrics cells = grid_->fontMetrics();
    const QFontMetrics heads = grid_->horizontalHeader()->fontMetrics();
    const int padding = 2 * cells.averageCharWidth() + 2 * grid_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin);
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
    // The search line's hint, for whichever column it names, shows whole.
    int width = std::max({total + chrome, 360, SearchHintWidth()});
    int height = 18 * grid_->RowHeight() + 140;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        width = std::min(width, area.width() * 9 / 10);
        height = std::min(height, area.height() * 8 / 10);
    }
    resize(width, height);
}

// The flag holds for the life of the dialog, so its first failure is the one shown. The exception
// is passed by value, and the delayed call does not use this.
void LookupDialog::ReportFailure(std::exception_ptr error)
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
        // Without an Application object the failure goes to the log, and nothing is thrown into
        // the event loop.
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            qWarning("lookup list: %s", e.what());
        } catch (...) {
            qWarning("lookup list: unknown failure");
        }
    });
}
