// crew_soak: a randomized soak of the whole suite through the replacement host's C++ API.
//
// Every update may bring shared-variable writes (the 32-bit limits, the values the modules test,
// any integer), token values (NaN, the infinities, huge and tiny numbers), simulator values
// (numbers and texts), clicks on every mouse area of every loaded gauge and at random points, with
// the usual buttons and with any flags, panel windows opened and closed (the crew's and the
// aircraft add-on's), and reloads. A run is a series of episodes, each a fresh host with random
// options; everything is drawn from the seed, so a seed and an episode replay exactly.
//
// It fails (exit 1) on any problem record the host notes that a well-behaved module never causes,
// and under the asan preset on any sanitizer report (which stops the process). The problems the
// soak's own user causes are not the modules': a click on a gauge whose panel window is closed (the
// host notes it right after the click, before the gauge's handler runs, and the soak knows the
// window was closed), and what the host notes about a value the user writes (no module runs then;
// a token the aircraft substitute models, for one, is overwritten at its next update).
//
//   crew_soak --seed 1 --seeds 4 --updates 100000     seeds 1 to 4, 100000 updates each
//   crew_soak --seed 7 --episode 12                   replays episode 12 of seed 7 alone
//   crew_soak --gauges DIR ...                         loads the gauges (and panel.cfg) from DIR
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "crew/registrar.hpp"
#include "crew/sim.hpp"
#include "frame/aircraft_panels.hpp"
#include "panel_config.hpp"

namespace {

// The names simvars publishes; with the outside registrar's these are every shared variable.
constexpr const char *kPublishedNames[] = {
    "precip",     "maxweight", "totalweight", "flightnumber", "pressalt", "visib",    "xbaro",
    "freightver", "surface",   "open_pa",     "open_pas",     "open_fa",  "open_wai", "open_spoiler",
    "open_pf",    "open_tdc",  "open_db",     "open_ab",      "open_fo",  "open_sc",  "open_sc2"};

// The token variables the modules read, and the simulator variables they ask for.
constexpr int kTokenIds[] = {0,   2,   5,   14,  40,  41,  60,  61,  74,  78,  81,  128, 130, 165, 200,
                             323, 324, 328, 329, 331, 368, 369, 557, 560, 570, 577, 580, 614, 621, 625,
                             638, 641, 642, 644, 646, 657, 661, 663, 676, 680, 742, 832, 869, 897, 905};
constexpr const char *kSimNames[] = {"AMBIENT PRECIP STATE", "AMBIENT VISIBILITY", "ATC FLIGHT NUMBER", "EMPTY WEIGHT",
                                     "MAX GROSS WEIGHT",     "PRESSURE ALTITUDE",  "SURFACE CONDITION", "TOTAL WEIGHT"};
constexpr const frame::AircraftPanel *kAddonPanels[] = {
    &frame::panel::electrical, &frame::panel::air,       &frame::panel::lights,
    &frame::panel::inertial,   &frame::panel::fuel_used, &frame::panel::anti_ice,
    &frame::panel::apu,        &frame::panel::gpws,      &frame::panel::communications};

// Integers the modules compare with or step from, texts that read as odd numbers, and answers a real
// simulator might give to "is this window visible".
constexpr int32_t kEdgeValues[] = {-1, 0, 1, 2, 99, 100, 110, 124000, 1 << 16, -(1 << 16)};
constexpr const char *kOddNumbers[] = {"nan", "inf", "-0", "1e309", "0x7fffffff", "99999999999999999999"};
constexpr int32_t kOddAnswers[] = {-1, 2, 255, std::numeric_limits<int32_t>::min()};

struct Settings {
    uint64_t seed = 1;
    int seeds = 1;
    int64_t updates = 100000;  // per seed
    int episode_updates = 5000;
    int64_t only_episode = -1;     // replay this episode alone
    std::filesystem::path gauges;  // empty: the build's gauges folder
};

struct Counts {
    int64_t updates = 0, episodes = 0, writes = 0, tokens = 0, sims = 0, clicks = 0, windows = 0, reloads = 0;
};

// The panel the soak drives: which windows exist and which window holds each gauge.
struct Panel {
    std::vector<uint32_t> idents;                              // the crew's windows that open and close
    std::map<std::string, std::optional<uint32_t>> window_of;  // gauge -> its window (none: main)
};

Panel read_panel(const std::filesystem::path &gauges) {
    const auto file = gauges / "panel.cfg";
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const crew::PanelConfig config = crew::parse_panel_config(text.str(), file.string());
    Panel p;
    for (const crew::PanelWindowDef &w : config.windows) {
        if (!w.main && w.ident != 0) p.idents.push_back(w.ident);
        for (const crew::PanelGaugeLine &g : w.gauges)
            p.window_of[g.module] = w.main ? std::nullopt : std::optional<uint32_t>(w.ident);
    }
    return p;
}

class Episode {
public:
    Episode(const Panel &panel, const std::filesystem::path &gauges, uint64_t seed, int64_t index, Counts &counts)
        : panel_(panel),
          gauges_dir_(gauges),
          rng_(seed * 0x9E3779B97F4A7C15ull + static_cast<uint64_t>(index)),
          counts_(counts) {
        where_ = "seed " + std::to_string(seed) + ", episode " + std::to_string(index);
    }

