// The sound library substitute as the modules see it: groups in the order added, how long a sound
// keeps the library busy, and what survives (or not) the release of the last reference.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "crew/platform_control.hpp"
#include "host_test_support.hpp"

using namespace host_test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

constexpr const char *kOne = "sound\\jumpseat\\md11\\fx\\one.wav";
constexpr const char *kTwo = "sound\\jumpseat\\md11\\fx\\two.wav";

// A mono 8-bit PCM file of `data_bytes` samples at 8000 Hz (byte rate 8000), with an extra chunk
// before the data so the reader has to walk the chunks.
void write_wav(const std::filesystem::path &file, uint32_t data_bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [&](uint16_t v) {
        out.put(static_cast<char>(v & 0xFF));
        out.put(static_cast<char>(v >> 8));
    };
    out.write("RIFF", 4);
    u32(4 + 24 + 14 + 8 + data_bytes);
    out.write("WAVE", 4);
    out.write("fmt ", 4);
    u32(16);
    u16(1);     // PCM
    u16(1);     // mono
    u32(8000);  // sample rate
    u32(8000);  // byte rate
    u16(1);     // block align
    u16(8);     // bits per sample
    out.write("LIST", 4);
    u32(5);  // odd size: padded to 6
    out.write("abcde\0", 6);
    out.write("data", 4);
    u32(data_bytes);
    for (uint32_t i = 0; i < data_bytes; ++i) out.put(static_cast<char>(0x80));
}

// Updates after the one that started the sound on which the fixture still finds the library busy.
int busy_updates_after_play(crew::Sim &sim) {
    command(sim, "fx_a", kPlay);
    int busy = 0;
    for (int i = 0; i < 200; ++i) {
        sim.tick(1);
        if (sim.var("fx_a_busy") != 1) break;
        ++busy;
    }
    return busy;
}

// The seconds the last sound.play record gives.
double last_play_length(const crew::Sim &sim) {
    const auto plays = sim.records(crew::Kind::SoundPlay);
    return plays.empty() ? -1.0 : plays.back().length_s;
}

TEST(GaugeSound, PlaysAGroupsFilesInTheOrderAddedAndForgetsThemOnDelete) {
    crew::Sim sim(fixtures({"fx_a"}));
    const auto mark = sim.mark();
    command(sim, "fx_a", kGroupAdd);
    command(sim, "fx_a", kGroupPlay);
    command(sim, "fx_a", kGroupDelete);
    command(sim, "fx_a", kGroupPlay);

    const auto adds = of_kind(sim, crew::Kind::GroupAdd, mark);
    ASSERT_EQ(adds.size(), 2u);
    EXPECT_EQ(adds[0].group, "fxgroup");
    EXPECT_EQ(adds[0].text, kOne);
    EXPECT_EQ(adds[1].text, kTwo);
    const auto plays = of_kind(sim, crew::Kind::GroupPlay, mark);
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[0].module, "fx_a");
    EXPECT_THAT(plays[0].files, ElementsAre(kOne, kTwo));
    EXPECT_THAT(plays[1].files, IsEmpty());
    ASSERT_EQ(of_kind(sim, crew::Kind::GroupDelete, mark).size(), 1u);
}

TEST(GaugeSound, KeepsTheLibraryBusyForTheRealLengthOfAnExistingFile) {
    const auto root = host_test::scratch_dir("crew_sound_root");
    std::filesystem::remove_all(root);
    write_wav(root / "sound/jumpseat/md11/fx/one.wav", 4000);  // half a second: 9 updates at 18 per second
    auto options = fixtures({"fx_a"});
    options.sound_root = root;
    options.sound_ticks = 36;
    {
        crew::Sim sim(options);
        EXPECT_EQ(busy_updates_after_play(sim), 8);  // the update it started in, then 8 more
        EXPECT_DOUBLE_EQ(last_play_length(sim), 0.5) << "the record gives the true length, not the updates'";
    }
    options.rate = 36;  // the same file lasts twice as many updates at twice the rate
    {
        crew::Sim sim(options);
        EXPECT_EQ(busy_updates_after_play(sim), 17);
        EXPECT_DOUBLE_EQ(last_play_length(sim), 0.5);
    }
    std::filesystem::remove_all(root);
}

