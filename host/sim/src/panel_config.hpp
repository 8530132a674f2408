// The panel configuration: the simulator's own panel.cfg, as it stands in an aircraft folder with
// the crew's lines added (see docs/panel-config.md). Which panel windows exist (ident, title,
// design size, size and place on the screen) and which gauge sits where. The aircraft's own
// windows, gauges and sections are read too, so that a user's real file loads.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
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
    int design_width = 0;  // size_mm: the design size gauges are placed in; 0 when not given
    int design_height = 0;
    int width = 0, height = 0;  // on the screen, in pixels (window_size, else the design size)
    int x = 0, y = 0;           // on the screen, in pixels (window_pos, else the preset `position`)
    int line = 0;               // line of the section header
    std::vector<PanelGaugeLine> gauges;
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

// The rules for the crew's own gauges, those `ours` says are in the gauges folder: each module
// holds one gauge named as the module, placed once, in a window of its own panel rather than one of
// the aircraft add-on's. Throws LoadError "file:line: what is wrong".
void check_crew_gauges(const PanelConfig &config, const std::function<bool(std::string_view module)> &ours);

}  // namespace crew
