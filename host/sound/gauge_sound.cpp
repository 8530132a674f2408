// GaugeSound: the sound library substitute. It plays nothing aloud; it keeps the groups, knows how
// long each sound lasts and reports every operation to the platform, which hands it to the host's
// trace attributed to the module whose callback is running.
//
// A file lasts its real length when it is a readable sound under the configured sound folder (its
// frames over its sample rate, in updates at the host's rate, rounded up), otherwise the configured
// default number of updates; a file that is there but cannot be read is reported once. Each play
// is reported with the seconds it lasts (a group's files one after another). Playing_Sound_Status is 1 from
// the update a sound starts through its last update. All state lives in this library, so unloading it forgets the
// groups.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "crew/platform_control.hpp"
#include "frame/sound_library.h"
#include "sound_files.hpp"

namespace {

namespace platform = crew::platform;

std::map<std::string, std::vector<std::string>, std::less<>> groups;
int64_t busy_through = -1;  // last update on which a sound still plays

// Each file is looked at once while its folder stays the same, so a broken one costs one look and
// is reported once.
crew::sound::Catalogue &catalogue() {
    static crew::sound::Catalogue files;
    const std::string &root = platform::sound_settings().sound_root;
    if (files.root() != std::filesystem::path(root)) files = crew::sound::Catalogue(root);
    return files;
}

void report(platform::SoundOp op, std::string_view path, std::string_view group,
            const std::vector<std::string> *files = nullptr, std::string_view detail = {}, double length_s = 0.0) {
    platform::report_sound(platform::SoundEvent{op, path, group, files, detail, length_s});
}

// How long a file plays: its real length when it is a readable sound under the sound folder,
// otherwise the configured default. A file found broken on its first look is reported by the
// caller, after the play it belongs to.
struct Length {
    int64_t updates = 0;
    double seconds = 0.0;
    const crew::sound::FileInfo *broken = nullptr;
};

Length length_of(std::string_view path) {
    const platform::SoundSettings &settings = platform::sound_settings();
    const crew::sound::FileInfo *broken = nullptr;
    if (!settings.sound_root.empty()) {
        crew::sound::Catalogue &files = catalogue();
        const bool first_look = !files.known(path);
        const crew::sound::FileInfo &info = files.info(path);
        if (info.state == crew::sound::FileInfo::State::Ok)
            return {info.updates(settings.rate), static_cast<double>(info.frames) / info.sample_rate};
        if (first_look && info.state == crew::sound::FileInfo::State::Broken) broken = &info;
    }
    const int64_t ticks = settings.default_ticks > 0 ? settings.default_ticks : 0;
    return {ticks, static_cast<double>(ticks) / (settings.rate > 0 ? settings.rate : 18), broken};
}

void report_broken(std::string_view path, const Length &length) {
    if (length.broken) report(platform::SoundOp::BrokenFile, path, {}, nullptr, length.broken->error);
}

void start(int64_t updates) {
    if (updates <= 0) return;
    const int64_t through = platform::update() + updates - 1;
    if (through > busy_through) busy_through = through;
}

const char *safe(const char *s) { return s ? s : ""; }

}  // namespace

#ifdef _WIN32
#define SOUND_EXPORT extern "C" __declspec(dllexport)
#else
#define SOUND_EXPORT extern "C" __attribute__((visibility("default")))
#endif

SOUND_EXPORT int32_t GaugePlaySound(const char *path, const char *, int32_t) {
    const Length length = length_of(safe(path));
    report(platform::SoundOp::Play, safe(path), {}, nullptr, {}, length.seconds);
    report_broken(safe(path), length);
    start(length.updates);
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
    std::vector<Length> lengths;
    double seconds = 0.0;
    for (const std::string &f : files) seconds += lengths.emplace_back(length_of(f)).seconds;
    report(platform::SoundOp::GroupPlay, {}, safe(group), &files, {}, seconds);
    int64_t total = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        report_broken(files[i], lengths[i]);
        total += lengths[i].updates;
    }
    start(total);
}

// Reported with the group's files when there was such a group, so the trace tells a delete that
// found nothing.
SOUND_EXPORT void DeleteSoundGroup(const char *group) {
    auto it = groups.find(std::string_view(safe(group)));
    report(platform::SoundOp::GroupDelete, {}, safe(group), it != groups.end() ? &it->second : nullptr);
    if (it != groups.end()) groups.erase(it);
}

SOUND_EXPORT void AddSoundToGroup(const char *path, const char *group) {
    report(platform::SoundOp::GroupAdd, safe(path), safe(group));
    auto it = groups.find(std::string_view(safe(group)));
    if (it == groups.end()) it = groups.emplace(safe(group), std::vector<std::string>{}).first;
    it->second.emplace_back(safe(path));
}

SOUND_EXPORT int32_t Playing_Sound_Status(void) { return platform::update() <= busy_through ? 1 : 0; }

SOUND_EXPORT void Set_sound_status_zero(void) { busy_through = -1; }
