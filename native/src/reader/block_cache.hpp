#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "reader/memory.hpp"

namespace tessary::reader {

// A memory source that serves small reads from whole aligned blocks it has already fetched from the
// wrapped source: one cross-process read per block instead of one per field. Blocks are never refreshed
// (memory is assumed not to change while the cache lives), so a cache belongs to one pass of a load.
// Reads larger than half a block or across a block boundary bypass the cache, so they never pull
// neighbouring blocks in. When the bound of blocks is reached the whole map is flushed at once.
class BlockCache final : public MemorySource {
public:
    static constexpr std::uint64_t DEFAULT_BLOCK_SIZE = 4096;
    static constexpr std::uint64_t MAX_CACHED_BYTES = 64ull << 20;

    // The inner source is borrowed and must outlive the cache. The block size must be a power of two of
    // at least 64 (anything else is a programming error and panics).
    BlockCache(const MemorySource& inner, std::uint64_t block_size);

    std::optional<Bytes> read(std::uint64_t address, std::uint64_t length) const override;
    std::vector<MemoryRegion> all_regions() const override { return inner_.all_regions(); }
    std::vector<MemoryRegion> regions() const override { return inner_.regions(); }
    std::vector<ModuleEntry> modules() const override { return inner_.modules(); }
    std::uint32_t pid() const override { return inner_.pid(); }

    std::uint64_t block_size() const noexcept { return block_size_; }
    std::uint64_t max_blocks() const noexcept { return max_blocks_; }
    // The number of blocks (readable or marked unreadable) held right now.
    std::size_t cached_blocks() const;

private:
    // A fetched block (possibly shorter than a whole block), or nullptr for a block that could not be read.
    using Block = std::shared_ptr<const Bytes>;

    const MemorySource& inner_;
    std::uint64_t block_size_;
    std::uint64_t max_blocks_;
    mutable std::mutex mutex_;
    mutable std::unordered_map<std::uint64_t, Block> blocks_;
};

} // namespace tessary::reader
