#pragma once
// Runs a scenario file's steps through the real widgets, one step per turn of the event
// loop, and reports each failed check and the final count.
//
// Modal dialogs: a step that opens one (a message box, a lookup list) does not return
// until the dialog closes, since the dialog runs an event loop of its own. The steps that
// follow must then run inside that loop: they answer the dialog. So each turn first arms
// the next turn and then runs one step; a turn that finds a step still in progress and no
// modal dialog open waits, because that step has been answered and is still unwinding.

#include "scenario/Checks.h"
#include "scenario/ScenarioParser.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

class MainWindow;
class PackageLoader;
class TDtmDBGeral;

// For load tests: how long the parts of a file take, and the file run again and again.
struct ScenarioTiming {
    // When set, one line per part of the file that a `mark NAME` step begins (and per run):
    //   step NAME MS ok|failed END  from the mark to the next one or to the end of the run;
    //                               failed when a check failed or a step could not run there;
    //                               END is when it ended, in ms since the epoch
    //   run N MS PASSED FAILED RSS_KB   the end of run N, with the process's resident memory
    //   shown NS                    the first paint of a screen an `open` step opened, on
    //                               the monotonic clock (scenario/FirstPaint.h)
    //   failure AT NAME LINE TEXT    a failure as the output reports it, AT in ms since the
    //                               epoch, NAME the part it fell in ("-" before any mark),
    //                               LINE the step's line, TEXT on one line: a load test
    //                               tells by it which server fault a message belongs to
    std::FILE* times = nullptr;
    // Runs the file again (each time from a closed screen) until this long has passed.
    qint64 repeatForMs = 0;
    // Waits this long before each `mark`, as a clerk pauses between one task and the next; the
    // pause is not part of any mark's time. The runner sleeps in the event loop meanwhile, so
    // many clients pausing cost the machine nothing.
    qint64 pauseMs = 0;
};

class ScenarioRunner final : public QObject {
    Q_OBJECT
public:
    // `module`: the client's data module, which the screens read through (a `declare` step's
    // query is written for its engine).
    ScenarioRunner(QString fileName, std::vector<ScenarioStep> steps, PackageLoader& loader, MainWindow* window,
                   TDtmDBGeral& module, std::FILE* out = stdout, ScenarioTiming timing = {});
    ~ScenarioRunner() override;

    // Reads and parses a scenario file (UTF-8); false with the reason when it cannot be read.
    static bool ReadFile(const QString& path, std::vector<ScenarioStep>* steps, QString* error);

    // Starts at the next turn of the event loop; Finished comes once everything unwound.
    void Start();

    int Passed() const { return passed_; }
    int Failed() const { return failed_; }
    // 0 when every check passed and every step ran.
    int ExitCode() const { return failed_ > 0 || broken_ ? 1 : 0; }

signals:
    void Finished(int exitCode);

private:
    void Arm();
    void Turn();
    void RunStep(const ScenarioStep& step);
    StepResult RunAction(const ScenarioStep& step);
    void Settle();
    void Report(int line, const QString& message);
    // The file ends: after a step that could not run, or after its last step.
    void EndFile();
    // Closes what is still open, one dialog per turn, and finishes once all unwound.
    void Wind();
    // The end of a mark's part: its line in the times file.
    void EndMark();
    // Starts the file again after a run, when the repeat time is not over.
    bool Repeat();

    QString fileName_;
    std::vector<ScenarioStep> steps_;
    PackageLoader& loader_;
    TDtmDBGeral& module_;
    QPointer<MainWindow> window_;
    std::FILE* out_;

    size_t next_ = 0;
    int depth_ = 0;                    // steps in progress, the blocked ones included
    bool settling_ = false;            // the events after a step are being processed
    QPointer<QWidget> settlingModal_;  // the dialog that was open when that began
    bool ending_ = false;
    bool done_ = false;
    bool broken_ = false;  // a step could not run
    int passed_ = 0;
    int failed_ = 0;
    int lastLine_ = 0;
    QElapsedTimer endingFor_;
    // The parameters of a `declare` step, until the next report run takes them.
    std::optional<std::vector<std::string>> declared_;

    ScenarioTiming timing_;
    QElapsedTimer runClock_;
    QElapsedTimer markClock_;
    QElapsedTimer repeatClock_;
    QString mark_;
    bool markFailed_ = false;
    bool pausing_ = false;      // waiting out the pause before the mark at next_
    bool pausedForMark_ = false;  // that pause is over: the mark runs at the next turn
    int runs_ = 0;
    bool runEnded_ = false;
    bool runBroken_ = false;
    int runPassed_ = 0;
    int runFailed_ = 0;
};
