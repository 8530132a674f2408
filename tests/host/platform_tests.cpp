// The platform substitute on its own: the Windows semantics the modules rely on.
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "crew/platform_control.hpp"
#include "frame/platform.h"
#include "host_test_support.hpp"

namespace platform = crew::platform;
using ::testing::ElementsAre;

namespace {

// The platform keeps its windows, files and libraries in state shared by the whole process.
// Resetting it before and after each test keeps the tests independent of their order and of others
// in the same program.
class Platform : public testing::Test {
protected:
    void SetUp() override {
        platform::reset();
        // The libraries named in these tests, GaugeSound and fx_a, are looked up in this folder.
        platform::set_library_dir(HOST_FIXTURES_DIR);
    }
    void TearDown() override { platform::reset(); }
};

// The windows are chosen to overlap: two children share a title but not a class, and a floating
// window shares its title with its own child. A search that ignored the class, the parent or the
// level would return the wrong one.
TEST_F(Platform, FindsWindowsByClassAndTitleAndForgetsDestroyedOnes) {
    PlatWindow main = platform::create_window(platform::kMainClass, "Sim", nullptr, {0, 0, 1600, 1200});
    PlatWindow docked = platform::create_window(platform::kChildClass, "Air Panel", main, {0, 0, 703, 204});
    PlatWindow other = platform::create_window("Other", "Air Panel", main, {0, 0, 10, 10});
    PlatWindow floating = platform::create_window(platform::kFloatClass, "APU Panel", nullptr, {0, 0, 332, 202});
    PlatWindow child = platform::create_window(platform::kChildClass, "APU Panel", floating, {4, 20, 328, 198});

    EXPECT_EQ(plat_find_window("FS98MAIN", nullptr), main);
    EXPECT_EQ(plat_find_window("fs98main", nullptr), main);  // classes compare without case
    EXPECT_EQ(plat_find_window(nullptr, "APU Panel"), floating);
    EXPECT_EQ(plat_find_window(nullptr, "Air Panel"), nullptr);  // a child is not top-level
    EXPECT_EQ(plat_find_window_ex(main, nullptr, nullptr, "Air Panel"), docked);
    // The second argument is the child to start after, so the search passes over docked and
    // reaches the next match. Passing the last result back in this way walks through all windows
    // of one title.
    EXPECT_EQ(plat_find_window_ex(main, docked, nullptr, "Air Panel"), other);
    EXPECT_EQ(plat_find_window_ex(main, nullptr, "Other", "Air Panel"), other);
    EXPECT_EQ(plat_find_window_ex(main, nullptr, nullptr, "air panel"), nullptr);  // titles exactly
    EXPECT_EQ(plat_find_window_ex(floating, nullptr, "FS98CHILD", "APU Panel"), child);

    PlatRect r{};
    ASSERT_EQ(plat_get_window_rect(child, &r), 1);
    // The child was made with the edges 4, 20, 328 and 198, so it measures 328 - 4 = 324 by 198 -
    // 20 = 178.
    EXPECT_EQ(r.right - r.left, 324);
    EXPECT_EQ(r.bottom - r.top, 178);

    platform::destroy_window(floating);  // takes its child along
    EXPECT_EQ(plat_find_window("FS98FLOAT", "APU Panel"), nullptr);
    // A handle kept after its window is gone is answered with 0 by both calls. Modules that hold
    // on to handles depend on this.
    EXPECT_EQ(plat_get_window_rect(child, &r), 0);
    EXPECT_EQ(plat_post_message(child, 0x201, 1, 0), 0);
}

// A message for b is posted between the two for a. Taking those of a must give them in order,
// without the one for b and without removing it.
TEST_F(Platform, QueuesPostedMessagesInOrderPerWindowUntilTakenOrDiscarded) {
    PlatWindow a = platform::create_window(platform::kChildClass, "A", nullptr, {});
    PlatWindow b = platform::create_window(platform::kChildClass, "B", nullptr, {});
    EXPECT_EQ(plat_post_message(a, 0x201, 1, 7), 1);
    EXPECT_EQ(plat_post_message(b, 0x204, 1, 8), 1);
    EXPECT_EQ(plat_post_message(a, 0x202, 1, 9), 1);
    const auto got = platform::take_messages(a);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].message, 0x201u);
    EXPECT_EQ(got[1].message, 0x202u);
    EXPECT_EQ(got[1].lparam, 9);
    // Taking the messages empties the queue, so a second call returns nothing.
    EXPECT_TRUE(platform::take_messages(a).empty());
    EXPECT_EQ(platform::take_messages(b).size(), 1u);

    // Emptied all at once, time and again.
    for (int round = 0; round < 2; ++round) {
        // The second round shows that discarding removes only the messages: both windows still
        // accept new ones afterwards.
        EXPECT_EQ(plat_post_message(a, 0x201, 1, 7), 1);
        EXPECT_EQ(plat_post_message(b, 0x204, 1, 8), 1);
        platform::discard_all_messages();
        EXPECT_TRUE(platform::take_messages(a).empty()) << "round " << round;
        EXPECT_TRUE(platform::take_messages(b).empty()) << "round " << round;
    }
}

