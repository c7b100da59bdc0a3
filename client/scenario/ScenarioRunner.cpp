#include "scenario/ScenarioRunner.h"
#include "report/ReportExportCsv.h"
#include "report/ReportPreview.h"
#include "MainWindow.h"
#include "PackageLoader.h"
#include "scenario/FirstPaint.h"
#include "scenario/Surface.h"
#include "scenario/TextFormat.h"
#include "scenario/UserInput.h"

#include "data/DataModule.h"
#include "toolkit/BoundedFile.h"
#include "report/ReportDesigner.h"
#include "reportscreen/DadosGerRel.h"
#include "toolkit/Exceptions.h"
#include "toolkit/Forms.h"
#include "toolkit/ModalDialog.h"
#include "inhouse/LookupList.h"
#include "toolkit/StdCtrls.h"
#include "runtime/ProcessMemory.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QToolBar>
#include <QAction>
#include <QMessageBox>
#include <QPixmap>
#include <QProgressDialog>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QWindow>
#include <QStringDecoder>
#include <QTimer>

#include <algorithm>
#include <cstdlib>

namespace {

// Closing what a finished file left open must not take longer than this; beyond it the
// package keeps opening dialogs and the run is abandoned.
constexpr qint64 kEndingLimitMs = 10000;

StepResult NoScreen()
{
    return StepResult::CannotRun(QStringLiteral("no screen open"));
}

// The user cannot reach the screen behind a modal dialog.
StepResult BlockedByDialog()
{
    return StepResult::CannotRun(
        QStringLiteral("a dialog is open: %1").arg(Quoted(Surface::TitleOf(Surface::OpenModal()))));
}

// The screen's control that a step acts on with the mouse: shown, and reachable.
StepResult ReachControl(const PackageLoader& loader, const QString& name, TControl** control)
{
    // Tests in the order a user would meet the obstacles: no screen, a dialog in front, then the
    // control itself. *control may be set although the result is not Done, so callers use it only
    // after Done.
    TForm* form = Surface::Screen(loader);
    if (!form)
        return NoScreen();
    if (Surface::OpenModal())
        return BlockedByDialog();
    bool exists = false;
    *control = Surface::FindControl(*form, name, &exists);
    // exists separates a name the screen lacks from a component that gives no control or has no
    // widget, so that the message can say which it is.
    if (!exists)
        return StepResult::CannotRun(QStringLiteral("unknown control %1").arg(name));
    if (!*control || !(*control)->Widget())
        return StepResult::CannotRun(QStringLiteral("%1 is not a control").arg(name));
    if (!(*control)->Widget()->isVisible())
        return StepResult::CannotRun(QStringLiteral("%1 is not shown").arg(name));
    return StepResult::Done();
}

// A file dialog reads its folder in a thread of its own, and under a window manager it is
// shown and given the focus some moments after it opens: keys typed before then leave its
// Save button disabled over a typed name. The steps that answer it wait until it shows, has
// the focus and has read its folder (at most two seconds), as a user's eyes do.
bool FileDialogLoading(QWidget* modal)
{
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (!dialog)
        return false;
    constexpr qint64 kMostMs = 2000;
    const char* const since = "kwzShownSinceMs";
    const char* const loaded = "kwzFolderLoaded";
    const bool ready = dialog->windowHandle() && dialog->windowHandle()->isExposed() &&
                       QApplication::activeWindow() == dialog;
    if (dialog->property(loaded).toBool() && ready)
        return false;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (!dialog->property(since).isValid()) {
        dialog->setProperty(since, now);
        if (auto* model = dialog->findChild<QFileSystemModel*>())
            QObject::connect(model, &QFileSystemModel::directoryLoaded, dialog,
                             [dialog, loaded] { dialog->setProperty(loaded, true); });
    }
    return now - dialog->property(since).toLongLong() < kMostMs;
}

// Unlike ReachControl this does not refuse an open dialog. The screen is asked for only when there
// is no target, to choose the message.
StepResult KeyboardTarget(const PackageLoader& loader, QWidget** target)
{
    *target = Surface::KeyboardTarget(loader);
    if (*target)
        return StepResult::Done();
    if (!Surface::Screen(loader))
        return NoScreen();
    return StepResult::CannotRun(QStringLiteral("no control has the focus"));
}

// Works in two stages, opening the list by a click and then picking the item. The item is looked
// up first, so a step that names a missing one fails before anything is clicked.
StepResult Select(const PackageLoader& loader, const ScenarioStep& step)
{
    TControl* control = nullptr;
    if (StepResult r = ReachControl(loader, step.name, &control); r.status != StepResult::Status::Done)
        return r;
    auto* box = dynamic_cast<TComboBox*>(control);
    // A QPointer, because the events that run during the click below may destroy the combo box;
    // the pointer then reads as null.
    QPointer<QComboBox> combo = box ? qobject_cast<QComboBox*>(box->Widget()) : nullptr;
    if (!combo)
        return StepResult::CannotRun(QStringLiteral("%1 is not a combo box").arg(step.name));
    if (!combo->isEnabled())
        return StepResult::CannotRun(QStringLiteral("%1 is disabled").arg(step.name));
    const std::vector<AnsiString> items = box->Items();
    // Compared in the items' own type. The first of several equal items wins, and the loop still
    // runs to the end so that the message can list them all.
    const AnsiString wanted = AnsiString::FromQString(step.text);
    int index = -1;
    QStringList shown;
    for (size_t i = 0; i < items.size(); ++i) {
        shown << items[i].ToQString();
        if (index < 0 && items[i] == wanted)
            index = int(i);
    }
    if (index < 0)
        return StepResult::CannotRun(
            QStringLiteral("%1 has no item %2 (items: %3)").arg(step.name, Quoted(step.text), QuotedList(shown)));
    // The click leaves the field the user is in; its exit handler may refuse, with a
    // message that the next steps answer while this click waits.
    UserInput::OpenComboList(combo);
    // The box went away during the click, so there is nothing left to pick from and the step
    // counts as done.
    if (!combo)
        return StepResult::Done();
    TForm* form = Surface::Screen(loader);
    // False when the field the user was in kept the focus, for instance because its exit handler
    // refused. SelectComboItem is told this along with the index.
    const bool focusArrived =
        form && form->ActiveControl() && form->ActiveControl()->Widget() == static_cast<QWidget*>(combo.data());
    QString why;
    switch (UserInput::SelectComboItem(combo, index, focusArrived, &why)) {
    case UserInput::SelectResult::Failed:
        return StepResult::CannotRun(
            QStringLiteral("could not pick %1 in %2: %3").arg(Quoted(step.text), step.name, why));
    default: return StepResult::Done();
    }
}

StepResult Pick(const ScenarioStep& step)
{
    OpenList* list = OpenList::Current();
    if (!list)
        return StepResult::CannotRun(QStringLiteral("no list open"));
    std::vector<int> rows;
    // Rows are 1-based in the scenario and 0-based in the list: `pick 1,3` passes 0 and 2.
    for (int row : step.rows)
        rows.push_back(row - 1);
    list->Pick(rows);
    return StepResult::Done();
}

// `cancel` with a question open (a box with a No button) answers No, as Escape does.
bool AnswersNo(const ScenarioStep& step)
{
    // RunStep asks this before it stops at an unanswered box, so such a `cancel` gets through to
    // Cancel. With a box that has no No button it does not, and the file ends there.
    QMessageBox* box = Surface::OpenMessageBox();
    return step.kind == StepKind::Cancel && box && box->button(QMessageBox::No);
}

StepResult Cancel()
{
    // The question comes first, then the list, then any other dialog. The list is tried before the
    // general case so that it ends through its own Cancel.
    if (QMessageBox* box = Surface::OpenMessageBox(); box && box->button(QMessageBox::No)) {
        UserInput::ClickCentre(box->button(QMessageBox::No));
        return StepResult::Done();
    }
    if (OpenList* list = OpenList::Current()) {
        list->Cancel();
        return StepResult::Done();
    }
    QWidget* modal = Surface::OpenModal();
    if (!modal)
        return StepResult::CannotRun(QStringLiteral("no list or dialog open"));
    // reject gives a QDialog's exec the Rejected result; a modal window of another class can only
    // be closed.
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
    else
        modal->close();
    return StepResult::Done();
}

StepResult AskReport(const PackageLoader& loader)
{
    TForm* form = Surface::Screen(loader);
    if (!form)
        return NoScreen();
    if (Surface::OpenModal())
        return BlockedByDialog();
    // Looked up by a fixed component name and clicked as with the mouse, so the button's own
    // handler starts the report.
    auto* preview = dynamic_cast<TSpeedButton*>(form->FindComponent("spbVisualizar"));
    if (!preview || !preview->Widget())
        return StepResult::CannotRun(QStringLiteral("the screen has no preview action spbVisualizar"));
    UserInput::ClickCentre(preview->Widget());
    return StepResult::Done();
}

StepResult Shot(const PackageLoader& loader, const ScenarioStep& step)
{
    QWidget* window = nullptr;
    if (step.name == QLatin1String("list")) {
        window = QApplication::activeModalWidget();
        if (!window)
            return StepResult::CannotRun(QStringLiteral("no list open"));
    } else if (step.name == QLatin1String("client")) {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QLatin1String("kwzMainWindow") && top->isVisible())
                window = top;
        if (!window)
            return StepResult::CannotRun(QStringLiteral("no main window shown"));
    } else if (step.name == QLatin1String("preview")) {
        ReportPreview* preview = ReportPreview::Latest();
        if (!preview)
            return StepResult::CannotRun(QStringLiteral("no report preview open"));
        window = preview->parentWidget() ? preview->parentWidget() : preview;
    } else {
        TForm* form = Surface::Screen(loader);
        if (!form)
            return NoScreen();
        window = form->WindowWidget();
    }
    const QString file = QFileInfo(step.text).absoluteFilePath();
    if (!window->grab().save(file, "PNG"))
        return StepResult::CannotRun(QStringLiteral("could not save the picture %1").arg(file));
    return StepResult::Done();
}

