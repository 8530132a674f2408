// The host's inside, shared by its parts: loading and ABI checks (loading.cpp), the variable
// registry and its change records (variables.cpp), windows (windows.cpp), the panel services the
// modules call (services.cpp), the trace recorder (recorder.cpp) and the service cycle (cycle.cpp).
#pragma once

#include <algorithm>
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

#include "artwork.hpp"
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
constexpr uint64_t kGuardWord = 0xA5A5A5A5A5A5A5A5u;  // the guard bytes read as one word
static_assert(kGuardBytes == sizeof kGuardWord);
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

inline uint64_t word(const unsigned char *p) {
    uint64_t w = 0;
    std::memcpy(&w, p, sizeof w);
    return w;
}

struct Element {
    ELEMENT_HEADER *header = nullptr;
    int index = 0;
    // strings: the text buffer (capacity + 1), the guard bytes, then the buffer's text as last
    // checked with its terminator (room of capacity + 1), all zeroed at first (see check_text)
    std::unique_ptr<unsigned char[]> buffer;
    unsigned char *checked_at = nullptr;  // strings: where that text starts, set with the buffer
    uint32_t capacity = 0;                // strings: max_string_length
    uint32_t checked_size = 0;            // strings: the length of the text as last checked
    std::string shown;                    // strings: text shown after the last callback
    uint32_t checked_hidden = 0;          // strings: IMAGE_HIDDEN when hidden when last checked, else 0
    unsigned char *checked() const { return checked_at; }
    void set_buffer(std::unique_ptr<unsigned char[]> b) {  // of buffer_bytes(capacity), zeroed
        buffer = std::move(b);
        checked_at = buffer.get() + capacity + 1 + kGuardBytes;
    }
    static std::size_t buffer_bytes(uint32_t capacity) { return 2 * (std::size_t{capacity} + 1) + kGuardBytes; }
    double x = 0, y = 0;          // sliders
    int image = -1;               // icons
    std::string name;             // the transcript's name for it (see element_names)
    int recorded_image = -1;      // icons and sliders: as last recorded
    uint32_t recorded_flags = 0;  // IMAGE_HIDDEN | IMAGE_USE_BRIGHT as last recorded
};

// A stretch of the variable snapshot (see VarSnapshot): variables consecutive in registration
// order whose integers are consecutive in memory. Its pointers stay valid until the snapshot's
// generation changes.
struct VarSpan {
    const int32_t *now = nullptr;  // the integers
    int32_t *last = nullptr;       // their values as last recorded
    uint32_t first = 0;            // index of its first variable in the snapshot
    uint32_t count = 0;
};

// Whether a span's integers all equal their last values: a single integer compared as such (a
// gauge often holds one integer of another's block), a longer span by the C library's compare,
// which takes the processor's widest.
inline bool unchanged(const VarSpan &span) {
    if (span.count == 1) return *span.now == *span.last;
    return std::memcmp(span.now, span.last, span.count * sizeof(int32_t)) == 0;
}

// The compare after a gauge's callback of the snapshot's variables it holds, made by
// VarSnapshot::watch for one generation of the snapshot: a span for each of the snapshot's runs
// that holds any of them, from its first held variable to its last. A watch forgotten (or never
// made) answers "changed", so that its caller makes it again.
class VarWatch {
public:
    bool same() const {
        if (generation_ == kNone) return false;
        for (const VarSpan &span : spans_)
            if (!unchanged(span)) return false;
        return true;
    }
    void forget() { generation_ = kNone; }
    uint64_t generation() const { return generation_; }
    const std::vector<VarSpan> &spans() const { return spans_; }
    void make(const std::vector<VarSpan> &spans, uint64_t generation) {
        spans_ = spans;
        generation_ = generation;
    }

private:
    static constexpr uint64_t kNone = ~uint64_t{0};
    uint64_t generation_ = kNone;
    std::vector<VarSpan> spans_;
};

// An element the update calls back, with its type as checked at load.
struct ElementStep {
    int type = 0;
    Element *element = nullptr;
};

inline constexpr bool kNoWindowOpen = false;  // the open flag of a gauge placed in no window

