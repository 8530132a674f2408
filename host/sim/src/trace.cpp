// The trace's two written forms: JSON Lines (docs/trace-schema.json) and the readable transcript.
#include "crew/trace.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <nlohmann/json.hpp>

#include "frame/gauge.h"

namespace crew {

// Only SIGINT and SIGTERM have names here; any other number is spelled out, so 11 gives "signal
// 11". Both written forms of a RunEnd record use this.
std::string signal_name(int signal) {
    switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    default: return fmt::format("signal {}", signal);
    }
}

// The views point at string literals, so they stay valid for the life of the program. These
// strings become the "kind" value of both JSON shapes, so changing one changes the output. A value
// without a case falls through to "unknown".
std::string_view kind_name(Kind k) {
    switch (k) {
    case Kind::SoundPlay: return "sound.play";
    case Kind::GroupAdd: return "group.add";
    case Kind::GroupPlay: return "group.play";
    case Kind::GroupDelete: return "group.delete";
    case Kind::SoundTerminate: return "sound.terminate";
    case Kind::KeyEvent: return "key.event";
    case Kind::WindowOpen: return "window.open";
    case Kind::WindowClose: return "window.close";
    case Kind::Mouse: return "mouse";
    case Kind::MouseSkipped: return "mouse.skipped";
    case Kind::KeyDown: return "key.down";
    case Kind::KeyUp: return "key.up";
    case Kind::Keystroke: return "keystroke";
    case Kind::VarChange: return "var.change";
    case Kind::TextChange: return "text.change";
    case Kind::Click: return "click";
    case Kind::ImageChange: return "image.change";
    case Kind::Problem: return "problem";
    case Kind::Note: return "note";
    case Kind::AircraftChange: return "aircraft.change";
    case Kind::AircraftMiss: return "aircraft.miss";
    case Kind::AircraftState: return "aircraft.state";
    case Kind::RunEnd: return "run.end";
    }
    return "unknown";
}

