// Each lamp keeps the image it shows while its value is unknown; the frame remembers it by the
// icon's address, whatever order the lamps update in and however many panels share the table.
#include <gtest/gtest.h>

#include <vector>

#include "frame/elements.hpp"

// The frame is linked here without a module around it: no host has filled the import table.
GAUGE_IMPORT_TABLE ImportTable{};

namespace {

constexpr int kUnknown = 7;  // neither 0 nor 1

int shown(ELEMENT_ICON &icon, int on) { return static_cast<int>(frame::lamp(&icon, on)); }
int day_image(int lamp) { return 2 * (lamp % 2); }  // lamp i starts on when i is odd

TEST(LampMemory, EachLampKeepsItsOwnImageInAnyUpdateOrderAndAFullTableStillFollowsTheRule) {
    frame::lightswitch = 0;
    ELEMENT_ICON lamps[5]{};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(shown(lamps[i], i % 2), day_image(i));

    // clang-format off
    struct Round { std::vector<int> order; int on; int night; };
    const Round rounds[] = {
        {{0, 1, 2, 3, 4}, kUnknown, 0},  // the usual order
        {{4, 3, 2, 1, 0}, kUnknown, 0},  // reversed
        {{1, 3},          kUnknown, 0},  // some lamps not updated
        {{2, 0, 4, 1, 3}, kUnknown, 0},  // shuffled
        {{3, 0, 1},       kUnknown, 1},  // night with an unknown value: still the kept image
    };
    // clang-format on
    for (const Round &r : rounds) {
        frame::lightswitch = r.night;
        for (const int i : r.order) EXPECT_EQ(shown(lamps[i], r.on), day_image(i)) << "lamp " << i;
    }

    // Lamp 2 turns on at night, lamp 3 off; the others keep theirs.
    frame::lightswitch = 1;
    EXPECT_EQ(shown(lamps[2], 1), 3);
    EXPECT_EQ(shown(lamps[3], 0), 1);
    frame::lightswitch = kUnknown;
    const int kept[] = {0, 2, 3, 1, 0};
    for (const int i : {4, 3, 2, 1, 0}) EXPECT_EQ(shown(lamps[i], 1), kept[i]) << "lamp " << i;

    // More lamps than the table holds: the first ones still keep theirs; a lamp without a slot
    // shows its rule's image for known values and image 0 otherwise.
    std::vector<ELEMENT_ICON> many(80);
    frame::lightswitch = 1;
    for (ELEMENT_ICON &icon : many) EXPECT_EQ(shown(icon, 1), 3);
    frame::lightswitch = 0;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(shown(lamps[i], kUnknown), kept[i]) << "lamp " << i;
    EXPECT_EQ(shown(many.front(), kUnknown), 3);
    EXPECT_EQ(shown(many.back(), kUnknown), 0);
    EXPECT_EQ(shown(many.back(), 1), 2);
}

}  // namespace
