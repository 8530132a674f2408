// Reader of the simulator's panel.cfg. A real aircraft file holds much that is not ours (its own
// gauges, virtual cockpits, colours, views, bitmaps): those lines are read and left alone, and each
// section or key left alone is noted once. What cannot be read as written (a number that is not one
// or out of its range, a duplicate section or key, a gauge line without its module) is an error
// with file and line, since guessing would put a window or gauge somewhere the user did not mean.
#include "panel_config.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <set>

#include "crew/files.hpp"
#include "crew/sim.hpp"

namespace crew {
namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// Works byte by byte. The unsigned char parameter matters: std::tolower is undefined for negative
// values, which a plain char above 127 can be.
std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Everything from a `//` or `;` on is a comment, also after a value.
std::string_view strip_comment(std::string_view s) {
    // npos is the largest size_t, so min picks whichever marker comes first, and with neither
    // present substr keeps the whole text. "10,20 // a ; b" is cut at index 6 and trimmed to
    // "10,20".
    const auto slashes = s.find("//");
    const auto semicolon = s.find(';');
    return trim(s.substr(0, std::min(slashes, semicolon)));
}

// Empty text is not digits, so a bare word without its number does not count as numbered.
bool is_digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

// "gauge12" -> true: a name made of a word and its number.
bool is_numbered(std::string_view key, std::string_view word) {
    // Only the form is tested, not the number: "window1" and "window01" both pass and stay two
    // different names. "window titles" fails on its space, which lets section() recognise it
    // separately.
    return key.size() > word.size() && key.starts_with(word) && is_digits(key.substr(word.size()));
}

// Gives at least one piece, even for empty text, so callers may use the first piece unchecked.
// Empty pieces are kept: "5," gives "5" and "". The pieces are views into the caller's text and
// live no longer than it does.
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

// The two failures are kept apart so that callers can name the allowed range when the number
// itself was readable.
enum class Read { Ok, NotANumber, OutOfRange };

// A whole decimal integer within [lo, hi]; the conversion itself is checked, so no value of the
// text can overflow on the way.
Read read_int(std::string_view s, int64_t lo, int64_t hi, int64_t &out) {
    // from_chars skips no leading blanks, so they have to go first. It takes a '-' but no '+'.
    s = trim(s);
    int64_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || end != s.data() + s.size()) {
        // Digits that do not fit are a number out of range, not a number that is not one.
        if (ec == std::errc::result_out_of_range && end == s.data() + s.size()) return Read::OutOfRange;
        return Read::NotANumber;
    }
    // On overflow from_chars leaves v at 0, which may well lie within [lo, hi], so this test has
    // to come before the range check. Twenty nines end here.
    if (ec == std::errc::result_out_of_range) return Read::OutOfRange;
    if (ec != std::errc()) return Read::NotANumber;
    if (v < lo || v > hi) return Read::OutOfRange;
    // Written on success alone; after a failure the caller's value is unchanged.
    out = v;
    return Read::Ok;
}

// With lo_open the lower bound itself is refused: 0 is a valid position but not a valid size.
Read read_fraction(std::string_view s, double lo, double hi, bool lo_open, double &out) {
    s = trim(s);
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || end != s.data() + s.size() || ec == std::errc::invalid_argument) return Read::NotANumber;
    // from_chars also reads "nan" and "inf". A NaN compares false with both bounds and would pass
    // them, hence the isfinite test.
    if (ec != std::errc() || !std::isfinite(v) || v < lo || v > hi || (lo_open && v == lo)) return Read::OutOfRange;
    out = v;
    return Read::Ok;
}

// A letter or underscore, then letters, digits and underscores: "RADIO_STACK_PANEL" passes, "my
// panel" fails on its space.
bool is_symbol(std::string_view s) {
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s.front())) || s.front() == '_')) return false;
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

// Ranges: window and gauge coordinates are 16-bit in the simulator's panel space.
constexpr int64_t kCoordMin = -32768, kCoordMax = 32767, kSizeMax = 32767;

enum class SectionKind { Window, Titles, Skipped };

// Good for one run, since run() moves the config out. It keeps a view of the text and a reference
// to the file name, so both must outlive it.
class Parser {
public:
    Parser(std::string_view text, const std::string &file, PanelScreen screen)
        : text_(text), file_(file), screen_(screen) {
        config_.file = file;
    }

