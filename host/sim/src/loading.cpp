// Loading: the panel configuration, which gauges to load, and every check a gauge file must pass
// before the host runs it (linkage, header, import table, element chain, mouse areas), and the
// unload with what the module leaves behind.
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>

#include "crew/files.hpp"
#include "sim_impl.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace crew {

using namespace detail;

namespace {

// The loader: gauge files are DLLs named "<gauge>.gau" on Windows, shared libraries "<gauge>.so"
// here.
#ifdef _WIN32
constexpr const char *kGaugeExtension = ".gau";
void *open_library(const std::string &file, std::string &error) {
    HMODULE h = LoadLibraryA(file.c_str());
    if (!h) error = fmt::format("Windows error {}", GetLastError());
    if (h) platform::watch_posts(h);  // what it posts is recorded where it posts it
    return reinterpret_cast<void *>(h);
}
void *library_symbol(void *library, const char *name) {
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(library), name));
}
void close_library(void *library) { FreeLibrary(static_cast<HMODULE>(library)); }
bool still_loaded(const std::string &file) { return GetModuleHandleA(file.c_str()) != nullptr; }
#else
constexpr const char *kGaugeExtension = ".so";
void *open_library(const std::string &file, std::string &error) {
    void *h = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    platform::libraries_changed();  // the platform's remembered lookups trust only loads it is told of
    if (!h) {
        const char *err = dlerror();
        error = err ? err : "unknown error";
    }
    return h;
}
void *library_symbol(void *library, const char *name) { return dlsym(library, name); }
void close_library(void *library) {
    dlclose(library);
    platform::libraries_changed();
}
bool still_loaded(const std::string &file) {
    void *still = dlopen(file.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (!still) return false;
    dlclose(still);  // RTLD_NOLOAD counts a reference too
    return true;
}
#endif

// The panel configuration as a file: a folder given for it (an aircraft's panel folder) names the
// panel.cfg it holds, a likely mistake made plain.
std::string read_panel_file(const std::filesystem::path &path) {
    std::string text, why;
    if (files::read_input(path, files::kPanelLimit, text, why)) return text;
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec) && std::filesystem::is_regular_file(path / "panel.cfg", ec))
        why += fmt::format(" (the one in it is {})", (path / "panel.cfg").string());
    throw LoadError(fmt::format("{}: the panel configuration {}", path.string(), why));
}

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

}  // namespace

// The panel configuration and its windows.
void Sim::Impl::read_panel_config() {
    const PanelScreen screen{options_.screen.width_px, options_.screen.height_px};
    if (!options_.panel_config.empty() && !options_.panel_file.empty())
        throw LoadError("panel_file", 0, "given with Options::panel_config as well; the host reads one panel");

    // The gauges folder, by name without case as the simulator finds gauges: what is in it is the
    // crew's, what is not is the aircraft's own.
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(gauges_dir_, ec))
        if (entry.path().extension() == kGaugeExtension)
            folder_.emplace(lower(entry.path().stem().string()), entry.path().stem().string());
    auto read = [&](std::string_view text, const std::string &name) {
        config_ = parse_panel_config(text, name, screen);
        check_crew_gauges(config_, [&](std::string_view module) { return folder_.count(lower(module)) != 0; });
    };
    if (!options_.panel_config.empty()) {
        try {
            read(options_.panel_config, "Options::panel_config");
        } catch (const LoadError &e) {
            throw LoadError("panel_config", e.line, e.detail);
        }
    } else {
        const auto file = options_.panel_file.empty() ? gauges_dir_ / "panel.cfg" : options_.panel_file;
        read(read_panel_file(file), file.string());
        panel_folder_ = file.parent_path();
    }
    for (const std::string &n : config_.notes) record(Kind::Note).text = n;
    size_windows(false);

    for (const PanelWindowDef &d : config_.windows) {
        SystemWindow w;
        w.ident = d.ident;
        w.main = d.main;
        w.addon = is_addon_ident(d.ident);
        w.title = d.title;
        w.rect = PlatRect{d.x, d.y, d.x + d.width, d.y + d.height};
        windows_.push_back(std::move(w));
    }
    define_addon_panels();
    index_windows();
}

