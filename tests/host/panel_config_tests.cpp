// The simulator's own panel.cfg: what the host reads of a real aircraft file, what it notes and
// leaves alone, what it refuses with file and line, and how the add-on's windows defined there take
// the crew's clicks.
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "crew/platform_control.hpp"
#include "crew/shipped_gauges.hpp"
#include "frame/platform.h"
#include "host_test_support.hpp"
#include "panel_config.hpp"
#include "test_files.hpp"

using namespace host_test;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

// Reads the whole file as bytes, in binary mode so that line ends reach the parser unchanged. A
// file that cannot be opened gives an empty string and no error, so a wrong path shows up later,
// as missing windows.
std::string read_text(const std::filesystem::path &file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each case is a whole panel text that must stop the host from starting. The number in the
// expected message is the line at which the fault is told: the later of two lines for a repeat,
// with the earlier one named in the text, and the section's own header for a window without ident,
// since no key line can be blamed.
TEST(PanelConfig, RefusesWhatCannotBeReadWithItsFileAndLine) {
    // The range cases sit just outside the limits where they can: ident 4294967296 is one more
    // than the largest 32-bit unsigned value, and position 9 is one past 8. Values too long for
    // any integer type, such as 99999999999999999999, must also come out as "out of range" and not
    // wrap into something valid.
    struct Case {
        const char *text;
        // What follows "Options::panel_config" in the error, starting with ":line:". It is matched
        // as a part of the message, so some cases stop short of its end.
        const char *message;
    };
    // clang-format off
    const Case cases[] = {
        {"ident=30000\n",                                           ":1: key outside any section"},
        {"[Window00]\nident=12ab\n",                                ":2: ident '12ab' is not a number"},
        {"[Window00]\nident=4294967296\n",                          ":2: ident 4294967296 is out of range (1 to 4294967295)"},
        {"[Window00]\nident=$X\n",                                  ":2: ident '$X' is neither a number nor a name"},
        {"[Window00]\nident=30000\nsize_mm=10,20,30\n",             ":3: size_mm '10,20,30' is not two numbers 'a,b'"},
        {"[Window00]\nident=30000\nsize_mm=wide\n",                 ":3: size_mm 'wide' is not a number"},
        {"[Window00]\nident=30000\nsize_mm=0\n",                    ":3: size_mm 0 is out of range (1 to 32767)"},
        {"[Window00]\nident=30000\nsize_mm=0,10\n",                 ":3: size_mm '0,10': 0 is out of range (1 to 32767)"},
        {"[Window00]\nident=30000\nsize_mm=10,99999999999999999999\n",
                                                                    ":3: size_mm '10,99999999999999999999': 99999999999999999999 is out of range"},
        {"[Window00]\nsize_mm=10,10\n",                             ":1: window [Window00] has no ident"},
        {"[Window00]\nident=30000\nIdent=30001\n",                  ":3: key 'ident' repeats line 2 of [Window00]"},
        {"[Window00]\nident=30000\n[Window01]\nident=30000\n",      ":4: ident 30000 is already the ident of [Window00]"},
        {"[Window00]\nident=MAIN_PANEL\n[Window01]\nident=main\n",  ":4: a second main panel (the first is [Window00])"},
        {"[Window00]\nident=30000\n[window00]\n",                   ":3: section [window00] repeats line 1"},
        {"[Vcockpit01]\n[VCOCKPIT01]\n",                            ":2: section [VCOCKPIT01] repeats line 1"},
        {"[Window00]\nident=30000\ngauge00=, 0, 0\n",               ":3: gauge line ', 0, 0' names no module"},
        {"[Window00]\nident=30000\ngauge00=!fx_a, 0, 0\n",          ":3: gauge line '!fx_a, 0, 0' names no module"},
        {"[Window00]\nident=30000\ngauge00=fx_a!, 0, 0\n",          ":3: gauge line 'fx_a!, 0, 0' names no gauge after its '!'"},
        {"[Window00]\nident=30000\ngauge00=fx_a!fx_a\n",            ":3: gauge line 'fx_a!fx_a' is not 'module!gauge, x, y[, w, h]'"},
        {"[Window00]\nident=30000\ngauge00=fx_a!fx_a, x, 0\n",      ":3: gauge x 'x' is not a number"},
        {"[Window00]\nident=30000\ngauge00=fx_a!fx_a, -9223372036854775808, 0\n",
                                                                    ":3: gauge x -9223372036854775808 is out of range (-32768 to 32767)"},
        {"[Window00]\nident=30000\ngauge00=fx_a!fx_a, 0, 40000\n",  ":3: gauge y 40000 is out of range (-32768 to 32767)"},
        {"[Window00]\nident=30000\ngauge00=fx_a!fx_a, 0, 0, 0, 9\n",":3: gauge width 0 is out of range (1 to 32767)"},
        {"[Window00]\nident=30000\nwindow_size=1.5,0.5\n",          ":3: window_size '1.5,0.5': 1.5 is not a fraction of the screen (above 0 to 1)"},
        {"[Window00]\nident=30000\nwindow_size=nan,0.5\n",          ":3: window_size 'nan,0.5': nan is not a fraction of the screen"},
        {"[Window00]\nident=30000\nwindow_pos=a,0\n",               ":3: window_pos 'a,0': 'a' is not a number"},
        {"[Window00]\nident=30000\nposition=328,1144\n",            ":3: position '328,1144' is not a number"},
        {"[Window00]\nident=30000\nposition=9\n",                   ":3: position 9 is out of range (0 to 8)"},
        {"[Window00]\nident=30000\nvisible=yes\n",                  ":3: visible 'yes' is not 0 or 1"},
        {"[Window00]\nident=30000\nzorder=99999999999\n",           ":3: zorder 99999999999 is out of range"},
        {"[Window00\n",                                             ":1: section header '[Window00' does not end with ']'"},
        {"[Window00]\nident=30000\nnonsense\n",                     ":3: expected key=value or a [section], found 'nonsense'"},
        {"[Window00]\nident=30000\n=5\n",                           ":3: line '=5' has no key before its '='"},
    };
    // clang-format on
    for (const Case &c : cases) {
        // Fresh options for each case; the text assigned next replaces the fixture panel that
        // fixtures() puts in.
        auto options = fixtures({"fx_a"});
        options.panel_config = c.text;
        // load_error() gives "(loaded)" when the host starts after all, so a text wrongly accepted
        // fails here like a wrong message does, and the text printed after it tells which case it
        // was.
        EXPECT_THAT(load_error(options), HasSubstr(std::string("Options::panel_config") + c.message)) << c.text;
    }
}

// Calls the parser directly, without a host, so gauges can be named here that no folder holds: the
// parser neither looks for modules nor loads them.
TEST(PanelConfig, ReadsSectionsAndKeysWithoutCaseWithCommentsAndSpacesAnywhere) {
    const std::string text =
        "  ; a comment\n"
        "[WINDOW TITLES]\n"
        "window00 = Main Panel   \r\n"
        "Window01=Radio Stack // pops up with shift+2\n"
        "[Window00]\n"
        "IDENT = MAIN_PANEL\n"
        "Size_MM=1600 , 1200\n"
        "\tgauge00 = fx_a!fx_a , 10 , 20\t\n"
        "[window01]\n"
        "ident=RADIO_STACK_PANEL\n"
        "VISIBLE=1 ; open at start\n"
        "zorder=3\n"
        "gauge00=Radio!VHF1, 0, 0, 400, 100\n"
        "gauge01=Radio, 0, 100, 400   // a width only\n"
        "gauge02=Radio!XPDR, 0, 200, 400, 100, parameter text\n"
        "[Window02]\n"
        "ident=30000\n";
    // The second argument is only the name to put before line numbers in messages; no file of that
    // name is opened.
    const crew::PanelConfig c = crew::parse_panel_config(text, "panel.cfg");
    EXPECT_THAT(c.notes, IsEmpty());
    ASSERT_EQ(c.windows.size(), 3u);

    const crew::PanelWindowDef &main = c.windows[0];
    EXPECT_TRUE(main.main);
    EXPECT_TRUE(main.visible);  // the main panel is always open
    EXPECT_EQ(main.title, "Main Panel");
    EXPECT_EQ(main.design_width, 1600);
    EXPECT_EQ(main.design_height, 1200);
    ASSERT_EQ(main.gauges.size(), 1u);
    EXPECT_EQ(main.gauges[0].module, "fx_a");
    EXPECT_EQ(main.gauges[0].gauge, "fx_a");
    EXPECT_EQ(main.gauges[0].x, 10);
    EXPECT_EQ(main.gauges[0].y, 20);
    // The parser keeps each gauge's line so that later checks, made when the text is no longer at
    // hand, can still point to it.
    EXPECT_EQ(main.gauges[0].line, 8);

    const crew::PanelWindowDef &radio = c.windows[1];
    EXPECT_FALSE(radio.main);
    // An ident given as a name other than the main panel's is kept as text in symbol, and ident
    // stays 0. Zero cannot be mistaken for a real number, because a numeric ident must be at least
    // 1.
    EXPECT_EQ(radio.ident, 0u);
    EXPECT_EQ(radio.symbol, "RADIO_STACK_PANEL");
    EXPECT_EQ(radio.title, "Radio Stack");
    EXPECT_TRUE(radio.visible);
    EXPECT_EQ(radio.zorder, 3);
    // Gathers the fields to compare, so that one EXPECT_EQ checks the number of gauges, their
    // order and all their values together.
    struct Placed {
        std::string module, gauge;
        int x, y, w, h;
        bool operator==(const Placed &) const = default;
    };
    std::vector<Placed> placed;
    for (const auto &g : radio.gauges) placed.push_back({g.module, g.gauge, g.x, g.y, g.width, g.height});
    // The second gauge shows two defaults: a line without '!' uses the module's name as the
    // gauge's name, and a width without a height leaves the height at 0, meaning not given. The
    // third shows that the parameter text after the height is accepted without a note.
    EXPECT_EQ(placed, (std::vector<Placed>{{"Radio", "VHF1", 0, 0, 400, 100},
                                           {"Radio", "Radio", 0, 100, 400, 0},
                                           {"Radio", "XPDR", 0, 200, 400, 100}}));

    EXPECT_EQ(c.windows[2].ident, 30000u);
    // [Window02] has no entry under [Window Titles], so its title is made from its ident. It has
    // no visible key either, and a window other than the main panel then starts closed.
    EXPECT_EQ(c.windows[2].title, "Panel 30000");
    EXPECT_FALSE(c.windows[2].visible);
}

// What editors save: a byte-order mark before the first line, and lines ended by LF, CR LF or a
// lone CR. Each form reads as the same windows, and a fault is told at the line an editor shows.
TEST(PanelConfig, ReadsAnyLineEndAndSkipsAByteOrderMark) {
    const std::vector<std::string> lines = {
        "// the crew bar", "[Window Titles]", "Window00=Crew Bar",       "[Window00]",
        "ident=30000",     "size_mm=944,56",  "gauge00=fx_a!fx_a, 0, 0",
    };
    // Puts the end after every line, the last one included. The case without a final end therefore
    // cuts one character off again, which is right only because its end is the single CR.
    auto joined = [&](const std::string &end) {
        std::string out;
        for (const std::string &l : lines) out += l + end;
        return out;
    };
    struct Case {
        const char *what;
        std::string text;
    };
    // All six texts must give the same window. The mixed one also has empty lines, from two LF or
    // two CR in a row, which must be passed over and not end the section.
    const Case cases[] = {
        {"LF", joined("\n")},
        {"CR LF", joined("\r\n")},
        {"CR alone", joined("\r")},
        {"a byte-order mark, then CR LF", "\xEF\xBB\xBF" + joined("\r\n")},
        {"a byte-order mark, then CR alone, no end to the last line",
         "\xEF\xBB\xBF" + joined("\r").substr(0, joined("\r").size() - 1)},
        {"ends mixed",
         "// the crew bar\r[Window Titles]\nWindow00=Crew "
         "Bar\r\n[Window00]\rident=30000\n\nsize_mm=944,56\r\rgauge00=fx_a!fx_a, 0, 0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const crew::PanelConfig config = crew::parse_panel_config(c.text, "panel.cfg");
        EXPECT_THAT(config.notes, IsEmpty());
        ASSERT_EQ(config.windows.size(), 1u);
        EXPECT_EQ(config.windows[0].ident, 30000u);
        EXPECT_EQ(config.windows[0].title, "Crew Bar");
        EXPECT_EQ(config.windows[0].design_width, 944);
        ASSERT_EQ(config.windows[0].gauges.size(), 1u);
        EXPECT_EQ(config.windows[0].gauges[0].module, "fx_a");
    }
    // In the cases above the mark stands before a comment. Here it stands directly before a
    // section header, where a mark left in place would keep the line from starting with '['.
    EXPECT_EQ(crew::parse_panel_config("\xEF\xBB\xBF[Window00]\rident=1\r", "panel.cfg").windows.size(), 1u)
        << "the mark is not part of the first section header";
    for (const char *end : {"\n", "\r\n", "\r"}) {
        // PrintToString writes the line end as an escape sequence, so a failure shows which one
        // was in use.
        SCOPED_TRACE(testing::PrintToString(end));
        auto options = fixtures({"fx_a"});
        options.panel_config = std::string("[Window00]") + end + "ident=30000" + end + end + "visible=2" + end;
        EXPECT_THAT(load_error(options), HasSubstr("Options::panel_config:4: visible '2' is not 0 or 1"));
    }
}

// window_size and window_pos are fractions of the screen and win over size_mm and position. The
// presets form three columns by three rows, counted from the top left: position=4 centres a 400 x
// 300 window on 1600 x 1200, at (1600-400)/2 = 600 and (1200-300)/2 = 450. The preset works with
// the size really shown: 0.5,0.3 gives 800 x 360, so position=5 puts it at x 1600-800 = 800 and y
// (1200-360)/2 = 420.
TEST(PanelConfig, PlacesEachWindowOnTheScreenByFractionsElseByPresetAtItsDesignSize) {
    struct Case {
        const char *keys;
        crew::PanelScreen screen;
        int x, y, width, height;
    };
    // clang-format off
    const Case cases[] = {
        {"",                                           {1600, 1200},    0,   0,    0,   0},
        {"size_mm=400,300\n",                          {1600, 1200},    0,   0,  400, 300},
        {"size_mm=400,300\nposition=4\n",              {1600, 1200},  600, 450,  400, 300},
        {"size_mm=400,300\nposition=2\n",              {1600, 1200}, 1200,   0,  400, 300},
        {"size_mm=400,300\nposition=7\n",              {1600, 1200},  600, 900,  400, 300},
        {"size_mm=400,300\nposition=8\n",              {1920, 1080}, 1520, 780,  400, 300},
        {"window_size=0.5,0.25\nwindow_pos=0.25,0.5\n",{1600, 1200},  400, 600,  800, 300},
        {"size_mm=10,10\nwindow_size=0.5,0.3\nposition=5\n",
                                                       {1600, 1200},  800, 420,  800, 360},
        {"window_pos=0.1,0.1\nposition=8\nsize_mm=100,100\n",
                                                       {1600, 1200},  160, 120,  100, 100},
        {"window_size=1.0,1.0\n",                      {1920, 1080},    0,   0, 1920, 1080},
    };
    // clang-format on
    for (const Case &c : cases) {
        // The keys go after an ident that each window must have. With no keys at all the parser
        // reports a size of 0 x 0: it only says that none was given, and the size to fall back on
        // is chosen when a host loads the panel.
        const auto config =
            crew::parse_panel_config(std::string("[Window00]\nident=30000\n") + c.keys, "panel.cfg", c.screen);
        const auto &w = config.windows.at(0);
        // Compared as one list, so a failure shows the place and the size side by side.
        EXPECT_EQ((std::vector<int>{w.x, w.y, w.width, w.height}), (std::vector<int>{c.x, c.y, c.width, c.height}))
            << c.keys;
    }
}

TEST(PanelConfig, NotesEachSectionAndKeyItLeavesAloneOnceAtItsFirstLine) {
    auto options = fixtures({"fx_a", "fx_b"});
    options.panel_config =
        "[Window Titles]\n"
        "Window00=Main\n"
        "Window07=Nobody\n"
        "Layout=1\n"
        "[Window00]\n"
        "ident=MAIN_PANEL\n"
        "size_mm=1600,1200\n"
        "FILE_1024=a.bmp\n"
        "[Window01]\n"
        "ident=30000\n"
        "size_mm=944,56\n"
        "size=944,56\n"
        "[Vcockpit01]\n"
        "gauge00=x!y, 0, 0\n"
        "file=c.bmp\n"
        "[Color]\n"
        "Day=255,255,255\n";
    crew::Sim sim(options);
    const std::string again = " is not read (skipped here and wherever it appears again)";
    EXPECT_THAT(notes(sim), ElementsAre("Options::panel_config:4: key 'layout' in [Window Titles]" + again,
                                        "Options::panel_config:8: key 'file_1024' in a window" + again,
                                        "Options::panel_config:12: key 'size' in a window" + again,
                                        "Options::panel_config:13: section [Vcockpit01] is not read (skipped)",
                                        "Options::panel_config:16: section [Color] is not read (skipped)",
                                        "Options::panel_config:3: [Window Titles] names 'window07', a window the "
                                        "file does not define"));
    EXPECT_THAT(problems(sim), IsEmpty());
}

// The two halves split on whether the gauges folder holds the module. If it does, the gauge must
// exist in it, be placed once only and stay out of the aircraft add-on's windows, or the host
// refuses to start. If it does not, the line is taken as the aircraft's and costs no more than one
// note for its module.
TEST(PanelConfig, TheCrewsGaugesFollowTheirRulesAndTheAircraftsOwnAreNotedOnceAndLeftAlone) {
    struct Case {
        const char *text;
        const char *message;
    };
    // clang-format off
    const Case refused[] = {
        {"[Window00]\nident=30000\ngauge00=fx_a!other, 0, 0\n",                     ":3: gauge 'other' is not in module 'fx_a'"},
        {"[Window00]\nident=30000\ngauge00=fx_a!fx_a, 0, 0\ngauge01=FX_A, 0, 50\n", ":4: gauge 'FX_A' is already placed at line 3"},
        {"[Window00]\nident=1008\ngauge00=fx_a!fx_a, 0, 0\n",                       ":3: gauge 'fx_a' is placed in the aircraft add-on's window 1008"},
    };
    // clang-format on
    for (const Case &c : refused) {
        // No modules are asked for by name, so the host learns of the gauges from the panel text
        // alone.
        auto options = fixtures({});
        options.panel_config = c.text;
        EXPECT_THAT(load_error(options), HasSubstr(std::string("Options::panel_config") + c.message)) << c.text;
    }

    // The aircraft's gauges may be placed any number of times, under any gauge name, in any window;
    // the crew's are found in the gauges folder without case, as the simulator finds them.
    auto options = fixtures({});
    options.panel_config =
        "[Window00]\n"
        "ident=MAIN_PANEL\n"
        "gauge00=MD11_Main!PFD, 0, 0\n"
        "gauge01=MD11_Main!ND, 300, 0\n"
        "gauge02=MD11_Main!PFD, 600, 0\n"
        "gauge03=Fx_A!fx_a, 0, 0\n"
        "size_mm=1600,1200\n"
        "[Window01]\n"
        "ident=1003\n"
        "gauge00=fs9gps!gps_500, 0, 0\n"
        "gauge01=fx_b!fx_b, 0, 0\n"
        "size_mm=500,500\n";
    options.panel_config.replace(options.panel_config.find("ident=1003"), 10, "ident=32000");
    crew::Sim sim(options);
    // Loaded gauges are listed under the folder's spelling, so Fx_A appears as fx_a.
    EXPECT_THAT(sim.loaded(), ElementsAre("fx_a", "fx_b"));
    const std::string dir = HOST_FIXTURES_DIR;
    EXPECT_THAT(notes(sim),
                ElementsAre("Options::panel_config:3: gauge module 'MD11_Main' is not in the gauges folder " + dir +
                                ": taken as the aircraft's own, not loaded (placed 3 times)",
                            "Options::panel_config:10: gauge module 'fs9gps' is not in the gauges folder " + dir +
                                ": taken as the aircraft's own, not loaded"));
}

// Both ways of naming a gauge are tried, Options::modules and a gauge line. The error message
// alone would not show that the check comes before the load, so the test also asks the dynamic
// linker whether the library came into the process.
TEST(PanelConfig, RefusesAGaugeNameHoldingAPathBeforeLoadingAnything) {
    // fx_sticky cannot leave the process once loaded, so a load that should not have happened shows.
    const std::filesystem::path fixtures_dir = HOST_FIXTURES_DIR;
    const std::string sticky_file = (fixtures_dir / "fx_sticky.so").string();
    auto resident = [&] {
        // RTLD_NOLOAD gives a handle only if the library is already in the process and never
        // brings it in, so asking does not disturb the answer. A handle obtained this way still
        // counts as a reference, hence the dlclose().
        void *h = dlopen(sticky_file.c_str(), RTLD_LAZY | RTLD_NOLOAD);
        if (h) dlclose(h);
        return h != nullptr;
    };
    // With the library already resident, the checks below would fail whatever the host did. That
    // happens when several tests share one process and an earlier one loaded fx_sticky.
    if (resident()) GTEST_SKIP() << "fx_sticky was loaded by an earlier test of this process";
    // Leads out of the fixtures folder and back into it, so the path points to a file that exists.
    // A host that simply joined the name to its folder would load it, which makes the resident()
    // checks mean something.
    const std::string sticky = "../" + fixtures_dir.filename().string() + "/fx_sticky";

    auto named = fixtures({sticky});
    EXPECT_THAT(load_error(named), HasSubstr("Options::modules: '" + sticky + "' is not a plain gauge name"));
    EXPECT_FALSE(resident());

    auto placed = fixtures({});
    placed.panel_config = "[Window00]\nident=30000\ngauge00=" + sticky + "!" + sticky + ", 0, 0\n";
    EXPECT_THAT(load_error(placed),
                HasSubstr("Options::panel_config:3: gauge module '" + sticky + "' is not a plain name"));
    EXPECT_FALSE(resident());

    // Further names that are not plain: an absolute path, both kinds of separator's relatives such
    // as a backslash and a drive colon, and the two dot names.
    for (const char *name : {"/tmp/fx_a", "sub\\fx_a", "C:fx_a", "..", "."})
        EXPECT_THAT(load_error(fixtures({name})), HasSubstr("is not a plain gauge name")) << name;
}

// Four sources in turn: the panel.cfg of the gauges folder, a file named by panel_file, a file and
// a text together, and a file that is not there. The path must stand where "Options::panel_config"
// stands for a text given directly.
TEST(PanelConfig, ErrorsNameTheFileRead) {
    const auto dir = scratch_dir("crew_panel_files");
    // The unnamed stream is destroyed at the end of the statement, which writes out and closes the
    // file before the host reads it. The other files of these tests are written in the same way.
    std::ofstream(dir / "panel.cfg") << "[Window00]\nident=30000\nvisible=2\n";
    // Starts from plain Options and not from fixtures(), because a panel_config text would keep
    // the host from reading the folder's own panel.cfg.
    crew::Options shipped;
    shipped.gauges_dir = dir;
    EXPECT_THAT(load_error(shipped), HasSubstr((dir / "panel.cfg").string() + ":3: visible '2' is not 0 or 1"));

    std::ofstream(dir / "users.cfg") << "[Window Titles]\nWindow00=Bar\n\n[Window00]\nident=30000x\n";
    auto users = fixtures({"fx_a"});
    // fixtures() fills in panel_config, and a text together with a file is refused, as the next
    // case shows. Each test here that sets panel_file on fixtures() options has to clear the text
    // first.
    users.panel_config.clear();
    users.panel_file = dir / "users.cfg";
    EXPECT_THAT(load_error(users), HasSubstr((dir / "users.cfg").string() + ":5: ident '30000x' is not a number"));

    auto both = fixtures({"fx_a"});
    both.panel_file = dir / "users.cfg";
    EXPECT_THAT(load_error(both), HasSubstr("Options::panel_file: given with Options::panel_config as well"));

    auto missing = fixtures({"fx_a"});
    missing.panel_config.clear();
    missing.panel_file = dir / "absent.cfg";
    EXPECT_THAT(load_error(missing),
                HasSubstr((dir / "absent.cfg").string() + ": the panel configuration does not exist"));
    // Reached even after a failed EXPECT. Where an ASSERT leaves a test early the folder stays
    // behind, and scratch_dir() empties it when the same name is used again by a process of the
    // same id.
    std::filesystem::remove_all(dir);
}

// Parses the file without starting a host, so what is checked is the text as shipped and not what
// the gauges make of it.
TEST(PanelConfig, TheShippedConfigurationPlacesEveryGaugeInItsWindow) {
    const std::string file = std::string(CREW_SOURCE_DIR) + "/host/panel.cfg";
    const crew::PanelConfig config = crew::parse_panel_config(read_text(file), file);
    EXPECT_THAT(config.notes, IsEmpty());

    // Keeps repeats, which the map below would hide. Comparing it with kGaugeFiles therefore
    // proves that no gauge is missing, placed twice or out of order.
    std::vector<std::string> order;             // every gauge placed, in the file's order
    std::map<std::string, std::string> placed;  // gauge -> window ("main" or ident)
    std::set<uint32_t> idents;
    for (const auto &w : config.windows) {
        // The main panel is told by its flag and has no number to collect, so it is left out here
        // and written as "main" in the map.
        if (!w.main) idents.insert(w.ident);
        for (const auto &g : w.gauges) {
            order.push_back(g.module);
            placed[g.module] = w.main ? "main" : std::to_string(w.ident);
        }
    }
    // Every gauge file we build, once each, in the list's order (modules/gauges.txt).
    EXPECT_EQ(order, std::vector<std::string>(crew::kGaugeFiles.begin(), crew::kGaugeFiles.end()));
    // The background gauges on the main panel, the bar and the strip in theirs, the pop-ups in 32000.
    for (const auto &[gauge, window] : placed) {
        // The gauges with a window of their own; any gauge not listed here must be in 32000. A new
        // gauge that belongs elsewhere needs an entry.
        const std::map<std::string, std::string> own = {
            {"simvars", "main"}, {"readback", "main"}, {"deckbar", "30000"}, {"fopanel", "40000"}};
        EXPECT_EQ(window, own.contains(gauge) ? own.at(gauge) : "32000") << gauge;
    }
    // These windows must be defined even where no gauge is placed in them: by the check above,
    // only 30000, 32000 and 40000 of them hold any.
    for (uint32_t ident : {30000u, 32000u, 39000u, 40000u, 41000u, 35000u, 41500u, 41800u, 41700u, 33000u, 36000u,
                           37000u, 34500u, 45000u})
        EXPECT_TRUE(idents.count(ident)) << "window " << ident;
    // simvars publishes before anyone reads.
    ASSERT_FALSE(config.windows.empty());
    // ASSERT and not EXPECT, because the next line takes the first element, which is undefined for
    // an empty vector.
    ASSERT_FALSE(config.windows[0].gauges.empty());
    EXPECT_EQ(config.windows[0].gauges[0].module, "simvars");
    // Where the crew's windows stood before the simulator's format: the same places and sizes.
    auto rect = [&](uint32_t ident) {
        for (const auto &w : config.windows)
            if (w.ident == ident) return std::vector<int>{w.x, w.y, w.width, w.height};
        return std::vector<int>{};
    };
    // The numbers fit a 1600 x 1200 screen: the bar is centred with 328 on both sides of its 944
    // and ends at 1144+56 = 1200, and the strip ends at the right edge, 1290+310 = 1600.
    EXPECT_EQ(rect(30000), (std::vector<int>{328, 1144, 944, 56}));
    EXPECT_EQ(rect(32000), (std::vector<int>{552, 100, 497, 2160}));
    EXPECT_EQ(rect(40000), (std::vector<int>{1290, 0, 310, 140}));
}

// A window's size where its file does not give it whole, as aircraft folders write them:
// size_mm with the width alone takes its height from the background bitmap's proportions (read
// from its header, the file found without case), else the screen's; a window without size_mm takes
// its bitmap's size, else the extent of its gauges, else the screen's. Each fall-back is noted.
TEST(PanelConfig, AWindowWithoutItsWholeSizeTakesItFromItsBitmapElseItsGaugesElseTheScreen) {
    const auto dir = scratch_dir("crew_panel_sizes");
    // Three bitmaps of the same 400 x 28 size that differ in how they are written must all turn a
    // width of 800 into 800*28/400 = 56. The fourth lies in a subfolder and is asked for as
    // panels\wide.bmp, so both the separator and the letters' case differ from the name on disk.
    crew_test::write_bitmap(dir / "bar.bmp", 400, 28);
    crew_test::write_bitmap(dir / "core.bmp", 400, 28, crew_test::BitmapHeader::Core);
    crew_test::write_bitmap(dir / "down.bmp", 400, 28, crew_test::BitmapHeader::Info, true);
    crew_test::write_bitmap(dir / "panels" / "Wide.BMP", 1920, 1080);
    // From here on, things that exist under a bitmap's name and are none. The FIFO matters most:
    // opening one for reading waits until somebody writes, so a host that opened it before looking
    // at its type would hang the test.
    std::ofstream(dir / "text.bmp") << "not a bitmap";
    std::filesystem::create_directories(dir / "folder.bmp");
    ASSERT_EQ(::mkfifo((dir / "fifo.bmp").c_str(), 0600), 0);
    struct Case {
        std::string keys;   // of [Window00], ident 30000, after its gauge line
        std::string gauge;  // where fx_a is placed
        int screen_width, screen_height;
        int width, height;  // the design size taken
        std::string note;   // the one note about it, after "panel.cfg:N: "; empty: none
    };
    // The note gives the full path, which shows that a bitmap's name is looked up from the folder
    // of the panel file.
    const std::string bitmap = (dir / "missing.bmp").string();
    // clang-format off
    const Case cases[] = {
        {"size_mm=800\nfile=bar.bmp\n",        "0, 0", 1600, 1200,  800,   56, ""},
        {"size_mm=800\nfile=BAR.bmp\n",        "0, 0", 1600, 1200,  800,   56, ""},
        {"size_mm=800\nfile=core.bmp\n",       "0, 0", 1600, 1200,  800,   56, ""},
        {"size_mm=800\nfile=down.bmp\n",       "0, 0", 1600, 1200,  800,   56, ""},
        {"size_mm=960\nfile=panels\\wide.bmp\n", "0, 0", 1600, 1200, 960, 540, ""},
        {"file=bar.bmp\n",                      "0, 0", 1600, 1200,  400,   28, ""},
        {"size_mm=800\n",                       "0, 0", 1600, 1200,  800,  600,
         "size_mm gives the width alone and it names no background bitmap: the height follows the screen's proportions, 800 x 600"},
        {"size_mm=960\n",                       "0, 0", 1920, 1080,  960,  540,
         "the height follows the screen's proportions, 960 x 540"},
        {"size_mm=800\nfile=missing.bmp\n",    "0, 0", 1600, 1200,  800,  600,
         "size_mm gives the width alone and its background bitmap " + bitmap + " does not exist: the height follows the screen's proportions, 800 x 600"},
        {"size_mm=800\nfile=text.bmp\n",       "0, 0", 1600, 1200,  800,  600, "text.bmp is not a bitmap the host can read the size of"},
        {"size_mm=800\nfile=fifo.bmp\n",       "0, 0", 1600, 1200,  800,  600, "fifo.bmp is a FIFO (a named pipe), not a file"},
        {"size_mm=800\nfile=folder.bmp\n",     "0, 0", 1600, 1200,  800,  600, "folder.bmp is a folder, not a file"},
        {"",                                    "10, 5, 300, 40", 1600, 1200, 310, 45,
         "window [Window00] has no size_mm and it names no background bitmap: it takes the extent of its gauges, 310 x 45"},
        {"file=missing.bmp\n",                  "10, 5, 300", 1600, 1200, 1600, 1200,
         "does not exist: it takes the screen's size (no gauge of a known size is in it), 1600 x 1200"},
        {"",                                    "0, 0", 1920, 1080, 1920, 1080,
         "it takes the screen's size (no gauge of a known size is in it), 1920 x 1080"},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys + c.gauge);
        // Each round overwrites the same file. The extent cases follow from the gauge line: "10,
        // 5, 300, 40" reaches to 10+300 = 310 and 5+40 = 45. With "10, 5, 300" the height is
        // unknown and fx_a cannot supply one, so the window falls back to the screen's size.
        std::ofstream(dir / "panel.cfg") << "[Window00]\nident=30000\ngauge00=fx_a!fx_a, " << c.gauge << "\n" << c.keys;
        auto options = fixtures({"fx_a"});
        options.panel_config.clear();
        options.panel_file = dir / "panel.cfg";
        options.screen.width_px = c.screen_width;
        options.screen.height_px = c.screen_height;
        crew::Sim sim(options);
        const crew::PanelLayout layout = sim.layout();
        ASSERT_EQ(layout.windows.size(), 1u);
        EXPECT_EQ(layout.windows[0].design_width, c.width);
        EXPECT_EQ(layout.windows[0].design_height, c.height);
        // No case sets window_size, so the window on the screen must be exactly as large as its
        // design.
        EXPECT_EQ(layout.windows[0].width, c.width) << "shown at its design size";
        EXPECT_EQ(layout.windows[0].height, c.height);
        const auto noted = notes(sim);
        if (c.note.empty()) {
            EXPECT_THAT(noted, IsEmpty());
        } else {
            ASSERT_EQ(noted.size(), 1u) << ::testing::PrintToString(noted);
            EXPECT_TRUE(noted[0].starts_with((dir / "panel.cfg").string() + ":")) << noted[0];
            EXPECT_THAT(noted[0], HasSubstr(c.note));
        }
        // Only problems that name the panel file count; fx_a may report others that have nothing
        // to do with sizes.
        EXPECT_THAT(problems(sim), Not(Contains(HasSubstr("panel.cfg")))) << "fx_a lies in its window";
    }
    std::filesystem::remove_all(dir);
}

// The crew's own gauges in a window without size_mm: the window holds each at its face's size, so
// every click on them lands.
TEST(PanelConfig, AWindowWithoutSizeMmHoldsTheCrewsGaugesAtTheirOwnSizes) {
    // Uses the shipped gauges and not the fixtures, since only a gauge with artwork has a face
    // size of its own to build the window from.
    crew::Options options;
    options.modules = {"simvars", "deckbar", "fopanel"};
    // The window has no visible key and would start closed, so it is opened here for the clicks at
    // the end.
    options.open = {30000};
    options.panel_config =
        "[Window00]\nident=30000\nposition=4\ngauge00=deckbar!deckbar, 0, 0\ngauge01=fopanel!fopanel, 100, 56\n";
    crew::Sim sim(options);
    const auto box = sim.face_size("fopanel");
    ASSERT_TRUE(box);
    const crew::PanelLayout layout = sim.layout();
    ASSERT_EQ(layout.windows.size(), 1u);
    // The extent is the furthest right and bottom edge of either gauge. With a fopanel face of 306
    // x 133 this is max(944, 100+306) = 944 wide and 56+133 = 189 high.
    EXPECT_EQ(layout.windows[0].design_width, std::max(944, 100 + box->first));
    EXPECT_EQ(layout.windows[0].design_height, 56 + box->second);
    EXPECT_EQ(layout.windows[0].width, layout.windows[0].design_width);
    EXPECT_THAT(notes(sim), ElementsAre(HasSubstr("Options::panel_config:1: window [Window00] has no size_mm and it "
                                                  "names no background bitmap: it takes the extent of its gauges")));
    EXPECT_THAT(problems(sim), IsEmpty());
    sim.tick(2);
    EXPECT_TRUE(sim.click("deckbar", "GREEN", crew::Sim::kLeft));
    EXPECT_TRUE(sim.click("fopanel", "WIPERS", crew::Sim::kLeft));
}

// A crew gauge where no click can reach it, wholly or in part, is a problem with its panel line.
TEST(PanelConfig, AGaugePlacedOutsideItsWindowIsAProblemWithItsLine) {
    // There are two kinds of problem. A gauge whose top left corner is not in the window "lies
    // outside", even at -1; one whose corner is inside but whose far edge is not "reaches past",
    // as 10+944 = 954 does in a window 944 wide. With only a width on the line, the height follows
    // the face's proportions: 472 gives 56*472/944 = 28 and fits, while 473 is one too wide.
    struct Case {
        const char *window;   // size_mm and the gauge line of [Window00], ident 30000
        const char *problem;  // empty: none
    };
    // clang-format off
    const Case cases[] = {
        {"size_mm=944,56\ngauge00=deckbar!deckbar, 32767, 32767", "Options::panel_config:4: gauge 'deckbar' at (32767,32767) lies outside its window [Window00] (944 x 56): no click reaches it"},
        {"size_mm=944,56\ngauge00=deckbar!deckbar, -1, 0",        "Options::panel_config:4: gauge 'deckbar' at (-1,0) lies outside its window [Window00] (944 x 56)"},
        {"size_mm=944,56\ngauge00=deckbar!deckbar, 10, 0",        "Options::panel_config:4: gauge 'deckbar' at (10,0), 944 x 56, reaches past its window [Window00] (944 x 56): no click reaches what lies beyond"},
        {"size_mm=310,49\ngauge00=fopanel!fopanel, 0, 0",         "Options::panel_config:4: gauge 'fopanel' at (0,0), 306 x 133, reaches past its window [Window00] (310 x 49)"},
        {"size_mm=310,140\ngauge00=fopanel!fopanel, 0, 0",        ""},
        {"size_mm=944,56\ngauge00=deckbar!deckbar, 0, 0",         ""},
        {"size_mm=472,28\ngauge00=deckbar!deckbar, 0, 0, 472, 28", ""},
        {"size_mm=472,28\ngauge00=deckbar!deckbar, 0, 0, 472",     ""},
        {"size_mm=472,28\ngauge00=deckbar!deckbar, 0, 0, 473",     "Options::panel_config:4: gauge 'deckbar' at (0,0), 473 x 28, reaches past"},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window);
        crew::Options options;
        options.panel_config = std::string("[Window00]\nident=30000\n") + c.window + "\n";
        crew::Sim sim(options);
        // The host's own problems with the panel, not the gauges' with the names nobody registers here.
        std::vector<std::string> found;
        // problems() writes "module: text", and the host's own problems have an empty module, so
        // they begin with ": ".
        for (const std::string &p : problems(sim))
            if (p.starts_with(": Options::panel_config")) found.push_back(p);
        if (*c.problem == '\0') {
            EXPECT_THAT(found, IsEmpty());
        } else {
            // ElementsAre with a single matcher also demands that there is exactly one such
            // problem, so a gauge is not reported as both outside and reaching past.
            EXPECT_THAT(found, ElementsAre(HasSubstr(c.problem)));
        }
    }
    // A gauge without artwork has the room to its window's edges as its face: none, not a negative
    // size, beyond them.
    auto options = fixtures({"fx_a"});
    options.panel_config = "[Window00]\nident=30000\nsize_mm=944,56\ngauge00=fx_a!fx_a, 2000, 10\n";
    crew::Sim sim(options);
    // To the right 944-2000 is below zero and becomes 0; downwards 56-10 leaves 46.
    EXPECT_EQ(sim.face_size("fx_a"), (std::pair{0, 46}));
    EXPECT_THAT(problems(sim), Contains(": Options::panel_config:4: gauge 'fx_a' at (2000,10) lies outside its window "
                                        "[Window00] (944 x 56): no click reaches it"));
}

