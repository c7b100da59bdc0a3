// The main() of every GoogleTest program of the project: widgets need a QApplication before
// any exists, the offscreen platform lets the tests run without a display, and a private
// runtime folder keeps Qt from falling back to a shared one. The component library's
// application object is there as in the client, unless a program makes its own
// (KWZ_TEST_OWN_APPLICATION), because failures and messages go through it.

#include "GuiEnvironment.h"
#ifndef KWZ_TEST_OWN_APPLICATION
#include "toolkit/Forms.h"
#endif

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    const GuiEnvironment environment;
    QApplication app(argc, argv);
#ifndef KWZ_TEST_OWN_APPLICATION
    TApplication application;
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
