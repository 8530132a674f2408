// The recordings under a sound folder, read with libsndfile: each file's length, and its samples
// for the run's audio. A file is opened once per catalogue; a missing file and a file that is not a
// readable sound are told apart, so the first is a missing voice and the second a broken one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace crew::sound {

// The file under `root` for a crew path ("sound\jumpseat\md11\tx\2.wav": backslashes are folders).
std::filesystem::path file_for(const std::filesystem::path &root, std::string_view crew_path);

struct FileInfo {
    enum class State { Missing, Broken, Ok };
    State state = State::Missing;
    int64_t frames = 0;       // sample frames (Ok only)
    int32_t sample_rate = 0;  // frames per second (Ok only)
    std::string error;        // what is wrong with a broken file

    // Updates the file plays for at `rate` updates per second, rounded up.
    int64_t updates(int32_t rate) const;
};

// What libsndfile makes of the file; never walks a broken header.
FileInfo inspect(const std::filesystem::path &file);

// Mono samples in [-1, 1] at `sample_rate`, channels averaged and resampled; empty when the file
// cannot be read or resampled, with `error` saying why (empty for a readable file of no samples).
std::vector<float> read_mono(const std::filesystem::path &file, int32_t sample_rate, std::string &error);

// Why a readable recording cannot be mixed at `sample_rate` (a rate the resampler cannot convert
// from, as 1 Hz to 22050 Hz); empty when it can.
std::string mix_problem(const FileInfo &info, int32_t sample_rate);

// Writes mono 16-bit PCM; false with `error` set when the file cannot be written.
bool write_mono(const std::filesystem::path &file, const std::vector<float> &samples, int32_t sample_rate,
                std::string &error);

// Each crew path's file looked at once, however often it is played.
class Catalogue {
public:
    explicit Catalogue(std::filesystem::path root = {}) : root_(std::move(root)) {}
    const std::filesystem::path &root() const { return root_; }
    const FileInfo &info(std::string_view crew_path);
    bool known(std::string_view crew_path) const { return files_.find(crew_path) != files_.end(); }

private:
    std::filesystem::path root_;
    std::map<std::string, FileInfo, std::less<>> files_;
};

}  // namespace crew::sound
