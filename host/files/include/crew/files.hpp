// Files in and out, the same way wherever the tool reads or writes one. An input (a scenario, a
// flight segment, a panel.cfg, a settings file, a recording) is a regular file under a size limit,
// read at once, or refused with why before anything waits on it or fills memory with it: a folder,
// a FIFO, a device or a file too large is never read. An output (a trace, a played list, a
// timeline, the audio, a recording of a session) is written to a temporary file beside it and
// renamed into place only once complete, every write, flush and close checked, so that a failure
// leaves what was there before, never half a file under the final name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace crew::files {

// The most a text input may hold: far above any real one, and small enough that what its reader
// builds of it stays within a few tens of MB (a scenario's parsed form takes about 30 times its
// text, a panel.cfg's about 5 times).
inline constexpr std::uintmax_t kTextLimit = std::uintmax_t{16} << 20;     // any other text
inline constexpr std::uintmax_t kScenarioLimit = std::uintmax_t{1} << 20;  // a scenario, or a flight's files together
inline constexpr std::uintmax_t kPanelLimit = std::uintmax_t{4} << 20;     // a panel.cfg (an aircraft's: tens of KB)
inline constexpr std::uintmax_t kSettingsLimit = std::uintmax_t{1} << 20;  // the add-on's settings file
// The most one recording may hold: a crew call lasts seconds, this is minutes of stereo at 44.1 kHz.
inline constexpr std::uintmax_t kRecordingLimit = std::uintmax_t{64} << 20;

// Why `file` is not a regular file of at most `limit` bytes ("is a folder, not a file", "is a FIFO
// (a named pipe), not a file", "is 20000000 bytes, over the limit of 16 MB", "does not exist"), or
// "" when it is one. Nothing is opened.
std::string not_an_input(const std::filesystem::path &file, std::uintmax_t limit);

// The whole of a regular file of at most `limit` bytes into `text`; false with `why` set (as
// not_an_input says it, or why it could not be read) otherwise.
bool read_input(const std::filesystem::path &file, std::uintmax_t limit, std::string &text, std::string &why);

// Text quoted in a message, with every control byte written out (\0, \t, \n, \r, \xHH), so that
// the message is one line, is not cut at a NUL and shows what the file holds.
std::string printable(std::string_view text);

// An output file, written beside its target and renamed onto it by commit(). A target that is a
// device or a FIFO (/dev/null, /dev/stdout, a pipe to another program) is written in place, still
// with every write checked. Dropped without commit(), the temporary file goes and the target is as
// it was.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    // Creates the temporary file; false with error() set when the target cannot be written (a
    // folder, a folder that does not exist, no permission, a FIFO no program reads).
    bool open(const std::filesystem::path &target);
    bool is_open() const { return fd_ >= 0; }

    // Buffered; false once any write failed (later writes are dropped, error() keeps the first reason).
    bool write(std::string_view bytes);
    // What is buffered, to the file.
    bool flush();
    // Flushed, synced, closed and renamed onto the target. false with error() set: the temporary
    // file is removed and the target is as it was.
    bool commit();
    // Closed and removed; the target is as it was.
    void discard();

    bool failed() const { return !error_.empty(); }
    const std::string &error() const { return error_; }  // "No space left on device", ...
    const std::filesystem::path &target() const { return target_; }
    // The open file, for a writer that writes it itself (libsndfile); flush() anything written
    // through write() first.
    int descriptor() const { return fd_; }

private:
    bool fail(std::string why);
    void close_quietly();

    std::filesystem::path target_;     // as given, for messages
    std::filesystem::path final_;      // where commit() renames to (a link's target resolved)
    std::filesystem::path temporary_;  // empty when written in place
    int fd_ = -1;
    std::string buffer_;
    std::string error_;
};

}  // namespace crew::files