void Sim::Impl::load_gauges() {
    // Which gauges, in which order. Every name is checked before anything is loaded, so that a name
    // the host refuses never has its file's constructors run.
    std::vector<std::pair<std::string, int>> wanted;  // name, window index
    auto placed = [&](std::string_view module) {
        for (std::size_t w = 0; w < config_.windows.size(); ++w)
            for (const PanelGaugeLine &g : config_.windows[w].gauges)
                if (lower(g.module) == lower(module)) return static_cast<int>(w);
        return -1;
    };
    if (options_.modules.empty()) {
        // The aircraft's own gauges (not in the gauges folder) are the simulator's to draw: each
        // module is noted once, with where it is placed.
        std::map<std::string, std::vector<int>> aircraft;  // module as first written -> lines
        std::vector<std::string> aircraft_order;
        for (std::size_t w = 0; w < config_.windows.size(); ++w)
            for (const PanelGaugeLine &g : config_.windows[w].gauges) {
                if (auto it = folder_.find(lower(g.module)); it != folder_.end()) {
                    wanted.emplace_back(it->second, static_cast<int>(w));
                    continue;
                }
                auto [it, fresh] = aircraft.try_emplace(lower(g.module));
                if (fresh) aircraft_order.push_back(g.module);
                it->second.push_back(g.line);
            }
        for (const std::string &m : aircraft_order) {
            const std::vector<int> &lines = aircraft[lower(m)];
            record(Kind::Note).text = fmt::format(
                "{}:{}: gauge module '{}' is not in the gauges folder {}: taken as the aircraft's own, not loaded{}",
                config_.file, lines.front(), m, gauges_dir_.string(),
                lines.size() > 1 ? fmt::format(" (placed {} times)", lines.size()) : "");
        }
    } else {
        for (const std::string &m : options_.modules) {
            if (!is_plain_module_name(m))
                throw LoadError("modules", 0,
                                fmt::format("'{}' is not a plain gauge name (a gauge is found by its name alone, in "
                                            "the gauges folder)",
                                            m));
            if (std::any_of(wanted.begin(), wanted.end(), [&](const auto &p) { return p.first == m; }))
                throw LoadError("modules", 0, fmt::format("'{}' is named twice", m));
            wanted.emplace_back(m, placed(m));
        }
    }

    for (const auto &[name, window] : wanted) {
        auto g = std::make_unique<Gauge>();
        g->name = name;
        g->file = gauges_dir_ / (name + kGaugeExtension);
        g->window = window;
        if (window >= 0) g->window_open = &windows_[static_cast<std::size_t>(window)].open;
        gauges_.push_back(std::move(g));
        load(*gauges_.back());
    }
    size_windows(true);
    check_placements();
}

// ---------------------------------------------------------------------------------------------
// Window sizes and where the gauges sit in them

namespace {

// A background bitmap's size from its header, found in the panel folder as the simulator finds it:
// without case, a backslash a folder.
std::optional<std::pair<int, int>> bitmap_size(const std::filesystem::path &folder, const std::string &name,
                                               std::string &why) {
    namespace fs = std::filesystem;
    if (folder.empty()) {
        why = fmt::format("the panel is a text, with no folder for its background bitmap {}", name);
        return std::nullopt;
    }
    std::string relative = name;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    fs::path file = folder / relative;
    std::error_code ec;
    if (!fs::exists(file, ec)) {
        for (const auto &entry : fs::directory_iterator(file.parent_path(), ec))
            if (lower(entry.path().filename().string()) == lower(file.filename().string())) file = entry.path();
    }
    const std::string where = fmt::format("its background bitmap {}", file.string());
    if (std::string kind = files::not_an_input(file, UINTMAX_MAX); !kind.empty()) {
        why = fmt::format("{} {}", where, kind);
        return std::nullopt;
    }
    // BITMAPFILEHEADER, then the info header's size and the image's width and height: 16-bit in
    // the old 12-byte header, 32-bit (a negative height: drawn top down) in every later one.
    unsigned char head[26] = {};
    std::ifstream in(file, std::ios::binary);
    in.read(reinterpret_cast<char *>(head), sizeof head);
    auto le = [&](int at, int bytes) {
        uint32_t v = 0;
        for (int i = bytes - 1; i >= 0; --i) v = v << 8 | head[at + i];
        return v;
    };
    int64_t width = 0, height = 0;
    if (in.gcount() == sizeof head && head[0] == 'B' && head[1] == 'M') {
        if (le(14, 4) == 12) {
            width = le(18, 2);
            height = le(20, 2);
        } else if (le(14, 4) >= 40) {
            width = static_cast<int32_t>(le(18, 4));
            height = std::abs(int64_t{static_cast<int32_t>(le(22, 4))});
        }
    }
    if (width < 1 || height < 1 || width > 32767 || height > 32767) {
        why = fmt::format("{} is not a bitmap the host can read the size of", where);
        return std::nullopt;
    }
    return std::pair{static_cast<int>(width), static_cast<int>(height)};
}

}  // namespace

