#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <vector>

#include "reader/memory.hpp"
#include "reader/record.hpp"

namespace tessary::testkit {

// Game memory made of flat segments (the game module's image, a heap of player objects) and of 4 KiB pages
// that writes create, zeroed, wherever no segment holds the bytes written. A read gives the bytes from its
// address up to the first byte no segment or page holds, or that lies in a page marked unreadable: all that
// were asked, fewer (a short read near the end), or nothing. Reads run on across adjacent segments and
// pages. Every read is logged, in order, for tests that assert what was read; reads may come from several
// threads at once.
class SegmentMemory final : public reader::MemorySource {
public:
    static constexpr std::uint64_t PAGE_SIZE = 4096;

    // One read as asked: its address and length.
    struct ReadRecord {
        std::uint64_t address = 0;
        std::uint64_t length = 0;
        bool operator==(const ReadRecord&) const = default;
    };

    SegmentMemory() = default;
    SegmentMemory(const SegmentMemory& other);
    SegmentMemory& operator=(const SegmentMemory& other);
    SegmentMemory(SegmentMemory&& other) noexcept;
    SegmentMemory& operator=(SegmentMemory&& other) noexcept;

    // A segment at `base`, replacing one mapped at the same base. Segments must not overlap one another.
    void map(std::uint64_t base, reader::Bytes bytes);
    // The bytes at `address`: into the segments that hold them, elsewhere into pages created on demand.
    void write(std::uint64_t address, std::span<const std::uint8_t> bytes);
    void write_u32(std::uint64_t address, std::uint32_t value);
    void write_u64(std::uint64_t address, std::uint64_t value);
    void write_bytes(std::uint64_t address, std::string_view bytes);
    // Every byte of the page at `page_address` (a multiple of 4096) reads as unreadable from now on,
    // whoever holds it; writes to it still land.
    void make_unreadable(std::uint64_t page_address);

    std::optional<reader::Bytes> read(std::uint64_t address, std::uint64_t length) const override;
    std::size_t read_into(std::uint64_t address, std::span<std::uint8_t> out) const override;
    std::vector<reader::MemoryRegion> all_regions() const override;
    std::vector<reader::MemoryRegion> regions() const override { return all_regions(); }
    std::vector<reader::ModuleEntry> modules() const override { return modules_; }
    std::uint32_t pid() const override { return 4242; }

    void add_module(reader::ModuleEntry module) { modules_.push_back(std::move(module)); }

    // The reads since the last clear, in the order they were made.
    std::vector<ReadRecord> read_log() const;
    void clear_read_log();

private:
    // The segment holding `address`, or end.
    std::map<std::uint64_t, reader::Bytes>::const_iterator holder(std::uint64_t address) const;
    // Calls chunk(done, bytes, count) for each readable run from `address` on, up to `length` bytes in
    // all; answers how many were readable.
    template <class Chunk>
    std::uint64_t walk(std::uint64_t address, std::uint64_t length, Chunk&& chunk) const;
    void log_read(std::uint64_t address, std::uint64_t length) const;

    // Mapped segments and created pages alike (a created page is clipped to the segments beside it).
    std::map<std::uint64_t, reader::Bytes> segments_;
    std::set<std::uint64_t> unreadable_;
    std::vector<reader::ModuleEntry> modules_;
    mutable std::mutex log_lock_;
    mutable std::vector<ReadRecord> log_;
};

// Which data-contract check a generated read is made to break. Population knobs shrink the read below
// its minimum (1,499 players, 199 staff), which also makes the checks that need a full read inconclusive.
enum class ContractBreak {
    None,
    Population,
    RecordIdentity,
    ClassIdentity,
    NationResolved,
    NationCardinality,
    NaturalPosition,
    AbilityOrder,
    Height,
    StrongFoot,
    EnumRanges,
    GoalkeeperHandling,
    OutfieldFinishing,
    AbilityLink,
    ReputationLink,
    ValueLink,
    ClubLink,
    StaffPopulation,
    StaffAbilityOrder,
    StaffAttrsInRange,
    StaffAbilityLink,
    StaffReputationLink,
};

// How the players' current ability spreads: evenly over the range (every level equally common), or as in
// the game's database, where most players are far below the best and stars are few.
enum class AbilitySpread { Even, Database };

struct PlausibleReadOptions {
    std::uint64_t seed = 1;
    std::size_t players = 3000;
    std::size_t staff = 400;
    ContractBreak breaks = ContractBreak::None;
    AbilitySpread spread = AbilitySpread::Even;
};

// A plausible read of a running game: players whose ability, attributes, reputation and value move
// together, staff likewise, and game memory in which every player's record and class can be found.
struct PlausibleRead {
    std::vector<reader::NativePlayer> players;
    std::vector<reader::StaffRecord> staff;
    SegmentMemory memory;
};

// Deterministic for a given seed.
PlausibleRead make_plausible_read(const PlausibleReadOptions& options = {});

// Addresses of the generated game module and its two classes.
inline constexpr std::uint64_t PLAUSIBLE_MODULE_BASE = 0x140000000;
inline constexpr std::uint64_t PLAUSIBLE_HEAP_BASE = 0x20000000;
inline constexpr std::uint64_t PLAUSIBLE_PLAYER_VTABLE = PLAUSIBLE_MODULE_BASE + 0x3008;
inline constexpr std::uint64_t PLAUSIBLE_STAFF_VTABLE = PLAUSIBLE_MODULE_BASE + 0x3108;

} // namespace tessary::testkit
