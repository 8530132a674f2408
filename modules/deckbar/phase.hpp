// What every crew phase uses: the phase moves of the crew cycle, the checklist step table and its
// runner, the timed-row table of a sequence and its runner, the integer conversions of simulator
// readings, and the text styles of the GREEN and RED hint slots.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "checklist.hpp"
#include "frame/crew_phase.hpp"
#include "frame/elements.hpp"
#include "frame/numbers.hpp"
#include "frame/sound.hpp"
#include "frame/tick_sequence.hpp"
#include "key_events.hpp"
#include "state.hpp"
#include "vars.hpp"

namespace deckbar {

namespace phase = frame::phase;

// ---- Phase moves ---------------------------------------------------------------------------
// Every move of the crew cycle clears `green` and `flow_step`; a few also clear `red`.
inline void to_phase(int32_t next) {
    green = 0;
    checklist = next;
    state.flow_step = 0;
}
inline void to_phase_clearing_red(int32_t next) {
    to_phase(next);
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

// ---- Readings and counters (the frame's) -------------------------------------------------------
using frame::count_tick;
using frame::truncate;

// ---- Checklists (checklist.hpp) -------------------------------------------------------------
// Every line is tested in order and re-reads the variables, as the crew's checklist is read; a
// line's own changes keep the later lines of the same press from firing. Unrolled at each
// checklist, so that a line's counts are written out where it is tested: a line that does not
// fire, nearly every line at every tick, is then a compare of the values already read.
template <typename Steps>
inline void run_checklist_lines(int32_t in_phase, const Steps &steps) {
#pragma GCC unroll 64
    for (const Step &s : steps) {
        if (green.get() != s.green_count || state.flow_step != s.flow || checklist.get() != in_phase) continue;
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

// Every hosted checklist is walked at every tick, and only the current phase's can fire: the
// others stop at this test, made where they are called and before any line has run.
template <typename Steps>
inline void run_checklist(int32_t in_phase, const Steps &steps) {
    if (checklist.get() == in_phase) run_checklist_lines(in_phase, steps);
}

// ---- Timed sequences (the frame's staged sequences) -----------------------------------------
inline constexpr int32_t kAny = frame::kAnyStage;  // a row for any stage
using frame::end_timer;
using frame::kOpen;
using frame::run_timed;
using frame::TimedRow;

// ---- Texts -----------------------------------------------------------------------------------
using frame::write_text;

// ---- Hint slots ------------------------------------------------------------------------------
// Hints in the GREEN and RED slots: white, the bar's face at height 15; "RTO" and "GA" pale yellow.
inline constexpr frame::TextStyle kHintStyle{frame::kDisplayFont, 15, 400, frame::kWhite, 40};
inline constexpr frame::TextStyle kHintYellowStyle{frame::kDisplayFont, 15, 400, frame::kPaleYellow, 40};

}  // namespace deckbar
