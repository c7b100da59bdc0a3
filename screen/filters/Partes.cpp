// Party filters: the five CT-e roles, each taken from the customer or the supplier register
// or left open. The roles share one design; their handlers only name their role.

#include "Cli_kwz36000.h"
#include "inhouse/Consiste.h"

using Consiste::EmptyString;

// The queries, columns, parameters and catalogue keys of one register.
struct PartyRegister {
    TADOIBQuery* TfrmRelatorioCTe::*check;
    TADOIBQuery* TfrmRelatorioCTe::*lookup;
    const char* codeParam;
    const char* numberParam;
    const char* code;
    const char* type;
    const char* number;  // in the check and in the lookup list alike
    const char* name;
    const char* keyEmpty;
    const char* keyNotFound;
};

namespace {
// Named by the register's word in KWZ_PARTY_REGISTERS.
const PartyRegister kRegisterCliente = {&TfrmRelatorioCTe::qryCliente,
                                        &TfrmRelatorioCTe::qryPesqCliente,
                                        "P_CDCLIENTE",
                                        "P_NRINSJURCLIE",
                                        "CDCLIENTE",
                                        "IDTPIJURCLIE",
                                        "NRINSJURCLIE",
                                        "NMRAZSOCCLIE",
                                        "CLIENTE_DEVE",
                                        "CLIENTE_N_CAD"};
const PartyRegister kRegisterFornecedor = {&TfrmRelatorioCTe::qryFornecedor,
                                           &TfrmRelatorioCTe::qryPesqFornecedor,
                                           "P_CDFORNECED",
                                           "P_NRINSJURFORN",
                                           "CDFORNECED",
                                           "IDTPIJURFORN",
                                           "NRINSJURFORN",
                                           "NMRAZSOCFORN",
                                           "FORNECEDOR_DEVE",
                                           "FORNECEDOR_N_CAD"};
}  // namespace

