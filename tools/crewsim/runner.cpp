// The scenario runner. Names that only the loaded panel can answer (gauges, areas, variables) are
// checked when their step comes, and reported as a bad scenario with the step's file and line.
#include "runner.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <sstream>

#include "aircraft_state.hpp"
#include "crew/aircraft.hpp"
#include "crew/files.hpp"
#include "crew_voice.hpp"
#include "expect.hpp"
#include "phases.hpp"
#include "timeline.hpp"
#include "voices.hpp"

namespace crew::scenario {

namespace {

// The state an expectation reads; the overlaps are those since the previous expect.
class SimWorld : public World {
public:
    SimWorld(const Sim &sim, std::vector<std::string> overlaps) : sim_(sim), overlaps_(std::move(overlaps)) {}
    std::optional<int32_t> var(std::string_view name) const override { return sim_.var(name); }
    std::vector<std::string> shown(std::string_view gauge) const override { return sim_.shown(gauge); }
    bool window_open(uint32_t ident) const override { return sim_.window_open(ident); }
    std::vector<ImageView> images(std::string_view gauge) const override { return sim_.images(gauge); }
    std::vector<std::string> gauges() const override { return sim_.loaded(); }
    bool window_defined(uint32_t ident) const override { return sim_.window_defined(ident); }
    std::vector<std::string> overlaps() const override { return overlaps_; }

private:
    const Sim &sim_;
    std::vector<std::string> overlaps_;
};

// A step the loaded panel cannot carry out as written.
struct BadStep {
    // Not always the step's own place: a variable of the set-up gives its own line, and an
    // undefined window gives the line of the expect's windows.
    Where where;
    std::string message;
};

// A setting the host refuses, reported at the line that wrote it: the host's error names the
// Options member, which the message gives the scenario's name for instead.
std::string refused_setting(const Scenario &sc, const std::string &message, const std::string &member = {},
                            int member_line = 0, const std::string &detail = {}) {
    struct Setting {
        std::string_view member, key, name;
    };
    // Matched by the exact member name. A member that is not listed keeps the host's message as it
    // is and takes its place from the fallbacks below.
    static constexpr Setting kSettings[] = {
        {"modules", "host.modules", "[host] modules"},
        {"open", "host.open", "[host] open"},
        {"panel_config", "host.panel", "[host] panel"},
        {"panel_file", "host.panel_file", "[host] panel_file"},
        {"crew_vars", "host.crew", "[host] crew"},
        {"window_answers", "host.window_answers", "[host] window_answers"},
        {"addon_windows", "addon.windows", "[addon] windows"},
    };
    // Gives null for a setting the scenario did not write, which lets the next fallback try.
    auto where_of = [&](std::string_view key) -> const Where * {
        auto it = sc.settings_where.find(std::string(key));
        return it == sc.settings_where.end() ? nullptr : &it->second;
    };
    const Where *where = nullptr;
    std::string what = message;
    for (const Setting &s : kSettings) {
        if (member != s.member) continue;
        where = where_of(s.key);
        // The panel text's own line reads "[host] panel, its line 3: ...".
        what = member_line > 0 ? fmt::format("{}, its line {}: {}", s.name, member_line, detail)
                               : fmt::format("{}: {}", s.name, detail);
        break;
    }
    // A panel file's own error names the file and its line; the scenario's line is the one naming it.
    if (!where && !sc.options.panel_file.empty() && message.starts_with(sc.options.panel_file.string()))
        where = where_of("host.panel_file");
    // A gauge file the host cannot load comes from the modules list, or from the panel's own.
    if (!where) where = where_of("host.modules");
    // The places are tried from the narrowest to the widest: the setting itself, the panel file,
    // the modules, the [host] table, then the first file, and the bare word "scenario" if there
    // are no files.
    if (!where) where = where_of("host");
    const std::string at = where ? where->str() : (sc.files.empty() ? std::string("scenario") : sc.files.front());
    return fmt::format("{}: the host cannot load this panel: {}", at, what);
}

std::string names_text(const std::vector<std::string> &names) {
    if (names.empty()) return "none";
    std::string out;
    for (const auto &n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

class Runner {
public:
    Runner(const Scenario &sc, const RunSettings &settings, std::ostream &out, std::ostream &err)
        : sc_(sc), settings_(settings), out_(out), err_(err) {}

    int run() { return finish(start_and_run()); }

private:
    // The run up to its outputs' end: the trace is finished by finish().
    int start_and_run() {
        // Every output is opened before anything runs, so that a run is never made for nothing.
        for (Output &o : outputs()) {
            if (o.target && !o.file.open(*o.target)) {
                err_ << fmt::format("error: cannot write the {} {}: {}\n", o.what, o.target->string(), o.file.error());
                return kBadScenario;
            }
        }
        Options options = sc_.options;
        if (!settings_.gauges_dir.empty()) options.gauges_dir = settings_.gauges_dir;
        if (!settings_.sound_root.empty()) options.sound_root = settings_.sound_root;
        if (!settings_.panel_file.empty()) {
            options.panel_config.clear();
            options.panel_file = settings_.panel_file;
        }
        // A sound folder that is not there would make every sound one without a file, silently.
        std::error_code ec;
        if (!settings_.sound_root.empty() && !std::filesystem::is_directory(settings_.sound_root, ec)) {
            err_ << fmt::format("error: --sound-root: no folder {}\n", settings_.sound_root.string());
            return kBadScenario;
        }
        if (!options.sound_root.empty() && !std::filesystem::is_directory(options.sound_root, ec)) {
            auto it = sc_.settings_where.find("host.sound_root");
            err_ << fmt::format("{}: [host] sound_root: no folder {}\n",
                                it == sc_.settings_where.end() ? sc_.files.front() : it->second.str(),
                                options.sound_root.string());
            return kBadScenario;
        }
        try {
            sim_.emplace(options);
            transcript_.emplace(options.rate);
        } catch (const LoadError &e) {
            // A panel file of the command line is the command line's, not the scenario's.
            const std::string what = e.what();
            if (!settings_.panel_file.empty() && e.setting.empty() && what.starts_with(settings_.panel_file.string()))
                err_ << "--panel: " << files::printable(what) << '\n';
            else
                err_ << files::printable(refused_setting(sc_, what, e.setting, e.line, e.detail)) << '\n';
            return kBadScenario;
        } catch (const std::exception &e) {
            err_ << files::printable(refused_setting(sc_, e.what())) << '\n';
            return kBadScenario;
        }
        // The voices are followed when anything asks about them; a sound folder always does, for
        // its report of the files it lacks.
        if (!options.sound_root.empty() || settings_.audio || settings_.overlaps || settings_.played ||
            settings_.timeline || asks_for_overlaps() || waits_on_voices()) {
            VoiceSettings voices{options.sound_root, options.rate, options.sound_ticks};
            if (settings_.audio) voices.mix_rate = kAudioRate;
            voices_.emplace(std::move(voices));
        }
        const int rc = steps();
        if (settings_.updates) *settings_.updates = sim_->updates();
        return report_voices(rc);
    }

    // The outputs written as the run goes or at its end, each renamed into place once complete.
    struct Output {
        const char *what;
        const std::optional<std::filesystem::path> &target;
        files::OutputFile &file;
    };
    std::array<Output, 4> outputs() {
        return {
            Output{"trace file", settings_.trace, trace_file_}, Output{"played list", settings_.played, played_file_},
            Output{"timeline", settings_.timeline, timeline_file_}, Output{"audio file", settings_.audio, audio_file_}};
    }

    // Why the run ends before its steps do: a signal (RunSettings::interrupt) or an output that
    // could not be written. Looked at after every update.
    enum class Stop { None, Interrupted, OutputFailed };
    struct Stopped {};  // thrown at the update boundary where the run ends
    static constexpr int kStopped = -1;

    int signal_received() const { return settings_.interrupt ? settings_.interrupt->load() : 0; }

    // The trace's last record says how the run ended; then the trace is put in place. A write
    // that failed is told with the file and why, and the exit code says so.
    int finish(int rc) {
        if (rc == kStopped) rc = stop_ == Stop::Interrupted ? 128 + signal_ : kBadScenario;
        if (stop_ == Stop::Interrupted)
            err_ << fmt::format("interrupted by {} at update {}: the run ends there, its outputs are complete\n",
                                signal_name(signal_), sim_ ? sim_->updates() : 0);
        out_.flush();
        if (!out_failure_.empty() || !out_) {
            err_ << fmt::format("error: cannot write the transcript to the standard output: {}\n",
                                out_failure_.empty() ? "the write failed" : out_failure_);
            output_failed_ = true;
        }
        if (output_failed_) rc = kBadScenario;
        const char *result = stop_ == Stop::Interrupted ? "interrupted"
                             : output_failed_           ? "output failed"
                             : rc == kPassed            ? "passed"
                             : rc == kFailed            ? "failed"
                                                        : "bad scenario";
        if (trace_file_.is_open()) {
            Record end;
            end.update = sim_ ? sim_->updates() : 0;
            end.kind = Kind::RunEnd;
            end.text = result;
            end.id = stop_ == Stop::Interrupted ? signal_ : 0;
            end.value = rc;
            trace_file_.write(to_json_line(end, sim_ ? sim_->options().rate : sc_.options.rate) + '\n');
            if (!trace_file_.commit()) {
                err_ << fmt::format("error: cannot write the trace file {}: {}\n", settings_.trace->string(),
                                    trace_file_.error());
                rc = kBadScenario;
            }
        }
        return rc;
    }

    bool asks_for_overlaps() const {
        return std::any_of(sc_.steps.begin(), sc_.steps.end(), [](const Step &s) {
            const Expect *e = std::get_if<Expect>(&s.action);
            return e && reads_voices(*e);
        });
    }

    bool waits_on_voices() const {
        return std::any_of(sc_.steps.begin(), sc_.steps.end(), [](const Step &s) {
            const Until *u = std::get_if<Until>(&s.action);
            return u && u->voices != Until::Voices::Any;
        });
    }

    // What the voices tell at the end of the run, whatever its outcome: the files the sound folder
    // lacks, the overlaps when asked for, and the audio.
    int report_voices(int rc) {
        if (!voices_) return rc;
        const std::vector<MissingFile> missing = voices_->missing();
        if (!missing.empty()) {
            out_ << fmt::format("# sound folder {}: {} file{} played {} not there or not a sound:\n",
                                sim_->options().sound_root.string(), missing.size(), missing.size() == 1 ? "" : "s",
                                missing.size() == 1 ? "is" : "are");
            for (const MissingFile &m : missing) {
                out_ << fmt::format("#   {} {}, first at update {} by {}{}{}\n", m.broken ? "broken " : "missing",
                                    quote(m.path), m.first_update, m.module.empty() ? "the host" : m.module,
                                    m.times > 1 ? fmt::format(" ({} times)", m.times) : "",
                                    m.broken && !m.why.empty() ? ": " + files::printable(m.why) : "");
            }
        }
        if (settings_.overlaps) {
            const auto &overlaps = voices_->overlaps();
            out_ << fmt::format("# overlaps: {}\n", overlaps.size());
            for (const Overlap &o : overlaps) {
                out_ << fmt::format("#   update {} {}: {}{}\n", o.update, o.module.empty() ? "the host" : o.module,
                                    o.describe(),
                                    o.playing_module.empty() ? "" : fmt::format(" (of {})", o.playing_module));
            }
        }
        // Each output is written whatever became of the others; any that fails makes the exit code 2.
        auto written = [&](const Output &o, bool ok, const std::string &error) {
            if (ok) return;
            err_ << fmt::format("error: cannot write the {} {}: {}\n", o.what, o.target->string(), error);
            output_failed_ = true;
        };
        const auto all = outputs();
        if (settings_.played) {
            for (const std::string &path : voices_->played()) played_file_.write(path + '\n');
            written(all[1], played_file_.commit(), played_file_.error());
        }
        if (settings_.timeline) {
            std::string error;
            written(all[2], timeline_.write(timeline_file_, *voices_, sim_->updates(), sim_->options().rate, error),
                    error);
        }
        if (settings_.audio) {
            std::string error;
            written(all[3], voices_->write_audio(audio_file_, sim_->updates(), kAudioRate, error), error);
        }
        return rc;
    }

    static constexpr int32_t kAudioRate = 22050;

    int steps() {
        const Step *current = nullptr;
        const Step *previous = nullptr;
        stepping_ = true;
        try {
            for (const auto &v : sc_.vars) {
                require_var(v.name, v.where);
                sim_->set_var(v.name, v.value);
            }
            stream();
            for (const Step &step : sc_.steps) {
                current = &step;
                // A flight's transcript says where each of its files begins.
                if (sc_.files.size() > 1 && !settings_.quiet &&
                    (!previous || previous->where.file != step.where.file)) {
                    out_ << fmt::format("# ==> {} <==\n", step.where.file);
                }
                previous = &step;
                if (!step.note.empty() && !settings_.quiet)
                    out_ << fmt::format("# step {}: {}\n", step.number, step.note);
                const int rc = std::visit([&](const auto &a) { return perform(step, a); }, step.action);
                stream();
                if (rc != kPassed) {
                    go_live();
                    return rc;
                }
            }
            go_live();
        } catch (const Stopped &) {
            stepping_ = false;
            // The gauges' kill and unload still end the trace, as after the last step.
            sim_->shutdown();
            stream();
            return kStopped;
        } catch (const BadStep &bad) {
            stepping_ = false;
            stream();
            err_ << files::printable(fmt::format("{}: {}", bad.where.str(), bad.message)) << '\n';
            return kBadScenario;
        } catch (const std::exception &e) {
            stepping_ = false;
            stream();
            if (current) {
                err_ << files::printable(fmt::format("{}: step {} ({}): the host refused it: {}", current->where.str(),
                                                     current->number, describe(current->action), e.what()))
                     << '\n';
            } else {
                err_ << files::printable(fmt::format("error: the host refused the scenario's settings: {}", e.what()))
                     << '\n';
            }
            return kBadScenario;
        }
        stepping_ = false;
        // The gauges' kill and unload belong to the run too: their last sounds are in the trace.
        sim_->shutdown();
        stream();
        if (!settings_.quiet) {
            out_ << fmt::format("passed: {} steps, {} updates\n", sc_.steps.size(), sim_->updates());
        }
        return kPassed;
    }

    // Hands the host to the live session, if there is one; what it does goes on into the trace.
    void go_live() {
        if (!settings_.live) return;
        live_ = true;  // the live session ends itself
        settings_.live(
            *sim_, [this] { stream(); }, expect_mark_);
        stream();
    }

    // Prints and writes the records the trace gained since the last call. Once streamed, a record
    // is kept only while the next expectation or a failure's context may still read it, so a run
    // of any length holds a bounded trace; a live session reads the whole trace and keeps it.
    // Called after every update, which mostly adds no record: a quiet run prints nothing between
    // the steps, so it has nothing to flush unless records went to the trace file.
    void stream() {
        const std::size_t end = sim_->mark();
        const bool fresh = streamed_ < end;
        if (fresh) {
            const Trace &trace = sim_->trace();
            const std::size_t start = sim_->trace_start();
            lines_.clear();
            for (; streamed_ < end; ++streamed_) {
                const Record &r = trace[streamed_ - start];
                if (!settings_.quiet) transcript_->add(r, lines_);
                if (trace_file_.is_open() || settings_.trace_lines) {
                    const std::string line = to_json_line(r, sim_->options().rate);
                    if (trace_file_.is_open()) trace_file_.write(line + '\n');
                    if (settings_.trace_lines) settings_.trace_lines(line);
                }
                if (voices_) voices_->add(r, streamed_);
            }
        }
        if (!settings_.live) {
            const std::size_t context = static_cast<std::size_t>(std::max(0, settings_.context_lines));
            sim_->forget_trace_before(std::min(expect_mark_, end > context ? end - context : 0));
        }
        if (settings_.timeline) sample();
        if (!settings_.quiet) {
            // A run of clicks is folded within one step.
            if (!fresh) lines_.clear();
            transcript_->flush(lines_);
            for (const std::string &line : lines_) out_ << line << '\n';
            out_.flush();
            if (!out_ && out_failure_.empty()) out_failure_ = std::strerror(errno);
        }
        end_here_if_asked();
    }

    // The run ends at this update boundary when a signal came or an output failed: once, and not
    // inside a live session, which ends itself.
    void end_here_if_asked() {
        if (stop_ != Stop::None || live_ || !stepping_) return;
        if (const int signal = signal_received(); signal != 0) {
            stop_ = Stop::Interrupted;
            signal_ = signal;
        } else if (trace_file_.failed() || !out_failure_.empty()) {
            stop_ = Stop::OutputFailed;
            output_failed_ = true;
        } else {
            return;
        }
        throw Stopped{};
    }

    // The picture's readings at the update just run: altitude, and the airspeed in the air or the
    // ground speed (pushback, taxi) on the ground.
    void sample() {
        constexpr double kKnotsPerMetrePerSecond = 1.944;
        // Exactly zero in this token means in the air; anything else is taken as on the ground.
        const bool airborne = sim_->token(60) == 0.0;
        // On the ground the speed is converted, so 10 metres per second is stored as 19.44 knots.
        // A panel without a checklist variable stores 0.
        timeline_.add(TimelineSample{sim_->updates(), sim_->token(74),
                                     airborne ? sim_->token(61) : sim_->token(832) * kKnotsPerMetrePerSecond,
                                     sim_->var("checklist").value_or(0)});
    }

    // Throws instead of returning a result, so the require functions can be called as plain
    // statements and the step ends there.
    [[noreturn]] static void bad(const Step &step, const std::string &message) {
        throw BadStep{step.where, fmt::format("step {} ({}): {}", step.number, describe(step.action), message)};
    }

    // For the set-up variables, which have a place in a file but no step to name.
    void require_var(const std::string &name, const Where &where) const {
        if (!sim_->var(name)) throw BadStep{where, fmt::format("no shared variable is named '{}'", name)};
    }
    void require_var(const Step &step, const std::string &name) const {
        if (!sim_->var(name)) bad(step, fmt::format("no shared variable is named '{}'", name));
    }
    void require_gauge(const Step &step, const std::string &gauge) const {
        const auto loaded = sim_->loaded();
        // The gauge must match a loaded name exactly. The message lists the loaded ones so that a
        // misspelling can be seen.
        if (std::find(loaded.begin(), loaded.end(), gauge) == loaded.end()) {
            bad(step, fmt::format("no gauge '{}' is loaded (loaded: {})", gauge, names_text(loaded)));
        }
    }

    // Prints a failed expectation with the trace that led to it. Long lists go one item a line,
    // numbered, so that the item where they part can be found.
    int fail(const Step &step, const std::string &what, const std::string &expected, const std::string &seen,
             const std::string &detail, const Mismatch *lists = nullptr) {
        std::ostringstream text;  // kept for a live session to show, then printed
        text << fmt::format("FAIL step {} ({}): {}\n", step.number, step.where.str(), what);
        if (!step.note.empty()) text << fmt::format("  note:     {}\n", step.note);
        constexpr std::size_t kLongLine = 100;
        if (lists && lists->is_list && (expected.size() > kLongLine || seen.size() > kLongLine)) {
            auto print = [&](const char *label, const std::vector<std::string> &items) {
                text << fmt::format("  {} ({} items):\n", label, items.size());
                for (std::size_t i = 0; i < items.size(); ++i) text << fmt::format("    {:>3}  {}\n", i + 1, items[i]);
            };
            print("expected", lists->expected_items);
            print("seen", lists->seen_items);
        } else {
            text << fmt::format("  expected: {}\n  seen:     {}\n", expected, seen);
        }
        if (!detail.empty()) text << fmt::format("  ({})\n", detail);
        const Trace &trace = sim_->trace();
        const std::size_t n = static_cast<std::size_t>(std::max(0, settings_.context_lines));
        const std::size_t from = trace.size() > n ? trace.size() - n : 0;  // the stream keeps at least these
        text << fmt::format("  last trace lines (update {}):\n", sim_->updates());
        if (from == trace.size()) text << "    (none)\n";
        for (std::size_t i = from; i < trace.size(); ++i) {
            text << "    " << to_transcript_line(trace[i], sim_->options().rate) << '\n';
        }
        if (settings_.failure) *settings_.failure = text.str();
        err_ << text.str();
        return kFailed;
    }

    int perform(const Step &, const Tick &t) {
        // One update at a time, so that the records are streamed, the trace is trimmed and the
        // timeline is sampled after each of them.
        for (int i = 0; i < t.count; ++i) {
            sim_->tick(1);
            stream();
        }
        return kPassed;
    }

    int perform(const Step &step, const Click &c) {
        require_gauge(step, c.gauge);
        if (!c.area.empty()) {
            const auto areas = sim_->area_names(c.gauge);
            // An unknown area is a mistake in the scenario and is reported before any click is
            // made.
            if (std::find(areas.begin(), areas.end(), c.area) == areas.end()) {
                bad(step,
                    fmt::format("gauge '{}' has no mouse area '{}' (areas: {})", c.gauge, c.area, names_text(areas)));
            }
        }
        if (c.area.empty()) {
            // Only a gauge whose face size is known is checked. A face 100 wide takes x from 0 to
            // 99.
            if (const auto face = sim_->face_size(c.gauge);
                face && (c.x < 0 || c.y < 0 || c.x >= face->first || c.y >= face->second)) {
                bad(step, fmt::format("({},{}) is outside the face of '{}' ({} x {})", c.x, c.y, c.gauge, face->first,
                                      face->second));
            }
        }
        for (int i = 0; i < c.times; ++i) {
            const bool taken =
                c.area.empty() ? sim_->click(c.gauge, c.x, c.y, c.flags) : sim_->click(c.gauge, c.area, c.flags);
            // A click that hits nothing is only remarked on and the step still passes; an expect
            // has to catch it if it matters.
            if (!taken && !settings_.quiet) out_ << "# no mouse area took that click\n";
        }
        return kPassed;
    }

    int perform(const Step &step, const SetVars &s) {
        // All the names are checked before the first value is written, so a wrong second name does
        // not leave the first variable changed.
        for (const auto &v : s.values) require_var(step, v.name);
        for (const auto &v : s.values) sim_->set_var(v.name, v.value);
        return kPassed;
    }

    int perform(const Step &, const SetTokens &s) {
        for (const auto &[id, value] : s.values) sim_->set_token(id, value);
        return kPassed;
    }

    int perform(const Step &, const SetSim &s) {
        for (const auto &[name, value] : s.values) {
            // A value is either a number or a text, and the host has a setter for each.
            if (const double *d = std::get_if<double>(&value)) {
                sim_->set_sim(name, *d);
            } else {
                sim_->set_sim(name, std::get<std::string>(value));
            }
        }
        return kPassed;
    }

    int perform(const Step &, const Window &w) {
        if (w.open) {
            sim_->open_window(w.ident);
        } else {
            sim_->close_window(w.ident);
        }
        return kPassed;
    }

    int perform(const Step &, const AircraftInput &a) {
        for (int i = 0; i < a.times; ++i) {
            switch (a.kind) {
            case AircraftInput::Kind::Event: sim_->aircraft_key_event(a.event, a.value); break;
            case AircraftInput::Kind::Keys: sim_->aircraft_keystroke(a.text); break;
            case AircraftInput::Kind::Switch: sim_->aircraft_switch(a.text); break;
            }
        }
        return kPassed;
    }

    int perform(const Step &step, const Reload &r) {
        // Checked here so that a wrong name is reported with the list of loaded gauges and not
        // left to the host.
        require_gauge(step, r.gauge);
        sim_->reload(r.gauge);
        return kPassed;
    }

    int perform(const Step &step, const Wait &w) {
        if (w.until == Wait::Until::VarEquals) require_var(step, w.name);
        // Each record is looked at once, as it comes, while the stream still keeps it.
        std::size_t from = sim_->mark();
        bool seen = false;
        auto holds = [&] {
            if (w.until == Wait::Until::VarEquals) return sim_->var(w.name) == w.equals;
            if (w.until == Wait::Until::TokenAbove) return sim_->token(w.token) > w.value;
            if (w.until == Wait::Until::TokenBelow) return sim_->token(w.token) < w.value;
            if (w.until == Wait::Until::TokenEquals) return sim_->token(w.token) == w.value;
            const Trace &trace = sim_->trace();
            for (; !seen && from < sim_->mark(); ++from) {
                const Record &r = trace[from - sim_->trace_start()];
                if (w.until == Wait::Until::SoundPlayed && r.kind == Kind::SoundPlay && r.text == w.name) seen = true;
                if (w.until == Wait::Until::GroupPlayed && r.kind == Kind::GroupPlay && r.group == w.name) seen = true;
            }
            return seen;
        };
        const int64_t max = w.within_s ? updates_within(*w.within_s) : w.max;
        for (int64_t i = 0; i < max && !holds(); ++i) {
            sim_->tick(1);
            stream();
        }
        if (holds()) return kPassed;
        const std::string within = w.within_s ? fmt::format("{} s", *w.within_s) : fmt::format("{} updates", w.max);
        switch (w.until) {
        case Wait::Until::VarEquals:
            return fail(step, fmt::format("wait: {} did not become {} within {}", w.name, w.equals, within),
                        fmt::format("{}", w.equals), fmt::format("{}", sim_->var(w.name).value_or(0)), "");
        case Wait::Until::SoundPlayed:
            return fail(step, fmt::format("wait: the sound did not play within {}", within), quote(w.name),
                        "(not played)", "");
        case Wait::Until::GroupPlayed:
            return fail(step, fmt::format("wait: the group did not play within {}", within), quote(w.name),
                        "(not played)", "");
        case Wait::Until::TokenAbove:
        case Wait::Until::TokenBelow:
        case Wait::Until::TokenEquals: {
            const char *op = w.until == Wait::Until::TokenAbove   ? "above"
                             : w.until == Wait::Until::TokenBelow ? "below"
                                                                  : "at";
            return fail(step, fmt::format("wait: token {} was not {} {} within {}", w.token, op, w.value, within),
                        fmt::format("{} {}", op, w.value), fmt::format("{}", sim_->token(w.token)), "");
        }
        }
        return kFailed;
    }

    // Whole updates for a time limit in simulated seconds, rounded up so that the time is all there.
    int64_t updates_within(double seconds) const {
        const double rate = sim_->options().rate;
        return std::max<int64_t>(1, static_cast<int64_t>(std::ceil(seconds * rate - 1e-9)));
    }

    // A pause is the nearest whole number of updates, at least one.
    int perform(const Step &, const Pause &p) {
        const auto n = std::max<int64_t>(1, std::llround(p.seconds * sim_->options().rate));
        for (int64_t i = 0; i < n; ++i) {
            sim_->tick(1);
            stream();
        }
        return kPassed;
    }

    // The aircraft as the crew reads it: the aircraft substitute's flight, or without one the
    // readings the gauges see next, the altitude taken as the height.
    AircraftState aircraft_now() const {
        if (const aircraft::Aircraft *a = sim_->aircraft()) {
            const aircraft::Flight f = a->flight();
            return {f.altitude_ft, f.height_ft, f.ias_kt, f.gs_kt, f.vs_fpm, f.heading_deg, f.on_ground};
        }
        constexpr double kKnotsPerMetrePerSecond = 1.944;
        AircraftState a;
        a.altitude_ft = sim_->token(74);
        a.height_ft = a.altitude_ft;
        a.ias_kt = sim_->token(61);
        a.gs_kt = sim_->token(832) * kKnotsPerMetrePerSecond;
        a.vs_fpm = sim_->token(614) * 60.0;
        a.heading_deg = sim_->token(81);
        a.on_ground = sim_->token(60) != 0.0;
        return a;
    }

    int perform(const Step &step, const Until &u) {
        for (const auto &v : u.vars) require_var(step, v.name);
        if (u.phase) require_var(step, "checklist");
        const int64_t limit = updates_within(u.within_s);
        // An answer is a voice that starts once the wait has begun, or one already playing.
        bool answered = u.voices == Until::Voices::Answer && !voices_->quiet_at(sim_->updates());
        const std::size_t voices_before = voices_->voices().size();
        // Each condition as it stands, with what was wanted and what is seen, for a failure.
        struct Held {
            bool holds;
            std::string wanted, seen;
        };
        auto conditions = [&] {
            std::vector<Held> out;
            if (u.phase) {
                const int32_t now = sim_->var("checklist").value_or(-1);
                out.push_back({now == *u.phase, fmt::format("phase {} ({})", quote(phase_text(*u.phase)), *u.phase),
                               fmt::format("phase {} ({})", quote(phase_text(now)), now)});
            }
            for (const auto &v : u.vars) {
                const int32_t now = sim_->var(v.name).value_or(0);
                out.push_back(
                    {now == v.value, fmt::format("{} = {}", v.name, v.value), fmt::format("{} = {}", v.name, now)});
            }
            const AircraftState a = aircraft_now();
            for (const AircraftBound &b : u.aircraft) {
                const Quantity &q = kQuantities[b.quantity];
                const double now = a.*q.value;
                out.push_back({b.above ? now > b.value : now < b.value,
                               fmt::format("{} {} {}", q.name, b.above ? "above" : "below", b.value),
                               fmt::format("{} {:.1f}", q.name, now)});
            }
            if (u.on_ground) {
                auto where = [](bool ground) { return ground ? "on the ground" : "in the air"; };
                out.push_back({a.on_ground == *u.on_ground, where(*u.on_ground), where(a.on_ground)});
            }
            const bool quiet = voices_ && voices_->quiet_at(sim_->updates());
            if (u.voices == Until::Voices::Answer) {
                const auto &voices = voices_->voices();
                answered =
                    answered || std::any_of(voices.begin() + static_cast<std::ptrdiff_t>(voices_before), voices.end(),
                                            [](const VoiceLog::Voice &v) {
                                                return !v.segments.empty() && in_crew_folder(v.segments.front().path);
                                            });
                out.push_back({answered && quiet, "an answer, then quiet",
                               answered ? "a voice still playing" : "no voice started"});
            } else if (u.voices == Until::Voices::Quiet) {
                out.push_back({quiet, "quiet", "a voice still playing"});
            }
            return out;
        };
        auto all_hold = [&] {
            const std::vector<Held> now = conditions();
            return std::all_of(now.begin(), now.end(), [](const Held &h) { return h.holds; });
        };
        for (int64_t i = 0; i < limit && !all_hold(); ++i) {
            sim_->tick(1);
            stream();
        }
        std::vector<std::string> wanted, seen;
        for (const Held &h : conditions()) {
            if (h.holds) continue;
            wanted.push_back(h.wanted);
            seen.push_back(h.seen);
        }
        if (wanted.empty()) return kPassed;
        auto join = [](const std::vector<std::string> &parts) {
            std::string out;
            for (const auto &p : parts) out += (out.empty() ? "" : ", ") + p;
            return out;
        };
        return fail(
            step,
            fmt::format("{}: not met within {} s ({} updates)", u.only_voices() ? "wait" : "until", u.within_s, limit),
            join(wanted), join(seen), "");
    }

    int perform(const Step &step, const Expect &e) {
        std::vector<std::string> overlaps;
        if (voices_) {
            for (const Overlap &o : voices_->overlaps())
                if (o.record >= expect_mark_) overlaps.push_back(o.describe());
        }
        const SimWorld world(*sim_, std::move(overlaps));
        if (const std::optional<UnknownName> unknown = unknown_name(e, world))
            throw BadStep{unknown->where, fmt::format("step {} (expect): {}", step.number, unknown->message)};
        const Trace &trace = sim_->trace();
        const std::span<const Record> since(trace.data() + (expect_mark_ - sim_->trace_start()),
                                            sim_->mark() - expect_mark_);
        const std::optional<Mismatch> m = check(e, since, world);
        expect_mark_ = sim_->mark();
        if (m) return fail(step, "expect " + m->kind, m->expected, m->seen, m->detail, &*m);
        return kPassed;
    }

    const Scenario &sc_;
    const RunSettings &settings_;
    std::ostream &out_;
    std::ostream &err_;
    files::OutputFile trace_file_, played_file_, timeline_file_, audio_file_;
    Stop stop_ = Stop::None;
    int signal_ = 0;
    bool live_ = false;
    bool stepping_ = false;       // the steps are running: a stop may end them here
    std::string out_failure_;     // why the transcript could not be written
    bool output_failed_ = false;  // an output could not be written: the exit code is 2
    // Empty until run() has worked out the options, because the host loads the panel as it is
    // constructed.
    std::optional<Sim> sim_;
    std::optional<VoiceLog> voices_;
    Timeline timeline_;
    // The run-wide position of the next record to stream. It only grows, so each record is written
    // once.
    std::size_t streamed_ = 0;
    std::optional<Transcript> transcript_;
    // A member so that stream(), which runs after every update, can use the same storage again.
    std::vector<std::string> lines_;
    std::size_t expect_mark_ = 0;  // the trace position of the previous expect
};

}  // namespace

// A new Runner for each call, so no trace position or voice carries over from one scenario to the
// next.
int run(const Scenario &scenario, const RunSettings &settings, std::ostream &out, std::ostream &err) {
    return Runner(scenario, settings, out, err).run();
}

}  // namespace crew::scenario
