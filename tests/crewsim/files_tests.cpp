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

#include "crew/files.hpp"
#include "test_files.hpp"
#include "voices.hpp"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

struct Outcome {
    int exit_code = -1;    // -1: ended by a signal, or still running at the deadline
    long peak_kib = 0;     // the most memory it held (resident)
    double seconds = 0.0;  // how long it ran
    std::string out, err;
};

// The standard output as a pipe whose reader has gone.
constexpr const char *kClosedPipe = "(closed pipe)";

// How long any one run may take here; a reader that waited on a FIFO would never end.
constexpr auto kDeadline = std::chrono::seconds(120);

class CrewsimFiles : public ::testing::Test {
protected:
    void SetUp() override {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() / ("crewsim_files_" + std::to_string(::getpid()) + "_" + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
#if defined(__SANITIZE_ADDRESS__)
        // AddressSanitizer keeps freed blocks in a quarantine of 256 MB before reusing them, which
        // a long run fills however little it holds; capped for the tool's runs here, the peak
        // still shows what the tool itself holds.
        static const bool capped = [] {
            const char *given = std::getenv("ASAN_OPTIONS");
            const std::string opts = (given && *given ? std::string(given) + ":" : "") + "quarantine_size_mb=8";
            return ::setenv("ASAN_OPTIONS", opts.c_str(), 1) == 0;
        }();
        ASSERT_TRUE(capped);
#endif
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
            int o = -1;
            if (out == kClosedPipe) {
                int ends[2];
                if (::pipe(ends) != 0) ::_exit(96);
                ::close(ends[0]);  // nobody reads
                o = ends[1];
            } else {
                o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            }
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
        if (out == "out.txt") o.out = crew_test::file_text(dir_ / "out.txt");
        o.err = crew_test::file_text(dir_ / "err.txt");
        return o;
    }

    fs::path dir_;
};

// A few tens of MB: what the tool holds with the crew loaded. The sanitizer build's shadow memory
// adds about 80 MB to every run.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kPeakKib = 176 * 1024;
#else
constexpr long kPeakKib = 96 * 1024;
#endif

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
    write("big.cfg", "");
    ASSERT_EQ(::truncate((dir_ / "big.cfg").c_str(), 5 << 20), 0);
    // A flight of files each within the limit, but not together.
    for (const char *name : {"long/00-a.toml", "long/10-b.toml", "long/20-c.toml"})
        write(name, std::string(kSimvars) + "# " + std::string(600 << 10, 'x') + "\n");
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
        {{"run", "big.toml"}, "big.toml: is 17825792 bytes, over the limit of 1 MB"},
        {{"check", "long"},
         "long: the flight's files up to 10-b.toml hold 1228900 bytes, over the limit of 1 MB for a flight"},
        {{"run", "--panel", "big.cfg", "s.toml"},
         "--panel: big.cfg: the panel configuration is 5242880 bytes, over the limit of 4 MB"},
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

// A NUL or another control byte in what a message quotes is written out, and the message goes on
// after it.
TEST_F(CrewsimFiles, QuoteWhatTheFilesHoldWithTheirControlBytesWrittenOut) {
    write("s.toml", kSimvars);
    write("area.toml", "[host]\nmodules = [\"simvars\"]\n[[step]]\nclick = \"simvars.GR\\u0000EEN\"\n");
    write("tab.toml", "[host]\nmodules = [\"simvars\"]\n[[step]]\nset = { \"a\\tb\" = 1 }\n");
    static constexpr char kIdent[] =
        "[Window00]\nident=30\0\x1b"
        "00\n";
    write("ident.cfg", std::string(kIdent, sizeof kIdent - 1));
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"run", "area.toml"},
         "area.toml:3: step 1 (click simvars.GR\\0EEN): gauge 'simvars' has no mouse area "
         "'GR\\0EEN' (areas: none)\n"},
        {{"run", "tab.toml"}, "tab.toml:3: step 1 (set a\\tb=1): no shared variable is named 'a\\tb'\n"},
        {{"run", "--panel", "ident.cfg", "s.toml"}, "--panel: ident.cfg:2: ident '30\\0\\x1B00' is not a number\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const Outcome o = crewsim(c.args);
        EXPECT_EQ(o.exit_code, 2);
        EXPECT_THAT(o.err, HasSubstr(c.message));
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

// The trace file's records, each line parsed.
std::vector<nlohmann::json> records_of(const fs::path &trace) {
    std::vector<nlohmann::json> out;
    std::istringstream lines(crew_test::file_text(trace));
    for (std::string line; std::getline(lines, line);) out.push_back(nlohmann::json::parse(line));
    return out;
}

int64_t frames_of(const fs::path &wav, int &format) {
    SF_INFO info{};
    SNDFILE *f = sf_open(wav.c_str(), SFM_READ, &info);
    if (!f) return -1;
    sf_close(f);
    format = info.format & SF_FORMAT_TYPEMASK;
    return info.frames;
}

TEST_F(CrewsimFiles, FailARunWhoseOutputCannotBeWrittenNamingTheFileAndWhyAndLeaveNoHalfFile) {
    write("s.toml", kPlaysTaxiOne);
    fs::create_directories(dir_ / "out");
    struct Case {
        std::vector<std::string> args;
        std::string out;  // the standard output
        std::string message;
    };
    // clang-format off
    const Case cases[] = {
        {{"fly", "--quiet", "--trace", "/dev/full"},                    "out.txt",
         "error: cannot write the trace file /dev/full: No space left on device"},
        {{"run", "--quiet", "--played", "/dev/full", "s.toml"},         "out.txt",
         "error: cannot write the played list /dev/full: No space left on device"},
        {{"run", "--quiet", "--timeline", "/dev/full", "s.toml"},       "out.txt",
         "error: cannot write the timeline /dev/full: No space left on device"},
        {{"run", "--quiet", "--audio", "/dev/full", "s.toml"},          "out.txt",
         "error: cannot write the audio file /dev/full: "},
        {{"run", "s.toml"},                                             "/dev/full",
         "error: cannot write the transcript to the standard output: No space left on device"},
        {{"run", "--quiet", "--played", "out", "s.toml"},               "out.txt",
         "error: cannot write the played list out: it is a folder"},
        {{"run", "--quiet", "--trace", "out/none/t.jsonl", "s.toml"},   "out.txt",
         "error: cannot write the trace file out/none/t.jsonl: the folder out/none does not exist"},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const Outcome o = crewsim(c.args, c.out);
        EXPECT_EQ(o.exit_code, 2) << o.err;
        EXPECT_THAT(o.err, HasSubstr(c.message));
        EXPECT_TRUE(fs::is_empty(dir_ / "out")) << "nothing left in the folder written to";
    }
    // The trace of a run whose played list failed says so, though every expectation held.
    const Outcome played = crewsim({"run", "--quiet", "--trace", "t.jsonl", "--played", "/dev/full", "s.toml"});
    EXPECT_EQ(played.exit_code, 2);
    EXPECT_EQ(records_of(dir_ / "t.jsonl").back()["result"], "output failed");
    EXPECT_EQ(records_of(dir_ / "t.jsonl").back()["exit_code"], 2);
    // Fly with the transcript to a full disk, or to a reader that has gone: the run ends at the first
    // update it cannot print, the trace finished and saying so.
    for (const char *out : {"/dev/full", kClosedPipe}) {
        SCOPED_TRACE(out);
        const Outcome o = crewsim({"fly", "--trace", "out/t.jsonl"}, out);
        EXPECT_EQ(o.exit_code, 2);
        EXPECT_THAT(o.err, HasSubstr("error: cannot write the transcript to the standard output: "));
        const auto records = records_of(dir_ / "out/t.jsonl");
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records.back()["result"], "output failed");
        EXPECT_EQ(records.back()["exit_code"], 2);
        EXPECT_LT(records.back()["update"], 10) << "ended at once, not after the whole flight";
        fs::remove(dir_ / "out/t.jsonl");
        EXPECT_TRUE(fs::is_empty(dir_ / "out")) << "no temporary file left behind";
    }
}

