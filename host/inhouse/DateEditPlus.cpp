#include "inhouse/DateEditPlus.h"
#include "inhouse/CalendarButton.h"
#include "toolkit/Forms.h"
#include "toolkit/ModalDialog.h"
#include "inhouse/Consiste.h"
#include "mask/MaskLineEdit.h"

#include "toolkit/Exceptions.h"

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QDialog>
#include <QIcon>
#include <QKeyEvent>
#include <QScreen>
#include <QLocale>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {
// Calls back when the watched window's frame, title bar included, changes size.
class FrameWatch : public QObject {
public:
    FrameWatch(QWidget& window, std::function<void()> changed) : window_(window), changed_(std::move(changed))
    {
        window_.installEventFilter(this);
    }
    ~FrameWatch() override { window_.removeEventFilter(this); }
    FrameWatch(const FrameWatch&) = delete;
    FrameWatch& operator=(const FrameWatch&) = delete;

    bool eventFilter(QObject*, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize) {
            const QSize frame = window_.frameGeometry().size();
            if (frame != placed_) {
                placed_ = frame;
                changed_();
            }
        }
        return false;
    }

private:
    QWidget& window_;
    std::function<void()> changed_;
    QSize placed_;
};

constexpr const char* kDateMask = "!99/99/9999;1;_";

// Every date field shows the same calendar icon. The style reads it from a PNG each time it
// is asked, which was a good part of what a screen with a dozen date fields spent opening;
// one copy serves them all until the application goes.
QIcon* calendarIcon = nullptr;

const QIcon& CalendarIcon(const QStyle* style)
{
    if (!calendarIcon) {
        calendarIcon = new QIcon(style->standardIcon(QStyle::SP_FileDialogDetailedView));
        qAddPostRoutine([] {
            delete calendarIcon;
            calendarIcon = nullptr;
        });
    }
    return *calendarIcon;
}
}  // namespace

// Keeps the calendar button and the mark on the editor's edges, and marks a text that is
// not a date when the field is left. A child of the editor; the edit holds it too, since
// the editor outlives the edit's own part of the object and its last focus-out must not
// reach it.
class TDateEditPlus::EditorFilter : public QObject {
public:
    // F2, the key of every lookup, and Alt+Down, the key of a drop-down, open the calendar.
    static bool OpensCalendar(const QKeyEvent& key)
    {
        const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
        return (key.key() == Qt::Key_F2 && mods == Qt::NoModifier) ||
               (key.key() == Qt::Key_Down && mods == Qt::AltModifier);
    }

    EditorFilter(TDateEditPlus* edit, QWidget* editor) : QObject(editor), edit_(edit) { editor->installEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Resize) {
            auto* w = static_cast<QWidget*>(o);
            edit_->button_->setGeometry(w->width() - 16, 1, 15, w->height() - 2);
            edit_->invalidFrame_->setGeometry(0, 0, w->width(), w->height());
        } else if (e->type() == QEvent::KeyPress && OpensCalendar(*static_cast<QKeyEvent*>(e))) {
            edit_->PickFromCalendar();
            return true;
        } else if (e->type() == QEvent::FocusOut) {
            // A message box or another window taking the activation is not leaving the field.
            const Qt::FocusReason why = static_cast<QFocusEvent*>(e)->reason();
            if (why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason)
                edit_->Left();
        }
        return false;
    }

private:
    TDateEditPlus* edit_;
};

TDateEditPlus::TDateEditPlus(TComponent* owner)
    : TMaskEdit(owner), button_(new CalendarButton(Editor())), invalidFrame_(new QFrame(Editor()))
{
    auto* frame = static_cast<QFrame*>(invalidFrame_);
    frame->setObjectName(QStringLiteral("invalidDateFrame"));
    frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    frame->setFrameShape(QFrame::Box);
    frame->setLineWidth(2);
    QPalette red = frame->palette();
    red.setColor(QPalette::WindowText, QColor(0xd0, 0x00, 0x00));
    frame->setPalette(red);
    frame->hide();
    SetEditMask(kDateMask);
    button_->setFocusPolicy(Qt::NoFocus);
    button_->setCursor(Qt::ArrowCursor);
    button_->setObjectName(QStringLiteral("calendarButton"));
    button_->setIcon(CalendarIcon(Editor()->style()));
    button_->setToolTip(QStringLiteral("Calendário"));
    Editor()->setTextMargins(0, 0, 15, 0);
    QObject::connect(button_, &QToolButton::clicked, button_, [this] { PickFromCalendar(); });
    QObject::connect(Editor(), &MaskLineEdit::maskedTextChanged, Editor(), [this] { UpdateLook(); });
    editorFilter_.Reset(new EditorFilter(this, Editor()));
}

AnsiString TDateEditPlus::Text() const
{
    const AnsiString text = TMaskEdit::Text();
    for (char c : text.Bytes())
        if (c >= '0' && c <= '9')
            return text;
    return {};
}

