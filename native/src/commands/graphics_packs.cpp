/*
 * Supplies the shared groundwork for reading graphics packs: bounded file reads, line and
 * attribute parsing, file-name tests, folder listings and asset-scope grants. Config text flows
 * from read_utf8_file through for_each_line and mapping_attributes into uid mappings, and
 * join_pack_path later turns a mapped value into a path. Folder functions report file system
 * errors as absent or skipped entries instead of throwing, so one bad folder does not stop a scan.
 */
#include "commands/graphics_packs.hpp"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <memory>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

#include "app/managed_states.hpp"
#include "core/ascii.hpp"
#include "core/utf8.hpp"
#include "db/io_error.hpp"
#include "logging/log.hpp"
#include "json/describe.hpp"

namespace tessary::commands {

namespace fs = std::filesystem;

namespace {
namespace graphics_packs {

// Closes a file descriptor when it goes.
struct Descriptor {
    // A negative value means the open failed and there is nothing to close.
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// Reads up to `limit` bytes (all of the file when `limit` is none); an interrupted read is retried, any
// other error ends the reading, noted in `error`.
std::optional<std::string> read_bytes(const fs::path& file, std::optional<std::size_t> limit,
                                      std::error_code* error) {
    Descriptor in{::open(file.c_str(), O_RDONLY | O_CLOEXEC)};
    if (in.fd < 0) {
        // errno is taken at once, before another call can change it.
        if (error) *error = std::error_code(errno, std::generic_category());
        return std::nullopt;
    }
    std::string bytes;
    char buffer[16384];
    while (!limit || bytes.size() < *limit) {
        std::size_t want = sizeof buffer;
        // Keeps the total within the limit: for 20000 bytes the first read asks for 16384 and, if
        // that is filled, the next for 3616.
        if (limit) want = std::min(want, *limit - bytes.size());
        ssize_t got = ::read(in.fd, buffer, want);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            // The bytes read so far are still returned, so a caller that needs the whole file must
            // check the error as well as the result.
            if (error) *error = std::error_code(errno, std::generic_category());
            break;
        }
        if (got == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
}

} // namespace graphics_packs
} // namespace

// Accepts an optional sign and decimal digits, nothing else: "+42" gives 42, while "", "-", "4 2"
// and values beyond 64 bits give nothing. The plus is removed first because from_chars does not
// accept one.
std::optional<std::int64_t> parse_id(std::string_view text) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) return std::nullopt;
    for (char c : digits)
        if (c < '0' || c > '9') return std::nullopt;
    // The sign stays with the digits so that the lowest value reads.
    std::string signed_digits = negative ? "-" + std::string(digits) : std::string(digits);
    std::int64_t value = 0;
    auto [end, ec] =
        std::from_chars(signed_digits.data(), signed_digits.data() + signed_digits.size(), value);
    if (ec != std::errc() || end != signed_digits.data() + signed_digits.size()) return std::nullopt;
    return value;
}

bool is_valid_utf8(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t length = utf8_sequence_length(text.substr(at));
        if (length == 0) return false;
        at += length;
    }
    return true;
}

// Text after the last newline counts as a line even when empty, so "a\r\nb\n" visits "a", "b" and
// "". A carriage return goes only when a newline follows it.
void for_each_line(std::string_view text, const std::function<void(std::string_view)>& visit) {
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        bool last = end == std::string_view::npos;
        std::string_view line = text.substr(start, (last ? text.size() : end) - start);
        if (!last && line.ends_with('\r')) line.remove_suffix(1);
        visit(line);
        if (last) break;
        start = end + 1;
    }
}

// Finds the first name="..." in the line by plain text search, with double quotes only and no
// entity decoding. The result is a view into the line and must not outlive it.
std::optional<std::string_view> quoted_attribute(std::string_view line, std::string_view name) {
    std::string opener = std::string(name) + "\"";
    std::size_t at = line.find(opener);
    if (at == std::string_view::npos) return std::nullopt;
    std::size_t begin = at + opener.size();
    std::size_t close = line.find('"', begin);
    if (close == std::string_view::npos) return std::nullopt;
    return line.substr(begin, close - begin);
}

