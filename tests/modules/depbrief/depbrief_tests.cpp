// depbrief, the departure briefing panel, through the replacement host: its selectors and toggles
// with their bounds, the shared variables it writes (anti-ice, transition-altitude floor, pushback
// default), the texts it shows, and the takeoff briefing composed into "dbrief".
//
// Recordings are written as the path after "sound\jumpseat\md11\" with forward slashes
// ("tobrief/flap15.wav").
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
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

// Trace filter for the helpers added, played and deletes: they report on the dbrief group of the
// depbrief module, so the order of files in their results is the order of the briefing's parts.
constexpr crew_test::Group kDbrief{"depbrief", "dbrief"};

constexpr uint32_t kLeft = crew::Sim::kLeft;
constexpr uint32_t kRight = crew::Sim::kRight;
// Or'ed with a button bit in the cases below to show that the panel compares the whole flag word:
// kRight | kStepHint leaves a selector where it was although the right-button bit is set.
constexpr uint32_t kStepHint = 0x00200000u;  // a selector's extra bit: never a plain click

// Elements in chain order (the day face is 0).
enum Element : int {
    // The numbers count on from 1 without gaps, which makes kBriefing 10 and kV3 16. An element
    // inserted into the panel's chain shifts those after it, and the brightness test walks kPilot
    // to kV3 as one range.
    kLitFace = 1,
    kPilot,
    kFlaps,
    kThrust,
    kRunway,
    kAntiIce,
    kWeight,
    kAirport,
    kTransalt,
    kBriefing,
    kPushback,
    kAircraft,
    kV1,
    kVr,
    kV2,
    kV3,
};

// A passenger aircraft on the ground, dry runway, flaps 15, with the panel's window open.
crew::Options options() {
    // The default briefing follows from these values: flaps 15 gives flap15.wav and precipitation
    // state 2.0 gives rwydry.wav. Token 60 at 1.0 means on the ground; at 0.0 the panel would
    // re-arm each briefing as soon as it is played.
    crew::Options o;
    o.modules = {"simvars", "depbrief"};
    o.open = {32000};
    o.crew_vars = {{"toflap", 15}, {"transalt", 5000}, {"v1", 150}, {"vr", 155}, {"v2", 160}, {"v3", 180}};
    o.tokens = {{60, 1.0}};
    o.sim = {{"AMBIENT PRECIP STATE", 2.0}};
    return o;
}

// The host one update in: that update ended with the panel's first draw and so its reset.
std::unique_ptr<crew::Sim> start(crew::Options o = options()) {
    // Clicks on the panel's own choices belong after this first update, because the reset at its
    // end would undo them. The pushback default is taken once more in the next update, so a test
    // that sets pushbackreq and then ticks must let that one pass first.
    auto sim = std::make_unique<crew::Sim>(std::move(o));
    sim->tick(1);
    return sim;
}

void click(crew::Sim &sim, const char *area, uint32_t flags = kLeft, int times = 1) {
    // The clicks follow each other with no update in between, and a selector takes one step for
    // each. A failed ASSERT_TRUE returns from this helper only; the calling test is marked as
    // failed but runs on.
    for (int i = 0; i < times; ++i) ASSERT_TRUE(sim.click("depbrief", area, flags)) << area;
}

// Reads the text of the last update. A value changed by a click or by set_var shows up here only
// after another tick, whereas the variable itself can be read at once.
std::string text(const crew::Sim &sim, int element) { return sim.element("depbrief", element).text; }

// What the default options brief.
const Files kDefaultBriefing = {"tobrief/catakeoff.wav", "tobrief/flap15.wav", "tobrief/thrustreduced.wav",
                                "tobrief/rwydry.wav",    "tobrief/eainr.wav",  "tobrief/emergunder.wav",
                                "sid/generic.wav"};

// Left click on BRIEF and one update; returns the trace position before the click.
std::size_t brief_now(crew::Sim &sim) {
    // The mark is taken before the click so that nothing the briefing does can fall ahead of it.
    // Callers pass it to added, played and deletes to look at this one briefing alone.
    const std::size_t mark = sim.mark();
    click(sim, "BRIEF");
    sim.tick(1);
    return mark;
}

// ---------------------------------------------------------------------------------------------
// The takeoff briefing.

TEST(TakeoffBriefing, ComposesAllSevenPartsAndPlaysThemInTheUpdateAfterTheClick) {
    auto sim = start();
    sim->set_sim("AMBIENT PRECIP STATE", 4.0);
    click(*sim, "ANTI_ICE", kRight);  // engines
    // The selector starts at GENERIC, position 0, so seven right clicks reach position 7 of the
    // airport list, EGLL.
    click(*sim, "SID", kRight, 7);    // EGLL
    sim->tick(1);

    const std::size_t mark = brief_now(*sim);
    const Files expected = {"tobrief/catakeoff.wav", "tobrief/flap15.wav", "tobrief/thrustreduced.wav",
                            "tobrief/rwywet.wav",    "tobrief/eaireq.wav", "tobrief/emergunder.wav",
                            "sid/egll.wav"};
    EXPECT_EQ(added(*sim, kDbrief, mark), expected);
    EXPECT_THAT(played(*sim, kDbrief, mark), ElementsAre(expected));
    const std::vector<int64_t> updates = crew_test::updates(*sim, {.module = "depbrief", .group = "dbrief"}, mark);
    // Seven files added plus one play make eight trace entries. The ASSERT also guards the loop
    // below: with an empty list there would be nothing to compare and the test would pass without
    // proving anything.
    ASSERT_EQ(updates.size(), 8u);
    for (int64_t u : updates) EXPECT_EQ(u, updates.front()) << "composed and played in one update";
    EXPECT_EQ(deletes(*sim, kDbrief, mark), 0u) << "kept while on the ground";
    EXPECT_EQ(sim->var("brief"), 1);
    EXPECT_THAT(crew_test::problems(*sim), IsEmpty());
}

