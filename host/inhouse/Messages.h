#pragma once
// TMessages: a screen's message catalogue, lines of "KEY|text" from its form file.

#include "toolkit/Component.h"
#include <vector>

class TMessages : public TComponent {
public:
    using TComponent::TComponent;
    void SetLines(const std::vector<AnsiString>& lines) { lines_ = lines; }
    const std::vector<AnsiString>& Lines() const { return lines_; }
    // The text of the line with that key; the empty text for a key without a line.
    AnsiString Msg(const AnsiString& key) const;

private:
    std::vector<AnsiString> lines_;
};
