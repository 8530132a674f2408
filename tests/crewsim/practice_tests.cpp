// The check of airline practice over small flights written as traces: for every rule a flight made
// to break it breaks that rule and no other, and one that keeps it breaks nothing at all; then the
// list of allowed exceptions, and the trace reader's refusals.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "practice.hpp"

namespace {

using namespace crew::practice;
using nlohmann::json;
using ::testing::HasSubstr;

// Goes into the flags of each click that green() writes. It is 64 bits wide, like the value of a
// change, so the record holds a plain JSON integer.
constexpr int64_t kLeftClick = 0x20000000;
// Updates per second, used by add() to give a record its update number next to its time: 2.5 s
// becomes update 45.
constexpr int kRate = 18;

// A flight as its trace's records, written as the host writes them (docs/trace-schema.json).
class Flight {
public:
    // Filled by position in the cases, so the order of the members matters: {0, 0, 140, 140, 0,
    // true} is an aircraft on the runway at 140 kt, indicated and over the ground. Moving or
    // inserting a member would silently change what those flights mean.
    struct Air {
        double altitude_ft = 0, height_ft = 0, ias_kt = 0, gs_kt = 0, vs_fpm = 0;
        // The defaults together are an aircraft standing still on the ground.
        bool on_ground = true;
    };

    // Writes its record directly and not through add(), so aircraft states carry a time but no
    // update number. The heading is the same in all of them.
    Flight &state(double t, Air a) {
        records_.push_back({{"kind", "aircraft.state"},
                            {"time", t},
                            {"altitude_ft", a.altitude_ft},
                            {"height_ft", a.height_ft},
                            {"ias_kt", a.ias_kt},
                            {"gs_kt", a.gs_kt},
                            {"vs_fpm", a.vs_fpm},
                            {"heading_deg", 270.0},
                            {"on_ground", a.on_ground}});
        return *this;
    }
    // In the air at an altitude (also its height), level.
    Flight &air(double t, double altitude_ft, double ias_kt, double vs_fpm = 0) {
        // The altitude serves as the height too and the indicated speed as the ground speed, so
        // one number drives the rules on either. air(4, 800, 160, -700) is 800 ft above the ground
        // at 160 kt, descending.
        return state(t, {altitude_ft, altitude_ft, ias_kt, ias_kt, vs_fpm, false});
    }
    // Ground speed comes first here, while Air has the indicated speed first, so the two are
    // swapped on the way. ground(2, 2.9) is a pushback: 2.9 kt over the ground with no airspeed. A
    // lift-off is written as a ground() followed by an air(), a touchdown as the reverse.
    Flight &ground(double t, double gs_kt = 0, double ias_kt = 0) { return state(t, {0, 0, ias_kt, gs_kt, 0, true}); }
    // `where` names the place the change was seen at. The default suits the handles and switches
    // set by key event; the panel, captain and keyboard changes pass their own.
    Flight &change(double t, const std::string &name, int64_t value, const std::string &where = "key event") {
        return add(t,
                   {{"kind", "aircraft.change"}, {"module", ""}, {"where", where}, {"name", name}, {"value", value}});
    }
    // Writes one step of a variable with both its ends, which lets a case make a jump that
    // phases() cannot: "checklist" from 6 straight to 8, or out to 110 and back to 7.
    Flight &var(double t, const std::string &name, int64_t old_value, int64_t new_value) {
        return add(
            t, {{"kind", "var.change"}, {"module", "deckbar"}, {"name", name}, {"old", old_value}, {"new", new_value}});
    }
    // The crew's phase moved on, one phase at a time, from `from` to `to`.
    Flight &phases(double t, int from, int to) {
        // Phase 18 is followed by 0, so phases(2, 16, 0) writes 16 to 17, 17 to 18 and 18 to 0,
        // all at the same time. Equal ends write nothing. Both ends must lie in 0 to 18: the loop
        // stops on equality, and a `to` of 110 would never be reached.
        for (int p = from; p != to; p = p == 18 ? 0 : p + 1) var(t, "checklist", p, p == 18 ? 0 : p + 1);
        return *this;
    }
    // The pilot's click that moves the flow on. The pace cases write it just before the sound it
    // starts, at the same time. In the after-landing case that keeps the rule, a second click at
    // 53 kt breaks nothing, because the flow had already begun with the click at 25 kt.
    Flight &green(double t) {
        return add(t, {{"kind", "click"},
                       {"module", "deckbar"},
                       {"area", "GREEN"},
                       {"x", 378},
                       {"y", 29},
                       {"flags", kLeftClick}});
    }
    // The length decides where a voice ends, and two rules measure from there. A 2 s call at 1 s
    // ends at 3 s, so another at 2.5 s overlaps it by 0.5 s and one at 3 s does not. A 2 s call at
    // 10 s ends at 12 s, which makes the silence up to 401 s last 389 s.
    Flight &sound(double t, const std::string &file, double length_s, const std::string &module = "deckbar") {
        return add(t, {{"kind", "sound.play"}, {"module", module}, {"path", path(file)}, {"length_s", length_s}});
    }
    // One record holds all the files and their total length, so the files of a group are one voice
    // and do not count as talking over each other. A breach names the group by its first file.
    Flight &group(double t, const std::vector<std::string> &files, double length_s) {
        std::vector<std::string> paths;
        for (const auto &f : files) paths.push_back(path(f));
        return add(t, {{"kind", "group.play"},
                       {"module", "readback"},
                       {"group", "pf"},
                       {"files", paths},
                       {"length_s", length_s}});
    }
    // Cuts voices of other modules too: in the case that keeps the rule, the readback group would
    // last until 6 s, yet a call at 2 s is no overlap after this record. It must be written before
    // that call, since both have the same time.
    Flight &terminate(double t) { return add(t, {{"kind", "sound.terminate"}, {"module", "deckbar"}}); }

