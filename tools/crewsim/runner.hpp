// Runs a parsed scenario against the replacement host: one Sim, the steps in order, the transcript
// streamed as the trace grows, and the first expectation that fails ends the run.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

#include "scenario.hpp"

namespace crew::scenario {

// Exit codes of a run (and of the command line).
enum ExitCode : int {
    kPassed = 0,       // every expectation held
    kFailed = 1,       // an expectation or a wait did not hold
    kBadScenario = 2,  // the scenario (or the command line) cannot be run as written, or an output cannot be written
    // 128 + the signal's number: a signal ended the run (RunSettings::interrupt)
};

struct RunSettings {
    bool quiet = false;                             // no transcript
    std::optional<std::filesystem::path> trace;     // JSON Lines file of every record
    std::filesystem::path gauges_dir;               // empty: as the scenario's options say
    std::filesystem::path panel_file;               // a panel.cfg read instead of the scenario's panel; empty: none
    int context_lines = 8;                          // trace lines shown before a failure
    std::filesystem::path sound_root;               // empty: as the scenario's options say
    std::optional<std::filesystem::path> audio;     // the run's audio, mixed into this WAV file
    bool overlaps = false;                          // list the voices that played over one another
    std::optional<std::filesystem::path> played;    // every recording played, one path a line
    std::optional<std::filesystem::path> timeline;  // the run as a picture (SVG)
    // When set, called with the live host once the steps have run (passed or an expectation
    // failed), before the gauges are killed; the run ends when it returns. It calls `pump` after
    // whatever it does, so the transcript, the trace file and the voices follow. `expect_mark` is
    // the trace position that a next expect would check from.
    std::function<void(Sim &sim, const std::function<void()> &pump, std::size_t expect_mark)> live;
    // When set, called with every record's JSON line (docs/trace-schema.json) as the trace grows.
    std::function<void(const std::string &line)> trace_lines;
    int64_t *updates = nullptr;      // when set, receives the number of updates the run made
    std::string *failure = nullptr;  // when set, receives what a failed expectation printed
    // When set, a signal's number stored here (by its handler) ends the run at the next update
    // boundary: the gauges are killed and unloaded, every output is finished, the trace's last
    // record says the run was interrupted, and the exit code is 128 + the signal's number.
    const std::atomic<int> *interrupt = nullptr;
};

// Transcript to `out`, failures and scenario errors to `err`.
int run(const Scenario &scenario, const RunSettings &settings, std::ostream &out, std::ostream &err);

}  // namespace crew::scenario
