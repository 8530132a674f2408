// Parser of the panel configuration. Strict: every line is a section header, a known key, a
// comment or blank, and every mistake is reported with its file and line.
#include "panel_config.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <optional>

#include "crew/sim.hpp"

namespace crew {
namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::optional<long long> parse_int(std::string_view s) {
    s = trim(s);
    long long v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
    return v;
}

std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    for (;;) {
        const auto p = s.find(sep);
        out.push_back(trim(s.substr(0, p)));
        if (p == std::string_view::npos) break;
        s.remove_prefix(p + 1);
    }
    return out;
}

// The aircraft add-on's own windows use these idents; the panel configuration cannot take them.
constexpr long long kAddonFirst = 1003, kAddonLast = 2004;

class Parser {
public:
    Parser(std::string_view text, const std::string &file) : text_(text), file_(file) {}

    PanelConfig run() {
        int number = 0;
        std::string_view rest = text_;
        for (;;) {
            const auto nl = rest.find('\n');
            line(++number, trim(rest.substr(0, nl)));
            if (nl == std::string_view::npos) break;
            rest.remove_prefix(nl + 1);
        }
        finish_window();
        return std::move(config_);
    }

private:
    [[noreturn]] void fail(int line, std::string_view what) const {
        LoadError e(fmt::format("{}:{}: {}", file_, line, what));
        e.line = line;
        e.detail = std::string(what);
        throw e;
    }

    void line(int n, std::string_view s) {
        if (s.empty() || s.front() == ';' || s.starts_with("//")) return;
        if (s.front() == '[') return section(n, s);
        const auto eq = s.find('=');
        if (eq == std::string_view::npos) fail(n, fmt::format("expected key=value or [Window..], found '{}'", s));
        if (!current_) fail(n, "key outside any [WindowNN] section");
        key(n, lower(trim(s.substr(0, eq))), trim(s.substr(eq + 1)));
    }

    void section(int n, std::string_view s) {
        if (s.back() != ']') fail(n, fmt::format("section header '{}' does not end with ']'", s));
        const std::string name(trim(s.substr(1, s.size() - 2)));
        const std::string l = lower(name);
        if (!l.starts_with("window") || l.size() == 6 ||
            !std::all_of(l.begin() + 6, l.end(), [](unsigned char c) { return std::isdigit(c); }))
            fail(n, fmt::format("unknown section [{}]: expected [WindowNN]", name));
        finish_window();
        for (const PanelWindowDef &w : config_.windows)
            if (lower(w.section) == l) fail(n, fmt::format("section [{}] repeats line {}", name, w.line));
        current_ = PanelWindowDef{};
        current_->section = name;
        current_->line = n;
        seen_.clear();
    }

    void key(int n, const std::string &k, std::string_view v) {
        if (auto it = seen_.find(k); it != seen_.end())
            fail(n, fmt::format("key '{}' repeats line {} of [{}]", k, it->second, current_->section));
        seen_[k] = n;
        PanelWindowDef &w = *current_;
        if (k == "title") {
            if (v.empty()) fail(n, "title is empty");
            w.title = std::string(v);
        } else if (k == "ident") {
            if (lower(v) == "main") {
                w.main = true;
                w.ident = 0;
            } else {
                const auto id = parse_int(v);
                if (!id || *id <= 0 || *id > 0xFFFFFFFFLL) fail(n, fmt::format("ident '{}' is not a window ident", v));
                if (*id >= kAddonFirst && *id <= kAddonLast)
                    fail(n, fmt::format("ident {} belongs to the aircraft add-on's windows (1003 to 2004)", *id));
                w.ident = static_cast<uint32_t>(*id);
            }
            ident_line_ = n;
        } else if (k == "size" || k == "position") {
            const auto parts = split(v, ',');
            const auto a = parts.size() == 2 ? parse_int(parts[0]) : std::nullopt;
            const auto b = parts.size() == 2 ? parse_int(parts[1]) : std::nullopt;
            if (!a || !b) fail(n, fmt::format("{} '{}' is not two integers 'a,b'", k, v));
            if (k == "size") {
                if (*a <= 0 || *b <= 0 || *a > 100000 || *b > 100000)
                    fail(n, fmt::format("size '{}' is not a window size", v));
                w.width = static_cast<int>(*a);
                w.height = static_cast<int>(*b);
            } else {
                if (std::llabs(*a) > 100000 || std::llabs(*b) > 100000)
                    fail(n, fmt::format("position '{}' is off any screen", v));
                w.x = static_cast<int>(*a);
                w.y = static_cast<int>(*b);
            }
        } else if (k == "visible") {
            if (v != "0" && v != "1") fail(n, fmt::format("visible '{}' is not 0 or 1", v));
            w.visible = v == "1";
        } else if (k.starts_with("gauge") && k.size() > 5 &&
                   std::all_of(k.begin() + 5, k.end(), [](unsigned char c) { return std::isdigit(c); })) {
            gauge(n, v);
        } else {
            fail(n, fmt::format("unknown key '{}' (known: title, ident, size, position, visible, gaugeNN)", k));
        }
    }

