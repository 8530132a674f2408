// What the frame promises every module, shown on the probe gauge through the replacement host:
// the first-draw reset, zero state after a reload, independent modules, lit face and lamps,
// selectors, tick sequences, the sound binding with and without the library, unbound names,
// scaled clicks and keystrokes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "crew/platform_control.hpp"
#include "crew/sim.hpp"
#include "crew_test.hpp"
#include "frame/gauge.h"
#include "frame/platform.h"
#include "frame/shared_vars.hpp"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

constexpr int kLit = 1, kLogic = 3, kLamp = 4;  // element indexes in the probe's chain

// The probe in window 30000, its twin in window 40000.
const char *kProbePanel = R"([Window Titles]
Window00=Probe
Window01=Twin

[Window00]
ident=30000
size_mm=944,56
gauge00=probe!probe, 0,0

[Window01]
ident=40000
size_mm=100,50
gauge00=probe_twin!probe_twin, 0,0
)";

crew::Options probe_options(std::vector<std::string> modules = {"probe"}) {
    crew::Options o;
    o.gauges_dir = PROBE_DIR;
    o.panel_config = kProbePanel;
    o.modules = std::move(modules);
    return o;
}

using crew_test::keystrokes;
using crew_test::posted;

// Message and point of a posted mouse message, as the cases below state them.
struct Point {
    uint32_t message;
    int x, y;
    bool operator==(const Point &) const = default;
};

std::vector<Point> points_of(const std::vector<crew_test::Posted> &posts) {
    std::vector<Point> out;
    for (const crew_test::Posted &p : posts) {
        EXPECT_EQ(p.wparam, 1) << "wParam is 1 for every mouse message";
        out.push_back({p.message, p.x, p.y});
    }
    return out;
}

TEST(FirstDraw, ResetsStateOnceAtTheFirstDrawOfTheLoad) {
    crew::Sim sim(probe_options());
    sim.click("probe", "SELECT", crew::Sim::kRight);
    sim.tick(3);  // window closed: no draw, no reset; updates run on the state from load
    EXPECT_THAT(sim.shown("probe"), ElementsAre("T3 V2 U0"));

    sim.open_window(30000);
    sim.tick(1);  // this update still counts before the draw resets
    sim.tick(1);
    EXPECT_THAT(sim.shown("probe"), ElementsAre("T1 V1 U0"));

    sim.close_window(30000);
    sim.open_window(30000);
    sim.tick(2);  // closing and reopening never resets again
    EXPECT_THAT(sim.shown("probe"), ElementsAre("T3 V1 U0"));
}

TEST(Reload, StartsFromZeroStateAndResetsAgainAtItsFirstDraw) {
    auto options = probe_options();
    options.open = {30000};
    crew::Sim sim(options);
    const auto at_load = crew_test::problems(sim);  // the probe binds one name nobody registers
    sim.tick(4);
    sim.click("probe", "SELECT", crew::Sim::kRight);
    sim.click("probe", "UNBOUND", crew::Sim::kLeft);
    sim.tick(1);
    EXPECT_THAT(sim.shown("probe"), ElementsAre("T4 V2 U1"));

    const auto mark = sim.mark();
    sim.reload("probe");
    sim.tick(1);  // updated once from load state, then drawn: reset
    sim.tick(1);
    EXPECT_THAT(sim.shown("probe"), ElementsAre("T1 V1 U0"));
    // The reload notes what the first load noted and nothing more: a library still mapped after
    // its unload would be a further problem record.
    EXPECT_EQ(crew_test::problems(sim, mark), at_load);
}

TEST(TwoModules, BuiltFromOneSourceKeepTheirOwnState) {
    crew::Sim sim(probe_options({"probe", "probe_twin"}));
    sim.open_window(30000);  // only the probe is drawn, so only the probe resets
    sim.tick(3);
    sim.click("probe", "SELECT", crew::Sim::kLeft);
    sim.tick(1);
    EXPECT_THAT(sim.shown("probe"), ElementsAre("T3 V0 U0"));
    EXPECT_THAT(sim.shown("probe_twin"), ElementsAre("T4 V1 U0"));
}

