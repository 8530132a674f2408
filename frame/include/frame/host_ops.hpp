// Host operations through the panel-services pointer that the host puts in ImportTable.
// Before the host has filled the table every operation does nothing and reads give 0, so a module
// can never crash on a host that delivers a service too early.
#pragma once

#include <cstdint>
#include <span>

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

// A calculator expression and the variable its result goes to: a 64-bit float or a 32-bit
// integer, the other null.
struct CalcResult {
    const char *code;
    FLOAT64 *number;
    int32_t *integer;
};

// Evaluates each expression in the order given into its variable; a result the host does not
// give is 0. Inline and unrolled, like the window questions below.
inline void calc_all(std::span<const CalcResult> results) {
    PANELS *p = panels();
    // Taken once: the host's service table does not change during an update.
    const auto run = p ? p->execute_calculator_code : nullptr;
#pragma GCC unroll 16
    for (const CalcResult &r : results) {
        if (r.number) *r.number = 0.0;
        if (r.integer) *r.integer = 0;
        if (run) run(r.code, r.number, r.integer, nullptr);
    }
}

// A panel window's open flag: 1 while the host reports exactly 1 for the window, else 0.
struct WindowFlag {
    int32_t *var;
    uint32_t ident;
};

// Asks the host about each window in the order given and sets its flag; without the host's
// service every flag is 0. Inline and unrolled, as the token refresh is: for a module's own list
// the idents and flags are then constants, and each question is the call alone.
inline void ask_panel_windows(std::span<const WindowFlag> windows) {
    PANELS *p = panels();
    // Taken once: the host's service table does not change during an update.
    const auto visible = p ? p->is_panel_window_visible_ident : nullptr;
#pragma GCC unroll 16
    for (const WindowFlag &w : windows) *w.var = visible && visible(w.ident) == 1 ? 1 : 0;
}

// Registration of a module-owned integer (the data publisher only).
void register_int(int32_t *var, const char *name);
void unregister_int(const char *name);

}  // namespace frame
