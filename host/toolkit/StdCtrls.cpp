#include "toolkit/StdCtrls.h"
#include "mask/MaskLineEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QAction>
#include <QStyle>
#include <QToolTip>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyleOptionGroupBox>
#include <QStylePainter>
#include <QToolButton>

namespace {
// A group box whose caption alone may be bold: the box keeps the font its children inherit,
// so what it holds keeps the regular face unless its own file lines say otherwise, and no
// child has to be told so (each telling is a font change that lays the child out again).
class CaptionBox final : public QGroupBox {
public:
    explicit CaptionBox(QWidget* parent) : QGroupBox(parent) {}

    void SetCaptionBold(bool bold)
    {
        bold_ = bold;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionGroupBox option;
        initStyleOption(&option);
        if (bold_) {
            QFont caption = font();
            caption.setBold(true);
            painter.setFont(caption);
            option.fontMetrics = QFontMetrics(caption);
        }
        painter.drawComplexControl(QStyle::CC_GroupBox, option);
    }

private:
    bool bold_ = false;
};
}  // namespace

TLabel::TLabel(TComponent* owner) : TControl(owner), label_(new QLabel(TakeWidgetParent()))
{
    SetWidget(label_);
}

void TLabel::SetCaption(const AnsiString& caption)
{
    caption_ = caption;
    label_->setText(caption.ToQString());
}

std::optional<AnsiString> TLabel::PropertyText(const std::string& prop) const
{
    if (prop == "Caption")
        return caption_;
    return TControl::PropertyText(prop);
}

TCustomEdit::TCustomEdit(TComponent* owner) : TWinControl(owner)
{
    TabStop = true;
}

void TCustomEdit::SetText(const AnsiString& text)
{
    settingFromCode_ = true;
    pending_ = nullptr;
    StoreText(text);
    settingFromCode_ = false;
    if (pending_) {
        auto error = pending_;
        pending_ = nullptr;
        std::rethrow_exception(error);
    }
}

void TCustomEdit::TextChanged()
{
    if (!note_.IsEmpty())
        SetNote("");
    try {
        DoChange();
    } catch (...) {
        if (settingFromCode_)
            pending_ = std::current_exception();
        else
            HandleCurrentException();
    }
}

void TCustomEdit::DoChange()
{
    Fire(OnChange);
}

void TCustomEdit::EnteredWithoutMouse()
{
    if (auto* edit = qobject_cast<QLineEdit*>(FocusWidget()))
        edit->selectAll();
}

void TCustomEdit::SetNote(const AnsiString& note)
{
    if (note == note_)
        return;
    note_ = note;
    QLineEdit* edit = LineEdit();
    delete noteMark_;
    noteMark_ = nullptr;
    if (note_.IsEmpty()) {
        if (QToolTip::isVisible() && QToolTip::text() != Hint().ToQString())
            QToolTip::hideText();
        return;
    }
    const QString text = note_.ToQString();
    // The mark is a child of the edit and goes with it.
    noteMark_ = edit->addAction(edit->style()->standardIcon(QStyle::SP_MessageBoxWarning), QLineEdit::TrailingPosition);
    noteMark_->setToolTip(text);
    if (edit->isVisible())
        QToolTip::showText(edit->mapToGlobal(QPoint(edit->width() / 2, edit->height())), text, edit);
}

std::optional<AnsiString> TCustomEdit::PropertyText(const std::string& prop) const
{
    if (prop == "Text")
        return Text();
    if (prop == "Note")
        return note_;
    if (prop == "MaxLength")
        return AnsiString(std::to_string(MaxLength()));
    return TWinControl::PropertyText(prop);
}

TEdit::TEdit(TComponent* owner) : TCustomEdit(owner), edit_(new QLineEdit(TakeWidgetParent()))
{
    SetWidget(edit_);
    edit_->setFocusPolicy(Qt::TabFocus);
    QObject::connect(edit_, &QLineEdit::textChanged, edit_, [this] { TextChanged(); });
}

AnsiString TEdit::Text() const
{
    return AnsiString::FromQString(edit_->text());
}

QLineEdit* TEdit::LineEdit() const
{
    return edit_;
}

void TEdit::StoreText(const AnsiString& text)
{
    QString t = text.ToQString();
    if (charCase_ == TEditCharCase::ecUpperCase)
        t = t.toUpper();
    edit_->setText(t);
}

void TEdit::SetMaxLength(int length)
{
    edit_->setMaxLength(length > 0 ? length : 32767);
}

int TEdit::MaxLength() const
{
    return edit_->maxLength() == 32767 ? 0 : edit_->maxLength();
}

