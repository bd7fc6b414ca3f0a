#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "app/app_handle.hpp"
#include "core/result.hpp"
#include "json/encode.hpp"
#include "json/record.hpp"

// The companion mod's executable: installed in a folder of its own under the application-data folder
// and tagged with a version file, or named by FMT_TERVANE_EXE. Providing it is switched off in this
// release; its status can still be asked.
namespace tessary::tervane {

inline constexpr std::string_view MOD_FOLDER = "tervane-mod";
inline constexpr std::string_view MOD_EXE = "FM26 Tervane Mod.exe";
inline constexpr std::string_view VERSION_FILE = ".version";
inline constexpr std::string_view VERSION_TAG = "tervane-mod-v1.0.0";
inline constexpr std::string_view OVERRIDE_VARIABLE = "FMT_TERVANE_EXE";

struct TervaneBinaryStatus {
    bool ready = false;
    std::string source;
    std::string version;
    bool operator==(const TervaneBinaryStatus&) const = default;
};

// The mod folder, created with its missing parents (a failure to create it is ignored); nothing when
// the application-data folder is not known.
std::optional<std::filesystem::path> tervane_mod_dir(const app::AppHandle& app);

// The executable FMT_TERVANE_EXE names, when it is set, valid UTF-8, not empty and an existing regular
// file.
std::optional<std::filesystem::path> tervane_exe_override();

// The override counts, or the installed executable's version file holds the current tag.
bool tervane_binary_ready(const app::AppHandle& app);

TervaneBinaryStatus describe_tervane_binary(const app::AppHandle& app);

// The commands.
TervaneBinaryStatus tervane_binary_status(const app::AppHandle& app);
VoidResult tervane_ensure_binary(const app::AppHandle& app);

} // namespace tessary::tervane

template <> struct tessary::json::Record<tessary::tervane::TervaneBinaryStatus> {
    using T = tessary::tervane::TervaneBinaryStatus;
    static constexpr std::string_view name = "TervaneBinaryStatus";
    static constexpr auto fields = std::tuple{
        field("ready", &T::ready),
        field("source", &T::source),
        field("version", &T::version),
    };
};
