/*
 * Resolves the /proc/self/exe link once and keeps the answer, or the link's own path when it
 * cannot be read.
 */
#include "updater/program_path.hpp"

#include <system_error>

namespace tessary::updater {

const std::filesystem::path& running_program_path() {
    static const std::filesystem::path path = [] {
        std::error_code error;
        auto resolved = std::filesystem::read_symlink("/proc/self/exe", error);
        return error ? std::filesystem::path("/proc/self/exe") : resolved;
    }();
    return path;
}

} // namespace tessary::updater
