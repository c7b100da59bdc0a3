#include "Settings.h"
#include "Password.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

#include <memory>

namespace {

struct Options {
    QCommandLineOption database{
        QStringLiteral("database"),
        QStringLiteral("Base de dados: arquivo SQLite ou URL (firebird://usuario@host:porta/caminho, "
                       "postgresql://usuario@host:porta/base). Sem ela, a base de demonstração."),
        QStringLiteral("arquivo-ou-url")};
    QCommandLineOption branch{QStringLiteral("branch"), QStringLiteral("Filial corrente (padrão 01)."),
                              QStringLiteral("codigo")};
    QCommandLineOption processingDate{QStringLiteral("processing-date"),
                                      QStringLiteral("Data de processamento, AAAA-MM-DD (padrão: hoje)."),
                                      QStringLiteral("data")};
    QCommandLineOption reports{QStringLiteral("reports"), QStringLiteral("Pasta das definições de relatório."),
                               QStringLiteral("pasta")};
    QCommandLineOption open{QStringLiteral("open"), QStringLiteral("Abre a tela deste código ao iniciar (KWZ36000)."),
                            QStringLiteral("codigo")};
    QCommandLineOption scenario{QStringLiteral("scenario"), QStringLiteral("Executa o arquivo de cenário e termina."),
                                QStringLiteral("arquivo")};
    QCommandLineOption stepTimes{QStringLiteral("step-times"),
                                 QStringLiteral("Com --scenario: grava a duração de cada parte (mark) do cenário e de "
                                                "cada execução neste arquivo (- para a saída padrão)."),
                                 QStringLiteral("arquivo")};
    QCommandLineOption repeatFor{
        QStringLiteral("repeat-for"),
        QStringLiteral("Com --scenario: executa o cenário de novo até passarem estes segundos."),
        QStringLiteral("segundos")};
    QCommandLineOption settings{QStringLiteral("settings"),
                                QStringLiteral("Arquivo de configuração (padrão ~/.config/kwz-client/kwz-client.ini)."),
                                QStringLiteral("arquivo")};
    QCommandLineOption package{QStringLiteral("package"),
                               QStringLiteral("Módulo de pacote a carregar no lugar de kwz36000.so."),
                               QStringLiteral("arquivo")};
    // Qt's own option; QApplication takes it, it is listed here so that it is not refused.
    QCommandLineOption platform{QStringLiteral("platform"), QStringLiteral("Plataforma Qt (offscreen, xcb...)."),
                                QStringLiteral("nome")};
    QCommandLineOption makeDb{QStringLiteral("make-db"),
                              QStringLiteral("Cria uma base SQLite a partir dos arquivos --sql e termina."),
                              QStringLiteral("arquivo")};
    QCommandLineOption sql{QStringLiteral("sql"), QStringLiteral("Arquivo SQL para --make-db (repetível)."),
                           QStringLiteral("arquivo")};
    QCommandLineOption runReport{QStringLiteral("run-report"),
                                 QStringLiteral("Gera o relatório deste código sem janela (KWZ360) e termina; "
                                                "pede --filters e um de --pdf, --csv, --xlsx."),
                                 QStringLiteral("codigo")};
    QCommandLineOption filters{QStringLiteral("filters"),
                               QStringLiteral("Conjunto de filtros para --run-report: o nome de um conjunto salvo "
                                              "ou um arquivo .ini."),
                               QStringLiteral("conjunto-ou-arquivo")};
    QCommandLineOption definition{QStringLiteral("definition"),
                                  QStringLiteral("Título da definição de relatório (padrão: a primeira)."),
                                  QStringLiteral("titulo")};
    QCommandLineOption pdf{QStringLiteral("pdf"), QStringLiteral("Grava o relatório neste arquivo PDF."),
                           QStringLiteral("arquivo")};
    QCommandLineOption csv{QStringLiteral("csv"), QStringLiteral("Grava o relatório neste arquivo CSV."),
                           QStringLiteral("arquivo")};
    QCommandLineOption xlsx{QStringLiteral("xlsx"), QStringLiteral("Grava o relatório nesta planilha XLSX."),
                            QStringLiteral("arquivo")};
};

void Configure(QCommandLineParser& parser, const Options& o)
{
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("KWZ - Cliente: carrega os pacotes de telas de relatório.\n"
                       "A senha da base de dados vem da variável KWZ_DB_PASSWORD ou de [database] password\n"
                       "no arquivo de configuração, legível só pelo dono (chmod 600); nunca da linha de comando."));
    parser.addHelpOption();
    for (const QCommandLineOption* option :
         {&o.database, &o.branch, &o.processingDate, &o.reports, &o.open, &o.scenario, &o.stepTimes, &o.repeatFor,
          &o.settings, &o.package, &o.platform, &o.makeDb, &o.sql, &o.runReport, &o.filters, &o.definition, &o.pdf,
          &o.csv, &o.xlsx})
        parser.addOption(*option);
}

QDate ParseDate(const QString& text, const QString& where)
{
    static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    const QDate date = QDate::fromString(text, Qt::ISODate);
    if (!shape.match(text).hasMatch() || !date.isValid())
        throw SettingsError(
            QStringLiteral("Data de processamento inválida em %1: \"%2\" (use AAAA-MM-DD).").arg(where, text));
    return date;
}

// The command line's value, else the settings file's, else the default.
QString Pick(const QCommandLineParser& parser, const QCommandLineOption& option, const QSettings* file,
             const QString& key, const QString& fallback = {})
{
    if (parser.isSet(option))
        return parser.value(option);
    if (file && file->contains(key))
        return file->value(key).toString();
    return fallback;
}

}  // namespace

