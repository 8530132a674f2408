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

// Calculator expressions: the result, or 0 / null when the host gives none.
FLOAT64 calc_float(const char *code);
int32_t calc_int(const char *code);
const char *calc_text(const char *code);

// 1 when the host reports exactly 1 for that panel window, else 0.
int32_t panel_window_open(uint32_t ident);

// Registration of a module-owned integer (the data publisher only).
void register_int(int32_t *var, const char *name);
void unregister_int(const char *name);

}  // namespace frame
