// One work item of bench/run.sh, on one database, done one way: through this client's data
// module and query as the screen does it ("client"), or by the bare Qt driver doing the same
// work on the same connection ("bare"). Prints the median milliseconds and the process's
// peak memory (VmHWM), each side in a process of its own so that the peaks are its own.
//
//   kwz_bench ITEM SIDE DATABASE [RUNS]
//
// ITEM: check-number, check-code (the party check: the screen's statement, against the same
// lookup written as an indexed equality), list-first (the customer list's first 200 rows),
// list-end (End in the customer list: read to its end, the last screenful shown),
// list-end-values (the same read with every value read, as the bare loop reads them),
// search-far (a search that nothing in the
// register holds, so that the engine reads it all, against the engine's own LIKE, which
// compares as typed), search-same (the same search against Qt's driver running the very
// statement and values that the client hands the engine), list-end-libpq (PostgreSQL: the list read
// to its end, against libpq alone streaming the same statement's rows), startup and
// startup-xcb (the client started on DATABASE to its screen's first paint, against a program
// that shows one Qt window, bench/StartupBare.cpp; offscreen, or xcb on the DISPLAY given),
// startup-text (the same offscreen, against that window with one line of text in it),
// csv (the whole CT-e table as the KWZ360 report's CSV, against the engine's own CSV output)
// csv-fetch (the same against Qt's driver fetching alone; CsvWorkItem.h), first-page (the
// KWZ360 report's preview on its first page, against the same statement's first rows bare;
// first-page-rows, the same without the window; FirstPageWorkItem.h), page-paint (that page
// alone painted on a widget, against a bare QWidget drawing the same strings; PagePaintWorkItem.h),
// sort-first, sort-pause, sort-scroll-pause, clear-pause, end-pause and search-reconnect (the
// list's order, its reading on, its return to the whole list and End, how long each stops the
// window, and the list's connection opened again; ListViewWorkItem.h), tab-check, dialog-end and preview-first-page (timed through the
// real client by its scenario marks; ClientItems.h), stmt-check and stmt-list-end (the data
// layer's reader alone against the engine's own interface; StatementWorkItem.h). DATABASE is what
// the client's --database takes, the password in KWZ_DB_PASSWORD.

#include "BarePgStream.h"
#include "BenchCommon.h"
#include "ClientItems.h"
#include "CsvWorkItem.h"
#include "FirstPageWorkItem.h"
#include "PagePaintWorkItem.h"
#include "ListViewWorkItem.h"
#include "StatementWorkItem.h"
#include "data/DataModule.h"
#include "data/Db.h"
#include "inhouse/LookupModel.h"

#include <QCoreApplication>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

const std::vector<AnsiString> kCustomerCheck = {"SELECT CDCLIENTE, IDTPIJURCLIE, NRINSJURCLIE, NMRAZSOCCLIE",
                                                "  FROM CLIENTE",
                                                " WHERE CDCLIENTE = COALESCE(:P_CDCLIENTE, CDCLIENTE)",
                                                "   AND NRINSJURCLIE = COALESCE(:P_NRINSJURCLIE, NRINSJURCLIE)"};
const QString kListSql = QStringLiteral(
    "SELECT CDCLIENTE, IDTPIJURCLIE, NRINSJURCLIE, NMRAZSOCCLIE, NMFANTCLIE FROM CLIENTE ORDER BY NRINSJURCLIE");
// Rows of the list on screen at once.
constexpr int kScreenRows = 20;
const std::vector<const char*> kListFields = {"CDCLIENTE", "IDTPIJURCLIE", "NRINSJURCLIE", "NMRAZSOCCLIE",
                                              "NMFANTCLIE"};

std::unique_ptr<TADOIBQuery> MakeQuery(TDtmDBGeral& module, const std::vector<AnsiString>& sql,
                                       const std::vector<const char*>& fields)
{
    auto q = std::make_unique<TADOIBQuery>(nullptr);
    q->SetModule(&module);
    q->SetSQL(sql);
    for (const char* name : fields) {
        auto* f = new TADOIBStringField(q.get());
        f->FieldName = AnsiString::FromBytes(name);
        q->ChildDeclared(f);
    }
    return q;
}

// Qt's driver alone on the client's main connection.
QSqlQuery Bare(TDtmDBGeral& module, const QString& sql, const std::vector<QVariant>& values)
{
    return BareQuery(module.Database(), sql, values);
}

struct Started {
    double ms = -1;      // from before the process was made to its `shown` mark
    double peakMiB = 0;  // its peak resident set over its whole life
};

// Runs the program; its `shown NS` line (on the monotonic clock, the same in every process)
// against this process's clock just before the start is the time to the first paint.
Started StartOne(const std::vector<std::string>& argv)
{
    const ProgramRun run = RunProgram(argv);
    Started started;
    started.peakMiB = run.peakMiB;
    const size_t at = run.output.find("shown ");
    if (at != std::string::npos && run.exitStatus == 0)
        started.ms = (std::atoll(run.output.c_str() + at + 6) - run.startNs) / 1e6;
    else
        throw Exception(AnsiString(argv[0] + " did not show its window: " + run.output));
    return started;
}

