#pragma once
// TBtnPesquisa: the lookup button beside a code field.
//
// Pressing it (or F2 in its associated field) raises OnBeforePesq, where the screen reopens
// the lookup query; when the query has rows the list opens, and after a choice the query
// stands on the chosen row when OnAfterPesq runs. With no rows the EmptyError text is shown.
// A button with OnClick set does only that. The button takes no focus, so pressing it does
// not leave the field the user is in. OnBeforePesq's flag starts true; a handler that sets it
// false stops the lookup.

#include "toolkit/Controls.h"

class TDataSource;

class TBtnPesquisa : public TControl {
public:
    explicit TBtnPesquisa(TComponent* owner);

    TWinControl* Associate() const { return associate_; }
    void SetAssociate(TWinControl* control);
    AnsiString Title;
    AnsiString EmptyError;
    TDataSource* DataSource = nullptr;

    TPesqEvent OnBeforePesq;
    TNotifyEvent OnAfterPesq;
    TNotifyEvent OnClick;

    // A press of the button; failures go to the application's handler.
    void Click();
    // The press's work, OnClick or else the lookup; its exception goes on to the caller.
    void DoClick();
    // The button whose press is running now (its OnClick or its list), or nullptr.
    static TBtnPesquisa* Pressed();
    // What a multiple-choice list opened from this button left chosen: the button shows
    // their number instead of "..." and names them in its tooltip; none gives "..." back.
    void ShowChosen(const std::vector<AnsiString>& names);
    std::optional<AnsiString> PropertyText(const std::string& prop) const override;

private:
    void Lookup();
    void UpdateToolTip();
    std::vector<AnsiString> chosen_;
    TWinControl* associate_ = nullptr;
    ScopedChild<QObject> keyFilter_;
};
