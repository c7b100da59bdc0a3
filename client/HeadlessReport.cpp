#include "HeadlessReport.h"
#include "PackageLoader.h"

#include "data/DataModule.h"
#include "report/ReportExportCsv.h"
#include "report/ReportFileName.h"
#include "reportscreen/FilterSet.h"
#include "report/ReportExportPdf.h"
#include "report/ReportLayout.h"
#include "report/ReportXlsx.h"
#include "reportscreen/DadosGerRel.h"
#include "toolkit/Forms.h"
#include "toolkit/Log.h"
#include "toolkit/StdCtrls.h"

#include <QElapsedTimer>
#include "toolkit/AtomicFile.h"

#include <QDateTime>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QStringList>

#include <csignal>
#include <cstdio>

namespace {

// The stop signal (SIGINT, SIGTERM) that came while an export was being written, or 0.
volatile std::sig_atomic_t gStopSignal = 0;

extern "C" void NoteStopSignal(int signo)
{
    // A second one ends the program as the signal would have without the handler: the
    // export may be waiting for a first row that the engine is still sorting.
    if (gStopSignal != 0) {
        std::signal(signo, SIG_DFL);
        std::raise(signo);
        return;
    }
    gStopSignal = signo;
}

// While an export is written, SIGINT and SIGTERM cancel it at its next rows, as Cancel does in
// the progress dialog: the temporary file goes, the engine stops the statement, and the run
// ends with 128 + the signal's number. Killed instead, the run left its temporary file beside
// the target (11 MB at 126 087 rows). Elsewhere the signals keep their usual effect; a signal
// that the caller ignores (a job started in the background) stays ignored.
class StopSignalsCancelExport {
public:
    StopSignalsCancelExport()
    {
        for (size_t i = 0; i < kSignals; ++i) {
            struct sigaction cancel = {};
            cancel.sa_handler = NoteStopSignal;
            // The engine's client libraries and the file's writes go on as if nothing came.
            cancel.sa_flags = SA_RESTART;
            sigemptyset(&cancel.sa_mask);
            sigaction(kSignalNumbers[i], nullptr, &previous_[i]);
            if (previous_[i].sa_handler != SIG_IGN)
                sigaction(kSignalNumbers[i], &cancel, nullptr);
        }
    }
    ~StopSignalsCancelExport()
    {
        for (size_t i = 0; i < kSignals; ++i)
            sigaction(kSignalNumbers[i], &previous_[i], nullptr);
    }
    StopSignalsCancelExport(const StopSignalsCancelExport&) = delete;
    StopSignalsCancelExport& operator=(const StopSignalsCancelExport&) = delete;

private:
    static constexpr size_t kSignals = 2;
    static constexpr int kSignalNumbers[kSignals] = {SIGINT, SIGTERM};
    struct sigaction previous_[kSignals];
};

bool NotStopped(qint64)
{
    return gStopSignal == 0;
}

// With --each, the establishment that a message of standard error is about.
QString gAbout;

void Print(std::FILE* out, const QString& text)
{
    const QString line = out == stderr && !gAbout.isEmpty() ? gAbout + text : text;
    std::fprintf(out, "%s\n", line.toUtf8().constData());
    std::fflush(out);
}

// The screen of the package that runs the report code, opened as the menu opens it.
TfrmDadosGerRel* OpenScreenOf(const PackageLoader& loader, const QString& code)
{
    for (const auto& package : loader.Packages()) {
        PackageLoader::Open(*package);
        for (TForm* form : PackageLoader::OpenScreens(*package))
            if (auto* screen = dynamic_cast<TfrmDadosGerRel*>(form);
                screen && screen->lblCodRel->Caption().ToQString() == code)
                return screen;
    }
    return nullptr;
}

struct Written {
    qint64 rows = 0;
    int pages = 0;
};

Written Export(const ReportSession& session, const QString& format, const QString& path, bool pdfa)
{
    const StopSignalsCancelExport stopSignals;
    const ReportLayout layout(session.Run(), session.Columns());
    Written w;
    if (format == QLatin1String("pdf")) {
        w.pages = SavePdf(
            session, layout, path,
            [&w](qint64 rows) {
                w.rows = rows;
                return NotStopped(rows);
            },
            pdfa ? PdfKind::ArchiveA1b : PdfKind::Plain);
    } else {
        w.rows = format == QLatin1String("xlsx") ? SaveXlsx(session, path, NotStopped)
                                                 : SaveCsv(session, path, NotStopped);
        // The pages the same rows take in the PDF or on paper.
        w.pages = layout.PageCount(w.rows);
    }
    return w;
}

// Where a refusal happened, for a message read without the screen: a field on a page of a
// notebook in a group box (a party's number) is named by the group's caption, the page's
// caption and the text as typed ("Remetente, cliente 123.456.789-01: "). The screen, which
// shows the field itself, keeps the message as it is.
QString PlaceOf(const TForm& screen)
{
    auto* edit = dynamic_cast<TCustomEdit*>(screen.ActiveControl());
    if (!edit)
        return {};
    auto* page = dynamic_cast<TPage*>(edit->Parent());
    TWinControl* book = page ? page->Parent() : nullptr;
    auto* group = book && dynamic_cast<TNotebook*>(book) ? dynamic_cast<TGroupBox*>(book->Parent()) : nullptr;
    if (!group)
        return {};
    return QStringLiteral("%1, %2 %3: ")
        .arg(group->Caption().ToQString().trimmed(), page->Caption().ToQString().toLower(), edit->Text().ToQString());
}

// What a mail names the run by: the report, the filters in force as its header lists them.
struct RunDescription {
    QString title;
    std::vector<ReportFilterText> filters;
    QString Filter(const QString& label) const
    {
        for (const ReportFilterText& f : filters)
            if (f.label == label)
                return f.value;
        return {};
    }
};

QString DefaultSubject(const QString& code, const RunDescription& run)
{
    QString subject = QStringLiteral("Relatório %1 - %2").arg(code, run.title);
    if (const QString company = run.Filter(QStringLiteral("Empresa")); !company.isEmpty())
        subject += QStringLiteral(" - empresa %1").arg(company);
    if (const QString period = run.Filter(QStringLiteral("Emissão")); !period.isEmpty())
        subject += QStringLiteral(" - %1").arg(period);
    return subject;
}

QString MailBody(const QString& code, const RunDescription& run, const QString& file, const Written& written)
{
    QString body = QStringLiteral("Segue em anexo o relatório %1 - %2, gerado em %3.\n\n")
                       .arg(code, run.title, QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm")));
    if (run.filters.empty()) {
        body += QStringLiteral("Sem filtros.\n");
    } else {
        body += QStringLiteral("Filtros:\n");
        for (const ReportFilterText& f : run.filters)
            body += QStringLiteral("  %1: %2\n").arg(f.label, f.value);
    }
    body += QStringLiteral("\nArquivo: %1 (%2 %3, %4 %5).\n\n-- \nEnviado pelo kwz-client.\n")
                .arg(QFileInfo(file).fileName())
                .arg(written.rows)
                .arg(written.rows == 1 ? QStringLiteral("linha") : QStringLiteral("linhas"))
                .arg(written.pages)
                .arg(written.pages == 1 ? QStringLiteral("página") : QStringLiteral("páginas"));
    return body;
}

QString MimeType(const QString& format)
{
    if (format == QLatin1String("pdf"))
        return QStringLiteral("application/pdf");
    if (format == QLatin1String("csv"))
        return QStringLiteral("text/csv");
    return QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
}

// Sends the written file; 0 when it went, else kHeadlessMailFailed with the reason printed.
int MailWritten(const HeadlessRequest& request, const RunDescription& run, const QString& file,
                const Written& written)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        Print(stderr, QStringLiteral("kwz-client: o e-mail não foi enviado: não foi possível ler %1.").arg(file));
        return kHeadlessMailFailed;
    }
    MailMessage message;
    message.from = request.mail.from;
    message.to = request.mailTo;
    message.subject = request.mailSubject.isEmpty() ? DefaultSubject(request.reportCode, run) : request.mailSubject;
    message.body = MailBody(request.reportCode, run, file, written);
    message.attachments.push_back({QFileInfo(file).fileName(), in.readAll(), MimeType(request.format)});
    const MailOutcome outcome = SendMail(request.mail, message, [&](const QString& error, int wait) {
        Print(stderr, QStringLiteral("kwz-client: o envio do e-mail falhou (%1); nova tentativa em %2 s.")
                          .arg(Application->Scrub(error))
                          .arg(wait));
    });
    if (!outcome.sent) {
        qCWarning(lcReport).noquote()
            << QStringLiteral("relatório %1: e-mail não enviado: %2").arg(request.reportCode, Application->Scrub(outcome.error));
        Print(stderr, QStringLiteral("kwz-client: o e-mail não foi enviado (%1 de %2 tentativas): %3. O arquivo "
                                     "ficou gravado em %4.")
                          .arg(outcome.attempts)
                          .arg(request.mail.attempts)
                          .arg(Application->Scrub(outcome.error), file));
        return kHeadlessMailFailed;
    }
    qCInfo(lcReport).noquote() << QStringLiteral("relatório %1 enviado por e-mail a %2")
                                      .arg(request.reportCode, request.mailTo.join(QStringLiteral(", ")));
    Print(stdout, QStringLiteral("%1: enviado por e-mail a %2: %3")
                      .arg(request.reportCode, request.mailTo.join(QStringLiteral(", ")), file));
    return 0;
}

}  // namespace

