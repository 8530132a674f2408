// GaugeSound: the sound library substitute. It plays nothing aloud; it keeps the groups, knows how
// long each sound lasts and reports every operation to the platform, which hands it to the host's
// trace attributed to the module whose callback is running.
//
// A file lasts its real length when it exists under the configured sound folder (the WAV header's
// data size over its byte rate, in updates at the host's rate, rounded up), otherwise the
// configured default number of updates. Playing_Sound_Status is 1 from the update a sound starts
// through its last update. All state lives in this library, so unloading it forgets the groups.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "crew/platform_control.hpp"
#include "frame/sound_library.h"

namespace {

namespace platform = crew::platform;

std::map<std::string, std::vector<std::string>, std::less<>> groups;
int64_t busy_through = -1;  // last update on which a sound still plays

uint32_t le32(const unsigned char *p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Length of a RIFF WAVE file in seconds as data bytes and byte rate; false when the file does not
// exist or is not a WAV file with a format and a data chunk.
bool wav_length(const std::string &file, uint64_t &data_bytes, uint32_t &byte_rate) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    unsigned char riff[12];
    if (!in.read(reinterpret_cast<char *>(riff), 12) || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "WAVE", 4) != 0)
        return false;
    byte_rate = 0;
    for (;;) {
        unsigned char chunk[8];
        if (!in.read(reinterpret_cast<char *>(chunk), 8)) return false;
        const uint32_t size = le32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            unsigned char fmt[16];
            if (size < 16 || !in.read(reinterpret_cast<char *>(fmt), 16)) return false;
            byte_rate = le32(fmt + 8);
            in.seekg(static_cast<std::streamoff>(size) - 16 + static_cast<std::streamoff>(size & 1), std::ios::cur);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            data_bytes = size;
            return byte_rate != 0;
        } else {
            in.seekg(static_cast<std::streamoff>(size) + static_cast<std::streamoff>(size & 1), std::ios::cur);
        }
        if (!in) return false;
    }
}

// Updates a file plays for.
int64_t length_in_updates(std::string_view path) {
    const platform::SoundSettings &settings = platform::sound_settings();
    if (!settings.sound_root.empty()) {
        std::string file = settings.sound_root;
        if (file.back() != '/') file.push_back('/');
        for (char c : path) file.push_back(c == '\\' ? '/' : c);
        uint64_t data_bytes = 0;
        uint32_t byte_rate = 0;
        if (wav_length(file, data_bytes, byte_rate)) {
            const auto rate = static_cast<uint64_t>(settings.rate > 0 ? settings.rate : 18);
            return static_cast<int64_t>((data_bytes * rate + byte_rate - 1) / byte_rate);
        }
    }
    return settings.default_ticks > 0 ? settings.default_ticks : 0;
}

void start(int64_t updates) {
    if (updates <= 0) return;
    const int64_t through = platform::update() + updates - 1;
    if (through > busy_through) busy_through = through;
}

void report(platform::SoundOp op, std::string_view path, std::string_view group,
            const std::vector<std::string> *files = nullptr) {
    platform::report_sound(platform::SoundEvent{op, path, group, files});
}

const char *safe(const char *s) { return s ? s : ""; }

}  // namespace

#define SOUND_EXPORT extern "C" __attribute__((visibility("default")))

SOUND_EXPORT int32_t GaugePlaySound(const char *path, const char *, int32_t) {
    report(platform::SoundOp::Play, safe(path), {});
    start(length_in_updates(safe(path)));
    return 1;
}

// Bound by the modules, never called; stopping one file stops the lot, which is all a caller
// could observe here.
SOUND_EXPORT int32_t GaugeStopSound(const char *) {
    busy_through = -1;
    return 1;
}

// Stops every sound. The groups stay: they belong to the modules that composed them, and another
// module's kill must not take them away; they go when the library unloads.
SOUND_EXPORT void TerminateSounds(void) {
    report(platform::SoundOp::Terminate, {}, {});
    busy_through = -1;
}

SOUND_EXPORT void PlaySoundGroup(const char *group) {
    static const std::vector<std::string> empty;
    auto it = groups.find(std::string_view(safe(group)));
    const std::vector<std::string> &files = it != groups.end() ? it->second : empty;
    report(platform::SoundOp::GroupPlay, {}, safe(group), &files);
    int64_t total = 0;
    for (const std::string &f : files) total += length_in_updates(f);
    start(total);
}

SOUND_EXPORT void DeleteSoundGroup(const char *group) {
    report(platform::SoundOp::GroupDelete, {}, safe(group));
    if (auto it = groups.find(std::string_view(safe(group))); it != groups.end()) groups.erase(it);
}

SOUND_EXPORT void AddSoundToGroup(const char *path, const char *group) {
    report(platform::SoundOp::GroupAdd, safe(path), safe(group));
    auto it = groups.find(std::string_view(safe(group)));
    if (it == groups.end()) it = groups.emplace(safe(group), std::vector<std::string>{}).first;
    it->second.emplace_back(safe(path));
}

SOUND_EXPORT int32_t Playing_Sound_Status(void) { return platform::update() <= busy_through ? 1 : 0; }

SOUND_EXPORT void Set_sound_status_zero(void) { busy_through = -1; }