    // Runs `updates` updates; returns false on a finding, which it has printed.
    bool run(int updates) {
        crew::Options o = random_options();
        sim_.emplace(o);
        names_ = all_names();
        gauges_ = sim_->loaded();
        for (const std::string &g : gauges_) areas_[g] = sim_->area_names(g);
        if (!check("start")) return false;
        while (sim_->updates() < updates) {
            const int actions = pick(0, 3);
            for (int i = 0; i < actions; ++i)
                if (!act()) return false;
            const int n = chance(5) ? pick(2, 40) : 1;
            sim_->tick(n);
            counts_.updates += n;
            if (!check("tick " + std::to_string(n))) return false;
        }
        sim_->shutdown();
        return check("shutdown");
    }

private:
    // ---- random choices, all from the episode's generator
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool chance(int percent) { return pick(0, 99) < percent; }
    template <typename T>
    const T &one_of(const std::vector<T> &v) {
        return v[static_cast<std::size_t>(pick(0, static_cast<int>(v.size()) - 1))];
    }
    template <typename T, std::size_t N>
    const T &one_of(const T (&a)[N]) {
        return a[pick(0, static_cast<int>(N) - 1)];
    }

    int32_t any_int() {
        switch (pick(0, 9)) {
        case 0: return std::numeric_limits<int32_t>::min();
        case 1: return std::numeric_limits<int32_t>::max();
        case 2: return one_of(kEdgeValues);
        case 3: return static_cast<int32_t>(rng_());
        case 4: return pick(-100000, 100000);
        default: return pick(0, 20);  // phases, counters, codes and flags
        }
    }

    double any_double() {
        switch (pick(0, 11)) {
        case 0: return std::numeric_limits<double>::quiet_NaN();
        case 1: return std::numeric_limits<double>::infinity();
        case 2: return -std::numeric_limits<double>::infinity();
        case 3: return std::numeric_limits<double>::max();
        case 4: return -std::numeric_limits<double>::max();
        case 5: return std::numeric_limits<double>::denorm_min();
        case 6: return pick(0, 1) ? 2147483648.0 : -2147483649.0;
        case 7: return std::uniform_real_distribution<double>(-1e12, 1e12)(rng_);
        case 8: return std::uniform_real_distribution<double>(-1.0, 1.0)(rng_);
        default: return static_cast<double>(pick(-20, 40000));
        }
    }

