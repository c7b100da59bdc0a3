#pragma once
// TfrmDadosGerRel: the report-selection base screen.
//
// It lists the report definitions of its report code (the caption of lblCodRel) in
// cbbReportNames, offers preview, print and "new report" from its menu panel, and runs the
// chosen definition through rpddPadrao. Its FormClose frees the screen. A derived screen
// adds its filters in the scroll area below panRelat and its handler of the runner's
// BeforeGetQueryParams.

#include "inhouse/BtnPesquisa.h"
#include "toolkit/Forms.h"
#include "inhouse/Messages.h"
#include "report/ReportCatalog.h"
#include "report/ReportDesigner.h"
#include "toolkit/StdCtrls.h"

#include <optional>

class QKeySequence;

class TfrmDadosGerRel : public TForm {
public:
    explicit TfrmDadosGerRel(TComponent* owner);

    TLabel* lblCodTela = nullptr;
    TLabel* lblCodRel = nullptr;
    TGroupBox* grbDadosRel = nullptr;
    TBevel* bvlSeparator = nullptr;
    TPanel* panRelat = nullptr;
    TComboBox* cbbReportNames = nullptr;
    TPanel* panMenu = nullptr;
    TMessages* msgPadrao = nullptr;
    TReportDesignerDialog* rpddPadrao = nullptr;
    TSpeedButton* spbVisualizar = nullptr;
    TSpeedButton* spbImprimir = nullptr;
    TSpeedButton* spbNovo = nullptr;
    TSpeedButton* spbFechar = nullptr;

    void FormClose(TObject* sender, TCloseAction& action);
    void spbVisualizarClick(TObject* sender);
    void spbImprimirClick(TObject* sender);
    void spbNovoClick(TObject* sender);
    void spbFecharClick(TObject* sender);

    // Reads the definitions of the report code again into cbbReportNames.
    void LoadReportNames();
    const std::vector<ReportDefinition>& Definitions() const { return definitions_; }
    // Runs the chosen report: the preview or the print action.
    void RunReport(TReportDesignerDialog::Action action);

    // A test hook: the next run uses a query that declares exactly these names and returns
    // their values as its one row, instead of the chosen definition.
    static void DeclareTestParameters(std::vector<std::string> names);

protected:
    void BindComponents() override;

private:
    void AddShortcut(const QKeySequence& keys, TSpeedButton* button);
    std::vector<ReportDefinition> definitions_;
};