    // The usual things a pilot has set before the rule's own moment: power, slides, lights.
    Flight &prepared(double t = 0) {
        // Without these settings a flight would break rules its case is not about, and the test
        // wants exactly one breach. A case undoes one by changing it again later in the chain,
        // even at the same time. The gear and the autobrake are left alone and count as down and
        // OFF, so a fast flight puts the gear up first and a landing sets the autobrake.
        return change(t, "BATTERY", 1, "Electrical Panel")
            .change(t, "APU POWER", 1, "Electrical Panel")
            .change(t, "SLIDES ARMED", 1, "keyboard")
            .change(t, "LANDING LIGHTS", 1)
            .change(t, "SPOILERS ARMED", 1);
    }

    // Starts a new Check each time, so the same flight can be checked again with the same result.
    std::vector<Breach> check() const {
        Check c;
        // Records go in as the chain wrote them, unsorted, so a case must be written in time
        // order; at equal times the order of the calls decides.
        for (const json &r : records_) c.add(r);
        // Needed for what only the end of the trace can show: a silence of 399 s still running at
        // the last record, or a leg that stops in phase 12.
        return c.finish();
    }
    // The same flight as text for check_trace(). dump() without an indent puts no line break
    // inside a record, so record n stands on line n and the line numbers in the refusals can be
    // counted.
    std::string lines() const {
        std::string out;
        for (const json &r : records_) out += r.dump() + "\n";
        return out;
    }

private:
    static std::string path(const std::string &file) {
        return file.starts_with("sound\\") ? file : "sound\\jumpseat\\md11\\" + file;
    }
    // Takes the record by value because it completes it with the time and the update before moving
    // it into the list.
    Flight &add(double t, json r) {
        r["time"] = t;
        // Adding a half before the cast rounds to the nearest update: 1.1 s gives 19.8, which
        // becomes 20 and not 19. This holds for times from zero up.
        r["update"] = static_cast<int64_t>(t * kRate + 0.5);
        records_.push_back(std::move(r));
        return *this;
    }
    std::vector<json> records_;
};

using Air = Flight::Air;

// One row may share its rule with others, each showing another way to break it.
struct RuleCase {
    const char *rule;
    const char *what;
    // Functions rather than finished flights, so each flight is built inside the running test. The
    // first must give exactly one breach, the second none.
    std::function<Flight()> breaks, keeps;
    const char *why;  // a part of the breach's why
};

// clang-format off
const RuleCase kRuleCases[] = {
    {"flap-placard", "flaps 15 above and below 240 kt",
     [] { return Flight().prepared().change(0, "FLAP HANDLE", 2).air(1, 5000, 230).air(2, 5000, 245).air(3, 5000, 235); },
     [] { return Flight().prepared().change(0, "FLAP HANDLE", 2).air(1, 5000, 230).air(2, 5000, 240); },
     "flaps 15 at 245 kt (placard 240 kt) for 1 s"},
    {"gear-placard", "the gear down at 290 kt above 10,000 ft",
     [] { return Flight().prepared().air(1, 15000, 290); },
     [] { return Flight().prepared().change(0, "GEAR HANDLE", 0).air(1, 15000, 290); },
     "gear down at 290 kt"},
    {"250-below-10000", "275 kt at 9,400 ft, and at 11,000 ft",
     [] { return Flight().prepared().change(0, "GEAR HANDLE", 0).air(1, 9400, 275, -1500).air(5, 9300, 260, -1500).air(6, 9200, 250); },
     [] { return Flight().prepared().change(0, "GEAR HANDLE", 0).air(1, 11000, 275).air(2, 9400, 250); },
     "275 kt at 9400 ft for 5 s, up to 275 kt"},
    {"gear-up-positive-rate", "the gear up at lift-off, and climbing at 40 ft",
     [] { return Flight().prepared().ground(0, 160, 160).air(1, 2, 165, 100).change(1.1, "GEAR HANDLE", 0); },
     [] { return Flight().prepared().ground(0, 160, 160).air(1, 2, 165, 100).air(2, 40, 170, 1500).change(2.1, "GEAR HANDLE", 0); },
     "gear up at 2 ft and 100 fpm"},
    {"gear-up-positive-rate", "the gear up on the ground",
     [] { return Flight().prepared().ground(0).change(1, "GEAR HANDLE", 0); },
     [] { return Flight().prepared().ground(0).change(1, "GEAR HANDLE", 1); },
     "gear up on the ground"},
    {"gear-down-by-1000", "the gear still up descending through 900 ft",
     [] { return Flight().prepared().change(0, "GEAR HANDLE", 0).air(1, 1500, 180, -700).air(2, 900, 170, -700).change(3, "GEAR HANDLE", 1).air(4, 800, 160, -700); },
     [] { return Flight().prepared().change(0, "GEAR HANDLE", 0).air(1, 1500, 180, -700).change(2, "GEAR HANDLE", 1).air(3, 900, 170, -700); },
     "descending through 900 ft with the gear up for 1 s"},
    {"landing-lights", "the lights off at 5,000 ft",
     [] { return Flight().prepared().change(0, "LANDING LIGHTS", 0).air(1, 5000, 220).air(2, 12000, 250); },
     [] { return Flight().prepared().air(1, 5000, 220).air(2, 12000, 250).change(2.5, "LANDING LIGHTS", 0); },
     "landing lights off at 5000 ft for 1 s"},
    {"landing-lights", "the lights off on the takeoff roll",
     [] { return Flight().prepared().change(0, "LANDING LIGHTS", 0).ground(1, 60, 60).ground(2, 90, 90).ground(3, 40, 40); },
     [] { return Flight().prepared().change(0, "LANDING LIGHTS", 0).ground(1, 60, 60).change(1.5, "LANDING LIGHTS", 1).ground(2, 90, 90); },
     "landing lights off on the runway at 90 kt"},
    {"spoilers-armed", "not armed at lift-off",
     [] { return Flight().prepared().change(0, "SPOILERS ARMED", 0).ground(1, 160, 160).air(2, 20, 165, 500); },
     [] { return Flight().prepared().ground(1, 160, 160).air(2, 20, 165, 500); },
     "spoilers not armed at lift-off"},
    {"spoilers-armed", "disarmed before touchdown",
     [] { return Flight().prepared().change(0, "AUTOBRAKE", 3).air(1, 20, 145, -600).change(1.5, "SPOILERS ARMED", 0).state(2, {0, 0, 140, 140, 0, true}); },
     [] { return Flight().prepared().change(0, "AUTOBRAKE", 3).air(1, 20, 145, -600).state(2, {0, 0, 140, 140, 0, true}); },
     "spoilers not armed at touchdown"},
    {"spoilers-disarmed-at-gate", "armed when the engines are shut down",
     [] { return Flight().prepared().change(1, "ENGINE 1 START", 1, "captain").change(9, "ENGINE 1 CUTOFF", 1, "captain"); },
     [] { return Flight().prepared().change(1, "ENGINE 1 START", 1, "captain").change(8, "SPOILERS ARMED", 0).change(9, "ENGINE 1 CUTOFF", 1, "captain"); },
     "spoilers still armed"},
    {"autobrake-for-landing", "OFF at touchdown",
     [] { return Flight().prepared().air(1, 20, 145, -600).state(2, {0, 0, 140, 140, 0, true}); },
     [] { return Flight().prepared().change(0, "AUTOBRAKE", 2).air(1, 20, 145, -600).state(2, {0, 0, 140, 140, 0, true}); },
     "autobrake OFF at touchdown"},
    {"autobrake-for-landing", "MIN at touchdown, briefed MED",
     [] { return Flight().prepared().var(0, "landingbrake", 0, 2).change(0, "AUTOBRAKE", 2).air(1, 20, 145, -600).state(2, {0, 0, 140, 140, 0, true}); },
     [] { return Flight().prepared().var(0, "landingbrake", 0, 2).change(0, "AUTOBRAKE", 3).air(1, 20, 145, -600).state(2, {0, 0, 140, 140, 0, true}); },
     "autobrake MIN at touchdown, briefed MED"},
    {"after-landing-flow", "begun at 53 kt",
     [] { return Flight().prepared().phases(0, 0, 16).ground(1, 53, 53).green(1.5).phases(2, 16, 0); },
     [] { return Flight().prepared().phases(0, 0, 16).ground(1, 53, 53).ground(9, 25, 25).green(9.5).ground(10, 53, 53).green(10.5).phases(11, 16, 0); },
     "the after-landing flow begun at 53 kt"},
    {"shutdown-power", "neither APU nor external power",
     [] { return Flight().prepared().change(1, "ENGINE 1 START", 1, "captain").change(1, "ENGINE 2 START", 1, "captain").change(2, "SPOILERS ARMED", 0).change(8, "APU POWER", 0, "Electrical Panel").change(9, "ENGINE 1 CUTOFF", 1, "captain").change(9, "ENGINE 2 CUTOFF", 1, "captain"); },
     [] { return Flight().prepared().change(1, "ENGINE 1 START", 1, "captain").change(2, "SPOILERS ARMED", 0).change(8, "APU POWER", 0, "Electrical Panel").change(8, "EXTERNAL POWER", 1, "Electrical Panel").change(9, "ENGINE 1 CUTOFF", 1, "captain"); },
     "engines 1 and 2 shut down with neither APU nor external power on"},
    {"battery-while-running", "the battery off with an engine running",
     [] { return Flight().prepared().change(1, "ENGINE 3 START", 1, "captain").change(5, "BATTERY", 0, "Electrical Panel").change(9, "BATTERY", 1, "Electrical Panel"); },
     [] { return Flight().prepared().change(1, "ENGINE 3 START", 1, "captain").change(9, "SPOILERS ARMED", 0).change(10, "ENGINE 3 CUTOFF", 1, "captain").change(11, "BATTERY", 0, "Electrical Panel"); },
     "battery off with engine 3 running for 4 s"},
    {"slides-armed-moving", "pushed back with the slides disarmed",
     [] { return Flight().prepared().change(0, "SLIDES ARMED", 0, "keyboard").ground(1, 0.5).ground(2, 2.9).ground(3, 0); },
     [] { return Flight().prepared().ground(1, 0.5).ground(2, 2.9).ground(3, 0).change(4, "SLIDES ARMED", 0, "keyboard"); },
     "moving at 2.9 kt with the slides disarmed for 1 s"},
    {"door-slides-disarmed", "the door opened with the slides armed",
     [] { return Flight().prepared().change(1, "FORWARD DOOR", 1); },
     [] { return Flight().prepared().change(0, "SLIDES ARMED", 0, "keyboard").change(1, "FORWARD DOOR", 1); },
     "the door opened with the slides armed"},
    {"one-voice-at-a-time", "a call over another",
     [] { return Flight().sound(1, "fcp\\1.wav", 2).sound(2.5, "pf\\start.wav", 1, "rampdesk"); },
     [] { return Flight().sound(1, "fcp\\1.wav", 2).sound(3, "pf\\start.wav", 1, "rampdesk"); },
     "'pf\\start.wav' (rampdesk) starts while 'fcp\\1.wav' (deckbar) still plays, 0.5 s more"},
    {"one-voice-at-a-time", "a group over a call; a group's own files, a cut voice and the aircraft's own sound",
     [] { return Flight().sound(1, "fcp\\1.wav", 2).group(2, {"numca\\1.wav", "numca\\2.wav"}, 4); },
     [] { return Flight().group(0, {"numca\\1.wav", "numca\\2.wav", "numca\\3.wav"}, 6).sound(1, "sound\\pmdg\\md-11\\various\\chime.wav", 1, "rampdesk").terminate(2).sound(2, "fcp\\1.wav", 2); },
     "'numca\\1.wav' (readback) starts while 'fcp\\1.wav' (deckbar) still plays"},
    {"one-voice-at-a-time", "the ground crew over their own call; the tug's engine, the tow bar and a chime are no voice",
     [] { return Flight().sound(1, "startcrew\\uk\\2.wav", 3, "pushstart").sound(2, "startcrew\\uk\\3.wav", 1, "pushstart"); },
     [] { return Flight().sound(1, "startcrew\\uk\\2.wav", 3, "pushstart").sound(2, "startcrew\\tug.wav", 2, "pushstart").sound(2.5, "startcrew\\pb.wav", 1, "pushstart").sound(3, "misc\\fachime.wav", 1); },
     "'startcrew\\uk\\3.wav' (pushstart) starts while 'startcrew\\uk\\2.wav' (pushstart) still plays, 2.0 s more"},
    {"checklist-pace", "the next item a second after the one before",
     [] { return Flight().green(1).sound(1, "fcp\\1.wav", 0.5).green(2).sound(2, "fcp\\2.wav", 0.5); },
     [] { return Flight().green(1).sound(1, "fcp\\1.wav", 0.5).sound(1.6, "purser\\readyto.wav", 0.5, "pursercall").green(2.5).sound(2.5, "fcp\\2.wav", 0.5); },
     "'fcp\\2.wav' 1.00 s after the item before it started"},
    {"crew-silence", "six silent minutes at 5,000 ft",
     [] { return Flight().prepared().air(1, 5000, 220).sound(10, "fcp\\1.wav", 2).air(400, 5000, 220).air(401, 12000, 250); },
     [] { return Flight().prepared().air(1, 5000, 220).sound(10, "fcp\\1.wav", 2).sound(300, "fcp\\2.wav", 2).air(400, 5000, 220).air(401, 12000, 250); },
     "no crew voice for 389 s in flight below 10,000 ft"},
    {"crew-silence", "silent to the end of the trace",
     [] { return Flight().prepared().air(1, 5000, 220).air(400, 5000, 220); },
     [] { return Flight().prepared().air(1, 12000, 250).air(400, 12000, 250); },
     "no crew voice for 399 s"},
    {"phases-in-order", "the before-takeoff phase skipped",
     [] { return Flight().phases(0, 0, 6).var(1, "checklist", 6, 8).phases(2, 8, 0); },
     [] { return Flight().phases(0, 0, 8).var(1, "checklist", 8, 110).var(2, "checklist", 110, 7).phases(3, 7, 14).var(4, "checklist", 14, 100).var(5, "checklist", 100, 9).phases(6, 9, 0); },
     "from TAXI (6) to TAKEOFF ROLL - CA (8): BEFORE TAKEOFF skipped"},
    {"phases-in-order", "a leg not flown to its end",
     [] { return Flight().phases(0, 0, 12); },
     [] { return Flight().phases(0, 0, 18); },
     "the trace ends in APPROACH (12), before the leg's end"},
};
// clang-format on

TEST(Practice, EachRuleFailsAFlightMadeToBreakItAndPassesOneThatKeepsIt) {
    for (const RuleCase &c : kRuleCases) {
        // Every failure below then says which row of the table it belongs to, since all rows run
        // in one test.
        SCOPED_TRACE(std::string(c.rule) + ": " + c.what);
        const std::vector<Breach> broken = c.breaks().check();
        // All breaches are collected as text, so that a wrong count shows which rules got in the
        // way.
        std::string all;
        for (const Breach &b : broken) all += line_of(b) + "\n";
        // Must be the fatal kind: the lines below read broken[0], which does not exist when
        // nothing was broken. It also ends the test, so the rows after a failing one are not run.
        ASSERT_EQ(broken.size(), 1u) << all;
        EXPECT_EQ(broken[0].rule, c.rule) << line_of(broken[0]);
        // Only a part has to match, which lets a row leave out numbers that do not matter to it.
        EXPECT_THAT(broken[0].why, HasSubstr(c.why));
        const std::vector<Breach> kept = c.keeps().check();
        // Each unwanted breach is its own failure with its full line, and the loop goes on to the
        // next row.
        for (const Breach &b : kept) ADD_FAILURE() << "the flight that keeps it breaks " << line_of(b);
    }
}

TEST(Practice, ReportsAStretchOnceWhereItBeginsAndEachBreachInTimeOrder) {
    // Two stretches that overlap in time: too fast from 1 s to 4 s, and the lights off from 3.5 s
    // until the aircraft is at 12,000 ft at 5 s. The first ends after the second begins, yet it
    // must come first in the list.
    const std::vector<Breach> breaches = Flight()
                                             .prepared()
                                             .change(0, "GEAR HANDLE", 0)
                                             .air(1, 9000, 260)
                                             .air(2, 9000, 280)
                                             .air(3, 9000, 270)
                                             .change(3.5, "LANDING LIGHTS", 0)
                                             .air(4, 9000, 240)
                                             .air(5, 12000, 240)
                                             .check();
    ASSERT_EQ(breaches.size(), 2u);
    // The speed shown first is the one at the start, 260 kt, and the highest one follows. The
    // length runs to the first record back within the limit: 4 - 1 = 3 s.
    EXPECT_EQ(line_of(breaches[0]), "  0:01.00  250-below-10000            260 kt at 9000 ft for 3 s, up to 280 kt");
    // The stretch lasts 5 - 3.5 = 1.5 s, printed without decimals as 2 s. The rule is padded so
    // that the reasons line up in one column.
    EXPECT_EQ(line_of(breaches[1]), "  0:03.50  landing-lights             landing lights off at 9000 ft for 2 s");
}

TEST(Practice, WritesTimesAsTheTranscriptDoes) {
    EXPECT_EQ(clock(0), "0:00.00");
    // Rounding to hundredths has to happen before the minutes are split off, or this would come
    // out as 0:60.00.
    EXPECT_EQ(clock(59.996), "1:00.00");
    // Minutes run on past 60 with no hours: 74 * 60 + 18.83 = 4458.83.
    EXPECT_EQ(clock(4458.83), "74:18.83");
}

// The first row has its rule in backquotes and the second has not; both must read the same. The
// last table would be refused for its rule and its time if the reader went on past the next
// heading. Adding or removing a line above the rows shifts the line number the test expects.
constexpr const char *kFlightMd = R"(# The default day

Some words.

## Exceptions to airline practice

| rule | time | why |
|---|---|---|
| `landing-lights` | 0:03.50 | the flow switches them off here |
| shutdown-power | 74:18.83 | kept as the flow has it |

## Something else

| rule | time | why |
|---|---|---|
| not-a-rule | nonsense | this table is not the exceptions' |
)";