    std::string any_text() {
        switch (pick(0, 6)) {
        case 0: return "";
        case 1: return std::to_string(any_int());
        case 2: return one_of(kOddNumbers);
        case 3: return std::string(static_cast<std::size_t>(pick(1, 400)), static_cast<char>(pick(1, 255)));
        default: {
            std::string s(static_cast<std::size_t>(pick(1, 12)), ' ');
            for (char &c : s) c = static_cast<char>(pick(1, 255));
            return s;
        }
        }
    }

    uint32_t any_flags() {
        switch (pick(0, 7)) {
        case 0: return crew::Sim::kRight;
        case 1: return crew::Sim::kRelease;
        case 2: return static_cast<uint32_t>(rng_());
        case 3: return 0xFFFFFFFFu;
        default: return crew::Sim::kLeft;
        }
    }

    crew::Options random_options() {
        crew::Options o;  // the whole shipped panel
        o.gauges_dir = gauges_dir_;
        o.aircraft = chance(40);  // the aircraft substitute answers the crew's switches and events
        o.sound_ticks = pick(0, 60);
        o.rate = pick(1, 60);
        for (uint32_t ident : panel_.idents)
            if (chance(30)) o.open.push_back(ident);
        for (std::string_view name : crew::kOutsideRegistrarNames)
            if (chance(10)) o.crew_vars[std::string(name)] = any_int();
        for (int id : kTokenIds)
            if (chance(20)) o.tokens[id] = any_double();
        for (const char *name : kSimNames)
            if (chance(30)) {
                if (chance(50))
                    o.sim[name] = any_double();
                else
                    o.sim[name] = any_text();
            }
        switch (pick(0, 3)) {
        case 0: break;  // no settings file
        case 1: o.addon_settings = "[DISPLAY]\nWeightInKGs=1\n"; break;
        case 2: o.addon_settings = "[DISPLAY]\nWeightInKGs=" + any_text() + "\n"; break;
        default: o.addon_settings = any_text(); break;
        }
        for (const frame::AircraftPanel *p : kAddonPanels)
            if (chance(60)) o.addon_windows[p->title] = {chance(50), chance(50) ? 0 : pick(1, 3000), pick(0, 3000)};
        o.screen.width_px = pick(320, 7680);
        o.screen.height_px = pick(200, 4320);
        o.screen.width_mm = pick(50, 2000);
        o.screen.height_mm = pick(50, 2000);
        for (uint32_t ident : panel_.idents)
            if (chance(5)) o.window_answers[ident] = one_of(kOddAnswers);
        return o;
    }

    std::vector<std::string> all_names() const {
        std::vector<std::string> out;
        for (std::string_view n : crew::kOutsideRegistrarNames) out.emplace_back(n);
        for (const char *n : kPublishedNames) out.emplace_back(n);
        return out;
    }

    bool window_open_for(const std::string &gauge) const {
        auto it = panel_.window_of.find(gauge);
        if (it == panel_.window_of.end()) return false;
        return !it->second || sim_->window_open(*it->second);
    }

