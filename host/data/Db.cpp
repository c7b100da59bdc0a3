#include "data/Db.h"
#include "data/DataModule.h"
#include "data/PlannedStatement.h"
#include "data/ReadOnlyGuard.h"
#include "data/SearchText.h"
#include "toolkit/BusyCursor.h"
#include "toolkit/Exceptions.h"

#include <algorithm>

// A name already present, compared without case, returns the existing parameter with its type and
// value untouched.
TParam& TParams::Add(const std::string& name)
{
    if (TParam* existing = FindParam(name))
        return *existing;
    // Each parameter is allocated separately, so references handed out earlier stay valid when the
    // vector grows.
    items_.push_back(std::make_unique<TParam>(name));
    return *items_.back();
}

// Sizes are compared first because std::equal is given no end for the second name and would read
// past a shorter one.
TParam* TParams::FindParam(const std::string& name) const
{
    for (const auto& p : items_)
        if (p->Name().size() == name.size() &&
            std::equal(name.begin(), name.end(), p->Name().begin(), [](char a, char b) {
                // The cast is needed because toupper is undefined for negative char values, which
                // accented bytes can be.
                return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
            }))
            return p.get();
    return nullptr;
}

TParam* TParams::ParamByName(const std::string& name) const
{
    TParam* p = FindParam(name);
    if (!p)
        throw EDatabaseError(AnsiString("Parameter '" + name + "' not found"));
    return p;
}

// Can run a statement, and so throw, although it is const: ValueAt reads the block again if the
// cache gave it up.
AnsiString TField::AsString() const
{
    if (!dataSet_ || !dataSet_->Active() || dataSet_->RecNo() < 0)
        return {};
    const int col = dataSet_->ColumnOf(this);
    if (col < 0)
        return {};
    QVariant v = dataSet_->ValueAt(dataSet_->RecNo(), col);
    return v.isNull() ? AnsiString() : AnsiString::FromQString(v.toString());
}

// Also true when there is no current row or the result lacks the column, so a misspelt FieldName
// looks like a null.
bool TField::IsNull() const
{
    if (!dataSet_ || !dataSet_->Active() || dataSet_->RecNo() < 0)
        return true;
    const int col = dataSet_->ColumnOf(this);
    return col < 0 || dataSet_->ValueAt(dataSet_->RecNo(), col).isNull();
}

AnsiString TField::DisplayText() const
{
    AnsiString text = AsString();
    // The handler starts from the stored text and may change it. The cast is there because the
    // event takes a non-const sender.
    if (OnGetText)
        OnGetText(const_cast<TField*>(this), text, true);
    return text;
}

TField::~TField()
{
    if (dataSet_)
        dataSet_->RemoveField(this);
}

TADOIBQuery::TADOIBQuery(TComponent* owner) : TComponent(owner) {}

TADOIBQuery::~TADOIBQuery()
{
    // As Close ends it: on PostgreSQL a cursor then goes with its transaction's ROLLBACK,
    // without a CLOSE of its own just before.
    EndReading();
    for (TField* f : fields_)
        f->SetDataSet(nullptr);
    fields_.clear();
}

// Fields are listed, not owned. One declared while the query is open has no entry in
// columnOfField_, so it reads as null until the next Open.
void TADOIBQuery::ChildDeclared(TComponent* child)
{
    if (auto* field = dynamic_cast<TField*>(child)) {
        field->SetDataSet(this);
        fields_.push_back(field);
    }
}

