/*
 * Finds the game's installs in the Steam libraries and gives each install and running process an
 * identity. Both paths end the same way: a version obtained through the caller's callback goes to
 * identity_of, and without one fallback_identity uses at most a major number from the folder. The
 * resulting lists then feed the selection of one process to use and the JSON answer about the
 * install. Candidates are sorted before they are used, because directory listings have no fixed
 * order and the first hit often decides.
 */
#include "fmgame/install_detection.hpp"

#include <algorithm>
#include <system_error>
#include <type_traits>
#include <variant>

#include <nlohmann/json.hpp>

#include "core/utf8.hpp"
#include "db/editions.hpp"
#include "json/encode.hpp"

namespace tessary::fmgame {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view INSTALL_PREFIX = "Football Manager";

// std::ranges::equal also requires equal lengths. Only A to Z are folded, independent of the
// locale; other bytes must match exactly.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](unsigned char x, unsigned char y) {
        auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
        return lower(x) == lower(y);
    });
}

bool is_folder(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

bool is_file(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

std::string path_text(const fs::path& path) {
    return utf8_lossy(path.string());
}

// A recognised edition other than Fm27 counts as 26, so a further edition would need its own case
// here.
std::optional<std::uint16_t> major_from_path(std::string_view path) {
    auto edition = db::edition_from_path(path);
    if (!edition) return std::nullopt;
    return *edition == app::Edition::Fm27 ? std::uint16_t{27} : std::uint16_t{26};
}

// A generic value with every object's keys in ascending order.
json::Value sorted_keys(const json::Value& value) {
    // nlohmann's default object type keeps its keys sorted, so one trip through its parser and
    // dump orders them at every level.
    return json::Value::parse(nlohmann::json::parse(value.dump()).dump());
}

} // namespace

// The edition stays Unknown even with a known major: a folder name is a hint about the release,
// not proof of a build. The source field records whether there was such a hint.
reader::GameIdentity fallback_identity(std::optional<std::uint16_t> major) {
    reader::GameIdentity identity;
    identity.edition = reader::EditionId::Unknown;
    identity.major = major;
    identity.build = std::nullopt;
    identity.source = major ? reader::IdentitySource::InstallFolder : reader::IdentitySource::None;
    identity.status = reader::SupportStatus::UnknownBuild;
    identity.recognised_build = false;
    return identity;
}

// Tries the usual location first, so the bounded search runs only for an unusual layout. Each
// install gets a fresh budget.
std::optional<fs::path> probe_game_plugin(const fs::path& install_dir) {
    auto direct = install_dir / "fm_Data" / "Plugins" / "x86_64" / reader::GAME_MODULE;
    if (is_file(direct)) return direct;
    std::uint32_t budget = PLUGIN_SEARCH_BUDGET;
    return find_game_plugin_recursive(install_dir, PLUGIN_SEARCH_DEPTH, budget);
}

// Depth limits one branch, while the budget is shared by reference across the whole search and
// drops by one per listed entry. At zero no further folder is opened, though the current listing
// is still finished. A match among a folder's own files returns before its subfolders are entered.
std::optional<fs::path> find_game_plugin_recursive(const fs::path& folder, std::uint32_t depth,
                                                   std::uint32_t& budget) {
    if (depth == 0 || budget == 0) return std::nullopt;
    std::error_code error;
    fs::directory_iterator listing(folder, error);
    if (error) return std::nullopt;

    std::vector<fs::path> subfolders;
    for (auto it = fs::begin(listing); it != fs::end(listing); it.increment(error)) {
        if (error) break;
        // The guard keeps the unsigned counter from wrapping from 0 to its maximum, which would
        // lift the limit.
        if (budget > 0) --budget;
        const fs::path& entry = it->path();
        if (is_folder(entry)) {
            subfolders.push_back(entry);
        } else if (equals_ignoring_ascii_case(entry.filename().string(), reader::GAME_MODULE)) {
            return entry;
        }
    }
    // With sorted subfolders the same copy is found each time. The search finishes one branch
    // before the next, so a deep match in an earlier branch beats a shallow one in a later branch.
    order_install_candidates(subfolders);
    for (const auto& subfolder : subfolders)
        if (auto found = find_game_plugin_recursive(subfolder, depth - 1, budget)) return found;
    return std::nullopt;
}

// Compares component by component instead of as one string. "/a/x" sorts before "/a b/x" because
// "a" is a prefix of "a b"; as whole strings the space would sort before the slash and reverse
// them.
void order_install_candidates(std::vector<fs::path>& paths) {
    std::ranges::stable_sort(paths, [](const fs::path& a, const fs::path& b) {
        return std::lexicographical_compare(
            a.begin(), a.end(), b.begin(), b.end(),
            [](const fs::path& x, const fs::path& y) { return x.native() < y.native(); });
    });
}

// Despite its name it expects the install folder, not the exe: the folder name must start with the
// prefix, in exact case, and the folder must contain fm.exe.
bool is_game_executable(const fs::path& path) {
    if (!is_folder(path)) return false;
    const std::string name = path.filename().string();
    // Installs are passed on as UTF-8 text. A name that the conversion alters would no longer lead
    // back to its folder, so it is refused.
    if (utf8_lossy(name) != name) return false;
    if (name.size() < INSTALL_PREFIX.size() || !name.starts_with(INSTALL_PREFIX)) return false;
    return is_file(path / "fm.exe");
}

std::vector<InstallEntry> scan_steam_libraries(const std::vector<std::string>& libraries,
                                               const VersionReader& version_of,
                                               const IdentityOfVersion& identity_of) {
    std::vector<InstallEntry> installs;
    for (const auto& library : libraries) {
        std::string root = library;
        while (!root.empty() && (root.back() == '\\' || root.back() == '/'))
            root.pop_back();

        std::error_code error;
        fs::directory_iterator listing(fs::path(root) / "steamapps" / "common", error);
        if (error) continue;
        std::vector<fs::path> candidates;
        for (auto it = fs::begin(listing); it != fs::end(listing); it.increment(error)) {
            if (error) break;
            if (is_game_executable(it->path())) candidates.push_back(it->path());
        }
        order_install_candidates(candidates);

        for (const auto& candidate : candidates) {
            std::string install_dir = path_text(candidate);
            // Libraries may overlap or be listed twice, so an install whose path differs at most
            // in ASCII case is kept once, at its first position.
            if (std::ranges::any_of(installs, [&](const InstallEntry& known) {
                    return equals_ignoring_ascii_case(known.install_dir, install_dir);
                }))
                continue;
            InstallEntry entry{install_dir, path_text(candidate.filename()), {}};
            std::optional<reader::GameVersion> version;
            // Without a plugin file, or without a version from it, the identity falls back to what
            // the install path says.
            if (auto plugin = probe_game_plugin(candidate)) version = version_of(path_text(*plugin));
            entry.identity =
                version ? identity_of(*version) : fallback_identity(major_from_path(install_dir));
            installs.push_back(std::move(entry));
        }
    }
    return installs;
}

// Gives one result per pid, in the order of the pids. A process whose version can't be read stays
// in the list with a fallback identity.
std::vector<RunningGame> running_games(const std::vector<std::uint32_t>& pids,
                                       const std::function<reader::VersionReading(std::uint32_t)>& version_of,
                                       const IdentityOfVersion& identity_of) {
    std::vector<RunningGame> games;
    games.reserve(pids.size());
    for (auto pid : pids) {
        auto identity = std::visit(
            [&](const auto& reading) {
                using R = std::decay_t<decltype(reading)>;
                if constexpr (std::is_same_v<R, reader::GameVersion>)
                    return identity_of(reading);
                else if constexpr (std::is_same_v<R, reader::VersionFromInstallFolder>)
                    return fallback_identity(reading.major);
                else
                    return fallback_identity(std::nullopt);
            },
            version_of(pid));
        games.push_back({std::move(identity), pid});
    }
    return games;
}

// Prefers a 26 confirmed by its version resource, then the first game without such confirmation,
// then the first of all. With a confirmed 27 followed by a 26 known only from its folder, the
// second is chosen. The pointer refers into the caller's vector and lasts only as long as its
// elements stay in place; an empty list gives null.
const RunningGame* choose_game_process(const std::vector<RunningGame>& games) {
    if (games.empty()) return nullptr;
    auto from_resource = [](const RunningGame& game) {
        return game.identity.source == reader::IdentitySource::VersionResource;
    };
    for (const auto& game : games)
        if (from_resource(game) && game.identity.major == 26) return &game;
    for (const auto& game : games)
        if (!game.identity.major || !from_resource(game)) return &game;
    return &games.front();
}

// Reports the first install identified as Fm26 from its version resource; one known only from its
// folder name doesn't count. The same four keys appear either way, with nulls when nothing is
// found, so a consumer can read them without testing for their presence.
json::Value read_install_identity(const std::vector<InstallEntry>& installs) {
    json::Value answer = json::Value::object();
    for (const auto& install : installs) {
        if (install.identity.edition != reader::EditionId::Fm26 ||
            install.identity.source != reader::IdentitySource::VersionResource)
            continue;
        answer["found"] = true;
        answer["installDir"] = install.install_dir;
        answer["exePath"] = path_text(fs::path(install.install_dir) / "fm.exe");
        answer["identity"] = json::encode(install.identity);
        return sorted_keys(answer);
    }
    answer["found"] = false;
    answer["installDir"] = nullptr;
    answer["exePath"] = nullptr;
    answer["identity"] = nullptr;
    return sorted_keys(answer);
}

} // namespace tessary::fmgame
