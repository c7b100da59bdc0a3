#pragma once
// The report saved as a PDF document: its pages as the preview lays them out (ReportPages.h),
// at 300 dots an inch, titled after the run.

#include "report/ReportEngine.h"
#include "report/ReportLayout.h"

#include <QString>

class QWidget;

// Throws EReportCancelled when cancelled and Exception when the file cannot be written;
// returns the pages written.
int SavePdf(const ReportSession& session, const ReportLayout& layout, const QString& path,
            const ReportProgress& progress = {});

// The interactive save (ReportExport.h): the file written, or the empty text.
QString SavePdfInteractive(const ReportSession& session, const ReportLayout& layout, QWidget* parent);
