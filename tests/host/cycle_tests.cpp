// The service cycle as the modules live it: install and initialise, the update order, the draw of
// open windows only, clicks between updates, and the trace of variable and text changes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "crew/platform_control.hpp"
#include "host_test_support.hpp"

using namespace host_test;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

// "<module> <value>" for each change of a fixture's trace variable since mark: which callback ran.
std::vector<std::string> callbacks(const crew::Sim &sim, std::size_t mark = 0) {
    std::vector<std::string> out;
    for (const auto &r : sim.records(crew::Kind::VarChange, mark))
        if (r.text.ends_with("_trace")) out.push_back(r.module + " " + std::to_string(r.value));
    return out;
}

constexpr int kDisplay = 2;  // element index of the fixture's display string

TEST(ServiceCycle, InstallsEveryGaugeBeforeInitialisingAny) {
    crew::Sim sim(fixtures({"fx_a", "fx_b"}));
    // Each binds the other's variable at initialise: that works only if both have installed.
    EXPECT_THAT(callbacks(sim), ElementsAre("fx_a 2", "fx_b 2", "fx_a 4", "fx_b 4"));
    EXPECT_THAT(problems(sim), IsEmpty());
}

TEST(ServiceCycle, UpdatesEachGaugeThenItsElementsInChainOrderThenDrawsOnlyOpenWindows) {
    auto options = fixtures({"fx_a", "fx_b"});
    options.open = {30000};  // fx_a's window; fx_b's 32000 stays closed
    crew::Sim sim(options);
    auto mark = sim.mark();
    sim.tick(1);
    EXPECT_THAT(callbacks(sim, mark), ElementsAre("fx_a 6", "fx_a 31", "fx_a 32", "fx_a 20", "fx_a 40",  //
                                                  "fx_b 6", "fx_b 31", "fx_b 32", "fx_b 20", "fx_b 40",  //
                                                  "fx_a 10"));
    EXPECT_EQ(sim.updates(), 1);

    sim.open_window(32000);
    mark = sim.mark();
    sim.tick(1);
    const auto seen = callbacks(sim, mark);
    ASSERT_EQ(seen.size(), 12u);
    EXPECT_THAT(std::vector<std::string>(seen.end() - 2, seen.end()), ElementsAre("fx_a 10", "fx_b 10"));

    const auto slider = sim.element("fx_a", 1);
    EXPECT_EQ(slider.position_x, 3.0);
    EXPECT_EQ(slider.position_y, 4.0);
    EXPECT_EQ(sim.element("fx_a", 3).image, 2);
}

TEST(ServiceCycle, NeverDrawsAGaugeThatNoWindowHolds) {
    auto options = fixtures({"fx_a"});
    options.panel_config = "[Window00]\nident=main\nsize_mm=10,10\n";  // fx_a is placed nowhere
    crew::Sim sim(options);
    const auto mark = sim.mark();
    sim.tick(3);
    EXPECT_THAT(callbacks(sim, mark), Not(Contains("fx_a 10")));
}

// Sees the sound library's operations beside the host, also while the host shuts down.
struct SoundTap : crew::platform::Observer {
    std::vector<std::string> seen;
    void posted(PlatWindow, std::string_view, const crew::platform::PostedMessage &) override {}
    void post_skipped(std::string_view, uint32_t) override {}
    void key(uint8_t, bool) override {}
    void sound(const crew::platform::SoundEvent &e) override {
        if (e.op == crew::platform::SoundOp::Terminate) seen.emplace_back(crew::platform::current_module());
    }
};

TEST(ServiceCycle, KillsAndReloadsAGaugeFromItsFile) {
    crew::Sim sim(fixtures({"fx_a", "fx_b", "fx_c"}));
    sim.tick(1);
    const auto mark = sim.mark();
    EXPECT_THAT(sim.reload("fx_c"), ElementsAre("fx_c")) << "nobody binds fx_c's names: it goes alone";
    const auto stopped = of_kind(sim, crew::Kind::SoundTerminate, mark);
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_EQ(stopped[0].module, "fx_c");
    // Its kill withdrew its variables; its install and initialise registered them again.
    EXPECT_THAT(callbacks(sim, mark), ElementsAre("fx_c 2", "fx_c 4"));
    EXPECT_EQ(sim.var("fx_c_trace"), 4);
    EXPECT_THAT(problems(sim, mark), IsEmpty());
}

