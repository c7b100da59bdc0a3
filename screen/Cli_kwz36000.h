#pragma once
// The CT-e report filter screen: TfrmRelatorioCTe and the unit's exported state.
//
// The component tree, captions, masks, SQL and message catalogue live in Cli_kwz36000.dfm;
// this class holds the handlers the form file binds by name and the validators they call.
// The handlers and validators live in filters/, one file per filter family, and the report
// step in report/.

#include "reportscreen/DadosGerRel.h"
#include "inhouse/DateEditPlus.h"
#include "data/Db.h"

#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#define KWZ_EXPORT __attribute__((visibility("default")))

class TfrmRelatorioCTe;

// The five party roles, one line each: the suffix of the role's names, the page group of its
// notebook (nbk<Group>) and the stem of its report parameters (P_IDCAD<Stem>, P_CD<Stem>CLI,
// P_CD<Stem>FOR). The exported variables, members and bindings of the roles are generated from
// this table; their handlers are written out, one line each, in filters/Partes.cpp, so that a
// search for a handler's name finds it.
#define KWZ_PARTY_ROLES(X)                                                                                             \
    X(Reme, Remetente, REMETENTE)                                                                                      \
    X(Expe, Expedidor, EXPEDIDOR)                                                                                      \
    X(Rece, Recebedor, RECEBEDOR)                                                                                      \
    X(Dest, Destinatario, DESTINATA)                                                                                   \
    X(Toma, Tomador, TOMADOR)

// The two registers a party is taken from, one line each: the register's word in the role's
// names (med<Register><Role>, Vd_<Register><Role>), the suffix of its column and variable names
// as the variables and as the columns spell it (stIdTpIJur<Suffix><Role>, IDTPIJUR<SUFFIX>), and
// its field in PartyRole. A role's line runs through both, so the table takes the role first.
#define KWZ_PARTY_REGISTERS(X, R)                                                                                      \
    X(R, Cliente, Clie, CLIE, customer)                                                                                \
    X(R, Fornecedor, Forn, FORN, supplier)

// The two ends of the service, one line each: the suffix of the group's names and the stem of
// its report parameters (P_CDPAIS<Stem>SERV, P_SGESTADO<Stem>SERV, P_CDMUNIC<Stem>SERV).
#define KWZ_PLACE_GROUPS(X)                                                                                            \
    X(IniPrestServ, INI)                                                                                               \
    X(FimPrestServ, FIM)

// The unit's exported state: alive from package load to unload, across screens.
extern "C" {
KWZ_EXPORT extern TfrmRelatorioCTe* frmRelatorioCTe;
KWZ_EXPORT extern bool boStCriado;
#define KWZ_ROLE_EXPORTS(R, Group, Stem)                                                                               \
    KWZ_EXPORT extern AnsiString stCdCliente##R, stIdTpIJurClie##R, stCdFornecedor##R, stIdTpIJurForn##R;
KWZ_PARTY_ROLES(KWZ_ROLE_EXPORTS)
#undef KWZ_ROLE_EXPORTS
KWZ_EXPORT extern AnsiString stListaTipoOper;

KWZ_EXPORT void IniProc();
KWZ_EXPORT void CriaRelatorioCTe();
}

// Unit start and stop of Cli_kwz36000, run by the package entries.
void Cli_kwz36000_Initialization();
void Cli_kwz36000_Finalization();

// One end of the service: its three code fields and their name boxes.
struct PlaceGroup {
    const char* reportStem = "";
    TMaskEdit* country = nullptr;
    TMaskEdit* state = nullptr;
    TMaskEdit* municipality = nullptr;
    TEdit* countryName = nullptr;
    TEdit* stateName = nullptr;
    TEdit* municipalityName = nullptr;
};

struct PartyRegister;

// One register a party is taken from, as its field, name box and variables see it.
struct PartyField {
    const PartyRegister* reg = nullptr;  // the register's queries, columns and catalogue keys
    TMaskEdit* field = nullptr;
    TEdit* nameBox = nullptr;
    AnsiString* code = nullptr;
    AnsiString* type = nullptr;
    TNotifyEvent onChange;               // the field's own change handler, to detach and attach again
    std::function<void(bool)> validate;  // the register's validator for this role
};

// One of the five party roles: its kind combo box, notebook and two registers.
struct PartyRole {
    const char* reportStem = "";
    TComboBox* kind = nullptr;
    TNotebook* notebook = nullptr;
    PartyField customer;
    PartyField supplier;
};

