// fopanel, the first officer's command strip, through the replacement host: the four switch
// sequences ordered through `focomm_e`, `focomm_w`, `focomm_t` and `focomm_wp` at their counts with
// their windows, points and buttons, the two click patterns that alternate per request, an order
// frozen and resumed, two sequences that share a window, the gear button that sends the gear down,
// the voice buttons that only speak, and the close strip.
//
// Effects read as short lines stamped with the sequence's count: "40: open 1008",
// "60: down Anti-Ice Panel 49,32", "121: close 1005", "skipped Lights Panel".
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "crew/sim.hpp"
#include "crew_test.hpp"

namespace {

using crew::Kind;
using crew::Sim;
using Lines = std::vector<std::string>;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

constexpr uint32_t kOwnWindow = 40000;
constexpr uint32_t kLeftWithRelease = Sim::kLeft | Sim::kRelease;  // taken by the areas, but no plain click

std::string line(const crew::Record &r) {
    switch (r.kind) {
    case Kind::SoundPlay: return crew_test::short_name(r.text);
    case Kind::KeyEvent:
        if (r.id == 66507) return "open " + std::to_string(r.value);
        if (r.id == 66508) return "close " + std::to_string(r.value);
        return "event " + std::to_string(r.id) + " " + std::to_string(r.value);
    case Kind::WindowOpen: return "open " + std::to_string(r.id);
    case Kind::WindowClose: return "close " + std::to_string(r.id);
    case Kind::Mouse:
        return crew_test::mouse_name(r.id) + " " + r.text + " " + std::to_string(r.x) + "," + std::to_string(r.y);
    case Kind::MouseSkipped: return "skipped " + r.text;
    default: return "";
    }
}

// The strip with the data publisher (which registers `open_wai`), its window open (so the first
// update ends with its first-draw reset), with the add-on's anti-ice panel floating and its lights
// panel docked, both at design size.
crew::Options options() {
    crew::Options o;
    o.modules = {"simvars", "fopanel"};
    o.open = {kOwnWindow};
    o.addon_windows = {{"Anti-Ice Panel", {.docked = false}}, {"Lights Panel", {.docked = true}}};
    return o;
}

struct Strip {
    Sim sim;
    explicit Strip(crew::Options o = options()) : sim(std::move(o)) { sim.tick(1); }

    int32_t var(std::string_view name) const { return sim.var(name).value_or(-999999); }
    void click(const char *area, uint32_t flags = Sim::kLeft) {
        ASSERT_TRUE(sim.click("fopanel", area, flags)) << area;
    }

    // Each effect since `since` as "N: line", N counted from the update after `base`: for a sequence
    // ordered just before that update, N is its counter's value.
    Lines timeline(std::size_t since, int64_t base) const {
        Lines out;
        const crew::Trace &t = sim.trace();
        for (std::size_t i = since; i < t.size(); ++i)
            if (std::string l = line(t[i]); !l.empty())
                out.push_back(std::to_string(t[i].update - base + 1) + ": " + l);
        return out;
    }
    Lines effects(std::size_t since) const {
        Lines out;
        const crew::Trace &t = sim.trace();
        for (std::size_t i = since; i < t.size(); ++i)
            if (std::string l = line(t[i]); !l.empty()) out.push_back(l);
        return out;
    }