TEST(Reload, TakesTheGaugesThatBindItsNamesWithItSoNoneKeepsAWithdrawnName) {
    crew::Sim sim(fixtures({"fx_owner", "fx_user"}));
    sim.tick(2);
    EXPECT_EQ(sim.var("fx_owner_count"), 2);
    const auto mark = sim.mark();
    // fx_owner's kill makes the integer it withdraws untouchable: a binder left running would crash
    // at its next update.
    EXPECT_THAT(sim.reload("fx_owner"), ElementsAre("fx_owner", "fx_user"));
    sim.tick(1);
    EXPECT_EQ(sim.var("fx_owner_count"), 1) << "the binder starts again from zero and counts in the new integer";
    EXPECT_THAT(problems(sim, mark), IsEmpty());
}

TEST(Reload, KillsEveryBinderBeforeTheOwnerAndStartsThemAgainInLoadOrder) {
    SoundTap tap;
    // The binder comes first in load order, the owner of its name second.
    crew::Sim sim(fixtures({"fx_user", "fx_a", "fx_owner"}));
    sim.tick(1);
    crew::platform::set_tap(&tap);
    const auto mark = sim.mark();
    EXPECT_THAT(sim.reload("fx_owner"), ElementsAre("fx_user", "fx_owner"));
    crew::platform::set_tap(nullptr);
    EXPECT_THAT(tap.seen, ElementsAre("fx_user", "fx_owner"));  // each kill stops the sounds
    EXPECT_THAT(sim.loaded(), ElementsAre("fx_user", "fx_a", "fx_owner")) << "the update order stays";
    EXPECT_THAT(problems(sim, mark), IsEmpty());
    sim.tick(1);
    EXPECT_EQ(sim.var("fx_owner_count"), 1);
}

TEST(Reload, TakesGaugesThatBindEachOthersNamesTogether) {
    crew::Sim sim(fixtures({"fx_a", "fx_b", "fx_c"}));
    sim.tick(1);
    const auto mark = sim.mark();
    // fx_a binds fx_b's trace and fx_b binds fx_a's; fx_c binds fx_a's as well.
    EXPECT_THAT(sim.reload("fx_b"), ElementsAre("fx_a", "fx_b", "fx_c"));
    EXPECT_THAT(callbacks(sim, mark), ElementsAre("fx_a 2", "fx_b 2", "fx_c 2", "fx_a 4", "fx_b 4", "fx_c 4"));
    EXPECT_THAT(problems(sim, mark), IsEmpty());
}

TEST(ServiceCycle, KillsTheGaugesInReverseLoadOrderAtTheEnd) {
    SoundTap tap;
    {
        crew::Sim sim(fixtures({"fx_a", "fx_b", "fx_late"}));
        sim.tick(1);
        crew::platform::set_tap(&tap);
    }
    EXPECT_THAT(tap.seen, ElementsAre("fx_late", "fx_b", "fx_a"));  // each kill stops the sounds
    EXPECT_FALSE(crew::platform::library_loaded("GaugeSound"));
}

