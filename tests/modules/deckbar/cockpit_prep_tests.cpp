// Final cockpit preparation and the before-start checklist through the replacement host, with the
// pushback hand-off that outlives the before-start phase.
#include "ground_support.hpp"

namespace ground_test {
namespace {

// Item four makes no sound, and the file numbers drift from the item numbers: item ten is the flap
// call (set15 here), so items eleven and twelve play 10.wav and 11.wav. The last press also moves
// to phase 1 and zeroes green.
TEST(FinalCockpitPrep, RunsItsTwelveItemsAndMovesToBeforeStart) {
    Crew crew;
    const auto m = crew.mark();
    crew.green(12);
    EXPECT_THAT(crew.effects(m), ElementsAre("fcp\\1.wav", "event 66299 0", "fcp\\2.wav", "key Shift+Q", "fcp\\3.wav",
                                             "fcp\\5.wav", "fcp\\6.wav", "fcp\\7.wav", "fcp\\8.wav", "fcp\\9.wav",
                                             "fcp\\set15.wav", "fcp\\10.wav", "fcp\\11.wav"));
    EXPECT_EQ(crew.var("checklist"), 1);
    EXPECT_EQ(crew.var("green"), 0);
    crew.sim.tick(1);  // the display runs before the hosts: it shows the move one tick later
    EXPECT_EQ(crew.display(), "BEFORE START FLOW");
}

// pfa becomes 3 on the second press, keeps it through the third and becomes 4 on the fourth, the
// press that makes no sound.
TEST(FinalCockpitPrep, CommandsTheReadbackOnItemsTwoAndFour) {
    Crew crew;
    crew.green(2);
    EXPECT_EQ(crew.var("pfa"), 3);
    crew.green();
    EXPECT_EQ(crew.var("pfa"), 3);
    crew.green();
    EXPECT_EQ(crew.var("pfa"), 4);
}

// On a freighter the fifth press counts as done without a sound, so the sixth plays 6.wav. With
// freightyes at 2 the fifth item stays open and blocks the ones behind it.
TEST(FinalCockpitPrep, SkipsItemFiveSilentlyOnAFreighterAndWaitsOnAnUnknownKind) {
    {
        Crew freighter;
        freighter.sim.set_var("freightyes", 1);
        freighter.green(4);
        const auto m = freighter.mark();
        freighter.green(2);
        EXPECT_THAT(freighter.sounds(m), ElementsAre("fcp\\6.wav"));
    }
    Crew unknown;
    unknown.green(4);
    unknown.sim.set_var("freightyes", 2);
    const auto m = unknown.mark();
    unknown.green(2);
    EXPECT_THAT(unknown.sounds(m), IsEmpty()) << "item five waits, so item six cannot follow";
}

TEST(FinalCockpitPrep, AnnouncesTheTakeoffFlapsAndWaitsForAValidSetting) {
    for (int32_t flaps : {10, 18, 25}) {
        Crew crew;
        crew.sim.set_var("toflap", flaps);
        crew.green(9);
        const auto m = crew.mark();
        crew.green();
        EXPECT_THAT(crew.sounds(m), ElementsAre("fcp\\set" + std::to_string(flaps) + ".wav"));
    }

    {
        Crew crew;
        crew.sim.set_var("toflap", 5);
        // The tenth press finds 5, which is no accepted setting. The item is then tested again
        // each tick while green still reads 10, so a valid value arriving later completes it
        // without another press.
        crew.green(10);
        const auto m = crew.mark();
        crew.sim.tick(3);
        EXPECT_THAT(crew.sounds(m), IsEmpty());
        crew.sim.set_var("toflap", 20);  // set while GREEN still reads 10
        crew.sim.tick(1);
        EXPECT_THAT(crew.sounds(m), ElementsAre("fcp\\set20.wav"));
    }
    Crew late;
    late.sim.set_var("toflap", 9);
    // Green now reads 11 with item ten still open. Item ten needs green at 10 and item eleven
    // needs item ten, so neither a valid setting nor further presses can move the checklist on.
    late.green(11);  // one press too many
    late.sim.set_var("toflap", 20);
    const auto m = late.mark();
    late.green(3);
    EXPECT_THAT(late.sounds(m), IsEmpty()) << "stuck until a restart";
}

TEST(FinalCockpitPrep, TwoPressesBetweenTicksFireNothing) {
    Crew crew;
    const auto m = crew.mark();
    // Raw clicks leave out the tick that lets the bar handle each press. It sees green go from 0
    // straight to 2, item one misses its value of 1, and the items behind it stay blocked until
    // the right click restarts the phase.
    crew.click("GREEN");
    crew.click("GREEN");
    crew.sim.tick(1);
    crew.green(3);
    EXPECT_THAT(crew.sounds(m), IsEmpty());
    crew.click("GREEN", Sim::kRight);
    crew.green();
    EXPECT_THAT(crew.sounds(m), ElementsAre("misc\\restart.wav", "fcp\\1.wav"));
}

struct BeforeStartCase {
    // Chooses the first sound: 1 gives prep.wav, 0 gives prepa.wav.
    int32_t pushbackreq;
    // Chooses the last sound: 0.0 gives 3a.wav, and the other readings tried here give 3.wav.
    double t323;
    Lines sounds;
};

TEST(BeforeStart, RunsItsFourItemsByPushbackAndTokenThenStartsTheEngines) {
    // clang-format off
    const BeforeStartCase cases[] = {
        {1, 1.0, {"bs\\prep.wav",  "bs\\1.wav", "bs\\2.wav", "bs\\3.wav"}},
        {0, 1.0, {"bs\\prepa.wav", "bs\\1.wav", "bs\\2.wav", "bs\\3.wav"}},
        {1, 0.0, {"bs\\prep.wav",  "bs\\1.wav", "bs\\2.wav", "bs\\3a.wav"}},
        {1, 0.5, {"bs\\prep.wav",  "bs\\1.wav", "bs\\2.wav", "bs\\3.wav"}},  // any non-zero reading
    };
    // clang-format on
    for (const BeforeStartCase &c : cases) {
        Crew crew;
        crew.sim.set_var("pushbackreq", c.pushbackreq);
        crew.sim.set_token(323, c.t323);
        crew.phase(1);
        crew.sim.tick(1);
        EXPECT_EQ(crew.display(), "BEFORE START FLOW");
        const auto m = crew.mark();
        crew.green();
        // The press is counted before its tick, so the display already finds green at 1 and
        // changes its text in that same tick.
        EXPECT_EQ(crew.display(), "BEFORE START");
        crew.green(3);
        EXPECT_EQ(crew.sounds(m), c.sounds) << c.pushbackreq << " " << c.t323;
        EXPECT_EQ(crew.var("checklist"), 2);
        EXPECT_EQ(crew.var("green"), 0);
    }
}

// The first item waits on the value 2, which blocks the other three, so the phase cannot move on
// either.
TEST(BeforeStart, WaitsOnAnUnknownPushbackRequest) {
    Crew crew;
    crew.sim.set_var("pushbackreq", 2);
    crew.phase(1);
    const auto m = crew.mark();
    crew.green(4);
    EXPECT_THAT(crew.sounds(m), IsEmpty());
    EXPECT_EQ(crew.var("checklist"), 1);
}

TEST(PushbackHandOff, CallsTheTugAt71AndSendsTheKeystrokeAt91EvenAfterThePhaseHasMoved) {
    Crew crew;
    crew.sim.set_var("pushbackreq", 1);
    crew.sim.set_token(323, 1.0);
    crew.phase(1);
    const auto base = crew.update();
    const auto m = crew.mark();
    crew.green();  // tick 1 of the hand-off
    crew.green(3);
    EXPECT_EQ(crew.var("checklist"), 2);
    // Four presses took ticks 1 to 4, so 66 more make 70, and the single tick further down is the
    // 71st.
    crew.sim.tick(66);
    EXPECT_EQ(crew.var("tugconnect"), 0) << "70 ticks are not enough";
    crew.sim.tick(1);
    EXPECT_EQ(crew.var("tugconnect"), 1);
    // Cleared so that a second call in the next 40 ticks, which run past the keystroke at 91,
    // would show as 1 again.
    crew.sim.set_var("tugconnect", 0);  // the tug gauge has connected
    crew.sim.tick(40);
    EXPECT_EQ(crew.var("tugconnect"), 0) << "called once";
    Lines keys;
    for (const std::string &l : crew.timeline(m, base))
        if (l.find("key") != std::string::npos) keys.push_back(l);
    EXPECT_THAT(keys, ElementsAre("91: key Shift+W"));
}

// The keystroke depends on token 368 and the tug on pushbackreq, each without the other: the first
// row sends the key with no tug, the second calls the tug but holds the key.
TEST(PushbackHandOff, NeverCallsTheTugWithoutAPushbackAndHoldsTheKeystrokeByToken368) {
    struct Case {
        int32_t pushbackreq;
        double t368;
        Lines keys;
    };
    const Case cases[] = {{0, 0.0, {"key Shift+W"}}, {1, 1.0, {}}, {0, 1.0, {}}};
    for (const Case &c : cases) {
        Crew crew;
        crew.sim.set_var("pushbackreq", c.pushbackreq);
        crew.sim.set_token(368, c.t368);
        crew.phase(1);
        const auto m = crew.mark();
        crew.green();
        // Takes the hand-off past both the tug call at 71 and the keystroke at 91.
        crew.sim.tick(120);
        Lines keys;
        for (const std::string &l : crew.effects(m))
            if (l.rfind("key", 0) == 0) keys.push_back(l);
        EXPECT_EQ(keys, c.keys) << c.pushbackreq << " " << c.t368;
        EXPECT_EQ(crew.var("tugconnect"), c.pushbackreq == 1 ? 1 : 0);
    }
}

TEST(PushbackHandOff, RunsInFullAgainForTheNextDeparture) {
    // One crew serves both departures, so anything the first hand-off leaves behind would disturb
    // the second. base is taken anew in each round, which is why 91 is expected twice.
    Crew crew;
    crew.sim.set_var("pushbackreq", 1);
    for (int departure = 1; departure <= 2; ++departure) {
        crew.phase(1);
        const auto base = crew.update();
        const auto m = crew.mark();
        crew.green();
        crew.sim.tick(100);
        Lines calls;
        for (const std::string &l : crew.timeline(m, base))
            if (l.find("key") != std::string::npos) calls.push_back(l);
        EXPECT_THAT(calls, ElementsAre("91: key Shift+W")) << "departure " << departure;
        EXPECT_EQ(crew.var("tugconnect"), 1) << "departure " << departure;
        crew.sim.set_var("tugconnect", 0);  // the tug gauge has connected
    }
}

TEST(PushbackHandOff, KeepsTestingWhileToken368HoldsAnotherValue) {
    Crew crew;
    crew.sim.set_var("pushbackreq", 0);
    // 0.5 neither sends the keystroke nor ends the wait. 200 ticks later, well past 91, the
    // hand-off is still testing, and the first tick that reads 0.0 sends the key.
    crew.sim.set_token(368, 0.5);
    crew.phase(1);
    crew.green();
    crew.sim.tick(200);
    const auto m = crew.mark();
    crew.sim.set_token(368, 0.0);
    crew.sim.tick(1);
    EXPECT_THAT(crew.effects(m), ElementsAre("key Shift+W"));
    crew.sim.tick(100);
    EXPECT_THAT(crew.effects(m), ElementsAre("key Shift+W")) << "the hand-off has ended";
}

}  // namespace
}  // namespace ground_test