namespace {

ClientSettings Load(const SettingsInput& input, QStringList& secrets);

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
    QStringList secrets;
    const QString fromEnvironment = input.environment.value(QStringLiteral("KWZ_DB_PASSWORD"));
    if (!fromEnvironment.isEmpty())
        secrets.append(fromEnvironment);
    try {
        ClientSettings s = Load(input, secrets);
        s.secrets = secrets;
        return s;
    } catch (const SettingsError& e) {
        throw SettingsError(Masked(e.Message(), secrets));
    }
}

namespace {

ClientSettings Load(const SettingsInput& input, QStringList& secrets)
{
    RefusePasswordArguments(input.arguments);
    Options o;
    QCommandLineParser parser;
    Configure(parser, o);
    if (!parser.parse(input.arguments))
        throw SettingsError(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        throw SettingsError(QStringLiteral("Argumento não reconhecido: %1").arg(parser.positionalArguments().first()));

    ClientSettings s;
    const bool explicitFile = parser.isSet(o.settings);
    const QString file = explicitFile ? parser.value(o.settings) : input.defaultSettingsFile;
    std::unique_ptr<QSettings> ini;
    if (!file.isEmpty() && QFileInfo::exists(file)) {
        RefuseSharedSettingsFile(file);
        QFile raw(file);
        if (!raw.open(QIODevice::ReadOnly))
            throw SettingsError(
                QStringLiteral("Não foi possível ler o arquivo de configuração %1: %2.").arg(file, raw.errorString()));
        RefuseRunawayValues(file, raw.readAll());
        ini = std::make_unique<QSettings>(file, QSettings::IniFormat);
        if (ini->status() != QSettings::NoError)
            throw SettingsError(QStringLiteral("Não foi possível ler o arquivo de configuração %1.").arg(file));
        // The address is what every database message names, so it stays readable, unless it
        // spans lines (it could only have taken them from the file).
        ini->beginGroup(QStringLiteral("database"));
        for (const QString& key : ini->allKeys()) {
            const QString value = ini->value(key).toString();
            if (!value.isEmpty() && (key.compare(QLatin1String("url"), Qt::CaseInsensitive) != 0 ||
                                     value.contains('\n') || value.contains('\r')))
                secrets.append(value);
        }
        ini->endGroup();
        s.settingsFile = file;
    } else if (explicitFile) {
        throw SettingsError(QStringLiteral("Arquivo de configuração não encontrado: %1").arg(file));
    }

    s.database = Pick(parser, o.database, ini.get(), QStringLiteral("database/url"));
    s.branch = Pick(parser, o.branch, ini.get(), QStringLiteral("client/branch"), s.branch).trimmed();
    if (s.branch.isEmpty())
        throw SettingsError(QStringLiteral("A filial não pode ser vazia."));
    if (parser.isSet(o.processingDate))
        s.processingDate = ParseDate(parser.value(o.processingDate), QStringLiteral("--processing-date"));
    else if (ini && ini->contains(QStringLiteral("client/processing-date")))
        s.processingDate = ParseDate(ini->value(QStringLiteral("client/processing-date")).toString(), file);
    else
        s.processingDate = input.today;
    s.reportsFolder = Pick(parser, o.reports, ini.get(), QStringLiteral("client/reports"), input.defaultReportsFolder);
    s.openCode = parser.value(o.open);
    s.scenarioFile = parser.value(o.scenario);
    s.packageFile = parser.value(o.package);
    s.stepTimesFile = parser.value(o.stepTimes);
    if (parser.isSet(o.repeatFor)) {
        bool ok = false;
        s.repeatForSeconds = parser.value(o.repeatFor).toInt(&ok);
        if (!ok || s.repeatForSeconds < 1)
            throw SettingsError(
                QStringLiteral("--repeat-for espera um número de segundos: \"%1\"").arg(parser.value(o.repeatFor)));
    }
    if ((parser.isSet(o.stepTimes) || parser.isSet(o.repeatFor)) && s.scenarioFile.isEmpty())
        throw SettingsError(QStringLiteral("--step-times e --repeat-for só valem com --scenario."));
    s.runReport = parser.value(o.runReport).trimmed();
    s.filters = parser.value(o.filters);
    s.definition = parser.value(o.definition);
    int outputs = 0;
    for (const auto& [option, format] : {std::pair{&o.pdf, "pdf"}, {&o.csv, "csv"}, {&o.xlsx, "xlsx"}}) {
        if (!parser.isSet(*option))
            continue;
        ++outputs;
        s.outputFormat = QString::fromLatin1(format);
        s.outputFile = parser.value(*option);
    }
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
    const QString filePassword = ini ? ini->value(QStringLiteral("database/password")).toString() : QString();
    s.password = ResolvePassword(input.environment, file, filePassword);
    return s;
}

}  // namespace

QString DefaultSettingsFile()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .absoluteFilePath(QStringLiteral("kwz-client/kwz-client.ini"));
}

QString DefaultReportsFolder(const QString& applicationDir)
{
    const QString installed = QDir(applicationDir).absoluteFilePath(QStringLiteral("../reports"));
    if (QFileInfo(installed).isDir())
        return QDir::cleanPath(installed);
    const QString source = QStringLiteral(KWZ_SOURCE_REPORTS_DIR);
    if (QFileInfo(source).isDir())
        return source;
    return QDir::cleanPath(installed);
}

QString UsageText()
{
    Options o;
    QCommandLineParser parser;
    Configure(parser, o);
    return parser.helpText();
}