TEST_F(Platform, CurrentDirectoryWritesNothingWhenTheBufferIsTooSmall) {
    platform::set_current_directory("C:\\Sim");  // 6 characters
    // The two meanings of the result differ by one. When the buffer is too small it is the size
    // needed with the terminator, 6 + 1 = 7, and when the path fits it is the length without it,
    // 6. A size of 6 is therefore still too small.
    struct Case {
        uint32_t size;
        uint32_t result;
        const char *buffer;
    };
    for (const Case c :
         {Case{0, 7, "untouched"}, Case{6, 7, "untouched"}, Case{7, 6, "C:\\Sim"}, Case{64, 6, "C:\\Sim"}}) {
        // Filled anew for each case, so that a partial write into a buffer that is too small would
        // show.
        char buffer[64] = "untouched";
        EXPECT_EQ(plat_get_current_directory(c.size, buffer), c.result) << "size " << c.size;
        EXPECT_STREQ(buffer, c.buffer) << "size " << c.size;
    }
}

TEST_F(Platform, ReadsIniValuesFromMemoryUnderEitherSlashAndFromDiskOnlyAtAnAbsolutePath) {
    platform::set_file("C:\\Sim\\PMDG\\MD11gauges.ini",
                       "; settings\n[OTHER]\nWeightInKGs=7\n[DISPLAY]\n  WeightInKGs = 1 \nName=\"quoted\"\n");
    char buffer[32];
    struct Case {
        const char *section, *key, *path;
        uint32_t size;
        const char *expected;
    };
    // clang-format off
    const Case cases[] = {
        {"DISPLAY", "WeightInKGs", "C:\\Sim\\PMDG\\MD11gauges.ini", 32, "1"},
        {"display", "weightinkgs", "C:/Sim/PMDG/md11gauges.ini",    32, "1"},   // any case, either slash
        {"DISPLAY", "Name",        "C:\\Sim\\PMDG\\MD11gauges.ini", 32, "quoted"},
        {"DISPLAY", "Name",        "C:\\Sim\\PMDG\\MD11gauges.ini", 4,  "quo"}, // truncated to size - 1
        {"DISPLAY", "Missing",     "C:\\Sim\\PMDG\\MD11gauges.ini", 32, "fallback"},
        {"DISPLAY", "WeightInKGs", "C:\\Sim\\PMDG\\absent.ini",     32, "fallback"},
    };
    // clang-format on
    for (const Case &c : cases) {
        const uint32_t n = plat_get_private_profile_string(c.section, c.key, "fallback", buffer, c.size, c.path);
        EXPECT_STREQ(buffer, c.expected) << c.key << " in " << c.path;
        EXPECT_EQ(n, std::strlen(c.expected));
    }

    // On disk only at an absolute path: the default simulator folder is no folder under the
    // working directory, so with no settings given there is no settings file wherever a run starts.
    const auto dir = host_test::scratch_dir("crew_platform_ini");
    std::filesystem::create_directories(dir / "C:" / "Simulator" / "PMDG");
    std::ofstream(dir / "disk.ini") << "[DISPLAY]\r\nWeightInKGs=0\r\n";
    std::ofstream(dir / "C:" / "Simulator" / "PMDG" / "MD11gauges.ini") << "[DISPLAY]\r\nWeightInKGs=0\r\n";
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    platform::reset();  // no files, the default simulator folder
    const std::string settings = platform::current_directory() + "\\PMDG\\MD11gauges.ini";
    EXPECT_EQ(plat_get_private_profile_string("DISPLAY", "WeightInKGs", "x", buffer, 32, settings.c_str()), 1u);
    EXPECT_STREQ(buffer, "x");
    const std::string absolute = (dir / "disk.ini").string();
    EXPECT_EQ(plat_get_private_profile_string("DISPLAY", "WeightInKGs", "x", buffer, 32, absolute.c_str()), 1u);
    EXPECT_STREQ(buffer, "0");
    // A settings file that is no regular file, or past the text limit, holds nothing, as one that
    // is not there: the gauge's call never waits on a FIFO nor reads a device or a huge file.
    std::filesystem::create_directories(dir / "folder.ini");
    ASSERT_EQ(::mkfifo((dir / "fifo.ini").c_str(), 0600), 0);
    std::ofstream(dir / "big.ini") << "[DISPLAY]\nWeightInKGs=0\n";
    std::filesystem::resize_file(dir / "big.ini", (1u << 20) + 1);
    for (const std::string &unread : {(dir / "folder.ini").string(), (dir / "fifo.ini").string(),
                                      (dir / "big.ini").string(), std::string("/dev/zero")}) {
        EXPECT_EQ(plat_get_private_profile_string("DISPLAY", "WeightInKGs", "x", buffer, 32, unread.c_str()), 1u)
            << unread;
        EXPECT_STREQ(buffer, "x") << unread;
    }
    std::filesystem::current_path(cwd);
    std::filesystem::remove_all(dir);
}

