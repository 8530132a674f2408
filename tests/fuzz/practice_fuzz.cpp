// libFuzzer target of the practice check's trace reader: any text given as a JSON Lines trace is
// either checked or refused with its file and line, and never crashes, leaks or runs into
// undefined behaviour, whatever the records hold (numbers past any range, states in any order).
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "practice.hpp"
#include "refusal_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    std::istringstream in(text);
    try {
        for (const crew::practice::Breach &b : crew::practice::check_trace(in, "fuzz.jsonl")) {
            if (b.rule.empty() || b.why.empty()) fuzz::broken_promise("named a breach without its rule or why", b.why);
            (void)crew::practice::line_of(b);
        }
    } catch (const crew::practice::TraceError &e) {
        const std::string message = e.what();
        // The line is the number after the file's name.
        const std::string head = "fuzz.jsonl:";
        if (!message.starts_with(head)) fuzz::broken_promise("does not begin with its file", message);
        fuzz::check_refusal("fuzz.jsonl", text, std::stoll(message.substr(head.size())), message);
    }
    return 0;
}