    PanelConfig run() {
        int number = 0;
        std::string_view rest = text_;
        // Editors on Windows put a byte-order mark before UTF-8 text; it is no part of the first line.
        if (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);
        // Lines end in LF, CR LF or a lone CR (as older Mac editors save them).
        for (;;) {
            // The text after the last line end is a line too, so a file without a final newline
            // loses nothing. CR LF is stepped over as one; taken as two it would add an empty line
            // and shift the line numbers in later messages.
            const auto end = rest.find_first_of("\r\n");
            line(++number, trim(rest.substr(0, end)));
            if (end == std::string_view::npos) break;
            rest.remove_prefix(end + (rest.substr(end, 2) == "\r\n" ? 2 : 1));
        }
        // No header follows the last window, so it is closed here. This has to precede
        // apply_titles(), which sees only the windows already in config_.
        finish_window();
        apply_titles();
        return std::move(config_);
    }

private:
    // What a message quotes of the file is shown with its control bytes written out.
    [[noreturn]] void fail(int line, std::string_view what) const {
        // The error is built with file and line in front of the message; detail holds the same
        // message without them.
        const std::string shown = files::printable(what);
        LoadError e(fmt::format("{}:{}: {}", file_, line, shown));
        e.line = line;
        e.detail = shown;
        throw e;
    }
    void note(int line, std::string_view what) {
        config_.notes.push_back(fmt::format("{}:{}: {}", file_, line, files::printable(what)));
    }

    void line(int n, std::string_view s) {
        if (s.empty() || s.front() == ';' || s.starts_with("//")) return;
        if (s.front() == '[') return section(n, s);
        // The first '=' divides the line, so a value may hold more of them. The check for it comes
        // before the section kind is looked at, so a line without '=' is an error in a skipped
        // section too.
        const auto eq = s.find('=');
        if (eq == std::string_view::npos) fail(n, fmt::format("expected key=value or a [section], found '{}'", s));
        if (!kind_) fail(n, "key outside any section");
        const std::string k = lower(trim(s.substr(0, eq)));
        if (k.empty()) fail(n, fmt::format("line '{}' has no key before its '='", s));
        const std::string_view v = strip_comment(s.substr(eq + 1));
        // In a Window section current_ is set, because section() sets the kind and the window
        // together; window_key() relies on that.
        switch (*kind_) {
        case SectionKind::Window: return window_key(n, k, v);
        case SectionKind::Titles: return title_key(n, k, v);
        case SectionKind::Skipped: return;
        }
    }

    // The name ends at the first ']', and only a comment may follow. The name is kept as written
    // for messages, while its lower-case form decides kind and duplicates.
    void section(int n, std::string_view s) {
        const auto close = s.find(']');
        if (close == std::string_view::npos) fail(n, fmt::format("section header '{}' does not end with ']'", s));
        if (!strip_comment(s.substr(close + 1)).empty())
            fail(n, fmt::format("section header '{}' has more after its ']'", s));
        const std::string name(trim(s.substr(1, close - 1)));
        const std::string l = lower(name);
        if (name.empty()) fail(n, "section header '[]' names no section");
        // emplace leaves an existing entry alone, so it->second is still the line of the first
        // appearance. Skipped sections are entered as well, so repeating one of them is also an
        // error.
        if (auto [it, fresh] = sections_.emplace(l, n); !fresh)
            fail(n, fmt::format("section [{}] repeats line {}", name, it->second));
        // The previous window must be closed before seen_ is cleared and current_ replaced:
        // finish_window() looks in seen_ to learn whether that window had an ident.
        finish_window();
        seen_.clear();
        if (is_numbered(l, "window")) {
            kind_ = SectionKind::Window;
            current_ = PanelWindowDef{};
            current_->section = name;
            current_->line = n;
        } else if (l == "window titles") {
            kind_ = SectionKind::Titles;
        } else {
            // Virtual cockpits, colours, views and the like are the simulator's business.
            kind_ = SectionKind::Skipped;
            note(n, fmt::format("section [{}] is not read (skipped)", name));
        }
    }

    // A key we read, once per section.
    void once(int n, const std::string &k, std::string_view where) {
        // Keys arrive in lower case, so "Ident" and "ident" in one section count as a repeat.
        if (auto [it, fresh] = seen_.emplace(k, n); !fresh)
            fail(n, fmt::format("key '{}' repeats line {} of [{}]", k, it->second, where));
    }

    void title_key(int n, const std::string &k, std::string_view v) {
        if (!is_numbered(k, "window")) {
            skipped_key(n, k, "[Window Titles]");
            return;
        }
        once(n, k, "Window Titles");
        // The key is the lower-case section name that apply_titles() looks up. Line numbers start
        // at 1, which leaves 0 free to mark a title as used.
        titles_[k] = {std::string(v), n};
    }

