#include "interest27/native/gate1_offers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gate1_fixture.hpp"
#include "interest27/native/build_profile.hpp"
#include "plausible_read.hpp"
#include "synthetic/gate1_layout.hpp"
#include "translating_profile.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::gate1_offers_test {
namespace {

using gate1_fixture::Build;
using gate1_fixture::build_name;
using gate1_fixture::BUILDS;
using testkit::SegmentMemory;
using namespace testkit::synthetic;

constexpr std::uint64_t MODULE = 0x180000000;
constexpr std::uint64_t HEAP = 0x20000000;
constexpr std::uint64_t HEAP_SIZE = 0x200000;

// A refusal's text, or what the routine answered.
template <class T> std::string outcome(const Ported<T>& result, std::function<std::string(const T&)> show) {
    return result ? show(*result) : std::string(result.error().text());
}

std::string outcome(const Ported<bool>& result) {
    return outcome<bool>(result, [](bool value) { return value ? "true" : "false"; });
}

// Game memory with a heap to lay objects out in, under the reference build or the translated one (whose
// profile is active for as long as the world lives).
class World : public gate1_fixture::Gate1Memory {
public:
    explicit World(Build build = Build::Reference) : Gate1Memory(build, HEAP, HEAP_SIZE) {}

    std::uint64_t global(std::uint64_t reference_rva) const { return MODULE + rvas(reference_rva); }

