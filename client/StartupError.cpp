/*
 * Sends a startup failure, scrubbed when the application object exists, to stderr, the log file
 * and, on request, a message box.
 */
#include "StartupError.h"
#include "LogSink.h"
#include "toolkit/Forms.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>

void ReportStartupError(const QString& message, bool showBox)
{
    // The application's scrubber knows the password once the settings are read.
    const QString text = Application ? Application->Scrub(message) : message;
    std::fprintf(stderr, "kwz-client: %s\n", text.toLocal8Bit().constData());
    LogSink::ToFile(QtCriticalMsg, "kwz.client", text);
    std::fflush(stderr);
    // Widgets need a QApplication; the cast gives null for none or a plain QCoreApplication.
    if (showBox && qobject_cast<QApplication*>(QCoreApplication::instance()))
        QMessageBox::critical(nullptr, QStringLiteral("KWZ - Cliente"), text);
}
