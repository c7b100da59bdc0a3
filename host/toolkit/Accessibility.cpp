/*
 * Gives a form's controls their accessible names and mnemonics, and separately keeps a frame
 * around the focused button or combo box. DescribeForm walks the control tree once and takes each
 * name from the positions, captions and hints that the controls have at that moment, so the layout
 * must already be loaded. RowLabel's search by position feeds the names of fields and buttons as
 * well as the label buddies. The focus marker works by itself afterwards, driven by the
 * application's focus changes and by the events of the one widget it watches.
 */
#include "toolkit/Accessibility.h"
#include "toolkit/Forms.h"
#include "toolkit/ScopedChild.h"
#include "toolkit/StdCtrls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QRegularExpression>
#include <QToolButton>

#include <algorithm>
#include <set>

namespace {
bool IsField(const TControl* c)
{
    return dynamic_cast<const TCustomEdit*>(c) || dynamic_cast<const TComboBox*>(c);
}

// True when the vertical spans overlap, so a label need not share its field's Top. A label at 10
// of height 13 is on the row of an edit at 8 of height 21 (10 < 29 and 8 < 23); spans that only
// touch, such as one starting at 29, are not.
bool SameRow(const TControl* a, const TControl* b)
{
    return a->Top() < b->Top() + b->Height() && b->Top() < a->Top() + a->Height();
}

std::vector<const TControl*> Siblings(const TControl* c)
{
    std::vector<const TControl*> out;
    if (c->Parent())
        for (const TControl* s : c->Parent()->Controls())
            if (s != c)
                out.push_back(s);
    return out;
}

// The label that names the row of `c`, and whether another field stands between them (or
// before `c` on a row without a label).
const TLabel* RowLabel(const TControl* c, bool* afterField)
{
    const TLabel* best = nullptr;
    const std::vector<const TControl*> siblings = Siblings(c);
    for (const TControl* s : siblings) {
        auto* label = dynamic_cast<const TLabel*>(s);
        if (!label || label->Caption().IsEmpty() || !SameRow(label, c) || label->Left() >= c->Left())
            continue;
        if (!best || label->Left() > best->Left())
            best = label;
    }
    // With no label, -1 makes a field from Left 0 onwards count as standing before `c`. With a
    // label at 10, a code at 80 and a name box at 130, the name box gets that label and
    // afterField; a label of its own at 120 would clear the flag.
    const int from = best ? best->Left() : -1;
    *afterField = std::any_of(siblings.begin(), siblings.end(), [&](const TControl* s) {
        return IsField(s) && SameRow(s, c) && s->Left() > from && s->Left() < c->Left();
    });
    // A field that follows another without any label returns null here with afterField set, so it
    // is not given a label from the line above.
    if (best || *afterField)
        return best;
    // A label just above the field, over its left part.
    for (const TControl* s : siblings) {
        auto* label = dynamic_cast<const TLabel*>(s);
        if (!label || label->Caption().IsEmpty())
            continue;
        // The gap is the space between the label's bottom and the field's top: a label at 20 of
        // height 13 over a field at 36 gives 3. Down to -2 it tolerates a slight overlap, which
        // the row search passes over when the label does not start left of the field. Among
        // several matches the lowest label wins.
        const int gap = c->Top() - (label->Top() + label->Height());
        if (gap < -2 || gap > 12 || label->Left() > c->Left() + c->Width() / 2 ||
            label->Left() + label->Width() < c->Left())
            continue;
        if (!best || label->Top() > best->Top())
            best = label;
    }
    return best;
}

// The climb stops at the form, so its title never becomes part of a name.
QStringList GroupCaptions(const TControl* c)
{
    QStringList out;
    for (const TWinControl* p = c->Parent(); p && !dynamic_cast<const TForm*>(p); p = p->Parent()) {
        if (auto* group = dynamic_cast<const TGroupBox*>(p); group && !group->Caption().IsEmpty())
            out << group->Caption().ToQString().simplified();
        if (auto* page = dynamic_cast<const TPage*>(p); page && !page->Caption().IsEmpty()) {
            auto* book = dynamic_cast<const TNotebook*>(page->Parent());
            if (book && book->PageCount() > 1)
                out << page->Caption().ToQString().simplified();
        }
    }
    return out;
}

// Joins label, "descrição" and groups in that order, as in "Empresa, descrição, Filtros". Empty
// when none of them is found, and the caller then sets no name.
QString FieldName(const TControl* c)
{
    bool afterField = false;
    QStringList parts;
    if (const TLabel* label = RowLabel(c, &afterField))
        parts << label->Caption().ToQString().simplified();
    if (afterField)
        parts << QStringLiteral("descrição");
    parts << GroupCaptions(c);
    return parts.join(QStringLiteral(", "));
}

// A button that shows no words ("...", a picture) is named by its hint and its row.
QString ButtonName(const TControl* c, const QString& text)
{
    QString plain = text;
    plain.remove('&');
    // Compiled once: a form has dozens of buttons, and compiling the pattern for each was a
    // tenth of the screen's opening.
    static const QRegularExpression word(QStringLiteral("\\w"));
    // An empty result tells the caller to leave the button's name alone, since its own text
    // already has a word in it.
    if (plain.contains(word))
        return {};
    QStringList parts;
    if (!c->Hint().IsEmpty())
        parts << c->Hint().ToQString().simplified();
    // The flag is ignored here: a lookup button usually stands after its field, and the row's
    // label must still name it.
    bool afterField = false;
    if (const TLabel* label = RowLabel(c, &afterField))
        parts << label->Caption().ToQString().simplified();
    parts << GroupCaptions(c);
    return parts.join(QStringLiteral(", "));
}

// Depth first, each control before its children. The visitor must not add or remove controls,
// because the list is being iterated; returning early from it skips that control only, not the
// ones inside it.
void Walk(const TWinControl* root, const std::function<void(TControl*)>& visit)
{
    for (TControl* c : root->Controls()) {
        visit(c);
        if (auto* w = dynamic_cast<TWinControl*>(c))
            Walk(w, visit);
    }
}

// The first letter of the caption not yet taken, preferring the starts of words.
int MnemonicIndex(const QString& caption, std::set<QChar>& taken)
{
    // Compared in upper case, so "i" and "I" are the same key.
    auto free = [&](int i) {
        const QChar c = caption.at(i).toUpper();
        return caption.at(i).isLetterOrNumber() && !taken.count(c);
    };
    for (int i = 0; i < caption.size(); ++i)
        if ((i == 0 || caption.at(i - 1).isSpace()) && free(i))
            return i;
    for (int i = 0; i < caption.size(); ++i)
        if (free(i))
            return i;
    return -1;
}

// Draws the ring once into a pixmap and reuses it until the size, the pixel ratio or the colour
// changes. It lies over the control, so it must let mouse events through and never take the focus
// itself.
class FocusFrame : public QWidget {
public:
    explicit FocusFrame(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("kwzFocusFrame"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QColor colour = palette().color(QPalette::Active, QPalette::Highlight);
        const qreal ratio = devicePixelRatioF();
        // The pixmap's size is in device pixels: a frame of 104 by 34 at ratio 1.5 needs 156 by
        // 51, so a changed ratio shows up as a changed size.
        if (ring_.size() != size() * ratio || ringColour_ != colour) {
            ring_ = QPixmap(size() * ratio);
            ring_.setDevicePixelRatio(ratio);
            ring_.fill(Qt::transparent);
            QPainter p(&ring_);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(colour, 2));
            // A pen 2 wide reaches 1 to each side of its path; the inset of 1 keeps the stroke
            // from being clipped at the edge.
            p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 2, 2);
            ringColour_ = colour;
        }
        QPainter(this).drawPixmap(0, 0, ring_);
    }

private:
    QPixmap ring_;
    QColor ringColour_;
};