void TADOIBQuery::RemoveField(TField* field)
{
    // The column map of an open query runs beside the list: both lose the same entry.
    for (size_t i = 0; i < fields_.size();) {
        if (fields_[i] != field) {
            ++i;
            continue;
        }
        // The index stays where it is because the next field slides into the gap. Removing B from
        // A, B, C with columns 0, 1, 2 leaves A, C with 0, 2.
        fields_.erase(fields_.begin() + static_cast<std::ptrdiff_t>(i));
        if (i < columnOfField_.size())
            columnOfField_.erase(columnOfField_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    field->SetDataSet(nullptr);
}

TComponent* TADOIBQuery::SubComponent(const std::string& part)
{
    // The inner data set that a data source shows is the query itself here.
    return part == "Query" ? this : nullptr;
}

// Replaces the text and closes the query. With ParamCheck off, the parameter list is left exactly
// as it was.
void TADOIBQuery::SetSQL(const std::vector<AnsiString>& lines)
{
    Close();
    sql_ = lines;
    // The key of a built statement does not include the SQL text, so entries for the old text
    // would be found again if they stayed.
    built_.clear();
    if (!ParamCheck)
        return;
    // Parameters declared before keep their data type; the text decides which exist.
    TParams old;
    for (int i = 0; i < params_.Count(); ++i)
        old.Add(params_.Items(i).Name()).DataType = params_.Items(i).DataType;
    // Frees the old parameters along with their values: only data types are carried over, and
    // pointers from an earlier ParamByName are no longer valid.
    params_.ClearAll();
    for (const std::string& name : ParseStatement(SQLText().ToQString()).names) {
        TParam& p = params_.Add(name);
        if (TParam* before = old.FindParam(name))
            p.DataType = before->DataType;
    }
}

// Lines are joined with line feeds, so a "--" comment ends with its own line instead of swallowing
// the next one.
AnsiString TADOIBQuery::SQLText() const
{
    std::string text;
    for (size_t i = 0; i < sql_.size(); ++i) {
        if (i)
            text += "\n";
        text += sql_[i].Bytes();
    }
    return AnsiString(text);
}

void TADOIBQuery::Close()
{
    EndReading();
    cache_.Clear();
    columnOfField_.clear();
    active_ = false;
    exhausted_ = false;
    fetched_ = 0;
    current_ = -1;
}

TDtmDBGeral* TADOIBQuery::Module() const
{
    // The connection that the form file names belongs to the data module that serves it.
    for (TComponent* connection : {ADOConnection, DataBase, Transaction})
        if (connection)
            if (auto* module = dynamic_cast<TDtmDBGeral*>(connection->Owner()))
                return module;
    return module_;
}

Reader TADOIBQuery::OpenReader()
{
    TDtmDBGeral* module = Module();
    // As a query with no connection: nothing is picked in its place.
    if (!module)
        throw EDatabaseError(AnsiString("Consulta " + (Name().empty() ? std::string("sem nome") : Name()) +
                                        ": nenhuma conexão (ADOConnection) foi indicada."));
    readModule_ = module;
    return Reader(module->Database(), module);
}

void TADOIBQuery::Open(ReadPurpose purpose)
{
    Close();
    // A query over a large register can take a noticeable moment.
    const BusyCursor busy;
    const Reader reader = OpenReader();
    purpose_ = purpose == ReadPurpose::Check ? ReadPurpose::Check : ReadPurpose::ListToEnd;
    // Either way no transaction stays open behind a page that holds the whole result.
    const Statement& statement = Build(reader);
    if (purpose_ != ReadPurpose::Check && reader.ReadsFirstPageBounded(statement.sql, !statement.needles.isEmpty())) {
        OpenOnFirstPage(view_, ReadFirstPage(reader));
        return;
    }
    Execute(reader, 0);
    columnOfField_.clear();
    for (TField* f : fields_)
        columnOfField_.push_back(reading_->IndexOf(f->FieldName.ToQString()));
    columns_ = reading_->Columns();
    active_ = true;
    // One row beyond the first: a check's result (one row or none) is then read to its end
    // and its statement let go at once, rather than held until the next use of the query
    // (a Firebird transaction held open all day keeps the server from cleaning up).
    FetchUntil(1);
    current_ = fetched_ > 0 ? 0 : -1;
}

void TADOIBQuery::OpenOnFirstPage(const TListView& view, TFirstPage page)
{
    SetListView(view);
    Close();
    purpose_ = ReadPurpose::ListToEnd;
    columnOfField_.clear();
    for (TField* f : fields_) {
        int column = -1;
        for (int c = 0; c < page.columns.size() && column < 0; ++c)
            if (page.columns[c].compare(f->FieldName.ToQString(), Qt::CaseInsensitive) == 0)
                column = c;
        columnOfField_.push_back(column);
    }
    columns_ = static_cast<int>(page.columns.size());
    for (auto& row : page.rows) {
        row.resize(static_cast<size_t>(columns_));
        Keep(fetched_++, std::move(row));
    }
    exhausted_ = page.complete;
    active_ = true;
    current_ = fetched_ > 0 ? 0 : -1;
}

namespace {

// Column names are written into the SQL unquoted, not bound, so only letters, digits and
// underscores pass. NOME_2 is accepted; 2NOME, A.B and an empty name are not.
bool PlainName(const std::string& name)
{
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0])))
        return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

