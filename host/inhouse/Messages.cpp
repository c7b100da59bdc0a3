/*
 * Finds a key's text by scanning the lines in order, case-sensitively; the first match wins, and
 * later bars stay in the text.
 */
#include "inhouse/Messages.h"

AnsiString TMessages::Msg(const AnsiString& key) const
{
    for (const AnsiString& line : lines_) {
        const auto bar = line.Bytes().find('|');
        if (bar != std::string::npos && line.Bytes().compare(0, bar, key.Bytes()) == 0 && bar == key.Bytes().size())
            return AnsiString(std::string(line.Bytes().substr(bar + 1)));
    }
    return {};
}
