// The crewsim binary on small scenario files: exit codes, and what it says when a scenario fails or
// cannot be run. The scenarios load simvars alone, but for the practice check's, which loads the
// crew bar.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// The exit code starts at -1, which no process can return, so a run that did not end normally
// matches none of the codes the tests expect (0, 1 or 2).
struct Outcome {
    int exit_code = -1;
    std::string out, err;
};

// Reads the whole file unaltered, in binary. A file that cannot be opened gives an empty string,
// not an error, so a caller that needs the file to exist has to check for content, as the trace
// test does with t.jsonl.
std::string slurp(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Gives each test a folder of its own, in which it writes scenarios and from which it runs the
// binary. The usual path through a test is write() for the inputs, crewsim() for the run, then
// checks on the returned Outcome or on files the run left in the folder. The folder lives for the
// whole test, so cases in a loop share it and a later write() to the same name replaces the
// earlier file.
class CrewsimBinary : public ::testing::Test {
protected:
    void SetUp() override {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test's name keeps the tests of this fixture apart, so they can run side by side
        // without overwriting each other's s.toml or out.txt.
        dir_ = fs::temp_directory_path() / fmt_name(info->name());
        // A process number can come round again, so a folder left by a run that was killed before
        // TearDown may have this very name. Clearing it first keeps old files out of the test; if
        // there is none, remove_all does nothing.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The process number separates two copies of the test program running at once: process 4711
    // and test X give "crewsim_cli_4711_X".
    static std::string fmt_name(const std::string &test) {
        return "crewsim_cli_" + std::to_string(::getpid()) + "_" + test;
    }

    // Creates or replaces a file below the test's folder and returns its full path. The name may
    // contain folders, such as "panels/user.cfg".
    fs::path write(const std::string &name, const std::string &text) {
        fs::path p = dir_ / name;
        // An output stream does not create missing folders, so they have to exist before the file
        // is opened. For a plain name the parent is the test's folder, which is already there, and
        // the call changes nothing.
        fs::create_directories(p.parent_path());
        // The stream is a temporary, destroyed at the end of this statement. That flushes and
        // closes the file, so the binary started afterwards sees the full text.
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }

    // Runs the binary in the test's folder (so file names in messages are as given).
    Outcome crewsim(const std::string &args) {
        // The shell splits args into words, so a caller must quote for itself any argument that
        // may hold spaces, as the probe test does with its gauge folder. The cd comes first so
        // that the relative out.txt and err.txt also land in the test's folder; each call
        // overwrites those of the call before.
        const std::string cmd = "cd '" + dir_.string() + "' && '" CREWSIM_BINARY "' " + args + " >out.txt 2>err.txt";
        const int status = std::system(cmd.c_str());
        Outcome o;
        // std::system returns a wait status, not the exit code itself: with the usual encoding,
        // exit code 2 arrives as 512. WEXITSTATUS has a meaning only when WIFEXITED holds, hence
        // the -1 otherwise.
        o.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        o.out = slurp(dir_ / "out.txt");
        o.err = slurp(dir_ / "err.txt");
        return o;
    }

    fs::path dir_;
};

const char *const kSimvarsHeader = R"([host]
modules = ["simvars"]
[sim]
"TOTAL WEIGHT" = 300000.9
)";

// One scenario and what the binary must make of it: 0 for a pass, 1 for an expectation or wait
// that did not hold, 2 for a scenario that cannot be run as written.
struct ExitCase {
    const char *name;
    const char *steps;  // appended to kSimvarsHeader (which is 4 lines long)
    int exit_code;
    // Each part must occur somewhere in the error output; their order is not checked. An empty
    // list leaves only the exit code and the empty standard output to be checked.
    std::vector<const char *> err_parts;
};

// clang-format off
const ExitCase kExitCases[] = {
    {"weight truncated", "[[step]]\ntick = 1\n[[step]]\nexpect = { vars = { totalweight = 300000 } }\n", 0, {}},
    {"window flag waited for", "[[step]]\nopen = 35000\n[[step]]\nwait = { var = \"open_pas\", equals = 1, max = 3 }\n", 0, {}},
    {"failed expectation",
     "[[step]]\ntick = 1\n[[step]]\nnote = \"weights are truncated\"\nexpect = { vars = { totalweight = 300001 } }\n", 1,
     {"FAIL step 2 (s.toml:7): expect vars.totalweight", "note:     weights are truncated", "expected: 300001",
      "seen:     300000", "last trace lines"}},
    {"wait that never holds", "[[step]]\nwait = { var = \"open_pas\", equals = 1, max = 5 }\n", 1,
     {"FAIL step 1 (s.toml:5): wait: open_pas did not become 1 within 5 updates"}},
    {"wait for a sound never played", "[[step]]\nwait = { sound = 'x.wav', max = 2 }\n", 1,
     {"FAIL step 1 (s.toml:5)", "the sound did not play within 2 updates", "'x.wav'"}},
    {"long lists one item a line",
     "[[step]]\nexpect = { sounds = ['sound\\jumpseat\\md11\\tx\\v1capt.wav', 'sound\\jumpseat\\md11\\numca\\1.wav', "
     "'sound\\jumpseat\\md11\\numca\\4.wav'] }\n", 1,
     {"expected (3 items):\n", "      3  'sound\\jumpseat\\md11\\numca\\4.wav'\n  seen (0 items):\n"}},
    {"unknown key", "[[step]]\ntick = 1\nnote = \"x\"\nrepeat = 3\n", 2, {"s.toml:8: step 1: unknown key 'repeat'"}},
    {"area of a gauge without areas", "[[step]]\ntick = 1\n[[step]]\nclick = \"simvars.GREEN\"\n", 2,
     {"s.toml:7: step 2 (click simvars.GREEN): gauge 'simvars' has no mouse area 'GREEN'"}},
    {"gauge not loaded", "[[step]]\nclick = { gauge = \"deckbar\", x = 1, y = 2 }\n", 2,
     {"s.toml:5: step 1", "no gauge 'deckbar' is loaded (loaded: simvars)"}},
    {"variable nobody registered", "[[step]]\nset = { nosuchvar = 1 }\n", 2,
     {"s.toml:5: step 1", "no shared variable is named 'nosuchvar'"}},
    {"expected variable nobody registered", "[[step]]\nexpect = { vars = { nosuchvar = 1 } }\n", 2,
     {"no shared variable is named 'nosuchvar'"}},
    {"shown of a gauge not loaded", "[[step]]\nexpect = { shown = { deckbar = [] } }\n", 2, {"no gauge 'deckbar'"}},
    {"window the panel does not define", "[[step]]\nopen = 12345\n", 2, {"s.toml:5: step 1 (open 12345): the host refused it"}},
    {"[vars] name nobody registered", "[vars]\nnosuchvar = 3\n", 2, {"s.toml:6: no shared variable is named 'nosuchvar'"}},
    {"expected window the panel does not define", "[[step]]\ntick = 1\n[[step]]\nexpect = { windows = { 12345 = true } }\n", 2,
     {"s.toml:8: step 2 (expect): window 12345 is not defined by the panel configuration"}},
    {"click outside the gauge's face, inside its window", "[[step]]\nclick = { gauge = \"simvars\", x = 55, y = 10 }\n", 2,
     {"s.toml:5: step 1", "(55,10) is outside the face of 'simvars' (55 x 49)"}},
    {"click left of the gauge's face", "[[step]]\nclick = { gauge = \"simvars\", x = -1, y = 10 }\n", 2,
     {"s.toml:5: step 1", "(-1,10) is outside the face of 'simvars'"}},
};
// clang-format on

TEST_F(CrewsimBinary, ExitsZeroOneOrTwoAndSaysWhereAndWhy) {
    // The checks are EXPECTs, so one failing case does not keep the later ones from running, and
    // the trace names the case that failed.
    for (const ExitCase &c : kExitCases) {
        SCOPED_TRACE(c.name);
        write("s.toml", std::string(kSimvarsHeader) + c.steps);
        const Outcome o = crewsim("run --quiet s.toml");
        EXPECT_EQ(o.exit_code, c.exit_code) << o.err;
        for (const char *part : c.err_parts) EXPECT_THAT(o.err, HasSubstr(part));
        EXPECT_EQ(o.out, "") << "--quiet prints no transcript";
    }
}

// A setting only the host (or the file system) can judge is still a bad scenario at the line that
// wrote it, named as the scenario names it.
TEST_F(CrewsimBinary, ReportsASettingTheRunCannotUseAtItsLine) {
    struct Case {
        const char *scenario;
        const char *err_part;
    };
    // clang-format off
    const Case cases[] = {
        {"[host]\nmodules = [\"simvars\"]\nopen = [12345]\n",
         "s.toml:3: the host cannot load this panel: [host] open: window 12345 is not defined"},
        {"[host]\nrate = 18\nmodules = [\"simvars\", \"simvars\"]\n",
         "s.toml:3: the host cannot load this panel: [host] modules: 'simvars' is named twice"},
        {"\n[host]\nmodules = [\"nosuchgauge\"]\n", "s.toml:3: the host cannot load this panel: "},
        {"[host]\nmodules = [\"simvars\"]\ncrew = { nosuchname = 1 }\n",
         "s.toml:3: the host cannot load this panel: [host] crew: 'nosuchname' is not a variable"},
        {"[host]\nmodules = [\"simvars\"]\n[addon]\nwindows = { \"Nope Panel\" = {} }\n",
         "s.toml:4: the host cannot load this panel: [addon] windows: \"Nope Panel\" is not a window"},
        {"[host]\nmodules = [\"simvars\"]\npanel = \"garbage\"\n",
         "s.toml:3: the host cannot load this panel: [host] panel, its line 1: "},
        {"[host]\nmodules = [\"simvars\"]\nsound_root = \"nosuchfolder\"\n", "s.toml:3: [host] sound_root: no folder "},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scenario);
        write("s.toml", c.scenario);
        const Outcome o = crewsim("run --quiet s.toml");
        EXPECT_EQ(o.exit_code, 2);
        EXPECT_THAT(o.err, HasSubstr(c.err_part));
    }
}

