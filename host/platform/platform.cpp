// The platform substitute: a simulated window system with message queues, a keyboard, screen
// metrics, libraries by name, a current directory and INI files, behaving like the Windows calls
// that frame/platform.h stands for wherever the modules rely on their semantics.
#include "frame/platform.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "crew/platform_control.hpp"

namespace crew::platform {
namespace {

struct Window {
    std::string class_name;
    std::string title;
    std::size_t parent = 0;  // handle value of the parent, 0 for a top-level window
    PlatRect rect{};
    bool alive = true;
    std::vector<PostedMessage> queue;
};

// Simulator folder when the host names none; Windows-style, since the modules append
// Windows-style paths to it.
constexpr const char *kDefaultCurrentDirectory = "C:\\Simulator";

struct State {
    std::vector<Window> windows;  // handle = index + 1
    Observer *observer = nullptr;
    Observer *tap = nullptr;
    bool held[256] = {};
    ScreenMetrics metrics;
    std::string library_dir;
    std::string current_directory = kDefaultCurrentDirectory;
    std::map<std::string, std::string, std::less<>> files;  // by normalised path
    SoundSettings sound;
    int64_t update = 0;
    std::string_view module;
    std::map<void *, int> library_refs;  // references taken through plat_load_library
};

State &state() {
    static State s;
    return s;
}

// The modules take the sound library's handle and every entry point afresh at every update, as
// they must on the simulator; asking the loader each time is most of what such an update costs
// here. So the answers are remembered, in fixed tables (no heap at an update), for as long as the
// process loads and unloads nothing: the loader's own count of loads and unloads is read at every
// handle lookup and every load or free through this library, and any change forgets everything.
// An entry point is looked up through a handle taken since the last such check.
struct LookupCache {
    struct Module {
        char name[64];
        void *handle;  // null: not in the process
    };
    // By library and by the name's address (each module asks with its own string constants),
    // open addressing; a hit still compares the name, since the address may hold another now.
    struct Symbol {
        PlatLibrary library;  // null: free slot
        const char *asked;
        char name[64];
        void *address;
    };
    static constexpr std::size_t kSymbolSlots = 512;  // eleven modules' eight entry points, with room
    unsigned long long generation = ~0ull;
    Module modules[8] = {};
    std::size_t module_count = 0;
    Symbol symbols[kSymbolSlots] = {};
    std::size_t symbol_count = 0;

