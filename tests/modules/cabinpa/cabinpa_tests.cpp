// cabinpa, the public-address panel, through the replacement host: the announcement buttons, the
// T/O SEQ, CITY, RIDE and TIME selectors with their bounds, the cruise message composed into "crw",
// the top-of-descent sequence with its clicks on the "Anti-Ice Panel", and the evacuation drill.
//
// Timed effects read as a timeline: each line carries the update it happened in, counted from the
// click that started it (1 = the first update after the click).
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
using crew_test::added;
using crew_test::deletes;
using crew_test::Files;
using crew_test::played;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Lines = std::vector<std::string>;

// Module and sound group, passed as a pair to added(), played() and deletes(), so each check looks
// at the cruise message's group and not at the single recordings, which go through sounds() and
// timeline().
constexpr crew_test::Group kCrw{"cabinpa", "crw"};

constexpr uint32_t kLeft = crew::Sim::kLeft;
constexpr uint32_t kRight = crew::Sim::kRight;
// Tests OR this into a left or right click and expect no change: the area still takes the click,
// but the handlers act on a bare left or a bare right.
constexpr uint32_t kStepHint = 0x00200000u;  // a selector's extra bit: never a plain click

// The ends of the 32-bit range, for the cases where the shared destination holds a value no table
// index could have and a step must not wrap.
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// Elements in chain order (the day face is 0).
enum Element : int {
    // Numbers go on from 1, so the order here has to match the order in which the panel chains its
    // elements. The Layout test lists the same chain: T/O SEQ is 2, the city is 6 and top of
    // descent is 7. Moving one entry shifts the ones after it.
    kLitFace = 1,
    kTakeoffSeq,
    kRide,
    kArrival,
    kComposer,
    kCity,
    kTopOfDescent,
};

// Two in the afternoon, the panel's window open, the anti-ice panel docked at twice its design size
// (so a design point reads doubled, exactly).
crew::Options options() {
    // Window 32000 is the cabinpa panel and token 3 carries the hour of the day. Tests that need
    // another hour or a closed window change their own copy before building the host, because
    // start() runs its updates at once.
    crew::Options o;
    o.modules = {"cabinpa"};
    o.open = {32000};
    o.tokens = {{3, 14.0}};
    o.addon_windows["Anti-Ice Panel"] = {.docked = true, .width = 648, .height = 278};
    return o;
}

// The host two updates in: the first ended with the panel's first draw and so its reset, the
// second showed the reset settings and took the hour again.
std::unique_ptr<crew::Sim> start(crew::Options o = options()) {
    // The options are taken by value and moved into the host. Tests about the time before the
    // first draw build crew::Sim themselves, since a panel from here is already reset.
    auto sim = std::make_unique<crew::Sim>(std::move(o));
    sim->tick(2);
    return sim;
}

void click(crew::Sim &sim, const char *area, uint32_t flags = kLeft, int times = 1) {
    // ASSERT_TRUE returns from this helper and not from the calling test, so after a refused click
    // the test runs on with a failure recorded. It checks that the area accepted the click, not
    // that anything happened: a click with the step hint passes here and still changes nothing.
    for (int i = 0; i < times; ++i) ASSERT_TRUE(sim.click("cabinpa", area, flags)) << area;
}

// Reads whatever the element holds now. A setting changed by a click shows up after an update, so
// tests tick between the click and this call.
std::string text(const crew::Sim &sim, int element) { return sim.element("cabinpa", element).text; }

// Needs no update to have run: called straight after a click, it shows what the click itself
// played. The mark has to be taken before that click.
std::vector<std::string> sounds(const crew::Sim &sim, std::size_t since) {
    std::vector<std::string> out;
    for (const std::string &p : sim.sounds_since(since)) out.push_back(crew_test::short_name(p));
    return out;
}

// The panel's own effects since `since` as short lines, each stamped with its update counted from
// `base` (the number of updates done when the timeline began).
std::string line(const crew::Record &r) {
    // Kinds without a case give an empty string, which timeline() drops. The records of the cruise
    // message's group come under that, so tests look for them with added(), played() and
    // deletes().
    switch (r.kind) {
    case Kind::SoundPlay: return crew_test::short_name(r.text);
    case Kind::KeyEvent: return "event " + std::to_string(r.id) + " " + std::to_string(r.value);
    case Kind::Mouse:
        return crew_test::mouse_name(r.id) + " " + r.text + " " + std::to_string(r.x) + "," + std::to_string(r.y);
    case Kind::MouseSkipped: return "skipped " + r.text;
    case Kind::WindowOpen: return "open " + std::to_string(r.id);
    case Kind::WindowClose: return "close " + std::to_string(r.id);
    case Kind::VarChange: return r.text + " = " + std::to_string(r.value);
    default: return "";
    }
}
Lines timeline(const crew::Sim &sim, std::size_t since, int64_t base) {
    Lines out;
    const crew::Trace &t = sim.trace();
    for (std::size_t i = since; i < t.size(); ++i) {
        // Records of other modules are passed over, so a timeline holds just what cabinpa did.
        if (t[i].module != "cabinpa") continue;
        // A record made at a click, before the next update, carries the number of updates done so
        // far, which equals base, and so reads as 1. With base 2, a record stamped 502 reads as
        // 502 - 2 + 1 = 501.
        if (std::string l = line(t[i]); !l.empty()) out.push_back(std::to_string(t[i].update - base + 1) + ": " + l);
    }
    return out;
}

// Left click on CRZ MSG and one update; returns the trace position before the click.
std::size_t cruise_message_now(crew::Sim &sim) {
    // Marked before the click so that nothing the click records is lost. The single update is
    // needed because the message is composed and played there, not at the click.
    const std::size_t mark = sim.mark();
    click(sim, "CRZ_MSG");
    sim.tick(1);
    return mark;
}