TEST(TakeoffBriefing, EachChoiceBriefsItsOwnRecording) {
    // part is the index into kDefaultBriefing of the one file the choice replaces; the other six
    // must stay as they are. For example flaps 10 has part 1 and turns flap15.wav into flap10.wav.
    struct Case {
        const char *what;
        std::function<void(crew::Sim &)> choose;
        std::size_t part;
        const char *file;
    };
    // Anti-ice is briefed from the shared variables, not from the selector: wai 1 with eai still 0
    // already gives eaiwai.wav. For the airport, 19 right clicks go from position 0 to the last of
    // the twenty.
    const Case cases[] = {
        {"first officer's takeoff", [](crew::Sim &s) { s.set_var("fotakeoff", 1); }, 0, "tobrief/fotakeoff.wav"},
        {"flaps 10", [](crew::Sim &s) { s.set_var("toflap", 10); }, 1, "tobrief/flap10.wav"},
        {"flaps 18", [](crew::Sim &s) { s.set_var("toflap", 18); }, 1, "tobrief/flap18.wav"},
        {"flaps 25", [](crew::Sim &s) { s.set_var("toflap", 25); }, 1, "tobrief/flap25.wav"},
        {"full thrust", [](crew::Sim &s) { click(s, "THRUST"); }, 2, "tobrief/thrustfull.wav"},
        {"contaminated runway", [](crew::Sim &s) { s.set_sim("AMBIENT PRECIP STATE", 8.0); }, 3, "tobrief/rwycont.wav"},
        {"engine and wing anti-ice", [](crew::Sim &s) { click(s, "ANTI_ICE", kRight, 2); }, 4, "tobrief/eaiwai.wav"},
        {"wing anti-ice set by the crew bar alone", [](crew::Sim &s) { s.set_var("wai", 1); }, 4, "tobrief/eaiwai.wav"},
        {"over weight", [](crew::Sim &s) { click(s, "WEIGHT", kRight); }, 5, "tobrief/emergover.wav"},
        {"last airport", [](crew::Sim &s) { click(s, "SID", kRight, 19); }, 6, "sid/rksi.wav"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh panel for each case keeps one choice from leaking into the next and leaves the
        // briefing armed, since it plays only once until it is re-armed.
        auto sim = start();
        c.choose(*sim);
        sim->tick(1);
        const std::size_t mark = brief_now(*sim);
        Files expected = kDefaultBriefing;
        expected[c.part] = c.file;
        EXPECT_EQ(added(*sim, kDbrief, mark), expected);
        EXPECT_THAT(played(*sim, kDbrief, mark), ElementsAre(expected));
    }
}

TEST(TakeoffBriefing, WaitsAtAValueThatMatchesNoRowAndGoesOnOnceItIsValid) {
    // spoil sets a value for which there is no recording and mend puts the default back.
    // parts_before counts the files already appended when the briefing stops, which is also the
    // index of the waiting part.
    struct Case {
        const char *what;
        std::function<void(crew::Sim &)> spoil, mend;
        std::size_t parts_before;
    };
    // The position of the bad value decides how much is appended. Flaps come second, so flaps 9
    // leaves one file, while the runway comes fourth, so a bad precipitation state leaves three.
    const Case cases[] = {
        {"fotakeoff 2", [](crew::Sim &s) { s.set_var("fotakeoff", 2); },
         [](crew::Sim &s) { s.set_var("fotakeoff", 0); }, 0},
        {"flaps 9", [](crew::Sim &s) { s.set_var("toflap", 9); }, [](crew::Sim &s) { s.set_var("toflap", 15); }, 1},
        {"flaps 26", [](crew::Sim &s) { s.set_var("toflap", 26); }, [](crew::Sim &s) { s.set_var("toflap", 15); }, 1},
        {"no precipitation state", [](crew::Sim &s) { s.set_sim("AMBIENT PRECIP STATE", 0.0); },
         [](crew::Sim &s) { s.set_sim("AMBIENT PRECIP STATE", 2.0); }, 3},
        {"rain and snow together", [](crew::Sim &s) { s.set_sim("AMBIENT PRECIP STATE", 12.0); },
         [](crew::Sim &s) { s.set_sim("AMBIENT PRECIP STATE", 2.0); }, 3},
        {"engine anti-ice 2", [](crew::Sim &s) { s.set_var("eai", 2); }, [](crew::Sim &s) { s.set_var("eai", 0); }, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto sim = start();
        c.spoil(*sim);
        sim->tick(1);
        const std::size_t mark = brief_now(*sim);
        // Twenty more updates with the bad value still in place show that waiting does not append
        // the earlier parts again on each pass.
        sim->tick(20);
        const Files before(kDefaultBriefing.begin(),
                           kDefaultBriefing.begin() + static_cast<std::ptrdiff_t>(c.parts_before));
        EXPECT_EQ(added(*sim, kDbrief, mark), before) << "appended up to the waiting part, and not again";
        EXPECT_TRUE(played(*sim, kDbrief, mark).empty());

        const std::size_t resumed = sim->mark();
        c.mend(*sim);
        sim->tick(1);
        // Only the tail may be added after mending. With parts_before 3, the first three files are
        // already in the group and the remaining four, from rwydry.wav to generic.wav, follow in a
        // single update without a new click.
        const Files rest(kDefaultBriefing.begin() + static_cast<std::ptrdiff_t>(c.parts_before),
                         kDefaultBriefing.end());
        EXPECT_EQ(added(*sim, kDbrief, resumed), rest);
        EXPECT_THAT(played(*sim, kDbrief, resumed), ElementsAre(kDefaultBriefing)) << "the group kept its first parts";
    }
}

TEST(TakeoffBriefing, IsPlayedOnceAndIgnoresLeftClicksUntilARightClickRearmsIt) {
    auto sim = start();
    brief_now(*sim);

    std::size_t mark = sim->mark();
    // This click has no visible effect now, but it must not be remembered either: the right click
    // below re-arms the briefing, and a left click kept from here would start it again unasked.
    click(*sim, "BRIEF");
    sim->tick(30);
    EXPECT_TRUE(added(*sim, kDbrief, mark).empty());
    EXPECT_TRUE(played(*sim, kDbrief, mark).empty());
    EXPECT_EQ(deletes(*sim, kDbrief, mark), 0u);

    mark = sim->mark();
    click(*sim, "BRIEF", kRight);
    sim->tick(1);
    EXPECT_EQ(deletes(*sim, kDbrief, mark), 1u);
    EXPECT_TRUE(played(*sim, kDbrief, mark).empty()) << "the left click given while played was cleared with it";

    // Shows that re-arming restores the whole sequence: a new left click composes all seven parts
    // from the start, not just those that would follow an earlier stop.
    mark = brief_now(*sim);
    EXPECT_THAT(played(*sim, kDbrief, mark), ElementsAre(kDefaultBriefing));
    sim->tick(5);
    EXPECT_EQ(deletes(*sim, kDbrief, mark), 0u) << "the right click was used up by the first re-arming";
}

// A right click is kept until there is a played briefing to delete. Given early, it therefore lets
// the next briefing play in full and clears the group in the same update, after the play.
TEST(TakeoffBriefing, ARightClickGivenBeforeItIsPlayedDeletesItInTheUpdateItIsPlayed) {
    auto sim = start();
    std::size_t mark = sim->mark();
    click(*sim, "BRIEF", kRight);
    sim->tick(10);
    EXPECT_EQ(deletes(*sim, kDbrief, mark), 0u) << "nothing to re-arm yet";
    // The right click writes brief as the left one does, so the variable being 1 does not mean
    // that a briefing was asked for or played.
    EXPECT_EQ(sim->var("brief"), 1);

    mark = brief_now(*sim);
    EXPECT_THAT(played(*sim, kDbrief, mark), ElementsAre(kDefaultBriefing));
    EXPECT_EQ(deletes(*sim, kDbrief, mark), 1u);
    const std::vector<int64_t> updates = crew_test::updates(*sim, {.module = "depbrief", .group = "dbrief"}, mark);
    ASSERT_FALSE(updates.empty());
    EXPECT_EQ(updates.back(), updates.front()) << "deleted in the update it was played";

    // The early right click is spent by now. This second briefing plays without another re-arming
    // and, unlike the first, stays undeleted.
    mark = brief_now(*sim);
    EXPECT_THAT(played(*sim, kDbrief, mark), ElementsAre(kDefaultBriefing)) << "BRIEF can be used again at once";
    sim->tick(5);
    EXPECT_EQ(deletes(*sim, kDbrief, mark), 0u);
}

// Token 60 is the ground signal. The test takes it through 0.5, 0.0 and back to 1.0, with a played
// briefing each time, to separate the exact comparison with 0.0 from a mere drop below 1.
TEST(TakeoffBriefing, IsRearmedWhenTheAircraftIsInTheAir) {
    auto sim = start();
    brief_now(*sim);

    std::size_t mark = sim->mark();
    sim->set_token(60, 0.5);  // only exactly 0.0 is in the air
    sim->tick(5);
    EXPECT_EQ(deletes(*sim, kDbrief, mark), 0u);

    sim->set_token(60, 0.0);
    sim->tick(1);
    EXPECT_EQ(deletes(*sim, kDbrief, mark), 1u);

    mark = brief_now(*sim);
    EXPECT_THAT(played(*sim, kDbrief, mark), ElementsAre(kDefaultBriefing));
    // The click and the play are the same as on the ground. The delete follows within the one
    // update brief_now runs, so the next click finds the briefing armed again.
    EXPECT_EQ(deletes(*sim, kDbrief, mark), 1u) << "in the air a briefing is re-armed as soon as it is played";

    sim->set_token(60, 1.0);
    mark = brief_now(*sim);
    EXPECT_THAT(played(*sim, kDbrief, mark), ElementsAre(kDefaultBriefing));
    sim->tick(5);
    EXPECT_EQ(deletes(*sim, kDbrief, mark), 0u);
}

// There are two separate reasons to re-arm, and the air is served without clearing the other. One
// right click is followed by three briefings: the first is deleted by the air, the second by the
// waiting click, and the third stays.
TEST(TakeoffBriefing, LeavingTheGroundRearmsWithoutUsingUpAPendingRightClick) {
    auto sim = start();
    click(*sim, "BRIEF", kRight);  // given while idle: waits for a played briefing
    sim->tick(1);

    // The token changes before the briefing starts, so both reasons to re-arm hold when it is
    // played. Exactly one delete must result, not two.
    sim->set_token(60, 0.0);
    std::size_t mark = brief_now(*sim);
    EXPECT_EQ(deletes(*sim, kDbrief, mark), 1u) << "re-armed by the air";

    sim->set_token(60, 1.0);
    mark = brief_now(*sim);
    EXPECT_THAT(played(*sim, kDbrief, mark), ElementsAre(kDefaultBriefing));
    EXPECT_EQ(deletes(*sim, kDbrief, mark), 1u) << "the right click still waited and re-arms this one";

    mark = brief_now(*sim);
    sim->tick(5);
    EXPECT_EQ(deletes(*sim, kDbrief, mark), 0u) << "and is used up now";
}

TEST(BriefButton, WritesBriefOneOnEitherButtonAndNothingOnOtherEvents) {
    auto sim = start();
    for (const uint32_t flags : {kLeft, kRight}) {
        // Cleared before each click, since the value left by the left button would otherwise hide
        // a right button that writes nothing.
        sim->set_var("brief", 0);
        click(*sim, "BRIEF", flags);
        EXPECT_EQ(sim->var("brief"), 1) << std::hex << flags;
    }
    sim->tick(5);  // the briefing is played and re-armed by the right click

    const std::size_t mark = sim->mark();
    sim->set_var("brief", 0);
    click(*sim, "BRIEF", kLeft | kStepHint);
    // Both button bits together match neither plain click. Like the hint bit above, this neither
    // writes brief nor starts a briefing, which the zero and the empty trace below confirm.
    click(*sim, "BRIEF", kLeft | kRight);
    sim->tick(3);
    EXPECT_EQ(sim->var("brief"), 0);
    EXPECT_TRUE(added(*sim, kDbrief, mark).empty());
}

// ---------------------------------------------------------------------------------------------
// Selectors and toggles.

TEST(Selectors, StepWithinTheirBoundsComparingFlapsAndSpeedsAsUnsignedNumbers) {
    // from is written straight into the variable and to is expected right after one click.
    // Stepping up needs a value below the upper bound and stepping down one above the lower bound,
    // so a value outside the range can still move in one direction.
    struct Case {
        const char *area, *var;
        int32_t from;
        uint32_t flags;
        int32_t to;
    };
    // The transition altitude moves by 500. From kMax - 500 a step lands exactly on kMax and is
    // allowed; from kMax - 499 it would give kMax + 1, so the value must stay.
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    // clang-format off
    const Case cases[] = {
        {"FLAPS", "toflap", 15,  kRight, 16},
        {"FLAPS", "toflap", 24,  kRight, 25},
        {"FLAPS", "toflap", 25,  kRight, 25},
        {"FLAPS", "toflap", 11,  kLeft,  10},
        {"FLAPS", "toflap", 10,  kLeft,  10},
        {"FLAPS", "toflap", 5,   kRight, 6},   // below the range: steps up towards it
        {"FLAPS", "toflap", 5,   kLeft,  5},
        {"FLAPS", "toflap", -1,  kLeft,  -2},  // as unsigned, far above 10
        {"FLAPS", "toflap", -1,  kRight, -1},
        {"FLAPS", "toflap", 15,  kLeft | kStepHint,  15},
        {"FLAPS", "toflap", 15,  kRight | kStepHint, 15},
        {"V1",    "v1",     199, kRight, 200},
        {"V1",    "v1",     200, kRight, 200},
        {"V1",    "v1",     100, kLeft,  100},
        {"V1",    "v1",     -100, kLeft, -101},
        {"VR",    "vr",     200, kRight, 200},
        {"VR",    "vr",     101, kLeft,  100},
        {"VR",    "vr",     100, kLeft,  100},
        {"V2",    "v2",     299, kRight, 300},
        {"V2",    "v2",     300, kRight, 300},
        {"V2",    "v2",     200, kRight, 201},
        {"V2",    "v2",     100, kLeft,  100},
        {"V3",    "v3",     300, kRight, 300},
        {"V3",    "v3",     100, kLeft,  100},
        {"V3",    "v3",     -1,  kRight, -1},
        {"V3",    "v3",     180, kRight | kStepHint, 180},
        // Transition altitude: signed, only above 1000, no upper limit short of 32 bits.
        {"TRANSALT", "transalt", 3000, kLeft,  2500},
        {"TRANSALT", "transalt", 3000, kRight, 3500},
        {"TRANSALT", "transalt", 1001, kLeft,  501},
        {"TRANSALT", "transalt", 1000, kLeft,  1000},
        {"TRANSALT", "transalt", 1000, kRight, 1000},
        {"TRANSALT", "transalt", -5,   kRight, -5},
        {"TRANSALT", "transalt", 99000, kRight, 99500},
        {"TRANSALT", "transalt", kMax - 499, kRight, kMax - 499},  // one more step would wrap
        {"TRANSALT", "transalt", kMax - 500, kRight, kMax},
        {"TRANSALT", "transalt", 5000, kLeft | kStepHint, 5000},
    };
    // clang-format on
    auto sim = start();
    // No update runs inside the loop. The handler acts at the click itself, and an update would
    // raise a transition altitude such as 2500 to 3000 before it could be compared.
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.area << " from " << c.from << " flags 0x" << std::hex << c.flags);
        sim->set_var(c.var, c.from);
        click(*sim, c.area, c.flags);
        EXPECT_EQ(sim->var(c.var), c.to);
    }
}

