/*
 * Reads the version of the game module from its PE version resource, either from the file on disk
 * or from the image mapped in a running process. Both routes hand version_of_image a reader that
 * takes RVAs, so the header and resource walk is written once and ends in parse_version_block.
 * resolve_game_version tries the sources in a fixed order and falls back to the edition named by
 * the executable's path. Its file, image and probe steps are passed in as functions, and
 * game_version_of_process supplies the real ones. The module's PE header fields and SHA-256 digest
 * are also computed here, independently of the version.
 */
#include "reader/gameversion.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string_view>

#include <fmt/format.h>

#include "core/ascii.hpp"
#include "core/panic.hpp"
#include "db/editions.hpp"
#include "fmgame/install_detection.hpp"
#include "logging/log.hpp"
#include "reader/log_targets.hpp"
#include "reader/process.hpp"
#include "reader/process_memory.hpp"

namespace tessary::reader {

namespace {

// The bytes 'P', 'E', 0, 0 read as one little-endian number.
constexpr std::uint32_t PE_SIGNATURE = 0x00004550;
constexpr std::uint32_t FIXED_INFO_SIGNATURE = 0xFEEF04BD;
constexpr std::uint32_t RT_VERSION = 16;
// High bit of a resource entry's offset: set, the rest is the offset of another directory; clear,
// it is the offset of a data entry. It must be masked off before the offset is used.
constexpr std::uint32_t SUBDIRECTORY = 0x80000000;

// Nothing when the two bytes do not both lie inside the span. Testing at against the size first
// keeps the subtraction from wrapping for offsets past the end, so callers may pass offsets taken
// straight from the image.
std::optional<std::uint16_t> u16_at(std::span<const std::uint8_t> bytes, std::uint64_t at) {
    if (at > bytes.size() || bytes.size() - at < 2) return std::nullopt;
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

std::optional<std::uint32_t> u32_at(std::span<const std::uint8_t> bytes, std::uint64_t at) {
    if (at > bytes.size() || bytes.size() - at < 4) return std::nullopt;
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4); // PE files and this program are both little-endian
    return value;
}

// Bytes of a PE image by their offset from the image's start (its RVA); all of them or nothing.
using RvaReader = std::function<std::optional<Bytes>(std::uint64_t rva, std::uint64_t length)>;

// Converts little-endian UTF-16 to UTF-8, stopping at the first zero unit, after max_units units,
// or when fewer than two bytes remain. Bad surrogates become U+FFFD, so the conversion cannot
// fail.
std::string utf16_lossy(std::span<const std::uint8_t> bytes, std::size_t max_units) {
    std::u16string units;
    for (std::size_t at = 0; at + 1 < bytes.size() && units.size() < max_units; at += 2) {
        char16_t unit = static_cast<char16_t>(bytes[at] | bytes[at + 1] << 8);
        if (unit == 0) break;
        units.push_back(unit);
    }
    std::string out;
    // Appends one code point in one to four UTF-8 bytes. For example 0xE9 takes the second branch:
    // 0xC0 | 3 and 0x80 | 0x29 give C3 A9.
    auto put = [&](char32_t c) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    };
    for (std::size_t i = 0; i < units.size(); ++i) {
        char16_t u = units[i];
        // A high surrogate followed by a low one forms a single code point: D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra increment skips the low half. A pair
        // split by the max_units limit falls through to the lone surrogate case.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            put(0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            put(0xFFFD); // a lone surrogate
        } else {
            put(u);
        }
    }
    return out;
}

