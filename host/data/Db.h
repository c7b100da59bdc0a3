#pragma once
// Data access: parameters, string fields, data sources and the read-only query.
//
// TADOIBQuery runs its SQL text as written. Its parameters are parsed from the text and bound
// by name, as strings or as null (data/SqlStatement.h); no value is ever spliced into the SQL. The rows of an open
// query are read from the database as they are visited, so a list over a large table costs only what has been looked
// at.

#include "data/Reader.h"
#include "data/RowCache.h"
#include "data/SearchText.h"
#include "data/SqlStatement.h"
#include "toolkit/Component.h"
#include "toolkit/Events.h"

#include <QStringList>
#include <QVariant>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class TADOIBQuery;
class TDtmDBGeral;

enum class TFieldType { ftUnknown, ftString, ftInteger, ftDate };

class TParam {
public:
    explicit TParam(std::string name) : name_(std::move(name)) {}
    const std::string& Name() const { return name_; }
    TFieldType DataType = TFieldType::ftUnknown;
    void SetAsString(const AnsiString& value) { value_ = value; }
    void SetAsVariant(const AnsiString& value) { value_ = value; }
    void Clear() { value_.reset(); }
    bool IsNull() const { return !value_.has_value(); }
    AnsiString AsString() const { return value_.value_or(AnsiString()); }

private:
    std::string name_;
    std::optional<AnsiString> value_;
};

class TParams {
public:
    TParam& Add(const std::string& name);
    TParam* FindParam(const std::string& name) const;
    // Raises EDatabaseError naming the parameter when there is none of that name.
    TParam* ParamByName(const std::string& name) const;
    int Count() const { return static_cast<int>(items_.size()); }
    TParam& Items(int i) const { return *items_[static_cast<size_t>(i)]; }
    void ClearAll() { items_.clear(); }

private:
    std::vector<std::unique_ptr<TParam>> items_;
};

class TField : public TComponent {
public:
    explicit TField(TComponent* owner) : TComponent(owner) {}
    // A field leaves its data set when freed, whichever of the two goes first.
    ~TField() override;
    AnsiString FieldName;
    AnsiString DisplayLabel;
    int DisplayWidth = 0;
    int Size = 0;
    bool Visible = true;
    bool Required = false;
    TFieldGetTextEvent OnGetText;

    TADOIBQuery* DataSet() const { return dataSet_; }
    void SetDataSet(TADOIBQuery* ds) { dataSet_ = ds; }
    // The stored value of the current row, as text; empty for null.
    AnsiString AsString() const;
    bool IsNull() const;
    // The text shown for the current row: OnGetText's, or the stored value.
    AnsiString DisplayText() const;
    AnsiString Label() const { return DisplayLabel.IsEmpty() ? FieldName : DisplayLabel; }

private:
    TADOIBQuery* dataSet_ = nullptr;
};

class TStringField : public TField {
public:
    using TField::TField;
};

class TADOIBStringField : public TStringField {
public:
    using TStringField::TStringField;
};

class TDataSource : public TComponent {
public:
    using TComponent::TComponent;
    TADOIBQuery* DataSet = nullptr;
};

// What a lookup list shows of a query: the rows whose column holds a searched text, in the
// order of a column, both done by the engine over the whole result (data/SearchText.h).
struct TListView {
    std::string searchColumn;  // a column of the result; empty for no search
    QString searchText;        // as typed
    std::string orderColumn;   // a column of the result; empty for the statement's own order
    bool descending = false;
    bool operator==(const TListView&) const = default;
};

// A list's first page, read on a connection of its own (data/BackgroundSearch.h): the result's
// column names, at most a page of rows, and whether that was all of them.
struct TFirstPage {
    QStringList columns;
    std::vector<std::vector<QVariant>> rows;
    bool complete = false;
};

// The statement that reads a list's first page, with positional "?" placeholders, and the
// values bound to them in order (nothing for null). Values are never part of the text.
struct TPageStatement {
    QString sql;
    std::vector<std::optional<QString>> values;
    int rows = 0;  // the page's size: a page this long may have more behind it
};

class TADOIBQuery : public TComponent {
public:
    explicit TADOIBQuery(TComponent* owner);
    ~TADOIBQuery() override;

