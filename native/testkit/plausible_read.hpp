#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "reader/memory.hpp"
#include "reader/record.hpp"

namespace tessary::testkit {

// Game memory made of a few flat segments (the game module's image and a heap of player objects). A read
// inside a segment returns the bytes up to the segment's end (a short read near the end); outside every
// segment it returns nothing.
class SegmentMemory final : public reader::MemorySource {
public:
    void map(std::uint64_t base, reader::Bytes bytes);
    void write_u32(std::uint64_t address, std::uint32_t value);
    void write_u64(std::uint64_t address, std::uint64_t value);
    void write_bytes(std::uint64_t address, std::string_view bytes);

    std::optional<reader::Bytes> read(std::uint64_t address, std::uint64_t length) const override;
    std::size_t read_into(std::uint64_t address, std::span<std::uint8_t> out) const override;
    std::vector<reader::MemoryRegion> all_regions() const override;
    std::vector<reader::MemoryRegion> regions() const override { return all_regions(); }
    std::vector<reader::ModuleEntry> modules() const override { return modules_; }
    std::uint32_t pid() const override { return 4242; }

    void add_module(reader::ModuleEntry module) { modules_.push_back(std::move(module)); }

private:
    std::uint8_t* at(std::uint64_t address, std::size_t length);
    std::map<std::uint64_t, reader::Bytes> segments_;
    std::vector<reader::ModuleEntry> modules_;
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