TEST(Selectors, AirportStepsThroughItsTwentyAirportsAndBriefsEachOnesFile) {
    const char *const kAirports[] = {"GENERIC", "CYUL", "CYVR", "CYYZ", "EDDF", "EDDM", "EGCC", "EGLL", "EGPF", "EHAM",
                                     "EIDW",    "KATL", "KBOS", "KDEN", "KJFK", "KLAX", "KSFO", "LEMD", "LFPB", "RKSI"};
    auto sim = start();
    click(*sim, "SID", kLeft);
    sim->tick(1);
    EXPECT_EQ(text(*sim, kAirport), "GENERIC") << "no step below the first";

    // Position k is reached by one right click per pass, starting from GENERIC at 0. The table
    // order is therefore the selector's order, and a swapped pair fails on the text as well as on
    // the file.
    for (std::size_t k = 0; k < std::size(kAirports); ++k) {
        SCOPED_TRACE(kAirports[k]);
        if (k > 0) click(*sim, "SID", kRight);
        sim->tick(1);
        EXPECT_EQ(text(*sim, kAirport), kAirports[k]);

        const std::size_t mark = brief_now(*sim);
        std::string file = kAirports[k];
        // The files use the airport code in lower case, EGLL giving sid/egll.wav. The cast to
        // unsigned char is needed because tolower is undefined for negative char values other than
        // EOF.
        for (char &ch : file) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        const Files parts = added(*sim, kDbrief, mark);
        ASSERT_EQ(parts.size(), 7u);
        EXPECT_EQ(parts.back(), "sid/" + file + ".wav");
        // Re-arms the briefing for the next airport; without it the left click of the next pass
        // would be ignored and no parts would be added. The tick lets the delete happen before the
        // next mark.
        click(*sim, "BRIEF", kRight);
        sim->tick(1);
    }
    click(*sim, "SID", kRight);
    sim->tick(1);
    EXPECT_EQ(text(*sim, kAirport), "RKSI") << "no step past the last";
}

