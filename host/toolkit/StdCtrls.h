#pragma once
// The standard controls of the screens: labels, edits, mask edits, combo boxes, check boxes,
// radio buttons and the containers (group box, panel, bevel, scroll box, notebook).
//
// Change events: an edit's OnChange runs on every change of its text, typed or set by code;
// a combo box's OnChange runs only when the user picks an item, never for ItemIndex set by
// code. A handler that raises while code set the text passes its exception on to that code;
// one that raises on a keystroke goes to the application's handler.

#include "toolkit/Controls.h"

#include <exception>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QComboBox;
class QAbstractButton;
class QGroupBox;
class QScrollArea;
class QStackedWidget;
class MaskLineEdit;

enum class TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

class TLabel : public TControl {
public:
    explicit TLabel(TComponent* owner);
    const AnsiString& Caption() const { return caption_; }
    void SetCaption(const AnsiString& caption);
    std::optional<AnsiString> PropertyText(const std::string& prop) const override;

private:
    QLabel* label_;
    AnsiString caption_;
};

// Common base of TEdit and TMaskEdit: the text, its change event and the deferred rethrow of
// a handler's exception to the code that set the text.
class TCustomEdit : public TWinControl {
public:
    explicit TCustomEdit(TComponent* owner);
    virtual AnsiString Text() const = 0;
    void SetText(const AnsiString& text);
    void Clear() { SetText(""); }
    virtual void SetMaxLength(int length) = 0;
    virtual int MaxLength() const = 0;
    virtual void SetCharCase(TEditCharCase) = 0;
    bool IsFocusTarget() const override { return true; }
    std::optional<AnsiString> PropertyText(const std::string& prop) const override;
    // Auto-select: an edit entered by the keyboard selects its whole text.
    void EnteredWithoutMouse() override;
    void RefusedExit() override { EnteredWithoutMouse(); }

    // A short remark on the text, shown by the field without a message box and without
    // taking the focus: a warning mark at the field's end that shows the remark when pointed
    // at, and the remark itself beside the field at the moment it is set (a tool tip). It
    // belongs to the text it was set for: any change of the text removes it, and so does the
    // empty text. It is neither the Text nor the Hint of the control ("Note" to a scenario).
    void SetNote(const AnsiString& note);
    const AnsiString& Note() const { return note_; }

    TNotifyEvent OnChange;
    // Runs OnChange; its exception goes on to the caller.
    void DoChange();

protected:
    virtual void StoreText(const AnsiString& text) = 0;
    virtual QLineEdit* LineEdit() const = 0;
    // Connected to the widget's text-changed signal.
    void TextChanged();

private:
    bool settingFromCode_ = false;
    std::exception_ptr pending_;
    AnsiString note_;
    QAction* noteMark_ = nullptr;
};

class TEdit : public TCustomEdit {
public:
    explicit TEdit(TComponent* owner);
    AnsiString Text() const override;
    void SetMaxLength(int length) override;
    int MaxLength() const override;
    void SetCharCase(TEditCharCase c) override;
    void SetReadOnly(bool readOnly);

protected:
    void StoreText(const AnsiString& text) override;
    QLineEdit* LineEdit() const override;

private:
    QLineEdit* edit_;
    TEditCharCase charCase_ = TEditCharCase::ecNormal;
};

// An edit whose input runs through an edit mask; Text is the value without the mask's
// literals (when the mask keeps none) and without unfilled positions at its end.
class TMaskEdit : public TCustomEdit {
public:
    explicit TMaskEdit(TComponent* owner);
    AnsiString Text() const override;
    AnsiString EditMask() const;
    void SetEditMask(const AnsiString& mask);
    void SetMaxLength(int length) override;
    int MaxLength() const override;
    void SetCharCase(TEditCharCase c) override;
    std::optional<AnsiString> PropertyText(const std::string& prop) const override;
    MaskLineEdit* Editor() const { return edit_; }

protected:
    void StoreText(const AnsiString& text) override;
    QLineEdit* LineEdit() const override;

private:
    MaskLineEdit* edit_;
};