TEST(Clicks, TakeTheFirstAreaInListOrderWhoseBoxAndFlagsMatch) {
    struct Case {
        int x, y;
        uint32_t flags;
        int area;  // -1: no area takes it
    };
    // clang-format off
    const Case cases[] = {
        {5,  5,  crew::Sim::kLeft,    0},
        {5,  5,  crew::Sim::kRight,   1},
        {5,  5,  crew::Sim::kRelease, 1},
        {15, 15, crew::Sim::kLeft,    0},   // A and C both hold it: A comes first
        {25, 25, crew::Sim::kLeft,    2},
        {19, 19, crew::Sim::kLeft,    0},   // the box's last pixel
        {20, 20, crew::Sim::kRight,   -1},  // one past B's box, and C wants no right click
        {25, 25, crew::Sim::kRight,   -1},
        {40, 40, crew::Sim::kLeft,    -1},
        {5,  5,  0xA0000000u,         0},   // raw flags share the left bit with A
        {5,  5,  0x00010000u,         -1},  // and these share none
    };
    // clang-format on
    auto options = fixtures({"fx_a", "fx_b"});
    options.open = {30000};
    crew::Sim sim(options);
    for (const Case &c : cases) {
        sim.set_var("fx_a_trace", 0);
        const auto mark = sim.mark();
        const bool taken = sim.click("fx_a", c.x, c.y, c.flags);
        const auto clicks = of_kind(sim, crew::Kind::Click, mark);
        if (c.area < 0) {
            EXPECT_FALSE(taken) << c.x << "," << c.y;
            EXPECT_THAT(clicks, IsEmpty());
            EXPECT_EQ(sim.var("fx_a_trace"), 0);
            continue;
        }
        EXPECT_TRUE(taken) << c.x << "," << c.y;
        EXPECT_EQ(sim.var("fx_a_trace"), 50 + c.area) << c.x << "," << c.y;
        EXPECT_EQ(static_cast<uint32_t>(*sim.var("fx_a_flags")), c.flags) << "the handler gets the event's flags";
        ASSERT_EQ(clicks.size(), 1u);
        EXPECT_EQ(clicks[0].module, "fx_a");
        EXPECT_EQ(clicks[0].text, std::string(1, static_cast<char>('A' + c.area)));
        EXPECT_EQ(clicks[0].x, c.x);
        EXPECT_EQ(static_cast<uint32_t>(clicks[0].value), c.flags);
    }
    EXPECT_THAT(problems(sim), IsEmpty());
}

TEST(Clicks, ByAreaNameReachTheNamedAreaEvenUnderAnEarlierOne) {
    auto options = fixtures({"fx_a"});
    options.open = {30000};
    crew::Sim sim(options);
    EXPECT_THAT(sim.area_names("fx_a"), ElementsAre("A", "B", "C"));
    EXPECT_TRUE(sim.click("fx_a", "C", crew::Sim::kLeft));
    EXPECT_EQ(sim.var("fx_a_trace"), 52);
    EXPECT_FALSE(sim.click("fx_a", "C", crew::Sim::kRight));  // C wants no right click
    EXPECT_THROW(sim.click("fx_a", "D", crew::Sim::kLeft), std::invalid_argument);
    EXPECT_THROW(sim.click("nobody", "A", crew::Sim::kLeft), std::invalid_argument);
}

TEST(Clicks, OnAGaugeWhoseWindowIsClosedAreDeliveredAndNoted) {
    crew::Sim sim(fixtures({"fx_a"}));
    EXPECT_TRUE(sim.click("fx_a", 5, 5, crew::Sim::kLeft));
    EXPECT_EQ(sim.var("fx_a_trace"), 50);
    EXPECT_THAT(problems(sim), Contains("fx_a: click on fx_a while its panel window is closed"));
}

// fx_a writes the registrar's checklist and fx_b's trace through its bindings; fx_b's next
// update writes its trace again.
TEST(VarChanges, WrittenThroughABindingAreTheBindersAndTheOwnersNextWriteIsTheOwners) {
    crew::Sim sim(fixtures({"fx_a", "fx_b"}));
    sim.tick(1);
    const auto mark = sim.mark();
    command(sim, "fx_a", kWriteBound, 40);
    std::vector<crew::Record> changes;
    for (const auto &r : of_kind(sim, crew::Kind::VarChange, mark))
        if (r.text == "checklist" || r.text == "fx_b_trace") changes.push_back(r);
    ASSERT_GE(changes.size(), 3u);
    EXPECT_EQ(changes[0].module, "fx_a");
    EXPECT_EQ(changes[0].text, "checklist");
    EXPECT_EQ(changes[0].value, 40);
    EXPECT_EQ(changes[1].module, "fx_a");
    EXPECT_EQ(changes[1].text, "fx_b_trace");
    EXPECT_EQ(changes[1].value, 41);
    EXPECT_EQ(changes[2].module, "fx_b");
    EXPECT_EQ(changes[2].text, "fx_b_trace");
    EXPECT_EQ(changes[2].id, 41);
    EXPECT_EQ(sim.var("checklist"), 40);
}

