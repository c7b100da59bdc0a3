#include "report/ReportFilters.h"

#include "data/PartyNumber.h"

#include <map>

namespace {
enum class Form { Plain, PartyKind, OperationTypes, Statuses };

struct Known {
    const char* label;
    Form form;
};

const std::map<QString, Known>& KnownParameters()
{
    static const std::map<QString, Known> table = {
        {"P_CDEMPRESA", {"Empresa", Form::Plain}},
        {"P_CDINSCESTA", {"Inscrição estadual", Form::Plain}},
        {"P_IDCADREMETENTE", {"Remetente", Form::PartyKind}},
        {"P_CDREMETENTECLI", {"Remetente (cliente)", Form::Plain}},
        {"P_CDREMETENTEFOR", {"Remetente (fornecedor)", Form::Plain}},
        {"P_IDCADEXPEDIDOR", {"Expedidor", Form::PartyKind}},
        {"P_CDEXPEDIDORCLI", {"Expedidor (cliente)", Form::Plain}},
        {"P_CDEXPEDIDORFOR", {"Expedidor (fornecedor)", Form::Plain}},
        {"P_IDCADRECEBEDOR", {"Recebedor", Form::PartyKind}},
        {"P_CDRECEBEDORCLI", {"Recebedor (cliente)", Form::Plain}},
        {"P_CDRECEBEDORFOR", {"Recebedor (fornecedor)", Form::Plain}},
        {"P_IDCADDESTINATA", {"Destinatário", Form::PartyKind}},
        {"P_CDDESTINATACLI", {"Destinatário (cliente)", Form::Plain}},
        {"P_CDDESTINATAFOR", {"Destinatário (fornecedor)", Form::Plain}},
        {"P_IDCADTOMADOR", {"Tomador", Form::PartyKind}},
        {"P_CDTOMADORCLI", {"Tomador (cliente)", Form::Plain}},
        {"P_CDTOMADORFOR", {"Tomador (fornecedor)", Form::Plain}},
        {"P_CDPAISINISERV", {"País de início", Form::Plain}},
        {"P_SGESTADOINISERV", {"Estado de início", Form::Plain}},
        {"P_CDMUNICINISERV", {"Município de início", Form::Plain}},
        {"P_CDPAISFIMSERV", {"País de término", Form::Plain}},
        {"P_SGESTADOFIMSERV", {"Estado de término", Form::Plain}},
        {"P_CDMUNICFIMSERV", {"Município de término", Form::Plain}},
        {"P_DTEMISSAOINI", {"Emissão de", Form::Plain}},
        {"P_DTEMISSAOFIM", {"Emissão até", Form::Plain}},
        {"P_CDTIPOOPER", {"Tipos de operação", Form::OperationTypes}},
        {"P_IDSTATUSCTE", {"Situações", Form::Statuses}},
    };
    return table;
}

const Known* Find(const std::string& name)
{
    const auto& table = KnownParameters();
    const auto it = table.find(QString::fromStdString(name).toUpper());
    return it == table.end() ? nullptr : &it->second;
}

QString StatusNames(const QString& code)
{
    static const std::map<QChar, QString> names = {
        {'A', "Aceito"},   {'C', "Cancelado"}, {'D', "Denegado"},
        {'P', "Pendente"}, {'R', "Rejeitado"}, {'T', "Transmitido"},
    };
    QStringList out;
    for (const QString& letter : code.split('_', Qt::SkipEmptyParts)) {
        const auto it = letter.size() == 1 ? names.find(letter[0]) : names.end();
        out << (it != names.end() ? it->second : letter);
    }
    return out.join(QStringLiteral(", "));
}

QString ValueText(Form form, const QString& value)
{
    switch (form) {
    case Form::PartyKind:
        if (value == "0")
            return QStringLiteral("Cliente");
        if (value == "1")
            return QStringLiteral("Fornecedor");
        if (value == "2")
            return QStringLiteral("Todos");
        return value;
    case Form::OperationTypes:
        return value == "T" ? QStringLiteral("Todos") : value.split(',').join(QStringLiteral(", "));
    case Form::Statuses: return StatusNames(value);
    case Form::Plain: break;
    }
    return value;
}
}  // namespace

QString PartyNumberText(const QString& type, const QString& number)
{
    if (number.trimmed().isEmpty())
        return {};
    // The free mask of the other types pads with blanks.
    const QString shown = PartyNumber::Formatted(type, number).trimmed();
    if (!PartyNumber::CheckDigitsWrong(type, number))
        return shown;
    return shown + QStringLiteral(" (") + QString::fromUtf8(PartyNumber::kWrongCheckDigits) + u')';
}

QString FilterLabel(const std::string& name)
{
    const Known* known = Find(name);
    return known ? QString::fromUtf8(known->label) : QString::fromStdString(name);
}

std::vector<ReportFilterText> DescribeFilters(const std::vector<ReportParameter>& parameters)
{
    std::vector<ReportFilterText> out;
    for (const ReportParameter& p : parameters) {
        const Known* known = Find(p.name);
        QString value;
        if (!p.value)
            value = QStringLiteral("(nulo)");
        else if (p.value->isEmpty())
            // Every filter of the CT-e screen left empty means "any".
            value = known ? QStringLiteral("(todos)") : QStringLiteral("(vazio)");
        else
            value = ValueText(known ? known->form : Form::Plain, *p.value);
        out.push_back({FilterLabel(p.name), value});
    }
    return out;
}