// Every mouse area of every gauge lies inside its window in what ships: the host's own panel and
// an aircraft's with the install guide's lines.
TEST(PanelConfig, EveryMouseAreaOfEveryGaugeLiesInsideItsWindowInTheShippedConfigurations) {
    for (const std::filesystem::path &file :
         {crew::default_gauges_dir() / "panel.cfg", std::filesystem::path(CREW_AIRCRAFT_PANEL)}) {
        SCOPED_TRACE(file.string());
        crew::Options options;
        options.panel_file = file;
        crew::Sim sim(options);
        const crew::PanelLayout layout = sim.layout();
        // Counts what the loops really looked at. Without the checks on it below, a panel that
        // loaded no gauges would pass with nothing compared.
        int areas = 0;
        std::set<std::string> fopanel;
        for (const crew::GaugeLayout &g : layout.gauges) {
            // A gauge may be loaded without a place in any window, and then there are no edges to
            // hold its areas against.
            if (!g.window && !g.main_window) continue;
            // The main window is found by its flag and the others by ident. Reading *g.window is
            // sound because the line above has passed over gauges that have neither.
            const auto w = std::find_if(
                layout.windows.begin(), layout.windows.end(),
                [&](const crew::WindowLayout &in) { return g.main_window ? in.main : in.ident == *g.window; });
            ASSERT_NE(w, layout.windows.end()) << g.name;
            for (const crew::AreaLayout &a : g.areas) {
                SCOPED_TRACE(g.name + "." + a.name);
                // The area's place is relative to its gauge and the gauge's to its window, so
                // their sum is compared with the design size and not with the size on the screen.
                // An area may end exactly on the window's edge, hence LE for the far sides.
                EXPECT_GE(g.x + a.x, 0);
                EXPECT_GE(g.y + a.y, 0);
                EXPECT_LE(g.x + a.x + a.w, w->design_width);
                EXPECT_LE(g.y + a.y + a.h, w->design_height);
                ++areas;
                if (g.name == "fopanel") fopanel.insert(a.name);
            }
        }
        EXPECT_GT(areas, 50) << "the crew's panels are loaded";
        EXPECT_EQ(fopanel.size(), 6u) << "fopanel's areas are among them";
        EXPECT_THAT(problems(sim), IsEmpty());
    }
}

