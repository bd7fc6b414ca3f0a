/*
 * Describes another process's memory in Windows terms and copies bytes out of it. read_maps parses
 * the process's mappings, modules_of groups them by file to find the loaded images, and regions_of
 * needs both results to give each mapping its type. The two read functions stand apart from that
 * and take plain addresses. Failures of the system calls are reported as Windows error codes,
 * except in the vectored read, which only leaves the counts of unread ranges at 0.
 */
#include "platform/process_vm.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <utility>

#include <sys/uio.h>

#include <fmt/format.h>

#include "platform/process_list.hpp"

namespace tessary::platform {

namespace {

// Splits off the next blank-separated field of a maps line.
std::string_view next_field(std::string_view& rest) {
    // The blank after a field stays in the rest and is skipped by the next call. Once the line is
    // used up, each further call gives an empty field.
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
    // The whole text has to be hexadecimal digits, without a "0x" in front, or the line is
    // refused.
    return error == std::errc{} && end == text.data() + text.size();
}

std::optional<MapEntry> parse_map_line(std::string_view line) {
    MapEntry entry;
    // A line such as "1000-3000 r-xp 00000000 08:01 42 /opt/a b.so" is consumed from the left, so
    // the calls to next_field must keep the order of the columns.
    auto range = next_field(line);
    auto dash = range.find('-');
    if (dash == std::string_view::npos || !parse_hex(range.substr(0, dash), entry.start) ||
        !parse_hex(range.substr(dash + 1), entry.end) || entry.end <= entry.start)
        return std::nullopt;
    auto perms = next_field(line);
    // The four letters are read by index below, so a field of another length has to be refused
    // first.
    if (perms.size() != 4) return std::nullopt;
    entry.read = perms[0] == 'r';
    entry.write = perms[1] == 'w';
    entry.execute = perms[2] == 'x';
    entry.shared = perms[3] == 's';
    if (!parse_hex(next_field(line), entry.offset)) return std::nullopt;
    entry.device = std::string(next_field(line));
    auto inode = next_field(line);
    // The inode is decimal, unlike the addresses and the offset.
    auto [end, error] = std::from_chars(inode.data(), inode.data() + inode.size(), entry.inode);
    if (entry.device.empty() || error != std::errc{} || end != inode.data() + inode.size())
        return std::nullopt;
    // The path is the rest of the line and not one more field, since it may contain blanks, as in
    // "/opt/a b.so".
    auto path_begin = line.find_first_not_of(' ');
    if (path_begin != std::string_view::npos) entry.path = std::string(line.substr(path_begin));
    // A file removed or replaced while mapped keeps its old path with this mark.
    constexpr std::string_view deleted = " (deleted)";
    if (entry.file_backed() && entry.path.ends_with(deleted))
        entry.path.resize(entry.path.size() - deleted.size());
    return entry;
}

// The file name of a mapped file's path (Linux paths only use '/').
std::string_view mapped_file_name(std::string_view path) noexcept {
    auto cut = path.rfind('/');
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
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
    auto read = read_small_file(fmt::format("/proc/{}/maps", pid));
    // The errno is translated here, so callers see the same kind of code as from the check for an
    // empty file below.
    if (!read) return std::unexpected(windows_error_from_errno(read.error()));
    const std::string& text = *read;
    // A maps file of a process that already ended reads empty.
    if (text.empty()) return std::unexpected(ERROR_INVALID_PARAMETER);
    return parse_maps(text);
}

std::vector<ModuleRecord> modules_of(const std::vector<MapEntry>& maps, const ReadAt& read_at) {
    // A file is known by its device and inode: the same path may name a replaced file.
    using FileKey = std::pair<std::string, std::uint64_t>;
    struct MappedFile {
        // Points into the caller's maps, which stay unchanged while this function runs.
        const MapEntry* first = nullptr;
        std::uint64_t low = 0;
        std::uint64_t high = 0;
        bool executable = false;
        // Where the file's first bytes are mapped; empty when no mapping starts at offset 0.
        std::optional<std::uint64_t> header_at;
    };
    std::map<FileKey, MappedFile> files;
    for (const auto& entry : maps) {
        if (!entry.file_backed()) continue;
        auto [it, added] = files.try_emplace({entry.device, entry.inode});
        auto& file = it->second;
        if (added) {
            file.first = &entry;
            file.low = entry.start;
            file.high = entry.end;
        }
        // Mappings of one file need not be adjacent: 1000-2000 and 5000-6000 give one image from
        // 1000 to 6000, gap included.
        file.low = std::min(file.low, entry.start);
        file.high = std::max(file.high, entry.end);
        file.executable = file.executable || entry.execute;
        if (entry.offset == 0 && !file.header_at) file.header_at = entry.start;
    }
    std::vector<ModuleRecord> modules;
    for (const auto& [key, file] : files) {
        bool pe = false;
        if (file.header_at) {
            // At most one small read is made per file, and a short answer just means that the file
            // is not taken for a PE image.
            auto header = read_at(*file.header_at, 2);
            pe = header.size() >= 2 && header[0] == 'M' && header[1] == 'Z';
        }
        // An executable mapping is enough without the PE mark, which lets in native shared
        // libraries; plain data files drop out here.
        if (!pe && !file.executable) continue;
        modules.push_back(
            {std::string(mapped_file_name(file.first->path)), file.first->path, file.low,
             static_cast<std::uint32_t>(std::min<std::uint64_t>(file.high - file.low, UINT32_MAX))});
    }
    // The map is ordered by device and inode, which says nothing about addresses.
    std::sort(modules.begin(), modules.end(),
              [](const ModuleRecord& a, const ModuleRecord& b) { return a.base < b.base; });
    return modules;
}

std::uint32_t protection_of(const MapEntry& entry) noexcept {
    // This comes before the permission checks because the maps file may show these pages as
    // readable.
    if (entry.path.starts_with("[vvar")) return PAGE_NOACCESS;
    if (!entry.read) return entry.execute ? PAGE_EXECUTE : PAGE_NOACCESS;
    if (entry.execute) return entry.write ? PAGE_EXECUTE_READWRITE : PAGE_EXECUTE_READ;
    return entry.write ? PAGE_READWRITE : PAGE_READONLY;
}

std::vector<RegionInfo> regions_of(const std::vector<MapEntry>& maps,
                                   const std::vector<ModuleRecord>& modules) {
    // The set holds views of the modules' own path strings and must not outlive them.
    std::set<std::string_view> module_files;
    for (const auto& module : modules)
        module_files.insert(module.path);
    std::vector<RegionInfo> regions;
    regions.reserve(maps.size());
    for (const auto& entry : maps) {
        std::uint32_t type = MEM_PRIVATE;
        // Files are matched by path here, which works because modules_of copies the path from
        // these same entries. Pseudo names such as "[heap]" are not file-backed and stay
        // MEM_PRIVATE.
        if (entry.file_backed()) type = module_files.contains(entry.path) ? MEM_IMAGE : MEM_MAPPED;
        regions.push_back({entry.start, entry.end - entry.start, MEM_COMMIT, protection_of(entry), type});
    }
    std::sort(regions.begin(), regions.end(),
              [](const RegionInfo& a, const RegionInfo& b) { return a.base < b.base; });
    return regions;
}

std::expected<std::size_t, std::uint32_t> read_process_memory(std::uint32_t pid, std::uint64_t address,
                                                              std::span<std::uint8_t> buffer) {
    // Nothing is asked of the kernel for an empty buffer, so a success here does not show that the
    // process exists.
    if (buffer.empty()) return 0;
    iovec local{buffer.data(), buffer.size()};
    // The remote address has meaning only in the other process; it is carried as a pointer for the
    // call and must never be dereferenced here.
    iovec remote{reinterpret_cast<void*>(static_cast<std::uintptr_t>(address)), buffer.size()};
    auto copied = process_vm_readv(static_cast<pid_t>(pid), &local, 1, &remote, 1, 0);
    if (copied < 0) return std::unexpected(windows_error_from_errno(errno));
    return static_cast<std::size_t>(copied);
}

std::size_t read_process_memory_vectored(std::uint32_t pid, std::span<const RemoteRange> ranges,
                                         std::span<std::size_t> copied) {
    // The kernel takes at most this many ranges on each side of one call (UIO_MAXIOV).
    constexpr std::size_t per_call = 1024;
    std::size_t calls = 0;
    std::vector<iovec> local, remote;
    // Empty ranges are not sent, so positions in the call differ from positions in ranges; this
    // maps the first to the second.
    std::vector<std::size_t> which;
    // Ranges that are empty, skipped or never reached keep this 0. The results are written by
    // range index, so copied must be at least as long as ranges.
    std::fill(copied.begin(), copied.end(), std::size_t{0});
    std::size_t next = 0;
    while (next < ranges.size()) {
        local.clear();
        remote.clear();
        which.clear();
        for (std::size_t i = next; i < ranges.size() && which.size() < per_call; ++i) {
            if (ranges[i].buffer.empty()) continue;
            local.push_back({ranges[i].buffer.data(), ranges[i].buffer.size()});
            remote.push_back({reinterpret_cast<void*>(static_cast<std::uintptr_t>(ranges[i].address)),
                              ranges[i].buffer.size()});
            which.push_back(i);
        }
        // Only empty ranges were left.
        if (which.empty()) break;
        // Taken from the last range sent, since skipped empty ones can carry a batch past 1024
        // positions.
        std::size_t end = which.back() + 1;
        ++calls;
        auto got = process_vm_readv(static_cast<pid_t>(pid), local.data(), local.size(), remote.data(),
                                    remote.size(), 0);
        if (got < 0) {
            // Nothing of the first range could be read; a process that is gone or refused reads nothing.
            if (errno != EFAULT) return calls;
            // Only the first range is given up; the others of the batch are sent again. Each pass
            // moves next forward, so the loop ends.
            next = which.front() + 1;
            continue;
        }
        // The copy runs through the ranges in order and stops at the first it cannot finish.
        auto left = static_cast<std::size_t>(got);
        std::size_t k = 0;
        // For lengths 100, 200 and 50 with 250 bytes copied, the first range is complete and 150
        // bytes remain, too few for the second. Its count stays 0, though its buffer may have been
        // partly written, and the next call starts at the third.
        for (; k < which.size() && left >= local[k].iov_len; ++k) {
            copied[which[k]] = local[k].iov_len;
            left -= local[k].iov_len;
        }
        next = k < which.size() ? which[k] + 1 : end;
    }
    return calls;
}

} // namespace tessary::platform