    // How many reads were made of exactly this address.
    std::size_t reads_at(std::uint64_t address) const {
        auto log = memory.read_log();
        return static_cast<std::size_t>(std::ranges::count_if(
            log, [&](const SegmentMemory::ReadRecord& read) { return read.address == address; }));
    }
};

// ---------------------------------------------------------------------------------------------------------
// gate1_binary_search

std::uint64_t word_at(const SegmentMemory& memory, std::uint64_t address) {
    auto bytes = memory.read(address, 8);
    std::uint64_t value = 0;
    for (std::size_t i = 8; i-- > 0;)
        value = value << 8 | (*bytes)[i];
    return value;
}

// A search table over entries of the given ids (values at +0x10 all 0 unless given).
struct SearchTable {
    std::uint64_t table = 0;
    std::uint64_t begin = 0; // the first entry pointer's address
    std::vector<std::uint64_t> entries;
};

SearchTable lay_out_search(World& world, const std::vector<std::int32_t>& ids,
                           const std::vector<std::int32_t>& values = {}, std::uint8_t flags = 0) {
    SearchTable laid;
    for (std::size_t i = 0; i < ids.size(); ++i)
        laid.entries.push_back(
            lay_out_g1_search_entry(world.writer, ids[i], i < values.size() ? values[i] : 0));
    laid.table = lay_out_g1_search_table(world.writer, laid.entries, flags);
    laid.begin = word_at(world.memory, word_at(world.memory, laid.table + 0x80));
    world.memory.clear_read_log();
    return laid;
}

// The indices of the entries the search probed, in order (the reads of entry pointers).
std::vector<std::size_t> probed(const World& world, const SearchTable& laid) {
    std::vector<std::size_t> indices;
    for (const auto& read : world.memory.read_log())
        if (read.length == 8 && read.address >= laid.begin &&
            read.address < laid.begin + 8 * laid.entries.size())
            indices.push_back(static_cast<std::size_t>((read.address - laid.begin) / 8));
    return indices;
}

std::string search_outcome(const Ported<std::uint64_t>& result, const SearchTable& laid) {
    return outcome<std::uint64_t>(result, [&](std::uint64_t entry) {
        auto found = std::ranges::find(laid.entries, entry);
        return found == laid.entries.end() ? std::string("unknown entry")
                                           : "entry " + std::to_string(found - laid.entries.begin());
    });
}

std::vector<std::int32_t> ids_by_tens(std::size_t count) {
    std::vector<std::int32_t> ids;
    for (std::size_t i = 0; i < count; ++i)
        ids.push_back(static_cast<std::int32_t>(10 * (i + 1)));
    return ids;
}

// The fewest probes that always suffice for a sorted table of n entries.
std::size_t probe_bound(std::size_t n) {
    std::size_t bound = 0;
    while (n != 0) {
        ++bound;
        n >>= 1;
    }
    return bound;
}

TEST(Gate1BinarySearch, FindsEveryIdOfSortedTablesWithinTheirProbeBound) {
    for (std::size_t size : {1u, 2u, 7u, 1000u}) {
        World world;
        const auto ids = ids_by_tens(size);
        const SearchTable laid = lay_out_search(world, ids);
        for (std::size_t i = 0; i < size; ++i) {
            SCOPED_TRACE(std::to_string(size) + " entries, id " + std::to_string(ids[i]));
            const std::uint64_t key = lay_out_g1_key(world.writer, ids[i], ids[i]);
            world.memory.clear_read_log();
            EXPECT_EQ(search_outcome(gate1_binary_search(world.memory, laid.table, key), laid),
                      "entry " + std::to_string(i));
            EXPECT_LE(probed(world, laid).size(), probe_bound(size));
        }
    }
}

TEST(Gate1BinarySearch, AMissEndsByTheDirectionOfItsLastComparison) {
    struct Case {
        const char* name;
        std::size_t size;
        std::int32_t key;
        std::string expected;
    };
    const Case cases[] = {
        {"below the only entry", 1, 5, "G1 uncovered block 0xd2c399"},
        {"above the only entry", 1, 15, "G1 uncovered block 0xd2c2f1"},
        {"below both", 2, 5, "G1 uncovered block 0xd2c399"},
        {"between two", 2, 15, "G1 uncovered block 0xd2c399"},
        {"above both", 2, 25, "G1 uncovered block 0xd2c2f1"},
        {"below seven", 7, 1, "G1 uncovered block 0xd2c399"},
        {"between 30 and 40 of seven", 7, 35, "G1 uncovered block 0xd2c2f1"},
        {"between 40 and 50 of seven", 7, 45, "G1 uncovered block 0xd2c399"},
        {"above seven", 7, 71, "G1 uncovered block 0xd2c2f1"},
        {"below a thousand", 1000, 9, "G1 uncovered block 0xd2c399"},
        {"above a thousand", 1000, 10001, "G1 uncovered block 0xd2c2f1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        const SearchTable laid = lay_out_search(world, ids_by_tens(c.size));
        const std::uint64_t key = lay_out_g1_key(world.writer, c.key, c.key);
        world.memory.clear_read_log();
        EXPECT_EQ(search_outcome(gate1_binary_search(world.memory, laid.table, key), laid), c.expected);
    }

    // Every gap of the thousand entries: the label follows the last entry probed, above the key or below it.
    World world;
    const auto ids = ids_by_tens(1000);
    const SearchTable laid = lay_out_search(world, ids);
    for (std::int32_t missing = 15; missing < 10000; missing += 10) {
        SCOPED_TRACE("id " + std::to_string(missing));
        const std::uint64_t key = lay_out_g1_key(world.writer, missing, missing);
        world.memory.clear_read_log();
        auto result = gate1_binary_search(world.memory, laid.table, key);
        auto probes = probed(world, laid);
        ASSERT_FALSE(probes.empty());
        EXPECT_LE(probes.size(), probe_bound(1000));
        EXPECT_EQ(search_outcome(result, laid), ids[probes.back()] > missing ? "G1 uncovered block 0xd2c399"
                                                                             : "G1 uncovered block 0xd2c2f1");
    }
}

TEST(Gate1BinarySearch, TheFoundEntryMatchesByItsValueOrElseByTheKey) {
    struct Case {
        const char* name;
        std::int32_t entry_value, key_value;
        std::string expected;
    };
    const Case cases[] = {
        {"value equal to the key's second", 77, 77, "entry 1"},
        {"value other than the key's second", 77, 20, "G1 uncovered block 0xd2c3de"},
        {"value 0, the key's second equal to the id", 0, 20, "entry 1"},
        {"value 0, the key's second not the id", 0, 77, "G1 uncovered block 0xd2c3de"},
        {"value 0, the key's second 0", 0, 0, "G1 uncovered block 0xd2c3de"},
        {"a negative value matched", -5, -5, "entry 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        const SearchTable laid = lay_out_search(world, {10, 20, 30}, {0, c.entry_value, 0});
        const std::uint64_t key = lay_out_g1_key(world.writer, 20, c.key_value);
        EXPECT_EQ(search_outcome(gate1_binary_search(world.memory, laid.table, key), laid), c.expected);
    }
}

TEST(Gate1BinarySearch, RefusesBeforeProbingOnAnEmptyTableABadKeyOrTheFlag) {
    struct Case {
        const char* name;
        std::vector<std::int32_t> ids;
        std::int32_t key;
        std::uint8_t flags;
        std::string expected;
    };
    const Case cases[] = {
        {"an empty table", {}, 10, 0, "G1 uncovered block 0xd2c2f6"},
        {"key 0", {10, 20}, 0, 0, "G1 uncovered block 0xd2c2f6"},
        {"a negative key", {10, 20}, -10, 0, "G1 uncovered block 0xd2c2f6"},
        {"the smallest key", {10, 20}, INT32_MIN, 0, "G1 uncovered block 0xd2c2f6"},
        {"flag bit 0", {10, 20}, 10, 1, "G1 uncovered block 0xd2c2fd"},
        {"flag bits 0 and 1", {10, 20}, 10, 3, "G1 uncovered block 0xd2c2fd"},
        {"a bad key before the flag", {10, 20}, 0, 1, "G1 uncovered block 0xd2c2f6"},
        {"an empty table before the flag", {}, 10, 1, "G1 uncovered block 0xd2c2f6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        const SearchTable laid = lay_out_search(world, c.ids, {}, c.flags);
        const std::uint64_t key = lay_out_g1_key(world.writer, c.key, c.key);
        world.memory.clear_read_log();
        EXPECT_EQ(search_outcome(gate1_binary_search(world.memory, laid.table, key), laid), c.expected);
        EXPECT_TRUE(probed(world, laid).empty());
    }

    // Flag bit 1 alone is not the flag.
    World world;
    const SearchTable laid = lay_out_search(world, {10, 20}, {}, 2);
    EXPECT_EQ(search_outcome(
                  gate1_binary_search(world.memory, laid.table, lay_out_g1_key(world.writer, 10, 10)), laid),
              "entry 0");
}

TEST(Gate1BinarySearch, TakesTheElementCountAsA32BitNumber) {
    struct Case {
        const char* name;
        std::uint64_t span; // end - begin
        std::string expected;
    };
    const Case cases[] = {
        {"less than one entry", 4, "G1 uncovered block 0xd2c399"},
        {"end below begin", static_cast<std::uint64_t>(-8), "G1 uncovered block 0xd2c399"},
        {"2^31 entries: a negative count", std::uint64_t{8} << 31, "G1 uncovered block 0xd2c399"},
        {"2^32 entries: a count of 0", std::uint64_t{8} << 32, "G1 uncovered block 0xd2c399"},
        {"2^32 + 1 entries: a count of 1", (std::uint64_t{8} << 32) + 8, "entry 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        const SearchTable laid = lay_out_search(world, {10});
        write_vector_bounds(world.writer, word_at(world.memory, laid.table + 0x80), laid.begin,
                            laid.begin + c.span);
        const std::uint64_t key = lay_out_g1_key(world.writer, 10, 10);
        EXPECT_EQ(search_outcome(gate1_binary_search(world.memory, laid.table, key), laid), c.expected);
    }
}

// A corrupt table still halves the searched range with every probe: whatever its order, the search ends
// with an answer or a label well before the probe bound.
TEST(Gate1BinarySearch, EndsOnUnsortedTables) {
    struct Case {
        const char* name;
        std::vector<std::int32_t> ids;
        std::int32_t key;
        std::string expected;
    };
    const Case cases[] = {
        {"descending, the middle id", {70, 60, 50, 40, 30, 20, 10}, 40, "entry 3"},
        {"descending, a low id", {70, 60, 50, 40, 30, 20, 10}, 10, "G1 uncovered block 0xd2c399"},
        {"descending, a high id", {70, 60, 50, 40, 30, 20, 10}, 70, "G1 uncovered block 0xd2c2f1"},
        {"one id everywhere, asked for a higher one",
         {5, 5, 5, 5, 5, 5, 5},
         6,
         "G1 uncovered block 0xd2c2f1"},
        {"one id everywhere, asked for a lower one", {9, 9, 9, 9, 9, 9, 9}, 6, "G1 uncovered block 0xd2c399"},
        {"zigzag, an id met on the way", {50, 10, 60, 20, 70, 30, 80}, 30, "entry 5"},
        {"zigzag, an id passed by", {50, 10, 60, 20, 70, 30, 80}, 40, "G1 uncovered block 0xd2c399"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        const SearchTable laid = lay_out_search(world, c.ids);
        const std::uint64_t key = lay_out_g1_key(world.writer, c.key, c.key);
        world.memory.clear_read_log();
        EXPECT_EQ(search_outcome(gate1_binary_search(world.memory, laid.table, key), laid), c.expected);
        EXPECT_LE(probed(world, laid).size(), probe_bound(c.ids.size()));
    }
}

// A table of 2^31 - 1 entries (the most a 32-bit count holds), answered by arithmetic instead of stored:
// entry i lies at ENTRIES + 0x20 * i with id i. The search needs at most 31 probes and its
// middle index never overflows.
class HugeTable final : public reader::MemorySource {
public:
    static constexpr std::uint64_t TABLE = 0x10000000;
    static constexpr std::uint64_t RECORD = 0x10001000;
    static constexpr std::uint64_t KEY = 0x10002000;
    static constexpr std::uint64_t BEGIN = 0x100000000;
    static constexpr std::uint64_t COUNT = 0x7fffffff;
    static constexpr std::uint64_t ENTRIES = 0x2000000000;

    explicit HugeTable(std::int32_t key) : key_(key) {}

    std::optional<reader::Bytes> read(std::uint64_t address, std::uint64_t length) const override {
        auto value = answer(address, length);
        if (!value) return std::nullopt;
        if (address >= BEGIN && address < BEGIN + 8 * COUNT) ++probes_;
        reader::Bytes bytes(length);
        for (std::uint64_t i = 0; i < length; ++i)
            bytes[i] = static_cast<std::uint8_t>(*value >> (8 * i));
        return bytes;
    }
    std::vector<reader::MemoryRegion> all_regions() const override { return {}; }
    std::vector<reader::MemoryRegion> regions() const override { return {}; }
    std::vector<reader::ModuleEntry> modules() const override { return {}; }
    std::uint32_t pid() const override { return 1; }

    std::size_t probes() const { return probes_; }

private:
    std::optional<std::uint64_t> answer(std::uint64_t address, std::uint64_t length) const {
        if (address == TABLE + 0x80 && length == 8) return RECORD;
        if (address == TABLE + 0x5c && length == 1) return 0;
        if (address == RECORD && length == 8) return BEGIN;
        if (address == RECORD + 8 && length == 8) return BEGIN + 8 * COUNT;
        if (address == KEY && length == 4) return static_cast<std::uint32_t>(key_);
        if (address == KEY + 4 && length == 4) return static_cast<std::uint32_t>(key_);
        if (address >= BEGIN && address < BEGIN + 8 * COUNT && length == 8 && (address - BEGIN) % 8 == 0)
            return ENTRIES + 0x20 * ((address - BEGIN) / 8);
        if (address >= ENTRIES && address < ENTRIES + 0x20 * COUNT && length == 4) {
            const std::uint64_t index = (address - ENTRIES) / 0x20;
            const std::uint64_t field = (address - ENTRIES) % 0x20;
            if (field == 0xc) return index;
            if (field == 0x10) return 0;
        }
        return std::nullopt;
    }

    std::int32_t key_;
    mutable std::size_t probes_ = 0;
};

TEST(Gate1BinarySearch, NeedsAtMost31ProbesOnTheLargestTable) {
    struct Case {
        const char* name;
        std::int32_t key;
        std::string expected;
    };
    const Case cases[] = {
        {"the first findable id", 1, "entry 1"},
        {"the last id", 0x7ffffffe, "entry 2147483646"},
        {"an id in the middle", 0x40000000, "entry 1073741824"},
        {"an id past the last", INT32_MAX, "G1 uncovered block 0xd2c2f1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HugeTable memory(c.key);
        auto result = gate1_binary_search(memory, HugeTable::TABLE, HugeTable::KEY);
        EXPECT_EQ(outcome<std::uint64_t>(result,
                                         [](std::uint64_t entry) {
                                             return "entry " +
                                                    std::to_string((entry - HugeTable::ENTRIES) / 0x20);
                                         }),
                  c.expected);
        EXPECT_LE(memory.probes(), 31u);
    }
}

TEST(Gate1BinarySearch, RefusesWithTheReadLabelOnAnUnreadableEntry) {
    World world;
    const SearchTable laid = lay_out_search(world, {10, 20, 30});
    world.writer.write_u64(laid.begin + 8, 0x7000000000); // the middle entry's pointer leads nowhere
    const std::uint64_t key = lay_out_g1_key(world.writer, 20, 20);
    EXPECT_EQ(search_outcome(gate1_binary_search(world.memory, laid.table, key), laid), "G1 read");
    EXPECT_EQ(search_outcome(gate1_binary_search(world.memory, 0x7000000000, key), laid), "G1 read");
}

// ---------------------------------------------------------------------------------------------------------
// g1_offer_scan

// One element of the person's offer list.
struct OfferSpec {
    std::uint32_t count = 1;
    std::uint8_t type = 0;
    // How far the club chain +0x10 -> +0x10 -> +0x30 is laid out: 0 none, 1 the first object only, 2 both
    // objects without a club, 3 complete.
    int chain = 3;
    bool null_pointer = false;
};

// One entry of the offer singleton's table (the objects the person's offer-index list names).
struct TableOfferSpec {
    bool present = true;
    std::uint64_t kind_rva = 0xc28580;
    std::uint32_t value = 1;
};

struct OfferScene {
    PersonClass layout = PersonClass::A;
    std::map<std::uint64_t, std::uint64_t> slots;
    bool singleton = true;
    std::uint64_t singleton_slot_88 = 0xc047d0;
    std::vector<TableOfferSpec> table;
    std::optional<std::vector<std::int32_t>> indices; // none: a null offer-index list
    std::optional<std::vector<OfferSpec>> offers;     // none: a null offer list
    bool joining_own_club = false;
    bool contract = false;
    bool team = false;
    bool slot_3f0_object = false; // slot 0x3f0's second implementation finds an object
};

struct LaidOffers {
    G1Person person;
    std::vector<std::uint64_t> offers;
    std::uint64_t index_record = 0;
    std::uint64_t offer_record = 0;
};

LaidOffers lay_out_offers(World& world, const OfferScene& scene) {
    LaidOffers laid;
    GameWriter& writer = world.writer;
    std::vector<std::uint64_t> table;
    for (const auto& entry : scene.table)
        table.push_back(entry.present ? lay_out_g1_offer(writer, MODULE, world.rvas,
                                                         {.kind_rva = entry.kind_rva, .value_8 = entry.value})
                                      : 0);
    if (scene.singleton)
        lay_out_g1_offer_singleton(writer, MODULE, world.rvas, table, scene.singleton_slot_88);
    else
        write_global_u64(writer, MODULE, world.rvas, 0x580ff30, 0);
    if (scene.indices) laid.index_record = lay_out_index_vector(writer, *scene.indices);
    if (scene.offers) {
        for (const auto& spec : *scene.offers) {
            if (spec.null_pointer) {
                laid.offers.push_back(0);
                continue;
            }
            std::uint64_t link = 0;
            if (spec.chain >= 1) {
                const std::uint64_t club = spec.chain >= 3 ? lay_out_g1_club(writer, {.id = 5}) : 0;
                link = lay_out_g1_offer_link(writer, club);
                if (spec.chain == 1) writer.write_u64(link + 0x10, 0);
            }
            laid.offers.push_back(
                lay_out_g1_offer(writer, MODULE, world.rvas,
                                 {.kind_rva = 0, .count = spec.count, .object_10 = link, .type = spec.type}));
        }
        laid.offer_record = lay_out_pointer_vector(writer, laid.offers);
    }
    G1PersonLayout person{.layout = scene.layout, .vtordisp = scene.layout == PersonClass::B ? 0x18 : -8};
    person.slots = scene.slots;
    if (scene.slot_3f0_object) person.slots[0x3f0] = 0x1811c30;
    person.offer_indices = laid.index_record;
    person.offers = laid.offer_record;
    if (scene.contract)
        person.contract = lay_out_g1_contract(writer, MODULE, world.rvas, {.kind_rva = 0xc29f40});
    if (scene.team) person.team = lay_out_g1_team(writer, {});
    laid.person = lay_out_g1_person(writer, MODULE, world.rvas, person);
    if (scene.slot_3f0_object) {
        // Point the slot-0x660 object's second base at an object whose +0x80 is set.
        const std::uint64_t other = writer.allocate(0x90);
        writer.write_u64(other + 0x80, other);
        const std::uint64_t table_of_w = writer.allocate(16);
        writer.write_u32(table_of_w + 8, static_cast<std::uint32_t>(other - laid.person.slot_660_object));
        writer.write_u64(laid.person.slot_660_object, table_of_w);
    }
    world.memory.clear_read_log();
    return laid;
}

std::string scan_outcome(const Ported<G1OfferScan>& result, const LaidOffers& laid) {
    return outcome<G1OfferScan>(result, [&](const G1OfferScan& scan) {
        if (!scan.found) return scan.offer == 0 ? std::string("none") : std::string("none with an offer");
        auto found = std::ranges::find(laid.offers, scan.offer);
        return found == laid.offers.end() ? std::string("unknown offer")
                                          : "offer " + std::to_string(found - laid.offers.begin());
    });
}

struct OfferCase {
    const char* name;
    OfferScene scene;
    std::string expected;
};

const OfferSpec PLAIN{};
const OfferSpec CLUB_OFFER{.type = 2};

std::vector<OfferCase> offer_cases() {
    return {
        {"no offer list", {.indices = std::vector<std::int32_t>{}}, "none"},
        {"an empty offer list", {.offers = std::vector<OfferSpec>{}}, "none"},
        {"plain offers only", {.offers = std::vector<OfferSpec>{PLAIN, PLAIN}}, "none"},
        {"one club offer", {.offers = std::vector<OfferSpec>{PLAIN, CLUB_OFFER, PLAIN}}, "offer 1"},
        {"a club offer counting 0 is counted once it is found",
         {.offers = std::vector<OfferSpec>{{.count = 0, .type = 2}}},
         "offer 0"},
        {"a plain offer counting 0",
         {.offers = std::vector<OfferSpec>{PLAIN, {.count = 0}}},
         "G1 uncovered block 0xfcc1b6"},
        {"a count that wraps to 0 when the offer is counted",
         {.offers = std::vector<OfferSpec>{{.count = 0xffffffff, .type = 2}}},
         "G1 uncovered block 0xfcc1b6"},
        {"a type-2 offer without its first link",
         {.offers = std::vector<OfferSpec>{{.type = 2, .chain = 0}}},
         "none"},
        {"a type-2 offer without its second link",
         {.offers = std::vector<OfferSpec>{{.type = 2, .chain = 1}}},
         "none"},
        {"a type-2 offer without a club",
         {.offers = std::vector<OfferSpec>{{.type = 2, .chain = 2}}},
         "none"},
        {"a type-2 offer without a club counting 0",
         {.offers = std::vector<OfferSpec>{{.count = 0, .type = 2, .chain = 2}}},
         "G1 uncovered block 0xfcc1b6"},
        {"a club offer of another type", {.offers = std::vector<OfferSpec>{{.type = 3}}}, "none"},
        {"a null offer",
         {.offers = std::vector<OfferSpec>{PLAIN, {.null_pointer = true}}},
         "G1 uncovered block 0xfcbf2a"},
        {"two club offers: refused at the second met",
         {.offers = std::vector<OfferSpec>{CLUB_OFFER, PLAIN, CLUB_OFFER}},
         "G1 uncovered block 0xfcc076"},
        {"the walk from the end meets the null offer first",
         {.offers = std::vector<OfferSpec>{{.null_pointer = true}, {.count = 0}}},
         "G1 uncovered block 0xfcc1b6"},
        {"joining the own club",
         {.offers = std::vector<OfferSpec>{CLUB_OFFER}, .joining_own_club = true},
         "G1 uncovered block 0xfcbf6a"},
        {"joining the own club without a club offer",
         {.offers = std::vector<OfferSpec>{PLAIN}, .joining_own_club = true},
         "none"},
        {"a person with a contract",
         {.offers = std::vector<OfferSpec>{CLUB_OFFER}, .contract = true},
         "G1 uncovered block 0xfcbfc4"},
        {"a person with a team",
         {.offers = std::vector<OfferSpec>{CLUB_OFFER}, .team = true},
         "G1 uncovered block 0xfcbff4"},
        // Slot 0x3f0 answers 0 or refuses itself, so the scan's own refusal for a non-zero answer is never
        // reached.
        {"slot 0x3f0's second implementation finding an object",
         {.offers = std::vector<OfferSpec>{CLUB_OFFER}, .slot_3f0_object = true},
         "G1 uncovered block 0x1811c59"},
        {"slot 0x3f0's second implementation finding nothing",
         {.slots = {{0x3f0, 0x1811c30}}, .offers = std::vector<OfferSpec>{CLUB_OFFER}},
         "offer 0"},
        {"a contract without a club offer",
         {.offers = std::vector<OfferSpec>{PLAIN}, .contract = true},
         "none"},
        // The singleton and the person's layout slot.
        {"no offer singleton", {.singleton = false, .offers = std::vector<OfferSpec>{PLAIN}}, "G1 vtable"},
        {"another singleton class",
         {.singleton_slot_88 = 0xc047d1, .offers = std::vector<OfferSpec>{CLUB_OFFER}},
         "G1 singleton 0x580ff30 vt 0x88: untranscribed"},
        {"the other layout's slot 0x438",
         {.slots = {{0x438, 0x166bc21}}, .offers = std::vector<OfferSpec>{PLAIN}},
         "G1 person vt 0x438: untranscribed class"},
        {"no slot 0x438",
         {.slots = {{0x438, 0}}, .offers = std::vector<OfferSpec>{PLAIN}},
         "G1 person vt 0x438: untranscribed class"},
        {"an unknown slot 0x670 before the singleton",
         {.slots = {{0x670, 0x166cb01}}, .singleton_slot_88 = 0xc047d1},
         "G1 person vt 0x670: untranscribed class"},
        // The offer-index list into the singleton's table.
        {"indices passed over: negative, past the table, a null entry",
         {.table = {{}, {.present = false}},
          .indices = std::vector<std::int32_t>{-1, 2, 1, INT32_MIN, 1000},
          .offers = std::vector<OfferSpec>{CLUB_OFFER}},
         "offer 0"},
        {"an index to an offer with a value",
         {.table = {{}, {.kind_rva = 0x37e1550, .value = 9}},
          .indices = std::vector<std::int32_t>{1, 0},
          .offers = std::vector<OfferSpec>{CLUB_OFFER}},
         "offer 0"},
        {"an index to an offer valued 0",
         {.table = {{}, {.value = 0}},
          .indices = std::vector<std::int32_t>{0, 1},
          .offers = std::vector<OfferSpec>{CLUB_OFFER}},
         "G1 uncovered block 0x1d8d6b7"},
        {"an index to an offer of unknown kind",
         {.table = {{.kind_rva = 0xc28581}}, .indices = std::vector<std::int32_t>{0}},
         "G1 offer vt 0x70: untranscribed class"},
        {"the kind is asked before the value is judged",
         {.table = {{.kind_rva = 0xc28581, .value = 0}}, .indices = std::vector<std::int32_t>{0}},
         "G1 offer vt 0x70: untranscribed class"},
        {"the index list before the offers",
         {.table = {{.value = 0}},
          .indices = std::vector<std::int32_t>{0},
          .offers = std::vector<OfferSpec>{{.null_pointer = true}}},
         "G1 uncovered block 0x1d8d6b7"},
        {"an empty index list",
         {.indices = std::vector<std::int32_t>{}, .offers = std::vector<OfferSpec>{CLUB_OFFER}},
         "offer 0"},
    };
}

TEST(Gate1OfferScan, AnswersTheCasesOnBothLayoutsAndBuilds) {
    for (Build build : BUILDS) {
        for (PersonClass layout : {PersonClass::A, PersonClass::B}) {
            for (OfferCase c : offer_cases()) {
                SCOPED_TRACE(std::string(c.name) + ", layout " + (layout == PersonClass::A ? "A" : "B") +
                             ", " + build_name(build));
                c.scene.layout = layout;
                if (layout == PersonClass::B)
                    for (auto& [slot, rva] : c.scene.slots)
                        if (rva == 0x166bc21) rva = 0x3b56f51;
                World world(build);
                const LaidOffers laid = lay_out_offers(world, c.scene);
                EXPECT_EQ(scan_outcome(g1_offer_scan(world.memory, MODULE, laid.person.sub_object,
                                                     c.scene.joining_own_club),
                                       laid),
                          c.expected);
            }
        }
    }
}

TEST(Gate1OfferScan, TheLayoutSlotDecidesWhichBaseHoldsTheIndexList) {
    // A layout-A person whose slot 0x438 claims layout B: the index list is looked for where layout B's
    // constant puts the second base, not where slot 0x670 finds it.
    World world;
    OfferScene scene{.slots = {{0x438, 0x3b56f50}},
                     .table = {{.value = 0}},
                     .indices = std::vector<std::int32_t>{0},
                     .offers = std::vector<OfferSpec>{PLAIN}};
    const LaidOffers laid = lay_out_offers(world, scene);
    // Layout B's base lies 0xf8 bytes below layout A's; give it a table that leads nowhere readable.
    const std::uint64_t b_base = laid.person.vbase - (0x378 - 0x280);
    world.writer.write_u64(b_base, 0x7000000000);
    EXPECT_EQ(scan_outcome(g1_offer_scan(world.memory, MODULE, laid.person.sub_object, false), laid),
              "G1 read");
}

TEST(Gate1OfferScan, ReadsListEndsAndTheSingletonAgain) {
    World world;
    OfferScene scene{.table = {{}, {}},
                     .indices = std::vector<std::int32_t>{0, 1, -1},
                     .offers = std::vector<OfferSpec>{PLAIN, CLUB_OFFER, PLAIN, PLAIN}};
    const LaidOffers laid = lay_out_offers(world, scene);
    EXPECT_EQ(scan_outcome(g1_offer_scan(world.memory, MODULE, laid.person.sub_object, false), laid),
              "offer 1");
    // The singleton's pointer: for its class check and again for the index list.
    EXPECT_EQ(world.reads_at(world.global(0x580ff30)), 2u);
    // The second virtual base through slot 0x670: at the start and again for the offer list; slot 0x438
    // once, for the index list.
    EXPECT_EQ(world.reads_at(laid.person.vtable + 0x670), 2u);
    EXPECT_EQ(world.reads_at(laid.person.vtable + 0x438), 1u);
    // The index list's end: once with its begin, then after each of the three indices.
    EXPECT_EQ(world.reads_at(laid.index_record + 8), 4u);
    // The offer list's begin: once with its end, then for each of the four offers.
    EXPECT_EQ(world.reads_at(laid.offer_record), 5u);
    EXPECT_EQ(world.reads_at(laid.offer_record + 8), 1u);
    // The offers are walked from the end.
    std::vector<std::uint64_t> order;
    for (const auto& read : world.memory.read_log())
        if (read.length == 4 && std::ranges::find(laid.offers, read.address) != laid.offers.end())
            order.push_back(read.address);
    EXPECT_EQ(order,
              (std::vector<std::uint64_t>{laid.offers[3], laid.offers[2], laid.offers[1], laid.offers[0]}));

    // Without an index list the singleton is read once.
    World plain;
    const LaidOffers no_indices = lay_out_offers(plain, {.offers = std::vector<OfferSpec>{PLAIN}});
    EXPECT_EQ(
        scan_outcome(g1_offer_scan(plain.memory, MODULE, no_indices.person.sub_object, false), no_indices),
        "none");
    EXPECT_EQ(plain.reads_at(plain.global(0x580ff30)), 1u);
}

TEST(Gate1OfferScan, BoundsItsLists) {
    struct Case {
        const char* name;
        std::uint64_t span; // of the offer list
        std::string expected;
    };
    const Case cases[] = {
        {"1,000,001 offers", 8 * 1'000'001, "G1 implausible element count"},
        {"an end below the begin", static_cast<std::uint64_t>(-8), "G1 implausible element count"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        const LaidOffers laid = lay_out_offers(world, {.offers = std::vector<OfferSpec>{PLAIN}});
        write_vector_bounds(world.writer, laid.offer_record, laid.offers[0], laid.offers[0] + c.span);
        EXPECT_EQ(scan_outcome(g1_offer_scan(world.memory, MODULE, laid.person.sub_object, false), laid),
                  c.expected);
    }

    // The index list: a million indices are walked, one more refuses. All are -1 and passed over.
    for (std::uint64_t count : {1'000'000u, 1'000'001u}) {
        SCOPED_TRACE(std::to_string(count) + " indices");
        World world;
        const LaidOffers laid = lay_out_offers(world, {.indices = std::vector<std::int32_t>{}});
        constexpr std::uint64_t INDICES = 0x40000000;
        world.memory.map(INDICES, reader::Bytes(4 * count, 0xff));
        write_vector_bounds(world.writer, laid.index_record, INDICES, INDICES + 4 * count);
        world.memory.clear_read_log();
        EXPECT_EQ(scan_outcome(g1_offer_scan(world.memory, MODULE, laid.person.sub_object, false), laid),
                  count == 1'000'000 ? "none" : "G1 implausible element count");
        world.memory.clear_read_log();
    }
}

// ---------------------------------------------------------------------------------------------------------
// g1_recent_history_item

struct HistoryScene {
    G1StoredDate today{.day = 200, .year = 2026};
    G1StoredDate entry_date{.day = 100, .year = 2026};
    PersonClass layout = PersonClass::A;
    std::map<std::uint64_t, std::uint64_t> slots;
    bool contract = true;
    std::uint64_t contract_kind = 0x319a50;
    bool team = true;
    std::uint8_t team_byte_2f = 0;
    bool team_of_the_club = true;
    std::int32_t key_id = 42; // the persons' table holds ids 41, 42 and 43
};

struct LaidHistory {
    std::uint64_t entry = 0;
    std::uint64_t club = 0;
};

LaidHistory lay_out_history(World& world, const HistoryScene& scene) {
    GameWriter& writer = world.writer;
    LaidHistory laid;
    laid.club = lay_out_g1_club(writer, {.id = 7});
    const std::uint64_t other_club = lay_out_g1_club(writer, {.id = 8});
    G1PersonLayout person{.layout = scene.layout, .vtordisp = 4, .id = 42};
    person.slots = scene.slots;
    if (scene.contract) {
        const std::uint64_t team =
            scene.team ? lay_out_g1_team(writer, {.club = scene.team_of_the_club ? laid.club : other_club,
                                                  .byte_2f = scene.team_byte_2f})
                       : 0;
        person.contract = lay_out_g1_contract(writer, MODULE, world.rvas,
                                              {.kind_rva = scene.contract_kind, .field_18 = team});
    }
    const G1Person laid_person = lay_out_g1_person(writer, MODULE, world.rvas, person);
    const std::uint64_t before = lay_out_g1_search_entry(writer, 41, 0);
    const std::uint64_t after = lay_out_g1_search_entry(writer, 43, 0);
    const std::vector<std::uint64_t> persons{before, laid_person.sub_object, after};
    write_global_u64(writer, MODULE, world.rvas, 0x5820778, lay_out_g1_search_table(writer, persons));
    write_game_today(writer, MODULE, world.rvas, scene.today);
    laid.entry = lay_out_g1_history_entry(
        writer, MODULE, world.rvas,
        {.key_id = scene.key_id, .key_value = scene.key_id, .date = scene.entry_date});
    world.memory.clear_read_log();
    return laid;
}

TEST(Gate1RecentHistoryItem, CountsEntriesOfTheClubDatedLessThan181DaysBack) {
    struct Case {
        const char* name;
        G1StoredDate today, entry;
        std::string expected;
    };
    const Case cases[] = {
        {"the same day", {200, 2026}, {200, 2026}, "true"},
        {"180 days back", {200, 2026}, {20, 2026}, "true"},
        {"181 days back", {200, 2026}, {19, 2026}, "false"},
        {"a day after today", {200, 2026}, {201, 2026}, "G1 uncovered block 0x1d257d1"},
        {"a year after today", {200, 2026}, {100, 2027}, "G1 uncovered block 0x1d257d1"},
        {"10 January against 20 December before: 21 days", {10, 2026}, {354, 2025}, "true"},
        {"180 days across the year end", {10, 2026}, {195, 2025}, "true"},
        {"181 days across the year end", {10, 2026}, {194, 2025}, "false"},
        {"a year back to the day", {200, 2026}, {200, 2025}, "false"},
        {"a later day of the year before", {10, 2026}, {365, 2025}, "true"},
        {"the entry's day word masked to 9 bits", {200, 2026}, {0xfe00 | 100, 2026}, "true"},
        {"today's day word masked to 9 bits", {0xfe00 | 200, 2026}, {100, 2026}, "true"},
        {"the masked day after today", {200, 2026}, {0x200 | 201, 2026}, "G1 uncovered block 0x1d257d1"},
    };
    for (Build build : BUILDS) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + build_name(build));
            World world(build);
            const LaidHistory laid = lay_out_history(world, {.today = c.today, .entry_date = c.entry});
            EXPECT_EQ(outcome(g1_recent_history_item(world.memory, MODULE, laid.entry, laid.club)),
                      c.expected);
        }
    }
}

TEST(Gate1RecentHistoryItem, FollowsTheEntrysPersonToTheClub) {
    struct Case {
        const char* name;
        HistoryScene scene;
        std::string expected;
    };
    const Case cases[] = {
        {"a recent entry of the club", {}, "true"},
        {"a team that is no club", {.team_byte_2f = 1}, "false"},
        {"a team of another club", {.team_of_the_club = false}, "false"},
        {"another club's entry dated after today",
         {.entry_date = {300, 2026}, .team_of_the_club = false},
         "false"},
        {"a person not in the table", {.key_id = 44}, "G1 uncovered block 0xd2c2f1"},
        {"an entry without a key", {.key_id = 0}, "G1 uncovered block 0xd2c2f6"},
        {"a person of another class",
         {.slots = {{0x508, 0x166c0a1}}},
         "G1 person vt 0x508: untranscribed class"},
        {"a layout-B person (no slot 0x508)",
         {.layout = PersonClass::B},
         "G1 person vt 0x508: untranscribed class"},
        {"a layout-B person with slot 0x508",
         {.layout = PersonClass::B, .slots = {{0x508, 0x166c0a0}}},
         "true"},
        {"an unknown full object",
         {.slots = {{0x680, 0x166cad0}}},
         "G1 person vt 0x650/0x680: untranscribed class"},
        {"no contract", {.contract = false}, "G1 uncovered block 0x1d256ee"},
        {"a contract of kind 2", {.contract_kind = 0xc29f40}, "G1 uncovered block 0x1d256f0"},
        {"a contract of kind 3", {.contract_kind = 0x38b3f50}, "G1 uncovered block 0x1d256f0"},
        {"a contract of unknown kind",
         {.contract_kind = 0x319a51},
         "G1 contract vt 0x88: untranscribed class"},
        {"a contract without a team", {.team = false}, "G1 uncovered block 0x1d25752"},
    };
    for (Build build : BUILDS) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + build_name(build));
            World world(build);
            const LaidHistory laid = lay_out_history(world, c.scene);
            EXPECT_EQ(outcome(g1_recent_history_item(world.memory, MODULE, laid.entry, laid.club)),
                      c.expected);
        }
    }
}

TEST(Gate1RecentHistoryItem, ReadsTheDatesDayFirst) {
    World world;
    const LaidHistory laid = lay_out_history(world, {});
    ASSERT_EQ(outcome(g1_recent_history_item(world.memory, MODULE, laid.entry, laid.club)), "true");
    const std::vector<std::uint64_t> dates{world.global(0x57ca3b8), laid.entry + 0x18,
                                           world.global(0x57ca3ba), laid.entry + 0x1a};
    std::vector<std::uint64_t> order;
    for (const auto& read : world.memory.read_log())
        if (std::ranges::find(dates, read.address) != dates.end()) order.push_back(read.address);
    EXPECT_EQ(order, dates);
}

// ---------------------------------------------------------------------------------------------------------
// g1_person_660_date

struct DatedScene {
    std::int32_t id = 42;
    std::optional<std::vector<std::int32_t>> ids = std::vector<std::int32_t>{7, 8, 9};
    bool persons_marks_equal = true;
};

struct LaidDated {
    std::uint64_t object = 0;
    std::uint64_t table_record = 0;
};

LaidDated lay_out_dated(World& world, const DatedScene& scene) {
    GameWriter& writer = world.writer;
    LaidDated laid;
    // M's base lies 0x40 bytes into it; the id at the base's +0xc.
    laid.object = writer.allocate(0x80);
    const std::uint64_t vbtable = writer.allocate(16);
    writer.write_u32(vbtable + 4, 0x40);
    writer.write_u64(laid.object, vbtable);
    writer.write_u32(laid.object + 0x40 + 0xc, static_cast<std::uint32_t>(scene.id));
    if (scene.ids) {
        laid.table_record = lay_out_g1_id_table(writer, *scene.ids);
        write_global_u64(writer, MODULE, world.rvas, 0x5820f58, laid.table_record);
    }
    const std::uint64_t persons = writer.allocate(0x90);
    writer.write_u64(persons + 8, 0x1234);
    writer.write_u64(persons + 0x10, scene.persons_marks_equal ? 0x1234 : 0x1235);
    write_global_u64(writer, MODULE, world.rvas, 0x5820778, persons);
    world.memory.clear_read_log();
    return laid;
}

std::string date_outcome(const Ported<GameDate>& result) {
    return outcome<GameDate>(result, [](const GameDate& date) {
        return "day " + std::to_string(date.day) + " of " + std::to_string(date.year);
    });
}

TEST(Gate1Person660Date, IsTheUnsetDateUnlessTheTableHoldsThePerson) {
    struct Case {
        const char* name;
        DatedScene scene;
        std::string expected;
    };
    const Case cases[] = {
        {"other ids", {}, "day 1 of 1900"},
        {"an empty table", {.ids = std::vector<std::int32_t>{}}, "day 1 of 1900"},
        {"an empty table, the persons' table unsettled",
         {.ids = std::vector<std::int32_t>{}, .persons_marks_equal = false},
         "day 1 of 1900"},
        {"the persons' table unsettled", {.persons_marks_equal = false}, "G1 uncovered block 0x18184ae"},
        {"the person's id", {.ids = std::vector<std::int32_t>{7, 42}}, "G1 uncovered block 0x18184f2"},
        {"an unsettled persons' table before the id",
         {.ids = std::vector<std::int32_t>{42}, .persons_marks_equal = false},
         "G1 uncovered block 0x18184ae"},
        {"a negative id", {.id = -3, .ids = std::vector<std::int32_t>{-3}}, "G1 uncovered block 0x18184f2"},
        {"no table", {.ids = std::nullopt}, "G1 read"},
    };
    for (Build build : BUILDS) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + build_name(build));
            World world(build);
            const LaidDated laid = lay_out_dated(world, c.scene);
            EXPECT_EQ(date_outcome(g1_person_660_date(world.memory, MODULE, laid.object)), c.expected);
        }
    }
}

