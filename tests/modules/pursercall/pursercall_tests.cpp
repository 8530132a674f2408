// pursercall, the purser call panel, through the replacement host: the twelve requests, the door
// and slide sequences and the cruise service at their exact update offsets, the cabin's
// announcements only with the PA on, and the purser's answer codes for the crew bar.
//
// Timelines read "N: what", N counted from the click that starts a sequence: the click's own
// recording and the sequence's first tick both show 1, so N is the sequence's counter.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "crew/sim.hpp"
#include "crew_test.hpp"

namespace {

using crew::Kind;
using crew::Sim;
using Lines = std::vector<std::string>;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char *kGauge = "pursercall";

// In the air above 15000 feet, at a gate, standing still. The data publisher registers `open_pa`.
crew::Options options() {
    crew::Options o;
    o.modules = {"simvars", kGauge};
    o.open = {32000};
    o.crew_vars = {{"pushbackreq", 1}};
    o.tokens = {{60, 0.0}, {832, 0.0}, {5, 0.0}, {74, 35000.0}};
    return o;
}

// One effect of the panel as a short line; "" for the records read another way.
std::string line(const crew::Record &r) {
    if (r.module != kGauge) return "";
    switch (r.kind) {
    case Kind::SoundPlay: return crew_test::short_name(r.text);
    case Kind::KeyEvent: return "event " + std::to_string(r.id) + " " + std::to_string(r.value);
    case Kind::WindowOpen: return "open " + std::to_string(r.id);
    case Kind::WindowClose: return "close " + std::to_string(r.id);
    case Kind::Keystroke: return "key " + r.text;
    case Kind::VarChange: return r.text + " " + std::to_string(r.value);
    default: return "";
    }
}

struct Panel {
    std::unique_ptr<Sim> sim;
    int64_t base = 0;       // updates done before the click that started the timeline
    std::size_t since = 0;  // trace position of that click

    // The PA is on unless given.
    explicit Panel(crew::Options o = options(), int32_t open_pa = 1) : sim(std::make_unique<Sim>(std::move(o))) {
        sim->set_var("open_pa", open_pa);
        sim->tick(1);  // ends with the first draw and so its reset
    }

    // Marks the start of a timeline, then clicks.
    void start(const char *area) {
        base = sim->updates();
        since = sim->mark();
        click(area);
    }
    void click(const char *area, uint32_t flags = Sim::kLeft) { ASSERT_TRUE(sim->click(kGauge, area, flags)) << area; }
    void tick(int n) { sim->tick(n); }
    // Runs on until the timeline's counter reads n.
    void tick_to(int64_t n) { sim->tick(static_cast<int>(n - (sim->updates() - base))); }

