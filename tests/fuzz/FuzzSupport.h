#pragma once
// What every fuzz target shares: a QApplication on the offscreen platform (widgets and form
// loading need one), the component library's application object, and the input as text.
//
// A target returns normally for any input that the code under test refuses with its own
// error (Exception and its kinds); anything else that goes wrong (a crash, a sanitizer
// finding, an exception of another kind, a broken property) stops the run with the input
// saved as a reproducer.

#include "toolkit/Forms.h"

#include <QApplication>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace fuzz {

inline QApplication& App()
{
    static int argc = 1;
    static char name[] = "kwz-fuzz";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
            static QTemporaryDir runtime;
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        }
        auto* a = new QApplication(argc, argv);
        // Messages go to the hook, never to a modal box that would wait for a user. The
        // application object, like Qt's, lives as long as the process: freed at exit it would
        // free the forms a target keeps open after Qt's own globals are gone.
        new TApplication;
        Application->MessageHook = [](const AnsiString&) {};
        return a;
    }();
    return *app;
}

inline QString Text(const uint8_t* data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// Stops the run: a property the code must keep was broken by this input.
[[noreturn]] inline void Broken(const char* what, const QString& detail = {})
{
    std::fprintf(stderr, "property broken: %s\n%s\n", what, detail.toUtf8().constData());
    std::abort();
}

}  // namespace fuzz