TEST(Gate1Person660Date, ReadsThePersonsTableOnlyForAnEntryAndTheEndAfterEach) {
    World empty;
    const LaidDated none = lay_out_dated(empty, {.ids = std::vector<std::int32_t>{}});
    EXPECT_EQ(date_outcome(g1_person_660_date(empty.memory, MODULE, none.object)), "day 1 of 1900");
    EXPECT_EQ(empty.reads_at(empty.global(0x5820778)), 0u);
    // The base's +0x10 is read with its id.
    EXPECT_EQ(empty.reads_at(none.object + 0x40 + 0x10), 1u);

    World three;
    const LaidDated laid = lay_out_dated(three, {});
    EXPECT_EQ(date_outcome(g1_person_660_date(three.memory, MODULE, laid.object)), "day 1 of 1900");
    EXPECT_EQ(three.reads_at(three.global(0x5820778)), 1u);
    EXPECT_EQ(three.reads_at(laid.table_record + 8), 4u);
}

TEST(Gate1Person660Date, RefusesItsVirtualBaseWithTheVbtableLabel) {
    World world;
    const LaidDated laid = lay_out_dated(world, {});
    world.writer.write_u64(laid.object, 0x7000000000);
    EXPECT_EQ(date_outcome(g1_person_660_date(world.memory, MODULE, laid.object)), "G1 vbtable");
}

} // namespace
} // namespace tessary::interest27::native::gate1_offers_test
