#pragma once
// TDateEditPlus: a mask edit holding a date, with a calendar button.
//
// Its Text is dd/mm/yyyy, or the empty text while nothing is typed; digits typed fill the
// day, the month and the year in turn. CheckValidDate refuses a text that is not a date
// with a message and the focus in the field; a blank field passes.

#include "toolkit/StdCtrls.h"
#include <QDate>

class QToolButton;

class TDateEditPlus : public TMaskEdit {
public:
    explicit TDateEditPlus(TComponent* owner);
    AnsiString Text() const override;
    void SetDate(const QDate& date);
    // The date of the text; raises Exception when the text is not a date.
    QDate GetDate() const;
    // False for a blank field too.
    bool HasValidDate() const;
    void CheckValidDate();

    TColor ValidDateColor;
    bool SaveTime = false;
    std::vector<AnsiString> NomeSemana;
    void SetButtonBitmap(const AnsiString& resource);

private:
    void UpdateLook();
    void PickFromCalendar();
    QToolButton* button_;
};
