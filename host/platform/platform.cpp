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
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "crew/files.hpp"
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
    std::map<void *, int> library_refs;                         // references taken through plat_load_library
    std::map<std::string, int64_t, std::less<>> load_attempts;  // plat_load_library calls by name
};

// A message was posted since the queues were last all emptied. Outside State, whose first use is
// guarded, since the host asks at every update.
constinit bool queued = false;

State &state() {
    static State s;
    return s;
}

// The loader's count of loads and unloads (it only grows).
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

// Whether size bytes at p lie in a read-only segment of a loaded object. What lies there cannot
// change while that object stays loaded.
bool read_only(const void *p, std::size_t size) {
    struct Query {
        uintptr_t begin, end;
        bool found = false;
    } query{reinterpret_cast<uintptr_t>(p), reinterpret_cast<uintptr_t>(p) + size};
    dl_iterate_phdr(
        [](dl_phdr_info *info, std::size_t, void *data) {
            Query &q = *static_cast<Query *>(data);
            for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr) &segment = info->dlpi_phdr[i];
                if (segment.p_type != PT_LOAD || (segment.p_flags & PF_W) != 0) continue;
                const uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
                if (q.begin >= begin && q.end <= begin + segment.p_memsz) q.found = true;
            }
            return q.found ? 1 : 0;
        },
        &query);
    return query.found;
}

// The answers of plat_get_module_handle and plat_get_proc_address, by library (null for a handle)
// and the address of the name asked. The modules take the sound library's handle and every entry
// point afresh at every update, as they must on the simulator, each with its own string constants,
// and asking the loader each time would be most of what such an update costs here. An answer is
// taken when the text at that address is still the one it was found for, so a name rewritten in
// its buffer is looked up anew; a name that lay in a loaded object's read-only segment (a string
// constant) when it was found needs no compare. Answers stay right while nothing is loaded or
// unloaded: every load and free through this library forgets them all, and so does
// libraries_changed(); until a host reports its loads that way, a lookup first reads the loader's
// count, and forgets them all when it moved.
//
// The answers sit in an open-addressed table: a lookup goes to the slot the two addresses hash to
// and on to the next until it finds them or a free slot.
class Answers {
public:
    bool reported = false;  // the host reports its own loads and frees (libraries_changed())

    void forget();
    // The answer for (library, name), or null when there is none yet. Reads the loader's count
    // first when loads go unreported.
    void **find(PlatLibrary library, const char *name) {
        if (!reported) {
            const unsigned long long g = loader_generation();
            if (g != generation_) {
                forget();
                generation_ = g;
            }
        }
        Known &k = slot(library, name);
        if (!k.name) return nullptr;
        return k.fixed || std::strcmp(k.text.c_str(), name) == 0 ? &k.value : nullptr;
    }
    void *keep(PlatLibrary library, const char *name, void *value);

private:
    struct Known {
        PlatLibrary library = nullptr;
        const char *name = nullptr;  // the address asked; null in a free slot
        bool fixed = false;          // the text there is in a read-only segment
        std::string text;            // the text there when it was found
        void *value = nullptr;
    };

    // The slot of (library, name), or the free slot where it goes.
    Known &slot(PlatLibrary library, const char *name) {
        const uint64_t key = reinterpret_cast<uintptr_t>(name) ^ reinterpret_cast<uintptr_t>(library);
        for (std::size_t i = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15u) >> 32) & mask_;;
             i = (i + 1) & mask_) {
            Known &k = slots_[i];
            if (!k.name || (k.name == name && k.library == library)) return k;
        }
    }
    void grow();

    std::vector<Known> slots_ = std::vector<Known>(64);  // a power of two
    std::size_t mask_ = 63;                              // its size - 1
    std::size_t count_ = 0;
    unsigned long long generation_ = ~0ull;  // the loader's count when last read
};

void *Answers::keep(PlatLibrary library, const char *name, void *value) {
    if (2 * (count_ + 1) > slots_.size()) grow();  // at most half full, so probes stay short
    Known &k = slot(library, name);
    if (!k.name) ++count_;
    std::string text = name;
    const bool fixed = read_only(name, text.size() + 1);
    k = Known{library, name, fixed, std::move(text), value};
    return value;
}