std::optional<std::pair<int, int>> Sim::Impl::drawn_size(const PanelGaugeLine &line) const {
    if (line.width > 0 && line.height > 0) return std::pair{line.width, line.height};
    // The gauge's own: its box once loaded, else its face as the artwork draws it.
    std::optional<std::pair<int, int>> own;
    for (const auto &g : gauges_)
        if (g->library && lower(g->name) == lower(line.module)) own = own_box(*g);
    if (!own)
        if (const auto face = artwork_.face(line.module)) own = std::pair{face->width, face->height};
    if (!own || line.width == 0) return own;
    // A width alone keeps the gauge's proportions.
    return std::pair{line.width, std::max(1, static_cast<int>(std::lround(static_cast<double>(line.width) *
                                                                          own->second / std::max(1, own->first))))};
}

WindowSizeSources Sim::Impl::size_sources() const {
    return {[this](const std::string &bitmap, std::string &why) { return bitmap_size(panel_folder_, bitmap, why); },
            [this](const PanelGaugeLine &line) { return drawn_size(line); }};
}

void Sim::Impl::size_windows(bool crew_loaded) {
    const PanelScreen screen{options_.screen.width_px, options_.screen.height_px};
    const WindowSizeSources sources = size_sources();
    for (std::size_t i = 0; i < config_.windows.size(); ++i) {
        PanelWindowDef &d = config_.windows[i];
        const bool crew = std::any_of(d.gauges.begin(), d.gauges.end(),
                                      [&](const PanelGaugeLine &g) { return folder_.count(lower(g.module)) != 0; });
        if (!needs_size(d) || crew != crew_loaded) continue;
        for (std::string &n : size_window(d, config_.file, screen, sources)) record(Kind::Note).text = std::move(n);
        if (i < windows_.size()) windows_[i].rect = PlatRect{d.x, d.y, d.x + d.width, d.y + d.height};
    }
}

