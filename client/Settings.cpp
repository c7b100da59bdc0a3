/*
 * Turns the arguments, the settings files, the environment and the defaults into one
 * ClientSettings, or throws a SettingsError with a message for the user. LoadSettings is the way
 * in: it hands Load a list of secrets to fill and masks them in the message if Load throws. Load
 * parses the arguments, reads the files from the weakest to the strongest into Layers, takes
 * single values through Pick or straight from the layer that holds them, and refuses options that
 * do not go together. The files must be read before the first lookup, and each secret recorded
 * before a check that could quote it.
 */
#include "Settings.h"
#include "Password.h"
#include "toolkit/BoundedFile.h"
#include "CommandLine.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

#include <iterator>
#include <memory>
#include <vector>

namespace {

// The parser's options, built from the option table. They are pushed in id order, so an OptionId
// is also the position in the vector; that holds only while the ids run from 0 to OptionCount - 1
// without gaps.
class Options {
public:
    Options()
    {
        for (int id = 0; id < OptionCount; ++id) {
            const OptionRow& row = OptionOf(OptionId(id));
            QStringList names{QString::fromLatin1(row.name)};
            // Qt does not accept an empty option name, so the short one is added only when the row
            // has one.
            if (*row.shortName)
                names.prepend(QString::fromLatin1(row.shortName));
            // An empty value name makes Qt treat the option as a switch that takes no argument.
            options_.emplace_back(names, QString::fromUtf8(row.help), QString::fromUtf8(row.value));
        }
    }
    const QCommandLineOption& operator[](OptionId id) const { return options_[id]; }
    const std::vector<QCommandLineOption>& All() const { return options_; }

private:
    std::vector<QCommandLineOption> options_;
};

void Configure(QCommandLineParser& parser, const Options& o)
{
    // Without this mode Qt would read -abc as the three short options a, b and c; here it is the
    // one option abc.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions(QList<QCommandLineOption>(o.All().begin(), o.All().end()));
}

QDate ParseDate(const QString& text, const QString& where)
{
    // The ISO reader alone is too lenient, as it can take a date with a time after it, so the
    // shape is checked too. The shape alone would let 2023-02-30 through, which isValid() refuses.
    static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    const QDate date = QDate::fromString(text, Qt::ISODate);
    if (!shape.match(text).hasMatch() || !date.isValid())
        throw SettingsError(
            QStringLiteral("Data de processamento inválida em %1: \"%2\" (use AAAA-MM-DD).").arg(where, text));
    return date;
}

// A settings file holds a few lines.
constexpr qint64 kSettingsFileLimit = 64 * 1024;

// One settings file that was read.
struct Layer {
    QString file;
    SettingsScope scope;
    // QSettings cannot be copied, so the layer owns it through a pointer and can itself only be
    // moved.
    std::unique_ptr<QSettings> ini;
};

// The files read, the one that wins first.
class Layers {
public:
    // Each file goes in front of those added before, so the last one added wins. With system files
    // A and B, Load adds B, A, then the user's, and a lookup goes user, A, B. Adding moves the
    // layers, so a pointer from Holding does not outlive a later Add.
    void Add(Layer layer) { layers_.insert(layers_.begin(), std::move(layer)); }
    // The first file that holds the key, or nothing.
    const Layer* Holding(const QString& key) const
    {
        // Presence counts, not content: a key left empty in the user's file still hides the
        // system's value.
        for (const Layer& layer : layers_)
            if (layer.ini->contains(key))
                return &layer;
        return nullptr;
    }
    const std::vector<Layer>& All() const { return layers_; }

private:
    std::vector<Layer> layers_;
};

// The command line's value, else the settings files', else the default.
QString Pick(const QCommandLineParser& parser, const QCommandLineOption& option, const Layers& files,
             const QString& key, const QString& fallback = {})
{
    // An option given with an empty value also wins: the files and the fallback are not consulted.
    if (parser.isSet(option))
        return parser.value(option);
    if (const Layer* layer = files.Holding(key))
        return layer->ini->value(key).toString();
    return fallback;
}

// Reads one settings file after the checks that it may be trusted; its [database] values but a
// one-line address become secrets.
Layer ReadLayer(const QString& file, SettingsScope scope, QStringList& secrets)
{
    RefuseSharedSettingsFile(file);
    // Only the user or root can change the file or its folders (above), so the reader below
    // reads what this one did.
    const BoundedRead raw = ReadBoundedFile(file, kSettingsFileLimit);
    if (!raw.ok)
        throw SettingsError(QStringLiteral("Não foi possível ler o arquivo de configuração %1: %2.").arg(file, raw.reason));
    // Looks at the raw bytes before QSettings parses the file, so a throw here keeps the content
    // from the parser.
    RefuseRunawayValues(file, raw.bytes);
    auto ini = std::make_unique<QSettings>(file, QSettings::IniFormat);
    if (ini->status() != QSettings::NoError)
        throw SettingsError(QStringLiteral("Não foi possível ler o arquivo de configuração %1.").arg(file));
    // The address is what every database message names, so it stays readable, unless it
    // spans lines (it could only have taken them from the file).
    ini->beginGroup(QStringLiteral("database"));
    // Inside the group the keys come without their prefix, hence the comparison with plain "url".
    // A key user=ana makes "ana" a secret; a one-line url does not become one.
    for (const QString& key : ini->allKeys()) {
        const QString value = ini->value(key).toString();
        if (!value.isEmpty() && (key.compare(QLatin1String("url"), Qt::CaseInsensitive) != 0 ||
                                 value.contains('\n') || value.contains('\r')))
            secrets.append(value);
    }
    // The group must be closed before the full key names below, or "database/password" would be
    // looked up inside [database] itself.
    ini->endGroup();
    if (!ini->value(QStringLiteral("database/password")).toString().isEmpty())
        RefuseExposedPassword(file, scope);
    if (const QString mailPassword = ini->value(QStringLiteral("mail/password")).toString(); !mailPassword.isEmpty()) {
        // Recorded before the check that may throw, so that its message is masked as well. The
        // [database] password is already in the list from the loop above.
        secrets.append(mailPassword);
        RefuseExposedPassword(file, scope, QStringLiteral("a senha do servidor de e-mail ([mail] password)"));
    }
    return {file, scope, std::move(ini)};
}

// The [mail] section, each key from the file that holds it.
MailSettings ReadMailSettings(const Layers& files)
{
    MailSettings mail;
    // Only a missing key gives the fallback; a key present but blank gives an empty text.
    auto text = [&files](const char* key, const QString& fallback = {}) {
        const QString name = QStringLiteral("mail/") + QLatin1String(key);
        const Layer* layer = files.Holding(name);
        return layer ? layer->ini->value(name).toString().trimmed() : fallback;
    };
    auto number = [&](const char* key, int fallback) {
        const QString value = text(key);
        // For numbers a blank value counts as missing: "attempts=" keeps the default, while
        // "attempts=3x" throws. Ranges are not checked here.
        if (value.isEmpty())
            return fallback;
        bool ok = false;
        const int n = value.toInt(&ok);
        if (!ok)
            throw SettingsError(QStringLiteral("Arquivo de configuração: [mail] %1 espera um número: \"%2\".")
                                    .arg(QLatin1String(key), value));
        return n;
    };
    mail.host = text("host");
    mail.port = number("port", 0);
    mail.security = text("security", mail.security).toLower();
    mail.user = text("user");
    // Read without text(), which trims: spaces at either end may belong to the password.
    if (const Layer* layer = files.Holding(QStringLiteral("mail/password")))
        mail.password = layer->ini->value(QStringLiteral("mail/password")).toString();
    mail.from = text("from");
    mail.caFile = text("ca");
    mail.attempts = number("attempts", mail.attempts);
    mail.firstRetrySeconds = number("retry-seconds", mail.firstRetrySeconds);
    return mail;
}

}  // namespace