TEST(Toggles, FlipZeroToOneAndAnythingElseToZeroOnEitherButton) {
    // The odd starting values 7, -3 and 2 tell a test for zero apart from a bit flip: 7 must
    // become 0, not 6.
    struct Case {
        const char *area, *var;
        int32_t from;
        uint32_t flags;
        int32_t to;
    };
    // clang-format off
    const Case cases[] = {
        {"PILOT",     "fotakeoff",   0, kLeft,  1},
        {"PILOT",     "fotakeoff",   1, kRight, 0},
        {"PILOT",     "fotakeoff",   7, kLeft,  0},
        {"PILOT",     "fotakeoff",   0, kLeft | kStepHint, 0},
        {"PUSHBACK",  "pushbackreq", 0, kRight, 1},
        {"PUSHBACK",  "pushbackreq", 1, kLeft,  0},
        {"PUSHBACK",  "pushbackreq", -3, kRight, 0},
        {"PUSHBACK",  "pushbackreq", 1, kLeft | kRight, 1},
        {"FREIGHTER", "freightyes",  0, kLeft,  1},
        {"FREIGHTER", "freightyes",  1, kRight, 0},
        {"FREIGHTER", "freightyes",  2, kLeft,  0},
        {"FREIGHTER", "freightyes",  1, kRight | kStepHint, 1},
    };
    // clang-format on
    auto sim = start();
    // Values are compared right after the click, with no update in the loop, so the pushback
    // default cannot overwrite pushbackreq between the click and the check.
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.area << " from " << c.from << " flags 0x" << std::hex << c.flags);
        sim->set_var(c.var, c.from);
        click(*sim, c.area, c.flags);
        EXPECT_EQ(sim->var(c.var), c.to);
    }
}

