#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "command_test.hpp"

namespace tessary::testkit {

// The graphics-folder commands over a temporary folder for the packs.
class GraphicsCommandTest : public CommandTest {
protected:
    GraphicsCommandTest();

    const std::filesystem::path& packs() const { return dir.path(); }
    // The answer of a command with one `path` argument, parsed.
    nlohmann::ordered_json with_path(std::string_view command, const std::filesystem::path& path);
    // The error text of a command with one `path` argument.
    std::string error_with_path(std::string_view command, const std::filesystem::path& path);
    // gfx_face_files / gfx_logo_files as (id, path) pairs.
    std::vector<std::pair<std::int64_t, std::string>> faces(const std::vector<std::int64_t>& uids);
    std::vector<std::pair<std::int64_t, std::string>> logos(std::string_view kind,
                                                            const std::vector<std::int64_t>& ids);
    // Whether the asset scope admits the file.
    bool granted(const std::filesystem::path& file);
    // {"path":..,"png_count":..,"capped":..,"flat":..}
    static nlohmann::ordered_json folder_info(const std::filesystem::path& path, std::uint32_t count,
                                              bool capped, bool flat);

    TempDir dir;
};

} // namespace tessary::testkit
