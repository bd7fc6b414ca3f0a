#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "reader/memory.hpp"

namespace tessary::reader {

// The full read's resolution follows a few dozen pointers per player into small objects that lie close
// together, and the batched read follows one name pointer per player into strings that do too, so both
// read through this cache: whole aligned blocks are fetched once and the small reads are served from
// them. A read that a block cannot answer whole (it crosses a block boundary, or the block could not be
// read in full) goes to the source itself, so every read gives exactly what the source would give. The
// cache belongs to one run and one thread; it is emptied whenever it reaches its bound. Its blocks live in
// one buffer of the bound's size, taken on first use, so that fetching a block allocates nothing.
class BlockReads final : public MemorySource {
public:
    static constexpr std::uint64_t BLOCK_SIZE = 16 * 1024;
    static constexpr std::size_t MAX_BLOCKS = 1024; // 16 MiB

    // A cache that is one of `shares` working at once keeps its share of the bound.
    explicit BlockReads(const MemorySource& inner, std::size_t shares = 1)
        : inner_(inner),
          max_blocks_(std::max<std::size_t>(64, MAX_BLOCKS / std::max<std::size_t>(1, shares))) {}

    std::optional<Bytes> read(std::uint64_t address, std::uint64_t length) const override {
        std::uint64_t start = address & ~(BLOCK_SIZE - 1);
        std::uint64_t offset = address - start;
        if (length == 0 || length > BLOCK_SIZE - offset) return inner_.read(address, length);
        auto block = block_at(start);
        if (block.size() < offset + length) return inner_.read(address, length);
        auto first = block.begin() + static_cast<std::ptrdiff_t>(offset);
        return Bytes(first, first + static_cast<std::ptrdiff_t>(length));
    }
    std::size_t read_into(std::uint64_t address, std::span<std::uint8_t> out) const override {
        std::uint64_t start = address & ~(BLOCK_SIZE - 1);
        std::uint64_t offset = address - start;
        if (out.empty() || out.size() > BLOCK_SIZE - offset) return inner_.read_into(address, out);
        auto block = block_at(start);
        if (block.size() < offset + out.size()) return inner_.read_into(address, out);
        std::memcpy(out.data(), block.data() + offset, out.size());
        return out.size();
    }
    std::vector<MemoryRegion> all_regions() const override { return inner_.all_regions(); }
    std::vector<MemoryRegion> regions() const override { return inner_.regions(); }
    std::vector<ModuleEntry> modules() const override { return inner_.modules(); }
    std::uint32_t pid() const override { return inner_.pid(); }

private:
    // The bytes of the block at `start`, fetched on first use; none when it could not be read. The few
    // blocks used last (the player's own object, the strings and objects it points to) are found without a
    // hash lookup.
    std::span<const std::uint8_t> block_at(std::uint64_t start) const {
        for (const auto& recent : recent_)
            if (recent.slot != NO_SLOT && recent.start == start) return held(recent.slot);
        auto found = blocks_.find(start);
        if (found == blocks_.end()) {
            if (!pool_) {
                pool_ = std::make_unique_for_overwrite<std::uint8_t[]>(max_blocks_ * BLOCK_SIZE);
                sizes_.resize(max_blocks_);
                blocks_.reserve(max_blocks_);
            }
            if (blocks_.size() >= max_blocks_) {
                blocks_.clear();
                recent_.fill({});
            }
            // Blocks are only ever dropped all at once, so the held ones take the first slots.
            auto slot = static_cast<std::uint32_t>(blocks_.size());
            sizes_[slot] = inner_.read_into(start, std::span(pool_.get() + slot * BLOCK_SIZE, BLOCK_SIZE));
            found = blocks_.emplace(start, slot).first;
        }
        recent_[next_recent_] = {start, found->second};
        next_recent_ = (next_recent_ + 1) % RECENT_BLOCKS;
        return held(found->second);
    }
    std::span<const std::uint8_t> held(std::uint32_t slot) const {
        return {pool_.get() + slot * BLOCK_SIZE, sizes_[slot]};
    }

    static constexpr std::size_t RECENT_BLOCKS = 8;
    static constexpr std::uint32_t NO_SLOT = ~std::uint32_t{0};
    struct Recent {
        std::uint64_t start = 0;
        std::uint32_t slot = NO_SLOT;
    };

    const MemorySource& inner_;
    std::size_t max_blocks_;
    mutable std::unique_ptr<std::uint8_t[]> pool_;                    // max_blocks_ slots of BLOCK_SIZE
    mutable std::vector<std::size_t> sizes_;                          // the bytes each held slot got
    mutable std::unordered_map<std::uint64_t, std::uint32_t> blocks_; // block start -> slot
    mutable std::array<Recent, RECENT_BLOCKS> recent_{};
    mutable std::size_t next_recent_ = 0;
};

} // namespace tessary::reader