// ---------------------------------------------------------------------------------------------
// A user's aircraft panel.cfg (tests/panel/aircraft-panel.cfg) with the install guide's lines
// (docs/install/) added as the guide says.

TEST(AircraftPanel, WithTheInstallLinesLoadsTheCrewInItsWindowsAndLeavesTheAircraftsOwnAlone) {
    // Starts a full host on a large aircraft file and checks three things in turn: which gauges
    // load, which windows start open, and that the notes are exactly the expected ones.
    crew::Options options;
    options.panel_file = CREW_AIRCRAFT_PANEL;
    crew::Sim sim(options);

    // The crew's gauges built so far, in the lines' order: one ground set-up panel, never both builds.
    std::vector<std::string> expected;
    std::vector<std::string> not_built;
    // Sorts the shipped gauges by whether their library is in the default folder. Both lists keep
    // the order of kShippedGauges, and loaded() must follow it too.
    for (const std::string_view g : crew::kShippedGauges)
        (std::filesystem::exists(crew::default_gauges_dir() / (std::string(g) + ".so")) ? expected : not_built)
            .emplace_back(g);
    EXPECT_EQ(sim.loaded(), expected);
    EXPECT_THAT(problems(sim), IsEmpty());

    EXPECT_TRUE(sim.window_open(30000));  // the bar shows from the start
    // Defined in the file but closed at the start: each must first be shut and then open on
    // request, which also proves that the host knows the ident.
    for (uint32_t ident : {32000u, 40000u, 39000u, 41000u}) {
        EXPECT_FALSE(sim.window_open(ident)) << ident;
        sim.open_window(ident);
        EXPECT_TRUE(sim.window_open(ident)) << ident;
    }

    // Each section and key left alone is noted once, however often it appears; so is each of the
    // aircraft's gauge modules.
    // A crew gauge not built yet is one more module the gauges folder does not hold.
    const auto all = notes(sim);
    // Counts the notes that contain the text, so the parts below can leave out paths and line
    // numbers.
    auto count = [&](const std::string &part) {
        return std::count_if(all.begin(), all.end(), [&](const std::string &n) { return n.find(part) != n.npos; });
    };
    std::vector<std::string> parts = {
        "section [VIEWS]",
        "section [Vcockpit01]",
        "section [Vcockpit02]",
        "section [Color]",
        "section [Default View]",
        "md11_main_cpt.bmp does not exist: the height follows the screen's proportions, "
        "1600 x 1200",
        "md11_ovhd.bmp does not exist: the height follows the screen's proportions",
        "window [Window02] has no size_mm and it names no background bitmap: it takes the "
        "extent of its gauges, 456 x 378",
        "key 'file_1024' in a window",
        "key 'window_size_ratio' in a window",
        "key 'background_color' in a window",
        "key 'type' in a window",
        "module 'MD11_Main' is not in the gauges folder",
        "module 'MD11_Radio' is not in the gauges folder",
        "module 'MD11_Ovhd' is not in the gauges folder",
        "module 'MD11_Sound' is not in the gauges folder",
        "module 'fs9gps' is not in the gauges folder",
        "module 'Magnetic_Compass' is not in the gauges folder"};
    // A gauge without a library is handled like an aircraft module, so it adds one expected note.
    // This keeps the total below right whichever gauges have been built.
    for (const std::string &g : not_built) parts.push_back("module '" + g + "' is not in the gauges folder");
    for (const std::string &part : parts) EXPECT_EQ(count(part), 1) << part;
    // With each part found exactly once, an equal total leaves no room for a note that nobody
    // expected.
    EXPECT_EQ(all.size(), parts.size()) << ::testing::PrintToString(all);
}

