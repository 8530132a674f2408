// frame/gauge.h against the simulator's 32-bit layout, compiled as C++. On 32-bit Windows (the
// MinGW-w64 i686 compiler, run by ctest) every offset, size and alignment must be the simulator's
// and every callback and service must be stdcall. On every target the fields come in the
// simulator's order, so the replacement host and the modules (with their wider pointers) still
// walk the same records.
#include <cstddef>
#include <type_traits>

#include "frame/gauge.h"
#include "gauge_layout.h"

#if defined(GAUGE_LAYOUT_REQUIRE_I686) && !(defined(_WIN32) && defined(__i386__))
#error "the layout check must be compiled for 32-bit Windows"
#endif

namespace {

#if defined(_WIN32) && defined(__i386__)
#define CHECK_OFFSET(record, field, offset) \
    static_assert(offsetof(record, field) == (offset), #record "." #field " is not at " #offset);
#define CHECK_SIZE(record, size)                                                 \
    static_assert(sizeof(record) == (size), "sizeof " #record " is not " #size); \
    static_assert(alignof(record) == 4, #record " is not 4-byte aligned");
LAYOUT_ALL_FIELDS(CHECK_OFFSET)
LAYOUT_SIZES(CHECK_SIZE)

// The convention is part of the type: a cdecl function cannot be stored in these.
#define STDCALL __attribute__((stdcall))
static_assert(std::is_same_v<GAUGE_CALLBACK, void(STDCALL *)(GAUGEHDR *, int32_t, uint32_t)>);
static_assert(std::is_same_v<MOUSE_FUNCTION, int32_t(STDCALL *)(PIXPOINT *, uint32_t)>);
static_assert(std::is_same_v<STRING_CALLBACK, FLOAT64(STDCALL *)(ELEMENT_STRING *)>);
static_assert(std::is_same_v<ICON_CALLBACK, FLOAT64(STDCALL *)(ELEMENT_ICON *)>);
static_assert(std::is_same_v<SLIDER_CALLBACK, FLOAT64(STDCALL *)(ELEMENT_SLIDER *)>);
static_assert(std::is_same_v<GAUGE_ROUTINE, void(STDCALL *)()>);
static_assert(std::is_same_v<GAUGE_INSTALL_ROUTINE, void(STDCALL *)(void *)>);
static_assert(std::is_same_v<GAUGE_GENERATE_ROUTINE, void(STDCALL *)(uint32_t)>);
static_assert(std::is_same_v<decltype(MODULE_LINKAGE::module_init), void(STDCALL *)()>);
static_assert(std::is_same_v<decltype(PANELS::trigger_key_event), uint32_t(STDCALL *)(uint32_t, uint32_t)>);
static_assert(std::is_same_v<decltype(PANELS::register_var_by_name), void(STDCALL *)(void *, int32_t, const char *)>);
static_assert(std::is_same_v<decltype(PANELS::initialize_var_by_name), void(STDCALL *)(MODULE_VAR *, const char *)>);
static_assert(std::is_same_v<decltype(PANELS::lookup_var), void(STDCALL *)(MODULE_VAR *)>);
static_assert(std::is_same_v<decltype(PANELS::unregister_var_by_name), void(STDCALL *)(const char *)>);
static_assert(std::is_same_v<decltype(PANELS::is_panel_window_visible_ident), int32_t(STDCALL *)(uint32_t)>);
static_assert(std::is_same_v<decltype(PANELS::execute_calculator_code),
                             int32_t(STDCALL *)(const char *, FLOAT64 *, int32_t *, const char **)>);
static_assert(std::is_same_v<decltype(PANELS::element_list_install), void(STDCALL *)(ELEMENT_HEADER *, void *)>);
static_assert(std::is_same_v<decltype(PANELS::element_list_generate), void(STDCALL *)(ELEMENT_HEADER *, uint32_t)>);
// The two cdecl exceptions.
static_assert(std::is_same_v<GAUGE_KEY_EVENT_HANDLER, void (*)(uint32_t, uint32_t, void *)>);
static_assert(std::is_same_v<GAUGE_SHARED_COCKPIT_CALLBACK, void (*)()>);
#endif

// The order of the fields, on every target.
#define FIELD_OFFSET(record, field, offset) offsetof(record, field),
template <std::size_t N>
constexpr bool in_order(const std::size_t (&offsets)[N]) {
    for (std::size_t i = 1; i < N; ++i)
        if (offsets[i] <= offsets[i - 1]) return false;
    return true;
}
#define CHECK_ORDER(list, record)                                      \
    constexpr std::size_t k##record##Offsets[] = {list(FIELD_OFFSET)}; \
    static_assert(in_order(k##record##Offsets), #record ": fields out of the simulator's order");
CHECK_ORDER(LAYOUT_MODULE_VAR, MODULE_VAR)
CHECK_ORDER(LAYOUT_MODULE_LINKAGE, MODULE_LINKAGE)
CHECK_ORDER(LAYOUT_GAUGE_IMPORT_TABLE, GAUGE_IMPORT_TABLE)
CHECK_ORDER(LAYOUT_GAUGEHDR, GAUGEHDR)
CHECK_ORDER(LAYOUT_ELEMENT_HEADER, ELEMENT_HEADER)
CHECK_ORDER(LAYOUT_ELEMENT_STATIC_IMAGE, ELEMENT_STATIC_IMAGE)
CHECK_ORDER(LAYOUT_ELEMENT_SLIDER, ELEMENT_SLIDER)
CHECK_ORDER(LAYOUT_ELEMENT_STRING, ELEMENT_STRING)
CHECK_ORDER(LAYOUT_ELEMENT_ICON, ELEMENT_ICON)
CHECK_ORDER(LAYOUT_MOUSERECT, MOUSERECT)
CHECK_ORDER(LAYOUT_MOUSE_CLICK, MOUSE_CLICK)
CHECK_ORDER(LAYOUT_PANELS, PANELS)

// Every value view of a variable shares the number's bytes, on every target.
#define CHECK_AT_ZERO(record, field, offset) static_assert(offsetof(record, field) == 0);
LAYOUT_VAR_VALUE(CHECK_AT_ZERO)
static_assert(sizeof(VAR_VALUE) == 8);

// On every target the services table is its six-word prefix and then 80 pointer slots without a gap.
static_assert(offsetof(PANELS, reserved_6) + 80 * sizeof(void *) == sizeof(PANELS), "PANELS: 86 slots and no more");

}  // namespace