    Lines timeline() const {
        Lines out;
        const crew::Trace &t = sim->trace();
        for (std::size_t i = since; i < t.size(); ++i)
            if (std::string l = line(t[i]); !l.empty())
                out.push_back(std::to_string(t[i].update - base + 1) + ": " + l);
        return out;
    }
    Lines effects(std::size_t from) const {
        Lines out;
        const crew::Trace &t = sim->trace();
        for (std::size_t i = from; i < t.size(); ++i)
            if (std::string l = line(t[i]); !l.empty()) out.push_back(l);
        return out;
    }
    int32_t var(const char *name) const { return sim->var(name).value_or(-999999); }
};

// ---- Buttons ------------------------------------------------------------------------------------

TEST(Buttons, EachAreaCoversItsBoxOnTheFaceAndRsvdHasNone) {
    Panel p;
    const crew_test::AreaBox boxes[] = {
        {"CRZ", 71, 38, 31, 31},          {"NO_DSRB", 161, 37, 31, 30},       {"TOD", 206, 38, 32, 30},
        {"ARR_EARLY", 250, 37, 32, 32},   {"ARR_LATE", 72, 81, 30, 31},       {"HOLD", 116, 83, 31, 31},
        {"DRINK", 160, 83, 31, 29},       {"FOOD", 204, 81, 33, 32},          {"DIVERT", 250, 83, 32, 30},
        {"START_BOARD", 299, 37, 34, 32}, {"DISARM_SLIDES", 346, 39, 28, 29}, {"CLOSE_DOORS", 301, 83, 32, 28},
        {"CLOSE", 29, 4, 22, 22},
    };
    const std::size_t mark = p.sim->mark();
    crew_test::expect_areas_cover(*p.sim, kGauge, boxes, Sim::kLeft | Sim::kRelease);
    EXPECT_THAT(p.effects(mark), IsEmpty()) << "only an exact left click is a press";
    EXPECT_FALSE(p.sim->click(kGauge, 120, 45, Sim::kLeft)) << "RSVD, second in the top row";
}

TEST(Buttons, EachLeftClickPlaysTheCaptainsRequestToTheCabinAndNothingElse) {
    struct Case {
        const char *area;
        const char *recording;
    };
    const Case cases[] = {
        {"CRZ", "purser/incruise.wav"},         {"NO_DSRB", "purser/nodist.wav"},
        {"TOD", "purser/descent.wav"},          {"ARR_EARLY", "purser/arrearly.wav"},
        {"ARR_LATE", "purser/arrlate.wav"},     {"HOLD", "purser/hold.wav"},
        {"DRINK", "purser/coffee.wav"},         {"FOOD", "purser/food.wav"},
        {"DIVERT", "purser/divertmech.wav"},    {"START_BOARD", "purser/startboarding.wav"},
        {"DISARM_SLIDES", "purser/disarm.wav"}, {"CLOSE_DOORS", "purser/closedoorsgate.wav"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.area);
        Panel p;
        std::size_t mark = p.sim->mark();
        EXPECT_FALSE(p.sim->click(kGauge, c.area, Sim::kRight)) << "a left-click button";
        p.click(c.area, Sim::kLeft | Sim::kRight);
        EXPECT_THAT(p.effects(mark), IsEmpty());
        mark = p.sim->mark();
        p.click(c.area);
        p.tick(1);
        EXPECT_THAT(p.effects(mark), ElementsAre(c.recording));
        EXPECT_THAT(crew_test::problems(*p.sim), IsEmpty());
    }
}

TEST(Buttons, CloseDoorsAsksForTheGateRecordingUnlessNoPushbackIsNeeded) {
    struct Case {
        int32_t pushbackreq;
        const char *recording;
    };
    const Case cases[] = {
        {1, "purser/closedoorsgate.wav"},
        {0, "purser/closedoorsnongate.wav"},
        {-7, "purser/closedoorsgate.wav"},  // any value but 0 is a gate
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pushbackreq);
        Panel p;
        p.sim->set_var("pushbackreq", c.pushbackreq);
        const std::size_t mark = p.sim->mark();
        p.click("CLOSE_DOORS");
        EXPECT_THAT(p.effects(mark), ElementsAre(c.recording));
    }
}

TEST(Buttons, TheCloseBoxClosesThePopUpWindow) {
    Panel p;
    crew_test::expect_close_box_closes_popup(*p.sim, kGauge);
}

// ---- Doors and arming --------------------------------------------------------------------------

TEST(Doors, CloseWithTheCabinAnnouncementThenTheSlidesAreArmedOnceTheAircraftMoves) {
    Panel p;
    p.start("CLOSE_DOORS");
    p.tick_to(600);
    EXPECT_THAT(p.timeline(), ElementsAre("1: purser/closedoorsgate.wav", "201: facabin/close.wav",
                                          "401: key Shift+Ctrl+8", "451: event 66695 0"));

    // Standing, or at exactly 1 m/s, or with a speed that is not a number, nothing is armed.
    for (const double still : {1.0, std::numeric_limits<double>::quiet_NaN(), 0.5}) {
        p.sim->set_token(832, still);
        p.tick(50);
    }
    EXPECT_THAT(p.timeline(), ElementsAre("1: purser/closedoorsgate.wav", "201: facabin/close.wav",
                                          "401: key Shift+Ctrl+8", "451: event 66695 0"));

    p.sim->set_token(832, 1.01);
    p.base = p.sim->updates();
    p.since = p.sim->mark();
    p.tick_to(1000);
    EXPECT_THAT(p.timeline(), ElementsAre("101: facabin/armslides.wav", "301: key Shift+Ctrl+6",
                                          "401: misc/fachime.wav", "401: pursertalk 4", "431: open 30000"));
    EXPECT_TRUE(p.sim->window_open(30000));
}

TEST(Doors, ArmingStartsInTheUpdateTheDoorsCloseWhenTheAircraftIsAlreadyMoving) {
    Panel p;
    p.sim->set_token(832, 3.0);
    p.start("CLOSE_DOORS");
    p.tick_to(2000);
    EXPECT_THAT(p.timeline(),
                ElementsAre("1: purser/closedoorsgate.wav", "201: facabin/close.wav", "401: key Shift+Ctrl+8",
                            "451: event 66695 0", "551: facabin/armslides.wav", "751: key Shift+Ctrl+6",
                            "851: misc/fachime.wav", "851: pursertalk 4", "881: open 30000"))
        << "the chain ends: moving on arms nothing again";
}

