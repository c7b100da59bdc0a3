/*
 * Carries out the checking steps of a scenario. RunCheck picks a function by the step's kind; it
 * reads the present state of the screen, list, message box, report or preview once, without
 * waiting, and compares it with the step. The result is Passed, Failed with the expected and the
 * actual value, or CannotRun when the thing to look at does not exist. Checks mostly leave the
 * client as it was, but a message check also answers the box, and a preview row check reads the
 * whole result.
 */
#include "scenario/Checks.h"
#include "PackageLoader.h"
#include "scenario/ScenarioParser.h"
#include "scenario/Surface.h"
#include "scenario/TextFormat.h"
#include "scenario/UserInput.h"

#include "toolkit/Controls.h"
#include "reportscreen/DadosGerRel.h"
#include "toolkit/Forms.h"
#include "inhouse/LookupList.h"
#include "report/ReportDesigner.h"
#include "report/ReportFormat.h"
#include "report/ReportPreview.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

using Match = ScenarioStep::Match;

// Texts compare as the screen holds them: a character outside code page 1252 is "?" on
// both sides, as it would be for a typed one.
bool SameText(const AnsiString& shown, const QString& expected)
{
    return shown == AnsiString::FromQString(expected);
}

StepResult CompareText(const AnsiString& shown, const QString& expected)
{
    if (SameText(shown, expected))
        return StepResult::Passed();
    return StepResult::Failed(Quoted(expected), Quoted(shown.ToQString()));
}

// For fixed words, names and numbers, which are compared exactly and reported without quotes.
// Screen texts go through CompareText.
StepResult CompareWord(const QString& got, const QString& expected)
{
    return got == expected ? StepResult::Passed() : StepResult::Failed(expected, got);
}

StepResult NoScreen()
{
    return StepResult::CannotRun(QStringLiteral("no screen open"));
}

StepResult NoList()
{
    return StepResult::CannotRun(QStringLiteral("no list open"));
}

StepResult CheckProperty(const ScenarioStep& step, const PackageLoader& loader)
{
    TForm* form = Surface::Screen(loader);
    if (!form)
        return NoScreen();
    // FindControl answers two questions: exists tells whether the name is known at all, and the
    // pointer is null when the name belongs to something other than a control. Each case gets its
    // own message.
    bool exists = false;
    TControl* control = Surface::FindControl(*form, step.name, &exists);
    if (!exists)
        return StepResult::CannotRun(QStringLiteral("unknown control %1").arg(step.name));
    if (!control)
        return StepResult::CannotRun(QStringLiteral("%1 is not a control").arg(step.name));
    // A property that is missing differs from one that is empty: only the missing one stops the
    // check here, while an empty value is compared like other texts.
    const std::optional<AnsiString> value = control->PropertyText(step.property.toStdString());
    if (!value)
        return StepResult::CannotRun(QStringLiteral("%1 has no property %2").arg(step.name, step.property));
    return CompareText(*value, step.text);
}

StepResult CheckFocus(const ScenarioStep& step, const PackageLoader& loader)
{
    TForm* form = Surface::Screen(loader);
    if (!form)
        return NoScreen();
    const TWinControl* active = form->ActiveControl();
    // With no active control the word "(nothing)" stands in for a name, so a step can also expect
    // that nothing has the focus.
    return CompareWord(active ? QString::fromStdString(active->Name()) : QStringLiteral("(nothing)"), step.text);
}

void PressOk(QMessageBox* box)
{
    // A box without an OK button is answered through its default button, if it has one.
    QAbstractButton* ok = box->button(QMessageBox::Ok);
    if (!ok)
        ok = box->defaultButton();
    if (ok)
        UserInput::ClickCentre(ok);
    // A box that did not take the click (no button) is closed the way Escape would.
    if (box->isVisible())
        box->reject();
}

