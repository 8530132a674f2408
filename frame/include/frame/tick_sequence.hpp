// Tick sequences: a running flag, a counter and a stage variable, walked by one runner over a table
// of rows. Every delay of the crew is one of these; thresholds are strict (a row with threshold 200
// fires when the counter reaches 201). All fields are plain integers, so a module's state struct
// that holds sequences is reset by value like any other state.
//
// Each row has its own threshold, upper bound, stage test, condition and action:
//
//   // clang-format off
//   const frame::TimedRow kPushback[] = {
//       // after until        stage var     stage cond  action                stage after
//       {70,   frame::kOpen,  &s.push.stage, 0,    nullptr, &call_pushback,      1},
//       {90,   frame::kOpen,  &s.push.stage, 1,    &asked,  &connect_the_tug,    2},
//   };
//   // clang-format on
//   frame::run_timed(s.push, kPushback);
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

namespace frame {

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

// The walk of one tick over a running sequence's rows: count, then test every row in order. A
// row whose action ends the sequence (running flag cleared) stops the rows after it. Kept out of
// line, one copy for every table, as it is taken only while a sequence runs.
[[gnu::noinline]] inline void run_rows(int32_t &on, int32_t &ticks, const TimedRow *rows, std::size_t n) {
    count_tick(ticks);
    for (const TimedRow *r = rows; r != rows + n; ++r) {
        if (on != 1) return;
        if (ticks <= r->after || ticks >= r->until) continue;
        if (r->stage_var != nullptr && r->stage != kAnyStage && *r->stage_var != r->stage) continue;
        if (r->when != nullptr && !r->when()) continue;
        if (r->stage_var != nullptr && r->stage_after != kAnyStage) *r->stage_var = r->stage_after;
        r->action();
    }
}

// One tick of a sequence. Nearly every sequence is idle at nearly every tick, so the running test
// is made inline, where it costs a compare and no call.
template <std::size_t N>
inline void run_timed(int32_t &on, int32_t &ticks, const TimedRow (&rows)[N]) {
    if (on == 1) run_rows(on, ticks, rows, N);
}
template <std::size_t N>
inline void run_timed(Timer &t, const TimedRow (&rows)[N]) {
    run_timed(t.on, t.ticks, rows);
}
inline void end_timer(Timer &t) { t = Timer{}; }

}  // namespace frame