// Whether this machine lets a test mount a small file system of its own: as root, or in a user
// namespace of its own where those are allowed.
bool can_mount_a_small_file_system(const fs::path &dir, std::string &why) {
    const fs::path probe = dir / "probe";
    fs::create_directories(probe);
    const std::string cmd = "unshare -rm sh -c 'mount -t tmpfs -o size=64k crew-probe \"" + probe.string() + "\"' >\"" +
                            (dir / "probe.txt").string() + "\" 2>&1";
    const int status = std::system(cmd.c_str());
    why = crew_test::file_text(dir / "probe.txt");
    fs::remove_all(probe);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A disk that fills during the run: each output that does not fit fails the run with exit code 2
// and leaves what was under its name before, not the part that fitted.
TEST_F(CrewsimFiles, OnAFullDiskKeepWhatWasThereBeforeInsteadOfHalfTheNewFile) {
    std::string why;
    if (!can_mount_a_small_file_system(dir_, why))
        GTEST_SKIP() << "this machine lets no test mount a small file system (no root, no user namespaces): " << why;
    write("long.toml", std::string(kPlaysTaxiOne) + "[[step]]\ntick = 2000\n");
    // In the test's own mount namespace: a 1 MB file system holding the last run's files; the
    // run's outputs go there, then what is left there is listed outside it.
    const std::string script =
        "mount -t tmpfs -o size=1m crew-full disk && echo 'the last run' > disk/t.jsonl && "
        "echo 'the last run' > disk/a.wav && "
        "'" CREWSIM_BINARY
        "' fly --quiet --trace disk/t.jsonl >out.txt 2>err-trace.txt; echo \\$? >rc-trace.txt; "
        "'" CREWSIM_BINARY
        "' run --quiet --audio disk/a.wav --played disk/p.txt long.toml >out.txt 2>err-audio.txt; "
        "echo \\$? >rc-audio.txt; ls -A disk >listing.txt; cat disk/t.jsonl >t-after.txt; cat disk/a.wav >a-after.txt; "
        "wc -c <disk/p.txt >p-size.txt";
    fs::create_directories(dir_ / "disk");
    const std::string cmd = "cd \"" + dir_.string() + "\" && unshare -rm sh -c \"" + script + "\"";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << crew_test::file_text(dir_ / "err-trace.txt");
    EXPECT_EQ(crew_test::file_text(dir_ / "rc-trace.txt"), "2\n");
    EXPECT_THAT(crew_test::file_text(dir_ / "err-trace.txt"),
                HasSubstr("error: cannot write the trace file disk/t.jsonl: No space left on device"));
    EXPECT_EQ(crew_test::file_text(dir_ / "rc-audio.txt"), "2\n");
    EXPECT_THAT(crew_test::file_text(dir_ / "err-audio.txt"),
                HasSubstr("error: cannot write the audio file disk/a.wav: "));
    EXPECT_EQ(crew_test::file_text(dir_ / "t-after.txt"), "the last run\n");
    EXPECT_EQ(crew_test::file_text(dir_ / "a-after.txt"), "the last run\n");
    EXPECT_EQ(crew_test::file_text(dir_ / "listing.txt"), "a.wav\np.txt\nt.jsonl\n") << "no temporary file left behind";
    EXPECT_NE(crew_test::file_text(dir_ / "p-size.txt"), "0\n") << "the played list fitted and is there whole";
}

// A long run ended by a signal: it stops at the next update boundary, finishes every output, and
// its trace ends by saying so; the audio's header holds as many samples as the run made.
TEST_F(CrewsimFiles, EndARunAtTheNextUpdateWhenASignalComesWithEveryOutputFinished) {
    write("long.toml", std::string(kPlaysTaxiOne) + "[[step]]\nnote = \"a long wait\"\ntick = 9000000\n");
    struct Case {
        int signal;
        const char *name;
    };
    for (const Case &c : {Case{SIGINT, "SIGINT"}, Case{SIGTERM, "SIGTERM"}}) {
        SCOPED_TRACE(c.name);
        // Sent once the run is under way: its transcript shows the long wait.
        auto send_mid_run = [&](pid_t pid) {
            for (int i = 0; i < 6000 && crew_test::file_text(dir_ / "out.txt").find("a long wait") == std::string::npos;
                 ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ::kill(pid, c.signal);
        };
        const Outcome o = crewsim(
            {"run", "--trace", "t.jsonl", "--audio", "a.wav", "--played", "p.txt", "--timeline", "t.svg", "long.toml"},
            "out.txt", send_mid_run);
        EXPECT_EQ(o.exit_code, 128 + c.signal) << o.err;
        const auto records = records_of(dir_ / "t.jsonl");
        ASSERT_FALSE(records.empty());
        const nlohmann::json &end = records.back();
        EXPECT_EQ(end["kind"], "run.end");
        EXPECT_EQ(end["result"], "interrupted");
        EXPECT_EQ(end["signal"], c.name);
        EXPECT_EQ(end["exit_code"], 128 + c.signal);
        const int64_t updates = end["update"];
        EXPECT_GT(updates, 45);
        EXPECT_LT(updates, 9000045);
        EXPECT_THAT(o.err,
                    HasSubstr(std::string("interrupted by ") + c.name + " at update " + std::to_string(updates)));
        // The gauges were killed and unloaded before the end: their last sounds are in the trace.
        EXPECT_EQ(records[records.size() - 2]["kind"], "sound.terminate");
        int format = 0;
        EXPECT_EQ(frames_of(dir_ / "a.wav", format), updates * 22050 / 18);
        EXPECT_EQ(format, SF_FORMAT_WAV);
        EXPECT_EQ(crew_test::file_text(dir_ / "p.txt"), "sound\\jumpseat\\md11\\tx\\1.wav\n");
        EXPECT_TRUE(crew_test::file_text(dir_ / "t.svg").ends_with("</svg>\n"));
        EXPECT_THAT(o.out, ::testing::Not(HasSubstr("passed")));
        EXPECT_LT(o.peak_kib, kPeakKib);
    }
}

// Audio past what a plain WAV's 32-bit sizes can say is written as RF64. The threshold is the
// writer's own parameter, so that a few kilobytes stand for the 4 GB; at the threshold and below
// the file stays a plain WAV.
TEST_F(CrewsimFiles, WriteAudioPastAPlainWavsSizesAsRf64WithItsSamplesWhole) {
    write_recording(dir_ / "sounds/sound/jumpseat/md11/tx/1.wav", 22050, 22050);  // one second at the mix's rate
    crew::scenario::VoiceLog voices({dir_ / "sounds", 18, 36});
    crew::Record play;
    play.kind = crew::Kind::SoundPlay;
    play.module = "deckbar";
    play.text = "sound\\jumpseat\\md11\\tx\\1.wav";
    voices.add(play, 0);
    constexpr int64_t kUpdates = 36;  // two seconds: 44100 samples, 88200 bytes
    struct Case {
        uint64_t plain_wav_bytes;
        int format;
    };
    const Case cases[] = {{88199, SF_FORMAT_RF64},
                          {88200, SF_FORMAT_WAV},
                          {1000, SF_FORMAT_RF64},
                          {crew::scenario::VoiceLog::kPlainWavBytes, SF_FORMAT_WAV}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.plain_wav_bytes);
        crew::files::OutputFile out;
        ASSERT_TRUE(out.open(dir_ / "a.wav")) << out.error();
        std::string error;
        ASSERT_TRUE(voices.write_audio(out, kUpdates, 22050, error, c.plain_wav_bytes)) << error;
        EXPECT_EQ(crew_test::file_text(dir_ / "a.wav").substr(0, 4), c.format == SF_FORMAT_RF64 ? "RF64" : "RIFF");
        SF_INFO info{};
        SNDFILE *f = sf_open((dir_ / "a.wav").c_str(), SFM_READ, &info);
        ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
        EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, c.format);
        ASSERT_EQ(info.frames, 44100);
        std::vector<float> samples(44100);
        EXPECT_EQ(sf_readf_float(f, samples.data(), 44100), 44100);
        sf_close(f);
        EXPECT_NEAR(samples[100], 0.5f, 1e-3) << "the recording, in its first second";
        EXPECT_EQ(samples[30000], 0.0f) << "silence after it";
    }
}