TEST(LitFace, FollowsLightswitchAndLampsKeepTheirImageForOtherValues) {
    crew::Sim sim(probe_options());
    struct Case {
        int lightswitch, brief;
        bool lit_shown;
        int lamp_image;
        bool lamp_bright;
    };
    // clang-format off
    const Case cases[] = {
        {0, 0, false, 0, false},
        {1, 0, true,  1, true},
        {1, 1, true,  3, true},
        {0, 1, false, 2, false},
        {2, 0, false, 2, false},   // lightswitch 2: lit face hidden, lamp keeps its image
        {-1, 1, false, 2, false},
        {1, 7, true,  2, true},    // an unknown state keeps the image, but brightness follows night
        {0, 0, false, 0, false},
    };
    // clang-format on
    for (const Case &c : cases) {
        sim.set_var("lightswitch", c.lightswitch);
        sim.set_var("brief", c.brief);
        sim.tick(1);
        SCOPED_TRACE(testing::Message() << "lightswitch " << c.lightswitch << ", brief " << c.brief);
        const auto lit = sim.element("probe", kLit);
        EXPECT_EQ(!lit.hidden, c.lit_shown);
        EXPECT_EQ(lit.bright, c.lit_shown);
        EXPECT_EQ(lit.position_x, 0.0);
        EXPECT_EQ(lit.position_y, 0.0);
        const auto lamp = sim.element("probe", kLamp);
        EXPECT_EQ(lamp.image, c.lamp_image);
        EXPECT_EQ(lamp.bright, c.lamp_bright);
    }
}

TEST(LogicString, IsHiddenAndHoldsItsFirstSourceValueWithoutDecimals) {
    crew::Sim sim(probe_options());
    sim.tick(1);
    const auto logic = sim.element("probe", kLogic);
    EXPECT_EQ(logic.type, ELEMENT_TYPE_STRING);
    EXPECT_TRUE(logic.hidden);
    EXPECT_EQ(logic.text, "0");
    EXPECT_THAT(sim.shown("probe"), ElementsAre("T1 V1 U0")) << "only the display string is shown";
}

TEST(ValueSelector, StepsOnlyOnAnExactSingleClickAndStopsAtItsBounds) {
    crew::Sim sim(probe_options());  // window closed: no reset, setting starts at 1
    struct Case {
        uint32_t flags;
        int times;
        const char *after_ticks;  // the shown text after "T<updates>"
    };
    // clang-format off
    const Case cases[] = {
        {crew::Sim::kRight,                 1, " V2 U0"},
        {crew::Sim::kRight,                 5, " V3 U0"},   // maximum 3
        {crew::Sim::kRight | 0x00010000u,   1, " V3 U0"},
        {crew::Sim::kLeft | 0x00200000u,    1, " V3 U0"},   // the selector's own extra bit
        {MOUSE_SELECTOR,                    1, " V3 U0"},
        {crew::Sim::kLeft,                  1, " V2 U0"},
        {crew::Sim::kLeft,                  9, " V0 U0"},   // minimum 0
    };
    // clang-format on
    // The update count grows by one per case; the text shows it after "T".
    int updates = 0;
    for (const Case &c : cases) {
        for (int i = 0; i < c.times; ++i) sim.click("probe", "SELECT", c.flags);
        sim.tick(1);
        ++updates;
        std::ostringstream expected;  // (a string sum here trips a false overlap warning in release)
        expected << 'T' << updates << c.after_ticks;
        EXPECT_THAT(sim.shown("probe"), ElementsAre(expected.str())) << "flags 0x" << std::hex << c.flags;
    }
}

