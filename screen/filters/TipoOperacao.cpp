// Operation-type filter: every type, or a list of exit types chosen from the register.

#include "Cli_kwz36000.h"
#include "inhouse/Consiste.h"
#include "inhouse/PesquisaLista.h"

#include <map>

// Keeps the operation-type filter as comma-separated keys in stListaTipoOper, which the report
// uses unless every type is chosen. The lookup dialog, the button's display and the check of a
// given list all reopen the same query for the direction set in cbbIdOperacao, so a key is known
// only within that direction. Changing the direction can therefore leave stored keys without a
// name.
void TfrmRelatorioCTe::rdgTodosTipoOperClick(TObject*)
{
    btpTipoOper->SetEnabled(!rdgTodosTipoOper->Checked());
}

void TfrmRelatorioCTe::rdgListaTipoOperClick(TObject*)
{
    btpTipoOper->SetEnabled(rdgListaTipoOper->Checked());
}

void TfrmRelatorioCTe::OpenOperationTypes()
{
    // Index 0 asks for exits (S); any other index asks for entries (E).
    Reopen(qryPesqTipoOperac, {{"P_IDENTRSAIDOP", Consiste::iif(cbbIdOperacao->ItemIndex() == 0, "S", "E")}});
}

void TfrmRelatorioCTe::btpTipoOperClick(TObject*)
{
    OpenOperationTypes();
    // No type of this direction: the button's own text, as every lookup button shows it.
    if (qryPesqTipoOperac->IsEmpty()) {
        Application->ShowErrorMessage(btpTipoOper->EmptyError);
        return;
    }
    const AnsiString title = msgPadrao->Msg("TIPO_OPERAC");
    PesquisaLista(dtsPesqTipoOperac, "CHAVE", title, false, stListaTipoOper);
}

void TfrmRelatorioCTe::ShowTipoOperList()
{
    std::vector<AnsiString> shown;
    if (!Consiste::EmptyString(stListaTipoOper)) {
        OpenOperationTypes();
        std::map<QString, QString> names;
        for (bool row = qryPesqTipoOperac->First(); row; row = qryPesqTipoOperac->Next())
            names[qryPesqTipoOperac->FieldByName("CHAVE")->AsString().ToQString()] =
                qryPesqTipoOperac->FieldByName("NMTIPOOPER")->AsString().ToQString().trimmed();
        // The names are already copied into the map, so the query can close before the keys are
        // walked in the list's own order.
        qryPesqTipoOperac->Close();
        for (const QString& key : stListaTipoOper.ToQString().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const auto found = names.find(key);
            // A key with no row in this direction, or with a blank name, shows alone: for 5,7 with
            // only 5 named VENDA, the texts are "5 - VENDA" and "7".
            shown.push_back(AnsiString::FromQString(found == names.end() || found->second.isEmpty()
                                                        ? key
                                                        : key + QStringLiteral(" - ") + found->second));
        }
    }
    btpTipoOper->ShowChosen(shown);
}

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
    // Empty pieces are kept here, unlike in ShowTipoOperList, and nothing is trimmed: with 5 and 7
    // offered, "5,,7" reports "" and "5, 7" reports " 7".
    for (const QString& key : list.ToQString().split(QLatin1Char(',')))
        if (!offered.contains(key))
            unknown << (key.isEmpty() ? QStringLiteral("\"\"") : key);
    if (unknown.isEmpty())
        return {};
    return QStringLiteral("stListaTipoOper: %1 não está entre os tipos de operação da lista (%2).")
        .arg(unknown.join(QStringLiteral(", ")), offered.join(QStringLiteral(", ")));
}

void TfrmRelatorioCTe::qryPesqTipoOperacIDENTRSAIDOPGetText(TField*, AnsiString& text, bool)
{
    // Without a row the text stays as it came, instead of falling through to SAIDA.
    if (qryPesqTipoOperac->IsEmpty())
        return;
    text = qryPesqTipoOperac->FieldByName("IDENTRSAIDOP")->AsString() == "E" ? msgPadrao->Msg("ENTRADA")
                                                                             : msgPadrao->Msg("SAIDA");
}

void TfrmRelatorioCTe::Vd_TipoOperac()
{
    GuardField(rdgListaTipoOper, [&] {
        // An empty list fails only in list mode; with every type chosen the report passes T and
        // ignores the list.
        if (rdgListaTipoOper->Checked() && Consiste::EmptyString(stListaTipoOper))
            Fail("TIPO_OPERAC_DEVE");
    });
}