void TEdit::SetCharCase(TEditCharCase c)
{
    charCase_ = c;
}

void TEdit::SetReadOnly(bool readOnly)
{
    edit_->setReadOnly(readOnly);
}

TMaskEdit::TMaskEdit(TComponent* owner) : TCustomEdit(owner), edit_(new MaskLineEdit(TakeWidgetParent()))
{
    SetWidget(edit_);
    edit_->setFocusPolicy(Qt::TabFocus);
    QObject::connect(edit_, &MaskLineEdit::maskedTextChanged, edit_, [this] { TextChanged(); });
}

AnsiString TMaskEdit::Text() const
{
    return AnsiString::FromQString(edit_->maskedText());
}

QLineEdit* TMaskEdit::LineEdit() const
{
    return edit_;
}

void TMaskEdit::StoreText(const AnsiString& text)
{
    edit_->setMaskedText(text.ToQString());
}

AnsiString TMaskEdit::EditMask() const
{
    return AnsiString::FromQString(edit_->editMask());
}

void TMaskEdit::SetEditMask(const AnsiString& mask)
{
    // A new mask that leaves the Text as it was is no change; one that does change it (a
    // value that does not fit) fires OnChange like any other change made by code.
    edit_->setEditMask(mask.ToQString());
}

void TMaskEdit::SetMaxLength(int length)
{
    edit_->setMaxLength(length > 0 ? length : 32767);
}

int TMaskEdit::MaxLength() const
{
    return edit_->maxLength() == 32767 ? 0 : edit_->maxLength();
}

void TMaskEdit::SetCharCase(TEditCharCase c)
{
    edit_->setUpperCase(c == TEditCharCase::ecUpperCase);
}

std::optional<AnsiString> TMaskEdit::PropertyText(const std::string& prop) const
{
    if (prop == "EditMask")
        return EditMask();
    // What the field shows, the mask's literals and blanks included.
    if (prop == "DisplayText")
        return AnsiString::FromQString(edit_->text());
    return TCustomEdit::PropertyText(prop);
}

TComboBox::TComboBox(TComponent* owner) : TWinControl(owner), combo_(new QComboBox(TakeWidgetParent()))
{
    SetWidget(combo_);
    TabStop = true;
    combo_->setFocusPolicy(Qt::TabFocus);
    // activated is the user's pick only; a selection made by code emits nothing here.
    QObject::connect(combo_, &QComboBox::activated, combo_, [this](int) { SafeDispatch([this] { DoChange(); }); });
}

void TComboBox::DoChange()
{
    Fire(OnChange);
}

void TComboBox::SetItems(const std::vector<AnsiString>& items)
{
    QSignalBlocker block(combo_);
    combo_->clear();
    for (const auto& item : items)
        combo_->addItem(item.ToQString());
    combo_->setCurrentIndex(-1);
}

std::vector<AnsiString> TComboBox::Items() const
{
    std::vector<AnsiString> out;
    for (int i = 0; i < combo_->count(); ++i)
        out.push_back(AnsiString::FromQString(combo_->itemText(i)));
    return out;
}

int TComboBox::ItemIndex() const
{
    return combo_->currentIndex();
}

void TComboBox::SetItemIndex(int index)
{
    QSignalBlocker block(combo_);
    combo_->setCurrentIndex(index);
}

AnsiString TComboBox::Text() const
{
    return AnsiString::FromQString(combo_->currentText());
}

void TComboBox::SetStyle(TComboBoxStyle style)
{
    combo_->setEditable(style == TComboBoxStyle::csDropDown);
}

std::optional<AnsiString> TComboBox::PropertyText(const std::string& prop) const
{
    if (prop == "ItemIndex")
        return AnsiString(std::to_string(ItemIndex()));
    if (prop == "Text")
        return Text();
    return TWinControl::PropertyText(prop);
}

TButtonControl::TButtonControl(TComponent* owner, QAbstractButton* button) : TWinControl(owner), button_(button)
{
    SetWidget(button_);
    TabStop = true;
    button_->setFocusPolicy(Qt::TabFocus);
    QObject::connect(button_, &QAbstractButton::clicked, button_, [this] { SafeDispatch([this] { DoClick(); }); });
}

void TButtonControl::DoClick()
{
    Fire(OnClick);
}

void TButtonControl::SetCaption(const AnsiString& caption)
{
    caption_ = caption;
    button_->setText(caption.ToQString());
}

bool TButtonControl::Checked() const
{
    return button_->isChecked();
}

void TButtonControl::SetChecked(bool checked)
{
    button_->setChecked(checked);
}

void TButtonControl::Click()
{
    button_->click();
}

