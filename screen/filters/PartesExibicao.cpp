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
#define KWZ_PARTY_LOOKUP_DEFINITIONS(R, Reg, Suffix, SUFFIX, side)                                                     \
    void TfrmRelatorioCTe::qryPesq##Reg##IDTPIJUR##SUFFIX##GetText(TField*, AnsiString& text, bool)                    \
    {                                                                                                                  \
        if (!qryPesq##Reg->IsEmpty())                                                                                  \
            text = TypeName(qryPesq##Reg->FieldByName("IDTPIJUR" #SUFFIX));                                            \
    }                                                                                                                  \
    void TfrmRelatorioCTe::qryPesq##Reg##NRINSJUR##SUFFIX##GetText(TField* sender, AnsiString& text, bool)             \
    {                                                                                                                  \
        if (!qryPesq##Reg->IsEmpty())                                                                                  \
            text = MaskedNumber(qryPesq##Reg->FieldByName("IDTPIJUR" #SUFFIX), sender);                                \
    }

KWZ_PARTY_REGISTERS(KWZ_PARTY_LOOKUP_DEFINITIONS, )