// A crew gauge placed where no click can reach it, wholly or in part, is a fault of the panel
// configuration the user would not see until a click did nothing.
void Sim::Impl::check_placements() {
    for (const auto &g : gauges_) {
        if (g->window < 0) continue;
        const PanelWindowDef &w = config_.windows[static_cast<std::size_t>(g->window)];
        for (const PanelGaugeLine &line : w.gauges) {
            if (lower(line.module) != lower(g->name)) continue;
            const std::string where =
                fmt::format("{}:{}: gauge '{}' at ({},{})", config_.file, line.line, g->name, line.x, line.y);
            const std::string window =
                fmt::format("its window [{}] ({} x {})", w.section, w.design_width, w.design_height);
            if (line.x < 0 || line.y < 0 || line.x >= w.design_width || line.y >= w.design_height) {
                record(Kind::Problem).text = fmt::format("{} lies outside {}: no click reaches it", where, window);
            } else if (const auto size = drawn_size(line); size && (int64_t{line.x} + size->first > w.design_width ||
                                                                    int64_t{line.y} + size->second > w.design_height)) {
                record(Kind::Problem).text =
                    fmt::format("{}, {} x {}, reaches past {}: no click reaches what lies beyond", where, size->first,
                                size->second, window);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Loading and unloading

void Sim::Impl::load(Gauge &g) {
    const std::string file = g.file.string();
    if (!std::filesystem::exists(g.file)) throw LoadError(fmt::format("{}: no such gauge file", file));
    std::string error;
    void *lib = open_library(file, error);
    if (!lib) throw LoadError(fmt::format("{}: cannot be loaded: {}", file, error));
    auto refuse = [&](std::string why) {
        close_library(lib);
        throw LoadError(fmt::format("{}: {}", file, why));
    };
    auto *linkage = static_cast<MODULE_LINKAGE *>(library_symbol(lib, "Linkage"));
    auto *imports = static_cast<GAUGE_IMPORT_TABLE *>(library_symbol(lib, "ImportTable"));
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
    std::vector<int> font_faults;  // string elements without a usable font name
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
            el.capacity = s->max_string_length;  // 16-bit: the buffer stays under 64 KiB
            // The face name is inline: the simulator reads it up to its terminator.
            if (std::memchr(s->font_name, 0, sizeof s->font_name) == nullptr || s->font_name[0] == '\0')
                font_faults.push_back(el.index);
            el.set_buffer(std::make_unique<unsigned char[]>(Element::buffer_bytes(el.capacity)));  // zeroed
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
    set_phase(g, Phase::Loaded);

    Enter enter(*this, g);
    for (const Element &el : g.elements)
        if (el.header->gauge_header != h)
            problem(fmt::format("element {} does not point back to its gauge header", el.index));
    for (int index : font_faults)
        problem(fmt::format("string element {} has no font name of at most 31 characters", index));
    for (MOUSERECT *r : g.areas)
        if (!r->mouse_function) problem(fmt::format("a mouse area at ({},{}) has no handler", r->box.x, r->box.y));
    const auto *names = static_cast<const char *const *>(library_symbol(lib, "MouseAreaNames"));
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
    name_elements(g);
    prepare_steps(g);

    imports->panels.table = panel_services();
}

// Elements are named as a person finds them on the panel: the face, the lit face (the slider at the
// origin), else the mouse area the element sits in or right beside (a lamp drawn at the edge of its
// button), else by what it is and where. Lamps and faces, which scenarios check by name, get a
// number after a name another one already has.
void Sim::Impl::name_elements(Gauge &g) {
    constexpr int32_t kBeside = 8;  // pixels between an element's corner and its area's box
    std::set<std::string> image_names;
    for (Element &e : g.elements) {
        const PIXPOINT at = e.header->position;
        const int type = e.header->element_type;
        std::string name;
        if (e.index == 0) {
            name = "face";
        } else if (type == ELEMENT_TYPE_SLIDER && at.x == 0 && at.y == 0) {
            name = "lit face";
        } else {
            int64_t best = static_cast<int64_t>(kBeside) * kBeside + 1;
            for (std::size_t i = 0; i < g.areas.size() && i < g.area_names.size(); ++i) {
                const PIXBOX &b = g.areas[i]->box;
                const int64_t dx = at.x < b.x ? b.x - at.x : at.x >= b.x + b.w ? at.x - (b.x + b.w - 1) : 0;
                const int64_t dy = at.y < b.y ? b.y - at.y : at.y >= b.y + b.h ? at.y - (b.y + b.h - 1) : 0;
                if (dx * dx + dy * dy < best) {
                    best = dx * dx + dy * dy;
                    name = g.area_names[i];
                }
            }
            if (name.empty()) {
                const char *what = type == ELEMENT_TYPE_STRING ? "text"
                                   : type == ELEMENT_TYPE_ICON ? "image"
                                                               : "slider";
                name = fmt::format("{} at ({},{})", what, at.x, at.y);
            }
        }
        if (type == ELEMENT_TYPE_ICON || type == ELEMENT_TYPE_SLIDER || type == ELEMENT_TYPE_STATIC_IMAGE) {
            const std::string base = name;
            for (int n = 2; !image_names.insert(name).second; ++n) name = fmt::format("{} {}", base, n);
        }
        e.name = std::move(name);
        e.recorded_flags = e.header->image_flags & (IMAGE_HIDDEN | IMAGE_USE_BRIGHT);
    }
}

void Sim::Impl::unload(Gauge &g) {
    if (!g.library) return;
    // Names it registered and never withdrew die with it.
    for (auto it = vars_.begin(); it != vars_.end();) {
        if (it->second.owner == g.name) {
            Record &r = record(Kind::Problem);
            r.module = g.name;
            r.text = fmt::format("{} unloaded with '{}' still registered", g.name, it->first);
            snapshot_.remove(&it->second);
            it = vars_.erase(it);
        } else {
            ++it;
        }
    }
    {
        // What the module runs while it unloads (static destructors) is still its doing.
        Enter enter(*this, g);
        close_library(g.library);
    }
    GAUGE_IMPORT_TABLE *imports = g.imports;
    g.library = nullptr;
    g.linkage = nullptr;
    g.imports = nullptr;
    g.header = nullptr;
    g.root = nullptr;
    g.steps.clear();
    g.elements.clear();
    g.areas.clear();
    const std::string file = g.file.string();
    if (still_loaded(file)) {
        Record &r = record(Kind::Problem);
        r.module = g.name;
        r.text = fmt::format("{} is still in the process after its unload", file);
        // Still mapped, so its table can be handed back as shipped for a later load.
        if (imports) imports->panels.table = nullptr;
    }
}

}  // namespace crew
