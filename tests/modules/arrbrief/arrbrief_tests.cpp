// arrbrief, the approach briefing panel, through the replacement host: its selectors with their
// bounds, the landing-flap toggle, the autobrake copied to `landingbrake`, the transition level
// set from `region` at the first draw, the texts it shows, and the approach briefing composed into
// "abrief".
//
// Recordings are written as the path after "sound\jumpseat\md11\" with forward slashes
// ("apbrief/wet.wav").
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "crew/sim.hpp"
#include "crew_test.hpp"

namespace {

using crew_test::added;
using crew_test::deletes;
using crew_test::Files;
using crew_test::played;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Selects the records of this module's "abrief" group, so the helpers below count additions, plays
// and deletes for the briefing alone.
constexpr crew_test::Group kAbrief{"arrbrief", "abrief"};

constexpr uint32_t kLeft = crew::Sim::kLeft;
constexpr uint32_t kRight = crew::Sim::kRight;
constexpr uint32_t kStepHint = 0x00200000u;  // a selector's extra bit: never a plain click

// Elements in chain order (the day face is 0).
enum Element : int {
    // The values must follow the chain without gaps, since they are passed to the host as element
    // numbers and one test loops from kArrival to kElevation. Inserting an element in the panel
    // shifts all those after it.
    kLitFace = 1,
    kArrival,
    kApproach,
    kRunway,
    kAutobrake,
    kFlaps,
    kTransLevel,
    kBriefing,
    kElevation,
};

// In the air, region 0, with the panel's window open.
crew::Options options() {
    crew::Options o;
    o.modules = {"arrbrief"};
    o.open = {32000};
    // The starting level of 9000 matches none of the levels a known region sets, so a test can
    // tell a level that was set from one left alone. Token 60 at 0.0 means in the air.
    o.crew_vars = {{"region", 0}, {"translevel", 9000}, {"aptev", 1200}};
    o.tokens = {{60, 0.0}};
    return o;
}

// The host one update in: that update ended with the panel's first draw and so its reset.
std::unique_ptr<crew::Sim> start(crew::Options o = options()) {
    auto sim = std::make_unique<crew::Sim>(std::move(o));
    sim->tick(1);
    return sim;
}

// The assertion checks that the area was hit, not that the click had an effect: clicks with
// kStepHint pass here and change nothing. ASSERT_TRUE returns from this helper alone, so the
// calling test goes on after a failure.
void click(crew::Sim &sim, const char *area, uint32_t flags = kLeft, int times = 1) {
    for (int i = 0; i < times; ++i) ASSERT_TRUE(sim.click("arrbrief", area, flags)) << area;
}

std::string text(const crew::Sim &sim, int element) { return sim.element("arrbrief", element).text; }

std::string lower(std::string s) {
    for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// What the default choices brief.
const Files kDefaultBriefing = {"star/generic.wav", "iap/generic.wav", "apbrief/dry.wav", "apbrief/aboff.wav",
                                "apbrief/flap35.wav"};

// Left click on BRIEF and one update; returns the trace position before the click.
std::size_t brief_now(crew::Sim &sim) {
    // The mark is taken before the click so that whatever the click and the following update
    // record is counted. The update is needed because composing and playing happen there, not in
    // the click.
    const std::size_t mark = sim.mark();
    click(sim, "BRIEF");
    sim.tick(1);
    return mark;
}

// ---------------------------------------------------------------------------------------------
// The approach briefing.

TEST(ApproachBriefing, ComposesAllFivePartsAndPlaysThemInOneUpdateThenStaysPlayedInTheAir) {
    // STAR starts at GENERIC, so seven steps reach EGLL. IAP has the extra entry VISUAL after
    // GENERIC and needs eight. Two steps of AUTOBRAKE go from OFF past MIN to MED, and one click
    // on FLAPS turns 35 into 50.
    auto sim = start();
    click(*sim, "STAR", kRight, 7);  // EGLL
    click(*sim, "IAP", kRight, 8);   // EGLL
    click(*sim, "RUNWAY", kRight);   // wet
    click(*sim, "AUTOBRAKE", kRight, 2);
    click(*sim, "FLAPS");
    sim->tick(1);

    std::size_t mark = brief_now(*sim);
    const Files expected = {"star/egll.wav", "iap/egll.wav", "apbrief/wet.wav", "apbrief/abmed.wav",
                            "apbrief/flap50.wav"};
    EXPECT_EQ(added(*sim, kAbrief, mark), expected);
    // The result is a list of plays, each a list of files, so this demands a single play holding
    // all five parts in order.
    EXPECT_THAT(played(*sim, kAbrief, mark), ElementsAre(expected));
    // The six records are the five additions and the one play. Equal update numbers show that the
    // briefing is not spread over several updates.
    const std::vector<int64_t> updates = crew_test::updates(*sim, {.group = "abrief"}, mark);
    ASSERT_EQ(updates.size(), 6u);
    for (int64_t u : updates) EXPECT_EQ(u, updates.front()) << "composed and played in one update";
    EXPECT_EQ(sim->var("brief"), 2);

    mark = sim->mark();
    click(*sim, "BRIEF");  // while played: nothing
    sim->tick(100);
    EXPECT_TRUE(added(*sim, kAbrief, mark).empty());
    EXPECT_TRUE(played(*sim, kAbrief, mark).empty());
    EXPECT_EQ(deletes(*sim, kAbrief, mark), 0u) << "kept played in the air";

    // The mark is still the one from before the ignored left click, so the count of 1 covers the
    // whole time the briefing stayed played, plus this right click and its update.
    click(*sim, "BRIEF", kRight);
    sim->tick(1);
    EXPECT_EQ(deletes(*sim, kAbrief, mark), 1u);

    mark = brief_now(*sim);
    EXPECT_THAT(played(*sim, kAbrief, mark), ElementsAre(expected)) << "idle again after the right click";
    EXPECT_THAT(crew_test::problems(*sim), IsEmpty());
}

// On the ground the played state lasts one update: the briefing plays in the first and is deleted
// in the second, after which BRIEF works again without a right click. In the air the same state
// would last until a right click or touchdown.
TEST(ApproachBriefing, OnTheGroundIsPlayedAndClearedOnTheNextUpdate) {
    auto o = options();
    o.tokens[60] = 1.0;
    auto sim = start(o);
    std::size_t mark = brief_now(*sim);
    EXPECT_THAT(played(*sim, kAbrief, mark), ElementsAre(kDefaultBriefing));
    EXPECT_EQ(deletes(*sim, kAbrief, mark), 0u);
    sim->tick(1);
    EXPECT_EQ(deletes(*sim, kAbrief, mark), 1u);
    sim->tick(10);
    EXPECT_EQ(deletes(*sim, kAbrief, mark), 1u) << "cleared once";

    mark = brief_now(*sim);
    EXPECT_THAT(played(*sim, kAbrief, mark), ElementsAre(kDefaultBriefing)) << "and can be given again";

    // Only exactly 1.0 is on the ground.
    sim->set_token(60, 0.5);
    sim->tick(1);  // the clear asked for on the ground still runs
    // The mark has to come after that extra update. Otherwise the delete still owed to the
    // previous briefing would be counted against this one, and the final check for no deletes
    // would fail although 0.5 counts as airborne.
    mark = brief_now(*sim);
    sim->tick(10);
    EXPECT_THAT(played(*sim, kAbrief, mark), ElementsAre(kDefaultBriefing));
    EXPECT_EQ(deletes(*sim, kAbrief, mark), 0u);
}

// Clearing takes two updates after the token changes: one sees the ground and asks for the clear,
// the next carries it out. The twenty updates before show that time alone does not clear the
// briefing.
TEST(ApproachBriefing, TouchdownClearsABriefingPlayedInTheAir) {
    auto sim = start();
    std::size_t mark = brief_now(*sim);
    sim->tick(20);
    EXPECT_EQ(deletes(*sim, kAbrief, mark), 0u);
    sim->set_token(60, 1.0);
    sim->tick(1);
    EXPECT_EQ(deletes(*sim, kAbrief, mark), 0u) << "cleared on the update after the ground is seen";
    sim->tick(1);
    EXPECT_EQ(deletes(*sim, kAbrief, mark), 1u);
}

TEST(ApproachBriefing, EachChoiceBriefsItsOwnRecording) {
    struct Case {
        const char *what;
        std::function<void(crew::Sim &)> choose;
        // Position of the changed recording in the briefing: 0 arrival, 1 approach, 2 runway, 3
        // autobrake, 4 flaps. The other four must keep their defaults, so a choice that leaked
        // into another part would be caught.
        std::size_t part;
        const char *file;
    };
    const Case cases[] = {
        {"last arrival route", [](crew::Sim &s) { click(s, "STAR", kRight, 20); }, 0, "star/rksi.wav"},
        {"visual approach", [](crew::Sim &s) { click(s, "IAP", kRight); }, 1, "iap/visual.wav"},
        {"last approach", [](crew::Sim &s) { click(s, "IAP", kRight, 21); }, 1, "iap/rksi.wav"},
        {"contaminated runway", [](crew::Sim &s) { click(s, "RUNWAY", kRight, 2); }, 2, "apbrief/cont.wav"},
        {"autobrake minimum", [](crew::Sim &s) { click(s, "AUTOBRAKE", kRight); }, 3, "apbrief/abmin.wav"},
        {"autobrake maximum", [](crew::Sim &s) { click(s, "AUTOBRAKE", kRight, 3); }, 3, "apbrief/abmax.wav"},
        {"flaps 50 written as 2 by another gauge", [](crew::Sim &s) { s.set_var("landingflap", 2); }, 4,
         "apbrief/flap50.wav"},
        {"flaps 50 written as -1", [](crew::Sim &s) { s.set_var("landingflap", -1); }, 4, "apbrief/flap50.wav"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh host for each case starts from the default choices. The choice is made after
        // start(), because the first draw would have reset it, and one update runs before BRIEF is
        // clicked.
        auto sim = start();
        c.choose(*sim);
        sim->tick(1);
        const std::size_t mark = brief_now(*sim);
        Files expected = kDefaultBriefing;
        expected[c.part] = c.file;
        EXPECT_EQ(added(*sim, kAbrief, mark), expected);
        EXPECT_THAT(played(*sim, kAbrief, mark), ElementsAre(expected));
    }
}

// A right click asks for a return to idle even when nothing is playing. If that request stayed
// pending, it would delete the next briefing, so the test plays one afterwards and watches twenty
// updates for a delete.
TEST(BriefButton, ARightClickWhileIdleLeavesTheBriefingIdleAndWritesBriefTwo) {
    auto sim = start();
    std::size_t mark = sim->mark();
    click(*sim, "BRIEF", kRight);
    EXPECT_EQ(sim->var("brief"), 2);
    sim->tick(5);
    EXPECT_TRUE(added(*sim, kAbrief, mark).empty());
    EXPECT_TRUE(played(*sim, kAbrief, mark).empty());

    mark = brief_now(*sim);
    EXPECT_THAT(played(*sim, kAbrief, mark), ElementsAre(kDefaultBriefing));
    sim->tick(20);
    EXPECT_EQ(deletes(*sim, kAbrief, mark), 0u) << "the idle right click was used up at once";

    // Zero serves as a marker, since a handled right click writes 2 at once. The two clicks
    // combine a button with the extra bit and both buttons together, so a handler that tested
    // single bits instead of the whole value would be exposed.
    sim->set_var("brief", 0);
    click(*sim, "BRIEF", kLeft | kStepHint);
    click(*sim, "BRIEF", kLeft | kRight);
    EXPECT_EQ(sim->var("brief"), 0) << "only a plain left or right click is a click on BRIEF";
}

// ---------------------------------------------------------------------------------------------
// Selectors.

TEST(Selectors, ArrivalAndApproachStepThroughTheirTablesAndBriefEachOnesFile) {
    // One selector with its texts in stepping order. The file name is the text in lower case
    // inside the selector's folder, so "CYUL" in the STAR table gives "star/cyul.wav". A new entry
    // in the panel needs its text at the same position here.
    struct Table {
        const char *area;
        int element;
        const char *folder;
        std::size_t part;
        std::vector<std::string> texts;
    };
    const Table tables[] = {
        {"STAR", kArrival, "star", 0, {"GENERIC", "CYUL", "CYVR", "CYYZ", "EDDF", "EDDM", "EGCC",
                                       "EGLL",    "EGPF", "EHAM", "EIDW", "KATL", "KBOS", "KDEN",
                                       "KJFK",    "KLAX", "KSFO", "LEMD", "LFPB", "RCTP", "RKSI"}},
        {"IAP", kApproach, "iap", 1, {"GENERIC", "VISUAL", "CYUL", "CYVR", "CYYZ", "EDDF", "EDDM", "EGCC",
                                      "EGLL",    "EGPF",   "EHAM", "EIDW", "KATL", "KBOS", "KDEN", "KJFK",
                                      "KLAX",    "KSFO",   "LEMD", "LFPB", "RCTP", "RKSI"}},
    };
    for (const Table &t : tables) {
        SCOPED_TRACE(t.area);
        auto sim = start();
        click(*sim, t.area, kLeft);
        sim->tick(1);
        EXPECT_EQ(text(*sim, t.element), t.texts.front()) << "no step below the first";
        for (std::size_t k = 0; k < t.texts.size(); ++k) {
            SCOPED_TRACE(t.texts[k]);
            // The first entry needs no click because the selector already stands there. From then
            // on each pass moves one step, so a skipped or repeated entry shows up at its own
            // position.
            if (k > 0) click(*sim, t.area, kRight);
            sim->tick(1);
            EXPECT_EQ(text(*sim, t.element), t.texts[k]);
            const std::size_t mark = brief_now(*sim);
            const Files parts = added(*sim, kAbrief, mark);
            ASSERT_EQ(parts.size(), 5u);
            EXPECT_EQ(parts[t.part], std::string(t.folder) + "/" + lower(t.texts[k]) + ".wav");
            // In the air the briefing stays played and a left click on BRIEF is ignored. Without
            // this right click the next pass would add no files and stop at the size check.
            click(*sim, "BRIEF", kRight);
            sim->tick(1);
        }
        click(*sim, t.area, kRight);
        sim->tick(1);
        EXPECT_EQ(text(*sim, t.element), t.texts.back()) << "no step past the last";
    }
}

// The rows form one sequence on one host: each expects the state left by those before it, so they
// cannot be reordered or removed singly. The repeated rows at CONT, OFF and MAX check the ends of
// the tables, and each row also checks that the other selector did not move.
TEST(Selectors, RunwayAndAutobrakeStepWithinTheirTablesAndTheAutobrakeGoesToLandingbrake) {
    struct Step {
        const char *area;
        uint32_t flags;
        const char *runway, *autobrake;
        int32_t landingbrake;
    };
    // clang-format off
    const Step steps[] = {
        {"RUNWAY",    kLeft,  "DRY",  "OFF", 0},
        {"RUNWAY",    kRight, "WET",  "OFF", 0},
        {"RUNWAY",    kRight, "CONT", "OFF", 0},
        {"RUNWAY",    kRight, "CONT", "OFF", 0},
        {"RUNWAY",    kLeft,  "WET",  "OFF", 0},
        {"AUTOBRAKE", kLeft,  "WET",  "OFF", 0},
        {"AUTOBRAKE", kRight, "WET",  "MIN", 1},
        {"AUTOBRAKE", kRight, "WET",  "MED", 2},
        {"AUTOBRAKE", kRight, "WET",  "MAX", 3},
        {"AUTOBRAKE", kRight, "WET",  "MAX", 3},
        {"AUTOBRAKE", kRight | kStepHint, "WET", "MAX", 3},
        {"AUTOBRAKE", kLeft,  "WET",  "MED", 2},
    };
    // clang-format on
    auto sim = start();
    // The selector stands at OFF, so the next update must write 0 over this 3. The copy is made
    // from the panel's own choice and does not read `landingbrake` back.
    sim->set_var("landingbrake", 3);  // another gauge's write lasts until the next run
    sim->tick(1);
    EXPECT_EQ(sim->var("landingbrake"), 0);
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const Step &s = steps[i];
        SCOPED_TRACE(::testing::Message() << "step " << i + 1 << ": " << s.area);
        click(*sim, s.area, s.flags);
        sim->tick(1);
        EXPECT_EQ(text(*sim, kRunway), s.runway);
        EXPECT_EQ(text(*sim, kAutobrake), s.autobrake);
        EXPECT_EQ(sim->var("landingbrake"), s.landingbrake);
    }

    // The same check with a choice other than zero: the last row left the selector at MED, so the
    // update must restore 2.
    sim->set_var("landingbrake", 0);
    sim->tick(1);
    EXPECT_EQ(sim->var("landingbrake"), 2);
}

// The bound is tested before the step, so a value between steps can pass it: 17999 is below 18000
// and becomes 18499. Downwards, a full step must fit above the lowest value: 3500 goes to 3000 but
// 3499 stays. Each direction checks its own bound alone, which is why 0 can rise to 500 although
// that is below 3000.
TEST(Selectors, TransitionLevelAndElevationStepComparingAsUnsignedNumbers) {
    struct Case {
        const char *area, *var;
        int32_t from;
        uint32_t flags;
        int32_t to;
    };
    // clang-format off
    const Case cases[] = {
        {"TRANSLEVEL", "translevel", 18000, kRight, 18000},
        {"TRANSLEVEL", "translevel", 17999, kRight, 18499},
        {"TRANSLEVEL", "translevel", 17500, kRight, 18000},
        {"TRANSLEVEL", "translevel", 3500,  kLeft,  3000},
        {"TRANSLEVEL", "translevel", 3000,  kLeft,  3000},
        {"TRANSLEVEL", "translevel", 4250,  kLeft,  3750},  // steps of 500 from where it is
        {"TRANSLEVEL", "translevel", 3499,  kLeft,  3499},
        {"TRANSLEVEL", "translevel", 0,     kRight, 500},
        {"TRANSLEVEL", "translevel", -1,    kLeft,  -501},  // as unsigned, far above the lowest
        {"TRANSLEVEL", "translevel", -1,    kRight, -1},
        {"TRANSLEVEL", "translevel", 6000,  kRight | kStepHint, 6000},
        {"APTEV",      "aptev",      0,     kLeft,  0},
        {"APTEV",      "aptev",      99,    kLeft,  99},
        {"APTEV",      "aptev",      100,   kLeft,  0},
        {"APTEV",      "aptev",      1250,  kLeft,  1150},
        {"APTEV",      "aptev",      99000, kRight, 99000},
        {"APTEV",      "aptev",      98999, kRight, 99099},
        {"APTEV",      "aptev",      0,     kRight, 100},
        {"APTEV",      "aptev",      -50,   kLeft,  -150},
        {"APTEV",      "aptev",      -50,   kRight, -50},
        {"APTEV",      "aptev",      500,   kLeft | kStepHint, 500},
    };
    // clang-format on
    auto sim = start();
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.area << " from " << c.from << " flags 0x" << std::hex << c.flags);
        // Writing the variable first makes the rows independent of each other. No update runs
        // between the click and the check, so the click itself must change the value. For -50 the
        // comparison sees 4294967246, which is not below 99000 and so cannot step up, but can step
        // down to -150.
        sim->set_var(c.var, c.from);
        click(*sim, c.area, c.flags);
        EXPECT_EQ(sim->var(c.var), c.to);
    }
}

