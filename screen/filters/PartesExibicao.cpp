// Party lookup display: the type letter shown as its name from the catalogue, and the
// registration number laid into the display mask of its own row's type.

#include "Cli_kwz36000.h"
#include "data/PartyNumber.h"

AnsiString TfrmRelatorioCTe::TypeName(TField* typeField)
{
    return msgPadrao->Msg("TIPO_" + typeField->AsString());
}

AnsiString TfrmRelatorioCTe::MaskedNumber(TField* typeField, TField* number)
{
    // FormatMaskText of the type's PictPess mask, except that a number the mask would cut or
    // change (type and number disagree, a lower-case letter) shows as stored.
    return AnsiString::FromQString(
        PartyNumber::Formatted(typeField->AsString().ToQString(), number->AsString().ToQString()));
}

// The lookup list of one register; the type column is the row's own, beside the number.
void TfrmRelatorioCTe::LookupTypeText(TADOIBQuery* list, const char* typeColumn, AnsiString& text)
{
    if (!list->IsEmpty())
        text = TypeName(list->FieldByName(typeColumn));
}

void TfrmRelatorioCTe::LookupNumberText(TADOIBQuery* list, const char* typeColumn, TField* number, AnsiString& text)
{
    if (!list->IsEmpty())
        text = MaskedNumber(list->FieldByName(typeColumn), number);
}

void TfrmRelatorioCTe::qryPesqClienteIDTPIJURCLIEGetText(TField*, AnsiString& text, bool)
{
    LookupTypeText(qryPesqCliente, "IDTPIJURCLIE", text);
}

void TfrmRelatorioCTe::qryPesqClienteNRINSJURCLIEGetText(TField* sender, AnsiString& text, bool)
{
    LookupNumberText(qryPesqCliente, "IDTPIJURCLIE", sender, text);
}

void TfrmRelatorioCTe::qryPesqFornecedorIDTPIJURFORNGetText(TField*, AnsiString& text, bool)
{
    LookupTypeText(qryPesqFornecedor, "IDTPIJURFORN", text);
}

void TfrmRelatorioCTe::qryPesqFornecedorNRINSJURFORNGetText(TField* sender, AnsiString& text, bool)
{
    LookupNumberText(qryPesqFornecedor, "IDTPIJURFORN", sender, text);
}
