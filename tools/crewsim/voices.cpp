#include "voices.hpp"

#include <fmt/format.h>
#ifndef CREWSIM_NO_AUDIO  // the Windows test host mixes no audio
#include <sndfile.h>
#endif

#include <algorithm>
#include <limits>
#include <map>

#include "crew_voice.hpp"
#include "expect.hpp"
#include "limiter.hpp"

namespace crew::scenario {

std::string Overlap::describe() const {
    if (what == What::Repeat) return fmt::format("{} again", quote(started));
    return fmt::format("{} over {}", quote(started), quote(playing));
}

// files_ is built from settings_, not from the argument, which has been moved from by then;
// settings_ must therefore stay declared before files_.
VoiceLog::VoiceLog(VoiceSettings settings) : settings_(std::move(settings)), files_(settings_.sound_root) {}

int64_t VoiceLog::length_of(const std::string &path) {
    if (!settings_.sound_root.empty()) {
        const sound::FileInfo &info = files_.info(path);
        if (info.state == sound::FileInfo::State::Ok) return info.updates(settings_.rate);
    }
    return settings_.default_ticks > 0 ? settings_.default_ticks : 0;
}

void VoiceLog::note_played(const std::string &path, int64_t update, const std::string &module) {
    if (std::find(played_.begin(), played_.end(), path) == played_.end()) played_.push_back(path);
    if (settings_.sound_root.empty()) return;
    const sound::FileInfo &info = files_.info(path);
    // A recording the audio's mix cannot take is as broken for this run as one that is no sound.
    std::string why = settings_.mix_rate > 0 ? sound::mix_problem(info, settings_.mix_rate) : std::string();
    if (info.state == sound::FileInfo::State::Ok && why.empty()) return;
    if (why.empty()) why = info.error;
    auto it = std::find_if(played_missing_.begin(), played_missing_.end(),
                           [&](const MissingFile &m) { return m.path == path; });
    if (it == played_missing_.end()) {
        played_missing_.push_back(
            MissingFile{path, info.state != sound::FileInfo::State::Missing, update, module, 0, std::move(why)});
        it = played_missing_.end() - 1;
    }
    ++it->times;
}

void VoiceLog::start_voice(const Record &r, std::size_t index, const std::vector<std::string> &files) {
    const int64_t u = r.update;
    Voice v;
    v.module = r.module;
    v.start = u;
    int64_t at = u;
    for (const std::string &f : files) {
        const int64_t len = length_of(f);
        v.segments.push_back(Segment{f, at, len});
        note_played(f, at, r.module);
        at += len;
    }
    v.end = at;

    // Voices still playing when this one starts: the file each is on at that update.
    std::erase_if(playing_, [&](std::size_t i) { return voices_[i].end <= u; });
    // Only voices over voices: a sound (the tug's engine, a chime) under a call is no overlap.
    if (v.end > v.start && !v.segments.empty() && is_crew_voice(v.segments.front().path)) {
        for (std::size_t i : playing_) {
            const Voice &w = voices_[i];
            std::string on;
            for (const Segment &s : w.segments)
                if (s.start <= u && u < s.start + s.length) on = s.path;
            if (on.empty() || !is_crew_voice(on)) continue;
            overlaps_.push_back(
                Overlap{Overlap::What::Over, u, index, r.module, v.segments.front().path, on, w.module});
        }
    }
    // A file that another play started shortly before: within a group a file may come twice (the
    // digits of a number), so only starts from other voices count.
    const int64_t window = static_cast<int64_t>(settings_.repeat_seconds) * std::max(settings_.rate, 1);
    const std::size_t self = voices_.size();
    for (const Segment &s : v.segments) {
        for (LastStart &l : last_starts_) {
            if (l.path != s.path) continue;
            if (l.voice != self && s.start - l.update < window)
                overlaps_.push_back(Overlap{Overlap::What::Repeat, s.start, index, r.module, s.path, {}, {}});
        }
        auto it = std::find_if(last_starts_.begin(), last_starts_.end(),
                               [&](const LastStart &l) { return l.path == s.path; });
        if (it == last_starts_.end()) {
            last_starts_.push_back(LastStart{s.path, s.start, self});
        } else {
            *it = LastStart{s.path, s.start, self};
        }
    }
    voices_.push_back(std::move(v));
    if (voices_.back().end > u) playing_.push_back(self);
}

void VoiceLog::add(const Record &r, std::size_t index) {
    switch (r.kind) {
    case Kind::SoundPlay: start_voice(r, index, {r.text}); break;
    case Kind::GroupPlay:
        if (!r.files.empty()) start_voice(r, index, r.files);
        break;
    case Kind::SoundTerminate:
        // Everything still playing stops at this update.
        for (std::size_t i : playing_) {
            Voice &v = voices_[i];
            if (v.end <= r.update) continue;
            v.end = r.update;
            // A finished file keeps its length, the one playing is cut and a later one drops to
            // zero: with 100 to 136 and 136 to 156, a stop at 120 leaves 20 and 0.
            for (Segment &s : v.segments) s.length = std::clamp<int64_t>(r.update - s.start, 0, s.length);
        }
        playing_.clear();
        break;
    default: break;
    }
}

bool VoiceLog::quiet_at(int64_t update) const {
    return std::none_of(playing_.begin(), playing_.end(), [&](std::size_t i) {
        const Voice &v = voices_[i];
        return v.end > update && !v.segments.empty() && in_crew_folder(v.segments.front().path);
    });
}

std::vector<MissingFile> VoiceLog::missing() const { return played_missing_; }

#ifdef CREWSIM_NO_AUDIO
bool VoiceLog::write_audio(files::OutputFile &, int64_t, int32_t, std::string &error, uint64_t) const {
    error = "this build mixes no audio (the Windows test host has no libsndfile)";
    return false;
}
#else
namespace {

// Closes the file on each way out of write_audio(), errors included; after a failed open the
// handle is null and there is nothing to close.
struct Writer {
    SNDFILE *f = nullptr;
    ~Writer() {
        if (f) sf_close(f);
    }
};

}  // namespace

bool VoiceLog::write_audio(files::OutputFile &out, int64_t updates, int32_t sample_rate, std::string &error,
                           uint64_t plain_wav_bytes) const {
    const int64_t rate = std::max(settings_.rate, 1);
    auto sample_at = [&](int64_t update) { return update * sample_rate / rate; };

    // Each file's samples, decoded once however often it plays.
    std::map<std::string, std::vector<float>, std::less<> > decoded;
    auto samples_of = [&](const std::string &path) -> const std::vector<float> & {
        auto it = decoded.find(path);
        if (it != decoded.end()) return it->second;
        std::vector<float> s;
        std::string unreadable;  // reported with the files the folder lacks
        if (!settings_.sound_root.empty())
            s = sound::read_mono(sound::file_for(settings_.sound_root, path), sample_rate, unreadable);
        return decoded.emplace(path, std::move(s)).first->second;
    };

    // Where each file sounds: a group's files follow one another as their samples end (a file that
    // is not there is silence for as long as the library counts it); a termination cuts it.
    struct Piece {
        int64_t from, to;  // samples
        const std::vector<float> *samples;
    };
    std::vector<Piece> pieces;
    for (const Voice &v : voices_) {
        int64_t at = sample_at(v.start);
        const int64_t cut = sample_at(v.end);
        for (const Segment &s : v.segments) {
            const std::vector<float> &samples = samples_of(s.path);
            const int64_t len = samples.empty() ? sample_at(s.start + s.length) - sample_at(s.start)
                                                : static_cast<int64_t>(samples.size());
            const int64_t to = std::min(at + len, cut);
            if (to > at && !samples.empty()) pieces.push_back(Piece{at, to, &samples});
            at += len;
        }
    }
    std::sort(pieces.begin(), pieces.end(), [](const Piece &a, const Piece &b) { return a.from < b.from; });

    // The length is known before a sample is written, so the format is chosen once: RF64 past what
    // a plain WAV's 32-bit sizes can say, which a day of more than about 27 hours would wrap.
    constexpr uint64_t kBytesPerSample = 2;
    const bool rf64 = static_cast<uint64_t>(sample_at(updates)) * kBytesPerSample > plain_wav_bytes;
    SF_INFO info{};
    info.samplerate = sample_rate;
    info.channels = 1;
    info.format = (rf64 ? SF_FORMAT_RF64 : SF_FORMAT_WAV) | SF_FORMAT_PCM_16;
    Writer w;
    if (!out.flush() || !(w.f = sf_open_fd(out.descriptor(), SFM_WRITE, &info, SF_FALSE))) {
        error = out.failed() ? out.error() : sf_strerror(nullptr);
        return false;
    }
    sf_command(w.f, SFC_SET_CLIPPING, nullptr, SF_TRUE);  // never needed after the limiter; a last guard

    // Mixed a block at a time, so a long day needs no more memory than its voices. The voices add up
    // in floating point, with room above full scale, and the limiter brings the sum under its ceiling.
    const int64_t total = sample_at(updates);
    constexpr int64_t kBlock = 1 << 16;
    std::vector<float> block, limited;
    Limiter limiter(sample_rate);
    auto write = [&](bool last) {
        if (last) limiter.flush(limited);
        const auto n = static_cast<sf_count_t>(limited.size());
        const bool ok = sf_writef_float(w.f, limited.data(), n) == n;
        limited.clear();
        if (!ok) error = sf_strerror(w.f);
        return ok;
    };
    std::size_t next = 0;
    std::vector<const Piece *> active;
    for (int64_t from = 0; from < total; from += kBlock) {
        const int64_t to = std::min(from + kBlock, total);
        block.assign(static_cast<std::size_t>(to - from), 0.0f);
        while (next < pieces.size() && pieces[next].from < to) active.push_back(&pieces[next++]);
        for (const Piece *p : active) {
            const int64_t a = std::max(p->from, from), b = std::min(p->to, to);
            for (int64_t i = a; i < b; ++i)
                block[static_cast<std::size_t>(i - from)] += (*p->samples)[static_cast<std::size_t>(i - p->from)];
        }
        std::erase_if(active, [&](const Piece *p) { return p->to <= to; });
        limiter.process(block, limited);
        if (!write(false)) return false;
    }
    if (!write(true)) return false;
    // The header's sizes are written as the file is closed: a failure there is a failure too.
    const int closed = sf_close(w.f);
    w.f = nullptr;
    if (closed != 0) {
        error = sf_error_number(closed);
        return false;
    }
    if (!out.commit()) {
        error = out.error();
        return false;
    }
    return true;
}

#endif

}  // namespace crew::scenario
