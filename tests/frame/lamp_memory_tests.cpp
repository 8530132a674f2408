// Each lamp keeps the image it shows while its value is unknown, whatever the other lamps show and
// in whatever order they update.
#include <gtest/gtest.h>

#include <vector>

#include "frame/elements.hpp"

// The frame is linked here without a module around it: no host has filled the import table.
GAUGE_IMPORT_TABLE ImportTable{};

namespace {

constexpr int kUnknown = 7;  // neither 0 nor 1

struct TestLamp {
    ELEMENT_ICON icon{};
    frame::Lamp shown;
    int show(int on) { return static_cast<int>(frame::lamp(&icon, shown, on)); }
    bool bright() const { return (icon.header.image_flags & IMAGE_USE_BRIGHT) != 0; }
};
int day_image(int lamp) { return 2 * (lamp % 2); }  // lamp i starts on when i is odd

TEST(LampMemory, EachLampKeepsItsOwnImageInAnyUpdateOrder) {
    frame::lightswitch = 0;
    TestLamp lamps[5];
    for (int i = 0; i < 5; ++i) EXPECT_EQ(lamps[i].show(i % 2), day_image(i));

    // clang-format off
    struct Round { std::vector<int> order; int on; int night; };
    const Round rounds[] = {
        {{0, 1, 2, 3, 4}, kUnknown, 0},  // the usual order
        {{4, 3, 2, 1, 0}, kUnknown, 0},  // reversed
        {{1, 3},          kUnknown, 0},  // some lamps not updated
        {{2, 0, 4, 1, 3}, kUnknown, 0},  // shuffled
        {{3, 0, 1},       kUnknown, 1},  // night with an unknown value: still the kept image
        {{0, 1},          -1,       0},  // below the known values too
    };
    // clang-format on
    for (const Round &r : rounds) {
        frame::lightswitch = r.night;
        for (const int i : r.order) EXPECT_EQ(lamps[i].show(r.on), day_image(i)) << "lamp " << i;
    }

    // Lamp 2 turns on at night, lamp 3 off; the others keep theirs, also with the night unknown.
    frame::lightswitch = 1;
    EXPECT_EQ(lamps[2].show(1), 3);
    EXPECT_EQ(lamps[3].show(0), 1);
    frame::lightswitch = kUnknown;
    const int kept[] = {0, 2, 3, 1, 0};
    for (const int i : {4, 3, 2, 1, 0}) EXPECT_EQ(lamps[i].show(1), kept[i]) << "lamp " << i;
}

TEST(LampMemory, IsBrightExactlyAtNight) {
    TestLamp lamp;
    for (const int night : {1, 0, kUnknown, 1, -1}) {
        frame::lightswitch = night;
        lamp.show(1);
        EXPECT_EQ(lamp.bright(), night == 1) << "lightswitch " << night;
    }
}

}  // namespace
