#include "toolkit/StdCtrls.h"
#include "mask/MaskLineEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QAction>
#include <QStyle>
#include <QToolTip>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyleOptionGroupBox>
#include <QStylePainter>
#include <QToolButton>

#include <algorithm>

namespace {
// A group box whose caption alone may be bold: the box keeps the font its children inherit,
// so what it holds keeps the regular face unless its own file lines say otherwise, and no
// child has to be told so (each telling is a font change that lays the child out again).
//
// Every change inside a box (a field left, a name shown, the focus frame moved) has the box
// paint itself under it first. Fusion's group box measures its caption three times (a text
// layout each) and draws the caption at every paint, whatever part is to be painted: with
// the frame, a fifth of a Tab between two fields. Under Fusion the box therefore draws the
// frame itself, through the style's own frame element with the rectangle and options the
// style's group box gives it (both kept while what they depend on stays the same), and has
// the style draw the caption and check box only when the part to be painted reaches them.
// The pixels are the style's, drawn in the same order onto the same painter.
class CaptionBox final : public QGroupBox {
public:
    explicit CaptionBox(QWidget* parent) : QGroupBox(parent) {}

    void SetCaptionBold(bool bold)
    {
        bold_ = bold;
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override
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
        if (style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0) {
            painter.drawComplexControl(QStyle::CC_GroupBox, option);
            return;
        }
        const Parts& parts = PartsFor(option, painter.font());
        if (option.subControls & QStyle::SC_GroupBoxFrame) {
            QStyleOptionFrame frame;
            frame.QStyleOption::operator=(option);
            frame.features = option.features;
            frame.lineWidth = option.lineWidth;
            frame.midLineWidth = option.midLineWidth;
            frame.rect = parts.frame;
            painter.drawPrimitive(QStyle::PE_FrameGroupBox, frame);
        }
        option.subControls &= ~QStyle::SC_GroupBoxFrame;
        if (option.subControls && event->region().intersects(parts.caption))
            painter.drawComplexControl(QStyle::CC_GroupBox, option);
    }

private:
    // Where the style puts the frame and the caption for one set of its inputs.
    struct Parts {
        QRect rect;
        QStyle::State state;
        QStyle::SubControls subControls;
        QFont font;
        QString text;
        int alignment = 0;
        QStyleOptionFrame::FrameFeatures features;
        int lineWidth = 0;
        int midLineWidth = 0;
        bool checkable = false;
        QRect frame;
        QRect caption;  // where the caption, its focus mark and the check box put ink
    };

    const Parts& PartsFor(const QStyleOptionGroupBox& option, const QFont& font)
    {
        if (parts_.rect == option.rect && parts_.state == option.state && parts_.subControls == option.subControls &&
            parts_.font == font && parts_.text == option.text && parts_.alignment == int(option.textAlignment) &&
            parts_.features == option.features && parts_.lineWidth == option.lineWidth &&
            parts_.midLineWidth == option.midLineWidth && parts_.checkable == isCheckable())
            return parts_;
        parts_ = Parts{option.rect,
                       option.state,
                       option.subControls,
                       font,
                       option.text,
                       int(option.textAlignment),
                       option.features,
                       option.lineWidth,
                       option.midLineWidth,
                       isCheckable(),
                       style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, this),
                       CaptionInk(option, font)};
        return parts_;
    }

    // Where the style puts ink for the caption, its focus mark and the check box: found by
    // having the style draw them alone once, on a transparent picture of where they go (and a
    // margin for glyphs that reach out of their line). A box whose caption ends just above a
    // child then does not draw it again for the child. A shortcut's underline may come and go
    // with the Alt key: a caption with one counts as ink all over.
    QRect CaptionInk(const QStyleOptionGroupBox& option, const QFont& font) const
    {
        QStyleOptionGroupBox caption = option;
        caption.subControls &= ~QStyle::SC_GroupBoxFrame;
        if (!caption.subControls || option.rect.isEmpty())
            return {};
        const QStyle* s = style();
        QRect area = s->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, this);
        if (isCheckable())
            area |= s->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxCheckBox, this);
        area = area.adjusted(-8, -8, 8, 8) & option.rect;
        if (area.isEmpty() || option.text.contains(u'&'))
            return area;
        const qreal ratio = devicePixelRatioF();
        QImage picture(area.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        {
            QPainter painter(&picture);
            painter.setFont(font);
            painter.translate(-area.topLeft());
            s->drawComplexControl(QStyle::CC_GroupBox, &caption, &painter, this);
        }
        int left = picture.width(), top = picture.height(), right = -1, bottom = -1;
        for (int y = 0; y < picture.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
            for (int x = 0; x < picture.width(); ++x)
                if (qAlpha(line[x]) != 0) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        }
        if (right < 0)
            return {};
        // Ink at the picture's edge may go on past it, unless that edge is the box's own.
        const QRect box = option.rect;
        if ((left == 0 && area.left() > box.left()) || (top == 0 && area.top() > box.top()) ||
            (right == picture.width() - 1 && area.right() < box.right()) ||
            (bottom == picture.height() - 1 && area.bottom() < box.bottom()))
            return box;
        const QRectF inPixels(left, top, right - left + 1, bottom - top + 1);
        const QRectF logical(inPixels.topLeft() / ratio, inPixels.size() / ratio);
        return logical.toAlignedRect().translated(area.topLeft()).adjusted(-1, -1, 1, 1);
    }

    bool bold_ = false;
    Parts parts_;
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