// A user's own panel.cfg, from the scenario (relative to its folder) or from the command line, which
// wins over the scenario's panel. Here only the user's file opens the bar's window at start.
TEST_F(CrewsimBinary, ReadsAUsersPanelFileFromTheScenarioOrTheCommandLine) {
    // Window 30000 is marked visible=1 here, and the steps below expect it to be open. That makes
    // the outcome show whether this file was really read.
    write("panels/user.cfg",
          "[Window Titles]\nWindow00=Main\n\n[Window00]\nident=MAIN_PANEL\ngauge00=Aircraft!PFD, 0, 0\n\n"
          "[Window01]\nident=30000\nvisible=1\ngauge00=simvars!simvars, 0, 0\n");
    write("panels/broken.cfg", "[Window00]\nident=30000\nposition=12\n");
    const std::string steps = "[[step]]\nexpect = { windows = { \"30000\" = true } }\n";
    write("from-file.toml", "[host]\nmodules = [\"simvars\"]\npanel_file = \"panels/user.cfg\"\n" + steps);
    // Names no panel, so it is the control: alone it must fail its window expectation with exit
    // code 1, and with --panel panels/user.cfg the same file must pass.
    write("plain.toml", "[host]\nmodules = [\"simvars\"]\n" + steps);
    write("broken.toml", "[host]\nmodules = [\"simvars\"]\npanel_file = \"panels/broken.cfg\"\n" + steps);
    write("both.toml", "[host]\npanel = \"\"\"\n[Window00]\nident=30000\n\"\"\"\npanel_file = \"panels/user.cfg\"\n");

    struct Case {
        const char *args;
        int exit_code;
        // A std::string rather than a char pointer, because one expected message contains the path
        // of the test's folder, known only at run time.
        std::string err_part;
    };
    // A panel file named by a scenario is reported with its full path, resolved against the
    // scenario's folder, while one named by --panel is reported as it was typed. The two broken
    // cases expect these two forms.
    const std::string broken = (dir_ / "panels" / "broken.cfg").string();
    const Case cases[] = {
        {"run --quiet from-file.toml", 0, ""},
        {"run --quiet plain.toml", 1, "expect windows"},
        {"run --quiet --panel panels/user.cfg plain.toml", 0, ""},
        {"run --quiet broken.toml", 2,
         "broken.toml:3: the host cannot load this panel: " + broken + ":3: position 12 is out of range (0 to 8)"},
        {"run --quiet --panel panels/broken.cfg plain.toml", 2,
         "--panel: panels/broken.cfg:3: position 12 is out of range (0 to 8)"},
        {"run --quiet both.toml", 2, "both.toml:6: give the panel as text (panel) or as a file (panel_file), not both"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome o = crewsim(c.args);
        EXPECT_EQ(o.exit_code, c.exit_code) << o.err;
        // An empty part is found in any text, so for the cases that pass only the exit code
        // counts.
        EXPECT_THAT(o.err, HasSubstr(c.err_part));
    }
}

// Two checklist items pressed an update apart: the second starts over the first, and too soon.
constexpr const char *kHurriedChecklist = R"([host]
modules = ["simvars", "deckbar"]
open = [30000]
[[step]]
tick = 2
[[step]]
click = "deckbar.GREEN"
[[step]]
tick = 1
[[step]]
click = "deckbar.GREEN"
[[step]]
tick = 40
)";

