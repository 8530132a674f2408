// Windows: the simulator's main window and the add-on's main view, the system panel windows of the
// panel configuration, the add-on's own panel windows, and the key events that open and close them.
#include <fmt/format.h>

#include <algorithm>

#include "sim_impl.hpp"

namespace crew {

using namespace detail;

namespace detail {

// The aircraft add-on's panel windows that can be opened and closed by ident.
const std::array<const frame::AircraftPanel *, 9> kAddonPanels = {
    &frame::panel::electrical, &frame::panel::air,       &frame::panel::lights,
    &frame::panel::inertial,   &frame::panel::fuel_used, &frame::panel::anti_ice,
    &frame::panel::apu,        &frame::panel::gpws,      &frame::panel::communications,
};

}  // namespace detail

// The routes of every ident, in the order window_visible_checked asks: a raw answer first, then an
// add-on panel, then a system window (the first of the configuration with that ident). A table at
// most half full, so that every probe ends at an empty slot, and made larger (up to a bound) until
// every ident sits at the slot it hashes to, so that the usual look-up is one probe.
void Sim::Impl::index_windows() {
    addons_.assign(addon_panels_.size(), AddonState{});
    std::size_t n = options_.window_answers.size() + addon_panels_.size() + windows_.size();
    std::size_t size = 8;
    while (size < 2 * n) size *= 2;
    for (;; size *= 2) {
        window_routes_.assign(size, WindowRoute{});
        routes_ = window_routes_.data();
        window_mask_ = size - 1;
        bool moved = false;  // an ident not at its own slot
        auto add = [&](uint32_t ident, WindowRoute::Kind kind, int32_t value, const bool *open) {
            for (std::size_t i = (ident * 2654435761u) & window_mask_;; i = (i + 1) & window_mask_) {
                WindowRoute &r = window_routes_[i];
                if (r.kind != WindowRoute::None && r.ident == ident) return;  // an earlier route wins
                if (r.kind == WindowRoute::None) {
                    r = WindowRoute{ident, kind, value, open};
                    return;
                }
                moved = true;
            }
        };
        for (const auto &[ident, answer] : options_.window_answers) add(ident, WindowRoute::Answer, answer, nullptr);
        for (std::size_t i = 0; i < addon_panels_.size(); ++i)
            add(addon_panels_[i].ident, WindowRoute::Addon, static_cast<int32_t>(i), nullptr);
        for (std::size_t i = 0; i < windows_.size(); ++i)
            if (!windows_[i].main && !windows_[i].addon && windows_[i].ident != 0)
                add(windows_[i].ident, WindowRoute::System, static_cast<int32_t>(i), &windows_[i].open);
        if (!moved || size >= 1024) return;
    }
}

// An add-on panel by ident. Options::window_answers overrides only what the modules are told, so
// an answered ident is still looked for among the panels here.
const AddonPanelDef *Sim::Impl::addon_panel(uint32_t ident) const {
    const WindowRoute *r = window_route(ident);
    if (!r && !window_routes_.empty()) return nullptr;
    if (r && r->kind != WindowRoute::Answer)
        return r->kind == WindowRoute::Addon ? &addon_panels_[static_cast<std::size_t>(r->value)] : nullptr;
    for (const AddonPanelDef &p : addon_panels_)
        if (p.ident == ident) return &p;
    return nullptr;
}

// The add-on's panels: as shipped, then as the user's panel configuration defines them (so clicks
// scale to the size that user's simulator shows them at), then as Options::addon_windows says.
void Sim::Impl::define_addon_panels() {
    for (const frame::AircraftPanel *p : kAddonPanels) {
        const int w = static_cast<int>(p->width), h = static_cast<int>(p->height);
        addon_panels_.push_back({p->ident, p->title, w, h, w, h, false, false});
    }
    for (const PanelWindowDef &d : config_.windows) {
        if (!is_addon_ident(d.ident)) continue;
        auto it = std::find_if(addon_panels_.begin(), addon_panels_.end(),
                               [&](const AddonPanelDef &p) { return p.ident == d.ident; });
        AddonPanelDef *p =
            it != addon_panels_.end() ? &*it : &addon_panels_.emplace_back(AddonPanelDef{d.ident, d.title});
        // A window the file leaves untitled keeps the add-on's own title, which the crew looks for.
        if (d.titled) p->title = d.title;
        if (d.design_width > 0) {
            p->design_width = d.design_width;
            p->design_height = d.design_height;
        }
        if (d.width > 0) {
            p->width = d.width;
            p->height = d.height;
        }
        p->visible = d.visible;
    }
    for (const auto &[title, w] : options_.addon_windows) {
        if (w.width < 0 || w.height < 0)
            throw LoadError("addon_windows", 0, fmt::format("\"{}\" has a negative size", title));
        if (title == frame::panel::main_view.title) continue;
        const std::string &name = title;  // a lambda captures a variable, not a structured binding
        auto it = std::find_if(addon_panels_.begin(), addon_panels_.end(),
                               [&](const AddonPanelDef &p) { return p.title == name; });
        if (it == addon_panels_.end())
            throw LoadError("addon_windows", 0, fmt::format("\"{}\" is not a window of the aircraft add-on", title));
        it->docked = w.docked;
        if (w.width > 0) it->width = w.width;
        if (w.height > 0) it->height = w.height;
    }
}

void Sim::Impl::create_main_windows() {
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
}

// Windows open at start: the main one, those the configuration shows, and Options::open.
void Sim::Impl::open_start_windows() {
    for (std::size_t i = 0; i < windows_.size(); ++i)
        if (config_.windows[i].visible && !windows_[i].addon) set_window(static_cast<int>(i), true, "", false);
    for (const AddonPanelDef &p : addon_panels_)
        if (p.visible) open_addon(p);
    for (uint32_t ident : options_.open) {
        if (const auto *p = addon_panel(ident)) {
            open_addon(*p);
            continue;
        }
        const int i = window_index(ident);
        if (i < 0)
            throw LoadError("open", 0, fmt::format("window {} is not defined by the panel configuration", ident));
        set_window(i, true, "", false);  // the starting state, not an effect
    }
}

int Sim::Impl::window_index(uint32_t ident) const {
    const WindowRoute *r = window_route(ident);
    if (!r && !window_routes_.empty()) return -1;
    if (r && r->kind == WindowRoute::System) return r->value;
    return window_index_scan(ident);
}

int Sim::Impl::window_index_scan(uint32_t ident) const {
    for (std::size_t i = 0; i < windows_.size(); ++i)
        if (!windows_[i].main && !windows_[i].addon && ident != 0 && windows_[i].ident == ident)
            return static_cast<int>(i);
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

void Sim::Impl::open_addon(const AddonPanelDef &p) {
    AddonState &a = addon_state(p);
    if (platform::window_exists(a.panel)) return;
    const int32_t w = p.width, h = p.height;
    const int32_t left = 100, top = 100;
    if (p.docked) {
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

void Sim::Impl::close_addon(const AddonPanelDef &p) {
    AddonState &a = addon_state(p);
    if (!a.panel) return;  // not opened since the last close
    platform::destroy_window(a.floating ? a.floating : a.panel);
    a = AddonState{};
}

void Sim::Impl::key_event(uint32_t id, int32_t value) {
    if (id == frame::event::open_window || id == frame::event::close_window) {
        const auto ident = static_cast<uint32_t>(value);
        const bool open = id == frame::event::open_window;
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
    if (aircraft_) {
        aircraft_->key_event(id, value);
        aircraft_records();
    }
}

int32_t Sim::Impl::window_visible_checked(uint32_t ident) {
    if (!caller("is_panel_window_visible_ident", true)) return 0;
    const WindowRoute *r = window_route(ident);
    if (!r) return 0;
    const auto i = static_cast<std::size_t>(r->value);
    switch (r->kind) {
    case WindowRoute::Answer: return r->value;
    case WindowRoute::Addon: return addon_open(addon_panels_[i]) ? 1 : 0;
    case WindowRoute::System: return windows_[i].open ? 1 : 0;
    case WindowRoute::None: break;
    }
    return 0;
}

}  // namespace crew
