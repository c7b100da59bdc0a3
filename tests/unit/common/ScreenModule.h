#pragma once
// The CT-e screen's module, loaded and started as the client does it, for the tests that
// drive the screen through its widgets: Open() calls IniProc and gives the screen that is
// open; the end closes the screens, frees them and runs the package's Finalize.

#include "inhouse/Consiste.h"
#include "toolkit/Forms.h"
#include "runtime/PackageInterface.h"

#include <QCoreApplication>
#include <QDate>
#include <QEvent>
#include <dlfcn.h>
#include <stdexcept>
#include <string>

class ScreenModule {
public:
    explicit ScreenModule(const char* path) : handle_(dlopen(path, RTLD_NOW | RTLD_LOCAL))
    {
        if (!handle_)
            throw std::runtime_error(dlerror());
        Proc("Initialize")();
    }
    ~ScreenModule()
    {
        Application->MessageHook = nullptr;
        for (TForm* f : Application->Forms())
            if (!f->IsReleasing())
                f->Close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Proc("Finalize")();
    }
    ScreenModule(const ScreenModule&) = delete;
    ScreenModule& operator=(const ScreenModule&) = delete;

    // Opens the screen as the client's menu does; the live screen, or nullptr.
    TForm* Open(const QDate& processingDate = QDate(2026, 12, 18))
    {
        Varnika::Configure("01", processingDate);
        Proc("IniProc")();
        for (TForm* f : Application->Forms())
            if (f->ClassName() == "TfrmRelatorioCTe" && !f->IsReleasing())
                return f;
        return nullptr;
    }
    void* Symbol(const char* name) const { return dlsym(handle_, name); }

private:
    PackageProc Proc(const char* name) const
    {
        auto proc = reinterpret_cast<PackageProc>(dlsym(handle_, name));
        if (!proc)
            throw std::runtime_error(std::string("the module has no ") + name);
        return proc;
    }
    void* handle_;
};