TEST(PracticeExceptions, AreTheRowsOfTheirTableEachAllowingOneBreachThatMustHappen) {
    const std::vector<Exception> allowed = read_exceptions(kFlightMd, "flight.md");
    ASSERT_EQ(allowed.size(), 2u);
    EXPECT_EQ(allowed[0].rule, "landing-lights");
    EXPECT_EQ(allowed[0].time, "0:03.50");
    // Lines are counted from 1 over the whole text, so this is the row's place in the file and not
    // in its table.
    EXPECT_EQ(allowed[0].line, 9);
    EXPECT_EQ(allowed[1].why, "kept as the flow has it");

    // One breach that matches the first exception, one with its time but another rule, and one
    // with its rule but another time. Nothing here matches the second exception.
    const std::vector<Breach> breaches = {
        {3.5, "landing-lights", "landing lights off at 9000 ft for 2 s"},
        {3.5, "250-below-10000", "260 kt"},
        {7.0, "landing-lights", "again, later"},
    };
    // A breach is matched by its rule and by its time as written, so 3.5 s meets 0:03.50.
    const Verdict v = against(breaches, allowed);
    ASSERT_EQ(v.breaches.size(), 2u) << "the same rule at another time is not the exception";
    EXPECT_EQ(v.breaches[0].rule, "250-below-10000");
    EXPECT_EQ(v.breaches[1].time_s, 7.0);
    ASSERT_EQ(v.unseen.size(), 1u) << "an exception that did not happen is reported";
    EXPECT_EQ(v.unseen[0].rule, "shutdown-power");
    // One unmatched breach or one unused exception is enough to spoil the verdict; here there are
    // both.
    EXPECT_FALSE(v.clean());
    // With both exceptions used and no breach left over the verdict is clean. The reason "x" shows
    // that the text of a breach plays no part in the match.
    EXPECT_TRUE(against({breaches[0], {4458.83, "shutdown-power", "x"}}, allowed).clean());
}