    void forget() {
        module_count = 0;
        if (symbol_count > 0)
            for (Symbol &e : symbols) e.library = nullptr;
        symbol_count = 0;
        generation = ~0ull;
    }
    static std::size_t slot_of(PlatLibrary library, const char *asked) {
        const auto h = reinterpret_cast<std::uintptr_t>(library) * 31u ^ reinterpret_cast<std::uintptr_t>(asked);
        return (h ^ (h >> 9) ^ (h >> 17)) & (kSymbolSlots - 1);
    }
};

LookupCache &lookups() {
    static LookupCache c;
    return c;
}

unsigned long long loader_generation() {
    unsigned long long g = 0;
    dl_iterate_phdr(
        [](dl_phdr_info *info, std::size_t, void *out) {
            *static_cast<unsigned long long *>(out) = info->dlpi_adds + info->dlpi_subs;
            return 1;  // the counts are the same on every object: the first is enough
        },
        &g);
    return g;
}

void check_loader() {
    LookupCache &c = lookups();
    const unsigned long long g = loader_generation();
    if (g == c.generation) return;
    c.forget();
    c.generation = g;
}

bool fits(const char *name, std::size_t room) { return std::strlen(name) < room; }

Window *window_of(PlatWindow w) {
    const auto handle = reinterpret_cast<std::size_t>(w);
    auto &ws = state().windows;
    if (handle == 0 || handle > ws.size()) return nullptr;
    Window &win = ws[handle - 1];
    return win.alive ? &win : nullptr;
}

// Handles are window numbers, never addresses, so a stale handle can be recognised.
PlatWindow handle_of(std::size_t index) {
    return reinterpret_cast<PlatWindow>(index + 1);  // NOLINT(performance-no-int-to-ptr)
}

bool equal_nocase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Window classes compare without case, as on Windows; titles exactly.
bool matches(const Window &w, const char *class_name, const char *title) {
    if (class_name && !equal_nocase(w.class_name, class_name)) return false;
    if (title && w.title != title) return false;
    return true;
}

// One spelling per file: slashes for backslashes, no doubled separators, lower case.
std::string normalise_path(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        if (c == '\\') c = '/';
        if (c == '/' && !out.empty() && out.back() == '/') continue;
        out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    return out;
}

std::string disk_path(std::string_view path) {
    std::string out(path);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// The value of key in section of INI text, as GetPrivateProfileString finds it: sections and keys
// without case, the first occurrence wins, surrounding blanks and one pair of quotes removed.
bool ini_lookup(const std::string &text, std::string_view section, std::string_view key, std::string &value) {
    std::istringstream in(text);
    std::string raw;
    bool in_section = false;
    while (std::getline(in, raw)) {
        std::string_view line = trim(raw);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            const auto close = line.find(']');
            in_section = close != std::string_view::npos && equal_nocase(trim(line.substr(1, close - 1)), section);
            continue;
        }
        if (!in_section) continue;
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        if (!equal_nocase(trim(line.substr(0, eq)), key)) continue;
        std::string_view v = trim(line.substr(eq + 1));
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            v = v.substr(1, v.size() - 2);
        value.assign(v);
        return true;
    }
    return false;
}

// The files the host gave, else a file on disk at an absolute path (a real folder the host was
// pointed at). A path that is not absolute here, like the default simulator folder "C:\\Simulator",
// is never looked up: it would be a folder under whatever the working directory is, and the same
// run would find a settings file in one place and none in another.
bool read_ini_text(const char *path, std::string &text) {
    const auto &files = state().files;
    if (auto it = files.find(normalise_path(path)); it != files.end()) {
        text = it->second;
        return true;
    }
    const std::filesystem::path disk = disk_path(path);
    if (!disk.is_absolute()) return false;
    std::ifstream file(disk, std::ios::binary);
    if (!file) return false;
    std::ostringstream content;
    content << file.rdbuf();
    text = content.str();
    return true;
}

// "<dir>/<name>.so" into out, without allocating (called at every update by every module).
// A name with a path separator is refused: libraries come from the library folder only.
bool library_path(const char *name, char *out, std::size_t size) {
    if (!name || !*name || std::strpbrk(name, "/\\")) return false;
    std::size_t len = std::strlen(name);
    if (len > 4 && equal_nocase(std::string_view(name + len - 4, 4), ".dll")) len -= 4;
    const std::string &dir = state().library_dir;
    const int n = std::snprintf(out, size, "%s/%.*s.so", dir.empty() ? "." : dir.c_str(), static_cast<int>(len), name);
    return n > 0 && static_cast<std::size_t>(n) < size;
}

}  // namespace

void reset() {
    State &s = state();
    s.windows.clear();
    s.observer = nullptr;
    s.tap = nullptr;
    std::fill(std::begin(s.held), std::end(s.held), false);
    s.metrics = ScreenMetrics{};
    s.current_directory = kDefaultCurrentDirectory;
    s.files.clear();
    s.sound = SoundSettings{};
    s.update = 0;
    s.module = {};
    lookups().forget();
}

void set_observer(Observer *observer) { state().observer = observer; }
void set_tap(Observer *tap) { state().tap = tap; }

namespace {
// Every effect goes to the observer, then to the tap.
template <typename Call>
void notify(Call call) {
    if (Observer *o = state().observer) call(*o);
    if (Observer *t = state().tap) call(*t);
}
}  // namespace

PlatWindow create_window(const char *class_name, std::string_view title, PlatWindow parent, PlatRect outer) {
    auto &ws = state().windows;
    Window w;
    w.class_name = class_name ? class_name : "";
    w.title = std::string(title);
    w.parent = window_of(parent) ? reinterpret_cast<std::size_t>(parent) : 0;
    w.rect = outer;
    ws.push_back(std::move(w));
    return handle_of(ws.size() - 1);
}

void destroy_window(PlatWindow window) {
    Window *w = window_of(window);
    if (!w) return;
    w->alive = false;
    w->queue.clear();
    const auto handle = reinterpret_cast<std::size_t>(window);
    auto &ws = state().windows;
    for (std::size_t i = 0; i < ws.size(); ++i)
        if (ws[i].alive && ws[i].parent == handle) destroy_window(handle_of(i));
}

bool window_exists(PlatWindow window) { return window_of(window) != nullptr; }

void set_window_rect(PlatWindow window, PlatRect outer) {
    if (Window *w = window_of(window)) w->rect = outer;
}

std::string_view window_title(PlatWindow window) {
    const Window *w = window_of(window);
    return w ? std::string_view(w->title) : std::string_view();
}

std::string_view window_class(PlatWindow window) {
    const Window *w = window_of(window);
    return w ? std::string_view(w->class_name) : std::string_view();
}

PlatWindow window_parent(PlatWindow window) {
    const Window *w = window_of(window);
    return w && w->parent ? handle_of(w->parent - 1) : nullptr;
}

std::vector<PostedMessage> take_messages(PlatWindow window) {
    Window *w = window_of(window);
    if (!w) return {};
    std::vector<PostedMessage> out = std::move(w->queue);
    w->queue.clear();
    return out;
}

void deliver_posted() {}

void discard_all_messages() {
    for (Window &w : state().windows) w.queue.clear();
}

bool key_held(uint8_t virtual_key) { return state().held[virtual_key]; }

void set_screen(const ScreenMetrics &metrics) { state().metrics = metrics; }
const ScreenMetrics &screen() { return state().metrics; }

void set_library_dir(std::string dir) {
    state().library_dir = std::move(dir);
    lookups().forget();  // the same names now mean other files
}
const std::string &library_dir() { return state().library_dir; }

bool library_loaded(std::string_view name) {
    const std::string n(name);
    char path[4096];
    if (!library_path(n.c_str(), path, sizeof path)) return false;
    void *h = dlopen(path, RTLD_LAZY | RTLD_NOLOAD);
    if (!h) return false;
    dlclose(h);  // RTLD_NOLOAD still counts a reference
    return true;
}

void set_current_directory(std::string dir) { state().current_directory = std::move(dir); }
const std::string &current_directory() { return state().current_directory; }

void set_file(std::string_view path, std::string content) {
    state().files.insert_or_assign(normalise_path(path), std::move(content));
}

void remove_file(std::string_view path) {
    auto &files = state().files;
    if (auto it = files.find(normalise_path(path)); it != files.end()) files.erase(it);
}

void set_sound_settings(SoundSettings settings) { state().sound = std::move(settings); }
const SoundSettings &sound_settings() { return state().sound; }

void report_sound(const SoundEvent &e) {
    notify([&](Observer &o) { o.sound(e); });
}

void set_update(int64_t update) { state().update = update; }
int64_t update() { return state().update; }
void set_current_module(std::string_view module) { state().module = module; }
std::string_view current_module() { return state().module; }

}  // namespace crew::platform