TEST(Doors, WithThePaOffTheCabinIsSilentButTheKeysEventAndReportStillFollow) {
    Panel p(options(), 0);
    p.sim->set_token(832, 3.0);
    p.start("CLOSE_DOORS");
    p.tick_to(1000);
    EXPECT_THAT(p.timeline(),
                ElementsAre("1: purser/closedoorsgate.wav", "401: key Shift+Ctrl+8", "451: event 66695 0",
                            "751: key Shift+Ctrl+6", "851: misc/fachime.wav", "851: pursertalk 4", "881: open 30000"));
}

TEST(Doors, TheAnnouncementWaitsForThePaAndIsMadeWhenItComesOn) {
    Panel p(options(), 0);
    p.start("CLOSE_DOORS");
    p.tick_to(300);
    p.sim->set_var("open_pa", 1);
    p.tick_to(500);
    EXPECT_THAT(p.timeline(), ElementsAre("1: purser/closedoorsgate.wav", "301: facabin/close.wav",
                                          "401: key Shift+Ctrl+8", "451: event 66695 0"));
}

TEST(Doors, ASecondClickAsksAgainButRestartsNothing) {
    Panel p;
    p.start("CLOSE_DOORS");
    p.tick_to(150);
    p.click("CLOSE_DOORS");
    p.tick_to(700);
    EXPECT_THAT(p.timeline(), ElementsAre("1: purser/closedoorsgate.wav", "151: purser/closedoorsgate.wav",
                                          "201: facabin/close.wav", "401: key Shift+Ctrl+8", "451: event 66695 0"));
}

// The PA switch is a shared integer: with a value that is neither on nor off the arming
// announcement, and the slides key behind it, wait; the purser's report still comes and ends it.
TEST(Doors, WithThePaNeitherOnNorOffTheArmingAnnouncementAndKeyWait) {
    Panel p(options(), 2);
    p.sim->set_token(832, 3.0);
    p.start("CLOSE_DOORS");
    p.tick_to(1000);
    EXPECT_THAT(p.timeline(), ElementsAre("1: purser/closedoorsgate.wav", "401: key Shift+Ctrl+8", "451: event 66695 0",
                                          "851: misc/fachime.wav", "851: pursertalk 4", "881: open 30000"));
}

// ---- Disarming ---------------------------------------------------------------------------------

