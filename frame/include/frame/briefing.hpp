// What the briefing panels share: the spoken briefing composed part by part into a sound group,
// and the display strings that show a choice at full brightness.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "frame/elements.hpp"
#include "frame/gauge.h"
#include "frame/sound.hpp"
#include "frame/tables.hpp"

namespace frame {

// A choice of a briefing panel: the text it shows and the recording that briefs it (in the folder
// of the briefing's part).
struct BriefingChoice {
    RowText text;
    const char *file;
};

// The airports both briefing panels know, in the order their selectors step through them; the
// recording of each has the same name in the arrival's, the approach's and the departure's folder.
struct BriefingAirport {
    RowText code;
    const char *file;
    bool departure;  // the departure panel offers it (it has a departure briefing)
};
// clang-format off
inline constexpr BriefingAirport kBriefingAirports[] = {
    // code  file        departure
    {"CYUL", "cyul.wav", true},
    {"CYVR", "cyvr.wav", true},
    {"CYYZ", "cyyz.wav", true},
    {"EDDF", "eddf.wav", true},
    {"EDDM", "eddm.wav", true},
    {"EGCC", "egcc.wav", true},
    {"EGLL", "egll.wav", true},
    {"EGPF", "egpf.wav", true},
    {"EHAM", "eham.wav", true},
    {"EIDW", "eidw.wav", true},
    {"KATL", "katl.wav", true},
    {"KBOS", "kbos.wav", true},
    {"KDEN", "kden.wav", true},
    {"KJFK", "kjfk.wav", true},
    {"KLAX", "klax.wav", true},
    {"KSFO", "ksfo.wav", true},
    {"LEMD", "lemd.wav", true},
    {"LFPB", "lfpb.wav", true},
    {"RCTP", "rctp.wav", false},
    {"RKSI", "rksi.wav", true},
};
// clang-format on

// Which of the briefing panels' selectors a list of airports is for.
enum class Briefed { arrival, departure };

constexpr std::size_t briefed_airports(Briefed briefed) {
    std::size_t n = 0;
    for (const BriefingAirport &a : kBriefingAirports) n += briefed == Briefed::arrival || a.departure ? 1 : 0;
    return n;
}

// A selector's choices: the panel's own first ones, then the airports it offers, in order.
template <Briefed B, std::size_t Lead>
consteval std::array<BriefingChoice, Lead + briefed_airports(B)> airport_choices(const BriefingChoice (&lead)[Lead]) {
    std::array<BriefingChoice, Lead + briefed_airports(B)> choices{};
    std::size_t n = 0;
    for (const BriefingChoice &c : lead) choices[n++] = c;
    for (const BriefingAirport &a : kBriefingAirports) {
        if (B == Briefed::departure && !a.departure) continue;
        BriefingChoice &c = choices[n++];
        for (std::size_t i = 0; i < sizeof a.code; ++i) c.text[i] = a.code[i];
        c.file = a.file;
    }
    return choices;
}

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
