/*
 * Runs a simulated cockpit panel and lets a web page watch and steer it over HTTP. The thread that
 * calls `run()` owns the simulator, clock, recording and timeline; HTTP threads reach them by
 * queueing a closure through `call()` and waiting for its reply. Between commands the engine turns
 * wall time into updates and publishes a JSON frame, which pages poll under a lock of its own.
 * Requests pass `refusal()` before routing. `listen()` must come first, since it binds the port
 * and sets the address policy, then `run()` blocks until a stop is asked for.
 */
#include "serve.hpp"

#include <fmt/format.h>
#include <httplib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <future>
#include <iostream>
#include <limits>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <thread>

#include "crew/aircraft.hpp"
#include "crew/files.hpp"
#include "crew/trace.hpp"
#include "phases.hpp"
#include "voice_table.hpp"
#include "web_files.hpp"

namespace crew::scenario {

namespace {

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// Shared by the servers of this process and never cleared here, so one created after the request
// stops at once too.
std::atomic<bool> g_stop_all{false};

// The aircraft at a glance, as a pilot reads it off the panel: what the aircraft substitute holds now.
json aircraft_json(const aircraft::Aircraft &a) {
    namespace token = aircraft::token;
    // clang-format off
    static constexpr const char *kFlaps[] = {"UP", "SLATS", "15", "28", "35", "50"};
    // The position in the list is the state number, so the order must not change: state 0 reads
    // "T/O" and state 1 "OFF".
    static constexpr const char *kAutobrake[] = {"T/O", "OFF", "MIN", "MED", "MAX"};
    // clang-format on
    auto label = [](const auto &names, int32_t i) -> std::string {
        // A state outside the list is shown as its number, so a negative or too large value never
        // indexes past the array.
        return i >= 0 && static_cast<std::size_t>(i) < std::size(names) ? names[i] : fmt::format("{}", i);
    };
    auto on = [&](const char *state) { return a.state(state) == 1; };
    const aircraft::Flight f = a.flight();
    json engines = json::array();
    // Each reading is taken as a start progress: 0 or less is "OFF", 1.0 or more is "RUN", and
    // 0.42 between them shows as "START 42%".
    for (const int progress : {642, 661, 680}) {
        const double p = a.reading(progress);
        engines.push_back(p >= 1.0 ? "RUN" : p > 0.0 ? fmt::format("START {:.0f}%", 100 * p) : std::string("OFF"));
    }
    const double gear = a.reading(token::gear);
    return {{"altitude_ft", std::round(f.altitude_ft)},
            {"height_ft", std::round(f.height_ft)},
            {"ias_kt", std::round(f.ias_kt)},
            {"gs_kt", std::round(f.gs_kt)},
            {"vs_fpm", std::round(f.vs_fpm)},
            {"heading_deg", std::round(f.heading_deg)},
            {"on_ground", f.on_ground},
            {"gear", gear >= 1.0   ? "DOWN"
                     : gear <= 0.0 ? "UP"
                                   : "IN TRANSIT"},
            {"flaps", label(kFlaps, a.state("FLAP HANDLE"))},
            {"spoilers", on("SPOILERS ARMED") ? "ARMED" : "DISARMED"},
            {"landing_lights", on("LANDING LIGHTS")},
            {"strobe_lights", on("STROBE LIGHTS")},
            {"autobrake", label(kAutobrake, a.state("AUTOBRAKE"))},
            {"parking_brake", on("PARKING BRAKE")},
            {"engines", std::move(engines)},
            {"profile", std::string(a.stage())}};
}

// The phase as the crew bar names it on entering it.
std::string phase_label(int32_t phase) {
    // A phase missing from the table still gets a name, such as "phase 42", so the page has
    // something to show.
    const PhaseName *p = find_phase(phase);
    return p ? std::string(p->bar) : fmt::format("phase {}", phase);
}

// Four 32-bit draws, each padded to eight digits, give a text of exactly 32 hex digits.
std::string random_hex() {
    std::random_device device;
    return fmt::format("{:08x}{:08x}{:08x}{:08x}", device(), device(), device(), device());
}

// What a command hands back across threads: an HTTP status and a JSON body. The defaults stand for
// success with an empty object.
struct Reply {
    int status = 200;
    json body = json::object();
};

Reply error(int status, std::string message) { return Reply{status, json{{"error", std::move(message)}}}; }

// The endings are compared with case, and an unknown one is served as plain bytes.
std::string_view content_type(std::string_view name) {
    if (name.ends_with(".html")) return "text/html; charset=utf-8";
    if (name.ends_with(".js")) return "text/javascript; charset=utf-8";
    if (name.ends_with(".css")) return "text/css; charset=utf-8";
    if (name.ends_with(".svg")) return "image/svg+xml";
    return "application/octet-stream";
}

// A file the page asks for under a folder (a recording under the sound folder, a picture under the
// artwork): only plain relative names with one of the extensions, and only what lies inside the
// folder once every link is followed.
std::optional<std::filesystem::path> file_inside(const std::filesystem::path &root, const std::string &rel,
                                                 std::initializer_list<std::string_view> extensions) {
    // An absolute path must go first: joining it to the folder with `/` further down would replace
    // the folder altogether.
    if (root.empty() || rel.empty() || rel.size() > 512 || rel.front() == '/') return std::nullopt;
    // The explicit length of 3 makes the NUL part of the set; without it the search would stop at
    // the backslash and the colon. The backslash and colon rule out Windows separators, drive
    // letters and stream names.
    if (rel.find_first_of("\\:\0", 0, 3) != std::string::npos) return std::nullopt;
    std::string lower = rel;
    // Only the copy used for the ending is lowered, so "A.WAV" passes for ".wav" while the file is
    // still opened under the name as asked.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (std::none_of(extensions.begin(), extensions.end(), [&](std::string_view e) { return lower.ends_with(e); }))
        return std::nullopt;
    std::filesystem::path p(rel);
    // A trailing slash yields an empty last part, so "a/" is refused here along with any step up
    // or in place.
    for (const auto &part : p)
        if (part == ".." || part == "." || part.empty()) return std::nullopt;
    std::error_code ec;
    // Both sides are resolved to absolute paths without links, so they can be compared part by
    // part. A missing folder or file sets `ec` and ends as no file rather than as an exception.
    const auto base = std::filesystem::canonical(root, ec);
    if (ec) return std::nullopt;
    const auto file = std::filesystem::canonical(base / p, ec);
    if (ec) return std::nullopt;
    // Comparing whole parts matters: with the folder /a/snd, the file /a/snd2/x differs at the
    // second part and is refused, though a plain text prefix would match. The file must also have
    // at least one part beyond the folder.
    auto [b, f] = std::mismatch(base.begin(), base.end(), file.begin(), file.end());
    if (b != base.end() || f == file.end()) return std::nullopt;
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    return file;
}

// The flags are compared whole, not bit by bit, so a combination of buttons gives the empty name.
const char *button_name(uint32_t flags) {
    if (flags == Sim::kLeft) return "left";
    if (flags == Sim::kRight) return "right";
    if (flags == Sim::kRelease) return "release";
    return "";
}

}  // namespace

// Sets the flag without waking anyone. An idle engine notices when its wait runs out, after at
// most 50 ms.
void request_stop_all() { g_stop_all = true; }

// State shared by the engine thread and the HTTP threads. Members are built in the order they
// stand, and `artwork_dir` and `http` read `sim` and `settings`, so those must stay above them.
// The route handlers keep `this`, so the object must not move; `LiveServer` holds it by pointer.
struct LiveServer::Impl {
    Impl(Sim &s, std::function<void()> p, ServeSettings st) : sim(s), pump(std::move(p)), settings(std::move(st)) {
        routes();
    }

