#pragma once
// Colours by their platform names; a control keeps the name so that tests and scenarios can
// read back "clInfoBk" rather than a number.

#include <QColor>
#include <string>

struct TColor {
    std::string name = "clDefault";
    static bool IsKnown(const std::string& name);
    QColor ToQColor() const;
};

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

// The screen cursor values of the original platform.
constexpr int crDefault = 0;
constexpr int crHourGlass = -11;
