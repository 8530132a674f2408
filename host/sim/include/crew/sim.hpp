// The replacement simulator: loads the real gauge plug-ins, delivers their services, ticks and
// clicks, and keeps the trace of everything they do. Used by the C++ tests, the benchmark and the
// `crewsim` tool alike.
//
//   crew::Sim sim({.modules = {"simvars", "deckbar"}, .open = {30000}});
//   sim.set_var("checklist", 6);
//   sim.tick(5);
//   sim.click("deckbar", "GREEN");
//   EXPECT_EQ(sim.sounds_since(mark), ...);
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "crew/trace.hpp"
#include "frame/gauge.h"

namespace crew {

namespace aircraft {
class Aircraft;
}

// A file the host will not load, or a configuration it cannot use; the message names the file, or
// the Options member at fault ("Options::open: window 5 is not defined ...").
struct LoadError : std::runtime_error {
    using std::runtime_error::runtime_error;
    // For a setting the host refuses: the Options member ("open", "panel_config", ...), the line of
    // the panel configuration text when that is where the fault is (0 otherwise), and what is wrong
    // without the member's name in front.
    LoadError(std::string member, int member_line, std::string what)
        : std::runtime_error(member_line > 0 ? "Options::" + member + ":" + std::to_string(member_line) + ": " + what
                                             : "Options::" + member + ": " + what),
          setting(std::move(member)),
          line(member_line),
          detail(std::move(what)) {}
    std::string setting;  // empty: not about a setting
    int line = 0;
    std::string detail;
};

struct AddonWindow {
    bool docked = false;  // docked: child of the main window; else a floating window
    int width = 0;        // outer size in pixels; 0 takes the design size
    int height = 0;
};

struct Screen {
    int width_mm = 400, height_mm = 300;  // default: 4 pixels per millimetre
    int width_px = 1600, height_px = 1200;
};

struct Options {
    std::filesystem::path gauges_dir;          // empty: the build's gauges folder
    std::vector<std::string> modules;          // gauges to load, in update order; empty: all, panel order
    std::string panel_config;                  // panel configuration text; empty: panel_file
    std::filesystem::path panel_file;          // a panel.cfg to read; empty: the shipped default
    std::vector<uint32_t> open;                // system windows open at start
    int rate = 18;                             // updates per second, for showing times only
    int sound_ticks = 36;                      // length of a sound with no file; 0: never busy
    std::filesystem::path sound_root;          // folder holding the sound\... tree; empty: none
    std::map<std::string, int32_t> crew_vars;  // initial values of the outside registrar's names
    std::map<int, double> tokens;              // token variables by id
    std::map<std::string, std::variant<double, std::string>> sim;  // simulator values by variable name
    std::optional<std::string> addon_settings;                     // content of \PMDG\MD11gauges.ini; none: no file
    std::map<std::string, AddonWindow> addon_windows;              // add-on panel windows by title, over the panel's
    Screen screen;
    std::string current_directory;  // simulator folder; empty: a default
    // Raw answers of is_panel_window_visible_ident by ident, overriding the open state (a real
    // simulator may answer other values than 0 and 1).
    std::map<uint32_t, int32_t> window_answers;
    // An aircraft that answers the crew (host/aircraft): its readings replace the token variables
    // it models at every update, and the crew's switches, misses and state changes join the trace.
    bool aircraft = false;
    // false: the host records nothing and compares nothing after the callbacks (no trace, no
    // change records, no text checks), so that what an update costs is the gauges' own work and
    // the services they call, as on the simulator. For measuring only.
    bool record = true;
};

// What a test may read of one element.
struct ElementView {
    int index = 0;  // position in the element chain, root = 0
    int type = 0;   // ELEMENT_TYPE_*
    uint32_t image_flags = 0;
    bool hidden = false;
    bool bright = false;
    int image = -1;                         // icons: the image index last returned
    double position_x = 0, position_y = 0;  // sliders: last positions returned
    std::string text;                       // strings: the buffer's text
    std::string name;                       // as the transcript names it
};

// A lamp or face as a user sees it now.
struct ImageView {
    std::string name;  // the element's name: its mouse area ("PSR"), "lit face", "face", ...
    int image = -1;    // icons: the image index shown; -1 for faces
    bool hidden = false;
    bool bright = false;
};

// What a viewer draws of the loaded panel; it does not change while the gauges stay loaded.
struct AreaLayout {
    std::string name;  // its MouseAreaNames entry ("" when the module names none)
    int x = 0, y = 0, w = 0, h = 0;
    uint32_t flags = 0;  // the events it wants
};
struct ElementLayout {
    int index = 0;
    int type = 0;         // ELEMENT_TYPE_*
    int x = 0, y = 0;     // gauge pixels
    int w = 0, h = 0;     // strings: the text box
    uint32_t colour = 0;  // strings: 0x00BBGGRR
    int font_height = 0;  // strings
    int image_count = 0;  // icons
    int resource = -1;    // images: the bitmap resource id (an icon's first image); -1 for strings
};
struct GaugeLayout {
    std::string name;
    std::optional<uint32_t> window;  // ident of the system window it sits in; none: placed nowhere
    bool main_window = false;        // it sits in the always-open main panel window
    int x = 0, y = 0;                // its place in that window
    int width = 0, height = 0;       // its own box (Sim::face_size); 0 when its artwork is unknown
    std::vector<AreaLayout> areas;
    std::vector<ElementLayout> elements;
};
struct WindowLayout {
    uint32_t ident = 0;
    bool main = false;
    std::string title;
    int width = 0, height = 0;                // on the screen
    int design_width = 0, design_height = 0;  // the pixels its gauges are placed in
};
struct AddonLayout {  // one of the aircraft add-on's own panel windows
    std::string title;
    uint32_t ident = 0;         // 0 for the main view
    int width = 0, height = 0;  // its outer size when open
    bool docked = false;
};
struct PanelLayout {
    std::vector<WindowLayout> windows;
    std::vector<GaugeLayout> gauges;  // load order
    std::vector<AddonLayout> addons;
};

class Sim {
public:
    // Loads every gauge, fills the import tables and delivers PRE_INSTALL and PRE_INITIALIZE.
    // Throws LoadError for a file that is not a gauge of this system.
    explicit Sim(Options options = {});
    ~Sim();  // shutdown(), if not done yet