// The second click comes after three updates in all and one update after the first. The expected
// times fit 18 updates a second: 3/18 is 0.17 s and 1/18 is 0.06 s. That one moment breaks two
// rules, so the exception files can allow both, one, or more than happened.
TEST_F(CrewsimBinary, ChecksARunOrItsTraceAgainstAirlinePracticeAllowingTheListedExceptions) {
    write("s.toml", kHurriedChecklist);
    const std::string over = "0:00.17  one-voice-at-a-time        'fcp\\2.wav' (deckbar) starts while 'fcp\\1.wav'";
    const std::string soon = "0:00.17  checklist-pace             'fcp\\2.wav' 0.06 s after the item before it started";
    const std::string table = "## Exceptions to airline practice\n\n| rule | time | why |\n|---|---|---|\n";
    write("both.md", table + "| one-voice-at-a-time | 0:00.17 | a test |\n| checklist-pace | 0:00.17 | a test |\n");
    // Leaves the overlapping voices unlisted, so exactly one breach must remain and the run must
    // still exit with 1.
    write("one.md", table + "| checklist-pace | 0:00.17 | a test |\n");
    // Lists both breaches and a third that never occurs. An exception that did not happen fails
    // the check too, so a stale entry in such a table is noticed.
    write("more.md", table +
                         "| checklist-pace | 0:00.17 | a test |\n| one-voice-at-a-time | 0:00.17 | a test |\n"
                         "| crew-silence | 1:00.00 | not in this flight |\n");
    write("bad.jsonl", "{\"kind\": \"sound.play\", \"time\": 1}\nnot json\n");
    // Has to come before the cases, which read the t.jsonl it writes; as an ASSERT it stops the
    // test if there is no such trace to check. The same scenario without --practice must exit with
    // 0.
    ASSERT_EQ(crewsim("run --quiet --trace t.jsonl s.toml").exit_code, 0) << "practice alone fails no run";

    struct Case {
        const char *args;
        int exit_code;
        std::vector<std::string> out_parts, err_parts;
    };
    // The check during a run marks its summary with "# " like other transcript remarks, while the
    // practice command prints it bare. Exit code 1 stands for breaches or unused exceptions, and 2
    // for input or options that cannot be used.
    const Case cases[] = {
        {"run --quiet --practice s.toml", 1, {"# practice: 2 breaches of airline practice\n", over, soon}, {}},
        {"practice t.jsonl", 1, {"practice: 2 breaches of airline practice\n", over, soon}, {}},
        {"practice t.jsonl --allow both.md",
         0,
         {"practice: 0 breaches of airline practice (2 more allowed by both.md)"},
         {}},
        {"run --quiet --practice --allow one.md s.toml", 1, {"# practice: 1 breach of", over}, {}},
        {"practice t.jsonl --allow more.md", 1, {"more.md:7: the exception 1:00.00 crew-silence did not happen"}, {}},
        {"practice bad.jsonl", 2, {}, {"bad.jsonl:2: not a JSON record"}},
        {"practice nope.jsonl", 2, {}, {"the trace nope.jsonl does not exist"}},
        {"practice", 2, {}, {"give the trace to check"}},
        {"practice t.jsonl --allow s.toml",
         2,
         {},
         {"--allow: s.toml: no heading \"## Exceptions to airline practice\""}},
        {"run --quiet --allow both.md s.toml", 2, {}, {"--allow goes with --practice"}},
        {"practice --rules", 0, {"250-below-10000 ", "one-voice-at-a-time ", "(reads var checklist)"}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome o = crewsim(c.args);
        EXPECT_EQ(o.exit_code, c.exit_code) << o.err;
        for (const std::string &part : c.out_parts) EXPECT_THAT(o.out, HasSubstr(part));
        for (const std::string &part : c.err_parts) EXPECT_THAT(o.err, HasSubstr(part));
    }
}

// No scenario is written here: each command line has to be settled by its arguments alone, or by
// finding that missing.toml does not exist.
TEST_F(CrewsimBinary, ExitsTwoForBadUsageAndZeroForHelp) {
    struct Case {
        const char *args;
        int exit_code;
        const char *output_part;
    };
    // clang-format off
    const Case cases[] = {
        {"",                          2, "crewsim run FILE.toml|FOLDER [--quiet]"},
        {"run",                       2, "FILE"},
        {"flyy",                      2, "unknown command 'flyy' (commands: run, fly, serve, check, practice)"},
        {"--version",                 2, "unknown option '--version'"},
        {"run --loud s.toml",         2, "--loud"},
        {"run missing.toml",          2, "missing.toml: does not exist"},
        {"--help",                    0, "fly"},
        {"--help",                    0, "crewsim run FILE.toml|FOLDER [--quiet] [--trace FILE.jsonl]"},
        {"run --help",                0, "--trace"},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome o = crewsim(c.args);
        EXPECT_EQ(o.exit_code, c.exit_code);
        // The two outputs are joined because this test does not fix which stream carries usage,
        // errors or help.
        EXPECT_THAT(o.out + o.err, HasSubstr(c.output_part));
    }
}

TEST_F(CrewsimBinary, StreamsTheTranscriptWithStepNotesAndWritesEveryRecordAsJsonLines) {
    // Opening the window takes no update of its own, so the closing line must count 2 steps but
    // only the 2 updates of the tick.
    write("s.toml", std::string(kSimvarsHeader) +
                        "[[step]]\nnote = \"the user opens the PA window\"\nopen = 35000\n[[step]]\ntick = 2\n");
    const Outcome o = crewsim("run --trace t.jsonl s.toml");
    ASSERT_EQ(o.exit_code, 0) << o.err;
    EXPECT_THAT(o.out, HasSubstr("# step 1: the user opens the PA window"));
    EXPECT_THAT(o.out, HasSubstr("passed: 2 steps, 2 updates"));
    const std::string jsonl = slurp(dir_ / "t.jsonl");
    // slurp returns an empty string for a missing file too, so this also catches a trace that was
    // never written, before the loop below finds nothing to check.
    ASSERT_FALSE(jsonl.empty());
    std::istringstream lines(jsonl);
    std::string line;
    int records = 0;
    bool saw_window_open = false;
    // Keeps the record of the latest pass, so after the loop it is the final line of the file.
    nlohmann::json last;
    while (std::getline(lines, line)) {
        last = nlohmann::json::parse(line);  // throws on a line that is not JSON
        EXPECT_TRUE(last.contains("kind"));
        saw_window_open = saw_window_open || last["kind"] == "window.open";
        ++records;
    }
    EXPECT_GT(records, 0);
    EXPECT_TRUE(saw_window_open);
    // The file ends with how the run ended, which the transcript's closing line says.
    EXPECT_EQ(last["kind"], "run.end");
    EXPECT_EQ(last["result"], "passed");
    // Takes the run.end record out of the count, because its counterpart in the transcript is the
    // "passed:" line, which the loop below skips.
    --records;
    // Every record the transcript shows is in the file, one line each.
    std::istringstream out(o.out);
    int transcript_records = 0;
    while (std::getline(out, line)) {
        // Searching backwards from position 0 can match only at the start of the line, which makes
        // rfind a prefix test. Step notes and the closing line are not records; all other lines
        // count as one record each.
        if (line.rfind("# ", 0) != 0 && line.rfind("passed:", 0) != 0) ++transcript_records;
    }
    EXPECT_EQ(transcript_records, records);
}

// The segments form one continuous run: 10-next.toml has no tick of its own and expects the weight
// that the tick in 00-setup.toml published. Step numbers run on across files as well, so the only
// step of 20-last.toml is step 3, while the line number is that of its own file.
TEST_F(CrewsimBinary, RunsAFolderAsAFlightAndNamesTheSegmentOfAnError) {
    write("fly/00-setup.toml", std::string(kSimvarsHeader) + "[[step]]\ntick = 1\n");
    write("fly/10-next.toml", "[[step]]\nexpect = { vars = { totalweight = 300000 } }\n");
    const Outcome passed = crewsim("run fly");
    EXPECT_EQ(passed.exit_code, 0) << passed.err;
    EXPECT_THAT(passed.out, HasSubstr("# ==> fly/10-next.toml <=="));

    write("fly/20-last.toml", "\n[[step]]\nexpect = { vars = { totalweight = 1 } }\n");
    const Outcome failed = crewsim("run --quiet fly");
    EXPECT_EQ(failed.exit_code, 1);
    EXPECT_THAT(failed.err, HasSubstr("FAIL step 3 (fly/20-last.toml:2)"));

    // Replaces the failing segment by one that is wrong in form. Here check is used instead of
    // run, and it has to report the [host] table with exit code 2.
    write("fly/20-last.toml", "[host]\nrate = 20\n");
    const Outcome bad = crewsim("check fly");
    EXPECT_EQ(bad.exit_code, 2);
    EXPECT_THAT(bad.err, HasSubstr("fly/20-last.toml:1: a flight segment holds only [[step]] entries"));
}

TEST_F(CrewsimBinary, ListsTheBuiltInFlightFromAnyDirectory) {
    const Outcome o = crewsim("fly --list");
    ASSERT_EQ(o.exit_code, 0) << o.err;
    // Only the first line is compared, so flights can gain segments without changing this test.
    // Were there no newline, find would give npos and substr the whole output.
    EXPECT_EQ(o.out.substr(0, o.out.find('\n')), "scenarios/fly/00-setup.toml");
    // The binary runs in the test's folder, so that folder's path in the output would mean the
    // names were resolved against the current directory.
    EXPECT_THAT(o.out, Not(HasSubstr(dir_.string())));
}

// The frame's probe gauge has a mouse area for each kind of effect, so one scenario can drive every
// action and expectation kind through the real host.
const char *const kProbeScenario = R"([host]
modules = ["probe"]
open = [30000]
panel = """
[Window00]
// the probe's window
ident=30000
size_mm=944,56
gauge00=probe!probe, 0,0
"""
[tokens]
"60" = 1.0
[addon]
windows = { "Electrical Panel" = { docked = true } }

[[step]]
tick = 1
[[step]]
click = "probe.START"
[[step]]
wait = { sound = 'sound\jumpseat\md11\probe\c.wav', max = 10 }
[[step]]
[step.expect]
sounds = ['sound\jumpseat\md11\misc\click.wav', 'sound\jumpseat\md11\probe\a.wav',
          'sound\jumpseat\md11\probe\b.wav', 'sound\jumpseat\md11\probe\c.wav']
problems = ['probe_private']
windows = { "30000" = true }

[[step]]
click = "probe.OPEN_ELECTRICAL"
[[step]]
click = { gauge = "probe", x = 35, y = 5 }
[[step]]
click = "probe.KEYS"
[[step]]
click = "probe.GROUP"
[[step]]
click = { area = "probe.CLOSE", button = "right" }
[[step]]
[step.expect]
events = [[66507, 1003], [66508, 32000]]
clicks = [{ window = "Electrical Panel", message = 0x201 }, { window = "Electrical Panel", message = 0x202 }]
keys = ["Shift+Ctrl+8", "Shift+0"]
added = { probe = ['sound\jumpseat\md11\numca\1.wav', 'sound\jumpseat\md11\numfo\2.wav'] }
groups = [{ group = "probe", files = ['sound\jumpseat\md11\numca\1.wav', 'sound\jumpseat\md11\numfo\2.wav'] }]
sounds = []
problems = []
)";

