// Firebird's way of reading a check: its C API (<ibase.h>, data/FbClient.cpp) on the
// attachment that Qt's driver opened.
//
// Qt's driver prepares a statement anew for every QSqlQuery, and a QSqlQuery kept prepared
// keeps its transaction (and the transaction's snapshot) from one exec to the next: a check
// kept that way missed a row committed since the check before and held a transaction open
// all day. Here a check's statement is prepared once per statement text and attachment and
// kept (a few dozen per attachment, the one used least recently going first), and every
// check runs in a transaction of its own, read only and read committed (record versions,
// so it never waits on a writer), started before the statement runs and committed once its
// row is read: it sees whatever was committed before it, and nothing of it outlives it.
//
// Values are bound as parameters (XSQLDA) as Qt's driver binds a text: converted to the
// parameter's number, date or time as QVariant converts it, a text as UTF-8; a text that the column's character set
// cannot hold ("Cannot transliterate character between character sets") finds nothing, as a
// search does (data/SearchText.cpp). The row's values are made as Qt's driver makes them
// (texts from the connection's UTF-8, numbers with a scale as double, dates as QDate ...).
//
// The statements kept on an attachment go when the data module closes or replaces the
// connection (ForgetPreparedStatements) and when the attachment is found lost (SQLCODE -902);
// a reading still open then fails at its next step. A statement that fails to prepare is
// not kept.

#include "data/engines/Engines.h"
#include "data/DriverHandle.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>
#include <QSqlDriver>

#include <ibase.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

namespace {

// The checks of one attachment: the screen has a few dozen statements; one beyond these
// drops the one used least recently.
constexpr size_t kKeptChecks = 32;
constexpr unsigned short kDialect = SQL_DIALECT_V6;
// Firebird's number of UTF-8, the character set in which every value is bound.
constexpr short kCharsetUtf8 = 4;
// SQLCODE of a failure of the attachment itself (network, shutdown, lost connection).
constexpr ISC_LONG kAttachmentLost = -902;

// An XSQLDA of room for `vars` variables, its data and null indicators in buffers of its own.
class Sqlda {
public:
    explicit Sqlda(short vars) { Resize(vars); }
    Sqlda(const Sqlda&) = delete;
    Sqlda& operator=(const Sqlda&) = delete;
    XSQLDA* get() const { return da_.get(); }
    XSQLDA* operator->() const { return da_.get(); }
    void Resize(short vars)
    {
        da_.reset(static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(std::max<short>(vars, 1)))));
        if (!da_)
            throw std::bad_alloc();
        da_->version = SQLDA_VERSION1;
        da_->sqln = std::max<short>(vars, 1);
    }
    // Room for each described variable's data (a varying's two length bytes first) and its
    // null indicator; each variable's data starts on eight bytes.
    void Allot()
    {
        size_t size = 0;
        std::vector<size_t> at;
        for (short i = 0; i < da_->sqld; ++i) {
            at.push_back(size);
            size += (static_cast<size_t>(DataLength(da_->sqlvar[i])) + 7) & ~size_t(7);
        }
        data_.assign(size + 8, 0);
        nulls_.assign(static_cast<size_t>(std::max<short>(da_->sqld, 1)), 0);
        slots_.clear();
        for (short i = 0; i < da_->sqld; ++i) {
            slots_.push_back(reinterpret_cast<ISC_SCHAR*>(data_.data() + at[static_cast<size_t>(i)]));
            da_->sqlvar[i].sqldata = slots_.back();
            da_->sqlvar[i].sqlind = &nulls_[static_cast<size_t>(i)];
            // Every column may be null here: the indicator says so whatever the column's kind.
            da_->sqlvar[i].sqltype |= 1;
        }
    }
    // A variable's own room, whatever its sqldata points to now.
    ISC_SCHAR* Slot(short i) const { return slots_[static_cast<size_t>(i)]; }
    short* Null(short i) { return &nulls_[static_cast<size_t>(i)]; }
    static int DataLength(const XSQLVAR& v)
    {
        return (v.sqltype & ~1) == SQL_VARYING ? v.sqllen + 2 : std::max<int>(v.sqllen, 1);
    }

