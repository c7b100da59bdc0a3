/*
 * Runs one parsed `expect` step against the live program and answers with a StepResult. RunCheck
 * picks the function for the step's kind; that function finds its subject (the open screen, list,
 * message box, report preview or a window of Qt's), turns what it shows into text and compares
 * this with the step's value. Where there is nothing to read, such as no screen or list open, the
 * answer is CannotRun; a value that differs gives Failed with both texts. Nothing is remembered
 * between calls, so a check sees the state at the moment it runs, and the message check also
 * closes the box it has read.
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
#include "report/ReportFileName.h"
#include "report/ReportFormat.h"
#include "report/ReportPreview.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QMdiArea>
#include <QMenu>
#include <QScreen>
#include <QSet>
#include <QShortcut>
#include <QToolBar>
#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace {

using Match = ScenarioStep::Match;

// Texts compare as the screen holds them: a character outside code page 1252 is "?" on
// both sides, as it would be for a typed one.
bool SameText(const AnsiString& shown, const QString& expected)
{
    // Only the expected side is converted, since the shown text is already held in 8 bits.
    return shown == AnsiString::FromQString(expected);
}

StepResult CompareText(const AnsiString& shown, const QString& expected)
{
    if (SameText(shown, expected))
        return StepResult::Passed();
    return StepResult::Failed(Quoted(expected), Quoted(shown.ToQString()));
}

// For words and numbers that the checks build themselves: compared as Unicode, without the code
// page step, and put into the message without adding quotes.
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

// A missing screen, an unknown name, a component that is no control and an unknown property each
// end in CannotRun with their own reason, so a misspelt step is not mistaken for a wrong value.
StepResult CheckProperty(const ScenarioStep& step, const PackageLoader& loader)
{
    TForm* form = Surface::Screen(loader);
    if (!form)
        return NoScreen();
    bool exists = false;
    // `exists` tells two null results apart: no component has the name, or one has it but is not a
    // control.
    TControl* control = Surface::FindControl(*form, step.name, &exists);
    if (!exists)
        return StepResult::CannotRun(QStringLiteral("unknown control %1").arg(step.name));
    if (!control)
        return StepResult::CannotRun(QStringLiteral("%1 is not a control").arg(step.name));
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
    // With no active control the text becomes "(nothing)", so the check fails against a control's
    // name instead of being unable to run.
    const TWinControl* active = form->ActiveControl();
    return CompareWord(active ? QString::fromStdString(active->Name()) : QStringLiteral("(nothing)"), step.text);
}

void PressOk(QMessageBox* box)
{
    // A box without an OK button, such as one that offers Yes and No, is answered with its default
    // button if it has one.
    QAbstractButton* ok = box->button(QMessageBox::Ok);
    if (!ok)
        ok = box->defaultButton();
    if (ok)
        UserInput::ClickCentre(ok);
    // A box that did not take the click (no button) is closed the way Escape would.
    if (box->isVisible())
        box->reject();
}

// The box is pressed away whether or not its text holds, so a failed check does not leave a modal
// box in front of the next steps. No box at all is Failed and not CannotRun, because the missing
// message is itself the difference found.
StepResult CheckMessage(const ScenarioStep& step)
{
    QMessageBox* box = Surface::OpenMessageBox();
    const QString expected = step.match == Match::Contains
                                 ? QStringLiteral("a message containing %1").arg(Quoted(step.text))
                                 : Quoted(step.text);
    if (!box)
        return StepResult::Failed(expected, QStringLiteral("no message box"));
    // Read before PressOk, as the box may be gone once it has been answered.
    const AnsiString shown = AnsiString::FromQString(box->text());
    const AnsiString wanted = AnsiString::FromQString(step.text);
    // Contains searches the bytes: code page 1252 has one byte to a character, so a match cannot
    // begin in the middle of one. An empty wanted text is found in any message.
    const bool holds =
        step.match == Match::Contains ? shown.Bytes().find(wanted.Bytes()) != std::string::npos : shown == wanted;
    PressOk(box);
    return holds ? StepResult::Passed() : StepResult::Failed(expected, Quoted(shown.ToQString()));
}

StepResult CheckRows(const ScenarioStep& step)
{
    OpenList* list = OpenList::Current();
    if (!list)
        return NoList();
    // The numbers become texts only so that CompareWord can word the failure; equal integers give
    // equal texts.
    return CompareWord(QString::number(list->RowCount()), QString::number(step.number));
}

// The list's cells are empty for a row beyond its end; the count (which reads the whole
// list) is asked only when a row reads empty, to tell such a row from a missing one.
bool RowMissing(OpenList& list, int row, const QStringList& cells)
{
    for (const QString& c : cells)
        if (!c.isEmpty())
            return false;
    // Reached when no cell holds text. In a list of 3 rows, index 2 is then a real row of empty
    // cells, while index 3 is missing.
    return row >= list.RowCount();
}

StepResult CheckRow(const ScenarioStep& step)
{
    OpenList* list = OpenList::Current();
    if (!list)
        return NoList();
    // Steps count rows from 1 and the list from 0: `expect row 3` reads index 2.
    const int row = step.number - 1;
    const int columns = int(list->Headings().size());
    QStringList cells;
    // A different number of columns already fails the row, yet the loop still reads each cell so
    // that the message can show the row as it is.
    bool same = columns == step.texts.size();
    for (int c = 0; c < columns; ++c) {
        const AnsiString cell = list->Cell(row, c);
        cells << cell.ToQString();
        // The bound keeps a step with fewer texts than the list has columns from reading past its
        // own texts; `same` is false by then.
        if (c < step.texts.size() && !SameText(cell, step.texts[c]))
            same = false;
    }
    // Asked before `same` is used, so a row past the end fails even when the step expects nothing
    // but empty texts.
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
    // The first heading that matches is the one used, as `column` is set only while it is
    // negative. The loop runs on to gather the names for the message below.
    for (size_t i = 0; i < headings.size(); ++i) {
        names << headings[i].ToQString();
        if (column < 0 && SameText(headings[i], step.name))
            column = int(i);
    }
    if (column < 0)
        return StepResult::CannotRun(
            QStringLiteral("the list has no column %1 (columns: %2)").arg(Quoted(step.name), QuotedList(names)));
    const int row = step.number - 1;
    const AnsiString cell = list->Cell(row, column);
    // As in RowMissing, the count is asked only for an empty cell. Without this test a missing row
    // would pass a step that expects an empty text.
    if (cell.IsEmpty() && row >= list->RowCount())
        return StepResult::Failed(Quoted(step.text), QStringLiteral("no row %1").arg(step.number));
    return CompareText(cell, step.text);
}

StepResult CheckTitle(const ScenarioStep& step)
{
    // An open list comes before a dialog: its title is the one compared even if a modal dialog is
    // up as well.
    if (OpenList* list = OpenList::Current())
        return CompareText(list->Title(), step.text);
    if (QWidget* dialog = Surface::OpenModal())
        return CompareText(AnsiString::FromQString(dialog->windowTitle()), step.text);
    return StepResult::CannotRun(QStringLiteral("no list or dialog open"));
}

// Finds the open screen's report runner by its component name. When the result is null, `failure`
// holds what the caller must return; otherwise `failure` is left as it was, so callers test the
// pointer and not the status.
const TReportDesignerDialog* RunnerOf(const PackageLoader& loader, StepResult* failure)
{
    TForm* form = Surface::Screen(loader);
    if (!form) {
        *failure = NoScreen();
        return nullptr;
    }
    // The cast gives null both for a missing component and for one of another type, so one message
    // covers the two.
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
    // The name is looked up by its bytes in code page 1252, like the texts of the other checks.
    const TParam* param = runner->LastParams().FindParam(std::string(AnsiString::FromQString(step.name).Bytes()));
    // A real value goes through Quoted while the two states stay bare words, which keeps a
    // parameter holding the text null apart from the null value.
    const QString got = !param            ? QStringLiteral("absent")
                        : param->IsNull() ? QStringLiteral("null")
                                          : Quoted(param->AsString().ToQString());
    switch (step.match) {
    case Match::Absent: return CompareWord(got, QStringLiteral("absent"));
    case Match::Null: return CompareWord(got, QStringLiteral("null"));
    default:
        // An equality check compares the value itself and not `got`. An absent or null parameter
        // fails here even when the step expects an empty text.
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
    // The first two words are those the parser allows after `expect report =`. The default text is
    // not among them, so with no report asked for a parsed step fails whichever word it expects.
    switch (runner->LastOutcome()) {
    case TReportDesignerDialog::Outcome::Ran: got = QStringLiteral("ran"); break;
    case TReportDesignerDialog::Outcome::Stopped: got = QStringLiteral("stopped"); break;
    default: got = QStringLiteral("no report asked for"); break;
    }
    return CompareWord(got, step.text);
}

StepResult CheckVar(const ScenarioStep& step, const PackageLoader& loader)
{
    // Packages are searched in the loader's order and the first one that exports the name decides;
    // the rest are not looked at.
    for (const auto& package : loader.Packages())
        if (const AnsiString* value = PackageLoader::StringVariable(*package, step.name))
            return CompareText(*value, step.text);
    return StepResult::CannotRun(QStringLiteral("the package exports no string variable %1").arg(step.name));
}

StepResult CheckWindow(const ScenarioStep& step, const PackageLoader& loader)
{
    const TForm* form = Surface::Screen(loader);
    QString got = QStringLiteral("closed");
    // A form that is there but not showing reads as hidden whatever its window state; "closed" is
    // left for no form at all.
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
    // Without a Screen object the cursor counts as the default one. A cursor that is neither of
    // the two named appears in the failure as its number.
    const int cursor = Screen ? Screen->Cursor() : crDefault;
    const QString got = cursor == crDefault     ? QStringLiteral("default")
                        : cursor == crHourGlass ? QStringLiteral("hourglass")
                                                : QString::number(cursor);
    return CompareWord(got, step.text);
}

StepResult CheckStatus(const ScenarioStep& step)
{
    QString got;
    // currentMessage is the message set with showMessage; labels added to the bar as widgets are
    // not part of it.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<QMainWindow*>(w); window && window->statusBar())
            got = window->statusBar()->currentMessage();
    return got == step.text ? StepResult::Passed() : StepResult::Failed(Quoted(step.text), Quoted(got));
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
    // Before the end is reached the count may be unknown, and value_or would turn that into 0
    // rows.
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
    for (size_t c = 0; c < columns.size(); ++c)
        if (columns[c].heading == step.name)
            column = static_cast<int>(c);
    if (column < 0)
        return StepResult::CannotRun(QStringLiteral("no preview column %1").arg(step.name));
    // Asks for a single row: `expect preview cell 5 ...` reads one row from index 4. An empty
    // answer means that the result ends before that row.
    const std::vector<ReportRow> rows = session.Cache().Rows(step.number - 1, 1);
    if (rows.empty())
        return StepResult::Failed(Quoted(step.text), QStringLiteral("no row %1").arg(step.number));
    // The stored cell is formatted with its column first, so the step is compared with the
    // formatted text and not with the raw value.
    const QString shown = FormatCell(columns[static_cast<size_t>(column)], rows[0][static_cast<size_t>(column)]);
    return shown == step.text ? StepResult::Passed() : StepResult::Failed(Quoted(step.text), Quoted(shown));
}

// The two fitting modes have a word of their own. For a plain factor the text comes from the zoom
// label, so the check compares what the label says; with no label the result is empty.
QString ZoomText(const ReportPreview& preview)
{
    switch (preview.Zoom()) {
    case ReportPreview::ZoomMode::FitPage: return QStringLiteral("page");
    case ReportPreview::ZoomMode::FitWidth: return QStringLiteral("width");
    case ReportPreview::ZoomMode::Factor: break;
    }
    const auto* label = preview.findChild<QLabel*>(QStringLiteral("lblZoom"));
    return label ? label->text().trimmed() : QString();
}

// Whether the widget is shown and wholly inside the window that holds it, where a user sees it.
bool WhollyShown(const QWidget* widget, const QWidget* window)
{
    if (!widget || !widget->isVisible())
        return false;
    // mapTo needs `window` to be an ancestor of the widget (or the widget itself), which is why
    // callers pass the preview or its parent. A part out of sight is enough to fail: in a window
    // 800 wide, a button 40 wide at x 780 would end at 820.
    const QRect inWindow(widget->mapTo(window, QPoint(0, 0)), widget->size());
    return window->rect().contains(inWindow);
}

// The tool bar's actions that a user cannot see or reach (no button, a button out of sight).
QString HiddenActions(const ReportPreview& preview)
{
    // The parent, where there is one, is the frame around the preview; without a parent the
    // preview is its own window.
    const QWidget* window = preview.parentWidget() ? preview.parentWidget() : &preview;
    QStringList hidden;
    for (const QToolBar* bar : preview.findChildren<QToolBar*>())
        for (QAction* action : bar->actions()) {
            if (action->isSeparator())
                continue;
            // widgetForAction gives null for an action without a button, and WhollyShown takes
            // null as not shown. Buttons that do not fit the bar are hidden by Qt and so are
            // listed too.
            if (!WhollyShown(bar->widgetForAction(action), window))
                hidden << (action->text().isEmpty() ? action->objectName() : action->text());
        }
    // With nothing out of sight the result is empty, so a step can expect "" to state that each
    // action can be reached.
    return hidden.join(QStringLiteral(", "));
}

// The status line as shown: "(hidden)" before it when it is out of sight, "(cut)" when the
// label is narrower than its text.
QString ShownStatus(const ReportPreview& preview)
{
    const QString text = preview.StatusText();
    const auto* label = preview.findChild<QLabel*>(QStringLiteral("lblStatus"));
    const QWidget* window = preview.parentWidget() ? preview.parentWidget() : &preview;
    // A missing label also counts as hidden, so `label` is not null after this test.
    if (!WhollyShown(label, window))
        return QStringLiteral("(hidden) ") + text;
    // A text 300 pixels wide in a label with room for 250 gets the prefix. It makes an equality
    // check fail, while a check with `~` still finds the text itself.
    if (label->fontMetrics().horizontalAdvance(text) > label->contentsRect().width())
        return QStringLiteral("(cut) ") + text;
    return text;
}

QString PreviewWindowState(const ReportPreview& preview)
{
    const QWidget* frame = preview.parentWidget() ? preview.parentWidget() : &preview;
    // Asked first, because a maximized child can also cover the whole area and would otherwise
    // read as "fills".
    if (frame->isMaximized())
        return QStringLiteral("maximized");
    // An MDI child's parent is the area's viewport, so the area is its grandparent. The child's
    // geometry is in the viewport's coordinates and can be compared with the viewport's rectangle
    // directly. The inner test covers a frame without a parent.
    if (auto* area = qobject_cast<QMdiArea*>(frame->parentWidget() ? frame->parentWidget()->parentWidget() : nullptr))
        if (frame->geometry() == area->viewport()->rect())
            return QStringLiteral("fills");
    return QStringLiteral("%1x%2").arg(frame->width()).arg(frame->height());
}

StepResult CheckPreviewState(const ScenarioStep& step)
{
    ReportPreview* preview = ReportPreview::Latest();
    if (!preview)
        return NoPreview();
    QString got;
    // The preview counts pages from 0 and the step from 1: index 0 reads as "1". The parser lets
    // six names through, so the last branch stands for `window`.
    if (step.name == QLatin1String("page"))
        got = QString::number(preview->CurrentPage() + 1);
    else if (step.name == QLatin1String("zoom"))
        got = ZoomText(*preview);
    else if (step.name == QLatin1String("status"))
        got = ShownStatus(*preview);
    else if (step.name == QLatin1String("hidden"))
        got = HiddenActions(*preview);
    else if (step.name == QLatin1String("file"))
        // The name a save offers in its file dialog; the expected name's suffix is the format.
        got = SuggestedFileName(preview->Session().Run(), QFileInfo(step.text).suffix());
    else
        got = PreviewWindowState(*preview);
    // Both sides are compared as Unicode here, without the code page step of the screen's texts.
    const bool holds = step.match == Match::Contains ? got.contains(step.text) : got == step.text;
    return holds ? StepResult::Passed() : StepResult::Failed(Quoted(step.text), Quoted(got));
}

// The widget whose place decides whether a shortcut of `object` is live: the object's own,
// and for an action in a menu the menu bar (or the widget) that the menu hangs from.
QList<QWidget*> ShortcutOwners(QObject* object)
{
    QList<QWidget*> owners;
    // The objects still to be looked at. An action can sit in several menus and bars, so it can
    // end with more than one owner; a QShortcut starts from its parent alone.
    QList<QObject*> pending;
    if (auto* action = qobject_cast<QAction*>(object))
        pending = action->associatedObjects();
    else if (auto* shortcut = qobject_cast<QShortcut*>(object))
        pending = {shortcut->parent()};
    // Climbs from menu to menu: an action in a submenu leads to that submenu, then to the menu
    // holding it, then to the menu bar, which is a plain widget and becomes an owner. The limit of
    // 64 objects ends the walk should menus refer to each other in a circle.
    for (int guard = 0; !pending.isEmpty() && guard < 64; ++guard) {
        QObject* next = pending.takeFirst();
        if (auto* menu = qobject_cast<QMenu*>(next)) {
            // A menu is replaced by whatever holds its own action; the menu itself is left out so
            // that it is not queued again.
            for (QObject* up : menu->menuAction()->associatedObjects())
                if (up != menu)
                    pending << up;
        } else if (auto* widget = qobject_cast<QWidget*>(next)) {
            owners << widget;
        }
    }
    return owners;
}

// Whether a shortcut owned by `owner` in `context` answers a key pressed in `focus`, by Qt's
// rules: a window's shortcut inside an MDI child only while the focus is in that child.
bool Reaches(const QWidget* owner, Qt::ShortcutContext context, const QWidget* focus)
{
    switch (context) {
    case Qt::ApplicationShortcut: return true;
    case Qt::WidgetShortcut: return owner == focus;
    case Qt::WidgetWithChildrenShortcut:
        // Climbs from the focus to its window and no further, so a focus in a dialog does not
        // count as inside the widget that is the dialog's parent.
        for (const QWidget* w = focus; w; w = w->isWindow() ? nullptr : w->parentWidget())
            if (w == owner)
                return true;
        return false;
    case Qt::WindowShortcut: {
        // Climbs from the owner to the nearest MDI child or window. If it is an MDI child, the
        // focus must lie in that same child.
        const QWidget* sub = owner;
        while (sub && !sub->isWindow() && sub->windowType() != Qt::SubWindow)
            sub = sub->parentWidget();
        if (sub && sub->windowType() == Qt::SubWindow) {
            for (const QWidget* w = focus; w; w = w->parentWidget())
                if (w == sub)
                    return true;
            return false;
        }
        // Outside an MDI child the same top-level window is enough, so a shortcut of the main
        // window also answers while the focus is in one of its MDI children.
        return owner->window() == focus->window();
    }
    }
    return false;
}

QString ShortcutName(QObject* object)
{
    QString text;
    // text() returns a copy, so taking out the mnemonic's ampersand leaves the action unchanged.
    // An empty text falls back to the object's name, and for a QShortcut then to its parent's
    // name.
    if (auto* action = qobject_cast<QAction*>(object))
        text = action->text().remove(QLatin1Char('&'));
    if (text.isEmpty())
        text = object->objectName();
    if (text.isEmpty())
        if (auto* shortcut = qobject_cast<QShortcut*>(object); shortcut && shortcut->parent())
            text = QStringLiteral("a shortcut of %1").arg(shortcut->parent()->objectName());
    return text;
}

// Every action and shortcut of the program's windows that a key pressed in the focused control
// reaches; two alike are a key that Qt refuses as ambiguous (or gives the wrong one).
StepResult CheckShortcuts()
{
    const QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return StepResult::CannotRun(QStringLiteral("nothing has the focus"));
    QList<QObject*> objects;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        for (QAction* a : top->findChildren<QAction*>())
            objects << a;
        for (QShortcut* s : top->findChildren<QShortcut*>())
            objects << s;
    }
    std::map<QString, QStringList> byKey;
    // findChildren also goes down into dialogs that have a parent, and these are top-level widgets
    // themselves, so an object can be gathered twice. Without this set it would be reported as
    // clashing with itself.
    QSet<QObject*> seen;
    for (QObject* object : objects) {
        if (seen.contains(object))
            continue;
        seen.insert(object);
        QList<QKeySequence> keys;
        Qt::ShortcutContext context = Qt::WindowShortcut;
        if (auto* action = qobject_cast<QAction*>(object)) {
            keys = action->shortcuts();
            context = action->shortcutContext();
        } else if (auto* shortcut = qobject_cast<QShortcut*>(object)) {
            keys = shortcut->keys();
            context = shortcut->context();
        }
        if (keys.isEmpty())
            continue;
        // One owner in reach is enough, so an action found in both a menu and a tool bar is still
        // entered once.
        bool reached = false;
        for (const QWidget* owner : ShortcutOwners(object))
            reached = reached || Reaches(owner, context, focus);
        if (!reached)
            continue;
        // Grouped by portable text, so two objects on the same key meet in one entry such as
        // "Ctrl+S". An object with several keys is entered under each of them.
        for (const QKeySequence& key : keys)
            if (!key.isEmpty())
                byKey[key.toString(QKeySequence::PortableText)] << ShortcutName(object);
    }
    QStringList alike;
    // The map gives the keys in sorted order, so the message does not list them in the order the
    // objects were found.
    for (const auto& [key, names] : byKey)
        if (names.size() > 1)
            alike << QStringLiteral("%1: %2").arg(key, names.join(QStringLiteral(" / ")));
    if (alike.isEmpty())
        return StepResult::Passed();
    return StepResult::Failed(QStringLiteral("distinct"), alike.join(QStringLiteral("; ")));
}

StepResult CheckFrame()
{
    const QWidget* window = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == QLatin1String("kwzMainWindow") && top->isVisible())
            window = top;
    if (!window)
        return StepResult::CannotRun(QStringLiteral("no main window shown"));
    // This rectangle includes the title bar and borders, the next one leaves out space kept by
    // task bars, and both are in desktop coordinates. A frame 1000 wide at x 300 would end at 1300
    // and so fail on a free area 1280 wide from x 0.
    const QRect frame = window->frameGeometry();
    const QRect area = window->screen()->availableGeometry();
    if (area.contains(frame))
        return StepResult::Passed();
    const auto describe = [](const QRect& r) {
        return QStringLiteral("%1x%2 at %3,%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
    };
    return StepResult::Failed(QStringLiteral("inside"),
                              QStringLiteral("a frame of %1 on a free area of %2").arg(describe(frame), describe(area)));
}

}  // namespace

// The loader goes to the checks that look at screens, their report runner or package variables;
// the others find their subject by themselves. A new kind of check needs a case here as well as in
// the parser: a kind without one, such as a step that acts, ends in CannotRun.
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
    case StepKind::ExpectPreviewState: return CheckPreviewState(step);
    case StepKind::ExpectShortcuts: return CheckShortcuts();
    case StepKind::ExpectFrame: return CheckFrame();
    case StepKind::ExpectVar: return CheckVar(step, loader);
    case StepKind::ExpectWindow: return CheckWindow(step, loader);
    case StepKind::ExpectScreens:
        return CompareWord(QString::number(Surface::ScreenCount(loader)), QString::number(step.number));
    case StepKind::ExpectCursor: return CheckCursor(step);
    case StepKind::ExpectStatus: return CheckStatus(step);
    default: return StepResult::CannotRun(QStringLiteral("not a check"));
    }
}
