// The service cycle every module shares. A module's gauge callback is a bare switch over the
// service ids that forwards to these and to its own named functions:
//
//   void gauge_callback(GAUGEHDR *, int32_t service, uint32_t) {
//       switch (service) {
//       case PRE_INITIALIZE: frame::initialize(kBindings); break;
//       case PRE_UPDATE:     frame::begin_update(kTokens); update(); break;
//       case PRE_DRAW:       frame::first_draw(reset_state); break;
//       case PRE_KILL:       frame::kill(); break;
//       }
//   }
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/shared_vars.hpp"
#include "frame/sound.hpp"

namespace frame {

// PRE_INITIALIZE: bind the sound library, then each named variable in the order given.
void initialize(SharedVar *const *vars, std::size_t count);
template <std::size_t N>
void initialize(SharedVar *const (&vars)[N]) {
    initialize(vars, N);
}

// PRE_UPDATE, before the module's own logic: re-bind the sound library and poll its status, then
// refresh each token variable in the order given.
void begin_update(TokenVar *const *tokens, std::size_t count);
template <std::size_t N>
inline void begin_update(TokenVar *const (&tokens)[N]) {
    sound_update();
    refresh_tokens(tokens);
}
inline void begin_update() { sound_update(); }

namespace detail {
extern int32_t reset_done;  // whether this load's first draw has run its reset
}
// PRE_DRAW: the first-draw reset. Runs `reset` once per load of the module, at its first draw.
// Inline: every draw asks, and all but the first find it done.
inline void first_draw(void (*reset)()) {
    if (detail::reset_done == 1) return;
    detail::reset_done = 1;
    reset();
}

// PRE_KILL: stop all sounds and release the sound library.
void kill();

}  // namespace frame
