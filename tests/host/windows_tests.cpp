// Panel windows: the system's windows opened and closed by key events, the aircraft add-on's
// windows (floating, docked, resized), and what the add-on substitute receives from the modules.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "crew/platform_control.hpp"
#include "frame/platform.h"
#include "host_test_support.hpp"

using namespace host_test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace platform = crew::platform;

namespace {

// Two fixture modules are loaded so that the sender and the gauge drawn can be told apart: fx_a
// sends the open event, and fx_b's trace shows that the window's gauges were drawn.
TEST(SystemWindows, OpenAndCloseByKeyEventsFromAModule) {
    crew::Sim sim(fixtures({"fx_a", "fx_b"}));
    EXPECT_FALSE(sim.window_open(32000));
    auto mark = sim.mark();
    command(sim, "fx_a", kOpenWindow, 32000);
    EXPECT_TRUE(sim.window_open(32000));
    auto opened = of_kind(sim, crew::Kind::WindowOpen, mark);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].module, "fx_a");
    EXPECT_EQ(opened[0].id, 32000);
    // An event that opens a system window leaves a WindowOpen record in place of a KeyEvent. An id
    // the panel does not define leaves the KeyEvent instead, as the next test shows.
    EXPECT_THAT(of_kind(sim, crew::Kind::KeyEvent, mark), IsEmpty());
    EXPECT_EQ(sim.var("fx_b_trace"), 10) << "fx_b drawn in the same update, after all updates";

    // A new mark keeps the opening out of the counts. The close comes from fx_b, not from the
    // module that opened the window, so a window may be closed by another module and the record
    // names the sender.
    mark = sim.mark();
    command(sim, "fx_b", kCloseWindow, 32000);
    EXPECT_FALSE(sim.window_open(32000));
    ASSERT_EQ(of_kind(sim, crew::Kind::WindowClose, mark).size(), 1u);
    EXPECT_EQ(of_kind(sim, crew::Kind::WindowClose, mark)[0].module, "fx_b");
}

// The event number lands in the record's id and the window number in its value, here 66507 and
// 39000. An unknown window is harmless in a key event, but the direct call open_window throws for
// it, so a mistyped id in a test is not passed over.
TEST(SystemWindows, AnEventForAWindowThePanelDoesNotDefineIsOnlyRecorded) {
    crew::Sim sim(fixtures({"fx_a"}));
    const auto mark = sim.mark();
    command(sim, "fx_a", kOpenWindow, 39000);
    EXPECT_FALSE(sim.window_open(39000));
    const auto events = of_kind(sim, crew::Kind::KeyEvent, mark);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].id, 66507);
    EXPECT_EQ(events[0].value, 39000);
    EXPECT_THROW(sim.open_window(39000), std::invalid_argument);
}

TEST(SystemWindows, TheUserOpensAndClosesThemAndTheMainWindowStaysOpen) {
    auto options = fixtures({"fx_early"});
    crew::Sim sim(options);
    sim.open_window(30000);
    EXPECT_TRUE(sim.window_open(30000));
    const auto opened = of_kind(sim, crew::Kind::WindowOpen);
    ASSERT_EQ(opened.size(), 1u);
    // No module was running when the test itself opened the window, so the record's module is
    // empty. A module's own event would put its name here.
    EXPECT_EQ(opened[0].module, "");
    sim.close_window(30000);
    EXPECT_FALSE(sim.window_open(30000));
    sim.tick(1);
    EXPECT_EQ(sim.var("fx_early_trace"), 10) << "the main window's gauges are drawn";
}

// One placement of an add-on window. With config empty, no entry is made in addon_windows and the
// defaults apply. The other fields are the expected result: whether the panel is docked, and the
// size of the panel window itself.
struct AddonCase {
    const char *what;
    std::optional<crew::AddonWindow> config;
    bool docked;
    int width, height;
};

class AddonWindows : public testing::TestWithParam<AddonCase> {};

