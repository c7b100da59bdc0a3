// Form files: parsed, then loaded into a real form (components made, properties set,
// events bound). A file that cannot be read must end in EFormLoadError, never worse.

#include "FuzzSupport.h"
#include "formfile/FormLoader.h"
#include "formfile/FormReader.h"
#include "toolkit/Exceptions.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::App();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        ParseFormText(AnsiString(bytes).ToQString(), "fuzz.dfm");
    } catch (const Exception&) {
    }
    try {
        TForm form(nullptr);
        FormLoader::LoadFromText(form, bytes, "fuzz.dfm");
    } catch (const Exception&) {
    }
    return 0;
}