int RunOnce(const HeadlessRequest& request, const PackageLoader& loader)
{
    QElapsedTimer clock;
    clock.start();
    // "-": the export goes to standard output, and the summary line to standard error.
    const bool toStdout = request.output == QLatin1String("-");
    const QString output = toStdout ? request.output : QFileInfo(request.output).absoluteFilePath();
    if (!toStdout && !QFileInfo(QFileInfo(output).absolutePath()).isDir()) {
        Print(stderr, QStringLiteral("kwz-client: a pasta de %1 não existe.").arg(output));
        return kHeadlessRefused;
    }
    // A device, a FIFO or a folder in the file's place is refused before anything runs.
    if (const QString problem = AtomicFile::TargetProblem(output); !problem.isEmpty()) {
        Print(stderr, QStringLiteral("kwz-client: %1").arg(AtomicWriteMessage(output, problem)));
        return kHeadlessRefused;
    }

    // What a user would read in a box; the first one is the one that matters.
    QStringList messages;
    Application->MessageHook = [&messages](const AnsiString& text) { messages << text.ToQString(); };
    auto firstMessage = [&messages](int from) {
        return from < messages.size() ? messages[from] : QStringLiteral("Erro inesperado.");
    };

    // A run from a script is nobody's session at the screen: the user's last filters are
    // neither brought back at opening nor replaced at closing.
    TfrmDadosGerRel::UserFilters = false;
    TfrmDadosGerRel* screen = OpenScreenOf(loader, request.reportCode);
    if (!screen) {
        Print(stderr,
              messages.isEmpty()
                  ? QStringLiteral("kwz-client: nenhum pacote carregado gera o relatório %1.").arg(request.reportCode)
                  : QStringLiteral("kwz-client: %1").arg(messages.first()));
        return kHeadlessRefused;
    }

    if (!request.definition.isEmpty()) {
        int index = -1;
        QStringList titles;
        for (size_t i = 0; i < screen->Definitions().size(); ++i) {
            titles << screen->Definitions()[i].title;
            if (screen->Definitions()[i].title == request.definition)
                index = static_cast<int>(i);
        }
        if (index < 0) {
            Print(stderr, QStringLiteral("kwz-client: o relatório %1 não tem a definição \"%2\" (há: %3).")
                              .arg(request.reportCode, request.definition, titles.join(QStringLiteral(", "))));
            return kHeadlessRefused;
        }
        screen->cbbReportNames->SetItemIndex(index);
    }

    int seen = messages.size();
    const auto loaded = screen->LoadFilters(request.filters, {});
    if (loaded == TfrmDadosGerRel::LoadResult::Refused || loaded == TfrmDadosGerRel::LoadResult::Declined) {
        Print(stderr, firstMessage(seen));
        return kHeadlessRefused;
    }
    const QString applyMessage = loaded == TfrmDadosGerRel::LoadResult::CheckFailed ? firstMessage(seen) : QString();

    // The report step runs as for the preview action; only what follows it differs.
    std::optional<Written> written;
    RunDescription described;
    QString runError;
    screen->rpddPadrao->Execute = [&](TReportDesignerDialog& dialog, const AnsiString& sql, TParams& params,
                                      TReportDesignerDialog::Action) {
        if (!applyMessage.isEmpty())
            return;  // the screen already refused a value: nothing is written
        const QString title = dialog.Definition ? dialog.Definition->title : screen->Caption().ToQString();
        qCInfo(lcReport).noquote()
            << QStringLiteral("relatório %1 \"%2\" sem janela, em %3").arg(request.reportCode, title, request.format);
        try {
            ReportRun run = ReportRun::From(title, sql.ToQString(), params, dialog.Definition, dialog.Module);
            run.fileNameParts = dialog.FileNameParts;
            const ReportSession session(std::move(run));
            written = Export(session, request.format, output, request.pdfa);
            described.title = title;
            described.filters = session.Run().filters ? *session.Run().filters : std::vector<ReportFilterText>{};
        } catch (const Exception& e) {
            runError = Application->Scrub(e.Message().ToQString());
        } catch (const std::exception& e) {
            runError = Application->Scrub(QString::fromUtf8(e.what()));
        }
        if (!runError.isEmpty())
            qCWarning(lcReport).noquote() << QStringLiteral("relatório %1 falhou: %2").arg(request.reportCode, runError);
    };
    seen = messages.size();
    if (!applyMessage.isEmpty()) {
        // A value the screen refused while the set was applied: the report step checks it
        // again and would say the same, unless the set left the field out of its reach.
        screen->RunReport(TReportDesignerDialog::Action::Preview);
        Print(stderr, PlaceOf(*screen) + (screen->rpddPadrao->LastOutcome() == TReportDesignerDialog::Outcome::Stopped
                                              ? firstMessage(seen)
                                              : applyMessage));
        return kHeadlessFiltersFailed;
    }
    screen->RunReport(TReportDesignerDialog::Action::Preview);
    switch (screen->rpddPadrao->LastOutcome()) {
    case TReportDesignerDialog::Outcome::Ran: break;
    case TReportDesignerDialog::Outcome::Stopped:
        Print(stderr, PlaceOf(*screen) + firstMessage(seen));
        return kHeadlessFiltersFailed;
    default: Print(stderr, QStringLiteral("kwz-client: %1").arg(firstMessage(seen))); return kHeadlessRefused;
    }
    if (!written) {
        Print(stderr, QStringLiteral("kwz-client: %1").arg(runError.isEmpty() ? firstMessage(seen) : runError));
        return gStopSignal != 0 ? 128 + gStopSignal : kHeadlessRunFailed;
    }
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    qCInfo(lcReport).noquote() << QStringLiteral("relatório %1: %2 linhas, %3 páginas em %4 ms")
                                      .arg(request.reportCode)
                                      .arg(written->rows)
                                      .arg(written->pages)
                                      .arg(clock.elapsed());
    Print(toStdout ? stderr : stdout, QStringLiteral("%1: %2 %3, %4 %5, %6 s: %7")
                      .arg(request.reportCode)
                      .arg(written->rows)
                      .arg(written->rows == 1 ? QStringLiteral("linha") : QStringLiteral("linhas"))
                      .arg(written->pages)
                      .arg(written->pages == 1 ? QStringLiteral("página") : QStringLiteral("páginas"))
                      .arg(br.toString(clock.elapsed() / 1000.0, 'f', 2), output));
    if (!request.mailTo.isEmpty())
        return MailWritten(request, described, output, *written);
    return 0;
}

