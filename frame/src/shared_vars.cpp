// Binding of named crew variables and refreshing of token variables.
#include "frame/shared_vars.hpp"

#include "frame/host_ops.hpp"

namespace frame {

constinit SharedVar lightswitch{"lightswitch"};

void bind_shared(std::span<SharedVar *const> vars) {
    PANELS *p = panels();
    for (SharedVar *var : vars) {
        SharedVar &v = *var;
        v.record = MODULE_VAR{};
        // A name nobody registered leaves var_ptr null: the variable then uses its own fallback.
        if (p && p->initialize_var_by_name) p->initialize_var_by_name(&v.record, v.name);
        v.at = v.record.var_ptr ? static_cast<int32_t *>(v.record.var_ptr) : &v.fallback;
    }
}

}  // namespace frame