TEST(TickSequence, RowsFireStrictlyAfterTheirThresholdAndWaitForTheirConditionAndStage) {
    crew::Sim sim(probe_options());
    sim.click("probe", "START", crew::Sim::kLeft);
    EXPECT_THAT(sim.sounds_since(0), ElementsAre("sound\\jumpseat\\md11\\misc\\click.wav"));

    auto mark = sim.mark();
    sim.tick(2);  // counter 2: not past threshold 2
    EXPECT_THAT(sim.sounds_since(mark), IsEmpty());
    sim.tick(1);  // counter 3
    EXPECT_THAT(sim.sounds_since(mark), ElementsAre("sound\\jumpseat\\md11\\probe\\a.wav"));

    mark = sim.mark();
    sim.tick(5);  // counter 8: "b" waits for the ground, and the last stage waits for "b"
    EXPECT_THAT(sim.sounds_since(mark), IsEmpty());

    sim.set_token(60, 1.0);
    mark = sim.mark();
    sim.tick(1);  // both due now: "b" fires, and the last stage in the same tick
    EXPECT_THAT(sim.sounds_since(mark),
                ElementsAre("sound\\jumpseat\\md11\\probe\\b.wav", "sound\\jumpseat\\md11\\probe\\c.wav"));

    mark = sim.mark();
    sim.tick(10);  // ended: nothing more until the next start
    EXPECT_THAT(sim.sounds_since(mark), IsEmpty());
    sim.click("probe", "START", crew::Sim::kLeft);
    sim.tick(3);
    EXPECT_THAT(sim.sounds_since(mark),
                ElementsAre("sound\\jumpseat\\md11\\misc\\click.wav", "sound\\jumpseat\\md11\\probe\\a.wav"));
}

TEST(TickSequence, ARowThatNeverHoldsDoesNotHoldUpTheRowsAfterIt) {
    crew::Sim sim(probe_options());
    for (int run = 0; run < 2; ++run) {
        const auto mark = sim.mark();
        sim.click("probe", "START_SKIPPING", crew::Sim::kLeft);
        sim.tick(1);  // counter 1: not past 1
        EXPECT_THAT(sim.sounds_since(mark), IsEmpty());
        sim.tick(1);
        EXPECT_THAT(sim.sounds_since(mark), ElementsAre("sound\\jumpseat\\md11\\probe\\d.wav"));
        sim.tick(5);  // the last stage ends it on the next tick; nothing after
        EXPECT_THAT(sim.sounds_since(mark),
                    ElementsAre("sound\\jumpseat\\md11\\probe\\d.wav", "sound\\jumpseat\\md11\\probe\\e.wav"))
            << "run " << run;
    }
}

TEST(SoundBinding, GroupsPlayTheirFilesInTheOrderAdded) {
    crew::Sim sim(probe_options());
    sim.click("probe", "GROUP", crew::Sim::kLeft);
    const auto plays = sim.records(crew::Kind::GroupPlay);
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].group, "probe");
    EXPECT_THAT(plays[0].files,
                ElementsAre("sound\\jumpseat\\md11\\numca\\1.wav", "sound\\jumpseat\\md11\\numfo\\2.wav"));
    EXPECT_EQ(plays[0].module, "probe");
}

TEST(SoundBinding, WithoutTheLibraryEveryCallDoesNothingAndSequencesStillRun) {
    auto options = probe_options();
    options.gauges_dir = PROBE_NOSOUND_DIR;
    crew::Sim sim(options);
    sim.click("probe", "START", crew::Sim::kLeft);
    sim.click("probe", "GROUP", crew::Sim::kLeft);
    sim.set_token(60, 1.0);
    sim.tick(10);
    sim.click("probe", "START", crew::Sim::kLeft);
    sim.tick(1);
    EXPECT_THAT(sim.sounds_since(0), IsEmpty());
    EXPECT_THAT(sim.records(crew::Kind::GroupAdd), IsEmpty());
    EXPECT_THAT(sim.shown("probe"), ElementsAre("T11 V1 U0"));
}

