/*
 * Runs the forms, focus, closing and error messages of an application on top of Qt widgets. An
 * application-wide event filter turns Tab, arrow keys on radio buttons and mouse presses into
 * TForm::UserFocusMove, where the control being left can refuse by throwing from DoExit. The form
 * keeps its own record of the focus in activeControl_, while inExit_ and pendingFocus_ handle
 * moves asked for during an exit. Close requests meet in HandleCloseRequest, where OnClose may
 * choose to stay, hide, minimize or free the form. Errors from these user actions go to
 * TApplication::HandleException. A TApplication must exist before the first TForm, whose
 * constructor registers with it.
 */
#include "Forms.h"
#include "FormLoader.h"
#include "StdCtrls.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <functional>

TApplication* Application = nullptr;
TScreen* Screen = nullptr;

// Call this from inside a catch block: elsewhere std::current_exception is null, and
// HandleException must not rethrow a null pointer. With no Application the exception is dropped.
void HandleCurrentException()
{
    if (Application)
        Application->HandleException(std::current_exception());
}

// Intercepts Tab, Backtab and mouse presses on the controls of our forms, so that every focus
// move runs the exit protocol of TForm instead of Qt's own focus chain.
class FocusFilter : public QObject {
public:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress)
            return HandleKey(object, static_cast<QKeyEvent*>(event));
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
            return HandleMouse(object);
        return false;
    }

private:
    static TWinControl* ControlOf(QObject* object)
    {
        auto* w = qobject_cast<QWidget*>(object);
        if (!w)
            return nullptr;
        // Qt delivers events to the innermost widget, which may be an inner part of a control, so
        // the control is looked up from the widget instead of being the widget itself.
        TControl* c = TControl::FromWidget(w);
        // A popup (a combo box's list) belongs to its control but is its own window.
        if (c && c->Widget() && w->window() != c->Widget()->window())
            return nullptr;
        return dynamic_cast<TWinControl*>(c);
    }

    // Arrow keys move among the radio buttons of one group and choose the one reached, as
    // they do on the platform's own radio groups, but through the focus protocol.
    static bool HandleRadioArrow(TWinControl* control, QKeyEvent* key)
    {
        const int k = key->key();
        const bool forward = k == Qt::Key_Down || k == Qt::Key_Right;
        if (!forward && k != Qt::Key_Up && k != Qt::Key_Left)
            return false;
        // Returning false leaves the arrow key to Qt, so edits and lists keep their own use of it.
        if (!dynamic_cast<TRadioButton*>(control) || !control->Parent() || !control->Form())
            return false;
        std::vector<TRadioButton*> group;
        for (TControl* c : control->Parent()->Controls())
            if (auto* r = dynamic_cast<TRadioButton*>(c); r && r->CanFocus())
                group.push_back(r);
        // A stable sort keeps buttons of equal TabOrder in the order of Controls().
        std::stable_sort(group.begin(), group.end(),
                         [](const TRadioButton* a, const TRadioButton* b) { return a->TabOrder() < b->TabOrder(); });
        auto it = std::find(group.begin(), group.end(), control);
        // A lone button, or one that cannot take the focus, still swallows the key, so that Qt
        // does not move the focus behind the form's back.
        if (group.size() < 2 || it == group.end())
            return true;
        const int n = static_cast<int>(group.size());
        const int index = static_cast<int>(it - group.begin());
        // Adding n before the remainder keeps the index from going negative. With three buttons,
        // Up from index 0 gives (0 - 1 + 3) % 3 = 2, and Down from index 2 gives (2 + 1) % 3 = 0.
        TRadioButton* target = group[static_cast<size_t>(forward ? (index + 1) % n : (index - 1 + n) % n)];
        // The button is chosen only after the move is accepted; if the control being left throws
        // on exit, the choice stays as it was.
        if (control->Form()->UserFocusMove(target))
            target->Click();
        return true;
    }

    static bool HandleKey(QObject* object, QKeyEvent* key)
    {
        if (TWinControl* radio = ControlOf(object); radio && HandleRadioArrow(radio, key))
            return true;
        const bool tab = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ControlModifier);
        // Shift+Tab may arrive as Key_Backtab or as Key_Tab with Shift. In the second case both
        // flags are true, and the direction follows backtab alone.
        const bool backtab = key->key() == Qt::Key_Backtab ||
                             (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
        if (!tab && !backtab)
            return false;
        TWinControl* control = ControlOf(object);
        TForm* form = control ? control->Form() : nullptr;
        if (!form)
            return false;
        // The form's own record comes before the widget that got the key, since the two can differ
        // while Qt's focus is elsewhere.
        TWinControl* from = form->ActiveControl() ? form->ActiveControl() : control;
        if (TWinControl* next = form->NextTabControl(from, !backtab))
            form->UserFocusMove(next);
        // The key is swallowed even when the form has no tab stop or the move was refused; passing
        // it on would let Qt's focus chain move without DoExit.
        return true;
    }

    static bool HandleMouse(QObject* object)
    {
        TWinControl* control = ControlOf(object);
        // Presses on something that takes no focus go through untouched, and the active control is
        // not asked to exit.
        if (!control || !control->IsFocusTarget() || !control->CanFocus())
            return false;
        TForm* form = control->Form();
        if (!form)
            return false;
        if (form->ActiveControl() == control) {
            // A click into the field that has the focus brings its window forward (another
            // window, a report preview, may be the active one).
            if (QWidget* w = control->FocusWidget(); w && !w->hasFocus())
                w->setFocus(Qt::MouseFocusReason);
            return false;
        }
        // A refused move swallows the click, so it does not land in the other control.
        return !form->UserFocusMove(control);
    }
};

