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
// Rows that need more than this (a done-flag stepped to 2, a row that tests another sequence) test
// `due()` and the flags themselves, in the module, next to the table they belong to.
#pragma once

#include <cstddef>
#include <cstdint>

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
    if (!seq.count()) return;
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

}  // namespace frame