[[noreturn]] void ThrowRowsMoved()
{
    throw EDatabaseError("As linhas da lista mudaram na base de dados; abra a lista de novo.");
}

}  // namespace

void TADOIBQuery::SetListView(const TListView& view)
{
    // Names are checked before anything changes, so a refused view leaves an open query and its
    // old view as they were.
    for (const std::string* name : {&view.searchColumn, &view.orderColumn})
        if (!name->empty() && !PlainName(*name))
            throw EDatabaseError(AnsiString("Not a column name: " + *name));
    // Setting the same view again keeps the query open with its rows.
    if (view == view_)
        return;
    Close();
    view_ = view;
}

const TADOIBQuery::Statement& TADOIBQuery::Build(const Reader& reader, const TListView& view)
{
    const SqlDialect dialect = reader.Dialect();
    BuiltKey key{PlanWithValues, dialect, view, {}};
    key.nulls.reserve(static_cast<size_t>(params_.Count()));
    for (int i = 0; i < params_.Count(); ++i)
        key.nulls.push_back(params_.Items(i).IsNull());
    auto it = std::find_if(built_.begin(), built_.end(), [&key](const Built& b) { return b.key == key; });
    if (it == built_.end()) {
        if (built_.size() >= kBuiltStatements)
            built_.erase(built_.begin());
        built_.push_back({key, Plan(dialect, view)});
        it = std::prev(built_.end());
    }
    // What a search needs of the connection belongs to it, which may have been opened anew
    // since the statement was built.
    if (!it->statement.needles.isEmpty())
        reader.PrepareSearch();
    return it->statement;
}

TADOIBQuery::Statement TADOIBQuery::Plan(SqlDialect dialect, const TListView& view) const
{
    QString text = SingleStatement(SQLText().ToQString(), dialect);
    if (PlanWithValues)
        text = PlannedText(text, [this](const std::string& name) {
            const TParam* p = params_.FindParam(name);
            return !p || p->IsNull();
        });
    Statement out;
    out.parsed = ParseStatement(text);
    out.sql = out.parsed.positionalSql;
    const QStringList needles = view.searchColumn.empty() ? QStringList() : SearchNeedles(view.searchText);
    if (needles.isEmpty() && view.orderColumn.empty())
        return out;
    QString wrapped = QStringLiteral("SELECT * FROM (\n%1\n) KWZ_LIST").arg(out.sql);
    if (!needles.isEmpty()) {
        SearchCondition search =
            ContainsCondition(dialect, QStringLiteral("KWZ_LIST.") + QString::fromStdString(view.searchColumn), needles);
        wrapped += QStringLiteral(" WHERE ") + search.sql;
        out.needles = std::move(search.values);
    }
    if (!view.orderColumn.empty())
        wrapped +=
            QStringLiteral(" ORDER BY KWZ_LIST.%1%2")
                .arg(QString::fromStdString(view.orderColumn), view.descending ? QStringLiteral(" DESC") : QString());
    out.sql = wrapped;
    return out;
}

// Follows the same order as the binding in Run: the statement's placeholders, then the needles.
// With three placeholders and two needles, the needles are values 3 and 4, counted from 0.
std::vector<std::optional<QString>> TADOIBQuery::ValuesOf(const Statement& statement) const
{
    std::vector<std::optional<QString>> values;
    for (const std::string& name : statement.parsed.placeholderOrder) {
        const TParam* p = params_.FindParam(name);
        values.push_back(!p || p->IsNull() ? std::nullopt : std::optional<QString>(p->AsString().ToQString()));
    }
    // The list's search texts follow the statement's own placeholders.
    for (const QString& needle : statement.needles)
        values.emplace_back(needle);
    return values;
}