// Compares the open box's text with the step's, then answers the box whether or not the text was
// right, so that a failed check does not leave it open in front of the following steps.
StepResult CheckMessage(const ScenarioStep& step)
{
    QMessageBox* box = Surface::OpenMessageBox();
    const QString expected = step.match == Match::Contains
                                 ? QStringLiteral("a message containing %1").arg(Quoted(step.text))
                                 : Quoted(step.text);
    if (!box)
        return StepResult::Failed(expected, QStringLiteral("no message box"));
    const AnsiString shown = AnsiString::FromQString(box->text());
    const AnsiString wanted = AnsiString::FromQString(step.text);
    // Contains looks for the wanted bytes anywhere in the shown text, with case and accents
    // significant, and an empty wanted text is found in every message. Other match kinds need the
    // whole text to be equal.
    const bool holds =
        step.match == Match::Contains ? shown.Bytes().find(wanted.Bytes()) != std::string::npos : shown == wanted;
    // Pressed only after the text has been copied, because the answer closes the box; the result
    // below uses the copies.
    PressOk(box);
    return holds ? StepResult::Passed() : StepResult::Failed(expected, Quoted(shown.ToQString()));
}

StepResult CheckRows(const ScenarioStep& step)
{
    OpenList* list = OpenList::Current();
    if (!list)
        return NoList();
    return CompareWord(QString::number(list->RowCount()), QString::number(step.number));
}

// The list's cells are empty for a row beyond its end; the count (which reads the whole
// list) is asked only when a row reads empty, to tell such a row from a missing one.
bool RowMissing(OpenList& list, int row, const QStringList& cells)
{
    for (const QString& c : cells)
        if (!c.isEmpty())
            return false;
    // row counts from 0 here: in a list of 3 rows the last is 2, so 3 is missing, while a row
    // within the list whose cells are all empty is a real one.
    return row >= list.RowCount();
}

// Compares a whole row, cell by cell. The number of columns must match the number of expected
// texts too, so a step cannot leave out trailing columns.
StepResult CheckRow(const ScenarioStep& step)
{
    OpenList* list = OpenList::Current();
    if (!list)
        return NoList();
    // Steps count rows from 1, the list from 0.
    const int row = step.number - 1;
    const int columns = int(list->Headings().size());
    QStringList cells;
    bool same = columns == step.texts.size();
    // The loop goes on after a difference, so that the failure message can show the complete row.
    for (int c = 0; c < columns; ++c) {
        const AnsiString cell = list->Cell(row, c);
        cells << cell.ToQString();
        if (c < step.texts.size() && !SameText(cell, step.texts[c]))
            same = false;
    }
    // This must come before the result: cells past the end read as empty, so expecting two empty
    // texts in row 4 of a two-column list with 3 rows would otherwise pass.
    if (RowMissing(*list, row, cells))
        return StepResult::Failed(QuotedList(step.texts), QStringLiteral("no row %1").arg(step.number));
    return same ? StepResult::Passed() : StepResult::Failed(QuotedList(step.texts), QuotedList(cells));
}

StepResult CheckCell(const ScenarioStep& step)
{
    OpenList* list = OpenList::Current();
    if (!list)
        return NoList();
    const std::vector<AnsiString> headings = list->Headings();
    int column = -1;
    QStringList names;
    for (size_t i = 0; i < headings.size(); ++i) {
        names << headings[i].ToQString();
        // The first of several equal headings wins. The loop still runs to the end, because names
        // lists all the columns for the message below.
        if (column < 0 && SameText(headings[i], step.name))
            column = int(i);
    }
    if (column < 0)
        return StepResult::CannotRun(
            QStringLiteral("the list has no column %1 (columns: %2)").arg(Quoted(step.name), QuotedList(names)));
    const int row = step.number - 1;
    const AnsiString cell = list->Cell(row, column);
    // The row count is asked only for an empty cell, as in RowMissing. A step that expects an
    // empty text therefore still fails on a row that is not there.
    if (cell.IsEmpty() && row >= list->RowCount())
        return StepResult::Failed(Quoted(step.text), QStringLiteral("no row %1").arg(step.number));
    return CompareText(cell, step.text);
}

