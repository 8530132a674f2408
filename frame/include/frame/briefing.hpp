// What the briefing panels share: the spoken briefing composed part by part into a sound group,
// and the display strings that show a choice at full brightness.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/elements.hpp"
#include "frame/gauge.h"
#include "frame/sound.hpp"

namespace frame {

// One part of a spoken briefing: its folder and the file the current choices name (null: none).
struct BriefingPart {
    const char *folder;
    const char *(*file)();
};

// `step` counts the parts appended; once the group has played it holds this value.
template <std::size_t N>
constexpr int32_t briefing_played(const BriefingPart (&)[N]) {
    return static_cast<int32_t>(N) + 1;
}

// One tick of composing: part n is appended when `step` is n - 1 and the part names a file; a part
// that names none waits, and the parts after it with it. With every part named, all of them and
// the play happen in one tick. Returns whether the group played in this tick.
template <std::size_t N>
bool compose_briefing(const char *group, const BriefingPart (&parts)[N], int32_t &step) {
    constexpr auto kComposed = static_cast<int32_t>(N);
    for (int32_t i = 0; i < kComposed; ++i) {
        if (step != i) continue;
        if (const char *file = parts[i].file()) {
            group_add_file(group, parts[i].folder, file);
            step = i + 1;
        }
    }
    if (step != kComposed) return false;
    group_play(group);
    step = kComposed + 1;
    return true;
}

}  // namespace frame
