// A live session written down as a scenario that replays it: the set-up as it was at the start (and
// the steps the session ran first), then every action of the user as a step at its exact update,
// each action preceded by the updates that ran before it and by an `expect` of everything the crew
// did since the previous one. `crewsim run` of the text passes and gives the session's trace; edit
// an expectation to what should have happened and the file is a failing test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "crew/sim.hpp"
#include "scenario.hpp"

namespace crew::scenario {

struct RecordingStart {
    std::vector<Source> sources;       // the scenario that set the session up
    bool steps_ran = false;            // its steps ran before the session took over
    std::size_t expect_mark = 0;       // the trace position the next expect checks from
    std::filesystem::path sound_root;  // given on the command line, overriding the scenario's
    std::filesystem::path panel_file;  // likewise
    // The folder the recording is written to, which the paths it names are written relative to,
    // so that it replays wherever it goes with what it names; empty: the current folder.
    std::filesystem::path folder;
};

class Recording {
public:
    explicit Recording(RecordingStart start);

    // The clock ran `n` updates.
    void ticks(int n) { pending_ += n; }
    // The user's actions, just before the host carries them out.
    void click_area(const Sim &sim, const std::string &gauge, const std::string &area, uint32_t flags);
    void click_point(const Sim &sim, const std::string &gauge, int x, int y, uint32_t flags);
    void set_var(const Sim &sim, const std::string &name, int32_t value);
    void set_token(const Sim &sim, int id, double value);
    void window(const Sim &sim, uint32_t ident, bool open);

    // The scenario so far; it ends with the updates run since the last action and an expect of
    // what the crew did since the previous expect.
    std::string text(const Sim &sim) const;
    int actions() const { return actions_; }

private:
    void before_action(const Sim &sim);
    // The pending updates and the expectation of what happened since `mark`, as steps.
    std::string catch_up(const Sim &sim, int64_t pending, std::size_t mark, std::size_t &new_mark) const;

    std::string head_;   // set-up and the steps that ran first
    std::string steps_;  // the session's own steps
    int64_t pending_ = 0;
    std::size_t mark_ = 0;
    int actions_ = 0;
};

}  // namespace crew::scenario