// What the default settings say in the afternoon: to Amsterdam, a smooth ride, on time.
const Files kAfternoonToAmsterdam = {"capa/2.wav", "capa/sched.wav", "city/0.wav", "capa/smooth.wav", "capa/1a.wav"};

// clang-format off
const char *const kCityNames[] = {
    "AMSTERDAM", "ATHENS", "ATLANTA", "AUCKLAND", "BALI", "BANGKOK", "BERLIN", "BOSTON", "BRISBANE",
    "BRUSSELS", "BUCHAREST", "BUENOS", "CALGARY", "CAPETOWN", "CHICAGO", "CHRISTCH", "CINCINN",
    "COLOGNE", "C-HAGEN", "CURACAO", "DENVER", "FRANKFURT", "HAMBURG", "HONG-K", "HONOLU", "HOUSTON",
    "ISTANBUL", "JOHANN-B", "K-LUMPOR", "L-VEGAS", "LISBON", "LONDON", "LA", "LUXBOURG", "MADRID",
    "MANCHESTER", "MANILA", "MELBRNE", "MEX CTY", "MIAMI", "MONTREAL", "MOSCOW", "MUMBAI", "MUNICH",
    "N-DEHLI", "N-YORK", "OPORTO", "OSAKA", "OSLO", "PARIS", "PLAIS", "PORTLD", "RECIFE", "RENO", "RIO",
    "ROME", "ST DENIS", "SFO", "S-PAULO", "SEATTLE", "SEOUL", "SINGPR", "ST MARTN", "STOCKH", "SYDNEY",
    "TEL AV", "TOKYO", "TORONTO", "VANCOUVER", "VIENNA", "ZURICH", "-----",
};
// clang-format on
static_assert(std::size(kCityNames) == 72);

// ---------------------------------------------------------------------------------------------
// Announcement buttons.

TEST(Announcements, EachButtonPlaysItsOwnRecordingAndNothingElse) {
    // One row per button: the mouse area to click and the short name of the recording it must
    // play.
    struct Case {
        const char *area, *recording;
    };
    // clang-format off
    const Case cases[] = {
        {"WELCOME",     "capa/welcome.wav"},
        {"DEP_DELAY",   "capa/depdelayatc.wav"},
        {"RAMP_HOLD",   "capa/depdelay.wav"},
        {"GATE_RTN",    "capa/gatereturn.wav"},
        {"TO_SEQ",      "capa/no1.wav"},
        {"RTO",         "capa/rejected.wav"},
        {"RTO_CONT",    "capa/rejectedcont.wav"},
        {"MAP",         "capa/mapann.wav"},
        {"NO_SMOKE",    "capa/nosmoke.wav"},
        {"TURB",        "capa/turb.wav"},
        {"DIVERT_WX",   "capa/divertwx.wav"},
        {"DIVERT_MECH", "capa/divertmech.wav"},
        {"DIVERT_SICK", "capa/sickpax.wav"},
        {"DIVERT_AR",   "capa/airrage.wav"},
    };
    // clang-format on
    auto sim = start();
    // One panel serves all the rows, with a fresh mark for each, so a late effect of one button
    // would show up within its own 1000 updates. TO_SEQ plays no1 because the selector stands at 1
    // after the reset.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.area);
        const std::size_t mark = sim->mark();
        click(*sim, c.area);
        EXPECT_THAT(sounds(*sim, mark), ElementsAre(c.recording)) << "played at the click";
        // Longer than either timed sequence of the panel, whose last steps come at 561 and 641, so
        // a button that wrongly started one would be caught.
        sim->tick(1000);
        // The base is 0, so the stamps are plain update numbers that grow from row to row.
        // EndsWith leaves them out of the comparison, while ElementsAre still demands exactly one
        // line.
        EXPECT_THAT(timeline(*sim, mark, 0), ElementsAre(testing::EndsWith(c.recording))) << "and nothing follows";
    }
    EXPECT_THAT(crew_test::problems(*sim), IsEmpty());
}

TEST(Announcements, TheButtonsAskForTheLeftClickOnly) {
    auto sim = start();
    // Calls sim->click directly, because the click() helper treats a refused click as a failure
    // and here refusal is the expected result.
    for (const char *area : {"WELCOME", "TOD", "PREPARE_EVAC", "DIVERT_AR"}) {
        SCOPED_TRACE(area);
        EXPECT_FALSE(sim->click("cabinpa", area, kRight));
        EXPECT_FALSE(sim->click("cabinpa", area, crew::Sim::kRelease));
    }
}

// ---------------------------------------------------------------------------------------------
// Selectors.

TEST(TakeoffSequence, StepsFromOneToFiveAndTheButtonAnnouncesTheNumberShown) {
    // What to click on the selector, then the number it must show and the recording the button
    // must play for it.
    struct Step {
        uint32_t flags;
        const char *shown, *recording;
    };
    // clang-format off
    const Step steps[] = {
        {kLeft,  "1", "capa/no1.wav"},  // not below 1
        {kRight, "2", "capa/no2.wav"},
        {kRight, "3", "capa/no3.wav"},
        {kRight, "4", "capa/no4.wav"},
        {kRight, "5", "capa/no5.wav"},
        {kRight, "5", "capa/no5.wav"},  // not past 5
        {kRight | kStepHint, "5", "capa/no5.wav"},
        {kLeft | kStepHint,  "5", "capa/no5.wav"},
        {kLeft,  "4", "capa/no4.wav"},
        {kLeft,  "3", "capa/no3.wav"},
        {kLeft,  "2", "capa/no2.wav"},
        {kLeft,  "1", "capa/no1.wav"},
        {kLeft,  "1", "capa/no1.wav"},
    };
    // clang-format on
    auto sim = start();
    EXPECT_EQ(text(*sim, kTakeoffSeq), "1");
    // The rows run on one panel and build on each other: each expected number depends on the
    // clicks above it. A row added in the middle changes what the later ones must say.
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const Step &s = steps[i];
        SCOPED_TRACE(::testing::Message() << "step " << i + 1);
        // The selector is clicked first, then one update refreshes the shown number, then the
        // button is pressed. That checks the text and the recording against the same setting.
        click(*sim, "TO_SEQ_WINDOW", s.flags);
        sim->tick(1);
        EXPECT_EQ(text(*sim, kTakeoffSeq), s.shown);
        const std::size_t mark = sim->mark();
        click(*sim, "TO_SEQ");
        EXPECT_THAT(sounds(*sim, mark), ElementsAre(s.recording));
    }
}

