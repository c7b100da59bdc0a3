/*
 * Parses the client's arguments and prints its help from one constant table, in which a row gives
 * an option's id, group, spellings, help and value placeholder. CheckCommandLine walks the
 * arguments and looks each option up by name, stopping at the first one it must refuse. HasOption
 * later answers whether one option was given, with the same rules for dashes and '='. HelpText
 * formats the same rows into two columns, so an option added to the table is recognised and
 * documented at once. Nothing here keeps state between calls.
 */
#include "CommandLine.h"
#include "Settings.h"
#include "Password.h"

#include <QStringView>

#include <iterator>

namespace {

// Row position is the OptionId value, so a new option goes at the same place in both the enum and
// this table. An absent value or short name is an empty string, never null, because the code tests
// it by reading its first character. Help and value texts hold accented letters and are decoded as
// UTF-8; names are plain ASCII.
constexpr OptionRow kOptionRows[] = {
    {Help, OptionGroup::User, "help", "Mostra esta ajuda e termina.", "", "h"},
    {HelpAll, OptionGroup::User, "help-all", "Mostra também as opções de teste e de medição e as do Qt, e termina.",
     ""},
    {Version, OptionGroup::User, "version", "Mostra a versão e termina.", "", "v"},
    {SelfCheck, OptionGroup::User, "check",
     "Verifica, sem janela, a instalação e a configuração (arquivos lidos, base de dados, conexão, servidor de "
     "e-mail da seção [mail], quando houver, definições de relatório, módulos), uma linha por item, e termina: 0 quando tudo está ok, 1 quando não.",
     ""},
    {Database, OptionGroup::User, "database",
     "Base de dados: arquivo SQLite ou URL (firebird://usuario@host:porta/caminho, "
     "postgresql://usuario@host:porta/base). Sem ela nem [database] url no arquivo de configuração, a janela "
     "abre a base de demonstração, e o diz; --run-report termina com erro.",
     "arquivo-ou-url"},
    {Demo, OptionGroup::User, "demo",
     "Usa a base de demonstração, criada na primeira vez em ~/.local/share/kwz-client.", ""},
    {SettingsFile, OptionGroup::User, "settings",
     "Arquivo de configuração, lido sozinho (padrão: ~/.config/kwz-client/kwz-client.ini sobre "
     "/etc/xdg/kwz-client/kwz-client.ini).",
     "arquivo"},
    {Branch, OptionGroup::User, "branch", "Filial corrente (padrão 01).", "codigo"},
    {ProcessingDate, OptionGroup::User, "processing-date", "Data de processamento, AAAA-MM-DD (padrão: hoje).",
     "data"},
    {Reports, OptionGroup::User, "reports",
     "Pasta das definições de relatório, no lugar das instaladas e das do usuário "
     "(~/.local/share/kwz-client/reports).",
     "pasta"},
    {Open, OptionGroup::User, "open", "Abre a tela deste código ao iniciar (KWZ36000).", "codigo"},
    {RunReport, OptionGroup::User, "run-report",
     "Gera o relatório deste código sem janela (KWZ360) e termina; pede --filters e um de --pdf, --csv, --xlsx.",
     "codigo"},
    {Filters, OptionGroup::User, "filters",
     "Conjunto de filtros para --run-report: o nome de um conjunto salvo ou um arquivo .ini.", "conjunto-ou-arquivo"},
    {Definition, OptionGroup::User, "definition", "Título da definição de relatório (padrão: a primeira).", "titulo"},
    {Pdf, OptionGroup::User, "pdf", "Grava o relatório neste arquivo PDF.", "arquivo"},
    {Pdfa, OptionGroup::User, "pdfa",
     "Com --pdf: grava em PDF/A-1b, para arquivamento (título, código do relatório e filtros nos metadados; "
     "fontes embutidas).",
     ""},
    {Csv, OptionGroup::User, "csv", "Grava o relatório neste arquivo CSV.", "arquivo"},
    {Xlsx, OptionGroup::User, "xlsx", "Grava o relatório nesta planilha XLSX.", "arquivo"},
    {Each, OptionGroup::User, "each",
     "Com --run-report: um arquivo para cada empresa e inscrição estadual com documentos no período do conjunto "
     "(da empresa do conjunto, se ele a tiver); o arquivo de --pdf, --csv ou --xlsx é um padrão com {empresa}, "
     "{inscricao} e {periodo}, ou uma pasta. Uma linha por arquivo; quem falha é informado e os outros seguem.",
     "estabelecimento"},
    {MailTo, OptionGroup::User, "mail-to",
     "Com --run-report: envia o arquivo gravado por e-mail a estes endereços, separados por vírgula, pelo "
     "servidor da seção [mail] do arquivo de configuração; o arquivo fica gravado mesmo se o envio falhar.",
     "enderecos"},
    {MailSubject, OptionGroup::User, "mail-subject",
     "Assunto do e-mail de --mail-to (padrão: o relatório, a empresa e o período).", "texto"},
    {Scenario, OptionGroup::Test, "scenario", "Executa o arquivo de cenário e termina.", "arquivo"},
    {StepTimes, OptionGroup::Test, "step-times",
     "Com --scenario: grava a duração de cada parte (mark) do cenário e de cada execução neste arquivo "
     "(- para a saída padrão).",
     "arquivo"},
    {RepeatFor, OptionGroup::Test, "repeat-for",
     "Com --scenario: executa o cenário de novo até passarem estes segundos.", "segundos"},
    {PauseMs, OptionGroup::Test, "pause-ms",
     "Com --scenario: espera estes milissegundos antes de cada parte (mark), como um usuário entre uma tarefa e "
     "outra.",
     "ms"},
    {Package, OptionGroup::Test, "package", "Módulo de pacote a carregar no lugar de kwz36000.so.", "arquivo"},
    {MakeDb, OptionGroup::Test, "make-db", "Cria uma base SQLite a partir dos arquivos --sql e termina.", "arquivo"},
    {Sql, OptionGroup::Test, "sql", "Arquivo SQL para --make-db (repetível).", "arquivo"},
    // Qt's own options, which the Qt application takes from the command line.
    {QtPlatform, OptionGroup::Qt, "platform", "Plataforma do Qt (xcb, wayland, offscreen...).", "nome"},
    {QtDisplay, OptionGroup::Qt, "display", "Tela X11 a usar (padrão: a variável DISPLAY).", "tela"},
    {QtStyle, OptionGroup::Qt, "style", "Estilo dos controles do Qt (Fusion...).", "estilo"},
};
// The array takes its size from its rows, so an enum value added without its row stops the build
// here.
static_assert(std::size(kOptionRows) == OptionCount);
// OptionOf and HasOption index the table directly by id. Two swapped rows would compile without
// this check and make each id return the other's option.
static_assert(
    [] {
        for (std::size_t i = 0; i < std::size(kOptionRows); ++i)
            if (kOptionRows[i].id != OptionId(i))
                return false;
        return true;
    }(),
    "the rows stand in the order of OptionId");

// Matches the whole name, case included, with dashes and any "=value" already removed; an
// abbreviation such as "vers" gives null. The short name is compared only when the row has one:
// "---" leaves an empty name, which would otherwise match the first row without a short name.
const OptionRow* FindOption(QStringView name)
{
    for (const OptionRow& row : kOptionRows)
        if (name == QLatin1String(row.name) || (*row.shortName && name == QLatin1String(row.shortName)))
            return &row;
    return nullptr;
}

QString Dashed(const OptionRow& row)
{
    return QStringLiteral("--") + QLatin1String(row.name);
}

// "--database <arquivo-ou-url>", "-h, --help"
QString Synopsis(const OptionRow& row)
{
    QString text;
    if (*row.shortName)
        text = QStringLiteral("-%1, ").arg(QLatin1String(row.shortName));
    text += Dashed(row);
    if (*row.value)
        text += QStringLiteral(" <%1>").arg(QString::fromUtf8(row.value));
    return text;
}

// The help of an option broken into lines of at most `width` characters.
QStringList Wrapped(const QString& text, int width)
{
    QStringList lines;
    QString line;
    for (const QString& word : text.split(' ', Qt::SkipEmptyParts)) {
        // The 1 is the space before the word. With a width of 47 and 40 characters on the line, a
        // word of 6 still fits (47) and one of 7 starts a new line (48).
        if (!line.isEmpty() && line.size() + 1 + word.size() > width) {
            lines.append(line);
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    if (!line.isEmpty())
        lines.append(line);
    return lines;
}

void AppendGroup(QString& out, const QString& heading, OptionGroup group)
{
    // The help starts at column 32 and the whole line stays within 79, which leaves 47 characters
    // for the text.
    constexpr int kColumn = 32;
    constexpr int kWidth = 79;
    out += QStringLiteral("\n%1\n").arg(heading);
    for (const OptionRow& row : kOptionRows) {
        if (row.group != group)
            continue;
        QString head = QStringLiteral("  ") + Synopsis(row);
        const QStringList lines = Wrapped(QString::fromUtf8(row.help), kWidth - kColumn);
        // At least two blanks must separate the synopsis from its help, so a head of more than 30
        // characters takes a line of its own. "  --filters <conjunto-ou-arquivo>" has 33 and does;
        // "  --database <arquivo-ou-url>" has 29 and shares its line.
        if (head.size() + 2 > kColumn) {
            out += head + '\n';
            head.clear();
        }
        for (const QString& line : lines) {
            // An empty head still pads to 32 blanks, which indents the continuation lines under
            // the first one.
            out += head.leftJustified(kColumn) + line + '\n';
            head.clear();
        }
    }
}

CommandLineCheck Refuse(const QString& message)
{
    return {CommandLineCheck::Refused, message};
}

// Ends the refusals that concern the option table. A password refusal goes out with the message of
// its SettingsError alone.
const QString kSeeHelp = QStringLiteral(" (as opções estão em kwz-client --help)");

}  // namespace

// `id` must be a real option, below OptionCount, as there is no range check. The reference stays
// valid for the whole run.
const OptionRow& OptionOf(OptionId id)
{
    return kOptionRows[id];
}

CommandLineCheck CheckCommandLine(const QStringList& arguments)
{
    // Done before the table is consulted, so an argument refused here never reaches the messages
    // below, which quote what was typed.
    try {
        RefusePasswordArguments(arguments);
    } catch (const SettingsError& e) {
        return Refuse(e.Message());
    }
    CommandLineCheck::Outcome outcome = CommandLineCheck::Run;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // Ends the options. The client takes no positional arguments, so whatever follows is
        // refused, while a "--" in last place is accepted.
        if (argument == QLatin1String("--")) {
            if (i + 1 < arguments.size())
                return Refuse(QStringLiteral("argumento não reconhecido: %1").arg(arguments[i + 1]) + kSeeHelp);
            break;
        }
        // A lone "-" counts as a positional argument here. As the value in "--step-times -" it
        // never gets this far, because the option before it has already consumed it.
        if (!argument.startsWith('-') || argument == QLatin1String("-"))
            return Refuse(QStringLiteral("argumento não reconhecido: %1").arg(argument) + kSeeHelp);
        QStringView name(argument);
        // All leading dashes go, so "-help", "--help" and "--h" name the same option.
        while (name.startsWith('-'))
            name = name.mid(1);
        // Only the first '=' separates name from value; later ones belong to the value. "--pdf="
        // counts as having a value, though an empty one.
        const qsizetype equals = name.indexOf('=');
        const bool inlineValue = equals >= 0;
        if (inlineValue)
            name = name.left(equals);
        const OptionRow* row = FindOption(name);
        // Quotes only the part before '=', so the value typed with an unknown option is not
        // repeated in the message.
        if (!row)
            return Refuse(QStringLiteral("opção desconhecida: %1").arg(argument.section('=', 0, 0)) + kSeeHelp);
        // Without '=', the next argument is the value whatever it looks like, even when it starts
        // with a dash. Skipping it keeps the loop from reading it as an option or refusing it as a
        // positional argument.
        if (*row->value && !inlineValue) {
            if (i + 1 >= arguments.size())
                return Refuse(QStringLiteral("a opção %1 pede um valor (%2)")
                                  .arg(Dashed(*row), QString::fromUtf8(row->value)) +
                              kSeeHelp);
            ++i;
        } else if (!*row->value && inlineValue) {
            return Refuse(QStringLiteral("a opção %1 não leva valor").arg(Dashed(*row)) + kSeeHelp);
        }
        // The first of --help, --help-all and --version decides; the rest is still checked.
        if (outcome == CommandLineCheck::Run) {
            if (row->id == Help)
                outcome = CommandLineCheck::ShowHelp;
            else if (row->id == HelpAll)
                outcome = CommandLineCheck::ShowHelpAll;
            else if (row->id == Version)
                outcome = CommandLineCheck::ShowVersion;
        }
    }
    return {outcome, {}};
}

bool HasOption(const QStringList& arguments, OptionId id)
{
    // FindOption returns a pointer into this same table, so comparing addresses below is enough to
    // recognise the option, by long or short name alike.
    const OptionRow& row = kOptionRows[id];
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--"))
            return false;
        if (!arguments[i].startsWith('-'))
            continue;
        QStringView name(arguments[i]);
        while (name.startsWith('-'))
            name = name.mid(1);
        // With no '=' the search gives -1 and the name is kept whole.
        name = name.left(name.indexOf('=') < 0 ? name.size() : name.indexOf('='));
        if (FindOption(name) == &row)
            return true;
    }
    return false;
}

