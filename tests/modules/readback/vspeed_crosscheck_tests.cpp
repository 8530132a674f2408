// readback's V-speed read-back into "vspeed", its reset, and the transition-level cross-check into
// "pf", including what the cross-check and the altimeter read-back leave each other.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "readback_support.hpp"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace readback_test {
namespace {

// Drives readback through the `pfa` command and checks which sound files it appends to, plays from
// or deletes in its two groups. The usual test takes a running host from start(), writes a
// command, and compares what the trace gained after the returned mark. Commands 20 and 21 compose
// and play kVspeed, 11 and 12 do so for the cross-check in kPf, and 1 and 2 for the altimeter
// read-back. The gauge's counters and played flags outlive a command, so the order of commands
// within a test matters, and a case that needs clear counters builds a new host.
void set_speeds(crew::Sim &sim, int32_t v1, int32_t vr, int32_t v2, int32_t v3) {
    sim.set_var("v1", v1);
    sim.set_var("vr", vr);
    sim.set_var("v2", v2);
    sim.set_var("v3", v3);
}

// ---------------------------------------------------------------------------------------------
// V-speed read-back

TEST(VspeedReadback, AppendsAllThirtyThreeFilesInTheFirstUpdateOfItsCommandAndNeverAgain) {
    auto sim = start();  // 145, 150, 160, 180
    const std::size_t mark = command(*sim, 20);
    // Thirty-three files: two voices, four speeds each, one name and three digits per speed (2 x 4
    // x 4 = 32), then the closing tx/fms.wav. The captain's whole half precedes the first
    // officer's.
    EXPECT_THAT(added(*sim, kVspeed, mark),
                ElementsAre("tx/v1capt.wav", "numca/1.wav", "numca/4.wav", "numca/5.wav",  //
                            "tx/vrcapt.wav", "numca/1.wav", "numca/5.wav", "numca/0.wav",  //
                            "tx/v2capt.wav", "numca/1.wav", "numca/6.wav", "numca/0.wav",  //
                            "tx/v3capt.wav", "numca/1.wav", "numca/8.wav", "numca/0.wav",  //
                            "tx/v1fo.wav", "numfo/1.wav", "numfo/4.wav", "numfo/5.wav",    //
                            "tx/vrfo.wav", "numfo/1.wav", "numfo/5.wav", "numfo/0.wav",    //
                            "tx/v2fo.wav", "numfo/1.wav", "numfo/6.wav", "numfo/0.wav",    //
                            "tx/v3fo.wav", "numfo/1.wav", "numfo/8.wav", "numfo/0.wav",    //
                            "tx/fms.wav"));
    EXPECT_THAT(added(*sim, kPf, mark), IsEmpty());

    // `pfa` still holds 20 here. Moving all four speeds and running four more updates shows that
    // neither the standing command nor new values start a second composition.
    const std::size_t later = sim->mark();
    set_speeds(*sim, 120, 125, 130, 140);
    sim->tick(4);
    EXPECT_THAT(added(*sim, kVspeed, later), IsEmpty());
    EXPECT_THAT(problems(*sim), IsEmpty());
}

TEST(VspeedReadback, SpeaksEverySpeedWithThreeDigitsAndStopsTheDigitsAtThreeHundredKnots) {
    // Each speed's digits, the same for both voices: once a speed stops the digits, no later speed
    // has any, while every speed name is still spoken.
    const auto exchange = [](std::string_view v1, std::string_view vr, std::string_view v2, std::string_view v3,
                             Files closing) {
        // An empty run makes ca() and fo() return no files, so passing "" leaves just the speed's
        // name in the sequence. `closing` is a parameter because tx/fms.wav is expected only when
        // all four speeds were spoken in full.
        return join({{"tx/v1capt.wav"},
                     ca(v1),
                     {"tx/vrcapt.wav"},
                     ca(vr),
                     {"tx/v2capt.wav"},
                     ca(v2),
                     {"tx/v3capt.wav"},
                     ca(v3),
                     {"tx/v1fo.wav"},
                     fo(v1),
                     {"tx/vrfo.wav"},
                     fo(vr),
                     {"tx/v2fo.wav"},
                     fo(v2),
                     {"tx/v3fo.wav"},
                     fo(v3),
                     closing});
    };
    struct Case {
        int32_t v1, vr, v2, v3;
        Files expected;
    };
    // 299 is the highest speed spoken and 300 the first refused; short values are padded, so 95 is
    // read as 0-9-5. A negative speed stops the digits like one that is too high: with vr at -1,
    // both voices still read 1-4-5 for v1, then no digits for vr, v2 or v3, although 160 and 180
    // are in range. INT32_MIN is there because it has no positive counterpart in 32 bits.
    const Case cases[] = {
        {95, 100, 105, 299, exchange("095", "100", "105", "299", {"tx/fms.wav"})},
        {0, 0, 0, 0, exchange("000", "000", "000", "000", {"tx/fms.wav"})},
        {305, 150, 160, 180, exchange("", "", "", "", {})},
        {145, 150, 300, 180, exchange("145", "150", "", "", {})},
        {145, 150, 160, 1000, exchange("145", "150", "160", "", {})},
        {145, -1, 160, 180, exchange("145", "", "", "", {})},
        {145, 150, 160, INT32_MIN, exchange("145", "150", "160", "", {})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.v1 << " " << c.vr << " " << c.v2 << " " << c.v3);
        // Each case needs its own host, since a group that is already composed would not be
        // composed again with the next speeds.
        auto sim = start();
        set_speeds(*sim, c.v1, c.vr, c.v2, c.v3);
        const std::size_t mark = command(*sim, 20);
        EXPECT_THAT(added(*sim, kVspeed, mark), ElementsAreArray(c.expected));
    }
}

TEST(VspeedReadback, PlaysOnlyAComposedGroupAndOnlyOnce) {
    auto sim = start();
    // Command 21 stands for three updates with nothing composed, so a play that ignored the
    // composition state would show up here. The mark is taken before those updates and covers all
    // of them.
    std::size_t mark = command(*sim, 21, 3);
    EXPECT_THAT(played(*sim, kVspeed, mark), IsEmpty()) << "nothing composed yet";

    command(*sim, 20);
    mark = command(*sim, 21, 3);
    // Three updates of command 21 give a single play. The size is asserted, not just expected,
    // because the next line indexes the first play.
    ASSERT_EQ(played(*sim, kVspeed, mark).size(), 1u);
    EXPECT_EQ(played(*sim, kVspeed, mark)[0].size(), 33u);

    // Nothing has reset the group since its play, so giving 20 and then 21 again must not lead to
    // a second play.
    command(*sim, 20);
    mark = command(*sim, 21, 2);
    EXPECT_THAT(added(*sim, kVspeed, mark), IsEmpty());
    EXPECT_THAT(played(*sim, kVspeed, mark), IsEmpty());
}

TEST(VspeedReadback, StillPlaysTheSpeedNamesWhenASpeedIsOutOfRange) {
    auto sim = start();
    set_speeds(*sim, 305, 150, 160, 180);
    command(*sim, 20);
    const std::size_t mark = command(*sim, 21);
    // With v1 at 305 no speed has digits and the closing file is missing, so the group holds just
    // the eight names. It still counts as composed, and command 21 plays it.
    EXPECT_THAT(played(*sim, kVspeed, mark),
                ElementsAre(ElementsAre("tx/v1capt.wav", "tx/vrcapt.wav", "tx/v2capt.wav", "tx/v3capt.wav",
                                        "tx/v1fo.wav", "tx/vrfo.wav", "tx/v2fo.wav", "tx/v3fo.wav")));
}

TEST(VspeedReadback, IsComposedOnceMoreAfterTheFirstDrawClearsItsCounters) {
    auto o = options();
    // The command is in place before the first update, and the host is built directly because
    // start() would already have run that update. This is the one test here that lets the first
    // draw clear counters that are in use.
    o.crew_vars["pfa"] = 20;
    crew::Sim sim(o);
    sim.tick(1);  // composes, then the first draw clears the counters
    EXPECT_EQ(added(sim, kVspeed).size(), 33u);
    // The first draw clears counters but deletes no files. The second update therefore finds the
    // gauge ready to compose and appends another 33 files to a group that still holds the first
    // 33.
    EXPECT_EQ(deletes(sim, kVspeed), 0u);

    std::size_t mark = sim.mark();
    sim.tick(1);
    EXPECT_EQ(added(sim, kVspeed, mark).size(), 33u);

    mark = sim.mark();
    sim.tick(3);  // later draws reset nothing
    EXPECT_THAT(added(sim, kVspeed, mark), IsEmpty());
}

TEST(VspeedReset, DeletesBothGroupsAndClearsTheCommandInEveryUpdateOfTaxiBeforeItsFirstGreen) {
    auto sim = start();
    command(*sim, 20);
    command(*sim, 21);

    // options() starts `green` at 0, so setting `checklist` to 6 is enough to enter the phase. The
    // reset is not a one-time step: three updates give three deletes in each group, and `pfa`
    // drops from 21 to 0.
    std::size_t mark = sim->mark();
    sim->set_var("checklist", 6);
    sim->tick(3);
    EXPECT_EQ(deletes(*sim, kVspeed, mark), 3u);
    EXPECT_EQ(deletes(*sim, kPf, mark), 3u);
    EXPECT_EQ(sim->var("pfa"), 0);

    // No composition of either group survives an update of the phase.
    for (int32_t compose : {20, 1, 11}) {
        SCOPED_TRACE(compose);
        // One update per command, so one delete per group is expected whichever group the command
        // belongs to. A reset tied to the composed group alone would fail for 20 or for 1 and 11.
        mark = command(*sim, compose);
        EXPECT_EQ(deletes(*sim, kVspeed, mark), 1u);
        EXPECT_EQ(deletes(*sim, kPf, mark), 1u);
        EXPECT_EQ(sim->var("pfa"), 0);
    }

    // The "pf" resets come first and clear the command, so only the altimeter's play, which
    // precedes them, is still heard in the phase.
    struct Play {
        int32_t command;
        std::size_t pf_plays;
    };
    for (const Play p : {Play{2, 1}, Play{12, 0}, Play{21, 0}}) {
        SCOPED_TRACE(p.command);
        mark = command(*sim, p.command);
        EXPECT_EQ(played(*sim, kPf, mark).size(), p.pf_plays);
        EXPECT_THAT(played(*sim, kVspeed, mark), IsEmpty());
        EXPECT_EQ(sim->var("pfa"), 0);
    }

    // After the reset the counters are clear: the read-back composes and plays afresh.
    sim->set_var("green", 1);
    // `checklist` is still 6, so `green` at 1 is what ends the reset. Were it still running, it
    // would clear the command and delete the group before command 21 could play it.
    mark = command(*sim, 20);
    EXPECT_EQ(added(*sim, kVspeed, mark).size(), 33u);
    mark = command(*sim, 21);
    EXPECT_EQ(played(*sim, kVspeed, mark).size(), 1u);
}

TEST(VspeedReset, IsNotDoneByTheResetsOfPf) {
    // Under both pairs kPf is deleted in each of the two updates while kVspeed is left alone. A
    // speed read-back that has been heard must therefore stay heard when these phases reset the
    // other group.
    for (const auto &[checklist, green] : {std::pair{12, 4}, std::pair{7, 0}}) {
        SCOPED_TRACE(testing::Message() << "checklist " << checklist << " green " << green);
        auto sim = start();
        command(*sim, 20);
        command(*sim, 21);
        sim->set_var("checklist", checklist);
        sim->set_var("green", green);
        std::size_t mark = sim->mark();
        sim->tick(2);
        EXPECT_EQ(deletes(*sim, kPf, mark), 2u);
        EXPECT_EQ(deletes(*sim, kVspeed, mark), 0u);

        // The counters stay composed and played: no second composition, no second play.
        sim->set_var("green", green + 1);
        command(*sim, 20);
        mark = command(*sim, 21);
        EXPECT_THAT(added(*sim, kVspeed, mark), IsEmpty());
        EXPECT_THAT(played(*sim, kVspeed, mark), IsEmpty());
    }
}

// ---------------------------------------------------------------------------------------------
// Transition-level cross-check

TEST(TransitionCrossCheck, SpeaksTheSettingAndTheFileOfTheTransitionLevel) {
    struct Case {
        int32_t translevel;
        const char *file;  // after "tl/xcheck", for the captain; the first officer's adds "fo"
    };
    // The file number follows no single formula, so each level is listed. 18000 gives 160 and
    // 14000 gives 120, but 12000 and 11000 share 100. From 10500 down, a level ending in 500
    // shares the file of the thousand below it: 10500 and 10000 both give 900.
    const Case cases[] = {
        {18000, "160"}, {14000, "120"}, {13000, "110"}, {12000, "100"}, {11000, "100"}, {10500, "900"}, {10000, "900"},
        {9500, "800"},  {9000, "800"},  {8500, "700"},  {8000, "700"},  {7500, "600"},  {7000, "600"},  {6500, "500"},
        {6000, "500"},  {5500, "400"},  {5000, "400"},  {4500, "300"},  {4000, "300"},  {3500, "200"},  {3000, "200"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.translevel);
        auto o = options();
        o.crew_vars["translevel"] = c.translevel;
        auto sim = start(o);
        const std::size_t mark = command(*sim, 11);
        const std::string file = std::string("tl/xcheck") + c.file;
        EXPECT_THAT(added(*sim, kPf, mark),
                    ElementsAreArray(join({ca("2992"), {file + ".wav"}, fo("2992"), {file + "fo.wav"}})));
    }
}

TEST(TransitionCrossCheck, AppendsNothingMoreWhileItsCommandStays) {
    auto sim = start();
    command(*sim, 11);
    EXPECT_EQ(sim->var("pfa"), 11) << "composing leaves the command in place";

    // The numbers move under the standing command: nothing is appended a second time.
    const std::size_t later = sim->mark();
    // Both inputs of the cross-check change, the level and the first setting digit, so a gauge
    // that composed again on a change of either would be caught within the five updates.
    sim->set_var("translevel", 6000);
    sim->set_var("alttran1", 1);
    sim->tick(5);
    EXPECT_THAT(added(*sim, kPf, later), IsEmpty());
}

TEST(TransitionCrossCheck, SpeaksTheBlankFileForBothVoicesAtALevelNotListed) {
    // The match is exact, with no rounding to a neighbour: 5999 is one foot below the listed 6000
    // and still gets the blank file. 15000 to 17000 fall in the gap between 14000 and 18000, 2500
    // and 19000 lie outside the list, and -18000 shows that the sign counts. The blank file has no
    // "fo" variant, so both voices share one name.
    for (int32_t level : {15000, 16000, 17000, 5999, 19000, 2500, 0, -18000}) {
        SCOPED_TRACE(level);
        auto o = options();
        o.crew_vars["translevel"] = level;
        auto sim = start(o);
        const std::size_t mark = command(*sim, 11);
        EXPECT_THAT(added(*sim, kPf, mark),
                    ElementsAreArray(join({ca("2992"), {"tl/blank.wav"}, fo("2992"), {"tl/blank.wav"}})));
    }
}

TEST(TransitionCrossCheck, ASettingDigitOutOfRangeStopsThatVoiceAndBothCrossCheckFilesBeforeTheFourth) {
    struct Case {
        int a, b, c, d;
        Files expected;
    };
    // The digits before the bad one are still spoken: 2, 12, 9, 2 gives a lone "2" per voice, and
    // a bad fourth digit leaves "299". The first position has a narrower range than the others, as
    // 4 is refused there while 9 is accepted in the second and third. Neither cross-check file
    // follows in any of the cases.
    const Case cases[] = {
        {4, 9, 9, 2, {}},
        {2, 12, 9, 2, join({ca("2"), fo("2")})},
        {2, 9, 9, -3, join({ca("299"), fo("299")})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.c << " " << c.d);
        auto sim = start();
        sim->set_var("alttran1", c.a);
        sim->set_var("alttran2", c.b);
        sim->set_var("alttran3", c.c);
        sim->set_var("alttran4", c.d);
        // Three updates rather than one show that a stopped voice stays stopped and does not skip
        // the bad digit later.
        const std::size_t mark = command(*sim, 11, 3);
        EXPECT_THAT(added(*sim, kPf, mark), ElementsAreArray(c.expected));
    }
}

TEST(TransitionCrossCheck, CommandTwelvePlaysPfOnceWithThePlayedFlagOfTheAltimeterReadback) {
    auto sim = start();
    command(*sim, 11);
    std::size_t mark = command(*sim, 12, 3);
    ASSERT_EQ(played(*sim, kPf, mark).size(), 1u);
    // Ten files: four setting digits and one cross-check file for each of the two voices.
    EXPECT_EQ(played(*sim, kPf, mark)[0].size(), 10u);

    mark = command(*sim, 2);
    EXPECT_THAT(played(*sim, kPf, mark), IsEmpty()) << "the altimeter's play command shares the flag";
}

TEST(TransitionCrossCheck, AfterAnAltimeterReadbackWithoutResetAppendsOnlyTheFirstOfficersFile) {
    auto sim = start();
    command(*sim, 1);
    command(*sim, 2);
    std::size_t mark = command(*sim, 11);
    // The altimeter read-back has moved the shared counters past the captain's steps and the
    // setting digits. What is left waiting is the first officer's cross-check file, so one file is
    // appended instead of ten. Command 12 then plays nothing, because command 2 has already used
    // the shared played flag.
    EXPECT_THAT(added(*sim, kPf, mark), ElementsAre("tl/xcheck160fo.wav"));
    mark = command(*sim, 12);
    EXPECT_THAT(played(*sim, kPf, mark), IsEmpty());

    // At a level not listed the leftover counter takes the blank file instead.
    sim.reset();  // one host at a time
    // Assigning to a unique_ptr evaluates start() before it destroys the old object, so without
    // the reset() above two hosts would exist at the same time.
    sim = start();
    sim->set_var("translevel", 16000);
    command(*sim, 1);
    mark = command(*sim, 11);
    EXPECT_THAT(added(*sim, kPf, mark), ElementsAre("tl/blank.wav"));
}

TEST(AltimeterReadback, AfterACrossCheckWithoutResetAppendsOnlyTheStepsItsLeftoverCountersWaitFor) {
    auto sim = start();
    command(*sim, 11);  // leaves the captain's setting counter at 6, the first officer's at 4
    const std::size_t mark = command(*sim, 1);
    // The full exchange has 26 files; 17 are expected here. The nine left out are the captain's
    // four setting digits, pf/reading.wav and the first officer's first reading of the setting,
    // which the counters left by command 11 have already passed. The altitude 430.7 is read as
    // "_430": the fraction is dropped and the missing thousands digit becomes a blank.
    EXPECT_THAT(added(*sim, kPf, mark), ElementsAreArray(join({{"pf/altim.wav"},
                                                               ca("_430"),
                                                               {"pf/foaltim.wav"},
                                                               {"pf/onstandby.wav"},
                                                               fo("2992"),
                                                               {"pf/readingfo.wav"},
                                                               fo("_430"),
                                                               {"pf/ftxchecked.wav"}})));
}

}  // namespace
}  // namespace readback_test
