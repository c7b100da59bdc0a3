#pragma once
// Loads report-screen packages (dlopen), runs their package entries and unloads them.
//
// A package is found by the plain names it exports: Initialize, Finalize,
// GetPackageInfoTable and IniProc. A module that cannot be loaded, or lacks one of them,
// is refused with the loader's own words (dlerror) and never half used. At unload the
// package's open screens are closed and freed first, since their code goes with the module.

#include "toolkit/AnsiString.h"
#include "runtime/PackageInterface.h"

#include <QString>
#include <memory>
#include <vector>

class TForm;

struct LoadedPackage {
    QString file;
    void* handle = nullptr;
    PackageProc initialize = nullptr;
    PackageProc finalize = nullptr;
    PackageProc iniProc = nullptr;
    const PackageInfo* info = nullptr;

    // True when the form is of one of the classes the package creates.
    bool Owns(const TForm* form) const;
    QString ScreenCode() const;
    QString MenuCaption() const;
};

class PackageLoader {
public:
    PackageLoader() = default;
    ~PackageLoader();
    PackageLoader(const PackageLoader&) = delete;
    PackageLoader& operator=(const PackageLoader&) = delete;

    // kwz36000.so beside libhost.so (InstallLayout::ModuleFolder).
    static QString DefaultModuleFile();

    // Loads the module and runs its Initialize; nullptr with the reason in error on failure.
    LoadedPackage* Load(const QString& file, QString* error);
    const std::vector<std::unique_ptr<LoadedPackage>>& Packages() const { return packages_; }
    LoadedPackage* FindByCode(const QString& screenCode) const;

    // Runs IniProc as the client's menu does. A failure goes to the application's
    // exception handler; the cursor is the package's business, also after a failure.
    static void Open(const LoadedPackage& package);
    // The package's screens that are alive and not being freed.
    static std::vector<TForm*> OpenScreens(const LoadedPackage& package);
    // The package's exported string variable of that name; nullptr when it exports no
    // such object, or one that is not the size of a string.
    static const AnsiString* StringVariable(const LoadedPackage& package, const QString& name);

    // Closes and frees every package's screens, runs Finalize and unloads, last loaded
    // first. With unattended on, a dialog that comes up meanwhile is closed unanswered.
    void UnloadAll(bool unattended);

private:
    void Unload(LoadedPackage& package, bool unattended);
    std::vector<std::unique_ptr<LoadedPackage>> packages_;
};
