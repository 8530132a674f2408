// The sound library binding. The library is found by name at run time; this module holds one
// reference from its first load until its kill. Each update takes the handle afresh, because
// another module's kill may have unloaded the library meanwhile.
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
int32_t status;

template <typename Fn>
Fn lookup(PlatLibrary from, const char *name) {
    return reinterpret_cast<Fn>(plat_get_proc_address(from, name));
}

void bind_all() {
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

// The handle another module's load left, or a load of our own when no module holds the library.
void take_or_load() {
    library = plat_get_module_handle(GAUGE_SOUND_LIBRARY);
    if (!library) library = plat_load_library(GAUGE_SOUND_LIBRARY);
}

}  // namespace

void sound_initialize() {
    if (!library) library = plat_load_library(GAUGE_SOUND_LIBRARY);
    bind_all();
}

void sound_update() {
    take_or_load();
    bind_all();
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

bool sound_path(char *out, std::size_t size, const char *folder, const char *file) {
    if (size == 0) return false;
    const int n = std::snprintf(out, size, "%s%s\\%s", kSoundRoot, folder, file);
    if (n < 0 || static_cast<std::size_t>(n) >= size) {
        out[0] = '\0';
        return false;
    }
    return true;
}

void play_file(const char *folder, const char *file) {
    char path[160];
    if (sound_path(path, sizeof path, folder, file)) play(path);
}

void group_add_file(const char *group, const char *folder, const char *file) {
    char path[160];
    if (sound_path(path, sizeof path, folder, file)) group_add(path, group);
}

}  // namespace frame
