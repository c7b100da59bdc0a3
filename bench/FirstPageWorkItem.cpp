/*
 * Prepares one report run and returns a closure that times its first page in one of three ways:
 * through a session's row cache, through a painted preview, or as a bare limited query. The run,
 * and for the bare side the SQL text and its values, are made once, outside the timing. Each
 * closure reads its clock before it checks the rows, and what it built is torn down after that
 * reading.
 */
#include "FirstPageWorkItem.h"
#include "BenchCommon.h"
#include "Kwz360Run.h"

#include "data/Db.h"
#include "data/ReadOnlyGuard.h"
#include "data/StatementLexer.h"
#include "data/SqlStatement.h"
#include "report/ReportLayout.h"
#include "report/ReportPreview.h"
#include "toolkit/Exceptions.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <memory>

std::function<double()> FirstPageWork(TDtmDBGeral& module, bool client, const DatabaseSettings& settings,
                                      bool painted)
{
    const ReportRun run = Kwz360Run(module, Kwz360Definition(), EngineName(settings), QStringLiteral("01"),
                                    QStringLiteral("110042490011"), QStringLiteral("01/05/2026"),
                                    QStringLiteral("31/12/2026"));
    if (client && !painted)
        return [run] {
            QElapsedTimer clock;
            clock.start();
            ReportSession session(run);
            const int rows = ReportLayout(session.Run(), session.Columns()).RowsOnPage(0);
            const std::vector<ReportRow> page = session.Cache().Rows(0, rows);
            // With 40 rows on the page, numbered 0 to 39, this asks about row 40, the extra row
            // that the bare side reads too.
            session.Cache().HasRow(rows);
            const double ms = clock.nsecsElapsed() / 1e6;
            if (page.empty())
                throw Exception("the first page has no rows");
            return ms;
        };
    if (client)
        return [run] {
            QElapsedTimer clock;
            clock.start();
            auto preview = std::make_unique<ReportPreview>(std::make_unique<ReportSession>(run));
            preview->resize(1200, 850);
            preview->show();
            // Rendering into a pixmap paints the widget at once, so the painting falls inside the
            // timing without a turn of the event loop.
            preview->grab();
            const double ms = clock.nsecsElapsed() / 1e6;
            if (preview->Content().rows->empty())
                throw Exception("the first page has no rows");
            return ms;
        };

    // The rows the preview's first page takes, from a layout of the same run.
    int rows = 0;
    {
        ReportSession session(run);
        rows = ReportLayout(session.Run(), session.Columns()).RowsOnPage(0) + 1;
    }
    const ParsedStatement parsed = ParseStatement(SingleStatement(run.sql, SqlDialectOf(module.ReportDatabase())));
    // The line breaks keep the closing bracket out of a line comment that may end the statement.
    const QString sql =
        module.ReportDatabase().driverName() == QLatin1String("QIBASE")
            ? QStringLiteral("SELECT * FROM (\n%1\n) B FETCH FIRST %2 ROWS ONLY").arg(parsed.positionalSql).arg(rows)
            : QStringLiteral("SELECT * FROM (\n%1\n) B LIMIT %2").arg(parsed.positionalSql).arg(rows);
    std::vector<QVariant> values;
    // A value is added for each entry of the order, so a name listed twice is bound twice. A name
    // without a parameter, or a parameter without a value, becomes a null of string type.
    for (const std::string& name : parsed.placeholderOrder) {
        const ReportParameter* p = nullptr;
        for (const ReportParameter& candidate : run.parameters)
            if (candidate.name == name)
                p = &candidate;
        values.push_back(p && p->value ? QVariant(*p->value) : QVariant(QMetaType::fromType<QString>()));
    }
    return [m = &module, sql, values, rows] {
        QElapsedTimer clock;
        clock.start();
        QSqlQuery q = BareQuery(m->ReportDatabase(), sql, values);
        const qint64 read = ReadEveryValue(q);
        const double ms = clock.nsecsElapsed() / 1e6;
        // The limit rules out a surplus, so a difference means too few rows: with 41 asked for,
        // reading 40 fails the run.
        if (read != rows)
            throw Exception("the bare first page is short of rows");
        return ms;
    };
}
