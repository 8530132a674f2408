// The host side of the platform on Windows (crewplatform.dll, shared by the Windows test host and
// GaugeSound.dll). The gauges reach Windows itself through the frame's own platform layer; this is
// only what the replacement host sets up around them and observes:
//
// - real windows of the simulator's classes FS98MAIN, FS98FLOAT and FS98CHILD, hidden (so nothing
//   but what is posted to them arrives), whose window procedure records every posted message;
// - a low-level keyboard hook that sees every synthesised key, in order, inside keybd_event;
// - the add-on's settings file written to disk under the working directory, where the gauges look
//   for it (run each test in a folder of its own);
// - the update clock, the running module and the sound reports, as on Linux.
//
// Posted messages wait in the thread's queue until it is pumped; deliver_posted() pumps it. A
// gauge's own PostMessageA is pointed at a function that posts and pumps at once (watch_posts), so
// a posted message is recorded where the gauge posted it, as on Linux; the queue is pumped again
// once per update, when the host discards what its windows were sent.
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "crew/platform_control.hpp"

namespace crew::platform {
namespace {

struct WindowInfo {
    std::string class_name;
    std::string title;
    HWND parent = nullptr;
    std::vector<PostedMessage> queue;  // recorded since the last take
};

struct State {
    std::map<HWND, WindowInfo> windows;
    Observer *observer = nullptr;
    Observer *tap = nullptr;
    bool held[256] = {};
    ScreenMetrics metrics;
    std::string library_dir;
    std::string current_directory;
    std::vector<std::filesystem::path> written;  // settings files put on disk, removed at reset
    SoundSettings sound;
    int64_t update = 0;
    std::string_view module;
    HHOOK hook = nullptr;
    bool pumping = false;
    const MSG *dispatching = nullptr;  // the posted message being dispatched
};

State &state() {
    static State s;
    return s;
}

template <typename Call>
void notify(Call call) {
    if (Observer *o = state().observer) call(*o);
    if (Observer *t = state().tap) call(*t);
}

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    State &s = state();
    // A window may be as large as the host makes it, whatever the screen.
    if (message == WM_GETMINMAXINFO) {
        auto *info = reinterpret_cast<MINMAXINFO *>(lparam);
        info->ptMaxTrackSize = POINT{32767, 32767};
        return 0;
    }
    const MSG *m = s.dispatching;
    if (m && m->hwnd == window && m->message == message && m->wParam == wparam && m->lParam == lparam) {
        auto it = s.windows.find(window);
        if (it != s.windows.end()) {
            const PostedMessage posted{message, static_cast<uintptr_t>(wparam), static_cast<intptr_t>(lparam)};
            it->second.queue.push_back(posted);
            const std::string title = it->second.title;
            notify([&](Observer &o) { o.posted(reinterpret_cast<PlatWindow>(window), title, posted); });
        }
        return 0;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

LRESULT CALLBACK keyboard_hook(int code, WPARAM wparam, LPARAM lparam) {
    if (code == HC_ACTION) {
        const auto *k = reinterpret_cast<const KBDLLHOOKSTRUCT *>(lparam);
        const auto vk = static_cast<uint8_t>(k->vkCode & 0xFFu);
        const bool down = (k->flags & LLKHF_UP) == 0;
        state().held[vk] = down;
        notify([&](Observer &o) { o.key(vk, down); });
        return 1;  // seen and swallowed: nothing else on this machine gets the crew's keys
    }
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

HINSTANCE this_module() {
    HMODULE m = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&window_procedure), &m);
    return m;
}

void register_classes() {
    static bool done = false;
    if (done) return;
    for (const char *name : {kMainClass, kFloatClass, kChildClass}) {
        WNDCLASSA c{};
        c.lpfnWndProc = &window_procedure;
        c.hInstance = this_module();
        c.lpszClassName = name;
        RegisterClassA(&c);
    }
    done = true;
}

void install_hook() {
    State &s = state();
    if (!s.hook) s.hook = SetWindowsHookExA(WH_KEYBOARD_LL, &keyboard_hook, this_module(), 0);
}

std::string working_directory() {
    char buffer[MAX_PATH + 1] = {};
    const DWORD n = GetCurrentDirectoryA(sizeof buffer, buffer);
    return n > 0 && n < sizeof buffer ? std::string(buffer, n) : std::string();
}

std::filesystem::path disk_path(std::string_view path) {
    std::string p(path);
    for (char &c : p)
        if (c == '/') c = '\\';
    return std::filesystem::path(p);
}

}  // namespace

void reset() {
    State &s = state();
    for (auto it = s.windows.begin(); it != s.windows.end(); ++it)
        if (IsWindow(it->first)) DestroyWindow(it->first);
    s.windows.clear();
    deliver_posted();  // empties the queue: messages for the windows just destroyed go nowhere
    s.observer = nullptr;
    s.tap = nullptr;
    std::fill(std::begin(s.held), std::end(s.held), false);
    s.metrics = ScreenMetrics{};
    std::error_code ec;
    for (const auto &f : s.written) std::filesystem::remove(f, ec);
    s.written.clear();
    s.current_directory = working_directory();
    s.sound = SoundSettings{};
    s.update = 0;
    s.module = {};
    register_classes();
    install_hook();
}

void set_observer(Observer *observer) { state().observer = observer; }
void set_tap(Observer *tap) { state().tap = tap; }

void deliver_posted() {
    State &s = state();
    if (s.pumping) return;  // a record made while a message is dispatched must not overtake it
    s.pumping = true;
    MSG m{};
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        s.dispatching = &m;
        DispatchMessageA(&m);
        s.dispatching = nullptr;
    }
    s.pumping = false;
}

