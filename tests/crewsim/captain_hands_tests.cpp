// The captain's own hands on the aircraft (the `aircraft` step): a key event, a keystroke and a
// switch reach the aircraft substitute as the user's, move what they move there, and stay out of
// the crew's own events and keystrokes that `expect` checks. (Its bad forms are among the parser's
// bad snippets.)
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "crew/aircraft.hpp"
#include "runner.hpp"

namespace {

using namespace crew::scenario;
using ::testing::ElementsAre;

constexpr const char *kHands = R"([host]
modules = ["simvars", "deckbar"]
aircraft = true
[[step]]
tick = 1
[[step]]
aircraft = { event = 66298, times = 2 }
[[step]]
aircraft = { keys = "Shift+Ctrl+6" }
[[step]]
aircraft = { switch = "BATTERY", times = 2 }
[[step]]
aircraft = { event = 65694, value = -4000 }
[[step]]
expect = { events = [], keys = [] }
[[step]]
tick = 1
)";

TEST(CaptainsHands, ReachTheAircraftAsTheUsersAndAreNotTheCrews) {
    const Scenario sc = parse(Source{"t.toml", kHands, {}});
    RunSettings settings;
    settings.quiet = true;
    std::vector<std::string> user, moved;
    int32_t autobrake = -1, slides = -1, battery = -1, elevator = 0;
    settings.live = [&](crew::Sim &sim, const std::function<void()> &, std::size_t) {
        for (const crew::Record &r : sim.trace()) {
            if (!r.module.empty()) continue;
            if (r.kind == crew::Kind::KeyEvent) user.push_back("event " + std::to_string(r.id));
            if (r.kind == crew::Kind::Keystroke) user.push_back("keys " + r.text);
            if (r.kind == crew::Kind::AircraftChange) moved.push_back(r.text + ": " + r.group);
        }
        const crew::aircraft::Aircraft &a = *sim.aircraft();
        autobrake = a.state("AUTOBRAKE");
        slides = a.state("SLIDES ARMED");
        battery = a.position("Electrical Panel", "BATTERY");
        elevator = a.state("ELEVATOR");
    };
    std::ostringstream out, err;
    ASSERT_EQ(run(sc, settings, out, err), kPassed) << err.str();
    EXPECT_THAT(user, ElementsAre("event 66298", "event 66298", "keys Shift+Ctrl+6", "event 65694"));
    EXPECT_THAT(moved, ElementsAre("key event: AUTOBRAKE", "key event: AUTOBRAKE", "keyboard: SLIDES ARMED",
                                   "Electrical Panel: BATTERY", "key event: ELEVATOR"));
    EXPECT_EQ(autobrake, 3) << "two steps up from OFF: MED";
    EXPECT_EQ(slides, 1);
    EXPECT_EQ(battery, 1) << "the guard lifted, then the switch";
    EXPECT_EQ(elevator, -4000);
}

}  // namespace
