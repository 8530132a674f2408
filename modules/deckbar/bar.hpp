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
FLOAT64 GAUGE_CALL phase_display(ELEMENT_STRING *e);
FLOAT64 GAUGE_CALL stab_trim_reading(ELEMENT_STRING *e);  // engine_start.cpp: a logic string whose source is token 783
FLOAT64 GAUGE_CALL engine_start_hint(ELEMENT_STRING *e);  // engine_start.cpp
FLOAT64 GAUGE_CALL ops_hint(ELEMENT_STRING *e);
FLOAT64 GAUGE_CALL green_lamp(ELEMENT_ICON *e);
FLOAT64 GAUGE_CALL red_lamp(ELEMENT_ICON *e);
FLOAT64 GAUGE_CALL pa_lamp(ELEMENT_ICON *e);
FLOAT64 GAUGE_CALL pnl_lamp(ELEMENT_ICON *e);
FLOAT64 GAUGE_CALL psr_lamp(ELEMENT_ICON *e);
FLOAT64 GAUGE_CALL eng_lamp(ELEMENT_ICON *e);
FLOAT64 GAUGE_CALL ga_lamp(ELEMENT_ICON *e);

// Mouse handlers (bar.cpp).
int32_t GAUGE_CALL left_arrow(PIXPOINT *, uint32_t flags);
int32_t GAUGE_CALL right_arrow(PIXPOINT *, uint32_t flags);
int32_t GAUGE_CALL green_key(PIXPOINT *, uint32_t flags);
int32_t GAUGE_CALL red_key(PIXPOINT *, uint32_t flags);
int32_t GAUGE_CALL pnl_button(PIXPOINT *, uint32_t flags);
int32_t GAUGE_CALL psr_button(PIXPOINT *, uint32_t flags);
int32_t GAUGE_CALL eng_button(PIXPOINT *, uint32_t flags);
int32_t GAUGE_CALL eai_button(PIXPOINT *, uint32_t flags);
int32_t GAUGE_CALL wai_button(PIXPOINT *, uint32_t flags);
int32_t GAUGE_CALL sb_button(PIXPOINT *, uint32_t flags);
int32_t GAUGE_CALL wp_button(PIXPOINT *, uint32_t flags);
int32_t GAUGE_CALL pa_button(PIXPOINT *, uint32_t flags);
int32_t GAUGE_CALL call_eng_button(PIXPOINT *, uint32_t flags);
int32_t GAUGE_CALL ga_button(PIXPOINT *, uint32_t flags);
int32_t GAUGE_CALL display_area(PIXPOINT *, uint32_t flags);

}  // namespace deckbar