// The host compares after each callback only what the gauge was handed; a write elsewhere (here
// between two integers the gauge holds) is still found at the end of the update, and noted.
TEST(VarChanges, WrittenWhereNoGaugeHoldsABindingAreStillFoundByTheEndOfTheUpdate) {
    crew::Sim sim(fixtures({"mis_stray_write"}));
    const auto mark = sim.mark();
    sim.tick(2);
    const auto changes = of_kind(sim, crew::Kind::VarChange, mark);
    ASSERT_EQ(changes.size(), 2u);
    for (std::size_t i = 0; i < changes.size(); ++i) {
        EXPECT_EQ(changes[i].text, "eai");
        EXPECT_EQ(changes[i].value, static_cast<int32_t>(i) + 1);
    }
    EXPECT_EQ(changes[1].update, changes[0].update + 1) << "found in the update that made it";
    EXPECT_EQ(problems(sim, mark).size(), 2u);
    EXPECT_EQ(sim.var("eai"), 2);
}

TEST(VarChanges, AreAttributedToTheModuleWhoseCallbackMadeThemAndToNobodyForTheUser) {
    auto options = fixtures({"fx_a", "fx_b"});
    options.open = {30000};
    crew::Sim sim(options);
    sim.tick(1);
    auto mark = sim.mark();
    sim.click("fx_a", 5, 5, crew::Sim::kRight);
    auto changes = of_kind(sim, crew::Kind::VarChange, mark);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].module, "fx_a");
    EXPECT_EQ(changes[0].text, "fx_a_trace");
    EXPECT_EQ(changes[0].id, 10);  // old: the draw's code
    EXPECT_EQ(changes[0].value, 51);
    EXPECT_EQ(changes[1].text, "fx_a_flags");
    EXPECT_EQ(changes[1].value, static_cast<int32_t>(crew::Sim::kRight));

    mark = sim.mark();
    sim.set_var("checklist", 6);
    changes = of_kind(sim, crew::Kind::VarChange, mark);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].module, "");
    EXPECT_EQ(changes[0].text, "checklist");
    EXPECT_EQ(changes[0].id, 0);
    EXPECT_EQ(changes[0].value, 6);
    mark = sim.mark();
    sim.tick(1);  // the user's write is not seen again as a module's
    for (const auto &r : of_kind(sim, crew::Kind::VarChange, mark)) EXPECT_NE(r.text, "checklist");
    EXPECT_THROW(sim.set_var("no_such_name", 1), std::invalid_argument);
    EXPECT_EQ(sim.var("no_such_name"), std::nullopt);
}

TEST(Trace, LetsGoOfWhatItsOwnerForgetsAndKeepsCountingPositionsFromTheStart) {
    auto options = fixtures({"fx_a"});
    options.open = {30000};
    crew::Sim sim(options);
    sim.tick(3);
    const crew::Trace before = sim.trace();
    const std::size_t end = sim.mark();
    ASSERT_GT(before.size(), 4u);

    sim.forget_trace_before(3);
    EXPECT_EQ(sim.trace_start(), 3u);
    EXPECT_EQ(sim.mark(), end);
    ASSERT_EQ(sim.trace().size(), before.size() - 3);
    EXPECT_EQ(sim.trace().front().kind, before[3].kind);
    EXPECT_EQ(sim.trace().front().text, before[3].text);
    EXPECT_THROW(sim.records(crew::Kind::VarChange, 2), std::out_of_range);
    EXPECT_THROW(sim.sounds_since(0), std::out_of_range);

    command(sim, "fx_a", kPlay);
    EXPECT_THAT(sim.sounds_since(end), ElementsAre("sound\\jumpseat\\md11\\fx\\one.wav"));
    sim.forget_trace_before(1);  // already gone: nothing changes
    EXPECT_EQ(sim.trace_start(), 3u);
    const std::size_t now = sim.mark();
    sim.forget_trace_before(now + 10);  // beyond the end: nothing is kept, and nothing is lost later
    EXPECT_EQ(sim.trace_start(), now);
    EXPECT_TRUE(sim.trace().empty());
    command(sim, "fx_a", kPlay);
    EXPECT_THAT(sim.sounds_since(now), ElementsAre("sound\\jumpseat\\md11\\fx\\one.wav"));
}

