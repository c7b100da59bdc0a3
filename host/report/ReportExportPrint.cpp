/*
 * Hands printing to the functions that ReportDevices::Get() holds, with the arguments unchanged;
 * results and exceptions come straight back to the caller.
 */
#include "report/ReportExportPrint.h"
#include "report/ReportDevices.h"

int PrintReport(const ReportSession& session, const ReportLayout& layout, QPrinter& printer,
                const ReportProgress& progress)
{
    return ReportDevices::Get().printReport(session, layout, printer, progress);
}

void PrintInteractive(const ReportSession& session, const ReportLayout& layout, QWidget* parent)
{
    ReportDevices::Get().printInteractive(session, layout, parent);
}
