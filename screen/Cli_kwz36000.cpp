// Unit Cli_kwz36000: the screen's entry points, its lifecycle and the exported state.

#include "Cli_kwz36000.h"
#include "formfile/ClassRegistry.h"
#include "inhouse/Consiste.h"

// Usable only while boStCriado is true: CriaRelatorioCTe has it set through CreateForm, and
// FormClose lowers the flag but leaves this pointer as it was. Test the flag, not the pointer,
// before using the form.
TfrmRelatorioCTe* frmRelatorioCTe = nullptr;
// True from the moment CreateForm has returned until FormClose; it decides whether
// CriaRelatorioCTe makes a new form or shows the present one again.
bool boStCriado = false;
// Defines four strings for a role: for Reme these are stCdClienteReme, stIdTpIJurClieReme,
// stCdFornecedorReme and stIdTpIJurFornReme, so the five roles give twenty. The names must stay
// the same as in KWZ_ROLE_EXPORTS of the header, whose declarations give them their C linkage and
// visibility. Group and Stem go unused here, but the table passes them.
#define KWZ_ROLE_STATE(R, Group, Stem)                                                                                 \
    AnsiString stCdCliente##R, stIdTpIJurClie##R, stCdFornecedor##R, stIdTpIJurForn##R;
KWZ_PARTY_ROLES(KWZ_ROLE_STATE)
#undef KWZ_ROLE_STATE
AnsiString stListaTipoOper;

void IniProc()
{
    CriaRelatorioCTe();
}

// A call while the screen is open creates nothing: it brings the same form back to its normal
// state and shows it, with the filters still held by that form.
void CriaRelatorioCTe()
{
    // The default cursor comes back on every path; a failure still reaches the caller.
    struct CursorRestore {
        ~CursorRestore() { Screen->SetCursor(crDefault); }
    } restore;
    Screen->SetCursor(crHourGlass);
    // The flag is raised only after CreateForm has returned. If creation raises, the flag stays
    // false and the next call tries again instead of showing a form that was never finished.
    if (!boStCriado) {
        Application->CreateForm(frmRelatorioCTe);
        boStCriado = true;
    }
    frmRelatorioCTe->SetWindowState(TWindowState::wsNormal);
    frmRelatorioCTe->Show();
}

TfrmRelatorioCTe::TfrmRelatorioCTe(TComponent* owner) : TfrmDadosGerRel(owner)
{
    SetClassName("TfrmRelatorioCTe");
    // The component pointers are still null in the constructor, as BindComponents fills them after
    // the form file is read. The two lambdas below therefore only capture this here and do their
    // work when they are called later; they must not be called after the form is gone.
    RegisterHandlers();
    // The operation-type list is chosen in a dialog, not typed: a filter set names it by the
    // exported variable that the choice fills.
    // Each type of the list must be one that the list dialog offers now.
    AddFilterVariable(
        "stListaTipoOper", &stListaTipoOper, 2000, [this](const AnsiString& list) { return CheckTipoOperList(list); },
        "rdgListaTipoOper", [this] { ShowTipoOperList(); });
}

void TfrmRelatorioCTe::FormShow(TObject*)
{
    // Both ends of the period come from the process date of the same branch call: the start passes
    // through PriDiaMes, the end is the date itself.
    depEmissaoIni->SetDate(Consiste::PriDiaMes(Varnika::DataProc(Varnika::FiliProc())));
    depEmissaoFim->SetDate(Varnika::DataProc(Varnika::FiliProc()));
    // Needs the roles bound beforehand. Index 2 is the third item of each kind box. An index set
    // by code fires no OnChange, so the cbbSel handlers do not run from here.
    for (PartyRole* role : partyRoles)
        role->kind->SetItemIndex(2);
    cbbIdOperacao->SetItemIndex(0);
}

void TfrmRelatorioCTe::FormClose(TObject* sender, TCloseAction& action)
{
    // Lowered before the inherited close runs, so the next CriaRelatorioCTe creates a fresh form
    // even if the inherited step raises.
    boStCriado = false;
    TfrmDadosGerRel::FormClose(sender, action);
}