// The preview's tool bar: the last page, the CSV file, closing.
StepResult PreviewAction(const ScenarioStep& step)
{
    ReportPreview* preview = ReportPreview::Latest();
    if (!preview)
        return StepResult::CannotRun(QStringLiteral("no report preview open"));
    if (step.name == QLatin1String("last")) {
        preview->LastPage();
        // The preview says on its status line why it could not move (a database failure).
        if (!preview->StatusText().isEmpty())
            return StepResult::CannotRun(preview->StatusText());
    } else if (step.name == QLatin1String("csv")) {
        SaveCsv(preview->Session(), QFileInfo(step.text).absoluteFilePath());
    } else if (step.name != QLatin1String("close")) {
        // The tool bar's button itself, clicked: its dialog asks for the file.
        const QString name = step.name == QLatin1String("pdf")    ? QStringLiteral("actSavePdf")
                             : step.name == QLatin1String("xlsx") ? QStringLiteral("actSaveXlsx")
                                                                  : QStringLiteral("actSaveCsv");
        auto* action = preview->findChild<QAction*>(name);
        QWidget* button = nullptr;
        for (QToolBar* bar : preview->findChildren<QToolBar*>())
            if (action && bar->actions().contains(action))
                button = bar->widgetForAction(action);
        if (!button || !button->isVisible())
            return StepResult::CannotRun(QStringLiteral("the preview's %1 button is not shown").arg(step.name));
        UserInput::ClickCentre(button);
    } else {
        preview->CloseWindow();
        // Closed as a user sees it: the window is gone (its frame is deleted later, from the
        // event loop) and what it covered is painted again within this step, not in the
        // step after it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return StepResult::Done();
}

// The screen's filter-set actions, with the names a user would type into their dialogs.
StepResult Filters(const PackageLoader& loader, const ScenarioStep& step, const QString& scenarioFile)
{
    TForm* form = Surface::Screen(loader);
    auto* screen = dynamic_cast<TfrmDadosGerRel*>(form);
    if (!screen)
        return NoScreen();
    if (Surface::OpenModal())
        return BlockedByDialog();
    const QString& what = step.name;
    const QString code = screen->ScreenCode();
    SafeDispatch([&] {
        if (what == QLatin1String("save") || what == QLatin1String("save-rules")) {
            screen->SaveFiltersAs(step.texts[0], what == QLatin1String("save-rules"));
        } else if (what == QLatin1String("load")) {
            // A file is named relative to the scenario's folder; a set by its name.
            QString target = step.texts[0];
            if (target.contains(QLatin1Char('/')) || target.endsWith(QLatin1String(".ini")))
                target = QFileInfo(scenarioFile).absoluteDir().absoluteFilePath(target);
            screen->LoadFilters(target, [screen](const QString& text) {
                QMessageBox box(QMessageBox::Question, Application->Title().ToQString(), text,
                                QMessageBox::Yes | QMessageBox::No, screen->Widget());
                box.setObjectName(QStringLiteral("kwzMessage"));
                box.setDefaultButton(QMessageBox::Yes);
                return ExecModal(box) == QMessageBox::Yes;
            });
        } else if (what == QLatin1String("rename")) {
            FilterSetStore::Rename(code, step.texts[0], step.texts[1]);
        } else if (what == QLatin1String("delete")) {
            FilterSetStore::Remove(code, step.texts[0]);
        } else if (what == QLatin1String("restore")) {
            screen->RestoreLastFilters();
        } else {
            FilterSetStore::SetRestoreAtOpening(step.texts[0] == QLatin1String("on"));
        }
    });
    return StepResult::Done();
}

// The query of a `declare` step: it declares exactly these parameters and returns their
// values as its one row, SELECT CAST(:A AS VARCHAR(255)) AS A, ..., which every engine types
// the same way.
AnsiString DeclaredStatement(const std::vector<std::string>& names, const TDtmDBGeral& module)
{
    std::string sql = "SELECT ";
    if (names.empty())
        sql += "1 AS NADA";
    for (size_t i = 0; i < names.size(); ++i)
        sql += (i ? ", " : "") + std::string("CAST(:") + names[i] + " AS VARCHAR(255)) AS " + names[i];
    if (module.Settings().engine == DatabaseSettings::Engine::Firebird)
        sql += " FROM RDB$DATABASE";
    return AnsiString(sql);
}

// The screen's window, for the steps that use its frame (close, minimise).
StepResult Window(const PackageLoader& loader, QWidget** window)
{
    TForm* form = Surface::Screen(loader);
    if (!form)
        return NoScreen();
    if (Surface::OpenModal())
        return BlockedByDialog();
    *window = form->WindowWidget();
    return StepResult::Done();
}

}  // namespace

