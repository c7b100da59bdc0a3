// Opening and closing the screen again and again leaves the memory where it was: whatever a
// screen makes is freed with it, and nothing it makes stays in a cache that only grows.
// A program of its own, so that the resident memory it reads is the cycles' alone.

#include "ScreenModule.h"
#include "data/DataModule.h"
#include "runtime/ProcessMemory.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <cstdio>

// AddressSanitizer keeps freed memory in its quarantine, so the resident memory grows there
// whatever the code does (gcc says so with __SANITIZE_ADDRESS__, clang with __has_feature).
#if defined(__SANITIZE_ADDRESS__)
#define KWZ_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KWZ_UNDER_ASAN 1
#endif
#endif

namespace {

// One cycle as the user makes it: the screen opens, is shown and painted, and is closed.
void OpenAndClose(ScreenModule& screen)
{
    TForm* form = screen.Open();
    ASSERT_NE(form, nullptr);
    QCoreApplication::processEvents();
    form->Close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

TEST(ScreenMemory, AThousandOpenAndCloseCyclesLeaveTheResidentMemoryFlat)
{
#if defined(KWZ_UNDER_ASAN)
    GTEST_SKIP() << "AddressSanitizer keeps freed memory in its quarantine";
#endif
    // Queries name the shared connections; opening the screen opens none.
    TDtmDBGeral dataModule{DatabaseSettings{}};
    Application->AddDataModule(&dataModule);
    ScreenModule screen(KWZ_MODULE);
    // The first cycles fill what is made once (fonts, the style's pictures, the allocator's
    // pools); the bound holds for the thousand after them.
    for (int i = 0; i < 100; ++i)
        OpenAndClose(screen);
    const long before = ProcessMemoryKiB("VmRSS");
    ASSERT_GT(before, 0);

    for (int i = 0; i < 1000; ++i)
        OpenAndClose(screen);

    // About 0.1 MiB today; when every screen left its pictures in the style's cache it was
    // 6 MiB.
    const long grown = ProcessMemoryKiB("VmRSS") - before;
    std::printf("resident memory after 1000 cycles: %+ld KiB\n", grown);
    EXPECT_LT(grown, 1024) << "KiB more after 1000 cycles: " << grown;
}

}  // namespace
