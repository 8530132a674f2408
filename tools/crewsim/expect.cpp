// The kinds of `expect`, one row each in kKinds: the key a scenario writes, how its value is read,
// how it is matched against the trace and the state, and (for the kinds a recorded session writes
// down) how it is observed in a trace and written out again. A new kind is its functions and one
// row; the parser, the matcher, the runner's name checks and the recorder all read the table.
//
// A list kind is exact (same items, same order, nothing else) unless the step says partial, in
// which case the expected items must appear in order with anything between.
#include "expect.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <typeinfo>

#include "expect_parse.hpp"
#include "frame/key_events.hpp"

namespace crew::scenario {

// Picks the TOML string form. Plain text goes between single quotes as a literal string, where
// backslashes need no escape, so tx\2.wav becomes 'tx\2.wav'. A literal string cannot hold a
// single quote or a control character, so such text is written as a JSON string in double quotes
// instead: it's becomes "it's". Scenario text and mismatch messages both come through here, so
// they read alike.
std::string quote(std::string_view s) {
    bool literal = true;
    // The cast matters: where char is signed, the bytes of a UTF-8 letter are negative and would
    // otherwise count as control characters.
    for (const char c : s) {
        if (c == '\'' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) literal = false;
    }
    if (literal) return fmt::format("'{}'", s);
    // The replace handler stands in for bytes that are not valid UTF-8; with the library's default
    // handler, dump would throw on them.
    return nlohmann::json(std::string(s)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// What a kind's functions read: the records since the previous expect, the state now, and
// whether the step said partial.
struct Seen {
    // A view into the caller's trace, and world is a reference, so a Seen must not outlive the
    // call it was made for.
    std::span<const Record> since;
    const World &world;
    // Read by the kinds that compare ordered lists. The state kinds vars, windows and images, and
    // also overlaps, ignore it.
    bool partial = false;
    // check() fills it in. It is needed by match_texts_of, which serves two rows and could not
    // otherwise tell which one to name in a mismatch. observed() leaves it empty.
    std::string_view key = {};  // of the kind being matched, for its mismatch
};

// A row of the table with its value's type erased; kind<T>() makes one from typed functions.
struct ExpectKind {
    std::string_view key;
    // The exact type the std::any must hold. Expect::set compares against it, so a wrong type is
    // refused there rather than failing later in an any_cast.
    const std::type_info &type;
    std::function<std::any(const toml_reading::Reader &, const toml::node &)> parse;
    // An empty result means the expectation holds.
    std::function<std::optional<Mismatch>(const std::any &, const Seen &)> match;
    // What the panel must have for the value to make sense (a variable, a gauge, a window).
    std::function<std::optional<std::string>(const std::any &, const World &)> names;
    // Only for the kinds a recording writes: the value seen (none: nothing to write), and its text.
    std::function<std::optional<std::any>(const Seen &)> observe;
    // Set together with observe by kind(), so a kind has both or neither.
    std::function<std::string(const std::any &)> write;
    bool sub_table = false;     // written as `[step.expect.KEY]` with a line per name
    bool reads_voices = false;  // matched against World::overlaps
};

namespace {

using toml_reading::Reader;
using Strings = std::vector<std::string>;
using NamedLists = std::vector<Named<Strings>>;
using Events = std::vector<std::pair<int64_t, int64_t>>;

// The typed side of a row, as plain function pointers. parse and match are needed; the other three
// may stay null, and kind() then leaves the matching member of ExpectKind empty for its callers to
// test.
template <typename T>
struct KindFunctions {
    T (*parse)(const Reader &, const toml::node &, std::string_view key);
    std::optional<Mismatch> (*match)(const T &, const Seen &);
    std::optional<std::string> (*names)(const T &, const World &) = nullptr;
    std::optional<T> (*observe)(const Seen &) = nullptr;
    std::string (*write)(const T &) = nullptr;
};

// A separate struct so that a row can name the one flag it sets and leave the other false.
struct KindOptions {
    bool sub_table = false;
    bool reads_voices = false;
};

// Wraps each typed function in a lambda that unpacks the std::any. The lambdas copy the function
// pointers, so f may go away. The key is kept as a view, in the row and in the parse lambda, so it
// must outlive the table; the string literals in kinds() do.
template <typename T>
ExpectKind kind(std::string_view key, KindFunctions<T> f, KindOptions options = {}) {
    ExpectKind k{key, typeid(T), {}, {}, {}, {}, {}, options.sub_table, options.reads_voices};
    k.parse = [f, key](const Reader &r, const toml::node &n) { return std::any(f.parse(r, n, key)); };
    // Casting to a const reference reads the stored value in place, without a copy. It throws
    // std::bad_any_cast when the value has another type.
    k.match = [f](const std::any &v, const Seen &s) { return f.match(std::any_cast<const T &>(v), s); };
    if (f.names) k.names = [f](const std::any &v, const World &w) { return f.names(std::any_cast<const T &>(v), w); };
    // write is installed only along with observe and is not checked by itself, so a row that gives
    // observe must give write too.
    if (f.observe) {
        k.observe = [f](const Seen &s) -> std::optional<std::any> {
            std::optional<T> v = f.observe(s);
            // The two optionals have to be converted by hand: wrapping an empty optional<T> in a
            // std::any would look like a value that was seen.
            if (!v) return std::nullopt;
            return std::any(std::move(*v));
        };
        k.write = [f](const std::any &v) { return f.write(std::any_cast<const T &>(v)); };
    }
    return k;
}

// ---- Lists and their comparison

constexpr int64_t kOpenWindowEvent = frame::event::open_window;
// observe_events uses these two as the event id of a window record, with the window's ident as the
// event's value.
constexpr int64_t kCloseWindowEvent = frame::event::close_window;

// Joins the items as a TOML array on one line: two items give [a, b], none gives []. fmt_item must
// return each item already in TOML form, quotes included.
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
    // Empty for as long as the lists agree. A non-empty detail is what marks a mismatch in both
    // branches below.
    std::string detail;
    if (partial) {
        // Takes the earliest seen item that fits each expected one. Expected A, C against seen A,
        // B, C: A takes position 0, B is skipped, C takes position 2, and the lists match.
        // Expected C, A fails at item 2, since nothing is left after C. Extra items before,
        // between and after are allowed, so an empty expected list matches anything here.
        std::size_t at = 0;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            while (at < seen.size() && !match(expected[i], seen[at])) ++at;
            if (at == seen.size()) {
                detail = fmt::format("item {} ({}) not seen in order", i + 1, fmt_e(expected[i]));
                break;
            }
            // Steps past the item just used, so one seen item cannot satisfy two expected ones:
            // expected A, A needs two As.
            ++at;
        }
        if (detail.empty()) return std::nullopt;
    } else {
        // Compares the shared length first, so that a wrong item is reported ahead of a difference
        // in length. The loop stops at the first wrong item.
        const std::size_t common = std::min(expected.size(), seen.size());
        for (std::size_t i = 0; i < common && detail.empty(); ++i) {
            if (!match(expected[i], seen[i])) {
                detail = fmt::format("item {}: expected {}, seen {}", i + 1, fmt_e(expected[i]), fmt_s(seen[i]));
            }
        }
        // Here the shared part agrees and common is the shorter length, so it indexes the first
        // item the longer list has beyond the other. With 3 expected and 2 seen, common is 2 and
        // the message names item 3.
        if (detail.empty() && expected.size() > seen.size()) {
            detail = fmt::format("item {} ({}) was not seen", common + 1, fmt_e(expected[common]));
        } else if (detail.empty() && seen.size() > expected.size()) {
            // With 3 expected and 5 seen this says 2 more were seen, starting from the fourth.
            detail =
                fmt::format("{} more seen than expected, from {}", seen.size() - expected.size(), fmt_s(seen[common]));
        }
        if (detail.empty()) return std::nullopt;
    }
    // The closing true is set for whole-list mismatches, here and in match_overlaps; the
    // single-value kinds leave it at its default. The item lists are filled below with the same
    // formatters as the one-line texts, so the two agree item for item.
    Mismatch m{kind, list_text(expected, fmt_e), list_text(seen, fmt_s), detail, {}, {}, true};
    for (const auto &item : expected) m.expected_items.push_back(fmt_e(item));
    for (const auto &item : seen) m.seen_items.push_back(fmt_s(item));
    return m;
}

std::string quoted(const std::string &s) { return quote(s); }

std::optional<Mismatch> compare_strings(const std::string &kind, const Strings &expected, const Strings &seen,
                                        bool partial) {
    return compare(kind, expected, seen, partial, std::equal_to<>{}, quoted, quoted);
}

std::string strings_text(const Strings &items) { return list_text(items, quoted); }

// A string of spaces draws nothing: the crew bar keeps its empty hint slots as " ". Neither `texts`
// nor `shown` counts one, so a scenario can list what a user sees.
bool blank(const std::string &text) { return text.find_first_not_of(' ') == std::string::npos; }

// Returns pointers into the caller's records, in trace order, so the result is good only while
// those records stay where they are.
std::vector<const Record *> of_kind(std::span<const Record> since, Kind kind) {
    std::vector<const Record *> out;
    for (const Record &r : since) {
        if (r.kind == kind) out.push_back(&r);
    }
    return out;
}

// A keystroke the user typed on the aircraft (module "") is not the crew's, as with key events.
Strings texts_of(std::span<const Record> since, Kind kind) {
    Strings out;
    for (const Record *r : of_kind(since, kind))
        if (kind != Kind::Keystroke || !r->module.empty()) out.push_back(r->text);
    return out;
}

std::string names_text(const std::vector<std::string> &names) {
    // Keeps a message such as "(loaded: none)" readable when there is nothing to list.
    if (names.empty()) return "none";
    std::string out;
    for (const auto &n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

// ---- Reading values

Strings parse_strings(const Reader &r, const toml::node &n, std::string_view key) { return r.strings(n, key); }
NamedLists parse_named_lists(const Reader &r, const toml::node &n, std::string_view key) { return r.list_map(n, key); }

// ---- sounds, keys: the files played alone, the keystrokes typed

template <Kind K>
std::optional<Mismatch> match_texts_of(const Strings &expected, const Seen &s) {
    return compare_strings(std::string(s.key), expected, texts_of(s.since, K), s.partial);
}
// Returns a list even when nothing was seen, so a recording writes sounds = [] and thereby states
// that nothing played. Compare observe_gauge_texts, which may return nothing.
template <Kind K>
std::optional<Strings> observe_texts_of(const Seen &s) {
    return texts_of(s.since, K);
}

// ---- groups

std::string group_text(const GroupPlayed &g) {
    // Without files the entry names just the group. An empty list is a different thing and is
    // written as files = [].
    if (!g.files) return fmt::format("{{ group = {} }}", quote(g.group));
    return fmt::format("{{ group = {}, files = {} }}", quote(g.group), strings_text(*g.files));
}

// Leaving out files is kept as an empty optional, which match_groups takes as any files. Keys
// other than group and files are handed to only_keys to refuse.
std::vector<GroupPlayed> parse_groups(const Reader &r, const toml::node &n, std::string_view) {
    std::vector<GroupPlayed> out;
    for (const toml::node &el : r.array(n, "groups")) {
        const toml::table &g = r.table(el, "each entry of groups");
        r.only_keys(g, "a group", {"group", "files"});
        GroupPlayed played;
        const toml::node *name = g.get("group");
        // The next statement dereferences name, so this relies on fail not returning.
        if (!name) r.fail(el, "each entry of groups needs group = \"name\"");
        played.group = r.string(*name, "group");
        if (const toml::node *files = g.get("files")) played.files = r.strings(*files, "files");
        out.push_back(std::move(played));
    }
    return out;
}

// Given files must equal the record's files exactly and in order. A partial step loosens the list
// of groups, not the files inside one group.
std::optional<Mismatch> match_groups(const std::vector<GroupPlayed> &expected, const Seen &s) {
    auto match = [](const GroupPlayed &g, const Record *r) {
        return g.group == r->group && (!g.files || *g.files == r->files);
    };
    // Writes the seen side with its files even if the scenario left them out, so a mismatch shows
    // what each group held.
    auto fmt_seen = [](const Record *r) { return group_text(GroupPlayed{r->group, r->files}); };
    return compare("groups", expected, of_kind(s.since, Kind::GroupPlay), s.partial, match, group_text, fmt_seen);
}

std::optional<std::vector<GroupPlayed>> observe_groups(const Seen &s) {
    std::vector<GroupPlayed> out;
    // A recorded group carries its files, so a step made from a recording is stricter than a
    // hand-written entry with the group alone.
    for (const Record *r : of_kind(s.since, Kind::GroupPlay)) out.push_back(GroupPlayed{r->group, r->files});
    return out;
}

std::string write_groups(const std::vector<GroupPlayed> &groups) { return list_text(groups, group_text); }

// ---- added: the files appended to each named group, played or not

std::optional<Mismatch> match_added(const NamedLists &expected, const Seen &s) {
    // Each named group is compared by itself, so the order of additions across groups is not
    // checked, and additions to a group the step does not name go unnoticed. An empty list says
    // that nothing was added to that group, unless the step is partial.
    for (const auto &a : expected) {
        Strings seen;
        for (const Record *r : of_kind(s.since, Kind::GroupAdd)) {
            if (r->group == a.name) seen.push_back(r->text);
        }
        // The mismatch is named after the group, as added.NAME, and the first one ends the check.
        if (auto m = compare_strings("added." + a.name, a.value, seen, s.partial)) return m;
    }
    return std::nullopt;
}

// ---- events: a gauge's key events; its open or close of a system window is its key event 66507
// or 66508 with the ident; the user's own opens and closes are not the system's events.

std::string event_text(const std::pair<int64_t, int64_t> &ev) { return fmt::format("[{}, {}]", ev.first, ev.second); }

Events parse_events(const Reader &r, const toml::node &n, std::string_view) {
    Events out;
    for (const toml::node &el : r.array(n, "events")) {
        const toml::array &pair = r.array(el, "each event");
        // Checked before pair[0] and pair[1] are read.
        if (pair.size() != 2) r.fail(el, "each event is [id, value]");
        // The id is read as unsigned 32-bit and the value as signed 32-bit. Both are held as
        // int64_t, so either range fits and the pairs compare directly with those from
        // observe_events.
        out.emplace_back(r.uint32(pair[0], "event id"), r.int32(pair[1], "event value"));
    }
    return out;
}

// Walks the records once instead of collecting each kind apart, so key events and window events
// keep their order relative to each other.
std::optional<Events> observe_events(const Seen &s) {
    Events seen;
    for (const Record &r : s.since) {
        // An empty module marks the user's own action, which is left out for all three kinds of
        // record.
        if (r.module.empty()) continue;
        if (r.kind == Kind::KeyEvent) seen.emplace_back(r.id, r.value);
        if (r.kind == Kind::WindowOpen) seen.emplace_back(kOpenWindowEvent, r.id);
        if (r.kind == Kind::WindowClose) seen.emplace_back(kCloseWindowEvent, r.id);
    }
    return seen;
}

// Matches against the very list a recording would write, so both apply the same filter and window
// translation. The dereference is sound because observe_events returns a list in every case, if
// need be an empty one.
std::optional<Mismatch> match_events(const Events &expected, const Seen &s) {
    return compare("events", expected, *observe_events(s), s.partial, std::equal_to<>{}, event_text, event_text);
}

std::string write_events(const Events &events) { return list_text(events, event_text); }

// ---- clicks: mouse messages posted to the add-on's windows; fields left out match anything

std::string mouse_text(const MouseSeen &m) {
    // Collects just the fields that are set, then joins them. A window and an x alone give {
    // window = 'name', x = 10 }; the message is written in hexadecimal, which TOML reads back as
    // an integer.
    std::vector<std::string> parts;
    if (m.window) parts.push_back(fmt::format("window = {}", quote(*m.window)));
    if (m.message) parts.push_back(fmt::format("message = 0x{:X}", *m.message));
    if (m.x) parts.push_back(fmt::format("x = {}", *m.x));
    if (m.y) parts.push_back(fmt::format("y = {}", *m.y));
    std::string out = "{ ";
    for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? ", " : "") + parts[i];
    return out + " }";
}

// Sets all four fields, so a recorded click is later matched on every one of them.
MouseSeen mouse_seen(const Record &r) {
    return MouseSeen{r.text, r.id, static_cast<int64_t>(r.x), static_cast<int64_t>(r.y)};
}

std::vector<MouseSeen> parse_clicks(const Reader &r, const toml::node &n, std::string_view) {
    std::vector<MouseSeen> out;
    for (const toml::node &el : r.array(n, "clicks")) {
        const toml::table &c = r.table(el, "each entry of clicks");
        r.only_keys(c, "a click", {"window", "message", "x", "y"});
        // Starts with all fields empty, and a key the scenario leaves out stays so. An entry { }
        // therefore matches any click.
        MouseSeen m;
        if (const toml::node *f = c.get("window")) m.window = r.string(*f, "window");
        if (const toml::node *f = c.get("message")) m.message = r.uint32(*f, "message");
        if (const toml::node *f = c.get("x")) m.x = r.integer(*f, "x", -65536, 65535);
        if (const toml::node *f = c.get("y")) m.y = r.integer(*f, "y", -65536, 1 << 20);
        out.push_back(m);
    }
    return out;
}

std::optional<Mismatch> match_clicks(const std::vector<MouseSeen> &expected, const Seen &s) {
    // An empty field passes without looking at the record; a field that is set must be equal.
    auto match = [](const MouseSeen &m, const Record *r) {
        return (!m.window || *m.window == r->text) && (!m.message || *m.message == r->id) && (!m.x || *m.x == r->x) &&
               (!m.y || *m.y == r->y);
    };
    auto fmt_seen = [](const Record *r) { return mouse_text(mouse_seen(*r)); };
    return compare("clicks", expected, of_kind(s.since, Kind::Mouse), s.partial, match, mouse_text, fmt_seen);
}

std::optional<std::vector<MouseSeen>> observe_clicks(const Seen &s) {
    std::vector<MouseSeen> out;
    for (const Record *r : of_kind(s.since, Kind::Mouse)) out.push_back(mouse_seen(*r));
    return out;
}

std::string write_clicks(const std::vector<MouseSeen> &clicks) { return list_text(clicks, mouse_text); }

// ---- texts and shown: what appeared on a gauge, and what it shows now

std::optional<std::string> gauges_loaded(const NamedLists &lists, const World &w) {
    // Asks for the gauges once and reports the first name that is not among them. A misspelt gauge
    // would otherwise look like a gauge without texts, and an empty list expected of it would
    // match.
    const std::vector<std::string> loaded = w.gauges();
    for (const auto &l : lists) {
        if (std::find(loaded.begin(), loaded.end(), l.name) == loaded.end())
            return fmt::format("no gauge '{}' is loaded (loaded: {})", l.name, names_text(loaded));
    }
    return std::nullopt;
}

// Texts that appeared on the gauge; an element going blank (empty or spaces) is not a text.
// Nothing for a gauge whose texts did not change.
std::optional<Strings> appeared_on(std::string_view gauge, const Seen &s) {
    Strings appeared;
    // Tells two cases apart: no change at all gives no value, while changes that were all to blank
    // give an empty list. match_texts treats both as an empty list, but a recording leaves out the
    // first gauge and writes the second as [].
    bool changed = false;
    for (const Record *r : of_kind(s.since, Kind::TextChange)) {
        if (r->module != gauge) continue;
        changed = true;
        if (!blank(r->text)) appeared.push_back(r->text);
    }
    if (!changed) return std::nullopt;
    return appeared;
}

// Reads the state now, not the records, so it includes texts that were set before the previous
// expect.
Strings shown_now(std::string_view gauge, const Seen &s) {
    Strings now = s.world.shown(gauge);
    std::erase_if(now, blank);
    return now;
}

std::optional<Mismatch> match_texts(const NamedLists &expected, const Seen &s) {
    for (const auto &t : expected) {
        // A gauge whose texts did not change counts as an empty list, so expecting [] there
        // passes. Gauges the step does not name are not checked.
        if (auto m = compare_strings("texts." + t.name, t.value, appeared_on(t.name, s).value_or(Strings{}), s.partial))
            return m;
    }
    return std::nullopt;
}

std::optional<Mismatch> match_shown(const NamedLists &expected, const Seen &s) {
    for (const auto &t : expected) {
        // Drops blanks just as a recording does, through the same shown_now, so what was recorded
        // compares like with like.
        if (auto m = compare_strings("shown." + t.name, t.value, shown_now(t.name, s), s.partial)) return m;
    }
    return std::nullopt;
}

// A recording lists the gauges whose texts changed: what appeared on each, and what each shows.
template <bool Now>
std::optional<NamedLists> observe_gauge_texts(const Seen &s) {
    // Follows the order of World::gauges(). For both values of Now a gauge is included when its
    // texts changed in this step, so the texts and shown tables of a recording cover the same
    // gauges.
    NamedLists out;
    for (const std::string &g : s.world.gauges()) {
        if (std::optional<Strings> appeared = appeared_on(g, s))
            out.push_back({g, Now ? shown_now(g, s) : std::move(*appeared), {}});
    }
    // Without a value observed() makes no entry, which avoids writing a [step.expect.KEY] header
    // with nothing under it.
    if (out.empty()) return std::nullopt;
    return out;
}

// One line per gauge and a newline after each, ready to stand under the header that written()
// adds.
std::string write_named_lists(const NamedLists &lists) {
    std::string out;
    for (const auto &l : lists) out += fmt::format("{} = {}\n", l.name, strings_text(l.value));
    return out;
}

// ---- problems: each entry a part of one problem's text

std::optional<Mismatch> match_problems(const Strings &expected, const Seen &s) {
    // The expected item is the part and the seen item the whole text, the order in which compare
    // calls it. Expecting 'not found' matches any problem with those words in it. Unless the step
    // is partial, the number of problems must agree as well.
    auto contains = [](const std::string &part, const std::string &text) {
        return text.find(part) != std::string::npos;
    };
    return compare("problems", expected, texts_of(s.since, Kind::Problem), s.partial, contains, quoted, quoted);
}

// ---- vars: shared variables now

std::vector<Named<int32_t>> parse_vars(const Reader &r, const toml::node &n, std::string_view key) {
    return r.int32_map(n, key);
}

// Reads the value now and stops at the first difference. A variable that is not registered is a
// mismatch of its own, even when the expected value is 0.
std::optional<Mismatch> match_vars(const std::vector<Named<int32_t>> &expected, const Seen &s) {
    for (const auto &v : expected) {
        const std::optional<int32_t> now = s.world.var(v.name);
        if (!now || *now != v.value) {
            return Mismatch{"vars." + v.name, fmt::format("{}", v.value),
                            now ? fmt::format("{}", *now) : "(not registered)", ""};
        }
    }
    return std::nullopt;
}

// Reports a missing variable as an unknown name, through unknown_name(), so it can be told from a
// wrong value.
std::optional<std::string> vars_registered(const std::vector<Named<int32_t>> &vars, const World &w) {
    for (const auto &v : vars) {
        if (!w.var(v.name)) return fmt::format("no shared variable is named '{}'", v.name);
    }
    return std::nullopt;
}

// ---- windows: system windows open now

using Windows = std::vector<std::pair<uint32_t, bool>>;

Windows parse_windows(const Reader &r, const toml::node &n, std::string_view) {
    Windows out;
    for (auto &&[key, value] : r.table(n, "windows")) {
        // TOML keys are text, so the ident is read from the key as a number, with the whole
        // unsigned 32-bit range allowed.
        const auto ident = static_cast<uint32_t>(r.numeric_key(key, "window", 0, std::numeric_limits<uint32_t>::max()));
        out.emplace_back(ident, r.boolean(value, fmt::format("window {}", ident)));
    }
    return out;
}

std::optional<Mismatch> match_windows(const Windows &expected, const Seen &s) {
    for (const auto &[ident, open] : expected) {
        // Compares the state now, so a window opened and closed again since the last expect counts
        // as closed.
        const bool now = s.world.window_open(ident);
        if (now != open)
            return Mismatch{fmt::format("windows.{}", ident), open ? "open" : "closed", now ? "open" : "closed", ""};
    }
    return std::nullopt;
}

// Needed because expecting false of a mistyped ident could otherwise pass unnoticed.
std::optional<std::string> windows_defined(const Windows &windows, const World &w) {
    for (const auto &[ident, open] : windows) {
        if (!w.window_defined(ident)) return fmt::format("window {} is not defined by the panel configuration", ident);
    }
    return std::nullopt;
}

// ---- images: lamps and faces now, by the names the transcript gives them

std::vector<ImageExpect> parse_images(const Reader &r, const toml::node &n, std::string_view) {
    std::vector<ImageExpect> out;
    // Two levels of table: the gauge, then the image's name. Both are flattened into one list in
    // which each entry carries its gauge.
    for (auto &&[gauge, lamps] : r.table(n, "images")) {
        for (auto &&[name, value] : r.table(lamps, fmt::format("images.{}", gauge.str()))) {
            // Starts with no image and no state. Each accepted value sets one of the two, and
            // match_images chooses its comparison by whether image is set. The position is the
            // key's own, so a message can point at the lamp and not at the whole table.
            ImageExpect x{std::string(gauge.str()), std::string(name.str()), std::nullopt, {}, r.at(name.source())};
            const std::string what = fmt::format("images.{}.{}", gauge.str(), name.str());
            if (value.is_integer()) {
                x.image = r.integer(value, what, 0, std::numeric_limits<int32_t>::max());
            } else if (value.is_string()) {
                // The three words are the ones match_images derives from a view; a new word must
                // be added in both places or it can never match.
                x.state = r.string(value, what);
                if (x.state != "hidden" && x.state != "shown" && x.state != "bright")
                    r.fail(value, fmt::format("{} is an image index or \"hidden\", \"shown\" or \"bright\", not \"{}\"",
                                              what, x.state));
            } else {
                r.fail(value, fmt::format("{} is an image index or \"hidden\", \"shown\" or \"bright\"", what));
            }
            out.push_back(std::move(x));
        }
    }
    return out;
}

std::optional<Mismatch> match_images(const std::vector<ImageExpect> &expected, const Seen &s) {
    for (const ImageExpect &x : expected) {
        const std::vector<ImageView> now = s.world.images(x.gauge);
        // The first image of that name on the gauge is the one compared.
        auto it = std::find_if(now.begin(), now.end(), [&](const ImageView &v) { return v.name == x.name; });
        const std::string kind = fmt::format("images.{}.{}", x.gauge, x.name);
        const std::string expected_text = x.image ? fmt::format("{}", *x.image) : quote(x.state);
        // A wrong image name comes out here as a mismatch that lists the names the gauge has,
        // since image_gauges_loaded checks just the gauge.
        if (it == now.end()) {
            std::vector<std::string> names;
            for (const ImageView &v : now) names.push_back(quote(v.name));
            return Mismatch{kind, expected_text, "(no such image)", fmt::format("images: {}", fmt::join(names, ", "))};
        }
        // Hidden comes before bright, so an image that is both counts as hidden. The word shown
        // means neither hidden nor bright: expecting "shown" of a bright lamp is a mismatch.
        const std::string state = it->hidden ? "hidden" : it->bright ? "bright" : "shown";
        // An expected index is compared with the index alone, whatever the visibility; an expected
        // word ignores the index. The mismatch detail gives both, so the half that was not
        // compared can be seen too.
        if (x.image ? it->image != *x.image : state != x.state) {
            return Mismatch{kind, expected_text, x.image ? fmt::format("{}", it->image) : quote(state),
                            fmt::format("image {}, {}", it->image, state)};
        }
    }
    return std::nullopt;
}

std::optional<std::string> image_gauges_loaded(const std::vector<ImageExpect> &images, const World &w) {
    // Borrows gauges_loaded by giving it the gauge names with empty lists, as it reads only the
    // names. A gauge with several images appears several times, which does no harm.
    NamedLists gauges;
    for (const ImageExpect &x : images) gauges.push_back({x.gauge, {}, {}});
    return gauges_loaded(gauges, w);
}

// ---- overlaps: voices over another still playing, recordings started again too soon; exact

Strings parse_overlaps(const Reader &r, const toml::node &n, std::string_view) {
    // Turns each entry into the wording compared with World::overlaps(): { repeat = "a" } becomes
    // 'a' again, and { start = "a", over = "b" } becomes 'a' over 'b'. The wording here and there
    // must stay the same, character for character.
    Strings out;
    for (const toml::node &el : r.array(n, "overlaps")) {
        const toml::table &o = r.table(el, "each entry of overlaps");
        r.only_keys(o, "an overlap", {"start", "over", "repeat"});
        const toml::node *start = o.get("start");
        const toml::node *over = o.get("over");
        const toml::node *repeat = o.get("repeat");
        // Just two combinations are accepted; start without over, or repeat beside either of them,
        // falls through to the failure.
        if (repeat && !start && !over) {
            out.push_back(quote(r.string(*repeat, "repeat")) + " again");
        } else if (start && over && !repeat) {
            out.push_back(quote(r.string(*start, "start")) + " over " + quote(r.string(*over, "over")));
        } else {
            r.fail(el, "each overlap is { start = \"file\", over = \"file\" } or { repeat = \"file\" }");
        }
    }
    return out;
}

std::optional<Mismatch> match_overlaps(const Strings &expected, const Seen &s) {
    // The list comes from the world, not from the records since the last expect, and partial does
    // not apply to it.
    const Strings seen = s.world.overlaps();
    if (seen == expected) return std::nullopt;
    // The items already hold their own quotes, so list_text with quoted would quote them twice. A
    // size above 1 means something follows the opening bracket, so a comma is due.
    auto list = [](const Strings &items) {
        std::string out = "[";
        for (const auto &i : items) out += (out.size() > 1 ? ", " : "") + i;
        return out + "]";
    };
    return Mismatch{"overlaps", list(expected), list(seen), "", expected, seen, true};
}

// ---- The table, in the order the kinds are checked and written

using Groups = std::vector<GroupPlayed>;
using Clicks = std::vector<MouseSeen>;
using Vars = std::vector<Named<int32_t>>;
using Images = std::vector<ImageExpect>;

// Built on the first call and kept for the whole run. Entries hold pointers to these rows and
// Expect::set orders by their addresses, so the vector must stay constant and rows must not be
// copied out for use in an entry.
const std::vector<ExpectKind> &kinds() {
    constexpr auto kSounds = Kind::SoundPlay;
    constexpr auto kKeys = Kind::Keystroke;
    constexpr KindOptions kSubTable{.sub_table = true};
    constexpr KindOptions kReadsVoices{.reads_voices = true};
    // clang-format off
    static const std::vector<ExpectKind> table = {
        //               key         parse              match                   names                observe                     write
        kind<Strings>   ("sounds",   {parse_strings,     match_texts_of<kSounds>, nullptr,             observe_texts_of<kSounds>,  strings_text}),
        kind<Groups>    ("groups",   {parse_groups,      match_groups,            nullptr,             observe_groups,             write_groups}),
        kind<NamedLists>("added",    {parse_named_lists, match_added}),
        kind<Events>    ("events",   {parse_events,      match_events,            nullptr,             observe_events,             write_events}),
        kind<Strings>   ("keys",     {parse_strings,     match_texts_of<kKeys>,   nullptr,             observe_texts_of<kKeys>,    strings_text}),
        kind<Clicks>    ("clicks",   {parse_clicks,      match_clicks,            nullptr,             observe_clicks,             write_clicks}),
        kind<NamedLists>("texts",    {parse_named_lists, match_texts,             gauges_loaded,       observe_gauge_texts<false>, write_named_lists}, kSubTable),
        kind<Strings>   ("problems", {parse_strings,     match_problems}),
        kind<Vars>      ("vars",     {parse_vars,        match_vars,              vars_registered}),
        kind<NamedLists>("shown",    {parse_named_lists, match_shown,             gauges_loaded,       observe_gauge_texts<true>,  write_named_lists}, kSubTable),
        kind<Windows>   ("windows",  {parse_windows,     match_windows,           windows_defined}),
        kind<Images>    ("images",   {parse_images,      match_images,            image_gauges_loaded}),
        kind<Strings>   ("overlaps", {parse_overlaps,    match_overlaps}, kReadsVoices),
    };
    // clang-format on
    return table;
}

// Gives a pointer to the row in the table itself, as entries need, or null for an unknown key.
const ExpectKind *kind_named(std::string_view key) {
    for (const ExpectKind &k : kinds())
        if (k.key == key) return &k;
    return nullptr;
}

}  // namespace

// Null when the step does not expect this kind. The pointer is into entries, so a later set() may
// leave it dangling.
const std::any *Expect::find(std::string_view key) const {
    for (const ExpectEntry &e : entries)
        if (e.kind->key == key) return &e.value;
    return nullptr;
}

void Expect::set(std::string_view key, std::any value, Where where) {
    // Both checks come before any change, so a throw leaves the expectation as it was.
    const ExpectKind *k = kind_named(key);
    if (!k) throw std::invalid_argument(fmt::format("no kind of expect is named '{}'", key));
    if (value.type() != k->type) throw std::invalid_argument(fmt::format("expect {} takes another type", key));
    // Finds where the row belongs, keeping entries in table order as parse_expect makes them. With
    // sounds and keys present, setting events stops at keys and goes in before it; setting
    // overlaps finds no place and goes to the end.
    auto place = [&](const ExpectEntry &e) { return e.kind >= k; };  // the table's order is its rows' order
    auto it = std::find_if(entries.begin(), entries.end(), place);
    // A kind appears at most once: setting it again replaces the value and its position.
    if (it != entries.end() && it->kind == k) {
        it->value = std::move(value);
        it->where = std::move(where);
    } else {
        entries.insert(it, ExpectEntry{k, std::move(value), std::move(where)});
    }
}

Expect parse_expect(const Reader &r, const toml::node &node) {
    const toml::table &t = r.table(node, "expect");
    // The allowed keys are taken from the table, so a new row is accepted without a change here.
    // partial is added by hand because it is a setting of the whole step and not a kind.
    std::vector<std::string_view> keys;
    for (const ExpectKind &k : kinds()) keys.push_back(k.key);
    keys.push_back("partial");
    r.only_keys(t, "expect", keys);
    Expect e;
    if (const toml::node *n = t.get("partial")) e.partial = r.boolean(*n, "partial");
    // Goes by the table's order, not the scenario's, so checks and messages do not depend on how
    // the step's keys are arranged.
    for (const ExpectKind &k : kinds()) {
        if (const toml::node *n = t.get(k.key)) e.entries.push_back({&k, k.parse(r, *n), r.at(*n)});
    }
    return e;
}

// Returns the first mismatch in the order of entries; later kinds are not looked at. The step's
// one partial flag is passed to every kind, and an expectation without entries holds.
std::optional<Mismatch> check(const Expect &e, std::span<const Record> since, const World &world) {
    for (const ExpectEntry &entry : e.entries) {
        if (auto m = entry.kind->match(entry.value, Seen{since, world, e.partial, entry.kind->key})) return m;
    }
    return std::nullopt;
}

std::optional<UnknownName> unknown_name(const Expect &e, const World &world) {
    for (const ExpectEntry &entry : e.entries) {
        // Kinds without a names function, such as sounds, have nothing to look up in the panel.
        if (!entry.kind->names) continue;
        // Carries the entry's own position, so the message can point at the key that holds the
        // wrong name.
        if (std::optional<std::string> message = entry.kind->names(entry.value, world))
            return UnknownName{entry.where, std::move(*message)};
    }
    return std::nullopt;
}

// Lets a caller learn, before any matching, whether the expectation depends on World::overlaps().
bool reads_voices(const Expect &e) {
    return std::any_of(e.entries.begin(), e.entries.end(), [](const ExpectEntry &x) { return x.kind->reads_voices; });
}

// The reverse of check(): builds the expectation these records and this state would meet. Kinds
// without observe, such as vars and images, are left out. The positions are empty because no
// scenario text stands behind the values.
Expect observed(std::span<const Record> since, const World &world) {
    const Seen seen{since, world, false};
    Expect e;
    for (const ExpectKind &k : kinds()) {
        if (!k.observe) continue;
        if (std::optional<std::any> value = k.observe(seen)) e.entries.push_back({&k, std::move(*value), {}});
    }
    return e;
}

std::string written(const Expect &e) {
    // Plain keys and sub-tables are gathered apart because in TOML a key after a [table] header
    // belongs to that table. Here texts comes before overlaps and shown after problems, so writing
    // in one pass could put a plain key under the wrong header.
    std::string keys, tables;
    for (const ExpectEntry &entry : e.entries) {
        // Kinds that cannot be written are skipped, and partial is not written either, so the text
        // holds less than a hand-made expectation may.
        if (!entry.kind->write) continue;
        const std::string text = entry.kind->write(entry.value);
        if (entry.kind->sub_table)
            tables += fmt::format("[step.expect.{}]\n{}", entry.kind->key, text);
        else
            keys += fmt::format("{} = {}\n", entry.kind->key, text);
    }
    return keys + tables;
}

}  // namespace crew::scenario