ScenarioRunner::ScenarioRunner(QString fileName, std::vector<ScenarioStep> steps, PackageLoader& loader,
                               MainWindow* window, TDtmDBGeral& module, std::FILE* out, ScenarioTiming timing)
    : fileName_(std::move(fileName)), steps_(std::move(steps)), loader_(loader), module_(module), window_(window),
      out_(out), timing_(timing)
{
    // `declare`: the next report run, on any screen, takes a query of the declared names.
    TReportDesignerDialog::SetStatementStandIn([this]() -> std::optional<AnsiString> {
        if (!declared_)
            return std::nullopt;
        const AnsiString sql = DeclaredStatement(*declared_, module_);
        declared_.reset();
        return sql;
    });
}

ScenarioRunner::~ScenarioRunner()
{
    TReportDesignerDialog::SetStatementStandIn({});
}

bool ScenarioRunner::ReadFile(const QString& path, std::vector<ScenarioStep>* steps, QString* error)
{
    const BoundedRead read = ReadBoundedFile(path);
    if (!read.ok) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, read.reason);
        return false;
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(read.bytes);
    if (utf8.hasError()) {
        *error = QStringLiteral("%1 is not UTF-8 text").arg(path);
        return false;
    }
    *steps = ParseScenario(text);
    return true;
}

