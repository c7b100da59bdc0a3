#include "report/ReportExportPdf.h"
#include "report/ReportExport.h"
#include "report/ReportPages.h"

#include <QPainter>
#include <QPdfWriter>
#include "toolkit/AtomicFile.h"

int SavePdf(const ReportSession& session, const ReportLayout& layout, const QString& path,
            const ReportProgress& progress)
{
    AtomicFile file(path);
    file.Open();
    int pages = 0;
    {
        QPdfWriter writer(&file.Device());
        writer.setResolution(300);
        writer.setPageLayout(ReportPageLayout(layout));
        writer.setTitle(session.Run().title);
        writer.setCreator(QStringLiteral("KWZ"));
        QPainter painter;
        if (!painter.begin(&writer))
            throw Exception(AnsiString::FromQString(QStringLiteral("Não foi possível gerar o PDF %1.").arg(path)));
        try {
            pages = PaintReport(session, layout, writer, painter, progress);
        } catch (...) {
            // The unfinished document goes with the temporary file, which is not committed.
            painter.end();
            throw;
        }
        painter.end();
    }
    file.Commit();
    return pages;
}

QString SavePdfInteractive(const ReportSession& session, const ReportLayout& layout, QWidget* parent)
{
    return SaveReportInteractive(
        session, parent,
        {QStringLiteral("Salvar PDF"), QStringLiteral("pdf"), QStringLiteral("Documentos PDF (*.pdf)"),
         QStringLiteral("Gerando o PDF"), QStringLiteral("Geração do PDF cancelada: nenhum arquivo foi gravado.")},
        [&](const QString& path, const ReportProgress& progress) { SavePdf(session, layout, path, progress); });
}
