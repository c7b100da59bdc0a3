/*
 * Saves a report as an Excel workbook, with the writing itself done by the function table that
 * ReportDevices::Get() returns. The interactive save leaves the path and the progress to
 * SaveReportInteractive, whose callback runs SaveXlsx; that opens a pass of its own and hands it
 * to WriteXlsx.
 */
#include "report/ReportXlsx.h"
#include "report/ReportDevices.h"
#include "report/ReportExport.h"

qint64 WriteXlsx(ReportPass& pass, const QString& path, const QString& sheetName, const ReportProgress& progress)
{
    return ReportDevices::Get().writeXlsx(pass, path, sheetName, progress);
}

qint64 SaveXlsx(const ReportSession& session, const QString& path, const ReportProgress& progress)
{
    auto pass = session.OpenPass();
    const ReportRun& run = session.Run();
    // The run's title names the sheet when there is no definition or its code is empty.
    const QString name = run.definition && !run.definition->code.isEmpty() ? run.definition->code : run.title;
    return WriteXlsx(*pass, path, name, progress);
}

QString SaveXlsxInteractive(const ReportSession& session, QWidget* parent)
{
    return SaveReportInteractive(
        session, parent,
        {QStringLiteral("Salvar planilha do Excel"), QStringLiteral("xlsx"),
         QStringLiteral("Planilhas do Excel (*.xlsx)"), QStringLiteral("Gravando a planilha"),
         QStringLiteral("Exportação para o Excel cancelada: nenhum arquivo foi gravado.")},
        [&](const QString& path, const ReportProgress& progress) { SaveXlsx(session, path, progress); });
}