    void skipped_key(int n, const std::string &k, std::string_view where) {
        // The place is part of the entry: a key met in several windows is noted at its first
        // appearance only, but noted again if it also turns up among the titles.
        if (skipped_keys_.insert(fmt::format("{}/{}", where, k)).second)
            note(n, fmt::format("key '{}' in {} is not read (skipped here and wherever it appears again)", k,
                                where == "window" ? "a window" : where));
    }

    // Two numbers "a,b" within [lo, hi].
    std::pair<int, int> int_pair(int n, std::string_view k, std::string_view v, int64_t lo, int64_t hi) {
        // "1,2,3" fails on the count, while "5," has two pieces and fails on the empty second one.
        // fail() does not return, so the cases below cannot run into each other.
        const auto parts = split(v, ',');
        if (parts.size() != 2) fail(n, fmt::format("{} '{}' is not two numbers 'a,b'", k, v));
        int64_t out[2] = {};
        for (std::size_t i = 0; i < 2; ++i) {
            switch (read_int(parts[i], lo, hi, out[i])) {
            case Read::Ok: break;
            case Read::NotANumber: fail(n, fmt::format("{} '{}': '{}' is not a number", k, v, parts[i]));
            case Read::OutOfRange:
                fail(n, fmt::format("{} '{}': {} is out of range ({} to {})", k, v, parts[i], lo, hi));
            }
        }
        return {static_cast<int>(out[0]), static_cast<int>(out[1])};
    }

    // Two fractions of the screen "a,b".
    std::pair<double, double> fraction_pair(int n, std::string_view k, std::string_view v, bool size) {
        const auto parts = split(v, ',');
        if (parts.size() != 2) fail(n, fmt::format("{} '{}' is not two fractions of the screen 'a,b'", k, v));
        double out[2] = {};
        for (std::size_t i = 0; i < 2; ++i) {
            // The size flag serves as lo_open, so a window of zero width or height is refused
            // while a position of 0 is accepted.
            switch (read_fraction(parts[i], 0.0, 1.0, size, out[i])) {
            case Read::Ok: break;
            case Read::NotANumber: fail(n, fmt::format("{} '{}': '{}' is not a number", k, v, parts[i]));
            case Read::OutOfRange:
                fail(n, fmt::format("{} '{}': {} is not a fraction of the screen ({} to 1)", k, v, parts[i],
                                    size ? "above 0" : "0"));
            }
        }
        return {out[0], out[1]};
    }

    // Returns 64 bits because the ranges differ by caller, up to UINT32_MAX for ident. A caller
    // that narrows the result must pass bounds that fit its own type.
    int64_t single(int n, std::string_view k, std::string_view v, int64_t lo, int64_t hi) {
        int64_t out = 0;
        switch (read_int(v, lo, hi, out)) {
        case Read::Ok: break;
        case Read::NotANumber: fail(n, fmt::format("{} '{}' is not a number", k, v));
        case Read::OutOfRange: fail(n, fmt::format("{} {} is out of range ({} to {})", k, v, lo, hi));
        }
        return out;
    }

    void window_key(int n, const std::string &k, std::string_view v) {
        PanelWindowDef &w = *current_;
        // "gauge" without a number does not match here and ends up as a skipped key.
        if (is_numbered(k, "gauge")) {
            once(n, k, w.section);
            return gauge(n, v);
        }
        if (k == "ident") {
            once(n, k, w.section);
            ident(n, v);
        } else if (k == "size_mm") {
            once(n, k, w.section);
            // Kept for size_window(), whose note about a width given alone points back to this
            // line.
            w.size_line = n;
            // Many aircraft write the width alone: the height then follows the background bitmap.
            if (v.find(',') == std::string_view::npos)
                w.design_width = static_cast<int>(single(n, "size_mm", v, 1, kSizeMax));
            else
                std::tie(w.design_width, w.design_height) = int_pair(n, k, v, 1, kSizeMax);
        } else if (k == "file") {
            once(n, k, w.section);
            w.background = std::string(v);
        } else if (k == "window_size") {
            once(n, k, w.section);
            w.screen_size = fraction_pair(n, k, v, true);
        } else if (k == "window_pos") {
            once(n, k, w.section);
            w.screen_pos = fraction_pair(n, k, v, false);
        } else if (k == "position") {
            once(n, k, w.section);
            // Read by place_window() as a cell of a three by three grid, hence 0 to 8.
            w.preset = static_cast<int>(single(n, "position", v, 0, 8));
        } else if (k == "visible") {
            once(n, k, w.section);
            if (v != "0" && v != "1") fail(n, fmt::format("visible '{}' is not 0 or 1", v));
            // For the main panel this does not last: finish_window() makes it visible whatever the
            // file says.
            w.visible = v == "1";
        } else if (k == "zorder") {
            once(n, k, w.section);
            w.zorder = static_cast<int>(single(n, "zorder", v, INT32_MIN, INT32_MAX));
        } else {
            skipped_key(n, k, "window");
        }
    }