namespace {

BOOL WINAPI post_and_deliver(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    const BOOL posted = PostMessageA(window, message, wparam, lparam);
    deliver_posted();
    return posted;
}

}  // namespace

void watch_posts(void *module) {
    auto *base = static_cast<unsigned char *>(module);
    const FARPROC post = GetProcAddress(GetModuleHandleA("user32.dll"), "PostMessageA");
    if (!base || !post) return;
    const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
    const auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY &imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0) return;
    // Every library the module imports from, and each of its entries as the loader bound it.
    for (auto *library = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR *>(base + imports.VirtualAddress);
         library->Name != 0; ++library) {
        for (auto *entry = reinterpret_cast<IMAGE_THUNK_DATA *>(base + library->FirstThunk); entry->u1.Function != 0;
             ++entry) {
            if (entry->u1.Function != reinterpret_cast<ULONG_PTR>(post)) continue;
            DWORD was = 0;
            if (!VirtualProtect(&entry->u1.Function, sizeof entry->u1.Function, PAGE_READWRITE, &was)) continue;
            entry->u1.Function = reinterpret_cast<ULONG_PTR>(&post_and_deliver);
            VirtualProtect(&entry->u1.Function, sizeof entry->u1.Function, was, &was);
        }
    }
}

PlatWindow create_window(const char *class_name, std::string_view title, PlatWindow parent, PlatRect outer) {
    register_classes();
    State &s = state();
    HWND parent_window = reinterpret_cast<HWND>(parent);
    if (parent_window && !IsWindow(parent_window)) parent_window = nullptr;
    const std::string text(title);
    POINT corners[2] = {{outer.left, outer.top}, {outer.right, outer.bottom}};
    // A child is placed in its parent's client area; the host gives screen pixels.
    if (parent_window) MapWindowPoints(HWND_DESKTOP, parent_window, corners, 2);
    const DWORD style = parent_window ? WS_CHILD : WS_POPUP;
    HWND w =
        CreateWindowExA(0, class_name, text.c_str(), style, corners[0].x, corners[0].y, corners[1].x - corners[0].x,
                        corners[1].y - corners[0].y, parent_window, nullptr, this_module(), nullptr);
    if (!w) return nullptr;
    s.windows[w] = WindowInfo{class_name ? class_name : "", text, parent_window, {}};
    return reinterpret_cast<PlatWindow>(w);
}

void destroy_window(PlatWindow window) {
    HWND w = reinterpret_cast<HWND>(window);
    State &s = state();
    if (s.windows.find(w) == s.windows.end()) return;
    deliver_posted();  // what was posted before it went is its
    DestroyWindow(w);
    for (auto it = s.windows.begin(); it != s.windows.end();)
        it = IsWindow(it->first) ? std::next(it) : s.windows.erase(it);
}

