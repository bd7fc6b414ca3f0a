/*
 * Lets graphics tests call commands by name with native values. Arguments are dumped to JSON text,
 * and answers are parsed back into JSON or typed pairs; error texts come back as they are.
 */
#include "graphics_commands_test.hpp"

#include "app/managed_states.hpp"
#include "commands/graphics_commands.hpp"

namespace tessary::testkit {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

GraphicsCommandTest::GraphicsCommandTest() : CommandTest(commands::graphics_commands()) {}

Json GraphicsCommandTest::with_path(std::string_view command, const fs::path& path) {
    return Json::parse(call(command, Json{{"path", path.string()}}.dump()));
}

std::string GraphicsCommandTest::error_with_path(std::string_view command, const fs::path& path) {
    return error(command, Json{{"path", path.string()}}.dump());
}

std::vector<std::pair<std::int64_t, std::string>>
GraphicsCommandTest::faces(const std::vector<std::int64_t>& uids) {
    // Each answer item is a two-element array: [7, "a.png"] becomes the pair (7, "a.png").
    return Json::parse(call("gfx_face_files", Json{{"uids", uids}}.dump()))
        .get<std::vector<std::pair<std::int64_t, std::string>>>();
}

std::vector<std::pair<std::int64_t, std::string>>
GraphicsCommandTest::logos(std::string_view kind, const std::vector<std::int64_t>& ids) {
    return Json::parse(call("gfx_logo_files", Json{{"kind", kind}, {"ids", ids}}.dump()))
        .get<std::vector<std::pair<std::int64_t, std::string>>>();
}

// An empty guard counts as not granted. The guard is a local, so it is still held while admits
// runs.
bool GraphicsCommandTest::granted(const fs::path& file) {
    auto guard = harness.states().get<app::AssetProtocolScope>().lock();
    return guard && (**guard).admits(file);
}

// Member order matters: ordered_json compares objects in insertion order.
Json GraphicsCommandTest::folder_info(const fs::path& path, std::uint32_t count, bool capped, bool flat) {
    return Json{{"path", path.string()}, {"png_count", count}, {"capped", capped}, {"flat", flat}};
}

} // namespace tessary::testkit
