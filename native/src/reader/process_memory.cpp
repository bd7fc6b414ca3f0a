#include "reader/process_memory.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

#include "reader/process.hpp"

namespace tessary::reader {

bool region_is_listed(const platform::RegionInfo& region, bool leave_out_images) noexcept {
    if (region.state != platform::MEM_COMMIT) return false;
    if (region.protect & platform::PAGE_GUARD) return false;
    switch (region.protect & 0xFF) {
    case platform::PAGE_READONLY:
    case platform::PAGE_READWRITE:
    case platform::PAGE_WRITECOPY:
    case platform::PAGE_EXECUTE_READ:
    case platform::PAGE_EXECUTE_READWRITE:
    case platform::PAGE_EXECUTE_WRITECOPY:
        break;
    default:
        return false;
    }
    if (static_cast<std::int64_t>(region.size) <= 0) return false;
    return !(leave_out_images && region.type == platform::MEM_IMAGE);
}

std::vector<MemoryRegion> walk_regions(const std::vector<platform::RegionInfo>& regions,
                                       bool leave_out_images) {
    std::vector<MemoryRegion> listed;
    std::uint64_t next = REGION_WALK_START;
    for (const auto& region : regions) {
        // The walk starts at REGION_WALK_START, so a region that ends below it is never met, and each
        // region is listed once even if the input repeats it.
        std::uint64_t end = region.base + region.size < region.base ? UINT64_MAX : region.base + region.size;
        if (end <= next || region.base > REGION_WALK_END) continue;
        // A region that starts below the walk's first address is described from that address on, as a
        // query at that address would describe it.
        std::uint64_t base = std::max(region.base, next);
        if (region_is_listed(region, leave_out_images)) listed.push_back({base, end - base});
        next = end;
    }
    return listed;
}

bool scan_all_regions_requested() {
    const char* value = std::getenv("RIZEDARER_SCAN_ALL_REGIONS");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

std::optional<Bytes> ProcessMemory::read(std::uint64_t address, std::uint64_t length) const {
    if (length == 0) return Bytes{};
    // A range that reaches past the user address space cannot be read whole: refused before its buffer
    // is allocated, so that a garbage length costs nothing.
    if (address >= USER_ADDRESS_SPACE_END || length > USER_ADDRESS_SPACE_END - address) return std::nullopt;
    Bytes buffer;
    try {
        buffer.resize(length);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    } catch (const std::length_error&) {
        return std::nullopt;
    }
    read_calls_.fetch_add(1, std::memory_order_relaxed);
    auto copied = platform::read_process_memory(pid_, address, buffer);
    // A copy that stopped short ran into memory that cannot be read; what came before it is dropped.
    if (!copied || *copied != length) return std::nullopt;
    return buffer;
}

std::size_t ProcessMemory::read_into(std::uint64_t address, std::span<std::uint8_t> out) const {
    if (out.empty()) return 0;
    read_calls_.fetch_add(1, std::memory_order_relaxed);
    auto copied = platform::read_process_memory(pid_, address, out);
    if (!copied || *copied != out.size()) return 0;
    return out.size();
}

void ProcessMemory::read_batch(std::span<BatchRead> reads) const {
    std::vector<platform::RemoteRange> ranges;
    ranges.reserve(reads.size());
    for (const auto& one : reads)
        ranges.push_back({one.address, one.out});
    std::vector<std::size_t> copied(reads.size());
    read_calls_.fetch_add(platform::read_process_memory_vectored(pid_, ranges, copied),
                          std::memory_order_relaxed);
    for (std::size_t i = 0; i < reads.size(); ++i)
        reads[i].got = copied[i];
}

std::vector<MemoryRegion> ProcessMemory::walk(bool leave_out_images) const {
    auto maps = platform::read_maps(pid_);
    if (!maps) return {};
    std::vector<platform::ModuleRecord> modules =
        platform::modules_of(*maps, [this](std::uint64_t address, std::size_t length) {
            std::vector<std::uint8_t> bytes(length);
            bytes.resize(platform::read_process_memory(pid_, address, bytes).value_or(0));
            return bytes;
        });
    return walk_regions(platform::regions_of(*maps, modules), leave_out_images);
}

std::vector<MemoryRegion> ProcessMemory::all_regions() const {
    return walk(false);
}

std::vector<MemoryRegion> ProcessMemory::regions() const {
    return walk(!scan_all_regions_requested());
}

std::vector<ModuleEntry> ProcessMemory::modules() const {
    return list_game_modules(pid_);
}

} // namespace tessary::reader