// Both buttons do the same thing, unlike on the selectors. The toggle writes 0 for any value but
// zero and 1 for zero, so a 2 left by another gauge becomes 0 rather than 3 or 1. A click with the
// extra bit leaves the value as it was.
TEST(LandingFlap, TogglesOnTheSelectorAreaAndShowsFiftyForAnyValueButZero) {
    struct Case {
        int32_t from;
        uint32_t flags;
        int32_t to;
        const char *shown;
    };
    // clang-format off
    const Case cases[] = {
        {0, kLeft,  1, "50"},
        {1, kRight, 0, "35"},
        {2, kLeft,  0, "35"},
        {0, kRight, 1, "50"},
        {1, kLeft | kStepHint, 1, "50"},
    };
    // clang-format on
    auto sim = start();
    EXPECT_EQ(text(*sim, kFlaps), "35");
    sim->set_var("landingflap", 2);
    sim->tick(1);
    EXPECT_EQ(text(*sim, kFlaps), "50");
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "from " << c.from << " flags 0x" << std::hex << c.flags);
        sim->set_var("landingflap", c.from);
        click(*sim, "FLAPS", c.flags);
        // The variable is checked before the update and the text after it, because the click
        // writes the value at once while the text follows on the next update.
        EXPECT_EQ(sim->var("landingflap"), c.to);
        sim->tick(1);
        EXPECT_EQ(text(*sim, kFlaps), c.shown);
    }
}

