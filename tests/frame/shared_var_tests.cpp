// A named variable reads and writes its registrar's integer once bound, and its own private
// integer before that and whenever its name is registered by nobody, binding after binding.
#include <gtest/gtest.h>

#include <cstring>

#include "frame/host_ops.hpp"
#include "frame/shared_vars.hpp"

// The frame is linked here without a module around it: the test fills the import table itself.
GAUGE_IMPORT_TABLE ImportTable{};

namespace {

int32_t registered = 0;
bool registrar_present = true;

// The host's binding: "shared" to the registered integer while its registrar is there; any
// other name, or "shared" with no registrar, is left unbound.
void GAUGE_CALL bind_by_name(MODULE_VAR *var, const char *name) {
    if (registrar_present && std::strcmp(name, "shared") == 0) var->var_ptr = &registered;
}

TEST(SharedVariables, ReadAndWriteTheRegistrarsIntegerOnlyWhileBoundThereBindingAfterBinding) {
    PANELS panels{};
    panels.initialize_var_by_name = &bind_by_name;
    ImportTable.panels.table = &panels;
    frame::SharedVar shared{"shared"};
    frame::SharedVar lonely{"lonely"};
    frame::SharedVar *const vars[] = {&shared, &lonely};

    // Before any binding both use their own integers.
    shared = 5;
    lonely = 6;
    EXPECT_EQ(registered, 0);
    EXPECT_EQ(shared.get(), 5);

    // Bound: the registrar's integer, both ways; the unknown name keeps its own.
    registered = 40;
    frame::bind_shared(vars);
    EXPECT_EQ(shared.get(), 40);
    shared += 2;
    EXPECT_EQ(registered, 42);
    EXPECT_EQ(lonely.get(), 6);
    EXPECT_EQ(lonely.record.var_ptr, nullptr);  // the host's record as the host left it

    // Bound again with the registrar gone: back to its own integer, which kept its value.
    registrar_present = false;
    frame::bind_shared(vars);
    EXPECT_EQ(shared.get(), 5);
    shared = 9;
    EXPECT_EQ(registered, 42);

    // And once more with the registrar back.
    registrar_present = true;
    frame::bind_shared(vars);
    EXPECT_EQ(shared.get(), 42);
    ImportTable.panels.table = nullptr;
}

}  // namespace