TEST(TakeoffSequence, BeforeTheFirstDrawTheNumberIsZeroAndTheButtonIsSilent) {
    auto o = options();
    // With no window open there is no draw, and it is the first draw that sets the number to 1.
    // Until then it stays at 0, for which the button has no recording.
    o.open = {};
    crew::Sim sim(o);
    sim.tick(1);
    EXPECT_EQ(text(sim, kTakeoffSeq), "0");
    std::size_t mark = sim.mark();
    click(sim, "TO_SEQ");
    EXPECT_THAT(sounds(sim, mark), IsEmpty());
    click(sim, "TO_SEQ_WINDOW", kLeft);
    sim.tick(1);
    EXPECT_EQ(text(sim, kTakeoffSeq), "0") << "no step down from below the range";
    // Stepping up works from 0 although 0 lies below the range, so one right click gives 1. The
    // left click above found no way down from the same value.
    click(sim, "TO_SEQ_WINDOW", kRight);
    sim.tick(1);
    EXPECT_EQ(text(sim, kTakeoffSeq), "1");

    sim.open_window(32000);
    sim.tick(1);
    click(sim, "TO_SEQ_WINDOW", kRight);
    sim.tick(1);
    EXPECT_EQ(text(sim, kTakeoffSeq), "2") << "the first draw set it to 1";
}

TEST(City, StepsThroughTheWholeTableAndNamesEachDestination) {
    auto sim = start();
    sim->tick(1);
    EXPECT_EQ(text(*sim, kCity), "AMSTERDAM");
    // The destination is a shared variable that changes at the click itself, so it is read without
    // an update. The name on the panel follows in the next one.
    click(*sim, "CITY", kLeft);
    EXPECT_EQ(sim->var("padest"), 0) << "not below the first";
    // Index 0 is checked without a click. The 71 right clicks that follow lead through all 72
    // entries up to index 71, the row of dashes.
    for (int32_t i = 0; i < 72; ++i) {
        SCOPED_TRACE(i);
        if (i > 0) click(*sim, "CITY", kRight);
        EXPECT_EQ(sim->var("padest"), i);
        sim->tick(1);
        EXPECT_EQ(text(*sim, kCity), kCityNames[i]);
    }
    click(*sim, "CITY", kRight);
    EXPECT_EQ(sim->var("padest"), 71) << "not past the blank";
}

TEST(City, StepsAnyValueAnotherGaugeWroteWithoutLeavingTheIntegers) {
    struct Case {
        // The value before the click, the click, and the value after it. Upward steps stop from 71
        // on, while downward steps stop at 0 and at the lowest integer and nowhere else: -1 still
        // goes down to -2.
        int32_t from;
        uint32_t flags;
        int32_t to;
    };
    // clang-format off
    const Case cases[] = {
        {0,        kLeft,  0},
        {0,        kRight, 1},
        {70,       kRight, 71},
        {71,       kRight, 71},
        {71,       kLeft,  70},
        {72,       kRight, 72},       // above the table: no way up
        {72,       kLeft,  71},       // but a step down
        {kMax,     kRight, kMax},
        {kMax,     kLeft,  kMax - 1},
        {-1,       kRight, 0},
        {-1,       kLeft,  -2},
        {kMin + 1, kLeft,  kMin},
        {kMin,     kLeft,  kMin},     // held at the lowest integer rather than wrapped
        {kMin,     kRight, kMin + 1},
        {30,       kRight | kStepHint, 30},
        {30,       kLeft | kStepHint,  30},
        {30,       kLeft | kRight,     30},
    };
    // clang-format on
    auto sim = start();
    // The variable is written afresh for each row, so unlike the other selector tables these rows
    // don't depend on each other and can be reordered.
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "from " << c.from << " flags 0x" << std::hex << c.flags);
        sim->set_var("padest", c.from);
        click(*sim, "CITY", c.flags);
        EXPECT_EQ(sim->var("padest"), c.to);
    }
}

TEST(City, AValueOutsideTheTableLeavesTheNameAsItWas) {
    auto sim = start();
    // Gives the panel a name that differs from the default, so a fallback to AMSTERDAM would be
    // noticed. Index 45 is N-YORK.
    sim->set_var("padest", 45);
    sim->tick(1);
    EXPECT_EQ(text(*sim, kCity), "N-YORK");
    // 72 is the first value past the table, whose last index is 71, and -1 the first below it. The
    // name is rewritten just for an index inside the table, so N-YORK has to survive all six
    // values.
    for (const int32_t outside : {72, 73, 1000, kMax, -1, kMin}) {
        SCOPED_TRACE(outside);
        sim->set_var("padest", outside);
        sim->tick(1);
        EXPECT_EQ(text(*sim, kCity), "N-YORK");
    }
    EXPECT_THAT(crew_test::problems(*sim), IsEmpty());
}

