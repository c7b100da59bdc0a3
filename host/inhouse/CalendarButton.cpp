/*
 * Fills the style option first, then replaces the palette the base call has set.
 */
#include "inhouse/CalendarButton.h"

#include <QApplication>
#include <QStyleOptionToolButton>

void CalendarButton::initStyleOption(QStyleOptionToolButton* option) const
{
    QToolButton::initStyleOption(option);
    option->palette = QApplication::palette(this);
}
