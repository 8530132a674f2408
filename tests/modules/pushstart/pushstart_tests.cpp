// pushstart, the pushback and start panel, through the replacement host: each setting with its
// bounds and texts, the placeholders, the call, disconnect and stop buttons, the target heading
// with its guard at north, the pushback run step by step with its key events and voices, the
// completion reset and the five voice sets.
//
// Effects read as short lines: recordings as the path after "sound\jumpseat\md11\" with forward
// slashes ("startcrew/us/1.wav"), key events by what they do ("toggle", "call", "turn left",
// "turn right"), "close 32000".
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "crew/sim.hpp"
#include "crew_test.hpp"

namespace {

using Lines = std::vector<std::string>;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr uint32_t kLeft = crew::Sim::kLeft;
constexpr uint32_t kRight = crew::Sim::kRight;
constexpr uint32_t kHeld = 0x00200000u;  // how the host delivers a held button to the setting areas

// Elements in chain order (the day face is 0).
enum Element : int {
    kLitFace = 1,
    kRun,
    kDistance,
    kUnits,
    kDirection,
    kAngle,
    kTarget,
    kReset,
    kDistancePlaceholder,
    kUnitsPlaceholder,
    kDirectionPlaceholder,
    kAnglePlaceholder,
    kAvailability,
};

std::string line(const crew::Record &r) {
    switch (r.kind) {
    case crew::Kind::SoundPlay: return crew_test::short_name(r.text);
    case crew::Kind::WindowClose: return "close " + std::to_string(r.id);
    case crew::Kind::KeyEvent: {
        if (r.value == 0) {
            if (r.id == 66483) return "toggle";
            if (r.id == 65752) return "call";
            if (r.id == 65538) return "turn left";
            if (r.id == 65539) return "turn right";
        }
        return "event " + std::to_string(r.id) + " " + std::to_string(r.value);
    }
    default: return "";
    }
}

const Lines kHold = {"toggle", "toggle"};  // a double toggle: what a holding tug does every tick

// The panel on the ground, a pushback wanted, voice set "us", its window open, the aircraft at
// heading 100 with token 323 set. Two updates in: the first ended with the first draw's reset, the
// second took the heading again.
struct Panel {
    crew::Sim sim;

    static crew::Options options() {
        crew::Options o;
        o.modules = {"pushstart"};
        o.open = {32000};
        o.crew_vars = {{"pushbackreq", 1}, {"region", 0}};
        o.tokens = {{60, 1.0}, {81, 100.0}, {323, 1.0}, {832, 0.0}};
        return o;
    }

    explicit Panel(crew::Options o = options()) : sim(std::move(o)) { sim.tick(2); }

    Lines effects(std::size_t since) const {
        Lines out;
        const crew::Trace &t = sim.trace();
        for (std::size_t i = since; i < t.size(); ++i)
            if (t[i].module == "pushstart")
                if (std::string l = line(t[i]); !l.empty()) out.push_back(l);
        return out;
    }

    // One update and what the gauge did in it.
    Lines tick() {
        const std::size_t m = sim.mark();
        sim.tick(1);
        return effects(m);
    }

    // n updates that each do exactly `each`; stops at the first that does not.
    void ticks(int n, const Lines &each) {
        for (int i = 1; i <= n; ++i) {
            const Lines got = tick();
            if (got != each) {
                ADD_FAILURE() << "update " << i << " of " << n << " did " << ::testing::PrintToString(got)
                              << ", expected " << ::testing::PrintToString(each);
                return;
            }
        }
    }

    // A click and what it did at once.
    Lines click(const char *area, uint32_t flags = kLeft) {
        const std::size_t m = sim.mark();
        EXPECT_TRUE(sim.click("pushstart", area, flags)) << area;
        return effects(m);
    }
    void click_times(const char *area, uint32_t flags, int times) {
        for (int i = 0; i < times; ++i) click(area, flags);
    }

