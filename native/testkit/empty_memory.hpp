#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "reader/memory.hpp"

namespace tessary::testkit {

// Game memory with nothing in it, answering for a process of the given id (0: none): every read and scan
// finds nothing.
class EmptyMemory final : public reader::MemorySource {
public:
    explicit EmptyMemory(std::uint32_t pid = 0) : pid_(pid) {}
    std::optional<reader::Bytes> read(std::uint64_t, std::uint64_t) const override { return std::nullopt; }
    std::vector<reader::MemoryRegion> all_regions() const override { return {}; }
    std::vector<reader::MemoryRegion> regions() const override { return {}; }
    std::vector<reader::ModuleEntry> modules() const override { return {}; }
    std::uint32_t pid() const override { return pid_; }

private:
    std::uint32_t pid_;
};

} // namespace tessary::testkit
