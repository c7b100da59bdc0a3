#pragma once
// The report engine: runs a report's query read only and streams its rows to the preview,
// the printer and the exporters, without ever holding the whole result.
//
// A run is fixed when it starts (ReportRun: definition, statement, parameter values, the
// time of the run), so the preview and every export made from it show the same report even
// when the screen's filters change afterwards. Each consumer reads the result in one
// forward-only pass (ReportPass); the preview pages through it with a ReportRowCache, which
// keeps a bounded number of 50-row blocks (data/RowCache.h, each in its reading's own form)
// and, for a block it no longer holds behind the cursor, runs the query again and skips
// forward. The order of the rows must therefore be total (every definition ends its ORDER BY
// with a key), or a page seen twice may differ.

#include "data/DataModule.h"
#include "data/Db.h"
#include "data/Reader.h"
#include "data/RowCache.h"
#include "toolkit/Exceptions.h"
#include "report/ReportCatalog.h"
#include "report/ReportFormat.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Raised when the user cancels a long read; the operation stops with nothing left behind.
class EReportCancelled : public Exception {
public:
    EReportCancelled() : Exception(AnsiString::FromUtf8("Operação cancelada pelo usuário.")) {}
};

// Progress of a long pass: called every so many rows with the rows read; returning false
// cancels the pass.
using ReportProgress = std::function<bool(qint64 rows)>;

// One filter as a report's header lists it ("Empresa", "01 - Exemplo").
struct ReportFilterText {
    QString label;
    QString value;
};

struct ReportParameter {
    std::string name;
    std::optional<QString> value;  // nothing: null
};

// One run of a report, copied out of the runner when it starts.
struct ReportRun {
    QString title;
    QString sql;  // as the runner ran it, with :NAME parameters
    std::vector<ReportParameter> parameters;
    std::optional<ReportDefinition> definition;  // none: the query's own columns are shown
    QDateTime ranAt;
    // The filters in force as the header lists them, with the names of their codes; read
    // when the session starts (ReportFilters.h).
    std::optional<std::vector<ReportFilterText>> filters;
    // What the screen names the run by in the name a save offers, after the report's code
    // ("empresa-01", the period): ReportFileName.h.
    QStringList fileNameParts;
    // The data module whose report connection every pass of the run reads, set by whoever
    // makes the run; a pass of a run without one fails (EDatabaseError).
    TDtmDBGeral* module = nullptr;

    // `module`: the data module to read through.
    static ReportRun From(const QString& title, const QString& sql, const TParams& params,
                          const std::optional<ReportDefinition>& definition, TDtmDBGeral* module);
    bool Landscape() const;
};

// The run's statement as it is sent: one query (data/StatementLexer.h), without its ";".
// Throws EDatabaseError otherwise, before anything is sent, naming the definition's file and
// line ("reports/x.kwzrpt:14: ...") when the text is the definition's, the line of the text
// when not.
QString DefinitionStatement(const ReportRun& run, const QSqlDatabase& db);

using ReportRow = std::vector<QVariant>;  // values in the order of the report's columns

// What a pass reads: the report's rows to their end (an export), the report's rows a page at
// a time (the preview, for which the first rows matter most), or the one row of their count.
enum class ReportPassShape { Rows, Pages, Count };

// How a pass of rows reads its values: as Qt's driver gives them, or, where the reader can
// (RowReading::TextKindOf for every column), as the engine's own text, for a writer of texts
// that would only turn the driver's values back into text (the CSV export). Elsewhere the
// second reads as the first.
enum class ReportPassValues { Driver, ServerText };

// One forward-only pass over the query's result, on the report connection of the data
// module, with the parameters bound by position in the order they appear in the text, read
// through the data layer's reader (data/Reader.h) as a user's statement, inside a read-only
// transaction. A Pages pass reads for its first rows soonest (ReadPurpose::ReportPass: on
// PostgreSQL a forward-only cursor, which the server plans for its first rows, an index in
// the report's order and no sort where there is one); an export (Rows) wants the whole
// result soonest (ExportStream); a count is one row.
class ReportPass {
public:
    // Opens the query; throws EDatabaseError with the engine's message. A Count pass runs
    // SELECT COUNT(*) FROM (the statement) with the same parameters: its one row is the
    // number of rows of the report.
    explicit ReportPass(const ReportRun& run, ReportPassShape shape = ReportPassShape::Rows,
                        ReportPassValues values = ReportPassValues::Driver);
    ~ReportPass();
    ReportPass(const ReportPass&) = delete;
    ReportPass& operator=(const ReportPass&) = delete;