    std::string text(int element) const { return sim.element("pushstart", element).text; }
    bool hidden(int element) const { return sim.element("pushstart", element).hidden; }
    // The four setting fields once a tick has shown them (the distance shows a tick late).
    Lines fields() {
        sim.tick(2);
        return {text(kDistance), text(kUnits), text(kDirection), text(kAngle)};
    }
    int32_t var(const char *name) const { return sim.var(name).value_or(-999999); }
};

// ---------------------------------------------------------------------------------------------
// Settings.

TEST(Settings, StartAsFortyTwoMetresRightNinetyAndEveryTextIsBright) {
    Panel p;
    EXPECT_THAT(p.sim.shown("pushstart"), ElementsAre("42", "METERS", "RIGHT", "90", " "));
    for (int e : {kDistance, kUnits, kDirection, kAngle, kAvailability})
        EXPECT_TRUE(p.sim.element("pushstart", e).bright);
}

TEST(Face, TheLitFaceShowsBrightOnlyWhileTheLightSwitchIsOne) {
    Panel p;
    for (const int32_t light : {1, 0, 2, 1, -1}) {
        SCOPED_TRACE(::testing::Message() << "lightswitch " << light);
        p.sim.set_var("lightswitch", light);
        p.sim.tick(1);
        const crew::ElementView lit = p.sim.element("pushstart", kLitFace);
        EXPECT_EQ(lit.hidden, light != 1);
        EXPECT_EQ(lit.bright, light == 1);
    }
}

TEST(Settings, DistanceStepsByEighteenTicksFromEighteenToNineHundred) {
    Panel p;
    p.click_times("DISTANCE", kLeft, 27);  // 504 - 27 x 18 = 18
    EXPECT_EQ(p.fields()[0], "1") << "1 x 1.5 metres, truncated";
    p.click("DISTANCE", kLeft);
    EXPECT_EQ(p.fields()[0], "1") << "18 is the shortest push";
    p.click("UNITS");
    EXPECT_EQ(p.fields()[0], "4") << "1 x 4.92 feet, truncated";

    p.click_times("DISTANCE", kRight, 49);  // 900
    EXPECT_EQ(p.fields()[0], "246");
    p.click("DISTANCE", kRight);
    EXPECT_EQ(p.fields()[0], "246") << "900 is the longest push";
    p.click("UNITS");
    EXPECT_EQ(p.fields()[0], "75");
    p.click("DISTANCE", kHeld);
    EXPECT_EQ(p.fields()[0], "75") << "a held button does not step the distance";
}

TEST(Settings, TheDistanceFieldShowsAChangeOneUpdateLate) {
    Panel p;
    p.click("UNITS");
    EXPECT_EQ(p.tick(), Lines{});
    EXPECT_EQ(p.text(kDistance), "42");
    EXPECT_EQ(p.text(kUnits), "FEET");
    p.sim.tick(1);
    EXPECT_EQ(p.text(kDistance), "137");
}

TEST(Settings, UnitsToggleOnEitherButtonAndAHeldButtonSetsMetres) {
    Panel p;
    p.click("UNITS", kRight);
    EXPECT_EQ(p.fields()[1], "FEET");
    p.click("UNITS", kLeft);
    EXPECT_EQ(p.fields()[1], "METERS");
    p.click("UNITS", kLeft);
    EXPECT_EQ(p.fields()[1], "FEET");
    p.click("UNITS", kHeld);
    EXPECT_EQ(p.fields()[1], "METERS");
    p.click("UNITS", kHeld);
    EXPECT_EQ(p.fields()[1], "METERS");
}

TEST(Settings, DirectionStepsRightStraightLeftAndAnyEventResetsTheAngle) {
    struct Case {
        const char *what;
        std::vector<uint32_t> clicks;  // on DIRECTION, after the angle was set to 30
        Lines fields;                  // direction and angle
    };
    const Case cases[] = {
        {"right click to straight", {kRight}, {"STRAIGHT", "0"}},
        {"on to left", {kRight, kRight}, {"LEFT", "90"}},
        {"right click at left", {kRight, kRight, kRight}, {"LEFT", "90"}},
        {"left click at right", {kLeft}, {"RIGHT", "90"}},
        {"held button at right", {kHeld}, {"RIGHT", "90"}},
        {"back from left to straight", {kRight, kRight, kLeft}, {"STRAIGHT", "0"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Panel p;
        p.click_times("ANGLE", kLeft, 6);
        EXPECT_EQ(p.fields()[3], "30");
        for (uint32_t f : c.clicks) p.click("DIRECTION", f);
        const Lines f = p.fields();
        EXPECT_EQ((Lines{f[2], f[3]}), c.fields);
    }
}

TEST(Settings, AngleStepsByTenFromTenToNinety) {
    Panel p;
    p.click("ANGLE", kRight);
    EXPECT_EQ(p.fields()[3], "90");
    p.click_times("ANGLE", kLeft, 8);
    EXPECT_EQ(p.fields()[3], "10");
    p.click("ANGLE", kLeft);
    EXPECT_EQ(p.fields()[3], "10");
    p.click("ANGLE", kHeld);
    EXPECT_EQ(p.fields()[3], "10");
    p.click("ANGLE", kRight);
    EXPECT_EQ(p.fields()[3], "20");
}

TEST(Settings, ShowOnlyWithAPushbackOnUsableGroundPanelsAndPlaceholdersExactlyWithout) {
    struct Case {
        int32_t pushbackreq;
        double ground;  // token 60
        Lines shown;
    };
    const Case cases[] = {
        {1, 1.0, {"42", "METERS", "RIGHT", "90", " "}},
        {0, 1.0, {"-----", "-----", "-----", "-----", " "}},
        {1, 0.0, {"-----", "-----", "-----", "-----", "NA"}},
        {0, 0.0, {"-----", "-----", "-----", "-----", "NA"}},
        // Neither a pushback nor none, neither ground nor air: the fields stay empty.
        {2, 1.0, {" "}},
        {1, 0.5, {" "}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "pushbackreq " << c.pushbackreq << ", token 60 " << c.ground);
        Panel p;
        p.sim.set_var("pushbackreq", c.pushbackreq);
        p.sim.set_token(60, c.ground);
        p.sim.tick(1);
        EXPECT_EQ(p.sim.shown("pushstart"), c.shown);
    }
}

TEST(MouseAreas, EachBoxReachesItsAreaAndAnInexactEventChangesNothing) {
    Panel p;
    const crew_test::AreaBox boxes[] = {
        {"DISTANCE", 110, 81, 115, 24}, {"UNITS", 111, 113, 113, 29}, {"DIRECTION", 340, 80, 115, 24},
        {"ANGLE", 339, 116, 116, 27},   {"CALL", 68, 26, 36, 35},     {"DISCONNECT", 69, 166, 34, 33},
        {"STOP", 288, 166, 38, 35},     {"CLOSE", 28, 2, 31, 23},
    };
    const std::size_t m = p.sim.mark();
    crew_test::expect_areas_cover(p.sim, "pushstart", boxes, kLeft | 0x1u);
    EXPECT_THAT(p.effects(m), IsEmpty());
    EXPECT_THAT(p.fields(), ElementsAre("42", "METERS", "RIGHT", "90"));
    p.sim.tick(200);
    EXPECT_THAT(p.effects(m), IsEmpty()) << "no button acted";
}

TEST(MouseAreas, ButtonsTakeLeftClicksOnlyAndTheCloseBoxClosesThePanel) {
    Panel p;
    for (const char *area : {"CALL", "DISCONNECT", "STOP"}) {
        EXPECT_FALSE(p.sim.click("pushstart", area, kRight)) << area;
        EXPECT_FALSE(p.sim.click("pushstart", area, kHeld)) << area;
    }
    crew_test::expect_close_box_closes_popup(p.sim, "pushstart");
}

// ---------------------------------------------------------------------------------------------
// Call, disconnect and stop buttons.

TEST(CallButton, CallsWhenTokenThreeTwentyThreeIsClearAndGreetsByThePushbackNeed) {
    struct Case {
        const char *what;
        int32_t pushbackreq;
        double ground, t323;
        Lines effects;
        bool requested;  // call 2 follows once token 323 is clear
    };
    const Case cases[] = {
        {"pushback, 323 set", 1, 1.0, 1.0, {"startcrew/us/1.wav"}, true},
        {"pushback, 323 clear", 1, 1.0, 0.0, {"call", "startcrew/us/1.wav"}, true},
        {"no pushback", 0, 1.0, 1.0, {"startcrew/us/nongate.wav"}, false},
        {"ground panels not usable", 1, 0.0, 0.0, {"call"}, false},
        {"ground panels not usable, 323 set", 1, 0.0, 1.0, {}, false},
        {"ground panels read 0.5", 1, 0.5, 1.0, {}, false},
        {"unknown pushback need", 3, 1.0, 1.0, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Panel p;
        p.sim.set_var("pushbackreq", c.pushbackreq);
        p.sim.set_token(60, c.ground);
        p.sim.set_token(323, c.t323);
        p.sim.tick(1);
        EXPECT_EQ(p.click("CALL"), c.effects);
        p.sim.set_token(323, 0.0);
        const Lines next = p.tick();
        EXPECT_EQ(next, c.requested ? Lines{"startcrew/us/2.wav"} : Lines{});
    }
}

TEST(DisconnectButton, WithoutAPushbackOnlySaysDisconnect) {
    Panel p;
    p.sim.set_var("pushbackreq", 0);
    EXPECT_EQ(p.click("DISCONNECT"), Lines{"startcrew/us/disconnect.wav"});
    p.ticks(100, {});
}

TEST(DisconnectButton, WithAPushbackSaysSixAndTogglesOnceSixtyOneTicksLater) {
    Panel p;
    EXPECT_EQ(p.click("DISCONNECT"), Lines{"startcrew/us/6.wav"});
    p.ticks(60, {});
    EXPECT_EQ(p.tick(), Lines{"toggle"});
    p.ticks(100, {});
}

TEST(StopButton, EndsTheHoldWithOneToggleAndLeavesTheRestRunning) {
    Panel p;
    p.click("CALL");
    p.sim.set_var("tugconnect", 1);
    p.sim.set_token(832, 1.0);
    p.sim.tick(151);  // connected: holding
    EXPECT_EQ(p.tick(), kHold);
    EXPECT_EQ(p.click("STOP"), Lines{"toggle"});
    p.ticks(20, {});
    // Call 2 and its tug call still come.
    p.sim.set_token(323, 0.0);
    EXPECT_EQ(p.tick(), Lines{"startcrew/us/2.wav"});
    p.ticks(29, {});
    EXPECT_EQ(p.tick(), Lines{"startcrew/tug.wav"});
    p.ticks(39, {});
    EXPECT_EQ(p.tick(), (Lines{"toggle", "toggle", "startcrew/pb.wav"}));
}

// ---------------------------------------------------------------------------------------------
// The pushback run.

TEST(TugConnection, TogglesOnceAfterOneHundredFiftyTicksAndWaitsForMovementWithoutHolding) {
    Panel p;
    p.sim.set_var("tugconnect", 1);
    p.ticks(150, {});
    EXPECT_EQ(p.tick(), Lines{"toggle"});
    p.ticks(2000, {});
    EXPECT_EQ(p.var("tugconnect"), 1) << "still waiting";

    p.sim.set_token(832, 0.2);
    EXPECT_EQ(p.tick(), (Lines{"startcrew/pb.wav", "toggle", "toggle"})) << "connected, held in the same update";
    EXPECT_EQ(p.var("tugconnect"), 0);
    p.ticks(10, kHold);
}

TEST(TugConnection, AnAircraftAlreadyMovingIsHeldInTheUpdateOfTheToggle) {
    Panel p;
    p.sim.set_token(832, -0.5);
    p.sim.set_var("tugconnect", 1);
    p.ticks(150, {});
    EXPECT_EQ(p.tick(), (Lines{"toggle", "startcrew/pb.wav", "toggle", "toggle"}));
    EXPECT_EQ(p.var("tugconnect"), 0);
    // A second order from the crew bar counts afresh.
    p.sim.set_var("tugconnect", 1);
    p.ticks(150, kHold);
    EXPECT_EQ(p.tick(), (Lines{"toggle", "startcrew/pb.wav", "toggle", "toggle"}));
}

TEST(TugConnection, CountsOnlyWhileOrderedAndOnceToggledConnectsWhenTheAircraftMoves) {
    Panel p;
    p.sim.set_var("tugconnect", 1);
    p.ticks(100, {});
    p.sim.set_var("tugconnect", 0);  // withdrawn: the count waits where it was
    p.ticks(500, {});
    p.sim.set_var("tugconnect", 1);
    p.ticks(50, {});
    EXPECT_EQ(p.tick(), Lines{"toggle"}) << "the 151st counted update";
    p.sim.set_var("tugconnect", 0);  // withdrawn after the toggle
    p.ticks(100, {});
    p.sim.set_token(832, 0.3);
    EXPECT_EQ(p.tick(), (Lines{"startcrew/pb.wav", "toggle", "toggle"}));
    p.ticks(5, kHold);
}

// The run up to the turn, from a call at the panel's current heading: tug connected and holding,
// call 2 once token 323 clears, the tug call 30 ticks later, the straight push 40 ticks after
// that and the turn after `push_ticks` (504 unless changed). The tug connects once token 832 reads
// `movement`. Returns the turn's effects.
Lines run_to_turn(Panel &p, int push_ticks = 504, double movement = 0.4) {
    EXPECT_EQ(p.click("CALL"), Lines{"startcrew/us/1.wav"});
    p.sim.set_var("tugconnect", 1);
    p.ticks(150, {});
    EXPECT_EQ(p.tick(), Lines{"toggle"});
    p.ticks(5, {});
    p.sim.set_token(832, movement);
    EXPECT_EQ(p.tick(), (Lines{"startcrew/pb.wav", "toggle", "toggle"}));
    p.ticks(20, kHold);

    p.sim.set_token(323, 0.0);  // call 2: counter 1 in this update
    EXPECT_EQ(p.tick(), (Lines{"toggle", "toggle", "startcrew/us/2.wav"}));
    p.ticks(29, kHold);
    EXPECT_EQ(p.tick(), (Lines{"toggle", "toggle", "startcrew/tug.wav"}));  // 31
    p.ticks(39, kHold);
    // 71: the hold ends and the straight push starts, its counter at 1.
    EXPECT_EQ(p.tick(), (Lines{"toggle", "toggle", "toggle", "toggle", "startcrew/pb.wav"}));
    p.ticks(push_ticks - 1, {});
    return p.tick();
}

TEST(PushbackRun, RightTurnFromCallToCompletionInItsOrder) {
    Panel p;  // heading 100, 90 degrees right: aims at 10
    EXPECT_EQ(run_to_turn(p), (Lines{"toggle", "toggle", "turn right", "startcrew/pb.wav"}));

    p.sim.set_token(81, 11.0);
    p.ticks(5, {});
    p.sim.set_token(81, 10.0);
    EXPECT_EQ(p.tick(), Lines{}) << "the heading is compared as the previous update read it";
    EXPECT_EQ(p.tick(), (Lines{"toggle", "toggle", "startcrew/pb.wav"})) << "stopped at the target";
    p.sim.set_token(81, 9.0);
    p.ticks(99, {});
    // Settle counter 101: held again; still moving, so no call 3 yet.
    EXPECT_EQ(p.tick(), Lines{});
    p.ticks(10, kHold);
    p.sim.set_token(832, 0.1);
    p.ticks(3, kHold);
    p.sim.set_token(832, 0.09);
    EXPECT_EQ(p.tick(), (Lines{"toggle", "toggle", "startcrew/us/3.wav", "startcrew/pb.wav"}));
    p.ticks(50, kHold);

    p.sim.set_token(323, 1.0);  // call 4, then call 5 at 101
    EXPECT_EQ(p.tick(), (Lines{"toggle", "toggle", "startcrew/us/4.wav"}));
    p.ticks(99, kHold);
    EXPECT_EQ(p.tick(), (Lines{"toggle", "toggle", "startcrew/us/5left.wav"}));
    p.ticks(30, kHold);

    EXPECT_EQ(p.click("DISCONNECT"), Lines{"startcrew/us/6.wav"});
    p.ticks(60, kHold);
    EXPECT_EQ(p.tick(), (Lines{"toggle", "toggle", "toggle"})) << "the last hold, then the disconnect";
    p.ticks(300, {});
    EXPECT_EQ(p.var("tugconnect"), 0);
}

TEST(PushbackRun, LeftTurnAimsAwayFromNorthAndSaysFiveRight) {
    Panel p;
    p.sim.set_token(81, 268.0);  // + 90 = 358, kept at 357
    p.click("DIRECTION", kRight);
    p.click("DIRECTION", kRight);
    p.click_times("DISTANCE", kLeft, 20);  // 144 ticks
    p.sim.tick(1);
    EXPECT_EQ(run_to_turn(p, 144), (Lines{"toggle", "toggle", "turn left", "startcrew/pb.wav"}));
    p.sim.set_token(81, 358.0);
    p.ticks(5, {});
    p.sim.set_token(81, 357.0);
    p.sim.tick(1);
    EXPECT_EQ(p.tick(), (Lines{"toggle", "toggle", "startcrew/pb.wav"}));
    p.sim.set_token(832, 0.0);
    p.ticks(99, {});
    EXPECT_EQ(p.tick(), (Lines{"startcrew/us/3.wav", "startcrew/pb.wav"})) << "held again, stopped already";
    p.sim.set_token(323, 1.0);
    EXPECT_EQ(p.tick(), (Lines{"toggle", "toggle", "startcrew/us/4.wav"}));
    p.ticks(99, kHold);
    EXPECT_EQ(p.tick(), (Lines{"toggle", "toggle", "startcrew/us/5right.wav"}));
}

TEST(PushbackRun, StraightPushStopsInTheUpdateItWouldTurnAndSaysFiveLeft) {
    Panel p;
    p.click("DIRECTION", kRight);
    p.click_times("DISTANCE", kLeft, 27);  // 18 ticks
    p.sim.tick(1);
    EXPECT_EQ(run_to_turn(p, 18),
              (Lines{"toggle", "toggle", "startcrew/pb.wav", "toggle", "toggle", "startcrew/pb.wav"}));
    p.ticks(99, {});
    EXPECT_EQ(p.tick(), Lines{});  // held again at 101, still moving
    p.sim.set_token(832, 0.0);
    EXPECT_EQ(p.tick(), (Lines{"toggle", "toggle", "startcrew/us/3.wav", "startcrew/pb.wav"}));
    p.sim.set_token(323, 1.0);
    EXPECT_EQ(p.tick(), (Lines{"toggle", "toggle", "startcrew/us/4.wav"}));
    p.ticks(99, kHold);
    EXPECT_EQ(p.tick(), (Lines{"toggle", "toggle", "startcrew/us/5left.wav"}));
}

TEST(PushbackRun, CompletionResetsToTheAfterPushbackSettingsAndANewRunStartsFromIdle) {
    Panel p;
    p.click("UNITS");
    p.click("DIRECTION", kRight);
    p.click("DIRECTION", kRight);
    p.click("ANGLE", kLeft);
    p.click("CALL");
    EXPECT_THAT(p.fields(), ElementsAre("137", "FEET", "LEFT", "80"));
    p.sim.set_var("tugconnect", 1);
    p.sim.set_token(832, 1.0);
    p.sim.tick(200);
    p.click("DISCONNECT");
    p.sim.tick(60);
    EXPECT_EQ(p.tick(), (Lines{"toggle", "toggle", "toggle"}));
    EXPECT_THAT(p.fields(), ElementsAre("21", "METERS", "RIGHT", "90"));
    p.click("UNITS");
    EXPECT_EQ(p.fields()[0], "68");
    p.sim.set_var("tugconnect", 7);  // the shared variables are not the gauge's to reset
    p.ticks(300, {});
    EXPECT_EQ(p.var("tugconnect"), 7);

    // Idle again: call 2 needs a new call.
    p.sim.set_token(323, 0.0);
    p.ticks(5, {});
    EXPECT_EQ(p.click("CALL"), (Lines{"call", "startcrew/us/1.wav"}));
    EXPECT_EQ(p.tick(), Lines{"startcrew/us/2.wav"});

    // A reload starts from the load settings.
    p.sim.reload("pushstart");
    EXPECT_THAT(p.fields(), ElementsAre("42", "METERS", "RIGHT", "90"));
}

// ---------------------------------------------------------------------------------------------
// Target heading.

// The heading, read the update before, at which a turn from `from` stops; -1 if none of
// `tried` stops it. The direction and angle are set before the call.
int stop_heading(double from, int direction_clicks, int angle_down, std::vector<double> tried) {
    Panel p;
    p.sim.set_token(81, from);
    for (int i = 0; i < direction_clicks; ++i) p.click("DIRECTION", kRight);
    for (int i = 0; i < angle_down; ++i) p.click("ANGLE", kLeft);
    p.click_times("DISTANCE", kLeft, 27);
    p.sim.tick(1);
    run_to_turn(p, 18);
    for (double h : tried) {
        p.sim.set_token(81, h);
        p.sim.tick(1);
        if (p.tick() == Lines{"toggle", "toggle", "startcrew/pb.wav"}) return static_cast<int>(h);
    }
    return -1;
}

TEST(TargetHeading, IsTheHeadingAfterTheTurnKeptOffTheNorthCrossing) {
    struct Case {
        const char *what;
        double from;
        int direction_clicks, angle_down;
        std::vector<double> tried;
        int stops_at;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"right from 2 by 90", 2.0, 0, 0, {0, 359, 300, 273, 272}, 272},
        {"right from 92 by 90 aims at 2, kept at 3", 92.0, 0, 0, {10, 4, 2, 1, 0, 3}, 3},
        {"right from 90 by 90 aims at 0, kept at 3", 90.0, 0, 0, {2, 1, 0, 359, 3}, 3},
        {"right from 45 by 40", 45.0, 0, 5, {10, 6, 5}, 5},
        {"right heading truncated toward zero", 100.9, 0, 0, {9.99, 10.7}, 10},
        {"left from 268 by 90 aims at 358, kept at 357", 268.0, 2, 0, {359, 358, 0, 357}, 357},
        {"left from 300 by 60 aims at 0, kept at 357", 300.0, 2, 3, {359, 0, 1, 357}, 357},
        {"left from 350 by 90 wraps to 80", 350.0, 2, 0, {79, 81, 80}, 80},
        {"left from 269 by 90 aims at 359, kept at 357", 269.0, 2, 0, {359, 358, 357}, 357},
        {"right from an unreadable heading (as 0)", nan, 0, 0, {271, 270}, 270},
        {"left from an infinite heading", std::numeric_limits<double>::infinity(), 2, 0, {0, 89, 90, 357, 359}, -1},
        {"right from minus infinity", -std::numeric_limits<double>::infinity(), 0, 0, {0, 3, 270}, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(stop_heading(c.from, c.direction_clicks, c.angle_down, c.tried), c.stops_at);
    }
}

TEST(TargetHeading, IsFrozenFromTheCallUntilTheTugIsDisconnected) {
    Panel p;  // called at heading 100: aims at 10
    p.click_times("DISTANCE", kLeft, 27);
    p.sim.tick(1);
    p.click("CALL");
    p.sim.set_token(81, 200.0);  // would aim at 110 if it followed
    p.sim.tick(10);
    run_to_turn(p, 18);
    p.sim.set_token(81, 110.0);
    p.ticks(5, {});
    p.sim.set_token(81, 10.0);
    p.sim.tick(1);
    EXPECT_EQ(p.tick(), (Lines{"toggle", "toggle", "startcrew/pb.wav"}));
}

// ---------------------------------------------------------------------------------------------
// Voice sets.

TEST(VoiceSets, EachRegionHasItsOwnGroundCrewAndAnyOtherNone) {
    struct Case {
        int32_t region;
        const char *greeting;  // "" for none
    };
    const Case cases[] = {
        {0, "startcrew/us/1.wav"},
        {1, "startcrew/es/1.wav"},
        {2, "startcrew/uk/1.wav"},
        {3, "startcrew/fr/1.wav"},
        {4, "startcrew/de/1.wav"},
        {5, ""},
        {-1, ""},
        {std::numeric_limits<int32_t>::min(), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "region " << c.region);
        Panel p;
        p.sim.set_var("region", c.region);
        EXPECT_EQ(p.click("CALL"), *c.greeting ? Lines{c.greeting} : Lines{});
    }
}

TEST(VoiceSets, RegionSevenRunsTheWholePushbackWithOnlyTheCommonFiles) {
    Panel p;
    p.sim.set_var("region", 7);
    p.click_times("DISTANCE", kLeft, 27);
    p.sim.tick(1);
    EXPECT_EQ(p.click("CALL"), Lines{});
    p.sim.set_var("tugconnect", 1);
    p.sim.set_token(832, 1.0);
    p.ticks(150, {});
    EXPECT_EQ(p.tick(), (Lines{"toggle", "startcrew/pb.wav", "toggle", "toggle"}));
    p.sim.set_token(323, 0.0);
    EXPECT_EQ(p.tick(), kHold) << "call 2, silent";
    p.ticks(29, kHold);
    EXPECT_EQ(p.tick(), (Lines{"toggle", "toggle", "startcrew/tug.wav"}));
    p.ticks(39, kHold);
    EXPECT_EQ(p.tick(), (Lines{"toggle", "toggle", "toggle", "toggle", "startcrew/pb.wav"}));
    p.ticks(17, {});
    EXPECT_EQ(p.tick(), (Lines{"toggle", "toggle", "turn right", "startcrew/pb.wav"}));
    p.sim.set_token(81, 10.0);
    p.sim.set_token(832, 0.0);
    p.sim.tick(1);
    EXPECT_EQ(p.tick(), (Lines{"toggle", "toggle", "startcrew/pb.wav"}));
    p.ticks(99, {});
    EXPECT_EQ(p.tick(), Lines{"startcrew/pb.wav"}) << "held again and call 3: only the common file";
    p.sim.set_token(323, 1.0);
    p.ticks(101, kHold);  // calls 4 and 5, silent
    EXPECT_EQ(p.click("DISCONNECT"), Lines{});
    p.ticks(60, kHold);
    EXPECT_EQ(p.tick(), (Lines{"toggle", "toggle", "toggle"}));
    EXPECT_THAT(p.fields(), ElementsAre("21", "METERS", "RIGHT", "90")) << "completed";
}

// ---------------------------------------------------------------------------------------------
// Unreadable movement.

TEST(Movement, AnUnreadableReadingConnectsTheTugButNeverCountsAsStopped) {
    Panel p;
    p.click_times("DISTANCE", kLeft, 27);
    p.sim.tick(1);
    run_to_turn(p, 18, std::numeric_limits<double>::quiet_NaN());
    p.sim.set_token(81, 10.0);
    p.sim.tick(1);
    EXPECT_EQ(p.tick(), (Lines{"toggle", "toggle", "startcrew/pb.wav"}));
    p.ticks(100, {});
    p.ticks(50, kHold);
    p.sim.set_token(832, 0.0);
    EXPECT_EQ(p.tick(), (Lines{"toggle", "toggle", "startcrew/us/3.wav", "startcrew/pb.wav"}));
}

// ---------------------------------------------------------------------------------------------
// Layout.

// The elements in the order their callbacks run: the run, the four fields, the target heading and
// the completion reset, the four placeholders over the fields, the availability text. The areas:
// the four settings with the held-button bit, the three buttons the left click, the close box both.
TEST(Layout, ElementsAndAreasAreThoseOfTheFace) {
    Panel p;
    using Row = crew_test::ElementRow;
    constexpr uint32_t kPale = 0x0080FFFF, kWhite = 0x00FFFFFF;
    constexpr int kString = ELEMENT_TYPE_STRING;
    // clang-format off
    EXPECT_THAT(crew_test::element_rows(p.sim, "pushstart", false), ElementsAre(
        Row{ELEMENT_TYPE_STATIC_IMAGE, 0, 0},
        Row{ELEMENT_TYPE_SLIDER, 0, 0},
        Row{kString, 314, 39,  0, 0, kWhite, 10},  // pushback run
        Row{kString, 120, 85,  0, 0, kPale,  20},  // distance
        Row{kString, 120, 121, 0, 0, kPale,  20},  // units
        Row{kString, 348, 85,  0, 0, kPale,  20},  // direction
        Row{kString, 348, 121, 0, 0, kPale,  20},  // angle
        Row{kString, 315, 56,  0, 0, kWhite, 10},  // target heading
        Row{kString, 314, 23,  0, 0, kWhite, 10},  // completion reset
        Row{kString, 120, 85,  0, 0, kPale,  20},  // placeholders
        Row{kString, 120, 121, 0, 0, kPale,  20},
        Row{kString, 348, 85,  0, 0, kPale,  20},
        Row{kString, 348, 121, 0, 0, kPale,  20},
        Row{kString, 75,  36,  0, 0, kPale,  20}));  // availability
    // clang-format on
    constexpr uint32_t kBoth = kLeft | kRight;
    const std::vector<crew_test::AreaFlags> expected = {
        {"DISTANCE", kBoth | kHeld},
        {"UNITS", kBoth | kHeld},
        {"DIRECTION", kBoth | kHeld},
        {"ANGLE", kBoth | kHeld},
        {"CALL", kLeft},
        {"DISCONNECT", kLeft},
        {"STOP", kLeft},
        {"CLOSE", kBoth},
    };
    EXPECT_EQ(crew_test::area_flags(p.sim, "pushstart"), expected);
}

}  // namespace
