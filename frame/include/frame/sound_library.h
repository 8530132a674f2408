/* The operations the sound library "GaugeSound" exports, by name, as the modules call them.
 * Paths are relative to the simulator's folder ("sound\jumpseat\md11\<folder>\<file>"). */
#ifndef FRAME_SOUND_LIBRARY_H
#define FRAME_SOUND_LIBRARY_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define GAUGE_SOUND_LIBRARY "GaugeSound"

typedef int32_t (*GaugePlaySoundFn)(const char *path, const char *options, int32_t flags); /* starts at once */
typedef int32_t (*GaugeStopSoundFn)(const char *path);                                     /* bound, never called */
typedef void (*TerminateSoundsFn)(void);                                                   /* stops and releases all */
typedef void (*PlaySoundGroupFn)(const char *group);                    /* plays in the order added */
typedef void (*DeleteSoundGroupFn)(const char *group);                  /* empties the group */
typedef void (*AddSoundToGroupFn)(const char *path, const char *group); /* appends a file */
typedef int32_t (*Playing_Sound_StatusFn)(void);                        /* non-zero while playing */
typedef void (*Set_sound_status_zeroFn)(void);                          /* bound, never called */

#ifdef __cplusplus
}
#endif

#endif
