// The replacement simulator host: loads and checks the gauge plug-ins, hands them the panel
// services, delivers their services, ticks and clicks, stands in for the outside registrar and
// the aircraft add-on, and records every effect in the trace.
//
// Steady state allocates nothing: lookups go through maps keyed for string_view, per-element text
// buffers and snapshots are sized at load, and records are only built when something happens.
//
// Choices where the simulator's behaviour is not pinned down, made as a user of the test bed would
// expect them:
// - A module named in Options::modules that the panel configuration does not place sits in no
//   window: it is updated but never drawn, as a gauge in a window that never opens.
// - A click on a gauge whose window is closed is still delivered (tests may click panels they have
//   not opened), but noted as a problem, since a user could not have made it.
// - The user's Sim::set_var is always recorded, even when it writes the value already there.
// - A floating add-on window is its panel (the measured FS98CHILD, at the configured size) inside
//   an FS98FLOAT frame a little larger; the main view is always docked.
// - Only one Sim may live at a time: the modules and the platform are process-wide, so two hosts
//   would share (and corrupt) one module's state.
#include "crew/sim.hpp"

#include <dlfcn.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <fstream>
#include <set>
#include <sstream>

#include "crew/platform_control.hpp"
#include "crew/registrar.hpp"
#include "frame/aircraft_panels.hpp"
#include "frame/gauge.h"
#include "panel_config.hpp"

#ifndef CREW_DEFAULT_GAUGES_DIR
#define CREW_DEFAULT_GAUGES_DIR "gauges"
#endif

