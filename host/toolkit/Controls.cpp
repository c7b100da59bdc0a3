/*
 * Keeps a tree of controls in step with the Qt widgets that show them. A control holds its state
 * in its own fields and passes changes on to its widget if there is one; SetParent applies bounds
 * and visibility again when the control joins a container. The parent decides where a control is
 * shown, while the owner frees it, so the two links are undone separately. Containers lay out
 * aligned children in AlignControls, which runs on changes of parent, alignment or bounds and on
 * resizing of the client area. Handlers are called through Fire.
 */
#include "toolkit/Controls.h"
#include "toolkit/Forms.h"

#include <QEvent>
#include <QWidget>
#include <algorithm>
#include <utility>

namespace {
constexpr const char* kControlProperty = "kwzControl";

// Re-runs the alignment of a container's children whenever its client area is resized; a
// child of that area, held by the container too.
class AlignFilter : public QObject {
public:
    // Being a child of the client widget, the filter is deleted with it.
    AlignFilter(TWinControl* owner, QWidget* client) : QObject(client), owner_(owner)
    {
        client->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Resize)
            owner_->AlignControls();
        // False lets the widget handle the event itself as well.
        return false;
    }

private:
    TWinControl* owner_;
};
}  // namespace

namespace {
// The parent for the next widget made on this thread. MadeInside sets it for a scope and puts the
// outer value back, so scopes can nest.
thread_local QWidget* widgetParent = nullptr;
}  // namespace

TControl::MadeInside::MadeInside(QWidget* parent) : outer_(widgetParent)
{
    widgetParent = parent;
}

TControl::MadeInside::~MadeInside()
{
    widgetParent = outer_;
}

// Taking the parent also clears it: the first widget made in the scope gets it, and widgets made
// after that, such as inner ones, do not.
QWidget* TControl::TakeWidgetParent()
{
    return std::exchange(widgetParent, nullptr);
}

TControl::TControl(TComponent* owner) : TComponent(owner) {}

// Leaves the parent's list first, so that no layout reaches this object. The property is cleared
// before the delete, so that a FromWidget call during it cannot return a control half destroyed.
TControl::~TControl()
{
    SetParent(nullptr);
    if (widget_) {
        widget_->setProperty(kControlProperty, QVariant());
        delete widget_.data();
    }
}

// The widget must not be null. The pointer is stored as a TControl* turned into void*, and
// FromWidget has to cast it back to exactly that type.
void TControl::SetWidget(QWidget* widget)
{
    widget_ = widget;
    widget_->setProperty(kControlProperty, QVariant::fromValue(static_cast<void*>(this)));
    widget_->setObjectName(QString::fromStdString(Name()));
}

void TControl::SetName(const std::string& name)
{
    TComponent::SetName(name);
    if (widget_)
        widget_->setObjectName(QString::fromStdString(name));
}

// Climbs from an inner widget, such as the viewport of a list, to the nearest one that carries a
// control; null if none does.
TControl* TControl::FromWidget(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        QVariant v = w->property(kControlProperty);
        if (v.isValid())
            return static_cast<TControl*>(v.value<void*>());
    }
    return nullptr;
}