    // The report's columns: the definition's, or one text column per field of the query.
    const std::vector<ReportColumn>& Columns() const { return columns_; }
    // The next row into `row`; false at the end. Throws EDatabaseError on a failure,
    // including a connection lost in the middle, which must not pass for a short result.
    bool Next(ReportRow& row);
    qint64 RowsRead() const { return rowsRead_; }
    // Whether a later pass on the same PostgreSQL connection took the connection from this
    // one (a connection there streams one result at a time): Next then throws.
    bool Suspended() const { return suspended_; }
    // Whether the pass still holds its statement: not at its end, not suspended.
    bool Open() const { return reading_ != nullptr; }

    // Whether the pass reads the engine's text (ReportPassValues::ServerText where it can):
    // then NextServerRow reads the rows as they come, and Next, or ServerRow().Value, makes
    // the driver's values of them.
    bool ReadsServerText() const { return reading_ && !serverKinds_.empty(); }
    // The next row, readable through ServerRow() until the next call; false at the end.
    // Throws as Next does.
    bool NextServerRow();
    const RowReading& ServerRow() const { return *reading_; }
    // Where the report's column stands in the reading's row, and what its values are.
    int FieldOf(size_t column) const { return fieldOfColumn_[column]; }
    const std::vector<int>& FieldsOfColumns() const { return fieldOfColumn_; }
    TextKind ServerKindOf(size_t column) const { return serverKinds_[column]; }
    // How many passes hold a statement on the report connection now.
    static int OpenPasses();

private:
    void Suspend();
    // Gives the reading and its transaction back.
    void Close();
    [[noreturn]] void ThrowReadingError();
    // The report's columns from the fields of the result: their names and a lookup by name.
    void ResolveColumns(const ReportRun& run, ReportPassShape shape, const QStringList& fields);
    bool suspended_ = false;
    bool streams_ = false;  // the connection serves one result at a time (Reader::OneResultAtATime)
    // The report connection stays open for as long as the pass lives.
    ReportConnectionHold hold_;
    TDtmDBGeral* module_ = nullptr;
    std::unique_ptr<RowReading> reading_;
    // The kinds of the columns' values when the reading gives the server's text of them all.
    std::vector<TextKind> serverKinds_;
    std::vector<ReportColumn> columns_;
    std::vector<int> fieldOfColumn_;
    qint64 rowsRead_ = 0;
};

// The number of rows of the run, counted by the server in one short statement (a Count
// pass). A second pass over every row would, on PostgreSQL, share the report connection's
// one stream with the preview's own reading, and each would take it from the other.
qint64 CountReportRows(const ReportRun& run);

// Row count and the sums of the columns marked total.
class ReportTotals {
public:
    explicit ReportTotals(const std::vector<ReportColumn>& columns);
    void Add(const ReportRow& row);
    // A row as kept (data/KeptRows.h), the report's column c in its field fieldOfColumn[c]:
    // only the values of the columns with a total are read.
    void Add(const KeptRows& rows, int row, const std::vector<int>& fieldOfColumn);
    qint64 Rows() const { return rows_; }
    bool HasTotals() const;
    // The total of a column as the footer shows it; empty for a column without a total.
    QString Text(size_t column) const;

private:
    template <typename ValueOfColumn>
    void AddValues(ValueOfColumn valueOf, size_t columns);
    std::vector<ReportColumn> columns_;
    std::vector<std::optional<ReportDecimal>> sums_;
    qint64 rows_ = 0;
};

