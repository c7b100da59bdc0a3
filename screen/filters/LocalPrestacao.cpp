// Place-of-service filters: country, state and municipality where the service begins and
// where it ends. Both groups use the same validators, given the group's own fields.

#include "Cli_kwz36000.h"
#include "inhouse/Consiste.h"

using Consiste::Ajusta;

// Ties each place group to its form components and lists it in placeGroups. The list holds
// addresses of members of this form, so its entries are valid only as long as the form is, and the
// handlers below work on those same members.
void TfrmRelatorioCTe::BindPlaceGroups()
{
// Component names are built by joining a prefix and the group's word: with G as IniPrestServ, the
// country field of placeIniPrestServ is bound to "medCdPaisIniPrestServ". Renaming a component in
// the form therefore breaks its binding here without a compile error. Stem is kept apart from G
// because it only supplies the text in reportStem.
#define KWZ_BIND_PLACE(G, Stem)                                                                                        \
    place##G.reportStem = #Stem;                                                                                       \
    BindComponent(place##G.country, "medCdPais" #G);                                                                   \
    BindComponent(place##G.state, "medSgEstado" #G);                                                                   \
    BindComponent(place##G.municipality, "medCdMunicipio" #G);                                                         \
    BindComponent(place##G.countryName, "edtNmPais" #G);                                                               \
    BindComponent(place##G.stateName, "edtNmEstado" #G);                                                               \
    BindComponent(place##G.municipalityName, "edtNmMunicipio" #G);                                                     \
    placeGroups.push_back(&place##G);
    // Emptied first so that a second call does not list the same groups twice.
    placeGroups.clear();
    KWZ_PLACE_GROUPS(KWZ_BIND_PLACE)
#undef KWZ_BIND_PLACE
}

// Checks a country code against the register by its code alone. The handlers on leaving the field
// pass mandatory as false, so that a blank filter can be left blank.
void TfrmRelatorioCTe::Vd_Pais(TMaskEdit* country, TEdit* nameBox, bool mandatory)
{
    // The lambda captures the parameters by reference, so it must run before this method returns;
    // the same holds in the two validators below.
    GuardField(country, [&] {
        const AnsiString code = Ajusta(country->Text(), 4);
        // This return leaves only the lambda; the register is not queried when Absent answers
        // true.
        if (Absent(code, mandatory, "PAIS_DEVE"))
            return;
        // The query parameter takes the adjusted code, not the raw text. Each column name follows
        // the control it belongs to: CDPAIS with the code field, NMPAIS with the name box.
        CheckRegistered(qryPais, {{"P_CDPAIS", code}}, "PAIS_N_CAD", country, "CDPAIS", nameBox, "NMPAIS");
    });
}

// A state is looked up together with its country, so the same abbreviation under another country
// is a different key. The abbreviation is used as entered, without the Ajusta step that the two
// numeric codes get.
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

// The municipality code counts only within its country and state, so all three values go to the
// query. Only the municipality is tested for absence here; the fields above it have validators of
// their own.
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
    // Called directly rather than left to the state field's change handler, so the municipality is
    // cleared even when the state was already empty.
    PlaceStateChanged(place);
}

void TfrmRelatorioCTe::PlaceStateChanged(PlaceGroup& place)
{
    // The state code itself stays, since it is the value just entered; only what was derived from
    // it or chosen under it goes.
    place.stateName->Clear();
    place.municipality->Clear();
    place.municipalityName->Clear();
}

// A row chosen in a lookup list fills the field and its name box.
void TfrmRelatorioCTe::PlaceCountryChosen(PlaceGroup& place)
{
    // The code goes in before the name. A change of the country code clears the name box through
    // PlaceCountryChanged, so the reverse order could wipe the name just written.
    place.country->SetText(qryPesqPais->FieldByName("CDPAIS")->AsString());
    place.countryName->SetText(qryPesqPais->FieldByName("NMPAIS")->AsString());
}

void TfrmRelatorioCTe::PlaceStateChosen(PlaceGroup& place)
{
    // Code before name here too, because PlaceStateChanged clears the state's name box along with
    // the municipality.
    place.state->SetText(qryPesqEstado->FieldByName("SGESTADO")->AsString());
    place.stateName->SetText(qryPesqEstado->FieldByName("NMESTADO")->AsString());
}

void TfrmRelatorioCTe::PlaceMunicipalityChosen(PlaceGroup& place)
{
    // The municipality's change handler clears its name box, so the name is again written last.
    place.municipality->SetText(qryPesqMunicipio->FieldByName("CDMUNICIPIO")->AsString());
    place.municipalityName->SetText(qryPesqMunicipio->FieldByName("NMMUNICIPIO")->AsString());
}

// The handlers the form file binds, group by group.
// Where the service begins.
void TfrmRelatorioCTe::medCdPaisIniPrestServChange(TObject*)
{
    PlaceCountryChanged(placeIniPrestServ);
}

void TfrmRelatorioCTe::medSgEstadoIniPrestServChange(TObject*)
{
    PlaceStateChanged(placeIniPrestServ);
}

void TfrmRelatorioCTe::medCdMunicipioIniPrestServChange(TObject*)
{
    // Nothing depends on the municipality, so only its own name box is cleared.
    placeIniPrestServ.municipalityName->Clear();
}

void TfrmRelatorioCTe::medCdPaisIniPrestServExit(TObject*)
{
    Vd_Pais(placeIniPrestServ.country, placeIniPrestServ.countryName, false);
}

void TfrmRelatorioCTe::medSgEstadoIniPrestServExit(TObject*)
{
    Vd_Estado(placeIniPrestServ.country, placeIniPrestServ.state, placeIniPrestServ.stateName, false);
}

void TfrmRelatorioCTe::medCdMunicipioIniPrestServExit(TObject*)
{
    Vd_Municipio(placeIniPrestServ.country, placeIniPrestServ.state, placeIniPrestServ.municipality,
                 placeIniPrestServ.municipalityName, false);
}

void TfrmRelatorioCTe::btnPaisIniPrestServBeforePesq(TObject*, bool&)
{
    // The country list takes no parameters. The unnamed bool is left as the caller set it, here
    // and in the other handlers that open a list.
    Reopen(qryPesqPais);
}

void TfrmRelatorioCTe::btnEstadoIniPrestServBeforePesq(TObject*, bool&)
{
    // The country is read at the moment the list is opened, so the states offered follow the
    // field's current text, even if it has not been validated yet.
    Reopen(qryPesqEstado, {{"P_CDPAIS", placeIniPrestServ.country->Text()}});
}

void TfrmRelatorioCTe::btnMunicipioIniPrestServBeforePesq(TObject*, bool&)
{
    // The list is narrowed by both levels above the municipality, the same pair of keys
    // Vd_Municipio checks with.
    Reopen(qryPesqMunicipio,
           {{"P_CDPAIS", placeIniPrestServ.country->Text()}, {"P_SGESTADO", placeIniPrestServ.state->Text()}});
}

void TfrmRelatorioCTe::btnPaisIniPrestServAfterPesq(TObject*)
{
    PlaceCountryChosen(placeIniPrestServ);
}

void TfrmRelatorioCTe::btnEstadoIniPrestServAfterPesq(TObject*)
{
    // Takes the row from qryPesqEstado, which the handler before the lookup opened for this
    // group's country.
    PlaceStateChosen(placeIniPrestServ);
}

void TfrmRelatorioCTe::btnMunicipioIniPrestServAfterPesq(TObject*)
{
    PlaceMunicipalityChosen(placeIniPrestServ);
}

// Where the service ends.
void TfrmRelatorioCTe::medCdPaisFimPrestServChange(TObject*)
{
    // Clears fields of the end group only; the place where the service begins keeps its values.
    PlaceCountryChanged(placeFimPrestServ);
}

void TfrmRelatorioCTe::medSgEstadoFimPrestServChange(TObject*)
{
    PlaceStateChanged(placeFimPrestServ);
}

void TfrmRelatorioCTe::medCdMunicipioFimPrestServChange(TObject*)
{
    placeFimPrestServ.municipalityName->Clear();
}

void TfrmRelatorioCTe::medCdPaisFimPrestServExit(TObject*)
{
    // Same validator and register query as the start group; only the controls passed in differ.
    Vd_Pais(placeFimPrestServ.country, placeFimPrestServ.countryName, false);
}

void TfrmRelatorioCTe::medSgEstadoFimPrestServExit(TObject*)
{
    Vd_Estado(placeFimPrestServ.country, placeFimPrestServ.state, placeFimPrestServ.stateName, false);
}

void TfrmRelatorioCTe::medCdMunicipioFimPrestServExit(TObject*)
{
    Vd_Municipio(placeFimPrestServ.country, placeFimPrestServ.state, placeFimPrestServ.municipality,
                 placeFimPrestServ.municipalityName, false);
}

void TfrmRelatorioCTe::btnPaisFimPrestServBeforePesq(TObject*, bool&)
{
    Reopen(qryPesqPais);
}

void TfrmRelatorioCTe::btnEstadoFimPrestServBeforePesq(TObject*, bool&)
{
    // qryPesqEstado serves both groups, so it is reopened with this group's country; otherwise it
    // could still hold the states listed for the start of the service.
    Reopen(qryPesqEstado, {{"P_CDPAIS", placeFimPrestServ.country->Text()}});
}

void TfrmRelatorioCTe::btnMunicipioFimPrestServBeforePesq(TObject*, bool&)
{
    // Both keys must come from the end group: mixing in a start field would list municipalities of
    // the wrong state.
    Reopen(qryPesqMunicipio,
           {{"P_CDPAIS", placeFimPrestServ.country->Text()}, {"P_SGESTADO", placeFimPrestServ.state->Text()}});
}

void TfrmRelatorioCTe::btnPaisFimPrestServAfterPesq(TObject*)
{
    PlaceCountryChosen(placeFimPrestServ);
}

void TfrmRelatorioCTe::btnEstadoFimPrestServAfterPesq(TObject*)
{
    PlaceStateChosen(placeFimPrestServ);
}

void TfrmRelatorioCTe::btnMunicipioFimPrestServAfterPesq(TObject*)
{
    // The chosen row comes from a query shared with the start group, so the group passed here must
    // be the one whose handler opened the list.
    PlaceMunicipalityChosen(placeFimPrestServ);
}