// Follows one window from opening through a scaled click to closing. The steps share one host and
// depend on their order: the last posts prove something because the same command reached the
// window earlier.
TEST_P(AddonWindows, OpenAtTheirConfiguredPlaceAndSizeAndCloseForGood) {
    const AddonCase &c = GetParam();
    auto options = fixtures({"fx_a"});
    if (c.config) options.addon_windows["Electrical Panel"] = *c.config;
    crew::Sim sim(options);
    command(sim, "fx_a", kOpenWindow, 1003);
    EXPECT_TRUE(sim.window_open(1003));

    // A docked panel is a direct child of the main window. A floating one is an FS98CHILD inside
    // an FS98FLOAT frame, and both carry the same title. The size is therefore read from the inner
    // window, since the frame is a different window.
    PlatWindow main = plat_find_window("FS98MAIN", nullptr);
    PlatWindow docked = plat_find_window_ex(main, nullptr, nullptr, "Electrical Panel");
    PlatWindow floating = plat_find_window("FS98FLOAT", "Electrical Panel");
    PlatWindow panel = c.docked ? docked : plat_find_window_ex(floating, nullptr, "FS98CHILD", "Electrical Panel");
    EXPECT_EQ(docked != nullptr, c.docked);
    EXPECT_EQ(floating != nullptr, !c.docked);
    ASSERT_NE(panel, nullptr);
    PlatRect r{};
    ASSERT_EQ(plat_get_window_rect(panel, &r), 1);
    EXPECT_EQ(r.right - r.left, c.width);
    EXPECT_EQ(r.bottom - r.top, c.height);

    // A click at design point (46,159) arrives scaled to the window's size.
    auto mark = sim.mark();
    // One kPost command makes fx_a post two messages, 0x201 and then 0x202, so two records are
    // expected after the mark.
    command(sim, "fx_a", kPost);
    auto mouse = of_kind(sim, crew::Kind::Mouse, mark);
    ASSERT_EQ(mouse.size(), 2u);
    EXPECT_EQ(mouse[0].text, "Electrical Panel");
    EXPECT_EQ(mouse[0].id, 0x201);
    EXPECT_EQ(mouse[1].id, 0x202);
    EXPECT_EQ(mouse[0].value, 1);
    // At 351 by 125 the integer arithmetic gives 46 * 351 / 703 = 22 and 159 * 125 / 250 = 79,
    // where the exact values are 22.97 and 79.5. The tolerance of 1 accepts either way of
    // rounding. At 1406 by 500 the point is exactly (92,318).
    EXPECT_NEAR(mouse[0].x, 46 * c.width / 703, 1);
    EXPECT_NEAR(mouse[0].y, 159 * c.height / 250, 1);

    command(sim, "fx_a", kCloseWindow, 1003);
    EXPECT_FALSE(sim.window_open(1003));
    EXPECT_EQ(plat_find_window("FS98FLOAT", "Electrical Panel"), nullptr);
    EXPECT_EQ(plat_find_window_ex(main, nullptr, nullptr, "Electrical Panel"), nullptr);
    // Messages posted after the close are not lost from the trace. They become MouseSkipped
    // records that still name the panel and the posting module, so a module that keeps posting to
    // a closed window can be noticed.
    mark = sim.mark();
    command(sim, "fx_a", kPost);
    EXPECT_THAT(of_kind(sim, crew::Kind::Mouse, mark), IsEmpty());
    const auto skipped = of_kind(sim, crew::Kind::MouseSkipped, mark);
    ASSERT_EQ(skipped.size(), 2u);
    EXPECT_EQ(skipped[0].text, "Electrical Panel");
    EXPECT_EQ(skipped[0].module, "fx_a");
}