TEST(Ride, EitherButtonTogglesSmoothAndBumpy) {
    struct Step {
        // Rows build on each other. A bare left or right click flips the setting, so four of them
        // end back at SMOOTH; the step hint or both buttons together leave it alone.
        uint32_t flags;
        const char *shown;
    };
    // clang-format off
    const Step steps[] = {
        {kLeft,  "BUMPY"},
        {kLeft,  "SMOOTH"},
        {kRight, "BUMPY"},
        {kRight, "SMOOTH"},
        {kLeft | kStepHint, "SMOOTH"},
        {kLeft | kRight,    "SMOOTH"},
    };
    // clang-format on
    auto sim = start();
    EXPECT_EQ(text(*sim, kRide), "SMOOTH");
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(::testing::Message() << "step " << i + 1);
        click(*sim, "RIDE", steps[i].flags);
        sim->tick(1);
        EXPECT_EQ(text(*sim, kRide), steps[i].shown);
    }
}

TEST(ArrivalTime, StepsBetweenOnTimeEarlyAndLate) {
    // Rows build on each other. The setting has three positions and stops at both ends: the third
    // right click stays at LATE and does not come round to ON TIME.
    struct Step {
        uint32_t flags;
        const char *shown;
    };
    // clang-format off
    const Step steps[] = {
        {kLeft,  "ON TIME"},  // not below on time
        {kRight, "EARLY"},
        {kRight, "LATE"},
        {kRight, "LATE"},     // not past late
        {kRight | kStepHint, "LATE"},
        {kLeft,  "EARLY"},
        {kLeft,  "ON TIME"},
    };
    // clang-format on
    auto sim = start();
    EXPECT_EQ(text(*sim, kArrival), "ON TIME");
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(::testing::Message() << "step " << i + 1);
        click(*sim, "TIME", steps[i].flags);
        sim->tick(1);
        EXPECT_EQ(text(*sim, kArrival), steps[i].shown);
    }
}

// ---------------------------------------------------------------------------------------------
// The cruise message.

TEST(CruiseMessage, ComposesAllFivePartsAndPlaysThemOnceInOneUpdate) {
    auto sim = start();
    std::size_t mark = cruise_message_now(*sim);
    // added() gives the files put into the group one by one, while played() gives a whole file
    // list for each play. Together they show that the five parts went in once, in order, and were
    // played as one message.
    EXPECT_EQ(added(*sim, kCrw, mark), kAfternoonToAmsterdam);
    EXPECT_THAT(played(*sim, kCrw, mark), ElementsAre(kAfternoonToAmsterdam));
    const std::vector<int64_t> updates = crew_test::updates(*sim, {.group = "crw"}, mark);
    // Five files added and one play make six records, and they must all bear the same update
    // number.
    ASSERT_EQ(updates.size(), 6u);
    for (int64_t u : updates) EXPECT_EQ(u, updates.front()) << "composed and played in one update";

    // This mark is kept until after the right click, so the count of deletes goes from 0 to 1 and
    // that one must come from the right click.
    mark = sim->mark();
    click(*sim, "CRZ_MSG");  // while played: nothing
    click(*sim, "CRZ_MSG", kLeft | kStepHint);
    click(*sim, "CRZ_MSG", kRight | kStepHint);
    // Enough updates for a second composition to show if one of the three clicks had started it. A
    // left click is ignored until a right click has deleted the group.
    sim->tick(200);
    EXPECT_THAT(added(*sim, kCrw, mark), IsEmpty());
    EXPECT_THAT(played(*sim, kCrw, mark), IsEmpty());
    EXPECT_EQ(deletes(*sim, kCrw, mark), 0u);

    click(*sim, "CRZ_MSG", kRight);
    EXPECT_EQ(deletes(*sim, kCrw, mark), 1u) << "deleted at the right click";
    // The right click must clear the panel's own state as well as the group. If it did not, the
    // updates that follow could compose the message again.
    sim->tick(5);
    EXPECT_THAT(added(*sim, kCrw, mark), IsEmpty()) << "and idle again";

    mark = cruise_message_now(*sim);
    EXPECT_THAT(played(*sim, kCrw, mark), ElementsAre(kAfternoonToAmsterdam)) << "ready to be given again";
    EXPECT_THAT(crew_test::problems(*sim), IsEmpty());
}

TEST(CruiseMessage, GreetsByTheHourOfTheDay) {
    struct Case {
        double hour;
        const char *greeting;
    };
    // These rows fix the result where a plain cast from double to int would be undefined in C++:
    // not a number, the infinities and 1e300. Huge values count as evening; not a number and minus
    // infinity count as morning.
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    // clang-format off
    const Case cases[] = {
        {0.0,  "capa/3.wav"},
        {11.0, "capa/3.wav"},
        {11.99, "capa/3.wav"},
        {12.0, "capa/2.wav"},
        {17.0, "capa/2.wav"},
        {17.99, "capa/2.wav"},  // taken toward zero: still 17
        {18.0, "capa/1.wav"},
        {23.5, "capa/1.wav"},
        {-3.0, "capa/3.wav"},
        {nan,  "capa/3.wav"},
        {inf,  "capa/1.wav"},
        {-inf, "capa/3.wav"},
        {1e300, "capa/1.wav"},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "hour " << c.hour);
        auto o = options();
        // The hour has to be in place before start(), which takes it during its two updates, so
        // every row gets a host of its own. Below 12 the greeting is 3.wav, from 12 to below 18 it
        // is 2.wav, and from 18 on it is 1.wav.
        o.tokens[3] = c.hour;
        auto sim = start(o);
        const std::size_t mark = cruise_message_now(*sim);
        // The greeting is the first of the five parts. Copying the default message and replacing
        // that one entry also checks that the hour touches nothing else.
        Files expected = kAfternoonToAmsterdam;
        expected[0] = c.greeting;
        EXPECT_THAT(played(*sim, kCrw, mark), ElementsAre(expected));
        EXPECT_THAT(crew_test::problems(*sim), IsEmpty());
    }
}