// An aircraft folder as users have them: its panel.cfg with the install guide's lines, size_mm
// with the width alone beside the background bitmaps it names (one in another case than the
// file writes), and a window without size_mm. It loads, and the crew flies the default flight.
TEST_F(CrewsimFiles, FlyWithARealAircraftFolderWhoseWindowsTakeTheirHeightFromTheirBitmaps) {
    const fs::path panel = dir_ / "MD-11" / "panel";
    fs::create_directories(panel);
    fs::copy_file(CREW_AIRCRAFT_PANEL, panel / "panel.cfg");
    ASSERT_THAT(crew_test::file_text(panel / "panel.cfg"),
                HasSubstr("file=md11_main_cpt.bmp\nfile_1024=md11_main_cpt.bmp\nsize_mm=1600\n"));
    crew_test::write_bitmap(panel / "md11_main_cpt.bmp", 1024, 768);
    crew_test::write_bitmap(panel / "MD11_OVHD.BMP", 1600, 900);
    const Outcome o = crewsim({"fly", "--quiet", "--trace", "t.jsonl", "--panel", "MD-11/panel/panel.cfg"});
    EXPECT_EQ(o.exit_code, 0) << o.err;
    const auto records = records_of(dir_ / "t.jsonl");
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back()["result"], "passed");
    std::vector<std::string> sizes;
    for (const auto &r : records) {
        EXPECT_NE(r["kind"], "problem") << r.dump();
        if (r["kind"] == "note" && r["text"].get<std::string>().find("size_mm") != std::string::npos)
            sizes.push_back(r["text"]);
    }
    // The bitmaps give the heights; only the window without size_mm or a bitmap is noted.
    EXPECT_THAT(sizes, ::testing::ElementsAre(::testing::EndsWith(
                           "window [Window02] has no size_mm and it names no background bitmap: it takes the extent "
                           "of its gauges, 456 x 378")));
}

}  // namespace