enum class TComboBoxStyle { csDropDown, csDropDownList };

class TComboBox : public TWinControl {
public:
    explicit TComboBox(TComponent* owner);
    void SetItems(const std::vector<AnsiString>& items);
    std::vector<AnsiString> Items() const;
    int ItemIndex() const;
    // Fires nothing, as a selection made by code.
    void SetItemIndex(int index);
    AnsiString Text() const;
    void SetStyle(TComboBoxStyle style);
    bool IsFocusTarget() const override { return true; }
    std::optional<AnsiString> PropertyText(const std::string& prop) const override;

    TNotifyEvent OnChange;
    // Runs OnChange, as a user's pick does; its exception goes on to the caller.
    void DoChange();

private:
    QComboBox* combo_;
};

class TButtonControl : public TWinControl {
public:
    TButtonControl(TComponent* owner, QAbstractButton* button);
    const AnsiString& Caption() const { return caption_; }
    void SetCaption(const AnsiString& caption);
    bool Checked() const;
    void SetChecked(bool checked);
    // A press of the button, as the user makes it: it checks or toggles and runs OnClick.
    void Click();
    bool IsFocusTarget() const override { return true; }
    std::optional<AnsiString> PropertyText(const std::string& prop) const override;

    TNotifyEvent OnClick;
    // Runs OnClick alone, the check state as it is; its exception goes on to the caller.
    void DoClick();

private:
    QAbstractButton* button_;
    AnsiString caption_;
};

class TCheckBox : public TButtonControl {
public:
    explicit TCheckBox(TComponent* owner);
};

class TRadioButton : public TButtonControl {
public:
    explicit TRadioButton(TComponent* owner);
};

class TGroupBox : public TWinControl {
public:
    explicit TGroupBox(TComponent* owner);
    const AnsiString& Caption() const { return caption_; }
    void SetCaption(const AnsiString& caption);
    std::optional<AnsiString> PropertyText(const std::string& prop) const override;
    // A group box shows its caption in bold without making its children bold.
    void SetCaptionBold(bool bold);

private:
    QGroupBox* box_;
    AnsiString caption_;
};

class TPanel : public TWinControl {
public:
    explicit TPanel(TComponent* owner);
    void SetBevelOuter(bool raised);
    const AnsiString& Caption() const { return caption_; }
    void SetCaption(const AnsiString& caption) { caption_ = caption; }

private:
    AnsiString caption_;
};

class TBevel : public TControl {
public:
    explicit TBevel(TComponent* owner);
};

class TScrollBox : public TWinControl {
public:
    explicit TScrollBox(TComponent* owner);
    QWidget* ClientWidget() const override { return inner_; }
    void SetBorder(bool border);
    void Loaded() override;

private:
    QScrollArea* area_;
    QWidget* inner_;
};

class TPage : public TWinControl {
public:
    explicit TPage(TComponent* owner);
    const AnsiString& Caption() const { return caption_; }
    void SetCaption(const AnsiString& caption) { caption_ = caption; }

private:
    AnsiString caption_;
};

class TNotebook : public TWinControl {
public:
    explicit TNotebook(TComponent* owner);
    int PageIndex() const { return pageIndex_; }
    void SetPageIndex(int index);
    int PageCount() const { return static_cast<int>(pages_.size()); }
    void ChildDeclared(TComponent* child) override;
    std::optional<AnsiString> PropertyText(const std::string& prop) const override;

private:
    QStackedWidget* stack_;
    std::vector<TPage*> pages_;
    int pageIndex_ = 0;
};

// A tool button that never takes the focus, so pressing it does not leave the field.
class TSpeedButton : public TControl {
public:
    explicit TSpeedButton(TComponent* owner);
    void SetCaption(const AnsiString& caption);
    const AnsiString& Caption() const { return caption_; }
    // Runs OnClick as a press of the button does; the application handles its failures.
    void Click();
    std::optional<AnsiString> PropertyText(const std::string& prop) const override;

    TNotifyEvent OnClick;
    // Runs OnClick; its exception goes on to the caller.
    void DoClick();

private:
    AnsiString caption_;
};