TEST(CruiseMessage, GreetsByTheHourTheRunBeforeTook) {
    auto o = options();
    o.tokens[3] = 10.0;
    auto sim = start(o);
    sim->tick(3);
    // The message is composed before the update takes the new hour. It therefore still greets with
    // the 10 taken earlier, and 20 first counts in the update after.
    sim->set_token(3, 20.0);  // the evening begins in the very update of the message
    std::size_t mark = cruise_message_now(*sim);
    // An ASSERT because front() on an empty list is undefined: the test has to stop here if
    // nothing was composed.
    ASSERT_FALSE(added(*sim, kCrw, mark).empty());
    EXPECT_EQ(added(*sim, kCrw, mark).front(), "capa/3.wav");

    // Without this right click the second left click would be ignored, as the first message still
    // counts as being played.
    click(*sim, "CRZ_MSG", kRight);
    mark = cruise_message_now(*sim);
    ASSERT_FALSE(added(*sim, kCrw, mark).empty());
    EXPECT_EQ(added(*sim, kCrw, mark).front(), "capa/1.wav") << "the next message has the new hour";
}

TEST(CruiseMessage, SaysEachSettingsOwnRecording) {
    struct Case {
        const char *what;
        const char *area;
        uint32_t flags;
        int times;
        // Index into the five parts: 0 greeting, 1 schedule, 2 city, 3 ride, 4 arrival time.
        std::size_t part;
        const char *file;
    };
    // clang-format off
    const Case cases[] = {
        {"a bumpy ride",   "RIDE", kLeft,  1, 3, "capa/bumpy.wav"},
        {"early",          "TIME", kRight, 1, 4, "capa/2a.wav"},
        {"late",           "TIME", kRight, 2, 4, "capa/3a.wav"},
        {"to Athens",      "CITY", kRight, 1, 2, "city/1.wav"},
        {"to New York",    "CITY", kRight, 45, 2, "city/45.wav"},
        {"to Zurich",      "CITY", kRight, 70, 2, "city/70.wav"},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new panel for each row, so exactly one setting differs from the default and exactly
        // one part of the message changes. From Amsterdam at 0, for example, 45 right clicks lead
        // to city/45.wav.
        auto sim = start();
        click(*sim, c.area, c.flags, c.times);
        sim->tick(1);
        const std::size_t mark = cruise_message_now(*sim);
        Files expected = kAfternoonToAmsterdam;
        expected[c.part] = c.file;
        EXPECT_THAT(played(*sim, kCrw, mark), ElementsAre(expected));
    }
}

TEST(CruiseMessage, WithNoCityNamedSaysTheOtherScheduleAndTheBlank) {
    auto sim = start();
    // 71 steps from index 0 reach the last entry, the dashes. The message then changes in two
    // places: the schedule part becomes scheda.wav, and the city part is blank.wav and not a file
    // named by the index.
    click(*sim, "CITY", kRight, 71);
    sim->tick(1);
    EXPECT_EQ(text(*sim, kCity), "-----");
    const std::size_t mark = cruise_message_now(*sim);
    EXPECT_THAT(played(*sim, kCrw, mark), ElementsAre(Files{"capa/2.wav", "capa/scheda.wav", "city/blank.wav",
                                                            "capa/smooth.wav", "capa/1a.wav"}));
}

TEST(CruiseMessage, ADestinationOutsideTheTableStopsItAfterTheScheduleUntilARightClick) {
    for (const int32_t outside : {72, 1000, kMax, -1, kMin}) {
        SCOPED_TRACE(outside);
        auto sim = start();
        sim->set_var("padest", outside);
        std::size_t mark = cruise_message_now(*sim);
        // The composition waits at the city part, which has no recording for such an index.
        // Neither more updates nor a second left click move it on, and nothing is played.
        sim->tick(100);
        click(*sim, "CRZ_MSG");
        sim->tick(100);
        // The mark lies before the first left click, so exactly two files also proves that the
        // second click did not begin a new composition.
        EXPECT_EQ(added(*sim, kCrw, mark), (Files{"capa/2.wav", "capa/sched.wav"}));
        EXPECT_THAT(played(*sim, kCrw, mark), IsEmpty());

        click(*sim, "CRZ_MSG", kRight);
        // A valid destination is set after the right click has dropped the unfinished message. The
        // next one starts again at the greeting and does not carry on from the city.
        sim->set_var("padest", 0);
        mark = cruise_message_now(*sim);
        EXPECT_THAT(played(*sim, kCrw, mark), ElementsAre(kAfternoonToAmsterdam)) << "composed afresh";
        EXPECT_THAT(crew_test::problems(*sim), IsEmpty());
    }
}

TEST(CruiseMessage, ARightClickWithNothingComposedOnlyDeletesTheGroup) {
    auto sim = start();
    const std::size_t mark = sim->mark();
    click(*sim, "CRZ_MSG", kRight);
    sim->tick(10);
    // The delete is sent even though the group holds nothing, so the right click works in any
    // state and needs no message before it.
    EXPECT_EQ(deletes(*sim, kCrw, mark), 1u);
    EXPECT_THAT(added(*sim, kCrw, mark), IsEmpty());
    EXPECT_THAT(played(*sim, kCrw, mark), IsEmpty());
    EXPECT_THAT(crew_test::problems(*sim), IsEmpty());
}

// ---------------------------------------------------------------------------------------------
// Top of descent.

