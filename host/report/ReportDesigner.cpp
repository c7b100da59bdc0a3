/*
 * Runs a report's statement: Run settles the SQL text, makes a parameter for each name in it, lets
 * the BeforeGetQueryParams handler fill them or stop the run, and passes all to Execute. The
 * parameters and the outcome stay in the dialog after the run.
 */
#include "report/ReportDesigner.h"
#include "toolkit/Controls.h"
#include "report/ReportRunner.h"

TReportDesignerDialog::TReportDesignerDialog(TComponent* owner) : TComponent(owner), Execute(RunReportEngine) {}

TReportDesignerDialog::~TReportDesignerDialog() = default;

bool TReportDesignerDialog::AskParams(TParams& params)
{
    if (!BeforeGetQueryParams)
        return true;
    bool proceed = true;
    try {
        BeforeGetQueryParams(&params, proceed);
    } catch (...) {
        // A handler that throws counts as a refusal: the error is handled here and Run ends as
        // Stopped.
        HandleCurrentException();
        return false;
    }
    return proceed;
}

namespace {
// One for all dialogs, asked anew at each Run; an empty answer keeps the chosen statement.
TReportDesignerDialog::StatementStandIn statementStandIn;
}

void TReportDesignerDialog::SetStatementStandIn(StatementStandIn standIn)
{
    statementStandIn = std::move(standIn);
}

TReportDesignerDialog::Outcome TReportDesignerDialog::Run(const AnsiString& chosen, Action action)
{
    AnsiString sql = chosen;
    if (statementStandIn) {
        if (std::optional<AnsiString> standIn = statementStandIn()) {
            sql = *standIn;
            Definition.reset();
        }
    }
    FileNameParts.clear();
    TParams params;
    for (const std::string& name : ParseStatement(sql.ToQString()).names)
        params.Add(name).DataType = TFieldType::ftString;
    const bool ok = AskParams(params);
    // Copied even when the run was stopped; a null parameter keeps its name but gets no value.
    lastParams_.ClearAll();
    for (int i = 0; i < params.Count(); ++i) {
        TParam& p = lastParams_.Add(params.Items(i).Name());
        if (!params.Items(i).IsNull())
            p.SetAsString(params.Items(i).AsString());
    }
    lastOutcome_ = ok ? Outcome::Ran : Outcome::Stopped;
    if (ok && Execute)
        SafeDispatch([&] { Execute(*this, sql, params, action); });
    return lastOutcome_;
}

bool ExistParam(TParams* params, const AnsiString& name)
{
    return params && params->FindParam(std::string(name.Bytes())) != nullptr;
}
