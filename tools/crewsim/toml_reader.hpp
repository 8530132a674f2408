// Reading a scenario file's TOML: every wrong thing becomes a ScenarioError at the node it is
// about, with the file and line. Shared by the scenario parser and the kinds of `expect`.
#pragma once

#include <fmt/format.h>
#include <toml++/toml.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "scenario.hpp"

namespace crew::scenario::toml_reading {

// The phrases carry their article because they are set straight into messages such as "must be a
// table, not an integer".
inline std::string_view type_name(const toml::node &n) {
    switch (n.type()) {
    case toml::node_type::table: return "a table";
    case toml::node_type::array: return "an array";
    case toml::node_type::string: return "a string";
    case toml::node_type::integer: return "an integer";
    case toml::node_type::floating_point: return "a float";
    case toml::node_type::boolean: return "a boolean";
    case toml::node_type::date:
    case toml::node_type::time:
    case toml::node_type::date_time: return "a date or time";
    default: return "nothing";
    }
}

// The separator depends on the text so far, so an empty list gives an empty string.
template <typename Words>
std::string join(const Words &words) {
    std::string out;
    for (auto w : words) {
        if (!out.empty()) out += ", ";
        out += w;
    }
    return out;
}

// Reads one file's document, turning every wrong thing into a ScenarioError at its node.
class Reader {
public:
    // Keeps a reference, not a copy: the Source must outlive the Reader, so do not pass a
    // temporary.
    explicit Reader(const Source &source) : source_(source) {}

    // Uses just the start of the region, so an error points at the first character of the node or
    // key.
    Where at(const toml::source_region &r) const {
        return Where{source_.name, static_cast<int64_t>(r.begin.line), static_cast<int64_t>(r.begin.column)};
    }
    Where at(const toml::node &n) const { return at(n.source()); }

    // The other checks end up here. Being noreturn, it lets them use the node directly after a
    // failed type test, and lets document() end without a return after its catch.
    [[noreturn]] void fail(const toml::source_region &r, const std::string &msg) const {
        throw ScenarioError(at(r), msg);
    }
    [[noreturn]] void fail(const toml::node &n, const std::string &msg) const { fail(n.source(), msg); }

    // Relies on toml++ being built with exceptions, where parse() throws. A syntax error then
    // reaches the caller as the same ScenarioError type as a wrong value.
    toml::table document() const {
        try {
            return toml::parse(source_.text, source_.name);
        } catch (const toml::parse_error &e) {
            fail(e.source(), fmt::format("not valid TOML: {}", e.description()));
        }
    }

    // The explicit vector selects the other overload; passing `allowed` on as it is would call
    // this one again without end.
    void only_keys(const toml::table &t, std::string_view what, std::initializer_list<std::string_view> allowed) const {
        only_keys(t, what, std::vector<std::string_view>(allowed));
    }
    void only_keys(const toml::table &t, std::string_view what, const std::vector<std::string_view> &allowed) const {
        // Stops at the first unknown key. A toml++ table is ordered by key, so with several
        // unknown ones that is the first by name, not by place in the file.
        for (auto &&[key, value] : t) {
            if (std::find(allowed.begin(), allowed.end(), key.str()) == allowed.end()) {
                fail(key.source(), fmt::format("unknown key '{}' in {} (known: {})", key.str(), what, join(allowed)));
            }
        }
    }

