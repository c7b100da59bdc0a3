#include "data/Db.h"
#include "data/FirebirdRows.h"
#include "data/PgCursor.h"
#include "data/PlannedStatement.h"
#include "data/SearchText.h"
#include "toolkit/BusyCursor.h"
#include "data/DataModule.h"
#include "data/ReadOnlyGuard.h"
#include "toolkit/Exceptions.h"

#include <QCursor>
#include <QGuiApplication>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

TParam& TParams::Add(const std::string& name)
{
    if (TParam* existing = FindParam(name))
        return *existing;
    items_.push_back(std::make_unique<TParam>(name));
    return *items_.back();
}

TParam* TParams::FindParam(const std::string& name) const
{
    for (const auto& p : items_)
        if (p->Name().size() == name.size() &&
            std::equal(name.begin(), name.end(), p->Name().begin(), [](char a, char b) {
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

void TADOIBQuery::SetSQL(const std::vector<AnsiString>& lines)
{
    Close();
    sql_ = lines;
    built_.clear();
    if (!ParamCheck)
        return;
    // Parameters declared before keep their data type; the text decides which exist.
    TParams old;
    for (int i = 0; i < params_.Count(); ++i)
        old.Add(params_.Items(i).Name()).DataType = params_.Items(i).DataType;
    params_.ClearAll();
    for (const std::string& name : ParseStatement(SQLText().ToQString()).names) {
        TParam& p = params_.Add(name);
        if (TParam* before = old.FindParam(name))
            p.DataType = before->DataType;
    }
}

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
    blocks_.clear();
    lastBlock_ = nullptr;
    columnOfField_.clear();
    active_ = false;
    exhausted_ = false;
    fetched_ = 0;
    current_ = -1;
}

void TADOIBQuery::Open()
{
    Close();
    // A query over a large register can take a noticeable moment.
    const BusyCursor busy;
    if (!dtmDBGeral)
        throw EDatabaseError("Nenhuma base de dados configurada.");
    // A searched list on PostgreSQL reads its first page through a bounded statement: the
    // server may scan in parallel for it, which it never does for a cursor, and a search
    // mostly finds less than a page. A cursor reads on after the page when there is more.
    // Firebird reads every first page bounded where the statement allows it: its client
    // fetches an unbounded statement's rows ahead by the thousand (data/FirebirdRows.h).
    // Either way no transaction stays open behind a page that holds the whole result.
    const QString driver = dtmDBGeral->Database().driverName();
    if ((driver == QLatin1String("QPSQL") && !Build().needles.isEmpty()) ||
        (driver == QLatin1String("QIBASE") && FirebirdRows(Build().sql, 0, kFirstPageRows))) {
        OpenOnFirstPage(view_, ReadFirstPage());
        return;
    }
    Execute(0);
    columnOfField_.clear();
    if (cursor_) {
        for (TField* f : fields_)
            columnOfField_.push_back(cursor_->IndexOf(f->FieldName.ToQString()));
        columns_ = cursor_->Columns();
    } else {
        const QSqlRecord record = query_->record();
        for (TField* f : fields_)
            columnOfField_.push_back(record.indexOf(f->FieldName.ToQString()));
        columns_ = record.count();
    }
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

SqlDialect DialectOf(const QSqlDatabase& db)
{
    const QString driver = db.driverName();
    if (driver == QLatin1String("QPSQL"))
        return SqlDialect::PostgreSql;
    if (driver == QLatin1String("QIBASE"))
        return SqlDialect::Firebird;
    return SqlDialect::Sqlite;
}

bool PlainName(const std::string& name)
{
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0])))
        return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// At most `rows` rows of the statement from row `offset` on (0-based), skipped by the engine.
QString Window(SqlDialect dialect, const QString& sql, int rows, int offset)
{
    if (dialect == SqlDialect::Firebird) {
        if (std::optional<QString> bounded = FirebirdRows(sql, offset, rows))
            return *bounded;
        return QStringLiteral("SELECT * FROM (\n%1\n) KWZ_PAGE OFFSET %3 ROWS FETCH NEXT %2 ROWS ONLY")
            .arg(sql)
            .arg(rows)
            .arg(offset);
    }
    return QStringLiteral("SELECT * FROM (\n%1\n) AS KWZ_PAGE LIMIT %2 OFFSET %3").arg(sql).arg(rows).arg(offset);
}

// The statement's rows from row `offset` on (0-based), skipped by the engine.
QString Skipping(SqlDialect dialect, const QString& sql, int offset)
{
    if (offset == 0)
        return sql;
    if (dialect == SqlDialect::Firebird) {
        if (std::optional<QString> bounded = FirebirdRows(sql, offset, std::nullopt))
            return *bounded;
        return QStringLiteral("SELECT * FROM (\n%1\n) KWZ_PAGE OFFSET %2 ROWS").arg(sql).arg(offset);
    }
    return QStringLiteral("SELECT * FROM (\n%1\n) AS KWZ_PAGE LIMIT -1 OFFSET %2").arg(sql).arg(offset);
}

}  // namespace

