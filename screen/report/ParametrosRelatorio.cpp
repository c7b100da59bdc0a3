// The report step: every filter checked again in a fixed order, then the filters written,
// as texts, into the parameters that the report's query declares. All checks come before
// any write, so a run either writes nothing or every declared parameter.

#include "Cli_kwz36000.h"
#include "inhouse/Consiste.h"
#include "report/ReportFileName.h"

#include <QDate>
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

using ParameterValues = std::vector<std::pair<std::string, AnsiString>>;

// A value written into the query's list, blanks trimmed; empty when the query has no such
// parameter.
QString Written(const ParameterValues& written, const std::string& name)
{
    for (const auto& [n, value] : written)
        if (n == name)
            return value.ToQString().trimmed();
    return {};
}

QString FileNameDay(const QString& text)
{
    const QDate day = QDate::fromString(text, QStringLiteral("dd/MM/yyyy"));
    return day.isValid() ? day.toString(QStringLiteral("yyyy-MM-dd")) : ReportFileNamePart(text);
}

// What a saved report is named by after its code: the company and the issue period that the
// query was given ("empresa-01", "2026-12-01_a_2026-12-18"), so that the files of different
// companies and months stand apart in a folder.
QStringList FileNameParts(const ParameterValues& written)
{
    QStringList parts;
    if (const QString company = Written(written, "P_CDEMPRESA"); !company.isEmpty())
        parts << QStringLiteral("empresa-") + ReportFileNamePart(company);
    const QString from = Written(written, "P_DTEMISSAOINI");
    const QString to = Written(written, "P_DTEMISSAOFIM");
    if (!from.isEmpty() && !to.isEmpty())
        parts << FileNameDay(from) + QStringLiteral("_a_") + FileNameDay(to);
    else if (!from.isEmpty() || !to.isEmpty())
        parts << FileNameDay(from.isEmpty() ? to : from);
    return parts;
}
}  // namespace

void TfrmRelatorioCTe::rpddPadraoBeforeGetQueryParams(TParams* params, bool&)
{
    // The step checks every field itself, in its order: the focus it moves to a field at fault
    // runs no exit check of the field it leaves, which would show a second message, put the
    // focus elsewhere or put a party's display mask on.
    const ExitChecksOff checkedHere(*this);
    depEmissaoIni->CheckValidDate();
    depEmissaoFim->CheckValidDate();

    Vd_Empresa(true);
    Vd_InscrEstad(true);

    for (PartyRole* role : partyRoles) {
        const int kind = role->kind->ItemIndex();
        if (kind == 0)
            role->customer.validate(false);
        else if (kind == 1)
            role->supplier.validate(false);
    }

    for (PlaceGroup* place : placeGroups) {
        Vd_Pais(place->country, place->countryName, false);
        Vd_Estado(place->country, place->state, place->stateName, false);
        Vd_Municipio(place->country, place->state, place->municipality, place->municipalityName, false);
    }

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
            statuses += AnsiString::FromBytes(letter);
    statuses += "_";

    ParameterValues values = {
        {"P_CDEMPRESA", medCdEmpresa->Text()},     {"P_CDINSCESTA", medInscrEstad->Text()},
        {"P_DTEMISSAOINI", depEmissaoIni->Text()}, {"P_DTEMISSAOFIM", depEmissaoFim->Text()},
        {"P_CDTIPOOPER", operationType},           {"P_IDSTATUSCTE", statuses},
    };
    for (const PartyRole* role : partyRoles) {
        const std::string stem = role->reportStem;
        values.emplace_back("P_IDCAD" + stem, KindText(*role));
        values.emplace_back("P_CD" + stem + "CLI", PartyCode(*role, 0, role->customer));
        values.emplace_back("P_CD" + stem + "FOR", PartyCode(*role, 1, role->supplier));
    }
    for (const PlaceGroup* place : placeGroups) {
        const std::string stem = place->reportStem;
        values.emplace_back("P_CDPAIS" + stem + "SERV", place->country->Text());
        values.emplace_back("P_SGESTADO" + stem + "SERV", place->state->Text());
        values.emplace_back("P_CDMUNIC" + stem + "SERV", place->municipality->Text());
    }
    ParameterValues written;
    for (const auto& [name, value] : values)
        if (ExistParam(params, name)) {
            params->ParamByName(name)->SetAsVariant(value);
            written.emplace_back(name, value);
        }
    rpddPadrao->FileNameParts = FileNameParts(written);
}
