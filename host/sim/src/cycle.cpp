// The service cycle: start and shutdown, the install, initialise and kill of every gauge, the
// update with its element callbacks, the draw, and the clicks delivered between updates.
#include <fmt/format.h>

#include <algorithm>
#include <cstring>

#include "sim_impl.hpp"

namespace crew {

using namespace detail;

// ---------------------------------------------------------------------------------------------
// Start and stop

void Sim::Impl::start() {
    claim_platform();
    artwork_ = Artwork::read(gauges_dir_);
    set_initial_values();
    read_panel_config();  // first: it defines the add-on's windows that the main windows are checked against
    start_aircraft();
    create_main_windows();
    register_outside_names();
    load_gauges();
    open_start_windows();

    // All installs first, then all initialises: the published names exist before anyone binds.
    for (auto &g : gauges_) install(*g);
    for (auto &g : gauges_) initialize(*g);
}

void Sim::Impl::claim_platform() {
    if (active) throw LoadError("another crew::Sim is alive in this process; the platform holds one at a time");
    active = this;
    started_ = true;
    trace_.reserve(1 << 14);

    gauges_dir_ = options_.gauges_dir.empty() ? default_gauges_dir() : options_.gauges_dir;
#ifdef _WIN32
    // The host may change the working directory (Options::current_directory).
    gauges_dir_ = std::filesystem::absolute(gauges_dir_);
#endif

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
}

void Sim::Impl::shut_down() {
    if (!started_) return;
    std::vector<Gauge *> all;
    for (auto &g : gauges_) all.push_back(g.get());
    leave(all);
    gauges_.clear();
    platform::set_observer(nullptr);
    platform::set_current_module({});
    platform::reset();
    if (active == this) active = nullptr;
    started_ = false;
}

void Sim::Impl::install(Gauge &g) {
    Enter enter(*this, g);
    set_phase(g, Phase::Installing);
    g.header->gauge_callback(g.header, PRE_INSTALL, 0);
    if (g.header->install_routine) g.header->install_routine(nullptr);
    after_callback();
    set_phase(g, Phase::Installed);
}

void Sim::Impl::initialize(Gauge &g) {
    Enter enter(*this, g);
    set_phase(g, Phase::Initializing);
    g.header->gauge_callback(g.header, PRE_INITIALIZE, 0);
    if (g.header->initialize_routine) g.header->initialize_routine();
    after_callback();
    set_phase(g, Phase::Running);
}

void Sim::Impl::kill(Gauge &g) {
    if (!g.header || g.phase == Phase::Loaded || g.phase == Phase::Killed) return;
    Enter enter(*this, g);
    set_phase(g, Phase::Killing);
    g.header->gauge_callback(g.header, PRE_KILL, 0);
    if (g.header->kill_routine) g.header->kill_routine();
    after_callback();
    set_phase(g, Phase::Killed);
}

// Kills every gauge of `going` (in load order), then unloads them all, so that no gauge's kill runs
// after another's library is gone. A gauge is killed after every gauge that binds its names (its
// integers stay valid until its own kill withdraws them); among the rest the later-loaded goes
// first, as in the simulator, which tears a panel down in reverse order. Gauges that bind each
// other's names go in reverse load order.
void Sim::Impl::leave(const std::vector<Gauge *> &going) {
    for (Gauge *g : going) g->leaving = true;
    std::vector<Gauge *> left = going, order;
    while (!left.empty()) {
        auto bound_by_another = [&](const Gauge *owner) {
            return std::any_of(left.begin(), left.end(),
                               [&](const Gauge *b) { return b != owner && binds(*b, *owner); });
        };
        auto next = std::find_if(left.rbegin(), left.rend(), [&](const Gauge *g) { return !bound_by_another(g); });
        if (next == left.rend()) next = left.rbegin();
        Gauge *g = *next;
        left.erase(std::next(next).base());
        kill(*g);
        order.push_back(g);
    }
    for (Gauge *g : order) {
        forget_binder(*g);
        unload(*g);
        g->leaving = false;
    }
}

// A gauge whose names others bind never leaves alone: those binders hold pointers into its
// integers, and once it is unloaded their next update would write through them. Refusing such a
// reload would make the data publisher impossible to reload on any real panel, so the binders go
// with it, as on the simulator's own panel reload: every gauge that binds a name of a gauge being
// reloaded (and, in turn, the binders of those) is killed and unloaded with it, and all are loaded
// again in load order, installed, then initialised, each starting from zero state and resetting at
// its first draw. Returns the gauges reloaded, in load order.
std::vector<Gauge *> Sim::Impl::reload(Gauge &target) {
    std::vector<Gauge *> going;  // in load order
    for (bool grew = true; grew;) {
        grew = false;
        for (auto &g : gauges_) {
            if (std::find(going.begin(), going.end(), g.get()) != going.end()) continue;
            const bool takes = g.get() == &target || std::any_of(going.begin(), going.end(),
                                                                 [&](const Gauge *owner) { return binds(*g, *owner); });
            if (!takes) continue;
            going.push_back(g.get());
            grew = true;
        }
    }
    std::sort(going.begin(), going.end(), [&](const Gauge *a, const Gauge *b) {
        auto at = [&](const Gauge *g) {
            return std::find_if(gauges_.begin(), gauges_.end(), [&](const auto &p) { return p.get() == g; });
        };
        return at(a) < at(b);
    });
    leave(going);
    for (Gauge *g : going) load(*g);
    for (Gauge *g : going) install(*g);
    for (Gauge *g : going) initialize(*g);
    return going;
}

// ---------------------------------------------------------------------------------------------
// The update

// Every running gauge's update, then the draw of those whose window is open. Each service is
// entered as the gauge's own (current_ and the platform's module), and what was current before is
// restored once at the end: between two gauges' services nothing runs that would see it.
void Sim::Impl::tick_once() {
    platform::set_update(updates_);
    update_aircraft();
    sweep_each_service_ = false;
    {
        struct Restore {
            Impl &impl;
            Gauge *previous;
            ~Restore() {
                impl.set_current(previous);
                platform::set_current_module_name(previous ? &previous->name : nullptr);
            }
        } restore{*this, current_};
        if (options_.record)
            run_gauges<true>();
        else
            run_gauges<false>();
    }
    sweep_each_service_ = true;
    sweep_var_changes();
    // The simulated windows have handled what was posted to them (it is in the trace).
    platform::discard_all_messages();
    ++updates_;
    platform::set_update(updates_);
}

// The updates and draws of one tick, entered as each gauge's own. Whether the host records is
// fixed for its life, so it is decided once per tick rather than after every callback.
template <bool Recording>
inline void Sim::Impl::run_gauges() {
    for (auto &p : gauges_) {
        Gauge &g = *p;
        if (g.phase != Phase::Running) continue;
        serve(g);  // running: it may call every service
        platform::set_current_module_name(&g.name);
        update<Recording>(g);
    }
    for (auto &p : gauges_) {
        Gauge &g = *p;
        if (g.phase != Phase::Running || !*g.window_open) continue;
        serve(g);  // running: it may call every service
        platform::set_current_module_name(&g.name);
        draw<Recording>(g);
    }
}

// After a callback of the tick: a recording host's look at what changed; nothing otherwise.
template <bool Recording>
inline void Sim::Impl::after_tick_callback(const Gauge &g) {
    if constexpr (Recording) after_recorded_callback(g);
}

// The gauge's update, entered as its own by tick_once.
template <bool Recording>
inline void Sim::Impl::update(Gauge &g) {
    GAUGEHDR *const h = g.header;
    h->gauge_callback(h, PRE_UPDATE, 0);
    if (h->update_routine) h->update_routine();
    after_tick_callback<Recording>(g);
    run_elements<Recording>(g);
}

void Sim::Impl::prepare_steps(Gauge &g) {
    g.steps.clear();
    for (Element &e : g.elements) {
        const int type = e.header->element_type;
        if (type == ELEMENT_TYPE_SLIDER || type == ELEMENT_TYPE_STRING || type == ELEMENT_TYPE_ICON)
            g.steps.push_back(ElementStep{type, &e});
    }
}

// A lamp's image, or whether a lamp or the lit face is hidden or bright, changed since last recorded.
// (Recording only.)
inline void Sim::Impl::image_change(Element &e) {
    const uint32_t flags = e.header->image_flags & (IMAGE_HIDDEN | IMAGE_USE_BRIGHT);
    if (e.image == e.recorded_image && flags == e.recorded_flags) return;
    image_changed(e, flags);
}

void Sim::Impl::image_changed(Element &e, uint32_t flags) {
    e.recorded_image = e.image;
    e.recorded_flags = flags;
    Record &r = record(Kind::ImageChange);
    r.id = e.index;
    r.value = e.image;
    r.element = e.name;
    r.x = (flags & IMAGE_HIDDEN) != 0 ? 1 : 0;
    r.y = (flags & IMAGE_USE_BRIGHT) != 0 ? 1 : 0;
}

// The element callbacks in chain order. A string's text is checked after its callback, a lamp's
// or slider's image after its callbacks (recording only).
template <bool Recording>
inline void Sim::Impl::run_elements(Gauge &g) {
    for (const ElementStep &step : g.steps) {
        Element &e = *step.element;
        if (step.type == ELEMENT_TYPE_STRING) {
            auto *s = reinterpret_cast<ELEMENT_STRING *>(e.header);
            if (!s->update) continue;
            s->update(s);
            after_tick_callback<Recording>(g);
            if constexpr (Recording) check_text(e, s);
        } else if (step.type == ELEMENT_TYPE_SLIDER) {
            auto *s = reinterpret_cast<ELEMENT_SLIDER *>(e.header);
            if (s->update_x) {
                e.x = s->update_x(s);
                after_tick_callback<Recording>(g);
            }
            if (s->update_y) {
                e.y = s->update_y(s);
                after_tick_callback<Recording>(g);
            }
            if constexpr (Recording) image_change(e);
        } else {
            auto *icon = reinterpret_cast<ELEMENT_ICON *>(e.header);
            if (icon->update) {
                e.image = static_cast<int>(icon->update(icon));
                after_tick_callback<Recording>(g);
            }
            if constexpr (Recording) image_change(e);
        }
    }
}

// The checks of a string element's text after its callback: the buffer is still the host's, not
// written past its guard, terminated, and what it shows is recorded when it changed. The text as
// last checked was terminated within the buffer: when the buffer still holds it and its
// terminator and the element is as hidden as it was, every check passes as it did and the text
// shown is the same, so only that compare is made. A hidden element shows nothing whatever its
// text says: while it stays hidden its text is not compared, and a zero in the buffer's last byte
// is enough to show it terminated (any other last byte takes the full checks).
inline void Sim::Impl::check_text(Element &e, ELEMENT_STRING *s) {
    const unsigned char *buffer = e.buffer.get();
    const uint64_t guard = word(e.checked() - kGuardBytes);        // the guard bytes end where the copy starts
    const uint32_t hidden = s->header.image_flags & IMAGE_HIDDEN;  // s is e.header's element
    if (s->string == reinterpret_cast<const char *>(buffer) && guard == kGuardWord && hidden == e.checked_hidden &&
        (hidden ? buffer[e.capacity] == 0 : std::memcmp(buffer, e.checked(), e.checked_size + 1) == 0))
        return;
    text_changed(e, s, guard, hidden);
}

void Sim::Impl::text_changed(Element &e, ELEMENT_STRING *s, uint64_t guard, uint32_t hidden) {
    char *buffer = reinterpret_cast<char *>(e.buffer.get());
    if (s->string != buffer) {
        problem(fmt::format("string element {} replaced its host text buffer", e.index));
        s->string = buffer;
    }
    if (guard != kGuardWord) {
        problem(fmt::format("string element {} wrote past its {} characters", e.index, e.capacity));
        std::memset(e.buffer.get() + e.capacity + 1, kGuard, kGuardBytes);
        buffer[e.capacity] = '\0';
    } else if (!std::memchr(buffer, 0, e.capacity + 1)) {
        problem(fmt::format("string element {} left its text unterminated", e.index));
        buffer[e.capacity] = '\0';
    }
    const std::size_t length = std::strlen(buffer);  // terminated within the capacity now
    std::memcpy(e.checked(), buffer, length + 1);
    e.checked_size = static_cast<uint32_t>(length);
    e.checked_hidden = hidden;
    const std::string_view now =
        hidden ? std::string_view() : std::string_view(reinterpret_cast<const char *>(e.checked()), length);
    if (now != e.shown) {
        e.shown.assign(now);
        Record &r = record(Kind::TextChange);
        r.text = e.shown;
        r.id = e.index;
        r.element = e.name;
    }
}

// The gauge's draw, entered as its own by tick_once.
template <bool Recording>
inline void Sim::Impl::draw(Gauge &g) {
    GAUGEHDR *const h = g.header;
    h->gauge_callback(h, PRE_DRAW, 0);
    if (h->draw_routine) h->draw_routine();
    after_tick_callback<Recording>(g);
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
    // The handler is declared to take a point but is handed the whole click record, as the simulator
    // does; the point relative to the rectangle comes first.
    const PIXPOINT placed = placement(g);
    MOUSE_CLICK click{};
    click.point = PIXPOINT{x - r->box.x, y - r->box.y};
    click.gauge = g.header;
    click.rect = r;
    click.window_point = PIXPOINT{placed.x + x, placed.y + y};
    r->mouse_function(&click.point, flags);
    after_callback();
}

PIXPOINT Sim::Impl::placement(const Gauge &g) const {
    if (g.window < 0) return PIXPOINT{0, 0};
    for (const PanelGaugeLine &line : config_.windows[static_cast<std::size_t>(g.window)].gauges)
        if (line.module == g.name) return PIXPOINT{line.x, line.y};
    return PIXPOINT{0, 0};
}

}  // namespace crew