// Walks DOS header, PE header, resource directory and version block through the reader. The
// unchecked dereferences below depend on the reader returning exactly the requested length or
// nothing.
Result<GameVersion> version_of_image(const RvaReader& read) {
    auto dos = read(0, 64);
    // An empty optional compares unequal to a number, so a missing field fails this kind of test
    // just as a wrong value does.
    if (!dos || u16_at(*dos, 0) != 0x5A4D) return fail("no MZ header");
    std::uint32_t e_lfanew = *u32_at(*dos, 60);
    // 264 bytes cover the 4-byte signature, the 20-byte file header and a 240-byte PE32+ optional
    // header with its 16 data directories.
    auto nt = read(e_lfanew, 264);
    if (!nt || u32_at(*nt, 0) != PE_SIGNATURE) return fail("no PE signature");
    if (u16_at(*nt, 24) != 0x20B) return fail("not a PE32+ image");
    // The optional header starts at 24 and its data directories 112 bytes further on in PE32+. The
    // resource directory is the third 8-byte entry, so its RVA is at 24 + 112 + 16 = 152. PE32 has
    // another layout, which is why the magic is checked first.
    std::uint32_t rsrc_rva = *u32_at(*nt, 152);
    std::uint32_t rsrc_size = *u32_at(*nt, 156);
    // A directory header alone takes 16 bytes. The upper limit keeps a corrupt size field from
    // causing a huge read.
    if (rsrc_rva == 0 || rsrc_size < 16 || rsrc_size > 64u * 1024 * 1024)
        return fail("no resource directory");
    auto section = read(rsrc_rva, rsrc_size);
    if (!section) return fail("resource section unreadable");
    std::span<const std::uint8_t> rsrc(*section);

    // The first entry of a directory (matching the id when one is asked), as its offset field.
    auto entry_of = [&](std::uint32_t dir, std::optional<std::uint32_t> id) -> std::optional<std::uint32_t> {
        // A directory is a 16-byte header, with the counts of named and numbered entries at 12 and
        // 14, followed by 8-byte entries. Both kinds are scanned in one run, and an entry cut off
        // by the section's end stops the search with nothing.
        auto named = u16_at(rsrc, std::uint64_t{dir} + 12);
        auto ids = u16_at(rsrc, std::uint64_t{dir} + 14);
        if (!named || !ids) return std::nullopt;
        std::uint32_t count = std::uint32_t{*named} + *ids;
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint64_t at = std::uint64_t{dir} + 16 + std::uint64_t{i} * 8;
            auto name = u32_at(rsrc, at);
            auto offset = u32_at(rsrc, at + 4);
            if (!name || !offset) return std::nullopt;
            if (!id || *name == *id) return offset;
        }
        return std::nullopt;
    };
    // The tree has three levels: type, name, language. The type must be the version resource,
    // while the first name and the first language are taken whatever their ids. The first two
    // levels must lead to directories and the last to a data entry.
    auto types = entry_of(0, RT_VERSION);
    if (!types || !(*types & SUBDIRECTORY)) return fail("no version resource");
    auto names = entry_of(*types & ~SUBDIRECTORY, std::nullopt);
    if (!names || !(*names & SUBDIRECTORY)) return fail("malformed version resource");
    auto language = entry_of(*names & ~SUBDIRECTORY, std::nullopt);
    if (!language || (*language & SUBDIRECTORY)) return fail("malformed version resource");
    // Directory offsets count from the start of the resource section, but the data entry holds an
    // RVA of the whole image. The block is therefore fetched through the reader and not cut out of
    // rsrc.
    auto data_rva = u32_at(rsrc, *language);
    auto data_size = u32_at(rsrc, std::uint64_t{*language} + 4);
    if (!data_rva || !data_size || *data_size < 52 || *data_size > 1024 * 1024)
        return fail("malformed version resource");
    auto block = read(*data_rva, *data_size);
    if (!block) return fail("version block unreadable");
    return parse_version_block(*block);
}

// Where one section lies in memory and in the file. The field order differs from that of the
// section table, which matters for the positional initialisation in file_sections.
struct SectionMap {
    std::uint32_t rva, virtual_size, raw_offset, raw_size;
};

// A file read piece by piece, so a large module is never read whole for the few bytes its version takes.
class FilePieces {
public:
    // A file that cannot be opened leaves the size at 0 and the stream failed, which is_open
    // reports.
    explicit FilePieces(const std::string& path) : in_(path, std::ios::binary) {
        if (!in_) return;
        in_.seekg(0, std::ios::end);
        auto end = in_.tellg();
        if (end >= 0) size_ = static_cast<std::uint64_t>(end);
    }
    bool is_open() const { return in_.is_open() && static_cast<bool>(in_); }
    std::uint64_t size() const { return size_; }
    // The bytes at the offset, all of them or nothing.
    std::optional<Bytes> read(std::uint64_t at, std::uint64_t length) {
        if (at > size_ || size_ - at < length) return std::nullopt;
        Bytes out(length);
        // An earlier short read leaves the end-of-file and fail flags set, and later reads would
        // then fail too.
        in_.clear();
        in_.seekg(static_cast<std::streamoff>(at));
        in_.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(length));
        if (static_cast<std::uint64_t>(in_.gcount()) != length) return std::nullopt;
        return out;
    }

private:
    std::ifstream in_;
    std::uint64_t size_ = 0;
};

// The headers and the section table lie in the file's first bytes; no real image needs more than this.
constexpr std::uint64_t HEADER_READ = 64 * 1024;