// These two choices are checked through their texts, so each round of clicks needs an update
// before it can be read. Either button flips them.
TEST(Toggles, ThrustAndWeightAreTheBriefingsOwnChoices) {
    auto sim = start();
    EXPECT_EQ(text(*sim, kThrust), "REDUCED");
    EXPECT_EQ(text(*sim, kWeight), "UNDER WT");
    click(*sim, "THRUST", kRight);
    click(*sim, "WEIGHT", kLeft);
    sim->tick(1);
    EXPECT_EQ(text(*sim, kThrust), "FULL");
    EXPECT_EQ(text(*sim, kWeight), "OVER WT");
    click(*sim, "THRUST", kLeft);
    click(*sim, "WEIGHT", kRight);
    // If this event counted as a click, it would flip the thrust a second time and the text below
    // would read FULL instead of REDUCED.
    click(*sim, "THRUST", kLeft | kStepHint);
    sim->tick(1);
    EXPECT_EQ(text(*sim, kThrust), "REDUCED");
    EXPECT_EQ(text(*sim, kWeight), "UNDER WT");
}

TEST(AntiIceSelector, SetsEngineAndWingAntiIceAfterEveryClick) {
    // The selector has three positions: 0 gives eai 0 and wai 0, 1 gives 1 and 0, 2 gives 1 and 1.
    // It stops at both ends instead of wrapping round.
    struct Case {
        const char *what;
        std::vector<uint32_t> clicks;
        int32_t eai, wai;
        const char *shown;
    };
    const Case cases[] = {
        {"engines", {kRight}, 1, 0, "EAI"},
        {"engines and wings", {kRight, kRight}, 1, 1, "EAI + WAI"},
        {"no step past engines and wings", {kRight, kRight, kRight}, 1, 1, "EAI + WAI"},
        {"back to engines", {kRight, kRight, kLeft}, 1, 0, "EAI"},
        {"back to none", {kRight, kLeft}, 0, 0, "NOT REQ"},
        {"no step below none, yet both written", {kLeft}, 0, 0, "NOT REQ"},
        {"a click of another kind only writes both", {kLeft | kStepHint}, 0, 0, "NOT REQ"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto sim = start();
        // Both start at 1 while the selector still stands at 0, so the two disagree. A click that
        // does not move the selector, such as left at 0, must still write its position and bring
        // both variables to 0.
        sim->set_var("eai", 1);  // as another gauge might have left them
        sim->set_var("wai", 1);
        for (const uint32_t flags : c.clicks) click(*sim, "ANTI_ICE", flags);
        EXPECT_EQ(sim->var("eai"), c.eai);
        EXPECT_EQ(sim->var("wai"), c.wai);
        sim->tick(1);
        EXPECT_EQ(text(*sim, kAntiIce), c.shown);
    }
}

// ---------------------------------------------------------------------------------------------
// Texts.

TEST(Texts, ShowEachListedValueAndKeepTheLastTextForOthers) {
    struct Case {
        const char *what;
        std::function<void(crew::Sim &)> set;
        int element;
        const char *shown;
    };
    // Variables carry over as well as texts. When wai becomes 1, eai is still 3, and when eai then
    // goes to 0, wai is still 1; the text is EAI + WAI both times because wing anti-ice decides
    // it.
    const Case cases[] = {
        {"captain", [](crew::Sim &s) { s.set_var("fotakeoff", 0); }, kPilot, "CAPT"},
        {"first officer", [](crew::Sim &s) { s.set_var("fotakeoff", 1); }, kPilot, "FO"},
        {"any other pilot value", [](crew::Sim &s) { s.set_var("fotakeoff", -4); }, kPilot, "FO"},
        {"dry", [](crew::Sim &s) { s.set_sim("AMBIENT PRECIP STATE", 2.0); }, kRunway, "DRY"},
        {"rain", [](crew::Sim &s) { s.set_sim("AMBIENT PRECIP STATE", 4.0); }, kRunway, "WET"},
        {"snow", [](crew::Sim &s) { s.set_sim("AMBIENT PRECIP STATE", 8.0); }, kRunway, "CONT"},
        {"unlisted precipitation keeps CONT", [](crew::Sim &s) { s.set_sim("AMBIENT PRECIP STATE", 6.0); }, kRunway,
         "CONT"},
        {"no anti-ice", [](crew::Sim &s) { s.set_var("eai", 0); }, kAntiIce, "NOT REQ"},
        {"engine anti-ice", [](crew::Sim &s) { s.set_var("eai", 1); }, kAntiIce, "EAI"},
        {"unlisted engine anti-ice keeps EAI", [](crew::Sim &s) { s.set_var("eai", 3); }, kAntiIce, "EAI"},
        {"wing anti-ice with engine anti-ice 3", [](crew::Sim &s) { s.set_var("wai", 1); }, kAntiIce, "EAI + WAI"},
        {"wing anti-ice alone", [](crew::Sim &s) { s.set_var("eai", 0); }, kAntiIce, "EAI + WAI"},
        {"freighter", [](crew::Sim &s) { s.set_var("freightyes", 1); }, kAircraft, "FREIGHTER"},
        {"passenger", [](crew::Sim &s) { s.set_var("freightyes", 0); }, kAircraft, "PAX"},
        {"unlisted aircraft keeps PAX", [](crew::Sim &s) { s.set_var("freightyes", 2); }, kAircraft, "PAX"},
        {"pushback", [](crew::Sim &s) { s.set_var("pushbackreq", 1); }, kPushback, "YES"},
        {"no pushback", [](crew::Sim &s) { s.set_var("pushbackreq", 0); }, kPushback, "NO"},
        {"any other pushback value", [](crew::Sim &s) { s.set_var("pushbackreq", 9); }, kPushback, "YES"},
    };
    auto sim = start();  // the cases run in order on one panel: "keeps" follows the case before it
    sim->tick(1);        // after the pushback default
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.set(*sim);
        sim->tick(1);
        EXPECT_EQ(text(*sim, c.element), c.shown);
    }
}

