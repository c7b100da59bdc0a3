#pragma once
// The date edit's calendar button: a tool button inside the edit that draws with the
// application's palette rather than the edit's.
//
// Why not a plain QToolButton: the style keeps what it draws in Qt's pixmap cache under a key
// that holds the palette's cache key. The button sits in the editor, whose palette is its own
// (the colours of a date and of a text that is not one), so each screen opened made cache
// entries that no later screen would meet again, and Qt 6.4 keeps their keys until they are
// looked up, which never happens: memory grew with every screen opened and closed. With the
// application's palette, every date edit of every screen meets the same entries.

#include <QToolButton>

class CalendarButton final : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    void initStyleOption(QStyleOptionToolButton* option) const override;
};
