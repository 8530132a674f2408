// The panel configuration: which panel windows exist (ident, title, size) and which gauge sits in
// which window, in the simulator's INI style (see docs/panel-config.md).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace crew {

struct PanelGaugeLine {
    std::string module;  // file name without extension
    std::string gauge;   // gauge name inside the module (always the module's own name here)
    int x = 0, y = 0;
    int line = 0;
};

struct PanelWindowDef {
    std::string section;  // "Window00"
    std::string title;
    uint32_t ident = 0;    // 0 for the main panel window
    bool main = false;     // the always-open main panel window
    bool visible = false;  // open at start
    int width = 0, height = 0;
    int x = 0, y = 0;
    int line = 0;  // line of the section header
    std::vector<PanelGaugeLine> gauges;
};

struct PanelConfig {
    std::vector<PanelWindowDef> windows;
};

// Parses the text; `file` names it in errors. Throws LoadError "file:line: what is wrong".
PanelConfig parse_panel_config(std::string_view text, const std::string &file);

}  // namespace crew