StepResult CheckTitle(const ScenarioStep& step)
{
    // An open list takes precedence over a modal dialog; the dialog's window title is read only
    // when there is no list.
    if (OpenList* list = OpenList::Current())
        return CompareText(list->Title(), step.text);
    if (QWidget* dialog = Surface::OpenModal())
        return CompareText(AnsiString::FromQString(dialog->windowTitle()), step.text);
    return StepResult::CannotRun(QStringLiteral("no list or dialog open"));
}

// Finds the report component of the current screen for the parameter and report checks. On null,
// *failure holds the result to return; otherwise it is left untouched.
const TReportDesignerDialog* RunnerOf(const PackageLoader& loader, StepResult* failure)
{
    TForm* form = Surface::Screen(loader);
    if (!form) {
        *failure = NoScreen();
        return nullptr;
    }
    // The cast gives null both when no component has this name and when the one that has it is of
    // another type.
    auto* runner = dynamic_cast<const TReportDesignerDialog*>(form->FindComponent("rpddPadrao"));
    if (!runner)
        *failure = StepResult::CannotRun(QStringLiteral("the screen has no report runner rpddPadrao"));
    return runner;
}

StepResult CheckParam(const ScenarioStep& step, const PackageLoader& loader)
{
    StepResult failure;
    const TReportDesignerDialog* runner = RunnerOf(loader, &failure);
    if (!runner)
        return failure;
    const TParam* param = runner->LastParams().FindParam(AnsiString::FromQString(step.name).Bytes());
    // A parameter has three states: not among the last run's parameters, present but null, or
    // holding a value. Only a value is passed through Quoted.
    const QString got = !param            ? QStringLiteral("absent")
                        : param->IsNull() ? QStringLiteral("null")
                                          : Quoted(param->AsString().ToQString());
    switch (step.match) {
    case Match::Absent: return CompareWord(got, QStringLiteral("absent"));
    case Match::Null: return CompareWord(got, QStringLiteral("null"));
    default:
        // An absent or null parameter never matches a text, not even an empty one: expecting ""
        // from a null parameter fails with "null" as the actual value.
        if (param && !param->IsNull() && SameText(param->AsString(), step.text))
            return StepResult::Passed();
        return StepResult::Failed(Quoted(step.text), got);
    }
}

StepResult CheckReport(const ScenarioStep& step, const PackageLoader& loader)
{
    StepResult failure;
    const TReportDesignerDialog* runner = RunnerOf(loader, &failure);
    if (!runner)
        return failure;
    QString got;
    // Words for how the runner's last report request ended. The default covers a runner that has
    // not been asked for a report.
    switch (runner->LastOutcome()) {
    case TReportDesignerDialog::Outcome::Ran: got = QStringLiteral("ran"); break;
    case TReportDesignerDialog::Outcome::Stopped: got = QStringLiteral("stopped"); break;
    default: got = QStringLiteral("no report asked for"); break;
    }
    return CompareWord(got, step.text);
}

StepResult CheckVar(const ScenarioStep& step, const PackageLoader& loader)
{
    // The first package that exports the variable decides the result, even if its value differs
    // and a later package has one of the same name.
    for (const auto& package : loader.Packages())
        if (const AnsiString* value = PackageLoader::StringVariable(*package, step.name))
            return CompareText(*value, step.text);
    return StepResult::CannotRun(QStringLiteral("the package exports no string variable %1").arg(step.name));
}

StepResult CheckWindow(const ScenarioStep& step, const PackageLoader& loader)
{
    const TForm* form = Surface::Screen(loader);
    // No screen is an answer here, not a reason for CannotRun, so a step can check that a screen
    // has closed.
    QString got = QStringLiteral("closed");
    // Hidden is tested before the window state, so a minimized form that is not showing reports
    // "hidden".
    if (form && !form->IsShowing())
        got = QStringLiteral("hidden");
    else if (form)
        switch (form->WindowState()) {
        case TWindowState::wsMinimized: got = QStringLiteral("minimized"); break;
        case TWindowState::wsMaximized: got = QStringLiteral("maximized"); break;
        default: got = QStringLiteral("normal"); break;
        }
    return CompareWord(got, step.text);
}

