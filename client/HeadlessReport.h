#pragma once
// kwz-client --run-report: a report run without a window, from a filter set to a file.
//
// It opens the screen that runs the report code as the menu does (the package's IniProc),
// off screen, applies the set through the screen's own handlers and asks for the report
// through the same report step as the preview action; only the last step differs: the
// runner writes the file instead of opening the preview. Messages that a user would see in
// a box are collected and the first one goes to standard error.
//
// Exit codes: 0 the file was written (one summary line on standard output); 1 the report
// could not be run or written (database error, folder not writable); 2 nothing was tried:
// bad options, no package with that report, a set file that is refused, a set saved on
// another database, an unknown definition; 3 the screen refused the filters, with the
// screen's message; 4 the file was written but the e-mail of --mail-to could not be sent
// after its tries (the server's reply on standard error); 128 + the signal's number (130,
// 143) when SIGINT or SIGTERM came while the file was being written, which cancels it as
// the progress dialog's Cancel does. Nothing is left under the output name unless the exit
// code is 0 or 4, and no temporary file beside it.

#include "MailDelivery.h"

#include <QString>
#include <QStringList>

class PackageLoader;
class TDtmDBGeral;

struct HeadlessRequest {
    QString reportCode;
    QString filters;
    QString definition;
    QString format;  // pdf, csv, xlsx
    QString output;
    bool pdfa = false;  // the PDF as PDF/A-1b
    // "estabelecimento": one run for each company and state registration with documents in
    // the set's period (of the set's company when it names one); `output` is then a pattern
    // ({empresa}, {inscricao}, {periodo}) or a folder. A failed establishment is reported and
    // the others go on; the exit code is the first failure's, 0 when every file was written
    // (and sent).
    QString each;
    QStringList mailTo;  // empty: nothing is sent
    QString mailSubject;
    MailSettings mail;
};

inline constexpr int kHeadlessRunFailed = 1;
inline constexpr int kHeadlessRefused = 2;
inline constexpr int kHeadlessFiltersFailed = 3;
inline constexpr int kHeadlessMailFailed = 4;

// `module`: the client's data module, which the screens read through; the run's own reading
// (the establishments of a run for each one) goes through it too.
int RunHeadlessReport(const HeadlessRequest& request, const PackageLoader& loader, TDtmDBGeral& module);