bool window_exists(PlatWindow window) {
    HWND w = reinterpret_cast<HWND>(window);
    return w && state().windows.count(w) && IsWindow(w);
}

void set_window_rect(PlatWindow window, PlatRect outer) {
    HWND w = reinterpret_cast<HWND>(window);
    if (!window_exists(window)) return;
    POINT corners[2] = {{outer.left, outer.top}, {outer.right, outer.bottom}};
    if (HWND parent = state().windows[w].parent) MapWindowPoints(HWND_DESKTOP, parent, corners, 2);
    MoveWindow(w, corners[0].x, corners[0].y, corners[1].x - corners[0].x, corners[1].y - corners[0].y, FALSE);
}

std::string_view window_title(PlatWindow window) {
    auto &ws = state().windows;
    auto it = ws.find(reinterpret_cast<HWND>(window));
    return it != ws.end() ? std::string_view(it->second.title) : std::string_view();
}

std::string_view window_class(PlatWindow window) {
    auto &ws = state().windows;
    auto it = ws.find(reinterpret_cast<HWND>(window));
    return it != ws.end() ? std::string_view(it->second.class_name) : std::string_view();
}

PlatWindow window_parent(PlatWindow window) {
    auto &ws = state().windows;
    auto it = ws.find(reinterpret_cast<HWND>(window));
    return it != ws.end() ? reinterpret_cast<PlatWindow>(it->second.parent) : nullptr;
}

std::vector<PostedMessage> take_messages(PlatWindow window) {
    deliver_posted();
    auto &ws = state().windows;
    auto it = ws.find(reinterpret_cast<HWND>(window));
    if (it == ws.end()) return {};
    std::vector<PostedMessage> out = std::move(it->second.queue);
    it->second.queue.clear();
    return out;
}

void discard_all_messages() {
    deliver_posted();
    for (auto &[w, info] : state().windows) info.queue.clear();
}

bool key_held(uint8_t virtual_key) { return state().held[virtual_key]; }

// The gauges read the real screen through GetDeviceCaps; the host's figures are kept for the host.
void set_screen(const ScreenMetrics &metrics) { state().metrics = metrics; }
const ScreenMetrics &screen() { return state().metrics; }

// LoadLibraryA("GaugeSound") in a gauge finds the library in this folder.
void set_library_dir(std::string dir) {
    for (char &c : dir)
        if (c == '/') c = '\\';
    SetDllDirectoryA(dir.c_str());
    state().library_dir = std::move(dir);
}
const std::string &library_dir() { return state().library_dir; }

bool library_loaded(std::string_view name) { return GetModuleHandleA(std::string(name).c_str()) != nullptr; }

// A folder that exists becomes the working directory; a name that is no folder here changes
// nothing (the gauges ask Windows, not the host).
void set_current_directory(std::string dir) {
    if (SetCurrentDirectoryA(dir.c_str())) {
        state().current_directory = working_directory();
    }
}
const std::string &current_directory() { return state().current_directory; }

void set_file(std::string_view path, std::string content) {
    const std::filesystem::path file = disk_path(path);
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << content;
    state().written.push_back(file);
}

void remove_file(std::string_view path) {
    std::error_code ec;
    std::filesystem::remove(disk_path(path), ec);
}

void set_sound_settings(SoundSettings settings) { state().sound = std::move(settings); }
const SoundSettings &sound_settings() { return state().sound; }

void report_sound(const SoundEvent &e) {
    notify([&](Observer &o) { o.sound(e); });
}

// The modules reach GetModuleHandle and GetProcAddress themselves here: no answers are kept to forget.
void libraries_changed() {}

void set_update(int64_t update) { state().update = update; }
int64_t update() { return state().update; }
void set_current_module(std::string_view module) { state().module = module; }
void set_current_module_name(const std::string *name) {
    state().module = name ? std::string_view(*name) : std::string_view();
}
std::string_view current_module() { return state().module; }

}  // namespace crew::platform
