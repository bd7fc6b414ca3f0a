/*
 * Collects the places where the game's user data may lie and picks one folder from them. Steam's
 * libraries lead to the Proton user folders, which join the known Documents and application-data
 * folders to form the roots that the searches walk. List order is precedence: an earlier root
 * wins, and within a root the fixed edition names come before a scan of its entries. Filesystem
 * errors count as "not there", so a search moves on instead of failing.
 */
#include "fmgame/game_user_folders.hpp"

#include <array>
#include <system_error>

#include "db/editions.hpp"
#include "fmgame/install_detection.hpp"
#include "platform/known_folders.hpp"
#include "platform/windows_registry.hpp"
#include "steam/library_folders.hpp"

namespace tessary::fmgame {

namespace fs = std::filesystem;

namespace {
namespace user_folders {

constexpr std::string_view CLOUD_FOLDER = "cloud";

// The edition's folder names in order of preference.
std::array<std::string_view, 2> edition_folder_names(bool is_fm27) {
    if (is_fm27) return {"Football Manager 27", "Football Manager 2027"};
    return {"Football Manager 26", "Football Manager 2026"};
}

// The error_code overload keeps an unreadable path from throwing; such a path counts as absent.
bool is_existing_directory(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error) && !error;
}

std::optional<fs::directory_iterator> list_folder(const fs::path& folder) {
    std::error_code error;
    fs::directory_iterator listing(folder, error);
    if (error) return std::nullopt;
    return listing;
}

// Greatest means last in text order, not the highest number: "Football Manager 26" beats "Football
// Manager 2026", because '6' sorts after '0'.
std::optional<fs::path> greatest(std::vector<fs::path> candidates) {
    if (candidates.empty()) return std::nullopt;
    order_install_candidates(candidates);
    return std::move(candidates.back());
}

std::vector<std::string> steam_libraries(const app::AppHandle& app) {
    const platform::Registry* registry = app.platform().registry.get();
    // Takes the place of a registry the platform doesn't have, since the lookup needs a reference.
    // A failed lookup becomes an empty list, which leaves just the known folder.
    platform::AbsentRegistry absent;
    return steam::steam_library_folders(registry ? *registry : absent).value_or(std::vector<std::string>{});
}

const fs::path PREFIX_DOCUMENTS = "Documents";
const fs::path PREFIX_LOCAL_APP_DATA = fs::path("AppData") / "Local";

// The known folder, then the same relative folder of every Proton prefix's user folder.
std::vector<fs::path> known_folder_list(std::optional<fs::path> known, const std::vector<fs::path>& users,
                                        const fs::path& in_prefix) {
    std::vector<fs::path> folders;
    if (known) folders.push_back(std::move(*known));
    for (const auto& user : users)
        folders.push_back(user / in_prefix);
    return folders;
}

} // namespace user_folders
} // namespace

std::vector<fs::path> proton_user_folders(const std::vector<std::string>& libraries) {
    std::vector<fs::path> users;
    for (const auto& library : libraries) {
        std::string root = library;
        while (!root.empty() && (root.back() == '\\' || root.back() == '/'))
            root.pop_back();
        // A library of only separators ends up empty here; joined as it is, it would give a path
        // relative to the working directory.
        if (root.empty()) continue;
        auto listing = user_folders::list_folder(fs::path(root) / "steamapps" / "compatdata");
        if (!listing) continue;
        std::vector<fs::path> prefixes;
        std::error_code error;
        // increment(error) is used because ++ may throw. If the listing breaks off midway, the
        // prefixes found so far are kept.
        for (auto it = fs::begin(*listing); it != fs::end(*listing); it.increment(error)) {
            if (error) break;
            if (user_folders::is_existing_directory(it->path() / "pfx" / "drive_c" / "users" / "steamuser"))
                prefixes.push_back(it->path());
        }
        // Directory listings come in no fixed order, so sorting makes the result repeatable. It is
        // done per library to keep the libraries' own order, and as text, so "100" comes before
        // "99".
        order_install_candidates(prefixes);
        for (const auto& prefix : prefixes)
            users.push_back(prefix / "pfx" / "drive_c" / "users" / "steamuser");
    }
    return users;
}

std::vector<fs::path> documents_folders(const app::AppHandle& app) {
    return user_folders::known_folder_list(platform::documents_dir(),
                                           proton_user_folders(user_folders::steam_libraries(app)),
                                           user_folders::PREFIX_DOCUMENTS);
}

std::vector<fs::path> local_app_data_folders(const app::AppHandle& app) {
    return user_folders::known_folder_list(platform::data_home(),
                                           proton_user_folders(user_folders::steam_libraries(app)),
                                           user_folders::PREFIX_LOCAL_APP_DATA);
}

// The libraries are searched once and the users serve both lists. The roots aren't checked for
// existence; the search skips those it can't list.
std::vector<fs::path> game_user_roots(const app::AppHandle& app) {
    auto users = proton_user_folders(user_folders::steam_libraries(app));
    std::vector<fs::path> roots;
    for (const auto& folder :
         user_folders::known_folder_list(platform::documents_dir(), users, user_folders::PREFIX_DOCUMENTS))
        roots.push_back(folder / FAMILY_FOLDER);
    for (const auto& folder :
         user_folders::known_folder_list(platform::data_home(), users, user_folders::PREFIX_LOCAL_APP_DATA))
        roots.push_back(folder / FAMILY_FOLDER);
    return roots;
}

std::optional<fs::path> game_documents_dir(const app::AppHandle& app, std::string_view sub) {
    auto roots = game_user_roots(app);
    return find_game_user_subfolder(roots, db::current_edition_is_fm27(app), sub);
}

std::optional<fs::path> find_game_user_subfolder(const std::vector<fs::path>& roots, bool is_fm27,
                                                 std::string_view sub) {
    for (const auto& root : roots) {
        for (auto name : user_folders::edition_folder_names(is_fm27)) {
            // The plain subfolder beats its cloud form, and both forms of the first name beat the
            // second name.
            fs::path direct = root / name / sub;
            if (user_folders::is_existing_directory(direct)) return direct;
            fs::path cloud = root / name / user_folders::CLOUD_FOLDER / sub;
            if (user_folders::is_existing_directory(cloud)) return cloud;
        }
        // The scan runs before the next root is tried, so a scanned folder in an earlier root wins
        // over an exact name in a later one.
        auto listing = user_folders::list_folder(root);
        if (!listing) continue;
        auto candidates = db::collect_user_data_folders(std::move(*listing), is_fm27, fs::path(sub));
        std::vector<fs::path> found;
        while (auto candidate = candidates.next())
            found.push_back(std::move(*candidate));
        // An empty result doesn't end the search; the next root is tried.
        if (auto answer = user_folders::greatest(std::move(found))) return answer;
    }
    return std::nullopt;
}

std::optional<fs::path> find_game_edition_folder(const fs::path& base, bool is_fm27) {
    for (auto name : user_folders::edition_folder_names(is_fm27)) {
        fs::path folder = base / name;
        if (user_folders::is_existing_directory(folder)) return folder;
    }
    auto listing = user_folders::list_folder(base);
    if (!listing) return std::nullopt;
    std::vector<fs::path> kept;
    // The listing is passed by reference and not restarted, so the loop relies on each call going
    // on from where the last one stopped.
    while (auto entry = db::scan_user_data_folder(*listing, is_fm27))
        kept.push_back(std::move(*entry));
    return user_folders::greatest(std::move(kept));
}

} // namespace tessary::fmgame