// Turns the window's close button into the form's close protocol.
class FormWindowFilter : public QObject {
public:
    explicit FormWindowFilter(TForm* form) : form_(form) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Once the form is being released or destroyed the close event passes through, because the
        // close protocol must not start again on a form that is going away. Before that, the event
        // is ignored and HandleCloseRequest alone decides what happens to the window.
        if (event->type() == QEvent::Close && !form_->releasing_) {
            event->ignore();
            form_->HandleCloseRequest();
            return true;
        }
        return false;
    }

private:
    TForm* form_;
};

TForm::TForm(TComponent* owner) : TWinControl(owner)
{
    auto* w = new QWidget;
    SetWidget(w);
    w->setFont(FormFont());
    // Closing must not delete the widget, since a hidden form can be shown again and the form
    // decides when its window goes.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    TControl::SetVisible(false);
    Application->RegisterForm(this);
}

// Form files place controls in pixels for an 8-point sans-serif font of 13-pixel lines; an
// Arial-metric font at that pixel size keeps every caption inside the room it was given.
QFont TForm::FormFont()
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}

TForm::~TForm()
{
    // reaper_ is set only between Release and the deferred deletion. When that deletion is what
    // runs this destructor, its lambda has cleared the pointer already, so this branch is skipped.
    if (QObject* reaper = reaper_) {
        // Freed by its owner before the deferred deletion came: the reaper must not free it again.
        reaper_ = nullptr;
        // Disconnecting comes before the delete, because destroying the reaper emits destroyed,
        // whose lambda would delete this form a second time.
        QObject::disconnect(reaper, nullptr, nullptr, nullptr);
        delete reaper;
    }
    releasing_ = true;
    activeControl_ = nullptr;
    if (Application)
        Application->UnregisterForm(this);
    // Components go first (they own their widgets), then the window.
    while (!Components().empty())
        delete Components().back();
    delete windowFilter_;
    if (subWindow_) {
        // The widget is taken out first, since deleting the subwindow would delete the widget
        // inside it as well.
        subWindow_->setWidget(nullptr);
        delete subWindow_;
    }
}

void TForm::LoadForm()
{
    FormLoader::Load(*this);
    BindComponents();
    if (FormStyle == TFormStyle::fsMDIChild && Application->MdiArea()) {
        // The subwindow must exist before the filter, title and geometry below, as WindowWidget()
        // returns it from here on and the plain widget otherwise.
        subWindow_ = new QMdiSubWindow;
        subWindow_->setWidget(Widget());
        subWindow_->setAttribute(Qt::WA_DeleteOnClose, false);
        Application->MdiArea()->addSubWindow(subWindow_);
    }
    windowFilter_ = new FormWindowFilter(this);
    WindowWidget()->installEventFilter(windowFilter_);
    WindowWidget()->setWindowTitle(caption_.ToQString());
    ApplyGeometry();
}

void TForm::AfterCreate()
{
    // A form marked visible while loading has only the flag set, since SetVisible stops early
    // during loading. Lowering the flag first makes the second call a real change from hidden to
    // shown, which opens the window and fires OnShow.
    if (Visible()) {
        TControl::SetVisible(false);
        SetVisible(true);
    }
}

QWidget* TForm::ClientWidget() const
{
    return Widget();
}

