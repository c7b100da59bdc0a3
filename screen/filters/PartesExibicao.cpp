// Party lookup display: the type letter shown as its name from the catalogue, and the
// registration number laid into the display mask of its own row's type.

#include "Cli_kwz36000.h"
#include "inhouse/Consiste.h"
#include "mask/EditMask.h"

AnsiString TfrmRelatorioCTe::TypeName(TField* typeField)
{
    return msgPadrao->Msg("TIPO_" + typeField->AsString());
}

AnsiString TfrmRelatorioCTe::MaskedNumber(TField* typeField, TField* number)
{
    const AnsiString mask = Consiste::PictPess(typeField->AsString());
    const QString stored = number->AsString().ToQString();
    // A number longer than its type's mask (type and number disagree) shows as stored rather
    // than cut to the mask.
    if (stored.size() > EditMask(mask.ToQString()).inputCount())
        return number->AsString();
    return AnsiString::FromQString(FormatMaskText(mask.ToQString(), stored));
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
