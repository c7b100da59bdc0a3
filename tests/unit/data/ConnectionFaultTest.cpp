// The data module's memory of a server it cannot reach: the waits between attempts, whether
// the user has seen the fault's message, and the end of the fault at the first connection.

#include "data/ConnectionFault.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

double Even()
{
    return 1.0;
}

// One event of a fault and what the fault says after it, asked at the event's own time.
struct Step {
    enum Kind { Lost, OpenFailed, Shown, Opened } kind;
    qint64 atMs;
    qint64 waitLeft;  // ms before a use may try again
    bool active;
    bool told;  // the user has seen the engine's message of the fault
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

TEST_P(FaultSequence, WaitsLongerEachTimeAndIsToldOnceShown)
{
    ConnectionFault fault(&Even);
    int i = 0;
    for (const Step& s : GetParam().steps) {
        SCOPED_TRACE("step " + std::to_string(i++));
        switch (s.kind) {
        case Step::Lost: fault.SessionLost(s.atMs); break;
        case Step::OpenFailed: fault.OpenFailed(s.atMs); break;
        case Step::Shown: fault.Told(); break;
        case Step::Opened: fault.Cleared(); break;
        }
        EXPECT_EQ(fault.WaitLeftMs(s.atMs), s.waitLeft);
        EXPECT_EQ(fault.MayTry(s.atMs), s.waitLeft == 0);
        EXPECT_EQ(fault.Active(), s.active);
        EXPECT_EQ(fault.WasTold(), s.told);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FaultSequence,
    ::testing::Values(
        // The server is down at the first use: the attempts after it wait 0.5, 1, 2, 4 and
        // then 4 s; the first message shown tells.
        FaultCase{"DownAtTheFirstUse",
                  {{Step::OpenFailed, 1000, 500, true, false},
                   {Step::Shown, 1000, 500, true, true},
                   {Step::OpenFailed, 1500, 1000, true, true},
                   {Step::OpenFailed, 2500, 2000, true, true},
                   {Step::OpenFailed, 4500, 4000, true, true},
                   {Step::OpenFailed, 8500, 4000, true, true},
                   {Step::Opened, 12500, 0, false, false}}},
        // A session lost: the next use tries at once, the one after waits.
        FaultCase{"LostMidSession",
                  {{Step::Lost, 1000, 0, true, false},
                   {Step::Shown, 1000, 0, true, true},
                   {Step::OpenFailed, 1001, 500, true, true},
                   {Step::OpenFailed, 1501, 1000, true, true},
                   {Step::Opened, 2501, 0, false, false}}},
        // A failure that nobody was shown tells nobody: the fault goes on untold.
        FaultCase{"KeptToItself",
                  {{Step::Lost, 1000, 0, true, false},
                   {Step::OpenFailed, 1001, 500, true, false},
                   {Step::Shown, 1200, 301, true, true}}},
        // A second session lost in the same fault (the report's) keeps the wait that runs.
        FaultCase{"TwoSessionsLostInOneFault",
                  {{Step::Lost, 1000, 0, true, false},
                   {Step::OpenFailed, 1010, 500, true, false},
                   {Step::Lost, 1100, 410, true, false}}},
        // After the fault ends, the next is a fault of its own: untold, from the first wait.
        FaultCase{"AFaultAfterAnother",
                  {{Step::OpenFailed, 0, 500, true, false},
                   {Step::Shown, 0, 500, true, true},
                   {Step::OpenFailed, 500, 1000, true, true},
                   {Step::Opened, 1500, 0, false, false},
                   {Step::OpenFailed, 9000, 500, true, false}}},
        // Outside a fault nothing is told and nothing waits.
        FaultCase{"NoFault", {{Step::Shown, 0, 0, false, false}, {Step::Opened, 0, 0, false, false}}}),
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