// Offsets of a PE file on disk by RVA: headers lie where they are mapped, section bytes at their raw
// offset; the part of a section beyond its raw data reads as zeros, as the loader maps it.
std::optional<Bytes> read_file_rva(FilePieces& file, const std::vector<SectionMap>& sections,
                                   std::uint64_t rva, std::uint64_t length) {
    // The range must lie wholly in one section. With a section at RVA 0x1000 whose virtual size is
    // 0x300 and whose 0x200 raw bytes start at 0x400, reading 0x100 bytes at 0x1180 takes 0x80
    // bytes from file offset 0x580 and leaves the other 0x80 as zeros.
    for (const auto& s : sections) {
        std::uint64_t extent = std::max(s.virtual_size, s.raw_size);
        if (rva < s.rva || rva + length > s.rva + extent) continue;
        Bytes out(length, 0);
        std::uint64_t from = rva - s.rva;
        if (from < s.raw_size) {
            std::uint64_t n = std::min<std::uint64_t>(length, s.raw_size - from);
            auto raw = file.read(std::uint64_t{s.raw_offset} + from, n);
            if (!raw) return std::nullopt;
            std::memcpy(out.data(), raw->data(), n);
        }
        return out;
    }
    std::uint64_t headers_end = file.size();
    for (const auto& s : sections)
        headers_end = std::min<std::uint64_t>(headers_end, s.raw_offset);
    if (rva > headers_end || headers_end - rva < length) return std::nullopt;
    return file.read(rva, length);
}

// Reads the section table from the file's leading bytes. Without a PE signature the list is empty,
// and a table cut off by the span yields the sections before the cut.
std::vector<SectionMap> file_sections(std::span<const std::uint8_t> file) {
    std::vector<SectionMap> out;
    auto e_lfanew = u32_at(file, 60);
    if (!e_lfanew || u32_at(file, *e_lfanew) != PE_SIGNATURE) return out;
    auto count = u16_at(file, std::uint64_t{*e_lfanew} + 6);
    auto optional_size = u16_at(file, std::uint64_t{*e_lfanew} + 20);
    if (!count || !optional_size) return out;
    // The table follows the optional header, whose size is stored in the file header: with
    // e_lfanew 0x100 and an optional header of 0xF0 bytes it starts at 0x100 + 24 + 0xF0 = 0x208.
    // Each record takes 40 bytes.
    std::uint64_t table = std::uint64_t{*e_lfanew} + 24 + *optional_size;
    for (std::uint16_t i = 0; i < *count; ++i) {
        std::uint64_t at = table + std::uint64_t{i} * 40;
        auto vsize = u32_at(file, at + 8), rva = u32_at(file, at + 12), rsize = u32_at(file, at + 16),
             raw = u32_at(file, at + 20);
        if (!vsize || !rva || !rsize || !raw) break;
        out.push_back({*rva, *vsize, *raw, *rsize});
    }
    return out;
}

} // namespace

std::string format_game_version(const GameVersion& version) {
    if (!version.text.empty()) return version.text;
    return fmt::format("{}.{}.{}", version.major, version.minor, version.patch);
}

Result<GameVersion> parse_version_block(std::span<const std::uint8_t> block) {
    std::optional<std::size_t> fixed;
    // The fixed info is aligned to 4 bytes, so stepping by 4 finds it without parsing the block
    // header. Requiring 16 bytes from the signature on makes the two dereferences below valid.
    for (std::size_t at = 0; at + 4 <= block.size(); at += 4) {
        if (u32_at(block, at) == FIXED_INFO_SIGNATURE && block.size() - at >= 16) {
            fixed = at;
            break;
        }
    }
    if (!fixed) return fail("no fixed file version in the version block");
    GameVersion version;
    // Each 32-bit half packs two 16-bit numbers, the more significant one on top: 0x001B0002 gives
    // major 27 and minor 2. The low half of the second number is not kept.
    std::uint32_t ms = *u32_at(block, *fixed + 8);
    std::uint32_t ls = *u32_at(block, *fixed + 12);
    version.major = static_cast<std::uint16_t>(ms >> 16);
    version.minor = static_cast<std::uint16_t>(ms & 0xFFFF);
    version.patch = static_cast<std::uint16_t>(ls >> 16);

    // The key is searched as raw UTF-16LE bytes instead of walking the nested string tables. When
    // it is absent the text stays empty and format_game_version falls back to the numbers.
    static constexpr std::string_view KEY = "ProductVersion";
    Bytes key;
    for (char c : KEY)
        key.insert(key.end(), {static_cast<std::uint8_t>(c), 0});
    auto found = std::search(block.begin(), block.end(), key.begin(), key.end());
    if (found != block.end()) {
        std::size_t key_end = static_cast<std::size_t>(found - block.begin()) + key.size();
        // The value starts at the next multiple of 4. A key at offset 6 takes 28 bytes and ends at
        // 34, which rounds up to 36; the two bytes skipped are its terminator.
        std::size_t value = (key_end + 3) / 4 * 4;
        if (value < block.size()) version.text = utf16_lossy(block.subspan(value), 128);
    }
    return version;
}

