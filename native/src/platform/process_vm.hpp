#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Another process's address space read from /proc/PID/maps and process_vm_readv, described in the
// Windows terms the game readers work in: regions with a state, a page protection and a type, and
// modules (loaded images) with a base and a size. The same code reads a game running under Wine or
// Proton, whose images are mapped from their files like any other.
namespace tessary::platform {

// Region states, protections and types with their Windows values.
inline constexpr std::uint32_t MEM_COMMIT = 0x1000;
inline constexpr std::uint32_t PAGE_NOACCESS = 0x01;
inline constexpr std::uint32_t PAGE_READONLY = 0x02;
inline constexpr std::uint32_t PAGE_READWRITE = 0x04;
inline constexpr std::uint32_t PAGE_WRITECOPY = 0x08;
inline constexpr std::uint32_t PAGE_EXECUTE = 0x10;
inline constexpr std::uint32_t PAGE_EXECUTE_READ = 0x20;
inline constexpr std::uint32_t PAGE_EXECUTE_READWRITE = 0x40;
inline constexpr std::uint32_t PAGE_EXECUTE_WRITECOPY = 0x80;
inline constexpr std::uint32_t PAGE_GUARD = 0x100;
inline constexpr std::uint32_t PAGE_NOCACHE = 0x200;
inline constexpr std::uint32_t MEM_PRIVATE = 0x20000;
inline constexpr std::uint32_t MEM_MAPPED = 0x40000;
inline constexpr std::uint32_t MEM_IMAGE = 0x1000000;

// One line of /proc/PID/maps.
struct MapEntry {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    bool read = false;
    bool write = false;
    bool execute = false;
    bool shared = false;
    std::uint64_t offset = 0;
    std::string device;
    std::uint64_t inode = 0;
    // The mapped file's path, a pseudo name such as "[heap]", or empty for anonymous memory.
    std::string path;
    bool operator==(const MapEntry&) const = default;

    // Whether the mapping holds a file (its path is absolute).
    bool file_backed() const noexcept { return !path.empty() && path.front() == '/'; }
};

// One region as VirtualQueryEx would describe it.
struct RegionInfo {
    std::uint64_t base = 0;
    std::uint64_t size = 0;
    std::uint32_t state = 0;
    std::uint32_t protect = 0;
    std::uint32_t type = 0;
    bool operator==(const RegionInfo&) const = default;
};

// One loaded image: its file name, its path on disk, its base and its size.
struct ModuleRecord {
    std::string name;
    std::string path;
    std::uint64_t base = 0;
    std::uint32_t size = 0;
    bool operator==(const ModuleRecord&) const = default;
};

// The bytes of the process at an address, as many as could be read (possibly none).
using ReadAt = std::function<std::vector<std::uint8_t>(std::uint64_t address, std::size_t length)>;

// The lines of a maps file; lines that do not parse are skipped.
std::vector<MapEntry> parse_maps(std::string_view text);

// The mappings of a process, or the Windows error code of the failure.
std::expected<std::vector<MapEntry>, std::uint32_t> read_maps(std::uint32_t pid);

// The loaded images among the mappings: each file that begins with a PE header ("MZ" at the start of its
// mapping at offset 0) or that has an executable mapping, once per file, in ascending base order. An
// image's base is the file's lowest mapping and its size the span to the end of the file's highest one.
std::vector<ModuleRecord> modules_of(const std::vector<MapEntry>& maps, const ReadAt& read_at);

// The Windows protection of a mapping's permissions; pseudo mappings that cannot be read from another
// process (the kernel's [vvar] pages) are PAGE_NOACCESS.
std::uint32_t protection_of(const MapEntry& entry) noexcept;

// The regions of the mappings in ascending order: all committed, typed MEM_IMAGE for the mappings of a
// module's file, MEM_MAPPED for other file mappings and MEM_PRIVATE for anonymous memory.
std::vector<RegionInfo> regions_of(const std::vector<MapEntry>& maps,
                                   const std::vector<ModuleRecord>& modules);

// Copies bytes of the process into the buffer with one process_vm_readv call: the count copied (fewer
// than asked when the range runs into memory that cannot be read), or the Windows error code: access
// denied when the kernel refuses this program the access a debugger needs, a partial copy when nothing
// at the address can be read, an invalid parameter for a process that does not exist.
std::expected<std::size_t, std::uint32_t> read_process_memory(std::uint32_t pid, std::uint64_t address,
                                                              std::span<std::uint8_t> buffer);

// One range of a vectored read: the bytes of the process at `address` into `buffer`.
struct RemoteRange {
    std::uint64_t address = 0;
    std::span<std::uint8_t> buffer;
};

// Copies many ranges with as few process_vm_readv calls as possible (up to IOV_MAX ranges a call). Each
// range is all or nothing: copied[i] is its whole length, or 0 when any of it could not be read (a range
// that stops a call is left out and the next call starts after it). Answers the number of calls made.
std::size_t read_process_memory_vectored(std::uint32_t pid, std::span<const RemoteRange> ranges,
                                         std::span<std::size_t> copied);

} // namespace tessary::platform
