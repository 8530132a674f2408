// A module file loads twice in one process without sharing state, and unloading really unloads:
// nothing (no unique symbol, no leaked reference) keeps it resident.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "frame/gauge.h"

namespace fs = std::filesystem;

namespace {

// Copies one file from PROBE_DIR into dir, creating dir if needed, and returns the copy's path. A
// copy left there earlier is overwritten; other filesystem errors throw and fail the test.
fs::path copy_to(const fs::path &dir, const char *file) {
    fs::create_directories(dir);
    const fs::path to = dir / file;
    fs::copy_file(fs::path(PROBE_DIR) / file, to, fs::copy_options::overwrite_existing);
    return to;
}

TEST(ModuleFile, LoadsTwiceFromTwoPlacesWithSeparateState) {
    // The process id keeps test processes running at the same time out of each other's
    // directories.
    const fs::path base = fs::temp_directory_path() / ("crew-load-" + std::to_string(::getpid()));
    // The loader recognises a file it already holds, so opening one path twice would give the same
    // handle; two copies make two modules.
    const auto a = copy_to(base / "a", "probe.so");
    const auto b = copy_to(base / "b", "probe.so");
    // RTLD_LOCAL keeps each copy's symbols out of the other's lookups, so the second cannot bind
    // to the first one's Linkage or ImportTable.
    void *ha = dlopen(a.c_str(), RTLD_NOW | RTLD_LOCAL);
    void *hb = dlopen(b.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(ha, nullptr) << dlerror();
    ASSERT_NE(hb, nullptr) << dlerror();
    EXPECT_NE(ha, hb);
    auto *la = static_cast<MODULE_LINKAGE *>(dlsym(ha, "Linkage"));
    auto *lb = static_cast<MODULE_LINKAGE *>(dlsym(hb, "Linkage"));
    auto *ia = static_cast<GAUGE_IMPORT_TABLE *>(dlsym(ha, "ImportTable"));
    auto *ib = static_cast<GAUGE_IMPORT_TABLE *>(dlsym(hb, "ImportTable"));
    ASSERT_TRUE(la && lb && ia && ib);
    EXPECT_NE(la, lb);
    EXPECT_NE(la->gauge_table[0], lb->gauge_table[0]);
    // The address of ia serves only as a handy non-null value.
    ia->panels.table = &ia;  // filling one import table leaves the other as shipped
    EXPECT_EQ(ib->panels.table, nullptr);
    ia->panels.table = nullptr;
    dlclose(ha);
    dlclose(hb);
    // RTLD_NOLOAD loads nothing and gives a handle only if the module is still resident, so null
    // proves the unload. The files must still exist here, or null would prove nothing.
    EXPECT_EQ(dlopen(a.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "still resident after unload";
    EXPECT_EQ(dlopen(b.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "still resident after unload";
    fs::remove_all(base);
}

TEST(ModuleFile, ItsRecordCarriesInitAndDeinitRoutinesThatAHostCanCall) {
    const std::string path = (fs::path(PROBE_DIR) / "probe.so").string();
    void *h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(h, nullptr) << dlerror();
    auto *linkage = static_cast<MODULE_LINKAGE *>(dlsym(h, "Linkage"));
    auto *imports = static_cast<GAUGE_IMPORT_TABLE *>(dlsym(h, "ImportTable"));
    ASSERT_TRUE(linkage && imports);
    // A panel host may call both around the module's life; they must exist and change nothing.
    EXPECT_NE(linkage->module_init, nullptr);
    EXPECT_NE(linkage->module_deinit, nullptr);
    // EXPECT_NE lets the test go on after a failure, hence the null check before each call.
    if (linkage->module_init) linkage->module_init();
    if (linkage->module_deinit) linkage->module_deinit();
    EXPECT_EQ(imports->panels.table, nullptr);
    EXPECT_EQ(linkage->gauge_table[0]->gauge_header_version, static_cast<uint32_t>(GAUGE_HEADER_VERSION));
    dlclose(h);
}

TEST(ModuleFile, ComesBackWithZeroStateAfterUnloadAndReload) {
    const std::string path = (fs::path(PROBE_DIR) / "probe.so").string();
    void *h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(h, nullptr) << dlerror();
    auto *imports = static_cast<GAUGE_IMPORT_TABLE *>(dlsym(h, "ImportTable"));
    ASSERT_NE(imports, nullptr);
    imports->panels.table = &imports;  // a write into the module's data
    dlclose(h);
    // This has to be an ASSERT: were the module still resident, the next dlopen would return the
    // same image with the write still in it.
    ASSERT_EQ(dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
    h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(h, nullptr) << dlerror();
    // Looked up again because the earlier address belonged to the unloaded image.
    imports = static_cast<GAUGE_IMPORT_TABLE *>(dlsym(h, "ImportTable"));
    EXPECT_EQ(imports->panels.table, nullptr);
    dlclose(h);
}

}  // namespace
