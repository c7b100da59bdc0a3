// A package module without IniProc, for the loader's test of a missing entry.

#include "runtime/PackageInterface.h"

namespace {
const char* const kForms[] = {nullptr};
const PackageInfo kInfo = {"Pkg_broken", nullptr, kForms, "KWZ00000", "Quebrado"};
}  // namespace

extern "C" __attribute__((visibility("default"))) void Initialize() {}
extern "C" __attribute__((visibility("default"))) void Finalize() {}
extern "C" __attribute__((visibility("default"))) const PackageInfo* GetPackageInfoTable()
{
    return &kInfo;
}
