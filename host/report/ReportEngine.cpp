#include "report/ReportEngine.h"
#include "report/ReportFilters.h"
#include "data/DataModule.h"
#include "data/ReadOnlyGuard.h"
#include "data/StatementLexer.h"
#include "data/SqlStatement.h"
#include "toolkit/Exceptions.h"

#include <algorithm>
#include <deque>
#include <limits>

namespace {
// The rows of a PostgreSQL Pages pass's first fetch: the preview's first block, which holds
// the first page and the row after it that tells whether there is a second.
constexpr int kFirstFetchRows = 50;

const ReportParameter* FindParameter(const std::vector<ReportParameter>& list, const std::string& name)
{
    const QString wanted = QString::fromStdString(name);
    for (const ReportParameter& p : list)
        if (QString::fromStdString(p.name).compare(wanted, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}
}  // namespace

ReportRun ReportRun::From(const QString& title, const QString& sql, const TParams& params,
                          const std::optional<ReportDefinition>& definition, TDtmDBGeral* module)
{
    ReportRun run;
    run.module = module;
    run.title = title;
    run.sql = sql;
    run.definition = definition;
    run.ranAt = QDateTime::currentDateTime();
    for (int i = 0; i < params.Count(); ++i) {
        const TParam& p = params.Items(i);
        run.parameters.push_back({p.Name(), p.IsNull() ? std::nullopt : std::optional(p.AsString().ToQString())});
    }
    return run;
}

bool ReportRun::Landscape() const
{
    return !definition || definition->orientation.compare(QStringLiteral("portrait"), Qt::CaseInsensitive) != 0;
}

namespace {
QString EngineNameOf(SqlDialect dialect)
{
    switch (dialect) {
    case SqlDialect::PostgreSql: return QStringLiteral("postgresql");
    case SqlDialect::Firebird: return QStringLiteral("firebird");
    default: return QStringLiteral("sqlite");
    }
}
}  // namespace

QString DefinitionStatement(const ReportRun& run, const QSqlDatabase& db)
{
    const SqlDialect dialect = SqlDialectOf(db);
    const QueryCheck check = CheckSingleQuery(run.sql, dialect);
    if (check.ok)
        return check.statement;
    const QString engine = EngineNameOf(dialect);
    if (run.definition && run.definition->SqlFor(engine) == run.sql) {
        if (const int line = run.definition->FileLineOf(engine, check.line); line > 0)
            throw EDatabaseError(AnsiString::FromQString(
                QStringLiteral("%1:%2: %3.").arg(run.definition->file).arg(line).arg(check.reason)));
    }
    throw EDatabaseError(AnsiString::FromQString(
        QStringLiteral("A consulta do relatório não é aceita (linha %1): %2.").arg(check.line).arg(check.reason)));
}

namespace {
// The passes alive on the report connection, oldest first.
std::vector<ReportPass*>& LivePasses()
{
    static std::vector<ReportPass*> passes;
    return passes;
}
}  // namespace

ReportPass::ReportPass(const ReportRun& run, ReportPassShape shape, ReportPassValues values)
{
    module_ = run.module;
    if (!module_)
        throw EDatabaseError(AnsiString::FromQString(
            QStringLiteral("O relatório \"%1\" não indica a base de dados que lê.").arg(run.title)));
    const Reader reader(module_->ReportDatabase(), module_);
    const ParsedStatement parsed = ParseStatement(DefinitionStatement(run, reader.Database()));
    ReadStatement read;
    // The statement's own text inside the count keeps its placeholders in their order; the
    // line breaks keep a comment at its end from taking the closing parenthesis.
    read.sql = shape == ReportPassShape::Count
                   ? QStringLiteral("SELECT COUNT(*) AS KWZ_ROWS FROM (\n%1\n) KWZ_COUNT").arg(parsed.positionalSql)
                   : parsed.positionalSql;
    for (const std::string& name : parsed.placeholderOrder) {
        const ReportParameter* p = FindParameter(run.parameters, name);
        read.values.push_back(p ? p->value : std::nullopt);
    }
    // A report definition is the user's text: it reads inside a read-only transaction.
    read.origin = StatementOrigin::User;
    read.purpose = shape == ReportPassShape::Pages   ? ReadPurpose::ReportPass
                   : shape == ReportPassShape::Count ? ReadPurpose::Count
                                                     : ReadPurpose::ExportStream;
    read.firstRows = kFirstFetchRows;
    read.serverText = values == ReportPassValues::ServerText;
    // A connection that serves one result at a time: a pass still reading (the preview's
    // count, its cache) gives the connection up before this one runs, instead of having its
    // rows dropped by the driver under it.
    streams_ = reader.OneResultAtATime();
    if (streams_)
        for (ReportPass* other : LivePasses())
            other->Suspend();
    reading_ = reader.Open(read);
    ResolveColumns(run, shape, reading_->Names());
    if (read.serverText) {
        std::vector<TextKind> kinds;
        for (const int field : fieldOfColumn_)
            if (const std::optional<TextKind> kind = reading_->TextKindOf(field))
                kinds.push_back(*kind);
        // A column whose values come otherwise: the pass gives the driver's values of every
        // row instead.
        if (kinds.size() == fieldOfColumn_.size())
            serverKinds_ = std::move(kinds);
    }
    // Only once it stands: a constructor that throws leaves no pass behind to suspend.
    LivePasses().push_back(this);
}

void ReportPass::ResolveColumns(const ReportRun& run, ReportPassShape shape, const QStringList& fields)
{
    columns_.clear();
    fieldOfColumn_.clear();
    if (shape != ReportPassShape::Count && run.definition && !run.definition->columns.empty()) {
        for (const ReportColumn& column : run.definition->columns) {
            // The server folds unquoted names, so a definition's names match regardless of
            // case (as QSqlRecord::indexOf finds them).
            int field = -1;
            for (int i = 0; i < fields.size() && field < 0; ++i)
                if (fields[i].compare(column.field, Qt::CaseInsensitive) == 0)
                    field = i;
            if (field < 0)
                throw EDatabaseError(AnsiString::FromQString(
                    QStringLiteral("A coluna %1 da definição %2 não está no resultado da consulta.")
                        .arg(column.field, run.definition->file)));
            columns_.push_back(column);
            fieldOfColumn_.push_back(field);
        }
    } else {
        // Without a definition the query's own fields are the columns, as the query names them.
        for (int i = 0; i < fields.size(); ++i) {
            ReportColumn column;
            column.field = fields[i];
            column.heading = column.field;
            column.width = std::max(12, static_cast<int>(column.field.size()));
            columns_.push_back(column);
            fieldOfColumn_.push_back(i);
        }
    }
}

void ReportPass::ThrowReadingError()
{
    const QSqlError error = reading_->Error();
    reading_.reset();
    Reader::Fail(module_, error);
}

ReportPass::~ReportPass()
{
    auto& live = LivePasses();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    Close();
}

void ReportPass::Close()
{
    reading_.reset();
}

int ReportPass::OpenPasses()
{
    return static_cast<int>(
        std::count_if(LivePasses().begin(), LivePasses().end(), [](const ReportPass* p) { return p->Open(); }));
}

void ReportPass::Suspend()
{
    if (!Open() || suspended_)
        return;
    Close();
    suspended_ = true;
}

namespace {

[[noreturn]] void ThrowInterrupted()
{
    throw EDatabaseError(AnsiString::FromQString(
        QStringLiteral("A leitura do relatório foi interrompida por outra leitura da mesma conexão.")));
}

// A row of the report's columns, in their order, from whichever reading the pass has.
template <typename ValueOfField>
void FillRow(ReportRow& row, const std::vector<int>& fieldOfColumn, ValueOfField valueOf)
{
    row.resize(fieldOfColumn.size());
    for (size_t c = 0; c < fieldOfColumn.size(); ++c)
        row[c] = valueOf(fieldOfColumn[c]);
}

}  // namespace

bool ReportPass::Next(ReportRow& row)
{
    if (!NextServerRow())
        return false;
    FillRow(row, fieldOfColumn_, [&](int field) { return reading_->Value(field); });
    return true;
}

bool ReportPass::NextServerRow()
{
    if (suspended_)
        ThrowInterrupted();
    if (!reading_)
        return false;
    if (!reading_->Next()) {
        if (reading_->Error().isValid())
            ThrowReadingError();
        // Read to its end: the statement and its transaction go.
        Close();
        return false;
    }
    ++rowsRead_;
    return true;
}

qint64 CountReportRows(const ReportRun& run)
{
    ReportPass pass(run, ReportPassShape::Count);
    ReportRow row;
    if (!pass.Next(row) || row.empty())
        throw EDatabaseError(
            AnsiString::FromQString(QStringLiteral("A contagem do relatório não devolveu nenhuma linha.")));
    bool ok = false;
    const qint64 rows = row[0].toLongLong(&ok);
    if (!ok || rows < 0)
        throw EDatabaseError(AnsiString::FromQString(
            QStringLiteral("A contagem do relatório devolveu %1, que não é um número de linhas.")
                .arg(row[0].toString())));
    return rows;
}

ReportTotals::ReportTotals(const std::vector<ReportColumn>& columns) : columns_(columns)
{
    for (const ReportColumn& c : columns_)
        sums_.push_back(c.total && IsNumeric(c) ? std::optional(ReportDecimal{}) : std::nullopt);
}

template <typename ValueOfColumn>
void ReportTotals::AddValues(ValueOfColumn valueOf, size_t columns)
{
    ++rows_;
    for (size_t c = 0; c < sums_.size() && c < columns; ++c)
        if (sums_[c]) {
            bool tooLarge = false;
            const std::optional<ReportDecimal> d = ReportDecimal::From(valueOf(c), &tooLarge);
            if (tooLarge || (d && !sums_[c]->Add(*d)))
                throw Exception(AnsiString::FromQString(TotalOverflowText(columns_[c])));
        }
}

void ReportTotals::Add(const ReportRow& row)
{
    AddValues([&row](size_t c) -> const QVariant& { return row[c]; }, row.size());
}

void ReportTotals::Add(const KeptRows& rows, int row, const std::vector<int>& fieldOfColumn)
{
    AddValues([&](size_t c) { return rows.Value(row, fieldOfColumn[c]); }, fieldOfColumn.size());
}

bool ReportTotals::HasTotals() const
{
    for (const auto& s : sums_)
        if (s)
            return true;
    return false;
}

QString ReportTotals::Text(size_t column) const
{
    if (column >= sums_.size() || !sums_[column])
        return {};
    return sums_[column]->Format(ShownDecimals(columns_[column], *sums_[column]), GroupsThousands(columns_[column]));
}

ReportRowCache::ReportRowCache(PassFactory open, const std::vector<ReportColumn>& columns, int blockRows, int maxBlocks)
    : open_(std::move(open)), cache_(blockRows, maxBlocks), totals_(columns)
{
}

void ReportRowCache::Take(std::unique_ptr<ReportPass> pass)
{
    pass_ = std::move(pass);
    passRow_ = 0;
    ++passes_;
    if (pass_)
        fields_ = pass_->FieldsOfColumns();
}

void ReportRowCache::Adopt(std::unique_ptr<ReportPass> pass)
{
    Take(std::move(pass));
}

void ReportRowCache::AdoptRowCount(qint64 rows)
{
    if (!rowCount_)
        rowCount_ = rows;
}

void ReportRowCache::ReleasePass()
{
    // A read in progress (whose progress callback lets events through) keeps its pass.
    if (reading_)
        return;
    pass_.reset();
    passRow_ = 0;
}

const KeptRows* ReportRowCache::Block(qint64 block)
{
    const int blockRows = cache_.BlockRows();
    if (block < 0 || (rowCount_ && block * blockRows >= *rowCount_))
        return nullptr;
    if (const KeptRows* held = cache_.Find(block))
        return held;
    if (!pass_ || pass_->Suspended() || block * blockRows < passRow_) {
        pass_.reset();
        Take(open_());
    }
    // Blocks read on the way to the one asked for; the last of them are kept, so that paging
    // back from a far page does not run the query again at every page.
    const size_t trail = static_cast<size_t>(std::max(1, cache_.MaxBlocks() - 8));
    std::deque<std::pair<qint64, std::unique_ptr<KeptRows>>> passed;
    std::unique_ptr<KeptRows> target;
    struct Reading {
        bool& flag;
        explicit Reading(bool& f) : flag(f) { flag = true; }
        ~Reading() { flag = false; }
    } reading(reading_);
    try {
        while (!target) {
            const qint64 current = passRow_ / blockRows;
            std::unique_ptr<KeptRows> rows;
            bool end = false;
            for (int i = 0; i < blockRows; ++i) {
                if (!pass_->NextServerRow()) {
                    end = true;
                    break;
                }
                // The row as its reading gives it; only a total's values are read now.
                AppendReadingRow(rows, pass_->ServerRow(), blockRows);
                if (passRow_ >= seenRows_) {
                    totals_.Add(*rows, rows->Rows() - 1, fields_);
                    ++seenRows_;
                }
                ++passRow_;
                if (progress_ && passRow_ % 1000 == 0 && current < block && !progress_(passRow_))
                    throw EReportCancelled();
            }
            if (current == block) {
                target = std::move(rows);
            } else if (rows) {
                passed.emplace_back(current, std::move(rows));
                if (passed.size() > trail)
                    passed.pop_front();
            }
            if (end) {
                rowCount_ = passRow_;
                // Everything has been read: the open statement would only hold the
                // database's snapshot (and, in SQLite, a lock that keeps writers out).
                pass_.reset();
                passRow_ = 0;
                break;
            }
        }
    } catch (...) {
        // A pass stopped inside a block cannot go on from a block boundary; the next read
        // starts a new one.
        pass_.reset();
        passRow_ = 0;
        throw;
    }
    for (auto& [index, rows] : passed) {
        cache_.Put(index, std::move(rows));
        cache_.Trim(index);
    }
    if (!target)
        return nullptr;
    cache_.Put(block, std::move(target));
    cache_.Trim(block);
    return cache_.Find(block);
}

std::vector<ReportRow> ReportRowCache::Rows(qint64 first, int count)
{
    std::vector<ReportRow> out;
    qint64 r = std::max<qint64>(0, first);
    while (static_cast<int>(out.size()) < count) {
        const KeptRows* block = Block(cache_.BlockOf(r));
        int offset = cache_.OffsetOf(r);
        if (!block || offset >= block->Rows())
            break;
        // The page's values are made here, from the rows as they were kept.
        for (; offset < block->Rows() && static_cast<int>(out.size()) < count; ++offset, ++r) {
            ReportRow row(fields_.size());
            for (size_t c = 0; c < fields_.size(); ++c)
                row[c] = block->Value(offset, fields_[c]);
            out.push_back(std::move(row));
        }
    }
    return out;
}

bool ReportRowCache::HasRow(qint64 index)
{
    if (index < 0)
        return false;
    if (rowCount_)
        return index < *rowCount_;
    const KeptRows* block = Block(cache_.BlockOf(index));
    return block && cache_.OffsetOf(index) < block->Rows();
}

void ReportRowCache::ReadToEnd()
{
    if (rowCount_ && seenRows_ >= *rowCount_)
        return;
    // A block past any result: the read stops at the end, keeping the last blocks it passed.
    // With the count known from a count run, the block of the last row: every row before it
    // is totalled on the way.
    const qint64 blockRows = cache_.BlockRows();
    const qint64 far = rowCount_ ? (*rowCount_ - 1) / blockRows : std::numeric_limits<qint64>::max() / blockRows - 1;
    Block(far);
}

ReportSession::ReportSession(ReportRun run) : run_(std::move(run))
{
    if (!run_.filters)
        run_.filters = DescribeFilters(run_.parameters, DatabaseFilterLookup(run_.module).get());
    auto pass = OpenPagesPass();
    columns_ = pass->Columns();
    cache_ = std::make_unique<ReportRowCache>([this] { return OpenPagesPass(); }, columns_);
    cache_->Adopt(std::move(pass));
}

std::unique_ptr<ReportPass> ReportSession::OpenPagesPass() const
{
    // The cache's own pass, if any, is the one this replaces (the cache let it go first).
    return std::make_unique<ReportPass>(run_, ReportPassShape::Pages);
}

std::unique_ptr<ReportPass> ReportSession::OpenPass(ReportPassValues values) const
{
    // The report's connection serves one result at a time (PostgreSQL): a pass of the
    // preview's cache still half read would lose its rows to this one and this one would
    // fail ("Query results lost"). The cache lets its pass go and opens a new one when it
    // next needs rows it does not hold.
    if (cache_)
        cache_->ReleasePass();
    return std::make_unique<ReportPass>(run_, ReportPassShape::Rows, values);
}