TEST(Texts, ShowNumbersAsUnsignedValues) {
    struct Case {
        const char *var;
        int element;
        int32_t value;
        const char *shown;
    };
    // Negative values show as the value plus 4294967296, so -300 reads 4294966996. This matches
    // the selectors, which compare flaps and speeds as unsigned too.
    const Case cases[] = {
        {"toflap", kFlaps, 15, "15"},
        {"toflap", kFlaps, -1, "4294967295"},
        {"v1", kV1, 145, "145"},
        {"vr", kVr, -2, "4294967294"},
        {"v2", kV2, 300, "300"},
        {"v3", kV3, -300, "4294966996"},
        {"transalt", kTransalt, 18000, "18000"},
    };
    auto sim = start();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.var);
        sim->set_var(c.var, c.value);
        sim->tick(1);
        EXPECT_EQ(text(*sim, c.element), c.shown);
    }
}

TEST(Texts, ShowAtFullBrightnessAndNeverHideWhileTheLitFaceFollowsTheSwitch) {
    auto sim = start();
    // The switch goes on and off again, so the lit face has to hide again and not merely appear.
    // The other elements must look the same in all three rounds.
    for (const int32_t night : {0, 1, 0}) {
        sim->set_var("lightswitch", night);
        sim->tick(1);
        EXPECT_EQ(sim->element("depbrief", kLitFace).hidden, night != 1);
        for (int e = kPilot; e <= kV3; ++e) {
            if (e == kBriefing) continue;
            SCOPED_TRACE(e);
            EXPECT_TRUE(sim->element("depbrief", e).bright);
            EXPECT_FALSE(sim->element("depbrief", e).hidden);
        }
        EXPECT_TRUE(sim->element("depbrief", kBriefing).hidden) << "the briefing's logic string";
    }
}

