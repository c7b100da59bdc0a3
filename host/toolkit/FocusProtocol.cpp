/*
 * Carries every focus move through the same steps: run the exit handler of the control being left,
 * then change activeControl_, give Qt's focus and run the enter handler. The event filter feeds
 * keys and clicks into UserFocusMove, while FocusControl serves moves made by code. Both hold
 * inExit_ while the exit handler runs, and pendingFocus_ keeps a request made inside it. They part
 * on failure: FocusControl rethrows to its caller, UserFocusMove reports the exception and returns
 * false.
 */
#include "toolkit/FocusProtocol.h"
#include "toolkit/Forms.h"
#include "toolkit/StdCtrls.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace {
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
        if (!dynamic_cast<TRadioButton*>(control) || !control->Parent() || !control->Form())
            return false;
        std::vector<TRadioButton*> group;
        for (TControl* c : control->Parent()->Controls())
            if (auto* r = dynamic_cast<TRadioButton*>(c); r && r->CanFocus())
                group.push_back(r);
        std::stable_sort(group.begin(), group.end(),
                         [](const TRadioButton* a, const TRadioButton* b) { return a->TabOrder() < b->TabOrder(); });
        auto it = std::find(group.begin(), group.end(), control);
        // A lone button, or one that cannot take the focus itself, still swallows the arrow key.
        if (group.size() < 2 || it == group.end())
            return true;
        const int n = static_cast<int>(group.size());
        const int index = static_cast<int>(it - group.begin());
        // Wraps at both ends: with three buttons, Down from index 2 gives 3 % 3 = 0 and Up from
        // index 0 gives (0 - 1 + 3) % 3 = 2. Adding n keeps the remainder from going negative.
        TRadioButton* target = group[static_cast<size_t>(forward ? (index + 1) % n : (index - 1 + n) % n)];
        if (control->Form()->UserFocusMove(target))
            target->Click();
        return true;
    }

    static bool HandleKey(QObject* object, QKeyEvent* key)
    {
        if (TWinControl* radio = ControlOf(object); radio && HandleRadioArrow(radio, key))
            return true;
        const bool tab = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ControlModifier);
        // Shift+Tab can arrive as Key_Backtab or as Key_Tab with Shift. The second form sets both
        // flags, so the direction is taken from backtab alone.
        const bool backtab =
            key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
        if (!tab && !backtab)
            return false;
        TWinControl* control = ControlOf(object);
        TForm* form = control ? control->Form() : nullptr;
        if (!form)
            return false;
        // The form's active control is the starting point, even when another widget received the
        // key.
        TWinControl* from = form->ActiveControl() ? form->ActiveControl() : control;
        if (TWinControl* next = form->NextTabControl(from, !backtab))
            form->UserFocusMove(next);
        // The key is consumed even when there is no tab stop or the exit was refused; otherwise Qt
        // would move the focus by its own chain.
        return true;
    }

    static bool HandleMouse(QObject* object)
    {
        TWinControl* control = ControlOf(object);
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
        return !form->UserFocusMove(control, TForm::FocusBy::Mouse);
    }
};
}  // namespace

QObject* CreateFocusFilter(QObject* application)
{
    auto* filter = new FocusFilter;
    filter->setParent(application);
    application->installEventFilter(filter);
    return filter;
}

// Records the control without running an exit or enter handler. On a form not yet shown, Qt's
// focus waits for TForm::SetVisible.
void TForm::SetActiveControl(TWinControl* control)
{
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

void TForm::FocusControl(TWinControl* target)
{
    if (!target || !target->CanFocus())
        return;
    // The exit handler is still running, so the request is only noted; the last one made wins.
    if (inExit_) {
        pendingFocus_ = target;
        return;
    }
    if (activeControl_ == target) {
        GiveQtFocus(target);
        return;
    }
    if (TWinControl* current = activeControl_; current && !exitChecksOff_) {
        inExit_ = true;
        pendingFocus_ = nullptr;
        try {
            current->DoExit();
        } catch (...) {
            // The protocol state is reset before the focus goes back, so that later moves are not
            // taken for requests from this handler.
            inExit_ = false;
            pendingFocus_ = nullptr;
            GiveQtFocus(current);
            current->RefusedExit();
            throw;
        }
        inExit_ = false;
        // Leaving A for B while A's exit handler asks for C enters C; B gets no enter event.
        if (pendingFocus_)
            target = pendingFocus_;
        pendingFocus_ = nullptr;
    }
    // Set before the enter handler runs, so that a focus change made inside it leaves from this
    // control.
    activeControl_ = target;
    GiveQtFocus(target);
    target->EnteredWithoutMouse();
    target->DoEnter();
}

// Returns true when the target already was active or the move went through, false when it was
// refused. While an exit handler runs, for instance one that opens a dialog with its own event
// loop, user moves are refused outright.
bool TForm::UserFocusMove(TWinControl* target, FocusBy by)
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
            inExit_ = false;
            HandleCurrentException();
        }
        inExit_ = false;
        TWinControl* chosen = pendingFocus_;
        pendingFocus_ = nullptr;
        if (!ok) {
            // If the handler asked for C before raising, C takes the focus instead of the control
            // being left. No enter handler runs in either case.
            TWinControl* stay = chosen && chosen->CanFocus() ? chosen : current;
            activeControl_ = stay;
            GiveQtFocus(stay);
            stay->RefusedExit();
            return false;
        }
        // Checked again here because the handler may have hidden or disabled the control after
        // asking for it.
        if (chosen && chosen->CanFocus())
            target = chosen;
    }
    activeControl_ = target;
    GiveQtFocus(target);
    if (by == FocusBy::Keyboard)
        target->EnteredWithoutMouse();
    // A failing enter handler is reported, but the move stands and still counts as successful.
    SafeDispatch([target] { target->DoEnter(); });
    return true;
}

namespace {
// Appends the tab stops depth first, siblings by TabOrder and equal values in Controls() order. A
// container's stops take its place among its siblings: a panel with order 1 comes between edits
// with orders 0 and 2. A hidden or disabled container drops its whole subtree, and children of a
// focus target are not visited.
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
    // A control outside the list starts just beyond an end: with four stops, forward goes from -1
    // to 0 and backward from 4 to (4 - 1 + 4) % 4 = 3.
    int index = it == order.end() ? (forward ? -1 : n) : static_cast<int>(it - order.begin());
    index = forward ? (index + 1) % n : (index - 1 + n) % n;
    return order[static_cast<size_t>(index)];
}
