/*
 * Writes a report as a PDF through a temporary file: a writer on the file's device, a painter on
 * the writer, the pages painted, then the commit. The order of closing matters, since the document
 * is complete only once the painter has ended. For an archive the writer also gets the PDF/A-1b
 * version and an XMP packet built from the run. The interactive form chooses between the two by
 * the filter left chosen in the file dialog.
 */
#include "report/ReportExportPdf.h"
#include "report/ReportExport.h"
#include "report/ReportPages.h"

#include <QDateTime>
#include <QPainter>
#include <QPdfWriter>
#include <QStringList>
#include "toolkit/AtomicFile.h"

namespace {

QByteArray Escaped(const QString& text)
{
    // Ampersands, angle brackets and double quotes become entities that XML predefines too, so a
    // title holding one of them does not break the packet's markup.
    return text.toHtmlEscaped().toUtf8();
}

}  // namespace

QByteArray PdfArchiveMetadata(const ReportRun& run, const QDateTime& created)
{
    const QString code = run.definition ? run.definition->code : QString();
    QStringList filters;
    if (run.filters)
        for (const ReportFilterText& f : *run.filters)
            filters << f.label + QStringLiteral(": ") + f.value;
    // The dates as the information dictionary holds them (UTC, to the second): PDF/A wants
    // the two to agree.
    const QByteArray date = created.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")).toLatin1();
    QByteArray xmp;
    xmp += "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
           "  <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
           "    <rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\" rdf:about=\"\">\n"
           "      <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" + Escaped(run.title) +
           "</rdf:li></rdf:Alt></dc:title>\n";
    // Without a definition, or with an empty code, both elements are left out rather than written
    // empty.
    if (!code.isEmpty())
        xmp += "      <dc:identifier>" + Escaped(code) + "</dc:identifier>\n"
               "      <dc:subject><rdf:Bag><rdf:li>" + Escaped(code) + "</rdf:li></rdf:Bag></dc:subject>\n";
    xmp += "      <dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">" +
           Escaped(filters.isEmpty() ? QStringLiteral("Sem filtros") : filters.join(QStringLiteral("; "))) +
           "</rdf:li></rdf:Alt></dc:description>\n"
           "    </rdf:Description>\n"
           "    <rdf:Description xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" rdf:about=\"\" xmp:CreatorTool=\"KWZ\" "
           "xmp:CreateDate=\"" + date + "\" xmp:ModifyDate=\"" + date + "\"/>\n"
           "    <rdf:Description xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" rdf:about=\"\" pdf:Producer=\"Qt " +
           QByteArray(qVersion()) + "\"/>\n"
           "    <rdf:Description xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\" rdf:about=\"\" pdfaid:part=\"1\" "
           "pdfaid:conformance=\"B\"/>\n"
           "  </rdf:RDF>\n"
           "</x:xmpmeta>\n"
           "<?xpacket end='w'?>";
    return xmp;
}

int SavePdf(const ReportSession& session, const ReportLayout& layout, const QString& path,
            const ReportProgress& progress, PdfKind kind)
{
    AtomicFile file(path);
    file.Open();
    int pages = 0;
    {
        // Declared after the file and before the painter, so on every way out the painter goes
        // first and the file last; the block closes the writer before Commit.
        QPdfWriter writer(&file.Device());
        // Everything about the document is set before painter.begin, which starts writing it.
        writer.setResolution(300);
        writer.setPageLayout(ReportPageLayout(layout));
        writer.setTitle(session.Run().title);
        writer.setCreator(QStringLiteral("KWZ"));
        if (kind == PdfKind::ArchiveA1b) {
            writer.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
            writer.setDocumentXmpMetadata(PdfArchiveMetadata(session.Run(), QDateTime::currentDateTimeUtc()));
        }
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
    QString chosen;
    const QString archive = QString::fromUtf8(kPdfArchiveFilter);
    return SaveReportInteractive(
        session, parent,
        {QStringLiteral("Salvar PDF"), QStringLiteral("pdf"), QString::fromUtf8(kPdfFilter) + QStringLiteral(";;") + archive,
         QStringLiteral("Gerando o PDF"), QStringLiteral("Geração do PDF cancelada: nenhum arquivo foi gravado.")},
        [&](const QString& path, const ReportProgress& progress) {
            // The filter is captured by reference and read only when the save runs, after the file
            // dialog has filled it in; any text but the archive's filter, an empty one included,
            // gives a plain PDF.
            SavePdf(session, layout, path, progress, chosen == archive ? PdfKind::ArchiveA1b : PdfKind::Plain);
        },
        &chosen);
}