void TDateEditPlus::SetDate(const QDate& date)
{
    SetText(date.isValid() ? AnsiString::FromQString(date.toString(QStringLiteral("dd/MM/yyyy"))) : AnsiString());
}

bool TDateEditPlus::HasValidDate() const
{
    return QDate::fromString(Text().ToQString(), QStringLiteral("dd/MM/yyyy")).isValid();
}

QDate TDateEditPlus::GetDate() const
{
    const QDate d = QDate::fromString(Text().ToQString(), QStringLiteral("dd/MM/yyyy"));
    if (!d.isValid())
        throw Exception(AnsiString::FromQString(QStringLiteral("'%1' não é uma data válida.").arg(Text().ToQString())));
    return d;
}

void TDateEditPlus::CheckValidDate()
{
    if (Consiste::EmptyString(Text()) || HasValidDate())
        return;
    try {
        Consiste::MensErro(
            AnsiString::FromQString(QStringLiteral("'%1' não é uma data válida.").arg(Text().ToQString())), true);
    } catch (...) {
        SetFocus();
        throw;
    }
}

void TDateEditPlus::SetButtonBitmap(const AnsiString&)
{
    // The picture comes from the style; the resource name only says that there is one.
}

bool TDateEditPlus::ShowsInvalidDate() const
{
    return !invalidFrame_->isHidden();
}

std::optional<AnsiString> TDateEditPlus::PropertyText(const std::string& prop) const
{
    if (prop == "InvalidMark")
        return ShowsInvalidDate() ? AnsiString("True") : AnsiString("False");
    return TMaskEdit::PropertyText(prop);
}

void TDateEditPlus::Left()
{
    invalidFrame_->setVisible(!Consiste::EmptyString(Text()) && !HasValidDate());
    UpdateLook();
}

void TDateEditPlus::UpdateLook()
{
    if (ShowsInvalidDate() && (Consiste::EmptyString(Text()) || HasValidDate()))
        invalidFrame_->hide();
    QColor text(0, 0, 0);
    if (ShowsInvalidDate())
        text = QColor(0xd0, 0x00, 0x00);
    else if (HasValidDate() && ValidDateColor.ToQColor().isValid())
        text = ValidDateColor.ToQColor();
    QPalette pal = Editor()->palette();
    pal.setColor(QPalette::Text, text);
    Editor()->setPalette(pal);
}

void TDateEditPlus::PickFromCalendar()
{
    if (!IsShowingAndEnabled())
        return;
    QDialog dialog(Editor()->window());
    dialog.setObjectName(QStringLiteral("kwzCalendar"));
    dialog.setWindowTitle(QStringLiteral("Calendário"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* calendar = new QCalendarWidget(&dialog);
    calendar->setFirstDayOfWeek(Qt::Sunday);
    // Portuguese day names, the week from Sunday, as the form's NomeSemana lists them.
    calendar->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    calendar->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    if (HasValidDate())
        calendar->setSelectedDate(GetDate());
    layout->addWidget(calendar);
    // Enter (or a double click) takes the day, Escape leaves the date as it was.
    QObject::connect(calendar, &QCalendarWidget::activated, &dialog, &QDialog::accept);
    PlaceBeside(dialog);
    // A window manager frames the calendar a moment after it shows, and its title bar makes it
    // taller: each time its frame's size changes it is placed again, so that above the field it
    // still ends where the field begins. A move by the user keeps the frame's size.
    FrameWatch watch(dialog, [this, &dialog] { PlaceBeside(dialog); });
    calendar->setFocus();
    const bool chosen = ExecModal(dialog) == QDialog::Accepted;
    if (chosen)
        SafeDispatch([&] { SetDate(calendar->selectedDate()); });
    // Either way the clerk goes on in the field the calendar was opened from.
    if (Form() && Form()->ActiveControl() == this)
        Editor()->setFocus(Qt::OtherFocusReason);
}

void TDateEditPlus::PlaceBeside(QWidget& dialog) const
{
    // Under the field, its left edges aligned, as a drop-down opens; above it when the screen
    // has no room below, and pushed inside the screen's free area at its sides.
    if (!dialog.isVisible())
        dialog.adjustSize();
    const QSize size = dialog.frameGeometry().size().expandedTo(dialog.size());
    const QPoint below = Editor()->mapToGlobal(QPoint(0, Editor()->height()));
    QPoint at = below;
    if (const QScreen* screen = Editor()->screen()) {
        const QRect free = screen->availableGeometry();
        if (at.y() + size.height() > free.bottom())
            at.setY(Editor()->mapToGlobal(QPoint(0, 0)).y() - size.height());
        at.setX(std::clamp(at.x(), free.left(), std::max(free.left(), free.right() - size.width())));
        at.setY(std::max(at.y(), free.top()));
    }
    dialog.move(at);
}
