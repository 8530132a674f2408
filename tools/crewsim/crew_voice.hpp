// Which recordings are the crew's voices: those under the crew's folder. The aircraft's own sounds
// (a test tone, a chime) play too, but nobody speaks in them.
#pragma once

#include <string>
#include <string_view>

namespace crew::scenario {

inline constexpr std::string_view kCrewFolder = "sound\\jumpseat\\md11\\";

inline bool is_crew_voice(std::string_view path) { return path.starts_with(kCrewFolder); }

// A recording as a reader names it: "tx\2.wav" of "sound\jumpseat\md11\tx\2.wav".
inline std::string short_path(std::string_view path) {
    return std::string(is_crew_voice(path) ? path.substr(kCrewFolder.size()) : path);
}

}  // namespace crew::scenario
