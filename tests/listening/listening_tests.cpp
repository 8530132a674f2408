// A test that listens: a speech recogniser (pocketsphinx with its US English model and general
// language model, nothing of the crew's words given to it) writes down what each speech recording
// of the voice pack says (the pack scripts/make-voices.sh made for ctest's voices.pack fixture). The mean word error
// rate against the voice table's words must stay at or below one half, and a recording of three words or more of which
// the recogniser hears none is named as one nobody can make out. (Calls of one or two words are too short for a
// recogniser that knows nothing of the context to judge alone; they count in the mean.) The figures go to stdout and,
// file by file, to report.tsv in the test's build folder.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <pocketsphinx.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "sound_files.hpp"
#include "voice_table.hpp"
#include "word_error_rate.hpp"

namespace {

namespace fs = std::filesystem;
using crew::listening::score;
using crew::listening::Scored;

constexpr double kMeanLimit = 0.5;
constexpr std::size_t kJudgedAlone = 3;  // words a recording needs before it is judged alone
constexpr int32_t kRate = 16000;         // the acoustic model's sample rate

struct Heard {
    const crew::scenario::Line *line;
    std::string text;  // what the recogniser wrote down
    Scored scored;
    std::string problem;  // the file could not be read
};

// One decoder of the US English model; each thread has its own.
class Recogniser {
public:
    Recogniser() {
        config_ =
            cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", CREW_PS_MODEL "/en-us", "-lm", CREW_PS_MODEL "/en-us.lm.bin",
                        "-dict", CREW_PS_MODEL "/cmudict-en-us.dict",
                        // One search pass over narrower beams: a quarter faster, no worse.
                        "-fwdflat", "no", "-maxhmmpf", "3000", "-pl_window", "10", "-logfn", "/dev/null", nullptr);
        if (config_) decoder_ = ps_init(config_);
    }
    ~Recogniser() {
        if (decoder_) ps_free(decoder_);
        if (config_) cmd_ln_free_r(config_);
    }
    Recogniser(const Recogniser &) = delete;
    Recogniser &operator=(const Recogniser &) = delete;
    bool ready() const { return decoder_ != nullptr; }

    std::string hear(const std::vector<float> &samples) {
        // A third of a second of silence either side, as a recording is heard in a quiet room.
        std::vector<int16_t> pcm(static_cast<std::size_t>(kRate * 0.3), 0);
        for (float s : samples) pcm.push_back(static_cast<int16_t>(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
        pcm.insert(pcm.end(), static_cast<std::size_t>(kRate * 0.3), 0);
        ps_start_utt(decoder_);
        ps_process_raw(decoder_, pcm.data(), pcm.size(), FALSE, TRUE);
        ps_end_utt(decoder_);
        int32 best = 0;
        const char *text = ps_get_hyp(decoder_, &best);
        return text ? text : "";
    }

private:
    cmd_ln_t *config_ = nullptr;
    ps_decoder_t *decoder_ = nullptr;
};

class Listening : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const auto start = std::chrono::steady_clock::now();
        const fs::path dir = CREW_LISTENING_DIR, pack = CREW_VOICE_PACK;
        fs::create_directories(dir);
        made_ = fs::is_directory(pack / "sound/jumpseat/md11");
        if (!made_) return;

        std::vector<const crew::scenario::Line *> speech;
        for (const auto &l : crew::scenario::voice_table().lines)
            if (l.speech()) speech.push_back(&l);
        heard_.resize(speech.size());

        const unsigned threads = threads_ = std::max(1u, std::min(std::thread::hardware_concurrency(), 16u));
        std::vector<std::unique_ptr<Recogniser>> recognisers;  // made one after another: their set-up logs globally
        for (unsigned t = 0; t < threads; ++t) recognisers.push_back(std::make_unique<Recogniser>());
        ready_ = std::all_of(recognisers.begin(), recognisers.end(), [](const auto &r) { return r->ready(); });
        if (!ready_) return;
        std::atomic<std::size_t> next{0};
        std::vector<std::thread> workers;
        for (unsigned t = 0; t < threads; ++t) {
            workers.emplace_back([&, t] {
                for (std::size_t i; (i = next++) < speech.size();) {
                    Heard &h = heard_[i];
                    h.line = speech[i];
                    const auto samples =
                        crew::sound::read_mono(crew::sound::file_for(pack, h.line->file), kRate, h.problem);
                    if (samples.empty() && h.problem.empty()) h.problem = "no samples";
                    if (!h.problem.empty()) continue;
                    h.text = recognisers[t]->hear(samples);
                    h.scored = score(h.line->words, h.text);
                }
            });
        }
        for (auto &w : workers) w.join();
        hearing_s_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        report(dir / "report.tsv");
    }