std::optional<std::pair<std::string_view, std::string_view>> mapping_attributes(std::string_view line) {
    auto from = quoted_attribute(line, "from=");
    if (!from) return std::nullopt;
    auto to = quoted_attribute(line, "to=");
    if (!to) return std::nullopt;
    return std::pair{*from, *to};
}

std::unordered_map<std::int64_t, std::string> parse_config_xml(std::string_view text) {
    std::unordered_map<std::int64_t, std::string> mappings;
    for_each_line(text, [&](std::string_view line) {
        auto attributes = mapping_attributes(line);
        if (!attributes) return;
        auto [from, to] = *attributes;
        // graphics/pictures/person/<id>, anything after the id unread.
        constexpr std::string_view prefix = "graphics/pictures/person/";
        if (!to.starts_with(prefix)) return;
        std::string_view rest = to.substr(prefix.size());
        // Without a slash, find gives npos and substr takes the whole rest. An id like "r-123"
        // fails parse_id, so regen lines add nothing here.
        auto id = parse_id(rest.substr(0, rest.find('/')));
        if (!id) return;
        // The last line for an id wins. A from value of "men/12" is stored as "men/12.png", still
        // relative to the pack's folder.
        mappings.insert_or_assign(*id, std::string(from) + ".png");
    });
    return mappings;
}

std::optional<NameParts> name_parts(std::string_view file_name) {
    if (!is_valid_utf8(file_name)) return std::nullopt;
    std::size_t dot = file_name.rfind('.');
    // A leading dot alone starts no extension, so ".png" is all stem. ".." needs its own test
    // because its last dot is at position 1. "a.b.png" splits into "a.b" and "png".
    if (dot == std::string_view::npos || dot == 0 || file_name == "..")
        return NameParts{std::string(file_name), std::nullopt};
    return NameParts{std::string(file_name.substr(0, dot)), std::string(file_name.substr(dot + 1))};
}

bool has_png_extension(std::string_view file_name) {
    auto parts = name_parts(file_name);
    return parts && parts->extension && equals_ascii_ci(*parts->extension, "png");
}

// "123.PNG" passes, while "face.png" and "r-5.png" do not, since the stem must be a whole id.
bool png_entry_filter(std::string_view file_name) {
    auto parts = name_parts(file_name);
    return parts && parts->extension && equals_ascii_ci(*parts->extension, "png") && parse_id(parts->stem);
}

// Returns a function that yields one entry per call. The iterator is shared, so copies of the
// function advance the same listing. A folder that cannot be opened looks like an empty one.
NextEntry list_entries(const fs::path& folder) {
    auto listing = std::make_shared<fs::directory_iterator>();
    std::error_code error;
    *listing = fs::directory_iterator(folder, error);
    if (error) return [] { return std::optional<ListedEntry>(); };
    auto started = std::make_shared<bool>(false);
    return [listing, started]() -> std::optional<ListedEntry> {
        // The first call must hand out the entry the iterator already stands on; later calls step
        // first. Stepping past the end is undefined, hence the check before the increment.
        if (*started) {
            if (*listing == fs::directory_iterator()) return std::nullopt;
            std::error_code step;
            listing->increment(step);
            // The listing cannot go on past a failed step.
            if (step) {
                *listing = fs::directory_iterator();
                // The failure is reported once as an error entry, and the next call then finds the
                // end.
                return ListedEntry{true, {}};
            }
        }
        *started = true;
        if (*listing == fs::directory_iterator()) return std::nullopt;
        return ListedEntry{false, (*listing)->path().filename().string()};
    };
}

bool probe_numbered_pngs(const NextEntry& next, std::size_t limit) {
    std::size_t tested = 0;
    while (tested < limit) {
        auto entry = next();
        if (!entry) return false;
        // Failed entries do not use up the limit, which counts only names tested.
        if (entry->error) continue;
        ++tested;
        if (png_entry_filter(entry->name)) return true;
    }
    return false;
}

bool has_numbered_pngs(const fs::path& folder) {
    return probe_numbered_pngs(list_entries(folder));
}