namespace {

struct Establishment {
    QString company;
    QString registration;
    QString file;  // the pattern's name for it
};

// "dd/mm/yyyy" of a date field as the screen shows it.
QDate ShownDate(const TForm& screen, const char* name)
{
    auto* edit = dynamic_cast<TCustomEdit*>(screen.FindComponent(name));
    return edit ? QDate::fromString(edit->Text().ToQString().trimmed(), QStringLiteral("dd/MM/yyyy")) : QDate();
}

QString ShownText(const TForm& screen, const char* name)
{
    auto* edit = dynamic_cast<TCustomEdit*>(screen.FindComponent(name));
    return edit ? edit->Text().ToQString().trimmed() : QString();
}

// The file of each establishment from the pattern, or the reason the pattern is refused: an
// unknown field, a field in a folder's name, a name outside the pattern's folder, two
// establishments onto one name.
QString NameFiles(const QString& pattern, const QString& period, std::vector<Establishment>& all)
{
    static const QRegularExpression field(QStringLiteral("\\{([^{}]*)\\}"));
    const QFileInfo info(pattern);
    const QString folder = QDir::cleanPath(info.absolutePath());
    // The text as given: a folder's name made of a field could be "..", and Qt's paths would
    // already have folded it away.
    if (pattern.left(pattern.lastIndexOf('/') + 1).contains('{'))
        return QStringLiteral("o padrão %1 tem {campos} no nome de uma pasta; eles só valem no nome do arquivo")
            .arg(pattern);
    for (auto it = field.globalMatch(info.fileName()); it.hasNext();) {
        const QString name = it.next().captured(1);
        if (name != QLatin1String("empresa") && name != QLatin1String("inscricao") && name != QLatin1String("periodo"))
            return QStringLiteral("o padrão %1 tem o campo {%2}; os campos são {empresa}, {inscricao} e {periodo}")
                .arg(pattern, name);
    }
    for (Establishment& e : all) {
        QString name = info.fileName();
        name.replace(QLatin1String("{empresa}"), ReportFileNamePart(e.company))
            .replace(QLatin1String("{inscricao}"), ReportFileNamePart(e.registration))
            .replace(QLatin1String("{periodo}"), period);
        const QString path = QDir::cleanPath(folder + '/' + name);
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains('/') ||
            QFileInfo(path).absolutePath() != folder)
            return QStringLiteral("o padrão %1 gravaria fora da pasta %2 (%3)").arg(pattern, folder, path);
        for (const Establishment& other : all) {
            if (&other == &e)
                break;
            if (other.file == path)
                return QStringLiteral("o padrão %1 dá o mesmo arquivo %2 à empresa %3, inscrição %4, e à empresa %5, "
                                      "inscrição %6; use {empresa} e {inscricao}")
                    .arg(pattern, path, other.company, other.registration, e.company, e.registration);
        }
        if (const QString problem = AtomicFile::TargetProblem(path); !problem.isEmpty())
            return AtomicWriteMessage(path, problem);
        e.file = path;
    }
    return {};
}

}  // namespace