// ---------------------------------------------------------------------------------------------
// Shared variables the panel keeps in shape.

TEST(TransitionAltitude, BelowThreeThousandIsShownOnceAndThenRaisedToThreeThousand) {
    // The text is made before the floor is applied in the same update. A left click from 3000
    // gives 2500, which is shown once while the variable is already back at 3000; the next update
    // shows 3000.
    auto sim = start();
    sim->set_var("transalt", 3000);
    click(*sim, "TRANSALT", kLeft);
    sim->tick(1);
    EXPECT_EQ(text(*sim, kTransalt), "2500");
    EXPECT_EQ(sim->var("transalt"), 3000);
    sim->tick(1);
    EXPECT_EQ(text(*sim, kTransalt), "3000");

    // 2999 is the highest value the floor changes. The comparison is unsigned here, unlike in the
    // TRANSALT selector, which is why -5 below counts as 4294967291 and is left alone.
    sim->set_var("transalt", 2999);
    sim->tick(1);
    EXPECT_EQ(sim->var("transalt"), 3000);
    sim->set_var("transalt", -5);  // as an unsigned number far above the floor
    sim->tick(2);
    EXPECT_EQ(sim->var("transalt"), -5);
    EXPECT_EQ(text(*sim, kTransalt), "4294967291");
}

TEST(PushbackDefault, AFreighterStartsWithoutPushbackAndTheCaptainsChoiceStandsOnTheGround) {
    // A freighter's default is 0, so pushbackreq starts at 1 to make the default visible as a
    // change.
    auto o = options();
    o.crew_vars["freightyes"] = 1;
    o.crew_vars["pushbackreq"] = 1;
    auto sim = start(o);
    EXPECT_EQ(sim->var("pushbackreq"), 0);
    EXPECT_EQ(text(*sim, kPushback), "NO");

    sim->tick(1);  // the reset at the first draw lets the default be taken once more
    click(*sim, "PUSHBACK");
    // Fifty updates show that the default is taken once on the ground and not on each pass; a
    // repeated default would have set the variable back to 0.
    sim->tick(50);
    EXPECT_EQ(sim->var("pushbackreq"), 1);
    EXPECT_EQ(text(*sim, kPushback), "YES");

    sim->set_token(60, 0.0);
    sim->tick(2);
    EXPECT_EQ(sim->var("pushbackreq"), 0) << "in the air the default is taken again";
    click(*sim, "PUSHBACK");
    sim->tick(2);
    EXPECT_EQ(sim->var("pushbackreq"), 0) << "and held there";

    sim->set_token(60, 1.0);
    // The first update on the ground still takes the default, as the next test shows, so it has to
    // pass before the captain's toggle can last.
    sim->tick(1);
    click(*sim, "PUSHBACK");
    sim->tick(50);
    EXPECT_EQ(sim->var("pushbackreq"), 1) << "after landing the captain's choice stands again";
}

