#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "plausible_read.hpp"
#include "reader/memory.hpp"

namespace tessary::testkit {

// The addresses of the bytes written so far, as closed ranges merged where they touch.
class WrittenBytes {
public:
    // The `length` bytes from `address` on (length at least 1, the last byte at most 2^64 - 1).
    void add(std::uint64_t address, std::uint64_t length);
    bool contains(std::uint64_t address) const;

private:
    // First byte to last byte.
    std::map<std::uint64_t, std::uint64_t> ranges_;
};

// Memory laid out over another source (a running process): a byte `written` holds is read from `top`; any
// other byte from `beneath` when that holds it, else from `top` (the zero of a page a write created), else
// the read ends there. A read gives the bytes from its address up to the first one neither holds: all
// that were asked, fewer, or nothing. Both are read a page at a time, so that memory mapped page by
// page is judged byte by byte. The process is the one beneath: its modules and id are this source's.
class OverlaidMemory final : public reader::MemorySource {
public:
    // `top` and `written` are the caller's and must outlive this source; their later writes show.
    OverlaidMemory(const SegmentMemory& top, const WrittenBytes& written,
                   std::unique_ptr<reader::MemorySource> beneath)
        : top_(top), written_(written), beneath_(std::move(beneath)) {}

    std::optional<reader::Bytes> read(std::uint64_t address, std::uint64_t length) const override;
    // The regions of both, in ascending base order.
    std::vector<reader::MemoryRegion> all_regions() const override;
    std::vector<reader::MemoryRegion> regions() const override;
    std::vector<reader::ModuleEntry> modules() const override { return beneath_->modules(); }
    std::uint32_t pid() const override { return beneath_->pid(); }

private:
    const SegmentMemory& top_;
    const WrittenBytes& written_;
    std::unique_ptr<reader::MemorySource> beneath_;
};

} // namespace tessary::testkit