namespace {

// Kinds share the fields of Record, so a field's meaning depends on the kind: text is a path for
// SoundPlay, a window for Mouse and a result for RunEnd. Plain nlohmann::json sorts its keys by
// name, so the order of the assignments here does not show in the output.
nlohmann::json to_json(const Record &r) {
    nlohmann::json j;
    j["update"] = r.update;
    j["module"] = r.module;
    j["kind"] = kind_name(r.kind);
    switch (r.kind) {
    case Kind::SoundPlay:
        j["path"] = r.text;
        j["length_s"] = r.length_s;
        break;
    case Kind::GroupAdd:
        j["group"] = r.group;
        j["path"] = r.text;
        break;
    case Kind::GroupPlay:
        j["group"] = r.group;
        j["files"] = r.files;
        j["length_s"] = r.length_s;
        break;
    case Kind::GroupDelete: j["group"] = r.group; break;
    case Kind::SoundTerminate: break;
    case Kind::KeyEvent:
        j["event"] = r.id;
        j["value"] = r.value;
        break;
    case Kind::WindowOpen:
    case Kind::WindowClose: j["window"] = r.id; break;
    case Kind::Mouse:
        j["window"] = r.text;
        j["message"] = r.id;
        j["wparam"] = r.value;
        j["x"] = r.x;
        j["y"] = r.y;
        break;
    case Kind::MouseSkipped:
        j["window"] = r.text;
        j["message"] = r.id;
        break;
    case Kind::KeyDown:
    case Kind::KeyUp: j["key"] = r.id; break;
    case Kind::Keystroke: j["keys"] = r.text; break;
    case Kind::VarChange:
        j["name"] = r.text;
        // For a variable, id carries the old value and value the new one.
        j["old"] = r.id;
        j["new"] = r.value;
        break;
    case Kind::TextChange:
        j["element"] = r.id;
        j["text"] = r.text;
        break;
    case Kind::Click:
        j["area"] = r.text;
        j["x"] = r.x;
        j["y"] = r.y;
        j["flags"] = r.value;
        break;
    case Kind::ImageChange:
        j["element"] = r.id;
        j["name"] = r.element;
        j["image"] = r.value;
        // Here x and y are not coordinates but flags, where anything other than zero means true.
        j["hidden"] = r.x != 0;
        j["bright"] = r.y != 0;
        break;
    case Kind::Problem:
    case Kind::Note: j["text"] = r.text; break;
    case Kind::AircraftChange:
        j["where"] = r.text;
        j["name"] = r.group;
        j["value"] = r.value;
        break;
    case Kind::AircraftMiss:
        j["window"] = r.text;
        j["message"] = r.id;
        j["x"] = r.x;
        j["y"] = r.y;
        break;
    case Kind::AircraftState: break;  // state_line
    case Kind::RunEnd:
        j["result"] = r.text;
        j["exit_code"] = r.value;
        // The key is left out altogether when id is zero, which stands for a run that no signal
        // ended.
        if (r.id != 0) j["signal"] = signal_name(static_cast<int>(r.id));
        break;
    }
    return j;
}

// A rate of zero or less falls back to 18 updates a second, so the division never meets zero.
// Update 27 at rate 18, or at rate 0, gives 1.5 s.
double seconds(int64_t update, int rate) {
    return static_cast<double>(update) / static_cast<double>(rate > 0 ? rate : 18);
}

// Exactly these keys in this order, for readers that take the line as it is.
nlohmann::ordered_json state_line(const Record &r, int rate) {
    // ordered_json writes keys in the order they were inserted, so moving an assignment below
    // moves its key in the line. Unlike to_json, this shape carries neither update nor module.
    nlohmann::ordered_json j;
    j["kind"] = kind_name(r.kind);
    j["time"] = seconds(r.update, rate);
    j["altitude_ft"] = r.flight.altitude_ft;
    j["height_ft"] = r.flight.height_ft;
    j["ias_kt"] = r.flight.ias_kt;
    j["gs_kt"] = r.flight.gs_kt;
    j["vs_fpm"] = r.flight.vs_fpm;
    j["heading_deg"] = r.flight.heading_deg;
    j["on_ground"] = r.flight.on_ground;
    return j;
}

// A template because it takes both the sorted and the ordered JSON type. Indent -1 keeps the
// output on one line, and a newline inside a text is escaped, so one record stays one line.
template <typename Json>
std::string dump(const Json &j) {
    // Texts come from modules and may hold any bytes; replace what is not UTF-8 rather than throw.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string clock(int64_t update, int rate) {
    // Rounded to hundredths before splitting, so 59.996 s reads 1:00.00 and never 0:60.00.
    const auto hundredths = static_cast<int64_t>(std::llround(seconds(update, rate) * 100.0));
    // A minute is 6000 hundredths: 7525 splits into 1 minute, 1525 / 100 = 15 seconds and 25
    // hundredths, giving 1:15.25. Minutes run on past 59, as there is no hours part.
    return fmt::format("{}:{:02}.{:02}", hundredths / 6000, hundredths % 6000 / 100, hundredths % 100);
}

// The transcript's counterpart to to_json, reading the fields with the same meaning per kind. A
// new kind needs a case here, in to_json and in kind_name; without one here its line reads "?".
std::string what(const Record &r) {
    switch (r.kind) {
    case Kind::SoundPlay: return fmt::format("plays {}", r.text);
    case Kind::GroupAdd: return fmt::format("group {} += {}", r.group, r.text);
    case Kind::GroupPlay:
        return r.files.empty() ? fmt::format("plays group {} (empty)", r.group)
                               : fmt::format("plays group {}: {}", r.group, fmt::join(r.files, ", "));
    case Kind::GroupDelete: return fmt::format("deletes group {}", r.group);
    case Kind::SoundTerminate: return "terminates sounds";
    case Kind::KeyEvent: return fmt::format("key event {} = {}", r.id, r.value);
    case Kind::WindowOpen: return fmt::format("opens window {}", r.id);
    case Kind::WindowClose: return fmt::format("closes window {}", r.id);
    case Kind::Mouse:
        // A wParam of 1 is left unsaid; any other value is printed.
        return r.value == 1
                   ? fmt::format("posts {:#x} to \"{}\" at ({},{})", r.id, r.text, r.x, r.y)
                   : fmt::format("posts {:#x} to \"{}\" at ({},{}) wParam {}", r.id, r.text, r.x, r.y, r.value);
    case Kind::MouseSkipped: return fmt::format("skips {:#x}: no window \"{}\"", r.id, r.text);
    // The width of 4 counts the 0x prefix, so key 13 reads 0x0d.
    case Kind::KeyDown: return fmt::format("key down {:#04x}", r.id);
    case Kind::KeyUp: return fmt::format("key up {:#04x}", r.id);
    case Kind::Keystroke: return fmt::format("types {}", r.text);
    case Kind::VarChange: return fmt::format("{} {} -> {}", r.text, r.id, r.value);
    case Kind::TextChange: {
        const std::string name = r.element.empty() ? fmt::format("element {}", r.id) : r.element;
        return r.text.empty() ? fmt::format("{} shows nothing", name) : fmt::format("{} shows \"{}\"", name, r.text);
    }
    case Kind::ImageChange: {
        const std::string name = r.element.empty() ? fmt::format("element {}", r.id) : r.element;
        // Hidden wins over bright when both flags are set.
        const char *state = r.x != 0 ? "hidden" : r.y != 0 ? "bright" : "shown";
        // A negative value means there is no image number to give, so only the state is printed.
        return r.value >= 0 ? fmt::format("{} image {} {}", name, r.value, state) : fmt::format("{} {}", name, state);
    }
    case Kind::Click: {
        // The three events a user makes by name; anything else by its flags.
        const auto flags = static_cast<uint32_t>(r.value);
        const std::string area = r.text.empty() ? "?" : r.text;
        switch (flags) {
        case MOUSE_LEFTSINGLE: return fmt::format("left click {} at ({},{})", area, r.x, r.y);
        case MOUSE_RIGHTSINGLE: return fmt::format("right click {} at ({},{})", area, r.x, r.y);
        case MOUSE_LEFTRELEASE: return fmt::format("left release {} at ({},{})", area, r.x, r.y);
        default: return fmt::format("click {} at ({},{}) flags {:#010x}", area, r.x, r.y, flags);
        }
    }
    case Kind::Problem: return fmt::format("PROBLEM: {}", r.text);
    case Kind::Note: return fmt::format("note: {}", r.text);
    case Kind::AircraftChange: return fmt::format("aircraft: {}: {} = {}", r.text, r.group, r.value);
    case Kind::AircraftMiss:
        return fmt::format("aircraft: {:#x} at ({},{}) of \"{}\" hits no switch", r.id, r.x, r.y, r.text);
    case Kind::AircraftState: {
        const AircraftState &a = r.flight;
        return fmt::format(
            "aircraft: {:.0f} ft ({:.0f} above the field), {:.0f} kt, ground speed {:.0f} kt, {:+.0f} "
            "ft/min, heading {:.0f}, {}",
            a.altitude_ft, a.height_ft, a.ias_kt, a.gs_kt, a.vs_fpm, a.heading_deg,
            a.on_ground ? "on the ground" : "airborne");
    }
    case Kind::RunEnd: {
        const std::string by = r.id != 0 ? " by " + signal_name(static_cast<int>(r.id)) : "";
        return fmt::format("the run ends: {}{} (exit code {})", r.text, by, r.value);
    }
    }
    return "?";
}

}  // namespace