class TfrmRelatorioCTe : public TfrmDadosGerRel {
public:
    explicit TfrmRelatorioCTe(TComponent* owner);

    // Lifecycle
    void FormShow(TObject* sender);
    void FormClose(TObject* sender, TCloseAction& action);

    // Company and state registration
    void medCdEmpresaChange(TObject* sender);
    void medCdEmpresaExit(TObject* sender);
    void btnEmpresaBeforePesq(TObject* sender, bool& flag);
    void btnEmpresaAfterPesq(TObject* sender);
    void medInscrEstadExit(TObject* sender);
    void btnInscrEstadBeforePesq(TObject* sender, bool& flag);
    void btnInscrEstadAfterPesq(TObject* sender);
    void Vd_Empresa(bool mandatory);
    void Vd_InscrEstad(bool mandatory);

    // Parties: one block per role (Reme, Expe, Rece, Dest, Toma), each register in it alike.
    void cbbSelRemeChange(TObject* sender);
    void medClienteRemeChange(TObject* sender);
    void medClienteRemeEnter(TObject* sender);
    void medClienteRemeExit(TObject* sender);
    void btnClienteRemeBeforePesq(TObject* sender, bool& flag);
    void btnClienteRemeAfterPesq(TObject* sender);
    void Vd_ClienteReme(bool mandatory);
    void medFornecedorRemeChange(TObject* sender);
    void medFornecedorRemeEnter(TObject* sender);
    void medFornecedorRemeExit(TObject* sender);
    void btnFornecedorRemeBeforePesq(TObject* sender, bool& flag);
    void btnFornecedorRemeAfterPesq(TObject* sender);
    void Vd_FornecedorReme(bool mandatory);
    void cbbSelExpeChange(TObject* sender);
    void medClienteExpeChange(TObject* sender);
    void medClienteExpeEnter(TObject* sender);
    void medClienteExpeExit(TObject* sender);
    void btnClienteExpeBeforePesq(TObject* sender, bool& flag);
    void btnClienteExpeAfterPesq(TObject* sender);
    void Vd_ClienteExpe(bool mandatory);
    void medFornecedorExpeChange(TObject* sender);
    void medFornecedorExpeEnter(TObject* sender);
    void medFornecedorExpeExit(TObject* sender);
    void btnFornecedorExpeBeforePesq(TObject* sender, bool& flag);
    void btnFornecedorExpeAfterPesq(TObject* sender);
    void Vd_FornecedorExpe(bool mandatory);
    void cbbSelReceChange(TObject* sender);
    void medClienteReceChange(TObject* sender);
    void medClienteReceEnter(TObject* sender);
    void medClienteReceExit(TObject* sender);
    void btnClienteReceBeforePesq(TObject* sender, bool& flag);
    void btnClienteReceAfterPesq(TObject* sender);
    void Vd_ClienteRece(bool mandatory);
    void medFornecedorReceChange(TObject* sender);
    void medFornecedorReceEnter(TObject* sender);
    void medFornecedorReceExit(TObject* sender);
    void btnFornecedorReceBeforePesq(TObject* sender, bool& flag);
    void btnFornecedorReceAfterPesq(TObject* sender);
    void Vd_FornecedorRece(bool mandatory);
    void cbbSelDestChange(TObject* sender);
    void medClienteDestChange(TObject* sender);
    void medClienteDestEnter(TObject* sender);
    void medClienteDestExit(TObject* sender);
    void btnClienteDestBeforePesq(TObject* sender, bool& flag);
    void btnClienteDestAfterPesq(TObject* sender);
    void Vd_ClienteDest(bool mandatory);
    void medFornecedorDestChange(TObject* sender);
    void medFornecedorDestEnter(TObject* sender);
    void medFornecedorDestExit(TObject* sender);
    void btnFornecedorDestBeforePesq(TObject* sender, bool& flag);
    void btnFornecedorDestAfterPesq(TObject* sender);
    void Vd_FornecedorDest(bool mandatory);
    void cbbSelTomaChange(TObject* sender);
    void medClienteTomaChange(TObject* sender);
    void medClienteTomaEnter(TObject* sender);
    void medClienteTomaExit(TObject* sender);
    void btnClienteTomaBeforePesq(TObject* sender, bool& flag);
    void btnClienteTomaAfterPesq(TObject* sender);
    void Vd_ClienteToma(bool mandatory);
    void medFornecedorTomaChange(TObject* sender);
    void medFornecedorTomaEnter(TObject* sender);
    void medFornecedorTomaExit(TObject* sender);
    void btnFornecedorTomaBeforePesq(TObject* sender, bool& flag);
    void btnFornecedorTomaAfterPesq(TObject* sender);
    void Vd_FornecedorToma(bool mandatory);
    // The display of the registers' lookup lists: the type letter and the number.
    void qryPesqClienteIDTPIJURCLIEGetText(TField* sender, AnsiString& text, bool displayText);
    void qryPesqClienteNRINSJURCLIEGetText(TField* sender, AnsiString& text, bool displayText);
    void qryPesqFornecedorIDTPIJURFORNGetText(TField* sender, AnsiString& text, bool displayText);
    void qryPesqFornecedorNRINSJURFORNGetText(TField* sender, AnsiString& text, bool displayText);

