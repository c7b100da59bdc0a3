// Must not compile: an accented literal reaching AnsiString's implicit conversion, which would
// take its UTF-8 bytes for code page 1252. The test texts.accented_literal_does_not_compile
// builds it and passes only on the conversion's own message.

#include "toolkit/AnsiString.h"

AnsiString AccentedLiteralProbe()
{
    return "Não";
}