int RunHeadlessReport(const HeadlessRequest& request, const PackageLoader& loader, TDtmDBGeral& module)
{
    // The runs collect the screen's messages in lists of their own: once they are over, what the
    // screens say while they close goes nowhere rather than to a list that is gone.
    struct QuietAfter {
        ~QuietAfter() { Application->MessageHook = [](const AnsiString&) {}; }
    } quiet;
    if (request.each.isEmpty())
        return RunOnce(request, loader);

    // The set applied once, as for one run, to learn the period and company it names.
    QStringList messages;
    Application->MessageHook = [&messages](const AnsiString& text) { messages << text.ToQString(); };
    TfrmDadosGerRel::UserFilters = false;
    TfrmDadosGerRel* screen = OpenScreenOf(loader, request.reportCode);
    if (!screen) {
        Print(stderr, messages.isEmpty() ? QStringLiteral("kwz-client: nenhum pacote carregado gera o relatório %1.")
                                               .arg(request.reportCode)
                                         : QStringLiteral("kwz-client: %1").arg(messages.first()));
        return kHeadlessRefused;
    }
    const QString screenCode = screen->lblCodTela->Caption().ToQString();
    FilterSet set;
    try {
        set = ReadFilterSetFile(FilterSetStore::Resolve(screenCode, request.filters));
    } catch (const Exception& e) {
        Print(stderr, QStringLiteral("kwz-client: %1").arg(e.Message().ToQString()));
        return kHeadlessRefused;
    }
    const auto loaded = screen->LoadFilters(request.filters, {});
    if (loaded == TfrmDadosGerRel::LoadResult::Refused || loaded == TfrmDadosGerRel::LoadResult::Declined) {
        Print(stderr, messages.isEmpty() ? QStringLiteral("kwz-client: o conjunto foi recusado.") : messages.first());
        return kHeadlessRefused;
    }
    const QDate from = ShownDate(*screen, "depEmissaoIni");
    const QDate to = ShownDate(*screen, "depEmissaoFim");
    const QString company = ShownText(*screen, "medCdEmpresa");

    // Every company and state registration with documents in the period (of the set's company
    // when it names one).
    std::vector<Establishment> all;
    {
        QString sql = QStringLiteral("SELECT DISTINCT CDEMPRESA, CDINSCESTA FROM CONHECTRANSP WHERE 1 = 1");
        if (from.isValid())
            sql += QStringLiteral(" AND DTEMISSAO >= ?");
        if (to.isValid())
            sql += QStringLiteral(" AND DTEMISSAO <= ?");
        if (!company.isEmpty())
            sql += QStringLiteral(" AND CDEMPRESA = ?");
        sql += QStringLiteral(" ORDER BY CDEMPRESA, CDINSCESTA");
        QSqlQuery query(module.Database());
        query.prepare(sql);
        if (from.isValid())
            query.addBindValue(from);
        if (to.isValid())
            query.addBindValue(to);
        if (!company.isEmpty())
            query.addBindValue(company);
        if (!query.exec()) {
            Print(stderr, QStringLiteral("kwz-client: os estabelecimentos do período não foram lidos: %1")
                              .arg(Application->Scrub(module.NoteFailure(query.lastError()))));
            return kHeadlessRunFailed;
        }
        while (query.next())
            all.push_back({query.value(0).toString().trimmed(), query.value(1).toString().trimmed(), {}});
    }
    if (all.empty()) {
        Print(stderr, QStringLiteral("kwz-client: nenhum estabelecimento tem documentos no período do conjunto."));
        return kHeadlessRunFailed;
    }

    const QString period = from.isValid() && to.isValid()
                               ? from.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("_a_") +
                                     to.toString(QStringLiteral("yyyy-MM-dd"))
                               : (from.isValid() ? from : to).toString(QStringLiteral("yyyy-MM-dd"));
    // A folder: the name a save from the preview offers, with the registration.
    QString pattern = request.output;
    if (QFileInfo(pattern).isDir() || pattern.endsWith('/'))
        pattern = QDir(pattern).filePath(request.reportCode + QStringLiteral("_empresa-{empresa}_{inscricao}") +
                                         (period.isEmpty() ? QString() : QStringLiteral("_{periodo}")) + '.' +
                                         request.format);
    if (!QFileInfo(QFileInfo(pattern).absolutePath()).isDir() && !pattern.left(pattern.lastIndexOf('/')).contains('{')) {
        Print(stderr, QStringLiteral("kwz-client: a pasta de %1 não existe.").arg(pattern));
        return kHeadlessRefused;
    }
    if (const QString problem = NameFiles(pattern, period, all); !problem.isEmpty()) {
        Print(stderr, QStringLiteral("kwz-client: --each: %1.").arg(problem));
        return kHeadlessRefused;
    }

    // Each establishment runs the set with its company and registration, through the same
    // screen and checks as a run of one.
    QTemporaryDir sets;
    if (!sets.isValid()) {
        Print(stderr, QStringLiteral("kwz-client: não foi possível criar uma pasta temporária."));
        return kHeadlessRunFailed;
    }
    int exit = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        const Establishment& e = all[i];
        FilterSet one = set;
        std::erase_if(one.entries, [](const FilterSetEntry& entry) {
            return entry.name == "medCdEmpresa" || entry.name == "medInscrEstad";
        });
        // The company's field comes first: leaving it clears the registration.
        one.entries.insert(one.entries.begin(), {{"medCdEmpresa", e.company}, {"medInscrEstad", e.registration}});
        const QString file = sets.filePath(QStringLiteral("estabelecimento-%1.ini").arg(i));
        try {
            WriteFilterSetFile(one, file);
        } catch (const Exception& ex) {
            Print(stderr, QStringLiteral("kwz-client: %1").arg(ex.Message().ToQString()));
            return kHeadlessRunFailed;
        }
        HeadlessRequest each = request;
        each.each.clear();
        each.filters = file;
        each.output = e.file;
        gAbout = QStringLiteral("empresa %1, inscrição %2: ").arg(e.company, e.registration);
        const int code = RunOnce(each, loader);
        gAbout.clear();
        // Stopped by a signal: the establishments after it are not run either.
        if (gStopSignal != 0)
            return code != 0 ? code : 128 + gStopSignal;
        if (code != 0 && exit == 0)
            exit = code;
    }
    return exit;
}
