// The data module's memory of a server it cannot reach: the engine's message once a fault,
// the waits between attempts, and the end of the fault at the first connection.

#include "data/ConnectionFault.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

double Even()
{
    return 1.0;
}

// One event of a fault and what the fault says after it. `told` is what OpenFailed or
// SessionLost returned; `waitLeft` is asked at the event's own time.
struct Step {
    enum Kind { Lost, OpenFailed, Opened } kind;
    qint64 atMs;
    bool told;       // for Lost and OpenFailed: the engine's message was already shown
    qint64 waitLeft;  // ms before a use may try again
    bool active;
};

struct FaultCase {
    const char* name;
    std::vector<Step> steps;
};

void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << c.name;
}

class FaultSequence : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultSequence, TellsOnceAndWaitsLongerEachTime)
{
    ConnectionFault fault(&Even);
    int i = 0;
    for (const Step& s : GetParam().steps) {
        SCOPED_TRACE("step " + std::to_string(i++));
        switch (s.kind) {
        case Step::Lost: EXPECT_EQ(fault.SessionLost(s.atMs), s.told); break;
        case Step::OpenFailed: EXPECT_EQ(fault.OpenFailed(s.atMs), s.told); break;
        case Step::Opened: EXPECT_EQ(fault.Cleared(), s.told); break;
        }
        EXPECT_EQ(fault.WaitLeftMs(s.atMs), s.waitLeft);
        EXPECT_EQ(fault.MayTry(s.atMs), s.waitLeft == 0);
        EXPECT_EQ(fault.Active(), s.active);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FaultSequence,
    ::testing::Values(
        // The server is down at the first use: its "could not open" is the engine's message;
        // the next attempts wait 0.5, 1, 2, 4 and then 4 s, each failure told already.
        FaultCase{"DownAtTheFirstUse",
                  {{Step::OpenFailed, 1000, false, 500, true},
                   {Step::OpenFailed, 1500, true, 1000, true},
                   {Step::OpenFailed, 2500, true, 2000, true},
                   {Step::OpenFailed, 4500, true, 4000, true},
                   {Step::OpenFailed, 8500, true, 4000, true},
                   {Step::Opened, 12500, true, 0, false}}},
        // A session lost: its failure is the message shown; the next use tries at once, and
        // its "could not open" is already told.
        FaultCase{"LostMidSession",
                  {{Step::Lost, 1000, false, 0, true},
                   {Step::OpenFailed, 1001, true, 500, true},
                   {Step::OpenFailed, 1501, true, 1000, true},
                   {Step::Opened, 2501, true, 0, false}}},
        // A second session lost in the same fault (the report's) is told already and keeps
        // the wait that runs.
        FaultCase{"TwoSessionsLostInOneFault",
                  {{Step::Lost, 1000, false, 0, true},
                   {Step::OpenFailed, 1010, true, 500, true},
                   {Step::Lost, 1100, true, 410, true}}},
        // After the fault ends, the next is a fault of its own: told anew, from the first wait.
        FaultCase{"AFaultAfterAnother",
                  {{Step::OpenFailed, 0, false, 500, true},
                   {Step::OpenFailed, 500, true, 1000, true},
                   {Step::Opened, 1500, true, 0, false},
                   {Step::OpenFailed, 9000, false, 500, true}}},
        // A connection that opens outside a fault ends none.
        FaultCase{"NoFault", {{Step::Opened, 0, false, 0, false}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Clients that lost their sessions together do not all try again at one moment: every wait
// lies within a quarter of its length either way.
TEST(ConnectionFault, WaitsAreSpreadWithinAQuarter)
{
    qint64 shortest = ConnectionFault::kLongestWaitMs;
    qint64 longest = 0;
    for (int client = 0; client < 200; ++client) {
        ConnectionFault fault;
        fault.OpenFailed(0);
        const qint64 wait = fault.WaitLeftMs(0);
        ASSERT_GE(wait, 375);
        ASSERT_LE(wait, 625);
        shortest = std::min(shortest, wait);
        longest = std::max(longest, wait);
    }
    EXPECT_GT(longest - shortest, 100) << "the waits of 200 clients are all alike";
}

}  // namespace
