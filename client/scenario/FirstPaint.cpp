/*
 * Writes the clock time of a window's first paint to a stream, from an event filter that is the
 * window's child and then deletes itself; it returns false, so the window still paints.
 */
#include "scenario/FirstPaint.h"

#include <QEvent>
#include <QWidget>
#include <ctime>

long long MonotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

FirstPaint::FirstPaint(QWidget* window, std::FILE* out) : QObject(window), out_(out)
{
    window->installEventFilter(this);
}

void FirstPaint::Watch(QWidget* window, std::FILE* out)
{
    if (window && out)
        new FirstPaint(window, out);
}

bool FirstPaint::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint) {
        std::fprintf(out_, "shown %lld\n", MonotonicNs());
        std::fflush(out_);
        watched->removeEventFilter(this);
        // Deferred, since this object's own method is still running.
        deleteLater();
    }
    return false;
}
