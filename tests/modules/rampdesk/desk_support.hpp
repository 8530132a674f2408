// The ground set-up panel on the replacement host: `simvars` and one build of the desk loaded, the
// pop-up window open (so the first draw has run), the aircraft at the gate with a known time of
// day, and readers that turn the trace into short lines stamped with the update they happened in
// ("21: down APU Panel 228,48", "1: event 66507 1011", "51: purser\emerg1.wav", "21: open 30000",
// "1: set pursertalk 5", "61: key Shift+Ctrl+V").
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "crew/sim.hpp"
#include "crew_test.hpp"

namespace desk_test {

using crew::Kind;
using crew::Sim;
using Lines = std::vector<std::string>;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

inline constexpr double kNoon = 43200.0;  // the time of day a departure starts at unless a test says

// Elements in chain order: the day face, the lit face, then the ten of the panel.
enum Element {
    kFace,
    kLit,
    kClockLogic,
    kCountdown,
    kResetLogic,
    kDepartureLogic,
    kStateText,
    kPowerText,
    kAvailability,
    kPlaceholder,
    kNetworkText,
};

// The turnaround's settings; the default is a warm passenger aircraft on APU, offline.
struct Settings {
    int32_t panelstate = 1;
    int32_t extpower = 0;
    int32_t isthruflight = 0;
    int32_t vatsim = 0;
    int32_t freightyes = 0;
    int32_t exit1x = 0;
};

inline std::string line(const crew::Record &r) {
    using crew_test::mouse_name;
    using crew_test::short_path;
    switch (r.kind) {
    case Kind::SoundPlay: return short_path(r.text);
    case Kind::KeyEvent: return "event " + std::to_string(r.id) + " " + std::to_string(r.value);
    case Kind::WindowOpen: return "open " + std::to_string(r.id);
    case Kind::WindowClose: return "close " + std::to_string(r.id);
    case Kind::Mouse: return mouse_name(r.id) + " " + r.text + " " + std::to_string(r.x) + "," + std::to_string(r.y);
    case Kind::MouseSkipped: return "skipped " + r.text;
    case Kind::Keystroke: return "key " + r.text;
    case Kind::VarChange:
        if (r.text == "pursertalk" || r.text == "engtalk" || r.text == "gateagent")
            return "set " + r.text + " " + std::to_string(r.value);
        return "";
    default: return "";
    }
}

// The add-on's panels, each at its design size; the main view is always there.
inline std::map<std::string, crew::AddonWindow> addon_windows() {
    return {
        {"Electrical Panel", {.docked = true}},
        {"Air Panel", {.docked = true}},
        {"Lights Panel", {.docked = true}},
        {"Inertial Reference System Panel", {.docked = false}},
        {"Fuel Used Reset Panel", {.docked = false}},
        {"APU Panel", {.docked = false}},
        {"Ground Proximity Warning System Panel", {.docked = false}},
        {"Communications Panel", {.docked = false}},
    };
}

struct Desk {
    Sim sim;
    std::string gauge;

    explicit Desk(Settings s = {}, std::string build = "rampdesk") : Desk(options(s, build), build) {}
    Desk(crew::Options o, std::string build) : sim(std::move(o)), gauge(std::move(build)) {
        sim.tick(1);  // ends with the first draw's reset
    }

    static crew::Options options(Settings s, const std::string &build) {
        crew::Options o;
        o.modules = {"simvars", build};
        o.open = {32000};
        o.tokens = {{60, 1.0}, {5, 17.0}, {557, kNoon}};
        o.crew_vars = {{"panelstate", s.panelstate}, {"extpower", s.extpower},     {"isthruflight", s.isthruflight},
                       {"vatsim", s.vatsim},         {"freightyes", s.freightyes}, {"exit1x", s.exit1x}};
        o.addon_windows = addon_windows();
        return o;
    }

    void click(const char *area, uint32_t flags = Sim::kLeft) { ASSERT_TRUE(sim.click(gauge, area, flags)) << area; }
    void start() { click("START"); }
    void minus(int times = 1) {
        for (int i = 0; i < times; ++i) click("MINUS");
    }
    // The captain starts the clock and the first update after the press runs.
    void start_and_tick() {
        start();
        sim.tick(1);
    }
    void time_of_day(double seconds) { sim.set_token(557, seconds); }

    int32_t var(std::string_view name) const { return sim.var(name).value_or(-999999); }
    std::string text(int element) const { return sim.element(gauge, element).text; }
    std::string countdown() const { return text(kCountdown); }
    std::size_t mark() const { return sim.mark(); }
    int64_t update() const { return sim.updates(); }

    // Effects since `since` whose line passes `keep`, stamped "N: line" with N = 1 for the update
    // after `base` (the update count taken just before the trigger): for a step that starts in that
    // update, N is its counter's value.
    Lines timeline(std::size_t since, int64_t base, const std::function<bool(const std::string &)> &keep) const {
        Lines out;
        const crew::Trace &t = sim.trace();
        for (std::size_t i = since; i < t.size(); ++i) {
            std::string l = line(t[i]);
            if (!l.empty() && keep(l)) out.push_back(std::to_string(t[i].update - base + 1) + ": " + std::move(l));
        }
        return out;
    }
    Lines timeline(std::size_t since, int64_t base) const {
        return timeline(since, base, [](const std::string &) { return true; });
    }
    Lines effects(std::size_t since) const {
        Lines out;
        const crew::Trace &t = sim.trace();
        for (std::size_t i = since; i < t.size(); ++i)
            if (std::string l = line(t[i]); !l.empty()) out.push_back(std::move(l));
        return out;
    }
    Lines sounds(std::size_t since) const {
        Lines out;
        for (const std::string &p : sim.sounds_since(since)) out.push_back(crew_test::short_path(p));
        return out;
    }
};

// Lines about one add-on panel: its opens and closes by ident and the messages posted to it.
inline std::function<bool(const std::string &)> about_panel(const std::string &title, int ident) {
    // The texts are composed once, outside the predicate: GCC 12 at -O3 takes a string concatenation
    // inside this lambda for an overlapping copy (a false -Wrestrict), and they need composing only once.
    std::string id = " ";
    id += std::to_string(ident);
    std::string spaced = " ";
    spaced += title;
    spaced += ' ';
    std::string skipped = "skipped ";
    skipped += title;
    return [id = std::move(id), spaced = std::move(spaced), skipped = std::move(skipped)](const std::string &l) {
        const bool window_event = (l.rfind("event 66507", 0) == 0 || l.rfind("event 66508", 0) == 0) &&
                                  l.size() >= id.size() && l.compare(l.size() - id.size(), id.size(), id) == 0;
        return window_event || l.find(spaced) != std::string::npos || l == skipped;
    };
}

inline std::function<bool(const std::string &)> containing(std::vector<std::string> parts) {
    return [parts = std::move(parts)](const std::string &l) {
        for (const std::string &p : parts)
            if (l.find(p) != std::string::npos) return true;
        return false;
    };
}

}  // namespace desk_test
