// The panel services the modules call: the PANELS table handed to every module, whose entries
// forward to the one live host, and the checks of who is calling.
#include <fmt/format.h>

#include "sim_impl.hpp"

namespace crew {

using namespace detail;

Sim::Impl *Sim::Impl::active = nullptr;
detail::Gauge *Sim::Impl::serving_ = nullptr;
uint32_t Sim::Impl::serving_token_ids_ = 0;

namespace {

using Impl = Sim::Impl;

// The panel-services table. Every entry forwards to the one live host, in the simulator's calling
// convention.
uint32_t GAUGE_CALL svc_trigger_key_event(uint32_t id, uint32_t value) {
    if (Impl::active && Impl::active->caller("trigger_key_event", true))
        Impl::active->key_event(id, static_cast<int32_t>(value));
    return 0;
}
void GAUGE_CALL svc_register_var_by_name(void *var, int32_t type, const char *name) {
    if (Impl::active) Impl::active->register_var(var, type, name);
}
void GAUGE_CALL svc_unregister_var_by_name(const char *name) {
    if (Impl::active) Impl::active->unregister_var(name);
}
void GAUGE_CALL svc_initialize_var_by_name(MODULE_VAR *var, const char *name) {
    if (Impl::active) Impl::active->initialize_var(var, name);
}
void GAUGE_CALL svc_lookup_var(MODULE_VAR *var) {
    if (Impl::usual_lookup(var))
        Impl::active->take_token(var);  // serving: so there is a live host
    else if (Impl::active)
        Impl::active->lookup_var_checked(var);
}
int32_t GAUGE_CALL svc_execute_calculator_code(const char *code, FLOAT64 *f, int32_t *i, const char **s) {
    if (Impl::serving_) return Impl::active->calculator_serving(code, f, i, s);  // serving: so there is a live host
    return Impl::active ? Impl::active->calculator_checked(code, f, i, s) : 0;
}
int32_t GAUGE_CALL svc_is_panel_window_visible_ident(uint32_t ident) {
    if (Impl::serving_) {
        const int32_t open = Impl::active->system_window_open(ident);
        if (open >= 0) return open;
    }
    return Impl::active ? Impl::active->window_visible_checked(ident) : 0;
}
void GAUGE_CALL svc_element_list_query(ELEMENT_HEADER *e) {
    if (Impl::active) Impl::active->element_list("element_list_query", e);
}
void GAUGE_CALL svc_element_list_install(ELEMENT_HEADER *e, void *) {
    if (Impl::active) Impl::active->element_list("element_list_install", e);
}
void GAUGE_CALL svc_element_list_initialize(ELEMENT_HEADER *e) {
    if (Impl::active) Impl::active->element_list("element_list_initialize", e);
}
void GAUGE_CALL svc_element_list_update(ELEMENT_HEADER *e) {
    if (Impl::active) Impl::active->element_list("element_list_update", e);
}
void GAUGE_CALL svc_element_list_generate(ELEMENT_HEADER *e, uint32_t) {
    if (Impl::active) Impl::active->element_list("element_list_generate", e);
}
void GAUGE_CALL svc_element_list_plot(ELEMENT_HEADER *e) {
    if (Impl::active) Impl::active->element_list("element_list_plot", e);
}
void GAUGE_CALL svc_element_list_erase(ELEMENT_HEADER *e) {
    if (Impl::active) Impl::active->element_list("element_list_erase", e);
}
void GAUGE_CALL svc_element_list_kill(ELEMENT_HEADER *e) {
    if (Impl::active) Impl::active->element_list("element_list_kill", e);
}

// The slots the system uses, each at its place in the simulator's order; every other slot is null,
// as the system never calls one.
constexpr PANELS panel_table() {
    PANELS t{};
    t.version = 1;  // this host's own
    t.is_panel_window_visible_ident = &svc_is_panel_window_visible_ident;
    t.element_list_query = &svc_element_list_query;
    t.element_list_install = &svc_element_list_install;
    t.element_list_initialize = &svc_element_list_initialize;
    t.element_list_update = &svc_element_list_update;
    t.element_list_generate = &svc_element_list_generate;
    t.element_list_plot = &svc_element_list_plot;
    t.element_list_erase = &svc_element_list_erase;
    t.element_list_kill = &svc_element_list_kill;
    t.trigger_key_event = &svc_trigger_key_event;
    t.register_var_by_name = &svc_register_var_by_name;
    t.initialize_var_by_name = &svc_initialize_var_by_name;
    t.lookup_var = &svc_lookup_var;
    t.unregister_var_by_name = &svc_unregister_var_by_name;
    t.execute_calculator_code = &svc_execute_calculator_code;
    return t;
}
PANELS kPanels = panel_table();

}  // namespace

PANELS *detail::panel_services() { return &kPanels; }

Gauge *Sim::Impl::caller_checked(const char *op, bool needs_initialize) {
    if (!current_) {
        problem(fmt::format("{} called outside any gauge callback", op));
        return nullptr;
    }
    if (current_->phase == Phase::Killed) {
        // A killed module is on its way out: what it asks for is not carried out.
        problem(fmt::format("{} called after PRE_KILL", op));
        return nullptr;
    }
    if (needs_initialize && current_->phase < Phase::Initializing)
        problem(fmt::format("{} called before PRE_INITIALIZE", op));
    return current_;
}

void Sim::Impl::lookup_var_checked(MODULE_VAR *var) {
    if (!caller("lookup_var", true) || !var) return;
    var->var_old = var->var_value;
    var->var_value = tokens_.get(var->id);
}

void Sim::Impl::element_list_checked(const char *op, ELEMENT_HEADER *element) {
    Gauge *g = caller(op, false);
    if (g && element != g->root)
        problem(fmt::format("{} called with an element that is not the root of {}", op, g->name));
}

}  // namespace crew
