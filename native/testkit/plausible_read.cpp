/*
 * Provides a fake process memory and fills it with random but believable game records.
 * SegmentMemory keeps byte segments by start address; reads are logged and go through walk, which
 * stops at the first gap or unreadable page, while writes map what is missing. make_plausible_read
 * draws players and staff from one seeded generator, writes each player's object into that memory,
 * and can break one chosen rule of the data. Only the read log is guarded by a lock, so mapping
 * and writing must not run at the same time as reads.
 */
#include "plausible_read.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "core/panic.hpp"
#include "reader/staff.hpp"

namespace tessary::testkit {

SegmentMemory::SegmentMemory(const SegmentMemory& other)
    : segments_(other.segments_), unreadable_(other.unreadable_), modules_(other.modules_),
      log_(other.read_log()) {}

SegmentMemory& SegmentMemory::operator=(const SegmentMemory& other) {
    if (this == &other) return *this;
    segments_ = other.segments_;
    unreadable_ = other.unreadable_;
    modules_ = other.modules_;
    // The other log is copied under its own lock before this one's is taken. The two locks are
    // never held together, so two objects assigned to each other at once cannot deadlock on them.
    auto log = other.read_log();
    std::lock_guard lock(log_lock_);
    log_ = std::move(log);
    return *this;
}

SegmentMemory::SegmentMemory(SegmentMemory&& other) noexcept
    : segments_(std::move(other.segments_)), unreadable_(std::move(other.unreadable_)),
      modules_(std::move(other.modules_)) {
    std::lock_guard lock(other.log_lock_);
    log_ = std::move(other.log_);
}

SegmentMemory& SegmentMemory::operator=(SegmentMemory&& other) noexcept {
    if (this == &other) return *this;
    segments_ = std::move(other.segments_);
    unreadable_ = std::move(other.unreadable_);
    modules_ = std::move(other.modules_);
    // Both logs change, so both locks are needed; scoped_lock takes them without deadlock. The
    // self-assignment test above also keeps it from taking one mutex twice.
    std::scoped_lock lock(log_lock_, other.log_lock_);
    log_ = std::move(other.log_);
    return *this;
}

// A second call with the same base replaces that segment. Segments must not overlap, since
// holder() looks at a single candidate.
void SegmentMemory::map(std::uint64_t base, reader::Bytes bytes) {
    segments_[base] = std::move(bytes);
}

std::map<std::uint64_t, reader::Bytes>::const_iterator SegmentMemory::holder(std::uint64_t address) const {
    // The candidate is the last segment starting at or before the address. A segment of 0x200
    // bytes at 0x1000 holds 0x11FF but not 0x1200.
    auto it = segments_.upper_bound(address);
    if (it == segments_.begin()) return segments_.end();
    --it;
    // Compared as an offset, because base plus size wraps to 0 for a segment that reaches the top
    // of the address space.
    if (address - it->first >= it->second.size()) return segments_.end();
    return it;
}

void SegmentMemory::write(std::uint64_t address, std::span<const std::uint8_t> bytes) {
    // ~address is the number of bytes after this one. At the very last address one byte gives 0 >
    // 0 and passes, two give 1 > 0 and panic. Empty input is tested first, as its size - 1 would
    // wrap.
    if (!bytes.empty() && bytes.size() - 1 > ~address)
        PANIC("write past the end of the address space at {:#x}", address);
    while (!bytes.empty()) {
        auto it = holder(address);
        if (it == segments_.end()) {
            // A zeroed page from the end of the segment before to the start of the segment after.
            std::uint64_t start = address & ~(PAGE_SIZE - 1);
            std::uint64_t end = start + PAGE_SIZE; // 0 for the last page of the address space
            // Cut to the gap between the neighbours, so that the new segment overlaps neither.
            // With an end of 0, end - start still gives the right size by unsigned wrap-around.
            auto next = segments_.upper_bound(address);
            if (next != segments_.end() && (end == 0 || next->first < end)) end = next->first;
            if (next != segments_.begin()) {
                auto before = std::prev(next);
                start = std::max(start, before->first + before->second.size());
            }
            it = segments_.emplace(start, reader::Bytes(end - start, 0)).first;
        }
        std::uint64_t offset = address - it->first;
        std::size_t take =
            static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), it->second.size() - offset));
        auto& held = segments_.find(it->first)->second;
        std::copy_n(bytes.begin(), take, held.begin() + static_cast<std::ptrdiff_t>(offset));
        bytes = bytes.subspan(take);
        address += take;
    }
}

