#pragma once
// Marks when a window is first painted, for start-up timings: a caller that started this
// process reads the mark and subtracts its own clock at the start. The clock is
// CLOCK_MONOTONIC, the same in every process of the machine; the mark is taken when the
// paint event reaches the window, as bench/StartupBare.cpp takes its own.

#include <QObject>
#include <cstdio>

class FirstPaint final : public QObject {
public:
    // Writes `shown NS` to `out` once, at the first paint of `window`, and then goes.
    static void Watch(QWidget* window, std::FILE* out);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FirstPaint(QWidget* window, std::FILE* out);
    std::FILE* out_;
};

// The monotonic clock in nanoseconds.
long long MonotonicNs();
