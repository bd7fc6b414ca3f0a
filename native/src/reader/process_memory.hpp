#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/process_vm.hpp"
#include "reader/memory.hpp"

namespace tessary::reader {

// The lowest address the region walk asks about (the first 64 KiB are never mapped for a game) and the
// highest user-space address it goes to.
inline constexpr std::uint64_t REGION_WALK_START = 0x10000;
inline constexpr std::uint64_t REGION_WALK_END = 0x7FFFFFFFFFFE;
// The end of the user address space (47 bits): no mapping of a process reaches past it.
inline constexpr std::uint64_t USER_ADDRESS_SPACE_END = 1ull << 47;

// Whether a region is listed by the walk: committed, not a guard page, exactly one readable protection
// (modifier bits above the low byte other than the guard bit do not matter), a positive size, and, when
// images are left out, not image-backed.
bool region_is_listed(const platform::RegionInfo& region, bool leave_out_images) noexcept;

// The listed regions among the given ones, in ascending order, within the walk's address range.
std::vector<MemoryRegion> walk_regions(const std::vector<platform::RegionInfo>& regions,
                                       bool leave_out_images);

// Whether the environment asks for image-backed regions in the scanning list (exactly "1").
bool scan_all_regions_requested();

// The memory of a live process. It keeps nothing that a read changes and never checks whether the
// process still runs: every call reports what the system answers at that moment.
class ProcessMemory final : public MemorySource {
public:
    explicit ProcessMemory(std::uint32_t pid) : pid_(pid) {}

    // All or nothing: a read that runs into memory that cannot be read gives nothing, not the part
    // before it.
    std::optional<Bytes> read(std::uint64_t address, std::uint64_t length) const override;
    // All or nothing as well; the buffer is not cleared first.
    std::size_t read_into(std::uint64_t address, std::span<std::uint8_t> out) const override;
    // Up to 1024 reads a system call.
    void read_batch(std::span<BatchRead> reads) const override;
    std::vector<MemoryRegion> all_regions() const override;
    // Image-backed regions are left out unless RIZEDARER_SCAN_ALL_REGIONS is exactly "1" (read at every
    // call).
    std::vector<MemoryRegion> regions() const override;
    std::vector<ModuleEntry> modules() const override;
    std::uint32_t pid() const override { return pid_; }

    // How many process_vm_readv calls the reads of this source have made so far.
    std::uint64_t read_calls() const noexcept { return read_calls_.load(std::memory_order_relaxed); }

private:
    std::vector<MemoryRegion> walk(bool leave_out_images) const;

    std::uint32_t pid_;
    mutable std::atomic<std::uint64_t> read_calls_{0};
};

} // namespace tessary::reader
