#pragma once
// The filters of a run as the report's header lists them: "Empresa: 01 - Exemplo",
// "Situações: Aceito, Transmitido". Only the filters in force are listed: of the 27
// parameters of the CT-e report screen, a blank value, every operation type ("T"), every
// status, and a party on "Todos" (with whatever codes were chosen for it before) restrict
// nothing and are left out. Codes get the names the registers give them, and a party its
// registration number in its mask; the issue dates show as one period. Any other parameter
// is listed by its name, its value as given.

#include "report/ReportEngine.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

// The names behind the codes of the filters; nothing for a code not found.
class TDtmDBGeral;

class FilterLookup {
public:
    virtual ~FilterLookup() = default;
    struct Party {
        QString type;  // legal-entity type, "F" or "J"
        QString number;
        QString name;
    };
    virtual std::optional<QString> CompanyName(const QString& code) = 0;
    virtual std::optional<Party> FindParty(bool supplier, const QString& code) = 0;
    virtual std::optional<QString> CountryName(const QString& country) = 0;
    virtual std::optional<QString> StateName(const QString& country, const QString& state) = 0;
    virtual std::optional<QString> MunicipalityName(const QString& country, const QString& state,
                                                    const QString& code) = 0;
};

// The registers read on the report's read-only connection; a failed read is a missing name.
// The names read on the report connection of `module` (none: no name is found).
std::unique_ptr<FilterLookup> DatabaseFilterLookup(TDtmDBGeral* module);

// Without a lookup the codes are listed alone.
std::vector<ReportFilterText> DescribeFilters(const std::vector<ReportParameter>& parameters,
                                              FilterLookup* lookup = nullptr);

// A party's registration number as the header shows it: in the display mask of its type
// (data/PartyNumber.h), the alphanumeric CNPJ included, and marked when it is of type "F" or
// "J" and not a valid CPF or CNPJ: "12.ABC.345/01DE-99 (dígito verificador não confere)".
QString PartyNumberText(const QString& type, const QString& number);
QString FilterLabel(const std::string& name);
