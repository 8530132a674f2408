// libFuzzer target of the scenario reader: any text given as a scenario file is either read or
// refused with its file and line, and never crashes, leaks or runs into undefined behaviour.
// Half of the inputs are also read as a flight of two files, split at the first form feed, so the
// second file's rules (only [[step]] entries) and the numbering across files are exercised.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "refusal_check.hpp"
#include "scenario.hpp"

namespace {

void read_as(const std::vector<crew::scenario::Source> &sources) {
    try {
        const crew::scenario::Scenario sc = crew::scenario::parse(sources);
        for (const crew::scenario::Step &s : sc.steps) (void)crew::scenario::describe(s.action);
    } catch (const crew::scenario::ScenarioError &e) {
        for (const auto &s : sources)
            if (s.name == e.where.file) return fuzz::check_refusal(s.name, s.text, e.where.line, e.what());
        fuzz::broken_promise("names a file it was not given", e.what());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    // A folder that does not exist: reading a scenario touches no file.
    const std::filesystem::path dir = "/nonexistent/fuzz";
    read_as({{"fuzz.toml", text, dir}});
    if (const auto split = text.find('\f'); split != std::string::npos)
        read_as({{"first.toml", text.substr(0, split), dir}, {"second.toml", text.substr(split + 1), dir}});
    return 0;
}