    void SetSQL(const std::vector<AnsiString>& lines);
    const std::vector<AnsiString>& SQL() const { return sql_; }
    AnsiString SQLText() const;
    TParams& Params() { return params_; }
    TParam* ParamByName(const std::string& name) { return params_.ParamByName(name); }
    bool ParamCheck = true;
    // Whether the engine is given the statement planned with the parameters' values
    // (data/PlannedStatement.h) rather than the text as written; the rows are the same.
    bool PlanWithValues = true;

    // Reads the statement on the connection of its data module (Module()) through the data
    // layer's reader (data/Reader.h). A Check reads a key's row (or none): its statement is
    // kept prepared on the connection and its whole result read at once; anything else is a
    // list, read as it is visited.
    void Open(ReadPurpose purpose = ReadPurpose::ListToEnd);
    void Close();
    // The data module whose connection the query reads: the one that owns the connection the
    // form file names (ADOConnection, DataBase or Transaction), else the one set here; none
    // otherwise, and Open then fails (EDatabaseError naming the query).
    TDtmDBGeral* Module() const;
    void SetModule(TDtmDBGeral* module) { module_ = module; }
    // The statement that the engine was given last, with positional placeholders.
    const QString& PreparedText() const { return prepared_; }
    // Takes effect at the next Open; a different view closes the query. Raises
    // EDatabaseError for a column name that is not a plain name.
    void SetListView(const TListView& view);
    const TListView& ListView() const { return view_; }
    // The statement of the first page of the query with that view, for reading elsewhere.
    TPageStatement FirstPageStatement(const TListView& view);
    // Opens the query with that view on a first page read elsewhere; rows after the page are
    // read from the engine when they are wanted, starting after it.
    void OpenOnFirstPage(const TListView& view, TFirstPage page);
    // Whether the rows after those read come from running the statement again (the query was
    // opened on a page read elsewhere, and there are more), which an order the engine must
    // sort whole makes as costly as the first page: such rows may be read elsewhere too.
    bool ReadsOnByStatement() const { return active_ && !exhausted_ && !Reading(); }
    // The statement of the next `rows` rows after those read, for reading elsewhere.
    TPageStatement NextPageStatement(int rows);
    // The rows of such a statement, read elsewhere, taken as the next rows; nothing (false)
    // when they come too late: the view is another, or rows after `from` were read here since.
    // The statement starts at the last row held, which must come back unchanged: otherwise
    // EDatabaseError says the rows moved, and the list reads no further.
    bool AppendPage(const TListView& view, int from, TFirstPage page);
    // The first `rows` rows (all of them, when there are fewer), as held in memory now, for
    // opening the query on them again later (OpenOnFirstPage) without the engine: nothing
    // when the query is not open or one of those rows is no longer held.
    std::optional<TFirstPage> HeldRows(int rows) const;
    // Rows held in memory now: at most `blocks` blocks of `rows` rows (40 of 256 unless
    // set), the ones used last, however many have been read.
    int CachedRows() const;
    void SetCacheBlocks(int rows, int blocks);
    bool Active() const { return active_; }
    // True when the open query has no row.
    bool IsEmpty();
    // Moves to a row (0-based); false when there is no such row. Rows are read on demand.
    bool MoveTo(int row);
    int RecNo() const { return current_; }
    bool First() { return MoveTo(0); }
    bool Next() { return MoveTo(current_ + 1); }
    // How many rows have been read so far, and whether there are more to read.
    int FetchedRows() const { return fetched_; }
    bool CanFetchMore() const { return active_ && !exhausted_; }
    void FetchMore(int rows);
    // The same, for a caller that means to read every row (End in a list), maybe over
    // several calls: the engine may read on between them (PostgreSQL streams the rest,
    // holding the connection until the end or until another statement is to run there).
    void FetchTowardEnd(int rows);

    const std::vector<TField*>& Fields() const { return fields_; }
    TField* FindField(const std::string& name) const;
    TField* FieldByName(const std::string& name) const;
    // Stored value of a field at a row already fetched or fetched now.
    QVariant ValueAt(int row, int column);
    int ColumnOf(const TField* field) const;

