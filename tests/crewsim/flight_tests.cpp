// The default flight as `crewsim fly` runs it: the same trace in every run, and its timeline picture.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class FlownFlight : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("crewsim_flight_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    int fly(const std::string &args) {
        const std::string cmd = "cd '" + dir_.string() + "' && '" CREWSIM_BINARY "' fly --quiet " + args + " 2>err.txt";
        const int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    fs::path dir_;
};

// Every element opened is closed, in order: enough to tell a whole picture from a cut one.
bool well_formed(const std::string &svg) {
    std::vector<std::string> open;
    const std::regex tag(R"(<(/?)([a-zA-Z]+)[^>]*?(/?)>)");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), tag); it != std::sregex_iterator(); ++it) {
        const std::smatch &m = *it;
        if (m[3] == "/") continue;
        if (m[1] == "/") {
            if (open.empty() || open.back() != m[2]) return false;
            open.pop_back();
        } else {
            open.push_back(m[2]);
        }
    }
    return open.empty();
}

std::size_t count(const std::string &text, const std::string &what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST_F(FlownFlight, GivesTheSameTraceByteForByteInEveryRun) {
    ASSERT_EQ(fly("--trace one.jsonl"), 0) << slurp(dir_ / "err.txt");
    ASSERT_EQ(fly("--trace two.jsonl"), 0) << slurp(dir_ / "err.txt");
    const std::string one = slurp(dir_ / "one.jsonl"), two = slurp(dir_ / "two.jsonl");
    EXPECT_GT(one.size(), 100000u);
    EXPECT_TRUE(one == two) << "the two runs' traces differ";
}

TEST_F(FlownFlight, DrawsItsTimelineWithAMarkForEveryVoice) {
    ASSERT_EQ(fly("--timeline flight.svg --trace flight.jsonl"), 0) << slurp(dir_ / "err.txt");
    const std::string svg = slurp(dir_ / "flight.svg");
    ASSERT_TRUE(svg.starts_with("<svg xmlns=\"http://www.w3.org/2000/svg\""));
    EXPECT_TRUE(well_formed(svg));
    EXPECT_EQ(count(svg, "<polyline"), 2u) << "altitude and speed";
    // One mark per voice: every file played alone and every group played with files.
    std::size_t voices = 0;
    std::ifstream trace(dir_ / "flight.jsonl");
    for (std::string line; std::getline(trace, line);) {
        const auto j = nlohmann::json::parse(line);
        if (j["kind"] == "sound.play" || (j["kind"] == "group.play" && !j["files"].empty())) ++voices;
    }
    EXPECT_GT(voices, 100u);
    EXPECT_EQ(count(svg, "<rect x=") - count(svg, "<g><title>"), voices) << "marks besides the phase bands";
    EXPECT_GT(count(svg, "(over another voice)"), 0u) << "overlapping voices are shown as such";
    for (const char *phase : {"COCKPIT PREP", "TAXI", "TAKEOFF", "CRUISE", "APPROACH", "PARKING"})
        EXPECT_NE(svg.find(std::string(phase) + " ("), std::string::npos) << phase;
}

TEST_F(FlownFlight, TheReadmesTimelineIsAWholePictureTheToolDrew) {
    const std::string svg = slurp(fs::path(CREW_SOURCE_DIR) / "docs" / "timeline.svg");
    ASSERT_TRUE(svg.starts_with("<svg xmlns=\"http://www.w3.org/2000/svg\""));
    EXPECT_TRUE(well_formed(svg));
    EXPECT_EQ(count(svg, "<polyline"), 2u);
    EXPECT_NE(svg.find("every voice on its speaker's lane"), std::string::npos);
}

}  // namespace
