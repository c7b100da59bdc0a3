// Package Pkg_kwz36000: the package entries through which the client starts and stops the
// units of the package, and the table that tells the client what the package offers.

#include "runtime/PackageInterface.h"
#include "Cli_kwz36000.h"
#include "runtime/ModuleList.h"

#include <dlfcn.h>
#include <string>

namespace {
const char* const kUnits[] = {"Pkg_kwz36000", "Cli_kwz36000", nullptr};
const char* const kFormClasses[] = {"TfrmRelatorioCTe", nullptr};
const PackageInfo kInfo = {"Pkg_kwz36000", kUnits, kFormClasses, "KWZ36000",
                           "Conhecimento de Transporte Eletrônico (KWZ36000)"};
int g_loads = 0;
}  // namespace

extern "C" {
KWZ_EXPORT void Initialize()
{
    // Once per load, whatever the client calls.
    if (g_loads++ == 0)
        Cli_kwz36000_Initialization();
}

KWZ_EXPORT void Finalize()
{
    if (g_loads > 0 && --g_loads == 0)
        Cli_kwz36000_Finalization();
}

KWZ_EXPORT const PackageInfo* GetPackageInfoTable()
{
    return &kInfo;
}
}

// Module registration: on attach the module finds its resource module and joins the
// runtime's list of modules; on detach it leaves the list.
namespace {
std::string OwnPath()
{
    Dl_info info{};
    return dladdr(reinterpret_cast<void*>(&OwnPath), &info) && info.dli_fname ? info.dli_fname : "kwz36000.so";
}

__attribute__((constructor)) void AttachModule()
{
    ModuleList::Register(OwnPath());
}

__attribute__((destructor)) void DetachModule()
{
    ModuleList::Unregister(OwnPath());
}
}  // namespace

// The version the module was built as, for kwz-client --check.
extern "C" __attribute__((visibility("default"))) const char kwz_package_version[] = KWZ_VERSION;
