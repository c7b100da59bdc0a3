#pragma once
// TfrmDadosGerRel: the report-selection base screen.
//
// It lists the report definitions of its report code (the caption of lblCodRel) in
// cbbReportNames, offers preview, print and "new report" from its menu panel, and runs the
// chosen definition through rpddPadrao. Its FormClose frees the screen. A derived screen
// adds its filters in the scroll area below panRelat and its handler of the runner's
// BeforeGetQueryParams.
//
// Filter sets: the screen's filters are its edits, mask edits, date edits, combo boxes,
// check boxes and radio buttons outside the two panels that are enabled in the form file
// (name boxes and placeholders are not), plus the values a derived screen adds with
// AddFilterVariable. A set is applied in the order of the form file, through the paths a
// user's input takes: a field is entered, its text set and left, so its own exit check runs;
// a combo box's item is picked, so its pick handler runs; a check box or radio button is
// pressed. The opening defaults are what the screen holds once its show handler has run;
// "Limpar" brings them back the same way. The last filters are kept per user and database
// when the screen closes.

#include "inhouse/BtnPesquisa.h"
#include "reportscreen/FilterSet.h"
#include "toolkit/Forms.h"
#include "inhouse/Messages.h"
#include "report/ReportCatalog.h"
#include "report/ReportDesigner.h"
#include "toolkit/StdCtrls.h"

#include <functional>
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
    TSpeedButton* spbLimpar = nullptr;
    TSpeedButton* spbFiltros = nullptr;

    void FormClose(TObject* sender, TCloseAction& action);
    void spbVisualizarClick(TObject* sender);
    void spbImprimirClick(TObject* sender);
    void spbNovoClick(TObject* sender);
    void spbFecharClick(TObject* sender);
    void spbLimparClick(TObject* sender);
    void spbFiltrosClick(TObject* sender);

    // Reads the definitions of the report code again into cbbReportNames.
    void LoadReportNames();
    const std::vector<ReportDefinition>& Definitions() const { return definitions_; }
    // Runs the chosen report: the preview or the print action.
    void RunReport(TReportDesignerDialog::Action action);

    // Filter sets.
    QString ScreenCode() const;
    // The open database as a set names it: its description, never its password; empty
    // without a data module.
    QString DatabaseIdentity() const;
    // The data module the screen reads through: the one that serves the queries of its form
    // file (they name its connections, dtmDBGeral.adcGeral), else the one given here; none
    // when it has neither. Its reports run through it.
    TDtmDBGeral* DataModule() const;
    void SetDataModule(TDtmDBGeral* module) { dataModule_ = module; }
    // A value of the screen's own that sets cover beside its controls. `check` says why a
    // set's value cannot be taken (empty: it can); a refused value is not set, its message
    // is shown and the focus goes to the control named `focus`. `show` puts the value where
    // the user sees it: it runs when the screen is first shown (the value may come from an
    // earlier screen) and whenever a set gives the variable a value.
    using FilterVariableCheck = std::function<QString(const AnsiString&)>;
    void AddFilterVariable(const std::string& name, AnsiString* variable, int maxLength, FilterVariableCheck check = {},
                           std::string focus = {}, std::function<void()> show = {});
    const std::vector<TControl*>& FilterControls() const { return filterControls_; }
    // The filters as they stand; with `dateRules`, dates as rules where a rule gives them.
    FilterSet CaptureFilters(bool dateRules) const;
    // Each date field's rule for the date it holds now (empty where none gives it), in the
    // order of the screen.
    std::vector<std::pair<TControl*, QString>> DateRulesNow() const;
    // Refuses a set that names unknown controls or holds values the screen cannot take;
    // throws EFilterSet naming the file and the line.
    void CheckFilters(const FilterSet& set) const;
    // The opening defaults, then the set's values; false when a check refused a value (its
    // message was shown and the focus is in its field, the value kept for the user to mend).
    bool ApplyFilters(const FilterSet& set);
    // Brings the opening defaults back through the controls' handlers.
    void ClearFilters();

    enum class LoadResult { Applied, CheckFailed, Refused, Declined };
    // Reads, checks and applies a set. A set saved on another database is applied only when
    // `confirm` agrees (no confirm: refused). Failures are shown through the application.
    // `nameOrFile` is a saved set's name or a file (FilterSetStore::Resolve); with storedOnly,
    // a saved set's name only, never a file of the working folder (the list of sets).
    LoadResult LoadFilters(const QString& nameOrFile, const std::function<bool(const QString&)>& confirm,
                           bool storedOnly = false);
    // The set kept when this screen last closed on this database.
    LoadResult RestoreLastFilters();
    // Saves the filters as a named set, its dates as typed unless `dateRules` asks for the
    // processing date's rules that give them; throws Exception for a bad name or a failed write.
    void SaveFiltersAs(const QString& name, bool dateRules = false);
    void SaveLastFilters() const;
    // Off for a run without a window: its screens neither bring the user's last filters back
    // at opening nor keep their own over them.
    static inline bool UserFilters = true;

protected:
    void BindComponents() override;

private:
    void AddShortcut(const QKeySequence& keys, TSpeedButton* button);
    void FindFilterControls();
    void AfterShow();
    void ApplyEntries(const std::vector<FilterSetEntry>& entries, const QString& file, TWinControl** firstFailed);
    void ShowFilterSetsDialog();
    // Asks the set's name and how its dates are kept; nothing when cancelled.
    std::optional<std::pair<QString, bool>> AskSaveFilters();
    // For the status line after a set: the dates its rules gave, and from which day.
    QString DatesFromRules(const FilterSet& set) const;
    std::vector<ReportDefinition> definitions_;
    TDtmDBGeral* dataModule_ = nullptr;

    struct FilterVariable {
        std::string name;
        AnsiString* variable;
        int maxLength;
        FilterVariableCheck check;
        std::string focus;
        std::function<void()> show;
    };
    void ShowFilterVariable(const FilterVariable& v);
    void RestoreOpeningMasks();
    // Each mask edit's mask as the screen opened with it.
    std::vector<std::pair<TMaskEdit*, AnsiString>> openingMasks_;
    std::vector<TControl*> filterControls_;
    std::vector<FilterVariable> filterVariables_;
    std::vector<FilterSetEntry> openingDefaults_;
    TWinControl* openingControl_ = nullptr;
    bool shown_ = false;
};
