/*
 * Judges, loads and writes sound files through libsndfile, and converts sample rates with
 * libsamplerate. Loading runs in a fixed order: `inspect` classifies the file, `mix_problem`
 * checks the rate conversion, and only then are samples decoded, averaged to one channel and
 * resampled. Failures come back as a state or an error text, and no handle outlives the function
 * that opened it.
 */
#include "sound_files.hpp"

#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <system_error>

#include "crew/files.hpp"

namespace crew::sound {

namespace {

// Closes the handle on every return path, early ones included. It accepts null, so it can be set
// up before the open is checked. A copy would close the same handle twice.
struct Closer {
    SNDFILE *f;
    ~Closer() {
        if (f) sf_close(f);
    }
};

}  // namespace

FileInfo inspect(const std::filesystem::path &file) {
    FileInfo info;
    // With an error code the lookup does not throw; a lookup that fails reads as false, so the
    // file counts as Missing.
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return info;  // Missing
    // A folder, a FIFO or a device in the recording's place is there but no sound, and is never
    // opened: libsndfile would wait on a FIFO for ever.
    if (std::string why = files::not_an_input(file, files::kRecordingLimit); !why.empty()) {
        info.state = FileInfo::State::Broken;
        info.error = std::move(why);
        return info;
    }
    SF_INFO sf{};
    SNDFILE *f = sf_open(file.c_str(), SFM_READ, &sf);
    Closer closer{f};
    if (!f) {
        info.state = FileInfo::State::Broken;
        // With no handle to ask, libsndfile gives the reason for the last failed open through
        // null.
        info.error = sf_strerror(nullptr);
        return info;
    }
    // Zero frames pass as Ok here; `read_mono` then returns empty with no error.
    if (sf.samplerate <= 0 || sf.channels <= 0 || sf.frames < 0) {
        info.state = FileInfo::State::Broken;
        info.error = "no sample rate or channels";
        return info;
    }
    info.state = FileInfo::State::Ok;
    info.frames = sf.frames;
    info.sample_rate = sf.samplerate;
    return info;
}

// Empty also comes back for a file that is not Ok, so check the state first. The ratio is output
// over input: 44100 Hz to 22050 Hz gives 0.5.
std::string mix_problem(const FileInfo &info, int32_t sample_rate) {
    if (info.state != FileInfo::State::Ok || info.sample_rate == sample_rate) return {};
    const double ratio = static_cast<double>(sample_rate) / info.sample_rate;
    if (src_is_valid_ratio(ratio)) return {};
    return "its sample rate of " + std::to_string(info.sample_rate) + " Hz is too far from the mix's " +
           std::to_string(sample_rate) + " Hz to resample";
}

std::vector<float> read_mono(const std::filesystem::path &file, int32_t sample_rate, std::string &error) {
    error.clear();
    const FileInfo info = inspect(file);
    if (info.state != FileInfo::State::Ok) {
        error = info.state == FileInfo::State::Missing ? "not there" : info.error;
        return {};
    }
    if (info.frames <= 0) return {};
    error = mix_problem(info, sample_rate);
    if (!error.empty()) return {};
    SF_INFO sf{};
    SNDFILE *f = sf_open(file.c_str(), SFM_READ, &sf);
    Closer closer{f};
    // This is a second open, so the header is checked again rather than taken from `inspect`.
    if (!f || sf.channels <= 0 || sf.samplerate <= 0 || sf.frames <= 0) {
        error = f ? "no sample rate or channels" : sf_strerror(nullptr);
        return {};
    }
    // Read a block at a time, so that only the mono samples are held whole.
    const auto channels = static_cast<std::size_t>(sf.channels);
    constexpr sf_count_t kBlock = 4096;
    std::vector<float> interleaved(static_cast<std::size_t>(kBlock) * channels);
    std::vector<float> mono;
    mono.reserve(static_cast<std::size_t>(sf.frames));
    // Counts are in frames, not floats, and the last block may be short: 10000 frames arrive as
    // 4096, 4096 and 1808.
    for (sf_count_t got = 0; (got = sf_readf_float(f, interleaved.data(), kBlock)) > 0;) {
        for (std::size_t i = 0; i < static_cast<std::size_t>(got); ++i) {
            float sum = 0.0f;
            for (std::size_t c = 0; c < channels; ++c) sum += interleaved[i * channels + c];
            mono.push_back(sum / static_cast<float>(channels));
        }
    }
    if (mono.empty()) {
        error = "no samples could be read";
        return {};
    }
    if (sf.samplerate == sample_rate) return mono;

    const double ratio = static_cast<double>(sample_rate) / sf.samplerate;
    // Rounded up with one frame spare: 1001 frames at ratio 0.5 get room for 502. The resize below
    // trims to what was produced.
    std::vector<float> out(static_cast<std::size_t>(std::ceil(static_cast<double>(mono.size()) * ratio)) + 1);
    SRC_DATA data{};
    data.data_in = mono.data();
    data.input_frames = static_cast<long>(mono.size());
    data.data_out = out.data();
    data.output_frames = static_cast<long>(out.size());
    data.src_ratio = ratio;
    if (const int fault = src_simple(&data, SRC_SINC_FASTEST, 1); fault != 0) {
        error = std::string("the resampler refused it: ") + src_strerror(fault);
        return {};
    }
    out.resize(static_cast<std::size_t>(data.output_frames_gen));
    return out;
}

bool write_mono(const std::filesystem::path &file, const std::vector<float> &samples, int32_t sample_rate,
                std::string &error) {
    SF_INFO sf{};
    sf.samplerate = sample_rate;
    sf.channels = 1;
    sf.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE *f = sf_open(file.c_str(), SFM_WRITE, &sf);
    Closer closer{f};
    if (!f) {
        error = sf_strerror(nullptr);
        return false;
    }
    // Clip rather than wrap: voices that overlap add up past full scale.
    sf_command(f, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    const auto n = static_cast<sf_count_t>(samples.size());
    // A short count is a failure. No samples still succeeds, since 0 equals 0.
    if (sf_writef_float(f, samples.data(), n) != n) {
        error = sf_strerror(f);
        return false;
    }
    return true;
}

}  // namespace crew::sound
