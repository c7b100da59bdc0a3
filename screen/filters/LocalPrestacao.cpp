// Place-of-service filters: country, state and municipality where the service begins and
// where it ends. Both groups use the same validators, given the group's own fields.

#include "Cli_kwz36000.h"
#include "inhouse/Consiste.h"

using Consiste::Ajusta;
using Consiste::EmptyString;

void TfrmRelatorioCTe::Vd_Pais(TMaskEdit* country, TEdit* nameBox, bool mandatory)
{
    GuardField(country, [&] {
        const AnsiString code = Ajusta(country->Text(), 4);
        if (EmptyString(code)) {
            if (mandatory)
                Fail("PAIS_DEVE");
            return;
        }
        qryPais->Close();
        qryPais->ParamByName("P_CDPAIS")->SetAsString(code);
        qryPais->Open();
        if (qryPais->IsEmpty())
            Fail("PAIS_N_CAD");
        country->SetText(qryPais->FieldByName("CDPAIS")->AsString());
        nameBox->SetText(qryPais->FieldByName("NMPAIS")->AsString());
    });
}

void TfrmRelatorioCTe::Vd_Estado(TMaskEdit* country, TMaskEdit* state, TEdit* nameBox, bool mandatory)
{
    GuardField(state, [&] {
        const AnsiString countryText = country->Text();
        const AnsiString stateText = state->Text();
        if (EmptyString(stateText)) {
            if (mandatory)
                Fail("ESTADO_DEVE");
            return;
        }
        qryEstado->Close();
        qryEstado->ParamByName("P_CDPAIS")->SetAsString(countryText);
        qryEstado->ParamByName("P_SGESTADO")->SetAsString(stateText);
        qryEstado->Open();
        if (qryEstado->IsEmpty())
            Fail("ESTADO_N_CAD");
        state->SetText(qryEstado->FieldByName("SGESTADO")->AsString());
        nameBox->SetText(qryEstado->FieldByName("NMESTADO")->AsString());
    });
}

void TfrmRelatorioCTe::Vd_Municipio(TMaskEdit* country, TMaskEdit* state, TMaskEdit* municipality, TEdit* nameBox,
                                    bool mandatory)
{
    GuardField(municipality, [&] {
        const AnsiString countryText = country->Text();
        const AnsiString stateText = state->Text();
        const AnsiString code = Ajusta(municipality->Text(), 4);
        if (EmptyString(code)) {
            if (mandatory)
                Fail("MUNICIPIO_DEVE");
            return;
        }
        qryMunicipio->Close();
        qryMunicipio->ParamByName("P_CDPAIS")->SetAsString(countryText);
        qryMunicipio->ParamByName("P_SGESTADO")->SetAsString(stateText);
        qryMunicipio->ParamByName("P_CDMUNICIPIO")->SetAsString(code);
        qryMunicipio->Open();
        if (qryMunicipio->IsEmpty())
            Fail("MUNICIPIO_N_CAD");
        municipality->SetText(qryMunicipio->FieldByName("CDMUNICIPIO")->AsString());
        nameBox->SetText(qryMunicipio->FieldByName("NMMUNICIPIO")->AsString());
    });
}

// The handlers of one group; G is IniPrestServ or FimPrestServ.
#define KWZ_PLACE_DEFINITIONS(G)                                                                                       \
    void TfrmRelatorioCTe::medCdPais##G##Change(TObject*)                                                              \
    {                                                                                                                  \
        edtNmPais##G->Clear();                                                                                         \
        medSgEstado##G->Clear();                                                                                       \
        edtNmEstado##G->Clear();                                                                                       \
        medCdMunicipio##G->Clear();                                                                                    \
        edtNmMunicipio##G->Clear();                                                                                    \
    }                                                                                                                  \
    void TfrmRelatorioCTe::medSgEstado##G##Change(TObject*)                                                            \
    {                                                                                                                  \
        edtNmEstado##G->Clear();                                                                                       \
        medCdMunicipio##G->Clear();                                                                                    \
        edtNmMunicipio##G->Clear();                                                                                    \
    }                                                                                                                  \
    void TfrmRelatorioCTe::medCdMunicipio##G##Change(TObject*)                                                         \
    {                                                                                                                  \
        edtNmMunicipio##G->Clear();                                                                                    \
    }                                                                                                                  \
    void TfrmRelatorioCTe::medCdPais##G##Exit(TObject*)                                                                \
    {                                                                                                                  \
        Vd_Pais(medCdPais##G, edtNmPais##G, false);                                                                    \
    }                                                                                                                  \
    void TfrmRelatorioCTe::medSgEstado##G##Exit(TObject*)                                                              \
    {                                                                                                                  \
        Vd_Estado(medCdPais##G, medSgEstado##G, edtNmEstado##G, false);                                                \
    }                                                                                                                  \
    void TfrmRelatorioCTe::medCdMunicipio##G##Exit(TObject*)                                                           \
    {                                                                                                                  \
        Vd_Municipio(medCdPais##G, medSgEstado##G, medCdMunicipio##G, edtNmMunicipio##G, false);                       \
    }                                                                                                                  \
    void TfrmRelatorioCTe::btnPais##G##BeforePesq(TObject*, bool&)                                                     \
    {                                                                                                                  \
        qryPesqPais->Close();                                                                                          \
        qryPesqPais->Open();                                                                                           \
    }                                                                                                                  \
    void TfrmRelatorioCTe::btnEstado##G##BeforePesq(TObject*, bool&)                                                   \
    {                                                                                                                  \
        qryPesqEstado->Close();                                                                                        \
        qryPesqEstado->ParamByName("P_CDPAIS")->SetAsString(medCdPais##G->Text());                                     \
        qryPesqEstado->Open();                                                                                         \
    }                                                                                                                  \
    void TfrmRelatorioCTe::btnMunicipio##G##BeforePesq(TObject*, bool&)                                                \
    {                                                                                                                  \
        qryPesqMunicipio->Close();                                                                                     \
        qryPesqMunicipio->ParamByName("P_CDPAIS")->SetAsString(medCdPais##G->Text());                                  \
        qryPesqMunicipio->ParamByName("P_SGESTADO")->SetAsString(medSgEstado##G->Text());                              \
        qryPesqMunicipio->Open();                                                                                      \
    }                                                                                                                  \
    void TfrmRelatorioCTe::btnPais##G##AfterPesq(TObject*)                                                             \
    {                                                                                                                  \
        medCdPais##G->SetText(qryPesqPais->FieldByName("CDPAIS")->AsString());                                         \
        edtNmPais##G->SetText(qryPesqPais->FieldByName("NMPAIS")->AsString());                                         \
    }                                                                                                                  \
    void TfrmRelatorioCTe::btnEstado##G##AfterPesq(TObject*)                                                           \
    {                                                                                                                  \
        medSgEstado##G->SetText(qryPesqEstado->FieldByName("SGESTADO")->AsString());                                   \
        edtNmEstado##G->SetText(qryPesqEstado->FieldByName("NMESTADO")->AsString());                                   \
    }                                                                                                                  \
    void TfrmRelatorioCTe::btnMunicipio##G##AfterPesq(TObject*)                                                        \
    {                                                                                                                  \
        medCdMunicipio##G->SetText(qryPesqMunicipio->FieldByName("CDMUNICIPIO")->AsString());                          \
        edtNmMunicipio##G->SetText(qryPesqMunicipio->FieldByName("NMMUNICIPIO")->AsString());                          \
    }

KWZ_PLACE_DEFINITIONS(IniPrestServ)
KWZ_PLACE_DEFINITIONS(FimPrestServ)
