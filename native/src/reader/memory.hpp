#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Every read of game memory goes through one interface. Readers never know whether they hold the process
// source itself or a cache in front of it; implementations keep no state that a read changes, so one
// source can serve several reading threads at once.
namespace tessary::reader {

using Bytes = std::vector<std::uint8_t>;

// One region of the process's address space.
struct MemoryRegion {
    std::uint64_t base = 0;
    std::uint64_t size = 0;
    bool operator==(const MemoryRegion&) const = default;
};

// One module of a process: its file name (such as game_plugin.dll), base address and size.
struct ModuleEntry {
    std::string name;
    std::uint64_t base = 0;
    std::uint32_t size = 0;
    bool operator==(const ModuleEntry&) const = default;
};

// One read of a batch: the bytes at `address` into `out`; `got` answers how many now hold them (all of
// `out`, or 0 when the source gives nothing or fewer bytes than asked).
struct BatchRead {
    std::uint64_t address = 0;
    std::span<std::uint8_t> out;
    std::size_t got = 0;
};

class MemorySource {
public:
    virtual ~MemorySource() = default;
    // The bytes at the address: possibly fewer than asked, never more; nothing when none could be read.
    virtual std::optional<Bytes> read(std::uint64_t address, std::uint64_t length) const = 0;
    // The same read into the caller's buffer, for hot loops that should not allocate per read: answers
    // how many bytes at the start of `out` now hold what read() would have given (0 when it gives
    // nothing; the rest of `out` is unspecified).
    virtual std::size_t read_into(std::uint64_t address, std::span<std::uint8_t> out) const {
        auto bytes = read(address, out.size());
        if (!bytes) return 0;
        std::size_t count = std::min(bytes->size(), out.size());
        std::copy_n(bytes->begin(), count, out.begin());
        return count;
    }
    // Many reads at once, each judged on its own: one that cannot be read whole gets 0 and changes nothing
    // for the others. A process source serves a batch with as few system calls as it can.
    virtual void read_batch(std::span<BatchRead> reads) const {
        for (auto& one : reads) {
            std::size_t got = read_into(one.address, one.out);
            one.got = got == one.out.size() ? got : 0;
        }
    }
    // Every committed, readable region, image-backed ones included, in ascending address order.
    virtual std::vector<MemoryRegion> all_regions() const = 0;
    // The regions worth scanning for game data.
    virtual std::vector<MemoryRegion> regions() const = 0;
    virtual std::vector<ModuleEntry> modules() const = 0;
    virtual std::uint32_t pid() const = 0;
};

} // namespace tessary::reader