struct Gauge {
    std::string name;
    std::filesystem::path file;
    void *library = nullptr;
    MODULE_LINKAGE *linkage = nullptr;
    GAUGE_IMPORT_TABLE *imports = nullptr;
    GAUGEHDR *header = nullptr;
    ELEMENT_HEADER *root = nullptr;
    std::vector<Element> elements;
    // The elements the update calls back (sliders, strings, icons; a static image has no
    // callback), in chain order. Made at load from the types checked then (prepare_steps).
    std::vector<ElementStep> steps;
    std::vector<MOUSERECT *> areas;
    std::vector<std::string> area_names;  // one per area when the module names them
    int window = -1;                      // index into the system windows; -1: placed in none
    // that window's open flag (the windows are fixed by then); kNoWindowOpen when in none
    const bool *window_open = &kNoWindowOpen;
    Phase phase = Phase::Loaded;
    bool leaving = false;  // killed with others in one reload or shutdown, none of them unloaded yet
    // Every shared integer's address the host handed it (by binding) or took from it (by
    // registration), sorted, kept while it is loaded (a withdrawn name's address may be written on):
    // the only integers its callbacks can write, so the only ones compared after them.
    std::vector<const int32_t *> held;
    VarWatch watch;  // the compare of the snapshot's variables at those addresses
    void hold(const int32_t *p) {
        auto at = std::lower_bound(held.begin(), held.end(), p);
        if (at != held.end() && *at == p) return;
        held.insert(at, p);
        watch.forget();
    }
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
// grouped into runs of adjacent integers (a module's or the registrar's block), so that a check
// compares a run at once and looks at single variables only where one changed. The records keep
// registration order. After a gauge's callback only the variables of its watch are compared: a
// module reaches a shared integer only through the address the host handed it or took from it, so
// no other variable can have changed in its callback.
class VarSnapshot {
public:
    // Registered now: its value now is its last. Every watch made before is stale: forget them.
    void add(VarSlot *s);
    void remove(VarSlot *s);  // withdrawn or gone; every watch made before is stale
    void set_last(const VarSlot *s, int32_t value);
    // Changes with every add and remove: watches made before then are stale.
    uint64_t generation() const { return generation_; }
    // Makes the watch of the variables whose integers are at one of the (sorted) addresses.
    void watch(const std::vector<const int32_t *> &held, VarWatch &out) const;
    const std::vector<VarSpan> &runs() const { return runs_; }
    const VarWatch &all() const { return all_; }  // the watch of every run (made with them)
    // Calls changed(slot, last, now) for every variable of the spans whose value differs from its
    // last, in registration order, and takes the value as its last; with held (sorted), only for
    // the variables at those addresses (a span may take in others between them).
    template <typename Changed>
    void take_changes(const std::vector<VarSpan> &spans, Changed &&changed,
                      const std::vector<const int32_t *> *held = nullptr) {
        for (const VarSpan &span : spans) {
            if (unchanged(span)) continue;
            for (uint32_t i = 0; i < span.count; ++i) {
                const int32_t now = span.now[i];
                if (now == span.last[i]) continue;
                if (held && !std::binary_search(held->begin(), held->end(), span.now + i)) continue;
                changed(*slots_[span.first + i], span.last[i], now);
                span.last[i] = now;
            }
        }
    }

private:
    void rebuild_runs();
    std::vector<VarSlot *> slots_;       // registration order
    std::vector<const int32_t *> ptrs_;  // parallel to slots_: their integers
    std::vector<int32_t> last_;          // parallel to slots_
    std::vector<VarSpan> runs_;
    VarWatch all_;
    uint64_t generation_ = 0;
};

// The token variables: ids below kDirect (every id the modules use) in a flat table read at every
// lookup_var, any other id in a map. Only ids set so far are listed.
class TokenTable {
public:
    static constexpr int kDirect = 1024;
    double get(int id) const {
        if (in_table(id)) return table(id);
        return other(id);
    }
    static bool in_table(int id) { return static_cast<unsigned>(id) < static_cast<unsigned>(kDirect); }
    double table(int id) const { return direct_[static_cast<std::size_t>(id)]; }  // in_table(id)
    void set(int id, double value) {
        if (static_cast<unsigned>(id) < static_cast<unsigned>(kDirect)) {
            direct_[static_cast<std::size_t>(id)] = value;
            set_[static_cast<std::size_t>(id)] = true;
        } else {
            others_[id] = value;
        }
    }
    std::map<int, double> all() const;

private:
    double other(int id) const;
    std::array<double, kDirect> direct_{};  // 0 for an id never set, as lookup_var answers it
    std::array<bool, kDirect> set_{};
    std::map<int, double> others_;
};

// Where is_panel_window_visible_ident finds its answer for an ident, looked up in a small
// open-addressed table: the windows, the add-on's panels and Options::window_answers are fixed once
// the panel configuration is read, so the table is built then and never goes stale.
struct WindowRoute {
    enum Kind : uint8_t { None, Answer, Addon, System };
    uint32_t ident = 0;
    Kind kind = None;
    int32_t value = 0;           // Answer: the raw answer; Addon: index into addon_panels_; System: into windows_
    const bool *open = nullptr;  // System: the window's open flag (windows_ is not resized once indexed)
};
inline constexpr WindowRoute kNoRoutes[1]{};  // the routes before the windows are indexed

struct SimValue {
    double number = 0.0;
    int32_t integer = 0;  // number truncated, as the calculator answers an integer
    bool is_text = false;
    const std::string *text = nullptr;  // stable: kept in Impl::texts_; null only for kUnknownValue
};
// What the calculator finds for a variable the simulator does not know.
inline constexpr SimValue kUnknownValue{};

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
    // The live host's current_ while its phase lets it call every service, else null (so never set
    // but in the live host): the services' usual call is answered after this one test.
    static Gauge *serving_;
    // The token ids whose lookup_var is answered inline: those of the token table while serving_
    // is set, none otherwise, so that the usual call's tests of caller and id are one compare.
    static uint32_t serving_token_ids_;

