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
// P_CD<Stem>FOR). The exported variables, members, bindings, handlers and report parameters of
// the roles are all generated from this table.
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

// The handlers of a party role; every role has the same eleven, differing only in names.
#define KWZ_PARTY_REGISTER_HANDLERS(R, Reg, Suffix, SUFFIX, side)                                                      \
    void med##Reg##R##Change(TObject* sender);                                                                         \
    void med##Reg##R##Enter(TObject* sender);                                                                          \
    void med##Reg##R##Exit(TObject* sender);                                                                           \
    void btn##Reg##R##BeforePesq(TObject* s, bool& f);                                                                 \
    void btn##Reg##R##AfterPesq(TObject* sender);                                                                      \
    void Vd_##Reg##R(bool mandatory);
#define KWZ_PARTY_ROLE_HANDLERS(R, Group, Stem)                                                                        \
    void cbbSel##R##Change(TObject* sender);                                                                           \
    KWZ_PARTY_REGISTERS(KWZ_PARTY_REGISTER_HANDLERS, R)

// The display handlers of a register's lookup list: its type letter and its number.
#define KWZ_PARTY_LOOKUP_HANDLERS(R, Reg, Suffix, SUFFIX, side)                                                        \
    void qryPesq##Reg##IDTPIJUR##SUFFIX##GetText(TField* sender, AnsiString& text, bool displayText);                  \
    void qryPesq##Reg##NRINSJUR##SUFFIX##GetText(TField* sender, AnsiString& text, bool displayText);

// The handlers of one end of the service; the start and the end groups are alike.
#define KWZ_PLACE_HANDLERS(G, Stem)                                                                                    \
    void medCdPais##G##Change(TObject* sender);                                                                        \
    void medCdPais##G##Exit(TObject* sender);                                                                          \
    void medSgEstado##G##Change(TObject* sender);                                                                      \
    void medSgEstado##G##Exit(TObject* sender);                                                                        \
    void medCdMunicipio##G##Change(TObject* sender);                                                                   \
    void medCdMunicipio##G##Exit(TObject* sender);                                                                     \
    void btnPais##G##BeforePesq(TObject* s, bool& f);                                                                  \
    void btnPais##G##AfterPesq(TObject* sender);                                                                       \
    void btnEstado##G##BeforePesq(TObject* s, bool& f);                                                                \
    void btnEstado##G##AfterPesq(TObject* sender);                                                                     \
    void btnMunicipio##G##BeforePesq(TObject* s, bool& f);                                                             \
    void btnMunicipio##G##AfterPesq(TObject* sender);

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

    // Parties
    KWZ_PARTY_ROLES(KWZ_PARTY_ROLE_HANDLERS)
    KWZ_PARTY_REGISTERS(KWZ_PARTY_LOOKUP_HANDLERS, )

    // Places
    KWZ_PLACE_GROUPS(KWZ_PLACE_HANDLERS)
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
    // pointer). The check query stays on the row found.
    bool Absent(const AnsiString& text, bool mandatory, const char* keyEmpty);
    void CheckRegistered(TADOIBQuery* check, QueryParams params, const char* keyNotFound, TCustomEdit* field,
                         const char* codeColumn, TEdit* nameBox, const char* nameColumn);
    // The operation types of the direction chosen, for the button's list and the report step.
    void OpenOperationTypes();
    void PlaceCountryChanged(PlaceGroup& place);
    void PlaceStateChanged(PlaceGroup& place);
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
