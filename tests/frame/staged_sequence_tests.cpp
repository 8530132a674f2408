// The frame's staged sequences, on their own: strict lower bounds, open or closed upper bounds,
// one stage variable stepped by the rows, and an ending row that stops the rows after it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "frame/numbers.hpp"
#include "frame/tick_sequence.hpp"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// The rows' actions and conditions are lambdas that capture nothing, so what they record and read
// has to live at namespace scope.
std::vector<std::string> fired;
// The rows hold the address of this object's stage, so every test must drive this same timer.
frame::Timer timer;
bool gate = false;

// clang-format off
const frame::TimedRow kRows[] = {
    // after until         stage var      stage  when                       action                                                     next
    {2,    frame::kOpen,  &timer.stage,  0,     nullptr,                   [] { fired.push_back("first"); },                           1},
    {3,    6,             nullptr,       0,     nullptr,                   [] { fired.push_back("range"); },                           frame::kAnyStage},
    {4,    frame::kOpen,  &timer.stage,  1,     [] { return gate; },       [] { fired.push_back("gated"); },                           2},
    {4,    frame::kOpen,  &timer.stage,  2,     nullptr,                   [] { fired.push_back("last"); frame::end_timer(timer); },   frame::kAnyStage},
    {0,    frame::kOpen,  nullptr,       0,     nullptr,                   [] { fired.push_back("after the end"); },                   frame::kAnyStage},
};
// clang-format on

std::vector<std::string> run(int ticks) {
    // Only the record is cleared. The timer carries on from one call to the next, so run(2)
    // followed by run(1) ends on counter 3.
    fired.clear();
    for (int i = 0; i < ticks; ++i) frame::run_timed(timer, kRows);
    return fired;
}

class StagedSequence : public testing::Test {
protected:
    void SetUp() override {
        // Assigned in place, which keeps the rows' pointers to its stage valid and drops what the
        // previous test left in it.
        timer = frame::Timer{};
        gate = false;
    }
};

TEST_F(StagedSequence, DoesNothingUntilStarted) {
    // Even the last row, open from 0 and tied to no stage, stays silent while the timer is off.
    EXPECT_THAT(run(10), IsEmpty());
    EXPECT_EQ(timer.ticks, 0);
}

TEST_F(StagedSequence, RowsFireStrictlyInsideTheirBoundsAndStepTheStage) {
    timer.on = 1;
    EXPECT_THAT(run(2), ElementsAre("after the end", "after the end"));  // an open row fires every tick
    EXPECT_THAT(run(1), ElementsAre("first", "after the end"));          // counter 3: past 2
    // Counters 4, 5 and 6: the range row fires at 4 and 5 but not at 6, its upper bound. It fires
    // although the stage is already 1, because a row without a stage variable ignores its stage
    // column.
    EXPECT_THAT(run(3), ElementsAre("range", "after the end", "range", "after the end", "after the end"));
    EXPECT_EQ(timer.stage, 1) << "the gated row waits for its condition";
}

TEST_F(StagedSequence, AnEndingRowStopsTheRowsAfterItAndClearsEverything) {
    timer.on = 1;
    // Leaves the counter at 8 and the stage at 1, so only the gate holds back the third row.
    run(8);
    gate = true;
    // Both fire on one tick: the gated row sets stage 2, and the next row, tested after it in the
    // same pass, already sees it.
    EXPECT_THAT(run(1), ElementsAre("gated", "last"));
    EXPECT_EQ(timer.on, 0);
    EXPECT_EQ(timer.ticks, 0);
    EXPECT_EQ(timer.stage, 0);
    EXPECT_THAT(run(5), IsEmpty());
}

TEST_F(StagedSequence, TheCounterNeverRunsPastTheLargestInteger) {
    timer.on = 1;
    timer.ticks = INT_MAX - 1;
    // Keeps the staged rows from firing, the ending one included, which would set the counter back
    // to 0.
    timer.stage = 5;  // no row of this stage
    run(3);
    EXPECT_EQ(timer.ticks, INT_MAX);
}

TEST(Truncate, CutsTowardZeroAndHoldsReadingsOutsideThirtyTwoBits) {
    struct Case {
        double reading;
        int32_t value;
    };
    // 2147483647.9 still cuts to a value that fits, while 2147483648.0 is the first that does not
    // and is held at the maximum. NaN gives 0.
    const Case cases[] = {{300000.9, 300000},
                          {-12.7, -12},
                          {-0.9, 0},
                          {1e12, INT32_MAX},
                          {-1e12, INT32_MIN},
                          {__builtin_nan(""), 0},
                          {__builtin_inf(), INT32_MAX},
                          {-__builtin_inf(), INT32_MIN},
                          // Either side of each end of the range.
                          {2147483647.9, INT32_MAX},
                          {2147483648.0, INT32_MAX},
                          {-2147483647.9, -2147483647},
                          {-2147483648.0, INT32_MIN},
                          {-2147483648.9, INT32_MIN},
                          {-2147483649.0, INT32_MIN}};
    for (const Case &c : cases) EXPECT_EQ(frame::truncate(c.reading), c.value) << c.reading;
}

}  // namespace
