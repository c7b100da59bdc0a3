#pragma once
// What a long report operation shows the user: a progress dialog with Cancel, and a message
// when it ends in a way the user should hear of (cancelled).

#include "report/ReportEngine.h"

#include <QString>
#include <memory>
#include <optional>

class QWidget;

// A progress dialog that appears only when a run lasts, with Cancel. `total` is the number
// of rows expected when known (a bar), else the dialog counts rows read.
class ReportProgressDialog {
public:
    ReportProgressDialog(QWidget* parent, QString label, std::optional<qint64> total);
    ~ReportProgressDialog();
    ReportProgressDialog(const ReportProgressDialog&) = delete;
    ReportProgressDialog& operator=(const ReportProgressDialog&) = delete;
    ReportProgress Sink();

private:
    bool Step(qint64 rows);
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// An information message for the user: the application's message hook when a test or a
// scenario set one, else a message box.
void ShowReportMessage(QWidget* parent, const QString& text);
