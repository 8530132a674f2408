// A checklist's counts follow from the order of its lines: the n-th item answers the n-th GREEN
// press at the flow step the item before it left, its versions share its press and step, and a
// line that ends or jumps says so.
#include <gtest/gtest.h>

#include <vector>

#include "checklist.hpp"

namespace deckbar {
namespace {

struct Counts {
    int32_t green, flow, next;
    bool operator==(const Counts &) const = default;
};
template <std::size_t N>
std::vector<Counts> counts(const std::array<Step, N> &steps) {
    std::vector<Counts> out;
    for (const Step &s : steps) out.push_back({s.green_count, s.flow, s.next});
    return out;
}

bool yes() { return true; }
void then() {}

TEST(Checklist, AnItemAfterAnotherAnswersTheNextPressAtTheStepItLeft) {
    // clang-format off
    constexpr auto kPlain = numbered({
        {kItem, nullptr, "tx", "1.wav", nullptr, nullptr},
        {kItem, nullptr, "tx", "2.wav", nullptr, nullptr},
        {kItem, nullptr, "tx", "3.wav", nullptr, &then, kDone},
    });
    // clang-format on
    EXPECT_EQ(counts(kPlain), (std::vector<Counts>{{1, 0, 1}, {2, 1, 2}, {3, 2, 0}}));
}

TEST(Checklist, VersionsOfAnItemShareItsPressAndStepAndTheFirstGivesTheStepAfterIt) {
    // clang-format off
    constexpr auto kVersions = numbered({
        {kItem, &yes, "tx", "4.wav",   nullptr, nullptr},            // passenger: carries on
        {kOr,   &yes, "tx", "4f.wav",  nullptr, &then, kDone},       // freighter: done here
        {kOr,   &yes, "tx", "4x.wav",  nullptr, nullptr, 7},         // a version that jumps
        {kItem, &yes, "tx", "5.wav",   nullptr, nullptr},
        {kOr,   &yes, "tx", "5a.wav",  nullptr, nullptr},
    });
    // clang-format on
    EXPECT_EQ(counts(kVersions), (std::vector<Counts>{{1, 0, 1}, {1, 0, 0}, {1, 0, 7}, {2, 1, 2}, {2, 1, 2}}));
}

TEST(Checklist, AJumpMovesEveryLaterItemsStepAndAChecklistMayStartWhereAnotherStops) {
    // clang-format off
    constexpr auto kJump = numbered({
        {kItem, nullptr, "fcp", "8.wav",  nullptr, nullptr},
        {kItem, nullptr, "fcp", "9.wav",  nullptr, nullptr, 10},     // step 10, not 9
        {kItem, nullptr, "fcp", "10.wav", nullptr, nullptr},
        {kItem, nullptr, "fcp", "11.wav", nullptr, nullptr, kDone},
    }, Start{8, 7});
    // clang-format on
    EXPECT_EQ(counts(kJump), (std::vector<Counts>{{8, 7, 8}, {9, 8, 10}, {10, 10, 11}, {11, 11, 0}}));
}

TEST(Checklist, EveryLineKeepsWhatItPlaysAndDoes) {
    constexpr auto kOne = numbered({{kItem, &yes, "bs", "3a.wav", nullptr, &then, kDone}});
    EXPECT_EQ(kOne[0].when, &yes);
    EXPECT_STREQ(kOne[0].folder, "bs");
    EXPECT_STREQ(kOne[0].file, "3a.wav");
    EXPECT_EQ(kOne[0].pick, nullptr);
    EXPECT_EQ(kOne[0].then, &then);
}

}  // namespace
}  // namespace deckbar