    // ---- one action of the user, noted for the report
    bool act() {
        const int what = pick(0, 999);  // in tenths of a percent
        std::string did;
        const std::size_t mark = sim_->mark();
        if (what < 350) {
            const std::string &name = one_of(names_);
            const int32_t value = any_int();
            did = "set " + name + " = " + std::to_string(value);
            note(did);
            sim_->set_var(name, value);
            excuse_all_since(mark);
            ++counts_.writes;
        } else if (what < 450) {
            const int id = chance(90) ? one_of(kTokenIds) : pick(0, 2000);
            const double value = any_double();
            did = "token " + std::to_string(id) + " = " + std::to_string(value);
            note(did);
            sim_->set_token(id, value);
            excuse_all_since(mark);
            ++counts_.tokens;
        } else if (what < 500) {
            const char *name = one_of(kSimNames);
            if (chance(50)) {
                const double value = any_double();
                note(did = std::string("sim ") + name + " = " + std::to_string(value));
                sim_->set_sim(name, value);
            } else {
                std::string value = any_text();
                note(did = std::string("sim ") + name + " = text of " + std::to_string(value.size()));
                sim_->set_sim(name, std::move(value));
            }
            excuse_all_since(mark);
            ++counts_.sims;
        } else if (what < 850) {
            const std::string &gauge = one_of(gauges_);
            const uint32_t flags = any_flags();
            const bool closed = !window_open_for(gauge);
            const auto &areas = areas_[gauge];
            if (!areas.empty() && chance(85)) {
                const std::string &area = one_of(areas);
                note(did = "click " + gauge + "." + area + " flags " + std::to_string(flags));
                sim_->click(gauge, area, flags);
            } else {
                const int x = pick(-20, 700), y = pick(-20, 700);
                note(did = "click " + gauge + " at " + std::to_string(x) + "," + std::to_string(y) + " flags " +
                           std::to_string(flags));
                try {
                    sim_->click(gauge, x, y, flags);
                } catch (const std::invalid_argument &) {
                    // A point the host refuses to click is the user's mistake, not the gauge's.
                }
            }
            if (closed) excuse_closed_window_click(mark);
            ++counts_.clicks;
        } else if (what < 995) {
            const bool addon = chance(25);
            const uint32_t ident = addon ? one_of(kAddonPanels)->ident : one_of(panel_.idents);
            const bool open = chance(50);
            note(did = std::string(open ? "open " : "close ") + std::to_string(ident));
            if (open)
                sim_->open_window(ident);
            else
                sim_->close_window(ident);
            ++counts_.windows;
        } else {
            const std::string &gauge = one_of(gauges_);
            note(did = "reload " + gauge);
            sim_->reload(gauge);
            for (const std::string &g : gauges_) areas_[g] = sim_->area_names(g);
            ++counts_.reloads;
        }
        return check(did);
    }

    // No module runs while the user writes a value: what the host notes then is about the user's
    // input (a token the aircraft substitute overwrites at its next update, say).
    void excuse_all_since(std::size_t mark) {
        for (std::size_t i = mark; i < sim_->trace().size(); ++i)
            if (sim_->trace()[i].kind == crew::Kind::Problem) excused_.insert(i);
    }

    // The host notes a click on a gauge whose window is closed as the record right after the click.
    void excuse_closed_window_click(std::size_t mark) {
        const crew::Trace &t = sim_->trace();
        for (std::size_t i = mark; i + 1 < t.size(); ++i) {
            if (t[i].kind == crew::Kind::Click && t[i + 1].kind == crew::Kind::Problem &&
                t[i + 1].module == t[i].module) {
                excused_.insert(i + 1);
                return;
            }
        }
    }

    void note(const std::string &did) {
        last_.push_back("update " + std::to_string(sim_->updates()) + ": " + did);
        if (last_.size() > 25) last_.pop_front();
    }

    // Every problem since the last look is a finding unless it is the user's own.
    bool check(const std::string &after) {
        const crew::Trace &t = sim_->trace();
        for (; checked_ < t.size(); ++checked_) {
            if (t[checked_].kind != crew::Kind::Problem || excused_.count(checked_)) continue;
            const crew::Record &r = t[checked_];
            std::fprintf(stderr, "FINDING (%s, update %lld, after %s): %s: %s\n", where_.c_str(),
                         static_cast<long long>(r.update), after.c_str(), r.module.empty() ? "host" : r.module.c_str(),
                         r.text.c_str());
            std::fprintf(stderr, "the user's last actions:\n");
            for (const std::string &l : last_) std::fprintf(stderr, "  %s\n", l.c_str());
            return false;
        }
        return true;
    }

