#include "report/ReportDevices.h"
#include "toolkit/Exceptions.h"

#include <dlfcn.h>
#include <mutex>
#include <string>

namespace {
// The folder of libhost.so itself, where the module is built and shipped beside it.
std::string LibraryFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&LibraryFolder), &info) == 0 || !info.dli_fname)
        return ".";
    const std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}
}  // namespace

const ReportDeviceFunctions& ReportDevices::Get()
{
    static std::mutex lock;
    static const ReportDeviceFunctions* functions = nullptr;
    const std::lock_guard<std::mutex> held(lock);
    if (functions)
        return *functions;
    const std::string file = LibraryFolder() + "/host-report-devices.so";
    dlerror();
    // Kept loaded to the end: its functions may be on the stack of any later report.
    void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    void* entry = module ? dlsym(module, "kwzReportDevices") : nullptr;
    if (!entry) {
        const char* why = dlerror();
        throw Exception(AnsiString::FromUtf8("Não foi possível carregar " + file + ": " + (why ? why : "sem ponto de entrada")));
    }
    functions = reinterpret_cast<const ReportDeviceFunctions* (*)()>(entry)();
    return *functions;
}
