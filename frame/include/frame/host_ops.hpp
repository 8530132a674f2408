// Host operations through the panel-services pointer that the host puts in ImportTable.
// Before the host has filled the table every operation does nothing and reads give 0, so a module
// can never crash on a host that delivers a service too early.
#pragma once

#include <cstdint>

#include "frame/gauge.h"
#include "frame/key_events.hpp"

extern "C" GAUGE_EXPORT GAUGE_IMPORT_TABLE ImportTable;

namespace frame {

// The panel-services table, or null before the host has filled ImportTable. Inline: every
// service a module calls starts here.
inline PANELS *panels() { return static_cast<PANELS *>(ImportTable.panels.table); }

// Simulator key event; negative values are sent as their 32-bit two's complement.
void trigger_key_event(uint32_t event_id, int32_t value);

// Calculator expressions: the result, or 0 / null when the host gives none. Inline, as the
// background modules call them many times an update.
inline FLOAT64 calc_float(const char *code) {
    FLOAT64 result = 0.0;
    if (PANELS *p = panels(); p && p->execute_calculator_code)
        p->execute_calculator_code(code, &result, nullptr, nullptr);
    return result;
}
inline int32_t calc_int(const char *code) {
    int32_t result = 0;
    if (PANELS *p = panels(); p && p->execute_calculator_code)
        p->execute_calculator_code(code, nullptr, &result, nullptr);
    return result;
}
const char *calc_text(const char *code);

// 1 when the host reports exactly 1 for that panel window, else 0.
inline int32_t panel_window_open(uint32_t ident) {
    PANELS *p = panels();
    if (!p || !p->is_panel_window_visible_ident) return 0;
    return p->is_panel_window_visible_ident(ident) == 1 ? 1 : 0;
}

// Registration of a module-owned integer (the data publisher only).
void register_int(int32_t *var, const char *name);
void unregister_int(const char *name);

}  // namespace frame