StepResult CheckCursor(const ScenarioStep& step)
{
    // Without a Screen object the cursor counts as the default one. Cursors other than the default
    // and the hourglass are compared by their number, written in decimal.
    const int cursor = Screen ? Screen->Cursor() : crDefault;
    const QString got = cursor == crDefault     ? QStringLiteral("default")
                        : cursor == crHourGlass ? QStringLiteral("hourglass")
                                                : QString::number(cursor);
    return CompareWord(got, step.text);
}

StepResult NoPreview()
{
    return StepResult::CannotRun(QStringLiteral("no report preview open"));
}

// The row count is known once the result has been read to the end, as the preview's last
// page does.
StepResult CheckPreviewRows(const ScenarioStep& step)
{
    ReportPreview* preview = ReportPreview::Latest();
    if (!preview)
        return NoPreview();
    ReportRowCache& cache = preview->Session().Cache();
    // Reading to the end comes first, since RowCount() may have no value before that. An unknown
    // count compares as 0.
    cache.ReadToEnd();
    return CompareWord(QString::number(cache.RowCount().value_or(0)), QString::number(step.number));
}

StepResult CheckPreviewCell(const ScenarioStep& step)
{
    ReportPreview* preview = ReportPreview::Latest();
    if (!preview)
        return NoPreview();
    ReportSession& session = preview->Session();
    const auto& columns = session.Columns();
    int column = -1;
    // The loop does not stop at a match, so the last of several equal headings is used, whereas
    // CheckCell takes the first.
    for (size_t c = 0; c < columns.size(); ++c)
        if (columns[c].heading == step.name)
            column = static_cast<int>(c);
    if (column < 0)
        return StepResult::CannotRun(QStringLiteral("no preview column %1").arg(step.name));
    // Asks the cache for a single row, converting the step's count from 1 to an index from 0. An
    // empty answer means that the row does not exist.
    const std::vector<ReportRow> rows = session.Cache().Rows(step.number - 1, 1);
    if (rows.empty())
        return StepResult::Failed(Quoted(step.text), QStringLiteral("no row %1").arg(step.number));
    // The raw value is formatted by its column's rules before the comparison, so the step must
    // give the text as formatted, not the stored value. It is compared as Unicode, without the
    // code page conversion of SameText.
    const QString shown = FormatCell(columns[static_cast<size_t>(column)], rows[0][static_cast<size_t>(column)]);
    return shown == step.text ? StepResult::Passed() : StepResult::Failed(Quoted(step.text), Quoted(shown));
}

}  // namespace

// Entry point for the checking steps. Checks that depend on a screen or a package get the loader;
// those on lists, message boxes, previews and the cursor find their object without it.
StepResult RunCheck(const ScenarioStep& step, const PackageLoader& loader)
{
    switch (step.kind) {
    case StepKind::ExpectProperty: return CheckProperty(step, loader);
    case StepKind::ExpectFocus: return CheckFocus(step, loader);
    case StepKind::ExpectMessage: return CheckMessage(step);
    case StepKind::ExpectRows: return CheckRows(step);
    case StepKind::ExpectRow: return CheckRow(step);
    case StepKind::ExpectCell: return CheckCell(step);
    case StepKind::ExpectTitle: return CheckTitle(step);
    case StepKind::ExpectParam: return CheckParam(step, loader);
    case StepKind::ExpectReport: return CheckReport(step, loader);
    case StepKind::ExpectPreviewRows: return CheckPreviewRows(step);
    case StepKind::ExpectPreviewCell: return CheckPreviewCell(step);
    case StepKind::ExpectVar: return CheckVar(step, loader);
    case StepKind::ExpectWindow: return CheckWindow(step, loader);
    case StepKind::ExpectScreens:
        return CompareWord(QString::number(Surface::ScreenCount(loader)), QString::number(step.number));
    case StepKind::ExpectCursor: return CheckCursor(step);
    // Kinds without a case above are not checks and are refused here, so a new kind of check also
    // needs a case in this switch.
    default: return StepResult::CannotRun(QStringLiteral("not a check"));
    }
}
