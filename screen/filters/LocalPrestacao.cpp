// Place-of-service filters: country, state and municipality where the service begins and
// where it ends. Both groups use the same validators, given the group's own fields.

#include "Cli_kwz36000.h"
#include "inhouse/Consiste.h"

using Consiste::Ajusta;

// Fills the place groups with their components and lists them in placeGroups. It has to run before
// any handler of a group, because the handlers reach their fields through the group's pointers and
// not by component name. The list holds the addresses of the groups themselves, not copies, so a
// change made through the list is a change to the group the handlers use.
void TfrmRelatorioCTe::BindPlaceGroups()
{
// Component names are built from G by stringizing and joining literals: with G as IniPrestServ,
// "medCdPais" #G becomes "medCdPaisIniPrestServ". They are plain strings to the compiler, so a
// component renamed on the form is not noticed here at compile time. Stem plays no part in these
// names; it is kept as text in reportStem. The macro body ends at the push_back line, the first
// without a trailing backslash.
#define KWZ_BIND_PLACE(G, Stem)                                                                                        \
    place##G.reportStem = #Stem;                                                                                       \
    BindComponent(place##G.country, "medCdPais" #G);                                                                   \
    BindComponent(place##G.state, "medSgEstado" #G);                                                                   \
    BindComponent(place##G.municipality, "medCdMunicipio" #G);                                                         \
    BindComponent(place##G.countryName, "edtNmPais" #G);                                                               \
    BindComponent(place##G.stateName, "edtNmEstado" #G);                                                               \
    BindComponent(place##G.municipalityName, "edtNmMunicipio" #G);                                                     \
    placeGroups.push_back(&place##G);
    // Emptying the list first keeps a second call from entering the same groups twice.
    placeGroups.clear();
    // The order of the groups in KWZ_PLACE_GROUPS becomes their order in placeGroups.
    KWZ_PLACE_GROUPS(KWZ_BIND_PLACE)
#undef KWZ_BIND_PLACE
}

// Checks a country code against the register through qryPais. The exit handlers pass false for
// mandatory, so leaving the field empty is accepted there. When Absent returns true the check ends
// before the query, and the name box is not touched here; the change handler has already cleared
// it when the code was edited.
void TfrmRelatorioCTe::Vd_Pais(TMaskEdit* country, TEdit* nameBox, bool mandatory)
{
    GuardField(country, [&] {
        // The adjusted code serves both the test for absence and the query parameter. It is not
        // assigned to the field here; the field and its column go to CheckRegistered instead.
        const AnsiString code = Ajusta(country->Text(), 4);
        if (Absent(code, mandatory, "PAIS_DEVE"))
            return;
        CheckRegistered(qryPais, {{"P_CDPAIS", code}}, "PAIS_N_CAD", country, "CDPAIS", nameBox, "NMPAIS");
    });
}

// Checks a state within its country. The pair is the key, so the same state letters under another
// country are a different lookup. The country is not validated here: its text goes to the query as
// it stands, even when empty. Unlike the country and municipality codes, the state text does not
// pass through Ajusta.
void TfrmRelatorioCTe::Vd_Estado(TMaskEdit* country, TMaskEdit* state, TEdit* nameBox, bool mandatory)
{
    GuardField(state, [&] {
        const AnsiString stateText = state->Text();
        if (Absent(stateText, mandatory, "ESTADO_DEVE"))
            return;
        CheckRegistered(qryEstado, {{"P_CDPAIS", country->Text()}, {"P_SGESTADO", stateText}}, "ESTADO_N_CAD", state,
                        "SGESTADO", nameBox, "NMESTADO");
    });
}

// Checks a municipality by the full key of country, state and municipality. The two upper fields
// are read when the check runs and are not validated here, so the answer depends on what they hold
// at that moment. Just the municipality code is adjusted before the query.
void TfrmRelatorioCTe::Vd_Municipio(TMaskEdit* country, TMaskEdit* state, TMaskEdit* municipality, TEdit* nameBox,
                                    bool mandatory)
{
    GuardField(municipality, [&] {
        const AnsiString code = Ajusta(municipality->Text(), 4);
        if (Absent(code, mandatory, "MUNICIPIO_DEVE"))
            return;
        CheckRegistered(qryMunicipio,
                        {{"P_CDPAIS", country->Text()}, {"P_SGESTADO", state->Text()}, {"P_CDMUNICIPIO", code}},
                        "MUNICIPIO_N_CAD", municipality, "CDMUNICIPIO", nameBox, "NMMUNICIPIO");
    });
}

// A new country clears the state and the municipality below it; a new state, the municipality.
void TfrmRelatorioCTe::PlaceCountryChanged(PlaceGroup& place)
{
    place.countryName->Clear();
    place.state->Clear();
    // Called directly so that the lower levels are emptied whether or not clearing the state
    // raises its change event. If the event does fire, the same boxes are cleared twice with the
    // same result.
    PlaceStateChanged(place);
}

void TfrmRelatorioCTe::PlaceStateChanged(PlaceGroup& place)
{
    place.stateName->Clear();
    // Without this, a municipality code of the former state would be looked up under the new one
    // and could match a different place.
    place.municipality->Clear();
    place.municipalityName->Clear();
}

// The handlers of one group; G is IniPrestServ or FimPrestServ.
#define KWZ_PLACE_DEFINITIONS(G, Stem)                                                                                 \
    void TfrmRelatorioCTe::medCdPais##G##Change(TObject*)                                                              \
    {                                                                                                                  \
        PlaceCountryChanged(place##G);                                                                                 \
    }                                                                                                                  \
    void TfrmRelatorioCTe::medSgEstado##G##Change(TObject*)                                                            \
    {                                                                                                                  \
        PlaceStateChanged(place##G);                                                                                   \
    }                                                                                                                  \
    void TfrmRelatorioCTe::medCdMunicipio##G##Change(TObject*)                                                         \
    {                                                                                                                  \
        place##G.municipalityName->Clear();                                                                            \
    }                                                                                                                  \
    void TfrmRelatorioCTe::medCdPais##G##Exit(TObject*)                                                                \
    {                                                                                                                  \
        Vd_Pais(place##G.country, place##G.countryName, false);                                                        \
    }                                                                                                                  \
    void TfrmRelatorioCTe::medSgEstado##G##Exit(TObject*)                                                              \
    {                                                                                                                  \
        Vd_Estado(place##G.country, place##G.state, place##G.stateName, false);                                        \
    }                                                                                                                  \
    void TfrmRelatorioCTe::medCdMunicipio##G##Exit(TObject*)                                                           \
    {                                                                                                                  \
        Vd_Municipio(place##G.country, place##G.state, place##G.municipality, place##G.municipalityName, false);       \
    }                                                                                                                  \
    void TfrmRelatorioCTe::btnPais##G##BeforePesq(TObject*, bool&)                                                     \
    {                                                                                                                  \
        Reopen(qryPesqPais);                                                                                           \
    }                                                                                                                  \
    void TfrmRelatorioCTe::btnEstado##G##BeforePesq(TObject*, bool&)                                                   \
    {                                                                                                                  \
        Reopen(qryPesqEstado, {{"P_CDPAIS", place##G.country->Text()}});                                               \
    }                                                                                                                  \
    void TfrmRelatorioCTe::btnMunicipio##G##BeforePesq(TObject*, bool&)                                                \
    {                                                                                                                  \
        Reopen(qryPesqMunicipio,                                                                                       \
               {{"P_CDPAIS", place##G.country->Text()}, {"P_SGESTADO", place##G.state->Text()}});                      \
    }                                                                                                                  \
    void TfrmRelatorioCTe::btnPais##G##AfterPesq(TObject*)                                                             \
    {                                                                                                                  \
        place##G.country->SetText(qryPesqPais->FieldByName("CDPAIS")->AsString());                                     \
        place##G.countryName->SetText(qryPesqPais->FieldByName("NMPAIS")->AsString());                                 \
    }                                                                                                                  \
    void TfrmRelatorioCTe::btnEstado##G##AfterPesq(TObject*)                                                           \
    {                                                                                                                  \
        place##G.state->SetText(qryPesqEstado->FieldByName("SGESTADO")->AsString());                                   \
        place##G.stateName->SetText(qryPesqEstado->FieldByName("NMESTADO")->AsString());                               \
    }                                                                                                                  \
    void TfrmRelatorioCTe::btnMunicipio##G##AfterPesq(TObject*)                                                        \
    {                                                                                                                  \
        place##G.municipality->SetText(qryPesqMunicipio->FieldByName("CDMUNICIPIO")->AsString());                      \
        place##G.municipalityName->SetText(qryPesqMunicipio->FieldByName("NMMUNICIPIO")->AsString());                  \
    }

// Expands to twelve handlers per group: change, exit, before-lookup and after-lookup for country,
// state and municipality. The after-lookup handlers write the code first and the name second,
// because a change event from the code clears the name and the levels below. Both groups share the
// qryPesq queries, so an after-lookup handler reads the row of whichever lookup was opened last.
// BindPlaceGroups expands the same list, so a group added there gets its handlers and its bindings
// together, provided that the form has components with the matching names.
KWZ_PLACE_GROUPS(KWZ_PLACE_DEFINITIONS)
