// The sound library binding. The library is found by name at run time; this module holds one
// reference from its first load until its kill. Each update takes the handle afresh, because
// another module's kill may have unloaded the library meanwhile.
//
// Without the library a load is tried again only after a pause that doubles with each failure:
// 90 updates, then 180, 360, ... up to 2,880 updates (160 seconds at 18 updates a second). A failed
// load walks the system's search path (over a millisecond under Wine), so trying at every update
// would stall every frame of a simulator that has no sound library; paused, the module asks only
// for the handle, which another module's load gives it at once.
#include "frame/sound.hpp"

#include <cstdio>

#include "frame/platform.h"
#include "frame/sound_library.h"

namespace frame {
namespace {

PlatLibrary library;
GaugePlaySoundFn gauge_play_sound;
GaugeStopSoundFn gauge_stop_sound;
TerminateSoundsFn terminate_sounds_fn;
PlaySoundGroupFn play_sound_group;
DeleteSoundGroupFn delete_sound_group;
AddSoundToGroupFn add_sound_to_group;
Playing_Sound_StatusFn playing_sound_status;
Set_sound_status_zeroFn set_sound_status_zero;
// Sampled once per sound_update, so sound_status() gives the same answer throughout an update.
int32_t status;

constexpr int32_t kFirstPause = 90;      // updates without a load after the first failure
constexpr int32_t kLongestPause = 2880;  // the pause stops doubling here
int32_t pause_left;                      // updates before a load may be tried again
int32_t next_pause = kFirstPause;        // the pause after the next failure

template <typename Fn>
Fn lookup(PlatLibrary from, const char *name) {
    return reinterpret_cast<Fn>(plat_get_proc_address(from, name));
}

void unbind_all();

inline void bind_all() {
    if (!library) {
        unbind_all();  // nothing to look up in
        return;
    }
    gauge_play_sound = lookup<GaugePlaySoundFn>(library, "GaugePlaySound");
    gauge_stop_sound = lookup<GaugeStopSoundFn>(library, "GaugeStopSound");
    terminate_sounds_fn = lookup<TerminateSoundsFn>(library, "TerminateSounds");
    play_sound_group = lookup<PlaySoundGroupFn>(library, "PlaySoundGroup");
    delete_sound_group = lookup<DeleteSoundGroupFn>(library, "DeleteSoundGroup");
    add_sound_to_group = lookup<AddSoundToGroupFn>(library, "AddSoundToGroup");
    playing_sound_status = lookup<Playing_Sound_StatusFn>(library, "Playing_Sound_Status");
    set_sound_status_zero = lookup<Set_sound_status_zeroFn>(library, "Set_sound_status_zero");
}

void unbind_all() {
    gauge_play_sound = nullptr;
    gauge_stop_sound = nullptr;
    terminate_sounds_fn = nullptr;
    play_sound_group = nullptr;
    delete_sound_group = nullptr;
    add_sound_to_group = nullptr;
    playing_sound_status = nullptr;
    set_sound_status_zero = nullptr;
}

// A load of our own; a failure starts the next pause.
void load() {
    library = plat_load_library(GAUGE_SOUND_LIBRARY);
    if (library) {
        next_pause = kFirstPause;
        return;
    }
    pause_left = next_pause;
    next_pause = next_pause < kLongestPause / 2 ? 2 * next_pause : kLongestPause;
}

// The handle another module's load left, or else a load of our own unless a pause is running.
void take_or_load() {
    library = plat_get_module_handle(GAUGE_SOUND_LIBRARY);
    if (library) return;
    if (pause_left > 0)
        --pause_left;
    else
        load();
}

}  // namespace

void sound_initialize() {
    if (!library) load();
    bind_all();
}

void sound_update() {
    take_or_load();
    bind_all();
    // Must follow bind_all, since the previous pointer may belong to an unloaded library.
    status = playing_sound_status ? playing_sound_status() : 0;
}

void sound_kill() {
    take_or_load();
    gauge_play_sound = lookup<GaugePlaySoundFn>(library, "GaugePlaySound");
    gauge_stop_sound = lookup<GaugeStopSoundFn>(library, "GaugeStopSound");
    terminate_sounds_fn = lookup<TerminateSoundsFn>(library, "TerminateSounds");
    if (terminate_sounds_fn) terminate_sounds_fn();
    if (library) plat_free_library(library);
    // The library may be gone now: nothing bound may be called again until the next bind.
    library = nullptr;
    unbind_all();
    status = 0;
    // A module initialised again starts as a new one: its first load is tried at once.
    pause_left = 0;
    next_pause = kFirstPause;
}

int32_t sound_status() { return status; }

void play(const char *path) {
    if (gauge_play_sound) gauge_play_sound(path, "", 0);
}
void group_add(const char *path, const char *group) {
    if (add_sound_to_group) add_sound_to_group(path, group);
}
void group_play(const char *group) {
    if (play_sound_group) play_sound_group(group);
}
void group_delete(const char *group) {
    if (delete_sound_group) delete_sound_group(group);
}
void terminate_sounds() {
    if (terminate_sounds_fn) terminate_sounds_fn();
}

// Builds root, folder, backslash and file in out; returns true only if the whole path fits.
bool sound_path(char *out, std::size_t size, const char *folder, const char *file) {
    if (size == 0) return false;
    const int n = std::snprintf(out, size, "%s%s\\%s", kSoundRoot, folder, file);
    // snprintf returns the full length without the terminator, so n equal to size is already
    // truncated: with 160 bytes, 159 characters fit and 160 fail. The buffer is then emptied so no
    // cut-off path is left in it.
    if (n < 0 || static_cast<std::size_t>(n) >= size) {
        out[0] = '\0';
        return false;
    }
    return true;
}

void play_file(const char *folder, const char *file) {
    char path[160];
    // A path that doesn't fit is skipped silently; the caller gets no signal.
    if (sound_path(path, sizeof path, folder, file)) play(path);
}

// Takes the group first, whereas group_add takes the path first; keep the swap when editing.
void group_add_file(const char *group, const char *folder, const char *file) {
    char path[160];
    if (sound_path(path, sizeof path, folder, file)) group_add(path, group);
}

}  // namespace frame
