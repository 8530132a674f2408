// The trace: one record for every effect the system has on the world outside it, in the order
// the effects happened. Written by the replacement host, the platform library and the sound
// library; read by tests, by scenario expectations and by the transcript and JSON Lines writers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace crew {

enum class Kind {
    SoundPlay,       // text: path played alone; length_s: how long it plays
    GroupAdd,        // group, text: path appended
    GroupPlay,       // group, files: the group's files in play order; length_s: all of them in turn
    GroupDelete,     // group; value: 1 when a group of that name existed (0: the transcript leaves it out)
    SoundTerminate,  // TerminateSounds
    KeyEvent,        // id: event id, value: value (as a signed 32-bit integer)
    WindowOpen,      // id: system panel window ident opened
    WindowClose,     // id: system panel window ident closed
    Mouse,           // text: receiving window's title, id: message, value: wParam, x, y: point from lParam
    MouseSkipped,    // text: title that no window had, id: message
    KeyDown,         // id: virtual key
    KeyUp,           // id: virtual key
    Keystroke,       // text: the keystroke a key down made, with held modifiers ("Shift+Ctrl+8")
    VarChange,       // text: variable name, id: old value, value: new value (module "": the user)
    TextChange,      // text: text now shown by the element (empty when hidden), id: element index
    ImageChange,     // element: its name, id: element index, value: image shown (icons; -1 none),
                     // x: 1 when hidden, y: 1 when bright (lamps and the lit face)
    Click,           // the user's click: text: area name (or ""), x, y, value: event flags
    Problem,         // misbehaviour noticed by the host: text says what
    Note,            // what the host read and left alone (the aircraft's own gauges, sections it skips): text
    // The aircraft (Options::aircraft):
    AircraftChange,  // text: where (window title, "key event", "keyboard", "captain"), group: the switch or state,
                     // value: now
    AircraftMiss,    // text: window title, id: message, x, y: design point that hit no switch
    AircraftState,   // flight: the aircraft's flight once per second (at the rate) and at every change of
                     // on_ground (module "")
    // Written by the scenario runner as the trace file's last record:
    RunEnd,  // text: how the run ended ("passed", "failed", "bad scenario", "interrupted", "output failed"),
             // value: the exit code, id: the signal that interrupted it (0 for none)
};

std::string_view kind_name(Kind k);   // "sound.play", "group.add", ... (the JSON "kind")
std::string signal_name(int signal);  // "SIGINT", "SIGTERM", else "signal 7"

// The aircraft's flight as an aircraft.state record holds it, rounded as it is written: feet and
// knots to a tenth, the vertical speed to whole feet per minute, the heading to a tenth of a degree.
struct AircraftState {
    double altitude_ft = 0.0;  // above sea level (token 74)
    double height_ft = 0.0;    // above the field
    double ias_kt = 0.0;       // indicated airspeed (token 61)
    double gs_kt = 0.0;        // ground speed, backwards too (token 832 in knots)
    double vs_fpm = 0.0;       // vertical speed, feet per minute (token 614 is feet per second)
    double heading_deg = 0.0;  // token 81
    bool on_ground = true;     // token 60
    bool operator==(const AircraftState &) const = default;
};

struct Record {
    int64_t update = 0;  // updates completed before this effect (0 before the first)
    std::string module;  // gauge whose callback caused it; "" for the host or the user
    Kind kind = Kind::Problem;
    std::string text;   // see Kind
    std::string group;  // sound group name
    std::vector<std::string> files;
    int64_t id = 0;         // see Kind
    int64_t value = 0;      // see Kind
    int32_t x = 0, y = 0;   // see Kind
    std::string element;    // TextChange, ImageChange: the element's name (its area, or what it is)
    double length_s = 0.0;  // SoundPlay, GroupPlay: seconds it plays (see Kind)
    AircraftState flight;   // AircraftState
};

using Trace = std::vector<Record>;

// One JSON object per line, following docs/trace-schema.json. With the update rate the line also
// carries "time", the seconds since the start at that rate. An aircraft.state line is exactly
// {"kind", "time", and its seven readings} in that order, its time at 18 updates a second when no
// rate is given.
std::string to_json_line(const Record &r);
std::string to_json_line(const Record &r, int rate);
// A readable line: time at the update rate, module, what happened.
std::string to_transcript_line(const Record &r, int rate);

// The transcript a person reads, fed record by record: the same lines, except that a delete that
// finds no group and the aircraft's state once a second are left out (they stay in the trace), and a
// run of identical clicks in one update is one line with its count, followed by each variable's
// change over the whole run.
class Transcript {
public:
    explicit Transcript(int rate) : rate_(rate) {}
    void add(const Record &r, std::vector<std::string> &out);
    void flush(std::vector<std::string> &out);  // the run of clicks still being folded

private:
    int rate_;
    std::optional<Record> click_;  // the first click of the run being folded
    int clicks_ = 0;
    std::vector<Record> changes_;  // per variable: first old value, last new value
};

}  // namespace crew
