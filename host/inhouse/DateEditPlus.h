#pragma once
// TDateEditPlus: a mask edit holding a date, with a calendar button.
//
// Its Text is dd/mm/yyyy, or the empty text while nothing is typed; digits typed fill the
// day, the month and the year in turn. CheckValidDate refuses a text that is not a date
// with a message and the focus in the field; a blank field passes. A text that is not a
// date is marked when the field is left (a red frame and red digits, no message: the
// message is the report step's); the mark goes as soon as the text is a date or blank.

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
    // True while the field shows the mark of a text that is not a date.
    bool ShowsInvalidDate() const;
    // "InvalidMark" reads True or False, for the scenarios.
    std::optional<AnsiString> PropertyText(const std::string& prop) const override;

private:
    class EditorFilter;
    void UpdateLook();
    void Left();
    // The calendar, opened by its button, F2 or Alt+Down, beside the field.
    void PickFromCalendar();
    void PlaceBeside(QWidget& dialog) const;
    QToolButton* button_;
    QWidget* invalidFrame_;
    ScopedChild<QObject> editorFilter_;
};
