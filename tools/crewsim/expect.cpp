// Expectation matching. A list kind is exact (same items, same order, nothing else) unless the
// step says partial, in which case the expected items must appear in order with anything between.
#include "expect.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>

#include "frame/key_events.hpp"

namespace crew::scenario {

// TOML's single-quoted strings have no escapes, so an apostrophe, a control character (tab and
// newline included) or DEL forces the double-quoted form. For example, abc gives 'abc', it's gives
// "it's", and an empty text gives ''.
std::string quote(std::string_view s) {
    bool literal = true;
    for (const char c : s) {
        // Without the cast, bytes of 0x80 and up would be negative where char is signed, and
        // accented UTF-8 text would count as control characters.
        if (c == '\'' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) literal = false;
    }
    if (literal) return fmt::format("'{}'", s);
    // The replace handler puts U+FFFD in place of invalid UTF-8; the default handler would throw
    // while a failure is being reported. Passing false for ensure_ascii leaves valid non-ASCII
    // text readable.
    return nlohmann::json(std::string(s)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

namespace {

constexpr int64_t kOpenWindowEvent = frame::event::open_window;
constexpr int64_t kCloseWindowEvent = frame::event::close_window;

template <typename T, typename F>
std::string list_text(const std::vector<T> &items, F &&fmt_item) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += ", ";
        out += fmt_item(items[i]);
    }
    return out + "]";
}

// E: expected item type, S: seen item type.
template <typename E, typename S, typename Match, typename FmtE, typename FmtS>
std::optional<Mismatch> compare(const std::string &kind, const std::vector<E> &expected, const std::vector<S> &seen,
                                bool partial, Match &&match, FmtE &&fmt_e, FmtS &&fmt_s) {
    std::string detail;
    if (partial) {
        // `at` carries over from one expected item to the next, which is what enforces the order.
        // Expected [a, b] against seen [a, x, b]: a matches at 0, x is skipped, b matches at 2. An
        // empty expected list matches anything here.
        std::size_t at = 0;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            while (at < seen.size() && !match(expected[i], seen[at])) ++at;
            if (at == seen.size()) {
                detail = fmt::format("item {} ({}) not seen in order", i + 1, fmt_e(expected[i]));
                break;
            }
            // Moves past the match so that one seen item can't serve twice: expected [a, a]
            // against seen [a] fails at item 2.
            ++at;
        }
        // An empty detail doubles as "matched", so every failing branch has to write some text
        // into it.
        if (detail.empty()) return std::nullopt;
    } else {
        // The shared length is compared first, so a differing item is reported ahead of a
        // difference in length.
        const std::size_t common = std::min(expected.size(), seen.size());
        for (std::size_t i = 0; i < common && detail.empty(); ++i) {
            if (!match(expected[i], seen[i])) {
                detail = fmt::format("item {}: expected {}, seen {}", i + 1, fmt_e(expected[i]), fmt_s(seen[i]));
            }
        }
        // `expected` is the longer list here, so `common` equals seen.size() and indexes the first
        // item left over. With three expected and two seen, both matching, the report names item
        // 3.
        if (detail.empty() && expected.size() > seen.size()) {
            detail = fmt::format("item {} ({}) was not seen", common + 1, fmt_e(expected[common]));
        } else if (detail.empty() && seen.size() > expected.size()) {
            detail =
                fmt::format("{} more seen than expected, from {}", seen.size() - expected.size(), fmt_s(seen[common]));
        }
        if (detail.empty()) return std::nullopt;
    }
    // The two empty braces are expected_items and seen_items, filled just below; the final true
    // marks a list kind.
    Mismatch m{kind, list_text(expected, fmt_e), list_text(seen, fmt_s), detail, {}, {}, true};
    for (const auto &item : expected) m.expected_items.push_back(fmt_e(item));
    for (const auto &item : seen) m.seen_items.push_back(fmt_s(item));
    return m;
}

std::optional<Mismatch> compare_strings(const std::string &kind, const std::vector<std::string> &expected,
                                        const std::vector<std::string> &seen, bool partial) {
    auto q = [](const std::string &s) { return quote(s); };
    return compare(kind, expected, seen, partial, std::equal_to<>{}, q, q);
}

// A string of spaces draws nothing: the crew bar keeps its empty hint slots as " ". Neither `texts`
// nor `shown` counts one, so a scenario can list what a user sees.
bool blank(const std::string &text) { return text.find_first_not_of(' ') == std::string::npos; }

// The pointers refer into `since` and are valid only as long as those records are. Trace order is
// kept, which the matching relies on.
std::vector<const Record *> of_kind(std::span<const Record> since, Kind kind) {
    std::vector<const Record *> out;
    for (const Record &r : since) {
        if (r.kind == kind) out.push_back(&r);
    }
    return out;
}

std::vector<std::string> texts_of(std::span<const Record> since, Kind kind) {
    std::vector<std::string> out;
    for (const Record *r : of_kind(since, kind)) out.push_back(r->text);
    return out;
}

// A group written without files accepts whatever files were played, so the text leaves the key out
// instead of showing an empty list.
std::string group_text(const GroupPlayed &g) {
    if (!g.files) return fmt::format("{{ group = {} }}", quote(g.group));
    return fmt::format("{{ group = {}, files = {} }}", quote(g.group), list_text(*g.files, quote));
}

// Prints only the fields that are set, since an unset field matches any click.
std::string mouse_text(const MouseSeen &m) {
    std::vector<std::string> parts;
    if (m.window) parts.push_back(fmt::format("window = {}", quote(*m.window)));
    if (m.message) parts.push_back(fmt::format("message = 0x{:X}", *m.message));
    if (m.x) parts.push_back(fmt::format("x = {}", *m.x));
    if (m.y) parts.push_back(fmt::format("y = {}", *m.y));
    std::string out = "{ ";
    for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? ", " : "") + parts[i];
    return out + " }";
}

}  // namespace