TEST(Disarm, AnnouncesDisarmsAndReportsThenReopensTheBar) {
    struct Case {
        int32_t open_pa;
        Lines timeline;
    };
    const Case cases[] = {
        {1,
         {"1: purser/disarm.wav", "221: facabin/disarm.wav", "321: key Shift+Ctrl+7", "401: misc/fachime.wav",
          "401: pursertalk 10", "421: open 30000"}},
        {0,
         {"1: purser/disarm.wav", "321: key Shift+Ctrl+7", "401: misc/fachime.wav", "401: pursertalk 10",
          "421: open 30000"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.open_pa);
        auto o = options();
        o.tokens[60] = 1.0;
        Panel p(o, c.open_pa);
        p.start("DISARM_SLIDES");
        p.tick_to(300);
        p.click("DISARM_SLIDES", Sim::kLeft | Sim::kRelease);  // no press
        p.tick_to(900);
        EXPECT_EQ(p.timeline(), c.timeline);

        // It is ready to run again from the start.
        p.sim->set_var("pursertalk", 0);  // the captain took the answer
        p.start("DISARM_SLIDES");
        p.tick_to(500);
        EXPECT_EQ(p.timeline(), c.timeline);
    }
}

TEST(Disarm, RunsAlongsideTheDoorsWithoutTouchingThem) {
    Panel p;
    p.start("CLOSE_DOORS");
    p.click("DISARM_SLIDES");
    p.tick_to(460);
    EXPECT_THAT(p.timeline(),
                ElementsAre("1: purser/closedoorsgate.wav", "1: purser/disarm.wav", "201: facabin/close.wav",
                            "221: facabin/disarm.wav", "321: key Shift+Ctrl+7", "401: key Shift+Ctrl+8",
                            "401: misc/fachime.wav", "401: pursertalk 10", "421: open 30000", "451: event 66695 0"));
}

// ---- Cruise service ----------------------------------------------------------------------------

// CRZ at a clock second, as read at the update before the click; the timeline starts at the click.
void cruise_at(Panel &p, double second) {
    p.sim->set_token(5, second);
    p.tick(1);
    p.start("CRZ");
}

TEST(CruiseService, TheClockSecondPicksTheVariantThatChimesAndCallsBack) {
    struct Case {
        double second;
        Lines timeline;
    };
    const Case cases[] = {
        {5.0, {"1: purser/incruise.wav", "30001: misc/fachime.wav", "30001: pursertalk 6", "30021: open 30000"}},
        {30.0, {"1: purser/incruise.wav", "40001: misc/fachime.wav", "40001: pursertalk 7", "40021: open 30000"}},
        {45.9, {"1: purser/incruise.wav", "50001: misc/fachime.wav", "50001: pursertalk 8", "50021: open 30000"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.second);
        Panel p;
        cruise_at(p, c.second);
        p.tick_to(51000);
        EXPECT_EQ(p.timeline(), c.timeline);
    }
}

// The other seconds of each variant, and a second that picks none, read after a first variant:
// each CRZ starts counting from 0 (the previous service was called back).
TEST(CruiseService, EachPickingSecondAndAnyOtherKeepsTheLastPick) {
    struct Case {
        double second;
        int64_t chime;
        int32_t report;
    };
    const Case cases[] = {
        {10.0, 30001, 6},
        {25.0, 40001, 7},
        {50.0, 50001, 8},
        {17.0, 50001, 8},
        {0.0, 50001, 8},
        {std::numeric_limits<double>::quiet_NaN(), 50001, 8},
        {std::numeric_limits<double>::infinity(), 50001, 8},
    };
    Panel p;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.second);
        cruise_at(p, c.second);
        p.tick_to(c.chime + 20);
        const std::string at = std::to_string(c.chime);
        EXPECT_THAT(p.timeline(), ElementsAre("1: purser/incruise.wav", at + ": misc/fachime.wav",
                                              at + ": pursertalk " + std::to_string(c.report),
                                              std::to_string(c.chime + 20) + ": open 30000"));
        p.sim->set_var("pursertalk", 0);  // the captain took the answer
    }
}

// A second CRZ while the service runs picks again but keeps the count: a variant whose chime and
// call-back are both already past chimes and calls back in the same update, even below 15000 feet
// where nothing is counted.
TEST(CruiseService, ASecondCrzPicksAgainWithoutRestartingTheCount) {
    Panel p;
    cruise_at(p, 45.0);
    p.tick_to(35000);
    p.sim->set_token(74, 12000.0);
    p.sim->set_token(5, 5.0);
    p.tick(1);
    p.click("CRZ");
    p.tick_to(35100);
    EXPECT_THAT(p.timeline(), ElementsAre("1: purser/incruise.wav", "35002: purser/incruise.wav",
                                          "35002: misc/fachime.wav", "35002: open 30000", "35002: pursertalk 6"));
}

TEST(CruiseService, CountsOnlyAbove15000FeetAndResumesWhereItStopped) {
    Panel p;
    cruise_at(p, 5.0);
    p.tick_to(20000);
    p.sim->set_token(74, 15000.0);
    p.tick(5000);
    p.sim->set_token(74, std::numeric_limits<double>::quiet_NaN());
    p.tick(5000);
    p.sim->set_token(74, 15000.5);
    p.tick(10100);
    EXPECT_THAT(p.timeline(), ElementsAre("1: purser/incruise.wav", "40001: misc/fachime.wav", "40001: pursertalk 6",
                                          "40021: open 30000"));
}

TEST(CruiseService, AFirstCrzThatPicksNoVariantNeverChimesAndTheLandingStopsIt) {
    Panel p;
    cruise_at(p, 17.0);
    p.tick_to(60000);
    EXPECT_THAT(p.timeline(), ElementsAre("1: purser/incruise.wav"));

    p.sim->set_token(60, 1.0);  // landed
    p.tick(1);
    p.sim->set_token(60, 0.0);
    cruise_at(p, 5.0);  // counts from 0 again, not from 60000
    p.tick_to(30100);
    EXPECT_THAT(p.timeline(), ElementsAre("1: purser/incruise.wav", "30001: misc/fachime.wav", "30001: pursertalk 6",
                                          "30021: open 30000"));
}

