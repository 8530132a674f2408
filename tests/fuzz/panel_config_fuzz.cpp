// libFuzzer target of the panel-configuration reader: any text given as a panel.cfg is either read
// or refused with its file and line, and never crashes, leaks or runs into undefined behaviour.
// What it reads is then held to the crew's gauge rules, whose refusals promise the same, and each
// note of what was left unread names its file and line as well. A window the text gives no whole size
// gets one (never 0 x 0), each fall-back noted with its line.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "crew/sim.hpp"
#include "panel_config.hpp"
#include "refusal_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const std::string file = "fuzz.cfg";
    // The screen size comes from the input too, so that its fractions are taken of odd screens.
    crew::PanelScreen screen;
    if (size >= 2) {
        screen.width = 1 + data[0] * 40;
        screen.height = 1 + data[1] * 40;
    }
    try {
        crew::PanelConfig config = crew::parse_panel_config(text, file, screen);
        // Windows without their whole size take it from the gauge lines' sizes, else the screen.
        const crew::WindowSizeSources sources{
            [](const std::string &, std::string &why) -> std::optional<std::pair<int, int>> {
                why = "no bitmap is read here";
                return std::nullopt;
            },
            [](const crew::PanelGaugeLine &g) -> std::optional<std::pair<int, int>> {
                if (g.width > 0 && g.height > 0) return std::pair{g.width, g.height};
                return std::nullopt;
            }};
        for (crew::PanelWindowDef &w : config.windows) {
            for (std::string &note : crew::size_window(w, file, screen, sources)) config.notes.push_back(note);
            if (w.design_width < 1 || w.design_height < 1) fuzz::broken_promise("left a window without a size", file);
        }
        for (const std::string &note : config.notes) {
            const auto colon = note.find(':', file.size() + 1);
            const int64_t line = colon == std::string::npos ? 0 : std::atoll(note.c_str() + file.size() + 1);
            fuzz::check_refusal(file, text, line, note);
        }
        // "simvars" and every name starting with 'c' count as the crew's.
        crew::check_crew_gauges(config, [](std::string_view m) { return m == "simvars" || m.starts_with('c'); });
    } catch (const crew::LoadError &e) {
        fuzz::check_refusal(file, text, e.line, e.what());
    }
    return 0;
}