private:
    struct Free {
        void operator()(XSQLDA* p) const { std::free(p); }
    };
    std::unique_ptr<XSQLDA, Free> da_;
    std::vector<unsigned char> data_;
    std::vector<short> nulls_;
    std::vector<ISC_SCHAR*> slots_;
};

// A parameter as the statement describes it.
struct Parameter {
    short type = 0;  // without the null flag
    short subtype = 0;
    short scale = 0;
    short length = 0;
};

struct Prepared {
    isc_stmt_handle stmt = 0;
    QString sql;
    std::unique_ptr<Sqlda> out;
    std::unique_ptr<Sqlda> in;
    std::vector<Parameter> parameters;
    QStringList names;              // the result's columns, as Qt's driver names them
    isc_tr_handle transaction = 0;  // a reading's check now running
    bool inUse = false;
    quint64 used = 0;
};
using PreparedPtr = std::shared_ptr<Prepared>;

// The checks kept on one attachment of Qt's driver.
struct Attachment {
    QPointer<QSqlDriver> driver;  // the driver that opened it: a handle of another is another
    std::vector<PreparedPtr> checks;
};

// By handle. Qt's connections live on one thread each.
std::map<isc_db_handle, Attachment>& Attachments()
{
    thread_local std::map<isc_db_handle, Attachment> attachments;
    return attachments;
}

quint64 NextUse()
{
    thread_local quint64 uses = 0;
    return ++uses;
}

bool HasCode(const ISC_STATUS* status, ISC_STATUS code)
{
    for (const ISC_STATUS* s = status; *s != isc_arg_end;) {
        const ISC_STATUS kind = *s++;
        if (kind == isc_arg_gds && *s == code)
            return true;
        if (kind == isc_arg_cstring)
            s += 2;
        else
            ++s;
    }
    return false;
}

// The engine's message as Qt's driver gives it: its parts joined by " - ", SQLCODE as code.
QSqlError EngineError(const ISC_STATUS* status, const char* what, QSqlError::ErrorType type)
{
    const ISC_LONG sqlcode = isc_sqlcode(status);
    QString text;
    char buffer[512];
    const ISC_STATUS* s = status;
    while (fb_interpret(buffer, sizeof buffer, &s)) {
        if (!text.isEmpty())
            text += QLatin1String(" - ");
        text += QString::fromUtf8(buffer);
    }
    return QSqlError(QCoreApplication::translate("QIBaseResult", what), text,
                     sqlcode == kAttachmentLost ? QSqlError::ConnectionError : type, QString::number(sqlcode));
}

QSqlError Closed()
{
    return QSqlError(QStringLiteral("Unable to fetch row"),
                     QStringLiteral("a conexão com a base de dados foi fechada durante a leitura"),
                     QSqlError::ConnectionError);
}

bool Failed(const ISC_STATUS* status)
{
    return status[0] == 1 && status[1] != 0;
}

// Ends a check's transaction: its cursor closed, then committed (rolled back if the commit
// fails, so that nothing stays open on the attachment).
void EndTransaction(Prepared& p, ISC_STATUS* status)
{
    if (!p.transaction)
        return;
    ISC_STATUS_ARRAY ignored;
    if (p.stmt)
        isc_dsql_free_statement(ignored, &p.stmt, DSQL_close);
    if (isc_commit_transaction(status, &p.transaction) && p.transaction)
        isc_rollback_transaction(ignored, &p.transaction);
    p.transaction = 0;
}

void Drop(Prepared& p)
{
    ISC_STATUS_ARRAY ignored;
    EndTransaction(p, ignored);
    if (p.stmt)
        isc_dsql_free_statement(ignored, &p.stmt, DSQL_drop);
    p.stmt = 0;
}

void ForgetAttachment(isc_db_handle handle)
{
    auto it = Attachments().find(handle);
    if (it == Attachments().end())
        return;
    for (const PreparedPtr& p : it->second.checks)
        Drop(*p);
    Attachments().erase(it);
}

// A kept check beyond kKeptChecks goes, the one used least recently first, unless in use.
void DropOldChecks(std::vector<PreparedPtr>& list)
{
    while (list.size() > kKeptChecks) {
        auto oldest = list.end();
        for (auto it = list.begin(); it != list.end(); ++it)
            if (!(*it)->inUse && (oldest == list.end() || (*it)->used < (*oldest)->used))
                oldest = it;
        if (oldest == list.end())
            return;
        Drop(**oldest);
        list.erase(oldest);
    }
}