QWidget* TForm::WindowWidget() const
{
    return subWindow_ ? static_cast<QWidget*>(subWindow_) : Widget();
}

void TForm::SetCaption(const AnsiString& caption)
{
    caption_ = caption;
    if (Widget())
        WindowWidget()->setWindowTitle(caption.ToQString());
}

void TForm::SetBounds(int left, int top, int width, int height)
{
    TControl::SetBounds(left, top, width, height);
    ApplyGeometry();
}

void TForm::ApplyGeometry()
{
    // Sizes of zero or less count as not set yet, and the window keeps what it has.
    if (Width() <= 0 || Height() <= 0 || !Widget())
        return;
    // An MDI child gets its position and size. A top-level window gets its size only, and not
    // while loading; Left and Top are not applied to it.
    if (subWindow_)
        subWindow_->setGeometry(Left(), Top(), Width(), Height());
    else if (!IsLoading())
        Widget()->resize(Width(), Height());
    AlignControls();
}

bool TForm::IsShowing() const
{
    // Asks the real window, whereas Visible() is the flag, which can be true during loading with
    // nothing on the screen.
    return Widget() && WindowWidget()->isVisible();
}

void TForm::SetVisible(bool visible)
{
    const bool wasVisible = Visible();
    TControl::SetVisible(visible);
    if (IsLoading() || !Widget())
        return;
    QWidget* window = WindowWidget();
    if (!visible) {
        window->hide();
        return;
    }
    if (wasVisible && window->isVisible())
        return;
    // The state asked for while the window was hidden takes effect now; SetWindowState only stored
    // it.
    switch (pendingState_) {
    case TWindowState::wsMinimized: window->showMinimized(); break;
    case TWindowState::wsMaximized: window->showMaximized(); break;
    default: window->show(); break;
    }
    AlignControls();
    if (OnShow)
        OnShow(this);
    // OnShow runs on each change from hidden to shown, but the enter event of the initial control
    // runs only the first time. The control is read after OnShow, so a handler can still choose
    // another one.
    if (!shownOnce_) {
        shownOnce_ = true;
        if (activeControl_) {
            GiveQtFocus(activeControl_);
            // A copy is captured because the enter handler may itself change activeControl_.
            TWinControl* first = activeControl_;
            SafeDispatch([first] { first->DoEnter(); });
        }
    }
}

void TForm::Show()
{
    SetVisible(true);
    QWidget* window = WindowWidget();
    window->raise();
    if (subWindow_ && Application->MdiArea())
        Application->MdiArea()->setActiveSubWindow(subWindow_);
    window->activateWindow();
    if (activeControl_)
        GiveQtFocus(activeControl_);
}

TWindowState TForm::WindowState() const
{
    QWidget* window = Widget() ? WindowWidget() : nullptr;
    // A hidden window has no state of its own to report, so the one it will be shown with is
    // returned.
    if (!window || !window->isVisible())
        return pendingState_;
    // Minimized is tested first because Qt can keep the maximized flag on a window that was
    // minimized from that state.
    if (window->isMinimized())
        return TWindowState::wsMinimized;
    if (window->isMaximized())
        return TWindowState::wsMaximized;
    return TWindowState::wsNormal;
}

void TForm::SetWindowState(TWindowState state)
{
    pendingState_ = state;
    QWidget* window = Widget() ? WindowWidget() : nullptr;
    if (!window || !window->isVisible())
        return;
    switch (state) {
    case TWindowState::wsMinimized: window->showMinimized(); break;
    case TWindowState::wsMaximized: window->showMaximized(); break;
    default: window->showNormal(); break;
    }
}

void TForm::Close()
{
    HandleCloseRequest();
}

void TForm::HandleCloseRequest()
{
    if (releasing_)
        return;
    // This is the default, which OnClose may replace through its reference parameter: an MDI child
    // is minimized, any other form hidden.
    TCloseAction action = FormStyle == TFormStyle::fsMDIChild ? TCloseAction::caMinimize : TCloseAction::caHide;
    bool failed = false;
    if (OnClose) {
        try {
            OnClose(this, action);
        } catch (...) {
            failed = true;
            HandleCurrentException();
        }
    }
    // An exception in OnClose cancels the close, so the form stays open after the message.
    if (failed)
        return;
    switch (action) {
    case TCloseAction::caNone: break;
    case TCloseAction::caHide: SetVisible(false); break;
    case TCloseAction::caMinimize: SetWindowState(TWindowState::wsMinimized); break;
    case TCloseAction::caFree: Release(); break;
    }
}