Result<GameVersion> image_version_info(const MemorySource& source, std::uint64_t base) {
    return version_of_image([&](std::uint64_t rva, std::uint64_t length) -> std::optional<Bytes> {
        auto bytes = source.read(base + rva, length);
        // A short read counts as a failure, which keeps the all-or-nothing rule version_of_image
        // depends on.
        if (!bytes || bytes->size() != length) return std::nullopt;
        return bytes;
    });
}

Result<GameVersion> module_image_version(const MemorySource& source, std::uint32_t pid) {
    std::optional<std::uint64_t> base;
    for (const auto& module : source.modules()) {
        if (equals_ascii_ci(module.name, GAME_MODULE)) {
            base = module.base;
            break;
        }
    }
    // The process's module snapshot is consulted only when the source's own list lacks the module.
    if (!base) {
        if (auto info = find_game_module(pid, GAME_MODULE)) base = info->base;
    }
    if (!base) return fail("game_plugin.dll is not loaded");
    return image_version_info(source, *base);
}

Result<GameVersion> file_version_info(const std::string& path) {
    FilePieces file(path);
    if (!file.is_open()) return fail(fmt::format("{} unreadable", path));
    // The section table is parsed once from this head; later reads go back to the file for the
    // pieces they need.
    auto head = file.read(0, std::min(file.size(), HEADER_READ));
    if (!head) return fail(fmt::format("{} unreadable", path));
    auto sections = file_sections(*head);
    return version_of_image(
        [&](std::uint64_t rva, std::uint64_t length) { return read_file_rva(file, sections, rva, length); });
}

// An error from opening the process or from reading the version is passed on to the caller. The
// log line presumes that the file route has already given nothing, so this belongs after that
// step.
Result<GameVersion> game_version_from_image(std::uint32_t pid) {
    auto process = TRY(open_game_process(pid));
    auto version = TRY(module_image_version(*process, pid));
    log::info(GAMEVERSION_LOG_TARGET,
              "game version: file resource unreadable, read {} from the mapped image instead",
              format_game_version(version));
    return version;
}

// The first source that yields a version wins, and errors from the earlier ones are dropped.
// Without an executable path the search ends after the mapped image.
VersionReading resolve_game_version(const std::optional<std::string>& module_path, std::uint32_t pid,
                                    const std::optional<std::string>& exe_path, const FileVersionReader& file,
                                    const ImageVersionReader& image, const InstallProbe& probe) {
    if (module_path) {
        if (auto version = file(*module_path)) return *version;
    }
    if (auto version = image(pid)) return *version;
    if (!exe_path) return VersionUnknown{};
    // Game paths are Windows paths; either separator ends the folder.
    auto cut = exe_path->find_last_of("/\\");
    // The folder is the path without its last separator, so C:\Games\Play\fm.exe gives
    // C:\Games\Play. A path with no separator, or with its only one at the start, names no folder
    // to probe.
    if (cut != std::string::npos && cut > 0) {
        if (auto plugin = probe(exe_path->substr(0, cut))) {
            if (auto version = file(*plugin)) {
                log::info(GAMEVERSION_LOG_TARGET,
                          "game version: read {} from game_plugin.dll on disk in the running game's install",
                          format_game_version(*version));
                return *version;
            }
        }
    }
    auto edition = db::edition_from_path(*exe_path);
    if (!edition) return VersionUnknown{};
    // An edition yields just a major number, and the separate type lets callers tell it from a
    // version that was really read.
    return VersionFromInstallFolder{static_cast<std::uint16_t>(*edition == app::Edition::Fm27 ? 27 : 26)};
}

std::optional<std::string> probe_game_plugin(const std::string& install_folder) {
    auto plugin = fmgame::probe_game_plugin(install_folder);
    if (!plugin) return std::nullopt;
    return plugin->string();
}

