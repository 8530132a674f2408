// The service cycle every module shares. A module hands the frame its named functions and its
// variables, and the frame's gauge callback is the switch over the service ids:
//
//   constexpr frame::Services kServices{.bindings = kBindings, .tokens = kTokens, .update = &update,
//                                       .reset = &reset_state};
//   GAUGEHDR gauge = frame::panel_gauge("pushstart", elements, rects, &frame::gauge_callback<kServices>);
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "frame/gauge.h"
#include "frame/shared_vars.hpp"
#include "frame/sound.hpp"

// Hidden, as everything a gauge file defines but its three exports: the first-draw flag is then
// read from the code directly rather than through the module's address table.
#pragma GCC visibility push(hidden)
namespace frame {

// A module's part of a service it has nothing to do in.
inline void nothing() {}

// What a module takes part in. Each function is optional; the frame's own part of a service runs
// before the module's.
struct Services {
    std::span<SharedVar *const> bindings;  // bound by name at PRE_INITIALIZE, in this order
    std::span<TokenVar *const> tokens;     // refreshed at every PRE_UPDATE, in this order
    void (*install)() = &nothing;          // PRE_INSTALL (the data publisher registers its names)
    void (*initialize)() = &nothing;       // PRE_INITIALIZE, after the sound library and the bindings
    void (*update)() = &nothing;           // PRE_UPDATE, after the sound library and the tokens
    void (*reset)() = &nothing;            // once per load, at the module's first PRE_DRAW
    void (*kill)() = &nothing;             // PRE_KILL, after the sounds are stopped
    bool sound = true;                     // binds the sound library (every module but the publisher)
};

// PRE_INITIALIZE: bind the sound library, then each named variable in the order given.
void initialize(std::span<SharedVar *const> vars, bool sound = true);

// PRE_UPDATE, before the module's own logic: re-bind the sound library and poll its status, then
// refresh each token variable in the order given.
inline void begin_update(std::span<TokenVar *const> tokens = {}, bool sound = true) {
    if (sound) sound_update();
    refresh_tokens(tokens);
}

namespace detail {
extern int32_t reset_done;  // whether this load's first draw has run its reset
}
// PRE_DRAW: the first-draw reset. Runs `reset` once per load of the module, at its first draw.
inline void first_draw(void (*reset)()) {
    if (detail::reset_done == 1) return;
    detail::reset_done = 1;
    reset();
}

// PRE_KILL: stop all sounds and release the sound library.
void kill();

// The services that come once in a module's life: install, initialise and kill.
void lifetime_service(const Services &services, int32_t service);

// The gauge callback of a module with these services. The update and the draw, which come at
// every update, are answered here; the rest by lifetime_service.
template <const Services &S>
void GAUGE_CALL gauge_callback(GAUGEHDR *, int32_t service, uint32_t) {
    if (service == PRE_UPDATE) {
        begin_update(S.tokens, S.sound);
        S.update();
    } else if (service == PRE_DRAW) {
        first_draw(S.reset);
    } else {
        lifetime_service(S, service);
    }
}

}  // namespace frame
#pragma GCC visibility pop
