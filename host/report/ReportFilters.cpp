/*
 * Turns the parameters a report ran with into label and value lines. DescribeFilters walks them in
 * order, looks each up in a table of known names, and consults the other parameters where one line
 * speaks for several, as with a party's kind and code, a date range or a place. Codes get their
 * names through a FilterLookup, which may be null; the database one runs a SELECT per name and
 * answers nothing on failure, so that the code is shown alone. Known filters left blank or set to
 * all are left out, while unknown parameters are always listed.
 */
#include "report/ReportFilters.h"
#include "data/DataModule.h"
#include "data/Reader.h"


#include "data/PartyNumber.h"

#include <map>

namespace {
enum class Form { Plain, PartyKind, OperationTypes, Statuses };

struct Known {
    const char* label;
    Form form;
};

// Keys are in upper case because Find raises the name before looking it up. A new role or place
// also needs its stem in kRoleStems or kPlaceStems; without it the parameter falls to the last
// branch of DescribeFilters and shows no name beside its code.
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

// The pointer leads into the static table, which is not changed after it is built, so it stays
// valid; null means an unknown name.
const Known* Find(const std::string& name)
{
    const auto& table = KnownParameters();
    const auto it = table.find(QString::fromStdString(name).toUpper());
    return it == table.end() ? nullptr : &it->second;
}

// Splits a code such as "_A_C_" at the underscores, skipping empty pieces, and gives "Aceito,
// Cancelado". A piece longer than one letter, or not in the table, is shown as it came.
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
        // A comma list is only spaced out: "1,3" reads "1, 3".
        return value == "T" ? QStringLiteral("Todos") : value.split(',').join(QStringLiteral(", "));
    case Form::Statuses: return StatusNames(value);
    case Form::Plain: break;
    }
    return value;
}
}  // namespace

// A blank number gives the empty text, which PartyText takes as the sign to show the code instead.
// A number whose check digits are wrong is still shown, with the warning in brackets after it.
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

namespace {
const char* const kRoleStems[] = {"REMETENTE", "EXPEDIDOR", "RECEBEDOR", "DESTINATA", "TOMADOR"};
const char* const kPlaceStems[] = {"INI", "FIM"};

// Tells three cases apart: nullopt when no parameter has the name, an empty text when it is there
// but null or blank, else the trimmed value. DescribeFilters relies on the first to know whether a
// role's kind was given at all. Case is ignored, and the first of several matches wins.
std::optional<QString> ValueOf(const std::vector<ReportParameter>& parameters, const QString& name)
{
    for (const ReportParameter& p : parameters)
        if (QString::fromStdString(p.name).compare(name, Qt::CaseInsensitive) == 0)
            return p.value ? std::optional(p.value->trimmed()) : std::optional(QString());
    return std::nullopt;
}

// Code "1" with the name "Matriz" gives "1 - Matriz"; without a name, or with a blank one, the
// code stands alone.
QString CodeAndName(const QString& code, const std::optional<QString>& name)
{
    return name && !name->trimmed().isEmpty() ? code + QStringLiteral(" - ") + name->trimmed() : code;
}

// A party that is found is shown by its number, else by its code, followed by its name. One not
// found, or a null lookup, leaves the code and the kind: "15 (cliente)".
QString PartyText(FilterLookup* lookup, bool supplier, const QString& code)
{
    const QString kind = supplier ? QStringLiteral("fornecedor") : QStringLiteral("cliente");
    const std::optional<FilterLookup::Party> party = lookup ? lookup->FindParty(supplier, code) : std::nullopt;
    if (!party)
        return QStringLiteral("%1 (%2)").arg(code, kind);
    const QString number = PartyNumberText(party->type, party->number);
    // Both places are filled in one arg call, so a "%2" inside a name is not taken for a
    // placeholder.
    return QStringLiteral("%1 (%2)").arg(CodeAndName(number.isEmpty() ? code : number, party->name), kind);
}

// The full selection has six letters, each set between underscores: "_A_C_D_P_R_T_" gives six
// names and holds seven underscores, so it passes. "_A_C_" gives two names and three underscores,
// so its statuses are listed.
bool AllStatuses(const QString& code)
{
    return StatusNames(code).split(QStringLiteral(", ")).size() >= 6 && code.count('_') >= 7;
}
}  // namespace