namespace {

// Declared here because LoadSettings, above its definition, calls it. The secrets are an
// out-parameter so that what was gathered survives a throw.
ClientSettings Load(const SettingsInput& input, QStringList& secrets);

// Replaces each occurrence of each secret. Empty ones are skipped because QString::replace with an
// empty search text would insert the asterisks between all the characters.
QString Masked(QString text, const QStringList& secrets)
{
    for (const QString& secret : secrets)
        if (!secret.isEmpty())
            text.replace(secret, QStringLiteral("********"));
    return text;
}

}  // namespace

ClientSettings LoadSettings(const SettingsInput& input)
{
    // Lives outside the try block so that the handler sees what Load had gathered up to the throw.
    QStringList secrets;
    const QString fromEnvironment = input.environment.value(QStringLiteral("KWZ_DB_PASSWORD"));
    if (!fromEnvironment.isEmpty())
        secrets.append(fromEnvironment);
    try {
        ClientSettings s = Load(input, secrets);
        s.secrets = secrets;
        return s;
    } catch (const SettingsError& e) {
        // Thrown as a new error, so that both what() and Message() carry the masked text.
        throw SettingsError(Masked(e.Message(), secrets));
    }
}

namespace {

ClientSettings Load(const SettingsInput& input, QStringList& secrets)
{
    // Comes before parsing, because the parser's own error text can repeat part of an argument.
    RefusePasswordArguments(input.arguments);
    Options o;
    QCommandLineParser parser;
    Configure(parser, o);
    // parse() reports a failure to the caller, where process() would print it and end the program.
    if (!parser.parse(input.arguments))
        throw SettingsError(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        throw SettingsError(QStringLiteral("Argumento não reconhecido: %1").arg(parser.positionalArguments().first()));

    ClientSettings s;
    const bool explicitFile = parser.isSet(o[SettingsFile]);
    const QString file = explicitFile ? parser.value(o[SettingsFile]) : input.defaultSettingsFile;
    Layers files;
    if (!explicitFile) {
        // The last of XDG_CONFIG_DIRS first, so that the first one's keys win over it.
        for (auto it = input.systemSettingsFiles.crbegin(); it != input.systemSettingsFiles.crend(); ++it) {
            if (!QFileInfo::exists(*it))
                continue;
            files.Add(ReadLayer(*it, SettingsScope::System, secrets));
            s.settingsFiles.append(*it);
        }
    }
    // A missing default file is normal and passed over; a missing file named by --settings, or an
    // empty name there, is an error.
    if (!file.isEmpty() && QFileInfo::exists(file)) {
        files.Add(ReadLayer(file, SettingsScope::User, secrets));
        s.settingsFiles.append(file);
    } else if (explicitFile) {
        throw SettingsError(QStringLiteral("Arquivo de configuração não encontrado: %1").arg(file));
    }

    s.demo = parser.isSet(o[Demo]);
    if (s.demo && parser.isSet(o[Database]))
        throw SettingsError(QStringLiteral("--demo e --database não se combinam: escolha uma base."));
    // With --demo a database/url in the files is ignored without complaint; only an explicit
    // --database conflicts with it.
    s.database = s.demo ? QString() : Pick(parser, o[Database], files, QStringLiteral("database/url"));
    s.branch = Pick(parser, o[Branch], files, QStringLiteral("client/branch"), s.branch).trimmed();
    // Catches both a blank --branch and a "branch=" line in a file, since neither falls back to
    // "01".
    if (s.branch.isEmpty())
        throw SettingsError(QStringLiteral("A filial não pode ser vazia."));
    // Pick is not used here, because the error has to name where the bad date came from: the
    // option or the file.
    if (parser.isSet(o[ProcessingDate]))
        s.processingDate = ParseDate(parser.value(o[ProcessingDate]), QStringLiteral("--processing-date"));
    else if (const Layer* layer = files.Holding(QStringLiteral("client/processing-date")))
        s.processingDate = ParseDate(layer->ini->value(QStringLiteral("client/processing-date")).toString(), layer->file);
    else
        s.processingDate = input.today;
    s.reportsFolder = Pick(parser, o[Reports], files, QStringLiteral("client/reports"), input.defaultReportsFolder);
    if (const Layer* layer = files.Holding(QStringLiteral("report/time-limit"))) {
        const QString value = layer->ini->value(QStringLiteral("report/time-limit")).toString().trimmed();
        bool ok = false;
        const int seconds = value.toInt(&ok);
        if (!ok || seconds < 1 || seconds > 86400)
            throw SettingsError(QStringLiteral("%1: [report] time-limit espera um número de segundos de 1 a 86400: \"%2\"")
                                    .arg(layer->file, value));
        s.reportTimeLimitSeconds = seconds;
    }
    // The options carry no default value, so value() is empty for one not given, and the checks
    // below take empty as "not asked for".
    s.openCode = parser.value(o[Open]);
    s.scenarioFile = parser.value(o[Scenario]);
    s.packageFile = parser.value(o[Package]);
    s.stepTimesFile = parser.value(o[StepTimes]);
    if (parser.isSet(o[RepeatFor])) {
        bool ok = false;
        s.repeatForSeconds = parser.value(o[RepeatFor]).toInt(&ok);
        if (!ok || s.repeatForSeconds < 1)
            throw SettingsError(
                QStringLiteral("--repeat-for espera um número de segundos: \"%1\"").arg(parser.value(o[RepeatFor])));
    }
    if (parser.isSet(o[PauseMs])) {
        bool ok = false;
        s.pauseMs = parser.value(o[PauseMs]).toInt(&ok);
        // Zero is a valid pause, so only ok tells "0" from a text that is not a number, for which
        // toInt also gives 0.
        if (!ok || s.pauseMs < 0 || s.pauseMs > 600000)
            throw SettingsError(QStringLiteral("--pause-ms espera um número de milissegundos de 0 a 600000: \"%1\"")
                                    .arg(parser.value(o[PauseMs])));
    }
    // Tests isSet, not the values, so that --pause-ms 0 without a scenario is refused too.
    if ((parser.isSet(o[StepTimes]) || parser.isSet(o[RepeatFor]) || parser.isSet(o[PauseMs])) &&
        s.scenarioFile.isEmpty())
        throw SettingsError(QStringLiteral("--step-times, --repeat-for e --pause-ms só valem com --scenario."));
    s.runReport = parser.value(o[RunReport]).trimmed();
    s.filters = parser.value(o[Filters]);
    s.definition = parser.value(o[Definition]);
    int outputs = 0;
    for (const auto& [option, format] : {std::pair{&o[Pdf], "pdf"}, {&o[Csv], "csv"}, {&o[Xlsx], "xlsx"}}) {
        if (!parser.isSet(*option))
            continue;
        // Counts the outputs while keeping the last one seen: --pdf a --csv b leaves csv and a
        // count of 2, which is refused below.
        ++outputs;
        s.outputFormat = QString::fromLatin1(format);
        s.outputFile = parser.value(*option);
    }
    // runReport was trimmed, so a blank --run-report counts as not given, and its companion
    // options are then refused.
    if (!s.runReport.isEmpty()) {
        if (s.filters.isEmpty())
            throw SettingsError(QStringLiteral("--run-report pede --filters CONJUNTO-OU-ARQUIVO."));
        if (outputs != 1)
            throw SettingsError(QStringLiteral("--run-report pede um, e só um, de --pdf, --csv ou --xlsx ARQUIVO."));
        if (s.outputFile.trimmed().isEmpty())
            throw SettingsError(QStringLiteral("O arquivo de saída de --%1 não pode ser vazio.").arg(s.outputFormat));
        if (!s.scenarioFile.isEmpty() || !s.openCode.isEmpty())
            throw SettingsError(QStringLiteral("--run-report não se combina com --scenario nem com --open."));
    } else if (outputs > 0 || !s.filters.isEmpty() || !s.definition.isEmpty()) {
        throw SettingsError(
            QStringLiteral("--filters, --definition, --pdf, --csv e --xlsx são opções de --run-report."));
    }
    s.pdfa = parser.isSet(o[Pdfa]);
    // No test of runReport is needed: an output format without a report has already thrown above.
    if (s.pdfa && s.outputFormat != QLatin1String("pdf"))
        throw SettingsError(QStringLiteral("--pdfa só vale com --run-report e --pdf ARQUIVO."));
    if (parser.isSet(o[Each])) {
        s.each = parser.value(o[Each]).trimmed();
        if (s.runReport.isEmpty())
            throw SettingsError(QStringLiteral("--each é uma opção de --run-report."));
        if (s.each != QLatin1String("estabelecimento"))
            throw SettingsError(QStringLiteral("--each só conhece estabelecimento: \"%1\".").arg(s.each));
        if (s.outputFile == QLatin1String("-"))
            throw SettingsError(QStringLiteral("--each grava um arquivo por estabelecimento: a saída padrão (-) não serve."));
    }
    s.mailSubject = parser.value(o[MailSubject]);
    if (parser.isSet(o[MailTo])) {
        if (s.runReport.isEmpty())
            throw SettingsError(QStringLiteral("--mail-to e --mail-subject são opções de --run-report."));
        QString problem;
        s.mailTo = ParseMailRecipients(parser.value(o[MailTo]), &problem);
        if (!problem.isEmpty())
            throw SettingsError(QStringLiteral("--mail-to: %1.").arg(problem));
        if (s.outputFile == QLatin1String("-"))
            throw SettingsError(QStringLiteral("--mail-to envia um arquivo gravado: a saída padrão (-) não se envia."));
    } else if (parser.isSet(o[MailSubject])) {
        throw SettingsError(QStringLiteral("--mail-subject só vale com --mail-to."));
    }
    // Runs on every load, with or without a subject, so the check has to accept an empty one.
    if (const QString problem = CheckMailSubject(s.mailSubject); !problem.isEmpty())
        throw SettingsError(QStringLiteral("%1.").arg(problem));
    s.mail = ReadMailSettings(files);
    // The section's completeness matters only when there is someone to send to; a half-filled
    // [mail] does not stop other runs, though a malformed number in it does.
    if (!s.mailTo.isEmpty()) {
        if (!s.mail.Configured())
            throw SettingsError(QStringLiteral("--mail-to pede a seção [mail] no arquivo de configuração (host, port, "
                                               "security, user, password, from)."));
        if (const QString problem = CheckMailSettings(s.mail); !problem.isEmpty())
            throw SettingsError(QStringLiteral("Arquivo de configuração: %1.").arg(problem));
    }
    // Null when no file holds the key; ResolvePassword then gets an empty text beside the
    // environment.
    const Layer* withPassword = files.Holding(QStringLiteral("database/password"));
    s.password = ResolvePassword(input.environment, withPassword ? withPassword->ini->value(QStringLiteral(
                                                                       "database/password")).toString()
                                                                 : QString());
    return s;
}

}  // namespace

QString DefaultSettingsFile()
{
    // The generic location does not include the application's name, so the kwz-client folder is
    // added by hand.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .absoluteFilePath(QStringLiteral("kwz-client/kwz-client.ini"));
}

QStringList SystemSettingsFiles(const QProcessEnvironment& environment)
{
    QString dirs = environment.value(QStringLiteral("XDG_CONFIG_DIRS"));
    if (dirs.isEmpty())
        dirs = QStringLiteral("/etc/xdg");
    QStringList files;
    // For "/a::rel:/b:/a/" the empty and relative entries drop out, and cleaning makes the last
    // equal to the first, so the duplicate goes and /a, /b remain. The strongest stays first; Load
    // walks the list backwards.
    for (const QString& dir : dirs.split(':', Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(dir))
            files.append(QDir::cleanPath(dir + QStringLiteral("/kwz-client/kwz-client.ini")));
    files.removeDuplicates();
    return files;
}
