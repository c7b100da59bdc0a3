#pragma once
// How long the event loop of this thread went without turning: a timer meant to fire every
// millisecond notes the longest time between two of its turns. For the tests and benchmarks
// that show the window never waiting for the engine.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <functional>

class EventLoopPause {
public:
    EventLoopPause()
    {
        tick_.setTimerType(Qt::PreciseTimer);
        tick_.setInterval(1);
        QObject::connect(&tick_, &QTimer::timeout, [this] {
            longest_ = std::max(longest_, clock_.nsecsElapsed() - last_);
            last_ = clock_.nsecsElapsed();
        });
        clock_.start();
        tick_.start();
    }
    // Measures from now on.
    void Restart()
    {
        last_ = clock_.nsecsElapsed();
        longest_ = 0;
    }
    // The longest pause since the start, the one going on now included.
    double LongestMs() const { return static_cast<double>(std::max(longest_, clock_.nsecsElapsed() - last_)) / 1e6; }

private:
    QTimer tick_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

// Turns the event loop until `done` holds or the time is up; whether it holds.
inline bool TurnEventLoopUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return done();
}
