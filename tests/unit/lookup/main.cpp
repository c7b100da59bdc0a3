#include "Forms.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The list is a widget, so a QApplication comes first; the offscreen platform lets the
// tests run without a display. The component library's application object is there too,
// because the list reports its failures through it, as in the client.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir runtimeDir;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtimeDir.isValid())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir.path()));
    QApplication app(argc, argv);
    TApplication application;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
