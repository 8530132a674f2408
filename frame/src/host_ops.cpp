// Host operations through the panel-services table the host put in ImportTable.
#include "frame/host_ops.hpp"

namespace frame {

void trigger_key_event(uint32_t event_id, int32_t value) {
    // The cast keeps the bit pattern, so -1 reaches the host as 4294967295.
    if (PANELS *p = panels(); p && p->trigger_key_event) p->trigger_key_event(event_id, static_cast<uint32_t>(value));
}

// Gives null when the table or its evaluator is missing; the text is not copied here.
const char *calc_text(const char *code) {
    const char *result = nullptr;
    if (PANELS *p = panels(); p && p->execute_calculator_code)
        p->execute_calculator_code(code, nullptr, nullptr, &result);
    return result;
}

// The host gets the address, not a copy, so `var` must stay alive while its name is registered.
void register_int(int32_t *var, const char *name) {
    if (PANELS *p = panels(); p && p->register_var_by_name) p->register_var_by_name(var, GAUGE_VAR_TYPE_UINT32, name);
}

void unregister_int(const char *name) {
    if (PANELS *p = panels(); p && p->unregister_var_by_name) p->unregister_var_by_name(name);
}

}  // namespace frame