// Lines keep the order of the parameters, though a line may draw on others from anywhere in the
// list.
std::vector<ReportFilterText> DescribeFilters(const std::vector<ReportParameter>& parameters, FilterLookup* lookup)
{
    auto value = [&](const QString& name) { return ValueOf(parameters, name); };
    std::vector<ReportFilterText> out;
    for (const ReportParameter& p : parameters) {
        const QString name = QString::fromStdString(p.name).toUpper();
        const Known* known = Find(p.name);
        // An unknown parameter is neither interpreted nor trimmed, and null and empty each get a
        // line with a text of their own.
        if (!known) {
            out.push_back({FilterLabel(p.name), !p.value             ? QStringLiteral("(nulo)")
                                                : p.value->isEmpty() ? QStringLiteral("(vazio)")
                                                                     : *p.value});
            continue;
        }
        const QString v = p.value ? p.value->trimmed() : QString();
        const QString label = FilterLabel(p.name);
        // Set as soon as the name belongs to a role, even when no line results, so that the
        // general branches below do not add one.
        bool handled = false;
        for (const char* stem : kRoleStems) {
            const QString kindName = QStringLiteral("P_IDCAD") + QLatin1String(stem);
            const QString customer = QStringLiteral("P_CD") + QLatin1String(stem) + QStringLiteral("CLI");
            const QString supplier = QStringLiteral("P_CD") + QLatin1String(stem) + QStringLiteral("FOR");
            if (name == kindName) {
                handled = true;
                // "Todos" (2) restricts nothing, whatever codes the fields held before.
                if (v != "0" && v != "1")
                    break;
                // The kind picks which of the two codes counts: with "1" the supplier's code is
                // read and the customer's is ignored, with "0" the reverse. A missing or blank
                // code means any party of that kind.
                const bool isSupplier = v == "1";
                const QString code = value(isSupplier ? supplier : customer).value_or(QString());
                out.push_back({label, code.isEmpty() ? (isSupplier ? QStringLiteral("qualquer fornecedor")
                                                                   : QStringLiteral("qualquer cliente"))
                                                     : PartyText(lookup, isSupplier, code)});
            } else if (name == customer || name == supplier) {
                // Presence alone counts here: a kind that is given but null silences the code's
                // line too.
                handled = true;
                // With its role's kind given, the kind's line says it all.
                if (!value(kindName) && !v.isEmpty())
                    out.push_back({label, PartyText(lookup, name == supplier, v)});
            }
            if (handled)
                break;
        }
        // A known filter left blank gets no line, unlike an unknown one.
        if (handled || v.isEmpty())
            continue;
        if (name == "P_CDEMPRESA") {
            out.push_back({label, CodeAndName(v, lookup ? lookup->CompanyName(v) : std::nullopt)});
        } else if (name == "P_DTEMISSAOINI" || name == "P_DTEMISSAOFIM") {
            const QString from = value(QStringLiteral("P_DTEMISSAOINI")).value_or(QString());
            const QString to = value(QStringLiteral("P_DTEMISSAOFIM")).value_or(QString());
            // With both ends set, the start's turn writes the whole range and the end's turn
            // writes nothing; with one end only, its own label says which it is.
            if (!from.isEmpty() && !to.isEmpty()) {
                if (name == "P_DTEMISSAOINI")
                    out.push_back({QStringLiteral("Emissão"), QStringLiteral("%1 a %2").arg(from, to)});
            } else {
                out.push_back({label, v});
            }
        } else if (name == "P_CDTIPOOPER") {
            if (v != "T")
                out.push_back({label, ValueText(known->form, v)});
        } else if (name == "P_IDSTATUSCTE") {
            if (!AllStatuses(v))
                out.push_back({label, ValueText(known->form, v)});
        } else {
            bool place = false;
            // Country and state must come from the same stem as the parameter: P_CDMUNICINISERV is
            // looked up within P_CDPAISINISERV and P_SGESTADOINISERV, not within the FIM pair. One
            // that is missing reaches the lookup as an empty code.
            for (const char* stem : kPlaceStems) {
                const QString country = value(QStringLiteral("P_CDPAIS%1SERV").arg(QLatin1String(stem))).value_or("");
                const QString state = value(QStringLiteral("P_SGESTADO%1SERV").arg(QLatin1String(stem))).value_or("");
                if (name == QStringLiteral("P_CDPAIS%1SERV").arg(QLatin1String(stem))) {
                    out.push_back({label, CodeAndName(v, lookup ? lookup->CountryName(v) : std::nullopt)});
                    place = true;
                } else if (name == QStringLiteral("P_SGESTADO%1SERV").arg(QLatin1String(stem))) {
                    out.push_back({label, CodeAndName(v, lookup ? lookup->StateName(country, v) : std::nullopt)});
                    place = true;
                } else if (name == QStringLiteral("P_CDMUNIC%1SERV").arg(QLatin1String(stem))) {
                    out.push_back(
                        {label, CodeAndName(v, lookup ? lookup->MunicipalityName(country, state, v) : std::nullopt)});
                    place = true;
                }
            }
            // Of the table as it stands, only P_CDINSCESTA gets here without being a place.
            if (!place)
                out.push_back({label, ValueText(known->form, v)});
        }
    }
    return out;
}

