#include "platform/process_vm.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <utility>

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <fmt/format.h>

#include "platform/process_list.hpp"

namespace tessary::platform {

namespace {

// Splits off the next blank-separated field of a maps line.
std::string_view next_field(std::string_view& rest) {
    auto begin = rest.find_first_not_of(' ');
    if (begin == std::string_view::npos) {
        rest = {};
        return {};
    }
    rest.remove_prefix(begin);
    auto end = rest.find(' ');
    auto field = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
    return field;
}

bool parse_hex(std::string_view text, std::uint64_t& value) {
    if (text.empty()) return false;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return error == std::errc{} && end == text.data() + text.size();
}

std::optional<MapEntry> parse_map_line(std::string_view line) {
    MapEntry entry;
    auto range = next_field(line);
    auto dash = range.find('-');
    if (dash == std::string_view::npos || !parse_hex(range.substr(0, dash), entry.start) ||
        !parse_hex(range.substr(dash + 1), entry.end) || entry.end <= entry.start)
        return std::nullopt;
    auto perms = next_field(line);
    if (perms.size() != 4) return std::nullopt;
    entry.read = perms[0] == 'r';
    entry.write = perms[1] == 'w';
    entry.execute = perms[2] == 'x';
    entry.shared = perms[3] == 's';
    if (!parse_hex(next_field(line), entry.offset)) return std::nullopt;
    entry.device = std::string(next_field(line));
    auto inode = next_field(line);
    auto [end, error] = std::from_chars(inode.data(), inode.data() + inode.size(), entry.inode);
    if (entry.device.empty() || error != std::errc{} || end != inode.data() + inode.size())
        return std::nullopt;
    auto path_begin = line.find_first_not_of(' ');
    if (path_begin != std::string_view::npos) entry.path = std::string(line.substr(path_begin));
    // A file removed or replaced while mapped keeps its old path with this mark.
    constexpr std::string_view deleted = " (deleted)";
    if (entry.file_backed() && entry.path.ends_with(deleted))
        entry.path.resize(entry.path.size() - deleted.size());
    return entry;
}

template <class T> std::optional<T> load_le(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    if (at + sizeof(T) > bytes.size()) return std::nullopt;
    T value{};
    std::memcpy(&value, bytes.data() + at, sizeof(T));
    return value;
}

// SizeOfImage of a PE image whose first page is given, or nothing when the bytes are not a PE header.
std::optional<std::uint32_t> pe_image_size(const std::vector<std::uint8_t>& header) {
    if (header.size() < 0x40 || header[0] != 'M' || header[1] != 'Z') return std::nullopt;
    auto pe = load_le<std::uint32_t>(header, 0x3C);
    if (!pe) return std::nullopt;
    auto signature = load_le<std::uint32_t>(header, *pe);
    if (!signature || *signature != 0x00004550) return std::nullopt;
    // The optional header follows the 4-byte signature and the 20-byte file header; SizeOfImage sits at
    // the same offset in its 32-bit and 64-bit forms.
    return load_le<std::uint32_t>(header, std::size_t{*pe} + 24 + 56);
}

bool is_elf(const std::vector<std::uint8_t>& header) {
    return header.size() >= 4 && header[0] == 0x7F && header[1] == 'E' && header[2] == 'L' &&
           header[3] == 'F';
}

} // namespace

std::vector<MapEntry> parse_maps(std::string_view text) {
    std::vector<MapEntry> entries;
    while (!text.empty()) {
        auto end = text.find('\n');
        auto line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (auto entry = parse_map_line(line)) entries.push_back(std::move(*entry));
    }
    return entries;
}

std::expected<std::vector<MapEntry>, std::uint32_t> read_maps(std::uint32_t pid) {
    std::ifstream file(fmt::format("/proc/{}/maps", pid));
    if (!file) return std::unexpected(windows_error_from_errno(errno));
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) return std::unexpected(windows_error_from_errno(errno));
    // A maps file of a process that already ended reads empty.
    if (text.empty()) return std::unexpected(ERROR_INVALID_PARAMETER);
    return parse_maps(text);
}

std::vector<ModuleRecord> modules_of(const std::vector<MapEntry>& maps, const ReadAt& read_at) {
    using FileKey = std::pair<std::string, std::uint64_t>;
    std::map<FileKey, std::uint64_t> file_ends;
    for (const auto& entry : maps)
        if (entry.file_backed()) {
            auto& end = file_ends[{entry.device, entry.inode}];
            end = std::max(end, entry.end);
        }
    std::vector<ModuleRecord> modules;
    std::map<FileKey, bool> seen;
    for (const auto& entry : maps) {
        if (!entry.file_backed() || entry.offset != 0 || !entry.read) continue;
        FileKey key{entry.device, entry.inode};
        if (seen[key]) continue;
        auto header = read_at(entry.start, 4096);
        std::uint64_t size = 0;
        if (auto image_size = pe_image_size(header))
            size = *image_size;
        else if (is_elf(header))
            size = file_ends[key] - entry.start;
        else
            continue;
        seen[key] = true;
        modules.push_back({std::string(file_name_of(entry.path)), entry.path, entry.start,
                           static_cast<std::uint32_t>(std::min<std::uint64_t>(size, UINT32_MAX))});
    }
    std::sort(modules.begin(), modules.end(),
              [](const ModuleRecord& a, const ModuleRecord& b) { return a.base < b.base; });
    return modules;
}

std::uint32_t protection_of(const MapEntry& entry) noexcept {
    if (entry.path.starts_with("[vvar")) return PAGE_NOACCESS;
    if (!entry.read) return entry.execute ? PAGE_EXECUTE : PAGE_NOACCESS;
    if (entry.execute) return entry.write ? PAGE_EXECUTE_READWRITE : PAGE_EXECUTE_READ;
    return entry.write ? PAGE_READWRITE : PAGE_READONLY;
}

std::vector<RegionInfo> regions_of(const std::vector<MapEntry>& maps,
                                   const std::vector<ModuleRecord>& modules) {
    std::vector<RegionInfo> regions;
    regions.reserve(maps.size());
    for (const auto& entry : maps) {
        std::uint32_t type = entry.file_backed() || entry.shared ? MEM_MAPPED : MEM_PRIVATE;
        for (const auto& module : modules)
            if (entry.start >= module.base && entry.start < module.base + module.size) type = MEM_IMAGE;
        regions.push_back({entry.start, entry.end - entry.start, MEM_COMMIT, protection_of(entry), type});
    }
    std::sort(regions.begin(), regions.end(),
              [](const RegionInfo& a, const RegionInfo& b) { return a.base < b.base; });
    return regions;
}

std::expected<std::size_t, std::uint32_t> read_process_memory(std::uint32_t pid, std::uint64_t address,
                                                              std::span<std::uint8_t> buffer) {
    if (buffer.empty()) return 0;
    iovec local{buffer.data(), buffer.size()};
    iovec remote{reinterpret_cast<void*>(static_cast<std::uintptr_t>(address)), buffer.size()};
    auto copied = process_vm_readv(static_cast<pid_t>(pid), &local, 1, &remote, 1, 0);
    if (copied < 0) return std::unexpected(windows_error_from_errno(errno));
    return static_cast<std::size_t>(copied);
}

std::expected<void, std::uint32_t> check_process_read_access(std::uint32_t pid) {
    // Opening the memory file asks the kernel the same question process_vm_readv does: whether this
    // program may attach to the process.
    int fd = open(fmt::format("/proc/{}/mem", pid).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(windows_error_from_errno(errno));
    close(fd);
    return {};
}

} // namespace tessary::platform