TPageStatement TADOIBQuery::FirstPageStatement(const TListView& view)
{
    const Reader reader = OpenReader();
    const Statement& statement = Build(reader, view);
    return {reader.Window(statement.sql, kFirstPageRows, 0), ValuesOf(statement), kFirstPageRows};
}

TFirstPage TADOIBQuery::ReadFirstPage(const Reader& reader)
{
    const Statement& statement = Build(reader);
    ReadStatement read;
    read.sql = reader.Window(statement.sql, kFirstPageRows, 0);
    read.values = ValuesOf(statement);
    read.purpose = ReadPurpose::ListPage;
    prepared_ = read.sql;
    Reader::Page all = reader.ReadAll(read);
    TFirstPage page;
    page.columns = std::move(all.columns);
    page.rows = std::move(all.rows);
    page.complete = static_cast<int>(page.rows.size()) < kFirstPageRows;
    return page;
}

void TADOIBQuery::Execute(const Reader& reader, int skip)
{
    const Statement& statement = Build(reader);
    ReadStatement read;
    read.sql = statement.sql;
    read.values = ValuesOf(statement);
    read.purpose = purpose_;
    read.firstRows = kFirstPageRows;
    read.skip = skip;
    prepared_ = statement.sql;
    reading_ = reader.Open(read);
}

bool TADOIBQuery::Reading() const
{
    return reading_ != nullptr;
}

void TADOIBQuery::EndReading()
{
    reading_.reset();
}

void TADOIBQuery::FailReading(const QSqlError& error)
{
    exhausted_ = true;
    const QSqlError failure = error;
    EndReading();
    Reader::Fail(readModule_, failure);
}

bool TADOIBQuery::KeepNext(int row, int more)
{
    if (!reading_->Next(more)) {
        if (reading_->Error().isValid())
            FailReading(reading_->Error());
        return false;
    }
    // A list opened on a first page read elsewhere goes on in that page's block in its form.
    const qint64 block = cache_.BlockOf(row);
    AppendReadingRow(cache_.Filling(block), *reading_, cache_.BlockRows());
    Trim(block);
    return true;
}

bool TADOIBQuery::ReadNext(std::vector<QVariant>& values)
{
    values.clear();
    values.reserve(static_cast<size_t>(columns_));
    if (!reading_->Next()) {
        if (reading_->Error().isValid())
            FailReading(reading_->Error());
        return false;
    }
    for (int c = 0; c < columns_; ++c)
        values.push_back(reading_->Value(c));
    return true;
}

void TADOIBQuery::Keep(int row, Row values)
{
    // Rows in Qt's values come before any of a reading's own form (a first page, then the
    // reading), never after; should they, the block goes into Qt's values.
    const qint64 block = cache_.BlockOf(row);
    AppendValues(cache_.Filling(block), std::move(values));
    Trim(block);
}

// The cache's bound, never giving up `keep` nor the block that the reading fills (its next
// row goes after those kept).
void TADOIBQuery::Trim(qint64 keep)
{
    cache_.Trim(keep, cache_.BlockOf(fetched_));
}

