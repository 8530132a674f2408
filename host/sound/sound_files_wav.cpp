// The recordings' lengths in the Windows test host, which has no libsndfile: a RIFF/WAVE file's
// format and data chunks give its sample rate and frames. Only WAVE files are readable here; any
// other file under the sound folder counts as broken (on Linux libsndfile reads more formats).
#include <cstring>
#include <fstream>
#include <system_error>

#include "crew/files.hpp"
#include "sound_files.hpp"

namespace crew::sound {
namespace {

uint32_t le32(const unsigned char *p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
uint16_t le16(const unsigned char *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

FileInfo broken(std::string why) {
    FileInfo info;
    info.state = FileInfo::State::Broken;
    info.error = std::move(why);
    return info;
}

}  // namespace

FileInfo inspect(const std::filesystem::path &file) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return FileInfo{};  // Missing
    if (std::string why = files::not_an_input(file, files::kRecordingLimit); !why.empty()) return broken(why);
    std::ifstream in(file, std::ios::binary);
    unsigned char riff[12];
    if (!in.read(reinterpret_cast<char *>(riff), sizeof riff) || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "WAVE", 4) != 0)
        return broken("not a RIFF/WAVE file");
    uint32_t sample_rate = 0;
    uint16_t block_align = 0;
    // Chunks in any order; each is walked by its own size, never past the file.
    unsigned char chunk[8];
    while (in.read(reinterpret_cast<char *>(chunk), sizeof chunk)) {
        const uint32_t size = le32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            unsigned char fmt[16];
            if (size < sizeof fmt || !in.read(reinterpret_cast<char *>(fmt), sizeof fmt))
                return broken("short format chunk");
            sample_rate = le32(fmt + 4);
            block_align = le16(fmt + 12);
            in.seekg(static_cast<std::streamoff>(size - sizeof fmt + (size & 1u)), std::ios::cur);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (sample_rate == 0 || block_align == 0) return broken("no sample rate or channels");
            FileInfo info;
            info.state = FileInfo::State::Ok;
            info.frames = static_cast<int64_t>(size / block_align);
            info.sample_rate = static_cast<int32_t>(sample_rate);
            return info;
        } else {
            in.seekg(static_cast<std::streamoff>(size + (size & 1u)), std::ios::cur);
        }
    }
    return broken("no data chunk");
}

// The Windows test host mixes no audio, so nothing is ever resampled here.
std::string mix_problem(const FileInfo &, int32_t) { return {}; }

}  // namespace crew::sound
