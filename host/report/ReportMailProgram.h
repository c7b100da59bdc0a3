#pragma once
// "Enviar por e-mail" from the preview: the user's own mail program opened on a new message with
// the saved file attached, through xdg-email, the desktop's own way to reach it (xdg-utils).

#include "report/ReportEngine.h"

#include <QString>

// The subject and body that name the run: the report's code and title, the filters in force.
QString ReportMailSubject(const ReportRun& run);
QString ReportMailBody(const ReportRun& run);

// Starts xdg-email with `file` attached. The empty text when it started; else what keeps it from
// the user's mail program. A failure that xdg-email reports once started (no mail program set
// up) comes later, through ShowReportMessage.
QString OpenMailProgram(const QString& file, const QString& subject, const QString& body);
