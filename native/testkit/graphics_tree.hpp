#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Graphics packs laid out by the tests: empty picture files named by id (no picture is ever opened) and
// config.xml texts of mapping records.
namespace tessary::testkit {

// Creates an empty file, and its folders.
void touch(const std::filesystem::path& file);
// Writes the bytes to the file, creating its folders.
void write_file(const std::filesystem::path& file, std::string_view bytes);
// <first>.png ... <first + count - 1>.png in the folder.
void numbered_pngs(const std::filesystem::path& folder, std::int64_t first, std::size_t count);
// One mapping record as the packs write it: <record from="FROM" to="TO"/>.
std::string mapping_record(std::string_view from, std::string_view to);
// A config.xml text of the records, one a line, inside the game's usual frame.
std::string config_text(const std::vector<std::string>& records);

} // namespace tessary::testkit