    // Orders the action as the crew bar does and runs `ticks` updates; returns its timeline.
    Lines order(const char *request, int ticks) {
        const std::size_t mark = sim.mark();
        const int64_t base = sim.updates();
        sim.set_var(request, 1);
        sim.tick(ticks);
        return timeline(mark, base);
    }
};

// `count` clicks of one button at a point: each a button down and a button up.
Lines clicks(int count, const std::string &at, const char *down, const char *up, const std::string &point) {
    Lines out;
    for (int i = 0; i < count; ++i) {
        out.push_back(at + down + point);
        out.push_back(at + up + point);
    }
    return out;
}
Lines left_clicks(int count, const std::string &at, const std::string &point) {
    return clicks(count, at, "down ", "up ", point);
}
Lines right_clicks(int count, const std::string &at, const std::string &point) {
    return clicks(count, at, "rdown ", "rup ", point);
}
Lines operator+(Lines a, const Lines &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// ---------------------------------------------------------------------------------------------
// The four sequences.

TEST(EngineAntiIce, FiresOnItsExactCountsThenClearsTheOrder) {
    Strip strip;
    const Lines seen = strip.order("focomm_e", 200);
    EXPECT_THAT(seen, ElementsAreArray(Lines{"40: open 1008"} + left_clicks(1, "60: ", "Anti-Ice Panel 49,32") +
                                       left_clicks(1, "80: ", "Anti-Ice Panel 98,30") +
                                       left_clicks(1, "100: ", "Anti-Ice Panel 147,33") + Lines{"120: close 1008"}));
    EXPECT_EQ(strip.var("focomm_e"), 0);

    // Idle again: a new order starts from the beginning.
    EXPECT_THAT(strip.order("focomm_e", 40), ElementsAre("40: open 1008"));
}

TEST(WingAntiIce, FiresOnePastEachThresholdThenClearsTheOrder) {
    Strip strip;
    const Lines seen = strip.order("focomm_w", 200);
    EXPECT_THAT(seen, ElementsAreArray(Lines{"41: open 1008"} + left_clicks(1, "61: ", "Anti-Ice Panel 212,34") +
                                       left_clicks(1, "81: ", "Anti-Ice Panel 260,32") + Lines{"101: close 1008"}));
    EXPECT_EQ(strip.var("focomm_w"), 0);
    EXPECT_THAT(strip.order("focomm_w", 41), ElementsAre("41: open 1008"));
}

const std::string kTurbPoint = "Lights Panel 871,44";
const Lines kTurbulenceA = Lines{"81: open 1005"} + left_clicks(2, "101: ", kTurbPoint) + Lines{"121: close 1005"};
const Lines kTurbulenceB = Lines{"81: open 1005"} + right_clicks(3, "101: ", kTurbPoint) +
                           left_clicks(1, "101: ", kTurbPoint) + Lines{"121: close 1005"};

TEST(TurbulenceSwitch, AlternatesItsTwoPatternsPerRequestWhateverTheVoiceButtonSays) {
    Strip strip;
    EXPECT_THAT(strip.order("focomm_t", 200), ElementsAreArray(kTurbulenceA));
    EXPECT_EQ(strip.var("focomm_t"), 0);
    strip.click("TURB");
    strip.click("TURB");
    strip.click("TURB");
    EXPECT_THAT(strip.order("focomm_t", 200), ElementsAreArray(kTurbulenceB));
    EXPECT_EQ(strip.var("focomm_t"), 0);
    EXPECT_THAT(strip.order("focomm_t", 200), ElementsAreArray(kTurbulenceA));
}

const Lines kWipersA = Lines{"41: open 1005"} + right_clicks(3, "61: ", "Lights Panel 290,45") +
                       right_clicks(3, "91: ", "Lights Panel 1245,45") + Lines{"111: close 1005"};
const Lines kWipersB = Lines{"41: open 1005"} + left_clicks(3, "61: ", "Lights Panel 290,45") +
                       left_clicks(3, "91: ", "Lights Panel 1245,45") + Lines{"111: close 1005"};

TEST(Wipers, TurnBothKnobsWithRightClicksThenWithLeftClicksAtTheNextRequest) {
    Strip strip;
    EXPECT_THAT(strip.order("focomm_wp", 200), ElementsAreArray(kWipersA));
    EXPECT_EQ(strip.var("focomm_wp"), 0);
    EXPECT_THAT(strip.order("focomm_wp", 200), ElementsAreArray(kWipersB));
    EXPECT_EQ(strip.var("focomm_wp"), 0);
    EXPECT_THAT(strip.order("focomm_wp", 200), ElementsAreArray(kWipersA));
}

TEST(Sequences, AreIdleWhileTheirOrderIsNotOne) {
    Strip strip;
    for (const char *request : {"focomm_e", "focomm_w", "focomm_t", "focomm_wp"}) strip.sim.set_var(request, 2);
    const std::size_t mark = strip.sim.mark();
    strip.sim.tick(300);
    EXPECT_THAT(strip.effects(mark), IsEmpty());
    EXPECT_EQ(strip.var("focomm_t"), 2) << "left as another gauge wrote it";
}

// The two-pattern modes survive between requests and are cleared only by the first-draw reset,
// which runs at the first draw after load: here the first time the strip's window opens.
TEST(TurbulenceSwitch, StartsAgainWithPatternAAfterTheFirstDrawReset) {
    crew::Options o = options();
    o.open = {};
    Strip strip(o);
    EXPECT_THAT(strip.order("focomm_t", 200), ElementsAreArray(kTurbulenceA));
    strip.sim.open_window(kOwnWindow);
    strip.sim.tick(1);
    EXPECT_THAT(strip.order("focomm_t", 200), ElementsAreArray(kTurbulenceA));
    EXPECT_THAT(strip.order("focomm_t", 200), ElementsAreArray(kTurbulenceB)) << "and once per load only";
    EXPECT_THAT(strip.order("focomm_t", 200), ElementsAreArray(kTurbulenceA));
    strip.sim.close_window(kOwnWindow);
    strip.sim.open_window(kOwnWindow);
    strip.sim.tick(1);
    EXPECT_THAT(strip.order("focomm_t", 200), ElementsAreArray(kTurbulenceB)) << "reopening the window resets nothing";
}

// ---------------------------------------------------------------------------------------------
// Orders cleared elsewhere, and sequences side by side.

TEST(EngineAntiIce, AnOrderClearedByAnotherGaugeFreezesAtItsCountAndResumesFromThere) {
    Strip strip;
    EXPECT_THAT(strip.order("focomm_e", 50), ElementsAre("40: open 1008"));
    strip.sim.set_var("focomm_e", 0);
    std::size_t mark = strip.sim.mark();
    strip.sim.tick(300);
    EXPECT_THAT(strip.effects(mark), IsEmpty()) << "frozen at count 50";

    // Counting on from 50: the click due at 60 comes ten updates later.
    const Lines resumed = strip.order("focomm_e", 80);
    EXPECT_THAT(resumed, ElementsAreArray(left_clicks(1, "10: ", "Anti-Ice Panel 49,32") +
                                          left_clicks(1, "30: ", "Anti-Ice Panel 98,30") +
                                          left_clicks(1, "50: ", "Anti-Ice Panel 147,33") + Lines{"70: close 1008"}));
    EXPECT_EQ(strip.var("focomm_e"), 0);
}

TEST(TurbulenceSwitch, AnOrderFrozenMidwayKeepsItsPatternWhenResumed) {
    Strip strip;
    strip.order("focomm_t", 200);  // pattern A done: B is next
    EXPECT_THAT(strip.order("focomm_t", 90), ElementsAre("81: open 1005"));
    strip.sim.set_var("focomm_t", 0);
    strip.sim.tick(50);
    const Lines resumed = strip.order("focomm_t", 40);
    EXPECT_THAT(resumed, ElementsAreArray(right_clicks(3, "11: ", kTurbPoint) + left_clicks(1, "11: ", kTurbPoint) +
                                          Lines{"31: close 1005"}));
}

// Both anti-ice sequences work window 1008 and both lights sequences window 1005: the one that
// finishes first closes the window, and the other's clicks then find no window and are skipped.
TEST(Sequences, OneThatClosesASharedWindowLeavesTheOthersClicksWithNoWindow) {
    struct Case {
        const char *what;
        const char *first;
        const char *second;  // ordered `lag` updates after the first
        int lag;
        Lines expected;  // stamped from the first order
    };
    const Case cases[] = {
        {"wing anti-ice closes 1008 before the engine anti-ice clicks", "focomm_w", "focomm_e", 30,
         Lines{"41: open 1008"} + left_clicks(1, "61: ", "Anti-Ice Panel 212,34") + Lines{"70: open 1008"} +
             left_clicks(1, "81: ", "Anti-Ice Panel 260,32") + left_clicks(1, "90: ", "Anti-Ice Panel 49,32") +
             Lines{"101: close 1008", "110: skipped Anti-Ice Panel", "110: skipped Anti-Ice Panel",
                   "130: skipped Anti-Ice Panel", "130: skipped Anti-Ice Panel", "150: close 1008"}},
        {"the wipers close 1005 before the turbulence switch clicks", "focomm_wp", "focomm_t", 20,
         Lines{"41: open 1005"} + right_clicks(3, "61: ", "Lights Panel 290,45") +
             right_clicks(3, "91: ", "Lights Panel 1245,45") +
             Lines{"101: open 1005", "111: close 1005", "121: skipped Lights Panel", "121: skipped Lights Panel",
                   "121: skipped Lights Panel", "121: skipped Lights Panel", "141: close 1005"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Strip strip;
        const std::size_t mark = strip.sim.mark();
        const int64_t base = strip.sim.updates();
        strip.sim.set_var(c.first, 1);
        strip.sim.tick(c.lag);
        strip.sim.set_var(c.second, 1);
        strip.sim.tick(200);
        EXPECT_THAT(strip.timeline(mark, base), ElementsAreArray(c.expected));
        EXPECT_EQ(strip.var(c.first), 0);
        EXPECT_EQ(strip.var(c.second), 0);
    }
}

// ---------------------------------------------------------------------------------------------
// The strip's own buttons.

TEST(GearButton, SendsTheGearDownOnceItsCounterPassesFiftyAndCanBePressedAgain) {
    Strip strip;
    strip.sim.set_var("focomm_g", 7);
    std::size_t mark = strip.sim.mark();
    int64_t base = strip.sim.updates();
    strip.click("GEAR");
    strip.sim.tick(20);
    strip.click("GEAR");  // while counting: the same request
    strip.sim.tick(200);
    EXPECT_THAT(strip.timeline(mark, base),
                ElementsAre("1: fi/geardown.wav", "21: fi/geardown.wav", "51: event 66080 0"));
    EXPECT_EQ(strip.var("focomm_g"), 0);

    mark = strip.sim.mark();
    base = strip.sim.updates();
    strip.click("GEAR");
    strip.sim.tick(100);
    EXPECT_THAT(strip.timeline(mark, base), ElementsAre("1: fi/geardown.wav", "51: event 66080 0"));
}

TEST(VoiceButtons, OnlySpeakAndNeverOpenAWindowOrChangeAnOrder) {
    struct Case {
        const char *area;
        Lines replies;  // three clicks in a row
    };
    const Case cases[] = {
        {"EAI", {"foc/eai_on.wav", "foc/eai_on.wav", "foc/eai_on.wav"}},
        {"WAI", {"foc/wing_on.wav", "foc/wing_off.wav", "foc/wing_on.wav"}},
        {"TURB", {"foc/turbon.wav", "foc/turboff.wav", "foc/turbon.wav"}},
        {"WIPERS", {"foc/wipers_on.wav", "foc/wipers_off.wav", "foc/wipers_on.wav"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.area);
        Strip strip;
        const std::size_t mark = strip.sim.mark();
        for (int i = 0; i < 3; ++i) {
            strip.click(c.area);
            strip.sim.tick(1);
        }
        strip.sim.tick(200);
        EXPECT_THAT(strip.effects(mark), ElementsAreArray(c.replies));
        EXPECT_THAT(crew_test::records(strip.sim, Kind::VarChange, {.module = "fopanel"}, mark), IsEmpty());
    }
}

TEST(VoiceButtons, TheEngineAntiIceReplyFollowsTheSwitchAndKeepsNoStateOfItsOwn) {
    struct Case {
        double token742;
        const char *reply;
    };
    const Case cases[] = {{1.0, "foc/eai_off.wav"},
                          {0.0, "foc/eai_on.wav"},
                          {0.5, "foc/eai_on.wav"},
                          {2.0, "foc/eai_on.wav"},
                          {std::numeric_limits<double>::quiet_NaN(), "foc/eai_on.wav"},
                          {1.0, "foc/eai_off.wav"}};
    Strip strip;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.token742);
        strip.sim.set_token(742, c.token742);
        strip.sim.tick(1);  // refreshed at the update
        const std::size_t mark = strip.sim.mark();
        strip.click("EAI");
        EXPECT_THAT(strip.effects(mark), ElementsAre(c.reply));
    }
}

TEST(CloseStrip, ALeftClickClosesTheStripsWindow) {
    Strip strip;
    const std::size_t mark = strip.sim.mark();
    strip.click("CLOSE", kLeftWithRelease);
    EXPECT_TRUE(strip.sim.window_open(kOwnWindow)) << "only exactly a left click closes";
    strip.click("CLOSE");
    EXPECT_FALSE(strip.sim.window_open(kOwnWindow));
    EXPECT_THAT(strip.effects(mark), ElementsAre("close 40000"));
}

TEST(Strip, HasItsSixAreasWhereTheyAreAndFourHiddenLogicStrings) {
    Strip strip;
    const crew_test::AreaBox boxes[] = {
        {"GEAR", 79, 38, 35, 32}, {"EAI", 134, 38, 36, 34},     {"WAI", 191, 38, 34, 33},
        {"TURB", 81, 98, 37, 33}, {"WIPERS", 140, 100, 37, 33}, {"CLOSE", 2, 0, 304, 30},
    };
    const std::size_t mark = strip.sim.mark();
    crew_test::expect_areas_cover(strip.sim, "fopanel", boxes, kLeftWithRelease);
    strip.sim.tick(100);
    EXPECT_THAT(strip.effects(mark), IsEmpty()) << "only exactly a left click acts";

    ASSERT_EQ(strip.sim.element_count("fopanel"), 5);
    for (int i = 1; i <= 4; ++i) {
        SCOPED_TRACE(i);
        const crew::ElementView e = strip.sim.element("fopanel", i);
        EXPECT_EQ(e.type, 2);
        EXPECT_TRUE(e.hidden);
        EXPECT_EQ(e.text, "0");
    }
    EXPECT_THAT(strip.sim.shown("fopanel"), IsEmpty());
    EXPECT_THAT(crew_test::problems(strip.sim), IsEmpty());
}

}  // namespace