// Without the library a module tries to load it only after pauses that double from 90 updates up
// to 2,880, never at every update; once the library is there, the next try finds it and the crew
// is heard.
TEST(SoundBinding, WithoutTheLibraryLoadsAreTriedAfterGrowingPausesAndTheCrewIsHeardOnceItAppears) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("crew-nosound-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::copy_file(fs::path(PROBE_DIR) / "probe.so", dir / "probe.so", fs::copy_options::overwrite_existing);
    {
        auto options = probe_options();
        options.gauges_dir = dir;
        crew::Sim sim(options);
        const auto attempts = [] { return crew::platform::load_attempts("GaugeSound"); };
        ASSERT_EQ(attempts(), 1) << "the initialisation's load";

        // The updates without a load between two loads (the initialisation's first).
        std::vector<int> pauses;
        int quiet = 0;
        while (pauses.size() < 8) {
            const auto before = attempts();
            sim.tick(1);
            ASSERT_LE(attempts() - before, 1);
            if (attempts() == before) {
                ++quiet;
            } else {
                pauses.push_back(quiet);
                quiet = 0;
            }
        }
        EXPECT_THAT(pauses, ElementsAre(90, 180, 360, 720, 1440, 2880, 2880, 2880));
        sim.click("probe", "START", crew::Sim::kLeft);
        EXPECT_THAT(sim.sounds_since(0), IsEmpty());

        // The library appears: the load at the end of the running pause finds it, and stays.
        fs::copy_file(fs::path(PROBE_DIR) / "GaugeSound.so", dir / "GaugeSound.so",
                      fs::copy_options::overwrite_existing);
        const auto before = attempts();
        int waited = 0;
        while (attempts() == before && waited <= 2881) {
            sim.tick(1);
            ++waited;
        }
        EXPECT_LE(waited, 2881) << "at most the longest pause, then the update that loads";
        EXPECT_TRUE(crew::platform::library_loaded("GaugeSound"));
        const auto mark = sim.mark();
        sim.click("probe", "START", crew::Sim::kLeft);
        EXPECT_THAT(sim.sounds_since(mark), ElementsAre("sound\\jumpseat\\md11\\misc\\click.wav"));
        sim.tick(200);
        EXPECT_EQ(attempts(), before + 1) << "a library that stays loaded is only bound again";
    }
    fs::remove_all(dir);
}

TEST(SoundBinding, AnOperationTheLibraryLacksDoesNothingWhileTheOthersWork) {
    auto options = probe_options();
    options.gauges_dir = PROBE_PARTIALSOUND_DIR;  // its GaugeSound exports GaugePlaySound only
    {
        crew::Sim sim(options);
        sim.click("probe", "START", crew::Sim::kLeft);
        sim.click("probe", "GROUP", crew::Sim::kLeft);
        sim.set_token(60, 1.0);
        sim.tick(6);
        EXPECT_THAT(sim.sounds_since(0),
                    ElementsAre("sound\\jumpseat\\md11\\misc\\click.wav", "sound\\jumpseat\\md11\\probe\\a.wav",
                                "sound\\jumpseat\\md11\\probe\\b.wav", "sound\\jumpseat\\md11\\probe\\c.wav"));
        EXPECT_THAT(sim.shown("probe"), ElementsAre("T6 V1 U0"));
        sim.shutdown();  // its kill finds no TerminateSounds and still releases the library
        EXPECT_THAT(sim.records(crew::Kind::SoundTerminate), IsEmpty());
    }
    EXPECT_FALSE(crew::platform::library_loaded("GaugeSound"));
}

TEST(SoundBinding, KillTerminatesSoundsOfItsModule) {
    std::size_t terminations = 0;
    std::string module;
    {
        crew::Sim sim(probe_options());
        sim.tick(1);
        sim.reload("probe");
        for (const auto &r : sim.records(crew::Kind::SoundTerminate)) {
            ++terminations;
            module = r.module;
        }
    }
    EXPECT_EQ(terminations, 1u);
    EXPECT_EQ(module, "probe");
}

TEST(SoundBinding, ALibraryUnloadedUnderTheModuleIsLoadedAndBoundAgainAtItsNextUpdate) {
    {
        crew::Sim sim(probe_options());
        ASSERT_TRUE(crew::platform::library_loaded("GaugeSound"));
        // Another holder's release takes the library's last reference, as another module's kill can.
        ASSERT_EQ(plat_free_library(plat_get_module_handle("GaugeSound")), 1);
        ASSERT_FALSE(crew::platform::library_loaded("GaugeSound"));

        sim.tick(1);  // the update takes the handle afresh: none, so it loads the library again
        EXPECT_TRUE(crew::platform::library_loaded("GaugeSound"));
        const auto mark = sim.mark();
        sim.click("probe", "GROUP", crew::Sim::kLeft);
        const auto plays = sim.records(crew::Kind::GroupPlay, mark);
        ASSERT_EQ(plays.size(), 1u);
        EXPECT_THAT(plays[0].files,
                    ElementsAre("sound\\jumpseat\\md11\\numca\\1.wav", "sound\\jumpseat\\md11\\numfo\\2.wav"));
    }
    // The reference that update took is the one the kill released.
    EXPECT_FALSE(crew::platform::library_loaded("GaugeSound"));
}