// repeatClock_ runs on over all repeats, while runClock_ is started again for each run.
void ScenarioRunner::Start()
{
    repeatClock_.start();
    runClock_.start();
    Arm();
}

// Fires from whichever event loop is running, a modal dialog's included. Bound to this, so a
// pending turn is dropped when the runner is destroyed.
void ScenarioRunner::Arm()
{
    QTimer::singleShot(0, this, &ScenarioRunner::Turn);
}

void ScenarioRunner::Turn()
{
    if (done_ || pausing_)
        return;
    Arm();
    if (ending_) {
        Wind();
        return;
    }
    QWidget* modal = QApplication::activeModalWidget();
    // A step is in progress and no dialog waits for an answer: that step has been
    // answered and is unwinding; the next step waits for it. A progress dialog asks
    // nothing either: the step that showed it is still reading, and a user could reach
    // nothing behind it (the next step, an export, would take the report connection from
    // the read in progress).
    if (depth_ > 0 && (!modal || qobject_cast<QProgressDialog*>(modal)))
        return;
    // A list still reads for a key of the step before (End reads to the last row a slice at a
    // time, the event loop turning in between): that step is not over yet.
    if (OpenList* list = OpenList::Current(); list && list->Reading())
        return;
    // The events after a step are being processed inside the dialog that was open then;
    // the next step runs when they are done, not nested in them.
    if (settling_ && modal == settlingModal_)
        return;
    if (FileDialogLoading(modal))
        return;
    if (next_ >= steps_.size()) {
        if (QMessageBox* box = Surface::OpenMessageBox()) {
            broken_ = true;
            runBroken_ = true;
            markFailed_ = true;
            Report(lastLine_, QStringLiteral("message box left unanswered: %1").arg(Quoted(box->text())));
        }
        EndFile();
        return;
    }
    const ScenarioStep step = steps_[next_++];
    lastLine_ = step.line;
    if (step.kind == StepKind::Mark) {
        EndMark();
        if (timing_.pauseMs > 0 && !pausedForMark_) {
            // The turn already armed finds the runner pausing and does nothing; the pause's
            // own timer takes the mark up again.
            --next_;
            pausing_ = true;
            QTimer::singleShot(timing_.pauseMs, this, [this] {
                pausing_ = false;
                pausedForMark_ = true;
                Turn();
            });
            return;
        }
        pausedForMark_ = false;
        mark_ = step.name;
        markFailed_ = false;
        markClock_.start();
        return;
    }
    ++depth_;
    RunStep(step);
    if (!ending_)
        Settle();
    --depth_;
}