namespace crew {

std::filesystem::path default_gauges_dir() { return CREW_DEFAULT_GAUGES_DIR; }

namespace {

namespace platform = crew::platform;

constexpr uint32_t kEventOpenWindow = 66507;
constexpr uint32_t kEventCloseWindow = 66508;
constexpr const char *kSettingsFile = "\\PMDG\\MD11gauges.ini";
constexpr std::size_t kGuardBytes = 8;
constexpr unsigned char kGuard = 0xA5;
constexpr int kMaxElements = 4096;  // a chain longer than this does not end

// The aircraft add-on's panel windows that can be opened and closed by ident.
constexpr std::array<const frame::AircraftPanel *, 9> kAddonPanels = {
    &frame::panel::electrical, &frame::panel::air,       &frame::panel::lights,
    &frame::panel::inertial,   &frame::panel::fuel_used, &frame::panel::anti_ice,
    &frame::panel::apu,        &frame::panel::gpws,      &frame::panel::communications,
};

const frame::AircraftPanel *addon_panel(uint32_t ident) {
    for (const auto *p : kAddonPanels)
        if (p->ident == ident) return p;
    return nullptr;
}

// A floating window's frame around its panel: borders and a caption.
constexpr int32_t kFloatBorder = 4, kFloatCaption = 20;

enum class Phase { Loaded, Installing, Installed, Initializing, Running, Killing, Killed };

struct Element {
    ELEMENT_HEADER *header = nullptr;
    int index = 0;
    std::unique_ptr<unsigned char[]> buffer;  // strings: capacity + 1 + guard bytes
    uint32_t capacity = 0;                    // strings: max_string_length
    std::string shown;                        // strings: text shown after the last callback
    double x = 0, y = 0;                      // sliders
    int image = -1;                           // icons
};

struct Gauge {
    std::string name;
    std::filesystem::path file;
    void *library = nullptr;
    MODULE_LINKAGE *linkage = nullptr;
    GAUGE_IMPORT_TABLE *imports = nullptr;
    GAUGEHDR *header = nullptr;
    ELEMENT_HEADER *root = nullptr;
    std::vector<Element> elements;
    std::vector<MOUSERECT *> areas;
    std::vector<std::string> area_names;  // one per area when the module names them
    int window = -1;                      // index into the system windows; -1: placed in none
    Phase phase = Phase::Loaded;
};

struct SystemWindow {
    uint32_t ident = 0;
    bool main = false;
    std::string title;
    PlatRect rect{};
    bool open = false;
    PlatWindow handle = nullptr;
};

struct AddonState {
    PlatWindow floating = nullptr;  // FS98FLOAT frame, when floating
    PlatWindow panel = nullptr;     // the window the clicks go to
};

struct VarSlot {
    std::string name;
    int32_t *ptr = nullptr;
    int32_t last = 0;
    std::string owner;                   // registering gauge; "" for the outside registrar
    std::vector<const Gauge *> binders;  // gauges that bound it, which keep its address
};

struct SimValue {
    double number = 0.0;
    bool is_text = false;
    const std::string *text = nullptr;  // stable: kept in Impl::texts_
};

bool is_modifier(uint8_t vk) { return vk == 0x10 || vk == 0x11 || vk == 0x12 || (vk >= 0xA0 && vk <= 0xA5); }

std::string key_name(uint8_t vk) {
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return std::string(1, static_cast<char>(vk));
    if (vk == 0x26) return "Up";
    if (vk == 0x28) return "Down";
    return fmt::format("VK_0x{:02X}", vk);
}

int32_t truncate_to_int(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// "(A:EMPTY WEIGHT, kg)" -> "EMPTY WEIGHT"; empty when the code names no simulator variable.
std::string_view calculator_variable(std::string_view code) {
    const auto a = code.find("A:");
    if (a == std::string_view::npos) return {};
    std::string_view rest = code.substr(a + 2);
    const auto end = rest.find_first_of(",)");
    return trim(rest.substr(0, end));
}

std::string read_file(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw LoadError(fmt::format("{}: cannot read the panel configuration", path.string()));
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

struct Sim::Impl final : platform::Observer {
    explicit Impl(Options o) : options_(std::move(o)) {}
    ~Impl() override { shut_down(); }

    void start();
    void shut_down();

    // Services the modules call (through the PANELS table).
    Gauge *caller(const char *op, bool needs_initialize);
    void key_event(uint32_t id, int32_t value);
    int32_t register_var(void *var, int32_t type, const char *name);
    void unregister_var(const char *name);
    void initialize_var(MODULE_VAR *var, const char *name);
    void lookup_var(MODULE_VAR *var);
    int32_t calculator(const char *code, FLOAT64 *f, int32_t *i, const char **s);
    int32_t window_visible(uint32_t ident);
    void element_list(const char *op, ELEMENT_HEADER *element);

    // Observer of the platform.
    void posted(PlatWindow window, std::string_view title, const platform::PostedMessage &m) override;
    void post_skipped(std::string_view title, uint32_t message) override;
    void key(uint8_t vk, bool down) override;
    void sound(const platform::SoundEvent &e) override;

    // The service cycle.
    void load(Gauge &g);
    void unload(Gauge &g);
    void install(Gauge &g);
    void initialize(Gauge &g);
    void kill(Gauge &g);
    void tick_once();
    void update(Gauge &g);
    void run_element(Gauge &g, Element &e);
    void draw(Gauge &g);
    void deliver_click(Gauge &g, std::size_t area, int x, int y, uint32_t flags);
    void after_callback();

    // Windows.
    int window_index(uint32_t ident) const;
    void set_window(int index, bool open, std::string_view module, bool recorded = true);
    void open_addon(const frame::AircraftPanel &p);
    void close_addon(const frame::AircraftPanel &p);

    Record &record(Kind kind);
    void problem(std::string text);
    Gauge &gauge(std::string_view name);
    VarSlot *slot(std::string_view name);
    void set_sim_value(std::string_view name, double number, const std::string *text, bool is_text);

    struct Enter {
        Enter(Impl &impl, Gauge &g) : impl_(impl), previous_(impl.current_) {
            impl_.current_ = &g;
            platform::set_current_module(g.name);
        }
        ~Enter() {
            impl_.current_ = previous_;
            platform::set_current_module(previous_ ? std::string_view(previous_->name) : std::string_view());
        }
        Impl &impl_;
        Gauge *previous_;
    };

    Options options_;
    std::filesystem::path gauges_dir_;
    PanelConfig config_;
    std::vector<std::unique_ptr<Gauge>> gauges_;
    std::vector<SystemWindow> windows_;
    PlatWindow main_ = nullptr;
    PlatWindow main_view_ = nullptr;
    std::map<uint32_t, AddonState> addons_;
    std::map<std::string, VarSlot, std::less<>> vars_;
    std::vector<VarSlot *> snapshot_;  // registration order
    std::array<int32_t, 55> registrar_{};
    std::map<int, double> tokens_;
    std::map<std::string, SimValue, std::less<>> sim_;
    std::deque<std::string> texts_;  // every text ever answered stays valid for the Sim's life
    Trace trace_;
    int64_t updates_ = 0;
    Gauge *current_ = nullptr;
    bool started_ = false;
};

namespace {

Sim::Impl *g_active = nullptr;

// The panel-services table. Every entry forwards to the one live host.
void svc_trigger_key_event(uint32_t id, uint32_t value) {
    if (g_active && g_active->caller("trigger_key_event", true)) g_active->key_event(id, static_cast<int32_t>(value));
}
int32_t svc_register_var_by_name(void *var, int32_t type, const char *name) {
    return g_active ? g_active->register_var(var, type, name) : 0;
}
void svc_unregister_var_by_name(const char *name) {
    if (g_active) g_active->unregister_var(name);
}
void svc_initialize_var_by_name(MODULE_VAR *var, const char *name) {
    if (g_active) g_active->initialize_var(var, name);
}
void svc_lookup_var(MODULE_VAR *var) {
    if (g_active) g_active->lookup_var(var);
}
int32_t svc_execute_calculator_code(const char *code, FLOAT64 *f, int32_t *i, const char **s) {
    return g_active ? g_active->calculator(code, f, i, s) : 0;
}
int32_t svc_is_panel_window_visible_ident(uint32_t ident) { return g_active ? g_active->window_visible(ident) : 0; }
void svc_element_list_query(ELEMENT_HEADER *e) {
    if (g_active) g_active->element_list("element_list_query", e);
}
void svc_element_list_install(ELEMENT_HEADER *e, int32_t) {
    if (g_active) g_active->element_list("element_list_install", e);
}
void svc_element_list_initialize(ELEMENT_HEADER *e) {
    if (g_active) g_active->element_list("element_list_initialize", e);
}
void svc_element_list_update(ELEMENT_HEADER *e) {
    if (g_active) g_active->element_list("element_list_update", e);
}
void svc_element_list_generate(ELEMENT_HEADER *e, int32_t) {
    if (g_active) g_active->element_list("element_list_generate", e);
}
void svc_element_list_plot(ELEMENT_HEADER *e) {
    if (g_active) g_active->element_list("element_list_plot", e);
}
void svc_element_list_erase(ELEMENT_HEADER *e) {
    if (g_active) g_active->element_list("element_list_erase", e);
}
void svc_element_list_kill(ELEMENT_HEADER *e) {
    if (g_active) g_active->element_list("element_list_kill", e);
}

PANELS kPanels = {
    1,
    &svc_trigger_key_event,
    &svc_register_var_by_name,
    &svc_unregister_var_by_name,
    &svc_initialize_var_by_name,
    &svc_lookup_var,
    &svc_execute_calculator_code,
    &svc_is_panel_window_visible_ident,
    &svc_element_list_query,
    &svc_element_list_install,
    &svc_element_list_initialize,
    &svc_element_list_update,
    &svc_element_list_generate,
    &svc_element_list_plot,
    &svc_element_list_erase,
    &svc_element_list_kill,
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Start and stop

void Sim::Impl::start() {
    if (g_active) throw LoadError("another crew::Sim is alive in this process; the platform holds one at a time");
    g_active = this;
    started_ = true;
    trace_.reserve(1 << 14);

    gauges_dir_ = options_.gauges_dir.empty() ? default_gauges_dir() : options_.gauges_dir;

    platform::reset();
    platform::set_observer(this);
    platform::set_library_dir(gauges_dir_.string());
    platform::set_screen(
        {options_.screen.width_mm, options_.screen.height_mm, options_.screen.width_px, options_.screen.height_px});
    if (!options_.current_directory.empty()) platform::set_current_directory(options_.current_directory);
    if (options_.addon_settings)
        platform::set_file(platform::current_directory() + kSettingsFile, *options_.addon_settings);
    platform::set_sound_settings({options_.sound_root.string(), options_.sound_ticks, options_.rate});
    platform::set_update(0);

    for (const auto &[id, v] : options_.tokens) tokens_[id] = v;
    for (const auto &[name, v] : options_.sim) {
        if (const auto *d = std::get_if<double>(&v))
            set_sim_value(name, *d, nullptr, false);
        else
            set_sim_value(name, 0.0, &texts_.emplace_back(std::get<std::string>(v)), true);
    }

    for (const auto &[title, w] : options_.addon_windows) {
        const bool known =
            title == frame::panel::main_view.title ||
            std::any_of(kAddonPanels.begin(), kAddonPanels.end(), [&](const auto *p) { return title == p->title; });
        if (!known)
            throw LoadError(
                fmt::format("Options::addon_windows: \"{}\" is not a window of the aircraft add-on", title));
        if (w.width < 0 || w.height < 0)
            throw LoadError(fmt::format("Options::addon_windows: \"{}\" has a negative size", title));
    }

    // The simulator's main window, and the add-on's main view docked in it.
    main_ = platform::create_window(platform::kMainClass, "Flight Simulator", nullptr,
                                    PlatRect{0, 0, options_.screen.width_px, options_.screen.height_px});
    {
        int w = static_cast<int>(frame::panel::main_view.width), h = static_cast<int>(frame::panel::main_view.height);
        if (auto it = options_.addon_windows.find(frame::panel::main_view.title); it != options_.addon_windows.end()) {
            if (it->second.width > 0) w = it->second.width;
            if (it->second.height > 0) h = it->second.height;
        }
        main_view_ =
            platform::create_window(platform::kChildClass, frame::panel::main_view.title, main_, PlatRect{0, 0, w, h});
    }

    // Panel configuration and its windows.
    if (options_.panel_config.empty()) {
        const auto file = gauges_dir_ / "panel.cfg";
        config_ = parse_panel_config(read_file(file), file.string());
    } else {
        config_ = parse_panel_config(options_.panel_config, "Options::panel_config");
    }
    for (const PanelWindowDef &d : config_.windows) {
        SystemWindow w;
        w.ident = d.ident;
        w.main = d.main;
        w.title = d.title;
        w.rect = PlatRect{d.x, d.y, d.x + d.width, d.y + d.height};
        windows_.push_back(std::move(w));
    }

    // The outside registrar's names exist before any module installs.
    {
        const auto names = outside_registrar_names();
        std::set<std::string, std::less<>> known(names.begin(), names.end());
        for (const auto &[name, value] : options_.crew_vars)
            if (!known.count(name))
                throw LoadError(
                    fmt::format("Options::crew_vars: '{}' is not a variable of the outside registrar", name));
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::string name(names[i]);
            auto it = options_.crew_vars.find(name);
            registrar_[i] = it != options_.crew_vars.end() ? it->second : 0;
            VarSlot &s = vars_[name];
            s = VarSlot{name, &registrar_[i], registrar_[i], ""};
            snapshot_.push_back(&s);
        }
    }

    // Which gauges, in which order.
    std::vector<std::pair<std::string, int>> wanted;  // name, window index
    auto placed = [&](std::string_view module) {
        for (std::size_t w = 0; w < config_.windows.size(); ++w)
            for (const PanelGaugeLine &g : config_.windows[w].gauges)
                if (g.module == module) return static_cast<int>(w);
        return -1;
    };
    if (options_.modules.empty()) {
        for (std::size_t w = 0; w < config_.windows.size(); ++w)
            for (const PanelGaugeLine &g : config_.windows[w].gauges) {
                if (std::filesystem::exists(gauges_dir_ / (g.module + ".so"))) {
                    wanted.emplace_back(g.module, static_cast<int>(w));
                } else {
                    // Modules are still being written: a missing one is noted, the rest run.
                    problem(fmt::format("gauge '{}' of the panel configuration (line {}) has no file {}", g.module,
                                        g.line, (gauges_dir_ / (g.module + ".so")).string()));
                }
            }
    } else {
        for (const std::string &m : options_.modules) {
            if (std::any_of(wanted.begin(), wanted.end(), [&](const auto &p) { return p.first == m; }))
                throw LoadError(fmt::format("Options::modules: '{}' is named twice", m));
            wanted.emplace_back(m, placed(m));
        }
    }

    for (const auto &[name, window] : wanted) {
        auto g = std::make_unique<Gauge>();
        g->name = name;
        g->file = gauges_dir_ / (name + ".so");
        g->window = window;
        gauges_.push_back(std::move(g));
        load(*gauges_.back());
    }

    // Windows open at start: the main one, those the configuration shows, and Options::open.
    for (std::size_t i = 0; i < windows_.size(); ++i)
        if (config_.windows[i].visible) set_window(static_cast<int>(i), true, "", false);
    for (uint32_t ident : options_.open) {
        if (const auto *p = addon_panel(ident)) {
            open_addon(*p);
            continue;
        }
        const int i = window_index(ident);
        if (i < 0)
            throw LoadError(fmt::format("Options::open: window {} is not defined by the panel configuration", ident));
        set_window(i, true, "", false);  // the starting state, not an effect
    }

    // All installs first, then all initialises: the published names exist before anyone binds.
    for (auto &g : gauges_) install(*g);
    for (auto &g : gauges_) initialize(*g);
}

void Sim::Impl::shut_down() {
    if (!started_) return;
    for (auto it = gauges_.rbegin(); it != gauges_.rend(); ++it) {
        kill(**it);
        unload(**it);
    }
    gauges_.clear();
    platform::set_observer(nullptr);
    platform::set_current_module({});
    platform::reset();
    if (g_active == this) g_active = nullptr;
    started_ = false;
}

// ---------------------------------------------------------------------------------------------
// Loading and unloading

void Sim::Impl::load(Gauge &g) {
    const std::string file = g.file.string();
    if (!std::filesystem::exists(g.file)) throw LoadError(fmt::format("{}: no such gauge file", file));
    void *lib = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        const char *err = dlerror();
        throw LoadError(fmt::format("{}: cannot be loaded: {}", file, err ? err : "unknown error"));
    }
    auto refuse = [&](std::string why) {
        dlclose(lib);
        throw LoadError(fmt::format("{}: {}", file, why));
    };
    auto *linkage = static_cast<MODULE_LINKAGE *>(dlsym(lib, "Linkage"));
    auto *imports = static_cast<GAUGE_IMPORT_TABLE *>(dlsym(lib, "ImportTable"));
    if (!linkage) refuse("exports no Linkage (not a gauge module)");
    if (!imports) refuse("exports no ImportTable (not a gauge module)");
    if (linkage->module_id != GAUGE_MODULE_ID)
        refuse(fmt::format("module id {:#x} is not {:#x}", linkage->module_id, static_cast<int>(GAUGE_MODULE_ID)));
    if (linkage->module_version != GAUGE_LINK_VERSION_PANEL && linkage->module_version != GAUGE_LINK_VERSION_BACKGROUND)
        refuse(fmt::format("link version {:#x} is neither 0x800 nor 0x900", linkage->module_version));
    GAUGEHDR *h = linkage->gauge_table[0];
    if (!h) refuse("has no gauge header in its module record");
    if (h->gauge_header_version != GAUGE_HEADER_VERSION)
        refuse(fmt::format("gauge header version {} is not {}", h->gauge_header_version,
                           static_cast<int>(GAUGE_HEADER_VERSION)));
    if (!h->gauge_name || g.name != h->gauge_name)
        refuse(fmt::format("gauge name '{}' differs from the file name '{}'", h->gauge_name ? h->gauge_name : "(null)",
                           g.name));
    if (imports->panels.id != GAUGE_IMPORT_PANELS || imports->panels.table != nullptr || imports->end.id != 0 ||
        imports->end.table != nullptr)
        refuse(fmt::format("import table is not {{0x0F, null}}, {{0, null}} (found {{{:#x}, {}}}, {{{:#x}, {}}})",
                           imports->panels.id, imports->panels.table ? "set" : "null", imports->end.id,
                           imports->end.table ? "set" : "null"));
    if (!h->gauge_callback) refuse("gauge header has no gauge callback");
    if (!h->elements_list || !h->elements_list[0]) refuse("gauge header has no element list");

    // The element chain, depth first, with a host text buffer for every string.
    std::vector<Element> elements;
    std::vector<ELEMENT_HEADER *> pending{h->elements_list[0]};
    while (!pending.empty()) {
        ELEMENT_HEADER *e = pending.back();
        pending.pop_back();
        if (static_cast<int>(elements.size()) >= kMaxElements) refuse("element chain does not end");
        Element el;
        el.header = e;
        el.index = static_cast<int>(elements.size());
        if (e->element_type == ELEMENT_TYPE_STRING) {
            auto *s = reinterpret_cast<ELEMENT_STRING *>(e);
            el.capacity = s->max_string_length;
            if (el.capacity > 65536)
                refuse(fmt::format("string element {} asks for {} characters", el.index, el.capacity));
            const std::size_t bytes = el.capacity + 1 + kGuardBytes;
            el.buffer = std::make_unique<unsigned char[]>(bytes);
            std::memset(el.buffer.get() + el.capacity + 1, kGuard, kGuardBytes);
            el.shown.reserve(el.capacity + 1);
            s->string = reinterpret_cast<char *>(el.buffer.get());
        } else if (e->element_type != ELEMENT_TYPE_STATIC_IMAGE && e->element_type != ELEMENT_TYPE_SLIDER &&
                   e->element_type != ELEMENT_TYPE_ICON) {
            refuse(fmt::format("element {} has unknown type {}", el.index, e->element_type));
        }
        elements.push_back(std::move(el));
        if (e->next_element) {
            std::vector<ELEMENT_HEADER *> children;
            for (ELEMENT_HEADER **c = e->next_element; *c; ++c) {
                if (children.size() > static_cast<std::size_t>(kMaxElements)) refuse("element list does not end");
                children.push_back(*c);
            }
            for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(*it);
        }
    }

    // Mouse rectangles: the child areas in list order.
    std::vector<MOUSERECT *> areas;
    if (h->mouse_rect) {
        int n = 0;
        for (MOUSERECT *r = h->mouse_rect; r->rect_type != MOUSE_RECT_EOL; ++r) {
            if (++n > kMaxElements) refuse("mouse rectangle list does not end");
            if (r->rect_type == MOUSE_RECT_CHILD) areas.push_back(r);
        }
    }

    g.library = lib;
    g.linkage = linkage;
    g.imports = imports;
    g.header = h;
    g.root = h->elements_list[0];
    g.elements = std::move(elements);
    g.areas = std::move(areas);
    g.area_names.clear();
    g.phase = Phase::Loaded;

    Enter enter(*this, g);
    for (const Element &el : g.elements)
        if (el.header->gauge_header != h)
            problem(fmt::format("element {} does not point back to its gauge header", el.index));
    for (MOUSERECT *r : g.areas)
        if (!r->mouse_function) problem(fmt::format("a mouse area at ({},{}) has no handler", r->box.x, r->box.y));
    const auto *names = static_cast<const char *const *>(dlsym(lib, "MouseAreaNames"));
    if (!names) {
        problem("exports no MouseAreaNames");
    } else {
        std::vector<std::string> list;
        for (const char *const *n = names; *n && list.size() <= static_cast<std::size_t>(kMaxElements); ++n)
            list.emplace_back(*n);
        std::set<std::string> unique(list.begin(), list.end());
        if (list.size() != g.areas.size())
            problem(fmt::format("{} mouse-area names for {} child rectangles", list.size(), g.areas.size()));
        else if (unique.size() != list.size() || unique.count(""))
            problem("mouse-area names are empty or repeated");
        g.area_names = std::move(list);
    }

    imports->panels.table = &kPanels;
}

void Sim::Impl::unload(Gauge &g) {
    if (!g.library) return;
    // Names it registered and never withdrew die with it.
    for (auto it = vars_.begin(); it != vars_.end();) {
        if (it->second.owner == g.name) {
            Record &r = record(Kind::Problem);
            r.module = g.name;
            r.text = fmt::format("{} unloaded with '{}' still registered", g.name, it->first);
            snapshot_.erase(std::remove(snapshot_.begin(), snapshot_.end(), &it->second), snapshot_.end());
            it = vars_.erase(it);
        } else {
            ++it;
        }
    }
    {
        // What the module runs while it unloads (static destructors) is still its doing.
        Enter enter(*this, g);
        dlclose(g.library);
    }
    GAUGE_IMPORT_TABLE *imports = g.imports;
    g.library = nullptr;
    g.linkage = nullptr;
    g.imports = nullptr;
    g.header = nullptr;
    g.root = nullptr;
    g.elements.clear();
    g.areas.clear();
    const std::string file = g.file.string();
    if (void *still = dlopen(file.c_str(), RTLD_LAZY | RTLD_NOLOAD)) {
        dlclose(still);
        Record &r = record(Kind::Problem);
        r.module = g.name;
        r.text = fmt::format("{} is still in the process after its unload", file);
        // Still mapped, so its table can be handed back as shipped for a later load.
        if (imports) imports->panels.table = nullptr;
    }
}

void Sim::Impl::install(Gauge &g) {
    Enter enter(*this, g);
    g.phase = Phase::Installing;
    g.header->gauge_callback(g.header, PRE_INSTALL, 0);
    if (g.header->install_routine) g.header->install_routine(0);
    after_callback();
    g.phase = Phase::Installed;
}

void Sim::Impl::initialize(Gauge &g) {
    Enter enter(*this, g);
    g.phase = Phase::Initializing;
    g.header->gauge_callback(g.header, PRE_INITIALIZE, 0);
    if (g.header->initialize_routine) g.header->initialize_routine();
    after_callback();
    g.phase = Phase::Running;
}

void Sim::Impl::kill(Gauge &g) {
    if (!g.header || g.phase == Phase::Loaded || g.phase == Phase::Killed) return;
    Enter enter(*this, g);
    g.phase = Phase::Killing;
    g.header->gauge_callback(g.header, PRE_KILL, 0);
    if (g.header->kill_routine) g.header->kill_routine();
    after_callback();
    g.phase = Phase::Killed;
}

// ---------------------------------------------------------------------------------------------
// The update

void Sim::Impl::tick_once() {
    platform::set_update(updates_);
    for (auto &g : gauges_)
        if (g->phase == Phase::Running) update(*g);
    for (auto &g : gauges_)
        if (g->phase == Phase::Running && g->window >= 0 && windows_[static_cast<std::size_t>(g->window)].open)
            draw(*g);
    // The simulated windows have handled what was posted to them (it is in the trace).
    platform::discard_all_messages();
    ++updates_;
    platform::set_update(updates_);
}

void Sim::Impl::update(Gauge &g) {
    Enter enter(*this, g);
    g.header->gauge_callback(g.header, PRE_UPDATE, 0);
    if (g.header->update_routine) g.header->update_routine();
    after_callback();
    for (Element &e : g.elements) run_element(g, e);
}

void Sim::Impl::run_element(Gauge &, Element &e) {
    switch (e.header->element_type) {
    case ELEMENT_TYPE_SLIDER: {
        auto *s = reinterpret_cast<ELEMENT_SLIDER *>(e.header);
        if (s->update_x) {
            e.x = s->update_x(s);
            after_callback();
        }
        if (s->update_y) {
            e.y = s->update_y(s);
            after_callback();
        }
        break;
    }
    case ELEMENT_TYPE_STRING: {
        auto *s = reinterpret_cast<ELEMENT_STRING *>(e.header);
        if (!s->update) break;
        char *buffer = reinterpret_cast<char *>(e.buffer.get());
        s->update(s);
        after_callback();
        if (s->string != buffer) {
            problem(fmt::format("string element {} replaced its host text buffer", e.index));
            s->string = buffer;
        }
        const unsigned char *guard = e.buffer.get() + e.capacity + 1;
        if (std::any_of(guard, guard + kGuardBytes, [](unsigned char c) { return c != kGuard; })) {
            problem(fmt::format("string element {} wrote past its {} characters", e.index, e.capacity));
            std::memset(e.buffer.get() + e.capacity + 1, kGuard, kGuardBytes);
            buffer[e.capacity] = '\0';
        } else if (!std::memchr(buffer, 0, e.capacity + 1)) {
            problem(fmt::format("string element {} left its text unterminated", e.index));
            buffer[e.capacity] = '\0';
        }
        const std::string_view now =
            (e.header->image_flags & IMAGE_HIDDEN) ? std::string_view() : std::string_view(buffer);
        if (now != e.shown) {
            e.shown.assign(now);
            Record &r = record(Kind::TextChange);
            r.text = e.shown;
            r.id = e.index;
        }
        break;
    }
    case ELEMENT_TYPE_ICON: {
        auto *i = reinterpret_cast<ELEMENT_ICON *>(e.header);
        if (i->update) {
            e.image = static_cast<int>(i->update(i));
            after_callback();
        }
        break;
    }
    default: break;
    }
}

void Sim::Impl::draw(Gauge &g) {
    Enter enter(*this, g);
    g.header->gauge_callback(g.header, PRE_DRAW, 0);
    if (g.header->draw_routine) g.header->draw_routine();
    after_callback();
}

void Sim::Impl::deliver_click(Gauge &g, std::size_t area, int x, int y, uint32_t flags) {
    MOUSERECT *r = g.areas[area];
    {
        Record &rec = record(Kind::Click);
        rec.module = g.name;
        rec.text = area < g.area_names.size() ? g.area_names[area] : "";
        rec.x = x;
        rec.y = y;
        rec.value = flags;
    }
    if (g.window < 0 || !windows_[static_cast<std::size_t>(g.window)].open) {
        Record &p = record(Kind::Problem);
        p.module = g.name;
        p.text = fmt::format("click on {} while its panel window is closed", g.name);
    }
    if (!r->mouse_function || g.phase != Phase::Running) return;
    Enter enter(*this, g);
    PIXPOINT point{x, y};
    r->mouse_function(&point, flags);
    after_callback();
}

// Every variable change since the last look, attributed to the module whose callback just ran.
void Sim::Impl::after_callback() {
    for (VarSlot *s : snapshot_) {
        const int32_t now = *s->ptr;
        if (now == s->last) continue;
        Record &r = record(Kind::VarChange);
        r.text = s->name;
        r.id = s->last;
        r.value = now;
        s->last = now;
    }
}

// ---------------------------------------------------------------------------------------------
// Services

Record &Sim::Impl::record(Kind kind) {
    Record &r = trace_.emplace_back();
    r.update = updates_;
    r.kind = kind;
    if (current_) r.module = current_->name;
    return r;
}

void Sim::Impl::problem(std::string text) { record(Kind::Problem).text = std::move(text); }

Gauge *Sim::Impl::caller(const char *op, bool needs_initialize) {
    if (!current_) {
        problem(fmt::format("{} called outside any gauge callback", op));
        return nullptr;
    }
    if (current_->phase == Phase::Killed) {
        // A killed module is on its way out: what it asks for is not carried out.
        problem(fmt::format("{} called after PRE_KILL", op));
        return nullptr;
    }
    if (needs_initialize && current_->phase < Phase::Initializing)
        problem(fmt::format("{} called before PRE_INITIALIZE", op));
    return current_;
}

int Sim::Impl::window_index(uint32_t ident) const {
    for (std::size_t i = 0; i < windows_.size(); ++i)
        if (!windows_[i].main && windows_[i].ident == ident) return static_cast<int>(i);
    return -1;
}

void Sim::Impl::set_window(int index, bool open, std::string_view module, bool recorded) {
    SystemWindow &w = windows_[static_cast<std::size_t>(index)];
    if (w.main) open = true;  // the main panel window never closes
    if (open && !w.open) w.handle = platform::create_window(platform::kChildClass, w.title, main_, w.rect);
    if (!open && w.open) {
        platform::destroy_window(w.handle);
        w.handle = nullptr;
    }
    w.open = open;
    if (w.main || !recorded) return;
    Record &r = record(open ? Kind::WindowOpen : Kind::WindowClose);
    r.module = std::string(module);
    r.id = w.ident;
}

void Sim::Impl::open_addon(const frame::AircraftPanel &p) {
    AddonState &a = addons_[p.ident];
    if (platform::window_exists(a.panel)) return;
    AddonWindow cfg;
    if (auto it = options_.addon_windows.find(p.title); it != options_.addon_windows.end()) cfg = it->second;
    const int32_t w = cfg.width > 0 ? cfg.width : static_cast<int32_t>(p.width);
    const int32_t h = cfg.height > 0 ? cfg.height : static_cast<int32_t>(p.height);
    const int32_t left = 100, top = 100;
    if (cfg.docked) {
        a.floating = nullptr;
        a.panel =
            platform::create_window(platform::kChildClass, p.title, main_, PlatRect{left, top, left + w, top + h});
    } else {
        a.floating = platform::create_window(
            platform::kFloatClass, p.title, nullptr,
            PlatRect{left - kFloatBorder, top - kFloatCaption, left + w + kFloatBorder, top + h + kFloatBorder});
        a.panel =
            platform::create_window(platform::kChildClass, p.title, a.floating, PlatRect{left, top, left + w, top + h});
    }
}

void Sim::Impl::close_addon(const frame::AircraftPanel &p) {
    auto it = addons_.find(p.ident);
    if (it == addons_.end()) return;
    platform::destroy_window(it->second.floating ? it->second.floating : it->second.panel);
    addons_.erase(it);
}

void Sim::Impl::key_event(uint32_t id, int32_t value) {
    if (id == kEventOpenWindow || id == kEventCloseWindow) {
        const auto ident = static_cast<uint32_t>(value);
        const bool open = id == kEventOpenWindow;
        if (const auto *p = addon_panel(ident)) {
            Record &r = record(Kind::KeyEvent);
            r.id = id;
            r.value = value;
            if (open)
                open_addon(*p);
            else
                close_addon(*p);
            return;
        }
        if (const int i = window_index(ident); i >= 0) {
            set_window(i, open, current_ ? std::string_view(current_->name) : std::string_view());
            return;
        }
    }
    Record &r = record(Kind::KeyEvent);
    r.id = id;
    r.value = value;
}

VarSlot *Sim::Impl::slot(std::string_view name) {
    auto it = vars_.find(name);
    return it != vars_.end() ? &it->second : nullptr;
}

int32_t Sim::Impl::register_var(void *var, int32_t type, const char *name) {
    Gauge *g = caller("register_var_by_name", false);
    if (!g) return 0;
    if (!name || !*name || !var) {
        problem("register_var_by_name without a name or a variable");
        return 0;
    }
    if (type != GAUGE_VAR_TYPE_INT32) problem(fmt::format("'{}' registered with type {}, not 19", name, type));
    if (const VarSlot *s = slot(name)) {
        problem(fmt::format("'{}' registered twice (first by {})", name,
                            s->owner.empty() ? "the outside registrar" : s->owner));
        return 0;
    }
    VarSlot &s = vars_[name];
    s = VarSlot{name, static_cast<int32_t *>(var), *static_cast<int32_t *>(var), g->name};
    snapshot_.push_back(&s);
    return 1;
}

void Sim::Impl::unregister_var(const char *name) {
    Gauge *g = caller("unregister_var_by_name", false);
    if (!g) return;
    auto it = name ? vars_.find(std::string_view(name)) : vars_.end();
    if (it == vars_.end()) {
        problem(fmt::format("unregister_var_by_name: '{}' is not registered", name ? name : "(null)"));
        return;
    }
    if (it->second.owner != g->name) {
        problem(fmt::format("unregister_var_by_name: '{}' belongs to {}", name,
                            it->second.owner.empty() ? "the outside registrar" : it->second.owner));
        return;
    }
    // A binder that still runs keeps the withdrawn integer's address and will write through it.
    for (const Gauge *b : it->second.binders)
        if (b != g && b->phase != Phase::Killing && b->phase != Phase::Killed)
            problem(fmt::format("'{}' withdrawn while {} still binds it", it->first, b->name));
    snapshot_.erase(std::remove(snapshot_.begin(), snapshot_.end(), &it->second), snapshot_.end());
    vars_.erase(it);
}

void Sim::Impl::initialize_var(MODULE_VAR *var, const char *name) {
    if (!caller("initialize_var_by_name", true) || !var) return;
    VarSlot *s = name ? slot(name) : nullptr;
    if (!s) {
        problem(fmt::format("initialize_var_by_name: '{}' is registered by nobody", name ? name : "(null)"));
        var->var_ptr = nullptr;
        return;
    }
    var->var_ptr = s->ptr;
    var->var_type = GAUGE_VAR_TYPE_INT32;
    if (std::find(s->binders.begin(), s->binders.end(), current_) == s->binders.end()) s->binders.push_back(current_);
    var->var_value = *s->ptr;
}

void Sim::Impl::lookup_var(MODULE_VAR *var) {
    if (!caller("lookup_var", true) || !var) return;
    var->var_old = var->var_value;
    auto it = tokens_.find(var->id);
    var->var_value = it != tokens_.end() ? it->second : 0.0;
}

int32_t Sim::Impl::calculator(const char *code, FLOAT64 *f, int32_t *i, const char **s) {
    if (!caller("execute_calculator_code", true)) return 0;
    const std::string_view name = calculator_variable(code ? code : "");
    auto it = sim_.find(name);
    const SimValue *v = it != sim_.end() ? &it->second : nullptr;
    if (f) *f = v ? v->number : 0.0;
    if (i) *i = v ? truncate_to_int(v->number) : 0;
    // The simulator returns no text for a variable it does not know.
    if (s) *s = v && v->text ? v->text->c_str() : nullptr;
    return v ? 1 : 0;
}

void Sim::Impl::set_sim_value(std::string_view name, double number, const std::string *text, bool is_text) {
    SimValue v;
    v.is_text = is_text;
    if (is_text) {
        v.text = text;
        // A text asked for as a number reads as the number it spells, else 0.
        char *end = nullptr;
        const double d = std::strtod(text->c_str(), &end);
        v.number = end != text->c_str() ? d : 0.0;
    } else {
        v.number = number;
        v.text = &texts_.emplace_back(fmt::format("{}", number));
    }
    sim_.insert_or_assign(std::string(name), v);
}

int32_t Sim::Impl::window_visible(uint32_t ident) {
    if (!caller("is_panel_window_visible_ident", true)) return 0;
    if (auto it = options_.window_answers.find(ident); it != options_.window_answers.end()) return it->second;
    if (addon_panel(ident)) {
        auto a = addons_.find(ident);
        return a != addons_.end() && platform::window_exists(a->second.panel) ? 1 : 0;
    }
    const int i = window_index(ident);
    return i >= 0 && windows_[static_cast<std::size_t>(i)].open ? 1 : 0;
}

void Sim::Impl::element_list(const char *op, ELEMENT_HEADER *element) {
    Gauge *g = caller(op, false);
    if (g && element != g->root)
        problem(fmt::format("{} called with an element that is not the root of {}", op, g->name));
}

// ---------------------------------------------------------------------------------------------
// What leaves the modules through the platform

void Sim::Impl::posted(PlatWindow, std::string_view title, const platform::PostedMessage &m) {
    Record &r = record(Kind::Mouse);
    r.text = std::string(title);
    r.id = m.message;
    r.value = static_cast<int64_t>(m.wparam);
    const auto lp = static_cast<uint64_t>(m.lparam);
    r.x = static_cast<int32_t>(lp & 0xFFFFu);
    r.y = static_cast<int16_t>(static_cast<uint16_t>((lp >> 16) & 0xFFFFu));
}

void Sim::Impl::post_skipped(std::string_view title, uint32_t message) {
    Record &r = record(Kind::MouseSkipped);
    r.text = std::string(title);
    r.id = message;
}

void Sim::Impl::key(uint8_t vk, bool down) {
    record(down ? Kind::KeyDown : Kind::KeyUp).id = vk;
    if (!down || is_modifier(vk)) return;
    std::string text;
    if (platform::key_held(0x10) || platform::key_held(0xA0) || platform::key_held(0xA1)) text += "Shift+";
    if (platform::key_held(0x11) || platform::key_held(0xA2) || platform::key_held(0xA3)) text += "Ctrl+";
    if (platform::key_held(0x12) || platform::key_held(0xA4) || platform::key_held(0xA5)) text += "Alt+";
    text += key_name(vk);
    record(Kind::Keystroke).text = std::move(text);
}

void Sim::Impl::sound(const platform::SoundEvent &e) {
    switch (e.op) {
    case platform::SoundOp::Play: record(Kind::SoundPlay).text = std::string(e.path); break;
    case platform::SoundOp::GroupAdd: {
        Record &r = record(Kind::GroupAdd);
        r.group = std::string(e.group);
        r.text = std::string(e.path);
        break;
    }
    case platform::SoundOp::GroupPlay: {
        Record &r = record(Kind::GroupPlay);
        r.group = std::string(e.group);
        if (e.files) r.files = *e.files;
        break;
    }
    case platform::SoundOp::GroupDelete: record(Kind::GroupDelete).group = std::string(e.group); break;
    case platform::SoundOp::Terminate: record(Kind::SoundTerminate); break;
    }
}

Gauge &Sim::Impl::gauge(std::string_view name) {
    for (auto &g : gauges_)
        if (g->name == name) return *g;
    throw std::invalid_argument(fmt::format("no gauge '{}' is loaded", name));
}

// ---------------------------------------------------------------------------------------------
// Sim

Sim::Sim(Options options) : impl_(std::make_unique<Impl>(std::move(options))) { impl_->start(); }

Sim::~Sim() = default;

void Sim::shutdown() { impl_->shut_down(); }

void Sim::tick(int n) {
    for (int i = 0; i < n; ++i) impl_->tick_once();
}

int64_t Sim::updates() const { return impl_->updates_; }

bool Sim::click(std::string_view gauge, int x, int y, uint32_t flags) {
    Gauge &g = impl_->gauge(gauge);
    for (std::size_t i = 0; i < g.areas.size(); ++i) {
        const PIXBOX &b = g.areas[i]->box;
        if (x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h && (g.areas[i]->event_flags & flags) != 0) {
            impl_->deliver_click(g, i, x, y, flags);
            return true;
        }
    }
    return false;
}

bool Sim::click(std::string_view gauge, std::string_view area, uint32_t flags) {
    Gauge &g = impl_->gauge(gauge);
    const auto it = std::find(g.area_names.begin(), g.area_names.end(), area);
    if (it == g.area_names.end() || static_cast<std::size_t>(it - g.area_names.begin()) >= g.areas.size())
        throw std::invalid_argument(
            fmt::format("gauge '{}' has no mouse area '{}' (it has: {})", gauge, area, fmt::join(g.area_names, ", ")));
    const auto i = static_cast<std::size_t>(it - g.area_names.begin());
    MOUSERECT *r = g.areas[i];
    if ((r->event_flags & flags) == 0) return false;
    impl_->deliver_click(g, i, r->box.x + r->box.w / 2, r->box.y + r->box.h / 2, flags);
    return true;
}

void Sim::set_var(std::string_view name, int32_t value) {
    VarSlot *s = impl_->slot(name);
    if (!s) throw std::invalid_argument(fmt::format("no shared variable '{}' is registered", name));
    Record &r = impl_->trace_.emplace_back();
    r.update = impl_->updates_;
    r.kind = Kind::VarChange;
    r.text = s->name;
    r.id = *s->ptr;
    r.value = value;
    *s->ptr = value;
    s->last = value;
}

std::optional<int32_t> Sim::var(std::string_view name) const {
    const VarSlot *s = impl_->slot(name);
    if (!s) return std::nullopt;
    return *s->ptr;
}

void Sim::set_token(int id, double value) { impl_->tokens_[id] = value; }

void Sim::set_sim(std::string_view name, double value) { impl_->set_sim_value(name, value, nullptr, false); }

void Sim::set_sim(std::string_view name, std::string value) {
    impl_->set_sim_value(name, 0.0, &impl_->texts_.emplace_back(std::move(value)), true);
}

void Sim::open_window(uint32_t ident) {
    if (const auto *p = addon_panel(ident)) return impl_->open_addon(*p);
    const int i = impl_->window_index(ident);
    if (i < 0) throw std::invalid_argument(fmt::format("window {} is not defined by the panel configuration", ident));
    impl_->set_window(i, true, "");
}

void Sim::close_window(uint32_t ident) {
    if (const auto *p = addon_panel(ident)) return impl_->close_addon(*p);
    const int i = impl_->window_index(ident);
    if (i < 0) throw std::invalid_argument(fmt::format("window {} is not defined by the panel configuration", ident));
    impl_->set_window(i, false, "");
}

bool Sim::window_open(uint32_t ident) const {
    if (addon_panel(ident)) {
        auto a = impl_->addons_.find(ident);
        return a != impl_->addons_.end() && platform::window_exists(a->second.panel);
    }
    const int i = impl_->window_index(ident);
    return i >= 0 && impl_->windows_[static_cast<std::size_t>(i)].open;
}

void Sim::reload(std::string_view name) {
    Gauge &g = impl_->gauge(name);
    impl_->kill(g);
    impl_->unload(g);
    impl_->load(g);
    impl_->install(g);
    impl_->initialize(g);
}

const Trace &Sim::trace() const { return impl_->trace_; }

std::vector<std::string> Sim::sounds_since(std::size_t mark) const {
    std::vector<std::string> out;
    const Trace &t = impl_->trace_;
    for (std::size_t i = mark; i < t.size(); ++i)
        if (t[i].kind == Kind::SoundPlay) out.push_back(t[i].text);
    return out;
}

std::vector<Record> Sim::records(Kind kind, std::size_t since) const {
    std::vector<Record> out;
    const Trace &t = impl_->trace_;
    for (std::size_t i = since; i < t.size(); ++i)
        if (t[i].kind == kind) out.push_back(t[i]);
    return out;
}

std::vector<std::string> Sim::shown(std::string_view name) const {
    const Gauge &g = impl_->gauge(name);
    std::vector<std::string> out;
    for (const Element &e : g.elements) {
        if (e.header->element_type != ELEMENT_TYPE_STRING || (e.header->image_flags & IMAGE_HIDDEN)) continue;
        const char *text = reinterpret_cast<const char *>(e.buffer.get());
        if (*text) out.emplace_back(text);
    }
    return out;
}

ElementView Sim::element(std::string_view name, int index) const {
    const Gauge &g = impl_->gauge(name);
    if (index < 0 || static_cast<std::size_t>(index) >= g.elements.size())
        throw std::out_of_range(fmt::format("gauge '{}' has {} elements, not {}", name, g.elements.size(), index + 1));
    const Element &e = g.elements[static_cast<std::size_t>(index)];
    ElementView v;
    v.index = e.index;
    v.type = e.header->element_type;
    v.image_flags = e.header->image_flags;
    v.hidden = (v.image_flags & IMAGE_HIDDEN) != 0;
    v.bright = (v.image_flags & IMAGE_USE_BRIGHT) != 0;
    v.image = e.image;
    v.position_x = e.x;
    v.position_y = e.y;
    if (e.buffer) v.text = reinterpret_cast<const char *>(e.buffer.get());
    return v;
}

int Sim::element_count(std::string_view name) const { return static_cast<int>(impl_->gauge(name).elements.size()); }

std::vector<std::string> Sim::area_names(std::string_view name) const { return impl_->gauge(name).area_names; }

std::vector<std::string> Sim::loaded() const {
    std::vector<std::string> out;
    for (const auto &g : impl_->gauges_) out.push_back(g->name);
    return out;
}

const Options &Sim::options() const { return impl_->options_; }

}  // namespace crew