void TForm::Release()
{
    if (releasing_)
        return;
    // Set before anything else so that a second Release, or a close request arriving before the
    // deletion, does nothing.
    releasing_ = true;
    WindowWidget()->hide();
    // Freed through Qt's deferred deletion, so that whoever waits for pending deletions
    // (the end of the event, the client's shutdown) sees the form gone.
    reaper_ = new QObject;
    QObject::connect(reaper_, &QObject::destroyed, [this] {
        reaper_ = nullptr;
        delete this;
    });
    reaper_->deleteLater();
}

void TForm::SetActiveControl(TWinControl* control)
{
    // Only records the control and gives it Qt's focus; neither DoExit nor DoEnter runs. On a form
    // not yet showing, the focus is given when SetVisible first shows it.
    activeControl_ = control;
    if (!IsLoading() && control && IsShowing())
        GiveQtFocus(control);
}

void TForm::GiveQtFocus(TWinControl* control)
{
    if (!control || !control->FocusWidget())
        return;
    control->FocusWidget()->setFocus(Qt::OtherFocusReason);
}

// Moves the focus from program code. Unlike UserFocusMove it lets an exception from DoExit reach
// the caller, after putting Qt's focus back on the control that refused.
void TForm::FocusControl(TWinControl* target)
{
    if (!target || !target->CanFocus())
        return;
    // A focus request from within an exit handler is only noted, and the last one wins. Leaving A
    // for B, if A's handler asks for C, the focus goes to C and B is never entered. Moving at once
    // would run A's exit again inside itself.
    if (inExit_) {
        pendingFocus_ = target;
        return;
    }
    if (activeControl_ == target) {
        GiveQtFocus(target);
        return;
    }
    if (TWinControl* current = activeControl_) {
        inExit_ = true;
        pendingFocus_ = nullptr;
        try {
            current->DoExit();
        } catch (...) {
            inExit_ = false;
            pendingFocus_ = nullptr;
            GiveQtFocus(current);
            throw;
        }
        inExit_ = false;
        if (pendingFocus_)
            target = pendingFocus_;
        pendingFocus_ = nullptr;
    }
    // The record changes before DoEnter, so an enter handler that moves the focus on leaves from
    // target and not from the old control.
    activeControl_ = target;
    GiveQtFocus(target);
    target->DoEnter();
}

// Moves the focus for a key or a click. Returns true when the move went through or target already
// had the focus, and false when it was refused; the filter uses this to swallow the click or skip
// choosing a radio button. Errors from the exit are shown here and not thrown on.
bool TForm::UserFocusMove(TWinControl* target)
{
    if (inExit_ || !target)
        return false;
    TWinControl* current = activeControl_;
    if (current == target)
        return true;
    if (current) {
        inExit_ = true;
        pendingFocus_ = nullptr;
        bool ok = true;
        try {
            current->DoExit();
        } catch (...) {
            ok = false;
            // Lowered before the message is shown: while that modal box runs, a raised flag would
            // have focus moves on this form refused or merely noted.
            inExit_ = false;
            HandleCurrentException();
        }
        inExit_ = false;
        TWinControl* chosen = pendingFocus_;
        pendingFocus_ = nullptr;
        if (!ok) {
            // A handler may point at the field to correct and then throw: the focus goes there
            // without a further exit or enter event. Otherwise it stays on the control that
            // refused.
            TWinControl* stay = chosen && chosen->CanFocus() ? chosen : current;
            activeControl_ = stay;
            GiveQtFocus(stay);
            return false;
        }
        if (chosen && chosen->CanFocus())
            target = chosen;
    }
    activeControl_ = target;
    GiveQtFocus(target);
    SafeDispatch([target] { target->DoEnter(); });
    return true;
}

namespace {
// Lists the tab stops depth first, in TabOrder within each container. A hidden or disabled
// container leaves out all it holds. A container that takes no focus itself contributes its
// children at its own place in the order; children of a focus target are not looked at.
void CollectTabStops(const TWinControl* container, std::vector<TWinControl*>& out)
{
    std::vector<TWinControl*> children;
    for (TControl* c : container->Controls())
        if (auto* w = dynamic_cast<TWinControl*>(c))
            children.push_back(w);
    std::stable_sort(children.begin(), children.end(),
                     [](const TWinControl* a, const TWinControl* b) { return a->TabOrder() < b->TabOrder(); });
    for (TWinControl* w : children) {
        if (!w->Visible() || !w->Enabled())
            continue;
        if (w->IsFocusTarget()) {
            if (w->TabStop)
                out.push_back(w);
        } else {
            CollectTabStops(w, out);
        }
    }
}
}  // namespace

