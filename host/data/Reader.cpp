/*
 * Opens a statement on the engine behind a connection and turns failures into EDatabaseError. Open
 * goes through OpenOnEngine, which picks the engine's reading by driver name; ReadAll drains such
 * a reading into a page. Errors meet in Fail, which lets the data module note them before the
 * throw. Window and Skipping wrap a statement's text so that the engine itself bounds or skips
 * rows. The RowReading members here are defaults that work through Value and QVariants, for
 * readings with no form of their own.
 */
#include "data/Reader.h"
#include "data/DataModule.h"
#include "data/DriverHandle.h"
#include "data/FirebirdRows.h"
#include "data/HeldConnections.h"
#include "data/ReadOnlyGuard.h"
#include "data/StatementLexer.h"
#include "data/engines/Engines.h"
#include "toolkit/Exceptions.h"

#include <QSqlDriver>

// An index outside the block, or past the end of a shorter row, gives an invalid QVariant instead
// of failing.
QVariant VariantRows::Value(int row, int column) const
{
    if (row < 0 || row >= Rows())
        return {};
    const std::vector<QVariant>& r = rows_[static_cast<size_t>(row)];
    return column >= 0 && column < static_cast<int>(r.size()) ? r[static_cast<size_t>(column)] : QVariant();
}

// Reads each cell through the block's own Value, so the source may be of whatever form; row and
// column order are kept and the source is left as it is.
std::unique_ptr<VariantRows> VariantRows::From(const KeptRows& rows)
{
    auto out = std::make_unique<VariantRows>();
    for (int r = 0; r < rows.Rows(); ++r) {
        std::vector<QVariant> values;
        values.reserve(static_cast<size_t>(rows.Columns()));
        for (int c = 0; c < rows.Columns(); ++c)
            values.push_back(rows.Value(r, c));
        out->Add(std::move(values));
    }
    return out;
}