    // PRE_KILL of every gauge in reverse load order (a gauge whose names others bind after them),
    // then the unload of every gauge. The trace stays readable and
    // holds what the gauges did on their way out; nothing else may be called afterwards.
    void shutdown();
    Sim(const Sim &) = delete;
    Sim &operator=(const Sim &) = delete;

    // Runs n updates: PRE_UPDATE and the element callbacks of every gauge in load order, then
    // PRE_DRAW for every gauge whose window is open.
    void tick(int n = 1);
    int64_t updates() const;

    // Clicks, delivered between updates. Flags: MOUSE_LEFTSINGLE, MOUSE_RIGHTSINGLE,
    // MOUSE_LEFTRELEASE or any raw value. Returns false when no rectangle takes the point.
    bool click(std::string_view gauge, int x, int y, uint32_t flags);
    bool click(std::string_view gauge, std::string_view area, uint32_t flags);  // by MouseAreaNames
    static constexpr uint32_t kLeft = MOUSE_LEFTSINGLE, kRight = MOUSE_RIGHTSINGLE, kRelease = MOUSE_LEFTRELEASE;

    // Shared variables by name (registered by a module or by the outside registrar).
    void set_var(std::string_view name, int32_t value);  // recorded as the user's write
    std::optional<int32_t> var(std::string_view name) const;

    void set_token(int id, double value);
    double token(int id) const;  // the value the gauges read at the next update (0 when none)
    // The aircraft answering the crew (Options::aircraft), or null.
    const aircraft::Aircraft *aircraft() const;
    void set_sim(std::string_view name, double value);
    void set_sim(std::string_view name, std::string value);

    // The captain's own hands on the aircraft (Options::aircraft), recorded as the user's (module
    // ""): a simulator command from his keyboard (a key.event record), one of the add-on's keyboard
    // commands (a keystroke record), a click on a switch of the add-on's panels by its name. What
    // each changes in the aircraft is recorded as for the crew's. False, and nothing done: no
    // aircraft, or no switch of that name.
    bool aircraft_key_event(uint32_t id, int32_t value);
    bool aircraft_keystroke(std::string_view keys);
    bool aircraft_switch(std::string_view name);

    // The user opens or closes a system panel window (as key events 66507 and 66508 would).
    void open_window(uint32_t ident);
    void close_window(uint32_t ident);
    bool window_open(uint32_t ident) const;

    // Unloads a gauge (PRE_KILL first) and loads it again from its file, with zero state. Every
    // gauge that binds a name the gauge registered goes with it (and the binders of their names in
    // turn), since each holds a pointer into the unloaded copy: all are killed (binders before the
    // owner of their names), unloaded, loaded again in load order, installed and initialised, and
    // each resets at its first draw. Returns the gauges reloaded, in load order.
    std::vector<std::string> reload(std::string_view gauge);

    // The trace in memory. A position (a mark) counts every record since the start. Everything is
    // kept unless the owner lets go of what it no longer needs (a long run that streams its
    // records out as they come keeps only a window); trace()[0] is then at position trace_start().
    const Trace &trace() const;
    std::size_t trace_start() const;
    std::size_t mark() const { return trace_start() + trace().size(); }  // the position after the last record
    void forget_trace_before(std::size_t position);                      // keeps the records from `position` on
    // Read from a position still kept (std::out_of_range for one forgotten).
    std::vector<std::string> sounds_since(std::size_t mark) const;        // paths played alone
    std::vector<Record> records(Kind kind, std::size_t since = 0) const;  // records of one kind

    // Texts now shown by a gauge: its string elements that are not hidden and not empty, in order.
    std::vector<std::string> shown(std::string_view gauge) const;
    ElementView element(std::string_view gauge, int index) const;
    int element_count(std::string_view gauge) const;
    std::vector<std::string> area_names(std::string_view gauge) const;
    std::vector<ImageView> images(std::string_view gauge) const;  // icons and sliders, in chain order
    bool window_defined(uint32_t ident) const;                    // a panel window of the configuration or the add-on
    // A gauge's own box, in its pixels: its face bitmap's size as the artwork gives it (see
    // docs/artwork.md), widened to any mouse area the gauge places beyond it. For a gauge without
    // artwork (a test's own), the room from where the panel configuration places it to its
    // window's edges; none for such a gauge placed in no window.
    std::optional<std::pair<int, int>> face_size(std::string_view gauge) const;
    std::vector<std::string> loaded() const;  // gauge names in load order

    const Options &options() const;

    // For viewers: the panel as loaded, every shared variable with its value (by name), and the
    // token variables set so far.
    PanelLayout layout() const;
    std::vector<std::pair<std::string, int32_t>> vars() const;
    std::map<int, double> tokens() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// The gauges folder of this build (holding every gauge, GaugeSound and the default panel.cfg).
std::filesystem::path default_gauges_dir();

}  // namespace crew
