// simvars: the simulator data publisher. A background gauge with nothing to show: it registers 21
// named integers at install, fills them from the simulator's calculator and the panel windows'
// open state at every update, and withdraws them at kill.
//
// Reads: the calculator expressions of kCalculator, is_panel_window_visible_ident for kWindows.
// Writes: every published variable but `open_pa`, `flightnumber` (written by other gauges) and
// `xbaro` (never written).
#include <cstdint>

#include "frame/frame.hpp"

namespace {

struct Published {
    int32_t precip, maxweight, totalweight, flightnumber, pressalt, visib, xbaro, freightver, surface;
    int32_t open_pa, open_pas, open_fa, open_wai, open_spoiler, open_pf, open_tdc, open_db, open_ab, open_fo, open_sc,
        open_sc2;
};

struct Raw {
    FLOAT64 empty_weight, total_weight, pressure_altitude, max_gross_weight;
    int32_t precip_mask, visibility, surface_condition;
};

Published pub;
Raw raw;
int32_t freighter_once;  // the one update on which an empty weight of 113850 kg publishes 1

struct Registration {
    const char *name;
    int32_t *var;
};

// clang-format off
const Registration kRegistrations[] = {
    {"precip",       &pub.precip},
    {"maxweight",    &pub.maxweight},
    {"totalweight",  &pub.totalweight},
    {"flightnumber", &pub.flightnumber},
    {"pressalt",     &pub.pressalt},
    {"visib",        &pub.visib},
    {"xbaro",        &pub.xbaro},
    {"freightver",   &pub.freightver},
    {"surface",      &pub.surface},
    {"open_pa",      &pub.open_pa},
    {"open_pas",     &pub.open_pas},
    {"open_fa",      &pub.open_fa},
    {"open_wai",     &pub.open_wai},
    {"open_spoiler", &pub.open_spoiler},
    {"open_pf",      &pub.open_pf},
    {"open_tdc",     &pub.open_tdc},
    {"open_db",      &pub.open_db},
    {"open_ab",      &pub.open_ab},
    {"open_fo",      &pub.open_fo},
    {"open_sc",      &pub.open_sc},
    {"open_sc2",     &pub.open_sc2},
};

// In the order they are asked for.
const frame::WindowFlag kWindows[] = {
    {&pub.open_fa,      41500},
    {&pub.open_wai,     41800},
    {&pub.open_spoiler, 41700},
    {&pub.open_pas,     35000},
    {&pub.open_pf,      32000},
    {&pub.open_tdc,     33000},
    {&pub.open_db,      36000},
    {&pub.open_ab,      37000},
    {&pub.open_fo,      40000},
    {&pub.open_sc,      34500},
    {&pub.open_sc2,     45000},
};
// clang-format on

constexpr FLOAT64 kFreighterEmptyWeight = 113850.0;

void register_all() {
    for (const Registration &r : kRegistrations) frame::register_int(r.var, r.name);
}

void unregister_all() {
    for (const Registration &r : kRegistrations) frame::unregister_int(r.name);
}

// Evaluated in this order at every update, each into its raw value.
// clang-format off
const frame::CalcResult kCalculator[] = {
    {"(A:EMPTY WEIGHT, kg)",           &raw.empty_weight,      nullptr},
    {"(A:TOTAL WEIGHT, kg)",           &raw.total_weight,      nullptr},
    {"(A:PRESSURE ALTITUDE, feet)",    &raw.pressure_altitude, nullptr},
    {"(A:MAX GROSS WEIGHT, kg)",       &raw.max_gross_weight,  nullptr},
    {"(A:AMBIENT PRECIP STATE, mask)", nullptr,                &raw.precip_mask},
    {"(A:AMBIENT VISIBILITY, meters)", nullptr,                &raw.visibility},
    {"(A:SURFACE CONDITION, enum)",    nullptr,                &raw.surface_condition},
};
// clang-format on

void publish() {
    pub.pressalt = frame::truncate(raw.pressure_altitude);
    pub.visib = raw.visibility;
    pub.precip = raw.precip_mask;
    pub.maxweight = frame::truncate(raw.max_gross_weight);
    pub.freightver = frame::truncate(raw.empty_weight);
    pub.surface = raw.surface_condition;
    pub.totalweight = frame::truncate(raw.total_weight);

    if (raw.empty_weight == kFreighterEmptyWeight && freighter_once == 0) {
        pub.freightver = 1;
        freighter_once = 1;
    }

    frame::ask_panel_windows(kWindows);
}

void update() {
    frame::calc_all(kCalculator);
    publish();
}

constexpr frame::Services kServices{
    .install = &register_all, .update = &update, .kill = &unregister_all, .sound = false};

}  // namespace

FRAME_BACKGROUND_GAUGE("simvars", 0x1000, &frame::gauge_callback<kServices>);
