// libFuzzer target of the panel-configuration reader: any text given as a panel.cfg is either read
// or refused with its file and line, and never crashes, leaks or runs into undefined behaviour.
// What it reads is then held to the crew's gauge rules, whose refusals promise the same, and each
// note of what was left unread names its file and line as well.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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
        const crew::PanelConfig config = crew::parse_panel_config(text, file, screen);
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