// A copy of a bound variable would write through the same binding while `a = b` copies the value:
// only the value form exists.
static_assert(!std::is_copy_constructible_v<frame::SharedVar>);
static_assert(std::is_copy_assignable_v<frame::SharedVar>);

TEST(SharedVariables, AnUnboundNameFallsBackToAPrivateIntegerAndIsReported) {
    crew::Sim sim(probe_options());
    const auto problems = sim.records(crew::Kind::Problem);
    ASSERT_FALSE(problems.empty());
    EXPECT_TRUE(std::any_of(problems.begin(), problems.end(),
                            [](const crew::Record &r) { return r.text.find("probe_private") != std::string::npos; }));
    EXPECT_FALSE(sim.var("probe_private").has_value());
    sim.click("probe", "UNBOUND", crew::Sim::kLeft);
    sim.click("probe", "UNBOUND", crew::Sim::kLeft);
    sim.tick(1);
    EXPECT_THAT(sim.shown("probe"), ElementsAre("T1 V1 U2"));
}

TEST(CloseBox, ClosesThePopUpWindowAndChangesNothingElse) {
    crew::Sim sim(probe_options());
    sim.click("probe", "CLOSE", crew::Sim::kRight);
    sim.click("probe", "CLOSE", crew::Sim::kLeft);
    sim.click("probe", "CLOSE", crew::Sim::kLeft | 0x00010000u);  // not a plain click: ignored
    sim.click("probe", "CLOSE", MOUSE_TWO_WAY);
    const auto events = crew_test::key_events(sim);
    ASSERT_EQ(events.size(), 2u);
    for (const auto &e : events) {
        EXPECT_EQ(e.id, 66508);
        EXPECT_EQ(e.value, 32000);
    }
    sim.tick(1);
    EXPECT_THAT(sim.shown("probe"), ElementsAre("T1 V1 U0"));
}

struct ScaledClickCase {
    const char *name;
    bool docked;
    int width, height;
    crew::Screen screen;
    Point down;     // the expected point, with up at the same point
    int tolerance;  // rounding may fall one pixel short
};

class ScaledClick : public testing::TestWithParam<ScaledClickCase> {};

TEST_P(ScaledClick, PostsButtonDownAndUpAtTheDesignPointScaledToTheOuterSize) {
    const auto &c = GetParam();
    auto options = probe_options();
    options.screen = c.screen;
    options.addon_windows["Electrical Panel"] = crew::AddonWindow{c.docked, c.width, c.height};
    crew::Sim sim(options);
    sim.click("probe", "OPEN_ELECTRICAL", crew::Sim::kLeft);
    const auto mark = sim.mark();
    sim.click("probe", "CLICK_ELECTRICAL", crew::Sim::kLeft);
    const auto points = points_of(posted(sim, mark));
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].message, 0x201u);
    EXPECT_EQ(points[1].message, 0x202u);
    for (const Point &p : points) {
        EXPECT_LE(p.x, c.down.x);
        EXPECT_GE(p.x, c.down.x - c.tolerance);
        EXPECT_LE(p.y, c.down.y);
        EXPECT_GE(p.y, c.down.y - c.tolerance);
    }
    for (const auto &p : posted(sim, mark)) EXPECT_EQ(p.window, "Electrical Panel");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Windows, ScaledClick, testing::Values(
    ScaledClickCase{"DockedAtDesignSize",   true,  703,  250, {}, {0x201, 46, 159},  0},
    ScaledClickCase{"FloatingAtDesignSize", false, 0,    0,   {}, {0x201, 46, 159},  0},
    ScaledClickCase{"FloatingDoubled",      false, 1406, 500, {}, {0x201, 92, 318},  0},
    ScaledClickCase{"DockedShrunk",         true,  351,  125, {}, {0x201, 22, 79},   0},
    ScaledClickCase{"OddScreenMetrics",     true,  703,  250, {527, 296, 1920, 1080}, {0x201, 46, 159}, 1}),
    [](const auto &param_info) { return std::string(param_info.param.name); });
