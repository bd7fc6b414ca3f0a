/*
 * Loads the face mappings of one config.xml into shared state, doing all the file work before
 * taking the lock, so that an unreadable file or one without mappings leaves the previous map in
 * place.
 */
#include "commands/master_face_config.hpp"

#include <filesystem>
#include <unordered_map>

#include "commands/graphics_packs.hpp"
#include "core/utf8.hpp"

namespace tessary::commands {

namespace fs = std::filesystem;

Result<std::uint64_t> read_master_config(std::string_view path, const app::AppHandle& app,
                                         app::MasterFaceMap& master) {
    std::string_view trimmed = trim_unicode_white_space(path);
    // A path of nothing but white space counts as empty too.
    if (trimmed.empty()) {
        if (auto guard = master.lock()) (**guard).clear();
        return 0;
    }
    fs::path file{std::string(trimmed)};
    auto text = read_utf8_file(file);
    if (!text) return fail("Can't read that config.xml: " + text.error());
    fs::path folder = file.parent_path();

    std::unordered_map<std::int64_t, std::string> mappings;
    // Names are joined to the config's own folder here, so the stored map holds paths that need no
    // base folder later.
    for (auto& [uid, name] : parse_config_xml(*text))
        mappings.emplace(uid, path_text(join_pack_path(folder, name)));
    if (mappings.empty()) return fail(std::string(NO_MASTER_MAPPINGS_TEXT));

    // Granted only now: a file without face mappings opens nothing to the page.
    allow_asset_folder_or_warn(app, folder, true, "master config");

    auto guard = master.lock();
    if (!guard) return fail("faces state unavailable");
    // Counted before the move, after which the size of the map can no longer be relied on.
    std::uint64_t count = mappings.size();
    **guard = std::move(mappings);
    return count;
}

Result<std::uint64_t> gfx_set_master_config(std::string path, const app::AppHandle& app,
                                            app::MasterFaceMap& master) {
    return read_master_config(path, app, master);
}

} // namespace tessary::commands