// Any sound file libsndfile reads gives its true length, whatever its encoding; one that is there
// but is no sound is reported once (a problem naming it) and counts as having no file, and a header
// followed by nothing but zeros is refused at once, not walked chunk by chunk.
TEST(GaugeSound, TakesTheTrueLengthOfAnyReadableFileAndReportsABrokenOneOnce) {
    const auto root = host_test::scratch_dir("crew_sound_kinds");
    std::filesystem::remove_all(root);
    const auto file = root / "sound/jumpseat/md11/fx/one.wav";
    std::filesystem::create_directories(file.parent_path());
    auto write_with = [&](int format, int rate, int channels, int64_t frames) {
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = channels;
        info.format = format;
        SNDFILE *f = sf_open(file.c_str(), SFM_WRITE, &info);
        ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
        std::vector<float> zeros(static_cast<std::size_t>(frames * channels), 0.25f);
        sf_writef_float(f, zeros.data(), frames);
        sf_close(f);
    };
    auto options = fixtures({"fx_a"});
    options.sound_root = root;
    options.sound_ticks = 36;
    auto sound_problems = [](const crew::Sim &sim) {
        std::vector<std::string> out;
        for (const auto &p : problems(sim))
            if (p.find("fx\\one.wav") != std::string::npos) out.push_back(p);
        return out;
    };
    struct Case {
        const char *what;
        int format, rate, channels;
        int64_t frames;
        int busy_after;  // a second is 18 updates: the update it starts in and 17 more
        double length_s;
    };
    // clang-format off
    const Case cases[] = {
        {"16-bit stereo at 44.1 kHz, one second",      SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 44100, 17, 1.0},
        {"32-bit float mono at 22.05 kHz, two seconds", SF_FORMAT_WAV | SF_FORMAT_FLOAT,  22050, 1, 44100, 35, 2.0},
        {"24-bit mono at 8 kHz, a quarter second",      SF_FORMAT_WAV | SF_FORMAT_PCM_24, 8000,  1, 2000,  4,  0.25},
        {"16-bit mono at 11.025 kHz, 1001 frames",      SF_FORMAT_WAV | SF_FORMAT_PCM_16, 11025, 1, 1001,  1,  1001.0 / 11025},
    };
    // clang-format on
    for (const Case &c : cases) {
        write_with(c.format, c.rate, c.channels, c.frames);
        crew::Sim sim(options);
        EXPECT_EQ(busy_updates_after_play(sim), c.busy_after) << c.what;
        EXPECT_DOUBLE_EQ(last_play_length(sim), c.length_s) << c.what;
        EXPECT_THAT(sound_problems(sim), IsEmpty()) << c.what;
    }

    {  // a RIFF header that promises chunks, then zeros
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write("RIFF\x24\x10\x00\x00WAVE", 12);
        const std::string zeros(4096, '\0');
        out.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
    }
    crew::Sim sim(options);
    EXPECT_EQ(busy_updates_after_play(sim), 35);  // the default length, as for no file
    EXPECT_DOUBLE_EQ(last_play_length(sim), 2.0);
    EXPECT_EQ(busy_updates_after_play(sim), 35);
    const auto reported = sound_problems(sim);
    ASSERT_EQ(reported.size(), 1u) << "reported once, however often it plays";
    {  // and after the play it belongs to
        const auto &trace = sim.trace();
        const auto play = std::find_if(trace.begin(), trace.end(),
                                       [](const crew::Record &r) { return r.kind == crew::Kind::SoundPlay; });
        ASSERT_NE(play, trace.end());
        ASSERT_NE(play + 1, trace.end());
        EXPECT_EQ((play + 1)->kind, crew::Kind::Problem);
    }
    EXPECT_THAT(reported[0], ::testing::HasSubstr("fx\\one.wav"));
    std::filesystem::remove_all(root);
}

