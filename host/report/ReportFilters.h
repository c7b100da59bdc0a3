#pragma once
// The filters of a run as the report's header lists them: "Empresa: 01", "Situações:
// Aceito, Transmitido". The 27 parameters of the CT-e report screen have labels of their
// own and their coded values (party kinds, "T" for every operation type, the status
// string) are spelled out; any other parameter is listed by its name, its value as given.

#include "report/ReportEngine.h"

#include <QString>
#include <vector>

struct ReportFilterText {
    QString label;
    QString value;
};

std::vector<ReportFilterText> DescribeFilters(const std::vector<ReportParameter>& parameters);

// A party's registration number as the header shows it: in the display mask of its type
// (data/PartyNumber.h), the alphanumeric CNPJ included, and marked when it is of type "F" or
// "J" and not a valid CPF or CNPJ: "12.ABC.345/01DE-99 (dígito verificador não confere)".
QString PartyNumberText(const QString& type, const QString& number);
QString FilterLabel(const std::string& name);