    void start();
    void shut_down();

    // Start, step by step.
    void claim_platform();
    void set_initial_values();
    void create_main_windows();
    void read_panel_config();
    void register_outside_names();
    void load_gauges();
    // The panel's windows the file gives no whole size: those without a crew gauge as the panel is
    // read, the rest once the crew's gauges are loaded, whose own sizes they may follow.
    void size_windows(bool crew_loaded);
    WindowSizeSources size_sources() const;
    std::optional<std::pair<int, int>> drawn_size(const PanelGaugeLine &line) const;
    void check_placements();
    void open_start_windows();

    // Services the modules call (through the PANELS table).
    // The caller of a service: the gauge whose callback is running. The usual case (a running
    // gauge) is answered here; caller_checked records what is wrong otherwise.
    Gauge *caller(const char *op, bool needs_initialize) {
        if (serving_) return serving_;
        return caller_checked(op, needs_initialize);
    }
    bool serving() const { return serving_ != nullptr; }
    // The gauge whose callback runs, and its phase, change only through these, which keep
    // serving_ in step.
    void set_current(Gauge *g) {
        current_ = g;
        refresh_serving();
    }
    void set_phase(Gauge &g, Phase phase) {
        g.phase = phase;
        refresh_serving();
    }
    void refresh_serving() {
        serving_ = current_ && current_->phase >= Phase::Initializing && current_->phase <= Phase::Killing ? current_
                                                                                                           : nullptr;
        serving_token_ids_ = serving_ ? detail::TokenTable::kDirect : 0;
    }
    // A running gauge's callback is entered (the tick's own way to set current_).
    void serve(Gauge &g) {
        current_ = serving_ = &g;
        serving_token_ids_ = detail::TokenTable::kDirect;
    }
    Gauge *caller_checked(const char *op, bool needs_initialize);
    void key_event(uint32_t id, int32_t value);
    int32_t register_var(void *var, int32_t type, const char *name);
    void unregister_var(const char *name);
    void initialize_var(MODULE_VAR *var, const char *name);
    // The usual call of lookup_var (from a running gauge, of an id in the token table), answered by
    // take_token with no frame of its own; any other by lookup_var_checked.
    static bool usual_lookup(const MODULE_VAR *var) {
        return var && static_cast<uint32_t>(var->id) < serving_token_ids_;
    }
    void take_token(MODULE_VAR *var) {
        var->var_old = var->var_value;
        var->var_value = tokens_.table(var->id);
    }
    void lookup_var_checked(MODULE_VAR *var);
    // A running gauge's call (serving_ set, so this is the live host): the usual one (of the text
    // its address held when last asked, still unchanged there) answered from its hint.
    int32_t calculator_serving(const char *code, FLOAT64 *f, int32_t *i, const char **s) {
        const CalculatorHint &h = calculator_hint(code);
        if (code && h.code == code && h.still_says(code)) return calculator_answer(*h.value, f, i, s);
        return calculator_checked(code, f, i, s);
    }
    int32_t calculator_checked(const char *code, FLOAT64 *f, int32_t *i, const char **s);
    static int32_t calculator_answer(const detail::SimValue &v, FLOAT64 *f, int32_t *i, const char **s) {
        if (f) *f = v.number;
        if (i) *i = v.integer;
        // The simulator returns no text for a variable it does not know.
        if (s) *s = v.text ? v.text->c_str() : nullptr;
        return v.text ? 1 : 0;
    }
    // is_panel_window_visible_ident's usual call (from a running gauge, of a system window's
    // ident): whether that window is open (1) or not (0), found at the slot its ident hashes to,
    // where every indexed ident sits (see index_windows); -1 when the slot has no system window of
    // that ident, for window_visible_checked to answer.
    int32_t system_window_open(uint32_t ident) const {
        const detail::WindowRoute &r = routes_[(ident * 2654435761u) & window_mask_];
        if (r.ident == ident && r.open) return *r.open ? 1 : 0;
        return -1;
    }
    int32_t window_visible_checked(uint32_t ident);
    // The usual call (from a running gauge, with its root) passes here.
    void element_list(const char *op, ELEMENT_HEADER *element) {
        if (!serving_ || element != serving_->root) element_list_checked(op, element);
    }
    void element_list_checked(const char *op, ELEMENT_HEADER *element);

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
    // The gauges' updates and draws, with their element callbacks; Recording: the host records
    // (fixed for its life, so decided once per tick).
    template <bool Recording>
    void run_gauges();
    template <bool Recording>
    void update(Gauge &g);
    template <bool Recording>
    void run_elements(Gauge &g);
    template <bool Recording>
    void draw(Gauge &g);
    template <bool Recording>
    void after_tick_callback(const Gauge &g);  // g: the gauge whose callback ran (current_)
    void prepare_steps(Gauge &g);
    void deliver_click(Gauge &g, std::size_t area, int x, int y, uint32_t flags);
    PIXPOINT placement(const Gauge &g) const;  // the gauge's top-left in its panel window
    // After every callback (recording): every variable change since the last look is attributed
    // to the module whose callback just ran.
    void after_callback() {
        if (options_.record) take_var_changes();
    }
    // The same where the caller knows that the host records, and the gauge that is current_.
    void after_recorded_callback(const Gauge &g) {
        if (!g.watch.same()) record_var_changes();
    }
    // The steady case here: nothing the gauge holds changed in its callback (a stale watch answers
    // "changed", and is made again out of line).
    void take_var_changes() {
        const Gauge *g = current_;
        if (g && g->watch.same()) return;
        record_var_changes();
    }
    void record_var_changes();
    void forget_watches();  // after every change of the snapshot's variables
    // Every variable, held or not, so that a write the held-variable compare cannot see (through an
    // address the writer was never handed) is still recorded, and noted as a fault: at the end of a
    // gauge's install, initialise, kill and click, as that gauge's; at the end of every update, for
    // all the gauges' updates and draws at once (once per gauge would cost a tenth of the update),
    // as nobody's. The steady case is one compare of each run.
    void sweep_var_changes() {
        if (!options_.record) return;
        if (!snapshot_.all().same()) record_stray_changes();
    }
    void record_stray_changes();
    void check_text(Element &e, ELEMENT_STRING *s);
    void text_changed(Element &e, ELEMENT_STRING *s, uint64_t guard, uint32_t hidden);
    void image_change(Element &e);
    void image_changed(Element &e, uint32_t flags);
    void name_elements(Gauge &g);
    // A gauge's own box in its pixels: its face bitmap, widened to any mouse area that lies beyond
    // it (fopanel's click areas lie around its small black face); none without its artwork.
    std::optional<std::pair<int, int>> own_box(const Gauge &g) const;