    // Not owned: the caller's simulator must outlive the server.
    Sim &sim;
    // The caller's hook, run on the engine thread after each update and after a click, a variable
    // edit or a window command.
    std::function<void()> pump;
    ServeSettings settings;
    // Settled once at construction; an empty option falls back to the default gauges folder.
    const std::filesystem::path artwork_dir =
        (sim.options().gauges_dir.empty() ? default_gauges_dir() : sim.options().gauges_dir) / "artwork";
    GuardedServer http{settings.limits};
    std::thread http_thread;
    // 0 until `listen()` has tried to bind, and not positive after a failed bind.
    int bound_port = 0;

    // Commands for the engine, carried out between two updates.
    std::mutex mutex;
    // Goes with `mutex` and tells the engine that a command has come or that the session is
    // ending.
    std::condition_variable wake;
    // One piece of work for the engine thread. The HTTP thread keeps the future of `reply`, so the
    // engine must set it exactly once.
    struct Command {
        std::function<Reply()> fn;
        bool changes;  // it may change the panel: the frame is published before the reply
        std::promise<Reply> reply;
    };
    // Guarded by `mutex`. Commands are carried out in the order they were queued.
    std::deque<Command> commands;
    std::atomic<bool> stopping{false};

    // The clock (engine thread only).
    bool running = false;
    // Simulated seconds per real second; a pause leaves it as it is.
    double speed = 1.0;
    // Holds the fraction between passes. At 20 updates a second and speed 1, a pass of 10 ms owes
    // 0.2, so an update falls due about every fifth pass and nothing is lost to rounding down.
    double due = 0.0;  // updates owed to the clock

    // The session written down as a scenario, when asked for.
    std::optional<Recording> recording;
    // Put in place whole, so that the file always holds a whole scenario; a save that fails is
    // told, once until one succeeds again.
    bool record_failed = false;
    // Rewrites the whole text each time. Click, variable, reading and window commands call it, as
    // do the scenario route and the engine's end; clock updates alone do not, so the file may lag
    // behind the clock until one of those. Without a file name the recording stays in memory and
    // can still be fetched.
    void save_recording() {
        if (!recording || settings.record_file.empty()) return;
        files::OutputFile out;
        // The steps stop at the first failure, so a text that was not fully written is never
        // committed.
        const bool saved = out.open(settings.record_file) && out.write(recording->text(sim)) && out.commit();
        if (!saved && !record_failed)
            std::cerr << fmt::format("error: cannot write the session's scenario {}: {}\n",
                                     settings.record_file.string(), out.error());
        record_failed = !saved;
    }

    // The flight so far, one sample per aircraft.state record: time, altitude, speed (indicated in
    // the air, ground speed on the ground) and the crew's phase then. Engine thread only.
    std::vector<std::array<double, 4>> timeline;
    std::size_t timeline_read = 0;  // trace records looked at
    // The value last seen in a change of `checklist`, carried over to the samples that follow it.
    int32_t timeline_phase = 0;
    // Takes up where the last call stopped, so each record is looked at once however long the
    // session grows. That relies on the trace only growing at its end.
    void grow_timeline() {
        const Trace &trace = sim.trace();
        // Keeps the division below valid when the options hold a rate of 0 or less.
        const int rate = std::max(sim.options().rate, 1);
        for (; timeline_read < trace.size(); ++timeline_read) {
            const Record &r = trace[timeline_read];
            // Records are read in trace order, so a phase change applies to the samples after it
            // and leaves the earlier ones alone.
            if (r.kind == Kind::VarChange && r.text == "checklist") timeline_phase = static_cast<int32_t>(r.value);
            if (r.kind != Kind::AircraftState) continue;
            const AircraftState &a = r.flight;
            // The time is in seconds: update 90 at a rate of 20 becomes 4.5.
            timeline.push_back({static_cast<double>(r.update) / rate, a.altitude_ft, a.on_ground ? a.gs_kt : a.ias_kt,
                                static_cast<double>(timeline_phase)});
        }
    }

    // The latest frame, which the page asks for.
    std::mutex frame_mutex;
    // Goes up by one with each publish, whether or not the content differs; the first frame is
    // number 1.
    uint64_t seq = 0;
    // Kept as finished text, so that any number of polls cost one serialisation per publish.
    std::string frame;

    // Tells one server's pages from the next one's, and goes with every command: a page elsewhere
    // cannot read it, so it cannot send a command that carries it.
    const std::vector<aircraft::SwitchPlace> switches = aircraft::switch_places();
    // Sent in each frame. A page that sees it change knows it is talking to a new server.
    const std::string session = random_hex();
    const std::string token = random_hex();
    // `refusal()` uses it without a check, so it must be set before the HTTP thread starts.
    std::optional<AddressPolicy> policy;  // once the port is known

