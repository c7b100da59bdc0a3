/*
 * Runs the life of forms and reports the failures of their handlers. A form starts hidden;
 * LoadForm reads its file, binds its components and settles whether its window is its own widget
 * or an MDI sub window, and AfterCreate shows it if it was marked visible. The close button and
 * Close both end in HandleCloseRequest, whose action hides, minimizes or releases the form. The
 * application object keeps the registered data modules and the secrets, and masks the secrets in
 * an error's text before it is logged or shown.
 */
#include "toolkit/Forms.h"
#include "toolkit/Log.h"
#include "toolkit/Accessibility.h"
#include "toolkit/FocusProtocol.h"
#include "toolkit/ModalDialog.h"
#include "toolkit/StdCtrls.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <functional>

// Set by the TApplication constructor. The TForm constructor registers through it without a check,
// so the application object must exist before the first form.
TApplication* Application = nullptr;
TScreen* Screen = nullptr;

// Must be called from inside a catch block, where std::current_exception has something to return.
// Without an application object the exception ends here.
void HandleCurrentException()
{
    if (Application)
        Application->HandleException(std::current_exception());
}

// Turns the window's close button into the form's close protocol. A child of the window it
// watches; the form holds it too, so it goes with whichever goes first.
class FormWindowFilter : public QObject {
public:
    FormWindowFilter(TForm* form, QWidget* window) : QObject(window), form_(form) { window->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The event is ignored and consumed, so Qt does not close the window itself and the form's
        // close action decides. Once releasing_ is set, close events pass through.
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
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    // A control starts out marked visible. The base version is named because TForm's own would go
    // on to handle the window and OnShow.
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
    if (QObject* reaper = reaper_) {
        // Freed by its owner before the deferred deletion came: the reaper must not free it again.
        reaper_ = nullptr;
        // Destroying the reaper emits destroyed, whose slot deletes this form, so the connection
        // has to be cut first.
        QObject::disconnect(reaper, nullptr, nullptr, nullptr);
        delete reaper;
    }
    // From here on a close event no longer reaches HandleCloseRequest.
    releasing_ = true;
    activeControl_ = nullptr;
    if (Application)
        Application->UnregisterForm(this);
    // Components go first (they own their widgets), then the window.
    while (!Components().empty())
        delete Components().back();
    windowFilter_.Reset();
    if (subWindow_) {
        // A QMdiSubWindow deletes the widget it holds, so the form's widget is taken out first.
        subWindow_->setWidget(nullptr);
        delete subWindow_;
    }
}

namespace {
TForm::FormFileReader formFileReader = nullptr;
}

void TForm::SetFormFileReader(FormFileReader reader)
{
    formFileReader = reader;
}

namespace {

// A sub window answers every change of the focus inside it as an activation: it measures its
// title again (eliding it anew) and repaints its whole frame and title bar, also when it is
// active already, which is every Tab in a screen. It answers now only when there is something
// to do: the window to activate, or the focus given to the window itself.
void QuietenFocusChanges(QMdiSubWindow* window)
{
    const char* const slot = SLOT(_q_processFocusChanged(QWidget*, QWidget*));
    // Where Qt has no such connection, disconnect returns false and the sub window keeps its own
    // behaviour.
    if (!QObject::disconnect(qApp, SIGNAL(focusChanged(QWidget*, QWidget*)), window, slot))
        return;
    QObject::connect(qApp, &QApplication::focusChanged, window, [window](QWidget* old, QWidget* now) {
        if (now && now != window && window->isAncestorOf(now) && (window->windowState() & Qt::WindowActive))
            return;
        // All other changes go to the original slot by name, directly, so it has finished before
        // this handler returns.
        QMetaObject::invokeMethod(window, "_q_processFocusChanged", Qt::DirectConnection, Q_ARG(QWidget*, old),
                                  Q_ARG(QWidget*, now));
    });
}

}  // namespace

void TForm::LoadForm()
{
    if (!formFileReader)
        throw Exception("no form-file reader is installed");
    formFileReader(*this);
    BindComponents();
    DescribeForm(*this);
    if (FormStyle == TFormStyle::fsMDIChild && Application->MdiArea()) {
        subWindow_ = new QMdiSubWindow;
        subWindow_->setWidget(Widget());
        subWindow_->setAttribute(Qt::WA_DeleteOnClose, false);
        QuietenFocusChanges(subWindow_);
        Application->MdiArea()->addSubWindow(subWindow_);
    }
    // Comes after the sub window is made, because WindowWidget() changes with it and the filter
    // must watch the outer window.
    windowFilter_.Reset(new FormWindowFilter(this, WindowWidget()));
    // A caption set while the file was read went to the form's own widget; the sub window needs it
    // too.
    WindowWidget()->setWindowTitle(caption_.ToQString());
    ApplyGeometry();
}

void TForm::AfterCreate()
{
    // During loading SetVisible only recorded the flag. Clearing it through the base and setting
    // it again makes this a real showing, with OnShow and the first focus.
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
    // A size that is not yet complete, such as 800 by 0, is not applied.
    if (Width() <= 0 || Height() <= 0 || !Widget())
        return;
    // A sub window is placed inside the MDI area by Left and Top; for a form with its own window
    // only the size is applied here.
    if (subWindow_)
        subWindow_->setGeometry(Left(), Top(), Width(), Height());
    else if (!IsLoading())
        Widget()->resize(Width(), Height());
    AlignControls();
}

bool TForm::IsShowing() const
{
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
    // Showing a form that is already on screen must not fire OnShow again.
    if (wasVisible && window->isVisible())
        return;
    // A state asked for while the window was hidden takes effect now.
    switch (pendingState_) {
    case TWindowState::wsMinimized: window->showMinimized(); break;
    case TWindowState::wsMaximized: window->showMaximized(); break;
    default: window->show(); break;
    }
    AlignControls();
    Fire(OnShow);
    // Only the first showing runs the active control's enter handler; no control is being left, so
    // no exit handler runs. If OnShow raises, this step waits for the next showing.
    if (!shownOnce_) {
        shownOnce_ = true;
        if (activeControl_) {
            GiveQtFocus(activeControl_);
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
    // Qt's focus returns to the active control without an enter event, since the form's active
    // control has not changed.
    if (activeControl_)
        GiveQtFocus(activeControl_);
}

TWindowState TForm::WindowState() const
{
    QWidget* window = Widget() ? WindowWidget() : nullptr;
    // A hidden window reports the state it will be shown in; a visible one is asked directly, so
    // changes made by the user count.
    if (!window || !window->isVisible())
        return pendingState_;
    // Tested before maximized because a Qt window can carry both states at once.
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
    // The default action; OnClose receives it by reference and may replace it, for example with
    // caNone to keep the form open.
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
    // A handler that raised leaves the form as it is, even if it had already changed the action.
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
    // Makes a second Release or close request do nothing while the deletion is pending.
    releasing_ = true;
    WindowWidget()->hide();
    // Freed through Qt's deferred deletion, so that whoever waits for pending deletions
    // (the end of the event, the client's shutdown) sees the form gone.
    reaper_ = new QObject;
    QObject::connect(reaper_, &QObject::destroyed, [this] {
        // Cleared first, so that the destructor does not delete the reaper, which is already being
        // destroyed.
        reaper_ = nullptr;
        delete this;
    });
    // Deferred so that a handler of this form that called Release can still return through live
    // objects.
    reaper_->deleteLater();
}

const std::any* TForm::FindHandler(const std::string& name) const
{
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
    Application = this;
    if (!Screen)
        Screen = new TScreen;
    // Both are children of the Qt application, which outlives this object, and go with it.
    focusFilter_.Reset(CreateFocusFilter(qApp));
    focusMarker_.Reset(CreateFocusMarker(qApp));
}

TApplication::~TApplication()
{
    // Runs while Application still points here, because forms and data modules unregister through
    // it as they are destroyed.
    while (!Components().empty())
        delete Components().back();
    focusFilter_.Reset();
    focusMarker_.Reset();
    if (Application == this)
        Application = nullptr;
}

void TApplication::UnregisterForm(TForm* form)
{
    forms_.erase(std::remove(forms_.begin(), forms_.end(), form), forms_.end());
}

void TApplication::AddSecret(const QString& secret)
{
    // An empty string matches at every position, so replacing it would scatter the mask through
    // the whole text.
    if (!secret.isEmpty())
        secrets_.push_back(secret);
}

QString TApplication::Scrub(const QString& text) const
{
    QString out = text;
    // The mask has a fixed length, so it does not show how long the secret was.
    for (const QString& s : secrets_)
        out.replace(s, QStringLiteral("********"));
    return out;
}

void TApplication::TellErrorShown(const QString& shown) const
{
    for (TDataModule* module : dataModules_)
        module->ErrorShown(shown);
    if (OnErrorShown)
        OnErrorShown(shown);
}

void TApplication::AddDataModule(TDataModule* module)
{
    // Adding the same module twice does nothing. This test comes before the name test, which would
    // otherwise find the module itself and raise.
    if (std::find(dataModules_.begin(), dataModules_.end(), module) != dataModules_.end())
        return;
    if (FindDataModule(module->Name()))
        throw Exception(AnsiString::FromUtf8("Já há um módulo de dados chamado " + module->Name() + " na aplicação."));
    dataModules_.push_back(module);
}

void TApplication::RemoveDataModule(const TDataModule* module)
{
    dataModules_.erase(std::remove(dataModules_.begin(), dataModules_.end(), module), dataModules_.end());
}

TDataModule* TApplication::FindDataModule(const std::string& name) const
{
    for (TDataModule* module : dataModules_)
        if (module->Name() == name)
            return module;
    return nullptr;
}

TDataModule::~TDataModule()
{
    if (Application)
        Application->RemoveDataModule(this);
}

void TApplication::ShowErrorMessage(const AnsiString& text)
{
    const QString shown = Scrub(text.ToQString());
    // Listeners get the masked text, and get it before the message box blocks.
    TellErrorShown(shown);
    // A hook takes the place of the box, so nothing waits for the user.
    if (MessageHook) {
        MessageHook(AnsiString::FromQString(shown));
        return;
    }
    ShowMessageBox(QMessageBox::Critical, shown);
}

void TApplication::ShowInformation(const AnsiString& text)
{
    const QString shown = Scrub(text.ToQString());
    if (MessageHook) {
        MessageHook(AnsiString::FromQString(shown));
        return;
    }
    ShowMessageBox(QMessageBox::Information, shown);
}

void TApplication::ShowMessageBox(int icon, const QString& text)
{
    QMessageBox box(static_cast<QMessageBox::Icon>(icon), title_.ToQString(), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setObjectName(QStringLiteral("kwzMessage"));
    ExecModal(box);
}

void TApplication::HandleException(std::exception_ptr error)
{
    try {
        // Rethrowing lets the catch clauses sort the error by type; they must run from the most
        // derived to the most general, or EAbort would be shown like any other Exception.
        std::rethrow_exception(error);
    } catch (const EAbort&) {
        // Its message has been shown already.
    } catch (const Exception& e) {
        qCWarning(lcUi).noquote() << Scrub(e.Message().ToQString());
        ShowErrorMessage(e.Message());
    } catch (const std::exception& e) {
        qCWarning(lcUi).noquote() << Scrub(QString::fromUtf8(e.what()));
        ShowErrorMessage(AnsiString::FromUtf8(e.what()));
    } catch (...) {
        qCWarning(lcUi) << "Erro inesperado.";
        ShowErrorMessage("Erro inesperado.");
    }
}

void TScreen::SetCursor(int cursor)
{
    if (cursor == cursor_)
        return;
    cursor_ = cursor;
    // Qt stacks override cursors. Emptying the stack first keeps at most one, so a single change
    // back from crHourGlass is enough; other values leave no override.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    if (cursor == crHourGlass)
        QApplication::setOverrideCursor(Qt::WaitCursor);
}