// clang-format on

TEST(ScaledClick, EveryClickFindsAndMeasuresTheWindowAfreshDockedBeforeFloating) {
    crew::Sim sim(probe_options());
    sim.click("probe", "OPEN_ELECTRICAL", crew::Sim::kLeft);  // floating, at its design size
    PlatWindow floating = plat_find_window_ex(plat_find_window("FS98FLOAT", "Electrical Panel"), nullptr, "FS98CHILD",
                                              "Electrical Panel");
    ASSERT_NE(floating, nullptr);
    auto click_point = [&] {
        const auto mark = sim.mark();
        sim.click("probe", "CLICK_ELECTRICAL", crew::Sim::kLeft);
        const auto points = points_of(posted(sim, mark));
        EXPECT_EQ(points.size(), 2u);
        return points.empty() ? Point{} : points[0];
    };
    EXPECT_EQ(click_point(), (Point{0x201, 46, 159}));

    crew::platform::set_window_rect(floating, PlatRect{100, 100, 100 + 1406, 100 + 500});  // the user resizes it
    EXPECT_EQ(click_point(), (Point{0x201, 92, 318}));

    // A docked panel of that title wins over the floating one while it exists.
    PlatWindow docked = crew::platform::create_window("FS98CHILD", "Electrical Panel",
                                                      plat_find_window("FS98MAIN", nullptr), PlatRect{0, 0, 351, 125});
    EXPECT_EQ(click_point(), (Point{0x201, 22, 79}));

    crew::platform::destroy_window(docked);
    EXPECT_EQ(click_point(), (Point{0x201, 92, 318}));
}

TEST(ScaledClick, RightButtonUpIsPostedWithWParamOne) {
    auto options = probe_options();
    crew::Sim sim(options);
    sim.click("probe", "OPEN_ELECTRICAL", crew::Sim::kLeft);
    const auto mark = sim.mark();
    sim.click("probe", "RIGHT_CLICK_ELECTRICAL", crew::Sim::kLeft);
    EXPECT_THAT(points_of(posted(sim, mark)), ElementsAre(Point{0x204, 703, 250}, Point{0x205, 703, 250}));
}

TEST(ScaledClick, APanelThatIsNotOpenGetsNothingAndTheSkipIsRecorded) {
    crew::Sim sim(probe_options());
    sim.click("probe", "CLICK_ELECTRICAL", crew::Sim::kLeft);
    EXPECT_THAT(points_of(posted(sim, 0)), IsEmpty());
    const auto skipped = sim.records(crew::Kind::MouseSkipped);
    ASSERT_EQ(skipped.size(), 2u);
    EXPECT_EQ(skipped[0].text, "Electrical Panel");
    EXPECT_EQ(skipped[0].id, 0x201);
    EXPECT_EQ(skipped[1].id, 0x202);
}

TEST(Keystroke, PressesModifiersFirstAndReleasesThemInReverseOrder) {
    crew::Sim sim(probe_options());
    sim.click("probe", "KEYS", crew::Sim::kLeft);
    const auto keys = crew_test::key_transitions(sim);  // (down, virtual key)
    EXPECT_THAT(
        keys, ElementsAre(std::pair{true, 0x10}, std::pair{true, 0x11}, std::pair{true, 0x38}, std::pair{false, 0x38},
                          std::pair{false, 0x11}, std::pair{false, 0x10}, std::pair{true, 0x10}, std::pair{true, 0x30},
                          std::pair{false, 0x30}, std::pair{false, 0x10}));
    EXPECT_THAT(keystrokes(sim, 0), ElementsAre("Shift+Ctrl+8", "Shift+0"));
}

}  // namespace