// The preview's window on the result: blocks of `blockRows` rows, at most `maxBlocks` held,
// least recently used given up first (data/RowCache.h: the rows as their reading gave them,
// a value made a QVariant only when a page or a total reads it). Rows are read forward from
// one open pass; a block before the pass's position that is no longer held costs a new pass
// from the start. While it skips forward the cache keeps the last blocks it passed (all but 8
// of its blocks), so that paging back from a far page runs the query again only once every
// ~56 blocks. Every row is counted and totalled the first time it is read, so the row count
// and the totals are known as soon as one pass has reached the end.
class ReportRowCache {
public:
    using PassFactory = std::function<std::unique_ptr<ReportPass>()>;
    ReportRowCache(PassFactory open, const std::vector<ReportColumn>& columns, int blockRows = 50, int maxBlocks = 64);

    // The rows [first, first + count) that exist: fewer, or none, at the end.
    std::vector<ReportRow> Rows(qint64 first, int count);
    bool HasRow(qint64 index);
    // Reads to the end, so that the row count and the totals are known; nothing when they are.
    void ReadToEnd();

    std::optional<qint64> RowCount() const { return rowCount_; }
    const ReportTotals& Totals() const { return totals_; }
    qint64 HeldRows() const { return cache_.HeldRows(); }
    int HeldBlocks() const { return cache_.HeldBlocks(); }
    int Passes() const { return passes_; }
    int BlockRows() const { return cache_.BlockRows(); }
    int MaxBlocks() const { return cache_.MaxBlocks(); }

    // Called while a read passes rows it does not keep; returning false cancels the read
    // (EReportCancelled), leaving the cache as it was plus what it read.
    void SetProgress(ReportProgress progress) { progress_ = std::move(progress); }
    // Hands the pass that produced the columns to the cache, so the first page costs no
    // second run of the query.
    void Adopt(std::unique_ptr<ReportPass> pass);
    // The row count found by a count of its own (the preview's count run beside the first
    // page); ignored when the cache knows it already. The totals still come from the rows the
    // cache reads: the last page, which shows them, is only reached through every row.
    void AdoptRowCount(qint64 rows);
    // Whether a read of the cache is in progress (its progress callback lets events through).
    bool Reading() const { return reading_; }
    // Whether the cache's pass holds a statement on the connection.
    bool HoldsOpenPass() const { return pass_ && pass_->Open(); }
    // Closes the open pass, keeping the blocks held: an idle preview should not keep a
    // statement open on the database. The next read past the held blocks starts a new pass.
    void ReleasePass();

private:
    const KeptRows* Block(qint64 block);
    // The pass that the cache reads from now.
    void Take(std::unique_ptr<ReportPass> pass);

    PassFactory open_;
    RowCache cache_;
    // Where each of the report's columns stands in the rows kept: the same in every pass.
    std::vector<int> fields_;
    std::unique_ptr<ReportPass> pass_;
    bool reading_ = false;  // Block() is reading from pass_
    qint64 passRow_ = 0;    // the next row the pass delivers
    qint64 seenRows_ = 0;   // rows counted and totalled so far
    std::optional<qint64> rowCount_;
    ReportTotals totals_;
    ReportProgress progress_;
    int passes_ = 0;
};

// A run ready to be shown: its first pass is open and its columns known.
class ReportSession {
public:
    explicit ReportSession(ReportRun run);
    // The cache opens its passes through this session: it stays where it was made.
    ReportSession(const ReportSession&) = delete;
    ReportSession& operator=(const ReportSession&) = delete;
    const ReportRun& Run() const { return run_; }
    const std::vector<ReportColumn>& Columns() const { return columns_; }
    ReportRowCache& Cache() { return *cache_; }
    const ReportRowCache& Cache() const { return *cache_; }
    // A new pass of its own for an export, independent of the preview's position.
    std::unique_ptr<ReportPass> OpenPass(ReportPassValues values = ReportPassValues::Driver) const;

private:
    // A pass of the preview's cache, which reads a page at a time.
    std::unique_ptr<ReportPass> OpenPagesPass() const;

    ReportRun run_;
    std::vector<ReportColumn> columns_;
    std::unique_ptr<ReportRowCache> cache_;
};
