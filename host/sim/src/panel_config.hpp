// The panel configuration: the simulator's own panel.cfg, as it stands in an aircraft folder with
// the crew's lines added (see docs/panel-config.md). Which panel windows exist (ident, title,
// design size, size and place on the screen) and which gauge sits where. The aircraft's own
// windows, gauges and sections are read too, so that a user's real file loads.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace crew {

struct PanelGaugeLine {
    std::string module;  // file name without extension, a plain name
    std::string gauge;   // gauge name inside the module ("module!gauge"; the module's name when left out)
    int x = 0, y = 0;    // place in the window's design pixels
    int width = 0;       // drawn size in design pixels; 0: the gauge's own
    int height = 0;      // 0: the gauge's own, or in proportion to a given width
    int line = 0;
};

struct PanelWindowDef {
    std::string section;   // "Window00", as written
    std::string title;     // from [Window Titles]; a default when it has none
    bool titled = false;   // the title is the file's
    uint32_t ident = 0;    // numeric ident; 0 for a symbolic one
    std::string symbol;    // symbolic ident as written ("RADIO_STACK_PANEL"); empty for a number
    bool main = false;     // the main panel (ident MAIN_PANEL), always open
    bool visible = false;  // open at start
    int zorder = 0;
    int design_width = 0;       // size_mm: the design size gauges are placed in; 0 when not given
    int design_height = 0;      // 0 when not given (size_mm with one number gives the width alone)
    int size_line = 0;          // line of size_mm; 0 when the file gives none
    std::string background;     // `file`: the window's background bitmap, as written; empty: none
    int width = 0, height = 0;  // on the screen, in pixels (window_size, else the design size)
    int x = 0, y = 0;           // on the screen, in pixels (window_pos, else the preset `position`)
    int line = 0;               // line of the section header
    std::vector<PanelGaugeLine> gauges;
    // As the file writes them: window_size and window_pos (fractions of the screen), `position`.
    std::optional<std::pair<double, double>> screen_size, screen_pos;
    std::optional<int> preset;
};

struct PanelConfig {
    std::string file;  // how errors and notes name it
    std::vector<PanelWindowDef> windows;
    // What was read and not used, each said once: "file:line: section [Vcockpit01] is not read".
    std::vector<std::string> notes;
};

// The screen the fractional window sizes and places are taken of.
struct PanelScreen {
    int width = 1600, height = 1200;
};

// The aircraft add-on's own panel windows take these idents.
constexpr uint32_t kAddonIdentFirst = 1003, kAddonIdentLast = 2004;
constexpr bool is_addon_ident(uint32_t ident) { return ident >= kAddonIdentFirst && ident <= kAddonIdentLast; }

// A gauge module is a plain name found in the gauges folder: no folder, drive or parent in it.
bool is_plain_module_name(std::string_view name);

// Parses the text; `file` names it in errors and notes. Throws LoadError "file:line: what is wrong".
PanelConfig parse_panel_config(std::string_view text, const std::string &file, PanelScreen screen = {});

// The window's size and place on the screen, from its design size and what the file says:
// window_size and window_pos are fractions of the screen; without window_size the window shows at
// its design size, without window_pos at its preset place (the top-left corner without either).
void place_window(PanelWindowDef &w, PanelScreen screen);

// A window the file gives no whole design size (no size_mm, or size_mm with the width alone).
inline bool needs_size(const PanelWindowDef &w) { return w.design_width == 0 || w.design_height == 0; }

// What a window's design size follows when its file does not give it whole.
struct WindowSizeSources {
    // The size of the background bitmap the file names, or why there is none.
    std::function<std::optional<std::pair<int, int>>(const std::string &bitmap, std::string &why)> bitmap;
    // The size a gauge line draws its gauge at in design pixels (the line's, else the gauge's own
    // face); none when unknown.
    std::function<std::optional<std::pair<int, int>>(const PanelGaugeLine &line)> gauge;
};

// Gives a window that needs_size() its design size, and places it again: size_mm with the width
// alone takes its height from the background bitmap's proportions, else from the screen's; a
// window without size_mm takes its background bitmap's size, else the extent of its gauges at the
// sizes they are drawn at, else (in the dimension they leave at 0) the screen's. Never 0 x 0. Each
// fall-back is a note "file:line: ..." in the returned list.
std::vector<std::string> size_window(PanelWindowDef &w, const std::string &file, PanelScreen screen,
                                     const WindowSizeSources &sources);

// The rules for the crew's own gauges, those `ours` says are in the gauges folder: each module
// holds one gauge named as the module, placed once, in a window of its own panel rather than one of
// the aircraft add-on's. Throws LoadError "file:line: what is wrong".
void check_crew_gauges(const PanelConfig &config, const std::function<bool(std::string_view module)> &ours);

}  // namespace crew
