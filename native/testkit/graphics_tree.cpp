/*
 * Writes small picture folders and config texts to disk for tests; touch goes through write_file,
 * so it also empties an existing file.
 */
#include "graphics_tree.hpp"

#include <fstream>
#include <stdexcept>

#include <fmt/format.h>

namespace tessary::testkit {

namespace fs = std::filesystem;

void write_file(const fs::path& file, std::string_view bytes) {
    // A bare file name has no parent folder to create.
    if (file.has_parent_path()) fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Also catches a failed open, since its fail state is still set here.
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

void touch(const fs::path& file) {
    write_file(file, "");
}

void numbered_pngs(const fs::path& folder, std::int64_t first, std::size_t count) {
    fs::create_directories(folder);
    // With first 100 and count 3 this makes 100.png, 101.png and 102.png; count 0 leaves just the
    // folder.
    for (std::size_t i = 0; i < count; ++i)
        std::ofstream(folder / fmt::format("{}.png", first + static_cast<std::int64_t>(i)));
}

std::string mapping_record(std::string_view from, std::string_view to) {
    // Values are inserted unescaped, so they must already be valid attribute text.
    return fmt::format("<record from=\"{}\" to=\"{}\"/>", from, to);
}

std::string config_text(const std::vector<std::string>& records) {
    std::string text = "<record>\n\t<boolean id=\"preload\" value=\"false\"/>\n\t<list id=\"maps\">\n";
    for (const auto& record : records)
        text += "\t\t" + record + "\n";
    text += "\t</list>\n</record>\n";
    return text;
}

} // namespace tessary::testkit
