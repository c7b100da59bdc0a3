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

void TfrmRelatorioCTe::qryPesqClienteIDTPIJURCLIEGetText(TField*, AnsiString& text, bool)
{
    if (!qryPesqCliente->IsEmpty())
        text = TypeName(qryPesqCliente->FieldByName("IDTPIJURCLIE"));
}

void TfrmRelatorioCTe::qryPesqClienteNRINSJURCLIEGetText(TField* sender, AnsiString& text, bool)
{
    if (!qryPesqCliente->IsEmpty())
        text = MaskedNumber(qryPesqCliente->FieldByName("IDTPIJURCLIE"), sender);
}

void TfrmRelatorioCTe::qryPesqFornecedorIDTPIJURFORNGetText(TField*, AnsiString& text, bool)
{
    if (!qryPesqFornecedor->IsEmpty())
        text = TypeName(qryPesqFornecedor->FieldByName("IDTPIJURFORN"));
}

void TfrmRelatorioCTe::qryPesqFornecedorNRINSJURFORNGetText(TField* sender, AnsiString& text, bool)
{
    if (!qryPesqFornecedor->IsEmpty())
        text = MaskedNumber(qryPesqFornecedor->FieldByName("IDTPIJURFORN"), sender);
}
