#include "plausible_read.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "core/panic.hpp"
#include "reader/staff.hpp"

namespace tessary::testkit {

void SegmentMemory::map(std::uint64_t base, reader::Bytes bytes) {
    segments_[base] = std::move(bytes);
}

std::uint8_t* SegmentMemory::at(std::uint64_t address, std::size_t length) {
    auto it = segments_.upper_bound(address);
    if (it == segments_.begin()) PANIC("write outside the mapped segments at {:#x}", address);
    --it;
    if (address + length > it->first + it->second.size()) PANIC("write past a segment at {:#x}", address);
    return it->second.data() + (address - it->first);
}

void SegmentMemory::write_u32(std::uint64_t address, std::uint32_t value) {
    std::memcpy(at(address, 4), &value, 4);
}
void SegmentMemory::write_u64(std::uint64_t address, std::uint64_t value) {
    std::memcpy(at(address, 8), &value, 8);
}
void SegmentMemory::write_bytes(std::uint64_t address, std::string_view bytes) {
    std::memcpy(at(address, bytes.size()), bytes.data(), bytes.size());
}

std::optional<reader::Bytes> SegmentMemory::read(std::uint64_t address, std::uint64_t length) const {
    if (length == 0) return reader::Bytes{};
    auto it = segments_.upper_bound(address);
    if (it == segments_.begin()) return std::nullopt;
    --it;
    std::uint64_t end = it->first + it->second.size();
    if (address >= end) return std::nullopt;
    std::uint64_t take = std::min(length, end - address);
    auto from = it->second.begin() + static_cast<std::ptrdiff_t>(address - it->first);
    return reader::Bytes(from, from + static_cast<std::ptrdiff_t>(take));
}

std::size_t SegmentMemory::read_into(std::uint64_t address, std::span<std::uint8_t> out) const {
    auto it = segments_.upper_bound(address);
    if (out.empty() || it == segments_.begin()) return 0;
    --it;
    std::uint64_t end = it->first + it->second.size();
    if (address >= end) return 0;
    std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), end - address));
    std::copy_n(it->second.begin() + static_cast<std::ptrdiff_t>(address - it->first), take, out.begin());
    return take;
}

std::vector<reader::MemoryRegion> SegmentMemory::all_regions() const {
    std::vector<reader::MemoryRegion> out;
    for (const auto& [base, bytes] : segments_)
        out.push_back({base, bytes.size()});
    return out;
}

namespace {

constexpr std::uint64_t OBJECT_STRIDE = 64;

constexpr const char* OTHER_ATTRIBUTES[] = {
    "Crossing",       "Heading",    "LongShots",    "Marking",        "Aggression", "Bravery",
    "Concentration",  "Flair",      "Leadership",   "OffTheBall",     "Teamwork",   "WorkRate",
    "Agility",        "Balance",    "JumpingReach", "NaturalFitness", "Strength",   "Corners",
    "FreeKickTaking", "LongThrows", "PenaltyTaking"};

constexpr const char* ABILITY_ATTRIBUTES[] = {"Passing",      "Technique", "FirstTouch", "Decisions",
                                              "Anticipation", "Composure", "Vision",     "Pace",
                                              "Acceleration", "Stamina",   "Dribbling",  "Positioning"};

// One class of the game module: its type descriptor, complete object locator and virtual table.
void lay_out_class(SegmentMemory& memory, std::uint32_t descriptor_rva, std::uint32_t locator_rva,
                   std::uint32_t vtable_rva, std::string_view decorated_name) {
    std::uint64_t base = PLAUSIBLE_MODULE_BASE;
    memory.write_bytes(base + descriptor_rva + 16, std::string(decorated_name) + '\0');
    memory.write_u32(base + locator_rva, 1);                   // signature of a 64-bit locator
    memory.write_u32(base + locator_rva + 12, descriptor_rva); // type descriptor
    memory.write_u32(base + locator_rva + 20, locator_rva);    // its own RVA
    memory.write_u64(base + vtable_rva - 8, base + locator_rva);
}

std::uint8_t clamp_attribute(double value) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(value), 1L, 20L));
}