    void ident(int n, std::string_view v) {
        PanelWindowDef &w = *current_;
        // finish_window() runs only at a later header or at the end, so the line is remembered for
        // its messages about a second main panel or a repeated number.
        ident_line_ = n;
        const std::string l = lower(v);
        // Tested first because both spellings would also pass is_symbol() and then not mark the
        // window as main.
        if (l == "main_panel" || l == "main") {
            w.main = true;
            w.symbol = std::string(v);
        } else if (!v.empty() &&
                   (std::isdigit(static_cast<unsigned char>(v.front())) || v.front() == '-' || v.front() == '+')) {
            // 0 is refused because finish_window() takes an ident of 0 to mean that there is no
            // number to compare.
            w.ident = static_cast<uint32_t>(single(n, "ident", v, 1, UINT32_MAX));
        } else if (is_symbol(v)) {
            w.symbol = std::string(v);  // RADIO_STACK_PANEL and the like: the simulator's own names
        } else {
            fail(n, fmt::format("ident '{}' is neither a number nor a name", v));
        }
    }

    // "radio!com1, 10, 20, 300, 200" gives module "radio", gauge "com1", position 10,20 and size
    // 300 x 200. Without a '!' the one name serves as both module and gauge.
    void gauge(int n, std::string_view v) {
        const auto parts = split(v, ',');
        const auto bang = parts[0].find('!');
        PanelGaugeLine g;
        g.module = std::string(trim(parts[0].substr(0, bang)));
        g.gauge = bang == std::string_view::npos ? g.module : std::string(trim(parts[0].substr(bang + 1)));
        g.line = n;
        if (g.module.empty()) fail(n, fmt::format("gauge line '{}' names no module", v));
        if (g.gauge.empty()) fail(n, fmt::format("gauge line '{}' names no gauge after its '!'", v));
        if (!is_plain_module_name(g.module))
            fail(n, fmt::format("gauge module '{}' is not a plain name (a gauge is found by its name alone, in the "
                                "gauges folder)",
                                g.module));
        // x and y are required, and number() indexes parts without a check of its own, so the
        // count is tested before it is used.
        if (parts.size() < 3) fail(n, fmt::format("gauge line '{}' is not 'module!gauge, x, y[, w, h]'", v));
        auto number = [&](std::size_t i, int64_t lo, int64_t hi, const char *what) {
            int64_t out = 0;
            switch (read_int(parts[i], lo, hi, out)) {
            case Read::Ok: break;
            case Read::NotANumber: fail(n, fmt::format("gauge {} '{}' is not a number", what, parts[i]));
            case Read::OutOfRange:
                fail(n, fmt::format("gauge {} {} is out of range ({} to {})", what, parts[i], lo, hi));
            }
            return static_cast<int>(out);
        };
        g.x = number(1, kCoordMin, kCoordMax, "x");
        g.y = number(2, kCoordMin, kCoordMax, "y");
        // Width and height are optional one by one: four pieces give a width alone. A piece that
        // is there but empty is an error, not an omission.
        if (parts.size() > 3) g.width = number(3, 1, kSizeMax, "width");
        if (parts.size() > 4) g.height = number(4, 1, kSizeMax, "height");
        // Anything after the size is the gauge's parameter text, which the crew's gauges do not take.
        current_->gauges.push_back(std::move(g));
    }

