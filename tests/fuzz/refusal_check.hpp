// What both readers promise about a refusal: its message begins "file:line: " with the file the
// reader was given and a line of the text, so the user can go straight to the fault. A message
// that breaks the promise stops the fuzzer with the input that caused it.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace fuzz {

// Lines of the text as an editor counts them: each ends in LF, CR LF or a lone CR, and a last line
// without an end counts.
inline int64_t lines_of(std::string_view text) {
    int64_t n = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) ++n;
    }
    return n;
}

[[noreturn]] inline void broken_promise(std::string_view what, std::string_view message) {
    std::fprintf(stderr, "refusal %.*s:\n  %.*s\n", static_cast<int>(what.size()), what.data(),
                 static_cast<int>(message.size()), message.data());
    std::abort();
}

// `line` is the line the error carries; `message` its whole text.
inline void check_refusal(std::string_view file, std::string_view text, int64_t line, std::string_view message) {
    if (line < 1 || line > lines_of(text)) broken_promise("names no line of the text", message);
    const std::string head = std::string(file) + ":" + std::to_string(line) + ": ";
    if (!message.starts_with(head)) broken_promise("does not begin with its file and line", message);
    if (message.size() == head.size()) broken_promise("says nothing after its file and line", message);
}

}  // namespace fuzz
