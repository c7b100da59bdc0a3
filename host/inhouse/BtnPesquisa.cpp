/*
 * Runs the lookup button from press to chosen row. A mouse click and F2 in the associated field
 * both end in Click, which records the running press and dispatches DoClick; that fires OnClick
 * or, without one, goes through Lookup. Lookup leaves early at several points, and OnAfterPesq
 * fires only when a row was chosen and the query could move to it. The record of the running press
 * is shared by all buttons.
 */
#include "inhouse/BtnPesquisa.h"
#include "toolkit/StdCtrls.h"
#include "data/Db.h"
#include "toolkit/Forms.h"
#include "inhouse/LookupList.h"

#include <QIcon>
#include <QKeyEvent>
#include <QStyle>
#include <QToolButton>

namespace {
// F2 in the associated field presses the button. A child of the field's widget, held by
// the button too: it goes with the field, or with the button when the button goes first.
class LookupKeyFilter : public QObject {
public:
    LookupKeyFilter(TBtnPesquisa* button, QWidget* field) : QObject(field), button_(button)
    {
        field->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        // F2 is swallowed only when the button can be pressed; otherwise the field receives the
        // key as usual.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F2 &&
            button_->IsShowingAndEnabled()) {
            button_->Click();
            return true;
        }
        return false;
    }

private:
    TBtnPesquisa* button_;
};
}  // namespace

TBtnPesquisa::TBtnPesquisa(TComponent* owner) : TControl(owner)
{
    auto* button = new QToolButton(TakeWidgetParent());
    button->setFocusPolicy(Qt::NoFocus);
    button->setText(QStringLiteral("..."));
    button->setIcon(QIcon::fromTheme(QStringLiteral("edit-find")));
    SetWidget(button);
    QObject::connect(button, &QToolButton::clicked, button, [this] { Click(); });
}

void TBtnPesquisa::SetAssociate(TWinControl* control)
{
    // The old filter goes first, even when no new one follows: with a null control, or one without
    // a focus widget, F2 in the former field must no longer press this button.
    keyFilter_.Reset();
    associate_ = control;
    if (associate_ && associate_->FocusWidget())
        keyFilter_.Reset(new LookupKeyFilter(this, associate_->FocusWidget()));
}

namespace {
TBtnPesquisa* pressed = nullptr;
}

TBtnPesquisa* TBtnPesquisa::Pressed()
{
    return pressed;
}

void TBtnPesquisa::ShowChosen(const std::vector<AnsiString>& names)
{
    chosen_ = names;
    auto* button = static_cast<QToolButton*>(Widget());
    button->setText(names.empty() ? QStringLiteral("...") : QString::number(names.size()));
    UpdateToolTip();
}

void TBtnPesquisa::UpdateToolTip()
{
    QString chosen;
    if (!chosen_.empty()) {
        QStringList names;
        for (const AnsiString& name : chosen_)
            names << name.ToQString();
        chosen = (chosen_.size() == 1 ? QStringLiteral("1 escolhido: ")
                                      : QStringLiteral("%1 escolhidos: ").arg(chosen_.size())) +
                 names.join(QStringLiteral("; "));
    }
    const QString hint = Hint().ToQString();
    // The dash appears only between two texts: hint "Clientes" with A and B chosen gives "Clientes
    // — 2 escolhidos: A; B", and either part alone stands without it.
    Widget()->setToolTip(hint.isEmpty() || chosen.isEmpty() ? hint + chosen : hint + QStringLiteral(" — ") + chosen);
    Widget()->setAccessibleDescription(chosen);
}

void TBtnPesquisa::Click()
{
    if (!IsShowingAndEnabled())
        return;
    // Presses can nest, when a handler leads to a press of another button. The outer one is put
    // back on every way out, so Pressed() names it again once the inner press ends.
    TBtnPesquisa* outer = pressed;
    pressed = this;
    struct Restore {
        TBtnPesquisa* outer;
        ~Restore() { pressed = outer; }
    } restore{outer};
    SafeDispatch([this] { DoClick(); });
}

void TBtnPesquisa::DoClick()
{
    // A button without a click handler of its own opens its list.
    Fire(OnClick ? OnClick : TNotifyEvent([this](TObject*) { Lookup(); }));
}

void TBtnPesquisa::Lookup()
{
    bool proceed = true;
    if (OnBeforePesq)
        OnBeforePesq(this, proceed);
    // Checked after OnBeforePesq, so that handler may still set DataSource or open the query. A
    // query it left open is used as it stands.
    if (!proceed || !DataSource || !DataSource->DataSet)
        return;
    TADOIBQuery* query = DataSource->DataSet;
    if (!query->Active())
        query->Open();
    if (query->IsEmpty()) {
        Application->ShowErrorMessage(EmptyError);
        return;
    }
    // The list opens on what the field already holds: its code, or the start of one.
    const auto* field = dynamic_cast<const TCustomEdit*>(associate_);
    const std::optional<int> row = ShowLookupList(DataSource, Title, field ? field->Text() : AnsiString());
    // Row 0 is a valid choice: the test asks whether there is a row, not whether its number is
    // nonzero.
    if (!row || !query->MoveTo(*row))
        return;
    Fire(OnAfterPesq);
}

std::optional<AnsiString> TBtnPesquisa::PropertyText(const std::string& prop) const
{
    if (prop == "Title")
        return Title;
    if (prop == "EmptyError")
        return EmptyError;
    // Read from the widget itself, so it gives "..." or the count the user sees.
    if (prop == "Shown")
        return AnsiString::FromQString(static_cast<QToolButton*>(Widget())->text());
    if (prop == "ToolTip")
        return AnsiString::FromQString(Widget()->toolTip());
    return TControl::PropertyText(prop);
}
