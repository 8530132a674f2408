// What the sound files' readers share: the file for a crew path, a length in updates, and the
// catalogue that looks at each file once. The readers themselves are sound_files.cpp (libsndfile)
// and, in the Windows test host, sound_files_wav.cpp.
#include "sound_files.hpp"

namespace crew::sound {

std::filesystem::path file_for(const std::filesystem::path &root, std::string_view crew_path) {
    std::filesystem::path file = root;
    std::string part;
    for (char c : crew_path) {
        if (c == '\\' || c == '/') {
            if (!part.empty()) file /= part;
            part.clear();
        } else {
            part.push_back(c);
        }
    }
    if (!part.empty()) file /= part;
    return file;
}

int64_t FileInfo::updates(int32_t rate) const {
    if (state != State::Ok || sample_rate <= 0 || frames <= 0) return 0;
    const int64_t r = rate > 0 ? rate : 18;
    return (frames * r + sample_rate - 1) / sample_rate;
}

const FileInfo &Catalogue::info(std::string_view crew_path) {
    if (auto it = files_.find(crew_path); it != files_.end()) return it->second;
    FileInfo info = root_.empty() ? FileInfo{} : inspect(file_for(root_, crew_path));
    return files_.emplace(std::string(crew_path), std::move(info)).first->second;
}

}  // namespace crew::sound
