/*
 * Runs the report-selection screen from the binding of its components to the start of the chosen
 * report. BindComponents gives the menu buttons their keys, wraps the show and close events so
 * that filters are captured at opening and kept at closing, then collects the filter controls and
 * loads the definitions. LoadReportNames fills definitions_ and the combo box in the same order,
 * so the combo's index is also the index into definitions_; RunReport and spbNovoClick rest on
 * that. RunReport hands the definition, the data module and the SQL to rpddPadrao, in that order.
 */
#include "reportscreen/DadosGerRel.h"
#include "inhouse/Consiste.h"
#include "data/DataModule.h"
#include "data/Db.h"
#include "toolkit/ModalDialog.h"

#include <QApplication>
#include <QKeySequence>
#include <QShortcut>

TfrmDadosGerRel::TfrmDadosGerRel(TComponent* owner) : TForm(owner)
{
    SetClassName("TfrmDadosGerRel");
    RegisterHandler("FormClose", TCloseEvent(Bind(this, &TfrmDadosGerRel::FormClose)));
    RegisterHandler("spbVisualizarClick", TNotifyEvent(Bind(this, &TfrmDadosGerRel::spbVisualizarClick)));
    RegisterHandler("spbImprimirClick", TNotifyEvent(Bind(this, &TfrmDadosGerRel::spbImprimirClick)));
    RegisterHandler("spbNovoClick", TNotifyEvent(Bind(this, &TfrmDadosGerRel::spbNovoClick)));
    RegisterHandler("spbFecharClick", TNotifyEvent(Bind(this, &TfrmDadosGerRel::spbFecharClick)));
    RegisterHandler("spbLimparClick", TNotifyEvent(Bind(this, &TfrmDadosGerRel::spbLimparClick)));
    RegisterHandler("spbFiltrosClick", TNotifyEvent(Bind(this, &TfrmDadosGerRel::spbFiltrosClick)));
}

void TfrmDadosGerRel::BindComponents()
{
    BindComponent(lblCodTela, "lblCodTela");
    BindComponent(lblCodRel, "lblCodRel");
    BindComponent(grbDadosRel, "grbDadosRel");
    BindComponent(bvlSeparator, "bvlSeparator");
    BindComponent(panRelat, "panRelat");
    BindComponent(cbbReportNames, "cbbReportNames");
    BindComponent(panMenu, "panMenu");
    BindComponent(msgPadrao, "msgPadrao");
    BindComponent(rpddPadrao, "rpddPadrao");
    BindComponent(spbVisualizar, "spbVisualizar");
    BindComponent(spbImprimir, "spbImprimir");
    BindComponent(spbNovo, "spbNovo");
    BindComponent(spbFechar, "spbFechar");
    BindComponent(spbLimpar, "spbLimpar");
    BindComponent(spbFiltros, "spbFiltros");
    // A report code already set on the runner is kept; the label's caption fills in an empty one.
    if (rpddPadrao->ReportCode.IsEmpty())
        rpddPadrao->ReportCode = lblCodRel->Caption();
    // The menu panel's buttons take no focus; keys reach them from any field of the screen,
    // without leaving the field, as a click does.
    AddShortcut(QKeySequence(Qt::Key_F9), spbVisualizar);
    AddShortcut(QKeySequence(Qt::CTRL | Qt::Key_P), spbImprimir);
    // F6 has no button of its own to click, so it does not go through AddShortcut and calls the
    // restore directly.
    auto* restore = new QShortcut(QKeySequence(Qt::Key_F6), Widget());
    restore->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(restore, &QShortcut::activated, Widget(),
                     [this] { SafeDispatch([this] { RestoreLastFilters(); }); });
    spbFiltros->SetHint(
        AnsiString::FromQString(spbFiltros->Hint().ToQString() + QStringLiteral(" (F6: restaurar os últimos)")));
    // The opening defaults are what the screen's own show handler leaves; the last filters
    // are kept whenever the screen really closes.
    const TNotifyEvent show = OnShow;
    // The earlier handler is captured by value, since OnShow itself is being replaced. AfterShow
    // must come second, because it records what that handler leaves in the fields. It is called at
    // each show and does its work at the first.
    OnShow = [this, show](TObject* sender) {
        if (show)
            show(sender);
        SafeDispatch([this] { AfterShow(); });
    };
    const TCloseEvent close = OnClose;
    OnClose = [this, close](TObject* sender, TCloseAction& action) {
        if (close)
            close(sender, action);
        // The action is tested after the screen's own handler, which may have changed it: a
        // refused close or a minimize keeps nothing. Without shown_, a screen closed before its
        // first show would write its untouched fields over the user's last filters.
        if (shown_ && UserFilters && action != TCloseAction::caNone && action != TCloseAction::caMinimize)
            SafeDispatch([this] { SaveLastFilters(); });
    };
    // Both calls need the bindings above: the first tells filters apart by panRelat and panMenu,
    // the second reads lblCodRel and msgPadrao and fills cbbReportNames.
    FindFilterControls();
    LoadReportNames();
}

