// What the crew said and when, worked out from the trace as it grows: every voice (a file played
// alone, or a group's files one after another) with the updates it lasts, the voices that play over
// one another, the same file started again soon after itself, the files the sound folder does not
// hold, and the run's audio mixed into one file.
//
// A voice lasts as the sound library times it: a readable file under the sound folder its real
// length, any other file the default number of updates; TerminateSounds cuts every voice short.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "crew/files.hpp"
#include "crew/trace.hpp"
#include "sound_files.hpp"

namespace crew::scenario {

struct VoiceSettings {
    std::filesystem::path sound_root;  // empty: no files, every file lasts default_ticks
    int rate = 18;                     // updates per second
    int default_ticks = 36;            // length of a file that is not there; 0: it takes no time
    // A file started again within this many seconds of its last start, by another play, is a
    // repeat. (Three seconds: longer than any crew call takes to be heard, shorter than any
    // checklist pause.)
    int repeat_seconds = 3;
    // The sample rate the run's audio is mixed at, when it is: a recording the mix cannot take
    // (one it cannot resample) counts as broken. 0: no audio.
    int32_t mix_rate = 0;
};

// One voice that started while others still played, or a file started again too soon.
struct Overlap {
    enum class What { Over, Repeat };
    What what = What::Over;
    int64_t update = 0;      // when the later one started
    std::size_t record = 0;  // trace position of the record that started it
    std::string module;      // who started it
    std::string started;     // the file that started
    std::string playing;     // Over: the file of another voice still playing then; Repeat: empty
    std::string playing_module;
    std::string describe() const;  // as the scenario writes it ("'a.wav' over 'b.wav'", "'a.wav' again")
};

// A file played that the sound folder has not got (or that is there but no readable sound).
struct MissingFile {
    std::string path;
    bool broken = false;  // there, but not a sound
    int64_t first_update = 0;
    std::string module;  // who played it first
    int times = 0;
    std::string why;  // broken: what is wrong with it
};

class VoiceLog {
public:
    explicit VoiceLog(VoiceSettings settings);

    // Every record of the trace, in order; `index` is its position in the trace.
    void add(const Record &r, std::size_t index);

    const std::vector<Overlap> &overlaps() const { return overlaps_; }
    // No crew voice plays in `update` (the one about to run, when it is the count of updates so far).
    bool quiet_at(int64_t update) const;
    // Only when a sound folder is set: every file played that it does not hold, in first-play order.
    std::vector<MissingFile> missing() const;
    // Every file played, alone or in a group, once each in first-play order.
    const std::vector<std::string> &played() const { return played_; }

    // The run's audio, `updates` long, mono 16-bit at `sample_rate`, into `out` (open) and put in
    // place; false with `error` when it cannot be written. Audio of more than `plain_wav_bytes` of
    // samples is written as RF64, whose sizes are 64-bit, since a plain WAV's 32-bit ones would wrap.
    bool write_audio(files::OutputFile &out, int64_t updates, int32_t sample_rate, std::string &error,
                     uint64_t plain_wav_bytes = kPlainWavBytes) const;
    // The most samples a plain WAV holds, in bytes: its sizes are 32-bit, and its header and a
    // writer's chunks take some of them.
    static constexpr uint64_t kPlainWavBytes = 0xFFFFFFFFull - (1u << 20);

    struct Segment {
        std::string path;
        int64_t start = 0;   // update it starts in
        int64_t length = 0;  // updates
    };
    struct Voice {
        std::string module;
        std::vector<Segment> segments;  // one after another
        int64_t start = 0;
        int64_t end = 0;  // first update it no longer plays in
    };
    // Every voice so far, in start order (each cut short where the sounds were terminated).
    const std::vector<Voice> &voices() const { return voices_; }

private:
    int64_t length_of(const std::string &path);
    void start_voice(const Record &r, std::size_t index, const std::vector<std::string> &files);
    void note_played(const std::string &path, int64_t update, const std::string &module);

    VoiceSettings settings_;
    sound::Catalogue files_;
    std::vector<Voice> voices_;
    std::vector<std::size_t> playing_;  // voices that may still play
    std::vector<Overlap> overlaps_;
    struct LastStart {
        std::string path;
        int64_t update;
        std::size_t voice;
    };
    std::vector<LastStart> last_starts_;
    std::vector<MissingFile> played_missing_;
    std::vector<std::string> played_;
};

}  // namespace crew::scenario
