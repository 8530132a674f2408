// The host's inside, shared by its parts: loading and ABI checks (loading.cpp), the variable
// registry and its change records (variables.cpp), windows (windows.cpp), the panel services the
// modules call (services.cpp), the trace recorder (recorder.cpp) and the service cycle (cycle.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "crew/aircraft.hpp"
#include "crew/platform_control.hpp"
#include "crew/registrar.hpp"
#include "crew/sim.hpp"
#include "frame/aircraft_panels.hpp"
#include "frame/gauge.h"
#include "frame/key_events.hpp"
#include "panel_config.hpp"

namespace crew {

namespace detail {

namespace platform = crew::platform;

constexpr const char *kSettingsFile = "\\PMDG\\MD11gauges.ini";
constexpr std::size_t kGuardBytes = 8;
constexpr unsigned char kGuard = 0xA5;
constexpr int kMaxElements = 4096;  // a chain longer than this does not end

// A floating window's frame around its panel: borders and a caption.
constexpr int32_t kFloatBorder = 4, kFloatCaption = 20;

// The aircraft add-on's panel windows that the crew operates, as the add-on ships them.
extern const std::array<const frame::AircraftPanel *, 9> kAddonPanels;

// One of the add-on's panel windows that can be opened and closed by ident: the shipped ones, as
// the panel configuration defines them (title, design size, size on the screen) and then as
// Options::addon_windows overrides them.
struct AddonPanelDef {
    uint32_t ident = 0;
    std::string title;
    int design_width = 0, design_height = 0;
    int width = 0, height = 0;  // outer size on the screen
    bool docked = false;
    bool visible = false;  // open at start
};

enum class Phase { Loaded, Installing, Installed, Initializing, Running, Killing, Killed };

struct Element {
    ELEMENT_HEADER *header = nullptr;
    int index = 0;
    std::unique_ptr<unsigned char[]> buffer;  // strings: capacity + 1 + guard bytes
    uint32_t capacity = 0;                    // strings: max_string_length
    std::string shown;                        // strings: text shown after the last callback
    double x = 0, y = 0;                      // sliders
    int image = -1;                           // icons
    std::string name;                         // the transcript's name for it (see element_names)
    int recorded_image = -1;                  // icons and sliders: as last recorded
    uint32_t recorded_flags = 0;              // IMAGE_HIDDEN | IMAGE_USE_BRIGHT as last recorded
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
    bool leaving = false;  // killed with others in one reload or shutdown, none of them unloaded yet
};

struct SystemWindow {
    uint32_t ident = 0;  // 0: the main panel, or a window with a symbolic ident (never opened by number)
    bool main = false;
    bool addon = false;  // one of the add-on's panels: opened and closed as such (Impl::addon_panels_)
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
    std::string owner;                   // registering gauge; "" for the outside registrar
    std::vector<const Gauge *> binders;  // gauges that bound it, which keep its address
};

// The values of every shared variable as last recorded, in registration order, kept as flat arrays
// grouped into runs of adjacent integers (a module's or the registrar's block), so that the check
// after every callback compares a run at once and looks at single variables only where one
// changed. The records keep registration order.
class VarSnapshot {
public:
    void add(VarSlot *s);     // registered now: its value now is its last
    void remove(VarSlot *s);  // withdrawn or gone
    void set_last(const VarSlot *s, int32_t value);
    // Calls changed(slot, last, now) for every variable whose value differs from its last, in
    // registration order, and takes the value as its last.
    template <typename Changed>
    void take_changes(Changed &&changed) {
        for (const Run &run : runs_) {
            int32_t *last = last_.data() + run.first;
            if (std::memcmp(run.start, last, run.count * sizeof(int32_t)) == 0) continue;
            for (uint32_t i = 0; i < run.count; ++i) {
                const int32_t now = run.start[i];
                if (now == last[i]) continue;
                changed(*slots_[run.first + i], last[i], now);
                last[i] = now;
            }
        }
    }

private:
    struct Run {
        const int32_t *start;
        uint32_t first;  // index of its first variable in slots_ and last_
        uint32_t count;
    };
    void rebuild_runs();
    std::vector<VarSlot *> slots_;  // registration order
    std::vector<int32_t> last_;     // parallel to slots_
    std::vector<Run> runs_;
};

struct SimValue {
    double number = 0.0;
    bool is_text = false;
    const std::string *text = nullptr;  // stable: kept in Impl::texts_
};

// The panel-services table handed to every module; each entry forwards to the one live host.
PANELS *panel_services();

}  // namespace detail

struct Sim::Impl final : platform::Observer {
    using Phase = detail::Phase;
    using Element = detail::Element;
    using Gauge = detail::Gauge;
    using VarSlot = detail::VarSlot;

