// The service cycle every module shares, and the once-per-load first-draw reset.
#include "frame/service.hpp"

#include "frame/sound.hpp"

namespace frame {
namespace detail {
int32_t reset_done;  // 0 at load; never cleared while the module stays loaded
}

void initialize(SharedVar *const *vars, std::size_t count) {
    sound_initialize();
    bind_shared(vars, count);
}

void begin_update(TokenVar *const *tokens, std::size_t count) {
    sound_update();
    refresh_tokens(tokens, count);
}

void kill() { sound_kill(); }

}  // namespace frame
