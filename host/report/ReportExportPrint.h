#pragma once
// The report printed. Printing (and the Excel workbook, ReportXlsx.h) lives in a module of its
// own, loaded the first time one is asked for (ReportDevices.h); these are the way in.

#include "report/ReportEngine.h"
#include "report/ReportLayout.h"

class QPrinter;
class QWidget;

// Honours the printer's page range (QPrinter::fromPage/toPage) when it is set. Throws
// EReportCancelled when cancelled; returns the pages printed.
int PrintReport(const ReportSession& session, const ReportLayout& layout, QPrinter& printer,
                const ReportProgress& progress = {});

// The print dialog with a page range, then the pages under a progress dialog with Cancel,
// and a message when it was cancelled. Failures propagate to the caller's handler.
void PrintInteractive(const ReportSession& session, const ReportLayout& layout, QWidget* parent);
