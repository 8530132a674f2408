// A crew bar in the air for the flight-phase tests: the replacement host with `deckbar` loaded and
// its window open, started straight in a phase with `checklist`, and readers that turn the trace
// into short lines ("to\autothrust.wav", "event 66079 0", "key Shift+Ctrl+1",
// "left Lights Panel 873,46"), optionally stamped with the update they happened in relative to a
// mark, so a timed sequence reads as its table.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "crew/sim.hpp"
#include "crew_test.hpp"

namespace flight_test {

using crew::Kind;
using crew::Sim;

using crew_test::mouse_name;
using crew_test::short_path;

// Tokens a crew in flight reads; anything not set here reads 0.
inline std::map<int, double> airborne_tokens() {
    return {
        {60, 0.0},      // in the air
        {331, 1.0},     // gear down
        {638, 5000.0},  // engines running
        {657, 5000.0}, {676, 5000.0},
    };
}

struct Crew {
    Sim sim;

    // `vars` are written before and again after the first two updates, so they also hold for the
    // values the bar derives once at its start (`freightyes`).
    explicit Crew(const std::map<std::string, int32_t> &vars = {}, std::map<int, double> tokens = airborne_tokens())
        : sim(options(std::move(tokens))) {
        for (const auto &[name, value] : vars) sim.set_var(name, value);
        sim.tick(2);  // the first draw resets the bar; the update after it derives `freightyes` again
        for (const auto &[name, value] : vars) sim.set_var(name, value);
    }

    static crew::Options options(std::map<int, double> tokens) {
        crew::Options o;
        o.modules = {"simvars", "deckbar"};
        o.open = {30000};
        o.tokens = std::move(tokens);
        o.sim["EMPTY WEIGHT"] = 124000.0;  // a passenger aircraft
        o.addon_windows = {
            {"Electrical Panel", {.docked = true}}, {"Air Panel", {.docked = true}},
            {"Lights Panel", {.docked = true}},     {"Inertial Reference System Panel", {.docked = false}},
            {"Anti-Ice Panel", {.docked = false}},  {"Communications Panel", {.docked = false}},
        };
        return o;
    }

    // Enters a phase as the captain would with the LEFT arrow (from the phase after it), so the
    // keys and the phase's progress start cleared.
    void phase(int32_t checklist) {
        sim.set_var("checklist", checklist + 1);
        sim.click("deckbar", "LEFT", Sim::kLeft);
    }
    int32_t var(std::string_view name) const { return sim.var(name).value_or(-999999); }
    void set(std::string_view name, int32_t v) { sim.set_var(name, v); }
    void token(int id, double v) { sim.set_token(id, v); }

    // One press of a key and its release, then one update.
    void press(std::string_view area) {
        sim.click("deckbar", area, Sim::kLeft);
        sim.click("deckbar", area, Sim::kRelease);
        sim.tick(1);
    }
    void green(int times = 1) {
        for (int i = 0; i < times; ++i) press("GREEN");
    }
    void red(int times = 1) {
        for (int i = 0; i < times; ++i) press("RED");
    }
    void tick(int n = 1) { sim.tick(n); }

    std::size_t mark() const { return sim.mark(); }
    int64_t now() const { return sim.updates(); }

    // Sounds played alone since a mark, without the common root.
    std::vector<std::string> sounds(std::size_t from) const {
        std::vector<std::string> out;
        for (const auto &s : sim.sounds_since(from)) out.push_back(short_path(s));
        return out;
    }

    // Everything the crew did to the aircraft and the sound player since a mark, one line each.
    std::vector<std::string> effects(std::size_t from) const { return lines(from, -1); }
    // The same, each line stamped "N: " with its update counted from `base` (the update count
    // before the tick of the call that started the sequence).
    std::vector<std::string> timeline(std::size_t from, int64_t base) const { return lines(from, base); }

    // The texts of the hint slots and the phase display, as shown now (blank hints left out).
    std::vector<std::string> shown() const {
        std::vector<std::string> out;
        for (const auto &t : sim.shown("deckbar"))
            if (t.find_first_not_of(' ') != std::string::npos) out.push_back(t);
        return out;
    }
    bool shows(std::string_view text) const {
        for (const auto &t : sim.shown("deckbar"))
            if (t == text) return true;
        return false;
    }

private:
    std::vector<std::string> lines(std::size_t from, int64_t base) const {
        std::vector<std::string> out;
        const auto &trace = sim.trace();
        for (std::size_t i = from; i < trace.size(); ++i) {
            const crew::Record &r = trace[i];
            if (r.module != "deckbar") continue;
            std::string line;
            switch (r.kind) {
            case Kind::SoundPlay: line = short_path(r.text); break;
            case Kind::KeyEvent:
                if (r.id == 66507)
                    line = "open " + std::to_string(r.value);
                else if (r.id == 66508)
                    line = "close " + std::to_string(r.value);
                else
                    line = "event " + std::to_string(r.id) + " " + std::to_string(r.value);
                break;
            case Kind::WindowOpen: line = "open " + std::to_string(r.id); break;
            case Kind::WindowClose: line = "close " + std::to_string(r.id); break;
            case Kind::Keystroke: line = "key " + r.text; break;
            case Kind::Mouse: {
                // A press and its release at the same point read as one click.
                const std::string at = r.text + " " + std::to_string(r.x) + "," + std::to_string(r.y);
                const crew::Record *next = i + 1 < trace.size() ? &trace[i + 1] : nullptr;
                const bool pair = next != nullptr && next->kind == Kind::Mouse && next->text == r.text &&
                                  next->x == r.x && next->y == r.y && next->id == r.id + 1;
                if (pair && r.id == 0x201)
                    line = "click " + at;
                else if (pair && r.id == 0x204)
                    line = "rclick " + at;
                else
                    line = mouse_name(r.id) + " " + at;
                if (pair) ++i;
                break;
            }
            case Kind::MouseSkipped: line = "skipped " + mouse_name(r.id) + " " + r.text; break;
            default: continue;
            }
            if (base >= 0) line = std::to_string(r.update - base) + ": " + line;
            out.push_back(line);
        }
        return out;
    }
};

}  // namespace flight_test