// Leaves by an exception in every case, so callers need no return after it. In a body run by
// GuardField, that exception also puts the focus back on the field. The throw at the end keeps the
// noreturn promise, since returning from such a function would be undefined behaviour.
void TfrmRelatorioCTe::Fail(const char* key)
{
    Consiste::MensErro(msgPadrao->Msg(AnsiString::FromBytes(key)), true);
    throw EAbort();  // not reached: MensErro raises
}

bool TfrmRelatorioCTe::Absent(const AnsiString& text, bool mandatory, const char* keyEmpty)
{
    if (!Consiste::EmptyString(text))
        return false;
    // Fail does not return, so the true below is reached only for an empty field that is optional.
    // With mandatory false, keyEmpty is never read.
    if (mandatory)
        Fail(keyEmpty);
    return true;
}

void TfrmRelatorioCTe::Reopen(TADOIBQuery* query, QueryParams params, ReadPurpose purpose)
{
    query->Close();
    // Only the parameters listed by the caller are touched; one left out of the list is not reset
    // here. A missing value clears the parameter to null, which differs from an empty string: that
    // one is set as text.
    for (const auto& [name, value] : params) {
        if (value)
            query->ParamByName(name)->SetAsString(*value);
        else
            query->ParamByName(name)->Clear();
    }
    query->Open(purpose);
}

void TfrmRelatorioCTe::CheckRegistered(TADOIBQuery* check, QueryParams params, const char* keyNotFound,
                                       TCustomEdit* field, const char* codeColumn, TEdit* nameBox,
                                       const char* nameColumn)
{
    // The query is reopened at each call, so a caller that needs more columns of the row must read
    // them before the same query is reopened.
    Reopen(check, params, ReadPurpose::Check);
    // Tested before anything is written: on a code that is not registered, the field and the name
    // box keep their texts.
    if (check->IsEmpty())
        Fail(keyNotFound);
    // A text that is already there is not set again: Qt would lay it out anew and paint the
    // box again for nothing (leaving a party field sets its name at every check).
    if (field) {
        // The code is written before the name because SetText runs the field's OnChange at once.
        // If the field reads 12 and the row holds 0012, the handler runs here, and the name box is
        // compared and filled only afterwards, whatever the handler did to it. When the texts are
        // equal, no change event runs.
        const AnsiString code = check->FieldByName(codeColumn)->AsString();
        if (field->Text() != code)
            field->SetText(code);
    }
    if (nameBox) {
        const AnsiString name = check->FieldByName(nameColumn)->AsString();
        if (nameBox->Text() != name)
            nameBox->SetText(name);
    }
}

