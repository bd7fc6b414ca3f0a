#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "updater/manifest.hpp"
#include "json/value.hpp"

// The shell's updater: asks the update service whether a newer version exists, downloads its package
// and checks the package's minisign signature against the update key, and puts the new program in place
// of the running one.
namespace tessary::updater {

inline constexpr std::string_view LOG_TARGET = "app_lib::updater";
inline constexpr std::string_view ENDPOINT_VARIABLE = "TESSARY_UPDATE_ENDPOINT";
inline constexpr std::string_view PUBKEY_VARIABLE = "TESSARY_UPDATE_PUBKEY";

// The largest package the updater downloads.
inline constexpr std::uint64_t MAX_PACKAGE_BYTES = 256ull << 20;

struct UpdaterConfig {
    // The update service's address, with "{{target}}", "{{arch}}" and "{{current_version}}" in it.
    std::string endpoint;
    // The Base64 text of a minisign public-key file: the key every package must be signed with.
    std::string pubkey;
    // What replaced the compiled-in values, logged once at the first use.
    std::vector<std::string> overrides;
};

// The compiled-in update service and key.
UpdaterConfig compiled_in_config();
// The compiled-in values, each replaced by TESSARY_UPDATE_ENDPOINT or TESSARY_UPDATE_PUBKEY when set.
UpdaterConfig config_from_environment();

// The operating system and processor names that the endpoint's placeholders take.
std::string_view update_target();
std::string_view update_arch();

struct UpdaterOptions {
    std::string current_version;
    // The program file an install replaces.
    std::filesystem::path program;
    std::chrono::milliseconds connect_timeout{30'000};
    // A download that receives nothing for this long ends as timed out.
    std::chrono::milliseconds stall_limit{60'000};
    std::uint64_t max_package = MAX_PACKAGE_BYTES;
};

// An update that a check found, under the id the later steps name it by.
struct FoundUpdate {
    std::uint32_t rid = 0;
    std::string version;
    std::string current_version;
    std::string body;
    std::optional<std::string> date;
    bool required = false;
    std::optional<std::string> min_supported;
};

// {rid, version, currentVersion, body, date, required, minSupported}.
json::Value to_json(const FoundUpdate& update);

class Updater {
public:
    // Receives the download's events: {event "Started", data {contentLength}}, {event "Progress", data
    // {chunkLength}} per piece, {event "Finished"}.
    using EventSink = std::function<void(const json::Value&)>;

    Updater(UpdaterConfig config, UpdaterOptions options);

    // Nothing when the service has no newer version (204, or a version not newer than the running one).
    Result<std::optional<FoundUpdate>> check(std::optional<std::chrono::milliseconds> timeout);
    // Succeeds only once the whole package is in hand and its signature verified; a package that fails
    // the check is dropped.
    VoidResult download(std::uint32_t rid, const EventSink& on_event);
    // Puts the downloaded program in place of the running one.
    VoidResult install(std::uint32_t rid);
    // Ends the transfers under way; every later step fails.
    void shut_down();

private:
    struct Pending {
        Manifest manifest;
        std::shared_ptr<const std::string> package;
    };
    void announce_overrides();
    Result<Pending> pending(std::uint32_t rid);

    UpdaterConfig config_;
    UpdaterOptions options_;
    std::once_flag announced_;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::uint32_t next_rid_ = 1;
    std::map<std::uint32_t, Pending> pending_;
};

} // namespace tessary::updater
