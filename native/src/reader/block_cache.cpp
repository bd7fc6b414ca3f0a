#include "reader/block_cache.hpp"

#include "core/panic.hpp"

namespace tessary::reader {

BlockCache::BlockCache(const MemorySource& inner, std::uint64_t block_size)
    : inner_(inner), block_size_(block_size) {
    if (block_size < 64 || (block_size & (block_size - 1)) != 0) PANIC("block must be a power of two >= 64");
    max_blocks_ = block_size <= MAX_CACHED_BYTES ? MAX_CACHED_BYTES / block_size : 0;
    if (max_blocks_ == 0) max_blocks_ = 1;
}

std::size_t BlockCache::cached_blocks() const {
    std::lock_guard lock(mutex_);
    return blocks_.size();
}

std::optional<Bytes> BlockCache::read(std::uint64_t address, std::uint64_t length) const {
    std::uint64_t start = address & ~(block_size_ - 1);
    std::uint64_t offset = address - start;
    bool cacheable =
        length != 0 && length <= block_size_ / 2 && address < (1ull << 63) && offset + length <= block_size_;
    if (!cacheable) return inner_.read(address, length);

    Block block;
    bool found = false;
    {
        std::lock_guard lock(mutex_);
        auto hit = blocks_.find(start);
        if (hit != blocks_.end()) {
            block = hit->second;
            found = true;
        }
    }
    if (!found) {
        // The inner read runs outside the lock; two threads missing the same block both fetch it and the
        // later insertion wins.
        if (auto bytes = inner_.read(start, block_size_))
            block = std::make_shared<const Bytes>(std::move(*bytes));
        std::lock_guard lock(mutex_);
        if (blocks_.size() >= max_blocks_) blocks_.clear();
        blocks_.insert_or_assign(start, block);
    }

    if (block && block->size() >= offset + length)
        return Bytes(block->begin() + static_cast<std::ptrdiff_t>(offset),
                     block->begin() + static_cast<std::ptrdiff_t>(offset + length));
    // An unreadable block, or one too short for this range: ask the inner source each time.
    return inner_.read(address, length);
}

} // namespace tessary::reader
