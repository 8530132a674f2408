// A crew bar on the ground for the bar and ground-phase tests: the replacement host with `simvars`
// and `deckbar` loaded and the bar's window open (so its first draw has run), and readers that turn
// the trace into short lines: "fcp\1.wav", "event 66299 0", "key Shift+Q", "open 39000",
// "down Anti-Ice Panel 59,44", "skipped Air Panel". `timeline` stamps each line with the update it
// happened in, counted from a mark, so a timed sequence reads as its table.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "crew/sim.hpp"
#include "crew_test.hpp"

namespace ground_test {

using crew::Kind;
using crew::Sim;
using Lines = std::vector<std::string>;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

using crew_test::mouse_name;
using crew_test::short_path;

// One effect as a short line, or "" for records the tests read another way (variables, texts,
// single key transitions, the user's clicks).
inline std::string line(const crew::Record &r) {
    switch (r.kind) {
    case Kind::SoundPlay: return short_path(r.text);
    case Kind::GroupAdd: return "group " + r.group + " + " + short_path(r.text);
    case Kind::GroupPlay: return "group play " + r.group;
    case Kind::GroupDelete: return "group delete " + r.group;
    case Kind::KeyEvent: return "event " + std::to_string(r.id) + " " + std::to_string(r.value);
    case Kind::WindowOpen: return "open " + std::to_string(r.id);
    case Kind::WindowClose: return "close " + std::to_string(r.id);
    case Kind::Mouse: return mouse_name(r.id) + " " + r.text + " " + std::to_string(r.x) + "," + std::to_string(r.y);
    case Kind::MouseSkipped: return "skipped " + r.text;
    case Kind::Keystroke: return "key " + r.text;
    default: return "";
    }
}

// The add-on panels the crew works on, each at its design size.
inline std::map<std::string, crew::AddonWindow> addon_windows() {
    return {
        {"Anti-Ice Panel", {.docked = false}},
        {"Air Panel", {.docked = true}},
        {"Communications Panel", {.docked = false}},
    };
}

// Tokens of an aircraft standing on the ground; anything not set reads 0.
inline std::map<int, double> ground_tokens() { return {{60, 1.0}}; }

// Settings a departure briefing would have made.
inline std::map<std::string, int32_t> departure_vars() {
    return {{"toflap", 15}, {"v1", 150}, {"vr", 155}, {"v2", 160}, {"v3", 180}};
}

struct Crew {
    Sim sim;

    explicit Crew(std::map<std::string, int32_t> vars = departure_vars(),
                  std::map<int, double> tokens = ground_tokens())
        : Crew(options(std::move(vars), std::move(tokens))) {}

    explicit Crew(crew::Options o) : sim(std::move(o)) {
        // The first update derives the freighter flag and ends with the first draw's reset; the
        // second derives it once more. From then on a test's own settings stand.
        sim.tick(2);
    }

    static crew::Options options(std::map<std::string, int32_t> vars, std::map<int, double> tokens) {
        crew::Options o;
        o.modules = {"simvars", "deckbar"};
        o.open = {30000};
        o.crew_vars = std::move(vars);
        o.tokens = std::move(tokens);
        o.addon_windows = addon_windows();
        o.sim["EMPTY WEIGHT"] = 124000.0;  // a passenger aircraft (simvars publishes `freightver`)
        return o;
    }

    // Enters a phase as the captain would with the LEFT arrow (from the phase after it), so the
    // keys and the phase's progress start cleared.
    void phase(int32_t checklist) {
        sim.set_var("checklist", checklist + 1);
        click("LEFT");
    }

    void click(const char *area, uint32_t flags = Sim::kLeft) {
        ASSERT_TRUE(sim.click("deckbar", area, flags)) << area;
    }

    // One GREEN (or RED) press and release, followed by one update, so each press is its own step.
    void green(int times = 1) {
        for (int i = 0; i < times; ++i) {
            click("GREEN");
            click("GREEN", Sim::kRelease);
            sim.tick(1);
        }
    }
    void red(int times = 1) {
        for (int i = 0; i < times; ++i) {
            click("RED");
            click("RED", Sim::kRelease);
            sim.tick(1);
        }
    }

    int32_t var(std::string_view name) const { return sim.var(name).value_or(-999999); }
    std::size_t mark() const { return sim.mark(); }
    int64_t update() const { return sim.updates(); }

    Lines effects(std::size_t since) const {
        Lines out;
        const crew::Trace &t = sim.trace();
        for (std::size_t i = since; i < t.size(); ++i)
            if (std::string l = line(t[i]); !l.empty()) out.push_back(std::move(l));
        return out;
    }
    Lines sounds(std::size_t since) const {
        Lines out;
        for (const std::string &p : sim.sounds_since(since)) out.push_back(short_path(p));
        return out;
    }
    // Effects stamped "N: line": N is 1 for the update after `base` (the update count taken just
    // before the trigger), so for a sequence started in that update N is its counter's value.
    Lines timeline(std::size_t since, int64_t base) const {
        Lines out;
        const crew::Trace &t = sim.trace();
        for (std::size_t i = since; i < t.size(); ++i)
            if (std::string l = line(t[i]); !l.empty())
                out.push_back(std::to_string(t[i].update - base + 1) + ": " + std::move(l));
        return out;
    }

    std::string display() const { return sim.element("deckbar", kDisplay).text; }

    // Elements: the phase display after the day and lit faces, 18 hidden hosts, the GREEN and RED
    // key lamps, the engine-start and OPS hints; the five button lamps come last.
    static constexpr int kDisplay = 2;
    static constexpr int kTrimReading = 7;  // the hidden host whose source is token 783
    static constexpr int kGreenLamp = 21, kRedLamp = 22, kEngineHint = 23, kOpsHint = 24;
    int pa_lamp() const { return sim.element_count("deckbar") - 5; }
    int pnl_lamp() const { return sim.element_count("deckbar") - 4; }
    int psr_lamp() const { return sim.element_count("deckbar") - 3; }
    int eng_lamp() const { return sim.element_count("deckbar") - 2; }
    int ga_lamp() const { return sim.element_count("deckbar") - 1; }
    crew::ElementView element(int index) const { return sim.element("deckbar", index); }
};

}  // namespace ground_test