using namespace crew::platform;

extern "C" {

PlatWindow plat_find_window(const char *class_name, const char *title) {
    const auto &ws = state().windows;
    for (std::size_t i = 0; i < ws.size(); ++i)
        if (ws[i].alive && ws[i].parent == 0 && matches(ws[i], class_name, title)) return handle_of(i);
    return nullptr;
}

PlatWindow plat_find_window_ex(PlatWindow parent, PlatWindow child_after, const char *class_name, const char *title) {
    // A null parent means the desktop: the top-level windows.
    std::size_t parent_handle = 0;
    if (parent) {
        if (!window_of(parent)) return nullptr;
        parent_handle = reinterpret_cast<std::size_t>(parent);
    }
    const auto &ws = state().windows;
    std::size_t start = 0;
    if (child_after) {
        const auto after = reinterpret_cast<std::size_t>(child_after);
        if (after == 0 || after > ws.size() || ws[after - 1].parent != parent_handle) return nullptr;
        start = after;  // index of the window after child_after
    }
    for (std::size_t i = start; i < ws.size(); ++i)
        if (ws[i].alive && ws[i].parent == parent_handle && matches(ws[i], class_name, title)) return handle_of(i);
    return nullptr;
}

int32_t plat_get_window_rect(PlatWindow window, PlatRect *rect) {
    const Window *w = window_of(window);
    if (!w || !rect) return 0;
    *rect = w->rect;
    return 1;
}

PlatScreen plat_get_screen_dc(void) {
    static int screen_dc;
    return reinterpret_cast<PlatScreen>(&screen_dc);
}

int32_t plat_get_device_caps(PlatScreen screen, int32_t index) {
    if (!screen) return 0;
    const ScreenMetrics &m = state().metrics;
    switch (index) {
    case PLAT_HORZSIZE: return m.width_mm;
    case PLAT_VERTSIZE: return m.height_mm;
    case PLAT_HORZRES: return m.width_px;
    case PLAT_VERTRES: return m.height_px;
    default: return 0;
    }
}

int32_t plat_release_screen_dc(PlatScreen screen) { return screen ? 1 : 0; }

int32_t plat_post_message(PlatWindow window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    Window *w = window_of(window);
    if (!w) return 0;
    const PostedMessage m{message, wparam, lparam};
    w->queue.push_back(m);
    notify([&](Observer &o) { o.posted(window, w->title, m); });
    return 1;
}

void plat_keybd_event(uint8_t virtual_key, uint8_t, uint32_t flags, uintptr_t) {
    const bool down = (flags & PLAT_KEY_UP) == 0;
    state().held[virtual_key] = down;
    notify([&](Observer &o) { o.key(virtual_key, down); });
}

PlatLibrary plat_load_library(const char *name) {
    char path[4096];
    if (!library_path(name, path, sizeof path)) return nullptr;
    void *h = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    check_loader();
    if (!h) return nullptr;
    ++state().library_refs[h];
    return reinterpret_cast<PlatLibrary>(h);
}

PlatLibrary plat_get_module_handle(const char *name) {
    if (!name) return nullptr;
    check_loader();
    LookupCache &c = lookups();
    for (std::size_t i = 0; i < c.module_count; ++i)
        if (std::strcmp(c.modules[i].name, name) == 0) return reinterpret_cast<PlatLibrary>(c.modules[i].handle);
    char path[4096];
    if (!library_path(name, path, sizeof path)) return nullptr;
    void *h = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    // RTLD_NOLOAD still counts a reference; GetModuleHandle takes none, so give it back.
    if (h) dlclose(h);
    if (c.module_count < std::size(c.modules) && fits(name, sizeof c.modules[0].name)) {
        LookupCache::Module &m = c.modules[c.module_count++];
        std::strcpy(m.name, name);
        m.handle = h;
    }
    return reinterpret_cast<PlatLibrary>(h);
}

void *plat_get_proc_address(PlatLibrary library, const char *symbol) {
    if (!library || !symbol) return nullptr;
    LookupCache &c = lookups();
    std::size_t i = LookupCache::slot_of(library, symbol);
    for (; c.symbols[i].library; i = (i + 1) & (LookupCache::kSymbolSlots - 1)) {
        LookupCache::Symbol &e = c.symbols[i];
        if (e.library != library || e.asked != symbol) continue;
        if (std::strcmp(e.name, symbol) == 0) return e.address;
        // The same address names another symbol now: look it up afresh, in this slot.
        if (!fits(symbol, sizeof e.name)) return dlsym(reinterpret_cast<void *>(library), symbol);
        std::strcpy(e.name, symbol);
        e.address = dlsym(reinterpret_cast<void *>(library), symbol);
        return e.address;
    }
    void *address = dlsym(reinterpret_cast<void *>(library), symbol);
    // Filled at most to three quarters, so that a miss ends soon.
    if (c.symbol_count < LookupCache::kSymbolSlots * 3 / 4 && fits(symbol, sizeof c.symbols[0].name)) {
        LookupCache::Symbol &e = c.symbols[i];
        e.library = library;
        e.asked = symbol;
        std::strcpy(e.name, symbol);
        e.address = address;
        ++c.symbol_count;
    }
    return address;
}

int32_t plat_free_library(PlatLibrary library) {
    // Only references taken by plat_load_library can be released: freeing more than was loaded
    // would close a library someone else holds (or one already gone).
    auto &refs = state().library_refs;
    auto it = refs.find(reinterpret_cast<void *>(library));
    if (it == refs.end()) return 0;
    if (--it->second == 0) refs.erase(it);
    const int closed = dlclose(reinterpret_cast<void *>(library));
    lookups().forget();  // the library may be gone, and its handle may come back as another's
    return closed == 0 ? 1 : 0;
}

uint32_t plat_get_current_directory(uint32_t size, char *buffer) {
    const std::string &dir = state().current_directory;
    const auto length = static_cast<uint32_t>(dir.size());
    if (!buffer || size < length + 1) return length + 1;
    std::memcpy(buffer, dir.c_str(), length + 1);
    return length;
}

uint32_t plat_get_private_profile_string(const char *section, const char *key, const char *fallback, char *buffer,
                                         uint32_t size, const char *path) {
    if (!buffer || size == 0) return 0;
    std::string value = fallback ? fallback : "";
    std::string text;
    if (section && key && path && read_ini_text(path, text)) ini_lookup(text, section, key, value);
    const std::size_t n = std::min<std::size_t>(value.size(), size - 1);
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    return static_cast<uint32_t>(n);
}

void plat_note_skipped_post(const char *title, uint32_t message) {
    notify([&](Observer &o) { o.post_skipped(title ? title : "", message); });
}

}  // extern "C"