    // Does nothing when no window is open, so run() and section() can call it unconditionally.
    void finish_window() {
        if (!current_) return;
        PanelWindowDef &w = *current_;
        if (!seen_.count("ident")) fail(w.line, fmt::format("window [{}] has no ident", w.section));
        // Each window is compared with those already accepted, so the later of two clashing
        // windows is the one reported, with the earlier one's name.
        for (const PanelWindowDef &o : config_.windows) {
            if (w.main && o.main) fail(ident_line_, fmt::format("a second main panel (the first is [{}])", o.section));
            if (w.ident != 0 && o.ident == w.ident)
                fail(ident_line_, fmt::format("ident {} is already the ident of [{}]", w.ident, o.section));
        }
        // A first placing with the sizes known so far; size_window() places again once it has
        // filled in a missing size.
        place_window(w, screen_);
        if (w.main) w.visible = true;
        config_.windows.push_back(std::move(w));
        // Without the reset the next call would add the moved-from window a second time.
        current_.reset();
    }

    void apply_titles() {
        for (PanelWindowDef &w : config_.windows) {
            // An empty title in the file leaves titled false, and the window gets a fallback:
            // "Main Panel", else its symbol, else its number, as in "Panel 50".
            if (auto it = titles_.find(lower(w.section)); it != titles_.end()) {
                w.title = it->second.first;
                w.titled = !w.title.empty();
                it->second.second = 0;  // used
            }
            if (w.title.empty())
                w.title = w.main ? "Main Panel" : !w.symbol.empty() ? w.symbol : fmt::format("Panel {}", w.ident);
        }
        // Whatever still has its line number matched no window.
        for (const auto &[key, title] : titles_)
            if (title.second != 0)
                note(title.second, fmt::format("[Window Titles] names '{}', a window the file does not define", key));
    }

    std::string_view text_;
    const std::string &file_;
    PanelScreen screen_;
    PanelConfig config_;
    // Empty until the first header, which is how line() detects a key outside any section.
    std::optional<SectionKind> kind_;
    std::optional<PanelWindowDef> current_;
    std::map<std::string, int> sections_;                        // lower-case name -> line
    std::map<std::string, int> seen_;                            // keys read in this section -> line
    std::map<std::string, std::pair<std::string, int>> titles_;  // "window03" -> title, line (0 once used)
    std::set<std::string> skipped_keys_;
    int ident_line_ = 0;
};

}  // namespace

// Refuses separators, the colon of a drive, control bytes and the two dot names, so the name
// cannot lead to another folder: "radio.dll" passes, "sub/radio" and ".." do not.
bool is_plain_module_name(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    return std::none_of(name.begin(), name.end(), [](unsigned char c) {
        return c == '/' || c == '\\' || c == ':' || c == '\0' || std::iscntrl(c);
    });
}

// Opens no file: the name is a label for messages and for the config. The first error ends the
// parse with a LoadError, and no partial config is returned.
PanelConfig parse_panel_config(std::string_view text, const std::string &file, PanelScreen screen) {
    return Parser(text, file, screen).run();
}

// Reads the design size, fractions and preset and writes only x, y, width and height, so it can be
// repeated after a size has changed.
void place_window(PanelWindowDef &w, PanelScreen screen) {
    if (w.screen_size) {
        // A quarter of a 1920 wide screen is 480. The floor of 1 matters for tiny fractions:
        // 0.0001 of 1920 rounds to 0.
        w.width = std::max(1, static_cast<int>(std::lround(w.screen_size->first * screen.width)));
        w.height = std::max(1, static_cast<int>(std::lround(w.screen_size->second * screen.height)));
    } else {
        w.width = w.design_width;
        w.height = w.design_height;
    }
    // A position in fractions wins over a preset; with neither, x and y stay as they are.
    if (w.screen_pos) {
        w.x = static_cast<int>(std::lround(w.screen_pos->first * screen.width));
        w.y = static_cast<int>(std::lround(w.screen_pos->second * screen.height));
    } else if (w.preset) {
        // 0 1 2 along the top, 3 4 5 across the middle, 6 7 8 along the bottom.
        const int free_x = std::max(0, screen.width - w.width), free_y = std::max(0, screen.height - w.height);
        // The column is preset % 3 and the row preset / 3, each taking 0, half or all of the free
        // space. For a 480 x 270 window on 1920 x 1080, preset 5 gives x = 1440 * 2 / 2 = 1440 and
        // y = 810 * 1 / 2 = 405. A window larger than the screen has no free space and starts at
        // 0.
        w.x = free_x * (*w.preset % 3) / 2;
        w.y = free_y * (*w.preset / 3) / 2;
    }
}

