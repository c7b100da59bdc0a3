// Operation-type filter: every type, or a list of exit types chosen from the register.

#include "Cli_kwz36000.h"
#include "inhouse/Consiste.h"
#include "inhouse/PesquisaLista.h"

void TfrmRelatorioCTe::rdgTodosTipoOperClick(TObject*)
{
    // Only the button changes here: a list chosen earlier stays in stListaTipoOper, and the report
    // step passes "T" instead of it while this option is checked.
    btpTipoOper->SetEnabled(!rdgTodosTipoOper->Checked());
}

void TfrmRelatorioCTe::rdgListaTipoOperClick(TObject*)
{
    btpTipoOper->SetEnabled(rdgListaTipoOper->Checked());
}

void TfrmRelatorioCTe::OpenOperationTypes()
{
    // Index 0 asks for "S"; any other index, including -1 for no selection, asks for "E".
    Reopen(qryPesqTipoOperac, {{"P_IDENTRSAIDOP", Consiste::iif(cbbIdOperacao->ItemIndex() == 0, "S", "E")}});
}

void TfrmRelatorioCTe::btpTipoOperClick(TObject*)
{
    // Queried again at each click, since the direction in cbbIdOperacao may have changed since the
    // last one.
    OpenOperationTypes();
    // No type of this direction: the button's own text, as every lookup button shows it.
    if (qryPesqTipoOperac->IsEmpty()) {
        Application->ShowErrorMessage(btpTipoOper->EmptyError);
        return;
    }
    const AnsiString title = msgPadrao->Msg("TIPO_OPERAC");
    PesquisaLista(dtsPesqTipoOperac, "CHAVE", title, false, stListaTipoOper);
}

// Returns an empty text when the list is acceptable, otherwise the message naming the keys at
// fault.
QString TfrmRelatorioCTe::CheckTipoOperList(const AnsiString& list)
{
    if (Consiste::EmptyString(list))
        return {};
    // The keys the list dialog offers, from the same query.
    OpenOperationTypes();
    QStringList offered;
    for (bool row = qryPesqTipoOperac->First(); row; row = qryPesqTipoOperac->Next())
        offered << qryPesqTipoOperac->FieldByName("CHAVE")->AsString().ToQString();
    qryPesqTipoOperac->Close();
    QStringList unknown;
    // Keys must match exactly, blanks included: with "1" and "2" offered, "1, 2,,9" reports " 2",
    // the empty piece as "" and "9".
    for (const QString& key : list.ToQString().split(QLatin1Char(',')))
        if (!offered.contains(key))
            unknown << (key.isEmpty() ? QStringLiteral("\"\"") : key);
    if (unknown.isEmpty())
        return {};
    // One arg call fills both places, so a key that contains "%2" is not itself replaced.
    return QStringLiteral("stListaTipoOper: %1 não está entre os tipos de operação da lista (%2).")
        .arg(unknown.join(QStringLiteral(", ")), offered.join(QStringLiteral(", ")));
}

void TfrmRelatorioCTe::qryPesqTipoOperacIDENTRSAIDOPGetText(TField*, AnsiString& text, bool)
{
    if (qryPesqTipoOperac->IsEmpty())
        return;
    // Any value but "E", even an empty one, shows as SAIDA.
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
