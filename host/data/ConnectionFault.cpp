#include "data/ConnectionFault.h"

#include <QRandomGenerator>

#include <algorithm>

namespace {
double RandomSpread()
{
    return 0.75 + 0.5 * QRandomGenerator::global()->generateDouble();
}
}  // namespace

void ConnectionFault::Begin(qint64 nowMs)
{
    if (active_)
        return;
    active_ = true;
    told_ = false;
    sinceMs_ = nowMs;
    waitMs_ = kFirstWaitMs;
}

bool ConnectionFault::SessionLost(qint64 nowMs)
{
    const bool was = active_;
    Begin(nowMs);
    const bool told = told_;
    told_ = true;
    if (!was)
        retryAtMs_ = nowMs;
    return told;
}

bool ConnectionFault::OpenFailed(qint64 nowMs)
{
    Begin(nowMs);
    const bool told = told_;
    told_ = true;
    const double spread = std::clamp(spread_ ? spread_() : RandomSpread(), 0.75, 1.25);
    retryAtMs_ = nowMs + static_cast<qint64>(static_cast<double>(waitMs_) * spread);
    waitMs_ = std::min(waitMs_ * 2, kLongestWaitMs);
    return told;
}

bool ConnectionFault::Cleared()
{
    const bool was = active_;
    active_ = false;
    told_ = false;
    waitMs_ = kFirstWaitMs;
    return was;
}