// Makes a key act as a click on the button, from any field of the screen, and adds the key to the
// button's hint: a hint "X" with F9 becomes "X (F9)".
void TfrmDadosGerRel::AddShortcut(const QKeySequence& keys, TSpeedButton* button)
{
    auto* shortcut = new QShortcut(keys, Widget());
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(shortcut, &QShortcut::activated, Widget(), [button] {
        // The key reaches the shortcut without passing through the button, so a hidden or disabled
        // button has to be ruled out here.
        if (button->IsShowingAndEnabled())
            button->Click();
    });
    button->SetHint(AnsiString::FromQString(button->Hint().ToQString() +
                                            QStringLiteral(" (%1)").arg(keys.toString(QKeySequence::NativeText))));
}

void TfrmDadosGerRel::LoadReportNames()
{
    // Reading and checking the definitions is the moment the status line names.
    Application->ShowStatus(msgPadrao->Msg("VD_TRAD"));
    QStringList broken;
    definitions_ = ReportCatalog::Find(lblCodRel->Caption().ToQString(), &broken);
    // A definition that does not read is not left out without a word: the status line names
    // each, with its file and line.
    Application->ShowStatus(
        broken.isEmpty()
            ? AnsiString()
            : AnsiString::FromQString((broken.size() == 1 ? QStringLiteral("Definição de relatório com erro: %1")
                                                          : QStringLiteral("Definições de relatório com erro: %1"))
                                          .arg(broken.join(QStringLiteral(" | ")))));
    std::vector<AnsiString> titles;
    for (const auto& d : definitions_)
        titles.push_back(AnsiString::FromQString(d.title));
    cbbReportNames->SetItems(titles);
    // An index of -1 leaves nothing chosen when there are no definitions; RunReport and
    // spbNovoClick both test for it.
    cbbReportNames->SetItemIndex(titles.empty() ? -1 : 0);
}

TDtmDBGeral* TfrmDadosGerRel::DataModule() const
{
    // The first query that has a module decides; queries without one are passed over, and
    // dataModule_ counts when none has.
    for (TComponent* c : Components())
        if (auto* query = dynamic_cast<TADOIBQuery*>(c))
            if (TDtmDBGeral* module = query->Module())
                return module;
    return dataModule_;
}

void TfrmDadosGerRel::RunReport(TReportDesignerDialog::Action action)
{
    const int index = cbbReportNames->ItemIndex();
    // Covers both an empty catalog and a combo box with nothing chosen. The message tells the user
    // which code was looked for and where.
    if (definitions_.empty() || index < 0 || index >= static_cast<int>(definitions_.size())) {
        // "%s" placeholders: the report code, then the folders searched.
        QString text = msgPadrao->Msg("Arq_Rel_Err").ToQString();
        text.replace(text.indexOf(QStringLiteral("%s")), 2, lblCodRel->Caption().ToQString());
        // The first placeholder has been replaced by now, so the same search finds the second. A
        // message with just one is shown without the folders.
        const qsizetype second = text.indexOf(QStringLiteral("%s"));
        if (second >= 0)
            text.replace(second, 2, ReportCatalog::SearchPath().join(QStringLiteral(", ")));
        Application->ShowErrorMessage(AnsiString::FromQString(text));
        return;
    }
    const ReportDefinition& def = definitions_[static_cast<size_t>(index)];
    TDtmDBGeral* module = DataModule();
    rpddPadrao->Definition = def;
    rpddPadrao->Module = module;
    // The SQL depends on the engine of the open database; without a data module the definition's
    // "sqlite" text is taken.
    rpddPadrao->Run(AnsiString::FromQString(def.SqlFor(module ? module->Settings().EngineName() : QStringLiteral("sqlite"))),
                    action);
}

void TfrmDadosGerRel::FormClose(TObject*, TCloseAction& action)
{
    action = TCloseAction::caFree;
}

void TfrmDadosGerRel::spbVisualizarClick(TObject*)
{
    RunReport(TReportDesignerDialog::Action::Preview);
}

void TfrmDadosGerRel::spbImprimirClick(TObject*)
{
    RunReport(TReportDesignerDialog::Action::Print);
}

void TfrmDadosGerRel::spbNovoClick(TObject*)
{
    const int index = cbbReportNames->ItemIndex();
    if (index < 0 || index >= static_cast<int>(definitions_.size()))
        return;
    const std::optional<QString> asked = AskText(Widget(), msgPadrao->Msg("NovoCaption").ToQString(),
                                                 msgPadrao->Msg("NovoPrompt").ToQString(),
                                                 definitions_[static_cast<size_t>(index)].title);
    // Cancelling and a blank title both end here, before anything is saved.
    if (!asked || asked->trimmed().isEmpty())
        return;
    const QString& title = *asked;
    ReportCatalog::SaveCopy(definitions_[static_cast<size_t>(index)], title);
    // Reloading replaces definitions_, so the old index no longer says anything and the copy is
    // looked up by title. The comparison uses the title with its spaces simplified: "  Vendas
    // 2024 " is sought as "Vendas 2024". When several definitions share the title, the last one
    // ends up chosen, as the loop does not stop at the first.
    LoadReportNames();
    for (size_t i = 0; i < definitions_.size(); ++i)
        if (definitions_[i].title == title.simplified())
            cbbReportNames->SetItemIndex(static_cast<int>(i));
}

void TfrmDadosGerRel::spbFecharClick(TObject*)
{
    Close();
}