struct ClickCase {
    const char *what;
    // Empty means that the scenario says nothing about the window and the file alone decides.
    std::optional<crew::AddonWindow> override_window;
    int width, height;  // the panel's outer size on the screen
};

class AircraftPanelClicks : public testing::TestWithParam<ClickCase> {};

// The fixture aims at a fixed design point, and the window may be shown at another size, so the
// point must arrive scaled. At 800 x 360 the expected place is 46*800/703 = 52 and 159*360/250 =
// 228; at 703 x 250 it is (46,159) itself.
TEST_P(AircraftPanelClicks, IntoAnAddonWindowDefinedInTheFileLandAtThePointItsSizeGives) {
    const ClickCase &c = GetParam();
    auto options = fixtures({"fx_a"});
    options.panel_config.clear();
    options.panel_file = CREW_AIRCRAFT_PANEL;
    // Overrides are keyed by the window's title, not by its ident. The docked case gives a size of
    // 0 x 0, which must leave the size from the file in force.
    if (c.override_window) options.addon_windows["Electrical Panel"] = *c.override_window;
    crew::Sim sim(options);

    command(sim, "fx_a", kOpenWindow, 1003);
    ASSERT_TRUE(sim.window_open(1003));
    // Taken after the window is open, so that only mouse records from the command that follows are
    // counted.
    const auto mark = sim.mark();
    command(sim, "fx_a", kPost);  // design point (46,159) of the 703 x 250 panel
    const auto mouse = of_kind(sim, crew::Kind::Mouse, mark);
    ASSERT_EQ(mouse.size(), 2u);
    EXPECT_EQ(mouse[0].text, "Electrical Panel");
    // The expected value is an integer division, which cuts off the fraction; the tolerance of 1
    // allows for a host that rounds instead.
    EXPECT_NEAR(mouse[0].x, 46 * c.width / 703, 1);
    EXPECT_NEAR(mouse[0].y, 159 * c.height / 250, 1);
}

