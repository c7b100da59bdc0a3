/*
 * Translates colour names into Qt colours through one table, built on first use. ToQColor returns
 * an invalid QColor for an unknown name and for clDefault alike, so a caller that must tell them
 * apart asks IsKnown. Names are matched exactly, upper and lower case included.
 */
#include "toolkit/Graphics.h"
#include <map>

namespace {
const std::map<std::string, QColor>& Colours()
{
    static const std::map<std::string, QColor> table = {
        {"clDefault", QColor()},
        {"clWindow", QColor(255, 255, 255)},
        {"clWindowText", QColor(0, 0, 0)},
        {"clBtnFace", QColor(240, 240, 240)},
        {"clMenu", QColor(240, 240, 240)},
        {"clInfoBk", QColor(255, 255, 225)},
        {"clBlue", QColor(0, 0, 255)},
        {"clBlack", QColor(0, 0, 0)},
        {"clWhite", QColor(255, 255, 255)},
        {"clRed", QColor(255, 0, 0)},
        {"clNavy", QColor(0, 0, 128)},
        {"clGray", QColor(128, 128, 128)},
        {"clSilver", QColor(192, 192, 192)},
        {"clInfoText", QColor(0, 0, 0)},
    };
    return table;
}
}  // namespace

bool TColor::IsKnown(const std::string& name)
{
    return Colours().count(name) != 0;
}

QColor TColor::ToQColor() const
{
    auto it = Colours().find(name);
    return it == Colours().end() ? QColor() : it->second;
}
