// Company and state-registration filters.

#include "Cli_kwz36000.h"
#include "inhouse/Consiste.h"

using Consiste::Ajusta;
using Consiste::EmptyString;

void TfrmRelatorioCTe::medCdEmpresaChange(TObject*)
{
    edtNmEmpresa->Clear();
    medInscrEstad->Clear();
}

void TfrmRelatorioCTe::medCdEmpresaExit(TObject*)
{
    Vd_Empresa(false);
}

void TfrmRelatorioCTe::btnEmpresaBeforePesq(TObject*, bool&)
{
    qryPesqEmpresa->Close();
    qryPesqEmpresa->Open();
}

void TfrmRelatorioCTe::btnEmpresaAfterPesq(TObject*)
{
    medCdEmpresa->SetText(qryPesqEmpresa->FieldByName("CDEMPRESA")->AsString());
    edtNmEmpresa->SetText(qryPesqEmpresa->FieldByName("NMRAZSOCEMPR")->AsString());
}

void TfrmRelatorioCTe::medInscrEstadExit(TObject*)
{
    Vd_InscrEstad(false);
}

void TfrmRelatorioCTe::btnInscrEstadBeforePesq(TObject*, bool&)
{
    qryPesqInscrEstad->Close();
    qryPesqInscrEstad->ParamByName("P_CDEMPRESA")->SetAsString(medCdEmpresa->Text());
    qryPesqInscrEstad->Open();
}

void TfrmRelatorioCTe::btnInscrEstadAfterPesq(TObject*)
{
    medInscrEstad->SetText(qryPesqInscrEstad->FieldByName("CDINSCESTA")->AsString());
}

void TfrmRelatorioCTe::Vd_Empresa(bool mandatory)
{
    GuardField(medCdEmpresa, [&] {
        edtNmEmpresa->Clear();
        if (EmptyString(medCdEmpresa->Text())) {
            if (mandatory)
                Fail("EMPRESA_DEVE");
            return;
        }
        const AnsiString code = Ajusta(medCdEmpresa->Text(), 2);
        if (code != medCdEmpresa->Text())
            medCdEmpresa->SetText(code);
        qryVdEmpresa->Close();
        qryVdEmpresa->ParamByName("P_CDEMPRESA")->SetAsString(medCdEmpresa->Text());
        qryVdEmpresa->Open();
        if (qryVdEmpresa->IsEmpty())
            Fail("EMPRESA_N_CADASTRADA");
        edtNmEmpresa->SetText(qryVdEmpresa->FieldByName("NMRAZSOCEMPR")->AsString());
    });
}

void TfrmRelatorioCTe::Vd_InscrEstad(bool mandatory)
{
    GuardField(medInscrEstad, [&] {
        if (EmptyString(medInscrEstad->Text())) {
            if (mandatory)
                Fail("IE_DEVE");
            return;
        }
        qryInscrEstad->Close();
        qryInscrEstad->ParamByName("P_CDEMPRESA")->SetAsString(medCdEmpresa->Text());
        qryInscrEstad->ParamByName("P_CDINSCESTA")->SetAsString(medInscrEstad->Text());
        qryInscrEstad->Open();
        if (qryInscrEstad->IsEmpty())
            Fail("IE_N_CAD");
        medInscrEstad->SetText(qryInscrEstad->FieldByName("CDINSCESTA")->AsString());
    });
}