// ---------------------------------------------------------------------------------------------
// The first draw.

TEST(FirstDraw, SetsTheTransitionLevelOfTheRegion) {
    struct Case {
        int32_t region, level;
    };
    // clang-format off
    const Case cases[] = {
        {0, 18000}, {1, 6000}, {2, 6000}, {3, 4000}, {4, 5000},
        {5, 9000}, {7, 9000}, {-1, 9000},  // any other region keeps what was there
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "region " << c.region);
        auto o = options();
        o.crew_vars["region"] = c.region;
        auto sim = start(o);
        EXPECT_EQ(sim->var("translevel"), c.level);
        // The first draw comes at the end of its update, after the texts were made, so the new
        // level needs one more update to be shown.
        sim->tick(1);
        EXPECT_EQ(text(*sim, kTransLevel), std::to_string(c.level));
    }
}

// Starting with no window open separates updates from draws: five updates pass without the reset.
// Region 3 then gives 4000 at the first draw.
TEST(FirstDraw, HappensOnceAtTheFirstDrawOfEachLoad) {
    auto o = options();
    o.open = {};
    o.crew_vars["region"] = 3;
    crew::Sim sim(o);
    sim.tick(5);
    EXPECT_EQ(sim.var("translevel"), 9000) << "not drawn yet";

    sim.open_window(32000);
    sim.tick(1);
    EXPECT_EQ(sim.var("translevel"), 4000);

    // Region 4 would give 5000, so a second reset on reopening could not go unnoticed against the
    // 7000 written here. The same region then explains the 5000 after the reload, where the reset
    // is wanted.
    sim.set_var("region", 4);
    sim.set_var("translevel", 7000);
    sim.close_window(32000);
    sim.open_window(32000);
    sim.tick(10);
    EXPECT_EQ(sim.var("translevel"), 7000) << "reopening the window resets nothing";

    sim.reload("arrbrief");
    sim.tick(1);
    EXPECT_EQ(sim.var("translevel"), 5000) << "a new load draws for the first time again";
}