// Of several columns with the same name, the first one wins.
int RowReading::IndexOf(const QString& name) const
{
    for (int c = 0; c < Columns(); ++c)
        if (Name(c).compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

QStringList RowReading::Names() const
{
    QStringList names;
    for (int c = 0; c < Columns(); ++c)
        names << Name(c);
    return names;
}

std::unique_ptr<KeptRows> RowReading::NewRows() const
{
    return std::make_unique<VariantRows>();
}

bool RowReading::AppendRow(KeptRows& rows) const
{
    // The cast tells whether the block can take QVariants. On false nothing has been added, which
    // lets AppendReadingRow convert the block and add the same row again.
    auto* variants = dynamic_cast<VariantRows*>(&rows);
    if (!variants)
        return false;
    std::vector<QVariant> values;
    values.reserve(static_cast<size_t>(Columns()));
    for (int c = 0; c < Columns(); ++c)
        values.push_back(Value(c));
    variants->Add(std::move(values));
    return true;
}

// Goes with ReadsBack() being false by default: a reading that overrides one needs the other as
// well. No error is set here, so false alone does not mean that the engine failed.
bool RowReading::ReadAt(int, int, KeptRows&)
{
    return false;
}

Reader::Reader(QSqlDatabase db, TDtmDBGeral* module) : db_(std::move(db)), module_(module) {}

SqlDialect Reader::Dialect() const
{
    return SqlDialectOf(db_);
}

bool Reader::OneResultAtATime() const
{
    return Dialect() == SqlDialect::PostgreSql;
}

std::unique_ptr<RowReading> Reader::Open(const ReadStatement& statement) const
{
    try {
        return OpenOnEngine(statement);
    } catch (const ETransactionNotBegun& e) {
        // ETransactionNotBegun is itself an EDatabaseError. Left uncaught it would still reach the
        // caller, but the data module would not hear of the lost session and so could not
        // reconnect.
        Fail(e.Error());
    }
}

std::unique_ptr<RowReading> Reader::OpenOnEngine(const ReadStatement& statement) const
{
    // Comes before the new statement, because a reading left open may still be using the
    // connection.
    FreeConnection(db_);
    std::unique_ptr<RowReading> reading;
    const QString driver = db_.driverName();
    if (statement.skip > 0 && driver != QLatin1String("QPSQL")) {
        // Only PostgreSQL's cursor moves past rows itself; elsewhere the engine skips them.
        ReadStatement skipping = statement;
        skipping.sql = Skipping(statement.sql, statement.skip);
        // The offset is now in the text. Clearing it keeps the rows from being skipped twice and
        // ends the recursion after one step.
        skipping.skip = 0;
        return OpenOnEngine(skipping);
    }
    if (driver == QLatin1String("QSQLITE"))
        reading = OpenSqliteReading(db_, statement);
    else if (driver == QLatin1String("QPSQL"))
        reading = OpenPgReading(db_, statement);
    else if (driver == QLatin1String("QIBASE") && statement.purpose == ReadPurpose::Check)
        reading = OpenFirebirdCheck(db_, statement);
    else
        reading = OpenQtDriverReading(db_, statement);
    // The engine functions report a failed open through the reading's Error(). The throw destroys
    // that reading, so the caller never receives one that failed to open.
    if (reading->Error().isValid())
        Fail(reading->Error());
    return reading;
}

Reader::Page Reader::ReadAll(const ReadStatement& statement) const
{
    std::unique_ptr<RowReading> reading = Open(statement);
    Page page;
    page.columns = reading->Names();
    const int columns = reading->Columns();
    while (reading->Next()) {
        std::vector<QVariant> values;
        values.reserve(static_cast<size_t>(columns));
        for (int c = 0; c < columns; ++c)
            values.push_back(reading->Value(c));
        page.rows.push_back(std::move(values));
    }
    // Next() gives false both at the end and on a failure, so only this test tells a complete page
    // from a broken one. On a failure the rows read so far are dropped.
    if (reading->Error().isValid())
        Fail(reading->Error());
    return page;
}

void Reader::Fail(TDtmDBGeral* module, const QSqlError& error)
{
    // With a module, the text shown is the one it returns, which may differ from the engine's.
    // Without one, the engine's text is used as it is.
    const QString text = module ? module->NoteFailure(error) : error.text();
    throw EDatabaseError(AnsiString::FromQString(text));
}

QString Reader::Window(const QString& sql, int rows, int offset) const
{
    if (Dialect() == SqlDialect::Firebird) {
        if (std::optional<QString> bounded = FirebirdRows(sql, offset, rows))
            return *bounded;
        // The line breaks around the inner statement keep a closing "--" comment in it from
        // swallowing the parenthesis. Firebird wants OFFSET before FETCH, hence %3 ahead of %2
        // while the arguments go in as rows, then offset.
        return QStringLiteral("SELECT * FROM (\n%1\n) KWZ_PAGE OFFSET %3 ROWS FETCH NEXT %2 ROWS ONLY")
            .arg(sql)
            .arg(rows)
            .arg(offset);
    }
    // With rows 50 and offset 100 this ends in "LIMIT 50 OFFSET 100": the 101st to the 150th row.
    return QStringLiteral("SELECT * FROM (\n%1\n) AS KWZ_PAGE LIMIT %2 OFFSET %3").arg(sql).arg(rows).arg(offset);
}

QString Reader::Skipping(const QString& sql, int offset) const
{
    if (offset == 0)
        return sql;
    if (Dialect() == SqlDialect::Firebird) {
        if (std::optional<QString> bounded = FirebirdRows(sql, offset, std::nullopt))
            return *bounded;
        return QStringLiteral("SELECT * FROM (\n%1\n) KWZ_PAGE OFFSET %2 ROWS").arg(sql).arg(offset);
    }
    // SQLite accepts OFFSET only after a LIMIT, and a negative LIMIT there means no limit.
    // OpenOnEngine does not come here for PostgreSQL, whose reading gets the skip itself.
    return QStringLiteral("SELECT * FROM (\n%1\n) AS KWZ_PAGE LIMIT -1 OFFSET %2").arg(sql).arg(offset);
}

bool Reader::ReadsFirstPageBounded(const QString& sql, bool searched) const
{
    switch (Dialect()) {
    case SqlDialect::PostgreSql: return searched;
    // A trial with one row from the start: the text made is thrown away, and only whether it could
    // be made counts.
    case SqlDialect::Firebird: return FirebirdRows(sql, 0, 1).has_value();
    case SqlDialect::Sqlite: return false;
    }
    return false;
}

void Reader::PrepareSearch() const
{
    if (Dialect() == SqlDialect::Sqlite)
        if (void* handle = SqliteConnection(db_))
            RegisterSqliteFold(handle);
}

void ForgetPreparedStatements(const QSqlDatabase& db)
{
    // A reading that still holds the connection lets go first, before the statements kept on it
    // are dropped.
    FreeConnection(db);
    const QString driver = db.driverName();
    if (driver == QLatin1String("QSQLITE"))
        ForgetSqliteStatements(db);
    else if (driver == QLatin1String("QPSQL"))
        ForgetPgStatements(db);
    else if (driver == QLatin1String("QIBASE"))
        ForgetFirebirdStatements(db);
}
