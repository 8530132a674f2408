// The sound library binding: bound at initialise, bound again and polled at every update,
// released at kill. A library or an operation that cannot be found makes the call do nothing.
#pragma once

#include <cstddef>
#include <cstdint>

namespace frame {

// Without the library a load is tried again only after a pause: 90 updates after the first
// failure, doubling with each further one up to 2,880; meanwhile only the handle is taken.
void sound_initialize();  // load "GaugeSound" if this module holds no handle yet, look up all eight
void sound_update();      // take or load the handle, look up all eight, poll Playing_Sound_Status
void sound_kill();        // take or load the handle, TerminateSounds, release this module's reference

// What Playing_Sound_Status returned at this update (0 when nothing plays or no library).
int32_t sound_status();

// Every path below is a full relative path ("sound\jumpseat\md11\tx\2.wav").
void play(const char *path);
void group_add(const char *path, const char *group);
void group_play(const char *group);
void group_delete(const char *group);
void terminate_sounds();

// The same, composing "sound\jumpseat\md11\<folder>\<file>". A name too long for the path buffer is
// dropped rather than truncated into another file's name.
void play_file(const char *folder, const char *file);
void group_add_file(const char *group, const char *folder, const char *file);

inline constexpr const char *kSoundRoot = "sound\\jumpseat\\md11\\";

// Composes a sound path into out (size bytes); false (and out empty) when it does not fit.
bool sound_path(char *out, std::size_t size, const char *folder, const char *file);

}  // namespace frame