std::optional<Mismatch> check(const Expect &e, std::span<const Record> since, const World &world) {
    const bool partial = e.partial;
    // A kind the step does not mention is skipped. One given as an empty list is still checked:
    // without partial it demands that nothing of that kind was recorded.
    if (e.sounds) {
        if (auto m = compare_strings("sounds", *e.sounds, texts_of(since, Kind::SoundPlay), partial)) return m;
    }
    if (e.groups) {
        const auto seen = of_kind(since, Kind::GroupPlay);
        auto match = [](const GroupPlayed &g, const Record *r) {
            // When files are given, the group's whole file list must be equal, even in a partial
            // step; partial only loosens the list of groups.
            return g.group == r->group && (!g.files || *g.files == r->files);
        };
        auto fmt_seen = [](const Record *r) { return group_text(GroupPlayed{r->group, r->files}); };
        if (auto m = compare("groups", *e.groups, seen, partial, match, group_text, fmt_seen)) return m;
    }
    for (const auto &a : e.added) {
        std::vector<std::string> seen;
        for (const Record *r : of_kind(since, Kind::GroupAdd)) {
            // Additions to other groups are dropped before comparing, so they count neither as
            // extra items nor as a break in the order.
            if (r->group == a.name) seen.push_back(r->text);
        }
        if (auto m = compare_strings("added." + a.name, a.value, seen, partial)) return m;
    }
    if (e.events) {
        // A gauge's open or close of a system window is its key event 66507 or 66508 with the ident;
        // the user's own opens and closes are not the system's events.
        std::vector<std::pair<int64_t, int64_t>> seen;
        // One pass over the trace keeps key events and window changes in their true order relative
        // to each other, which separate passes by kind would lose. Opening window 300 is compared
        // as [66507, 300].
        for (const Record &r : since) {
            if (r.module.empty()) continue;
            if (r.kind == Kind::KeyEvent) seen.emplace_back(r.id, r.value);
            if (r.kind == Kind::WindowOpen) seen.emplace_back(kOpenWindowEvent, r.id);
            if (r.kind == Kind::WindowClose) seen.emplace_back(kCloseWindowEvent, r.id);
        }
        auto fmt_event = [](const std::pair<int64_t, int64_t> &ev) {
            return fmt::format("[{}, {}]", ev.first, ev.second);
        };
        if (auto m = compare("events", *e.events, seen, partial, std::equal_to<>{}, fmt_event, fmt_event)) return m;
    }
    if (e.keys) {
        if (auto m = compare_strings("keys", *e.keys, texts_of(since, Kind::Keystroke), partial)) return m;
    }
    if (e.clicks) {
        const auto seen = of_kind(since, Kind::Mouse);
        auto match = [](const MouseSeen &m, const Record *r) {
            return (!m.window || *m.window == r->text) && (!m.message || *m.message == r->id) &&
                   (!m.x || *m.x == r->x) && (!m.y || *m.y == r->y);
        };
        auto fmt_seen = [](const Record *r) {
            // All four fields are filled in, so a failure shows the complete click even when the
            // step names just one of them.
            return mouse_text(MouseSeen{r->text, r->id, static_cast<int64_t>(r->x), static_cast<int64_t>(r->y)});
        };
        if (auto m = compare("clicks", *e.clicks, seen, partial, match, mouse_text, fmt_seen)) return m;
    }
    for (const auto &t : e.texts) {
        // Texts that appeared on the gauge; an element going blank (empty or spaces) is not a text.
        std::vector<std::string> seen;
        for (const Record *r : of_kind(since, Kind::TextChange)) {
            if (r->module == t.name && !blank(r->text)) seen.push_back(r->text);
        }
        if (auto m = compare_strings("texts." + t.name, t.value, seen, partial)) return m;
    }
    if (e.problems) {
        // compare() passes the expected item first, so the step may quote just a part of the
        // problem's text.
        auto contains = [](const std::string &part, const std::string &text) {
            return text.find(part) != std::string::npos;
        };
        auto q = [](const std::string &s) { return quote(s); };
        if (auto m = compare("problems", *e.problems, texts_of(since, Kind::Problem), partial, contains, q, q))
            return m;
    }
    for (const auto &v : e.vars) {
        const std::optional<int32_t> now = world.var(v.name);
        // An unregistered variable fails even when the expected value is 0.
        if (!now || *now != v.value) {
            return Mismatch{"vars." + v.name, fmt::format("{}", v.value),
                            now ? fmt::format("{}", *now) : "(not registered)", ""};
        }
    }
    for (const auto &s : e.shown) {
        std::vector<std::string> seen = world.shown(s.name);
        // Blanks are removed from the seen side only, so a blank written in the expected list can
        // never match.
        std::erase_if(seen, blank);
        if (auto m = compare_strings("shown." + s.name, s.value, seen, partial)) return m;
    }
    for (const auto &[ident, open] : e.windows) {
        const bool now = world.window_open(ident);
        if (now != open) {
            return Mismatch{fmt::format("windows.{}", ident), open ? "open" : "closed", now ? "open" : "closed", ""};
        }
    }
    for (const ImageExpect &x : e.images) {
        const std::vector<ImageView> now = world.images(x.gauge);
        auto it = std::find_if(now.begin(), now.end(), [&](const ImageView &v) { return v.name == x.name; });
        const std::string kind = fmt::format("images.{}.{}", x.gauge, x.name);
        // An image is checked either by its number or, when none is given, by its state word.
        const std::string expected = x.image ? fmt::format("{}", *x.image) : quote(x.state);
        if (it == now.end()) {
            // Lists the names the gauge does have, so that a misspelt one is easy to spot.
            std::vector<std::string> names;
            for (const ImageView &v : now) names.push_back(quote(v.name));
            return Mismatch{kind, expected, "(no such image)", fmt::format("images: {}", fmt::join(names, ", "))};
        }
        // Hidden takes precedence: an image that is both hidden and bright reads as "hidden".
        const std::string state = it->hidden ? "hidden" : it->bright ? "bright" : "shown";
        // With a number given, the state is not compared, so a hidden image with the right number
        // passes; the state appears only in the detail.
        if (x.image ? it->image != *x.image : state != x.state) {
            return Mismatch{kind, expected, x.image ? fmt::format("{}", it->image) : quote(state),
                            fmt::format("image {}, {}", it->image, state)};
        }
    }
    return std::nullopt;
}

