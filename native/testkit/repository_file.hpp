#pragma once

#include <filesystem>
#include <system_error>

namespace tessary::testkit {

// A file of the repository that holds the running test program's build folder (build/ or build/sanitize/,
// so the depth varies): the first folder above the program that holds `relative`. Falls back to `relative`.
inline std::filesystem::path repository_file(const std::filesystem::path& relative) {
    std::error_code error;
    auto folder = std::filesystem::canonical("/proc/self/exe", error).parent_path();
    for (; !folder.empty() && folder != folder.parent_path(); folder = folder.parent_path())
        if (std::filesystem::exists(folder / relative)) return folder / relative;
    return relative;
}

} // namespace tessary::testkit
