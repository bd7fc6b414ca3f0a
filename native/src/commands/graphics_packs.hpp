#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "app/app_handle.hpp"
#include "core/result.hpp"
#include "json/encode.hpp"
#include "json/record.hpp"

// What every scan of the user's graphics packs shares: the reader of config.xml mappings, the tests and
// the counter of picture files, a bounded read of a text file's beginning, the record a successful folder
// scan answers, and the grant that lets the page load a scanned folder's pictures. All of it is
// best-effort: a folder that cannot be listed is empty, a file that cannot be read is absent.
namespace tessary::commands {

inline constexpr std::string_view GFX_LOG_TARGET = "app_lib::commands";

// The picture cap of a faces folder's count, and of a logo folder's.
inline constexpr std::uint32_t FACES_PNG_CAP = 2000;
inline constexpr std::uint32_t LOGOS_PNG_CAP = 20000;
// How many listed entries the numbered-picture probe looks at.
inline constexpr std::size_t NUMBERED_PROBE_ENTRIES = 80;
// The most bytes read_text_head reads.
inline constexpr std::size_t TEXT_HEAD_BYTES = 65536;

// An id written in decimal: an optional "+" or "-", then ASCII digits, inside the signed 64-bit range.
std::optional<std::int64_t> parse_id(std::string_view text);

// Whether the bytes are valid UTF-8.
bool is_valid_utf8(std::string_view text);

// Calls visit(line) for every line of the text (split at LF, one CR before it dropped).
void for_each_line(std::string_view text, const std::function<void(std::string_view)>& visit);

// The value of the first `name="` in the line up to the next double quote; none without either.
std::optional<std::string_view> quoted_attribute(std::string_view line, std::string_view name);

// The value of a line's first from attribute and of its first to attribute; none when either is missing.
std::optional<std::pair<std::string_view, std::string_view>> mapping_attributes(std::string_view line);

// id -> from value + ".png" of every line whose to value is graphics/pictures/person/<id>[/...]; a later
// line for an id replaces the earlier one.
std::unordered_map<std::int64_t, std::string> parse_config_xml(std::string_view text);

// The file name's stem and extension (after the last dot; a name whose only dot leads has none).
struct NameParts {
    std::string stem;
    std::optional<std::string> extension;
};
// None for a name that is not valid UTF-8.
std::optional<NameParts> name_parts(std::string_view file_name);
// Whether the extension is "png" in any letter case.
bool has_png_extension(std::string_view file_name);

// The numbered-picture test: a "png" extension in any letter case and a stem that is an id.
bool png_entry_filter(std::string_view file_name);

// One step of a folder listing: the next entry's file name, an error in place of an entry, or none at
// the end.
struct ListedEntry {
    bool error = false;
    std::string name;
};
using NextEntry = std::function<std::optional<ListedEntry>()>;
// The listing of a folder in the order the system gives; a folder that cannot be listed lists nothing.
NextEntry list_entries(const std::filesystem::path& folder);

// Whether one of the first `limit` entries that are not errors passes png_entry_filter.
bool probe_numbered_pngs(const NextEntry& next, std::size_t limit = NUMBERED_PROBE_ENTRIES);
bool has_numbered_pngs(const std::filesystem::path& folder);

// The folder's direct entries with a "png" extension, counted up to the cap: (count, whether the cap
// stopped it).
std::pair<std::uint32_t, bool> count_pngs(const std::filesystem::path& folder, std::uint32_t cap);

// Walks the folder's tree depth first: the folders `max_depth` levels below `root` at the most (symbolic
// links are never followed), `visit` called with every entry that is no folder until it answers true.
// Unreadable folders are passed over, a listing ends at its first error, and an entry whose type cannot
// be read is left out.
void walk_folder_tree(const std::filesystem::path& root, int max_depth,
                      const std::function<bool(const std::filesystem::directory_entry&)>& visit);

// The first bytes of the file (at most `limit`), invalid UTF-8 replaced by U+FFFD; none when it cannot be
// opened.
std::optional<std::string> read_text_head(const std::filesystem::path& file,
                                          std::size_t limit = TEXT_HEAD_BYTES);

// The whole file when it reads and is valid UTF-8; else the reason, as the system describes it.
Result<std::string> read_utf8_file(const std::filesystem::path& file);

// A path as text; bytes that are not UTF-8 are replaced.
std::string path_text(const std::filesystem::path& path);
// A path in debug form: inside double quotes, backslashes and quotes escaped.
std::string debug_path(const std::filesystem::path& path);

// A mapping's text joined to its pack's folder. Packs are made on Windows, so "\" separates folders as
// "/" does; an absolute text stays as it is.
std::filesystem::path join_pack_path(const std::filesystem::path& folder, std::string_view text);

// The answer of a successful folder scan.
struct GfxFolderInfo {
    std::string path;
    std::uint32_t png_count = 0;
    bool capped = false;
    bool flat = false;
    bool operator==(const GfxFolderInfo&) const = default;
};

// Adds the folder to the page's asset scope, for its direct files or its whole tree.
VoidResult allow_asset_folder(const app::AppHandle& app, const std::filesystem::path& folder,
                              bool whole_tree);
// The same, logging "{tag}: asset-scope allow failed for {folder:?}: {error}" as a warning on failure;
// whether the grant was made.
bool allow_asset_folder_or_warn(const app::AppHandle& app, const std::filesystem::path& folder,
                                bool whole_tree, std::string_view tag);

// A lookup answer as [[id, "path"], ...].
json::Value id_path_pairs(const std::vector<std::pair<std::int64_t, std::string>>& pairs);

} // namespace tessary::commands

template <> struct tessary::json::Record<tessary::commands::GfxFolderInfo> {
    using T = tessary::commands::GfxFolderInfo;
    static constexpr std::string_view name = "GfxFolderInfo";
    static constexpr auto fields = std::tuple{
        field("path", &T::path),
        field("png_count", &T::png_count),
        field("capped", &T::capped),
        field("flat", &T::flat),
    };
};
