// The header's parties read from the registers: alphanumeric CNPJs found by their code and
// shown in their mask, numbers with wrong check digits marked.

#include "ReportTestDb.h"
#include "report/ReportFilters.h"

#include <gtest/gtest.h>

namespace {

TEST(ReportHeaderParties, RegistersGiveMaskedAndMarkedNumbers)
{
    // The schema goes first in the list because the inserts need its tables. Both registers get a
    // row under the same code, so a lookup in the wrong one would show the other party's name.
    QStringList statements = ProjectSqlFile(QStringLiteral("db/schema-sqlite.sql"));
    statements << "INSERT INTO CLIENTE VALUES ('000000000000000000003', 'J', '12ABC34501DE35', "
                  "'Alfa Numérica Transportes Ltda', 'Alfa')"
               << "INSERT INTO FORNECEDOR VALUES ('000000000000000000003', 'J', 'A1B2C3D4E5F669', "
                  "'Oficina Dígito Errado Ltda', 'Oficina')";
    ReportTestDatabase db(statements);
    // The P_IDCAD value goes with the register: 0 with a code from CLIENTE, 1 with a code from
    // FORNECEDOR.
    const std::vector<ReportParameter> params = {
        {"P_IDCADREMETENTE", QStringLiteral("0")},
        {"P_CDREMETENTECLI", QStringLiteral("000000000000000000003")},
        {"P_IDCADTOMADOR", QStringLiteral("1")},
        {"P_CDTOMADORFOR", QStringLiteral("000000000000000000003")},
    };

    std::vector<std::string> shown;
    for (const ReportFilterText& f : DescribeFilters(params, DatabaseFilterLookup(&db.Module()).get()))
        shown.push_back((f.label + ": " + f.value).toStdString());

    // 12ABC34501DE35 is shown as 12.ABC.345/01DE-35. A number that fails its check digits still
    // gets the mask, with the mark between it and the name.
    EXPECT_EQ(shown, (std::vector<std::string>{
                         "Remetente: 12.ABC.345/01DE-35 - Alfa Numérica Transportes Ltda (cliente)",
                         "Tomador: A1.B2C.3D4/E5F6-69 (dígito verificador não confere) - Oficina Dígito Errado "
                         "Ltda (fornecedor)",
                     }));
}

}  // namespace
