// Company and state-registration filters.

#include "Cli_kwz36000.h"
#include "inhouse/Consiste.h"

using Consiste::Ajusta;

void TfrmRelatorioCTe::medCdEmpresaChange(TObject*)
{
    edtNmEmpresa->Clear();
    // A state registration is checked together with its company, so one kept from the previous
    // company would be paired with the wrong code.
    medInscrEstad->Clear();
}

void TfrmRelatorioCTe::medCdEmpresaExit(TObject*)
{
    Vd_Empresa(false);
}

void TfrmRelatorioCTe::btnEmpresaBeforePesq(TObject*, bool&)
{
    Reopen(qryPesqEmpresa);
}

void TfrmRelatorioCTe::btnEmpresaAfterPesq(TObject*)
{
    // The code is written before the name because medCdEmpresaChange empties the name box; in the
    // reverse order, a change event from this write would wipe the name just set.
    medCdEmpresa->SetText(qryPesqEmpresa->FieldByName("CDEMPRESA")->AsString());
    edtNmEmpresa->SetText(qryPesqEmpresa->FieldByName("NMRAZSOCEMPR")->AsString());
}

void TfrmRelatorioCTe::medInscrEstadExit(TObject*)
{
    Vd_InscrEstad(false);
}

void TfrmRelatorioCTe::btnInscrEstadBeforePesq(TObject*, bool&)
{
    Reopen(qryPesqInscrEstad, {{"P_CDEMPRESA", medCdEmpresa->Text()}});
}

void TfrmRelatorioCTe::btnInscrEstadAfterPesq(TObject*)
{
    medInscrEstad->SetText(qryPesqInscrEstad->FieldByName("CDINSCESTA")->AsString());
}

void TfrmRelatorioCTe::Vd_Empresa(bool mandatory)
{
    GuardField(medCdEmpresa, [&] {
        edtNmEmpresa->Clear();
        if (Absent(medCdEmpresa->Text(), mandatory, "EMPRESA_DEVE"))
            return;
        const AnsiString code = Ajusta(medCdEmpresa->Text(), 2);
        // An unchanged code is not written back, since a change event from that write would also
        // clear the state registration already entered.
        if (code != medCdEmpresa->Text())
            medCdEmpresa->SetText(code);
        CheckRegistered(qryVdEmpresa, {{"P_CDEMPRESA", medCdEmpresa->Text()}}, "EMPRESA_N_CADASTRADA", nullptr, nullptr,
                        edtNmEmpresa, "NMRAZSOCEMPR");
    });
}

void TfrmRelatorioCTe::Vd_InscrEstad(bool mandatory)
{
    GuardField(medInscrEstad, [&] {
        if (Absent(medInscrEstad->Text(), mandatory, "IE_DEVE"))
            return;
        // Company and registration together form the key, so the result depends on what
        // medCdEmpresa holds at this moment.
        CheckRegistered(qryInscrEstad, {{"P_CDEMPRESA", medCdEmpresa->Text()}, {"P_CDINSCESTA", medInscrEstad->Text()}},
                        "IE_N_CAD", medInscrEstad, "CDINSCESTA", nullptr, nullptr);
    });
}