void TADOIBQuery::ReadBlockAgain(int block)
{
    const int blockRows = cache_.BlockRows();
    const int expected = std::min(blockRows, fetched_ - block * blockRows);
    if (reading_ && reading_->ReadsBack()) {
        // A cursor reads the rows again from its own snapshot: the same rows, unchanged.
        // No more than were kept: the rows after them are yet to come from the reading.
        std::unique_ptr<KeptRows> rows = reading_->NewRows();
        if (!reading_->ReadAt(block * blockRows, expected, *rows))
            FailReading(reading_->Error());
        if (rows->Rows() < expected)
            ThrowRowsMoved();
        cache_.Put(block, std::move(rows));
        return;
    }
    const Reader reader = OpenReader();
    const Statement& statement = Build(reader);
    ReadStatement read;
    read.sql = reader.Window(statement.sql, blockRows, block * blockRows);
    read.values = ValuesOf(statement);
    read.purpose = ReadPurpose::ListPage;
    prepared_ = read.sql;
    std::unique_ptr<KeptRows> rows;
    {
        // A list read to its end holds no transaction open while it is looked at: the
        // reading and its transaction go when the block is read.
        std::unique_ptr<RowReading> again = reader.Open(read);
        while ((rows ? rows->Rows() : 0) < expected && again->Next())
            AppendReadingRow(rows, *again, expected);
        if (again->Error().isValid())
            reader.Fail(again->Error());
    }
    if (!rows || rows->Rows() < expected)
        ThrowRowsMoved();
    cache_.Put(block, std::move(rows));
}

const KeptRows& TADOIBQuery::BlockOf(int row)
{
    const qint64 number = cache_.BlockOf(row);
    const KeptRows* rows = cache_.Find(number);
    if (!rows) {
        ReadBlockAgain(static_cast<int>(number));
        Trim(number);
        rows = cache_.Find(number);
    }
    return *rows;
}

TADOIBQuery::Row TADOIBQuery::KeptRow(int row)
{
    const KeptRows& block = BlockOf(row);
    const int at = cache_.OffsetOf(row);
    Row values;
    values.reserve(static_cast<size_t>(columns_));
    for (int c = 0; c < columns_; ++c)
        values.push_back(block.Value(at, c));
    return values;
}

void TADOIBQuery::SetCacheBlocks(int rows, int blocks)
{
    Close();
    cache_.SetBounds(rows, blocks);
}

std::optional<TFirstPage> TADOIBQuery::HeldRows(int rows) const
{
    if (!active_)
        return std::nullopt;
    const int count = std::min(std::max(rows, 0), fetched_);
    TFirstPage page;
    // The result's columns by the fields' names; a column that no field reads needs none.
    for (int c = 0; c < columns_; ++c) {
        QString name;
        for (size_t f = 0; f < fields_.size() && f < columnOfField_.size(); ++f)
            if (columnOfField_[f] == c)
                name = fields_[f]->FieldName.ToQString();
        page.columns << name;
    }
    page.rows.reserve(static_cast<size_t>(count));
    for (int row = 0; row < count; ++row) {
        const KeptRows* block = cache_.Peek(cache_.BlockOf(row));
        const int at = cache_.OffsetOf(row);
        if (!block || at >= block->Rows())
            return std::nullopt;
        Row values;
        values.reserve(static_cast<size_t>(columns_));
        for (int c = 0; c < columns_; ++c)
            values.push_back(block->Value(at, c));
        page.rows.push_back(std::move(values));
    }
    page.complete = exhausted_ && count == fetched_;
    return page;
}

int TADOIBQuery::CachedRows() const
{
    return static_cast<int>(cache_.HeldRows());
}

bool TADOIBQuery::FetchUntil(int row, bool toEnd)
{
    const int before = fetched_;
    while (active_ && !exhausted_ && fetched_ <= row) {
        // Opened on a first page read elsewhere: the engine reads on from after it.
        if (!Reading())
            ReadOnAfterPage();
        if (!KeepNext(fetched_, toEnd ? RowReading::kToTheEnd : row - fetched_)) {
            exhausted_ = true;
            // Every row is here: the statement and its transaction go.
            EndReading();
            break;
        }
        ++fetched_;
    }
    // A batch the cursor asked for ahead is taken in: between reads the connection is free
    // for the other statements of the screen (a reading of every row left may hold it, and
    // lets go of it when one of them asks for it).
    if (fetched_ != before && reading_ && !reading_->Settle())
        FailReading(reading_->Error());
    return row < fetched_;
}

