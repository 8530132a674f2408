// Readers that turn the replacement host's trace into the values tests compare: the records of one
// kind (of one module, one sound group) since a mark, a group's appends, plays and deletes with the
// recordings as "folder/file.wav", key events, posted mouse messages, key transitions, keystrokes
// and the problems the host noticed. Every reader takes a mark (`sim.mark()`) and reads only what
// happened from there on; 0 reads the whole trace.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "crew/sim.hpp"

namespace crew_test {

using Files = std::vector<std::string>;

// Narrows records to one module and/or one sound group; a field left out matches any. The host's
// and the user's own records have module "", and records that name no group have group "".
struct Of {
    std::optional<std::string_view> module;
    std::optional<std::string_view> group;
};

// A sound group, by the module that composes it and its name.
struct Group {
    std::string_view module;
    std::string_view name;
};

inline bool matches(const crew::Record &r, const Of &of) {
    return (!of.module || r.module == *of.module) && (!of.group || r.group == *of.group);
}

// The records of one kind since `since`, of the module and group `of` names.
inline std::vector<crew::Record> records(const crew::Sim &sim, crew::Kind kind, const Of &of, std::size_t since = 0) {
    std::vector<crew::Record> out;
    const crew::Trace &t = sim.trace();
    for (std::size_t i = since; i < t.size(); ++i)
        if (t[i].kind == kind && matches(t[i], of)) out.push_back(t[i]);
    return out;
}

// The update in which each effect of any kind since `since` happened, of the module and group `of`
// names: a sequence composed, played and deleted in one update shows the same number throughout.
inline std::vector<int64_t> updates(const crew::Sim &sim, const Of &of, std::size_t since = 0) {
    std::vector<int64_t> out;
    const crew::Trace &t = sim.trace();
    for (std::size_t i = since; i < t.size(); ++i)
        if (matches(t[i], of)) out.push_back(t[i].update);
    return out;
}

// Each record's id: the window ident, event id or virtual key, as its kind has it.
inline std::vector<int64_t> ids(const std::vector<crew::Record> &records) {
    std::vector<int64_t> out;
    out.reserve(records.size());
    for (const crew::Record &r : records) out.push_back(r.id);
    return out;
}

// The area the user's last click since `since` landed in; "" when none did or it hit no named area.
inline std::string clicked_area(const crew::Sim &sim, std::size_t since = 0) {
    std::string area;
    for (const crew::Record &r : sim.records(crew::Kind::Click, since)) area = r.text;
    return area;
}

// A recording as the path after "sound\jumpseat\md11\" with forward slashes ("pf/altim.wav"). A
// path outside that folder fails the test and comes back whole, with forward slashes.
inline std::string short_name(const std::string &path) {
    constexpr std::string_view kRoot = "sound\\jumpseat\\md11\\";
    std::string out = path;
    if (out.compare(0, kRoot.size(), kRoot) == 0) {
        out.erase(0, kRoot.size());
    } else {
        ADD_FAILURE() << "recording outside the sound folder: " << path;
    }
    for (char &c : out)
        if (c == '\\') c = '/';
    return out;
}

// A named mouse area and its box on the face, in gauge pixels.
struct AreaBox {
    const char *name;
    int x, y, w, h;
};

// The gauge's areas are exactly these, in list order, and a click just inside either inner corner
// of a box reaches that box's area. The click carries `flags`: an event no handler acts on keeps
// the gauge's state as it was.
template <std::size_t N>
void expect_areas_cover(crew::Sim &sim, std::string_view gauge, const AreaBox (&boxes)[N], uint32_t flags) {
    std::vector<std::string> names;
    for (const AreaBox &b : boxes) names.emplace_back(b.name);
    EXPECT_EQ(sim.area_names(gauge), names);
    for (const AreaBox &b : boxes) {
        for (const auto &[x, y] : {std::pair{b.x + 1, b.y + 1}, std::pair{b.x + b.w - 2, b.y + b.h - 2}}) {
            SCOPED_TRACE(::testing::Message() << b.name << " at " << x << "," << y);
            const std::size_t mark = sim.mark();
            ASSERT_TRUE(sim.click(gauge, x, y, flags));
            EXPECT_EQ(clicked_area(sim, mark), b.name);
        }
    }
}

// The close box of a pop-up panel: an exact left or right click closes window 32000, each time.
inline void expect_close_box_closes_popup(crew::Sim &sim, std::string_view gauge) {
    for (const uint32_t flags : {crew::Sim::kLeft, crew::Sim::kRight}) {
        SCOPED_TRACE(::testing::Message() << "flags 0x" << std::hex << flags);
        sim.open_window(32000);
        const std::size_t mark = sim.mark();
        ASSERT_TRUE(sim.click(gauge, "CLOSE", flags));
        const Of of{.module = gauge};
        EXPECT_EQ(ids(records(sim, crew::Kind::WindowClose, of, mark)), std::vector<int64_t>{32000});
        EXPECT_FALSE(sim.window_open(32000));
    }
}

// A path with "sound\jumpseat\md11\" taken off the front and its backslashes kept
// ("tx\2.wav"); any other path comes back unchanged.
inline std::string short_path(const std::string &path) {
    constexpr std::string_view kRoot = "sound\\jumpseat\\md11\\";
    return path.rfind(kRoot, 0) == 0 ? path.substr(kRoot.size()) : path;
}

// A posted mouse message by the button it stands for: "down", "up", "rdown", "rup", or its number.
inline std::string mouse_name(int64_t message) {
    switch (message) {
    case 0x201: return "down";
    case 0x202: return "up";
    case 0x204: return "rdown";
    case 0x205: return "rup";
    default: return std::to_string(message);
    }
}

// The files the group's module appended to it since `since`, in order.
inline Files added(const crew::Sim &sim, const Group &g, std::size_t since = 0) {
    Files out;
    for (const crew::Record &r : records(sim, crew::Kind::GroupAdd, {g.module, g.name}, since))
        out.push_back(short_name(r.text));
    return out;
}

// Each play of the group since `since`, with the files it played.
inline std::vector<Files> played(const crew::Sim &sim, const Group &g, std::size_t since = 0) {
    std::vector<Files> out;
    for (const crew::Record &r : records(sim, crew::Kind::GroupPlay, {g.module, g.name}, since)) {
        Files files;
        for (const std::string &f : r.files) files.push_back(short_name(f));
        out.push_back(std::move(files));
    }
    return out;
}

// How often the group was deleted since `since`.
inline std::size_t deletes(const crew::Sim &sim, const Group &g, std::size_t since = 0) {
    return records(sim, crew::Kind::GroupDelete, {g.module, g.name}, since).size();
}

// A key event sent to the simulator.
struct KeyEvent {
    int64_t id = 0;
    int64_t value = 0;
    bool operator==(const KeyEvent &) const = default;
    friend std::ostream &operator<<(std::ostream &os, const KeyEvent &e) {
        return os << "event " << e.id << " " << e.value;
    }
};

inline std::vector<KeyEvent> key_events(const crew::Sim &sim, std::size_t since = 0) {
    std::vector<KeyEvent> out;
    for (const crew::Record &r : sim.records(crew::Kind::KeyEvent, since)) out.push_back({r.id, r.value});
    return out;
}

// A mouse message posted to a panel window: the point is in the window's own pixels.
struct Posted {
    std::string window;  // the receiving window's title
    uint32_t message = 0;
    int64_t wparam = 0;
    int32_t x = 0, y = 0;
    bool operator==(const Posted &) const = default;
    friend std::ostream &operator<<(std::ostream &os, const Posted &p) {
        return os << p.window << " 0x" << std::hex << p.message << std::dec << " wParam " << p.wparam << " at " << p.x
                  << "," << p.y;
    }
};

inline std::vector<Posted> posted(const crew::Sim &sim, std::size_t since = 0) {
    std::vector<Posted> out;
    for (const crew::Record &r : sim.records(crew::Kind::Mouse, since))
        out.push_back({r.text, static_cast<uint32_t>(r.id), r.value, r.x, r.y});
    return out;
}

// Each key going down (true) or up (false), with its virtual key, in order.
inline std::vector<std::pair<bool, int>> key_transitions(const crew::Sim &sim, std::size_t since = 0) {
    std::vector<std::pair<bool, int>> out;
    const crew::Trace &t = sim.trace();
    for (std::size_t i = since; i < t.size(); ++i) {
        if (t[i].kind == crew::Kind::KeyDown) out.emplace_back(true, static_cast<int>(t[i].id));
        if (t[i].kind == crew::Kind::KeyUp) out.emplace_back(false, static_cast<int>(t[i].id));
    }
    return out;
}

// The keystrokes the key downs made, with their held modifiers ("Shift+Ctrl+8").
inline std::vector<std::string> keystrokes(const crew::Sim &sim, std::size_t since = 0) {
    std::vector<std::string> out;
    for (const crew::Record &r : sim.records(crew::Kind::Keystroke, since)) out.push_back(r.text);
    return out;
}

// What the host noticed going wrong (a call before initialise, an unregistered name, ...), each as
// "module: what".
inline std::vector<std::string> problems(const crew::Sim &sim, std::size_t since = 0) {
    std::vector<std::string> out;
    for (const crew::Record &r : sim.records(crew::Kind::Problem, since)) out.push_back(r.module + ": " + r.text);
    return out;
}

// A gauge's element chain as the host loaded it, one row per element: its type and place and, for
// strings, the text box, colour and font height (0 for the other kinds). With `boxes` false the text
// boxes read 0, for a panel whose boxes are not fixed.
struct ElementRow {
    int type = 0;
    int x = 0, y = 0;
    int w = 0, h = 0;
    uint32_t colour = 0;
    int font_height = 0;
    bool operator==(const ElementRow &) const = default;
    friend std::ostream &operator<<(std::ostream &os, const ElementRow &e) {
        return os << "type " << e.type << " at " << e.x << "," << e.y << " box " << e.w << "x" << e.h << " colour 0x"
                  << std::hex << e.colour << std::dec << " height " << e.font_height;
    }
};

inline std::vector<ElementRow> element_rows(const crew::Sim &sim, std::string_view gauge, bool boxes = true) {
    std::vector<ElementRow> out;
    for (const crew::GaugeLayout &g : sim.layout().gauges) {
        if (g.name != gauge) continue;
        for (const crew::ElementLayout &e : g.elements)
            out.push_back({e.type, e.x, e.y, boxes ? e.w : 0, boxes ? e.h : 0, e.colour, e.font_height});
    }
    return out;
}

// A gauge's mouse areas by name with the events each asks the host for, in list order.
struct AreaFlags {
    std::string name;
    uint32_t flags = 0;
    bool operator==(const AreaFlags &) const = default;
    friend std::ostream &operator<<(std::ostream &os, const AreaFlags &a) {
        return os << a.name << " 0x" << std::hex << a.flags << std::dec;
    }
};

inline std::vector<AreaFlags> area_flags(const crew::Sim &sim, std::string_view gauge) {
    std::vector<AreaFlags> out;
    for (const crew::GaugeLayout &g : sim.layout().gauges)
        if (g.name == gauge)
            for (const crew::AreaLayout &a : g.areas) out.push_back({a.name, a.flags});
    return out;
}

}  // namespace crew_test