// The second expect step demands no sounds and no problems although the first one listed some, so
// each expect covers what happened since the one before. Its events, clicks, keys and groups come
// from the five clicks between the two.
TEST_F(CrewsimBinary, DrivesEveryActionAndExpectationKindThroughTheHost) {
    write("probe.toml", kProbeScenario);
    const Outcome o = crewsim("run --quiet --gauges '" CREWSIM_PROBE_DIR "' probe.toml");
    EXPECT_EQ(o.exit_code, 0) << o.err;

    // The same run with one event wrong fails at that step, listing what the gauge sent.
    std::string wrong = kProbeScenario;
    wrong.replace(wrong.find("[66508, 32000]"), 14, "[66508, 30000]");
    write("probe.toml", wrong);
    const Outcome failed = crewsim("run --quiet --gauges '" CREWSIM_PROBE_DIR "' probe.toml");
    EXPECT_EQ(failed.exit_code, 1);
    // The line reported is that of the step's [[step]] heading, not of the events line inside it.
    EXPECT_THAT(failed.err, HasSubstr("FAIL step 10 (probe.toml:39): expect events"));
    EXPECT_THAT(failed.err, HasSubstr("seen:     [[66507, 1003], [66508, 32000]]"));
    EXPECT_THAT(failed.err, HasSubstr("key event 66508 = 32000"));  // the context lines
}

}  // namespace
