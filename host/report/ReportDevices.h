#pragma once
// The report's output devices that need libraries of their own, the printer (Qt Print Support)
// and the Excel workbook (libxlsxwriter), live in a module beside libhost.so,
// host-report-devices.so, built from report/devices/. libhost loads it the first time a report
// is printed or saved as a workbook, so that a start of the client, which does neither, maps
// neither library. PrintReport, PrintInteractive and WriteXlsx (ReportExport.h, ReportXlsx.h)
// are the way in; this table is only how they reach the module.

#include "report/ReportEngine.h"
#include "report/ReportLayout.h"

#include <QString>

class QPrinter;
class QWidget;

struct ReportDeviceFunctions {
    int (*printReport)(const ReportSession& session, const ReportLayout& layout, QPrinter& printer,
                       const ReportProgress& progress);
    void (*printInteractive)(const ReportSession& session, const ReportLayout& layout, QWidget* parent);
    qint64 (*writeXlsx)(ReportPass& pass, const QString& path, const QString& sheetName,
                        const ReportProgress& progress);
};

namespace ReportDevices {
// The module's table, loaded on the first call; throws Exception with the loader's reason when
// the module cannot be loaded.
const ReportDeviceFunctions& Get();
}  // namespace ReportDevices

// The module's side (report/devices/).
int PrintOnPrinter(const ReportSession& session, const ReportLayout& layout, QPrinter& printer,
                   const ReportProgress& progress);
void PrintWithDialog(const ReportSession& session, const ReportLayout& layout, QWidget* parent);
qint64 WriteXlsxWorkbook(ReportPass& pass, const QString& path, const QString& sheetName,
                         const ReportProgress& progress);
extern "C" const ReportDeviceFunctions* kwzReportDevices();
