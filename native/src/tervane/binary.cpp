/*
 * Decides which copy of the companion mod's executable counts and reports its state. The one named
 * by the environment variable wins over the installed one, which counts only when its version file
 * matches the tag. Without an override, asking for readiness or status creates the mod folder as a
 * side effect, while the ensure command just returns the suspension text.
 */
#include "tervane/binary.hpp"

#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#include "core/file_io.hpp"
#include "core/utf8.hpp"
#include "tervane/process.hpp"

namespace tessary::tervane {

std::optional<std::filesystem::path> tervane_mod_dir(const app::AppHandle& app) {
    auto data_dir = app.app_data_dir();
    if (!data_dir) return std::nullopt;
    auto folder = *data_dir / MOD_FOLDER;
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

std::optional<std::filesystem::path> tervane_exe_override() {
    // getenv needs a terminated string, which a string_view does not promise, so the name is
    // copied first.
    const char* value = std::getenv(std::string(OVERRIDE_VARIABLE).c_str());
    if (!value || !*value || !is_valid_utf8(value)) return std::nullopt;
    std::filesystem::path path(value);
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    return path;
}

bool tervane_binary_ready(const app::AppHandle& app) {
    if (tervane_exe_override()) return true;
    auto folder = tervane_mod_dir(app);
    if (!folder) return false;
    std::error_code error;
    if (!std::filesystem::is_regular_file(*folder / MOD_EXE, error)) return false;
    auto bytes = read_file_bytes(*folder / VERSION_FILE);
    if (!bytes) return false;
    std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    if (!is_valid_utf8(text)) return false;
    // Trimming lets a version file ending in a newline match; any other tag counts as not ready.
    return trim_unicode_white_space(text) == VERSION_TAG;
}

TervaneBinaryStatus describe_tervane_binary(const app::AppHandle& app) {
    if (tervane_exe_override()) return {true, "override", "override"};
    if (tervane_binary_ready(app)) return {true, "cached", std::string(VERSION_TAG)};
    // This is the tag wanted, not one found on disk.
    return {false, "absent", std::string(VERSION_TAG)};
}

TervaneBinaryStatus tervane_binary_status(const app::AppHandle& app) {
    return describe_tervane_binary(app);
}

VoidResult tervane_ensure_binary(const app::AppHandle& app) {
    (void)app;
    return fail(suspended_text());
}

} // namespace tessary::tervane
