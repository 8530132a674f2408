// The service cycle every module shares, and the once-per-load first-draw reset.
#include "frame/service.hpp"

#include "frame/sound.hpp"

namespace frame {
namespace detail {
int32_t reset_done;  // 0 at load; never cleared while the module stays loaded
}

void initialize(std::span<SharedVar *const> vars, bool sound) {
    if (sound) sound_initialize();
    bind_shared(vars);
}

void kill() { sound_kill(); }

}  // namespace frame