    bool stopped() const { return stopping || g_stop_all; }

    // From an HTTP thread: the engine carries `fn` out and this waits for its reply. After a
    // command that changes the panel is answered, the frame the page asks for shows its effect.
    Reply call(std::function<Reply()> fn, bool changes = true) {
        std::future<Reply> result;
        {
            std::lock_guard lock(mutex);
            // Checked under the same lock as the push. The engine empties the queue under that
            // lock after it has seen the stop, so a command is either refused here or still
            // answered there.
            if (stopped()) return error(503, "the session is ending");
            commands.push_back(Command{std::move(fn), changes, {}});
            result = commands.back().reply.get_future();
        }
        wake.notify_one();
        // Running out of time does not withdraw the command: it stays queued and may still take
        // effect after the page was told 503.
        if (result.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
            return error(503, "the engine did not answer");
        return result.get();
    }

    // ---- What the page sees ------------------------------------------------------------------

    json layout_json() const {
        const PanelLayout l = sim.layout();
        json out;
        out["rate"] = sim.options().rate;
        out["sounds"] = !settings.sound_root.empty();
        out["sound_ticks"] = sim.options().sound_ticks;
        out["recording"] = recording.has_value();
        out["token"] = token;
        std::error_code ec;
        // Looked up at each request, so artwork built while the server runs is found. With the
        // error code a missing folder means false, not an exception.
        out["artwork"] = std::filesystem::is_regular_file(artwork_dir / "manifest.json", ec);
        out["switches"] = json::array();
        if (sim.aircraft())
            for (const aircraft::SwitchPlace &s : switches)
                out["switches"].push_back({{"window", s.window},
                                           {"name", s.name},
                                           {"x", s.x},
                                           {"y", s.y},
                                           {"w", s.w},
                                           {"h", s.h},
                                           {"positions", s.positions},
                                           {"kind", s.kind}});
        for (const WindowLayout &w : l.windows)
            out["windows"].push_back(
                {{"ident", w.ident}, {"main", w.main}, {"title", w.title}, {"width", w.width}, {"height", w.height}});
        for (const GaugeLayout &g : l.gauges) {
            // width and height: the gauge's own box from the artwork (docs/artwork.md), 0 unknown.
            json gj{{"name", g.name}, {"main", g.main_window}, {"x", g.x},
                    {"y", g.y},       {"width", g.width},      {"height", g.height}};
            // null tells the page that the gauge names no window.
            gj["window"] = g.window ? json(*g.window) : json(nullptr);
            gj["areas"] = json::array();
            for (const AreaLayout &a : g.areas)
                gj["areas"].push_back(
                    {{"name", a.name}, {"x", a.x}, {"y", a.y}, {"w", a.w}, {"h", a.h}, {"flags", a.flags}});
            gj["elements"] = json::array();
            for (const ElementLayout &e : g.elements)
                gj["elements"].push_back({{"index", e.index},
                                          {"type", e.type},
                                          {"x", e.x},
                                          {"y", e.y},
                                          {"w", e.w},
                                          {"h", e.h},
                                          {"colour", e.colour},
                                          {"font_height", e.font_height},
                                          {"images", e.image_count},
                                          {"resource", e.resource}});
            out["gauges"].push_back(std::move(gj));
        }
        for (const AddonLayout &a : l.addons)
            out["addons"].push_back({{"title", a.title},
                                     {"ident", a.ident},
                                     {"width", a.width},
                                     {"height", a.height},
                                     {"docked", a.docked}});
        return out;
    }

    // The state now, and how many trace records there are.
    json frame_json() const {
        const int rate = std::max(sim.options().rate, 1);
        json f;
        f["update"] = sim.updates();
        f["time"] = static_cast<double>(sim.updates()) / rate;
        f["clock"] = {{"running", running}, {"speed", speed}};
        const PanelLayout l = sim.layout();
        json windows = json::object();
        // The main windows are left out, as the window command does not open or close them either.
        for (const WindowLayout &w : l.windows)
            if (!w.main) windows[std::to_string(w.ident)] = sim.window_open(w.ident);
        f["windows"] = std::move(windows);
        json addons = json::object();
        // An add-on with ident 0 has no window to ask about and counts as open.
        for (const AddonLayout &a : l.addons) addons[a.title] = a.ident == 0 ? true : sim.window_open(a.ident);
        f["addons"] = std::move(addons);
        json gauges = json::object();
        for (const GaugeLayout &g : l.gauges) {
            json els = json::array();
            for (const ElementLayout &e : g.elements) {
                const ElementView v = sim.element(g.name, e.index);
                // The page reads these by position: index, hidden, bright, image, text. A list
                // without keys keeps a frame small, but the order is fixed.
                els.push_back(json::array({e.index, v.hidden, v.bright, v.image, v.text}));
            }
            gauges[g.name] = std::move(els);
        }
        f["gauges"] = std::move(gauges);
        json vars = json::object();
        for (const auto &[name, value] : sim.vars()) vars[name] = value;
        f["vars"] = std::move(vars);
        json tokens = json::object();
        // JSON has no form for infinity or NaN and the library would write null, so such a value
        // goes out as text, "inf" or "nan".
        for (const auto &[id, value] : sim.tokens())
            tokens[std::to_string(id)] = std::isfinite(value) ? json(value) : json(fmt::format("{}", value));
        f["tokens"] = std::move(tokens);

        if (const aircraft::Aircraft *a = sim.aircraft()) {
            f["aircraft"] = aircraft_json(*a);
            json positions = json::object();
            for (const aircraft::SwitchPlace &s : switches)
                positions[fmt::format("{}/{}", s.window, s.name)] = a->position(s.window, s.name);
            f["switches"] = std::move(positions);
        }
        // Without the variable the phase counts as 0.
        f["phase"] = phase_label(sim.var("checklist").value_or(0));
        // Only the counts of samples and records go into the frame; the page fetches the new ones
        // itself when a count has grown.
        f["timeline"] = timeline.size();
        f["records"] = sim.trace().size();
        f["session"] = session;
        f["start"] = {
            {"steps", settings.start.steps}, {"failed", settings.start.failed}, {"failure", settings.start.failure}};
        return f;
    }

    // One trace record as the page shows it: its transcript line, and what the page acts on (a
    // voice to play, a posted click to flash, a keystroke to list).
    json record_json(std::size_t index, const Record &r, int rate) const {
        json j{{"i", index},
               {"update", r.update},
               {"module", r.module},
               {"kind", kind_name(r.kind)},
               {"line", to_transcript_line(r, rate)}};
        switch (r.kind) {
        // The braces make a list of one, so a single sound and a group have the same shape for the
        // voice lookup below.
        case Kind::SoundPlay: j["files"] = {r.text}; break;
        case Kind::GroupPlay: j["files"] = r.files; break;
        case Kind::Mouse:
            j["title"] = r.text;
            j["message"] = r.id;
            j["x"] = r.x;
            j["y"] = r.y;
            break;
        case Kind::Keystroke: j["text"] = r.text; break;
        default: break;
        }
        // Who says what, from the table the voices are made from; a file it lacks is named as
        // played, by the gauge that played it.
        if (j.contains("files")) {
            json voice = json::array();
            for (const std::string file : j["files"]) {
                // Without a backslash `rfind` gives npos, and adding 1 wraps to 0, so the whole
                // name is kept; "snd\gear.wav" is cut to "gear.wav".
                if (const Line *l = voice_line(file))
                    voice.push_back({{"speaker", l->speaker}, {"words", l->words}, {"place", l->place}});
                else
                    voice.push_back(
                        {{"speaker", r.module}, {"words", file.substr(file.rfind('\\') + 1)}, {"place", ""}});
            }
            j["voice"] = std::move(voice);
        }
        return j;
    }

    // What the crew says (every voice) and what the captain does to the panel (every click).
    static bool crew_record(const Record &r) {
        return r.kind == Kind::SoundPlay || (r.kind == Kind::GroupPlay && !r.files.empty()) || r.kind == Kind::Click;
    }

    // A page of the trace: up to `count` records that pass the filter, forward from `from` or back
    // from `before`, with the cursor to ask from next. A search looks at a bounded stretch per
    // request, so a long session's search answers in pieces rather than stalling the clock.
    Reply records(std::optional<std::size_t> from, std::optional<std::size_t> before, std::size_t count, bool crew,
                  std::string query) const {
        const Trace &trace = sim.trace();
        const int rate = std::max(sim.options().rate, 1);
        std::transform(query.begin(), query.end(), query.begin(), [](unsigned char c) { return std::tolower(c); });
        // Takes the finished JSON because a search covers the transcript line and also the
        // speakers and words of the voices. Both sides are lowered byte by byte, so case is
        // ignored for plain ASCII letters.
        auto passes = [&](const Record &r, json &j) {
            if (r.kind == Kind::AircraftState) return false;  // the timeline draws them; the transcript leaves them out
            if (crew && !crew_record(r)) return false;
            if (query.empty()) return true;
            std::string line = j["line"].get<std::string>();
            if (j.contains("voice"))
                for (const json &v : j["voice"])
                    line += fmt::format(" {} {}", v["speaker"].get<std::string>(), v["words"].get<std::string>());
            std::transform(line.begin(), line.end(), line.begin(), [](unsigned char c) { return std::tolower(c); });
            return line.find(query) != std::string::npos;
        };
        // Counts records looked at, not records found. A search without a match over 120000
        // records moves its cursor to 50000, 100000 and then 120000, in three requests.
        constexpr std::size_t kMaxScan = 50000;
        json out{{"total", trace.size()}};
        json list = json::array();
        // Collects the newest matches first, then turns them round. With matches at 40, 90 and 97,
        // before=100 and count=2 give 90 and 97, and `from` is 90, which is the `before` of the
        // next request.
        if (before) {
            std::size_t i = std::min(*before, trace.size());
            std::vector<json> found;
            for (std::size_t scanned = 0; i > 0 && found.size() < count && scanned < kMaxScan; ++scanned) {
                --i;
                json j = record_json(i, trace[i], rate);
                if (passes(trace[i], j)) found.push_back(std::move(j));
            }
            for (auto it = found.rbegin(); it != found.rend(); ++it) list.push_back(std::move(*it));
            out["from"] = i;
            out["to"] = std::min(*before, trace.size());
        } else {
            std::size_t i = std::min(from.value_or(0), trace.size());
            out["from"] = i;
            for (std::size_t scanned = 0; i < trace.size() && list.size() < count && scanned < kMaxScan;
                 ++i, ++scanned) {
                json j = record_json(i, trace[i], rate);
                if (passes(trace[i], j)) list.push_back(std::move(j));
            }
            // One past the last record looked at, matching or not, so the next request neither
            // repeats nor skips one.
            out["to"] = i;
        }
        out["records"] = std::move(list);
        return Reply{200, std::move(out)};
    }

    // Engine thread only. The timeline grows first, so that the sample count in the frame is
    // current, and the JSON is built before the lock is taken, so that pages wait just for the
    // final dump.
    void publish() {
        grow_timeline();
        json f = frame_json();
        {
            std::lock_guard lock(frame_mutex);
            f["seq"] = ++seq;
            frame = f.dump();
        }
    }

    // ---- The engine --------------------------------------------------------------------------

    void tick(int n) {
        // The recording hears of the updates as one run, before they happen.
        if (recording) recording->ticks(n);
        // One update at a time, so that the caller's hook runs after each of them and not once per
        // batch.
        for (int i = 0; i < n; ++i) {
            sim.tick(1);
            pump();
        }
    }

    // One pass waits for work, carries out the queued commands, publishes if any may have changed
    // the panel, answers them, and then plays the updates the clock owes.
    void engine() {
        auto last = Clock::now();
        // The clock's zero point lies far enough back that the first update is published without a
        // delay.
        auto last_publish = Clock::time_point{};
        publish();
        while (!stopped()) {
            std::deque<Command> todo;
            {
                std::unique_lock lock(mutex);
                const auto step = running ? std::chrono::milliseconds(10) : std::chrono::milliseconds(50);
                // The short wait while running sets how finely updates are spread; paused, the
                // engine can idle longer because a command wakes it.
                wake.wait_for(lock, step, [&] { return !commands.empty() || stopped(); });
                // Takes the whole queue and lets go of the lock, so HTTP threads can queue more
                // while these are carried out.
                todo.swap(commands);
            }
            bool changed = false;
            std::vector<Reply> replies;
            for (Command &c : todo) {
                replies.push_back(c.fn());
                changed = changed || c.changes;
            }
            // Comes before the replies and ignores the 50 ms spacing. A page that asks for the
            // frame right after its answer would otherwise get the one from before its click.
            if (changed) {
                publish();
                last_publish = Clock::now();
                changed = false;
            }
            for (std::size_t i = 0; i < todo.size(); ++i) todo[i].reply.set_value(std::move(replies[i]));
            const auto now = Clock::now();
            if (running) {
                const double seconds = std::chrono::duration<double>(now - last).count();
                due += seconds * sim.options().rate * speed;
                // A machine that cannot keep up drops the backlog rather than freezing the page.
                const int n = static_cast<int>(std::min(due, 5000.0));
                due -= n;
                if (due > 5000.0) due = 0.0;
                if (n > 0) {
                    tick(n);
                    changed = true;
                }
            }
            // Moved on while paused too, so a pause is not made up for afterwards. `now` was read
            // before the updates were played, so the time they took counts towards the next pass.
            last = now;
            // Limits the frames made by the running clock to about 20 a second, however fast the
            // simulation goes.
            if (changed && now - last_publish >= std::chrono::milliseconds(50)) {
                publish();
                last_publish = now;
            }
        }
        {
            std::lock_guard lock(mutex);
            // Commands that slipped in before the stop are carried out and not just refused. They
            // run with `mutex` held, so a command must never queue another.
            for (Command &c : commands) c.reply.set_value(c.fn());  // nobody waits forever
            commands.clear();
        }
        // After the last commands, so that the file includes them and the updates since the last
        // save.
        save_recording();
    }

    // ---- Requests ----------------------------------------------------------------------------

    static void send(httplib::Response &res, const Reply &r) {
        res.status = r.status;
        res.set_content(r.body.dump(), "application/json");
    }

    // Commands come only as JSON (a form another site could post is refused), with the session's
    // token, which only this server's own page can read.
    static std::optional<json> body_of(const httplib::Request &req, const std::string &body, httplib::Response &res) {
        // Tests the beginning only, so "application/json; charset=utf-8" is accepted as well.
        if (req.get_header_value("Content-Type").rfind("application/json", 0) != 0) {
            send(res, error(415, "send the command as application/json"));
            return std::nullopt;
        }
        // The last argument turns exceptions off; text that is not JSON comes back as a discarded
        // value.
        json j = json::parse(body, nullptr, false);
        if (j.is_discarded() || !j.is_object()) {
            send(res, error(400, body.empty() ? "the command has no body: send a JSON object"
                                              : "the body is not a JSON object"));
            return std::nullopt;
        }
        return j;
    }

    // The method each route answers to; "" for no such route.
    static std::string_view method_of(const std::string &path) {
        static constexpr std::string_view kPosts[] = {"/api/click", "/api/var", "/api/token", "/api/window",
                                                      "/api/clock"};
        static constexpr std::string_view kGets[] = {"/api/layout", "/api/frame", "/api/records", "/api/timeline",
                                                     "/api/scenario"};
        if (std::find(std::begin(kPosts), std::end(kPosts), path) != std::end(kPosts)) return "POST";
        if (std::find(std::begin(kGets), std::end(kGets), path) != std::end(kGets)) return "GET";
        if (path.starts_with("/sounds/") || path.starts_with("/artwork/")) return "GET";
        if (path == "/") return "GET";
        // The path begins with a slash, so "/app.js" matches an embedded "web/app.js" but not
        // "web/myapp.js".
        for (const EmbeddedFile &f : web_files())
            if (path.size() > 1 && f.name.ends_with(path)) return "GET";
        return {};
    }

    // Everything a request must pass before its route sees it, in order: the names it came under,
    // the page it came from, the route and its method, and for a command the token and the size.
    std::optional<Reply> refusal(const httplib::Request &req, httplib::Response &res) const {
        if (!policy->host_allowed(req.get_header_value("Host"), req.local_addr))
            return error(403, fmt::format("this server answers only to the names it was started on (not '{}'); "
                                          "start it with --allow-origin http://NAME:PORT for another",
                                          req.get_header_value("Host")));
        if (!policy->origin_allowed(req.get_header_value("Origin"), req.local_addr) ||
            req.get_header_value("Sec-Fetch-Site") == "cross-site")
            return error(403, fmt::format("requests from the page of another site are refused (origin '{}'); "
                                          "start with --allow-origin to allow it",
                                          req.get_header_value("Origin")));
        const std::string_view method = method_of(req.path);
        if (method.empty()) return error(404, fmt::format("no such route: {} {}", req.method, req.path));
        // HEAD is let through wherever GET is, and a 405 for such a route names both.
        const bool head = method == "GET" && req.method == "HEAD";
        if (req.method != method && !head) {
            res.set_header("Allow", std::string(method == "GET" ? "GET, HEAD" : method));
            return error(405, fmt::format("{} takes {}, not {}", req.path, method, req.method));
        }
        if (method != "POST") return std::nullopt;
        // A missing header reads as empty text, which cannot equal the 32-digit token.
        if (req.get_header_value("X-Crewsim-Token") != token)
            return error(403, "a command needs the session's token (X-Crewsim-Token, from /api/layout)");
        // Turns a declared length that is too large away before reading it. A chunked body
        // declares none, so `read_body()` counts as well.
        if (req.has_header("Content-Length") &&
            req.get_header_value<uint64_t>("Content-Length") > settings.limits.body_bytes)
            return error(413, fmt::format("a command's body is at most {} bytes", settings.limits.body_bytes));
        return std::nullopt;
    }

    // A command's body, read up to the limit whether it comes with a length or in chunks. A request
    // with neither has no body, and is answered at once.
    std::optional<std::string> read_body(const httplib::Request &req, const httplib::ContentReader &reader,
                                         httplib::Response &res) const {
        std::string body;
        const bool chunked = req.get_header_value("Transfer-Encoding").find("chunked") != std::string::npos;
        if (!chunked && !req.has_header("Content-Length")) return body;
        // Returning false from the receiver makes the reader fail too, so this flag tells a body
        // that is too long from one that broke off. It has to be tested first.
        bool too_long = false;
        const bool read = reader([&](const char *data, std::size_t n) {
            // Checked before the append, so the text never grows past the limit; a body of exactly
            // the limit is accepted.
            if (body.size() + n > settings.limits.body_bytes) {
                too_long = true;
                return false;
            }
            body.append(data, n);
            return true;
        });
        if (too_long) {
            send(res, error(413, fmt::format("a command's body is at most {} bytes", settings.limits.body_bytes)));
            return std::nullopt;
        }
        if (!read) {
            send(res, error(400, "the body did not arrive whole"));
            return std::nullopt;
        }
        return body;
    }

    // Runs on the engine thread, like the other command handlers. A named area is used if there is
    // one, else the point.
    Reply click(const json &j) {
        if (!j.contains("gauge") || !j["gauge"].is_string()) return error(400, "a click needs \"gauge\"");
        const std::string gauge = j["gauge"];
        const std::string button = j.value("button", std::string("left"));
        uint32_t flags = 0;
        if (button == "left")
            flags = Sim::kLeft;
        else if (button == "right")
            flags = Sim::kRight;
        else if (button == "release")
            flags = Sim::kRelease;
        else
            return error(400, "\"button\" is left, right or release");
        const auto loaded = sim.loaded();
        // Refused before anything is recorded, so that the scenario does not name a gauge the
        // panel lacks.
        if (std::find(loaded.begin(), loaded.end(), gauge) == loaded.end())
            return error(404, fmt::format("no gauge '{}' is loaded", gauge));
        bool taken = false;
        if (j.contains("area")) {
            if (!j["area"].is_string()) return error(400, "\"area\" is a name");
            const std::string area = j["area"];
            const auto names = sim.area_names(gauge);
            if (std::find(names.begin(), names.end(), area) == names.end())
                return error(404, fmt::format("gauge '{}' has no mouse area '{}'", gauge, area));
            // Recorded before it is carried out, whether or not the gauge then takes it.
            if (recording) recording->click_area(sim, gauge, area, flags);
            taken = sim.click(gauge, area, flags);
        } else {
            if (!j.contains("x") || !j.contains("y") || !j["x"].is_number_integer() || !j["y"].is_number_integer())
                return error(400, "a click needs \"area\", or \"x\" and \"y\" as integers");
            // Read as 64 bits and checked before being narrowed to int, so that the cast keeps the
            // value.
            const int64_t x = j["x"], y = j["y"];
            if (x < -100000 || x > 100000 || y < -100000 || y > 100000) return error(400, "the point is off the panel");
            if (recording) recording->click_point(sim, gauge, static_cast<int>(x), static_cast<int>(y), flags);
            taken = sim.click(gauge, static_cast<int>(x), static_cast<int>(y), flags);
        }
        pump();
        save_recording();
        return Reply{200, {{"taken", taken}, {"button", button_name(flags)}}};
    }

    // Changes existing variables only; a name the simulator does not know is refused and not
    // created.
    Reply set_var(const json &j) {
        if (!j.contains("name") || !j["name"].is_string()) return error(400, "a variable edit needs \"name\"");
        if (!j.contains("value") || !j["value"].is_number_integer()) return error(400, "\"value\" is an integer");
        const std::string name = j["name"];
        const int64_t value = j["value"];
        // Checked before the cast: 2147483648, one more than the largest value, would turn
        // negative.
        if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
            return error(400, "\"value\" does not fit 32 bits");
        if (!sim.var(name)) return error(404, fmt::format("no shared variable is named '{}'", name));
        if (recording) recording->set_var(sim, name, static_cast<int32_t>(value));
        sim.set_var(name, static_cast<int32_t>(value));
        pump();
        save_recording();
        return Reply{200, {{"name", name}, {"value", value}}};
    }

    // A value written as an integer or with a fraction is accepted and stored as a double.
    Reply set_token(const json &j) {
        if (!j.contains("id") || !j["id"].is_number_integer()) return error(400, "a reading needs \"id\"");
        if (!j.contains("value") || !j["value"].is_number()) return error(400, "\"value\" is a number");
        const int64_t id = j["id"];
        if (id < 0 || id > 65535) return error(400, "\"id\" is a token variable id, 0 to 65535");
        if (recording) recording->set_token(sim, static_cast<int>(id), j["value"].get<double>());
        sim.set_token(static_cast<int>(id), j["value"].get<double>());
        save_recording();
        return Reply{200, {{"id", id}}};
    }

    // Asks for an unsigned number, so a negative ident is refused here.
    Reply window(const json &j) {
        if (!j.contains("ident") || !j["ident"].is_number_unsigned()) return error(400, "a window needs \"ident\"");
        if (!j.contains("open") || !j["open"].is_boolean()) return error(400, "\"open\" is true or false");
        const uint64_t ident = j["ident"];
        // Without this, 4294967296 would be narrowed to 0 and stand for another window.
        if (ident > std::numeric_limits<uint32_t>::max()) return error(400, "\"ident\" does not fit 32 bits");
        const auto id = static_cast<uint32_t>(ident);
        const bool open = j["open"].get<bool>();
        // Only a window the panel has is an action to record; the host refuses the others.
        const auto names = sim.layout();
        // Main windows cannot be opened or closed from the page, nor can add-ons with ident 0,
        // which have no window of their own.
        const bool known = std::any_of(names.windows.begin(), names.windows.end(),
                                       [&](const WindowLayout &w) { return !w.main && w.ident == id; }) ||
                           std::any_of(names.addons.begin(), names.addons.end(),
                                       [&](const AddonLayout &a) { return a.ident != 0 && a.ident == id; });
        if (!known) return error(404, fmt::format("window {} is not defined by the panel", ident));
        if (recording) recording->window(sim, id, open);
        try {
            if (open) {
                sim.open_window(static_cast<uint32_t>(ident));
            } else {
                sim.close_window(static_cast<uint32_t>(ident));
            }
        } catch (const std::exception &e) {
            return error(404, e.what());
        }
        pump();
        save_recording();
        // Reports what the simulator holds afterwards, not what was asked for.
        return Reply{200, {{"ident", ident}, {"open", sim.window_open(static_cast<uint32_t>(ident))}}};
    }

    // Speed and action are each optional: a body may change the speed alone, and an empty object
    // just reads the clock.
    Reply clock(const json &j) {
        const std::string action = j.value("action", std::string());
        if (j.contains("speed")) {
            if (!j["speed"].is_number()) return error(400, "\"speed\" is a number");
            const double s = j["speed"];
            if (!(s > 0.0 && s <= 1000.0)) return error(400, "\"speed\" is above 0, at most 1000");
            speed = s;
        }
        if (action == "run") {
            running = true;
            // Drops the fraction left from an earlier run, so that a new run starts from nothing
            // owed.
            due = 0.0;
        } else if (action == "pause") {
            running = false;
        } else if (action == "step") {
            int64_t n = 1;
            if (j.contains("count")) {
                if (!j["count"].is_number_integer()) return error(400, "\"count\" is an integer");
                n = j["count"];
            }
            if (n < 1 || n > 100000) return error(400, "\"count\" is 1 to 100000");
            // A step stops a running clock, then plays exactly `count` updates inside the command,
            // so the update number in the reply already includes them. Other commands wait until
            // it is done.
            running = false;
            tick(static_cast<int>(n));
        } else if (!action.empty()) {
            return error(400, "\"action\" is run, pause or step");
        }
        return Reply{200, {{"running", running}, {"speed", speed}, {"update", sim.updates()}}};
    }

    // Called once from the constructor, before the server listens. Handlers run on HTTP threads,
    // so whatever touches the simulator, the timeline or the recording goes through `call()`.
    void routes() {
        // Stands before all routes. "Handled" ends the request with the refusal, and "Unhandled"
        // passes it on to its route.
        http.set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &res) {
            const auto refused = refusal(req, res);
            if (!refused) return httplib::Server::HandlerResponse::Unhandled;
            send(res, *refused);
            return httplib::Server::HandlerResponse::Handled;
        });
        for (const EmbeddedFile &f : web_files()) {
            const std::string_view name = f.name.substr(f.name.rfind('/') + 1);
            std::string route = "/";
            // The index page answers at the root; the other files answer under their last name,
            // without their folder.
            if (name != "index.html") route += name;
            const EmbeddedFile file = f;
            http.Get(route, [file, name](const httplib::Request &, httplib::Response &res) {
                res.set_content(std::string(file.text), std::string(content_type(name)).c_str());
                res.set_header("Cache-Control", "no-store");
            });
        }
        http.Get("/api/layout", [this](const httplib::Request &, httplib::Response &res) {
            // false because reading changes nothing, so no extra frame is published for it.
            send(res, call([this] { return Reply{200, layout_json()}; }, false));
        });
        // The latest state, unless the page has it already; answered at once.
        http.Get("/api/frame", [this](const httplib::Request &req, httplib::Response &res) {
            const std::string after = req.get_param_value("after");
            std::lock_guard lock(frame_mutex);
            res.set_header("Cache-Control", "no-store");
            // With after=41 and frame 41 still the latest, the page gets a few bytes instead of
            // the whole frame. The comparison is made as text, so a malformed number simply gets
            // the full frame.
            if (!after.empty() && after == std::to_string(seq))
                res.set_content(fmt::format(R"({{"seq":{},"same":true}})", seq), "application/json");
            else
                res.set_content(frame, "application/json");
        });
        http.Get("/api/timeline", [this](const httplib::Request &req, httplib::Response &res) {
            const std::string from_text = req.get_param_value("from");
            // At most twelve digits, so `stoull` can neither overflow nor meet a character it does
            // not accept.
            if (from_text.size() > 12 || from_text.find_first_not_of("0123456789") != std::string::npos)
                return send(res, error(400, "from is a whole number"));
            const std::size_t from = from_text.empty() ? 0 : std::stoull(from_text);
            send(res, call(
                          [this, from] {
                              json out{{"to", timeline.size()}};
                              json samples = json::array();
                              // A start past the end gives an empty list. From 40 with 42 samples
                              // gives two, and `to` is 42, the next start.
                              for (std::size_t i = std::min(from, timeline.size()); i < timeline.size(); ++i)
                                  samples.push_back(timeline[i]);
                              out["samples"] = std::move(samples);
                              json phases = json::object();
                              for (const PhaseName &p : kPhaseNames) phases[std::to_string(p.phase)] = p.band;
                              out["phases"] = std::move(phases);
                              return Reply{200, std::move(out)};
                          },
                          false));
        });
        http.Get("/api/records", [this](const httplib::Request &req, httplib::Response &res) {
            // Three outcomes: no value if the parameter is absent, the largest number if it is
            // malformed, else the number. The twelve-digit limit keeps a real number away from
            // that marker where size_t has 64 bits.
            auto number = [&](const char *name) -> std::optional<std::size_t> {
                if (!req.has_param(name)) return std::nullopt;
                const std::string v = req.get_param_value(name);
                if (v.empty() || v.size() > 12 || v.find_first_not_of("0123456789") != std::string::npos)
                    return std::numeric_limits<std::size_t>::max();
                return std::stoull(v);
            };
            const auto from = number("from"), before = number("before"), count = number("count");
            const std::size_t bad = std::numeric_limits<std::size_t>::max();
            if (from == bad || before == bad || count == bad)
                return send(res, error(400, "from, before and count are whole numbers"));
            if (from && before) return send(res, error(400, "ask from a record or before one, not both"));
            // 500 records if nothing is asked; 0 is raised to 1 and anything above 5000 is cut to
            // 5000.
            const std::size_t n = std::clamp<std::size_t>(count.value_or(500), 1, 5000);
            const bool crew = req.get_param_value("crew") == "1";
            std::string query = req.get_param_value("q");
            if (query.size() > 200) return send(res, error(400, "a search is at most 200 characters"));
            // Captures copies, because the command may run after this handler has given up
            // waiting.
            send(res, call([=, this] { return records(from, before, n, crew, query); }, false));
        });
        // Gives each command the same path: read the body within the limit, parse it, then run the
        // handler on the engine thread. Taking the content reader leaves the reading to
        // `read_body()`, and the default `changes` means a frame is published before the answer.
        auto post = [this](const char *route, Reply (Impl::*fn)(const json &)) {
            http.Post(route, [this, fn](const httplib::Request &req, httplib::Response &res,
                                        const httplib::ContentReader &reader) {
                const auto body = read_body(req, reader, res);
                if (!body) return;
                auto j = body_of(req, *body, res);
                if (!j) return;
                send(res, call([this, fn, command = std::move(*j)] { return (this->*fn)(command); }));
            });
        };
        post("/api/click", &Impl::click);
        post("/api/var", &Impl::set_var);
        post("/api/token", &Impl::set_token);
        post("/api/window", &Impl::window);
        post("/api/clock", &Impl::clock);
        http.Get("/api/scenario", [this](const httplib::Request &, httplib::Response &res) {
            const Reply r = call(
                [this] {
                    if (!recording) return error(404, "this session is not being recorded (start with --record FILE)");
                    // Brings the file on disk level with the text about to be sent.
                    save_recording();
                    return Reply{200, json{{"text", recording->text(sim)}}};
                },
                false);
            // The text travels inside a JSON reply because that is what `call()` returns; it is
            // unpacked here and sent as TOML to be saved. A refusal stays JSON.
            if (r.status != 200) return send(res, r);
            res.set_header("Content-Disposition", "attachment; filename=\"session.toml\"");
            res.set_content(r.body["text"].get<std::string>(), "application/toml");
        });
        // Read from disk on the HTTP thread, without the engine, so a large recording does not
        // hold up the clock.
        http.Get(R"(/sounds/(.+))", [this](const httplib::Request &req, httplib::Response &res) {
            if (settings.sound_root.empty()) return send(res, error(404, "no sound folder: start with --sound-root"));
            const auto file = file_inside(settings.sound_root, req.matches[1], {".wav"});
            if (!file) return send(res, error(404, "no such recording in the sound folder"));
            std::string bytes, why;
            if (!files::read_input(*file, files::kRecordingLimit, bytes, why))
                return send(res, error(404, "the recording " + why));
            res.set_content(bytes, "audio/wav");
        });
        // The gauges' pictures: what the build drew of every face, lit face and lamp (docs/artwork.md).
        http.Get(R"(/artwork/(.+))", [this](const httplib::Request &req, httplib::Response &res) {
            const std::string rel = req.matches[1];
            const auto file = file_inside(artwork_dir, rel, {".png", "manifest.json"});
            if (!file) return send(res, error(404, "no such picture in the gauges' artwork"));
            std::string bytes, why;
            if (!files::read_input(*file, files::kRecordingLimit, bytes, why))
                return send(res, error(404, fmt::format("the picture {}", why)));
            // A browser may keep a picture for an hour, so rebuilt artwork can take that long to
            // appear.
            res.set_header("Cache-Control", "max-age=3600");
            res.set_content(bytes, rel.ends_with(".png") ? "image/png" : "application/json");
        });
        // Gives the errors that the HTTP library raises itself a JSON body like the others; a
        // reply that already has a body is left alone.
        http.set_error_handler([](const httplib::Request &, httplib::Response &res) {
            if (!res.body.empty()) return;
            send(res, error(res.status, fmt::format("refused ({})", res.status)));
        });
    }
};

