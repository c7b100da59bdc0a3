#include "inhouse/DateEditPlus.h"
#include "toolkit/Forms.h"
#include "inhouse/Consiste.h"
#include "mask/MaskLineEdit.h"

#include "toolkit/Exceptions.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QDialog>
#include <QIcon>
#include <QLocale>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr const char* kDateMask = "!99/99/9999;1;_";
}

TDateEditPlus::TDateEditPlus(TComponent* owner) : TMaskEdit(owner), button_(new QToolButton(Editor()))
{
    SetEditMask(kDateMask);
    button_->setFocusPolicy(Qt::NoFocus);
    button_->setCursor(Qt::ArrowCursor);
    button_->setObjectName(QStringLiteral("calendarButton"));
    button_->setIcon(Editor()->style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    button_->setToolTip(QStringLiteral("Calendário"));
    Editor()->setTextMargins(0, 0, 15, 0);
    QObject::connect(button_, &QToolButton::clicked, button_, [this] { PickFromCalendar(); });
    QObject::connect(Editor(), &MaskLineEdit::maskedTextChanged, Editor(), [this] { UpdateLook(); });
    class Resizer : public QObject {
    public:
        explicit Resizer(QToolButton* b) : b_(b) {}
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Resize) {
                auto* w = static_cast<QWidget*>(o);
                b_->setGeometry(w->width() - 16, 1, 15, w->height() - 2);
            }
            return false;
        }
        QToolButton* b_;
    };
    Editor()->installEventFilter(new Resizer(button_));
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

void TDateEditPlus::UpdateLook()
{
    QPalette pal = Editor()->palette();
    pal.setColor(QPalette::Text,
                 HasValidDate() && ValidDateColor.ToQColor().isValid() ? ValidDateColor.ToQColor() : QColor(0, 0, 0));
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
    QObject::connect(calendar, &QCalendarWidget::activated, &dialog, &QDialog::accept);
    if (ExecModal(dialog) == QDialog::Accepted)
        SafeDispatch([&] { SetDate(calendar->selectedDate()); });
}
