#pragma once
// What a report-screen package exports, by plain (undecorated) name, for the client to find
// with dlsym:
//   void Initialize(void);            unit initializations, once per load
//   void Finalize(void);              unit finalizations, once before unload
//   const PackageInfo* GetPackageInfoTable(void);
//   void IniProc(void);               opens the package's screen
// and its exported variables (AnsiString objects, a bool, a form pointer), read by name.

extern "C" {
struct PackageInfo {
    const char* name;                // "Pkg_kwz36000"
    const char* const* units;        // null-terminated list of unit names
    const char* const* formClasses;  // null-terminated list of the form classes it creates
    const char* screenCode;          // "KWZ36000", what --open names
    const char* menuCaption;         // the client's menu entry
};

using PackageProc = void (*)();
using PackageInfoProc = const PackageInfo* (*)();
}
