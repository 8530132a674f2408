// Tick sequences: an enable flag, a counter and one done-flag per stage. Every delay of the crew
// is one of these; thresholds are strict (a stage with threshold 200 fires when the counter
// reaches 201). All fields are plain integers, so a module's state struct that holds sequences is
// reset by value like any other state.
//
// A sequence is written as a table of rows, each with its own threshold, condition and action:
//
//   const frame::Stage kPushback[] = {
//       {70, nullptr, [] { frame::play_file("bs", "1.wav"); }},
//       {71, [] { return pushbackreq == 1; }, [] { tugconnect = 1; }},    // last row: ends it
//   };
//   frame::run_stages(s.pushback, kPushback);
//
// Sequences whose stages follow one another are written with a Timer instead: one stage variable
// that each row tests and steps, rows that may also hold an upper bound or fire on every tick of a
// range (`TimedRow`, `run_timed`, further below).
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

namespace frame {

template <std::size_t Stages>
struct TickSequence {
    int32_t enabled;
    int32_t ticks;
    int32_t done[Stages];

    void start() { enabled = 1; }
    // Cancelled by a condition: stops counting, keeps the done-flags.
    void cancel() {
        enabled = 0;
        ticks = 0;
    }
    // Ended by its last stage: everything back to 0.
    void finish() {
        enabled = 0;
        ticks = 0;
        for (auto &d : done) d = 0;
    }
    // Counts one tick while enabled; returns whether it counted.
    bool count() {
        if (enabled != 1) return false;
        ++ticks;
        return true;
    }
    bool past(int32_t threshold) const { return ticks > threshold; }
    bool due(std::size_t stage, int32_t threshold) const { return ticks > threshold && done[stage] == 0; }
};

struct Stage {
    int32_t after;      // fires once the counter is strictly greater than this
    bool (*when)();     // the row's own extra condition; null for none
    void (*action)();   // what it does
};

// One tick of a sequence that follows the common pattern: count while enabled, then test the rows
// in order. Every row but the last fires once (counter past its threshold, its done-flag 0, its
// condition true) and sets its done-flag to 1. The last row also needs the previous row done; it
// acts and then ends the sequence.
template <std::size_t N>
void run_stages(TickSequence<N> &seq, const Stage (&rows)[N]) {
    static_assert(N >= 1);
    // Counting needs the enable flag; the rows are tested every tick, as the pattern has it (a
    // stopped sequence has its counter at 0, so nothing is past its threshold).
    seq.count();
    for (std::size_t i = 0; i + 1 < N; ++i) {
        if (seq.due(i, rows[i].after) && (rows[i].when == nullptr || rows[i].when())) {
            rows[i].action();
            seq.done[i] = 1;
        }
    }
    const Stage &last = rows[N - 1];
    const bool previous_done = N == 1 || seq.done[N - 2] != 0;
    if (seq.past(last.after) && previous_done && (last.when == nullptr || last.when())) {
        last.action();
        seq.finish();
    }
}

// ---- Staged sequences ---------------------------------------------------------------------------

// A sequence whose rows step through one stage variable.
struct Timer {
    int32_t on;     // 1 while the sequence runs
    int32_t ticks;  // ticks counted since it started
    int32_t stage;  // progress through the rows
};

inline constexpr int32_t kAnyStage = std::numeric_limits<int32_t>::min();  // a row for any stage
inline constexpr int32_t kOpen = std::numeric_limits<int32_t>::max();      // a row with no upper bound

// One row: fires while the counter is strictly above `after` and strictly below `until`, the stage
// variable (null: none) holds `stage` and `when` holds. A row with a stage steps it to
// `stage_after` (kAnyStage: unchanged) before its action, so it fires once; a row with a range and
// no stage fires on every tick of the range.
struct TimedRow {
    int32_t after;
    int32_t until;
    int32_t *stage_var;
    int32_t stage;
    bool (*when)();
    void (*action)();
    int32_t stage_after;
};

// One tick of a counter that never runs past the largest integer, however long it is left on.
inline void count_tick(int32_t &ticks) {
    if (ticks < kOpen) ticks += 1;
}

// One tick: count while running, then test every row in order. A row whose action ends the
// sequence (running flag cleared) stops the rows after it.
template <std::size_t N>
void run_timed(int32_t &on, int32_t &ticks, const TimedRow (&rows)[N]) {
    if (on != 1) return;
    count_tick(ticks);
    for (const TimedRow &r : rows) {
        if (on != 1) return;
        if (ticks <= r.after || ticks >= r.until) continue;
        if (r.stage_var != nullptr && r.stage != kAnyStage && *r.stage_var != r.stage) continue;
        if (r.when != nullptr && !r.when()) continue;
        if (r.stage_var != nullptr && r.stage_after != kAnyStage) *r.stage_var = r.stage_after;
        r.action();
    }
}
template <std::size_t N>
void run_timed(Timer &t, const TimedRow (&rows)[N]) {
    run_timed(t.on, t.ticks, rows);
}
inline void end_timer(Timer &t) { t = Timer{}; }

}  // namespace frame