TWinControl* TForm::NextTabControl(TWinControl* from, bool forward) const
{
    std::vector<TWinControl*> order;
    CollectTabStops(this, order);
    if (order.empty())
        return nullptr;
    auto it = std::find(order.begin(), order.end(), from);
    const int n = static_cast<int>(order.size());
    // A control outside the list starts just beyond an end, so the move lands on the first or last
    // stop. With four stops, forward gives (-1 + 1) % 4 = 0 and backward gives (4 - 1 + 4) % 4 =
    // 3.
    int index = it == order.end() ? (forward ? -1 : n) : static_cast<int>(it - order.begin());
    index = forward ? (index + 1) % n : (index - 1 + n) % n;
    return order[static_cast<size_t>(index)];
}

const std::any* TForm::FindHandler(const std::string& name) const
{
    // An unknown name gives null. The pointer refers into handlers_, so it must not be kept beyond
    // the entry or the form.
    auto it = handlers_.find(name);
    return it == handlers_.end() ? nullptr : &it->second;
}

std::optional<AnsiString> TForm::PropertyText(const std::string& prop) const
{
    if (prop == "Caption")
        return caption_;
    return TWinControl::PropertyText(prop);
}

TApplication::TApplication() : TComponent(nullptr)
{
    // The QApplication must be there already, since the filter is installed on qApp below.
    Application = this;
    if (!Screen)
        Screen = new TScreen;
    focusFilter_ = new FocusFilter;
    qApp->installEventFilter(focusFilter_);
}

TApplication::~TApplication()
{
    // Forms owned by the application go while Application is still set, because their destructors
    // use it to unregister. The loop relies on each deleted component leaving the list.
    while (!Components().empty())
        delete Components().back();
    qApp->removeEventFilter(focusFilter_);
    delete focusFilter_;
    if (Application == this)
        Application = nullptr;
}

void TApplication::UnregisterForm(TForm* form)
{
    forms_.erase(std::remove(forms_.begin(), forms_.end(), form), forms_.end());
}

void TApplication::AddSecret(const QString& secret)
{
    // An empty string would match between all characters, and Scrub would fill the message with
    // asterisks.
    if (!secret.isEmpty())
        secrets_.push_back(secret);
}

QString TApplication::Scrub(const QString& text) const
{
    QString out = text;
    for (const QString& s : secrets_)
        out.replace(s, QStringLiteral("********"));
    return out;
}

void TApplication::ShowErrorMessage(const AnsiString& text)
{
    // With a hook set no box opens; the hook gets the text after scrubbing, just as the box would.
    if (MessageHook) {
        MessageHook(AnsiString::FromQString(Scrub(text.ToQString())));
        return;
    }
    // The cursor of a long operation must not hide behind the message.
    const bool busy = QApplication::overrideCursor() != nullptr;
    if (busy)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    QMessageBox box(QMessageBox::Critical, title_.ToQString(), Scrub(text.ToQString()), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setObjectName(QStringLiteral("kwzMessage"));
    ExecModal(box);
    // Pops only the arrow pushed above, so the cursor of the long operation comes back.
    if (busy)
        QApplication::restoreOverrideCursor();
}

void TApplication::HandleException(std::exception_ptr error)
{
    // Handlers are tried from top to bottom, so the more specific types must stay above the
    // general ones; otherwise EAbort would no longer be silent.
    try {
        std::rethrow_exception(error);
    } catch (const EAbort&) {
        // Its message has been shown already.
    } catch (const Exception& e) {
        ShowErrorMessage(e.Message());
    } catch (const std::exception& e) {
        ShowErrorMessage(AnsiString::FromUtf8(e.what()));
    } catch (...) {
        ShowErrorMessage("Erro inesperado.");
    }
}

int ExecModal(QDialog& dialog)
{
    // A QPointer, because the window that was active may be deleted while the dialog runs.
    QPointer<QWidget> previous = QApplication::activeWindow();
    const int result = dialog.exec();
    if (previous && previous->isVisible())
        previous->activateWindow();
    return result;
}

void TScreen::SetCursor(int cursor)
{
    if (cursor == cursor_)
        return;
    cursor_ = cursor;
    // The whole override stack is emptied before at most one cursor is pushed, so repeated changes
    // never pile up. Any value but crHourGlass gives the normal cursor back.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    if (cursor == crHourGlass)
        QApplication::setOverrideCursor(Qt::WaitCursor);
}