// A configured size of 0 by 0 stands for the design size of 703 by 250, as the second row shows.
// The third row doubles both sides and the last roughly halves them, so scaling is checked in both
// directions.
INSTANTIATE_TEST_SUITE_P(
    Windows, AddonWindows,
    testing::Values(AddonCase{"floating at design size", std::nullopt, false, 703, 250},
                    AddonCase{"docked at design size", crew::AddonWindow{true, 0, 0}, true, 703, 250},
                    AddonCase{"floating and resized", crew::AddonWindow{false, 1406, 500}, false, 1406, 500},
                    AddonCase{"docked and shrunk", crew::AddonWindow{true, 351, 125}, true, 351, 125}),
    [](const testing::TestParamInfo<AddonCase> &param) {
        // GoogleTest accepts just letters, digits and underscores in these names, so "docked and
        // shrunk" becomes "docked_and_shrunk". Two descriptions that differ in punctuation alone
        // would end up with the same name. The cast is needed because std::isalnum is undefined
        // for negative char values.
        std::string name = param.param.what;
        for (char &ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// No command opens this view: it must be found as soon as the host is constructed. Without an
// entry in addon_windows it measures 1600 by 1200.
TEST(AddonWindows, TheMainViewIsDockedFromTheStartAtItsConfiguredSize) {
    struct Case {
        std::optional<crew::AddonWindow> config;
        int width, height;
    };
    for (const Case &c : {Case{std::nullopt, 1600, 1200}, Case{crew::AddonWindow{true, 1920, 1440}, 1920, 1440}}) {
        auto options = fixtures({"fx_a"});
        if (c.config) options.addon_windows["MAIN VIEW CAPTAIN SIDE"] = *c.config;
        crew::Sim sim(options);
        PlatWindow view =
            plat_find_window_ex(plat_find_window("FS98MAIN", nullptr), nullptr, nullptr, "MAIN VIEW CAPTAIN SIDE");
        ASSERT_NE(view, nullptr);
        PlatRect r{};
        plat_get_window_rect(view, &r);
        EXPECT_EQ(r.right - r.left, c.width);
        EXPECT_EQ(r.bottom - r.top, c.height);
    }
}

// Both directions are covered: 66507 opens and 66508 closes, with the window number as the value.
// The whole trace is searched, without a mark, so this also requires that starting the host
// records no key events.
TEST(AddonWindows, RecordTheirEventsAsKeyEvents) {
    crew::Sim sim(fixtures({"fx_a"}));
    command(sim, "fx_a", kOpenWindow, 2004);
    command(sim, "fx_a", kCloseWindow, 2004);
    const auto events = of_kind(sim, crew::Kind::KeyEvent);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].id, 66507);
    EXPECT_EQ(events[0].value, 2004);
    EXPECT_EQ(events[1].id, 66508);
    EXPECT_THAT(of_kind(sim, crew::Kind::WindowOpen), IsEmpty());
}

TEST(AddonSubstitute, DecodesThePointOfEveryPostedMouseMessage) {
    crew::Sim sim(fixtures({"fx_a"}));
    PlatWindow view =
        plat_find_window_ex(plat_find_window("FS98MAIN", nullptr), nullptr, nullptr, "MAIN VIEW CAPTAIN SIDE");
    struct Case {
        // The low 16 bits hold x and the high 16 bits hold y. For example (159 << 16) | 46 is
        // 10420270, which decodes to (46,159). A high word of 0xFFFF reads as -1, and 0x7FFF is
        // the largest positive y. The unsigned literal avoids overflowing int in the shift-sized
        // constant.
        intptr_t lparam;
        int x, y;
    };
    // clang-format off
    const Case cases[] = {
        {(159 << 16) | 46,          46,    159},
        {static_cast<intptr_t>(0xFFFF0000u) | 0xFFFF, 65535, -1},  // y is signed, x is not
        {(0x7FFF << 16) | 0,        0,     32767},
    };
    // clang-format on
    for (const Case &c : cases) {
        const auto mark = sim.mark();
        ASSERT_EQ(plat_post_message(view, 0x205, 1, c.lparam), 1);
        const auto mouse = of_kind(sim, crew::Kind::Mouse, mark);
        ASSERT_EQ(mouse.size(), 1u);
        EXPECT_EQ(mouse[0].text, "MAIN VIEW CAPTAIN SIDE");
        EXPECT_EQ(mouse[0].id, 0x205);
        EXPECT_EQ(mouse[0].x, c.x);
        EXPECT_EQ(mouse[0].y, c.y);
        EXPECT_EQ(mouse[0].module, "") << "no module's callback was running";
    }
}

// The first keystroke needs both modifiers down before key 56, and its text lists them as Shift
// then Ctrl. Pressing a modifier produces key records but no keystroke, so fourteen key records
// yield four keystrokes.
TEST(AddonSubstitute, RecordsKeysAndTheKeystrokesTheyMakeWithTheModifiersHeld) {
    crew::Sim sim(fixtures({"fx_a"}));
    const auto mark = sim.mark();
    command(sim, "fx_a", kKeystroke);
    std::vector<std::string> keystrokes;
    for (const auto &r : of_kind(sim, crew::Kind::Keystroke, mark)) {
        EXPECT_EQ(r.module, "fx_a");
        keystrokes.push_back(r.text);
    }
    EXPECT_THAT(keystrokes, ElementsAre("Shift+Ctrl+8", "Shift+0", "8", "Up"));
    std::vector<std::string> keys;
    for (const auto &r : sim.trace())
        if (r.kind == crew::Kind::KeyDown || r.kind == crew::Kind::KeyUp)
            keys.push_back((r.kind == crew::Kind::KeyDown ? "down " : "up ") + std::to_string(r.id));
    EXPECT_THAT(keys, ElementsAre("down 16", "down 17", "down 56", "up 56", "up 17", "up 16",  //
                                  "down 16", "down 48", "up 48", "up 16",                      //
                                  "down 56", "up 56", "down 38", "up 38"));
}

TEST(AddonSubstitute, NamesEveryKeystrokeByItsKeyAndTheModifiersDown) {
    struct Case {
        std::vector<std::pair<uint8_t, bool>> events;  // key, down
        std::vector<std::string> keystrokes;
    };
    // clang-format off
    const Case cases[] = {
        {{{0x12, true}, {'K', true}, {'K', false}, {0x12, false}}, {"Alt+K"}},
        {{{0xA0, true}, {0x28, true}, {0x28, false}, {0xA0, false}}, {"Shift+Down"}},  // left Shift
        {{{0x70, true}, {0x70, false}}, {"VK_0x70"}},
        {{{0x11, true}, {0x10, true}, {0x11, false}, {'9', true}}, {"Shift+9"}},   // Ctrl already up
        {{{0x10, true}, {0x10, false}}, {}},                                      // modifiers alone type nothing
    };
    // clang-format on
    for (const Case &c : cases) {
        // Each case gets its own host because some leave keys down: the fourth ends with Shift and
        // 9 still held, which would otherwise colour the next case. That case also shows that a
        // keystroke is made when the key goes down, since 9 is never released.
        crew::Sim sim(fixtures({"fx_a"}));
        for (const auto &[key, down] : c.events) plat_keybd_event(key, 0, down ? PLAT_KEY_DOWN : PLAT_KEY_UP, 0);
        std::vector<std::string> seen;
        for (const auto &r : of_kind(sim, crew::Kind::Keystroke)) seen.push_back(r.text);
        EXPECT_EQ(seen, c.keystrokes);
    }
}

// An empty current_directory leaves the host's own default in place, so the folder is compared
// just when the case names one. With no settings given, the lookup falls back to its default text,
// "absent".
TEST(AddonSubstitute, FindsItsSettingsFileInTheSimulatorFolder) {
    struct Case {
        std::string current_directory;
        std::optional<std::string> settings;
        const char *value;
    };
    const Case cases[] = {
        {"", std::string("[DISPLAY]\nWeightInKGs=1\n"), "1"},
        {"D:\\Games\\Sim", std::string("[DISPLAY]\nWeightInKGs=0\n"), "0"},
        {"", std::nullopt, "absent"},
    };
    for (const Case &c : cases) {
        auto options = fixtures({"fx_a"});
        options.current_directory = c.current_directory;
        options.addon_settings = c.settings;
        crew::Sim sim(options);
        char dir[260];
        const uint32_t n = plat_get_current_directory(sizeof dir, dir);
        // Zero would mean the call failed, and a result at or above the buffer size would mean the
        // path did not fit. Either would make the settings path built below meaningless.
        ASSERT_GT(n, 0u);
        ASSERT_LT(n, sizeof dir);
        if (!c.current_directory.empty()) {
            EXPECT_STREQ(dir, c.current_directory.c_str());
        }
        const std::string path = std::string(dir) + "\\PMDG\\MD11gauges.ini";
        char value[16];
        plat_get_private_profile_string("DISPLAY", "WeightInKGs", "absent", value, sizeof value, path.c_str());
        EXPECT_STREQ(value, c.value) << c.current_directory;
    }
}

}  // namespace
