/*
 * Builds the scenario text of a live session piece by piece. The constructor makes the head once;
 * each recorded action then goes through before_action, which appends the updates counted by
 * ticks() and an expect over the trace records past mark_, before the action's own step is added.
 * An action must be recorded before the host carries it out, or its effects would land in the
 * expect ahead of it. text() joins the pieces without changing them, so recording can go on
 * afterwards.
 */
#include "recording.hpp"

#include <fmt/format.h>
#include <toml++/toml.h>

#include <cmath>
#include <sstream>

#include "expect.hpp"

namespace crew::scenario {

namespace {

class SimWorld : public World {
public:
    explicit SimWorld(const Sim &sim) : sim_(sim) {}
    std::optional<int32_t> var(std::string_view name) const override { return sim_.var(name); }
    std::vector<std::string> shown(std::string_view gauge) const override { return sim_.shown(gauge); }
    bool window_open(uint32_t ident) const override { return sim_.window_open(ident); }
    std::vector<std::string> gauges() const override { return sim_.loaded(); }

private:
    const Sim &sim_;
};

// A number as TOML writes it, read back to the same double.
std::string number(double v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    std::string s = fmt::format("{}", v);
    // A whole value such as 3.0 can come out as "3", which TOML would read as an integer, so it
    // becomes "3.0"; 0.25 and 1e+20 already read as floats.
    if (s.find_first_of(".eE") == std::string::npos) s += ".0";
    return s;
}

std::string button(uint32_t flags) {
    if (flags == Sim::kLeft) return "button = \"left\"";
    if (flags == Sim::kRight) return "button = \"right\"";
    if (flags == Sim::kRelease) return "button = \"release\"";
    // The matches above are exact, so a named button combined with another bit is written as the
    // full hex value and no bit is lost.
    return fmt::format("flags = 0x{:08X}", flags);
}

std::string expect_step(const Expect &e, std::size_t records) {
    return fmt::format("[[step]]\nnote = \"what the crew did ({} records)\"\n[step.expect]\n{}", records, written(e));
}

// The set-up tables of the scenario's first file, with the command line's overrides written in,
// and every path it names written relative to the recording's folder (absolute only where no
// relative path leads there), so that a recording copied elsewhere with its sound folder beside it
// still replays. No sound folder, the default, writes none.
std::string setup_text(const RecordingStart &start) {
    if (start.sources.empty()) return {};
    const Source &first = start.sources.front();
    toml::table doc = toml::parse(first.text, first.name);
    doc.erase("step");
    const std::filesystem::path folder =
        std::filesystem::absolute(start.folder.empty() ? std::filesystem::current_path() : start.folder);
    auto from_recording = [&](const std::filesystem::path &p, const std::filesystem::path &base) {
        // An absolute p replaces base in the join. With the recording in /a/rec and base /a/scn,
        // "snd" becomes /a/scn/snd and is written as ../scn/snd.
        const std::filesystem::path full = std::filesystem::absolute(base / p).lexically_normal();
        std::error_code ec;
        const std::filesystem::path rel = std::filesystem::relative(full, folder, ec);
        return ec || rel.empty() ? full : rel;
    };
    const std::filesystem::path source_dir = first.dir.empty() ? std::filesystem::current_path() : first.dir;
    toml::table *host = doc["host"].as_table();
    if (!host && (!start.sound_root.empty() || !start.panel_file.empty())) {
        doc.insert("host", toml::table{});
        host = doc["host"].as_table();
    }
    if (host) {
        for (const char *key : {"sound_root", "panel_file"}) {
            if (const auto *v = host->get_as<std::string>(key))
                host->insert_or_assign(key, from_recording(std::filesystem::path(v->get()), source_dir).string());
        }
        const std::filesystem::path here = std::filesystem::current_path();
        // The command line's paths start from the current folder, not the scenario's, and come
        // after the loop so that they replace what it wrote.
        if (!start.sound_root.empty())
            host->insert_or_assign("sound_root", from_recording(start.sound_root, here).string());
        if (!start.panel_file.empty()) {
            host->erase("panel");
            host->insert_or_assign("panel_file", from_recording(start.panel_file, here).string());
        }
    }
    std::ostringstream out;
    out << toml::toml_formatter(doc) << "\n";
    return out.str();
}

// Every step of every file, as written (TOML may put their keys in another order).
std::string steps_text(const std::vector<Source> &sources) {
    std::string out;
    for (const Source &s : sources) {
        toml::table doc = toml::parse(s.text, s.name);
        const toml::array *steps = doc["step"].as_array();
        if (!steps || steps->empty()) continue;
        out += fmt::format("\n# ---- the steps of {}\n", s.name);
        // A table holding nothing but the steps keeps this file's set-up tables out of the text;
        // setup_text writes those, from the first file alone.
        toml::table only;
        only.insert("step", *steps);
        std::ostringstream text;
        text << toml::toml_formatter(only) << "\n";
        out += text.str();
    }
    return out;
}

}  // namespace

// mark_ starts at the given expect position, so the first recorded expect also covers records that
// earlier steps left unchecked.
Recording::Recording(RecordingStart start) : mark_(start.expect_mark) {
    head_ =
        "# A session of `crewsim serve`, recorded: replay it with `crewsim run`. Each action of the user is a\n"
        "# step at its update; the expect before it holds what the crew did since the previous one. Edit an\n"
        "# expectation to what should have happened, and this file is a failing test of it. The folders\n"
        "# it names are relative to this file's own.\n\n";
    head_ += setup_text(start);
    if (start.steps_ran) head_ += steps_text(start.sources);
    head_ += "\n# ---- the session\n";
}

// new_mark may refer to mark_ itself, as in before_action, because mark is a copy. With 36 updates
// pending, mark 120 and 125 records, this writes tick = 36, then an expect of 5 records, and sets
// new_mark to 125. With nothing pending and no new record it returns an empty string.
std::string Recording::catch_up(const Sim &sim, int64_t pending, std::size_t mark, std::size_t &new_mark) const {
    std::string out;
    if (pending > 0) out += fmt::format("[[step]]\ntick = {}\n", pending);
    const Trace &trace = sim.trace();
    new_mark = trace.size();
    if (trace.size() > mark) {
        // The mark is used as a direct index, so this holds only while no record has been dropped
        // from the trace's front; the runner keeps the whole trace for a live session.
        const std::span<const Record> since(trace.data() + mark, trace.size() - mark);
        out += expect_step(observed(since, SimWorld(sim)), since.size());
    }
    return out;
}

void Recording::before_action(const Sim &sim) {
    steps_ += catch_up(sim, pending_, mark_, mark_);
    pending_ = 0;
    ++actions_;
}

void Recording::click_area(const Sim &sim, const std::string &gauge, const std::string &area, uint32_t flags) {
    before_action(sim);
    steps_ += fmt::format("[[step]]\nclick = {{ area = {}, {} }}\n", quote(gauge + "." + area), button(flags));
}

void Recording::click_point(const Sim &sim, const std::string &gauge, int x, int y, uint32_t flags) {
    before_action(sim);
    steps_ +=
        fmt::format("[[step]]\nclick = {{ gauge = {}, x = {}, y = {}, {} }}\n", quote(gauge), x, y, button(flags));
}

void Recording::set_var(const Sim &sim, const std::string &name, int32_t value) {
    before_action(sim);
    steps_ += fmt::format("[[step]]\nset = {{ {} = {} }}\n", quote(name), value);
}

void Recording::set_token(const Sim &sim, int id, double value) {
    before_action(sim);
    steps_ += fmt::format("[[step]]\ntoken = {{ \"{}\" = {} }}\n", id, number(value));
}

void Recording::window(const Sim &sim, uint32_t ident, bool open) {
    before_action(sim);
    steps_ += fmt::format("[[step]]\n{} = {}\n", open ? "open" : "close", ident);
}

// The closing mark is discarded and pending_ stays, so the next action still writes these updates
// and records into steps_.
std::string Recording::text(const Sim &sim) const {
    std::size_t unused = 0;
    return head_ + steps_ + catch_up(sim, pending_, mark_, unused);
}

}  // namespace crew::scenario