// Must filter and order records just as check() does, or a recorded session would fail its own
// replay. A change to the events, clicks or texts there has to be repeated here.
Expect observed(std::span<const Record> since, const World &world, const std::vector<std::string> &gauges) {
    Expect e;
    e.sounds = texts_of(since, Kind::SoundPlay);
    // Makes the kind present even if nothing is added, so a replay also checks that no group was
    // played.
    e.groups.emplace();
    for (const Record *r : of_kind(since, Kind::GroupPlay)) e.groups->push_back(GroupPlayed{r->group, r->files});
    e.events.emplace();
    for (const Record &r : since) {
        if (r.module.empty()) continue;
        if (r.kind == Kind::KeyEvent) e.events->emplace_back(r.id, r.value);
        if (r.kind == Kind::WindowOpen) e.events->emplace_back(kOpenWindowEvent, r.id);
        if (r.kind == Kind::WindowClose) e.events->emplace_back(kCloseWindowEvent, r.id);
    }
    e.keys = texts_of(since, Kind::Keystroke);
    e.clicks.emplace();
    for (const Record *r : of_kind(since, Kind::Mouse))
        e.clicks->push_back(MouseSeen{r->text, r->id, static_cast<int64_t>(r->x), static_cast<int64_t>(r->y)});
    for (const std::string &g : gauges) {
        std::vector<std::string> appeared;
        bool changed = false;
        for (const Record *r : of_kind(since, Kind::TextChange)) {
            if (r->module != g) continue;
            // Set before the blank test: a gauge whose only change was going blank still gets an
            // entry, with an empty list of texts.
            changed = true;
            if (!blank(r->text)) appeared.push_back(r->text);
        }
        // A gauge without a text change is left out entirely, so a replay does not check it.
        if (!changed) continue;
        e.texts.push_back({g, std::move(appeared), {}});
        std::vector<std::string> now = world.shown(g);
        std::erase_if(now, blank);
        e.shown.push_back({g, std::move(now), {}});
    }
    return e;
}

}  // namespace crew::scenario