    void gauge(int n, std::string_view v) {
        const auto parts = split(v, ',');
        const auto bang = parts[0].find('!');
        if (parts.size() != 3 || bang == std::string_view::npos)
            fail(n, fmt::format("gauge line '{}' is not 'module!gauge, x, y'", v));
        PanelGaugeLine g;
        g.module = std::string(trim(parts[0].substr(0, bang)));
        g.gauge = std::string(trim(parts[0].substr(bang + 1)));
        g.line = n;
        const auto x = parse_int(parts[1]);
        const auto y = parse_int(parts[2]);
        if (g.module.empty() || g.gauge.empty()) fail(n, fmt::format("gauge line '{}' names no module or gauge", v));
        if (!x || !y) fail(n, fmt::format("gauge position '{}, {}' is not two integers", parts[1], parts[2]));
        // Each module holds exactly one gauge, named as the module.
        if (g.gauge != g.module)
            fail(n, fmt::format("gauge '{}' is not in module '{}' (each module holds only its own gauge)", g.gauge,
                                g.module));
        for (const PanelWindowDef &w : config_.windows)
            for (const PanelGaugeLine &o : w.gauges)
                if (o.module == g.module)
                    fail(n, fmt::format("gauge '{}' is already placed at line {}", g.module, o.line));
        for (const PanelGaugeLine &o : current_->gauges)
            if (o.module == g.module) fail(n, fmt::format("gauge '{}' is already placed at line {}", g.module, o.line));
        g.x = static_cast<int>(*x);
        g.y = static_cast<int>(*y);
        current_->gauges.push_back(std::move(g));
    }

    void finish_window() {
        if (!current_) return;
        PanelWindowDef &w = *current_;
        if (!seen_.count("ident")) fail(w.line, fmt::format("window [{}] has no ident", w.section));
        if (!seen_.count("size")) fail(w.line, fmt::format("window [{}] has no size", w.section));
        for (const PanelWindowDef &o : config_.windows) {
            if (w.main && o.main) fail(ident_line_, fmt::format("a second main window (the first is [{}])", o.section));
            if (!w.main && !o.main && o.ident == w.ident)
                fail(ident_line_, fmt::format("ident {} is already the ident of [{}]", w.ident, o.section));
        }
        if (w.title.empty()) w.title = w.main ? "Main Panel" : fmt::format("Panel {}", w.ident);
        if (w.main) w.visible = true;
        config_.windows.push_back(std::move(w));
        current_.reset();
    }

    std::string_view text_;
    const std::string &file_;
    PanelConfig config_;
    std::optional<PanelWindowDef> current_;
    std::map<std::string, int> seen_;
    int ident_line_ = 0;
};

}  // namespace

PanelConfig parse_panel_config(std::string_view text, const std::string &file) { return Parser(text, file).run(); }

}  // namespace crew
