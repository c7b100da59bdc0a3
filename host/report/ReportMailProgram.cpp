/*
 * Builds the subject and body of the message from a ReportRun and hands them, with the saved file,
 * to the desktop's xdg-email. Problems reach the user on two paths: what stops the program from
 * starting is returned as text, while a bad exit arrives later through the process's finished
 * signal and is shown as a message. The process object therefore outlives the call and frees
 * itself.
 */
#include "report/ReportMailProgram.h"
#include "report/ReportProgressDialog.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

QString ReportMailSubject(const ReportRun& run)
{
    // A run without a definition, or with an empty code, is named by its title alone.
    const QString code = run.definition ? run.definition->code : QString();
    return code.isEmpty() ? QStringLiteral("Relatório %1").arg(run.title)
                          : QStringLiteral("Relatório %1 - %2").arg(code, run.title);
}

QString ReportMailBody(const ReportRun& run)
{
    QString body = QStringLiteral("Segue em anexo o relatório %1.\n").arg(run.title);
    // A null filter list counts as an empty one, so the "Filtros:" heading never stands without
    // lines below it.
    if (run.filters && !run.filters->empty()) {
        body += QStringLiteral("\nFiltros:\n");
        for (const ReportFilterText& f : *run.filters)
            body += QStringLiteral("  %1: %2\n").arg(f.label, f.value);
    }
    return body;
}

namespace {

// xdg-email's exit codes, in the user's words.
QString Failure(int code)
{
    // A crash arrives here as -1 and takes the default text, which shows the number.
    switch (code) {
    case 2: return QStringLiteral("o arquivo anexado não foi encontrado");
    case 3: return QStringLiteral("nenhum programa de e-mail está configurado nesta área de trabalho");
    case 5: return QStringLiteral("sem permissão para ler o arquivo anexado");
    default: return QStringLiteral("o programa de e-mail não abriu (xdg-email terminou com %1)").arg(code);
    }
}

}  // namespace

QString OpenMailProgram(const QString& file, const QString& subject, const QString& body)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    if (program.isEmpty())
        return QStringLiteral("O PDF foi salvo, mas o programa de e-mail não pode ser aberto: xdg-email não está "
                              "instalado (pacote xdg-utils). Anexe o arquivo %1 no seu programa de e-mail.")
            .arg(file);
    // No parent: the mail program may outlive the preview, and the client too.
    auto* process = new QProcess;
    process->setProgram(program);
    // Each list entry reaches the program as one argument without a shell, so spaces, quotes and
    // the body's line breaks need no escaping.
    process->setArguments({QStringLiteral("--utf8"), QStringLiteral("--subject"), subject, QStringLiteral("--body"),
                           body, QStringLiteral("--attach"), file});
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    // `file` is captured by value because the handler normally runs after this function has
    // returned.
    QObject::connect(process, &QProcess::finished, process, [process, file](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || code != 0)
            ShowReportMessage(nullptr, QStringLiteral("O PDF %1 foi salvo, mas não foi possível abrir o programa de "
                                                      "e-mail: %2.")
                                           .arg(file, Failure(status == QProcess::NormalExit ? code : -1)));
        // Deferred, because the object is still emitting the signal that runs this handler.
        process->deleteLater();
    });
    process->start();
    // Waits at most five seconds. A process that fails to start emits no finished signal, so it is
    // deleted here, after its error text has been copied.
    if (!process->waitForStarted(5000)) {
        const QString why = process->errorString();
        delete process;
        return QStringLiteral("O PDF %1 foi salvo, mas não foi possível abrir o programa de e-mail: %2.").arg(file, why);
    }
    return {};
}
