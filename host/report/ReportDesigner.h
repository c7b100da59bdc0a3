#pragma once
// TReportDesignerDialog: the report runner of a report-selection screen.
//
// A run takes the chosen report definition, builds the parameter list of its query, raises
// BeforeGetQueryParams with it, and runs the query only when the handler neither raised nor
// cleared the event's flag, which starts true (as a lookup button's OnBeforePesq does). The
// screen reports a failed check only by raising, and the runner stops with nothing run; a
// handler that clears the flag stops it without a word.

#include "toolkit/Component.h"
#include "data/Db.h"
#include "toolkit/Events.h"
#include "report/ReportCatalog.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class TReportDesignerDialog : public TComponent {
public:
    explicit TReportDesignerDialog(TComponent* owner);
    ~TReportDesignerDialog() override;

    AnsiString ReportCode;
    TGetQueryParamsEvent BeforeGetQueryParams;

    enum class Action { Preview, Print };
    enum class Outcome { None, Ran, Stopped };

    // Runs the report with the statement given; returns whether the query ran.
    Outcome Run(const AnsiString& sql, Action action);
    // Raises BeforeGetQueryParams on a list with these names; false when the handler raised or
    // cleared the flag.
    // Failures are shown by the application's handler, as a field exit's are.
    bool AskParams(TParams& params);

    Outcome LastOutcome() const { return lastOutcome_; }
    const TParams& LastParams() const { return lastParams_; }

    // The definition chosen on the screen, set by the screen before Run; none for a query of
    // its own (the run then shows the query's columns). A copy, so a preview outlives the list.
    std::optional<ReportDefinition> Definition;
    // The data module the run reads through: its screen's (the one its queries read through),
    // set by the screen before Run. A run without one fails.
    TDtmDBGeral* Module = nullptr;
    // The parts a saved report's name takes after the report's code (ReportRun::fileNameParts):
    // the before-query handler sets them for the run it fills. Emptied when a run starts, so a
    // run never carries the parts of an earlier one.
    QStringList FileNameParts;

    // What happens once the parameters are in. The report engine (RunReportEngine: preview,
    // or print) unless replaced; an empty one runs nothing.
    std::function<void(TReportDesignerDialog&, const AnsiString& sql, TParams& params, Action action)> Execute;

    // A stand-in for the statement of runs, for a harness that checks which parameters a
    // screen writes: while one is registered, every run first asks it, and a statement it
    // gives is run instead of the one the screen chose, with no definition. One for the
    // process; an empty function takes it away.
    using StatementStandIn = std::function<std::optional<AnsiString>()>;
    static void SetStatementStandIn(StatementStandIn standIn);

private:
    Outcome lastOutcome_ = Outcome::None;
    TParams lastParams_;
};

// True when the list holds a parameter of that name.
bool ExistParam(TParams* params, const AnsiString& name);