TEST_F(Platform, LibraryReferencesFollowLoadAndFreeAndTheHandleLookupAddsNone) {
    // The reference counts below hold only if nothing else has the library loaded, so the test
    // stops here otherwise.
    ASSERT_FALSE(platform::library_loaded("GaugeSound"));
    EXPECT_EQ(plat_get_module_handle("GaugeSound"), nullptr);

    PlatLibrary first = plat_load_library("GaugeSound");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(plat_load_library("GaugeSound.dll"), first);  // the Windows extension names the same library
    // Unlike the two loads above, these lookups must not add references. If they did, two frees
    // would not be enough to unload the library below.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(plat_get_module_handle("GaugeSound"), first);
    EXPECT_NE(plat_get_proc_address(first, "PlaySoundGroup"), nullptr);
    EXPECT_EQ(plat_get_proc_address(first, "NoSuchOperation"), nullptr);

    EXPECT_EQ(plat_free_library(first), 1);
    EXPECT_TRUE(platform::library_loaded("GaugeSound"));  // one reference left
    EXPECT_EQ(plat_free_library(first), 1);
    EXPECT_FALSE(platform::library_loaded("GaugeSound"));      // the last one unloads it
    EXPECT_EQ(plat_free_library(first), 0);                    // nothing left to release
    EXPECT_EQ(plat_get_module_handle("GaugeSound"), nullptr);  // no answer outlives the library

    // Loaded and freed outside this library (as the host loads its gauges): the answers follow.
    const std::string file = platform::library_dir() + "/GaugeSound.so";
    // This handle comes straight from the loader, so the platform has not counted it. The lookup
    // must still find it, with the same handle.
    void *outside = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(outside, nullptr);
    PlatLibrary seen = plat_get_module_handle("GaugeSound");
    EXPECT_EQ(seen, reinterpret_cast<PlatLibrary>(outside));
    EXPECT_EQ(plat_get_proc_address(seen, "PlaySoundGroup"), dlsym(outside, "PlaySoundGroup"));
    dlclose(outside);
    // The dlopen above held the only reference, so closing it unloads the library and the earlier
    // answer must not be repeated.
    EXPECT_EQ(plat_get_module_handle("GaugeSound"), nullptr);

    EXPECT_EQ(plat_load_library("NoSuchLibrary"), nullptr);
    EXPECT_EQ(plat_load_library("../fixtures/GaugeSound"), nullptr);  // only from the library folder
}

