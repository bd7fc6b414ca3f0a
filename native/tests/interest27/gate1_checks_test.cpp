/*
 * Checks the Gate 1 routines by laying out small pieces of game memory by hand and comparing each
 * answer with an expected text. A World holds the synthetic memory and translates reference RVAs
 * to the build under test; a test writes objects into it, calls one routine and passes the result
 * through outcome(), so that values, passes and refusals all compare as strings. Many tests repeat
 * their table for each entry of BUILDS, because globals, jump tables and virtual slots move
 * between builds. Two wrappers stand between a routine and that memory: ChangingMemory alters a
 * field between two reads, and RepeatingMemory fakes a very long vector. Where the order or number
 * of reads matters, tests clear the read log after the layout and inspect it after the call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "gate1_fixture.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/gate1_checks.hpp"
#include "plausible_read.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::gate1_checks_test {
namespace {

using gate1_fixture::Build;
using gate1_fixture::build_name;
using gate1_fixture::BUILDS;
using testkit::SegmentMemory;
using testkit::TranslatingProfile;
using testkit::synthetic::G1ClubLayout;
using testkit::synthetic::G1ContractLayout;
using testkit::synthetic::G1Person;
using testkit::synthetic::G1PersonLayout;
using testkit::synthetic::G1TeamLayout;
using testkit::synthetic::PersonClass;
using ReadRecord = SegmentMemory::ReadRecord;

// The heap range ends at 0x20200000, far below the module base, so a heap object and a module
// global can never share an address.
constexpr std::uint64_t MODULE = 0x180000000;
constexpr std::uint64_t HEAP = 0x20000000;
constexpr std::uint64_t HEAP_SIZE = 0x200000;

// The game's jump tables, their known targets and a target no build knows.
constexpr std::uint64_t AGE_TABLE = 0x4de2f7c;
// Jump targets are written here as reference RVAs. World::jump_table translates them, so they must
// not be added to MODULE directly except where a test wants an untranslated target.
constexpr std::uint64_t AGE_21 = 0x11af9fd;
constexpr std::uint64_t AGE_100 = 0x11afa39;
constexpr std::uint64_t KIND_TABLE = 0x4f050b0;
constexpr std::uint64_t KIND_PASSES = 0x2457961;
constexpr std::uint64_t KIND_UNCOVERED = 0x2457950;
constexpr std::uint64_t UNKNOWN_TARGET = 0x11afa10;

// These are reference RVAs of module globals. A write to one must go through world.rvas, or it
// lands where the translated build does not look.
constexpr std::uint64_t COMPETITION_ID = 0x5820e58;
constexpr std::uint64_t TEAM_OBJECT_FLAG = 0x581c353;
constexpr std::uint64_t NATION_SLOT_FLAG = 0x5820e20;
constexpr std::uint64_t OFFER_SINGLETON = 0x580ff30;

// These are the values the contract tests put behind slot 0x88 of a contract's function table. The
// check identifies a contract's kind by that slot's target, and answers any RVA it does not know
// with an untranscribed class error.
constexpr std::uint64_t KIND_0 = 0x319a50;
constexpr std::uint64_t KIND_2 = 0xc29f40;
constexpr std::uint64_t KIND_3 = 0x38b3f50;

// Game memory laid out for one build, evaluated under that build's profile while the world lives.
struct World : gate1_fixture::Gate1Memory {
    explicit World(Build build = Build::Reference) : Gate1Memory(build, HEAP, HEAP_SIZE) {}

    // The id lands at +0xc, which is the address the tests below use to change or log it. A
    // negative id keeps its bit pattern through the unsigned cast. Tests count on fields they do
    // not write reading as zero, and so they make a null pointer by leaving out the write.
    std::uint64_t object(std::uint64_t size, std::int32_t id = 0) {
        return testkit::synthetic::lay_out_object(writer, size, 0, static_cast<std::uint32_t>(id));
    }
    void global_u8(std::uint64_t rva, std::uint8_t value) {
        testkit::synthetic::write_global_u8(writer, MODULE, rvas, rva, value);
    }
    void global_u64(std::uint64_t rva, std::uint64_t value) {
        testkit::synthetic::write_global_u64(writer, MODULE, rvas, rva, value);
    }
    // The game's jump table at reference RVA `table`: entry i leads to this build's RVA of targets[i].
    void jump_table(std::uint64_t table, std::span<const std::uint64_t> targets) {
        // Entries are signed 32-bit distances from the start of the table, not from the entry
        // itself. The unsigned subtraction wraps when the target lies below the table and the
        // signed cast restores the sign: with the reference RVAs, AGE_21 - AGE_TABLE is 0x11af9fd
        // - 0x4de2f7c = -0x3c3357f.
        const std::uint64_t at = rvas(table);
        for (std::size_t i = 0; i < targets.size(); ++i) {
            const auto displacement = static_cast<std::int64_t>(rvas(targets[i]) - at);
            writer.write_u32(MODULE + at + 4 * i,
                             static_cast<std::uint32_t>(static_cast<std::int32_t>(displacement)));
        }
    }
    // Whether any read since the log was cleared touched the table's first `entries` entries.
    bool read_table(std::uint64_t table, std::uint64_t entries) const {
        // Both ranges are half open, so a read that ends exactly at the table's start, or begins
        // right behind entry `entries` - 1, does not count as touching it. A read that overlaps by
        // a single byte does.
        const std::uint64_t begin = MODULE + rvas(table);
        return std::ranges::any_of(memory.read_log(), [&](const ReadRecord& read) {
            return read.address < begin + 4 * entries && read.address + read.length > begin;
        });
    }
    std::uint64_t club(const G1ClubLayout& layout) {
        return testkit::synthetic::lay_out_g1_club(writer, layout);
    }
    std::uint64_t team(const G1TeamLayout& layout) {
        return testkit::synthetic::lay_out_g1_team(writer, layout);
    }
    std::uint64_t contract(const G1ContractLayout& layout) {
        return testkit::synthetic::lay_out_g1_contract(writer, MODULE, rvas, layout);
    }
    G1Person person(const G1PersonLayout& layout) {
        return testkit::synthetic::lay_out_g1_person(writer, MODULE, rvas, layout);
    }
    std::uint64_t pointer_vector(std::span<const std::uint64_t> elements) {
        return testkit::synthetic::lay_out_pointer_vector(writer, elements);
    }
    // Returns the first eight bytes of a record: for a pointer vector that is its begin pointer,
    // for a contract the address of its function table. The record must be readable, as the
    // optional is not tested. The read goes through the logged memory, so call this before
    // clearing the log.
    std::uint64_t first_element(std::uint64_t record) const {
        auto bytes = memory.read(record, 8);
        std::uint64_t value = 0;
        std::memcpy(&value, bytes->data(), 8);
        return value;
    }
};

// Low byte first, as the game's fields are stored: le_bytes(0x1234, 4) gives 34 12 00 00. The
// width must not exceed 8, since a shift by 64 or more bits is undefined.
std::vector<std::uint8_t> le_bytes(std::uint64_t value, std::size_t width) {
    std::vector<std::uint8_t> bytes(width);
    for (std::size_t i = 0; i < width; ++i)
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    return bytes;
}

// Game memory that changes under a routine: from its (n+1)-th read on, a read of exactly `address` sees
// other bytes, as when the game writes a field between two reads of it.
class ChangingMemory final : public reader::MemorySource {
public:
    // Keeps only a reference, so the inner memory must outlive this object. Writes made to the
    // inner memory later stay visible through it.
    explicit ChangingMemory(const SegmentMemory& inner) : inner_(inner) {}

    // `reads` is the number of reads that still see the stored bytes, so 1 changes the second
    // read. The count starts at this registration, whatever was read from the inner memory before.
    void change_after(std::uint64_t address, std::uint64_t reads, std::vector<std::uint8_t> later) {
        changes_.push_back({address, reads, std::move(later), 0});
    }

    // Goes through read_into so that both ways of reading share one counter; one call raises it
    // once. A read that yields no bytes becomes nullopt, and a partial one is shortened to what
    // was found.
    std::optional<reader::Bytes> read(std::uint64_t address, std::uint64_t length) const override {
        reader::Bytes bytes(length);
        const std::size_t got = read_into(address, bytes);
        if (got == 0) return std::nullopt;
        bytes.resize(got);
        return bytes;
    }
    std::size_t read_into(std::uint64_t address, std::span<std::uint8_t> out) const override {
        const std::size_t got = inner_.read_into(address, out);
        for (auto& change : changes_) {
            // Only the start address is compared. A read that begins earlier and merely covers the
            // field is neither counted nor changed, so a test must name the exact address the
            // routine reads.
            if (change.address != address) continue;
            // With reads = 1 the first read makes seen 1, which is not above 1, and returns the
            // stored bytes; the second makes it 2 and gets the later ones. The smaller of the two
            // lengths bounds the copy, so it never writes past the bytes that were really read.
            if (++change.seen > change.reads)
                std::copy_n(change.later.begin(), std::min(change.later.size(), std::size_t{got}),
                            out.begin());
        }
        return got;
    }
    std::vector<reader::MemoryRegion> all_regions() const override { return inner_.all_regions(); }
    std::vector<reader::MemoryRegion> regions() const override { return inner_.regions(); }
    std::vector<reader::ModuleEntry> modules() const override { return inner_.modules(); }
    std::uint32_t pid() const override { return inner_.pid(); }

private:
    struct Change {
        std::uint64_t address, reads;
        std::vector<std::uint8_t> later;
        // Mutable because the counting happens inside the const read_into of the MemorySource
        // interface.
        mutable std::uint64_t seen;
    };
    const SegmentMemory& inner_;
    std::vector<Change> changes_;
};

// Game memory with a run of `size` bytes at `base` that repeats one pattern (a vector of a million equal
// elements), and a few small ranges copied once out of the inner memory, so that a long walk neither needs
// the run laid out nor fills the inner memory's read log.
class RepeatingMemory final : public reader::MemorySource {
public:
    RepeatingMemory(const SegmentMemory& inner, std::uint64_t base, std::uint64_t size,
                    std::vector<std::uint8_t> pattern)
        : inner_(inner), base_(base), size_(size), pattern_(std::move(pattern)) {}

    // Takes a snapshot, so everything in the range must be written first; later writes to the
    // inner memory are hidden by it. The range must be readable, because the optional is
    // dereferenced without a test.
    void copy(std::uint64_t address, std::uint64_t length) {
        copies_.push_back({address, *inner_.read(address, length)});
    }

    std::optional<reader::Bytes> read(std::uint64_t address, std::uint64_t length) const override {
        reader::Bytes bytes(length);
        const std::size_t got = read_into(address, bytes);
        if (got == 0) return std::nullopt;
        bytes.resize(got);
        return bytes;
    }
    std::size_t read_into(std::uint64_t address, std::span<std::uint8_t> out) const override {
        // The run is asked first, then the copies, then the inner memory, so the run would hide
        // anything laid out at the same addresses. A read that crosses the run's end comes back
        // short instead of going on into other memory.
        if (address >= base_ && address < base_ + size_) {
            const std::size_t count = std::min<std::uint64_t>(out.size(), base_ + size_ - address);
            // The pattern's phase counts from base_, not from the read's address, so a read may
            // start in the middle of an element: with an eight-byte pattern a read at base_ + 12
            // starts with pattern byte 4.
            for (std::size_t i = 0; i < count; ++i)
                out[i] = pattern_[(address - base_ + i) % pattern_.size()];
            return count;
        }
        // A copy answers only a read that lies entirely inside it. One that sticks out at either
        // side falls through to the inner memory, where it is logged like any other.
        for (const auto& [at, bytes] : copies_)
            if (address >= at && address + out.size() <= at + bytes.size()) {
                std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(address - at), out.size(),
                            out.begin());
                return out.size();
            }
        return inner_.read_into(address, out);
    }
    std::vector<reader::MemoryRegion> all_regions() const override { return inner_.all_regions(); }
    std::vector<reader::MemoryRegion> regions() const override { return inner_.regions(); }
    std::vector<reader::ModuleEntry> modules() const override { return inner_.modules(); }
    std::uint32_t pid() const override { return inner_.pid(); }

private:
    const SegmentMemory& inner_;
    std::uint64_t base_, size_;
    std::vector<std::uint8_t> pattern_;
    std::vector<std::pair<std::uint64_t, reader::Bytes>> copies_;
};

// Gives each kind of result one textual form, so a table can hold answers and refusals in the same
// column. An error comes first, as its text. bool is singled out before the numeric branch, which
// would otherwise print 1 or 0. Addresses pass through a signed 64-bit cast and still match
// std::to_string of the unsigned address, because the heap lies far below 2^63.
template <class T> std::string outcome(const Ported<T>& result) {
    if (!result) return std::string(result.error().text());
    if constexpr (std::is_void_v<T>)
        return "passes";
    else if constexpr (std::is_same_v<T, bool>)
        return *result ? "true" : "false";
    else
        return std::to_string(static_cast<std::int64_t>(*result));
}

// ---------------------------------------------------------------------------------------------------------
// The club id filter

TEST(Gate1ClubIdFilter, LetsThroughTheGamesBandOfIds) {
    struct Case {
        std::int32_t id;
        const char* expected;
    };
    // The rows stand on both sides of each edge. 131138 to 135348 and 135350 to 136426 show the
    // ends of two accepted stretches, with 131137 and 135349 refused as a plain false beside them.
    // -1 and INT32_MIN end in the same block as 131136, so the id is compared as a signed number;
    // unsigned, they would land beside INT32_MAX.
    const Case cases[] = {
        {131136, "G1 uncovered block 0x10e0fe2"},
        {131137, "false"},
        {131138, "true"},
        {135348, "true"},
        {135349, "false"},
        {135350, "true"},
        {136426, "true"},
        {136427, "G1 uncovered block 0x10e0e0f"},
        {136437, "G1 uncovered block 0x10e0e0f"},
        {136438, "true"},
        {1000036, "true"},
        {1000037, "G1 uncovered block 0x10e0edb"},
        {5512135, "G1 uncovered block 0x10e0edb"},
        {5512136, "G1 uncovered block 0x10e0e8a"},
        {INT32_MAX, "G1 uncovered block 0x10e0e8a"},
        {107323, "G1 uncovered block 0x10e0fe2"},
        {-1, "G1 uncovered block 0x10e0fe2"},
        {INT32_MIN, "G1 uncovered block 0x10e0fe2"},
    };
    World world;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(outcome(g1_club_id_filter(world.memory, world.object(0x10, c.id))), c.expected);
    }
    // Address 0x10 lies in neither the heap nor the module, so the id cannot be read and the
    // routine reports the failed read instead of an answer.
    EXPECT_EQ(outcome(g1_club_id_filter(world.memory, 0x10)), "G1 read");
}

TEST(Gate1ClubIdFilter, ReadsTheIdAgainForItsSecondBands) {
    struct Case {
        std::int32_t first, second;
        const char* expected;
    };
    // The id changes between the routine's two reads of it.
    const Case cases[] = {
        {131138, 5627164, "G1 uncovered block 0x10e0db5"},
        {131138, 5627163, "true"},
        {131138, 106809, "G1 uncovered block 0x10e0e1f"},
        {131138, 106816, "G1 uncovered block 0x10e0e1f"},
        {131138, 106817, "true"},
        {131138, 107323, "false"},
        {131138, 136430, "G1 uncovered block 0x10e0e0f"},
        {136430, 131138, "true"},
        {131137, 5627164, "false"}, // answered on the first read
    };
    World world;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " then " << c.second);
        const std::uint64_t club = world.object(0x10, c.first);
        ChangingMemory changing(world.memory);
        // The id sits at +0xc of the object. One read sees the first value, and each later read of
        // that address the second.
        changing.change_after(club + 0xc, 1, le_bytes(static_cast<std::uint32_t>(c.second), 4));
        EXPECT_EQ(outcome(g1_club_id_filter(changing, club)), c.expected);
    }
}

// ---------------------------------------------------------------------------------------------------------
// The team age limit

// The age limit's 35 entries: even ones lead to the 21 target, odd ones to the 100 target, entry 20 to a
// function Gate 1 does not know.
std::vector<std::uint64_t> age_table_targets() {
    std::vector<std::uint64_t> targets;
    // Entry v serves band v + 9, so band 9 takes entry 0 and band 43 entry 34. Entry 20 must be
    // tested before the parity, as it is even and would otherwise get the 21 target.
    for (std::uint64_t v = 0; v < 35; ++v)
        targets.push_back(v == 20 ? UNKNOWN_TARGET : v % 2 == 0 ? AGE_21 : AGE_100);
    return targets;
}

TEST(Gate1TeamAgeLimit, ChoosesThroughTheGamesJumpTable) {
    struct Case {
        const char* name;
        std::uint8_t limit_byte, band;
        std::int32_t id;
        const char* expected;
        // Whether the answer may come from the table at all. The two special ids, the bands
        // outside 9 to 43 and the refused limit bytes must be settled without reading an entry.
        bool reads_table;
    };
    // The table index is band - 9 as an unsigned number, so band 8 gives a huge index and takes
    // the same way out as band 44, whose index 35 is one past the end. The limit byte is signed:
    // 0x80 and 0xff are negative and go on like 0 and 100, while 1, 99, 101 and 127 are refused
    // even for an id that would give 21.
    const Case cases[] = {
        {"limit byte 100 and the 21 id 562398", 100, 10, 562398, "21", false},
        {"the 21 id 562397", 0, 10, 562397, "21", false},
        {"band 8 wraps below the table", 0, 8, 1, "100", false},
        {"band 0 wraps below the table", 100, 0, 1, "100", false},
        {"band 44 lies past the table's 35 entries", 0, 44, 1, "100", false},
        {"band 9: entry 0", 0, 9, 1, "21", true},
        {"band 10: entry 1", 0, 10, 1, "100", true},
        {"band 43: entry 34, the last", 100, 43, 1, "21", true},
        {"band 29: entry 20, an unknown target", 0, 29, 1, "G1 uncovered jump-table target in 0x11af9e0",
         true},
        {"a negative limit byte goes on", 0x80, 10, 562398, "21", false},
        {"limit byte 0xff goes on", 0xff, 12, 1, "100", true},
        {"limit byte 1", 1, 10, 562398, "G1 uncovered block 0x11afa00", false},
        {"limit byte 99", 99, 10, 562398, "G1 uncovered block 0x11afa00", false},
        {"limit byte 101", 101, 10, 562398, "G1 uncovered block 0x11afa00", false},
        {"limit byte 127", 127, 10, 562398, "G1 uncovered block 0x11afa00", false},
    };
    const std::vector<std::uint64_t> targets = age_table_targets();
    for (Build build : BUILDS) {
        SCOPED_TRACE(build_name(build));
        World world(build);
        world.jump_table(AGE_TABLE, targets);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const std::uint64_t team = world.object(0x60, c.id);
            world.writer.write_u8(team + 0x2c, c.limit_byte);
            world.writer.write_u8(team + 0x28, c.band);
            // The log still holds the reads of the previous case. Without clearing it, one case
            // that used the table would make read_table true for those after it.
            world.memory.clear_read_log();
            EXPECT_EQ(outcome(g1_team_age_limit(world.memory, MODULE, team)), c.expected);
            EXPECT_EQ(world.read_table(AGE_TABLE, 35), c.reads_table);
        }
    }
}

TEST(Gate1TeamAgeLimit, ReadsTheEntryOfTheBandAfterTheTeamsFields) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(build_name(build));
        World world(build);
        world.jump_table(AGE_TABLE, age_table_targets());
        const std::uint64_t team = world.object(0x60, 7);
        // Band 14 gives index 14 - 9 = 5, an odd entry and therefore 100. The limit byte stays
        // zero, which lets the routine go on past its first test.
        world.writer.write_u8(team + 0x28, 9 + 5);
        world.memory.clear_read_log();
        EXPECT_EQ(outcome(g1_team_age_limit(world.memory, MODULE, team)), "100");
        // The comparison is exact: limit byte, id, band, then only the four bytes of entry 5,
        // which is 20 bytes into the table. An extra read, a wider one or another order fails the
        // test.
        const std::vector<ReadRecord> expected = {
            {team + 0x2c, 1}, {team + 0xc, 4}, {team + 0x28, 1}, {MODULE + world.rvas(AGE_TABLE) + 4 * 5, 4}};
        EXPECT_EQ(world.memory.read_log(), expected);
    }
}

TEST(Gate1JumpTables, CompareTheirTargetsTakenBackToTheReferenceBuild) {
    // In the translated build an entry leading to a known target's reference RVA leads to no known function.
    World world(Build::Translated);
    const std::uint64_t at = world.rvas(AGE_TABLE);
    // Only the table's place is translated here; the target is left as the reference RVA.
    // World::jump_table would translate both, which is why the entry is written by hand. Band 9
    // below selects this entry 0.
    world.writer.write_u32(MODULE + at, static_cast<std::uint32_t>(static_cast<std::int32_t>(AGE_21 - at)));
    const std::uint64_t team = world.object(0x60, 7);
    world.writer.write_u8(team + 0x28, 9);
    EXPECT_EQ(outcome(g1_team_age_limit(world.memory, MODULE, team)),
              "G1 uncovered jump-table target in 0x11af9e0");
    // A table the running build cannot place is not read where the reference build keeps it.
    const TranslatingProfile empty(std::vector<RvaPair>{});
    // Replaces the world's profile until the end of the test. `empty` is declared first so that it
    // outlives the scope object using it. With no RVA pairs the table has no place in this build,
    // and the check must fail as a read rather than fall back on the reference address.
    ScopedBuildProfile untranslated(empty.profile());
    EXPECT_EQ(outcome(g1_team_age_limit(world.memory, MODULE, team)), "G1 read");
}

// ---------------------------------------------------------------------------------------------------------
// The competition check

TEST(Gate1CompetitionCheck, AnswersInTheGamesOrder) {
    struct Case {
        const char* name;
        bool x_null;
        std::int32_t x_id;
        std::uint32_t flags_34;
        std::uint8_t byte_4a8;
        std::uint64_t field_4f8;
        bool y_null;
        std::uint8_t y_kind;
        std::uint16_t word_39e;
        const char* expected;
    };
    // A negative id, so the comparison with the module's global also covers ids with the top bit
    // set.
    constexpr std::int32_t G = -77;
    // Each row also sets up later conditions that would give another answer, which proves the
    // order. The row with the global's id carries both flag bits, byte 3, a set +0x4f8 and no
    // +0x370 object, yet answers true. The flag rows have no +0x370 object either, and would end
    // in a refusal if the flags were tested after it. 0x40 is bit 6 and 0x20000 bit 17; their
    // complement shows that no other bit matters.
    const Case cases[] = {
        {"no +0x120 object", true, 0, 0, 0, 0, false, 0, 0, "G1 uncovered block 0x125e8ec"},
        {"its id is the global's", false, G, 0x20040, 3, 1, true, 1, 0, "true"},
        {"flag bit 6", false, 5, 0x40, 0, 0, true, 0, 0, "false"},
        {"flag bit 17", false, 5, 0x20000, 0, 0, true, 0, 0, "false"},
        {"other flag bits", false, 5, ~0x20040u, 0, 0, false, 0, 0, "true"},
        {"byte +0x4a8 is 3", false, 5, 0, 3, 0, true, 0, 0, "false"},
        {"+0x4f8 set", false, 5, 0, 2, 9, true, 0, 0, "false"},
        {"no +0x370 object", false, 5, 0, 0, 0, true, 0, 0, "G1 uncovered block 0x125e96f"},
        {"its byte is 3", false, 5, 0, 0, 0, false, 3, 0, "false"},
        {"word 0xfffd before its byte 1", false, 5, 0, 0, 0, false, 1, 0xfffd, "false"},
        {"its byte is 1", false, 5, 0, 0, 0, false, 1, 0xfffc, "G1 uncovered block 0x125e947"},
        {"its byte is 2", false, 5, 0, 0, 0, false, 2, 0, "true"},
    };
    for (Build build : BUILDS) {
        SCOPED_TRACE(build_name(build));
        World world(build);
        world.writer.write_u32(MODULE + world.rvas(COMPETITION_ID), static_cast<std::uint32_t>(G));
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // 0x500 bytes just hold the last field used, the eight bytes at +0x4f8.
            const std::uint64_t l = world.object(0x500);
            if (!c.x_null) world.writer.write_u64(l + 0x120, world.object(0x10, c.x_id));
            world.writer.write_u32(l + 0x34, c.flags_34);
            world.writer.write_u8(l + 0x4a8, c.byte_4a8);
            world.writer.write_u64(l + 0x4f8, c.field_4f8);
            if (!c.y_null) {
                const std::uint64_t y = world.object(0x230);
                world.writer.write_u8(y + 0x22c, c.y_kind);
                world.writer.write_u64(l + 0x370, y);
            }
            world.writer.write_u16(l + 0x39e, c.word_39e);
            EXPECT_EQ(outcome(g1_competition_check(world.memory, MODULE, l)), c.expected);
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// The team's side object

TEST(Gate1TeamObjectCheck, RefusesOnlyWhenEveryConditionHolds) {
    struct Case {
        const char* name;
        bool first_null, second_null;
        std::int32_t second_id;
        std::uint8_t global, byte_1aa;
        const char* expected;
    };
    // The first row meets every condition and the others each break exactly one, so each condition
    // is shown to be necessary. The global is set to 2 rather than 0 in its row, because the check
    // wants exactly 1 and not merely a nonzero byte.
    const Case cases[] = {
        {"every condition", false, false, 3, 1, 1, "G1 uncovered block 0x175f72a"},
        {"no +0x60 object", true, false, 3, 1, 1, "true"},
        {"no +0xf0 object", false, true, 3, 1, 1, "true"},
        {"its id is not 3", false, false, 4, 1, 1, "true"},
        {"the global is not 1", false, false, 3, 2, 1, "true"},
        {"byte +0x1aa clear", false, false, 3, 1, 0, "true"},
    };
    for (Build build : BUILDS) {
        SCOPED_TRACE(build_name(build));
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            World world(build);
            world.global_u8(TEAM_OBJECT_FLAG, c.global);
            const std::uint64_t p = world.object(0x1b0);
            world.writer.write_u8(p + 0x1aa, c.byte_1aa);
            if (!c.first_null) {
                const std::uint64_t first = world.object(0x100);
                world.writer.write_u64(p + 0x60, first);
                // The second object hangs from the first, so without the first there is nowhere to
                // write its pointer. Its id is the last link of the chain p + 0x60, first + 0xf0,
                // id.
                if (!c.second_null) world.writer.write_u64(first + 0xf0, world.object(0x10, c.second_id));
            }
            EXPECT_EQ(outcome(g1_team_object_check(world.memory, MODULE, p)), c.expected);
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// The nation slot object

TEST(Gate1NationSlotObject, FollowsTheSlotToItsObject) {
    // Names the one link each case leaves out. The chain runs from the nation's +0x120 to X,
    // through the slot array at X + 0x38 to E, through E + 0x1e0 to F and through F + 0x78 to R,
    // whose address is the answer.
    enum class Missing { Nothing, Nation, Global, X, E, F, R };
    struct Case {
        const char* name;
        Missing missing;
        const char* expected;
    };
    const Case cases[] = {
        {"every object present", Missing::Nothing, "R"},
        {"no nation", Missing::Nation, "G1 uncovered block 0x1867cea"},
        {"the global is not 1", Missing::Global, "G1 uncovered block 0x1867cb6"},
        {"no +0x120 object", Missing::X, "G1 uncovered block 0x1867bfd"},
        {"an empty slot", Missing::E, "G1 uncovered block 0x1867cb6"},
        {"no +0x1e0 object", Missing::F, "G1 uncovered block 0x1867cb6"},
        {"no +0x78 object", Missing::R, "G1 uncovered block 0x1867bf4"},
    };
    // Read as a signed byte, 200 would be -56 and the lookup would go 448 bytes backwards from the
    // slot array instead of 1600 bytes forwards.
    constexpr std::uint8_t SLOT = 200; // past the sign bit: the slot byte is unsigned
    for (Build build : BUILDS) {
        SCOPED_TRACE(build_name(build));
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            World world(build);
            world.global_u8(NATION_SLOT_FLAG, c.missing == Missing::Global ? 0 : 1);
            const std::uint64_t v = world.object(0x130);
            // Room for the 0x38 bytes in front and one pointer for each of the 256 values a slot
            // byte can have.
            const std::uint64_t x = world.object(0x38 + 8 * 256);
            const std::uint64_t e = world.object(0x1e8);
            const std::uint64_t f = world.object(0x80);
            const std::uint64_t r = world.object(0x10);
            if (c.missing != Missing::X) world.writer.write_u64(v + 0x120, x);
            if (c.missing != Missing::E) world.writer.write_u64(x + 8 * SLOT + 0x38, e);
            // Slot 199 is filled even when slot 200 is left empty. An index that is one too low
            // would therefore find E and succeed where the case expects a refusal.
            world.writer.write_u64(x + 8 * (SLOT - 1) + 0x38, e); // a neighbouring slot
            if (c.missing != Missing::F) world.writer.write_u64(e + 0x1e0, f);
            if (c.missing != Missing::R) world.writer.write_u64(f + 0x78, r);
            const std::uint64_t nation = c.missing == Missing::Nation ? 0 : v;
            // R's address is known only once the object is laid out, so the table holds a
            // placeholder that is replaced here by the decimal form outcome() produces.
            const std::string expected = c.expected == std::string("R") ? std::to_string(r) : c.expected;
            EXPECT_EQ(outcome(g1_nation_slot_object(world.memory, MODULE, nation, SLOT)), expected);
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// The contract checks

// Who owns the contract's team: nobody, the club checked, or another club.
enum class Owner { None, Club, Other };

// A club and the fields of it that the contract checks read besides the builder's: the flag byte +0x163
// and the link vector +0x118/+0x120 of entries (pointer at +8 back to the club, kind byte at +0x30).
std::uint64_t checked_club(World& world, std::uint8_t byte_ba, std::uint8_t byte_163) {
    const std::uint64_t club = world.club({.id = 1, .byte_ba = byte_ba});
    world.writer.write_u8(club + 0x163, byte_163);
    return club;
}

// The defaults describe a kind 3 contract whose team belongs to another club, with kind 3 not
// allowed and all flag bytes zero. A row names only what differs, and its designated initializers
// must keep the order of the declarations.
struct ContractCase {
    const char* name;
    bool no_team = false;
    Owner owner = Owner::Other;
    std::uint64_t kind_rva = KIND_3;
    bool allow = false;
    std::uint8_t club_ba = 0, club_163 = 0, owner_ba = 0, owner_163 = 0;
    // An int rather than a byte, so that -1 can mean no link without taking one of the 256 real
    // values.
    int link_kind = -1; // the first link entry's byte +0x30; -1: no links
    bool link_elsewhere = false;
    const char* expected = "passes";
};

TEST(Gate1ContractClubCheck, FollowsTheGamesBranches) {
    // With allow false, kind 3 is refused when the club's byte +0xba is clear and the team has an
    // owner, even when that owner is the club itself; the other kinds, or a set byte, lead on to
    // the ownership test, which refuses the club's own contract. With allow true the flag bytes
    // count. 0xef is every bit except 0x10, so the rows using it show that only bit 0x10 of +0x163
    // is looked at.
    const ContractCase cases[] = {
        {.name = "allow false, kind 3, another owner, both flag bytes 0",
         .expected = "G1 uncovered block 0x1960b82"},
        {.name = "allow false, kind 3, the club's own",
         .owner = Owner::Club,
         .expected = "G1 uncovered block 0x1960b82"},
        {.name = "no team", .no_team = true, .expected = "G1 uncovered block 0x1960b60"},
        {.name = "club byte +0xba, another owner", .club_ba = 1},
        {.name = "club byte +0xba, the club's own",
         .owner = Owner::Club,
         .club_ba = 1,
         .expected = "G1 uncovered block 0x1961245"},
        {.name = "kind 0, another owner", .kind_rva = KIND_0},
        {.name = "kind 2, the club's own",
         .owner = Owner::Club,
         .kind_rva = KIND_2,
         .expected = "G1 uncovered block 0x1961245"},
        {.name = "kind 3 of a team without owner", .owner = Owner::None},
        {.name = "an unknown kind",
         .kind_rva = 0x319a10,
         .expected = "G1 contract vt 0x88: untranscribed class"},
        {.name = "allowed, owner byte +0xba", .allow = true, .owner_ba = 1},
        {.name = "allowed, the club's own",
         .owner = Owner::Club,
         .allow = true,
         .club_163 = 0x10,
         .expected = "G1 uncovered block 0x1961014"},
        {.name = "allowed, club flag clear",
         .allow = true,
         .club_163 = 0xef,
         .expected = "G1 uncovered block 0x1960ff5"},
        {.name = "allowed, owner flag set",
         .allow = true,
         .club_163 = 0x10,
         .owner_163 = 0x10,
         .expected = "G1 uncovered block 0x1961014"},
        {.name = "allowed, no links", .allow = true, .club_163 = 0x10, .owner_163 = 0xef},
        {.name = "allowed, a link of kind 20", .allow = true, .club_163 = 0x10, .link_kind = 20},
        {.name = "allowed, a link of kind 4", .allow = true, .club_163 = 0x10, .link_kind = 4},
        {.name = "allowed, a link of kind 9",
         .allow = true,
         .club_163 = 0x10,
         .link_kind = 9,
         .expected = "G1 uncovered block 0x196105d"},
        {.name = "allowed, a link of kind 3",
         .allow = true,
         .club_163 = 0x10,
         .link_kind = 3,
         .expected = "G1 uncovered block 0x196105d"},
        {.name = "allowed, a link of another club",
         .allow = true,
         .club_163 = 0x10,
         .link_kind = 20,
         .link_elsewhere = true,
         .expected = "G1 uncovered block 0x196105d"},
    };
    for (Build build : BUILDS) {
        SCOPED_TRACE(build_name(build));
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            World world(build);
            const std::uint64_t club = checked_club(world, c.club_ba, c.club_163);
            std::uint64_t owner = 0;
            // Club and owner are then one object with one set of flag bytes, and the row's
            // owner_ba and owner_163 have no effect.
            if (c.owner == Owner::Club) owner = club;
            if (c.owner == Owner::Other) owner = checked_club(world, c.owner_ba, c.owner_163);
            if (c.link_kind >= 0) {
                const std::uint64_t link = world.object(0x38);
                // The links belong to the owner of the contract's team and must point back to that
                // owner, not to the club being checked. For a foreign link, club + 8 serves as an
                // address that equals neither of them; it is only compared.
                world.writer.write_u64(link + 8, c.link_elsewhere ? club + 8 : owner);
                world.writer.write_u8(link + 0x30, static_cast<std::uint8_t>(c.link_kind));
                const std::uint64_t links = world.object(8);
                world.writer.write_u64(links, link);
                // The end lies one pointer past the begin, so the vector has exactly one entry. A
                // case with links needs an owner, since these bounds are written into it.
                testkit::synthetic::write_vector_bounds(world.writer, owner + 0x118, links, links + 8);
            }
            const std::uint64_t team = c.no_team ? 0 : world.team({.club = owner});
            const std::uint64_t contract = world.contract({.kind_rva = c.kind_rva, .team = team});
            EXPECT_EQ(outcome(g1_contract_club_check(world.memory, MODULE, club, contract, c.allow)),
                      c.expected);
        }
    }
}

TEST(Gate1ContractClubCheck, AsksTheContractsKindEvenWhenItsTeamHasNoOwner) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(build_name(build));
        World world(build);
        const std::uint64_t club = checked_club(world, 0, 0);
        const std::uint64_t team = world.team({.club = 0});
        const std::uint64_t contract = world.contract({.kind_rva = KIND_3, .team = team});
        // Fetched before the log is cleared, so that the test's own read of the contract does not
        // appear among the routine's.
        const std::uint64_t table = world.first_element(contract);
        world.memory.clear_read_log();
        EXPECT_EQ(outcome(g1_contract_club_check(world.memory, MODULE, club, contract, false)), "passes");
        // The team's owner is read second and is null, yet the contract's table and its slot 0x88
        // are still read at the end. Returning early on the missing owner would give the same
        // answer here, but would let a contract of an unknown kind pass unnoticed.
        const std::vector<ReadRecord> expected = {
            {contract + 0x10, 8}, {team + 0x30, 8}, {club + 0xba, 1}, {contract, 8}, {table + 0x88, 8}};
        EXPECT_EQ(world.memory.read_log(), expected);
    }
}

// The contracts below a holder H: the main one at H - 0xa0 and a slot record at H - 0x98 with two contract
// slots and two further pointers.
struct Holder {
    std::uint64_t address = 0;
    std::uint64_t record = 0;
};

// With `record` false the pointer at H - 0x98 is not written and stays null, which differs from a
// record whose four fields are all zero. The returned `record` is then 0 as well.
Holder lay_out_holder(World& world, std::uint64_t main, std::uint64_t first, std::uint64_t second,
                      std::uint64_t field_10 = 0, std::uint64_t field_18 = 0, bool record = true) {
    Holder holder;
    // H points just past the block it was given, because the fields used lie below it: the main
    // contract at the block's start and the record pointer eight bytes further. H itself is not
    // the address of a readable object.
    holder.address = world.object(0xa0) + 0xa0;
    world.writer.write_u64(holder.address - 0xa0, main);
    if (record) {
        holder.record = world.object(0x20);
        world.writer.write_u64(holder.record, first);
        world.writer.write_u64(holder.record + 8, second);
        world.writer.write_u64(holder.record + 0x10, field_10);
        world.writer.write_u64(holder.record + 0x18, field_18);
        world.writer.write_u64(holder.address - 0x98, holder.record);
    }
    return holder;
}

TEST(Gate1ContractSlotsCheck, ChecksEachSlotThenTheClubsFlags) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(build_name(build));
        World world(build);
        const std::uint64_t club = checked_club(world, 0, 0);
        const std::uint64_t lenient = checked_club(world, 1, 0);    // byte +0xba set
        const std::uint64_t flagged = checked_club(world, 0, 0x10); // bit 0x10 of +0x163 set
        const std::uint64_t other = checked_club(world, 1, 0);      // an owner with its byte +0xba set
        // Kind 3 of another club: refused where kind 3 is not allowed, passes where it is.
        const std::uint64_t kind_3 =
            world.contract({.kind_rva = KIND_3, .team = world.team({.club = other})});
        const std::uint64_t own = world.contract({.kind_rva = KIND_0, .team = world.team({.club = club})});
        // Kind 0 with an owner other than the clubs under test, so it passes in whichever slot it
        // stands and only gives the routine a contract to step over.
        const std::uint64_t plain = world.contract({.kind_rva = KIND_0, .team = world.team({.club = other})});
        struct Case {
            const char* name;
            Holder holder;
            std::uint64_t club;
            const char* expected;
        };
        // Kind 3 is refused as the main contract and in the first slot, but passes in the second,
        // the only one checked with kind 3 allowed. There `flagged` has bit 0x10 set and the
        // owner's byte +0xba is set, so nothing objects. When the contracts pass, the record's
        // +0x10 is tested before its +0x18, and last the club needs either its byte +0xba or bit
        // 0x10 of +0x163 for the answer 0.
        const Case cases[] = {
            {"no contracts, club byte +0xba", lay_out_holder(world, 0, 0, 0, 0, 0, false), lenient, "0"},
            {"no contracts, club flag", lay_out_holder(world, 0, 0, 0, 0, 0, false), flagged, "0"},
            {"no contracts, neither", lay_out_holder(world, 0, 0, 0, 0, 0, false), club,
             "G1 uncovered block 0x1960e0c"},
            {"an empty record", lay_out_holder(world, 0, 0, 0), lenient, "0"},
            {"the main contract, kind 3", lay_out_holder(world, kind_3, 0, 0), flagged,
             "G1 uncovered block 0x1960b82"},
            {"the main contract, the club's own", lay_out_holder(world, own, 0, 0), club,
             "G1 uncovered block 0x1961245"},
            {"the first slot, kind 3", lay_out_holder(world, plain, kind_3, 0), flagged,
             "G1 uncovered block 0x1960b82"},
            {"the second slot, kind 3", lay_out_holder(world, plain, plain, kind_3), flagged, "0"},
            {"a club byte +0xba lets kind 3 through", lay_out_holder(world, kind_3, kind_3, 0), lenient, "0"},
            {"the second slot, the club's own", lay_out_holder(world, 0, plain, own), club,
             "G1 uncovered block 0x1961245"},
            {"record +0x10", lay_out_holder(world, 0, plain, plain, 1, 1), lenient,
             "G1 uncovered block 0x1960d30"},
            {"record +0x18", lay_out_holder(world, 0, 0, 0, 0, 1), lenient, "G1 uncovered block 0x1960d97"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(outcome(g1_contract_slots_check(world.memory, MODULE, c.holder.address, c.club)),
                      c.expected);
        }

        // Without a club nothing is read.
        const Holder refusing = lay_out_holder(world, kind_3, kind_3, kind_3, 1, 1);
        world.memory.clear_read_log();
        EXPECT_EQ(outcome(g1_contract_slots_check(world.memory, MODULE, refusing.address, 0)), "0");
        EXPECT_TRUE(world.memory.read_log().empty());
    }
}

TEST(Gate1ContractSlotsCheck, ReadsTheRecordAgainAfterEachContract) {
    World world;
    const std::uint64_t lenient = checked_club(world, 1, 0);
    const std::uint64_t other = checked_club(world, 0, 0);
    const std::uint64_t plain = world.contract({.kind_rva = KIND_0, .team = world.team({.club = other})});
    const std::uint64_t kind_3 = world.contract({.kind_rva = KIND_3, .team = world.team({.club = other})});
    struct Case {
        const char* name;
        std::uint64_t first, second, later_record_reads;
        const char* expected;
    };
    // The record's pointer turns null after it has been read `later_record_reads` times.
    const Case cases[] = {
        {"the record vanishes after the first slot", plain, kind_3, 1, "0"},
        {"the record vanishes after the second slot", plain, plain, 2, "0"},
        {"the record stays", plain, plain, 3, "G1 uncovered block 0x1960d30"},
        {"an empty first slot reads the record once", 0, plain, 1, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Holder holder = lay_out_holder(world, 0, c.first, c.second, 1, 1);
        ChangingMemory changing(world.memory);
        // Only the pointer to the record at H - 0x98 changes. The record's own bytes stay as they
        // are, so a routine that kept the old pointer would still find +0x10 set.
        changing.change_after(holder.address - 0x98, c.later_record_reads, le_bytes(0, 8));
        EXPECT_EQ(outcome(g1_contract_slots_check(changing, MODULE, holder.address, lenient)), c.expected);
    }
}

TEST(Gate1PersonSlot3b8, ChecksTheContractSlotsOfTheSecondVirtualBase) {
    struct Case {
        const char* name;
        PersonClass layout;
        std::int32_t vtordisp;
        std::uint64_t slot_rva; // 0: the layout's own
        bool with_club;
        const char* expected;
    };
    // A kind 3 contract and a club with clear flags make the slot check refuse with block
    // 0x1960b82. That text is used as proof that the contract was reached through the sub-object:
    // a wrong displacement would read other memory. The displacement is tried as zero, positive
    // and negative, because it is a signed value added to the address.
    const Case cases[] = {
        {"layout A", PersonClass::A, 0, 0, true, "G1 uncovered block 0x1960b82"},
        {"layout B behind its vtordisp", PersonClass::B, 0x10, 0, true, "G1 uncovered block 0x1960b82"},
        {"layout A behind a negative vtordisp", PersonClass::A, -0x20, 0, true,
         "G1 uncovered block 0x1960b82"},
        {"no club", PersonClass::B, 0, 0, false, "0"},
        {"another implementation", PersonClass::A, 0, 0x166b8a0, true,
         "G1 person vt 0x3b8: untranscribed class"},
    };
    for (Build build : BUILDS) {
        SCOPED_TRACE(build_name(build));
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            World world(build);
            const std::uint64_t club = checked_club(world, 0, 0);
            const std::uint64_t other = checked_club(world, 0, 0);
            const std::uint64_t contract =
                world.contract({.kind_rva = KIND_3, .team = world.team({.club = other})});
            G1PersonLayout layout{.layout = c.layout, .vtordisp = c.vtordisp, .contract = contract};
            // Replaces the target of slot 0x3b8 alone. The routine must recognise the
            // implementation before following it, and refuse one it does not know even though the
            // contract behind it is the same.
            if (c.slot_rva != 0) layout.slots[0x3b8] = c.slot_rva;
            const G1Person person = world.person(layout);
            // The call takes the address of the sub-object, not of the full person; the way to the
            // contract slots is worked out from there.
            EXPECT_EQ(
                outcome(g1_person_slot_3b8(world.memory, MODULE, person.sub_object, c.with_club ? club : 0)),
                c.expected);
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// The singleton index check

struct SingletonCase {
    const char* name;
    bool no_list = false;
    // These are positions in the singleton's table. They are signed, so that a case can hold -1.
    std::vector<std::int32_t> indices;
    std::uint64_t field_98 = 0;
    std::uint32_t value = 1;     // +0x8 of every table entry
    std::uint8_t byte_8d = 0;    // +0x8d of every table entry
    bool null_entry = false;     // entry 1 of the table is null
    bool reversed_table = false; // the table's end lies below its begin
    const char* expected = "false";
};

TEST(Gate1SingletonIndexCheck, ChecksEachIndexAgainstTheOfferTable) {
    constexpr std::size_t COUNT = 3;
    // A missing list answers false even with +0x98 set, while an empty list goes on to that field
    // and is refused. The table has three entries, so index 2 is the last good one and 3 is
    // already refused, in the same block as -1 and a null entry. Byte 19 is tested before the
    // value at +8, as the row with both conditions ends in the block for the byte.
    const SingletonCase cases[] = {
        {.name = "no index list", .no_list = true, .field_98 = 1},
        {.name = "an empty index list", .indices = {}},
        {.name = "an empty index list, +0x98 set",
         .indices = {},
         .field_98 = 1,
         .expected = "G1 uncovered block 0x19647ff"},
        {.name = "indices inside the table", .indices = {0, 2, 0}},
        {.name = "indices inside the table, +0x98 set",
         .indices = {2},
         .field_98 = 1,
         .expected = "G1 uncovered block 0x19647ff"},
        {.name = "an index equal to the table's count",
         .indices = {3},
         .expected = "G1 uncovered block 0x1964410"},
        {.name = "a later index past the table",
         .indices = {0, 4},
         .expected = "G1 uncovered block 0x1964410"},
        {.name = "a negative index", .indices = {-1}, .expected = "G1 uncovered block 0x1964410"},
        {.name = "a null entry",
         .indices = {1},
         .null_entry = true,
         .expected = "G1 uncovered block 0x1964410"},
        {.name = "entry byte 19", .indices = {0}, .byte_8d = 19, .expected = "G1 uncovered block 0x1964458"},
        {.name = "entry byte 19 before its zero value",
         .indices = {0},
         .value = 0,
         .byte_8d = 19,
         .expected = "G1 uncovered block 0x1964458"},
        {.name = "entry byte 18", .indices = {0}, .byte_8d = 18},
        {.name = "a zero value", .indices = {0}, .value = 0, .expected = "G1 uncovered block 0x1964797"},
        {.name = "a table whose end lies below its begin",
         .indices = {0},
         .reversed_table = true,
         .expected = "G1 uncovered block 0x1964410"},
    };
    for (Build build : BUILDS) {
        SCOPED_TRACE(build_name(build));
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            World world(build);
            std::vector<std::uint64_t> entries;
            for (std::size_t i = 0; i < COUNT; ++i) {
                const std::uint64_t entry = world.object(0x90);
                world.writer.write_u32(entry + 8, c.value);
                world.writer.write_u8(entry + 0x8d, c.byte_8d);
                entries.push_back(c.null_entry && i == 1 ? 0 : entry);
            }
            // The builder's record begins with the address of the first element. Only the element
            // array is reused here, since the offer table keeps its own bounds at +8 and +0x10.
            const std::uint64_t begin = world.first_element(world.pointer_vector(entries));
            const std::uint64_t table = world.object(0x18);
            // In the reversed table index 0 must be refused as past the end. If the negative span
            // were taken for a large unsigned count, the index would pass as being inside.
            if (c.reversed_table)
                testkit::synthetic::write_vector_bounds(world.writer, table + 8, begin + 8 * COUNT, begin);
            else
                testkit::synthetic::write_vector_bounds(world.writer, table + 8, begin, begin + 8 * COUNT);
            world.global_u64(OFFER_SINGLETON, table);
            // As with the contract holder, the address passed on lies just past the block and its
            // fields are below it: the index list at -0xb0 and the checked field at -0x98.
            const std::uint64_t holder = world.object(0xb0) + 0xb0;
            if (!c.no_list)
                world.writer.write_u64(holder - 0xb0,
                                       testkit::synthetic::lay_out_index_vector(world.writer, c.indices));
            world.writer.write_u64(holder - 0x98, c.field_98);
            EXPECT_EQ(outcome(g1_singleton_index_check(world.memory, MODULE, holder)), c.expected);
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// The player's slot 0x430

TEST(Gate1PlayerSlot430Check, ComparesTheClubsFirstTeamWithThePlayersTeam) {
    enum class Variant {
        SameClub,
        OtherClub,
        PrevByte16,
        PrevByte15,
        NoTeams,
        NullFirstTeam,
        NoPersonTeam,
        NonClubTeam,
        TeamWithoutClub,
        OtherImplementation,
    };
    struct Case {
        const char* name;
        Variant variant;
        const char* expected;
    };
    // The two rows with a +0xe8 object keep the same-club layout. Byte 16 answers true at once,
    // while byte 15 falls through to the comparison and ends in the same block as the row without
    // that object.
    const Case cases[] = {
        {"the player's team belongs to the club's first team's club", Variant::SameClub,
         "G1 uncovered block 0x1c1e440"},
        {"another club", Variant::OtherClub, "false"},
        {"a +0xe8 object with byte 16", Variant::PrevByte16, "true"},
        {"a +0xe8 object with byte 15", Variant::PrevByte15, "G1 uncovered block 0x1c1e440"},
        {"a club without teams", Variant::NoTeams, "false"},
        {"a null first team", Variant::NullFirstTeam, "false"},
        {"a player without a team", Variant::NoPersonTeam, "false"},
        {"a team that is not a club's", Variant::NonClubTeam, "false"},
        {"a team without a club", Variant::TeamWithoutClub, "false"},
        {"another implementation", Variant::OtherImplementation, "G1 player vt 0x430: untranscribed class"},
    };
    for (Build build : BUILDS) {
        SCOPED_TRACE(build_name(build));
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            World world(build);
            const std::uint64_t owner = checked_club(world, 0, 0);
            const std::uint64_t stranger = checked_club(world, 0, 0);
            // The club passed to the check is a different object from `owner`, to which its first
            // team belongs. What the player's team is compared with is therefore the first team's
            // club, and not the address of the club argument.
            const std::uint64_t first_team = world.team({.club = owner});
            std::vector<std::uint64_t> teams;
            if (c.variant != Variant::NoTeams)
                teams.push_back(c.variant == Variant::NullFirstTeam ? 0 : first_team);
            const std::uint64_t club = world.club({.id = 2, .teams = teams});
            G1TeamLayout player_team{.club = c.variant == Variant::OtherClub ? stranger : owner};
            // The team keeps `owner` as its club, so only byte +0x2f separates this case from the
            // matching one. A check that skipped the byte would end in the block for the same
            // club.
            if (c.variant == Variant::NonClubTeam) player_team.byte_2f = 1;
            if (c.variant == Variant::TeamWithoutClub) player_team.club = 0;
            const std::uint64_t team = c.variant == Variant::NoPersonTeam ? 0 : world.team(player_team);
            const G1Person person = world.person({.layout = PersonClass::A, .team = team});
            // The full object's own table and its +0xe8 object, which the person builder leaves empty.
            const std::uint64_t implementation =
                c.variant == Variant::OtherImplementation ? 0x166bc20 : 0x16011f0;
            // Replaces the first eight bytes of the full object, its table pointer. The slot is
            // compared by its target in the running build, so the table is built through
            // world.rvas.
            world.writer.write_u64(person.person,
                                   testkit::synthetic::lay_out_vtable(world.writer, MODULE, world.rvas,
                                                                      {{0x430, implementation}}));
            if (c.variant == Variant::PrevByte16 || c.variant == Variant::PrevByte15) {
                const std::uint64_t prev = world.object(0x40);
                // The byte must be written at +0x3a of the object behind the pointer, not in the
                // person itself.
                world.writer.write_u8(prev + 0x3a, c.variant == Variant::PrevByte16 ? 16 : 15);
                world.writer.write_u64(person.person + 0xe8, prev);
            }
            EXPECT_EQ(outcome(g1_player_slot_430_check(world.memory, MODULE, person.person, club)),
                      c.expected);
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// The team's +0x50 entry

struct EntryCase {
    // The defaults lead to an answer through the longest way: entry 1 of three, with byte +0x125
    // at 8 and +0x12c clear, which makes the routine also look at the competition's +0x120 object.
    // The expected text E stands for the picked entry's address.
    const char* name;
    bool no_competition = false, no_x = false;
    std::uint8_t pick = 1;
    std::uint8_t kind = 0; // +0x3a6
    std::uint8_t byte_34 = 0;
    std::size_t pointers = 3;
    bool null_entry = false;
    std::uint8_t entry_125 = 8, entry_12c = 0;
    bool no_z = false, no_z60 = false;
    const char* expected = "E";
};

TEST(Gate1Team50Entry, PicksTheEntryOfTheCompetitionsByte) {
    // An entry whose +0x125 is not 8, or whose +0x12c is set, is returned even without a +0x120
    // object. Otherwise that object and its +0x60 pointer are required, and the kind must also be
    // acceptable: 0, 1 and 14 are, 2, 104 and 123 are not. The pick byte must be below the pointer
    // count, so 127 works with 128 pointers and fails with 127.
    const EntryCase cases[] = {
        {.name = "no competition", .no_competition = true, .expected = "G1 uncovered block 0x23eab6f"},
        {.name = "no +0x370 object", .no_x = true, .expected = "G1 uncovered block 0x128dffa"},
        {.name = "pick byte 0xff", .pick = 0xff, .expected = "G1 uncovered block 0x128e0c4"},
        {.name = "kind 105", .kind = 105, .expected = "G1 uncovered block 0x128de09"},
        {.name = "kind 110", .kind = 110, .expected = "G1 uncovered block 0x128de09"},
        {.name = "kind 8", .kind = 8, .expected = "G1 uncovered block 0x128de09"},
        {.name = "kind 111", .kind = 111, .expected = "G1 uncovered block 0x128de09"},
        {.name = "kind 122", .kind = 122, .expected = "G1 uncovered block 0x128de09"},
        {.name = "kind 23", .kind = 23, .expected = "G1 uncovered block 0x128de09"},
        {.name = "flag 0x08 of +0x34", .byte_34 = 0x08, .expected = "G1 uncovered block 0x128de3a"},
        {.name = "other flags of +0x34", .byte_34 = 0xf7},
        {.name = "pick byte 128", .pick = 128, .expected = "G1 uncovered block 0x23eabbd"},
        {.name = "pick byte 127 of 127 pointers",
         .pick = 127,
         .pointers = 127,
         .expected = "G1 uncovered block 0x23eabbd"},
        {.name = "pick byte 127 of 128 pointers", .pick = 127, .pointers = 128},
        {.name = "pick byte 3 of 3 pointers", .pick = 3, .expected = "G1 uncovered block 0x23eabbd"},
        {.name = "pick byte 2 of 3 pointers", .pick = 2},
        {.name = "pick byte 0 of no pointers",
         .pick = 0,
         .pointers = 0,
         .expected = "G1 uncovered block 0x23eabbd"},
        {.name = "a null entry", .null_entry = true, .expected = "G1 uncovered block 0x128deb7"},
        {.name = "entry byte +0x125 not 8", .entry_125 = 7, .no_z = true},
        {.name = "entry byte +0x12c set", .entry_12c = 1, .no_z = true},
        {.name = "no +0x120 object", .no_z = true, .expected = "G1 uncovered block 0x128e482"},
        {.name = "no +0x60 object of it", .no_z60 = true, .expected = "G1 uncovered block 0x128e482"},
        {.name = "kind 0", .kind = 0},
        {.name = "kind 1", .kind = 1},
        {.name = "kind 14", .kind = 14},
        {.name = "kind 2", .kind = 2, .expected = "G1 uncovered block 0x128e482"},
        {.name = "kind 104", .kind = 104, .expected = "G1 uncovered block 0x128e482"},
        {.name = "kind 123", .kind = 123, .expected = "G1 uncovered block 0x128e482"},
    };
    World world;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint64_t p = world.object(0xb8);
        const std::uint64_t l = world.object(0x3a8);
        const std::uint64_t x = world.object(0x1e8);
        const std::uint64_t y = world.object(0x70);
        if (!c.no_competition) world.writer.write_u64(p + 0xb0, l);
        if (!c.no_x) world.writer.write_u64(l + 0x370, x);
        world.writer.write_u8(l + 0x31, c.pick);
        world.writer.write_u8(l + 0x3a6, c.kind);
        world.writer.write_u8(l + 0x34, c.byte_34);
        world.writer.write_u64(x + 0x1e0, y);
        std::vector<std::uint64_t> pointers;
        std::uint64_t picked = 0;
        for (std::size_t i = 0; i < c.pointers; ++i) {
            const std::uint64_t entry = world.object(0x130);
            world.writer.write_u8(entry + 0x125, c.entry_125);
            world.writer.write_u8(entry + 0x12c, c.entry_12c);
            // Remembered before a null may take the entry's place. For a pick past the end nothing
            // is remembered, which does no harm because those rows expect a refusal text.
            if (i == c.pick) picked = entry;
            pointers.push_back(c.null_entry && i == c.pick ? 0 : entry);
        }
        const std::uint64_t begin = world.first_element(world.pointer_vector(pointers));
        // The routine derives the count from these bounds, so with no pointers begin and end are
        // equal and even pick 0 is out of range.
        testkit::synthetic::write_vector_bounds(world.writer, y + 0x60, begin, begin + 8 * pointers.size());
        if (!c.no_z) {
            const std::uint64_t z = world.object(0x68);
            if (!c.no_z60) world.writer.write_u64(z + 0x60, world.object(0x10));
            world.writer.write_u64(l + 0x120, z);
        }
        const std::string expected = c.expected == std::string("E") ? std::to_string(picked) : c.expected;
        EXPECT_EQ(outcome(g1_team_50_entry(world.memory, p)), expected);
    }
}

TEST(Gate1Team50Entry, ReadsTheKindByteAgainAtEachTest) {
    struct Case {
        const char* name;
        std::uint8_t first;
        std::uint64_t reads; // how many reads see `first`
        std::uint8_t later;
        const char* expected;
    };
    // The kind is fetched three times. A change to 111 at the second read is still caught by the
    // early refusals. In the last row 2 passes the first two tests and 105 arrives only for the
    // third, which accepts it, although a kind of 105 from the start is refused; a routine that
    // kept one copy of the byte would answer differently in all three rows.
    const Case cases[] = {
        {"turning 111 for the second test", 0, 1, 111, "G1 uncovered block 0x128de09"},
        {"turning 2 for the last test", 0, 2, 2, "G1 uncovered block 0x128e482"},
        {"turning 105 for the last test", 2, 2, 105, "E"},
    };
    World world;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint64_t p = world.object(0xb8);
        const std::uint64_t l = world.object(0x3a8);
        const std::uint64_t x = world.object(0x1e8);
        const std::uint64_t y = world.object(0x70);
        const std::uint64_t entry = world.object(0x130);
        world.writer.write_u8(entry + 0x125, 8);
        const std::uint64_t z = world.object(0x68);
        world.writer.write_u64(z + 0x60, world.object(0x10));
        world.writer.write_u64(p + 0xb0, l);
        world.writer.write_u64(l + 0x370, x);
        world.writer.write_u64(l + 0x120, z);
        // The pick byte at +0x31 stays zero, so the single entry below is the one picked. Its
        // +0x125 is 8, which is what makes the routine reach the last test of the kind.
        world.writer.write_u8(l + 0x3a6, c.first);
        world.writer.write_u64(x + 0x1e0, y);
        const std::uint64_t entries[] = {entry};
        const std::uint64_t begin = world.first_element(world.pointer_vector(entries));
        testkit::synthetic::write_vector_bounds(world.writer, y + 0x60, begin, begin + 8);
        ChangingMemory changing(world.memory);
        changing.change_after(l + 0x3a6, c.reads, {c.later});
        const std::string expected = c.expected == std::string("E") ? std::to_string(entry) : c.expected;
        EXPECT_EQ(outcome(g1_team_50_entry(changing, p)), expected);
    }
}

// ---------------------------------------------------------------------------------------------------------
// The kind list

// The kind list's 475 entries: most let the element through, entry 7 leads to the uncovered block and
// entry 300 to a function Gate 1 does not know.
std::vector<std::uint64_t> kind_table_targets() {
    // Entry i serves kind i + 2. Entry 7 is therefore reached by kind 9 and entry 300 by kind 302,
    // while kinds 2 and 476 use the first and the last of the 475 entries.
    std::vector<std::uint64_t> targets(475, KIND_PASSES);
    targets[7] = KIND_UNCOVERED;
    targets[300] = UNKNOWN_TARGET;
    return targets;
}

TEST(Gate1JumpKindList, PassesEveryElementThroughTheGamesJumpTable) {
    struct Case {
        const char* name;
        std::vector<std::uint16_t> kinds;
        const char* expected;
    };
    // The index is kind - 2 without a sign, so kinds 0 and 1 wrap to huge values and are refused
    // like 477, whose index 475 is one past the end. In the list 9, 302 both elements would be
    // refused with different texts; the text of the first shows that the walk stops there.
    const Case cases[] = {
        {"kinds 2 and 476: the first and the last entry", {2, 476}, "true"},
        {"kind 477: past the table", {2, 477}, "G1 uncovered block 0x2457951"},
        {"kind 1 wraps below the table", {1}, "G1 uncovered block 0x2457951"},
        {"kind 0 wraps below the table", {0}, "G1 uncovered block 0x2457951"},
        {"kind 0xffff", {0xffff}, "G1 uncovered block 0x2457951"},
        {"kind 9: the uncovered target", {3, 9}, "G1 uncovered block 0x2422826"},
        {"kind 302: an unknown target", {302}, "G1 uncovered jump-table target in 0x2457930"},
        {"the first refusal ends the list", {9, 302}, "G1 uncovered block 0x2422826"},
    };
    for (Build build : BUILDS) {
        SCOPED_TRACE(build_name(build));
        World world(build);
        world.jump_table(KIND_TABLE, kind_table_targets());
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            std::vector<std::uint64_t> elements;
            for (std::uint16_t kind : c.kinds) {
                const std::uint64_t element = world.object(0x20);
                world.writer.write_u16(element + 0x1c, kind);
                elements.push_back(element);
            }
            EXPECT_EQ(outcome(g1_jump_kind_list(world.memory, MODULE, world.pointer_vector(elements))),
                      c.expected);
        }

        SCOPED_TRACE("an empty vector");
        // The cases above have read table entries, so the log must be emptied before asking
        // whether an empty vector leaves the table alone.
        world.memory.clear_read_log();
        EXPECT_EQ(outcome(g1_jump_kind_list(world.memory, MODULE, world.pointer_vector({}))), "true");
        EXPECT_FALSE(world.read_table(KIND_TABLE, 475));
    }
}

// ---------------------------------------------------------------------------------------------------------
// The bounds of the long walks

TEST(Gate1CheckBounds, TheKindListPassesAMillionElementsAndNoMore) {
    struct Case {
        std::uint64_t span;
        const char* expected;
    };
    // Elements are eight bytes wide. A million of them end exactly at the first span. In the
    // second the end lies four bytes beyond the millionth element, so a walk that waits for its
    // position to equal the end would step over it, and only the limit on the count stops it.
    const Case cases[] = {
        {8 * 1'000'000, "true"},
        {8 * 1'000'000 + 4, "G1 implausible element count"}, // an end the elements never meet
    };
    World world;
    world.jump_table(KIND_TABLE, kind_table_targets());
    const std::uint64_t element = world.object(0x20);
    world.writer.write_u16(element + 0x1c, 2);
    // Above both the heap and the part of the module the tables use, so the run hides none of the
    // bytes laid out in the world.
    constexpr std::uint64_t RUN = 0x400000000; // where the repeated elements lie
    for (const auto& c : cases) {
        SCOPED_TRACE(c.span);
        const std::uint64_t vector = world.object(0x10);
        testkit::synthetic::write_vector_bounds(world.writer, vector, RUN, RUN + c.span);
        // The run is two elements longer than the limit. A walk that goes slightly too far still
        // reads good elements, so the expected refusal can only come from the count and not from a
        // failed read.
        RepeatingMemory memory(world.memory, RUN, 8 * 1'000'002, le_bytes(element, 8));
        memory.copy(element, 0x20);
        // Each element is the same object of kind 2, which uses entry 0, so four bytes of the
        // table are enough. The vector's own bounds are not copied and are read from the world.
        memory.copy(MODULE + world.rvas(KIND_TABLE), 4);
        EXPECT_EQ(outcome(g1_jump_kind_list(memory, MODULE, vector)), c.expected);
    }
}

TEST(Gate1CheckBounds, TheSingletonIndexCheckExaminesAMillionIndicesAndNoMore) {
    struct Case {
        std::uint64_t span;
        const char* expected;
    };
    // Indices are four bytes wide, so a span with two extra bytes is not a whole number of them
    // and no position ever equals the end.
    const Case cases[] = {
        {4 * 1'000'000, "false"},
        {4 * 1'000'000 + 2, "G1 implausible element count"}, // a span the indices never meet
    };
    World world;
    const std::uint64_t entry = world.object(0x90);
    // A value of 1 and a zero byte at +0x8d let index 0 pass each time it is examined, so nothing
    // but the length of the list decides the outcome.
    world.writer.write_u32(entry + 8, 1);
    const std::uint64_t entries[] = {entry};
    const std::uint64_t record = world.pointer_vector(entries);
    const std::uint64_t begin = world.first_element(record);
    const std::uint64_t table = world.object(0x18);
    testkit::synthetic::write_vector_bounds(world.writer, table + 8, begin, begin + 8);
    world.global_u64(OFFER_SINGLETON, table);
    constexpr std::uint64_t RUN = 0x400000000; // where the repeated index 0 lies
    for (const auto& c : cases) {
        SCOPED_TRACE(c.span);
        const std::uint64_t list = world.object(0x10);
        testkit::synthetic::write_vector_bounds(world.writer, list, RUN, RUN + c.span);
        // The field at -0x98 is left at zero; a set one would turn the first case into a refusal
        // after the million indices had passed.
        const std::uint64_t holder = world.object(0xb0) + 0xb0;
        world.writer.write_u64(holder - 0xb0, list);
        RepeatingMemory memory(world.memory, RUN, 4 * 1'000'002, le_bytes(0, 4));
        // The copies are taken after the table, its array and the entry are complete. They cover
        // what is read again for each index, while the list's bounds and the holder still come
        // from the world.
        memory.copy(table, 0x18);
        memory.copy(begin, 8);
        memory.copy(entry, 0x90);
        EXPECT_EQ(outcome(g1_singleton_index_check(memory, MODULE, holder)), c.expected);
    }
}

} // namespace
} // namespace tessary::interest27::native::gate1_checks_test