void Answers::forget() {
    std::fill(slots_.begin(), slots_.end(), Known{});
    count_ = 0;
    generation_ = ~0ull;
}

void Answers::grow() {
    std::vector<Known> old(2 * slots_.size());
    old.swap(slots_);
    mask_ = slots_.size() - 1;
    for (Known &k : old)
        if (k.name) slot(k.library, k.name) = std::move(k);
}

Answers answers;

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
    // As for a file that is not there, GetPrivateProfileString finds nothing in a folder, a FIFO,
    // a device or a file past the text limit: the gauge's calls never wait or fill memory.
    std::string why;
    return files::read_input(disk, files::kSettingsLimit, text, why);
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
    detail::now = {};
    s.load_attempts.clear();
    answers.forget();
    answers.reported = false;  // until the next host says it reports its loads
}

void libraries_changed() {
    answers.forget();
    answers.reported = true;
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

void discard_all_messages() {
    if (!queued) return;  // most updates post nothing
    for (Window &w : state().windows) w.queue.clear();
    queued = false;
}

bool key_held(uint8_t virtual_key) { return state().held[virtual_key]; }

void set_screen(const ScreenMetrics &metrics) { state().metrics = metrics; }
const ScreenMetrics &screen() { return state().metrics; }

void set_library_dir(std::string dir) {
    state().library_dir = std::move(dir);
    answers.forget();  // the same names now mean other files
}
const std::string &library_dir() { return state().library_dir; }

int64_t load_attempts(std::string_view name) {
    const auto &attempts = state().load_attempts;
    const auto it = attempts.find(name);
    return it == attempts.end() ? 0 : it->second;
}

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

constinit detail::Now detail::now;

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
    queued = true;
    notify([&](Observer &o) { o.posted(window, w->title, m); });
    return 1;
}

void plat_keybd_event(uint8_t virtual_key, uint8_t, uint32_t flags, uintptr_t) {
    const bool down = (flags & PLAT_KEY_UP) == 0;
    state().held[virtual_key] = down;
    notify([&](Observer &o) { o.key(virtual_key, down); });
}

PlatLibrary plat_load_library(const char *name) {
    if (name) ++state().load_attempts[name];
    char path[4096];
    if (!library_path(name, path, sizeof path)) return nullptr;
    const unsigned long long before = loader_generation();
    void *h = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    // A library already in the process only gains a reference, which changes no answer (every
    // module loads the sound library at its start, before asking for it at its updates); anything
    // newly loaded, or loaded and dropped again by a failure, may have been absent.
    if (loader_generation() != before) answers.forget();
    if (!h) return nullptr;
    ++state().library_refs[h];
    return reinterpret_cast<PlatLibrary>(h);
}

PlatLibrary plat_get_module_handle(const char *name) {
    if (!name) return nullptr;
    if (void **known = answers.find(nullptr, name)) return static_cast<PlatLibrary>(*known);
    void *h = nullptr;
    char path[4096];
    if (library_path(name, path, sizeof path)) {
        h = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
        // RTLD_NOLOAD still counts a reference; GetModuleHandle takes none, so give it back.
        if (h) dlclose(h);
    }
    return static_cast<PlatLibrary>(answers.keep(nullptr, name, h));
}

void *plat_get_proc_address(PlatLibrary library, const char *symbol) {
    if (!library || !symbol) return nullptr;
    if (void **known = answers.find(library, symbol)) return *known;
    return answers.keep(library, symbol, dlsym(reinterpret_cast<void *>(library), symbol));
}

int32_t plat_free_library(PlatLibrary library) {
    // Only references taken by plat_load_library can be released: freeing more than was loaded
    // would close a library someone else holds (or one already gone).
    auto &refs = state().library_refs;
    auto it = refs.find(reinterpret_cast<void *>(library));
    if (it == refs.end()) return 0;
    if (--it->second == 0) refs.erase(it);
    const int closed = dlclose(reinterpret_cast<void *>(library));
    answers.forget();  // the library may be gone, and its handle may come back as another's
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