    // Places: the start and the end of the service alike.
    void medCdPaisIniPrestServChange(TObject* sender);
    void medCdPaisIniPrestServExit(TObject* sender);
    void medSgEstadoIniPrestServChange(TObject* sender);
    void medSgEstadoIniPrestServExit(TObject* sender);
    void medCdMunicipioIniPrestServChange(TObject* sender);
    void medCdMunicipioIniPrestServExit(TObject* sender);
    void btnPaisIniPrestServBeforePesq(TObject* sender, bool& flag);
    void btnPaisIniPrestServAfterPesq(TObject* sender);
    void btnEstadoIniPrestServBeforePesq(TObject* sender, bool& flag);
    void btnEstadoIniPrestServAfterPesq(TObject* sender);
    void btnMunicipioIniPrestServBeforePesq(TObject* sender, bool& flag);
    void btnMunicipioIniPrestServAfterPesq(TObject* sender);
    void medCdPaisFimPrestServChange(TObject* sender);
    void medCdPaisFimPrestServExit(TObject* sender);
    void medSgEstadoFimPrestServChange(TObject* sender);
    void medSgEstadoFimPrestServExit(TObject* sender);
    void medCdMunicipioFimPrestServChange(TObject* sender);
    void medCdMunicipioFimPrestServExit(TObject* sender);
    void btnPaisFimPrestServBeforePesq(TObject* sender, bool& flag);
    void btnPaisFimPrestServAfterPesq(TObject* sender);
    void btnEstadoFimPrestServBeforePesq(TObject* sender, bool& flag);
    void btnEstadoFimPrestServAfterPesq(TObject* sender);
    void btnMunicipioFimPrestServBeforePesq(TObject* sender, bool& flag);
    void btnMunicipioFimPrestServAfterPesq(TObject* sender);
    void Vd_Pais(TMaskEdit* country, TEdit* nameBox, bool mandatory);
    void Vd_Estado(TMaskEdit* country, TMaskEdit* state, TEdit* nameBox, bool mandatory);
    void Vd_Municipio(TMaskEdit* country, TMaskEdit* state, TMaskEdit* municipality, TEdit* nameBox, bool mandatory);

    // Operation type
    void rdgTodosTipoOperClick(TObject* sender);
    void rdgListaTipoOperClick(TObject* sender);
    void btpTipoOperClick(TObject* sender);
    void qryPesqTipoOperacIDENTRSAIDOPGetText(TField* sender, AnsiString& text, bool displayText);
    void Vd_TipoOperac();
    // Why an operation-type list from a filter set cannot be taken; empty when every type in
    // it is one the list dialog offers for the direction shown.
    QString CheckTipoOperList(const AnsiString& list);
    // The list button shows the list in force, however it came: its number, and its codes and
    // names in the tooltip, as after a choice in the list.
    void ShowTipoOperList();

    // Issue dates and statuses
    void Vd_DataEmissao();
    void Vd_Situacao();

    // Report step
    void rpddPadraoBeforeGetQueryParams(TParams* params, bool& flag);