TEST(FirstDraw, ClearsThePanelsOwnChoices) {
    // The host is built directly because start() would already have run the first draw.
    crew::Sim sim(options());
    // Clicks before the first draw: the first update still shows them, and its draw resets them.
    click(sim, "STAR", kRight, 2);
    click(sim, "IAP", kRight);
    click(sim, "RUNWAY", kRight);
    click(sim, "AUTOBRAKE", kRight, 3);
    click(sim, "BRIEF", kLeft);
    sim.tick(1);
    EXPECT_EQ(text(sim, kArrival), "CYVR");
    EXPECT_EQ(text(sim, kApproach), "VISUAL");
    EXPECT_EQ(text(sim, kRunway), "WET");
    EXPECT_EQ(text(sim, kAutobrake), "MAX");

    // Taken before the second update so that a delete made there is counted as well. The additions
    // further down are counted from the later mark, just before the new click on BRIEF.
    const std::size_t mark = sim.mark();
    sim.tick(1);
    EXPECT_EQ(text(sim, kArrival), "GENERIC");
    EXPECT_EQ(text(sim, kApproach), "GENERIC");
    EXPECT_EQ(text(sim, kRunway), "DRY");
    EXPECT_EQ(text(sim, kAutobrake), "OFF");
    EXPECT_EQ(sim.var("landingbrake"), 0);

    // The briefing played before the draw was forgotten there, so BRIEF works at once.
    const std::size_t again = brief_now(sim);
    // The reset drops the played state without deleting anything, unlike a right click or
    // touchdown. If the state had survived, the left click would have been ignored and the checks
    // below would find no files.
    EXPECT_EQ(deletes(sim, kAbrief, mark), 0u);
    EXPECT_EQ(added(sim, kAbrief, again), kDefaultBriefing);
    EXPECT_EQ(played(sim, kAbrief, again).size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Texts and frame rules as this panel has them.

TEST(Texts, ShowTheLevelAndElevationAtFullBrightnessWhileTheLitFaceFollowsTheSwitch) {
    auto sim = start();
    sim->set_var("aptev", 5400);
    for (const int32_t night : {0, 1, 2}) {
        SCOPED_TRACE(night);
        sim->set_var("lightswitch", night);
        sim->tick(1);
        EXPECT_EQ(sim->element("arrbrief", kLitFace).hidden, night != 1);
        for (int e = kArrival; e <= kElevation; ++e) {
            if (e == kBriefing) continue;
            SCOPED_TRACE(e);
            EXPECT_TRUE(sim->element("arrbrief", e).bright);
            EXPECT_FALSE(sim->element("arrbrief", e).hidden);
        }
        EXPECT_TRUE(sim->element("arrbrief", kBriefing).hidden) << "the briefing's logic string";
    }
    // The level is 18000 and not the 9000 from options(), because region 0 set it at the first
    // draw.
    EXPECT_EQ(text(*sim, kTransLevel), "18000");
    EXPECT_EQ(text(*sim, kElevation), "5400");
}

// start() has already opened the window and run an update, so the shared helper finds a panel that
// can be closed.
TEST(CloseBox, ClosesThePopUpWindowOnEitherButton) {
    auto sim = start();
    crew_test::expect_close_box_closes_popup(*sim, "arrbrief");
}

TEST(MouseAreas, EachNamedAreaCoversItsBoxOnTheFace) {
    // clang-format off
    const crew_test::AreaBox boxes[] = {
        {"STAR",       80,  25,  115, 26}, {"IAP",   81,  61, 111, 23}, {"RUNWAY", 81,  93,  111, 25},
        {"AUTOBRAKE",  259, 24,  115, 26}, {"FLAPS", 259, 58, 116, 27}, {"TRANSLEVEL", 115, 133, 68, 22},
        {"BRIEF",      259, 90,  115, 29}, {"CLOSE", 21,  0,  35,  25}, {"APTEV",  227, 133, 65,  25},
    };
    // clang-format on
    auto sim = start();
    // The list includes CLOSE, where a plain click on either button would close the window while
    // the boxes are still being tried. Plain clicks elsewhere would also move the selectors.
    crew_test::expect_areas_cover(*sim, "arrbrief", boxes, kLeft | kStepHint);  // an event no handler acts on
}

}  // namespace
