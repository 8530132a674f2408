// The bar's element callbacks and mouse handlers, and the ground phases' shown elements, as the
// element chain and mouse rectangles of deckbar.cpp refer to them.
#pragma once

#include <cstdint>

#include "frame/gauge.h"

namespace deckbar {

// PRE_UPDATE housekeeping and the first-draw reset (bar.cpp).
void update();
void reset_state();

// Element callbacks (bar.cpp unless noted).
FLOAT64 phase_display(ELEMENT_STRING *e);
FLOAT64 stab_trim_reading(ELEMENT_STRING *e);  // engine_start.cpp: a logic string whose source is token 783
FLOAT64 engine_start_hint(ELEMENT_STRING *e);  // engine_start.cpp
FLOAT64 ops_hint(ELEMENT_STRING *e);
FLOAT64 green_lamp(ELEMENT_ICON *e);
FLOAT64 red_lamp(ELEMENT_ICON *e);
FLOAT64 pa_lamp(ELEMENT_ICON *e);
FLOAT64 pnl_lamp(ELEMENT_ICON *e);
FLOAT64 psr_lamp(ELEMENT_ICON *e);
FLOAT64 eng_lamp(ELEMENT_ICON *e);
FLOAT64 ga_lamp(ELEMENT_ICON *e);

// Mouse handlers (bar.cpp).
int32_t left_arrow(PIXPOINT *, uint32_t flags);
int32_t right_arrow(PIXPOINT *, uint32_t flags);
int32_t green_key(PIXPOINT *, uint32_t flags);
int32_t red_key(PIXPOINT *, uint32_t flags);
int32_t pnl_button(PIXPOINT *, uint32_t flags);
int32_t psr_button(PIXPOINT *, uint32_t flags);
int32_t eng_button(PIXPOINT *, uint32_t flags);
int32_t eai_button(PIXPOINT *, uint32_t flags);
int32_t wai_button(PIXPOINT *, uint32_t flags);
int32_t sb_button(PIXPOINT *, uint32_t flags);
int32_t wp_button(PIXPOINT *, uint32_t flags);
int32_t pa_button(PIXPOINT *, uint32_t flags);
int32_t call_eng_button(PIXPOINT *, uint32_t flags);
int32_t ga_button(PIXPOINT *, uint32_t flags);
int32_t display_area(PIXPOINT *, uint32_t flags);

}  // namespace deckbar