// The clock and the recording are set here before `run()` can start the engine, so they need no
// lock.
LiveServer::LiveServer(Sim &sim, std::function<void()> pump, ServeSettings settings)
    : impl_(std::make_unique<Impl>(sim, std::move(pump), std::move(settings))) {
    impl_->running = impl_->settings.start_running;
    if (impl_->settings.recording) impl_->recording.emplace(*impl_->settings.recording);
}

// A thread that is still joinable when destroyed ends the program, so the server is stopped first.
LiveServer::~LiveServer() { stop(); }

// To be called once, since starting a second HTTP thread over a running one would end the program.
// On failure `error` says where it could not listen, and no thread is started.
bool LiveServer::listen(std::string &error) {
    Impl &im = *impl_;
    // Port 0 asks the system for a free one, which `port()` then reports.
    if (im.settings.port == 0) {
        im.bound_port = im.http.bind_to_any_port(im.settings.bind.c_str());
    } else if (im.http.bind_to_port(im.settings.bind.c_str(), im.settings.port)) {
        im.bound_port = im.settings.port;
    } else {
        im.bound_port = -1;
    }
    if (im.bound_port <= 0) {
        error = fmt::format("cannot listen on {}:{}", url_host(im.settings.bind), im.settings.port);
        return false;
    }
    // Needs the real port, so it follows the bind, and the first request reads it, so it precedes
    // the thread.
    im.policy.emplace(im.settings.bind, im.bound_port, im.settings.allow_origins);
    im.http.widen_backlog();
    im.http_thread = std::thread([&im] { im.http.listen_after_bind(); });
    return true;
}

int LiveServer::port() const { return impl_->bound_port; }

// Makes the calling thread the engine thread and returns only after a stop, with the last commands
// answered and the recording saved.
void LiveServer::run() { impl_->engine(); }

// Can be called more than once, as the destructor does after an explicit stop. It does not wait
// for `run()` to return, so the owner must see to that before destroying the server.
void LiveServer::stop() {
    Impl &im = *impl_;
    // Set first, so that new commands are refused and the engine leaves its loop and answers those
    // still waiting. It is set without `mutex`, so the wake below can be missed, but the engine's
    // wait ends by itself within 50 ms.
    im.stopping = true;
    im.wake.notify_all();
    im.http.stop();
    if (im.http_thread.joinable()) im.http_thread.join();
    im.http.finish();
}

}  // namespace crew::scenario