void TfrmRelatorioCTe::RegisterHandlers()
{
// Makes the registered string and the method from one word, so they cannot drift apart: FormShow
// becomes RegisterHandler("FormShow", TNotifyEvent(Bind(this, &TfrmRelatorioCTe::FormShow))). Type
// must fit the method's parameters. Renaming a method also changes the name the form file has to
// use.
#define KWZ_HANDLER(Type, Name) RegisterHandler(#Name, Type(Bind(this, &TfrmRelatorioCTe::Name)))
    KWZ_HANDLER(TNotifyEvent, FormShow);
    KWZ_HANDLER(TCloseEvent, FormClose);
    KWZ_HANDLER(TNotifyEvent, medCdEmpresaChange);
    KWZ_HANDLER(TNotifyEvent, medCdEmpresaExit);
    KWZ_HANDLER(TPesqEvent, btnEmpresaBeforePesq);
    KWZ_HANDLER(TNotifyEvent, btnEmpresaAfterPesq);
    KWZ_HANDLER(TNotifyEvent, medInscrEstadExit);
    KWZ_HANDLER(TPesqEvent, btnInscrEstadBeforePesq);
    KWZ_HANDLER(TNotifyEvent, btnInscrEstadAfterPesq);
    KWZ_HANDLER(TNotifyEvent, rdgTodosTipoOperClick);
    KWZ_HANDLER(TNotifyEvent, rdgListaTipoOperClick);
    KWZ_HANDLER(TNotifyEvent, btpTipoOperClick);
    KWZ_HANDLER(TFieldGetTextEvent, qryPesqTipoOperacIDENTRSAIDOPGetText);
    KWZ_HANDLER(TGetQueryParamsEvent, rpddPadraoBeforeGetQueryParams);
    // Each role takes eleven lines from here on: its kind box, then five handlers for the customer
    // field and five for the supplier field. A new role needs its own block, as this list is not
    // generated from the table.
    KWZ_HANDLER(TNotifyEvent, cbbSelRemeChange);
    KWZ_HANDLER(TNotifyEvent, medClienteRemeChange);
    KWZ_HANDLER(TNotifyEvent, medClienteRemeEnter);
    KWZ_HANDLER(TNotifyEvent, medClienteRemeExit);
    KWZ_HANDLER(TPesqEvent, btnClienteRemeBeforePesq);
    KWZ_HANDLER(TNotifyEvent, btnClienteRemeAfterPesq);
    KWZ_HANDLER(TNotifyEvent, medFornecedorRemeChange);
    KWZ_HANDLER(TNotifyEvent, medFornecedorRemeEnter);
    KWZ_HANDLER(TNotifyEvent, medFornecedorRemeExit);
    KWZ_HANDLER(TPesqEvent, btnFornecedorRemeBeforePesq);
    KWZ_HANDLER(TNotifyEvent, btnFornecedorRemeAfterPesq);
    KWZ_HANDLER(TNotifyEvent, cbbSelExpeChange);
    KWZ_HANDLER(TNotifyEvent, medClienteExpeChange);
    KWZ_HANDLER(TNotifyEvent, medClienteExpeEnter);
    KWZ_HANDLER(TNotifyEvent, medClienteExpeExit);
    KWZ_HANDLER(TPesqEvent, btnClienteExpeBeforePesq);
    KWZ_HANDLER(TNotifyEvent, btnClienteExpeAfterPesq);
    KWZ_HANDLER(TNotifyEvent, medFornecedorExpeChange);
    KWZ_HANDLER(TNotifyEvent, medFornecedorExpeEnter);
    KWZ_HANDLER(TNotifyEvent, medFornecedorExpeExit);
    KWZ_HANDLER(TPesqEvent, btnFornecedorExpeBeforePesq);
    KWZ_HANDLER(TNotifyEvent, btnFornecedorExpeAfterPesq);
    KWZ_HANDLER(TNotifyEvent, cbbSelReceChange);
    KWZ_HANDLER(TNotifyEvent, medClienteReceChange);
    KWZ_HANDLER(TNotifyEvent, medClienteReceEnter);
    KWZ_HANDLER(TNotifyEvent, medClienteReceExit);
    KWZ_HANDLER(TPesqEvent, btnClienteReceBeforePesq);
    KWZ_HANDLER(TNotifyEvent, btnClienteReceAfterPesq);
    KWZ_HANDLER(TNotifyEvent, medFornecedorReceChange);
    KWZ_HANDLER(TNotifyEvent, medFornecedorReceEnter);
    KWZ_HANDLER(TNotifyEvent, medFornecedorReceExit);
    KWZ_HANDLER(TPesqEvent, btnFornecedorReceBeforePesq);
    KWZ_HANDLER(TNotifyEvent, btnFornecedorReceAfterPesq);
    KWZ_HANDLER(TNotifyEvent, cbbSelDestChange);
    KWZ_HANDLER(TNotifyEvent, medClienteDestChange);
    KWZ_HANDLER(TNotifyEvent, medClienteDestEnter);
    KWZ_HANDLER(TNotifyEvent, medClienteDestExit);
    KWZ_HANDLER(TPesqEvent, btnClienteDestBeforePesq);
    KWZ_HANDLER(TNotifyEvent, btnClienteDestAfterPesq);
    KWZ_HANDLER(TNotifyEvent, medFornecedorDestChange);
    KWZ_HANDLER(TNotifyEvent, medFornecedorDestEnter);
    KWZ_HANDLER(TNotifyEvent, medFornecedorDestExit);
    KWZ_HANDLER(TPesqEvent, btnFornecedorDestBeforePesq);
    KWZ_HANDLER(TNotifyEvent, btnFornecedorDestAfterPesq);
    KWZ_HANDLER(TNotifyEvent, cbbSelTomaChange);
    KWZ_HANDLER(TNotifyEvent, medClienteTomaChange);
    KWZ_HANDLER(TNotifyEvent, medClienteTomaEnter);
    KWZ_HANDLER(TNotifyEvent, medClienteTomaExit);
    KWZ_HANDLER(TPesqEvent, btnClienteTomaBeforePesq);
    KWZ_HANDLER(TNotifyEvent, btnClienteTomaAfterPesq);
    KWZ_HANDLER(TNotifyEvent, medFornecedorTomaChange);
    KWZ_HANDLER(TNotifyEvent, medFornecedorTomaEnter);
    KWZ_HANDLER(TNotifyEvent, medFornecedorTomaExit);
    KWZ_HANDLER(TPesqEvent, btnFornecedorTomaBeforePesq);
    KWZ_HANDLER(TNotifyEvent, btnFornecedorTomaAfterPesq);
    // Registered once per register column, not per role, because all roles share the lookup
    // queries qryPesqCliente and qryPesqFornecedor.
    KWZ_HANDLER(TFieldGetTextEvent, qryPesqClienteIDTPIJURCLIEGetText);
    KWZ_HANDLER(TFieldGetTextEvent, qryPesqClienteNRINSJURCLIEGetText);
    KWZ_HANDLER(TFieldGetTextEvent, qryPesqFornecedorIDTPIJURFORNGetText);
    KWZ_HANDLER(TFieldGetTextEvent, qryPesqFornecedorNRINSJURFORNGetText);
    // Twelve lines for each end of the service: change and exit of the three fields, then the
    // before and after events of the three lookup buttons.
    KWZ_HANDLER(TNotifyEvent, medCdPaisIniPrestServChange);
    KWZ_HANDLER(TNotifyEvent, medCdPaisIniPrestServExit);
    KWZ_HANDLER(TNotifyEvent, medSgEstadoIniPrestServChange);
    KWZ_HANDLER(TNotifyEvent, medSgEstadoIniPrestServExit);
    KWZ_HANDLER(TNotifyEvent, medCdMunicipioIniPrestServChange);
    KWZ_HANDLER(TNotifyEvent, medCdMunicipioIniPrestServExit);
    KWZ_HANDLER(TPesqEvent, btnPaisIniPrestServBeforePesq);
    KWZ_HANDLER(TNotifyEvent, btnPaisIniPrestServAfterPesq);
    KWZ_HANDLER(TPesqEvent, btnEstadoIniPrestServBeforePesq);
    KWZ_HANDLER(TNotifyEvent, btnEstadoIniPrestServAfterPesq);
    KWZ_HANDLER(TPesqEvent, btnMunicipioIniPrestServBeforePesq);
    KWZ_HANDLER(TNotifyEvent, btnMunicipioIniPrestServAfterPesq);
    KWZ_HANDLER(TNotifyEvent, medCdPaisFimPrestServChange);
    KWZ_HANDLER(TNotifyEvent, medCdPaisFimPrestServExit);
    KWZ_HANDLER(TNotifyEvent, medSgEstadoFimPrestServChange);
    KWZ_HANDLER(TNotifyEvent, medSgEstadoFimPrestServExit);
    KWZ_HANDLER(TNotifyEvent, medCdMunicipioFimPrestServChange);
    KWZ_HANDLER(TNotifyEvent, medCdMunicipioFimPrestServExit);
    KWZ_HANDLER(TPesqEvent, btnPaisFimPrestServBeforePesq);
    KWZ_HANDLER(TNotifyEvent, btnPaisFimPrestServAfterPesq);
    KWZ_HANDLER(TPesqEvent, btnEstadoFimPrestServBeforePesq);
    KWZ_HANDLER(TNotifyEvent, btnEstadoFimPrestServAfterPesq);
    KWZ_HANDLER(TPesqEvent, btnMunicipioFimPrestServBeforePesq);
    KWZ_HANDLER(TNotifyEvent, btnMunicipioFimPrestServAfterPesq);
#undef KWZ_HANDLER
}