    // Components the code uses, bound by name after the form file is read.
    TScrollBox* scbRelatorioCTe = nullptr;
    TMaskEdit* medCdEmpresa = nullptr;
    TEdit* edtNmEmpresa = nullptr;
    TMaskEdit* medInscrEstad = nullptr;
    TADOIBQuery* qryPesqEmpresa = nullptr;
    TADOIBQuery* qryVdEmpresa = nullptr;
    TADOIBQuery* qryPesqInscrEstad = nullptr;
    TADOIBQuery* qryInscrEstad = nullptr;
#define KWZ_ROLE_MEMBER(R, Group, Stem) PartyRole role##R;
    KWZ_PARTY_ROLES(KWZ_ROLE_MEMBER)
#undef KWZ_ROLE_MEMBER
    // The roles in the order of the table.
    std::vector<PartyRole*> partyRoles;
    TADOIBQuery* qryPesqCliente = nullptr;
    TADOIBQuery* qryCliente = nullptr;
    TADOIBQuery* qryPesqFornecedor = nullptr;
    TADOIBQuery* qryFornecedor = nullptr;
#define KWZ_PLACE_MEMBER(G, Stem) PlaceGroup place##G;
    KWZ_PLACE_GROUPS(KWZ_PLACE_MEMBER)
#undef KWZ_PLACE_MEMBER
    // The groups in the order of the table.
    std::vector<PlaceGroup*> placeGroups;
    TADOIBQuery *qryPesqPais = nullptr, *qryPais = nullptr, *qryPesqEstado = nullptr, *qryEstado = nullptr;
    TADOIBQuery *qryPesqMunicipio = nullptr, *qryMunicipio = nullptr;
    TComboBox* cbbIdOperacao = nullptr;
    TRadioButton* rdgTodosTipoOper = nullptr;
    TRadioButton* rdgListaTipoOper = nullptr;
    TBtnPesquisa* btpTipoOper = nullptr;
    TADOIBQuery* qryPesqTipoOperac = nullptr;
    TDataSource* dtsPesqTipoOperac = nullptr;
    TDateEditPlus* depEmissaoIni = nullptr;
    TDateEditPlus* depEmissaoFim = nullptr;
    TCheckBox *chbAceito = nullptr, *chbCancelado = nullptr, *chbDenegado = nullptr;
    TCheckBox *chbPendente = nullptr, *chbRejeitado = nullptr, *chbTransmitido = nullptr;

protected:
    void BindComponents() override;

private:
    void RegisterHandlers();
    void BindPartyRoles();
    void BindPlaceGroups();

    // Shared steps of the filters.
    [[noreturn]] void Fail(const char* key);
    // Reopen: closes the query, sets its parameters (nothing: null) and opens it, as a lookup
    // button does before its list (a list, read as it is looked at) and a validator before its
    // check (ReadPurpose::Check: a key's row, its statement kept prepared on the connection).
    using QueryParams = std::initializer_list<std::pair<const char*, std::optional<AnsiString>>>;
    void Reopen(TADOIBQuery* query, QueryParams params = {}, ReadPurpose purpose = ReadPurpose::ListToEnd);
    // The common shape of a validator. Absent: true when the text is empty, failing with the
    // key when the field is mandatory. CheckRegistered: reopens the check query with its
    // parameters and fails with the key when it has no row; then writes the row's code column
    // into the field and its name column into the name box (either left out with a null
    // pointer), where they do not read so already. The check query stays on the row found.
    bool Absent(const AnsiString& text, bool mandatory, const char* keyEmpty);
    void CheckRegistered(TADOIBQuery* check, QueryParams params, const char* keyNotFound, TCustomEdit* field,
                         const char* codeColumn, TEdit* nameBox, const char* nameColumn);
    // The operation types of the direction chosen, for the button's list and the report step.
    void OpenOperationTypes();
    void PlaceCountryChanged(PlaceGroup& place);
    void PlaceStateChanged(PlaceGroup& place);
    void PlaceCountryChosen(PlaceGroup& place);
    void PlaceStateChosen(PlaceGroup& place);
    void PlaceMunicipalityChosen(PlaceGroup& place);
    void KindChanged(PartyRole& role);
    void PartyFieldChanged(PartyField& party);
    void PartyFieldEntered(PartyField& party);
    void PartyFieldLeft(PartyField& party);
    void PartyLookupOpened(PartyField& party);
    void PartyLookupChosen(PartyField& party);
    void ValidateParty(PartyField& party, bool mandatory);
    void SetWithoutChange(PartyField& party, const AnsiString& mask);
    AnsiString TypeName(TField* typeField);
    AnsiString MaskedNumber(TField* typeField, TField* number);
    // A lookup list's type and number cells, on a row of the list (an empty list shows nothing).
    void LookupTypeText(TADOIBQuery* list, const char* typeColumn, AnsiString& text);
    void LookupNumberText(TADOIBQuery* list, const char* typeColumn, TField* number, AnsiString& text);
};

// Runs a validator's body; any failure puts the focus back on the field and goes on.
template <class Body>
void GuardField(TWinControl* field, Body body)
{
    try {
        body();
    } catch (...) {
        field->SetFocus();
        throw;
    }
}