// The file's window_size on a 1600 x 1200 screen gives 1600*0.5 = 800 by 1200*0.3 = 360, the outer
// size expected in the first two cases.
INSTANTIATE_TEST_SUITE_P(
    AircraftPanel, AircraftPanelClicks,
    testing::Values(ClickCase{"at the file's half by three tenths of the screen", std::nullopt, 800, 360},
                    ClickCase{"docked, still at the file's size", crew::AddonWindow{true, 0, 0}, 800, 360},
                    ClickCase{"at the scenario's size over the file's", crew::AddonWindow{false, 703, 250}, 703, 250}),
    [](const testing::TestParamInfo<ClickCase> &param) {
        // GoogleTest accepts only letters, digits and underscores in these names, and they must
        // differ within the suite, so two descriptions may not differ in punctuation alone. The
        // cast is needed because isalnum() is undefined for negative char values.
        std::string name = param.param.what;
        for (char &ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST(AircraftPanel, AnAddonWindowOnlyTheFileDefinesOpensWithItsTitleAndSize) {
    auto options = fixtures({"fx_a"});
    options.panel_config.clear();
    options.panel_file = CREW_AIRCRAFT_PANEL;
    options.addon_windows["Hydraulic Panel"] = {true, 0, 0};  // a title the file gives is one to override
    crew::Sim sim(options);
    EXPECT_FALSE(sim.window_open(1009));
    sim.open_window(1009);
    EXPECT_TRUE(sim.window_open(1009));
    PlatWindow main = plat_find_window("FS98MAIN", nullptr);
    // Looks for the panel by title under the simulator's main window, so a window opened without
    // the title from the file is not found.
    PlatWindow panel = plat_find_window_ex(main, nullptr, nullptr, "Hydraulic Panel");
    ASSERT_NE(panel, nullptr);
    PlatRect r{};
    ASSERT_TRUE(plat_get_window_rect(panel, &r));
    // The rectangle holds edges, so the size is their difference and the check does not depend on
    // where the window stands.
    EXPECT_EQ(r.right - r.left, 600);
    EXPECT_EQ(r.bottom - r.top, 400);
}

}  // namespace