// OnChange runs inside StoreText, called from a Qt signal that an exception must not cross.
// TextChanged therefore parks the exception in pending_, and it is rethrown here, once Qt's code
// has returned, to whoever set the text. The new text stays in place even then.
void TCustomEdit::SetText(const AnsiString& text)
{
    settingFromCode_ = true;
    pending_ = nullptr;
    StoreText(text);
    settingFromCode_ = false;
    if (pending_) {
        // Moved to a local first, so that no old error is left in pending_ after the throw.
        auto error = pending_;
        pending_ = nullptr;
        std::rethrow_exception(error);
    }
}

void TCustomEdit::TextChanged()
{
    // A note speaks of the text it was set for, so it goes with the first change. It is cleared
    // before DoChange, which leaves a handler free to set a new one.
    if (!note_.IsEmpty())
        SetNote("");
    try {
        DoChange();
    } catch (...) {
        // A change made by code has a caller to receive the error; one typed by the user has none,
        // so it goes to the application's handler.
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
    // A focus widget that is no line edit gives null here, and nothing is selected.
    if (auto* edit = qobject_cast<QLineEdit*>(FocusWidget()))
        edit->selectAll();
}

// Shows a warning icon inside the edit with the note as its tooltip; an empty note removes both.
// Setting the same note again does nothing, so the tip does not pop up twice.
void TCustomEdit::SetNote(const AnsiString& note)
{
    if (note == note_)
        return;
    note_ = note;
    QLineEdit* edit = LineEdit();
    // Deleting the action also takes its icon out of the edit, so at most one mark is there at a
    // time.
    delete noteMark_;
    noteMark_ = nullptr;
    if (note_.IsEmpty()) {
        // Only a tip that differs from the control's own hint is hidden; the hint may stay.
        if (QToolTip::isVisible() && QToolTip::text() != Hint().ToQString())
            QToolTip::hideText();
        return;
    }
    const QString text = note_.ToQString();
    // The mark is a child of the edit and goes with it.
    noteMark_ = edit->addAction(edit->style()->standardIcon(QStyle::SP_MessageBoxWarning), QLineEdit::TrailingPosition);
    noteMark_->setToolTip(text);
    // The tip opens under the middle of the edit: for one 100 wide and 20 high, at its point (50,
    // 20). A hidden edit gets the mark but no tip.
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
    // Converted before it reaches the widget, so OnChange fires once and sees the upper-case text.
    if (charCase_ == TEditCharCase::ecUpperCase)
        t = t.toUpper();
    edit_->setText(t);
}

// Zero or less means no limit and is stored as 32767, QLineEdit's own default, which MaxLength
// turns back into 0. So 10 reads back as 10, while 0, -1 and 32767 all read back as 0.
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
    // The value as the mask defines it, which can differ from what the field displays;
    // PropertyText offers the latter as DisplayText.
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
    // Qt selects the first item by itself when one is added to an empty combo box, so the
    // selection is cleared again. Setting items thus always leaves ItemIndex at -1.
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
    // -1, or an index outside the list, leaves nothing selected.
    combo_->setCurrentIndex(index);
}

AnsiString TComboBox::Text() const
{
    // In an editable combo box this is the text in its edit field, which need not match any item.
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
    // clicked, not toggled, is the signal used: it comes from the user or from Click, while
    // SetChecked changes the state without firing OnClick.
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
    // Goes through the Qt button, so a disabled one does nothing, and a check box has already
    // changed its state when OnClick runs.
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
    // The cast holds because the constructor passes a QFrame to SetWidget.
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
    // Takes the farthest right and bottom edges and adds 4 pixels. Controls at left 10, width 100
    // and at left 200, width 50 give right = 250 and an inner width of 254. With no controls the
    // area is 4 by 4. Controls moved later do not change it until Loaded runs again.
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

// Pages join pages_ and the stack together, so one index serves both. Other children take the base
// class's way.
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
    // The index may have been set before its page existed, so it is applied again for each new
    // page: with PageIndex 2, the third page declared is the one that comes up.
    SetPageIndex(pageIndex_);
}

// The index is kept even when no such page exists yet; until then every page is marked hidden and
// the stack stays where it was. Each page's own visible flag is updated along with the stack, so
// that the two agree.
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

// User clicks and calls from code both arrive here; a call from code does not pass through the Qt
// button, unlike TButtonControl::Click.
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