class FocusMarker : public QObject {
public:
    explicit FocusMarker(QObject* parent) : QObject(parent)
    {
        // Needs the QApplication to exist already. With `this` as context, the connection ends
        // with the marker.
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { Follow(now); });
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == target_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
                                   event->type() == QEvent::Hide || event->type() == QEvent::Show))
            Place();
        // The event is only observed; returning true would keep it from the control.
        return false;
    }

private:
    static bool Marked(const QWidget* w)
    {
        return w && (qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w)) &&
               w->parentWidget() && !w->isWindow();
    }

    // The filter leaves the old target before the new one is taken, so only one widget is watched
    // at a time. Focus on an unmarked widget, or on none, hides the frame.
    void Follow(QWidget* now)
    {
        if (target_)
            target_->removeEventFilter(this);
        target_ = Marked(now) ? now : nullptr;
        if (!target_) {
            if (frame_)
                frame_->hide();
            return;
        }
        target_->installEventFilter(this);
        // The frame is placed in its parent's coordinates, so it can be reused among siblings but
        // not under another parent.
        if (!frame_ || frame_->parentWidget() != target_->parentWidget())
            frame_.Reset(new FocusFrame(target_->parentWidget()));
        Place();
    }

    void Place()
    {
        if (!frame_ || !target_)
            return;
        if (!target_->isVisible()) {
            frame_->hide();
            return;
        }
        // Two pixels wider on each side, the width of the ring, so the stroke runs around the
        // control and not over it.
        frame_->setGeometry(target_->geometry().adjusted(-2, -2, 2, 2));
        frame_->raise();
        frame_->show();
    }

    // Becomes null by itself when the widget is destroyed.
    QPointer<QWidget> target_;
    // A child of the marked control's parent, and the marker's: it goes with the marker.
    ScopedChild<FocusFrame> frame_;
};
}  // namespace

void DescribeForm(TForm& form)
{
    // Shared by the whole walk, so that no letter is given out twice on one form.
    std::set<QChar> taken;
    Walk(&form, [&](TControl* c) {
        QWidget* w = c->Widget();
        if (!w)
            return;
        if (IsField(c)) {
            const QString name = FieldName(c);
            if (!name.isEmpty())
                w->setAccessibleName(name);
            // The label's buddy link is the "labelled by" relation that screen readers follow.
            bool afterField = false;
            // Only the first field of a row becomes the buddy, and a label that already has one
            // keeps it.
            if (const TLabel* label = RowLabel(c, &afterField); label && !afterField)
                if (auto* qlabel = qobject_cast<QLabel*>(label->Widget()); qlabel && !qlabel->buddy())
                    qlabel->setBuddy(w);
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            const QString name = ButtonName(c, button->text());
            if (!name.isEmpty())
                w->setAccessibleName(name);
        }
        // Not an else branch: a speed button has also been through the naming above, which must
        // read its text before the "&" goes in.
        if (auto* speed = dynamic_cast<TSpeedButton*>(c)) {
            const QString caption = speed->Caption().ToQString();
            if (caption.contains('&'))
                return;
            const int at = MnemonicIndex(caption, taken);
            if (at < 0)
                return;
            taken.insert(caption.at(at).toUpper());
            // Relies on a speed button's widget being a QToolButton; the cast is unchecked.
            auto* tool = static_cast<QToolButton*>(w);
            tool->setText(caption.left(at) + '&' + caption.mid(at));
            // A name made from hint and row stays; otherwise the caption without the "&" is the
            // name.
            if (tool->accessibleName().isEmpty())
                tool->setAccessibleName(caption);
        }
    });
}

QObject* CreateFocusMarker(QObject* parent)
{
    return new FocusMarker(parent);
}