// The loaded module's path wins because it names the copy the process is using; the install folder
// is searched only when that path is not available.
std::optional<std::string> locate_game_plugin(std::uint32_t pid) {
    if (auto path = game_module_path(pid, GAME_MODULE)) return path;
    auto image = process_image_path(pid);
    if (!image) return std::nullopt;
    auto cut = image->find_last_of("/\\");
    if (cut == std::string::npos || cut == 0) return std::nullopt;
    return probe_game_plugin(image->substr(0, cut));
}

VersionReading game_version_of_process(std::uint32_t pid) {
    auto exe = game_module_path(pid, "fm.exe");
    if (!exe) exe = process_image_path(pid);
    auto module = game_module_path(pid, GAME_MODULE);
    auto reading =
        resolve_game_version(module, pid, exe, file_version_info, game_version_from_image, probe_game_plugin);
    // The warning also covers a major taken from the install folder, since that is not a version
    // read from a resource.
    if (!std::holds_alternative<GameVersion>(reading))
        log::warn(
            GAMEVERSION_LOG_TARGET,
            "game version: no version resource from the module, its mapped image or the install on disk");
    return reading;
}

std::vector<ProcessMajor> process_majors(const std::vector<std::uint32_t>& pids,
                                         const std::function<VersionReading(std::uint32_t)>& version_of) {
    std::vector<ProcessMajor> out;
    out.reserve(pids.size());
    for (auto pid : pids) {
        auto reading = version_of(pid);
        std::optional<std::uint16_t> major;
        // A major known only from the install folder is reported as none, like an unknown version.
        if (const auto* version = std::get_if<GameVersion>(&reading)) major = version->major;
        out.emplace_back(pid, major);
    }
    return out;
}

std::vector<ProcessMajor> process_majors(const std::vector<std::uint32_t>& pids) {
    return process_majors(pids, game_version_of_process);
}

// Fields are filled in one by one, so a truncated header can give the machine and timestamp
// without the image size.
PeHeaderFields pe_header_fields(std::span<const std::uint8_t> bytes) {
    PeHeaderFields fields;
    if (bytes.size() < 64 || u16_at(bytes, 0) != 0x5A4D) return fields;
    // Widened to 64 bits so that adding the field offsets below cannot wrap.
    std::uint64_t e = *u32_at(bytes, 60);
    if (u32_at(bytes, e) != PE_SIGNATURE) return fields;
    fields.machine = u16_at(bytes, e + 4);
    fields.pe_timestamp = u32_at(bytes, e + 8);
    auto magic = u16_at(bytes, e + 24);
    // The image size is at 24 + 56 = 80 in both PE32 and PE32+, so either magic will do.
    if ((magic == 0x10B || magic == 0x20B) && bytes.size() >= e + 84)
        fields.image_size = u32_at(bytes, e + 80);
    return fields;
}

Result<FileDigest> digest_file(const std::string& path) {
    auto unreadable = [](std::string_view why) {
        return fail(fmt::format("game_plugin.dll unreadable: {}", why));
    };
    std::error_code ec;
    // The error_code overload reports a missing file as a result instead of throwing.
    auto size = std::filesystem::file_size(path, ec);
    if (ec) return unreadable(ec.message());
    std::ifstream in(path, std::ios::binary);
    if (!in) return unreadable(std::strerror(errno));
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) PANIC("SHA-256 is unavailable");
    FileDigest digest;
    digest.size = size;
    std::vector<char> chunk(1024 * 1024);
    while (in) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        // The last read is usually short and sets the stream's fail flag, yet its bytes still
        // count, so gcount decides what is hashed. A file ending exactly on a chunk boundary gives
        // one more read of 0 bytes.
        auto got = static_cast<std::size_t>(in.gcount());
        if (in.bad()) return unreadable(std::strerror(errno));
        if (got == 0) break;
        // Tops the head up to 4,096 bytes: a full first chunk supplies them all, and later chunks
        // then add 0.
        std::size_t keep = std::min<std::size_t>(got, 4096 - std::min<std::size_t>(4096, digest.head.size()));
        digest.head.insert(digest.head.end(), chunk.begin(),
                           chunk.begin() + static_cast<std::ptrdiff_t>(keep));
        EVP_DigestUpdate(ctx.get(), chunk.data(), got);
    }
    std::array<unsigned char, EVP_MAX_MD_SIZE> md{};
    unsigned int length = 0;
    EVP_DigestFinal_ex(ctx.get(), md.data(), &length);
    for (unsigned int i = 0; i < length; ++i)
        digest.sha256 += fmt::format("{:02x}", md[i]);
    return digest;
}

} // namespace tessary::reader