    TDataSource* DataSource = nullptr;
    // The connection as the form file names it: each is a connection of a data module
    // (TDtmDBGeral's adcGeral, dtbGeral, ibtGeral), and the module that owns it serves the
    // query, whichever engine it opened. The three name the same module in every form file.
    TComponent* ADOConnection = nullptr;
    TComponent* DataBase = nullptr;
    TComponent* Transaction = nullptr;

    void ChildDeclared(TComponent* child) override;
    TComponent* SubComponent(const std::string& part) override;
    // Takes a field out of the query's list (a freed field is never reached again).
    void RemoveField(TField* field);

private:
    using Row = std::vector<QVariant>;
    struct Statement {
        ParsedStatement parsed;
        QString sql;          // the positional text, or a text around it
        QStringList needles;  // bound after the statement's own placeholders
    };
    // `toEnd`: the caller means to read on to the end (FetchTowardEnd).
    bool FetchUntil(int row, bool toEnd = false);
    // Starts the engine's reading after the rows held, opened on a first page read by a
    // statement of its own; throws EDatabaseError when the rows moved in between.
    void ReadOnAfterPage();
    // A reader on the module's connection (opened again first after a failure); throws
    // EDatabaseError when the query has no data module.
    Reader OpenReader();
    // Opens the reading for rows from row `skip` on (0-based).
    void Execute(const Reader& reader, int skip);
    // The first page read here through a bounded statement.
    TFirstPage ReadFirstPage(const Reader& reader);
    // The next row of the reading kept as row `row`, `more` rows wanted after it; false at
    // its end. Throws EDatabaseError, the reading given up, on a failure.
    bool KeepNext(int row, int more);
    // The next row of the reading into `values`, not kept; the same failures.
    bool ReadNext(std::vector<QVariant>& values);
    // The reading and the transaction it holds are let go.
    void EndReading();
    bool Reading() const;
    [[noreturn]] void FailReading(const QSqlError& error);
    // The text the engine runs: planned, with the list view. Built once for each view and
    // pattern of null parameters and kept until the text changes: a check runs the same few
    // statements again and again, and planning and parsing the text was most of what this
    // layer added to the engine's own time for one.
    const Statement& Build(const Reader& reader) { return Build(reader, view_); }
    const Statement& Build(const Reader& reader, const TListView& view);
    Statement Plan(SqlDialect dialect, const TListView& view) const;
    std::vector<std::optional<QString>> ValuesOf(const Statement& statement) const;
    struct BuiltKey {
        bool planned = true;
        SqlDialect dialect = SqlDialect::Sqlite;
        TListView view;
        std::vector<bool> nulls;  // by parameter, in the order of Params()
        bool operator==(const BuiltKey&) const = default;
    };
    struct Built {
        BuiltKey key;
        Statement statement;
    };
    static constexpr size_t kBuiltStatements = 8;
    // The row's block, read again from the engine when it was given up.
    const KeptRows& BlockOf(int row);
    // The row's values as kept, its block read again when it was given up.
    Row KeptRow(int row);
    void Keep(int row, Row values);
    void Trim(qint64 keep);
    void ReadBlockAgain(int block);
    static constexpr int kFirstPageRows = 200;

    std::vector<AnsiString> sql_;
    std::vector<Built> built_;
    QString prepared_;
    TParams params_;
    std::vector<TField*> fields_;
    TDtmDBGeral* module_ = nullptr;
    // The module of the reading open now, told of its failures.
    TDtmDBGeral* readModule_ = nullptr;
    ReadPurpose purpose_ = ReadPurpose::ListToEnd;
    // The reading open now (with the read-only transaction it holds), if any.
    std::unique_ptr<RowReading> reading_;
    // The rows read, in blocks of 256, at most 40 held (data/RowCache.h). Kept here rather
    // than by the reading because not every engine can seek back; a block given up is read
    // again, from the reading when it can (a scroll cursor), otherwise through a bounded
    // statement (LIMIT/OFFSET), so memory stays flat however far the list goes.
    RowCache cache_{256, 40};
    TListView view_;
    std::vector<int> columnOfField_;
    int columns_ = 0;
    bool active_ = false;
    bool exhausted_ = false;
    int fetched_ = 0;
    int current_ = -1;
};