TEST_F(Platform, KeyboardHoldsWhatWentDownUntilItComesUp) {
    // The key counts as held after the down event without any repeat, so whoever presses a key
    // must also send the matching release.
    plat_keybd_event(0x10, 0, PLAT_KEY_DOWN, 0);
    EXPECT_TRUE(platform::key_held(0x10));
    plat_keybd_event(0x10, 0, PLAT_KEY_UP, 0);
    EXPECT_FALSE(platform::key_held(0x10));
}

// The sizes agree with the resolution in both directions: 1600 / 400 and 1200 / 300 are both 4.
TEST_F(Platform, ScreenMetricsDefaultToFourPixelsPerMillimetre) {
    PlatScreen dc = plat_get_screen_dc();
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(plat_get_device_caps(dc, PLAT_HORZSIZE), 400);
    EXPECT_EQ(plat_get_device_caps(dc, PLAT_VERTSIZE), 300);
    EXPECT_EQ(plat_get_device_caps(dc, PLAT_HORZRES), 1600);
    EXPECT_EQ(plat_get_device_caps(dc, PLAT_VERTRES), 1200);
    EXPECT_EQ(plat_release_screen_dc(dc), 1);
}

// The handle and entry-point answers, with and without a host that reports its own loads and frees
// (then they are kept without asking the loader again).
enum class Loads { unreported, reported };

// Runs each test twice, once for each way the host may behave. The answers must be the same in
// both, as only the way they are kept differs.
class PlatformLookups : public Platform, public testing::WithParamInterface<Loads> {
protected:
    void SetUp() override {
        Platform::SetUp();
        // The first report is what switches the platform to keeping its answers. It comes after
        // the base set-up, which resets the platform.
        if (GetParam() == Loads::reported) platform::libraries_changed();
    }
};

INSTANTIATE_TEST_SUITE_P(Loads, PlatformLookups, testing::Values(Loads::unreported, Loads::reported),
                         [](const testing::TestParamInfo<Loads> &p) {
                             return p.param == Loads::reported ? "Reported" : "Unreported";
                         });

