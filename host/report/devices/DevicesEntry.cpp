// The report devices' module's one export: the table of what it does.

#include "report/ReportDevices.h"

extern "C" __attribute__((visibility("default"))) const ReportDeviceFunctions* kwzReportDevices()
{
    static const ReportDeviceFunctions functions{PrintOnPrinter, PrintWithDialog, WriteXlsxWorkbook};
    return &functions;
}

// The version the module was built as, for kwz-client --check.
extern "C" __attribute__((visibility("default"))) const char kwz_report_devices_version[] = KWZ_VERSION;
