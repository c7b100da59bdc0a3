// Issue-date and status filters: checked only when the report is asked for.

#include "Cli_kwz36000.h"
#include "inhouse/Consiste.h"

using Consiste::EmptyString;

void TfrmRelatorioCTe::Vd_DataEmissao()
{
    // The focus goes to the start date before the message, whichever date is at fault.
    if (EmptyString(depEmissaoIni->Text()) || EmptyString(depEmissaoFim->Text())) {
        depEmissaoIni->SetFocus();
        Fail("DATA_EMISSAO_DEVE");
    }
    const QDate start = depEmissaoIni->GetDate();
    const QDate end = depEmissaoFim->GetDate();
    if (end < start) {
        depEmissaoIni->SetFocus();
        Fail("DATA_INI_MAIOR");
    }
}

void TfrmRelatorioCTe::Vd_Situacao()
{
    GuardField(chbAceito, [&] {
        for (TCheckBox* box : {chbAceito, chbCancelado, chbDenegado, chbPendente, chbRejeitado, chbTransmitido})
            if (box->Checked())
                return;
        Fail("SITUACAO_DEVE");
    });
}