TEST(PracticeExceptions, RefuseARowThatIsNotOneWithItsFileAndLine) {
    struct Bad {
        const char *table;
        const char *message;
    };
    const char *head = "## Exceptions to airline practice\n\n| rule | time | why |\n|---|---|---|\n";
    // clang-format off
    const Bad bad[] = {
        {"| landing-lights | 0:03.50 |\n",            "flight.md:5: an exception is | rule | time | why |, not 2 cells"},
        {"| landing-light | 0:03.50 | why |\n",       "flight.md:5: no rule is named 'landing-light'"},
        {"| landing-lights | 3.5 | why |\n",          "flight.md:5: the time '3.5' is not written as m:ss.cc"},
        {"| landing-lights | 0:3.50 | why |\n",       "flight.md:5: the time '0:3.50' is not written as m:ss.cc"},
        {"| landing-lights | 0:03.50 |  |\n",         "flight.md:5: an exception says why it stays"},
    };
    // clang-format on
    for (const Bad &b : bad) {
        SCOPED_TRACE(b.table);
        try {
            read_exceptions(std::string(head) + b.table, "flight.md");
            // Reached only when the reader accepted the bad row; without it such a row would pass
            // the test unnoticed.
            ADD_FAILURE() << "read without an error";
        } catch (const TraceError &e) {
            EXPECT_THAT(e.what(), HasSubstr(b.message));
        }
    }
    // A text without the heading is an error and not an empty list, so a renamed heading cannot
    // quietly drop the exceptions.
    EXPECT_THROW(read_exceptions("# no such heading\n", "flight.md"), TraceError);
}