// The loader's own dlsym serves as the reference, so the test needs no list of what each library
// exports. A name that a library lacks must give null from both.
TEST_P(PlatformLookups, EntryPointsAreTheLoadersWhateverTheOrderAndLibraryTheyAreAskedIn) {
    PlatLibrary sound = plat_load_library("GaugeSound");
    PlatLibrary gauge = plat_load_library("fx_a");
    ASSERT_TRUE(sound && gauge);
    // The same name constants through both libraries, in orders that change between rounds, so
    // that answers remembered by library and name are never taken for another's: lookup k is name
    // k / 2 of the sound library when k is even, of the gauge when odd.
    const char *const names[] = {"PlaySoundGroup", "Linkage", "GaugePlaySound", "NoSuchOperation"};
    // The second round repeats the first, so a guess based on order is right. The others repeat an
    // entry, run backwards or stop early, so the guess is wrong and must not show in the answer.
    const std::vector<std::vector<int>> rounds = {
        {0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 0, 2, 1, 3, 5, 4, 7, 6},
        {7, 6, 5, 4, 3, 2, 1, 0}, {1, 0, 1, 0, 3, 3, 2},    {0, 1, 2, 3, 4, 5, 6, 7},
    };
    for (std::size_t r = 0; r < rounds.size(); ++r)
        for (const int k : rounds[r]) {
            // For example, k = 5 is odd and 5 / 2 is 2, so it asks the gauge for "GaugePlaySound".
            PlatLibrary library = k % 2 == 0 ? sound : gauge;
            const char *name = names[k / 2];
            EXPECT_EQ(plat_get_proc_address(library, name), dlsym(reinterpret_cast<void *>(library), name))
                << name << " of " << (library == sound ? "GaugeSound" : "fx_a") << " in round " << r;
        }
    EXPECT_EQ(plat_free_library(gauge), 1);
    EXPECT_EQ(plat_free_library(sound), 1);
}

// A buffer on the stack lies in no object's segment; a static one in a writable segment of the
// test's own executable.
char static_name[32];

TEST_P(PlatformLookups, ANameRewrittenInTheSameBufferIsAnsweredForItsNewText) {
    PlatLibrary sound = plat_load_library("GaugeSound");
    ASSERT_NE(sound, nullptr);
    char stack_name[32];
    struct Case {
        const char *text;
        PlatLibrary handle;
    };
    for (char *name : {stack_name, static_name}) {
        for (const Case c : {Case{"GaugeSound", sound}, Case{"NoSuchLibrary", nullptr}, Case{"GaugeSound", sound}}) {
            std::strcpy(name, c.text);
            for (int i = 0; i < 2; ++i) EXPECT_EQ(plat_get_module_handle(name), c.handle) << c.text;
        }
        for (const char *text : {"PlaySoundGroup", "GaugePlaySound", "NoSuchOperation", "PlaySoundGroup"}) {
            std::strcpy(name, text);
            for (int i = 0; i < 2; ++i)
                EXPECT_EQ(plat_get_proc_address(sound, name), dlsym(reinterpret_cast<void *>(sound), text)) << text;
        }
    }
    EXPECT_EQ(plat_free_library(sound), 1);
}

TEST_F(Platform, AHostReportingItsOwnLoadsAndFreesGetsAnswersThatFollowEachReport) {
    // From here on the platform relies on reports, so each dlopen and dlclose made directly below
    // has to be followed by one before the next lookup.
    platform::libraries_changed();
    const std::string file = platform::library_dir() + "/GaugeSound.so";
    // This asks for the library while it is absent, so there is a "not found" answer that the
    // report after the load has to replace.
    EXPECT_EQ(plat_get_module_handle("GaugeSound"), nullptr);
    void *outside = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(outside, nullptr);
    platform::libraries_changed();
    EXPECT_EQ(plat_get_module_handle("GaugeSound"), reinterpret_cast<PlatLibrary>(outside));
    EXPECT_EQ(plat_get_proc_address(reinterpret_cast<PlatLibrary>(outside), "PlaySoundGroup"),
              dlsym(outside, "PlaySoundGroup"));
    dlclose(outside);
    // Without this report a handle kept from before could still be given out after the library is
    // gone.
    platform::libraries_changed();
    EXPECT_EQ(plat_get_module_handle("GaugeSound"), nullptr);

    // Loads and frees through the platform need no report.
    PlatLibrary own = plat_load_library("GaugeSound");
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(plat_get_module_handle("GaugeSound"), own);
    EXPECT_EQ(plat_free_library(own), 1);
    EXPECT_FALSE(platform::library_loaded("GaugeSound"));
    // The platform's own free has to drop the kept answer too, although nothing was reported here.
    EXPECT_EQ(plat_get_module_handle("GaugeSound"), nullptr);
}

}  // namespace