    // Windows.
    int window_index(uint32_t ident) const;
    int window_index_scan(uint32_t ident) const;
    const detail::WindowRoute *window_route(uint32_t ident) const {
        for (std::size_t i = (ident * 2654435761u) & window_mask_;; i = (i + 1) & window_mask_) {
            const detail::WindowRoute &r = routes_[i];
            if (r.ident == ident && r.kind != detail::WindowRoute::None) return &r;
            if (r.kind == detail::WindowRoute::None) return nullptr;
        }
    }
    void index_windows();
    void set_window(int index, bool open, std::string_view module, bool recorded = true);
    const detail::AddonPanelDef *addon_panel(uint32_t ident) const;
    void define_addon_panels();
    void open_addon(const detail::AddonPanelDef &p);
    void close_addon(const detail::AddonPanelDef &p);
    detail::AddonState &addon_state(const detail::AddonPanelDef &p) {
        return addons_[static_cast<std::size_t>(&p - addon_panels_.data())];
    }
    bool addon_open(const detail::AddonPanelDef &p) {
        const PlatWindow panel = addon_state(p).panel;
        return panel && platform::window_exists(panel);
    }

    // The aircraft (aircraft_link.cpp).
    void start_aircraft();
    void update_aircraft();
    void aircraft_records();
    void aircraft_state();
    void aircraft_mouse(std::string_view title, const platform::PostedMessage &m);