// A current ability as the game's database spreads them over 40 to 180: log-normal above the floor, so the
// median player lies near 75, one in a hundred passes about 140 and only a handful of a large database
// reach the top.
int database_ability(std::mt19937_64& rng) {
    std::lognormal_distribution<double> above_floor(std::log(35.0), 0.45);
    while (true) {
        double ca = 40 + above_floor(rng);
        if (ca <= 180) return static_cast<int>(std::lround(ca));
    }
}

} // namespace

PlausibleRead make_plausible_read(const PlausibleReadOptions& options) {
    using B = ContractBreak;
    const B breaks = options.breaks;
    std::mt19937_64 rng(options.seed);
    auto uniform = [&](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(rng);
    };
    auto integer = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
    auto chance = [&](double p) { return uniform(0, 1) < p; };

    PlausibleRead read;
    std::size_t player_count = breaks == B::Population ? 1499 : options.players;
    std::size_t staff_count = breaks == B::StaffPopulation ? 199 : options.staff;

    SegmentMemory& memory = read.memory;
    memory.map(PLAUSIBLE_MODULE_BASE, reader::Bytes(0x4000, 0));
    memory.add_module({"game_plugin.dll", PLAUSIBLE_MODULE_BASE, 0x4000});
    lay_out_class(memory, 0x1000, 0x2000, 0x3008, ".?AVACTUAL_PLAYER@@");
    lay_out_class(memory, 0x1100, 0x2100, 0x3108, ".?AVACTUAL_NON_PLAYER@@");
    memory.map(PLAUSIBLE_HEAP_BASE, reader::Bytes(std::max<std::size_t>(player_count, 1) * OBJECT_STRIDE, 0));

    const int nation_count = breaks == B::NationCardinality ? 15 : 120;
    for (std::size_t i = 0; i < player_count; ++i) {
        reader::NativePlayer p;
        p.index = static_cast<std::uint32_t>(i + 1);
        p.uid = static_cast<std::uint32_t>(100000 + i * 7);
        p.ca = static_cast<std::uint16_t>(options.spread == AbilitySpread::Database ? database_ability(rng)
                                                                                    : integer(40, 180));
        p.pa = static_cast<std::int16_t>(std::min(200, p.ca + integer(0, 40)));
        if (breaks == B::AbilityOrder && chance(0.05)) p.pa = static_cast<std::int16_t>(p.ca - 5);
        double quality = (p.ca - 40) / 140.0;

        bool goalkeeper = chance(0.1);
        p.positions.assign(15, 0);
        for (auto& familiarity : p.positions)
            familiarity = static_cast<std::uint8_t>(integer(1, 5));
        if (goalkeeper) {
            p.positions[0] = 20;
        } else {
            p.positions[0] = 1;
            p.positions[integer(1, 14)] = breaks == B::NaturalPosition && chance(0.05) ? 19 : 20;
        }

        double level = 5 + quality * 12;
        for (const char* name : OTHER_ATTRIBUTES)
            p.attrs[name] = clamp_attribute(level + uniform(-3, 3));
        for (const char* name : ABILITY_ATTRIBUTES)
            p.attrs[name] = breaks == B::AbilityLink ? static_cast<std::uint8_t>(integer(1, 20))
                                                     : clamp_attribute(level + uniform(-2, 2));
        // Goalkeepers handle; outfield players finish and tackle. The broken variants erase the gap by
        // giving both groups the same values.
        bool keeper_skills = goalkeeper && breaks != B::GoalkeeperHandling;
        double handling = keeper_skills ? level + 4 : uniform(1, 5);
        p.attrs["Handling"] = clamp_attribute(handling + uniform(-1, 1));
        p.attrs["Reflexes"] = clamp_attribute(handling + uniform(-1, 1));
        bool outfield_skills = !goalkeeper && breaks != B::OutfieldFinishing;
        double finishing = outfield_skills ? level + 1 : uniform(2, 6);
        p.attrs["Finishing"] = clamp_attribute(finishing + uniform(-2, 2));
        p.attrs["Tackling"] = clamp_attribute(finishing + uniform(-2, 2));

        p.height = static_cast<std::uint16_t>(breaks == B::Height && chance(0.05) ? 230 : integer(165, 200));
        std::uint8_t strong = static_cast<std::uint8_t>(integer(15, 20));
        std::uint8_t weak = static_cast<std::uint8_t>(integer(1, 14));
        if (breaks == B::StrongFoot && chance(0.05)) strong = 10;
        bool left_footed = chance(0.25);
        p.foot_left = left_footed ? strong : weak;
        p.foot_right = left_footed ? weak : strong;
        p.ethnicity =
            static_cast<std::uint8_t>(breaks == B::EnumRanges && chance(0.02) ? 15 : integer(0, 10));
        p.skin_tone = static_cast<std::uint8_t>(integer(0, 19));

        p.nation_id = static_cast<std::uint32_t>(integer(1, nation_count));
        if (!(breaks == B::NationResolved && chance(0.1)))
            p.nation_name = "Nation " + std::to_string(p.nation_id);

        p.rep_current = static_cast<std::uint16_t>(
            breaks == B::ReputationLink ? integer(0, 9000) : std::max(0.0, p.ca * 40 + uniform(-600, 600)));
        double log_value = breaks == B::ValueLink ? uniform(8, 16) : 8 + quality * 8 + uniform(-1.5, 1.5);
        p.value = static_cast<std::uint32_t>(std::max(1.0, std::exp(log_value)));
        if (!chance(0.05)) {
            double club =
                breaks == B::ClubLink ? uniform(1, 10000) : 1000 + quality * 7000 + uniform(-2000, 2000);
            p.club_reputation = static_cast<std::uint16_t>(std::clamp(club, 1.0, 10000.0));
        }

        // Game memory: the object starts with its class pointer; the anchor follows with index and uid.
        std::uint64_t object = PLAUSIBLE_HEAP_BASE + i * OBJECT_STRIDE;
        p.anchor_addr = object + 8;
        bool wrong_class = breaks == B::ClassIdentity && chance(0.05);
        memory.write_u64(object, wrong_class ? PLAUSIBLE_STAFF_VTABLE : PLAUSIBLE_PLAYER_VTABLE);
        memory.write_u32(p.anchor_addr, p.index);
        bool moved = breaks == B::RecordIdentity && chance(0.05);
        memory.write_u32(p.anchor_addr + 4, moved ? p.uid + 1 : p.uid);
        read.players.push_back(std::move(p));
    }

    for (std::size_t i = 0; i < staff_count; ++i) {
        reader::StaffRecord s;
        s.ca = static_cast<std::uint16_t>(integer(30, 180));
        s.pa = static_cast<std::int16_t>(std::min(200, s.ca + integer(0, 30)));
        if (breaks == B::StaffAbilityOrder && chance(0.1)) s.pa = static_cast<std::int16_t>(s.ca - 10);
        double level = 3 + (s.ca - 30) / 150.0 * 14;
        for (auto* attribute : reader::staff_attribute_fields(s))
            *attribute = breaks == B::StaffAbilityLink ? static_cast<std::uint8_t>(integer(1, 20))
                                                       : clamp_attribute(level + uniform(-3, 3));
        if (breaks == B::StaffAttrsInRange && chance(0.1)) s.med_sports_science = 0;
        s.reputation = static_cast<std::uint16_t>(breaks == B::StaffReputationLink
                                                      ? integer(0, 6000)
                                                      : std::max(0.0, s.ca * 30 + uniform(-1000, 1000)));
        read.staff.push_back(s);
    }
    return read;
}

} // namespace tessary::testkit