TEST(PracticeTrace, IsReadLineByLineAndARecordThatIsNoneIsRefusedAtItsLine) {
    Flight f;
    f.prepared().change(0, "GEAR HANDLE", 0).air(1, 9000, 280).air(2, 12000, 250);
    std::istringstream good(f.lines());
    // Going through text must find the same single breach that the records themselves hold.
    const std::vector<Breach> breaches = check_trace(good, "t.jsonl");
    ASSERT_EQ(breaches.size(), 1u);
    EXPECT_EQ(breaches[0].rule, "250-below-10000");

    struct Bad {
        std::string text, message;
    };
    for (const Bad &b : {Bad{f.lines() + "{\"kind\": \"aircraft.state\"\n", "t.jsonl:9: not a JSON record"},
                         Bad{"[1, 2]\n", "t.jsonl:1: a record is a JSON object"},
                         Bad{"\n{\"kind\":\"aircraft.state\",\"time\":1,\"ias_kt\":\"fast\"}\n",
                             "t.jsonl:2: \"ias_kt\" is \"fast\""}}) {
        std::istringstream in(b.text);
        try {
            check_trace(in, "t.jsonl");
            ADD_FAILURE() << b.text;
        } catch (const TraceError &e) {
            EXPECT_THAT(e.what(), HasSubstr(b.message));
        }
    }
}

}  // namespace
