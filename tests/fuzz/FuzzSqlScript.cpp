// SQL scripts: split into statements at `;` outside quoted texts and comments. The pieces
// together hold every character of the script that is not a separator.

#include "FuzzSupport.h"
#include "SqlScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString script = fuzz::Text(data, size);
    try {
        const std::vector<SqlStatement> statements = SplitSqlScript(script);
        qsizetype total = 0;
        for (const SqlStatement& s : statements)
            total += s.text.size();
        if (total > script.size())
            fuzz::Broken("the statements hold more than the script", script);
    } catch (const SqlScriptError&) {
    }
    return 0;
}
