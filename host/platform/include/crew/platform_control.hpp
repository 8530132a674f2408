// The host side of the platform substitute: what the replacement simulator sets up and observes in
// the simulated operating system that the modules reach through frame/platform.h.
//
// The platform is one shared library for the whole process, so this state is process-wide. Only the
// panel thread touches it. The replacement host resets it when it starts and installs itself as the
// observer of everything that leaves a module: posted messages, synthesised keys and sound
// operations (reported by the sound library, which links this library too).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "frame/platform.h"

namespace crew::platform {

// Window classes of the simulated simulator.
inline constexpr const char *kMainClass = "FS98MAIN";
inline constexpr const char *kFloatClass = "FS98FLOAT";
inline constexpr const char *kChildClass = "FS98CHILD";

struct PostedMessage {
    uint32_t message = 0;
    uintptr_t wparam = 0;
    intptr_t lparam = 0;
};

// BrokenFile: a file under the sound folder that is there but is no readable sound (`detail` says
// why); reported once, the first time it is played.
enum class SoundOp { Play, GroupAdd, GroupPlay, GroupDelete, Terminate, BrokenFile };

// One operation of the sound library, as it happened. `files` is set for GroupPlay only.
struct SoundEvent {
    SoundOp op = SoundOp::Play;
    std::string_view path;
    std::string_view group;
    const std::vector<std::string> *files = nullptr;  // group play: its files; group delete: null when none
    std::string_view detail;
    double length_s = 0.0;  // Play, GroupPlay: the seconds it plays (a group's files in turn)
};

// Receives every effect as it happens; calls come from inside module callbacks.
class Observer {
public:
    virtual ~Observer() = default;
    virtual void posted(PlatWindow window, std::string_view title, const PostedMessage &m) = 0;
    virtual void post_skipped(std::string_view title, uint32_t message) = 0;
    virtual void key(uint8_t virtual_key, bool down) = 0;
    virtual void sound(const SoundEvent &e) = 0;
};

struct ScreenMetrics {
    int32_t width_mm = 400, height_mm = 300;
    int32_t width_px = 1600, height_px = 1200;
};

struct SoundSettings {
    std::string sound_root;      // folder holding the sound\... tree; empty: no files exist
    int32_t default_ticks = 36;  // length of a sound whose file does not exist; 0: never busy
    int32_t rate = 18;           // updates per second, to convert a file's length into updates
};

// Back to the state of a fresh process: no windows, files, held keys or observer; default metrics,
// settings and current directory. Libraries stay loaded (they are the loader's business).
void reset();
void set_observer(Observer *observer);
// A second observer that sees the same effects after the first, e.g. a tool streaming them live or
// a test watching a host shut down. reset() removes it too.
void set_tap(Observer *tap);

// Windows. Handles of destroyed windows stay invalid (they are never reused until reset()).
PlatWindow create_window(const char *class_name, std::string_view title, PlatWindow parent, PlatRect outer);
void destroy_window(PlatWindow window);  // with all its children
bool window_exists(PlatWindow window);
void set_window_rect(PlatWindow window, PlatRect outer);
std::string_view window_title(PlatWindow window);
std::string_view window_class(PlatWindow window);
PlatWindow window_parent(PlatWindow window);
// Messages queued for the window since the last take, in the order posted.
std::vector<PostedMessage> take_messages(PlatWindow window);
// Empties every queue without allocating: the simulated windows have handled their messages.
void discard_all_messages();
// Hands the observer every message posted so far that it has not seen, in the order posted. The
// simulated windows report each message as it is posted, so here there is nothing left to hand;
// real windows (the Windows test host) get theirs when the thread's queue is pumped, which this
// does. On Windows it runs right after every message a watched module posts (watch_posts), so
// that the message keeps its place among the records, and once per update when the messages are
// discarded.
#if defined(_WIN32)
void deliver_posted();
// Makes the module's calls of PostMessageA post and then deliver at once: its entry in the
// module's import table is pointed at a function of this library that does both. The host calls
// it for every gauge file it loads.
void watch_posts(void *module);
#else
inline void deliver_posted() {}
#endif

// Keyboard: whether a key is down now (after the events synthesised so far).
bool key_held(uint8_t virtual_key);

void set_screen(const ScreenMetrics &metrics);
const ScreenMetrics &screen();

// Libraries are loaded by name from this folder as "<dir>/<name>.so".
void set_library_dir(std::string dir);
const std::string &library_dir();
// Whether the library of that name is in the process now (asks the loader, adds no reference).
bool library_loaded(std::string_view name);
#if !defined(_WIN32)
// How many times plat_load_library was asked for the library of that name since reset(), loaded
// or not.
int64_t load_attempts(std::string_view name);
#endif
// A host that loads or frees libraries itself (its gauge modules) calls this after each such load
// and free, failed or not. From its first call until reset(), the answers of
// plat_get_module_handle and plat_get_proc_address are kept without asking the loader again, so
// then every load and unload in the process must come through plat_load_library and
// plat_free_library or be reported here. Without it, the loader is asked whenever an answer could
// have changed unseen.
void libraries_changed();

void set_current_directory(std::string dir);
const std::string &current_directory();

// Files held in memory under a Windows-style path (backslashes or slashes, case-insensitive);
// read by plat_get_private_profile_string before the disk is tried.
void set_file(std::string_view path, std::string content);
void remove_file(std::string_view path);

void set_sound_settings(SoundSettings settings);
const SoundSettings &sound_settings();
// Called by the sound library for every operation it carries out.
void report_sound(const SoundEvent &e);

// The update clock (updates completed so far) and the module whose callback runs now ("" for none).
// The host keeps both current; the sound library times sounds by the clock. The text of
// set_current_module must outlive the call into the module; set_current_module_name takes the
// module by its name as the host keeps it (null: none), which must outlive it as well.
#if defined(_WIN32)
void set_update(int64_t update);
int64_t update();
void set_current_module(std::string_view module);
void set_current_module_name(const std::string *name);
std::string_view current_module();
#else
namespace detail {
// Set around every callback: plain data in the platform library rather than calls into it.
struct Now {
    int64_t update = 0;
    const std::string *name = nullptr;  // the module by the host's own name, else `module`
    std::string_view module;
};
extern __attribute__((visibility("default"))) Now now;
}  // namespace detail
inline void set_update(int64_t update) { detail::now.update = update; }
inline int64_t update() { return detail::now.update; }
inline void set_current_module(std::string_view module) {
    detail::now.name = nullptr;
    detail::now.module = module;
}
// Around every callback: one store.
inline void set_current_module_name(const std::string *name) {
    if (name) {
        detail::now.name = name;
    } else {
        detail::now.name = nullptr;
        detail::now.module = {};
    }
}
inline std::string_view current_module() {
    return detail::now.name ? std::string_view(*detail::now.name) : detail::now.module;
}
#endif

}  // namespace crew::platform
