// Party filters: the five CT-e roles, each taken from the customer or the supplier register
// or left open. The roles share one design; their handlers only name their role.

#include "Cli_kwz36000.h"
#include "inhouse/Consiste.h"

using Consiste::EmptyString;

// The columns, parameters and catalogue keys of one register.
struct PartyRegister {
    TADOIBQuery* TfrmRelatorioCTe::*check;
    const char* codeParam;
    const char* numberParam;
    const char* code;
    const char* type;
    const char* number;
    const char* name;
    const char* keyEmpty;
    const char* keyNotFound;
};

namespace {
const PartyRegister kCustomer = {&TfrmRelatorioCTe::qryCliente,
                                 "P_CDCLIENTE",
                                 "P_NRINSJURCLIE",
                                 "CDCLIENTE",
                                 "IDTPIJURCLIE",
                                 "NRINSJURCLIE",
                                 "NMRAZSOCCLIE",
                                 "CLIENTE_DEVE",
                                 "CLIENTE_N_CAD"};
const PartyRegister kSupplier = {&TfrmRelatorioCTe::qryFornecedor,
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
#define KWZ_BIND_ROLE(R, Group, Stem)                                                                                  \
    role##R.reportStem = #Stem;                                                                                        \
    BindComponent(role##R.kind, "cbbSel" #R);                                                                          \
    BindComponent(role##R.notebook, "nbk" #Group);                                                                     \
    BindComponent(role##R.customer.field, "medCliente" #R);                                                            \
    BindComponent(role##R.customer.nameBox, "edtNmCliente" #R);                                                        \
    role##R.customer.code = &stCdCliente##R;                                                                           \
    role##R.customer.type = &stIdTpIJurClie##R;                                                                        \
    role##R.customer.onChange = Bind(this, &TfrmRelatorioCTe::medCliente##R##Change);                                  \
    role##R.customer.validate = [this](bool mandatory) { Vd_Cliente##R(mandatory); };                                  \
    BindComponent(role##R.supplier.field, "medFornecedor" #R);                                                         \
    BindComponent(role##R.supplier.nameBox, "edtNmFornecedor" #R);                                                     \
    role##R.supplier.code = &stCdFornecedor##R;                                                                        \
    role##R.supplier.type = &stIdTpIJurForn##R;                                                                        \
    role##R.supplier.onChange = Bind(this, &TfrmRelatorioCTe::medFornecedor##R##Change);                               \
    role##R.supplier.validate = [this](bool mandatory) { Vd_Fornecedor##R(mandatory); };                               \
    partyRoles.push_back(&role##R);
    partyRoles.clear();
    KWZ_PARTY_ROLES(KWZ_BIND_ROLE)
#undef KWZ_BIND_ROLE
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

void TfrmRelatorioCTe::PartyLookupOpened(TADOIBQuery* list)
{
    list->Close();
    list->Open();
}

// The field keeps its mask where it can: a field left after a check carries the display mask
// of the party found then, and a chosen number that this mask cannot hold (a CNPJ under a CPF
// mask) would lose its last digits, so that the report step would check another number. The
// mask then comes off, as when the field is entered, and the field holds the number as stored.
void TfrmRelatorioCTe::PartyLookupChosen(PartyField& party, TADOIBQuery* list, const char* numberField,
                                         const char* nameField)
{
    const AnsiString number = list->FieldByName(numberField)->AsString();
    party.field->SetText(number);
    // The field may still carry the display mask of the party found before; a number of
    // another type would not fit it and lose digits. Only then the mask goes, as on entry.
    if (party.field->Text() != number) {
        SetWithoutChange(party, "");
        party.field->SetText(number);
    }
    party.nameBox->SetText(list->FieldByName(nameField)->AsString());
}

void TfrmRelatorioCTe::ValidateParty(PartyField& party, const PartyRegister& reg, bool mandatory)
{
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

#define KWZ_PARTY_ROLE_DEFINITIONS(R, Group, Stem)                                                                     \
    void TfrmRelatorioCTe::cbbSel##R##Change(TObject*)                                                                 \
    {                                                                                                                  \
        KindChanged(role##R);                                                                                          \
    }                                                                                                                  \
    void TfrmRelatorioCTe::medCliente##R##Change(TObject*)                                                             \
    {                                                                                                                  \
        PartyFieldChanged(role##R.customer);                                                                           \
    }                                                                                                                  \
    void TfrmRelatorioCTe::medCliente##R##Enter(TObject*)                                                              \
    {                                                                                                                  \
        PartyFieldEntered(role##R.customer);                                                                           \
    }                                                                                                                  \
    void TfrmRelatorioCTe::medCliente##R##Exit(TObject*)                                                               \
    {                                                                                                                  \
        PartyFieldLeft(role##R.customer);                                                                              \
    }                                                                                                                  \
    void TfrmRelatorioCTe::btnCliente##R##BeforePesq(TObject*, bool&)                                                  \
    {                                                                                                                  \
        PartyLookupOpened(qryPesqCliente);                                                                             \
    }                                                                                                                  \
    void TfrmRelatorioCTe::btnCliente##R##AfterPesq(TObject*)                                                          \
    {                                                                                                                  \
        PartyLookupChosen(role##R.customer, qryPesqCliente, "NRINSJURCLIE", "NMRAZSOCCLIE");                           \
    }                                                                                                                  \
    void TfrmRelatorioCTe::medFornecedor##R##Change(TObject*)                                                          \
    {                                                                                                                  \
        PartyFieldChanged(role##R.supplier);                                                                           \
    }                                                                                                                  \
    void TfrmRelatorioCTe::medFornecedor##R##Enter(TObject*)                                                           \
    {                                                                                                                  \
        PartyFieldEntered(role##R.supplier);                                                                           \
    }                                                                                                                  \
    void TfrmRelatorioCTe::medFornecedor##R##Exit(TObject*)                                                            \
    {                                                                                                                  \
        PartyFieldLeft(role##R.supplier);                                                                              \
    }                                                                                                                  \
    void TfrmRelatorioCTe::btnFornecedor##R##BeforePesq(TObject*, bool&)                                               \
    {                                                                                                                  \
        PartyLookupOpened(qryPesqFornecedor);                                                                          \
    }                                                                                                                  \
    void TfrmRelatorioCTe::btnFornecedor##R##AfterPesq(TObject*)                                                       \
    {                                                                                                                  \
        PartyLookupChosen(role##R.supplier, qryPesqFornecedor, "NRINSJURFORN", "NMRAZSOCFORN");                        \
    }                                                                                                                  \
    void TfrmRelatorioCTe::Vd_Cliente##R(bool mandatory)                                                               \
    {                                                                                                                  \
        ValidateParty(role##R.customer, kCustomer, mandatory);                                                         \
    }                                                                                                                  \
    void TfrmRelatorioCTe::Vd_Fornecedor##R(bool mandatory)                                                            \
    {                                                                                                                  \
        ValidateParty(role##R.supplier, kSupplier, mandatory);                                                         \
    }

KWZ_PARTY_ROLES(KWZ_PARTY_ROLE_DEFINITIONS)
