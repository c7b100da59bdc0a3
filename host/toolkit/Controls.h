#pragma once
// TControl and TWinControl: components that own one QWidget.
//
// The widget's objectName is the component's Name, so tests find any control by the name the
// code uses. Positions are absolute, in pixels of the parent's client area, as form files give
// them; Align (alTop, alBottom, alClient) is honoured when the parent is resized.
// Focus does not follow Qt's own rules: every move of the focus by Tab, Backtab, a mouse click
// or SetFocus goes through the form, which runs the exit handler of the control being left
// before the enter handler of the next one, and keeps the focus where it is when the exit
// handler raises (see TForm).

#include "toolkit/Component.h"
#include "toolkit/Events.h"
#include "toolkit/Graphics.h"
#include "toolkit/ScopedChild.h"

#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

class QWidget;
class TWinControl;
class TForm;

class TControl : public TComponent {
public:
    explicit TControl(TComponent* owner);
    ~TControl() override;

    QWidget* Widget() const { return widget_; }
    void SetName(const std::string& name) override;

    TWinControl* Parent() const { return parent_; }
    virtual void SetParent(TWinControl* parent);
    TForm* Form() const;

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    virtual void SetBounds(int left, int top, int width, int height);
    void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
    void SetTop(int v) { SetBounds(left_, v, width_, height_); }
    void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
    void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
    TAlign Align() const { return align_; }
    void SetAlign(TAlign align);

    bool Visible() const { return visible_; }
    virtual void SetVisible(bool visible);
    bool Enabled() const { return enabled_; }
    virtual void SetEnabled(bool enabled);
    const TColor& Color() const { return color_; }
    virtual void SetColor(const TColor& color);
    void SetFontBold(bool bold);
    bool FontBold() const { return bold_; }
    void SetHint(const AnsiString& hint);
    const AnsiString& Hint() const { return hint_; }
    bool ShowHint = false;

    // True when this control and every parent is visible and enabled.
    bool IsShowingAndEnabled() const;

    // Property texts as a scenario or test reads them ("Text", "Caption", "Enabled", ...);
    // nothing when the control has no such property.
    virtual std::optional<AnsiString> PropertyText(const std::string& prop) const;

    static TControl* FromWidget(const QWidget* widget);

    // While one lives, the next control made makes its widget inside `parent`, the client
    // area that a form file is declaring it into. The widget then has its font and palette
    // from the start: made alone and put into its parent afterwards, it would take the
    // form's font as a change, which lays its text out again, builds a combo box's list and
    // reaches every widget inside it, for each of a form's hundred controls.
    class MadeInside {
    public:
        explicit MadeInside(QWidget* parent);
        ~MadeInside();
        MadeInside(const MadeInside&) = delete;
        MadeInside& operator=(const MadeInside&) = delete;

    private:
        QWidget* outer_;
    };

protected:
    // The parent a constructor makes its control's widget in: the one MadeInside names, once
    // (the first widget a constructor makes is the control's own), else none.
    static QWidget* TakeWidgetParent();
    // Adopts the widget that represents this control; called once from a constructor.
    void SetWidget(QWidget* widget);
    virtual void ApplyColor();
    // Runs a handler of one of this control's events; every Do* method fires through it. It
    // holds the one rule of when events fire: never while the form is being read from its
    // file, whose controls are then being set up, not used. The handler's exception goes on
    // to the caller.
    void Fire(const TNotifyEvent& event);

private:
    QPointer<QWidget> widget_;
    TWinControl* parent_ = nullptr;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    TAlign align_ = TAlign::alNone;
    bool visible_ = true;
    bool enabled_ = true;
    bool bold_ = false;
    TColor color_;
    AnsiString hint_;
};

class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* owner);
    ~TWinControl() override;

    // The widget that parents the widgets of child controls (a scroll box's inner area, a
    // notebook's page, a form's client area).
    virtual QWidget* ClientWidget() const;
    const std::vector<TControl*>& Controls() const { return controls_; }

    int TabOrder() const { return tabOrder_; }
    void SetTabOrder(int order) { tabOrder_ = order; }
    bool TabStop = false;

    // A control the user can type or click into, as opposed to a container.
    virtual bool IsFocusTarget() const { return false; }
    bool CanFocus() const;
    bool Focused() const;
    // Moves the focus here from code. Inside an exit handler this only decides where the
    // focus goes when the exit ends; otherwise it leaves the current control first.
    void SetFocus();

    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    // Run an event from its one place; a handler's exception goes on to the caller, which
    // decides (the form's focus protocol, or the application's handler).
    void DoEnter();
    void DoExit();
    // The focus arrived here by the keyboard or from code, not by a click; runs before
    // DoEnter. Edits select their whole text, so that typing replaces it.
    virtual void EnteredWithoutMouse() {}
    // The focus stays here (or came back here) because leaving was refused: an edit selects
    // its whole text, so that the value typed next replaces the one refused.
    virtual void RefusedExit() {}

    void AlignControls();
    void ChildDeclared(TComponent* child) override;
    // Focus-proxy widget that receives keys; the control's widget by default.
    virtual QWidget* FocusWidget() const;

private:
    friend class TControl;
    std::vector<TControl*> controls_;
    int tabOrder_ = 0;
    ScopedChild<QObject> alignFilter_;
};

// Routes an event handler's failure to the application's exception handler, so that no
// exception crosses Qt's event loop.
template <class F>
void SafeDispatch(F&& f);
void HandleCurrentException();

template <class F>
void SafeDispatch(F&& f)
{
    try {
        f();
    } catch (...) {
        HandleCurrentException();
    }
}
