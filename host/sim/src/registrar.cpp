/*
 * Gives callers a read-only view of the outside registrar names, not a copy.
 */
#include "crew/registrar.hpp"

namespace crew {

std::span<const std::string_view> outside_registrar_names() { return kOutsideRegistrarNames; }

}  // namespace crew
