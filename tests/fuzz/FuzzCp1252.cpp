// Code page 1252 texts: bytes to Unicode and back give the same bytes; Unicode to bytes and
// back gives the text with every character the code page lacks as "?".

#include "FuzzSupport.h"
#include "toolkit/AnsiString.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const AnsiString ansi(bytes);
    const QString unicode = ansi.ToQString();
    const AnsiString back = AnsiString::FromQString(unicode);
    for (size_t i = 0; i < bytes.size() && i < back.Bytes().size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // The five bytes the code page leaves undefined have no character to come back from.
        if (Cp1252ToUnicode(b) != QChar(0xFFFD) && back.Bytes()[i] != bytes[i])
            fuzz::Broken("a byte does not come back", unicode);
    }
    const QString text = fuzz::Text(data, size);
    const AnsiString narrowed = AnsiString::FromQString(text);
    const QString widened = narrowed.ToQString();
    const AnsiString again = AnsiString::FromQString(widened);
    if (again != narrowed)
        fuzz::Broken("a narrowed text changes when narrowed again", text);
    (void)narrowed.Trim();
    (void)narrowed.SubString(static_cast<int>(size % 7) - 2, static_cast<int>(size % 11) - 3);
    return 0;
}
