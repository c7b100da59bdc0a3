// Operation-type filter: every type, or a list of exit types chosen from the register.

#include "Cli_kwz36000.h"
#include "inhouse/Consiste.h"
#include "inhouse/PesquisaLista.h"

void TfrmRelatorioCTe::rdgTodosTipoOperClick(TObject*)
{
    btpTipoOper->SetEnabled(!rdgTodosTipoOper->Checked());
}

void TfrmRelatorioCTe::rdgListaTipoOperClick(TObject*)
{
    btpTipoOper->SetEnabled(rdgListaTipoOper->Checked());
}

void TfrmRelatorioCTe::btpTipoOperClick(TObject*)
{
    qryPesqTipoOperac->Close();
    const AnsiString direction = Consiste::iif(cbbIdOperacao->ItemIndex() == 0, "S", "E");
    qryPesqTipoOperac->ParamByName("P_IDENTRSAIDOP")->SetAsString(direction);
    qryPesqTipoOperac->Open();
    const AnsiString title = msgPadrao->Msg("TIPO_OPERAC");
    PesquisaLista(dtsPesqTipoOperac, "CHAVE", title, false, stListaTipoOper);
}

void TfrmRelatorioCTe::qryPesqTipoOperacIDENTRSAIDOPGetText(TField*, AnsiString& text, bool)
{
    if (qryPesqTipoOperac->IsEmpty())
        return;
    text = qryPesqTipoOperac->FieldByName("IDENTRSAIDOP")->AsString() == "E" ? msgPadrao->Msg("ENTRADA")
                                                                             : msgPadrao->Msg("SAIDA");
}

void TfrmRelatorioCTe::Vd_TipoOperac()
{
    GuardField(rdgListaTipoOper, [&] {
        if (rdgListaTipoOper->Checked() && Consiste::EmptyString(stListaTipoOper))
            Fail("TIPO_OPERAC_DEVE");
    });
}
