// What a viewer needs to draw the loaded panel: windows, gauges with their mouse areas and
// elements, and the add-on's own panel windows.
#include <algorithm>
#include <tuple>

#include "sim_impl.hpp"

namespace crew {

using namespace detail;

// Builds the whole picture by value from the panel configuration, the gauges' own headers and the
// options, so a caller keeps no pointer into a gauge that may later be unloaded.
PanelLayout Sim::layout() const {
    const Impl &im = *impl_;
    PanelLayout out;
    for (const SystemWindow &w : im.windows_) {
        // read_panel_config makes one window per configured window, in the same order, so an
        // entry's offset in windows_ is also its index in config_.windows.
        const auto &def = im.config_.windows[static_cast<std::size_t>(&w - im.windows_.data())];
        out.windows.push_back(
            WindowLayout{w.ident, w.main, w.title, def.width, def.height, def.design_width, def.design_height});
    }
    for (const auto &gp : im.gauges_) {
        const Gauge &g = *gp;
        GaugeLayout gl;
        gl.name = g.name;
        // The window index is -1 for a gauge named in Options::modules that no panel line places;
        // its window and position then stay at their defaults.
        if (g.window >= 0) {
            const SystemWindow &w = im.windows_[static_cast<std::size_t>(g.window)];
            gl.main_window = w.main;
            if (!w.main) gl.window = w.ident;
            for (const PanelGaugeLine &line : im.config_.windows[static_cast<std::size_t>(g.window)].gauges) {
                if (line.module == g.name) {
                    gl.x = line.x;
                    gl.y = line.y;
                }
            }
        }
        if (const auto box = im.own_box(g)) std::tie(gl.width, gl.height) = *box;
        for (std::size_t i = 0; i < g.areas.size(); ++i) {
            const MOUSERECT &r = *g.areas[i];
            // load reports a count of names that differs from the count of areas but keeps the
            // gauge, so names can run short: with three areas and two names, the third area goes
            // out with an empty name.
            gl.areas.push_back(AreaLayout{i < g.area_names.size() ? g.area_names[i] : std::string(), r.box.x, r.box.y,
                                          r.box.w, r.box.h, static_cast<uint32_t>(r.event_flags)});
        }
        for (const Element &e : g.elements) {
            ElementLayout el;
            el.index = e.index;
            el.type = e.header->element_type;
            el.x = e.header->position.x;
            el.y = e.header->position.y;
            if (el.type != ELEMENT_TYPE_STRING) el.resource = e.header->resource_id;
            if (el.type == ELEMENT_TYPE_STRING) {
                // The element type decides which structure the header begins, so the cast is valid
                // only under this check.
                const auto *s = reinterpret_cast<const ELEMENT_STRING *>(e.header);
                el.w = s->box.x;
                el.h = s->box.y;
                el.colour = s->fg_color;
                el.font_height = s->font_height;
            } else if (el.type == ELEMENT_TYPE_ICON) {
                el.image_count = reinterpret_cast<const ELEMENT_ICON *>(e.header)->image_count;
            }
            gl.elements.push_back(el);
        }
        out.gauges.push_back(std::move(gl));
    }
    auto addon = [&](const frame::AircraftPanel &p) {
        AddonLayout a{p.title, p.ident, static_cast<int>(p.width), static_cast<int>(p.height), false};
        if (auto it = im.options_.addon_windows.find(p.title); it != im.options_.addon_windows.end()) {
            // A size of zero or less keeps the panel's own: a 400 x 300 panel given width 500 and
            // height 0 comes out 500 x 300. The docked flag is taken either way.
            if (it->second.width > 0) a.width = it->second.width;
            if (it->second.height > 0) a.height = it->second.height;
            a.docked = it->second.docked;
        }
        out.addons.push_back(std::move(a));
    };
    addon(frame::panel::main_view);
    for (const auto *p : kAddonPanels) addon(*p);
    return out;
}

std::vector<std::pair<std::string, int32_t>> Sim::vars() const {
    std::vector<std::pair<std::string, int32_t>> out;
    // A name without a pointer is still listed, with 0, which a caller cannot tell from a real
    // zero.
    for (const auto &[name, slot] : impl_->vars_) out.emplace_back(name, slot.ptr ? *slot.ptr : 0);
    return out;
}

std::map<int, double> Sim::tokens() const { return impl_->tokens_.all(); }

}  // namespace crew