    static double mean_rate() {
        double sum = 0;
        for (const Heard &h : heard_) sum += h.scored.rate();
        return heard_.empty() ? 0.0 : sum / static_cast<double>(heard_.size());
    }

    // The figures: the mean, each speaker's mean, the worst files; every file in the report.
    static void report(const fs::path &file) {
        std::map<std::string, std::pair<double, int>> by_speaker;
        for (const Heard &h : heard_) {
            auto &[sum, n] = by_speaker[std::string(h.line->speaker)];
            sum += h.scored.rate();
            ++n;
        }
        std::cout << fmt::format("listening: mean word error rate {:.3f} over {} speech recordings (limit {})\n",
                                 mean_rate(), heard_.size(), kMeanLimit);
        for (const auto &[speaker, sum_n] : by_speaker)
            std::cout << fmt::format("listening:   {:<16} {:.3f} over {}\n", speaker, sum_n.first / sum_n.second,
                                     sum_n.second);
        std::vector<const Heard *> worst;
        for (const Heard &h : heard_) worst.push_back(&h);
        std::stable_sort(worst.begin(), worst.end(),
                         [](const Heard *a, const Heard *b) { return a->scored.rate() > b->scored.rate(); });
        for (std::size_t i = 0; i < std::min<std::size_t>(10, worst.size()); ++i)
            std::cout << fmt::format("listening:   worst {:.2f} {}: '{}' heard as '{}'\n", worst[i]->scored.rate(),
                                     worst[i]->line->file, worst[i]->line->words, worst[i]->text);
        std::cout << fmt::format("listening: heard in {:.1f} s with {} recognisers\n", hearing_s_, threads_);
        std::ofstream out(file);
        out << "file\tspeaker\tword error rate\twords\theard\n";
        for (const Heard &h : heard_)
            out << fmt::format("{}\t{}\t{:.3f}\t{}\t{}\n", h.line->file, h.line->speaker, h.scored.rate(),
                               h.line->words, h.text);
    }

    static inline bool made_ = false, ready_ = false;
    static inline std::vector<Heard> heard_;
    static inline double hearing_s_ = 0;
    static inline unsigned threads_ = 0;
};

TEST_F(Listening, TheMeanWordErrorRateOfEverySpeechRecordingStaysAtOrBelowOneHalf) {
    ASSERT_TRUE(made_) << "no voice pack in " CREW_VOICE_PACK " (ctest runs voices.pack first)";
    ASSERT_TRUE(ready_) << "the recogniser did not start (pocketsphinx-en-us in " CREW_PS_MODEL "?)";
    ASSERT_FALSE(heard_.empty());
    for (const Heard &h : heard_) EXPECT_EQ(h.problem, "") << h.line->file;
    EXPECT_LE(mean_rate(), kMeanLimit);
}

TEST_F(Listening, EveryRecordingOfThreeWordsOrMoreHasAWordTheRecogniserHears) {
    ASSERT_TRUE(made_ && ready_);
    for (const Heard &h : heard_) {
        if (h.scored.words < kJudgedAlone || !h.problem.empty()) continue;
        EXPECT_GT(h.scored.heard, 0u) << h.line->file << " (" << h.line->speaker << "): nobody makes out '"
                                      << h.line->words << "'; the recogniser heard '" << h.text << "'";
    }
}

TEST(WordErrorRate, CountsWhatIsSubstitutedLeftOutAndAddedOverTheWordsThatShouldBeSaid) {
    struct Case {
        const char *said, *heard;
        std::size_t errors, words, heard_words;
    };
    const Case cases[] = {
        {"Flaps fifteen, set.", "flaps fifteen set", 0, 3, 3},
        {"Take-off flaps, fifteen, set.", "take off flaps fifteen set", 0, 5, 5},
        {"V one", "v. one", 0, 2, 2},
        {"Eighty knots.", "the team ups", 3, 2, 0},               // two substituted, one added
        {"Gear down, three green.", "gear down green", 1, 4, 3},  // one left out
        {"We're on our way.", "were on our way", 1, 4, 3},
        {"Beacon, on.", "", 2, 2, 0},
        {"", "something", 1, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.said);
        const Scored s = score(c.said, c.heard);
        EXPECT_EQ(s.errors, c.errors);
        EXPECT_EQ(s.words, c.words);
        EXPECT_EQ(s.heard, c.heard_words);
    }
    EXPECT_DOUBLE_EQ(score("Eighty knots.", "the team ups").rate(), 1.5);
    EXPECT_DOUBLE_EQ(score("", "something").rate(), 0.0);
}

}  // namespace