    explicit Impl(Options o) : options_(std::move(o)) {}
    ~Impl() override { shut_down(); }

    // The one live host, which the panel services forward to.
    static Impl *active;

    void start();
    void shut_down();

    // Start, step by step.
    void claim_platform();
    void set_initial_values();
    void create_main_windows();
    void read_panel_config();
    void register_outside_names();
    void load_gauges();
    void open_start_windows();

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
    std::vector<Gauge *> reload(Gauge &g);
    void leave(const std::vector<Gauge *> &going);
    void tick_once();
    void update(Gauge &g);
    void run_element(Gauge &g, Element &e);
    void draw(Gauge &g);
    void deliver_click(Gauge &g, std::size_t area, int x, int y, uint32_t flags);
    PIXPOINT placement(const Gauge &g) const;  // the gauge's top-left in its panel window
    void after_callback();
    void image_change(Element &e);
    void name_elements(Gauge &g);

    // Windows.
    int window_index(uint32_t ident) const;
    void set_window(int index, bool open, std::string_view module, bool recorded = true);
    const detail::AddonPanelDef *addon_panel(uint32_t ident) const;
    void define_addon_panels();
    void open_addon(const detail::AddonPanelDef &p);
    void close_addon(const detail::AddonPanelDef &p);

    // The aircraft (aircraft_link.cpp).
    void start_aircraft();
    void update_aircraft();
    void aircraft_records();
    void aircraft_mouse(std::string_view title, const platform::PostedMessage &m);

    Record &record(Kind kind);
    void problem(std::string text);
    Gauge &gauge(std::string_view name);
    VarSlot *slot(std::string_view name);
    bool binds(const Gauge &binder, const Gauge &owner) const;  // a name owner registered
    void forget_binder(const Gauge &g);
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
    std::map<std::string, std::string> folder_;  // the gauges folder's modules: lower-case name -> file name
    std::vector<std::unique_ptr<Gauge>> gauges_;
    std::vector<detail::SystemWindow> windows_;
    PlatWindow main_ = nullptr;
    PlatWindow main_view_ = nullptr;
    std::vector<detail::AddonPanelDef> addon_panels_;
    std::map<uint32_t, detail::AddonState> addons_;
    std::map<std::string, VarSlot, std::less<>> vars_;
    detail::VarSnapshot snapshot_;
    std::array<int32_t, kOutsideRegistrarNames.size()> registrar_{};
    std::map<int, double> tokens_;
    std::map<std::string, detail::SimValue, std::less<>> sim_;
    std::set<std::string, std::less<>> texts_;  // every text ever answered stays valid for the Sim's life
    const std::string *intern(std::string text);
    struct CalculatorParse {
        std::string variable;  // the simulator variable the code names; "" none
        const detail::SimValue *value = nullptr;
        uint64_t generation = ~uint64_t{0};  // sim_generation_ when `value` was looked up
    };
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, CalculatorParse, TextHash, std::equal_to<>> calculator_parses_;
    uint64_t sim_generation_ = 0;  // bumped when sim_ gains a variable
    const detail::SimValue *calculator_value(std::string_view code);
    Trace trace_;
    std::size_t trace_start_ = 0;  // position of trace_[0]: records before it were let go
    Record scratch_;               // where records go when not recording
    int64_t updates_ = 0;
    Gauge *current_ = nullptr;
    bool started_ = false;
    std::unique_ptr<aircraft::Aircraft> aircraft_;
};

}  // namespace crew
