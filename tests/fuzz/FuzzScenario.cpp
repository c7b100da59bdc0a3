// Scenario files: every line split into words and parsed into a step.

#include "FuzzSupport.h"
#include "scenario/ScenarioParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = fuzz::Text(data, size);
    (void)ParseScenario(text);
    QString error;
    for (const QString& line : text.split('\n'))
        (void)SplitScenarioLine(line, &error);
    int key = 0;
    int modifiers = 0;
    (void)ScenarioKey(text.left(40), &key, &modifiers);
    return 0;
}
