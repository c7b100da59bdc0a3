// The report step: every filter checked again in a fixed order, then the filters written,
// as texts, into the parameters that the report's query declares. All checks come before
// any write, so a run either writes nothing or every declared parameter.

#include "Cli_kwz36000.h"
#include "inhouse/Consiste.h"

#include <string>
#include <utility>
#include <vector>

namespace {
// The code parameter of a role's register. A role on that register with its field empty
// passes the empty text rather than a party accepted earlier and since cleared: the report
// must not filter by a party the screen no longer shows.
AnsiString PartyCode(const PartyRole& role, int kind, const PartyField& party)
{
    if (role.kind->ItemIndex() == kind && Consiste::EmptyString(party.field->Text()))
        return {};
    return *party.code;
}

AnsiString KindText(const PartyRole& role)
{
    return AnsiString(std::to_string(role.kind->ItemIndex()));
}
}  // namespace

void TfrmRelatorioCTe::rpddPadraoBeforeGetQueryParams(TParams* params, bool&)
{
    depEmissaoIni->CheckValidDate();
    depEmissaoFim->CheckValidDate();

    Vd_Empresa(true);
    Vd_InscrEstad(true);

    const std::pair<PartyRole*, std::pair<void (TfrmRelatorioCTe::*)(bool), void (TfrmRelatorioCTe::*)(bool)>> roles[] =
        {
            {&roleReme, {&TfrmRelatorioCTe::Vd_ClienteReme, &TfrmRelatorioCTe::Vd_FornecedorReme}},
            {&roleExpe, {&TfrmRelatorioCTe::Vd_ClienteExpe, &TfrmRelatorioCTe::Vd_FornecedorExpe}},
            {&roleRece, {&TfrmRelatorioCTe::Vd_ClienteRece, &TfrmRelatorioCTe::Vd_FornecedorRece}},
            {&roleDest, {&TfrmRelatorioCTe::Vd_ClienteDest, &TfrmRelatorioCTe::Vd_FornecedorDest}},
            {&roleToma, {&TfrmRelatorioCTe::Vd_ClienteToma, &TfrmRelatorioCTe::Vd_FornecedorToma}},
        };
    for (const auto& [role, validators] : roles) {
        const int kind = role->kind->ItemIndex();
        if (kind == 0)
            (this->*validators.first)(false);
        else if (kind == 1)
            (this->*validators.second)(false);
    }

    Vd_Pais(medCdPaisIniPrestServ, edtNmPaisIniPrestServ, false);
    Vd_Estado(medCdPaisIniPrestServ, medSgEstadoIniPrestServ, edtNmEstadoIniPrestServ, false);
    Vd_Municipio(medCdPaisIniPrestServ, medSgEstadoIniPrestServ, medCdMunicipioIniPrestServ, edtNmMunicipioIniPrestServ,
                 false);
    Vd_Pais(medCdPaisFimPrestServ, edtNmPaisFimPrestServ, false);
    Vd_Estado(medCdPaisFimPrestServ, medSgEstadoFimPrestServ, edtNmEstadoFimPrestServ, false);
    Vd_Municipio(medCdPaisFimPrestServ, medSgEstadoFimPrestServ, medCdMunicipioFimPrestServ, edtNmMunicipioFimPrestServ,
                 false);

    Vd_DataEmissao();
    Vd_TipoOperac();
    Vd_Situacao();

    const AnsiString operationType = rdgTodosTipoOper->Checked() ? AnsiString("T") : stListaTipoOper;

    AnsiString statuses;
    const std::pair<TCheckBox*, const char*> statusLetters[] = {
        {chbAceito, "_A"},   {chbCancelado, "_C"}, {chbDenegado, "_D"},
        {chbPendente, "_P"}, {chbRejeitado, "_R"}, {chbTransmitido, "_T"},
    };
    for (const auto& [box, letter] : statusLetters)
        if (box->Checked())
            statuses += letter;
    statuses += "_";

    const std::vector<std::pair<const char*, AnsiString>> values = {
        {"P_CDEMPRESA", medCdEmpresa->Text()},
        {"P_CDINSCESTA", medInscrEstad->Text()},
        {"P_IDCADREMETENTE", KindText(roleReme)},
        {"P_CDREMETENTECLI", PartyCode(roleReme, 0, roleReme.customer)},
        {"P_CDREMETENTEFOR", PartyCode(roleReme, 1, roleReme.supplier)},
        {"P_IDCADEXPEDIDOR", KindText(roleExpe)},
        {"P_CDEXPEDIDORCLI", PartyCode(roleExpe, 0, roleExpe.customer)},
        {"P_CDEXPEDIDORFOR", PartyCode(roleExpe, 1, roleExpe.supplier)},
        {"P_IDCADRECEBEDOR", KindText(roleRece)},
        {"P_CDRECEBEDORCLI", PartyCode(roleRece, 0, roleRece.customer)},
        {"P_CDRECEBEDORFOR", PartyCode(roleRece, 1, roleRece.supplier)},
        {"P_IDCADDESTINATA", KindText(roleDest)},
        {"P_CDDESTINATACLI", PartyCode(roleDest, 0, roleDest.customer)},
        {"P_CDDESTINATAFOR", PartyCode(roleDest, 1, roleDest.supplier)},
        {"P_IDCADTOMADOR", KindText(roleToma)},
        {"P_CDTOMADORCLI", PartyCode(roleToma, 0, roleToma.customer)},
        {"P_CDTOMADORFOR", PartyCode(roleToma, 1, roleToma.supplier)},
        {"P_CDPAISINISERV", medCdPaisIniPrestServ->Text()},
        {"P_SGESTADOINISERV", medSgEstadoIniPrestServ->Text()},
        {"P_CDMUNICINISERV", medCdMunicipioIniPrestServ->Text()},
        {"P_CDPAISFIMSERV", medCdPaisFimPrestServ->Text()},
        {"P_SGESTADOFIMSERV", medSgEstadoFimPrestServ->Text()},
        {"P_CDMUNICFIMSERV", medCdMunicipioFimPrestServ->Text()},
        {"P_DTEMISSAOINI", depEmissaoIni->Text()},
        {"P_DTEMISSAOFIM", depEmissaoFim->Text()},
        {"P_CDTIPOOPER", operationType},
        {"P_IDSTATUSCTE", statuses},
    };
    for (const auto& [name, value] : values)
        if (ExistParam(params, name))
            params->ParamByName(name)->SetAsVariant(value);
}
