// The default flight as `crewsim fly` runs it: the same trace in every run, and its timeline picture.
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "crew/aircraft.hpp"
#include "flight.hpp"
#include "scenario.hpp"
#include "timeline.hpp"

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

// A run far longer than a day keeps a bounded number of samples, yet every phase band still begins
// and ends at the update it did: thinning keeps each phase's first sample.
TEST(Timeline, AVeryLongRunKeepsEveryPhaseBandWhereItWasInABoundedPicture) {
    using crew::scenario::Timeline;
    constexpr int64_t kUpdates = 3 * static_cast<int64_t>(Timeline::kMaxSamples) + 1234;
    const int64_t starts[] = {0, 7, 400'001, 400'002, 655'360, kUpdates - 5};  // phases 0 to 5
    Timeline t;
    int32_t phase = 0;
    for (int64_t u = 0; u < kUpdates; ++u) {
        while (phase + 1 < static_cast<int32_t>(std::size(starts)) && u >= starts[phase + 1]) ++phase;
        t.add({u, static_cast<double>(u % 1000), 250.0, phase});
    }
    const crew::scenario::VoiceLog voices({{}, 18, 36});
    const std::string svg = t.svg(voices, kUpdates, 18);
    EXPECT_TRUE(well_formed(svg));
    EXPECT_LT(svg.size(), 200'000u) << "one point per pixel column, however many samples";
    for (std::size_t p = 0; p < std::size(starts); ++p) {
        const int64_t to = p + 1 < std::size(starts) ? starts[p + 1] : kUpdates;
        const std::string band =
            fmt::format("{} ({:.0f} s to {:.0f} s)", crew::scenario::phase_name(static_cast<int32_t>(p)),
                        static_cast<double>(starts[p]) / 18, static_cast<double>(to) / 18);
        EXPECT_NE(svg.find(band), std::string::npos) << band;
    }
}

// The return leg is a flight of its own, from the other airport with its own runway, weather,
// speeds, transition level and altimeter: under half of the way out's records come again in it,
// even with their times left out. It still goes through the way out's phases in the same order.
TEST_F(FlownFlight, TheReturnLegSharesUnderHalfOfTheWayOutsRecordsAndFliesItsPhases) {
    ASSERT_EQ(fly("--trace flight.jsonl"), 0) << slurp(dir_ / "err.txt");
    std::vector<std::map<std::string, int>> legs(1);
    std::vector<std::vector<int64_t>> phases(1);
    std::vector<std::size_t> sizes(1);
    std::ifstream trace(dir_ / "flight.jsonl");
    for (std::string line; std::getline(trace, line);) {
        auto j = nlohmann::json::parse(line);
        const bool leaving = j["kind"] == "var.change" && j["name"] == "checklist" && j["old"] == 18 && j["new"] == 0;
        if (j["kind"] == "var.change" && j["name"] == "checklist") phases.back().push_back(j["new"]);
        j.erase("time");
        j.erase("update");
        ++legs.back()[j.dump()];
        ++sizes.back();
        if (leaving) {
            legs.emplace_back();
            phases.emplace_back();
            sizes.push_back(0);
        }
    }
    ASSERT_EQ(legs.size(), 3u) << "two legs, each ending with leaving the aircraft (and the last flow's end)";
    std::size_t shared = 0;
    for (const auto &[record, n] : legs[1]) {
        if (auto it = legs[0].find(record); it != legs[0].end())
            shared += static_cast<std::size_t>(std::min(n, it->second));
    }
    EXPECT_GT(sizes[0], 5000u);
    EXPECT_LT(2 * shared, sizes[0]) << shared << " of " << sizes[0] << " records of the way out come again";
    EXPECT_LT(2 * shared, sizes[1]) << shared << " of " << sizes[1] << " records of the way back are the way out's";
    EXPECT_EQ(phases[0], phases[1]);
    EXPECT_GT(phases[0].size(), 18u);
}

// The trace carries the flight itself: the aircraft's state once a second, and at every lift-off
// and touchdown, so a reader has every second of both legs and the moments the wheels leave and
// meet the runway.
TEST_F(FlownFlight, TheTraceHoldsTheAircraftsStateEverySecondAndAtEveryLiftOffAndTouchdown) {
    ASSERT_EQ(fly("--trace flight.jsonl"), 0) << slurp(dir_ / "err.txt");
    std::ifstream trace(dir_ / "flight.jsonl");
    std::vector<nlohmann::json> states;
    double last_time = 0;
    for (std::string line; std::getline(trace, line);) {
        const auto j = nlohmann::json::parse(line);
        last_time = j.at("time").get<double>();
        if (j["kind"] == "aircraft.state") states.push_back(j);
    }
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.front()["time"], 0.0);
    int lift_offs = 0, touchdowns = 0;
    double whole = 0.0;  // the next whole second due
    for (std::size_t i = 0; i < states.size(); ++i) {
        const double t = states[i]["time"].get<double>();
        const bool changed = i > 0 && states[i]["on_ground"] != states[i - 1]["on_ground"];
        if (changed) (states[i]["on_ground"].get<bool>() ? touchdowns : lift_offs) += 1;
        if (t == whole) {
            whole += 1.0;
        } else {
            EXPECT_TRUE(changed) << "a record between the whole seconds at " << t << " changes nothing";
            EXPECT_LT(t, whole) << "the second before " << t << " has no record";
        }
        EXPECT_GE(states[i]["ias_kt"].get<double>(), 0.0);
    }
    EXPECT_GE(whole, std::floor(last_time)) << "the records run to the end of the flight";
    EXPECT_EQ(lift_offs, 2) << "two legs";
    EXPECT_EQ(touchdowns, 2);
}

// The aircraft answers every reading the crew waits on: the flight opts in to it and sets none by
// hand, and nothing the host noticed went wrong on the way.
TEST_F(FlownFlight, SetsNoReadingByHandAndTheCrewHitsEverySwitchItClicks) {
    using namespace crew::scenario;
    const Scenario sc = parse(default_flight());
    EXPECT_TRUE(sc.options.aircraft);
    crew::aircraft::Aircraft aircraft;
    for (const auto &[id, value] : sc.options.tokens)
        EXPECT_EQ(aircraft.readings().count(id), 0u) << "[tokens] sets the aircraft's reading " << id;
    for (const Step &step : sc.steps) {
        if (const auto *t = std::get_if<SetTokens>(&step.action)) {
            for (const auto &[id, value] : t->values)
                EXPECT_EQ(aircraft.readings().count(id), 0u)
                    << step.where.str() << " sets the aircraft's reading " << id;
        }
    }
    ASSERT_EQ(fly("--trace flight.jsonl"), 0) << slurp(dir_ / "err.txt");
    std::ifstream trace(dir_ / "flight.jsonl");
    std::size_t switched = 0;
    for (std::string line; std::getline(trace, line);) {
        const auto j = nlohmann::json::parse(line);
        EXPECT_NE(j["kind"], "problem") << line;
        EXPECT_NE(j["kind"], "aircraft.miss") << line;
        if (j["kind"] == "aircraft.change" && j["where"] != "key event" && j["where"] != "keyboard" &&
            j["where"] != "captain")
            ++switched;
    }
    EXPECT_GT(switched, 50u) << "the crew's clicks worked the add-on's switches";
}

}  // namespace
