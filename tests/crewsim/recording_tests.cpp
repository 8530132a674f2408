// A session written down by the recorder replays as itself: run through `crewsim run`'s runner it
// passes and gives the very same trace, and an expectation edited to something else fails at its
// step. The session here is driven through the runner's live hook, as `crewsim serve` drives it,
// after set-up steps that wait on the crew.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "recording.hpp"
#include "runner.hpp"

namespace {

namespace fs = std::filesystem;
using namespace crew::scenario;
using ::testing::HasSubstr;
using ::testing::Not;

// Reads in binary, so the strings compared are the files' bytes with no line-end conversion. A
// file that cannot be opened yields an empty string, not an error.
std::string slurp(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The double-quoted `wait` here comes back single-quoted in the recording, which the first test
// checks: the recorder writes the steps out anew and does not copy this text.
constexpr const char *kSetup = R"(
[host]
modules = ["simvars", "deckbar", "arrbrief"]
open = [30000]

[vars]
toflap = 15

[tokens]
"60" = 1.0

[[step]]
tick = 2
[[step]]
click = "deckbar.GREEN"
[[step]]
wait = "answer"
within = 5
[[step]]
pause = 0.5
[[step]]
until = { vars = { green = 1 }, quiet = true }
)";

class Recorded : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side apart. Tests within one process
        // share the name, so the folder is emptied before use as well as after.
        dir_ = fs::temp_directory_path() / ("crew_recording_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs the set-up (its steps first), then the session, and returns the recording. A sound
    // folder given is the command line's, and `folder` where the recording is to be written.
    std::string session(const fs::path &sound_root = {}, const fs::path &folder = {}) {
        // The same sources go to the parser and to the recorder, so the recording begins from the
        // set-up that was really run.
        const std::vector<Source> sources{{"setup.toml", kSetup, dir_}};
        const Scenario sc = parse(sources);
        RunSettings settings;
        settings.quiet = true;
        settings.trace = dir_ / "session.jsonl";
        settings.sound_root = sound_root;
        // Filled by the hook through its reference capture. If the hook does not get to its end,
        // the session returns an empty text.
        std::string text;
        settings.live = [&](crew::Sim &sim, const std::function<void()> &pump, std::size_t mark) {
            Recording rec(RecordingStart{sources, true, mark, sound_root, {}, folder});
            // Each helper keeps one order: tell the recorder, act on the host, then pump. The
            // recorder is handed `sim` for clicks, windows, variables and tokens, and so meets the
            // host as it stood before the command.
            auto ticks = [&](int n) {
                rec.ticks(n);
                sim.tick(n);
                pump();
            };
            auto click = [&](const char *gauge, const char *area, uint32_t flags) {
                rec.click_area(sim, gauge, area, flags);
                sim.click(gauge, area, flags);
                pump();
            };
            ticks(3);
            for (int i = 0; i < 3; ++i) {  // GREEN, pressed and let go, an update apart
                click("deckbar", "GREEN", crew::Sim::kLeft);
                click("deckbar", "GREEN", crew::Sim::kRelease);
                ticks(1);
            }
            click("deckbar", "RED", crew::Sim::kLeft);
            ticks(5);
            // The set-up opens 30000 alone, so this window is opened by the session itself. An
            // update passes before the click on `arrbrief`.
            rec.window(sim, 32000, true);
            sim.open_window(32000);
            pump();
            ticks(1);
            click("arrbrief", "STAR", crew::Sim::kRight);
            rec.set_var(sim, "landingflap", 1);
            sim.set_var("landingflap", 1);
            rec.set_token(sim, 74, 1234.5);
            sim.set_token(74, 1234.5);
            ticks(40);
            // Taken inside the hook, while both the recorder and the host it needs exist.
            text = rec.text(sim);
        };
        std::ostringstream out, err;
        // EXPECT and not ASSERT, since a gtest ASSERT cannot return from a function that gives
        // back a string.
        EXPECT_EQ(run(sc, settings, out, err), kPassed) << err.str();
        return text;
    }

    // With no `file_in` the text is written to recorded.toml and replayed from there. With one,
    // that file is replayed as it lies on disk and `text` is ignored.
    int replay(const std::string &text, std::string &err_text, const fs::path &file_in = {}) {
        const fs::path file = file_in.empty() ? dir_ / "recorded.toml" : file_in;
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before read_sources opens it.
        if (file_in.empty()) std::ofstream(file, std::ios::binary) << text;
        const Scenario sc = parse(read_sources(file));
        RunSettings settings;
        settings.quiet = true;
        settings.trace = dir_ / "replay.jsonl";
        std::ostringstream out, err;
        const int rc = run(sc, settings, out, err);
        err_text = err.str();
        return rc;
    }

    fs::path dir_;
};

TEST_F(Recorded, ReplaysWithTheSessionsOwnTrace) {
    const std::string text = session();
    EXPECT_THAT(text, HasSubstr("click = { area = 'deckbar.RED', button = \"left\" }"));
    EXPECT_THAT(text, HasSubstr("open = 32000"));
    EXPECT_THAT(text, HasSubstr("set = { 'landingflap' = 1 }"));
    EXPECT_THAT(text, HasSubstr("token = { \"74\" = 1234.5 }"));
    EXPECT_THAT(text, HasSubstr("wait = 'answer'\nwithin = 5")) << "the set-up's own steps, waits and all";
    std::string err;
    // A failed replay stops the test here and prints the recording, as comparing the traces would
    // then say little.
    ASSERT_EQ(replay(text, err), kPassed) << err << text;
    EXPECT_EQ(slurp(dir_ / "replay.jsonl"), slurp(dir_ / "session.jsonl"));
}

TEST_F(Recorded, ReplaysFromAnotherFolderWithItsSoundFolderBesideIt) {
    const fs::path made = dir_ / "made", moved = dir_ / "elsewhere";
    fs::create_directories(made / "voices/sound/jumpseat/md11");
    const std::string text = session(made / "voices", made);
    // The recording's folder is `made`, so the sound folder inside it is written relative to that:
    // made/voices becomes 'voices'.
    EXPECT_THAT(text, HasSubstr("sound_root = 'voices'"));
    EXPECT_THAT(text, Not(HasSubstr(made.string())));
    std::ofstream(made / "session.toml", std::ios::binary) << text;
    // Moves recording and voices together. The old path is gone afterwards, so a recording that
    // still named it could not find its sounds.
    fs::rename(made, moved);
    std::string err;
    ASSERT_EQ(replay(text, err, moved / "session.toml"), kPassed) << err << text;
    // Both traces lie in dir_, outside the renamed folder, so the move does not touch them.
    EXPECT_EQ(slurp(dir_ / "replay.jsonl"), slurp(dir_ / "session.jsonl"));

    // No sound folder, the default, names none.
    EXPECT_THAT(session(), Not(HasSubstr("sound_root")));
}

TEST_F(Recorded, FailsAtTheStepWhoseExpectedSoundIsEdited) {
    std::string text = session();
    // The doubled backslashes are C++ escapes; the recording holds single ones. Only the first
    // place where this sound is named gets changed, from 2.wav to 9.wav.
    const std::string heard = "sound\\jumpseat\\md11\\fcp\\2.wav";
    const auto at = text.find(heard);
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, heard.size(), "sound\\jumpseat\\md11\\fcp\\9.wav");
    std::string err;
    EXPECT_EQ(replay(text, err), kFailed);
    EXPECT_THAT(err, HasSubstr("expect sounds"));
    EXPECT_THAT(err, HasSubstr("fcp\\9.wav"));
    // The message must name the replayed file, here replay's default name, followed by a colon.
    EXPECT_THAT(err, HasSubstr("recorded.toml:"));
}

}  // namespace
