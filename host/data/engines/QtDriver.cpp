// The way of reading through Qt's driver: a forward-only QSqlQuery, every value bound by
// position. Firebird reads this way but for a check (its client fetches ahead in batches of its own; a
// list's first page is bounded in the statement's text, data/FirebirdRows.h), and so does any
// driver without a way of its own here.

#include "data/engines/Engines.h"
#include "data/ReadOnlyGuard.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace {

class QtDriverReading final : public RowReading {
public:
    QtDriverReading(const QSqlDatabase& db, const ReadStatement& statement)
        : transaction_(std::make_unique<ReadOnlyTransaction>(db)), query_(std::make_unique<QSqlQuery>(db))
    {
        // Forward only: the driver need not keep the rows already read, whatever their number.
        query_->setForwardOnly(true);
        if (!query_->prepare(statement.sql)) {
            error_ = query_->lastError();
            return;
        }
        for (size_t i = 0; i < statement.values.size(); ++i) {
            const std::optional<QString>& v = statement.values[i];
            query_->bindValue(static_cast<int>(i), v ? QVariant(*v) : QVariant(QMetaType(QMetaType::QString)));
        }
        if (!query_->exec()) {
            error_ = query_->lastError();
            return;
        }
        const QSqlRecord record = query_->record();
        for (int c = 0; c < record.count(); ++c)
            names_ << record.fieldName(c);
    }
    ~QtDriverReading() override { query_.reset(); }
    const QSqlError& Error() const override { return error_; }
    int Columns() const override { return static_cast<int>(names_.size()); }
    QString Name(int column) const override { return names_.value(column); }
    bool Next(int) override
    {
        if (done_ || error_.isValid())
            return false;
        if (query_->next())
            return true;
        done_ = true;
        if (query_->lastError().isValid())
            error_ = query_->lastError();
        // A query whose connection was closed under it stops without an error of its own.
        else if (!query_->isActive())
            error_ = QSqlError(QStringLiteral("Unable to fetch row"),
                               QStringLiteral("a conexão com a base de dados foi fechada durante a leitura"),
                               QSqlError::ConnectionError);
        else
            query_->finish();
        return false;
    }
    QVariant Value(int column) const override { return done_ ? QVariant() : query_->value(column); }

private:
    // Before the statement, so that the statement goes first.
    std::unique_ptr<ReadOnlyTransaction> transaction_;
    std::unique_ptr<QSqlQuery> query_;
    QStringList names_;
    QSqlError error_;
    bool done_ = false;
};

class FailedRowReading final : public RowReading {
public:
    explicit FailedRowReading(QSqlError error) : error_(std::move(error)) {}
    const QSqlError& Error() const override { return error_; }
    int Columns() const override { return 0; }
    QString Name(int) const override { return {}; }
    bool Next(int) override { return false; }
    QVariant Value(int) const override { return {}; }

private:
    QSqlError error_;
};

}  // namespace

std::unique_ptr<RowReading> OpenQtDriverReading(const QSqlDatabase& db, const ReadStatement& statement)
{
    return std::make_unique<QtDriverReading>(db, statement);
}

std::unique_ptr<RowReading> FailedReading(const QSqlError& error)
{
    return std::make_unique<FailedRowReading>(error);
}