// The value of a column of the row just fetched, as Qt's driver makes it.
QVariant NullOf(const XSQLVAR& v)
{
    switch (v.sqltype & ~1) {
    case SQL_VARYING:
    case SQL_TEXT: return QVariant(QMetaType::fromType<QString>());
    case SQL_LONG:
    case SQL_SHORT:
        return v.sqlscale < 0 ? QVariant(QMetaType::fromType<double>()) : QVariant(QMetaType::fromType<int>());
    case SQL_INT64:
        return v.sqlscale < 0 ? QVariant(QMetaType::fromType<double>()) : QVariant(QMetaType::fromType<qlonglong>());
    case SQL_FLOAT:
    case SQL_DOUBLE: return QVariant(QMetaType::fromType<double>());
    case SQL_TIMESTAMP: return QVariant(QMetaType::fromType<QDateTime>());
    case SQL_TYPE_TIME: return QVariant(QMetaType::fromType<QTime>());
    case SQL_TYPE_DATE: return QVariant(QMetaType::fromType<QDate>());
    case SQL_BLOB: return QVariant(QMetaType::fromType<QByteArray>());
    case SQL_BOOLEAN: return QVariant(QMetaType::fromType<bool>());
    default: return QVariant();
    }
}

template <typename T>
T Load(const ISC_SCHAR* data)
{
    T value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

template <typename T>
void Store(ISC_SCHAR* data, T value)
{
    std::memcpy(data, &value, sizeof value);
}

const QDate& BaseDate()
{
    static const QDate base(1858, 11, 17);
    return base;
}

class FirebirdCheckReading final : public RowReading {
public:
    FirebirdCheckReading(isc_db_handle db, PreparedPtr prepared) : db_(db), prepared_(std::move(prepared))
    {
        names_ = prepared_->names;
    }
    ~FirebirdCheckReading() override { Release(); }

    // Starts the check's transaction, prepares the statement when it is new, binds `values`
    // and runs it; false and Error() on a failure.
    bool Run(const std::vector<std::optional<QString>>& values, bool prepare)
    {
        Prepared& p = *prepared_;
        static const char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version,
                                   isc_tpb_wait};
        struct {
            isc_db_handle* db;
            int length;
            const char* tpb;
        } teb{&db_, static_cast<int>(sizeof tpb), tpb};
        if (isc_start_multiple(status_, &p.transaction, 1, &teb)) {
            p.transaction = 0;
            return Fail("Could not start transaction", QSqlError::TransactionError);
        }
        if (prepare && !Prepare())
            return false;
        if (p.parameters.size() != values.size()) {
            error_ = QSqlError(QStringLiteral("Parameter count mismatch"), QString(), QSqlError::StatementError);
            return false;
        }
        std::vector<QByteArray> texts;
        texts.reserve(values.size());
        for (size_t i = 0; i < values.size(); ++i)
            if (!Bind(static_cast<short>(i), values[i], texts))
                return false;
        if (isc_dsql_execute(status_, &p.transaction, &p.stmt, kDialect, p.parameters.empty() ? nullptr : p.in->get()))
            return FailRunning("Unable to execute query");
        return true;
    }

    const QSqlError& Error() const override { return error_; }
    int Columns() const override { return static_cast<int>(names_.size()); }
    QString Name(int column) const override { return names_.value(column); }
    bool Next(int) override
    {
        row_.clear();
        Prepared& p = *prepared_;
        if (done_) {
            Finish();
            return false;
        }
        if (!p.stmt || !p.transaction) {
            error_ = Closed();
            done_ = true;
            return false;
        }
        const ISC_STATUS rc = isc_dsql_fetch(status_, &p.stmt, kDialect, p.out->get());
        if (rc == 0 && ReadRow())
            return true;
        done_ = true;
        if (rc != 0 && rc != 100)
            FailRunning("Could not fetch next item");
        Finish();
        return false;
    }
    QVariant Value(int column) const override
    {
        return column >= 0 && static_cast<size_t>(column) < row_.size() ? row_[static_cast<size_t>(column)]
                                                                        : QVariant();
    }

private:
    bool Prepare()
    {
        Prepared& p = *prepared_;
        if (isc_dsql_allocate_statement(status_, &db_, &p.stmt)) {
            p.stmt = 0;
            return Fail("Could not allocate statement", QSqlError::StatementError);
        }
        const QByteArray text = p.sql.toUtf8();
        p.out = std::make_unique<Sqlda>(8);
        // A length of 0 reads the text to its terminating zero, beyond the 64 KiB a length holds.
        const auto length = text.size() < 65536 ? static_cast<unsigned short>(text.size()) : 0;
        if (isc_dsql_prepare(status_, &p.transaction, &p.stmt, length, text.constData(), kDialect, p.out->get()))
            return Fail("Could not prepare statement", QSqlError::StatementError);
        if ((*p.out)->sqld > (*p.out)->sqln) {
            p.out->Resize((*p.out)->sqld);
            if (isc_dsql_describe(status_, &p.stmt, kDialect, p.out->get()))
                return Fail("Could not describe statement", QSqlError::StatementError);
        }
        p.out->Allot();
        p.in = std::make_unique<Sqlda>(4);
        if (isc_dsql_describe_bind(status_, &p.stmt, kDialect, p.in->get()))
            return Fail("Could not describe input statement", QSqlError::StatementError);
        if ((*p.in)->sqld > (*p.in)->sqln) {
            p.in->Resize((*p.in)->sqld);
            if (isc_dsql_describe_bind(status_, &p.stmt, kDialect, p.in->get()))
                return Fail("Could not describe input statement", QSqlError::StatementError);
        }
        for (short i = 0; i < (*p.in)->sqld; ++i) {
            const XSQLVAR& v = (*p.in)->sqlvar[i];
            p.parameters.push_back({static_cast<short>(v.sqltype & ~1), v.sqlsubtype, v.sqlscale, v.sqllen});
        }
        p.in->Allot();
        for (short i = 0; i < (*p.out)->sqld; ++i) {
            const XSQLVAR& v = (*p.out)->sqlvar[i];
            p.names << QString::fromUtf8(v.aliasname, v.aliasname_length).simplified();
        }
        names_ = p.names;
        return true;
    }

    // The parameter's value as Qt's driver binds a text to it: converted to a number, a date
    // or a time as QVariant converts it, and otherwise bound as a text in UTF-8 (the server
    // converting it to the column's character set).
    bool Bind(short i, const std::optional<QString>& value, std::vector<QByteArray>& texts)
    {
        Prepared& p = *prepared_;
        const Parameter& parameter = p.parameters[static_cast<size_t>(i)];
        XSQLVAR& v = (*p.in)->sqlvar[i];
        v.sqltype = static_cast<short>(parameter.type | 1);
        v.sqlsubtype = parameter.subtype;
        v.sqlscale = parameter.scale;
        v.sqllen = parameter.length;
        v.sqldata = p.in->Slot(i);
        v.sqlind = p.in->Null(i);
        // A null text is a null, as Qt's driver takes a null QVariant.
        const bool null = !value || value->isNull();
        *v.sqlind = null ? -1 : 0;
        if (null)
            return true;
        const QVariant val(*value);
        const double scaled = std::floor(0.5 + val.toDouble() * std::pow(10.0, -parameter.scale));
        ISC_SCHAR* data = v.sqldata;
        switch (parameter.type) {
        case SQL_INT64:
            Store<qint64>(data, parameter.scale < 0 ? static_cast<qint64>(scaled) : val.toLongLong());
            return true;
        case SQL_LONG:
            if (parameter.length != 4)
                Store<qint64>(data, val.toLongLong());
            else
                Store<qint32>(data,
                              parameter.scale < 0 ? static_cast<qint32>(scaled) : static_cast<qint32>(val.toInt()));
            return true;
        case SQL_SHORT:
            Store<qint16>(data, parameter.scale < 0 ? static_cast<qint16>(scaled) : static_cast<qint16>(val.toInt()));
            return true;
        case SQL_FLOAT: Store<float>(data, static_cast<float>(val.toDouble())); return true;
        case SQL_DOUBLE: Store<double>(data, val.toDouble()); return true;
        case SQL_TIMESTAMP: {
            const QDateTime at = val.toDateTime();
            ISC_TIMESTAMP stamp;
            stamp.timestamp_time = static_cast<ISC_TIME>(QTime(0, 0).msecsTo(at.time()) * 10);
            stamp.timestamp_date = static_cast<ISC_DATE>(BaseDate().daysTo(at.date()));
            Store<ISC_TIMESTAMP>(data, stamp);
            return true;
        }
        case SQL_TYPE_TIME:
            Store<ISC_TIME>(data, static_cast<ISC_TIME>(QTime(0, 0).msecsTo(val.toTime()) * 10));
            return true;
        case SQL_TYPE_DATE: Store<ISC_DATE>(data, static_cast<ISC_DATE>(BaseDate().daysTo(val.toDate()))); return true;
        case SQL_BOOLEAN: *data = val.toBool() ? 1 : 0; return true;
        default: break;
        }
        QByteArray text = value->toUtf8();
        if (text.size() > 32765) {
            error_ =
                QSqlError(QStringLiteral("Unable to execute query"),
                          QStringLiteral("um valor passa do tamanho que a base aceita"), QSqlError::StatementError);
            return false;
        }
        const auto length = static_cast<short>(text.size());
        text.prepend(reinterpret_cast<const char*>(&length), sizeof length);
        texts.push_back(std::move(text));
        v.sqltype = SQL_VARYING | 1;
        v.sqlsubtype = kCharsetUtf8;
        v.sqlscale = 0;
        v.sqllen = length;
        v.sqldata = texts.back().data();
        return true;
    }

    // The row fetched into the statement's XSQLDA, as values.
    bool ReadRow()
    {
        const XSQLDA* out = prepared_->out->get();
        row_.reserve(static_cast<size_t>(out->sqld));
        for (short i = 0; i < out->sqld; ++i) {
            const XSQLVAR& v = out->sqlvar[i];
            if (*v.sqlind < 0) {
                row_.push_back(NullOf(v));
                continue;
            }
            const ISC_SCHAR* data = v.sqldata;
            const double scale = v.sqlscale < 0 ? std::pow(10.0, v.sqlscale) : 1.0;
            switch (v.sqltype & ~1) {
            case SQL_VARYING: row_.push_back(QString::fromUtf8(data + 2, Load<short>(data))); break;
            case SQL_TEXT: row_.push_back(QString::fromUtf8(data, v.sqllen)); break;
            case SQL_INT64:
                row_.push_back(v.sqlscale < 0 ? QVariant(static_cast<double>(Load<qint64>(data)) * scale)
                                              : QVariant(static_cast<qlonglong>(Load<qint64>(data))));
                break;
            case SQL_LONG:
                row_.push_back(v.sqlscale < 0 ? QVariant(Load<qint32>(data) * scale) : QVariant(Load<qint32>(data)));
                break;
            case SQL_SHORT:
                row_.push_back(v.sqlscale < 0 ? QVariant(Load<qint16>(data) * scale)
                                              : QVariant(static_cast<int>(Load<qint16>(data))));
                break;
            case SQL_FLOAT: row_.push_back(static_cast<double>(Load<float>(data))); break;
            case SQL_DOUBLE: row_.push_back(Load<double>(data)); break;
            case SQL_TIMESTAMP: {
                const auto stamp = Load<ISC_TIMESTAMP>(data);
                row_.push_back(QDateTime(BaseDate().addDays(stamp.timestamp_date),
                                         QTime(0, 0).addMSecs(static_cast<int>(stamp.timestamp_time / 10))));
                break;
            }
            case SQL_TYPE_TIME:
                row_.push_back(QTime(0, 0).addMSecs(static_cast<int>(Load<ISC_TIME>(data) / 10)));
                break;
            case SQL_TYPE_DATE: row_.push_back(BaseDate().addDays(Load<ISC_DATE>(data))); break;
            case SQL_BOOLEAN: row_.push_back(QVariant(*data != 0)); break;
            case SQL_BLOB: {
                QByteArray bytes;
                if (!ReadBlob(Load<ISC_QUAD>(data), &bytes))
                    return false;
                row_.push_back(bytes);
                break;
            }
            default: row_.push_back(QVariant()); break;
            }
        }
        return true;
    }

    bool ReadBlob(ISC_QUAD id, QByteArray* bytes)
    {
        isc_blob_handle blob = 0;
        if (isc_open_blob2(status_, &db_, &prepared_->transaction, &blob, &id, 0, nullptr))
            return FailRunning("Unable to open BLOB");
        char chunk[16384];
        for (;;) {
            unsigned short length = 0;
            const ISC_STATUS rc = isc_get_segment(status_, &blob, &length, sizeof chunk, chunk);
            if (rc == 0 || rc == isc_segment) {
                bytes->append(chunk, length);
                continue;
            }
            if (rc == isc_segstr_eof)
                break;
            ISC_STATUS_ARRAY ignored;
            isc_close_blob(ignored, &blob);
            return FailRunning("Unable to read BLOB");
        }
        ISC_STATUS_ARRAY ignored;
        isc_close_blob(ignored, &blob);
        return true;
    }

    // Read to its end (or found to find nothing): the check's transaction ends now, not when
    // the reading goes.
    void Finish()
    {
        if (!prepared_->transaction)
            return;
        ISC_STATUS_ARRAY status;
        EndTransaction(*prepared_, status);
        if (Failed(status) && !error_.isValid())
            Fail(status, "Unable to commit transaction", QSqlError::TransactionError);
    }

    bool Fail(const char* what, QSqlError::ErrorType type) { return Fail(status_, what, type); }
    bool Fail(const ISC_STATUS* status, const char* what, QSqlError::ErrorType type)
    {
        error_ = EngineError(status, what, type);
        if (isc_sqlcode(status) == kAttachmentLost)
            lost_ = true;
        return false;
    }
    // A failure while the statement runs; a value that the column's character set cannot
    // hold is no failure: it finds nothing.
    bool FailRunning(const char* what)
    {
        if (HasCode(status_, isc_transliteration_failed)) {
            done_ = true;
            return true;
        }
        return Fail(what, QSqlError::StatementError);
    }

    // A kept check's transaction ends and it waits for its next use; after a lost attachment
    // every statement kept on it goes (the data module opens a new one at its next use).
    void Release()
    {
        Prepared& p = *prepared_;
        ISC_STATUS_ARRAY ignored;
        EndTransaction(p, ignored);
        p.inUse = false;
        if (lost_)
            ForgetAttachment(db_);
    }

    isc_db_handle db_;
    PreparedPtr prepared_;
    QStringList names_;
    std::vector<QVariant> row_;
    ISC_STATUS_ARRAY status_ = {};
    QSqlError error_;
    bool done_ = false;
    bool lost_ = false;
};

}  // namespace