void TfrmRelatorioCTe::BindComponents()
{
    TfrmDadosGerRel::BindComponents();
// The member's own name is the component name looked for, so medCdEmpresa is bound to
// "medCdEmpresa"; renaming either side alone breaks the pair.
#define KWZ_BIND(Name) BindComponent(Name, #Name)
    KWZ_BIND(scbRelatorioCTe);
    KWZ_BIND(medCdEmpresa);
    KWZ_BIND(edtNmEmpresa);
    KWZ_BIND(medInscrEstad);
    KWZ_BIND(qryPesqEmpresa);
    KWZ_BIND(qryVdEmpresa);
    KWZ_BIND(qryPesqInscrEstad);
    KWZ_BIND(qryInscrEstad);
    KWZ_BIND(qryPesqCliente);
    KWZ_BIND(qryCliente);
    KWZ_BIND(qryPesqFornecedor);
    KWZ_BIND(qryFornecedor);
    KWZ_BIND(qryPesqPais);
    KWZ_BIND(qryPais);
    KWZ_BIND(qryPesqEstado);
    KWZ_BIND(qryEstado);
    KWZ_BIND(qryPesqMunicipio);
    KWZ_BIND(qryMunicipio);
    KWZ_BIND(cbbIdOperacao);
    KWZ_BIND(rdgTodosTipoOper);
    KWZ_BIND(rdgListaTipoOper);
    KWZ_BIND(btpTipoOper);
    KWZ_BIND(qryPesqTipoOperac);
    KWZ_BIND(dtsPesqTipoOperac);
    KWZ_BIND(depEmissaoIni);
    KWZ_BIND(depEmissaoFim);
    KWZ_BIND(chbAceito);
    KWZ_BIND(chbCancelado);
    KWZ_BIND(chbDenegado);
    KWZ_BIND(chbPendente);
    KWZ_BIND(chbRejeitado);
    KWZ_BIND(chbTransmitido);
#undef KWZ_BIND
    // Role and place components are absent from the list above because they sit in PartyRole and
    // PlaceGroup, not in members named after them. FormShow relies on the roles' kind boxes.
    BindPartyRoles();
    BindPlaceGroups();
}

// Must run before CriaRelatorioCTe, since it ties the class name, the same one the constructor
// sets, to its parent class and form file.
void Cli_kwz36000_Initialization()
{
    ClassRegistry::Instance().AddForm("TfrmRelatorioCTe", "TfrmDadosGerRel", ":/forms/Cli_kwz36000.dfm");
    boStCriado = false;
}

void Cli_kwz36000_Finalization()
{
    stListaTipoOper = AnsiString();
// Walks the addresses of a role's four strings and empties each one; with stListaTipoOper,
// twenty-one strings are emptied at unload. A variable added to KWZ_ROLE_STATE has to be added
// here too.
#define KWZ_ROLE_RESET(R, Group, Stem)                                                                                 \
    for (AnsiString * v : {&stIdTpIJurForn##R, &stCdFornecedor##R, &stIdTpIJurClie##R, &stCdCliente##R})               \
        *v = AnsiString();
    KWZ_PARTY_ROLES(KWZ_ROLE_RESET)
#undef KWZ_ROLE_RESET
}