void TADOIBQuery::SetListView(const TListView& view)
{
    for (const std::string* name : {&view.searchColumn, &view.orderColumn})
        if (!name->empty() && !PlainName(*name))
            throw EDatabaseError(AnsiString("Not a column name: " + *name));
    if (view == view_)
        return;
    Close();
    view_ = view;
}

const TADOIBQuery::Statement& TADOIBQuery::Build(const TListView& view)
{
    const SqlDialect dialect = DialectOf(dtmDBGeral->Database());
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
    // The search's fold function belongs to the connection, which may have been opened anew
    // since the statement was built.
    if (!it->statement.needles.isEmpty() && dialect == SqlDialect::Sqlite) {
        QSqlDatabase db = dtmDBGeral->Database();
        const QVariant handle = db.driver()->handle();
        if (handle.isValid())
            RegisterSqliteFold(*static_cast<void* const*>(handle.constData()));
    }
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

std::unique_ptr<QSqlQuery> TADOIBQuery::Run(const Statement& statement, const QString& sql)
{
    QSqlDatabase db = dtmDBGeral->Database();
    prepared_ = sql;
    if (!readOnly_)
        readOnly_ = std::make_unique<ReadOnlyTransaction>(db);
    auto q = std::make_unique<QSqlQuery>(db);
    q->setForwardOnly(true);
    const auto valueOf = [this](const std::string& name) -> std::optional<QString> {
        const TParam* p = params_.FindParam(name);
        if (!p || p->IsNull())
            return std::nullopt;
        return p->AsString().ToQString();
    };
    if (!PrepareStatement(*q, statement.parsed, sql, valueOf))
        FailStatement(q);
    // The list's search texts follow the statement's own placeholders.
    for (qsizetype i = 0; i < statement.needles.size(); ++i)
        q->bindValue(static_cast<int>(statement.parsed.placeholderOrder.size() + static_cast<size_t>(i)),
                     statement.needles[i]);
    if (!q->exec())
        FailStatement(q);
    return q;
}

void TADOIBQuery::FailStatement(std::unique_ptr<QSqlQuery>& statement)
{
    const QSqlError error = statement->lastError();
    statement.reset();
    if (!Reading())
        readOnly_.reset();
    throw EDatabaseError(AnsiString::FromQString(dtmDBGeral->NoteFailure(error)));
}

std::vector<std::optional<QString>> TADOIBQuery::ValuesOf(const Statement& statement) const
{
    std::vector<std::optional<QString>> values;
    for (const std::string& name : statement.parsed.placeholderOrder) {
        const TParam* p = params_.FindParam(name);
        values.push_back(!p || p->IsNull() ? std::nullopt : std::optional<QString>(p->AsString().ToQString()));
    }
    for (const QString& needle : statement.needles)
        values.emplace_back(needle);
    return values;
}

TPageStatement TADOIBQuery::FirstPageStatement(const TListView& view)
{
    if (!dtmDBGeral)
        throw EDatabaseError("Nenhuma base de dados configurada.");
    const Statement& statement = Build(view);
    return {Window(DialectOf(dtmDBGeral->Database()), statement.sql, kFirstPageRows, 0), ValuesOf(statement),
            kFirstPageRows};
}

TFirstPage TADOIBQuery::ReadFirstPage()
{
    const Statement& statement = Build();
    std::unique_ptr<QSqlQuery> q =
        Run(statement, Window(DialectOf(dtmDBGeral->Database()), statement.sql, kFirstPageRows, 0));
    TFirstPage page;
    const QSqlRecord record = q->record();
    for (int c = 0; c < record.count(); ++c)
        page.columns << record.fieldName(c);
    while (q->next()) {
        std::vector<QVariant> values;
        for (int c = 0; c < record.count(); ++c)
            values.push_back(q->value(c));
        page.rows.push_back(std::move(values));
    }
    const QSqlError error = q->lastError();
    q.reset();
    readOnly_.reset();
    if (error.isValid()) {
        throw EDatabaseError(AnsiString::FromQString(dtmDBGeral->NoteFailure(error)));
    }
    page.complete = static_cast<int>(page.rows.size()) < kFirstPageRows;
    return page;
}

void TADOIBQuery::Execute(int skip)
{
    const Statement& statement = Build();
    QSqlDatabase db = dtmDBGeral->Database();
    if (db.driverName() != QLatin1String("QPSQL")) {
        query_ = Run(statement, Skipping(DialectOf(db), statement.sql, skip));
        return;
    }
    prepared_ = statement.sql;
    // The transaction begins with the cursor's DECLARE, in the same round trip: a check is
    // then three of them (BEGIN and DECLARE, FETCH, ROLLBACK) where it was four.
    if (!readOnly_)
        readOnly_ = std::make_unique<ReadOnlyTransaction>(db, ReadOnlyTransaction::BeginWithFirstCommand{});
    cursor_ = std::make_unique<PgCursor>(db, statement.sql, ValuesOf(statement), kFirstPageRows, skip,
                                         PgCursor::Moves::BackAndForth, readOnly_.get());
    if (cursor_->Error().isValid())
        FailReading(cursor_->Error());
}

bool TADOIBQuery::Reading() const
{
    return query_ || cursor_;
}

void TADOIBQuery::EndReading()
{
    query_.reset();
    if (cursor_ && readOnly_ && readOnly_->Outermost())
        cursor_->EndsWithTransaction();
    cursor_.reset();
    readOnly_.reset();
}

void TADOIBQuery::FailReading(QSqlError error)
{
    exhausted_ = true;
    EndReading();
    throw EDatabaseError(AnsiString::FromQString(dtmDBGeral->NoteFailure(error)));
}

bool TADOIBQuery::KeepNext(int row, int more)
{
    if (cursor_) {
        if (!cursor_->Next(more)) {
            if (cursor_->Error().isValid())
                FailReading(cursor_->Error());
            return false;
        }
        Block& block = BlockFor(row);
        // A list opened on a first page read by Qt's driver goes on in that page's block
        // in the driver's form.
        if (!block.rows.empty()) {
            Row values;
            values.reserve(static_cast<size_t>(columns_));
            for (int c = 0; c < columns_; ++c)
                values.push_back(cursor_->Value(c));
            block.rows.push_back(std::move(values));
        } else {
            if (!block.text)
                block.text.emplace(cursor_->Types());
            cursor_->AppendRow(*block.text);
        }
        Trim(row / blockRows_);
        return true;
    }
    Row values;
    if (!ReadNext(values))
        return false;
    Keep(row, std::move(values));
    return true;
}

bool TADOIBQuery::ReadNext(std::vector<QVariant>& values)
{
    values.clear();
    values.reserve(static_cast<size_t>(columns_));
    if (cursor_) {
        if (!cursor_->Next()) {
            if (cursor_->Error().isValid())
                FailReading(cursor_->Error());
            return false;
        }
        for (int c = 0; c < columns_; ++c)
            values.push_back(cursor_->Value(c));
        return true;
    }
    if (!query_->next()) {
        if (query_->lastError().isValid())
            FailReading(query_->lastError());
        return false;
    }
    for (int c = 0; c < columns_; ++c)
        values.push_back(query_->value(c));
    return true;
}

QVariant TADOIBQuery::Block::Value(int row, int column) const
{
    if (text)
        return text->Value(row, column);
    if (row < 0 || row >= static_cast<int>(rows.size()))
        return {};
    const Row& r = rows[static_cast<size_t>(row)];
    return column < static_cast<int>(r.size()) ? r[static_cast<size_t>(column)] : QVariant();
}

TADOIBQuery::Block& TADOIBQuery::BlockFor(int row)
{
    Block& block = blocks_[row / blockRows_];
    block.used = ++uses_;
    return block;
}

void TADOIBQuery::Keep(int row, Row values)
{
    Block& block = BlockFor(row);
    // Rows in the driver's form come before any of the cursor's text (a first page, then
    // the cursor), never after; should they, the block's text goes into the same form.
    if (block.text) {
        for (int r = 0; r < block.text->Rows(); ++r) {
            Row converted;
            for (int c = 0; c < block.text->Columns(); ++c)
                converted.push_back(block.text->Value(r, c));
            block.rows.push_back(std::move(converted));
        }
        block.text.reset();
    }
    block.rows.push_back(std::move(values));
    Trim(row / blockRows_);
}

// Gives up the blocks used least recently, never `keep` nor the block that the reading
// fills (its next row goes after those kept), until at most maxBlocks_ remain.
void TADOIBQuery::Trim(int keep)
{
    const int filling = fetched_ / blockRows_;
    while (static_cast<int>(blocks_.size()) > maxBlocks_) {
        auto drop = blocks_.end();
        for (auto it = blocks_.begin(); it != blocks_.end(); ++it)
            if (it->first != keep && it->first != filling &&
                (drop == blocks_.end() || it->second.used < drop->second.used))
                drop = it;
        if (drop == blocks_.end())
            return;
        if (drop->first == lastNumber_)
            lastBlock_ = nullptr;
        blocks_.erase(drop);
    }
}

void TADOIBQuery::ReadBlockAgain(int block)
{
    const int expected = std::min(blockRows_, fetched_ - block * blockRows_);
    if (cursor_) {
        // The cursor reads the rows again from its own snapshot: the same rows, unchanged.
        // No more than were kept: the rows after them are yet to come from the reading.
        PgTextRows rows(cursor_->Types());
        if (!cursor_->ReadAt(block * blockRows_, expected, rows))
            FailReading(cursor_->Error());
        if (rows.Rows() < expected)
            throw EDatabaseError("As linhas da lista mudaram na base de dados; abra a lista de novo.");
        blocks_[block] = Block{{}, std::move(rows), ++uses_};
        return;
    }
    const Statement& statement = Build();
    const QSqlDatabase db = dtmDBGeral->Database();
    const QString sql = Window(DialectOf(db), statement.sql, blockRows_, block * blockRows_);
    std::unique_ptr<QSqlQuery> q = Run(statement, sql);
    std::vector<Row> rows;
    rows.reserve(blockRows_);
    while (q->next()) {
        Row values;
        values.reserve(static_cast<size_t>(columns_));
        for (int c = 0; c < columns_; ++c)
            values.push_back(q->value(c));
        rows.push_back(std::move(values));
    }
    if (q->lastError().isValid())
        FailStatement(q);
    q.reset();
    // A list read to its end holds no transaction open while it is looked at.
    if (!Reading())
        readOnly_.reset();
    if (static_cast<int>(rows.size()) < expected)
        throw EDatabaseError("As linhas da lista mudaram na base de dados; abra a lista de novo.");
    rows.resize(static_cast<size_t>(expected));
    blocks_[block] = Block{std::move(rows), std::nullopt, ++uses_};
}

const TADOIBQuery::Block& TADOIBQuery::BlockOf(int row)
{
    const int number = row / blockRows_;
    // A list is read a row and a value at a time: mostly from the block read last.
    if (lastBlock_ && lastNumber_ == number) {
        lastBlock_->used = ++uses_;
        return *lastBlock_;
    }
    auto it = blocks_.find(number);
    if (it == blocks_.end()) {
        ReadBlockAgain(number);
        Trim(number);
        it = blocks_.find(number);
    }
    it->second.used = ++uses_;
    lastNumber_ = number;
    lastBlock_ = &it->second;
    return it->second;
}

TADOIBQuery::Row TADOIBQuery::KeptRow(int row)
{
    const Block& block = BlockOf(row);
    Row values;
    values.reserve(static_cast<size_t>(columns_));
    for (int c = 0; c < columns_; ++c)
        values.push_back(block.Value(row % blockRows_, c));
    return values;
}

void TADOIBQuery::SetCacheBlocks(int rows, int blocks)
{
    Close();
    blockRows_ = std::max(1, rows);
    maxBlocks_ = std::max(2, blocks);
}

int TADOIBQuery::CachedRows() const
{
    int rows = 0;
    for (const auto& [number, block] : blocks_)
        rows += block.Size();
    return rows;
}

bool TADOIBQuery::FetchUntil(int row)
{
    const int before = fetched_;
    while (active_ && !exhausted_ && fetched_ <= row) {
        // Opened on a first page read elsewhere: the engine reads on from after it.
        if (!Reading())
            ReadOnAfterPage();
        if (!KeepNext(fetched_, row - fetched_)) {
            exhausted_ = true;
            // Every row is here: the statement and its transaction go.
            EndReading();
            break;
        }
        ++fetched_;
    }
    // A batch the cursor asked for ahead is taken in: between reads the connection is free
    // for the other statements of the screen.
    if (fetched_ != before && cursor_ && !cursor_->Settle())
        FailReading(cursor_->Error());
    return row < fetched_;
}

namespace {

// The same row, value by value; a value that two drivers give as different types (the first
// page read by Qt's driver, the rest by the PostgreSQL cursor) compares as text.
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
    if (fetched_ == 0) {
        Execute(0);
        return;
    }
    // The page and the rest are two statements, each seeing the rows as they were when it ran.
    // The rest starts at the page's last row, which must come back as it was kept: a row
    // added or taken away before it in between would otherwise show a row twice or leave
    // one out where the two meet.
    const Row last = KeptRow(fetched_ - 1);
    Execute(fetched_ - 1);
    Row again;
    if (!ReadNext(again) || !SameRow(again, last)) {
        exhausted_ = true;
        EndReading();
        throw EDatabaseError("As linhas da lista mudaram na base de dados; abra a lista de novo.");
    }
}

TPageStatement TADOIBQuery::NextPageStatement(int rows)
{
    if (!dtmDBGeral)
        throw EDatabaseError("Nenhuma base de dados configurada.");
    const Statement& statement = Build();
    // From the last row held, as ReadOnAfterPage reads on: it must come back as it was kept.
    const int from = std::max(0, fetched_ - 1);
    const int count = rows + (fetched_ - from);
    return {Window(DialectOf(dtmDBGeral->Database()), statement.sql, count, from), ValuesOf(statement), count};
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
            throw EDatabaseError("As linhas da lista mudaram na base de dados; abra a lista de novo.");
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
    FetchUntil(fetched_ + rows - 1);
}

bool TADOIBQuery::IsEmpty()
{
    return !active_ || !FetchUntil(0);
}

bool TADOIBQuery::MoveTo(int row)
{
    if (row < 0 || !FetchUntil(row))
        return false;
    current_ = row;
    return true;
}

QVariant TADOIBQuery::ValueAt(int row, int column)
{
    if (column < 0 || !FetchUntil(row))
        return {};
    return BlockOf(row).Value(row % blockRows_, column);
}

int TADOIBQuery::ColumnOf(const TField* field) const
{
    for (size_t i = 0; i < fields_.size() && i < columnOfField_.size(); ++i)
        if (fields_[i] == field)
            return columnOfField_[i];
    return -1;
}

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
