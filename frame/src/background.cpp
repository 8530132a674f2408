// Gauge routines of a background module: each hands the host's element-list service of the same
// kind the module's root element.
#include "frame/host_ops.hpp"
#include "frame/module.hpp"

namespace frame {
namespace {
// Looks the element up afresh at every call, so no pointer is kept between callbacks. Only the
// first gauge's first list entry is used; without a gauge or a list the result is null, which the
// routines below pass on to the host unchanged.
ELEMENT_HEADER *root() {
    GAUGEHDR *gauge = Linkage.gauge_table[0];
    return gauge && gauge->elements_list ? gauge->elements_list[0] : nullptr;
}
}  // namespace

// The panel table and the service's own entry are both tested before the call, so if either is
// null the routine does nothing.
void GAUGE_CALL background_query() {
    if (PANELS *p = panels(); p && p->element_list_query) p->element_list_query(root());
}
void GAUGE_CALL background_install(void *resource_file) {
    if (PANELS *p = panels(); p && p->element_list_install) p->element_list_install(root(), resource_file);
}
void GAUGE_CALL background_initialize() {
    if (PANELS *p = panels(); p && p->element_list_initialize) p->element_list_initialize(root());
}
void GAUGE_CALL background_update() {
    if (PANELS *p = panels(); p && p->element_list_update) p->element_list_update(root());
}
void GAUGE_CALL background_generate(uint32_t phase) {
    if (PANELS *p = panels(); p && p->element_list_generate) p->element_list_generate(root(), phase);
}
// Drawing goes to the host's plot service, the one entry here whose name differs from its
// routine's.
void GAUGE_CALL background_draw() {
    if (PANELS *p = panels(); p && p->element_list_plot) p->element_list_plot(root());
}
void GAUGE_CALL background_kill() {
    if (PANELS *p = panels(); p && p->element_list_kill) p->element_list_kill(root());
}

}  // namespace frame
