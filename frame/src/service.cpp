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

void lifetime_service(const Services &services, int32_t service) {
    switch (service) {
    case PRE_INSTALL: services.install(); break;
    case PRE_INITIALIZE:
        initialize(services.bindings, services.sound);
        services.initialize();
        break;
    case PRE_KILL:
        if (services.sound) kill();
        services.kill();
        break;
    default: break;
    }
}

}  // namespace frame
