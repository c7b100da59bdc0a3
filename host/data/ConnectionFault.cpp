/*
 * Times the reconnection attempts of one outage: the first failure starts a fault, further failed
 * opens lengthen its wait, and a successful open resets it.
 */
#include "data/ConnectionFault.h"

#include <QRandomGenerator>

#include <algorithm>

namespace {
double RandomSpread()
{
    return 0.75 + 0.5 * QRandomGenerator::global()->generateDouble();
}
}  // namespace

bool ConnectionFault::Begin()
{
    // A repeated failure must not reset the grown wait or told_.
    if (active_)
        return false;
    active_ = true;
    told_ = false;
    waitMs_ = kFirstWaitMs;
    return true;
}

void ConnectionFault::SessionLost(qint64 nowMs)
{
    if (Begin())
        retryAtMs_ = nowMs;
}

void ConnectionFault::OpenFailed(qint64 nowMs)
{
    Begin();
    const double spread = std::clamp(spread_ ? spread_() : RandomSpread(), 0.75, 1.25);
    retryAtMs_ = nowMs + static_cast<qint64>(static_cast<double>(waitMs_) * spread);
    // Doubled after use, so failed opens wait 500, 1000, 2000, then 4000 ms, before a spread that
    // can stretch the last to 5000.
    waitMs_ = std::min(waitMs_ * 2, kLongestWaitMs);
}

void ConnectionFault::Told()
{
    if (active_)
        told_ = true;
}

bool ConnectionFault::Cleared()
{
    const bool was = active_;
    active_ = false;
    told_ = false;
    waitMs_ = kFirstWaitMs;
    return was;
}
