// crewsim on the edges of its files, as a careless user and a hostile input would use it: inputs
// that are no regular file or too large are refused at once with their path and why, within a
// few tens of MB; outputs that cannot be written fail the run with exit code 2, naming the file
// and the reason, with no half file under the final name; a signal ends the run at an update
// boundary with every output finished and the trace saying so.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

std::string slurp(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

[[maybe_unused]] std::vector<std::string> names_in(const fs::path &dir) {
    std::vector<std::string> out;
    for (const auto &e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

struct Outcome {
    int exit_code = -1;    // -1: ended by a signal, or still running at the deadline
    long peak_kib = 0;     // the most memory it held (resident)
    double seconds = 0.0;  // how long it ran
    std::string out, err;
};

// How long any one run may take here; a reader that waited on a FIFO would never end.
constexpr auto kDeadline = std::chrono::seconds(120);

class CrewsimFiles : public ::testing::Test {
protected:
    void SetUp() override {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() / ("crewsim_files_" + std::to_string(::getpid()) + "_" + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path write(const std::string &name, const std::string &text) {
        const fs::path p = dir_ / name;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }

    // Runs crewsim with `args` in the test's folder, its standard output to `out` (relative to the
    // folder, or a device), and calls `meanwhile` with its process id while it runs.
    Outcome crewsim(const std::vector<std::string> &args, const std::string &out = "out.txt",
                    const std::function<void(pid_t)> &meanwhile = {}) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (::chdir(dir_.c_str()) != 0) ::_exit(97);
            const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int e = ::open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (o < 0 || e < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0) ::_exit(98);
            std::vector<char *> argv{const_cast<char *>(CREWSIM_BINARY)};
            for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(CREWSIM_BINARY, argv.data());
            ::_exit(99);
        }
        Outcome o;
        if (meanwhile) meanwhile(pid);
        int status = 0;
        rusage usage{};
        while (::wait4(pid, &status, WNOHANG, &usage) == 0) {
            if (std::chrono::steady_clock::now() - start > kDeadline) {
                ::kill(pid, SIGKILL);
                ::wait4(pid, &status, 0, &usage);
                ADD_FAILURE() << "crewsim still ran after " << kDeadline.count() << " s";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        o.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        o.peak_kib = usage.ru_maxrss;
        if (out == "out.txt") o.out = slurp(dir_ / "out.txt");
        o.err = slurp(dir_ / "err.txt");
        return o;
    }

    fs::path dir_;
};

// A few tens of MB: what the tool holds with the crew loaded (the sanitizer builds hold more).
constexpr long kPeakKib = 96 * 1024;

const char *const kSimvars = "[host]\nmodules = [\"simvars\"]\n[[step]]\ntick = 3\n";

TEST_F(CrewsimFiles, RefuseAnInputThatIsNoRegularFileOrTooLargeAtOnceWithItsPathAndWhy) {
    write("s.toml", kSimvars);
    write("aircraft/panel.cfg", "[Window00]\nident=30000\n");
    write("flight/00-set-up.toml", kSimvars);
    ASSERT_EQ(::mkfifo((dir_ / "flight/10-fly.toml").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((dir_ / "fifo.toml").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((dir_ / "fifo.cfg").c_str(), 0600), 0);
    write("big.toml", "");
    ASSERT_EQ(::truncate((dir_ / "big.toml").c_str(), 17 << 20), 0);  // sparse: no room on the disk
    write("panel_file.toml", "[host]\nmodules = [\"simvars\"]\npanel_file = \"fifo.cfg\"\n[[step]]\ntick = 1\n");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::string fifo_cfg = (dir_ / "fifo.cfg").string();
    const Case cases[] = {
        {{"run", "/dev/zero"}, "/dev/zero: is a character device, not a file"},
        {{"check", "/dev/urandom"}, "/dev/urandom: is a character device, not a file"},
        {{"run", "/dev/null"}, "/dev/null: is a character device, not a file"},
        {{"run", "fifo.toml"}, "fifo.toml: is a FIFO (a named pipe), not a file"},
        {{"check", "flight"}, "flight/10-fly.toml: is a FIFO (a named pipe), not a file"},
        {{"run", "big.toml"}, "big.toml: is 17825792 bytes, over the limit of 16 MB"},
        {{"fly", "--panel", "/dev/zero"},
         "--panel: /dev/zero: the panel configuration is a character device, not a file"},
        {{"run", "--panel", "/dev/null", "s.toml"},
         "--panel: /dev/null: the panel configuration is a character device"},
        {{"run", "--panel", "fifo.cfg", "s.toml"}, "--panel: fifo.cfg: the panel configuration is a FIFO"},
        {{"run", "--panel", "aircraft", "s.toml"},
         "--panel: aircraft: the panel configuration is a folder, not a file (the one in it is aircraft/panel.cfg)"},
        {{"run", "panel_file.toml"},
         "panel_file.toml:3: the host cannot load this panel: " + fifo_cfg + ": the panel configuration is a FIFO"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const Outcome o = crewsim(c.args);
        EXPECT_EQ(o.exit_code, 2) << o.err;
        EXPECT_THAT(o.err, HasSubstr(c.message));
        EXPECT_LT(o.peak_kib, kPeakKib);
        EXPECT_LT(o.seconds, 30.0);
        EXPECT_THAT(o.out, ::testing::Not(HasSubstr("passed")));
    }
}

// The captain's GREEN in the taxi phase: deckbar plays tx\1.wav.
const char *const kPlaysTaxiOne = R"([host]
modules = ["simvars", "deckbar"]
open = [30000]
[vars]
checklist = 6
[[step]]
tick = 5
[[step]]
click = "deckbar.GREEN"
[[step]]
tick = 40
[[step]]
expect = { sounds = ['sound\jumpseat\md11\tx\1.wav'] }
)";

void write_recording(const fs::path &file, int rate, int64_t frames) {
    fs::create_directories(file.parent_path());
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE *f = sf_open(file.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    const std::vector<float> samples(static_cast<std::size_t>(frames), 0.5f);
    sf_writef_float(f, samples.data(), frames);
    sf_close(f);
}

// A recording at a rate the resampler cannot take to the mix's 22050 Hz would mix as silence: it
// is told as broken, with why, when the audio is mixed, and is a sound like any other when not.
TEST_F(CrewsimFiles, TellARecordingTheAudioCannotResampleAsBrokenWithWhy) {
    write("s.toml", kPlaysTaxiOne);
    struct Case {
        int rate;
        bool audio;
        bool told;
    };
    const Case cases[] = {
        {1, true, true}, {80, true, true}, {1, false, false}, {100, true, false}, {8000, true, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rate << " Hz" << (c.audio ? ", mixed" : ""));
        write_recording(dir_ / "sounds/sound/jumpseat/md11/tx/1.wav", c.rate, c.rate * 2);
        std::vector<std::string> args{"run", "--sound-root", "sounds", "s.toml"};
        if (c.audio) args.insert(args.begin() + 1, {"--audio", "a.wav"});
        const Outcome o = crewsim(args);
        EXPECT_EQ(o.exit_code, 0) << o.err;
        const std::string told =
            "#   broken  'sound\\jumpseat\\md11\\tx\\1.wav', first at update 5 by deckbar: its sample rate of " +
            std::to_string(c.rate) + " Hz is too far from the mix's 22050 Hz to resample\n";
        if (c.told) {
            EXPECT_THAT(o.out, HasSubstr(told));
        } else {
            EXPECT_THAT(o.out, ::testing::Not(HasSubstr("broken")));
        }
    }
}

}  // namespace