QString HelpText(bool all)
{
    QString out = QStringLiteral(
        "Uso: kwz-client [opções]\n"
        "KWZ - Cliente: carrega os pacotes de telas de relatório.\n"
        "A senha da base de dados vem da variável KWZ_DB_PASSWORD ou de [database] password\n"
        "no arquivo de configuração, legível só pelo dono (chmod 600); nunca da linha de comando.\n");
    // A row's group alone decides where it is listed, and within a group the rows keep the table's
    // order.
    AppendGroup(out, QStringLiteral("Opções:"), OptionGroup::User);
    if (all) {
        AppendGroup(out, QStringLiteral("Opções de teste e de medição:"), OptionGroup::Test);
        AppendGroup(out, QStringLiteral("Opções do Qt:"), OptionGroup::Qt);
    }
    // The exit codes go through the same wrapping at the full 79 columns, whereas the opening
    // lines carry their own line breaks.
    out += '\n' +
           Wrapped(QStringLiteral("Saída: 0 sucesso; 1 uma falha ao executar (ou uma verificação de cenário); 2 uma "
                                  "opção, configuração ou base recusada; 3 filtros recusados pela tela "
                                  "(--run-report); 4 o arquivo foi gravado mas o e-mail não foi enviado "
                                  "(--mail-to)."),
                   79)
               .join('\n') +
           '\n';
    return out;
}

QString VersionText()
{
    // KWZ_VERSION must be a macro that expands to a string literal, since the two texts are joined
    // at compile time.
    return QStringLiteral("kwz-client " KWZ_VERSION);
}