// A control joins at the end of the parent's list, and that order decides which of two controls
// with the same alignment lies further out.
void TControl::SetParent(TWinControl* parent)
{
    if (parent == parent_)
        return;
    if (parent_) {
        auto& list = parent_->controls_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    parent_ = parent;
    if (parent_) {
        parent_->controls_.push_back(this);
        if (widget_) {
            // A widget made inside its parent's client area is there already.
            if (widget_->parentWidget() != parent_->ClientWidget())
                widget_->setParent(parent_->ClientWidget());
            // Qt hides a widget when its parent changes, so visibility has to be set again along
            // with the geometry.
            widget_->setGeometry(left_, top_, width_, height_);
            widget_->setVisible(visible_);
        }
        parent_->AlignControls();
    } else if (widget_ && !dynamic_cast<TForm*>(this)) {
        // Without this the widget would stay a child of the old parent's widget and be deleted
        // with it.
        widget_->setParent(nullptr);
    }
}

TForm* TControl::Form() const
{
    for (const TControl* c = this; c; c = c->parent_)
        if (auto* f = dynamic_cast<const TForm*>(c))
            return const_cast<TForm*>(f);
    return nullptr;
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    if (widget_)
        widget_->setGeometry(left, top, width, height);
    // An aligned control does not keep the geometry just set: the parent places it again, using
    // the new width or height where the alignment needs it.
    if (parent_ && align_ != TAlign::alNone)
        parent_->AlignControls();
}

void TControl::SetAlign(TAlign align)
{
    align_ = align;
    if (parent_)
        parent_->AlignControls();
}

void TControl::SetVisible(bool visible)
{
    visible_ = visible;
    // Without a parent the widget would appear as a window of its own, so the wish is only stored
    // and SetParent applies it later.
    if (widget_ && parent_)
        widget_->setVisible(visible);
}

void TControl::SetEnabled(bool enabled)
{
    enabled_ = enabled;
    if (widget_)
        widget_->setEnabled(enabled);
}

void TControl::SetColor(const TColor& color)
{
    color_ = color;
    ApplyColor();
}

void TControl::ApplyColor()
{
    if (!widget_)
        return;
    QPalette pal = widget_->palette();
    QColor c = color_.ToQColor();
    if (c.isValid()) {
        pal.setColor(QPalette::Base, c);
        pal.setColor(QPalette::Window, c);
        // A disabled name box keeps its colour and a readable text.
        pal.setColor(QPalette::Disabled, QPalette::Base, c);
        pal.setColor(QPalette::Disabled, QPalette::Text, QColor(0, 0, 0));
    }
    widget_->setPalette(pal);
}

void TControl::SetFontBold(bool bold)
{
    bold_ = bold;
    if (!widget_)
        return;
    QFont f = widget_->font();
    f.setBold(bold);
    widget_->setFont(f);
}

void TControl::SetHint(const AnsiString& hint)
{
    hint_ = hint;
    if (widget_)
        widget_->setToolTip(hint.ToQString());
}

// Goes by the flags of the control and its parents, not by what Qt has on screen.
bool TControl::IsShowingAndEnabled() const
{
    for (const TControl* c = this; c; c = c->parent_) {
        if (!c->visible_ || !c->enabled_)
            return false;
    }
    return true;
}

// Positions and sizes are the stored ones; AlignControls moves the widget without changing them.
// An unknown name gives nullopt, so a caller can tell it from an empty text.
std::optional<AnsiString> TControl::PropertyText(const std::string& prop) const
{
    if (prop == "Enabled")
        return enabled_ ? AnsiString("True") : AnsiString("False");
    if (prop == "Visible")
        return visible_ ? AnsiString("True") : AnsiString("False");
    if (prop == "Color")
        return AnsiString(color_.name);
    if (prop == "Hint")
        return hint_;
    if (prop == "Left")
        return AnsiString(std::to_string(left_));
    if (prop == "Top")
        return AnsiString(std::to_string(top_));
    if (prop == "Width")
        return AnsiString(std::to_string(width_));
    if (prop == "Height")
        return AnsiString(std::to_string(height_));
    if (prop == "Tag")
        return AnsiString(std::to_string(Tag));
    return std::nullopt;
}

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

// Each SetParent(nullptr) takes the last child off the list, which ends the loop. It also frees
// the children's widgets from this one before ~TControl deletes it.
TWinControl::~TWinControl()
{
    // Children are components of the form, freed by it; they only stop pointing here.
    while (!controls_.empty())
        controls_.back()->SetParent(nullptr);
}

QWidget* TWinControl::ClientWidget() const
{
    return Widget();
}

QWidget* TWinControl::FocusWidget() const
{
    return Widget();
}

bool TWinControl::CanFocus() const
{
    return IsFocusTarget() && IsShowingAndEnabled();
}

bool TWinControl::Focused() const
{
    TForm* form = Form();
    return form && form->ActiveControl() == this;
}

void TWinControl::SetFocus()
{
    if (TForm* form = Form())
        form->FocusControl(this);
}

// While the form file is being loaded no handler runs, as the components it uses may not exist
// yet.
void TControl::Fire(const TNotifyEvent& event)
{
    if (event && !IsLoading())
        event(this);
}

void TWinControl::DoEnter()
{
    Fire(OnEnter);
}

void TWinControl::DoExit()
{
    Fire(OnExit);
}

// Top and bottom bands take the full width first, left and right ones share the height between
// them, and alClient gets the rest. In an area of 400 x 300 with a top of 30, a bottom of 20 and a
// left of 100, the left one is 250 high and the client is 300 x 250 at (100, 30).
void TWinControl::AlignControls()
{
    QWidget* client = ClientWidget();
    if (!client)
        return;
    if (!alignFilter_)
        alignFilter_.Reset(new AlignFilter(this, client));
    // A group box's contents start under its caption.
    const QRect area = client->contentsRect();
    // QRect's bottom() and right() are the last pixel inside, so 1 is added to get the edge.
    int top = area.top(), bottom = area.bottom() + 1;
    int left = area.left(), right = area.right() + 1;
    // Sets the widget directly, since SetBounds would call AlignControls again. Sizes below zero,
    // when the bands need more than the area has, become 0.
    auto place = [](TControl* c, int x, int y, int w, int h) {
        if (c->Widget())
            c->Widget()->setGeometry(x, y, std::max(w, 0), std::max(h, 0));
    };
    for (TControl* c : controls_) {
        if (!c->Visible())
            continue;
        switch (c->Align()) {
        case TAlign::alTop:
            place(c, left, top, right - left, c->Height());
            top += c->Height();
            break;
        case TAlign::alBottom:
            bottom -= c->Height();
            place(c, left, bottom, right - left, c->Height());
            break;
        default: break;
        }
    }
    for (TControl* c : controls_) {
        if (!c->Visible())
            continue;
        switch (c->Align()) {
        case TAlign::alLeft:
            place(c, left, top, c->Width(), bottom - top);
            left += c->Width();
            break;
        case TAlign::alRight:
            right -= c->Width();
            place(c, right, top, c->Width(), bottom - top);
            break;
        default: break;
        }
    }
    for (TControl* c : controls_)
        if (c->Visible() && c->Align() == TAlign::alClient)
            place(c, left, top, right - left, bottom - top);
}

// Children that are not controls have no place on screen and are passed over.
void TWinControl::ChildDeclared(TComponent* child)
{
    if (auto* control = dynamic_cast<TControl*>(child))
        control->SetParent(this);
}