TEST(CruiseService, ALandingBetweenChimeAndCallBackLeavesTheNextServiceToCallBackWithoutAChime) {
    Panel p;
    cruise_at(p, 5.0);
    p.tick_to(30010);
    p.sim->set_token(60, 1.0);
    p.tick(100);
    EXPECT_THAT(p.timeline(), ElementsAre("1: purser/incruise.wav", "30001: misc/fachime.wav", "30001: pursertalk 6"))
        << "no call-back after the landing";

    p.sim->set_token(60, 0.0);
    cruise_at(p, 25.0);
    p.tick_to(41000);
    EXPECT_THAT(p.timeline(), ElementsAre("1: purser/incruise.wav", "40021: open 30000"));
    EXPECT_EQ(p.var("pursertalk"), 6);
}

TEST(CruiseService, OnTheGroundANewServiceWaitsUntilItCanCount) {
    auto o = options();
    o.tokens[60] = 1.0;
    o.tokens[74] = 0.0;
    Panel p(o);
    cruise_at(p, 5.0);
    p.tick(100);
    p.sim->set_token(60, 0.0);  // airborne: still below 15000 feet
    p.tick(100);
    p.sim->set_token(74, 20000.0);
    p.tick_to(30300);
    EXPECT_THAT(p.timeline(), ElementsAre("1: purser/incruise.wav", "30201: misc/fachime.wav", "30201: pursertalk 6",
                                          "30221: open 30000"));
}

// ---- Panel -------------------------------------------------------------------------------------

TEST(Panel, TheFirstDrawDiscardsWhatWasStartedBeforeIt) {
    auto o = options();
    o.open = {};
    Sim sim(o);
    sim.set_token(5, 5.0);
    sim.tick(1);
    ASSERT_TRUE(sim.click(kGauge, "CLOSE_DOORS", Sim::kLeft));
    ASSERT_TRUE(sim.click(kGauge, "DISARM_SLIDES", Sim::kLeft));
    ASSERT_TRUE(sim.click(kGauge, "CRZ", Sim::kLeft));
    sim.tick(300);
    sim.open_window(32000);
    const std::size_t mark = sim.mark();
    sim.tick(31000);
    EXPECT_THAT(crew_test::keystrokes(sim, mark), IsEmpty());
    EXPECT_THAT(crew_test::key_events(sim, mark), IsEmpty());
    EXPECT_THAT(sim.sounds_since(mark), IsEmpty()) << "neither the cabin nor the service pick survive";
}

TEST(Panel, TheLitFaceFollowsThePanelLightsAndBothLogicStringsStayHidden) {
    Panel p;
    ASSERT_EQ(p.sim->element_count(kGauge), 4);
    for (const int32_t lights : {1, 0}) {
        p.sim->set_var("lightswitch", lights);
        p.tick(1);
        EXPECT_EQ(p.sim->element(kGauge, 1).hidden, lights == 0);
        EXPECT_EQ(p.sim->element(kGauge, 1).bright, lights == 1);
    }
    EXPECT_TRUE(p.sim->element(kGauge, 2).hidden);
    EXPECT_EQ(p.sim->element(kGauge, 2).text, "0");
    EXPECT_TRUE(p.sim->element(kGauge, 3).hidden);
    EXPECT_EQ(p.sim->element(kGauge, 3).text, "0.00");
    EXPECT_THAT(p.sim->shown(kGauge), IsEmpty());
}

// The face, its lit copy and the two logic strings in chain order, and the events each area asks
// for: plain buttons the left click, the close box either button.
TEST(Panel, ItsElementsAndAreasAreThoseOfTheFace) {
    Panel p;
    using Row = crew_test::ElementRow;
    constexpr uint32_t kWhite = 0x00FFFFFF;
    EXPECT_THAT(crew_test::element_rows(*p.sim, kGauge),
                ElementsAre(Row{ELEMENT_TYPE_STATIC_IMAGE, 0, 0}, Row{ELEMENT_TYPE_SLIDER, 0, 0},
                            Row{ELEMENT_TYPE_STRING, 189, 6, 261, 10, kWhite, 10},
                            Row{ELEMENT_TYPE_STRING, 158, 88, 293, 10, kWhite, 10}));
    std::vector<crew_test::AreaFlags> expected;
    for (const char *area : {"CRZ", "NO_DSRB", "TOD", "ARR_EARLY", "ARR_LATE", "HOLD", "DRINK", "FOOD", "DIVERT",
                             "START_BOARD", "DISARM_SLIDES", "CLOSE_DOORS"})
        expected.push_back({area, MOUSE_LEFTSINGLE});
    expected.push_back({"CLOSE", MOUSE_LEFTSINGLE | MOUSE_RIGHTSINGLE});
    EXPECT_EQ(crew_test::area_flags(*p.sim, kGauge), expected);
}

}  // namespace