void SegmentMemory::write_u32(std::uint64_t address, std::uint32_t value) {
    std::uint8_t bytes[4];
    std::memcpy(bytes, &value, 4);
    write(address, bytes);
}
void SegmentMemory::write_u64(std::uint64_t address, std::uint64_t value) {
    std::uint8_t bytes[8];
    std::memcpy(bytes, &value, 8);
    write(address, bytes);
}
void SegmentMemory::write_bytes(std::uint64_t address, std::string_view bytes) {
    write(address, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

void SegmentMemory::make_unreadable(std::uint64_t page_address) {
    // walk() and all_regions() look pages up by their exact start. The page keeps its bytes and
    // can still be written.
    if (page_address % PAGE_SIZE != 0) PANIC("{:#x} is not a page address", page_address);
    unreadable_.insert(page_address);
}

// Hands the readable bytes to chunk piece by piece, each with the count done before it, and
// returns the total. Adjoining segments are crossed without a break; nothing after the first gap
// is visited, even if it is readable.
template <class Chunk>
std::uint64_t SegmentMemory::walk(std::uint64_t address, std::uint64_t length, Chunk&& chunk) const {
    std::uint64_t done = 0;
    while (done < length) {
        std::uint64_t at = address + done;
        if (at < address) break; // past the end of the address space
        auto it = holder(at);
        if (it == segments_.end()) break;
        std::uint64_t offset = at - it->first;
        std::uint64_t take = std::min<std::uint64_t>(length - done, it->second.size() - offset);
        if (!unreadable_.empty()) {
            // The first unreadable page from the current one on: if it is the current page the
            // walk ends, else the piece is cut at its start.
            auto blocked = unreadable_.lower_bound(at & ~(PAGE_SIZE - 1));
            if (blocked != unreadable_.end()) {
                if (*blocked <= at) break;
                take = std::min(take, *blocked - at);
            }
        }
        chunk(done, it->second.data() + offset, take);
        done += take;
    }
    return done;
}

std::optional<reader::Bytes> SegmentMemory::read(std::uint64_t address, std::uint64_t length) const {
    // Logged before anything can fail, with the length asked for, so refused and short reads are
    // in the log too.
    log_read(address, length);
    if (length == 0) return reader::Bytes{};
    // A first pass only counts, so the buffer is sized by what is readable and not by a length
    // that may be huge. A partly readable range gives its leading part; nullopt means that not
    // even the first byte was readable.
    std::uint64_t readable = walk(address, length, [](std::uint64_t, const std::uint8_t*, std::uint64_t) {});
    if (readable == 0) return std::nullopt;
    reader::Bytes out(static_cast<std::size_t>(readable));
    walk(address, readable, [&](std::uint64_t done, const std::uint8_t* from, std::uint64_t take) {
        std::copy_n(from, take, out.begin() + static_cast<std::ptrdiff_t>(done));
    });
    return out;
}

// Fills out from the front and returns the count; bytes past it keep their old values.
std::size_t SegmentMemory::read_into(std::uint64_t address, std::span<std::uint8_t> out) const {
    log_read(address, out.size());
    return static_cast<std::size_t>(
        walk(address, out.size(), [&](std::uint64_t done, const std::uint8_t* from, std::uint64_t take) {
            std::copy_n(from, take, out.begin() + static_cast<std::ptrdiff_t>(done));
        }));
}

std::vector<reader::MemoryRegion> SegmentMemory::all_regions() const {
    std::vector<reader::MemoryRegion> out;
    for (const auto& [base, bytes] : segments_) {
        // The segment less its unreadable pages.
        std::uint64_t start = base;
        std::uint64_t end = base + bytes.size();
        // Begins at the page that contains start, as a segment may begin inside an unreadable
        // page. If pages are 0x1000 bytes, a segment from 0x1000 to 0x4000 with page 0x2000
        // unreadable gives two regions of 0x1000 bytes, at 0x1000 and 0x3000.
        for (auto page = unreadable_.lower_bound(start & ~(PAGE_SIZE - 1));
             page != unreadable_.end() && *page < end; ++page) {
            if (*page > start) out.push_back({start, *page - start});
            start = std::max(start, *page + PAGE_SIZE);
        }
        if (start < end) out.push_back({start, end - start});
    }
    return out;
}

void SegmentMemory::log_read(std::uint64_t address, std::uint64_t length) const {
    std::lock_guard lock(log_lock_);
    log_.push_back({address, length});
}

std::vector<SegmentMemory::ReadRecord> SegmentMemory::read_log() const {
    std::lock_guard lock(log_lock_);
    return log_;
}

void SegmentMemory::clear_read_log() {
    std::lock_guard lock(log_lock_);
    log_.clear();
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
    // The locator pointer sits in the 8 bytes before the table, which is why the tables are placed
    // at 0x3008 and 0x3108.
    memory.write_u64(base + vtable_rva - 8, base + locator_rva);
}

std::uint8_t clamp_attribute(double value) {
    // Rounds before limiting: 12.5 gives 13, 22.4 gives 20 and -0.3 gives 1.
    return static_cast<std::uint8_t>(std::clamp(std::lround(value), 1L, 20L));
}

// A current ability as the game's database spreads them over 40 to 180: log-normal above the floor, so the
// median player lies near 75, one in a hundred passes about 140 and only a handful of a large database
// reach the top.
int database_ability(std::mt19937_64& rng) {
    std::lognormal_distribution<double> above_floor(std::log(35.0), 0.45);
    while (true) {
        double ca = 40 + above_floor(rng);
        // Drawn again when too high; cutting to 180 would pile players up there.
        if (ca <= 180) return static_cast<int>(std::lround(ca));
    }
}

} // namespace

PlausibleRead make_plausible_read(const PlausibleReadOptions& options) {
    using B = ContractBreak;
    const B breaks = options.breaks;
    // The random values come from this one generator in turn, so adding, dropping or moving a draw
    // changes what follows for the same seed. A chance() behind a && is drawn only under its own
    // break, so a broken read can differ from the healthy one in later values too.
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
        // Steps of 7 leave uid + 1 unused by other players, so the RecordIdentity break below
        // writes a uid that matches no record.
        p.uid = static_cast<std::uint32_t>(100000 + i * 7);
        p.ca = static_cast<std::uint16_t>(options.spread == AbilitySpread::Database ? database_ability(rng)
                                                                                    : integer(40, 180));
        p.pa = static_cast<std::int16_t>(std::min(200, p.ca + integer(0, 40)));
        if (breaks == B::AbilityOrder && chance(0.05)) p.pa = static_cast<std::int16_t>(p.ca - 5);
        // Runs from 0 to 1 over the ability range and feeds the linked values below: ca 75 gives
        // 0.25, hence a level of 8.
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
        // At ca 75 a goalkeeper ends with 11 to 13, an outfield player with at most 6.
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
        // The strong foot otherwise has at least 15; with 10 here and a weak foot of at most 14,
        // neither foot gets there.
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
        // Linear in the logarithm, so value grows by factors: ca 75 gives 10 give or take 1.5,
        // about 22,000 at the middle.
        double log_value = breaks == B::ValueLink ? uniform(8, 16) : 8 + quality * 8 + uniform(-1.5, 1.5);
        p.value = static_cast<std::uint32_t>(std::max(1.0, std::exp(log_value)));
        // About one player in twenty keeps the field's initial value. For the rest a weak player's
        // draw can be negative, down to -1000 at ca 40, and is raised to 1.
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
        // Runs from 3 at ca 30 to 17 at ca 180; 105 gives 10.
        double level = 3 + (s.ca - 30) / 150.0 * 14;
        for (auto* attribute : reader::staff_attribute_fields(s))
            *attribute = breaks == B::StaffAbilityLink ? static_cast<std::uint8_t>(integer(1, 20))
                                                       : clamp_attribute(level + uniform(-3, 3));
        // Set after the loop, which would otherwise overwrite the 0.
        if (breaks == B::StaffAttrsInRange && chance(0.1)) s.med_sports_science = 0;
        // The lower limit matters here: ca 30 gives 900, and the noise can take that to -100.
        s.reputation = static_cast<std::uint16_t>(breaks == B::StaffReputationLink
                                                      ? integer(0, 6000)
                                                      : std::max(0.0, s.ca * 30 + uniform(-1000, 1000)));
        read.staff.push_back(s);
    }
    return read;
}

} // namespace tessary::testkit