    // Returns a reference into the parsed document, which must stay alive while the result is
    // used; the same goes for array().
    const toml::table &table(const toml::node &n, std::string_view what) const {
        if (!n.is_table()) fail(n, fmt::format("{} must be a table, not {}", what, type_name(n)));
        return *n.as_table();
    }
    const toml::array &array(const toml::node &n, std::string_view what) const {
        if (!n.is_array()) fail(n, fmt::format("{} must be an array, not {}", what, type_name(n)));
        return *n.as_array();
    }
    std::string string(const toml::node &n, std::string_view what) const {
        if (!n.is_string()) fail(n, fmt::format("{} must be a string, not {}", what, type_name(n)));
        return n.as_string()->get();
    }
    bool boolean(const toml::node &n, std::string_view what) const {
        if (!n.is_boolean()) fail(n, fmt::format("{} must be true or false, not {}", what, type_name(n)));
        return n.as_boolean()->get();
    }
    // Both bounds are inclusive. A float is refused even when whole, so 3.0 does not pass for 3.
    int64_t integer(const toml::node &n, std::string_view what, int64_t min, int64_t max) const {
        if (!n.is_integer()) fail(n, fmt::format("{} must be an integer, not {}", what, type_name(n)));
        const int64_t v = n.as_integer()->get();
        if (v < min || v > max) fail(n, fmt::format("{} is {}, outside {} to {}", what, v, min, max));
        return v;
    }
    // The range check comes first, so the narrowing cast cannot change the value.
    int32_t int32(const toml::node &n, std::string_view what) const {
        return static_cast<int32_t>(
            integer(n, what, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    }
    uint32_t uint32(const toml::node &n, std::string_view what) const {
        return static_cast<uint32_t>(integer(n, what, 0, std::numeric_limits<uint32_t>::max()));
    }
    // Accepts integers too, so a file may say 60 for 60.0. TOML's inf and nan are floats and are
    // returned as they are; no range is checked here.
    double number(const toml::node &n, std::string_view what) const {
        if (n.is_integer()) return static_cast<double>(n.as_integer()->get());
        if (!n.is_floating_point()) fail(n, fmt::format("{} must be a number, not {}", what, type_name(n)));
        return n.as_floating_point()->get();
    }
    std::vector<std::string> strings(const toml::node &n, std::string_view what) const {
        std::vector<std::string> out;
        // Each entry is checked as its own node, so an error points at the bad entry instead of
        // the whole array. An empty array gives an empty list.
        for (const toml::node &el : array(n, what)) out.push_back(string(el, fmt::format("each entry of {}", what)));
        return out;
    }
    std::vector<Named<int32_t>> int32_map(const toml::node &n, std::string_view what) const {
        std::vector<Named<int32_t>> out;
        // Entries come out in key order, not file order. Each keeps its key's position, so a later
        // check can still point at the line, and an error names the full path, such as
        // "tokens.abc".
        for (auto &&[key, value] : table(n, what)) {
            out.push_back(
                {std::string(key.str()), int32(value, fmt::format("{}.{}", what, key.str())), at(key.source())});
        }
        return out;
    }
    std::vector<Named<std::vector<std::string>>> list_map(const toml::node &n, std::string_view what) const {
        std::vector<Named<std::vector<std::string>>> out;
        // Works as int32_map does, with a list of strings as each value; a single string not in an
        // array is refused.
        for (auto &&[key, value] : table(n, what)) {
            out.push_back(
                {std::string(key.str()), strings(value, fmt::format("{}.{}", what, key.str())), at(key.source())});
        }
        return out;
    }
    // A table key that must be a number ("60" = 1.0 in [tokens], "30000" = true in windows).
    int64_t numeric_key(const toml::key &key, std::string_view what, int64_t min, int64_t max) const {
        const std::string text(key.str());
        int64_t v = 0;
        std::size_t used = 0;
        // Digits only: a space or a plus sign in front would be read past by the conversion.
        if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0])))
            fail(key.source(), fmt::format("{} key '{}' must be a number", what, text));
        // Needs a digit after the prefix: "0x1F" is read as 31, while a bare "0x" is read as
        // decimal, stops at the x and is refused below. A leading zero does not mean octal, so
        // "010" is 10.
        const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
        try {
            v = std::stoll(text, &used, hex ? 16 : 10);
        } catch (const std::exception &) {
            // Too large a number, or no valid digits, makes stoll throw; zero cannot equal the
            // length of a non-empty text, so the check below reports it.
            used = 0;
        }
        // stoll stops quietly at the first character it cannot use: "60kt" gives 60 with 2 of 4
        // characters used, and the mismatch refuses it.
        if (text.empty() || used != text.size())
            fail(key.source(), fmt::format("{} key '{}' must be a number", what, text));
        // Reached only with a fully converted key. A minus sign was already refused above, so v is
        // never negative, whatever `min` allows.
        if (v < min || v > max) fail(key.source(), fmt::format("{} key {} is outside {} to {}", what, v, min, max));
        return v;
    }

    const Source &source() const { return source_; }

private:
    const Source &source_;
};

}  // namespace crew::scenario::toml_reading