TEST(TopOfDescent, AnnouncesThenWorksTheTwoAntiIceSwitchesAtTheirTicks) {
    auto sim = start();
    const int64_t base = sim->updates();
    const std::size_t mark = sim->mark();
    click(*sim, "TOD");
    // The last step comes at 561, so the remaining updates show that the sequence ends and does
    // not repeat. Between the steps, 20 updates pass from the first event to the first switch, to
    // the second switch and to the last event.
    sim->tick(1000);
    EXPECT_THAT(timeline(*sim, mark, base),
                ElementsAre("1: capa/tod.wav", "501: event 66507 1008",                            //
                            "521: down Anti-Ice Panel 120,210", "521: up Anti-Ice Panel 120,210",  //
                            "541: down Anti-Ice Panel 292,194", "541: up Anti-Ice Panel 292,194",  //
                            "561: event 66508 1008"));
    EXPECT_THAT(crew_test::problems(*sim), IsEmpty());
}

TEST(TopOfDescent, APressWhileItRunsKeepsTheCountAndAPressAfterItStartsAgain) {
    auto sim = start();
    const int64_t base = sim->updates();
    std::size_t mark = sim->mark();
    click(*sim, "TOD");
    sim->tick(300);
    // The second press plays the announcement again but leaves the count running. Had it restarted
    // the count, the first event would come at 801 and not at 501.
    click(*sim, "TOD");
    sim->tick(300);
    EXPECT_THAT(
        timeline(*sim, mark, base),
        ElementsAre("1: capa/tod.wav", "301: capa/tod.wav", "501: event 66507 1008", "521: down Anti-Ice Panel 120,210",
                    "521: up Anti-Ice Panel 120,210", "541: down Anti-Ice Panel 292,194",
                    "541: up Anti-Ice Panel 292,194", "561: event 66508 1008"));

    // After 600 updates the first run is over, its last step having come at 561. A new base lets
    // the second run be compared with the same numbers.
    const int64_t again = sim->updates();
    mark = sim->mark();
    click(*sim, "TOD");
    // Exactly as many updates as the sequence needs: one fewer would miss the last event.
    sim->tick(561);
    EXPECT_THAT(timeline(*sim, mark, again),
                ElementsAre("1: capa/tod.wav", "501: event 66507 1008", "521: down Anti-Ice Panel 120,210",
                            "521: up Anti-Ice Panel 120,210", "541: down Anti-Ice Panel 292,194",
                            "541: up Anti-Ice Panel 292,194", "561: event 66508 1008"));
}

TEST(TopOfDescent, WithTheAntiIcePanelNowhereTheClicksAreSkippedAndTheSequenceEnds) {
    auto sim = start();
    // The user closes the panel as soon as the crew opens it: no window to click.
    const int64_t base = sim->updates();
    const std::size_t mark = sim->mark();
    click(*sim, "TOD");
    // Stops just after the event of update 501, which opens window 1008, and before the first
    // switch at 521. Closing the window earlier would have no effect on the clicks, because the
    // event would open it afterwards.
    sim->tick(501);
    sim->close_window(1008);
    sim->tick(100);
    // Each switch is pressed and released, so a missing panel gives two skipped lines per switch.
    // The closing event still comes at 561, because the count does not wait for the window.
    EXPECT_THAT(timeline(*sim, mark, base),
                ElementsAre("1: capa/tod.wav", "501: event 66507 1008", "521: skipped Anti-Ice Panel",
                            "521: skipped Anti-Ice Panel", "541: skipped Anti-Ice Panel", "541: skipped Anti-Ice Panel",
                            "561: event 66508 1008"));
}

// ---------------------------------------------------------------------------------------------
// The evacuation drill.

TEST(EvacuationDrill, PreparedThePurserChimesAt601AndHerWindowOpensAt641) {
    // The code is what the drill writes into pursertalk along with the chime: 2 after
    // PREPARE_EVAC, 3 after START_EVAC.
    struct Case {
        const char *area, *announcement;
        int32_t code;
    };
    const Case cases[] = {
        {"PREPARE_EVAC", "purser/emergpa.wav", 2},
        {"START_EVAC", "purser/emergpa2.wav", 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.area);
        auto sim = start();
        const int64_t base = sim->updates();
        const std::size_t mark = sim->mark();
        click(*sim, c.area);
        sim->tick(1000);
        EXPECT_THAT(timeline(*sim, mark, base),
                    ElementsAre(std::string("1: ") + c.announcement, "601: misc/fachime.wav",
                                "601: pursertalk = " + std::to_string(c.code), "641: open 41000"));
        // The timeline shows that the window was asked for; this checks that the host still has it
        // open after the remaining updates.
        EXPECT_TRUE(sim->window_open(41000));
    }
}

TEST(EvacuationDrill, APressDuringTheDrillChangesTheCodeButNotTheTime) {
    // The code is read when the chime sounds at 601, so the last press before then decides it. A
    // press at 620 comes too late and the code stays 2.
    struct Case {
        const char *what;
        const char *first;
        int at;
        const char *second;
        int32_t code;
    };
    // clang-format off
    const Case cases[] = {
        {"started while prepared",     "PREPARE_EVAC", 300, "START_EVAC",   3},
        {"prepared while started",     "START_EVAC",   300, "PREPARE_EVAC", 2},
        {"started after the chime",    "PREPARE_EVAC", 620, "START_EVAC",   2},
        {"prepared twice",             "PREPARE_EVAC", 599, "PREPARE_EVAC", 2},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto sim = start();
        const int64_t base = sim->updates();
        const std::size_t mark = sim->mark();
        click(*sim, c.first);
        sim->tick(c.at);
        click(*sim, c.second);
        // Brings every row to 1000 updates. A press that restarted the drill would move the chime:
        // after 300 updates to 901, after 599 to 1200, which is past the end.
        sim->tick(1000 - c.at);
        // The second press plays its own announcement at a different update in each row. Leaving
        // those lines out lets one expectation serve every case.
        Lines events;
        for (const std::string &l : timeline(*sim, mark, base))
            if (l.find("purser/") == std::string::npos) events.push_back(l);
        EXPECT_THAT(events, ElementsAre("601: misc/fachime.wav", "601: pursertalk = " + std::to_string(c.code),
                                        "641: open 41000"));
    }
}

