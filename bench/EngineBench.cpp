// Measures the screen's customer check and its customer lookup list on one database, through
// the data module and the read-only query as the screen uses them (docs/bench.md).
//
//   engine_bench DATABASE [RUNS]
//
// DATABASE is what the client's --database takes; the password comes from KWZ_DB_PASSWORD.
// The database is a large register (bench/make-large-register.sh for SQLite,
// bench/load-large-register.sh for the servers). Each step runs RUNS times (7 unless given)
// after one run that is not counted; the table gives the median, the fastest and the
// slowest run in milliseconds.

#include "BenchCommon.h"
#include "data/DataModule.h"
#include "data/Db.h"
#include "toolkit/Forms.h"
#include "inhouse/LookupList.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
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
const std::vector<AnsiString> kCustomerList = {"SELECT CDCLIENTE, IDTPIJURCLIE, NRINSJURCLIE, NMRAZSOCCLIE, NMFANTCLIE",
                                               "  FROM CLIENTE", " ORDER BY NRINSJURCLIE"};

struct Query {
    Query(TDtmDBGeral& module, const std::vector<AnsiString>& sql, const std::vector<const char*>& fields)
    {
        query->SetModule(&module);
        query->SetSQL(sql);
        for (const char* name : fields) {
            auto* f = new TADOIBStringField(query.get());
            f->SetName(std::string("fld") + name);
            f->FieldName = AnsiString::FromBytes(name);
            f->DisplayLabel = AnsiString::FromBytes(name);
            query->ChildDeclared(f);
        }
        source.DataSet = query.get();
        query->DataSource = &source;
    }
    std::unique_ptr<TADOIBQuery> query = std::make_unique<TADOIBQuery>(nullptr);
    TDataSource source{nullptr};
};

// The check as the screen's validator does it: parameters set, open, empty or not, the name read.
AnsiString Check(TDtmDBGeral& module, const std::optional<AnsiString>& code, const std::optional<AnsiString>& number)
{
    Query q(module, kCustomerCheck, {"CDCLIENTE", "IDTPIJURCLIE", "NRINSJURCLIE", "NMRAZSOCCLIE"});
    TParam* p = q.query->ParamByName("P_CDCLIENTE");
    code ? p->SetAsString(*code) : p->Clear();
    p = q.query->ParamByName("P_NRINSJURCLIE");
    number ? p->SetAsString(*number) : p->Clear();
    q.query->Open();
    return q.query->IsEmpty() ? AnsiString("(none)") : q.query->FieldByName("NMRAZSOCCLIE")->AsString();
}

void Row(const char* what, const Timing& t)
{
    std::printf("| %-58s | %9.2f | %9.2f | %9.2f |\n", what, t.median, t.fastest, t.slowest);
}

}  // namespace

int main(int argc, char** argv)
{
    BenchProgram program(argc, argv, "engine_bench DATABASE [RUNS]", 1);
    if (program.UsageError())
        return 2;
    TApplication& application = program.Application();
    const int runs = program.IntArg(1, 7);
    const DatabaseSettings settings = program.DatabaseArg(0);
    try {
        TDtmDBGeral module(settings);
        QElapsedTimer clock;
        clock.start();
        module.Connect();
        std::printf("%s: connected in %.1f ms\n", qPrintable(settings.Describe()), clock.nsecsElapsed() / 1e6);

        // A number near the end of the register, which a scan reaches last.
        Query last(module, {"SELECT NRINSJURCLIE, CDCLIENTE FROM CLIENTE WHERE CDCLIENTE = :P_CDCLIENTE"}, {"NRINSJURCLIE"});
        last.query->ParamByName("P_CDCLIENTE")->SetAsString("000000000000001000300");
        last.query->Open();
        const AnsiString number =
            last.query->IsEmpty() ? AnsiString("34567812000135") : last.query->FieldByName("NRINSJURCLIE")->AsString();
        std::printf("customer by number %s: %s\n", number.c_str(), Check(module, std::nullopt, number).ToUtf8().c_str());
        std::printf("%d runs each, ms\n\n", runs);
        std::printf("| %-58s | %9s | %9s | %9s |\n", "step", "median", "fastest", "slowest");
        std::printf("|%s|%s|%s|%s|\n", std::string(60, '-').c_str(), std::string(11, '-').c_str(),
                    std::string(11, '-').c_str(), std::string(11, '-').c_str());

        Row("check by number (P_CDCLIENTE null), registered",
            Measure(runs, [&] { return Timed([&] { Check(module, std::nullopt, number); }); }));
        Row("check by number (P_CDCLIENTE null), not registered",
            Measure(runs, [&] { return Timed([&] { Check(module, std::nullopt, AnsiString("12345678900")); }); }));
        Row("check by code (P_NRINSJURCLIE null)",
            Measure(runs, [&] { return Timed([&] { Check(module, AnsiString("000000000000000500000"), std::nullopt); }); }));

        const std::vector<const char*> listFields = {"CDCLIENTE", "IDTPIJURCLIE", "NRINSJURCLIE", "NMRAZSOCCLIE",
                                                     "NMFANTCLIE"};
        Row("list query: open and read the first 200 rows", Measure(runs, [&] {
                Query q(module, kCustomerList, listFields);
                return Timed([&] {
                    q.query->Open();
                    q.query->MoveTo(199);
                });
            }));
        Row("list query: close after the first 200 rows", Measure(runs, [&] {
                Query q(module, kCustomerList, listFields);
                q.query->Open();
                q.query->MoveTo(199);
                return Timed([&] { q.query->Close(); });
            }));
        // The lookup list as the screen's button opens it: the query opened, the list shown
        // with its first screenful painted; then cancelled and the query closed, untimed.
        Row("lookup list: open the query, list shown and painted", Measure(runs, [&] {
                Query q(module, kCustomerList, listFields);
                double ms = 0;
                QElapsedTimer clock;
                QTimer::singleShot(0, [&] {
                    auto* dialog = dynamic_cast<QDialog*>(OpenList::Current());
                    dialog->grab();
                    ms = clock.nsecsElapsed() / 1e6;
                    OpenList::Current()->Cancel();
                });
                clock.start();
                q.query->Open();
                ShowLookupList(&q.source, "Clientes");
                q.query->Close();
                return ms;
            }));
    } catch (const Exception& e) {
        std::fprintf(stderr, "engine_bench: %s\n", qPrintable(application.Scrub(e.Message().ToQString())));
        return 1;
    }
    return 0;
}
