// A sound library that exports only GaugePlaySound: what a module meets when the library it finds
// lacks operations. The one operation reports like the real library does.
#include <cstdint>

#include "crew/platform_control.hpp"

extern "C" __attribute__((visibility("default"))) int32_t GaugePlaySound(const char *path, const char *, int32_t) {
    crew::platform::report_sound(crew::platform::SoundEvent{crew::platform::SoundOp::Play, path ? path : "", {}});
    return 1;
}