void TfrmRelatorioCTe::BindPartyRoles()
{
#define KWZ_BIND_REGISTER(R, Reg, Suffix, SUFFIX, side)                                                                \
    role##R.side.reg = &kRegister##Reg;                                                                                \
    BindComponent(role##R.side.field, "med" #Reg #R);                                                                  \
    BindComponent(role##R.side.nameBox, "edtNm" #Reg #R);                                                              \
    role##R.side.code = &stCd##Reg##R;                                                                                 \
    role##R.side.type = &stIdTpIJur##Suffix##R;                                                                        \
    role##R.side.onChange = Bind(this, &TfrmRelatorioCTe::med##Reg##R##Change);                                        \
    role##R.side.validate = [this](bool mandatory) { Vd_##Reg##R(mandatory); };
#define KWZ_BIND_ROLE(R, Group, Stem)                                                                                  \
    role##R.reportStem = #Stem;                                                                                        \
    BindComponent(role##R.kind, "cbbSel" #R);                                                                          \
    BindComponent(role##R.notebook, "nbk" #Group);                                                                     \
    KWZ_PARTY_REGISTERS(KWZ_BIND_REGISTER, R)                                                                          \
    partyRoles.push_back(&role##R);
    partyRoles.clear();
    KWZ_PARTY_ROLES(KWZ_BIND_ROLE)
#undef KWZ_BIND_ROLE
#undef KWZ_BIND_REGISTER
}

void TfrmRelatorioCTe::KindChanged(PartyRole& role)
{
    role.customer.field->Clear();
    role.supplier.field->Clear();
    role.notebook->SetPageIndex(role.kind->ItemIndex());
}

void TfrmRelatorioCTe::PartyFieldChanged(PartyField& party)
{
    party.nameBox->Clear();
}

// Changing the mask is not a change of the party: the change handler is off meanwhile.
// A display mask that cannot hold the stored number (a register whose type letter and
// number disagree) is not put on: the number stays whole, without punctuation.
void TfrmRelatorioCTe::SetWithoutChange(PartyField& party, const AnsiString& mask)
{
    const DetachedHandler detached(party.field->OnChange, party.onChange);
    const AnsiString number = party.field->Text();
    party.field->SetEditMask(mask);
    if (party.field->Text() != number) {
        party.field->SetEditMask("");
        party.field->SetText(number);
    }
}

void TfrmRelatorioCTe::PartyFieldEntered(PartyField& party)
{
    SetWithoutChange(party, "");
}

void TfrmRelatorioCTe::PartyFieldLeft(PartyField& party)
{
    party.validate(false);
    if (!EmptyString(party.field->Text()))
        SetWithoutChange(party, Consiste::PictPess(*party.type));
    // A registered number is the party's, wrong check digits or not; the field only says so.
    party.field->SetNote(Consiste::NotaDigitos(*party.type, party.field->Text()));
}

void TfrmRelatorioCTe::PartyLookupOpened(PartyField& party)
{
    Reopen(this->*party.reg->lookup);
}

// The field keeps its mask where it can: a field left after a check carries the display mask
// of the party found then, and a chosen number that this mask cannot hold (a CNPJ under a CPF
// mask) would lose its last digits, so that the report step would check another number. The
// mask then comes off, as when the field is entered, and the field holds the number as stored.
void TfrmRelatorioCTe::PartyLookupChosen(PartyField& party)
{
    TADOIBQuery* list = this->*party.reg->lookup;
    const AnsiString number = list->FieldByName(party.reg->number)->AsString();
    party.field->SetText(number);
    // The field may still carry the display mask of the party found before; a number of
    // another type would not fit it and lose digits. Only then the mask goes, as on entry.
    if (party.field->Text() != number) {
        SetWithoutChange(party, "");
        party.field->SetText(number);
    }
    party.nameBox->SetText(list->FieldByName(party.reg->name)->AsString());
}

void TfrmRelatorioCTe::ValidateParty(PartyField& party, bool mandatory)
{
    const PartyRegister& reg = *party.reg;
    GuardField(party.field, [&] {
        const AnsiString number = party.field->Text();
        if (Absent(number, mandatory, reg.keyEmpty))
            return;
        TADOIBQuery* check = this->*reg.check;
        CheckRegistered(check, {{reg.codeParam, std::nullopt}, {reg.numberParam, number}}, reg.keyNotFound, party.field,
                        reg.number, party.nameBox, reg.name);
        *party.code = check->FieldByName(reg.code)->AsString();
        *party.type = check->FieldByName(reg.type)->AsString();
    });
}

// The handlers the form file binds, role by role: each names its role and register and
// hands them to the shared step.
// Remetente.
void TfrmRelatorioCTe::cbbSelRemeChange(TObject*)
{
    KindChanged(roleReme);
}

void TfrmRelatorioCTe::medClienteRemeChange(TObject*)
{
    PartyFieldChanged(roleReme.customer);
}

void TfrmRelatorioCTe::medClienteRemeEnter(TObject*)
{
    PartyFieldEntered(roleReme.customer);
}

void TfrmRelatorioCTe::medClienteRemeExit(TObject*)
{
    PartyFieldLeft(roleReme.customer);
}

void TfrmRelatorioCTe::btnClienteRemeBeforePesq(TObject*, bool&)
{
    PartyLookupOpened(roleReme.customer);
}

void TfrmRelatorioCTe::btnClienteRemeAfterPesq(TObject*)
{
    PartyLookupChosen(roleReme.customer);
}

void TfrmRelatorioCTe::Vd_ClienteReme(bool mandatory)
{
    ValidateParty(roleReme.customer, mandatory);
}

void TfrmRelatorioCTe::medFornecedorRemeChange(TObject*)
{
    PartyFieldChanged(roleReme.supplier);
}

void TfrmRelatorioCTe::medFornecedorRemeEnter(TObject*)
{
    PartyFieldEntered(roleReme.supplier);
}

void TfrmRelatorioCTe::medFornecedorRemeExit(TObject*)
{
    PartyFieldLeft(roleReme.supplier);
}

void TfrmRelatorioCTe::btnFornecedorRemeBeforePesq(TObject*, bool&)
{
    PartyLookupOpened(roleReme.supplier);
}

void TfrmRelatorioCTe::btnFornecedorRemeAfterPesq(TObject*)
{
    PartyLookupChosen(roleReme.supplier);
}

void TfrmRelatorioCTe::Vd_FornecedorReme(bool mandatory)
{
    ValidateParty(roleReme.supplier, mandatory);
}

// Expedidor.
void TfrmRelatorioCTe::cbbSelExpeChange(TObject*)
{
    KindChanged(roleExpe);
}

void TfrmRelatorioCTe::medClienteExpeChange(TObject*)
{
    PartyFieldChanged(roleExpe.customer);
}

void TfrmRelatorioCTe::medClienteExpeEnter(TObject*)
{
    PartyFieldEntered(roleExpe.customer);
}

void TfrmRelatorioCTe::medClienteExpeExit(TObject*)
{
    PartyFieldLeft(roleExpe.customer);
}

void TfrmRelatorioCTe::btnClienteExpeBeforePesq(TObject*, bool&)
{
    PartyLookupOpened(roleExpe.customer);
}

void TfrmRelatorioCTe::btnClienteExpeAfterPesq(TObject*)
{
    PartyLookupChosen(roleExpe.customer);
}

void TfrmRelatorioCTe::Vd_ClienteExpe(bool mandatory)
{
    ValidateParty(roleExpe.customer, mandatory);
}

void TfrmRelatorioCTe::medFornecedorExpeChange(TObject*)
{
    PartyFieldChanged(roleExpe.supplier);
}

void TfrmRelatorioCTe::medFornecedorExpeEnter(TObject*)
{
    PartyFieldEntered(roleExpe.supplier);
}

void TfrmRelatorioCTe::medFornecedorExpeExit(TObject*)
{
    PartyFieldLeft(roleExpe.supplier);
}

void TfrmRelatorioCTe::btnFornecedorExpeBeforePesq(TObject*, bool&)
{
    PartyLookupOpened(roleExpe.supplier);
}

void TfrmRelatorioCTe::btnFornecedorExpeAfterPesq(TObject*)
{
    PartyLookupChosen(roleExpe.supplier);
}

void TfrmRelatorioCTe::Vd_FornecedorExpe(bool mandatory)
{
    ValidateParty(roleExpe.supplier, mandatory);
}

// Recebedor.
void TfrmRelatorioCTe::cbbSelReceChange(TObject*)
{
    KindChanged(roleRece);
}

void TfrmRelatorioCTe::medClienteReceChange(TObject*)
{
    PartyFieldChanged(roleRece.customer);
}

void TfrmRelatorioCTe::medClienteReceEnter(TObject*)
{
    PartyFieldEntered(roleRece.customer);
}

void TfrmRelatorioCTe::medClienteReceExit(TObject*)
{
    PartyFieldLeft(roleRece.customer);
}

void TfrmRelatorioCTe::btnClienteReceBeforePesq(TObject*, bool&)
{
    PartyLookupOpened(roleRece.customer);
}

void TfrmRelatorioCTe::btnClienteReceAfterPesq(TObject*)
{
    PartyLookupChosen(roleRece.customer);
}

void TfrmRelatorioCTe::Vd_ClienteRece(bool mandatory)
{
    ValidateParty(roleRece.customer, mandatory);
}

void TfrmRelatorioCTe::medFornecedorReceChange(TObject*)
{
    PartyFieldChanged(roleRece.supplier);
}

void TfrmRelatorioCTe::medFornecedorReceEnter(TObject*)
{
    PartyFieldEntered(roleRece.supplier);
}

void TfrmRelatorioCTe::medFornecedorReceExit(TObject*)
{
    PartyFieldLeft(roleRece.supplier);
}

void TfrmRelatorioCTe::btnFornecedorReceBeforePesq(TObject*, bool&)
{
    PartyLookupOpened(roleRece.supplier);
}

void TfrmRelatorioCTe::btnFornecedorReceAfterPesq(TObject*)
{
    PartyLookupChosen(roleRece.supplier);
}

void TfrmRelatorioCTe::Vd_FornecedorRece(bool mandatory)
{
    ValidateParty(roleRece.supplier, mandatory);
}

// Destinatário.
void TfrmRelatorioCTe::cbbSelDestChange(TObject*)
{
    KindChanged(roleDest);
}

void TfrmRelatorioCTe::medClienteDestChange(TObject*)
{
    PartyFieldChanged(roleDest.customer);
}

void TfrmRelatorioCTe::medClienteDestEnter(TObject*)
{
    PartyFieldEntered(roleDest.customer);
}

void TfrmRelatorioCTe::medClienteDestExit(TObject*)
{
    PartyFieldLeft(roleDest.customer);
}

void TfrmRelatorioCTe::btnClienteDestBeforePesq(TObject*, bool&)
{
    PartyLookupOpened(roleDest.customer);
}

void TfrmRelatorioCTe::btnClienteDestAfterPesq(TObject*)
{
    PartyLookupChosen(roleDest.customer);
}

void TfrmRelatorioCTe::Vd_ClienteDest(bool mandatory)
{
    ValidateParty(roleDest.customer, mandatory);
}

void TfrmRelatorioCTe::medFornecedorDestChange(TObject*)
{
    PartyFieldChanged(roleDest.supplier);
}

void TfrmRelatorioCTe::medFornecedorDestEnter(TObject*)
{
    PartyFieldEntered(roleDest.supplier);
}

void TfrmRelatorioCTe::medFornecedorDestExit(TObject*)
{
    PartyFieldLeft(roleDest.supplier);
}

void TfrmRelatorioCTe::btnFornecedorDestBeforePesq(TObject*, bool&)
{
    PartyLookupOpened(roleDest.supplier);
}

void TfrmRelatorioCTe::btnFornecedorDestAfterPesq(TObject*)
{
    PartyLookupChosen(roleDest.supplier);
}

void TfrmRelatorioCTe::Vd_FornecedorDest(bool mandatory)
{
    ValidateParty(roleDest.supplier, mandatory);
}

// Tomador.
void TfrmRelatorioCTe::cbbSelTomaChange(TObject*)
{
    KindChanged(roleToma);
}

void TfrmRelatorioCTe::medClienteTomaChange(TObject*)
{
    PartyFieldChanged(roleToma.customer);
}

void TfrmRelatorioCTe::medClienteTomaEnter(TObject*)
{
    PartyFieldEntered(roleToma.customer);
}

void TfrmRelatorioCTe::medClienteTomaExit(TObject*)
{
    PartyFieldLeft(roleToma.customer);
}

void TfrmRelatorioCTe::btnClienteTomaBeforePesq(TObject*, bool&)
{
    PartyLookupOpened(roleToma.customer);
}

void TfrmRelatorioCTe::btnClienteTomaAfterPesq(TObject*)
{
    PartyLookupChosen(roleToma.customer);
}

void TfrmRelatorioCTe::Vd_ClienteToma(bool mandatory)
{
    ValidateParty(roleToma.customer, mandatory);
}

void TfrmRelatorioCTe::medFornecedorTomaChange(TObject*)
{
    PartyFieldChanged(roleToma.supplier);
}

void TfrmRelatorioCTe::medFornecedorTomaEnter(TObject*)
{
    PartyFieldEntered(roleToma.supplier);
}

void TfrmRelatorioCTe::medFornecedorTomaExit(TObject*)
{
    PartyFieldLeft(roleToma.supplier);
}

void TfrmRelatorioCTe::btnFornecedorTomaBeforePesq(TObject*, bool&)
{
    PartyLookupOpened(roleToma.supplier);
}

void TfrmRelatorioCTe::btnFornecedorTomaAfterPesq(TObject*)
{
    PartyLookupChosen(roleToma.supplier);
}

void TfrmRelatorioCTe::Vd_FornecedorToma(bool mandatory)
{
    ValidateParty(roleToma.supplier, mandatory);
}
