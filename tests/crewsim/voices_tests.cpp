// The voice pack and what a run tells of its voices: the pack holds every recording the default
// flight plays, the flight's audio is as long as the flight, sounds where the trace says a recording
// was played and never clips, and a recording taken out of the folder is named at the end of the run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

std::string slurp(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

int shell(const std::string &cmd) {
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The pack is the one made once per build (the voices.pack fixture of ctest, CREW_VOICE_PACK); a
// test that takes a file out works on a copy of its own.
class VoicePack : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = fs::temp_directory_path() / ("crew_voices_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        made_ = fs::is_directory(fs::path(CREW_VOICE_PACK) / "sound/jumpseat/md11") ? 0 : 1;
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }

    static int fly(const std::string &args, const fs::path &pack = CREW_VOICE_PACK) {
        return shell("'" CREWSIM_BINARY "' fly --quiet --sound-root '" + pack.string() + "' " + args + " >'" +
                     (dir_ / "out.txt").string() + "' 2>'" + (dir_ / "err.txt").string() + "'");
    }
    static std::string no_pack() { return "no voice pack in " CREW_VOICE_PACK " (ctest runs voices.pack first)"; }

    static inline fs::path dir_;
    static inline int made_ = -1;
};

TEST_F(VoicePack, HoldsEveryRecordingTheDefaultFlightPlays) {
    ASSERT_EQ(made_, 0) << no_pack();
    ASSERT_EQ(fly(""), 0) << slurp(dir_ / "err.txt");
    EXPECT_THAT(slurp(dir_ / "out.txt"), Not(HasSubstr("not there"))) << "the pack lacks a recording";
    // Each one is a real spoken file, not an empty placeholder.
    SF_INFO info{};
    SNDFILE *f = sf_open(CREW_VOICE_PACK "/sound/jumpseat/md11/numca/5.wav", SFM_READ, &info);
    ASSERT_NE(f, nullptr);
    EXPECT_GT(info.frames, info.samplerate / 10);
    sf_close(f);
}

TEST_F(VoicePack, FlightAudioLastsTheFlightSoundsWhereTheTraceSaysAFileWasPlayedAndNeverClips) {
    ASSERT_EQ(made_, 0) << no_pack();
    const fs::path wav = dir_ / "flight.wav", trace = dir_ / "flight.jsonl";
    ASSERT_EQ(fly("--audio '" + wav.string() + "' --trace '" + trace.string() + "'"), 0) << slurp(dir_ / "err.txt");

    std::vector<int64_t> starts;  // updates at which a voice began
    int64_t last_update = 0;
    std::istringstream lines(slurp(trace));
    for (std::string line; std::getline(lines, line);) {
        const auto j = nlohmann::json::parse(line);
        if (j.at("kind") == "aircraft.state") continue;  // the flight's readings carry no update
        last_update = std::max<int64_t>(last_update, j.at("update").get<int64_t>());
        const std::string kind = j.at("kind");
        if (kind == "sound.play" || (kind == "group.play" && !j.at("files").empty()))
            starts.push_back(j.at("update").get<int64_t>());
    }
    ASSERT_FALSE(starts.empty());

    SF_INFO info{};
    SNDFILE *f = sf_open(wav.c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    std::vector<float> samples(static_cast<std::size_t>(info.frames));
    sf_readf_float(f, samples.data(), info.frames);
    sf_close(f);
    EXPECT_EQ(info.channels, 1);
    // As long as the flight: every update the run made, at 18 a second.
    EXPECT_NEAR(static_cast<double>(info.frames) / info.samplerate, static_cast<double>(last_update) / 18.0,
                1.0 / 18.0);

    auto loudness = [&](double from_s, double to_s) {
        const auto a = static_cast<std::size_t>(from_s * info.samplerate);
        const auto b = std::min(samples.size(), static_cast<std::size_t>(to_s * info.samplerate));
        double sum = 0;
        for (std::size_t i = a; i < b; ++i) sum += static_cast<double>(samples[i]) * samples[i];
        return b > a ? std::sqrt(sum / static_cast<double>(b - a)) : 0.0;
    };
    for (int64_t u : starts) {
        const double t = static_cast<double>(u) / 18.0;
        EXPECT_GT(loudness(t, t + 0.5), 0.01) << "silence where a recording starts at update " << u;
    }
    // Voices that start together are limited, not clipped: the day peaks at -1 dBFS at most.
    float peak = 0;
    for (float s : samples) peak = std::max(peak, std::fabs(s));
    EXPECT_LE(20.0 * std::log10(peak), -1.0);
    EXPECT_GT(peak, 0.5f) << "the mix is far quieter than its voices";
    // Before the first voice there is nothing to hear.
    const double first = static_cast<double>(starts.front()) / 18.0;
    if (first > 0.1) {
        EXPECT_LT(loudness(0.0, first - 0.05), 1e-4);
    }
}

// With the pack every recording played gives its own length, to the frame, not the configured one.
TEST_F(VoicePack, EveryRecordingPlayedCarriesItsTrueLength) {
    ASSERT_EQ(made_, 0) << no_pack();
    const fs::path trace = dir_ / "lengths.jsonl";
    ASSERT_EQ(fly("--trace '" + trace.string() + "'"), 0) << slurp(dir_ / "err.txt");
    std::istringstream lines(slurp(trace));
    std::size_t checked = 0;
    std::set<double> lengths;
    for (std::string line; std::getline(lines, line);) {
        const auto j = nlohmann::json::parse(line);
        if (j.at("kind") != "sound.play") continue;
        std::string file = j.at("path");
        std::replace(file.begin(), file.end(), '\\', '/');
        SF_INFO info{};
        SNDFILE *f = sf_open((fs::path(CREW_VOICE_PACK) / file).c_str(), SFM_READ, &info);
        ASSERT_NE(f, nullptr) << file;
        sf_close(f);
        EXPECT_DOUBLE_EQ(j.at("length_s").get<double>(), static_cast<double>(info.frames) / info.samplerate) << file;
        lengths.insert(j.at("length_s").get<double>());
        ++checked;
    }
    EXPECT_GT(checked, 100u);
    EXPECT_GT(lengths.size(), 20u) << "recordings of many lengths, none the configured one";
}

TEST_F(VoicePack, NamesARecordingTakenOutOfTheFolderWithTheUpdateAndTheModuleThatPlayedIt) {
    ASSERT_EQ(made_, 0) << no_pack();
    // A copy of the pack (its files linked, not copied) without that recording.
    const fs::path copy = dir_ / "pack";
    fs::copy(CREW_VOICE_PACK, copy, fs::copy_options::recursive | fs::copy_options::create_hard_links);
    ASSERT_TRUE(fs::remove(copy / "sound/jumpseat/md11/tx/2.wav"));
    ASSERT_EQ(fly("", copy), 0) << slurp(dir_ / "err.txt");
    const std::string out = slurp(dir_ / "out.txt");
    EXPECT_THAT(out, HasSubstr("1 file played is not there"));
    EXPECT_THAT(out, HasSubstr("missing 'sound\\jumpseat\\md11\\tx\\2.wav', first at update "));
    EXPECT_THAT(out, HasSubstr(" by deckbar"));
}

TEST(MakeVoices, NamesEveryRecordingItCannotMakeAndMakesTheOthers) {
    const fs::path dir = fs::temp_directory_path() / ("crew_make_voices_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path table = dir / "words.tsv";
    std::ofstream(table) << "file\tspeaker\tplace\twords\n"
                            "sound\\a\\said.wav\tcaptain\tflight deck\tGear down.\n"
                            "sound\\a\\chime.wav\tsound\tcabin PA\tchime\n"
                            "sound\\a\\nothing.wav\tsound\tcabin PA\tthunder\n"
                            "sound\\a\\who.wav\tpilot\tflight deck\tHello.\n"
                            "sound\\..\\..\\out.wav\tcaptain\tflight deck\tOut.\n";
    const int rc = shell("WORDS='" + table.string() + "' bash '" CREW_SOURCE_DIR "/scripts/make-voices.sh' '" +
                         (dir / "pack").string() + "' >'" + (dir / "out.txt").string() + "' 2>'" +
                         (dir / "err.txt").string() + "'");
    const std::string err = slurp(dir / "err.txt");
    EXPECT_EQ(rc, 1) << err;
    EXPECT_THAT(slurp(dir / "out.txt"), HasSubstr("make-voices: 2 of 5 recordings"));
    EXPECT_THAT(err, HasSubstr("could not make sound\\a\\nothing.wav (no sound called 'thunder')"));
    EXPECT_THAT(err, HasSubstr("could not make sound\\a\\who.wav (no voice for pilot)"));
    EXPECT_THAT(err, HasSubstr("could not make sound\\..\\..\\out.wav (not a plain relative path"));
    EXPECT_FALSE(fs::exists(dir / "out.wav"));
    for (const char *made : {"pack/sound/a/said.wav", "pack/sound/a/chime.wav"}) {
        SCOPED_TRACE(made);
        SF_INFO info{};
        SNDFILE *f = sf_open((dir / made).c_str(), SFM_READ, &info);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(info.channels, 1);
        EXPECT_EQ(info.samplerate, 22050);
        EXPECT_GT(info.frames, info.samplerate / 10);
        sf_close(f);
    }
    EXPECT_FALSE(fs::exists(dir / "pack/sound/a/nothing.wav"));
    fs::remove_all(dir);
}

}  // namespace
