// Named crew variables and token variables.
//
// A SharedVar is bound once at initialise and from then on reads and writes the registrar's
// integer in place. A name nobody registered falls back to the variable's own private integer
// (0 at load), so a missing registrar never makes a module write through a null pointer.
// A TokenVar is a simulator value refreshed by lookup_var at every update.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "frame/gauge.h"
#include "frame/host_ops.hpp"

// Hidden, as everything a gauge file defines but its three exports: `lightswitch` is then read
// from the code directly rather than through the module's address table.
#pragma GCC visibility push(hidden)
namespace frame {

struct SharedVar {
    const char *name;
    MODULE_VAR record{};  // as the host left it
    int32_t fallback = 0;
    // Where the value lives: the registrar's integer once bound, the fallback until then and for a
    // name nobody registered. Resolved at binding, so that each of the many reads is one load.
    int32_t *at;

    constexpr SharedVar(const char *var_name) : name(var_name), at(&fallback) {}
    // A copy would share the binding while assignment copies the value: there are no copies.
    SharedVar(const SharedVar &) = delete;

    int32_t *ptr() const { return at; }
    int32_t get() const { return *ptr(); }
    uint32_t u() const { return static_cast<uint32_t>(*ptr()); }  // the value taken as unsigned
    void set(int32_t v) { *ptr() = v; }

    operator int32_t() const { return get(); }
    SharedVar &operator=(int32_t v) {
        set(v);
        return *this;
    }
    // Assigning one variable to another copies the value, never the binding.
    SharedVar &operator=(const SharedVar &other) {
        set(other.get());
        return *this;
    }
    SharedVar &operator+=(int32_t d) {
        set(static_cast<int32_t>(static_cast<uint32_t>(get()) + static_cast<uint32_t>(d)));
        return *this;
    }
    SharedVar &operator-=(int32_t d) { return *this += -d; }
    SharedVar &operator++() { return *this += 1; }
    SharedVar &operator--() { return *this += -1; }
};

struct TokenVar {
    MODULE_VAR record;

    FLOAT64 value() const { return record.var_value; }
    operator FLOAT64() const { return record.var_value; }
};

// Binds each variable by name with initialize_var_by_name, in the order given.
void bind_shared(std::span<SharedVar *const> vars);

// Refreshes each token variable with lookup_var, in the order given. Inline and unrolled: for a
// module's own list (the crew bar's holds 42) the records' addresses are then constants, and each
// refresh is the call alone.
inline void refresh_tokens(std::span<TokenVar *const> tokens) {
    PANELS *p = panels();
    if (!p || !p->lookup_var) return;
    // Taken once: the host's service table does not change during an update.
    const auto lookup_var = p->lookup_var;
#pragma GCC unroll 64
    for (TokenVar *token : tokens) lookup_var(&token->record);
}

// The night-lighting switch every panel reads; a module binds it in its own list, at the place its
// binding order gives.
extern SharedVar lightswitch;

}  // namespace frame
#pragma GCC visibility pop