TEST(GaugeSound, KeepsTheLibraryBusyForTheConfiguredLengthWhenTheFileDoesNotExist) {
    struct Case {
        int sound_ticks;
        int busy_after;
    };
    for (const Case c : {Case{36, 35}, Case{5, 4}, Case{1, 0}, Case{0, 0}}) {
        auto options = fixtures({"fx_a"});
        options.sound_ticks = c.sound_ticks;
        crew::Sim sim(options);
        EXPECT_EQ(busy_updates_after_play(sim), c.busy_after) << "sound_ticks " << c.sound_ticks;
        EXPECT_DOUBLE_EQ(last_play_length(sim), c.sound_ticks / 18.0) << "sound_ticks " << c.sound_ticks;
    }
    // 0 means never busy, not even in the update the sound started in.
    auto options = fixtures({"fx_a", "fx_b"});
    options.sound_ticks = 0;
    crew::Sim sim(options);
    command(sim, "fx_a", kPlay);  // fx_b polls after fx_a in the same update
    EXPECT_EQ(sim.var("fx_b_busy"), 0);
}

// A group plays its files one after another: its record gives their lengths added, each file's true
// length when the folder has it and the configured one when not.
TEST(GaugeSound, AGroupsLengthIsItsFilesInTurn) {
    const auto root = host_test::scratch_dir("crew_sound_group");
    std::filesystem::remove_all(root);
    write_wav(root / "sound/jumpseat/md11/fx/one.wav", 4000);  // half a second; two.wav is not there
    auto options = fixtures({"fx_a"});
    options.sound_root = root;
    options.sound_ticks = 27;  // a second and a half
    crew::Sim sim(options);
    command(sim, "fx_a", kGroupAdd);
    command(sim, "fx_a", kGroupPlay);
    const auto plays = sim.records(crew::Kind::GroupPlay);
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_DOUBLE_EQ(plays[0].length_s, 0.5 + 1.5);
    std::filesystem::remove_all(root);
}

TEST(GaugeSound, ForgetsItsGroupsWhenTheLastReferenceIsReleased) {
    {
        crew::Sim sim(fixtures({"fx_a"}));
        command(sim, "fx_a", kGroupAdd);
        sim.reload("fx_a");  // its kill releases the only reference: the library unloads
        const auto mark = sim.mark();
        command(sim, "fx_a", kGroupPlay);
        const auto plays = of_kind(sim, crew::Kind::GroupPlay, mark);
        ASSERT_EQ(plays.size(), 1u);
        EXPECT_THAT(plays[0].files, IsEmpty());
    }
    {
        crew::Sim sim(fixtures({"fx_a", "fx_c"}));
        command(sim, "fx_a", kGroupAdd);
        sim.reload("fx_c");  // fx_a still holds a reference
        const auto mark = sim.mark();
        command(sim, "fx_a", kGroupPlay);
        const auto plays = of_kind(sim, crew::Kind::GroupPlay, mark);
        ASSERT_EQ(plays.size(), 1u);
        EXPECT_THAT(plays[0].files, ElementsAre(kOne, kTwo));
    }
    EXPECT_FALSE(crew::platform::library_loaded("GaugeSound"));  // every kill released its reference
}

TEST(GaugeSound, RecordsEveryOperationAgainstTheModuleThatCalledIt) {
    crew::Sim sim(fixtures({"fx_a", "fx_c"}));
    const auto mark = sim.mark();
    command(sim, "fx_a", kPlay);
    EXPECT_THAT(sim.sounds_since(mark), ElementsAre(kOne));
    const auto plays = of_kind(sim, crew::Kind::SoundPlay, mark);
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].module, "fx_a");
    EXPECT_EQ(plays[0].update, 0);

    sim.reload("fx_c");  // its kill terminates the sounds
    const auto terminations = of_kind(sim, crew::Kind::SoundTerminate, mark);
    ASSERT_EQ(terminations.size(), 1u);
    EXPECT_EQ(terminations[0].module, "fx_c");
}

}  // namespace
