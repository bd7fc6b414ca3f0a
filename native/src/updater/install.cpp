/*
 * Unpacks a zstd package into a temporary file and swaps that file in for the installed program.
 * The old program is only read for its owner and mode until the rename, so the steps that can fail
 * come before it. TemporaryFile owns both the descriptor and the name, which lets every early
 * return clean up by itself.
 */
#include "updater/install.hpp"

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zstd.h>

#include <fmt/format.h>

namespace tessary::updater {

namespace {

std::string error_text(int number) {
    return std::strerror(number);
}

// The temporary file beside the program: removed when it goes unless kept.
class TemporaryFile {
public:
    TemporaryFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
    ~TemporaryFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!kept_) ::unlink(path_.c_str());
    }
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    VoidResult close() {
        // The descriptor is given up before closing, so the destructor does not close it a second
        // time, even when this close fails.
        int fd = std::exchange(fd_, -1);
        if (::close(fd) != 0)
            return fail(fmt::format("could not write the new program: {}", error_text(errno)));
        return {};
    }
    void keep() { kept_ = true; }

private:
    std::string path_;
    int fd_;
    bool kept_ = false;
};

VoidResult write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t written = ::write(fd, data, size);
        // A signal may interrupt the write before any byte is taken; the same bytes are then tried
        // again.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0)
            return fail(
                fmt::format("could not write the new program: {}", error_text(written < 0 ? errno : EIO)));
        // A write may take only part of the data, so the rest goes in the next round.
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return {};
}

VoidResult unpack_into(std::string_view package, int fd, std::uint64_t max_bytes) {
    std::unique_ptr<ZSTD_DStream, decltype(&ZSTD_freeDStream)> stream(ZSTD_createDStream(), ZSTD_freeDStream);
    if (!stream) return fail("could not unpack the update: out of memory");
    ZSTD_initDStream(stream.get());
    std::string buffer(ZSTD_DStreamOutSize(), '\0');
    ZSTD_inBuffer in{package.data(), package.size(), 0};
    std::uint64_t total = 0;
    // Holds zstd's last result, which is 0 once a frame is fully decoded and flushed. Starting at
    // 1 makes an empty package enter the loop and end as cut short.
    size_t last = 1;
    // Output can still be waiting inside zstd after the input is used up, so both conditions are
    // needed.
    while (in.pos < in.size || last != 0) {
        ZSTD_outBuffer out{buffer.data(), buffer.size(), 0};
        std::size_t before = in.pos;
        last = ZSTD_decompressStream(stream.get(), &out, &in);
        if (ZSTD_isError(last))
            return fail(fmt::format("the update package is not a zstd stream: {}", ZSTD_getErrorName(last)));
        total += out.pos;
        // Checked before writing, so no more than max_bytes reach the disk.
        if (total > max_bytes)
            return fail(fmt::format("the update package unpacks to more than {} bytes", max_bytes));
        TRY_VOID(write_all(fd, buffer.data(), out.pos));
        // All input is used, this round moved nothing and the frame is still open, so further
        // rounds could not finish it.
        if (in.pos == in.size && out.pos == 0 && in.pos == before && last != 0)
            return fail("the update package is cut short");
    }
    if (total == 0) return fail("the update package holds an empty program");
    return {};
}

} // namespace

VoidResult install_program(std::string_view package, const std::filesystem::path& program,
                           std::uint64_t max_bytes) {
    struct stat current {};
    if (::stat(program.c_str(), &current) != 0)
        return fail(
            fmt::format("cannot find the running program {}: {}", program.string(), error_text(errno)));
    auto folder = program.parent_path();
    // A rename replaces a file only within one file system, hence the same folder. For a program
    // `app` the pattern is `.app.update-XXXXXX`, and mkostemp writes the real name over the X's in
    // place.
    std::string pattern = (folder / ("." + program.filename().string() + ".update-XXXXXX")).string();
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        // Saved at once, because building the message could change errno.
        int number = errno;
        return fail(
            fmt::format("cannot install the update: the folder {} cannot be written ({}); install the "
                        "new version from the website instead",
                        folder.string(), error_text(number)));
    }
    TemporaryFile temporary(pattern, fd);
    TRY_VOID(unpack_into(package, temporary.fd(), max_bytes));
    // Same owner and mode as the program it replaces (the owner only where we may set it).
    if (::fchown(temporary.fd(), current.st_uid, current.st_gid) != 0 && errno != EPERM)
        return fail(fmt::format("could not give the new program its owner: {}", error_text(errno)));
    // mkostemp makes a file only its owner can read and write, so the execute bits come from here.
    // It follows the change of owner, which can clear the set-user and set-group bits.
    if (::fchmod(temporary.fd(), current.st_mode & 07777) != 0)
        return fail(fmt::format("could not give the new program its mode: {}", error_text(errno)));
    // Flushed before the rename, so that a crash cannot leave the program's name on unwritten
    // contents.
    if (::fsync(temporary.fd()) != 0)
        return fail(fmt::format("could not write the new program: {}", error_text(errno)));
    // Closed explicitly because the destructor would drop an error.
    TRY_VOID(temporary.close());
    if (::rename(temporary.path().c_str(), program.c_str()) != 0)
        return fail(fmt::format("could not put the new program in place of {}: {}", program.string(),
                                error_text(errno)));
    temporary.keep();
    // The rename itself reaches the disk with the folder.
    if (int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

} // namespace tessary::updater