    Record &record(Kind kind);
    void problem(std::string text);
    Gauge &gauge(std::string_view name);
    VarSlot *slot(std::string_view name);
    bool binds(const Gauge &binder, const Gauge &owner) const;  // a name owner registered
    void forget_binder(Gauge &g);
    void set_sim_value(std::string_view name, double number, const std::string *text, bool is_text);

    struct Enter {
        Enter(Impl &impl, Gauge &g) : impl_(impl), previous_(impl.current_) {
            impl_.set_current(&g);
            platform::set_current_module_name(&g.name);
        }
        ~Enter() {
            if (impl_.sweep_each_service_) impl_.sweep_var_changes();
            impl_.set_current(previous_);
            platform::set_current_module_name(previous_ ? &previous_->name : nullptr);
        }
        Impl &impl_;
        Gauge *previous_;
    };

    Options options_;
    std::filesystem::path gauges_dir_;
    PanelConfig config_;
    std::filesystem::path panel_folder_;         // where the panel file is (its background bitmaps); empty for a text
    Artwork artwork_;                            // the gauges' bitmap sizes, from the gauges folder
    std::map<std::string, std::string> folder_;  // the gauges folder's modules: lower-case name -> file name
    std::vector<std::unique_ptr<Gauge>> gauges_;
    std::vector<detail::SystemWindow> windows_;
    PlatWindow main_ = nullptr;
    PlatWindow main_view_ = nullptr;
    std::vector<detail::AddonPanelDef> addon_panels_;
    std::vector<detail::AddonState> addons_;                 // parallel to addon_panels_ (their idents are unique)
    std::vector<detail::WindowRoute> window_routes_;         // open-addressed by ident; size a power of two
    const detail::WindowRoute *routes_ = detail::kNoRoutes;  // window_routes_ once indexed
    std::size_t window_mask_ = 0;                            // the size of routes_ - 1
    std::map<std::string, VarSlot, std::less<>> vars_;
    detail::VarSnapshot snapshot_;
    std::array<int32_t, kOutsideRegistrarNames.size()> registrar_{};
    detail::TokenTable tokens_;
    std::map<std::string, detail::SimValue, std::less<>> sim_;
    std::set<std::string, std::less<>> texts_;  // every text ever answered stays valid for the Sim's life
    const std::string *intern(std::string text);
    struct CalculatorParse {
        const std::string *code = nullptr;                       // its text: the map's key
        std::string variable;                                    // the simulator variable the code names; "" none
        const detail::SimValue *value = &detail::kUnknownValue;  // found again whenever sim_ gains a variable
    };
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, CalculatorParse, TextHash, std::equal_to<>> calculator_parses_;
    // The parse last found for a code text at an address (a module asks from its own constant
    // texts): a hint only, taken when the text there is still exactly the parse's text.
    struct CalculatorHint {
        const char *code = nullptr;
        CalculatorParse *parse = nullptr;
        const detail::SimValue *value = nullptr;  // parse's value, kept with it
        // Compared up to the terminator of the shorter text, so a text rewritten shorter in its
        // buffer is read no further than its own end.
        bool still_says(const char *at) const { return std::strcmp(at, parse->code->c_str()) == 0; }
    };
    std::array<CalculatorHint, 64> calculator_hints_{};
    CalculatorHint &calculator_hint(const char *code) {
        return calculator_hints_[(reinterpret_cast<std::uintptr_t>(code) >> 3) % calculator_hints_.size()];
    }
    const detail::SimValue &calculator_value(const char *code);
    Trace trace_;
    std::size_t trace_start_ = 0;  // position of trace_[0]: records before it were let go
    Record scratch_;               // where records go when not recording
    int64_t updates_ = 0;
    Gauge *current_ = nullptr;
    bool sweep_each_service_ = true;  // false while an update runs: it sweeps once at its end
    bool started_ = false;
    std::unique_ptr<aircraft::Aircraft> aircraft_;
    struct AircraftInputs {  // the crew's variables the aircraft reads at every update (aircraft_link.cpp)
        const VarSlot *phase = nullptr, *green = nullptr;
        const VarSlot *vr = nullptr, *v2 = nullptr, *acca = nullptr;  // the speeds and height it flies
        uint64_t generation = ~uint64_t{0};                           // snapshot_.generation() when they were looked up
    } aircraft_inputs_;
    int recorded_on_ground_ = -1;  // on_ground of the last aircraft.state record; -1 before the first
};

}  // namespace crew