void ScenarioRunner::Settle()
{
    // Settle can nest: an event handled below may open a dialog, whose Turn runs a step that
    // settles in turn. The outer values are put back at the end, so that the outer wait still
    // compares with its own dialog.
    const bool wasSettling = settling_;
    const QPointer<QWidget> wasModal = settlingModal_;
    settling_ = true;
    // Turns under this same dialog wait while the events are handled; a turn under a newly opened
    // one goes ahead, or nobody would answer it.
    settlingModal_ = QApplication::activeModalWidget();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    settling_ = wasSettling;
    settlingModal_ = wasModal;
}

namespace {
// A step whose action throws stands for what the client shows in a message box (every action
// of its windows runs through Application->HandleException); the runner shows it in its own
// output instead, and tells whoever follows the messages shown, as the box would (the data
// module learns there that a server's message reached the user).
QString ShownFailure(const QString& text)
{
    if (Application)
        Application->TellErrorShown(Application->Scrub(text));
    return text;
}
}  // namespace

void ScenarioRunner::RunStep(const ScenarioStep& step)
{
    StepResult result;
    try {
        if (step.kind == StepKind::Invalid)
            result = StepResult::CannotRun(step.error);
        else if (QMessageBox* box =
                     step.kind != StepKind::ExpectMessage && !AnswersNo(step) ? Surface::OpenMessageBox() : nullptr)
            result = StepResult::CannotRun(QStringLiteral("message box left unanswered: %1").arg(Quoted(box->text())));
        else if (step.IsCheck())
            result = RunCheck(step, loader_);
        else
            result = RunAction(step);
    } catch (const Exception& e) {
        result = StepResult::CannotRun(ShownFailure(e.Message().ToQString()));
    } catch (const std::exception& e) {
        result = StepResult::CannotRun(ShownFailure(QString::fromUtf8(e.what())));
    }
    switch (result.status) {
    case StepResult::Status::Done: break;
    case StepResult::Status::Passed:
        ++passed_;
        ++runPassed_;
        break;
    case StepResult::Status::Failed:
        ++failed_;
        ++runFailed_;
        markFailed_ = true;
        Report(step.line, result.message);
        break;
    case StepResult::Status::CannotRun:
        if (step.IsCheck()) {
            ++failed_;
            ++runFailed_;
        }
        markFailed_ = true;
        runBroken_ = true;
        broken_ = true;
        Report(step.line, result.message);
        EndFile();
        break;
    }
}

