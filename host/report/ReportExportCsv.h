#pragma once
// The report saved as a CSV file: ";"-separated, UTF-8 with a byte-order mark, CRLF line ends,
// a first line of headings; numbers with a decimal comma and no thousands separator, dates as
// dd/mm/yyyy (the cells: ReportCsv.h).

#include "report/ReportEngine.h"

#include <QString>

class QIODevice;
class QWidget;

// A write of WriteCsv that failed, with the system's reason ("Falha ao gravar: REASON").
class ECsvWriteFailed : public Exception {
public:
    explicit ECsvWriteFailed(const QString& why)
        : Exception(AnsiString::FromQString(QStringLiteral("Falha ao gravar: %1").arg(why))), reason(why)
    {
    }
    QString reason;
};

// The pass's rows written to `out`. Throws EReportCancelled when progress returns false.
// Returns the rows written.
qint64 WriteCsv(ReportPass& pass, QIODevice& out, const ReportProgress& progress = {});

// The session's report, in a pass of its own, to the file at `path`. Throws EReportCancelled
// when cancelled and Exception when the file cannot be written.
qint64 SaveCsv(const ReportSession& session, const QString& path, const ReportProgress& progress = {});

// The interactive save (ReportExport.h): the file written, or the empty text.
QString SaveCsvInteractive(const ReportSession& session, QWidget* parent);