TEST(EvacuationDrill, RunsAgainInFullAfterItEnded) {
    auto sim = start();
    click(*sim, "PREPARE_EVAC");
    sim->tick(700);
    // Written before the mark, so this reset does not count as part of the second run.
    sim->set_var("pursertalk", 0);  // the crew bar has played the answer
    const int64_t base = sim->updates();
    const std::size_t mark = sim->mark();
    click(*sim, "START_EVAC");
    sim->tick(700);
    // Nothing in this test closes window 41000 after the first run, and the second run is still
    // expected to ask for it.
    EXPECT_THAT(timeline(*sim, mark, base), ElementsAre("1: purser/emergpa2.wav", "601: misc/fachime.wav",
                                                        "601: pursertalk = 3", "641: open 41000"));
}

// ---------------------------------------------------------------------------------------------
// The three sequences are independent.

TEST(Sequences, RunSideBySideEachOnItsOwnCount) {
    auto sim = start();
    const int64_t base = sim->updates();
    const std::size_t mark = sim->mark();
    click(*sim, "PREPARE_EVAC");
    sim->tick(100);
    // Pressed after 100 updates, so its steps come 100 later than when it runs alone: 501 becomes
    // 601 and 561 becomes 661. At 601 and 641 both sequences act in one update, the drill first.
    click(*sim, "TOD");
    sim->tick(10);
    click(*sim, "CRZ_MSG");
    sim->tick(700);
    EXPECT_THAT(timeline(*sim, mark, base),
                ElementsAre("1: purser/emergpa.wav", "101: capa/tod.wav", "601: misc/fachime.wav",
                            "601: pursertalk = 2", "601: event 66507 1008", "621: down Anti-Ice Panel 120,210",
                            "621: up Anti-Ice Panel 120,210", "641: open 41000", "641: down Anti-Ice Panel 292,194",
                            "641: up Anti-Ice Panel 292,194", "661: event 66508 1008"));
    // The cruise message has no line in the timeline, so it is checked apart: one play,
    // undisturbed by the two counts running beside it.
    EXPECT_EQ(played(*sim, kCrw, mark).size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// The first draw and what lasts.

TEST(FirstDraw, ClearsThePanelsSettingsAndSequencesButNotTheDestination) {
    auto o = options();
    o.open = {};
    crew::Sim sim(o);
    sim.tick(1);
    // The number is still 0 before the first draw, so three right clicks give 3. On a panel
    // already drawn they would give 4.
    click(sim, "TO_SEQ_WINDOW", kRight, 3);
    click(sim, "RIDE");
    click(sim, "TIME", kRight);
    click(sim, "CITY", kRight, 30);
    click(sim, "TOD");
    click(sim, "PREPARE_EVAC");
    sim.tick(1);
    EXPECT_EQ(text(sim, kTakeoffSeq), "3");
    EXPECT_EQ(text(sim, kRide), "BUMPY");
    EXPECT_EQ(text(sim, kArrival), "EARLY");

    sim.open_window(32000);
    sim.tick(1);  // drawn at the end of this update
    // The draw resets the settings after this panel's texts were refreshed, so the reset values
    // appear one update later.
    sim.tick(1);
    EXPECT_EQ(text(sim, kTakeoffSeq), "1");
    EXPECT_EQ(text(sim, kRide), "SMOOTH");
    EXPECT_EQ(text(sim, kArrival), "ON TIME");
    EXPECT_EQ(sim.var("padest"), 30) << "a shared variable is no part of the panel's state";
    EXPECT_EQ(text(sim, kCity), "LISBON");

    // Taken after the reset, which leaves the announcements played by the earlier clicks out. The
    // 1000 updates go past the last step of both sequences, so an empty timeline means that
    // neither survived.
    const std::size_t mark = sim.mark();
    sim.tick(1000);
    EXPECT_THAT(timeline(sim, mark, 0), IsEmpty()) << "the sequences started before the draw were forgotten";
}

TEST(FirstDraw, HappensOnceSoSettingsLastUntilTheGaugeIsLoadedAgain) {
    auto sim = start();
    click(*sim, "TO_SEQ_WINDOW", kRight, 2);
    click(*sim, "RIDE");
    click(*sim, "TIME", kRight, 2);
    // Closing and reopening the window brings another draw but no second reset, so the settings
    // chosen above must still be there. Loading the gauge again is what makes the next draw a
    // first one.
    sim->close_window(32000);
    sim->tick(5);
    sim->open_window(32000);
    sim->tick(2);
    EXPECT_EQ(text(*sim, kTakeoffSeq), "3");
    EXPECT_EQ(text(*sim, kRide), "BUMPY");
    EXPECT_EQ(text(*sim, kArrival), "LATE");

    sim->reload("cabinpa");
    sim->tick(2);
    EXPECT_EQ(text(*sim, kTakeoffSeq), "1");
    EXPECT_EQ(text(*sim, kRide), "SMOOTH");
    EXPECT_EQ(text(*sim, kArrival), "ON TIME");
}

// ---------------------------------------------------------------------------------------------
// Texts and frame rules as this panel has them.

TEST(Texts, AreShownAtFullBrightnessWhileTheLitFaceFollowsTheSwitch) {
    auto sim = start();
    for (const int32_t night : {0, 1, 2}) {
        SCOPED_TRACE(night);
        sim->set_var("lightswitch", night);
        sim->tick(1);
        // The lit face is visible at 1 and at no other value tried, so 2 counts as day. The texts
        // must stay bright and visible in every case.
        EXPECT_EQ(sim->element("cabinpa", kLitFace).hidden, night != 1);
        for (const int e : {kTakeoffSeq, kRide, kArrival, kCity}) {
            SCOPED_TRACE(e);
            EXPECT_TRUE(sim->element("cabinpa", e).bright);
            EXPECT_FALSE(sim->element("cabinpa", e).hidden);
        }
        for (const int e : {kComposer, kTopOfDescent}) {
            SCOPED_TRACE(e);
            EXPECT_TRUE(sim->element("cabinpa", e).hidden) << "a logic string";
            // Both sequences are idle here, and their strings hold 0 even though they are never
            // drawn.
            EXPECT_EQ(text(*sim, e), "0");
        }
    }
    // Visible texts in chain order. The two logic strings lie between and after these elements in
    // the chain and are absent because they are hidden.
    EXPECT_EQ(sim->shown("cabinpa"), (std::vector<std::string>{"1", "SMOOTH", "ON TIME", "AMSTERDAM"}));
}

TEST(CloseBox, ClosesThePopUpWindowOnEitherButton) {
    auto sim = start();
    crew_test::expect_close_box_closes_popup(*sim, "cabinpa");
}

TEST(MouseAreas, EachNamedAreaCoversItsBoxOnTheFace) {
    // clang-format off
    const crew_test::AreaBox boxes[] = {
        {"WELCOME",       57,  45,  34,  30}, {"DEP_DELAY",   152, 42,  36, 36}, {"RAMP_HOLD",   249, 42,  34, 37},
        {"GATE_RTN",      342, 42,  34,  35}, {"TO_SEQ",      47,  123, 37, 35}, {"TO_SEQ_WINDOW", 143, 131, 56, 23},
        {"RTO",           237, 111, 35,  35}, {"RTO_CONT",    331, 110, 37, 34}, {"CRZ_MSG",     51,  218, 35, 35},
        {"CITY",          235, 188, 116, 26}, {"RIDE",        236, 222, 113, 27}, {"TIME",       235, 258, 115, 25},
        {"TOD",           35,  308, 35,  33}, {"MAP",         87,  307, 33, 36}, {"NO_SMOKE",    138, 306, 33, 34},
        {"TURB",          187, 307, 37,  34}, {"DIVERT_WX",   48,  392, 36, 33}, {"DIVERT_MECH", 144, 391, 31, 35},
        {"DIVERT_SICK",   235, 389, 34,  36}, {"DIVERT_AR",   327, 390, 38, 35}, {"PREPARE_EVAC", 337, 303, 35, 29},
        {"START_EVAC",    338, 343, 32,  26}, {"CLOSE",       29,  12,  24, 22},
    };
    // clang-format on
    auto sim = start();
    // Carries the left-click bit, so every area takes it, and the step hint, so no selector acts.
    crew_test::expect_areas_cover(*sim, "cabinpa", boxes, kLeft | kStepHint);
}

// The texts and logic strings at their places with their boxes, pale yellow or white, and the
// events each area asks for: the three selectors with the step bit, CRZ MSG, RIDE and the close
// box either button, the announcements the left click.
TEST(Layout, ElementsAndAreasAreThoseOfTheFace) {
    auto sim = start();
    using Row = crew_test::ElementRow;
    // Blue is in the highest of the three colour bytes and red in the lowest, so 0x0080FFFF is
    // full red, full green and half blue: pale yellow. In the rows below, x and width add up to
    // 450 for every text, as in 149 + 301 and 390 + 60.
    constexpr uint32_t kPale = 0x0080FFFF, kWhite = 0x00FFFFFF;
    // clang-format off
    EXPECT_THAT(crew_test::element_rows(*sim, "cabinpa"), ElementsAre(
        Row{ELEMENT_TYPE_STATIC_IMAGE, 0, 0},
        Row{ELEMENT_TYPE_SLIDER, 0, 0},
        Row{ELEMENT_TYPE_STRING, 149, 133, 301, 20, kPale,  20},  // T/O SEQ
        Row{ELEMENT_TYPE_STRING, 245, 228, 205, 20, kPale,  20},  // ride
        Row{ELEMENT_TYPE_STRING, 245, 262, 205, 20, kPale,  20},  // arrival time
        Row{ELEMENT_TYPE_STRING, 390, 230, 60,  10, kWhite, 10},  // cruise message
        Row{ELEMENT_TYPE_STRING, 245, 194, 205, 20, kPale,  20},  // city
        Row{ELEMENT_TYPE_STRING, 386, 208, 64,  10, kWhite, 10}));  // top of descent
    // clang-format on
    constexpr uint32_t kPlain = MOUSE_LEFTSINGLE, kBoth = MOUSE_LEFTSINGLE | MOUSE_RIGHTSINGLE,
                       kSelector = kBoth | kStepHint;
    // Compared as a whole vector, so the order of the areas counts as well as their flags. An area
    // marked kPlain has no right button bit, which is why the host refuses a right click on it.
    const std::vector<crew_test::AreaFlags> expected = {
        {"WELCOME", kPlain},     {"DEP_DELAY", kPlain}, {"RAMP_HOLD", kPlain},
        {"GATE_RTN", kPlain},    {"TO_SEQ", kPlain},    {"TO_SEQ_WINDOW", kSelector},
        {"RTO", kPlain},         {"RTO_CONT", kPlain},  {"CRZ_MSG", kBoth},
        {"CITY", kSelector},     {"RIDE", kBoth},       {"TIME", kSelector},
        {"TOD", kPlain},         {"MAP", kPlain},       {"NO_SMOKE", kPlain},
        {"TURB", kPlain},        {"DIVERT_WX", kPlain}, {"DIVERT_MECH", kPlain},
        {"DIVERT_SICK", kPlain}, {"DIVERT_AR", kPlain}, {"PREPARE_EVAC", kPlain},
        {"START_EVAC", kPlain},  {"CLOSE", kBoth},
    };
    EXPECT_EQ(crew_test::area_flags(*sim, "cabinpa"), expected);
}

}  // namespace