std::string to_json_line(const Record &r) {
    // With no rate given, 18 is used, because a state line always has a time. Other kinds get no
    // time key from this overload.
    if (r.kind == Kind::AircraftState) return dump(state_line(r, 18));
    return dump(to_json(r));
}

std::string to_json_line(const Record &r, int rate) {
    if (r.kind == Kind::AircraftState) return dump(state_line(r, rate));
    nlohmann::json j = to_json(r);
    j["time"] = seconds(r.update, rate);
    return dump(j);
}

// The widths are minimums: a longer time or module name is not cut but pushes the rest to the
// right. An empty module is shown as "host".
std::string to_transcript_line(const Record &r, int rate) {
    return fmt::format("{:>7}  {:<12}  {}", clock(r.update, rate), r.module.empty() ? "host" : r.module, what(r));
}

namespace {
// The kind is not compared, so the caller must check that first. Since value holds the mouse
// flags, a press and a release at the same spot do not match.
bool same_click(const Record &a, const Record &b) {
    return a.update == b.update && a.module == b.module && a.text == b.text && a.x == b.x && a.y == b.y &&
           a.value == b.value;
}
}  // namespace

// A click is not written at once but held in click_, so that identical ones after it can be
// counted. The first record that does not belong to the run flushes it and is then handled as
// usual. After the last record the caller must call flush, or a held click never reaches out.
void Transcript::add(const Record &r, std::vector<std::string> &out) {
    // Dropped before the held click is looked at, so these records do not break a run of clicks.
    if ((r.kind == Kind::GroupDelete && r.value == 0) || r.kind == Kind::AircraftState) return;
    if (click_) {
        if (r.kind == Kind::Click && same_click(r, *click_)) {
            ++clicks_;
            return;
        }
        // What the clicks changed belongs to the run: one change per variable over all of it.
        if (r.kind == Kind::VarChange && r.module == click_->module && r.update == click_->update) {
            // The name alone is enough to search by, since every change kept here already shares
            // the click's module and update.
            auto it = std::find_if(changes_.begin(), changes_.end(), [&](const Record &c) { return c.text == r.text; });
            if (it == changes_.end()) {
                changes_.push_back(r);
            } else {
                // Only the new value is replaced, so the old value of the first change stays: 0 ->
                // 1 followed by 1 -> 2 is written as 0 -> 2.
                it->value = r.value;
            }
            return;
        }
        // The held run must go out before r is handled, or the lines would leave their order.
        flush(out);
    }
    if (r.kind == Kind::Click) {
        click_ = r;
        clicks_ = 1;
        return;
    }
    out.push_back(to_transcript_line(r, rate_));
}

// Writes the held click and then its variable changes, even those that came between two of the
// clicks. Three identical clicks give one line ending in " x3"; a single click has no suffix. With
// nothing held it does nothing, so calling it again is harmless.
void Transcript::flush(std::vector<std::string> &out) {
    if (!click_) return;
    std::string line = to_transcript_line(*click_, rate_);
    if (clicks_ > 1) line += fmt::format(" x{}", clicks_);
    out.push_back(std::move(line));
    for (const Record &c : changes_) out.push_back(to_transcript_line(c, rate_));
    click_.reset();
    clicks_ = 0;
    // Emptied with the click, or the next run would inherit these changes and merge its own into
    // them.
    changes_.clear();
}

}  // namespace crew
