// What every recording the crew plays says and who says it: scripts/voices/words.tsv, built into
// the tool. The viewer captions each voice with it, and the voice pack and its listening test are
// made from the same table.
//
//   const Line *line = voice_line("sound\\jumpseat\\md11\\tx\\2.wav");
//   if (line) show(line->speaker, line->words);  // "first officer", "Take-off speeds, cross-check."
//
// The table has four tab-separated columns (file, speaker, place, words) under a header row; lines
// that start with # are comments. Its head in words.tsv says what each column holds.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "embedded.hpp"

namespace crew::scenario {

struct Line {
    std::string_view file;     // as the crew plays it: "sound\jumpseat\md11\tx\2.wav"
    std::string_view speaker;  // one of kSpeakers
    std::string_view place;    // one of kPlaces
    std::string_view words;    // what is said, numbers in words; for a sound, what it is ("chime")
    bool speech() const { return speaker != kNotSpeech; }

    static constexpr std::string_view kNotSpeech = "sound";
};

inline constexpr std::string_view kSpeakers[] = {"captain",    "first officer", "flight engineer", "purser",
                                                 "cabin crew", "ground crew",   Line::kNotSpeech};
inline constexpr std::string_view kPlaces[] = {"flight deck", "cabin PA", "ground headset"};

// A table read from its text. The lines point into `text`, which must outlive them.
struct VoiceTable {
    std::vector<Line> lines;          // in the table's order; rows with a fault are left out
    std::vector<std::string> errors;  // "line 12: unknown speaker 'pilot'", one per faulty row
};
VoiceTable parse_voice_table(std::string_view text);

// The built-in table's row for a file as played, or nullptr. Case and the kind of slash do not
// matter, as on the simulator's own file system ("SOUND/jumpseat/MD11/tx/2.WAV" finds the same row).
const Line *voice_line(std::string_view played);
// Every row of the built-in table, and what was wrong with it (empty: nothing).
const VoiceTable &voice_table();

// The table's file, as embed_files.cmake builds it in.
std::span<const EmbeddedFile> voice_table_files();

}  // namespace crew::scenario
