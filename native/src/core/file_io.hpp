#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "core/result.hpp"

// Whole-file reads and writes whose failures carry the operating system's text.
namespace tessary {

// The display text of a file-system error, as the page receives it: the system's message followed by its
// number, "No such file or directory (os error 2)".
inline std::string os_error_text(const std::error_code& error) {
    return fmt::format("{} (os error {})", error.message(), error.value());
}
inline std::string os_error_text(int error) {
    return os_error_text(std::error_code(error, std::generic_category()));
}

struct FileCloser {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};

// The file's whole content.
inline Result<std::vector<std::uint8_t>> read_file_bytes(const std::filesystem::path& path) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) return fail(os_error_text(errno));
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[64 * 1024];
    errno = 0;
    for (;;) {
        std::size_t got = std::fread(chunk, 1, sizeof chunk, file.get());
        bytes.insert(bytes.end(), chunk, chunk + got);
        if (got < sizeof chunk) break;
    }
    // A folder opens and fails only when read.
    if (std::ferror(file.get())) return fail(os_error_text(errno != 0 ? errno : EIO));
    return bytes;
}

// Creates the file or replaces its whole content with the bytes, in one go.
inline VoidResult write_file_bytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return fail(os_error_text(errno));
    std::size_t written = std::fwrite(bytes.data(), 1, bytes.size(), file);
    int error = written == bytes.size() ? 0 : errno;
    if (std::fclose(file) != 0 && error == 0) error = errno;
    if (error != 0) return fail(os_error_text(error));
    return {};
}

} // namespace tessary
