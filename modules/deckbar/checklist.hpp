// The crew bar's checklists: a checklist is written as the crew reads it, line by line, and the
// counts each line answers to follow from the order of the lines.
//
// A checklist's n-th item answers the n-th GREEN press of its phase (`green` counts them) at the
// flow step the item before it left (`flow_step`, 0 at the start of the phase); it then leaves the
// next flow step. An item may have several versions, each with its own condition (a passenger
// aircraft's line and a freighter's), tested in the same press: a line marked `kOr` is another
// version of the item above it. A line that ends the checklist's flow, or jumps, says so in its
// last column; every other line leaves the flow step after the one it answered at.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace deckbar {

// One line of a GREEN-driven checklist with its counts. It fires on the tick on which `checklist`
// holds the phase, `green` equals `green_count` and `flow_step` equals `flow`, and `when` holds
// (null: always). It plays `file` under "sound\jumpseat\md11\<folder>\", or the recording that
// `pick` chooses (a pick that finds none keeps the step waiting); then `flow_step` := `next` and
// `then` runs.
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

// Whether a line starts an item or is another version of the item above it.
enum Version : bool { kItem = false, kOr = true };

// The flow step a line leaves: the one after the step it answered at, unless it says another.
inline constexpr int32_t kFollow = -1;
inline constexpr int32_t kDone = 0;  // the checklist's flow is over: back to step 0

// A line as the checklist reads; its counts come from numbered().
struct Line {
    Version version;
    bool (*when)();
    const char *folder;
    const char *file;
    const char *(*pick)();
    void (*then)();
    int32_t next = kFollow;
};

// Where a checklist starts: the count of the GREEN press its first item answers, and the flow step
// it answers at. Most start at the phase's first press; a checklist that carries on from another
// in the same phase starts where that one stops.
struct Start {
    int32_t green = 1;
    int32_t flow = 0;
};

// The lines with their counts. An item's versions answer at the same press and flow step; the
// flow step after an item is the one its first version leaves.
template <std::size_t N>
consteval std::array<Step, N> numbered(const Line (&lines)[N], Start start = {}) {
    std::array<Step, N> steps{};
    int32_t green = start.green - 1;
    int32_t flow = start.flow;   // the step the item under way answers at
    int32_t after = start.flow;  // the step the last item's first version left
    for (std::size_t i = 0; i < N; ++i) {
        const Line &l = lines[i];
        if (l.version == kItem || i == 0) {
            ++green;
            flow = after;
        }
        const int32_t next = l.next == kFollow ? flow + 1 : l.next;
        if (l.version == kItem || i == 0) after = next;
        steps[i] = Step{green, flow, l.when, l.folder, l.file, l.pick, next, l.then};
    }
    return steps;
}

}  // namespace deckbar
