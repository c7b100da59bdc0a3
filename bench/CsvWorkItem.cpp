/*
 * Builds the function that one run of the CSV item calls, choosing by side and engine how the rows
 * are read. Both sides start from the statement that WholeTable derives from the report's
 * definition, so they read the same rows in the same order. What is prepared in CsvWork itself,
 * such as the client's session, happens once and stays outside the runs; the returned function
 * keeps copies of what it needs, except the module, which it uses by pointer.
 */
#include "CsvWorkItem.h"
#include "BenchCommon.h"
#include "Kwz360Run.h"

#include "data/Db.h"
#include "report/ReportCatalog.h"
#include "report/ReportEngine.h"
#include "report/ReportExportCsv.h"
#include "toolkit/Exceptions.h"

#include <QProcessEnvironment>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <memory>

namespace {
// The report's columns over every document: its statement without the screen's filters.
ReportDefinition WholeTable(const QString& engine)
{
    ReportDefinition def = Kwz360Definition();
    // Without its comment lines the statement can be written on one line, as \copy wants it.
    QStringList lines = def.SqlFor(engine).split('\n');
    // Once the line breaks become spaces, a `--` line would turn the rest of the statement into a
    // comment.
    lines.removeIf([](const QString& line) { return line.trimmed().startsWith(QStringLiteral("--")); });
    const QString sql = lines.join('\n');
    // Cuts at the first line that starts with exactly one space and WHERE. Without such a line
    // indexOf gives -1, left(-1) returns the whole text, and only the ordering is added.
    def.sql = sql.left(sql.indexOf(QStringLiteral("\n WHERE "))) +
              QStringLiteral("\n ORDER BY C.CDEMPRESA, C.CDINSCESTA, C.SERIECONHEC, C.NRCONHEC");
    def.sqlByEngine.clear();
    return def;
}

// Qt's driver alone reading every value of every row, writing nothing.
std::function<void()> FetchLoop(TDtmDBGeral& module, const QString& sql)
{
    return [m = &module, sql] {
        QSqlQuery q(m->ReportDatabase());
        q.setForwardOnly(true);
        if (!q.exec(sql))
            throw EDatabaseError(AnsiString::FromQString(q.lastError().text()));
        const int columns = q.record().count();
        while (q.next())
            for (int c = 0; c < columns; ++c)
                (void)q.value(c);
        // next() returns false both after the last row and on an error, so only lastError tells a
        // full read from a broken one.
        if (q.lastError().isValid())
            throw EDatabaseError(AnsiString::FromQString(q.lastError().text()));
    };
}
}  // namespace

std::function<void()> CsvWork(TDtmDBGeral& module, bool client, const DatabaseSettings& settings, const QString& out,
                              bool fetchOnly)
{
    const QString engine = EngineName(settings);
    const ReportDefinition def = WholeTable(engine);
    if (client) {
        ReportRun run;
        run.module = &module;
        run.title = def.title;
        run.sql = def.sql;
        run.definition = def;
        run.ranAt = QDateTime::currentDateTime();
        // The preview's session stands before the user asks for the file, as in the client.
        auto session = std::make_shared<ReportSession>(run);
        // std::function needs a callable that can be copied, hence the shared pointer; every run
        // saves from the same session.
        return [session, out] { SaveCsv(*session, out); };
    }
    const QString sql = def.sql;
    if (fetchOnly)
        return FetchLoop(module, sql);
    switch (settings.engine) {
    case DatabaseSettings::Engine::Sqlite:
        return [sql, out, path = settings.path] { RunTool(QStringLiteral("sqlite3"), {"-csv", path, sql}, out); };
    case DatabaseSettings::Engine::PostgreSql:
        return [sql, out, settings] {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            // The password goes through the environment because command-line arguments show in the
            // process list.
            environment.insert(QStringLiteral("PGPASSWORD"), settings.password);
            QString oneLine = sql;
            // psql ends a backslash command at the line break, so \copy has to stand on one line.
            oneLine.replace('\n', ' ');
            RunTool(QStringLiteral("psql"),
                    {"-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", settings.host, "-p", QString::number(settings.port),
                     "-U", settings.user, "-d", settings.database, "-c",
                     QStringLiteral("\\copy (%1) to '%2' csv").arg(oneLine, out)},
                    {}, environment);
        };
    case DatabaseSettings::Engine::Firebird: return FetchLoop(module, sql);
    }
    return {};
}
