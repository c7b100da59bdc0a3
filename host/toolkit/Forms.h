#pragma once
// TForm, TApplication and TScreen: windows, the exception handler and the screen cursor.
//
// A form is created empty and then filled from its form file (LoadForm), so that every
// handler of the class, base and derived, is known before the file binds events by name.
// Where this differs from Qt: the focus inside a form moves only through FocusControl and
// UserFocusMove, which run the exit handler of the control being left first and keep the
// focus there when that handler raises; Qt's own Tab handling and focus-on-click are off.

#include "toolkit/Controls.h"
#include "toolkit/Exceptions.h"
#include "toolkit/ScopedChild.h"

#include <QFont>
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>

class QMdiArea;
class QMdiSubWindow;
class QWidget;

enum class TFormStyle { fsNormal, fsMDIChild };
enum class TWindowState { wsNormal, wsMinimized, wsMaximized };

class TForm : public TWinControl {
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;

    // Reads the form file of this form's class (and of its base classes' files for an
    // inherited one), binds members and events, then shows the form if the file says so.
    void LoadForm();
    // The form-file layer sits above this one and installs its reader when it is loaded.
    using FormFileReader = void (*)(TForm&);
    static void SetFormFileReader(FormFileReader reader);
    // Shows the form when its file made it visible; CreateForm calls it after LoadForm.
    void AfterCreate();

    const AnsiString& Caption() const { return caption_; }
    void SetCaption(const AnsiString& caption);
    TFormStyle FormStyle = TFormStyle::fsNormal;
    TWindowState WindowState() const;
    void SetWindowState(TWindowState state);
    void SetBounds(int left, int top, int width, int height) override;
    void SetVisible(bool visible) override;
    void Show();
    // Asks the form to close, as the window's close button does: OnClose decides.
    void Close();
    // Frees the form once the current event is over.
    void Release();
    bool IsShowing() const;
    bool IsReleasing() const { return releasing_; }

    TNotifyEvent OnShow;
    TCloseEvent OnClose;

    TWinControl* ActiveControl() const { return activeControl_; }
    void SetActiveControl(TWinControl* control);

    // Focus moves. FocusControl serves SetFocus from code; UserFocusMove serves Tab, Backtab
    // and the mouse, and returns false when the exit handler refused the move. A control
    // entered any way but by a click is told so first (an edit then selects its text).
    void FocusControl(TWinControl* target);
    enum class FocusBy { Keyboard, Mouse };
    bool UserFocusMove(TWinControl* target, FocusBy by = FocusBy::Keyboard);
    TWinControl* NextTabControl(TWinControl* from, bool forward) const;

    // While one lives, focus moves from code (SetFocus) do not run the exit handler of the
    // control being left. A step that checks every field itself, in its own order (a report
    // screen's report step), puts the focus on the field at fault without checking a second
    // time, out of order, the field it leaves: only the first failure's message shows.
    class ExitChecksOff {
    public:
        explicit ExitChecksOff(TForm& form) : form_(form), before_(form.exitChecksOff_) { form_.exitChecksOff_ = true; }
        ~ExitChecksOff() { form_.exitChecksOff_ = before_; }
        ExitChecksOff(const ExitChecksOff&) = delete;
        ExitChecksOff& operator=(const ExitChecksOff&) = delete;

    private:
        TForm& form_;
        bool before_;
    };

    // Handlers by name, for the form file's event lines. Base constructors register theirs
    // first; a derived class registering the same name takes its place.
    template <class Event>
    void RegisterHandler(const std::string& name, Event handler)
    {
        handlers_[name] = std::move(handler);
    }
    const std::any* FindHandler(const std::string& name) const;

    QWidget* ClientWidget() const override;
    QWidget* WindowWidget() const;
    static QFont FormFont();
    std::optional<AnsiString> PropertyText(const std::string& prop) const override;

protected:
    // Called after the form file is read: derived forms look up their typed members here.
    virtual void BindComponents() {}
    template <class T>
    void BindComponent(T*& member, const char* name);

private:
    friend class FormWindowFilter;
    void HandleCloseRequest();
    void ApplyGeometry();
    void GiveQtFocus(TWinControl* control);