// Median of the values.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

QString FirstRows(TDtmDBGeral& module, const QString& sql, int rows)
{
    if (module.Database().driverName() == QLatin1String("QIBASE"))
        return QStringLiteral("SELECT * FROM (%1) B FETCH FIRST %2 ROWS ONLY").arg(sql).arg(rows);
    return QStringLiteral("SELECT * FROM (%1) B LIMIT %2").arg(sql).arg(rows);
}

}  // namespace

int main(int argc, char** argv)
{
    BenchProgram program(argc, argv, "kwz_bench ITEM client|bare DATABASE [RUNS]", 3);
    if (program.UsageError())
        return 2;
    TApplication& application = program.Application();
    const std::string named = program.Arg(0).toStdString();
    const bool client = program.Arg(1) == QLatin1String("client");
    // An item timed through the real client may share its bare side with another item.
    const std::string item = client ? named : BareSideOf(named);
    const int runs = program.IntArg(3, 7);
    const DatabaseSettings settings = program.DatabaseArg(2);
    try {
        TDtmDBGeral module(settings);
        module.Connect();
        // The last customer's number: a scan reaches it last.
        QSqlQuery last = Bare(module, QStringLiteral("SELECT MAX(CDCLIENTE) FROM CLIENTE"), {});
        last.next();
        const QString lastCode = last.value(0).toString();
        last = QSqlQuery();
        QSqlQuery num = Bare(module, QStringLiteral("SELECT NRINSJURCLIE FROM CLIENTE WHERE CDCLIENTE = ?"), {lastCode});
        num.next();
        const QString lastNumber = num.value(0).toString();
        num = QSqlQuery();

        if (IsClientItem(item)) {
            QSqlQuery name = Bare(module, QStringLiteral("SELECT NMRAZSOCCLIE FROM CLIENTE WHERE CDCLIENTE = ?"), {lastCode});
            name.next();
            const ClientFacts facts{lastNumber, name.value(0).toString()};
            name = QSqlQuery();
            const ClientFigures figures = RunClientItem(item, client, program.Arg(2).toStdString(), runs, facts);
            std::printf("%.3f %.1f\n", figures.ms, figures.peakMiB);
            return 0;
        }

        if (item == "startup" || item == "startup-xcb" || item == "startup-text") {
            const std::string platform = item == "startup-xcb" ? "xcb" : "offscreen";
            const std::string bin = QCoreApplication::applicationDirPath().toStdString();
            const std::vector<std::string> argv =
                client ? std::vector<std::string>{bin + "/kwz-client",
                                                  "-platform",
                                                  platform,
                                                  "--database",
                                                  program.Arg(2).toStdString(),
                                                  "--scenario",
                                                  KWZ_SOURCE_DIR "/bench/scenarios/open-only.scn",
                                                  "--step-times",
                                                  "-"}
                       : item == "startup-text"
                           ? std::vector<std::string>{bin + "/startup_bare", "-platform", platform, "--text"}
                           : std::vector<std::string>{bin + "/startup_bare", "-platform", platform};
            StartOne(argv);  // warms the caches
            std::vector<double> ms, peak;
            for (int i = 0; i < runs; ++i) {
                const Started started = StartOne(argv);
                ms.push_back(started.ms);
                peak.push_back(started.peakMiB);
            }
            std::printf("%.3f %.1f\n", Median(ms), Median(peak));
            return 0;
        }
        if (const std::function<double()> step = ListViewWork(module, item, client, kListSql, kListFields, lastCode)) {
            const Timing timing = Measure(runs, step);
            std::printf("%.3f %.1f\n", timing.median, PeakMiB());
            return 0;
        }
        std::function<void()> work;
        // An item that times only its own part of a run (setting up and tearing down not).
        std::function<double()> step;
        QTemporaryDir scratch;
        if (item == "first-page" || item == "first-page-rows") {
            step = FirstPageWork(module, client, settings, item == "first-page");
        } else if (item == "page-paint") {
            step = PagePaintWork(module, client, settings);
        } else if (item == "csv" || item == "csv-fetch") {
            work = CsvWork(module, client, settings, scratch.filePath(QStringLiteral("out.csv")), item == "csv-fetch");
        } else if (item == "check-number" || item == "check-code") {
            const bool byNumber = item == "check-number";
            // The screen's check query lives as long as its form; each check closes it, sets
            // its parameters and opens it again.
            if (client)
                work = [&, q = std::shared_ptr<TADOIBQuery>(MakeQuery(
                               module, kCustomerCheck, {"CDCLIENTE", "IDTPIJURCLIE", "NRINSJURCLIE", "NMRAZSOCCLIE"}))] {
                    q->Close();
                    TParam* code = q->ParamByName("P_CDCLIENTE");
                    TParam* number = q->ParamByName("P_NRINSJURCLIE");
                    byNumber ? code->Clear() : code->SetAsString(AnsiString::FromQString(lastCode));
                    byNumber ? number->SetAsString(AnsiString::FromQString(lastNumber)) : number->Clear();
                    q->Open(ReadPurpose::Check);
                    if (q->IsEmpty() || q->FieldByName("NMRAZSOCCLIE")->AsString().IsEmpty())
                        throw Exception("the last customer was not found");
                };
            else
                work = [&] {
                    QSqlQuery q = Bare(module, QStringLiteral("SELECT CDCLIENTE, IDTPIJURCLIE, NRINSJURCLIE, NMRAZSOCCLIE"
                                                      " FROM CLIENTE WHERE %1 = ?")
                                           .arg(byNumber ? "NRINSJURCLIE" : "CDCLIENTE"),
                                       {byNumber ? lastNumber : lastCode});
                    if (ReadEveryValue(q) == 0)
                        throw Exception("the last customer was not found");
                };
        } else if (item == "list-end-libpq" && !client) {
            work = [&] { BarePgStream(module.Database(), kListSql); };
        } else if (item == "list-first" || item == "list-end" || item == "list-end-libpq" ||
                   item == "list-end-values") {
            const bool toEnd = item != "list-first";
            if (client && item == "list-end-values")
                work = [&] {
                    auto q = MakeQuery(module, {AnsiString::FromQString(kListSql)}, kListFields);
                    q->Open();
                    const int columns = static_cast<int>(kListFields.size());
                    // Read as End reads (pages of the model's size), every value of each page
                    // read as it comes, as the bare loop reads every value.
                    int read = 0;
                    for (;;) {
                        for (; read < q->FetchedRows(); ++read)
                            for (int c = 0; c < columns; ++c)
                                (void)q->ValueAt(read, c).toString();
                        if (!q->CanFetchMore())
                            break;
                        q->FetchTowardEnd(LookupModel::kSearchPageRows);
                        if (q->FetchedRows() == read)
                            break;
                    }
                };
            else if (client && toEnd)
                work = [&] {
                    // End in the list: the dialog's model reads the list to its end, then the
                    // view shows the last screenful.
                    auto q = MakeQuery(module, {AnsiString::FromQString(kListSql)}, kListFields);
                    q->Open();
                    LookupModel model(q.get(), false, nullptr);
                    model.FetchAll();
                    const int rows = model.rowCount();
                    for (int row = std::max(0, rows - kScreenRows); row < rows; ++row)
                        for (int c = 0; c < model.columnCount(); ++c)
                            (void)model.data(model.index(row, c), Qt::DisplayRole);
                };
            else if (client)
                work = [&] {
                    auto q = MakeQuery(module, {AnsiString::FromQString(kListSql)}, kListFields);
                    q->Open();
                    const int columns = static_cast<int>(kListFields.size());
                    for (int row = 0; row < 200 && q->MoveTo(row); ++row)
                        for (int c = 0; c < columns; ++c)
                            (void)q->ValueAt(row, c).toString();
                };
            else
                work = [&] {
                    QSqlQuery q = Bare(module, toEnd ? kListSql : FirstRows(module, kListSql, 200), {});
                    ReadEveryValue(q);
                };
        } else if (item == "search-far" || item == "search-same") {
            const TListView far{"NMRAZSOCCLIE", QStringLiteral("n\u00e3o h\u00e1 ningu\u00e9m"), "", false};
            if (item == "search-same" && !client) {
                // The statement and values that the client hands the engine for that search,
                // run by Qt's driver alone: the same folding, none of this client's layer.
                auto q = MakeQuery(module, {AnsiString::FromQString(kListSql)}, kListFields);
                const TPageStatement page = q->FirstPageStatement(far);
                std::vector<QVariant> values;
                for (const std::optional<QString>& v : page.values)
                    values.push_back(v ? QVariant(*v) : QVariant());
                work = [&module, page, values] {
                    QSqlQuery bare = Bare(module, page.sql, values);
                    ReadEveryValue(bare);
                };
            } else if (client)
                work = [&, far] {
                    auto q = MakeQuery(module, {AnsiString::FromQString(kListSql)}, kListFields);
                    q->SetListView(far);
                    q->Open();
                    q->MoveTo(199);
                };
            else
                work = [&] {
                    QSqlQuery q = Bare(
                        module, FirstRows(module, QStringLiteral("SELECT * FROM (%1) L WHERE NMRAZSOCCLIE LIKE ?").arg(kListSql), 200),
                        {QStringLiteral("%n\u00e3o h\u00e1 ningu\u00e9m%")});
                    ReadEveryValue(q);
                };
        } else if (std::function<void()> statement = StatementWork(module, item, client, kListSql, lastCode)) {
            work = std::move(statement);
        } else {
            std::fprintf(stderr, "kwz_bench: unknown item %s\n", item.c_str());
            return 2;
        }
        const Timing timing = Measure(runs, step ? step : [&] { return Timed(work); });
        // A bare side done by the engine's own tool reports that tool's peak, not this
        // program's, which only waited for it.
        const double tool = ToolPeakMiB();
        std::printf("%.3f %.1f\n", timing.median, tool > 0 ? tool : PeakMiB());
    } catch (const Exception& e) {
        std::fprintf(stderr, "kwz_bench: %s\n", qPrintable(application.Scrub(e.Message().ToQString())));
        return 1;
    }
    return 0;
}