std::unique_ptr<RowReading> OpenFirebirdCheck(const QSqlDatabase& db, const ReadStatement& statement)
{
    isc_db_handle handle = FirebirdConnection(db);
    if (!handle || !db.isOpen())
        return FailedReading(QSqlError(QStringLiteral("Driver not loaded"),
                                       QStringLiteral("a conexão com a base de dados não está aberta"),
                                       QSqlError::ConnectionError));
    Attachment& attachment = Attachments()[handle];
    // The handle of an attachment that another driver opened since is another attachment.
    if (attachment.driver != db.driver()) {
        for (const PreparedPtr& p : attachment.checks)
            Drop(*p);
        attachment.checks.clear();
        attachment.driver = db.driver();
    }
    PreparedPtr prepared;
    for (const PreparedPtr& p : attachment.checks)
        if (!p->inUse && p->sql == statement.sql) {
            prepared = p;
            break;
        }
    const bool prepare = !prepared;
    if (prepare) {
        prepared = std::make_shared<Prepared>();
        prepared->sql = statement.sql;
    }
    prepared->inUse = true;
    prepared->used = NextUse();
    auto reading = std::make_unique<FirebirdCheckReading>(handle, prepared);
    const bool ran = reading->Run(statement.values, prepare);
    if (prepare && prepared->stmt && ran) {
        attachment.checks.push_back(prepared);
        DropOldChecks(attachment.checks);
    } else if (prepare) {
        // Nothing is kept of a statement that failed to prepare or to run the first time.
        const QSqlError error = reading->Error();
        reading.reset();
        Drop(*prepared);
        return FailedReading(error);
    }
    return reading;
}

void ForgetFirebirdStatements(const QSqlDatabase& db)
{
    ForgetAttachment(FirebirdConnection(db));
}
