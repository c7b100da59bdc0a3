#pragma once
// The report saved as a PDF document: its pages as the preview lays them out (ReportPages.h),
// at 300 dots an inch, titled after the run.

#include "report/ReportEngine.h"
#include "report/ReportLayout.h"

#include <QString>

class QWidget;

// How the document is written: plain PDF, or PDF/A-1b for an archive kept for years (fonts
// embedded, as in every PDF written here, and XMP metadata that names the report's title, its
// code and the filters in force).
enum class PdfKind { Plain, ArchiveA1b };

// Throws EReportCancelled when cancelled and Exception when the file cannot be written;
// returns the pages written.
int SavePdf(const ReportSession& session, const ReportLayout& layout, const QString& path,
            const ReportProgress& progress = {}, PdfKind kind = PdfKind::Plain);

// The XMP packet of a PDF/A-1b document: title, report code (dc:identifier, dc:subject), the
// filters in force (dc:description), the tool and the dates, and the PDF/A part and conformance.
// `created` is the document's creation time, as its information dictionary gives it.
QByteArray PdfArchiveMetadata(const ReportRun& run, const QDateTime& created);

// The interactive save (ReportExport.h): the file written, or the empty text. Its dialog
// offers the plain PDF (first) and PDF/A-1b for an archive.
QString SavePdfInteractive(const ReportSession& session, const ReportLayout& layout, QWidget* parent);
inline const char* const kPdfFilter = "Documentos PDF (*.pdf)";
inline const char* const kPdfArchiveFilter = "PDF/A-1b, para arquivamento (*.pdf)";
