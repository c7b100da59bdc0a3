#include "data/Db.h"
#include "data/PlannedStatement.h"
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
    query_.reset();
    readOnly_.reset();
    rows_.clear();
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
    // PostgreSQL's driver reads a prepared statement's whole result into memory; there the
    // rows come in pages of a bounded statement around the text, so a list over a large
    // register costs what is looked at, as on the other engines.
    paged_ = dtmDBGeral->Database().driverName() == QLatin1String("QPSQL");
    pageRows_ = 0;
    pageLimit_ = kFirstPageRows;
    ExecutePage(0);
    const QSqlRecord record = query_->record();
    columnOfField_.clear();
    for (TField* f : fields_)
        columnOfField_.push_back(record.indexOf(f->FieldName.ToQString()));
    columns_ = record.count();
    active_ = true;
    // One row beyond the first: a check's result (one row or none) is then read to its end
    // and its statement let go at once, rather than held until the next use of the query
    // (a Firebird transaction held open all day keeps the server from cleaning up).
    FetchUntil(1);
    current_ = fetched_ > 0 ? 0 : -1;
}

void TADOIBQuery::ExecutePage(int offset)
{
    // The page before is finished with first: a connection serves one result at a time.
    query_.reset();
    QSqlDatabase db = dtmDBGeral->Database();
    QString text = SingleStatement(SQLText().ToQString());
    if (PlanWithValues)
        text = PlannedText(text, [this](const std::string& name) {
            const TParam* p = params_.FindParam(name);
            return !p || p->IsNull();
        });
    const ParsedStatement parsed = ParseStatement(text);
    QString sql = parsed.positionalSql;
    if (paged_)
        sql = QStringLiteral("SELECT * FROM (\n%1\n) AS KWZ_PAGE LIMIT %2 OFFSET %3")
                  .arg(sql)
                  .arg(pageLimit_)
                  .arg(offset);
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
    if (!PrepareStatement(*q, parsed, sql, valueOf)) {
        const QSqlError error = q->lastError();
        q.reset();
        readOnly_.reset();
        dtmDBGeral->NoteFailure(error);
        throw EDatabaseError(AnsiString::FromQString(error.text()));
    }
    if (!q->exec()) {
        const QSqlError error = q->lastError();
        q.reset();
        readOnly_.reset();
        dtmDBGeral->NoteFailure(error);
        throw EDatabaseError(AnsiString::FromQString(error.text()));
    }
    query_ = std::move(q);
    pageRows_ = 0;
}

bool TADOIBQuery::FetchUntil(int row)
{
    while (active_ && !exhausted_ && fetched_ <= row) {
        if (!query_->next()) {
            if (query_->lastError().isValid()) {
                exhausted_ = true;
                const QSqlError error = query_->lastError();
                query_.reset();
                readOnly_.reset();
                dtmDBGeral->NoteFailure(error);
                throw EDatabaseError(AnsiString::FromQString(error.text()));
            }
            // A full page may have more behind it; a short one was the last. Each page is
            // twice the one before, so reading a whole result skips about as many rows on
            // the server as it reads, however long the result.
            if (paged_ && pageRows_ == pageLimit_) {
                pageLimit_ *= 2;
                ExecutePage(fetched_);
                continue;
            }
            exhausted_ = true;
            // Every row is here: the statement and its transaction go.
            query_.reset();
            readOnly_.reset();
            break;
        }
        ++pageRows_;
        std::vector<QVariant> values;
        values.reserve(static_cast<size_t>(columns_));
        for (int c = 0; c < columns_; ++c)
            values.push_back(query_->value(c));
        rows_.push_back(std::move(values));
        ++fetched_;
    }
    return row < fetched_;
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
    const auto& r = rows_[static_cast<size_t>(row)];
    return column < static_cast<int>(r.size()) ? r[static_cast<size_t>(column)] : QVariant();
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
