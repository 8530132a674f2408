// Binding of named crew variables and refreshing of token variables.
#include "frame/shared_vars.hpp"

#include "frame/host_ops.hpp"

namespace frame {

constinit SharedVar lightswitch{"lightswitch"};

void bind_shared(SharedVar *const *vars, std::size_t count) {
    PANELS *p = panels();
    for (std::size_t i = 0; i < count; ++i) {
        SharedVar &v = *vars[i];
        v.record = MODULE_VAR{};
        // A name nobody registered leaves var_ptr null: the variable then uses its own fallback.
        if (p && p->initialize_var_by_name) p->initialize_var_by_name(&v.record, v.name);
        v.at = v.record.var_ptr ? static_cast<int32_t *>(v.record.var_ptr) : &v.fallback;
    }
}

void refresh_tokens(TokenVar *const *tokens, std::size_t count) {
    PANELS *p = panels();
    if (!p || !p->lookup_var) return;
    // Taken once: the host's service table does not change during an update.
    const auto lookup_var = p->lookup_var;
    for (std::size_t i = 0; i < count; ++i) lookup_var(&tokens[i]->record);
}

}  // namespace frame
