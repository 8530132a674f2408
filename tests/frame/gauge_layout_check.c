/* frame/gauge.h against the simulator's 32-bit layout, compiled as C. On 32-bit Windows (the
 * MinGW-w64 i686 compiler, run by ctest) every offset, size and alignment must be the simulator's;
 * anywhere else this only proves the header compiles as C. */
#include <stddef.h>

#include "frame/gauge.h"
#include "gauge_layout.h"

#if defined(GAUGE_LAYOUT_REQUIRE_I686) && !(defined(_WIN32) && defined(__i386__))
#error "the layout check must be compiled for 32-bit Windows"
#endif

#if defined(_WIN32) && defined(__i386__)
#define CHECK_OFFSET(record, field, offset) \
    _Static_assert(offsetof(record, field) == (offset), #record "." #field " is not at " #offset);
#define CHECK_SIZE(record, size)                                                  \
    _Static_assert(sizeof(record) == (size), "sizeof " #record " is not " #size); \
    _Static_assert(_Alignof(record) == 4, #record " is not 4-byte aligned");
LAYOUT_ALL_FIELDS(CHECK_OFFSET)
LAYOUT_SIZES(CHECK_SIZE)
#endif

/* A translation unit must declare something. */
typedef int gauge_layout_checked_as_c;