TEST(TextChanges, AreRecordedWhenTheShownTextChangesAndEmptyWhenHidden) {
    auto options = fixtures({"fx_a"});
    options.open = {30000};
    crew::Sim sim(options);
    auto texts = [&](std::size_t mark) {
        std::vector<std::string> out;
        for (const auto &r : of_kind(sim, crew::Kind::TextChange, mark)) {
            EXPECT_EQ(r.id, kDisplay);
            EXPECT_EQ(r.module, "fx_a");
            out.push_back(r.text);
        }
        return out;
    };
    const auto mark = sim.mark();
    sim.tick(2);                      // "N0", then the same again
    command(sim, "fx_a", kText, 7);   // "N7"
    command(sim, "fx_a", kText, -1);  // hidden: shows nothing
    command(sim, "fx_a", kText, -5);  // still nothing
    command(sim, "fx_a", kText, 7);   // shown again
    EXPECT_THAT(texts(mark), ElementsAre("N0", "N7", "", "N7"));
    EXPECT_THAT(sim.shown("fx_a"), ElementsAre("N7"));
    EXPECT_EQ(sim.element("fx_a", kDisplay).text, "N7");
}

TEST(ElementNames, AreTheAreaAnElementSitsInOrBesideElseWhatItIsAndWhere) {
    auto options = fixtures({"fx_a"});
    options.open = {30000};
    crew::Sim sim(options);
    sim.tick(1);
    // The display at (10,10) lies in the boxes of A, B and C: the first in list order names it.
    EXPECT_EQ(sim.element("fx_a", kDisplay).name, "A");
    const auto texts = of_kind(sim, crew::Kind::TextChange);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front().element, "A");
    EXPECT_EQ(crew::to_transcript_line(texts.front(), 18), "0:00.00  fx_a          A shows \"N0\"");
    // The root is the face, the slider at the origin the lit face, and the lamp at (50,10) is
    // further than 8 pixels from every area.
    EXPECT_EQ(sim.element("fx_a", 0).name, "face");
    std::vector<std::string> images;
    for (const crew::ImageView &v : sim.images("fx_a")) images.push_back(v.name);
    EXPECT_THAT(images, ElementsAre("lit face", "image at (50,10)"));
    const auto changes = of_kind(sim, crew::Kind::ImageChange);
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back().element, "image at (50,10)");
    EXPECT_EQ(changes.back().value, 2);  // the fixture's icon always shows image 2
}

// Shown or hidden (when it shows nothing whatever its text says), the string's buffer is checked.
TEST(TextChanges, AStringLeftUnterminatedOrWrittenPastItsEndIsNotedAndCutAtItsCapacity) {
    for (const bool hidden : {false, true}) {
        crew::Sim sim(fixtures({"fx_a"}));
        sim.tick(1);
        if (hidden) command(sim, "fx_a", kText, -1);
        for (int fault : {kUnterminated, kOverrun}) {
            const auto mark = sim.mark();
            command(sim, "fx_a", fault);  // arms it; the string callback of this update does it
            const auto seen = problems(sim, mark);
            ASSERT_EQ(seen.size(), 1u) << fault << (hidden ? " hidden" : " shown");
            EXPECT_THAT(seen[0], HasSubstr(fault == kUnterminated ? "string element 2 left its text unterminated"
                                                                  : "string element 2 wrote past its 63 characters"));
            const crew::ElementView display = sim.element("fx_a", kDisplay);
            EXPECT_EQ(display.hidden, hidden);
            EXPECT_EQ(display.text, std::string(63, fault == kUnterminated ? 'x' : 'y'));
            sim.tick(1);  // the text stays as it was cut: nothing more to note
            EXPECT_EQ(problems(sim, mark).size(), 1u) << fault << (hidden ? " hidden" : " shown");
        }
    }
}

}  // namespace