TEST(PushbackDefault, AToggleInTheAirJustBeforeTouchdownGivesWayToTheDefaultOnTheGround) {
    auto sim = start();
    sim->set_token(60, 0.0);
    sim->tick(1);
    // In the air the default for a passenger aircraft has set 1, so this toggle gives 0. No update
    // follows until the token is back at 1.0, which leaves the 0 standing for the first ground
    // update to replace.
    click(*sim, "PUSHBACK");  // between the last run in the air and the first on the ground
    EXPECT_EQ(sim->var("pushbackreq"), 0);
    sim->set_token(60, 1.0);
    sim->tick(1);
    EXPECT_EQ(sim->var("pushbackreq"), 1) << "after landing the variable starts from the default";
    EXPECT_EQ(text(*sim, kPushback), "YES");
}

TEST(PushbackDefault, APassengerAircraftStartsWithPushbackAndAnUnlistedTypeGetsNoDefault) {
    {
        auto sim = start();
        EXPECT_EQ(sim->var("pushbackreq"), 1);
        EXPECT_EQ(text(*sim, kPushback), "YES");
    }
    auto o = options();
    o.crew_vars["freightyes"] = 2;
    // Both starting values are needed: with 0 alone a default of 0 would go unnoticed, and with 1
    // alone a default of 1. The five updates also cover the second chance to take a default after
    // the reset.
    for (const int32_t before : {0, 1}) {
        o.crew_vars["pushbackreq"] = before;
        auto sim = start(o);
        sim->tick(5);
        EXPECT_EQ(sim->var("pushbackreq"), before);
    }
}

// ---------------------------------------------------------------------------------------------
// Frame rules as this panel has them.

TEST(FirstDraw, ResetsThePanelsOwnChoicesButLeavesThePlannedAntiIce) {
    // Built directly, not through start(), because start() already runs the update whose draw
    // performs the reset, and the clicks here must come before it.
    crew::Sim sim(options());
    // Clicks before the first draw: the first update still shows them, and its draw resets them.
    click(sim, "THRUST");
    click(sim, "WEIGHT");
    click(sim, "SID", kRight, 3);
    click(sim, "ANTI_ICE", kRight, 2);
    sim.tick(1);
    EXPECT_EQ(text(sim, kThrust), "FULL");
    EXPECT_EQ(text(sim, kWeight), "OVER WT");
    EXPECT_EQ(text(sim, kAirport), "CYYZ");

    // The second update is the first to show the reset values. Anti-ice still reads EAI + WAI
    // because its text follows eai and wai, which the reset leaves alone even though the selector
    // behind them goes back to 0.
    sim.tick(1);
    EXPECT_EQ(text(sim, kThrust), "REDUCED");
    EXPECT_EQ(text(sim, kWeight), "UNDER WT");
    EXPECT_EQ(text(sim, kAirport), "GENERIC");
    EXPECT_EQ(text(sim, kAntiIce), "EAI + WAI");
    EXPECT_EQ(sim.var("eai"), 1);
    EXPECT_EQ(sim.var("wai"), 1);

    // One step up from 0 gives engines only, so wai drops to 0. Had the selector stayed at 2, the
    // click would have kept both at 1.
    click(sim, "ANTI_ICE", kRight);  // from the reset selector 0, not from 2
    EXPECT_EQ(sim.var("eai"), 1);
    EXPECT_EQ(sim.var("wai"), 0);

    sim.reload("depbrief");  // a new load starts from zero and resets again at its first draw
    click(sim, "THRUST");
    // Two updates are needed: the first would still show the click as FULL and resets the choice
    // in its draw, and the second shows REDUCED.
    sim.tick(2);
    EXPECT_EQ(text(sim, kThrust), "REDUCED");
}

TEST(CloseBox, ClosesThePopUpWindowOnEitherButton) {
    auto sim = start();
    crew_test::expect_close_box_closes_popup(*sim, "depbrief");
}

TEST(MouseAreas, EachNamedAreaCoversItsBoxOnTheFace) {
    // clang-format off
    const crew_test::AreaBox boxes[] = {
        {"PILOT",     111, 45,  116, 26}, {"FLAPS",    110, 80,  116, 26}, {"THRUST", 111, 115, 115, 26},
        {"ANTI_ICE",  341, 80,  115, 27}, {"WEIGHT",   340, 116, 116, 25}, {"TRANSALT", 338, 229, 117, 28},
        {"BRIEF",     111, 168, 117, 30}, {"PUSHBACK", 340, 264, 115, 27}, {"FREIGHTER", 340, 302, 113, 26},
        {"SID",       342, 150, 113, 27}, {"V1",       90,  246, 56,  25}, {"VR",     89,  282, 58,  22},
        {"CLOSE",     33,  2,   25,  21}, {"V2",       184, 244, 53,  27}, {"V3",     185, 281, 56,  25},
    };
    // clang-format on
    auto sim = start();
    // With the hint bit set, the selectors and toggles keep their values, as the cases above show
    // for FLAPS, PILOT and THRUST, so testing the boxes does not step or flip them along the way.
    crew_test::expect_areas_cover(*sim, "depbrief", boxes, kLeft | kStepHint);  // an event no handler acts on
}

}  // namespace