StepResult ScenarioRunner::RunAction(const ScenarioStep& step)
{
    TControl* control = nullptr;
    QWidget* target = nullptr;
    StepResult reach;
    switch (step.kind) {
    case StepKind::Open: {
        if (Surface::OpenModal())
            return BlockedByDialog();
        if (loader_.Packages().empty())
            return StepResult::CannotRun(QStringLiteral("no package loaded"));
        const LoadedPackage* package =
            step.name.isEmpty() ? loader_.Packages().front().get() : loader_.FindByCode(step.name);
        if (!package)
            return StepResult::CannotRun(QStringLiteral("no package with the screen %1").arg(step.name));
        if (window_)
            window_->OpenPackage(*package);
        else
            PackageLoader::Open(*package);
        if (TForm* form = Surface::Screen(loader_))
            FirstPaint::Watch(form->WindowWidget(), timing_.times);
        return StepResult::Done();
    }
    case StepKind::Close:
        if (reach = Window(loader_, &target); reach.status == StepResult::Status::Done)
            target->close();
        return reach;
    case StepKind::Minimize:
        if (reach = Window(loader_, &target); reach.status == StepResult::Status::Done)
            target->showMinimized();
        return reach;
    case StepKind::Focus:
        if (reach = ReachControl(loader_, step.name, &control); reach.status != StepResult::Status::Done)
            return reach;
        UserInput::ClickCentre(control->Widget());
        // A combo box opens its list on a click; focusing it is all this step does.
        UserInput::ClosePopups();
        return StepResult::Done();
    case StepKind::Click:
        if (reach = ReachControl(loader_, step.name, &control); reach.status != StepResult::Status::Done)
            return reach;
        UserInput::ClickControl(control->Widget());
        return StepResult::Done();
    case StepKind::Type:
        if (reach = KeyboardTarget(loader_, &target); reach.status == StepResult::Status::Done)
            UserInput::TypeText(target, step.text);
        return reach;
    case StepKind::Paste:
        if (reach = KeyboardTarget(loader_, &target); reach.status == StepResult::Status::Done)
            UserInput::PasteText(target, step.text);
        return reach;
    case StepKind::Clear:
        if (reach = KeyboardTarget(loader_, &target); reach.status == StepResult::Status::Done)
            UserInput::ClearText(target);
        return reach;
    case StepKind::Key:
        if (reach = KeyboardTarget(loader_, &target); reach.status == StepResult::Status::Done)
            UserInput::PressKey(target, step.key, step.modifiers);
        return reach;
    case StepKind::Select: return Select(loader_, step);
    case StepKind::Pick: return Pick(step);
    case StepKind::Cancel: return Cancel();
    case StepKind::Report: return AskReport(loader_);
    case StepKind::Declare: {
        std::vector<std::string> names;
        for (const QString& name : step.texts)
            names.emplace_back(AnsiString::FromQString(name).Bytes());
        declared_ = std::move(names);
        return StepResult::Done();
    }
    case StepKind::Shot: return Shot(loader_, step);
    case StepKind::Preview: return PreviewAction(step);
    case StepKind::Filters: return Filters(loader_, step, fileName_);
    default: return StepResult::CannotRun(QStringLiteral("not a step"));
    }
}

void ScenarioRunner::Report(int line, const QString& message)
{
    std::fprintf(out_, "%s:%d: %s\n", qPrintable(fileName_), line, message.toUtf8().constData());
    // Flushed at once, because Wind may leave through _Exit, which need not write out what is
    // still buffered.
    std::fflush(out_);
    if (timing_.times) {
        // The timing file holds one record a line, so the line breaks of a message become blanks.
        QString oneLine = message;
        oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '));
        // A dash stands in when no mark is set, so that the fields after it keep their places.
        std::fprintf(timing_.times, "failure %lld %s %d %s\n",
                     static_cast<long long>(QDateTime::currentMSecsSinceEpoch()),
                     mark_.isEmpty() ? "-" : mark_.toUtf8().constData(), line, oneLine.toUtf8().constData());
        std::fflush(timing_.times);
    }
}