    AnsiString caption_;
    QMdiSubWindow* subWindow_ = nullptr;
    TWinControl* activeControl_ = nullptr;
    TWinControl* pendingFocus_ = nullptr;
    bool inExit_ = false;
    bool exitChecksOff_ = false;
    bool shownOnce_ = false;
    bool releasing_ = false;
    TWindowState pendingState_ = TWindowState::wsNormal;
    std::map<std::string, std::any> handlers_;
    ScopedChild<QObject> windowFilter_;
    QObject* reaper_ = nullptr;
};

template <class T>
void TForm::BindComponent(T*& member, const char* name)
{
    TComponent* c = FindComponent(name);
    member = dynamic_cast<T*>(c);
    if (!member)
        throw EFormLoadError(AnsiString(std::string("form ") + Name() + ": component " + name +
                                        (c ? " is a " + c->ClassName() : std::string(" is missing"))));
}

// A data module: a component that holds the connections the forms of the application name
// from outside themselves, as `Module.Component` (dtmDBGeral.adcGeral). Whoever makes one
// hands it to the application (TApplication::AddDataModule), under its Name, for the forms
// read after that to find; a module leaves the application's list when it is freed.
class TDataModule : public TComponent {
public:
    using TComponent::TComponent;
    ~TDataModule() override;
    // An error message was shown to the user (its secrets masked).
    virtual void ErrorShown(const QString& shown) { (void)shown; }
};

// The application: owner of forms, host of the MDI area, the one exception handler.
class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;

    template <class T>
    void CreateForm(T*& reference)
    {
        auto form = std::make_unique<T>(this);
        form->LoadForm();
        reference = form.release();
        reference->AfterCreate();
    }

    void SetMdiArea(QMdiArea* area) { mdiArea_ = area; }
    QMdiArea* MdiArea() const { return mdiArea_; }

    // Shows a failure once and swallows it; EAbort passes silently.
    void HandleException(std::exception_ptr error);
    void ShowErrorMessage(const AnsiString& text);
    // A notice that is not a failure (nothing to restore): the same box with the
    // information icon, and no follower of error messages is told of it.
    void ShowInformation(const AnsiString& text);
    // Tests may take the messages instead of a modal box.
    std::function<void(const AnsiString&)> MessageHook;
    // Told of every error message as it is shown (its secrets masked): the data module
    // learns from it that the user has seen a server's message.
    std::function<void(const QString&)> OnErrorShown;
    // The client's status line, for texts of work in progress; the empty text clears it.
    std::function<void(const AnsiString&)> StatusHook;
    void ShowStatus(const AnsiString& text) const
    {
        if (StatusHook)
            StatusHook(text);
    }
    // Tells the data modules and OnErrorShown that an error message reached the user: what
    // ShowErrorMessage does, for a runner that shows the message its own way.
    void TellErrorShown(const QString& shown) const;
    // The data modules that form files may name (LoadContext::Resolve finds a component
    // reference's first part here when the form has no component of that name). A module
    // is found by its Name; a second one of the same name is refused (Exception), so a form
    // never binds to a module it was not given. Freeing a module takes it out.
    void AddDataModule(TDataModule* module);
    void RemoveDataModule(const TDataModule* module);
    TDataModule* FindDataModule(const std::string& name) const;
    const std::vector<TDataModule*>& DataModules() const { return dataModules_; }
    // Texts that must never reach the user (a database password); replaced in messages.
    void AddSecret(const QString& secret);
    QString Scrub(const QString& text) const;
    // Every form alive now, released ones included until they are freed.
    const std::vector<TForm*>& Forms() const { return forms_; }
    void RegisterForm(TForm* form) { forms_.push_back(form); }
    void UnregisterForm(TForm* form);
    const AnsiString& Title() const { return title_; }
    void SetTitle(const AnsiString& t) { title_ = t; }

private:
    // A message box of our own (its icon a QMessageBox::Icon), run as every modal dialog is.
    void ShowMessageBox(int icon, const QString& text);
    QMdiArea* mdiArea_ = nullptr;
    ScopedChild<QObject> focusMarker_;
    ScopedChild<QObject> focusFilter_;
    std::vector<QString> secrets_;
    std::vector<TForm*> forms_;
    std::vector<TDataModule*> dataModules_;
    AnsiString title_ = "KWZ";
};

extern TApplication* Application;


// The screen cursor: crHourGlass (-11) or crDefault (0).
class TScreen {
public:
    int Cursor() const { return cursor_; }
    void SetCursor(int cursor);

private:
    int cursor_ = crDefault;
};

extern TScreen* Screen;