namespace {

// The same row, value by value; a value that two readings give as different types (the first
// page read by Qt's driver, the rest by the engine's own reading) compares as text.
bool SameRow(const std::vector<QVariant>& a, const std::vector<QVariant>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t c = 0; c < a.size(); ++c) {
        if (a[c].isNull() || b[c].isNull()) {
            if (a[c].isNull() != b[c].isNull())
                return false;
        } else if (a[c].metaType() == b[c].metaType() ? a[c] != b[c] : a[c].toString() != b[c].toString()) {
            return false;
        }
    }
    return true;
}

}  // namespace

void TADOIBQuery::ReadOnAfterPage()
{
    const Reader reader = OpenReader();
    if (fetched_ == 0) {
        Execute(reader, 0);
        return;
    }
    // The page and the rest are two statements, each seeing the rows as they were when it ran.
    // The rest starts at the page's last row, which must come back as it was kept: a row
    // added or taken away before it in between would otherwise show a row twice or leave
    // one out where the two meet.
    const Row last = KeptRow(fetched_ - 1);
    Execute(reader, fetched_ - 1);
    Row again;
    if (!ReadNext(again) || !SameRow(again, last)) {
        exhausted_ = true;
        EndReading();
        ThrowRowsMoved();
    }
}

TPageStatement TADOIBQuery::NextPageStatement(int rows)
{
    const Reader reader = OpenReader();
    const Statement& statement = Build(reader);
    // From the last row held, as ReadOnAfterPage reads on: it must come back as it was kept.
    const int from = std::max(0, fetched_ - 1);
    const int count = rows + (fetched_ - from);
    return {reader.Window(statement.sql, count, from), ValuesOf(statement), count};
}

bool TADOIBQuery::AppendPage(const TListView& view, int from, TFirstPage page)
{
    if (!ReadsOnByStatement() || !(view == view_) || from != fetched_)
        return false;
    for (auto& row : page.rows)
        row.resize(static_cast<size_t>(columns_));
    auto row = page.rows.begin();
    if (fetched_ > 0) {
        if (row == page.rows.end() || !SameRow(*row, KeptRow(fetched_ - 1))) {
            exhausted_ = true;
            ThrowRowsMoved();
        }
        ++row;
    }
    for (; row != page.rows.end(); ++row)
        Keep(fetched_++, std::move(*row));
    exhausted_ = page.complete;
    return true;
}

void TADOIBQuery::FetchMore(int rows)
{
    // With 200 rows fetched, asking for 50 reads up to row 249, which makes 250.
    FetchUntil(fetched_ + rows - 1);
}

void TADOIBQuery::FetchTowardEnd(int rows)
{
    FetchUntil(fetched_ + rows - 1, true);
}

// A closed query counts as empty. On an open one this may read the first row.
bool TADOIBQuery::IsEmpty()
{
    return !active_ || !FetchUntil(0);
}

bool TADOIBQuery::MoveTo(int row)
{
    // Negative rows are refused here because FetchUntil would accept them: -1 is below any fetched
    // count. A failed move leaves the current row unchanged.
    if (row < 0 || !FetchUntil(row))
        return false;
    current_ = row;
    return true;
}

QVariant TADOIBQuery::ValueAt(int row, int column)
{
    if (column < 0 || !FetchUntil(row))
        return {};
    return BlockOf(row).Value(cache_.OffsetOf(row), column);
}

// Relies on both lists sharing positions. Gives -1 for a closed query, a field of another query or
// a column the result lacks.
int TADOIBQuery::ColumnOf(const TField* field) const
{
    for (size_t i = 0; i < fields_.size() && i < columnOfField_.size(); ++i)
        if (fields_[i] == field)
            return columnOfField_[i];
    return -1;
}

// Matches FieldName, not the component's name, ignoring case; the first of several equal names
// wins.
TField* TADOIBQuery::FindField(const std::string& name) const
{
    const QString wanted = QString::fromStdString(name);
    for (TField* f : fields_)
        if (f->FieldName.ToQString().compare(wanted, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

TField* TADOIBQuery::FieldByName(const std::string& name) const
{
    TField* f = FindField(name);
    if (!f)
        throw EDatabaseError(AnsiString(Name() + ": field '" + name + "' not found"));
    return f;
}