// Clearing the mark makes a second call write nothing, so both a new mark and the end of the run
// can call this. Nanoseconds over 1e6 are milliseconds: 1500000 is written as 1.50.
void ScenarioRunner::EndMark()
{
    if (timing_.times && !mark_.isEmpty())
        std::fprintf(timing_.times, "step %s %.2f %s %lld\n", mark_.toUtf8().constData(),
                     markClock_.nsecsElapsed() / 1e6, markFailed_ ? "failed" : "ok",
                     static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
    mark_.clear();
}

// False means that no further run follows and the file is finished. True means either that the
// last run's windows are still closing or that a new run is ready; in both cases the next turn
// carries on.
bool ScenarioRunner::Repeat()
{
    // Repeat may be called for several turns while windows close; the flag keeps the run from
    // being counted and written more than once.
    if (!runEnded_) {
        runEnded_ = true;
        EndMark();
        ++runs_;
        if (timing_.times) {
            // A broken run without a failed check shows 1 failure; one with 2 failed checks shows
            // 2, broken or not. A negative memory reading is written as 0.
            std::fprintf(timing_.times, "run %d %.1f %d %d %lld\n", runs_, runClock_.nsecsElapsed() / 1e6, runPassed_,
                         runFailed_ + (runBroken_ && runFailed_ == 0 ? 1 : 0),
                         static_cast<long long>(std::max(0L, ProcessMemoryKiB("VmRSS"))));
            std::fflush(timing_.times);
        }
    }
    // The time is tested only between runs, so a started run is finished. With 1000 ms and runs of
    // 400 ms there are three: the tests at 400 and 800 go on, the one at 1200 stops. Zero or less
    // means one run.
    if (timing_.repeatForMs <= 0 || repeatClock_.elapsed() >= timing_.repeatForMs)
        return false;
    // What the run left open goes, as a user would close it, so the next run starts alike.
    if (ReportPreview* preview = ReportPreview::Latest())
        preview->CloseWindow();
    if (TForm* form = Surface::Screen(loader_))
        form->WindowWidget()->close();
    // ending_ stays set and endingFor_ keeps running meanwhile, so a window that does not close in
    // time ends in Wind's limit.
    if (Surface::Screen(loader_) || ReportPreview::Latest())
        return true;  // still closing: the next turn looks again
    // Only the state of the single run is set back; the totals and broken_ keep what earlier runs
    // left. Clearing ending_ is what lets Turn take steps again.
    next_ = 0;
    ending_ = false;
    runEnded_ = false;
    runBroken_ = false;
    runPassed_ = 0;
    runFailed_ = 0;
    runClock_.start();
    return true;
}

void ScenarioRunner::EndFile()
{
    // Only the first call counts: a later one would restart the clock and put off the limit in
    // Wind.
    if (ending_)
        return;
    ending_ = true;
    endingFor_.start();
}

// Closes one thing per turn and returns, because the step that opened it can unwind only after
// control goes back to its event loop.
void ScenarioRunner::Wind()
{
    if (endingFor_.elapsed() > kEndingLimitMs) {
        Report(lastLine_, QStringLiteral("the dialogs left open could not be closed"));
        // The dialogs that would not close count as one failure more.
        std::fprintf(out_, "%d passed, %d failed\n", passed_, failed_ + 1);
        std::fflush(out_);
        // Ends the process from inside the nested event loops, with no destructors or exit
        // handlers run.
        std::_Exit(1);
    }
    if (QMessageBox* box = Surface::OpenMessageBox()) {
        // OK is pressed where the box has it; a question without OK is rejected instead.
        if (QAbstractButton* ok = box->button(QMessageBox::Ok))
            ok->click();
        else
            box->reject();
        return;
    }
    if (OpenList* list = OpenList::Current()) {
        list->Cancel();
        return;
    }
    if (QWidget* modal = Surface::OpenModal()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        return;
    }
    UserInput::ClosePopups();
    // No dialog is left, but steps may still be returning through their calls. Finishing, or
    // starting a new run, waits until the outermost one is back.
    if (depth_ > 0)
        return;
    if (Repeat())
        return;
    // Set before the signal, because the next Turn is already armed and must find nothing to do.
    done_ = true;
    std::fprintf(out_, "%d passed, %d failed\n", passed_, failed_);
    std::fflush(out_);
    emit Finished(ExitCode());
}