std::pair<std::uint32_t, bool> count_pngs(const fs::path& folder, std::uint32_t cap) {
    auto next = list_entries(folder);
    std::uint32_t count = 0;
    while (auto entry = next()) {
        if (entry->error || !has_png_extension(entry->name)) continue;
        // Reaching the cap ends the count, so a folder with exactly cap pictures is reported as
        // capped too. Entries are judged by name, without asking for their kind.
        if (++count >= cap) return {cap, true};
    }
    return {count, false};
}

std::optional<std::string> read_text_head(const fs::path& file, std::size_t limit) {
    auto bytes = graphics_packs::read_bytes(file, limit, nullptr);
    if (!bytes) return std::nullopt;
    // The limit can cut a multi-byte character in two, so the head is converted leniently instead
    // of being rejected.
    return utf8_lossy(*bytes);
}

Result<std::string> read_utf8_file(const fs::path& file) {
    std::error_code error;
    auto bytes = graphics_packs::read_bytes(file, std::nullopt, &error);
    // Both are checked because a read that fails midway still returns its first bytes, which would
    // otherwise pass for a complete file.
    if (!bytes || error) return fail(db::io_error_text(error));
    if (!is_valid_utf8(*bytes)) return fail("stream did not contain valid UTF-8");
    return std::move(*bytes);
}

std::string path_text(const fs::path& path) {
    return utf8_lossy(path.native());
}

std::string debug_path(const fs::path& path) {
    return json::debug_quote(path_text(path));
}

// Treats both separators alike: "/packs/faces" and "men\12.png" give "/packs/faces/men/12.png". An
// absolute text replaces the folder.
fs::path join_pack_path(const fs::path& folder, std::string_view text) {
    std::string relative(text);
    for (char& c : relative)
        if (c == '\\') c = '/';
    return folder / relative;
}

VoidResult allow_asset_folder(const app::AppHandle& app, const fs::path& folder, bool whole_tree) {
    auto* scope = app.states().try_get<app::AssetProtocolScope>();
    if (!scope) return fail("the asset protocol is not available");
    auto guard = scope->lock();
    if (!guard) return fail(std::move(guard).error());
    return (**guard).allow_directory(folder, whole_tree);
}

// Callers choose how much a refusal matters: scan_faces_dir gives up the folder, while scan_regens
// goes on merging.
bool allow_asset_folder_or_warn(const app::AppHandle& app, const fs::path& folder, bool whole_tree,
                                std::string_view tag) {
    auto allowed = allow_asset_folder(app, folder, whole_tree);
    if (allowed) return true;
    log::warn(GFX_LOG_TARGET, "{}: asset-scope allow failed for {}: {}", tag, debug_path(folder),
              allowed.error());
    return false;
}

json::Value id_path_pairs(const std::vector<std::pair<std::int64_t, std::string>>& pairs) {
    json::Value out = json::Value::array();
    for (const auto& [id, path] : pairs)
        out.push_back(json::Value::array({id, path}));
    return out;
}

// Visits everything that is not a real folder, links included, using a stack instead of recursion.
// The root has depth 0, so a max_depth of 4 still visits files in folders four levels down but
// enters none below them.
void walk_folder_tree(const fs::path& root, int max_depth,
                      const std::function<bool(const fs::directory_entry&)>& visit) {
    std::vector<std::pair<fs::path, int>> stack{{root, 0}};
    while (!stack.empty()) {
        // Moved out before the pop, which destroys the element.
        auto [folder, depth] = std::move(stack.back());
        stack.pop_back();
        std::error_code error;
        fs::directory_iterator listing(folder, error);
        // An unreadable folder is skipped and the rest of the stack is still walked.
        if (error) continue;
        for (auto it = fs::begin(listing); it != fs::end(listing); it.increment(error)) {
            if (error) break;
            std::error_code kind;
            const bool link = it->is_symlink(kind);
            if (kind) continue;
            // is_directory follows links, so the link test has to come first to keep linked
            // folders from being entered.
            if (!link && it->is_directory(kind)) {
                if (depth < max_depth) stack.emplace_back(it->path(), depth + 1);
                continue;
            }
            // A true answer ends the whole walk, not just this folder; regen_stem_index uses it to
            // stop at its cap.
            if (visit(*it)) return;
        }
    }
}

} // namespace tessary::commands
