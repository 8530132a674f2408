/*
 * Reads whole input files under a size limit, turns raw text into one printable line, and writes
 * output files that appear under their final name only when complete. The small wrappers at the
 * top give Windows and POSIX one set of calls, so the rest is written once. Reading judges the
 * path first and then the opened descriptor by the same test. Writing runs open, write, then
 * commit: bytes gather in a buffer, go to a temporary file beside the target, and are renamed over
 * it at the end. An empty temporary path marks a target written in place, and the first error
 * sticks and stops later writes.
 */
#include "crew/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#else
#include <unistd.h>
#endif

namespace crew::files {

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
using Stat = struct _stat64;
int stat_of(const fs::path &p, Stat &st) { return _wstat64(p.c_str(), &st); }
int stat_open(int fd, Stat &st) { return _fstat64(fd, &st); }
int open_read(const fs::path &p) { return _wopen(p.c_str(), _O_RDONLY | _O_BINARY); }
int open_new(const fs::path &p) { return _wopen(p.c_str(), _O_WRONLY | _O_BINARY | _O_CREAT | _O_EXCL, 0666); }
int open_in_place(const fs::path &p) { return _wopen(p.c_str(), _O_WRONLY | _O_BINARY); }
long long read_some(int fd, char *to, std::size_t n) { return _read(fd, to, static_cast<unsigned>(n)); }
long long write_some(int fd, const char *from, std::size_t n) { return _write(fd, from, static_cast<unsigned>(n)); }
int sync_file(int fd) { return _commit(fd); }
int close_file(int fd) { return _close(fd); }
int remove_file(const fs::path &p) { return _wunlink(p.c_str()); }
int process_id() { return _getpid(); }
bool is_fifo(const Stat &) { return false; }
bool is_socket(const Stat &) { return false; }
bool is_block(const Stat &) { return false; }
bool is_char(const Stat &st) { return (st.st_mode & _S_IFMT) == _S_IFCHR; }
bool is_dir(const Stat &st) { return (st.st_mode & _S_IFMT) == _S_IFDIR; }
bool is_reg(const Stat &st) { return (st.st_mode & _S_IFMT) == _S_IFREG; }
#else
using Stat = struct stat;
int stat_of(const fs::path &p, Stat &st) { return ::stat(p.c_str(), &st); }
int stat_open(int fd, Stat &st) { return ::fstat(fd, &st); }
// Never blocks: a FIFO swapped in after the check opens at once and is refused by its fstat.
int open_read(const fs::path &p) { return ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); }
int open_new(const fs::path &p) { return ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); }
// A FIFO that no program reads fails at once (ENXIO) instead of waiting for a reader.
int open_in_place(const fs::path &p) {
    const int fd = ::open(p.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // Non-blocking mode is wanted for the open alone. Left on, a write to a full pipe would fail
    // with EAGAIN, which write_all takes as an error, instead of waiting for the reader.
    if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}
long long read_some(int fd, char *to, std::size_t n) { return ::read(fd, to, n); }
long long write_some(int fd, const char *from, std::size_t n) { return ::write(fd, from, n); }
int sync_file(int fd) { return ::fsync(fd); }
int close_file(int fd) { return ::close(fd); }
int remove_file(const fs::path &p) { return ::unlink(p.c_str()); }
int process_id() { return static_cast<int>(::getpid()); }
bool is_fifo(const Stat &st) { return S_ISFIFO(st.st_mode); }
bool is_socket(const Stat &st) { return S_ISSOCK(st.st_mode); }
bool is_block(const Stat &st) { return S_ISBLK(st.st_mode); }
bool is_char(const Stat &st) { return S_ISCHR(st.st_mode); }
bool is_dir(const Stat &st) { return S_ISDIR(st.st_mode); }
bool is_reg(const Stat &st) { return S_ISREG(st.st_mode); }
#endif

std::string reason(int error) { return std::generic_category().message(error); }

// Whole multiples of 2^20 read as MB, anything else as exact bytes: 16777216 gives "16 MB",
// 20000000 gives "20000000 bytes".
std::string size_text(std::uintmax_t bytes) {
    if (bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MB";
    return std::to_string(bytes) + " bytes";
}

// Why a file of this kind is no input; "" for a regular file within the limit.
std::string judge(const Stat &st, std::uintmax_t limit) {
    if (is_dir(st)) return "is a folder, not a file";
    if (is_fifo(st)) return "is a FIFO (a named pipe), not a file";
    if (is_char(st)) return "is a character device, not a file";
    if (is_block(st)) return "is a block device, not a file";
    if (is_socket(st)) return "is a socket, not a file";
    if (!is_reg(st)) return "is not a regular file";
    const auto size = static_cast<std::uintmax_t>(st.st_size);
    // A file of exactly the limit passes; one byte more is refused.
    if (size > limit) return "is " + std::to_string(size) + " bytes, over the limit of " + size_text(limit);
    return "";
}

std::string stat_failure(int error) {
    if (error == ENOENT) return "does not exist";
    if (error == ENOTDIR) return "does not exist (a part of its path is not a folder)";
    return "cannot be read: " + reason(error);
}

// A write may take fewer bytes than asked, so it goes on from where the last one stopped: if 60 of
// 100 bytes are taken, the next call offers the remaining 40. `error` is set only when the result
// is false.
bool write_all(int fd, const char *data, std::size_t size, int &error) {
    while (size > 0) {
        const long long n = write_some(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        // Zero bytes taken with no error would repeat this loop without end, so it counts as an
        // I/O error.
        if (n == 0) {
            error = EIO;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

constexpr std::size_t kOutputBuffer = 64 * 1024;

}  // namespace

std::string not_an_input(const fs::path &file, std::uintmax_t limit) {
    Stat st{};
    // stat follows links, so a link to a regular file is judged as that file.
    if (stat_of(file, st) != 0) return stat_failure(errno);
    return judge(st, limit);
}

bool read_input(const fs::path &file, std::uintmax_t limit, std::string &text, std::string &why) {
    why = not_an_input(file, limit);
    if (!why.empty()) return false;
    const int fd = open_read(file);
    if (fd < 0) {
        why = "cannot be read: " + reason(errno);
        return false;
    }
    Stat st{};
    // The path may name another file by now than the one judged above. This looks at the
    // descriptor that will really be read.
    if (stat_open(fd, st) != 0) {
        why = "cannot be read: " + reason(errno);
        close_file(fd);
        return false;
    }
    why = judge(st, limit);
    if (!why.empty()) {
        close_file(fd);
        return false;
    }
    // Read to the limit and one byte past it, so that a file that grows while it is read is still
    // held to the limit.
    text.clear();
    // judge() has already held this size to the limit, so the reservation cannot exceed it.
    text.reserve(static_cast<std::size_t>(st.st_size));
    char chunk[64 * 1024];
    for (;;) {
        const long long n = read_some(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            why = "cannot be read: " + reason(errno);
            close_file(fd);
            return false;
        }
        if (n == 0) break;
        text.append(chunk, static_cast<std::size_t>(n));
        // Tested after each append, so the text overshoots the limit by at most one chunk of 64
        // KB. On this failure `text` keeps what was read, and callers must go by the result.
        if (text.size() > limit) {
            why = "grew past the limit of " + size_text(limit) + " while it was read";
            close_file(fd);
            return false;
        }
    }
    close_file(fd);
    return true;
}

std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up are negative and would pass the test for values
        // below 0x20. As unsigned they are copied unchanged, which keeps UTF-8 text whole.
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '\0': out += "\\0"; continue;
        case '\t': out += "\\t"; continue;
        case '\n': out += "\\n"; continue;
        case '\r': out += "\\r"; continue;
        default: break;
        }
        if (u < 0x20 || u == 0x7F) {
            // Backslash, x, two digits and the closing NUL: byte 0x1B becomes \x1B.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", u);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

// After commit() nothing is open and the temporary path is empty, so this does nothing then.
OutputFile::~OutputFile() { discard(); }

// Returns false so that callers can record the reason and leave in one statement. A later reason
// does not replace the first, which is nearest the cause.
bool OutputFile::fail(std::string why) {
    if (error_.empty()) error_ = std::move(why);
    return false;
}

void OutputFile::close_quietly() {
    if (fd_ >= 0) close_file(fd_);
    fd_ = -1;
}

bool OutputFile::open(const fs::path &target) {
    // An object may be opened again; an earlier output not yet committed is dropped here.
    discard();
    target_ = target;
    final_ = target;
    error_.clear();
    buffer_.clear();
    Stat st{};
    const bool exists = stat_of(target, st) == 0;
    if (exists && is_dir(st)) return fail("it is a folder");
    if (exists && !is_reg(st)) {
        // A device or a pipe: there is nothing to put in place, so it is written directly.
        fd_ = open_in_place(target);
        if (fd_ < 0) return fail(errno == ENXIO ? "it is a FIFO that no program reads" : reason(errno));
        return true;
    }
    std::error_code ec;
    if (exists) {
        // A link to the file: the file is replaced, the link stays.
        const fs::path resolved = fs::canonical(target, ec);
        if (!ec) final_ = resolved;
    }
    fs::path dir = final_.parent_path();
    const std::string name = final_.filename().string();
    // The file sits in the target's own folder, so the rename stays within one file system. For
    // out.txt and process 1234 the first name is .out.txt.1234-0.tmp; if that is taken, the number
    // after the dash goes up.
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        temporary_ = dir / ("." + name + "." + std::to_string(process_id()) + "-" + std::to_string(attempt) + ".tmp");
        fd_ = open_new(temporary_);
        if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) {
        // Saved first, since later calls may change errno.
        const int error = errno;
        temporary_.clear();
        if (error == ENOENT)
            return fail("the folder " + (dir.empty() ? fs::path(".") : dir).string() + " does not exist");
        return fail(reason(error));
    }
#ifndef _WIN32
    // A file written over keeps its permissions.
    if (exists) ::fchmod(fd_, st.st_mode & 07777);
#endif
    buffer_.reserve(kOutputBuffer);
    return true;
}

bool OutputFile::write(std::string_view bytes) {
    if (fd_ < 0 || failed()) return false;
    buffer_.append(bytes);
    // Data goes out once the buffer holds 65536 bytes or more, so true may only mean that the
    // bytes are buffered.
    return buffer_.size() < kOutputBuffer || flush();
}

bool OutputFile::flush() {
    if (fd_ < 0 || failed()) return false;
    int error = 0;
    if (!write_all(fd_, buffer_.data(), buffer_.size(), error)) return fail(reason(error));
    buffer_.clear();
    return true;
}

bool OutputFile::commit() {
    if (fd_ < 0) return fail(error_.empty() ? "the file was not opened" : error_);
    // Also false when an earlier write failed, so a damaged output does not reach the rename.
    bool ok = flush();
    // A file system may take a write and fail it only when the data reaches the disk: the sync
    // and the close are where that shows.
    if (ok && !temporary_.empty() && sync_file(fd_) != 0) ok = fail(reason(errno));
    const int fd = fd_;
    // Cleared before the close, whatever its outcome, so that discard() or the destructor cannot
    // close the same number again.
    fd_ = -1;
    if (close_file(fd) != 0 && ok) ok = fail(reason(errno));
    // Renaming comes last, once the data is synced and the descriptor closed; Windows generally
    // refuses to rename an open file.
    if (ok && !temporary_.empty()) {
        std::error_code ec;
        fs::rename(temporary_, final_, ec);
        if (ec) ok = fail(ec.message());
    }
    if (!ok) {
        if (!temporary_.empty()) remove_file(temporary_);
        temporary_.clear();
        return false;
    }
    temporary_.clear();
    return true;
}

// Closing comes before removal because Windows does not normally delete an open file. error_ stays
// readable afterwards. For a target written in place, bytes already flushed cannot be taken back.
void OutputFile::discard() {
    close_quietly();
    if (!temporary_.empty()) remove_file(temporary_);
    temporary_.clear();
    buffer_.clear();
}

}  // namespace crew::files
