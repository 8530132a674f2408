// Which recordings are the crew's voices: those under the crew's folder that somebody speaks in.
// The aircraft's own sounds (a test tone) play too, and so do the crew folder's sounds (the tug's
// engine, the tow bar, a chime, a click), but nobody speaks in them: the voice table
// (scripts/voices/words.tsv) says which is which. A recording the table does not know is taken as a
// voice, so that a new call is never overlooked.
#pragma once

#include <string>
#include <string_view>

namespace crew::scenario {

inline constexpr std::string_view kCrewFolder = "sound\\jumpseat\\md11\\";

inline bool in_crew_folder(std::string_view path) { return path.starts_with(kCrewFolder); }

// A recording of the crew's folder that somebody speaks in (voice_table.cpp).
bool is_crew_voice(std::string_view path);

// A recording as a reader names it: "tx\2.wav" of "sound\jumpseat\md11\tx\2.wav".
inline std::string short_path(std::string_view path) {
    return std::string(in_crew_folder(path) ? path.substr(kCrewFolder.size()) : path);
}

}  // namespace crew::scenario