namespace {
// Does not own the module, which must outlive the lookup. Nothing is cached: each call runs its
// statement again.
class DatabaseLookup final : public FilterLookup {
public:
    explicit DatabaseLookup(TDtmDBGeral* module) : module_(module) {}
    std::optional<QString> CompanyName(const QString& code) override
    {
        const auto row = One(QStringLiteral("SELECT NMEMPRESA FROM EMPRESA WHERE CDEMPRESA = ?"), {code});
        return row ? std::optional((*row)[0]) : std::nullopt;
    }
    std::optional<Party> FindParty(bool supplier, const QString& code) override
    {
        const auto row =
            One(supplier ? QStringLiteral("SELECT IDTPIJURFORN, NRINSJURFORN, NMRAZSOCFORN FROM FORNECEDOR "
                                          "WHERE CDFORNECED = ?")
                         : QStringLiteral("SELECT IDTPIJURCLIE, NRINSJURCLIE, NMRAZSOCCLIE FROM CLIENTE "
                                          "WHERE CDCLIENTE = ?"),
                {code});
        if (!row)
            return std::nullopt;
        // Both statements select type, number and name in the same order, which is the order Party
        // is filled in.
        return Party{(*row)[0], (*row)[1], (*row)[2]};
    }
    std::optional<QString> CountryName(const QString& country) override
    {
        const auto row = One(QStringLiteral("SELECT NMPAIS FROM PAIS WHERE CDPAIS = ?"), {country});
        return row ? std::optional((*row)[0]) : std::nullopt;
    }
    std::optional<QString> StateName(const QString& country, const QString& state) override
    {
        const auto row =
            One(QStringLiteral("SELECT NMESTADO FROM ESTADO WHERE CDPAIS = ? AND SGESTADO = ?"), {country, state});
        return row ? std::optional((*row)[0]) : std::nullopt;
    }
    std::optional<QString> MunicipalityName(const QString& country, const QString& state, const QString& code) override
    {
        const auto row = One(QStringLiteral("SELECT NMMUNICIPIO FROM MUNICIPIO WHERE CDPAIS = ? AND SGESTADO = ? "
                                            "AND CDMUNICIPIO = ?"),
                             {country, state, code});
        return row ? std::optional((*row)[0]) : std::nullopt;
    }

private:
    // The first row of a name's statement, as texts; nothing when there is none or the read
    // fails (a header without the name is still a report).
    std::optional<QStringList> One(const QString& sql, const QStringList& values) const
    {
        if (!module_)
            return std::nullopt;
        try {
            const Reader reader(module_->ReportDatabase(), module_);
            ReadStatement read;
            read.sql = sql;
            // Values are bound to the question marks in list order, so each caller passes them as
            // its WHERE clause names them.
            for (const QString& v : values)
                read.values.emplace_back(v);
            read.purpose = ReadPurpose::Check;
            std::unique_ptr<RowReading> reading = reader.Open(read);
            if (!reading->Next())
                return std::nullopt;
            QStringList row;
            for (int i = 0; i < reading->Columns(); ++i)
                row << reading->Value(i).toString();
            return row;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    TDtmDBGeral* module_;
};
}  // namespace

// A null module is accepted: every lookup then finds nothing and the codes are shown alone.
std::unique_ptr<FilterLookup> DatabaseFilterLookup(TDtmDBGeral* module)
{
    return std::make_unique<DatabaseLookup>(module);
}