std::optional<AnsiString> TButtonControl::PropertyText(const std::string& prop) const
{
    if (prop == "Caption")
        return caption_;
    if (prop == "Checked")
        return Checked() ? AnsiString("True") : AnsiString("False");
    return TWinControl::PropertyText(prop);
}

TCheckBox::TCheckBox(TComponent* owner) : TButtonControl(owner, new QCheckBox(TakeWidgetParent())) {}

TRadioButton::TRadioButton(TComponent* owner) : TButtonControl(owner, new QRadioButton(TakeWidgetParent())) {}

TGroupBox::TGroupBox(TComponent* owner) : TWinControl(owner), box_(new CaptionBox(TakeWidgetParent()))
{
    SetWidget(box_);
}

void TGroupBox::SetCaption(const AnsiString& caption)
{
    caption_ = caption;
    box_->setTitle(caption.ToQString());
}

void TGroupBox::SetCaptionBold(bool bold)
{
    static_cast<CaptionBox*>(box_)->SetCaptionBold(bold);
}

std::optional<AnsiString> TGroupBox::PropertyText(const std::string& prop) const
{
    if (prop == "Caption")
        return caption_;
    return TWinControl::PropertyText(prop);
}

TPanel::TPanel(TComponent* owner) : TWinControl(owner)
{
    auto* frame = new QFrame(TakeWidgetParent());
    frame->setFrameShape(QFrame::StyledPanel);
    SetWidget(frame);
}

void TPanel::SetBevelOuter(bool raised)
{
    static_cast<QFrame*>(Widget())->setFrameShape(raised ? QFrame::StyledPanel : QFrame::NoFrame);
}

TBevel::TBevel(TComponent* owner) : TControl(owner)
{
    auto* line = new QFrame(TakeWidgetParent());
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    SetWidget(line);
}

TScrollBox::TScrollBox(TComponent* owner) : TWinControl(owner), area_(new QScrollArea(TakeWidgetParent())), inner_(new QWidget)
{
    SetWidget(area_);
    area_->setWidget(inner_);
    area_->setWidgetResizable(false);
    area_->setFocusPolicy(Qt::NoFocus);
}

void TScrollBox::SetBorder(bool border)
{
    area_->setFrameShape(border ? QFrame::StyledPanel : QFrame::NoFrame);
}

void TScrollBox::Loaded()
{
    // The inner area is as large as what it holds, so the scroll bars show only when the
    // window is smaller than the filters.
    int right = 0, bottom = 0;
    for (TControl* c : Controls()) {
        right = std::max(right, c->Left() + c->Width());
        bottom = std::max(bottom, c->Top() + c->Height());
    }
    inner_->resize(right + 4, bottom + 4);
}

TPage::TPage(TComponent* owner) : TWinControl(owner)
{
    SetWidget(new QWidget(TakeWidgetParent()));
}

TNotebook::TNotebook(TComponent* owner) : TWinControl(owner), stack_(new QStackedWidget(TakeWidgetParent()))
{
    SetWidget(stack_);
}

void TNotebook::ChildDeclared(TComponent* child)
{
    auto* page = dynamic_cast<TPage*>(child);
    if (!page) {
        TWinControl::ChildDeclared(child);
        return;
    }
    page->SetParent(this);
    pages_.push_back(page);
    stack_->addWidget(page->Widget());
    SetPageIndex(pageIndex_);
}

void TNotebook::SetPageIndex(int index)
{
    pageIndex_ = index;
    for (int i = 0; i < PageCount(); ++i)
        pages_[static_cast<size_t>(i)]->SetVisible(i == index);
    if (index >= 0 && index < PageCount())
        stack_->setCurrentIndex(index);
}

std::optional<AnsiString> TNotebook::PropertyText(const std::string& prop) const
{
    if (prop == "PageIndex")
        return AnsiString(std::to_string(pageIndex_));
    return TWinControl::PropertyText(prop);
}

TSpeedButton::TSpeedButton(TComponent* owner) : TControl(owner)
{
    auto* button = new QToolButton(TakeWidgetParent());
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    SetWidget(button);
    QObject::connect(button, &QToolButton::clicked, button, [this] { Click(); });
}

void TSpeedButton::SetCaption(const AnsiString& caption)
{
    caption_ = caption;
    static_cast<QToolButton*>(Widget())->setText(caption.ToQString());
}

void TSpeedButton::Click()
{
    SafeDispatch([this] { DoClick(); });
}

void TSpeedButton::DoClick()
{
    Fire(OnClick);
}

std::optional<AnsiString> TSpeedButton::PropertyText(const std::string& prop) const
{
    if (prop == "Caption")
        return caption_;
    return TControl::PropertyText(prop);
}
