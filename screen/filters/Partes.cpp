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

#define KWZ_PARTY_REGISTER_DEFINITIONS(R, Reg, Suffix, SUFFIX, side)                                                   \
    void TfrmRelatorioCTe::med##Reg##R##Change(TObject*)                                                               \
    {                                                                                                                  \
        PartyFieldChanged(role##R.side);                                                                               \
    }                                                                                                                  \
    void TfrmRelatorioCTe::med##Reg##R##Enter(TObject*)                                                                \
    {                                                                                                                  \
        PartyFieldEntered(role##R.side);                                                                               \
    }                                                                                                                  \
    void TfrmRelatorioCTe::med##Reg##R##Exit(TObject*)                                                                 \
    {                                                                                                                  \
        PartyFieldLeft(role##R.side);                                                                                  \
    }                                                                                                                  \
    void TfrmRelatorioCTe::btn##Reg##R##BeforePesq(TObject*, bool&)                                                    \
    {                                                                                                                  \
        PartyLookupOpened(role##R.side);                                                                               \
    }                                                                                                                  \
    void TfrmRelatorioCTe::btn##Reg##R##AfterPesq(TObject*)                                                            \
    {                                                                                                                  \
        PartyLookupChosen(role##R.side);                                                                               \
    }                                                                                                                  \
    void TfrmRelatorioCTe::Vd_##Reg##R(bool mandatory)                                                                 \
    {                                                                                                                  \
        ValidateParty(role##R.side, mandatory);                                                                        \
    }
#define KWZ_PARTY_ROLE_DEFINITIONS(R, Group, Stem)                                                                     \
    void TfrmRelatorioCTe::cbbSel##R##Change(TObject*)                                                                 \
    {                                                                                                                  \
        KindChanged(role##R);                                                                                          \
    }                                                                                                                  \
    KWZ_PARTY_REGISTERS(KWZ_PARTY_REGISTER_DEFINITIONS, R)

KWZ_PARTY_ROLES(KWZ_PARTY_ROLE_DEFINITIONS)
