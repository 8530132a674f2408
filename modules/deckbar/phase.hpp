// What every crew phase uses: the phase moves of the crew cycle, the checklist step table and its
// runner, the timed-row table of a sequence and its runner, the integer conversions of simulator
// readings, and the text styles of the GREEN and RED hint slots.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "frame/elements.hpp"
#include "frame/sound.hpp"
#include "state.hpp"
#include "vars.hpp"

namespace deckbar {

// ---- Phase moves ---------------------------------------------------------------------------
// Every move of the crew cycle clears `green` and `flow_step`; a few also clear `red`.
inline void to_phase(int32_t phase) {
    green = 0;
    checklist = phase;
    state.flow_step = 0;
}
inline void to_phase_clearing_red(int32_t phase) {
    to_phase(phase);
    red = 0;
}
template <int32_t Phase>
void move_to() {
    to_phase(Phase);
}

// ---- Aircraft kind ---------------------------------------------------------------------------
// `freightyes` 0 a passenger aircraft, 1 a freighter; a step that needs one waits on any other value.
inline bool passenger() { return freightyes == 0; }
inline bool freighter() { return freightyes == 1; }

// ---- Readings --------------------------------------------------------------------------------
// Truncation toward zero into a 32-bit integer. A reading outside that range is held at its end and
// one that is not a number gives 0, so no simulator value makes the conversion undefined.
inline int32_t truncate(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// One tick of a counter that never runs past the largest integer, however long it is left on.
inline void count_tick(int32_t &ticks) {
    if (ticks < std::numeric_limits<int32_t>::max()) ticks += 1;
}

// ---- Checklists ------------------------------------------------------------------------------
// One line of a GREEN-driven checklist. It fires on the tick on which `checklist` holds the phase,
// `green` equals `green_count` and `flow_step` equals `flow`, and `when` holds (null: always). It
// plays `file` under "sound\jumpseat\md11\<folder>\", or the recording that `pick` chooses (a pick
// that finds none keeps the step waiting); then `flow_step` := `next` and `then` runs.
struct Step {
    int32_t green_count;
    int32_t flow;
    bool (*when)();
    const char *folder;
    const char *file;       // null: nothing to play (unless pick)
    const char *(*pick)();  // chosen recording, or null when none fits
    int32_t next;
    void (*then)();
};

// Every line is tested in order and re-reads the variables, as the crew's checklist is read; a
// line's own changes keep the later lines of the same press from firing.
template <std::size_t N>
void run_checklist(int32_t phase, const Step (&steps)[N]) {
    for (const Step &s : steps) {
        if (checklist.get() != phase || green.get() != s.green_count || state.flow_step != s.flow) continue;
        if (s.when != nullptr && !s.when()) continue;
        const char *file = s.file;
        if (s.pick != nullptr) {
            file = s.pick();
            if (file == nullptr) continue;
        }
        if (file != nullptr) frame::play_file(s.folder, file);
        state.flow_step = s.next;
        if (s.then != nullptr) s.then();
    }
}

// ---- Timed sequences -------------------------------------------------------------------------
inline constexpr int32_t kAny = std::numeric_limits<int32_t>::min();   // a row for any stage
inline constexpr int32_t kOpen = std::numeric_limits<int32_t>::max();  // a row with no upper bound

// One row: fires while the counter is strictly above `after` and strictly below `until`, the stage
// variable (null: none) holds `stage` and `when` holds. A row with a stage steps it to
// `stage_after` (kAny: unchanged) before its action, so it fires once; a row with a range and no
// stage fires on every tick of the range.
struct TimedRow {
    int32_t after;
    int32_t until;
    int32_t *stage_var;
    int32_t stage;
    bool (*when)();
    void (*action)();
    int32_t stage_after;
};

// One tick: count while running, then test every row in order. A row whose action ends the
// sequence (running flag cleared) stops the rows after it.
template <std::size_t N>
void run_timed(int32_t &on, int32_t &ticks, const TimedRow (&rows)[N]) {
    if (on != 1) return;
    if (ticks < kOpen) ticks += 1;
    for (const TimedRow &r : rows) {
        if (on != 1) return;
        if (ticks <= r.after || ticks >= r.until) continue;
        if (r.stage_var != nullptr && r.stage != kAny && *r.stage_var != r.stage) continue;
        if (r.when != nullptr && !r.when()) continue;
        if (r.stage_var != nullptr && r.stage_after != kAny) *r.stage_var = r.stage_after;
        r.action();
    }
}
inline void end_timer(Timer &t) { t = Timer{}; }
template <std::size_t N>
void run_timed(Timer &t, const TimedRow (&rows)[N]) {
    run_timed(t.on, t.ticks, rows);
}

// ---- Hint slots ------------------------------------------------------------------------------
// Hints in the GREEN and RED slots: white, the bar's face at height 15; "RTO" and "GA" pale yellow.
inline constexpr frame::TextStyle kHintStyle{frame::kDisplayFont, 15, 400, frame::kWhite, 40};
inline constexpr frame::TextStyle kHintYellowStyle{frame::kDisplayFont, 15, 400, frame::kPaleYellow, 40};

}  // namespace deckbar