// Fills in the missing size from the best source at hand and returns notes on what was assumed. A
// window that needs no size is left as it is, with no notes.
std::vector<std::string> size_window(PanelWindowDef &w, const std::string &file, PanelScreen screen,
                                     const WindowSizeSources &sources) {
    std::vector<std::string> notes;
    if (!needs_size(w)) return notes;
    auto note = [&](int line, const std::string &what) {
        notes.push_back(fmt::format("{}:{}: {}", file, line, files::printable(what)));
    };
    // Becomes part of the notes below. When a bitmap is named it is cleared and handed to the
    // callback, so that this reason does not stand for a bitmap that could not be used.
    std::string why = "it names no background bitmap";
    std::optional<std::pair<int, int>> bitmap;
    if (!w.background.empty()) {
        why.clear();
        bitmap = sources.bitmap(w.background, why);
    }
    // Keeps derived sizes within the 1 to kSizeMax that size_mm itself accepts.
    auto clamp = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, 1, kSizeMax)); };
    if (w.design_width > 0) {
        // size_mm gave the width: the height in the bitmap's proportions, else the screen's.
        const auto [across, down] = bitmap ? *bitmap : std::pair{screen.width, screen.height};
        // A width of 640 with a 1024 x 768 bitmap gives 640 * 768 / 1024 = 480. The max avoids a
        // division by zero.
        w.design_height = clamp(std::llround(static_cast<double>(w.design_width) * down / std::max(1, across)));
        if (!bitmap)
            note(w.size_line, fmt::format("size_mm gives the width alone and {}: the height follows the screen's "
                                          "proportions, {} x {}",
                                          why, w.design_width, w.design_height));
    } else if (bitmap) {
        std::tie(w.design_width, w.design_height) = *bitmap;
    } else {
        // The extent of the gauges at the sizes they are drawn at; one of unknown size gives none.
        int64_t across = 0, down = 0;
        for (const PanelGaugeLine &g : w.gauges) {
            const auto size = sources.gauge(g);
            if (!size) continue;
            // The right edge counts, not the width: gauges at x 10, width 300 and x 200, width 250
            // reach 450. The sum is made in 64 bits so that it cannot overflow an int.
            across = std::max<int64_t>(across, int64_t{g.x} + size->first);
            down = std::max<int64_t>(down, int64_t{g.y} + size->second);
        }
        // Each direction falls back to the screen by itself, also when the known gauges end at or
        // before 0.
        const bool screen_across = across <= 0, screen_down = down <= 0;
        w.design_width = screen_across ? screen.width : clamp(across);
        w.design_height = screen_down ? screen.height : clamp(down);
        const char *taken = !screen_across && !screen_down ? "the extent of its gauges"
                            : screen_across && screen_down ? "the screen's size (no gauge of a known size is in it)"
                            : screen_across                ? "the extent of its gauges, with the screen's width"
                                                           : "the extent of its gauges, with the screen's height";
        note(w.line, fmt::format("window [{}] has no size_mm and {}: it takes {}, {} x {}", w.section, why, taken,
                                 w.design_width, w.design_height));
    }
    // The earlier placing did not have this size, and both the window's own size and a preset
    // position depend on it.
    place_window(w, screen);
    return notes;
}

// Throws at the first gauge that breaks a rule; modules that ours() does not claim are passed
// over.
void check_crew_gauges(const PanelConfig &config, const std::function<bool(std::string_view module)> &ours) {
    // Shared by all windows, so a module placed in two different windows is a repeat just as in
    // one. Keys are lower case, so spelling does not hide it.
    std::map<std::string, int> placed;  // module -> line
    for (const PanelWindowDef &w : config.windows) {
        for (const PanelGaugeLine &g : w.gauges) {
            if (!ours(g.module)) continue;
            auto fail = [&](std::string_view what) {
                LoadError e(fmt::format("{}:{}: {}", config.file, g.line, files::printable(what)));
                e.line = g.line;
                e.detail = files::printable(what);
                throw e;
            };
            // A gauge line without '!' meets this rule by itself, since the parser gives it the
            // module's name as gauge name.
            if (lower(g.gauge) != lower(g.module))
                fail(
                    fmt::format("gauge '{}' is not in module '{}' (each of the crew's modules holds only its own "
                                "gauge, named as the module)",
                                g.gauge, g.module));
            if (auto [it, fresh] = placed.emplace(lower(g.module), g.line); !fresh)
                fail(fmt::format("gauge '{}' is already placed at line {}", g.module, it->second));
            if (is_addon_ident(w.ident))
                fail(
                    fmt::format("gauge '{}' is placed in the aircraft add-on's window {}; the crew's gauges go in "
                                "windows of their own",
                                g.module, w.ident));
        }
    }
}

}  // namespace crew