    const Panel &panel_;
    std::filesystem::path gauges_dir_;
    std::mt19937_64 rng_;
    Counts &counts_;
    std::string where_;
    std::optional<crew::Sim> sim_;
    std::vector<std::string> names_, gauges_;
    std::map<std::string, std::vector<std::string>> areas_;
    std::set<std::size_t> excused_;
    std::size_t checked_ = 0;
    std::deque<std::string> last_;
};

int64_t number(const char *text, const char *what) {
    char *end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    if (!*text || *end || v < 0) {
        std::fprintf(stderr, "crew_soak: %s '%s' is not a number of 0 or more\n", what, text);
        std::exit(2);
    }
    return v;
}

Settings parse_args(int argc, char **argv) {
    Settings s;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h" || i + 1 >= argc) {
            std::fprintf(a == "--help" || a == "-h" ? stdout : stderr,
                         "usage: crew_soak [--seed N] [--seeds COUNT] [--updates PER_SEED] [--episode-updates N] "
                         "[--episode K] [--gauges DIR]\n");
            std::exit(a == "--help" || a == "-h" ? 0 : 2);
        }
        const char *v = argv[++i];
        if (a == "--seed") {
            s.seed = static_cast<uint64_t>(number(v, "seed"));
        } else if (a == "--seeds") {
            s.seeds = static_cast<int>(number(v, "seeds"));
        } else if (a == "--updates") {
            s.updates = number(v, "updates");
        } else if (a == "--episode-updates") {
            s.episode_updates = static_cast<int>(std::max<int64_t>(1, number(v, "episode updates")));
        } else if (a == "--gauges") {
            s.gauges = v;
        } else if (a == "--episode") {
            s.only_episode = number(v, "episode");
        } else {
            std::fprintf(stderr, "crew_soak: unknown option %s (see --help)\n", a.c_str());
            std::exit(2);
        }
    }
    return s;
}

}  // namespace

int main(int argc, char **argv) {
    Settings s = parse_args(argc, argv);
    if (s.gauges.empty()) s.gauges = crew::default_gauges_dir();
    const Panel panel = read_panel(s.gauges);
    Counts total;
    for (int k = 0; k < s.seeds; ++k) {
        const uint64_t seed = s.seed + static_cast<uint64_t>(k);
        Counts counts;
        const int64_t episodes = s.only_episode >= 0 ? 1 : (s.updates + s.episode_updates - 1) / s.episode_updates;
        for (int64_t e = 0; e < episodes; ++e) {
            const int64_t index = s.only_episode >= 0 ? s.only_episode : e;
            const int updates =
                static_cast<int>(std::min<int64_t>(s.episode_updates, s.updates - e * s.episode_updates));
            Episode episode(panel, s.gauges, seed, index, counts);
            ++counts.episodes;
            // A long soak reports as it goes, so a run cut short still has its figures.
            if (counts.episodes % 50 == 0) {
                std::printf("seed %llu: %lld updates so far, no findings\n", static_cast<unsigned long long>(seed),
                            static_cast<long long>(counts.updates));
                std::fflush(stdout);
            }
            if (!episode.run(s.only_episode >= 0 ? s.episode_updates : updates)) {
                std::fprintf(stderr, "replay: crew_soak --seed %llu --episode %lld --episode-updates %d\n",
                             static_cast<unsigned long long>(seed), static_cast<long long>(index), s.episode_updates);
                return 1;
            }
        }
        std::printf(
            "seed %llu: %lld updates in %lld episodes; %lld writes, %lld tokens, %lld simulator values, "
            "%lld clicks, %lld window opens and closes, %lld reloads; no findings\n",
            static_cast<unsigned long long>(seed), static_cast<long long>(counts.updates),
            static_cast<long long>(counts.episodes), static_cast<long long>(counts.writes),
            static_cast<long long>(counts.tokens), static_cast<long long>(counts.sims),
            static_cast<long long>(counts.clicks), static_cast<long long>(counts.windows),
            static_cast<long long>(counts.reloads));
        std::fflush(stdout);
        total.updates += counts.updates;
    }
    if (s.seeds > 1) std::printf("total: %lld updates; no findings\n", static_cast<long long>(total.updates));
    return 0;
}
