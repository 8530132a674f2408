/*
 * Measures, loads and saves sound files through libsndfile, with libsamplerate changing the rate.
 * Each function opens its own handle and shares no state with the others. Loading runs in a fixed
 * order: decode interleaved frames, average them to one channel, then resample only if the rates
 * differ. Failures come back as a state, an empty vector or false.
 */
#include "sound_files.hpp"

#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <system_error>

namespace crew::sound {

namespace {

// Closes the handle on every return path; error text taken from the handle is copied before this
// runs.
struct Closer {
    SNDFILE *f;
    ~Closer() {
        if (f) sf_close(f);
    }
};

}  // namespace

FileInfo inspect(const std::filesystem::path &file) {
    FileInfo info;
    std::error_code ec;
    // A directory, or a path whose status can't be read, also counts as Missing; the error_code
    // overload keeps this from throwing.
    if (!std::filesystem::is_regular_file(file, ec)) return info;  // Missing
    SF_INFO sf{};
    SNDFILE *f = sf_open(file.c_str(), SFM_READ, &sf);
    Closer closer{f};
    if (!f) {
        info.state = FileInfo::State::Broken;
        // A failed open leaves no handle, so the null form fetches the error.
        info.error = sf_strerror(nullptr);
        return info;
    }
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

std::vector<float> read_mono(const std::filesystem::path &file, int32_t sample_rate) {
    SF_INFO sf{};
    SNDFILE *f = sf_open(file.c_str(), SFM_READ, &sf);
    Closer closer{f};
    if (!f || sf.channels <= 0 || sf.samplerate <= 0 || sf.frames <= 0) return {};
    const auto channels = static_cast<std::size_t>(sf.channels);
    std::vector<float> interleaved(static_cast<std::size_t>(sf.frames) * channels);
    const sf_count_t got = sf_readf_float(f, interleaved.data(), sf.frames);
    if (got <= 0) return {};
    // Sized by the frames decoded, which can be fewer than the header promised.
    std::vector<float> mono(static_cast<std::size_t>(got));
    for (std::size_t i = 0; i < mono.size(); ++i) {
        float sum = 0.0f;
        for (std::size_t c = 0; c < channels; ++c) sum += interleaved[i * channels + c];
        mono[i] = sum / static_cast<float>(channels);
    }
    if (sf.samplerate == sample_rate) return mono;

    const double ratio = static_cast<double>(sample_rate) / sf.samplerate;
    // Rounded up plus one spare frame: 1000 frames from 44100 to 48000 give 1088.4, so 1090 are
    // reserved.
    std::vector<float> out(static_cast<std::size_t>(std::ceil(static_cast<double>(mono.size()) * ratio)) + 1);
    SRC_DATA data{};
    data.data_in = mono.data();
    data.input_frames = static_cast<long>(mono.size());
    data.data_out = out.data();
    data.output_frames = static_cast<long>(out.size());
    data.src_ratio = ratio;
    if (src_simple(&data, SRC_SINC_FASTEST, 1) != 0) return {};
    // Drops the reserved frames the converter did not fill.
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
    if (sf_writef_float(f, samples.data(), n) != n) {
        error = sf_strerror(f);
        return false;
    }
    return true;
}

}  // namespace crew::sound
