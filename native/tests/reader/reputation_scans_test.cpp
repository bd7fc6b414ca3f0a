/*
 * Plants club-name records and team objects in synthetic game memory and checks which ids the two
 * scans enter in their maps, and with what value. Each case builds a fresh GameObjectsMemory: its
 * writer lays out the bytes and the scan then reads them through scene.memory, so no case can pass
 * on what another left behind. Club names are recognised by the shape of a 32-byte record, with no
 * class involved; national teams are recognised by class and then filtered by nation and
 * reputation. CountingSource stands between scan and memory where a test must show that nothing
 * was read.
 */
#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "game_objects_memory.hpp"
#include "reader/managed_scopes.hpp"
#include "reader/reputation_scans.hpp"
#include "synthetic/manager_layout.hpp"

namespace reputation_scans_test {

namespace {

using namespace tessary::reader;
using namespace tessary::testkit::synthetic;
using tessary::testkit::SegmentMemory;

// Named strings at namespace scope, because the national-team cases hold pointers to them.
const std::string TEAM(CLUB_TEAM_CLASS);
const std::string NATIONAL(tessary::reader::NATIONAL_TEAM_CLASS);

// Counts the reads that reach the memory behind it.
class CountingSource final : public MemorySource {
public:
    // Only a reference is kept, so the inner source must outlive this one.
    explicit CountingSource(const MemorySource& inner) : inner_(inner) {}
    std::optional<Bytes> read(std::uint64_t address, std::uint64_t length) const override {
        // Counted before forwarding, so a read that fails counts as well.
        ++reads;
        return inner_.read(address, length);
    }
    // This and the other queries below are forwarded uncounted: a count of 0 rules out reads of
    // bytes, not a look at the region list.
    std::vector<MemoryRegion> all_regions() const override { return inner_.all_regions(); }
    std::vector<MemoryRegion> regions() const override { return inner_.regions(); }
    std::vector<ModuleEntry> modules() const override { return inner_.modules(); }
    std::uint32_t pid() const override { return inner_.pid(); }
    mutable int reads = 0;

private:
    const MemorySource& inner_;
};

} // namespace

TEST(ScanClubNames, EntersOnlyNamesOfTwoToSixtyFourCleanBytesWithTwoLettersOrDigits) {
    struct Case {
        const char* label;
        std::string bytes;
        bool entered;
    };
    // The length is counted in bytes and the letters in characters: 8 + 48 + 8 = 64 bytes just
    // fit, and the three bytes of the third case hold two letters.
    const std::vector<Case> cases = {
        {"a plain name", "Rovers FC", true},
        {"two characters", "AB", true},
        {"letters beyond ASCII", "\xC3\x91u", true},
        // Appended rather than added: g++ 12 takes the move of the sum, whose length it knows, for a copy out
        // of the short-string buffer.
        {"sixty-four bytes with NULs kept", std::string("Athletic").append(48, '\0').append("Club 123"),
         true},
        {"invalid UTF-8 made readable", "Caf\xE9 Lyon", true},
        {"one letter", "A", false},
        {"sixty-five bytes", std::string(65, 'x'), false},
        {"a tab inside", "Rovers\tFC", false},
        {"punctuation only", "-- !! ..", false},
        {"a single letter among punctuation", "A-.", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        GameObjectsMemory scene({});
        lay_out_club_name_record(scene.writer, 812, c.bytes);
        auto names = scan_club_names(*scene.memory);
        if (!c.entered) {
            EXPECT_FALSE(names.contains(812));
            continue;
        }
        ASSERT_TRUE(names.contains(812));
        // The lone E9 is not valid UTF-8 before a space, so it becomes the three-byte replacement
        // character and the 9-byte name comes back as 11 bytes.
        std::string expected = c.bytes == "Caf\xE9 Lyon" ? "Caf\xEF\xBF\xBD Lyon" : c.bytes;
        EXPECT_EQ(names.at(812), expected);
    }
}

// Writes the record by hand so that one word at a time can be spoiled while the others stay valid;
// a rejected case then points at a single rule.
TEST(ScanClubNames, TestsTheRecordShapeWordByWord) {
    struct Case {
        const char* label;
        std::uint32_t marker;
        std::uint32_t pair_second;
        std::uint64_t name_shift; // added to the name block's address
        std::uint32_t id;
        bool entered;
    };
    // The pair at 0x18 and 0x1C has to agree with itself, not with the id: the largest id is
    // entered although its pair still reads 812.
    const std::vector<Case> cases = {
        {"the least marker", 0xFF000000, 812, 0, 812, true},
        {"a marker just below", 0xFEFFFFFF, 812, 0, 812, false},
        {"an unequal pair", 0xFFFFFFFF, 813, 0, 812, false},
        {"a name block on a 4-byte boundary", 0xFFFFFFFF, 812, 4, 812, true},
        {"a name block off any 4-byte boundary", 0xFFFFFFFF, 812, 2, 812, false},
        {"id 0", 0xFFFFFFFF, 812, 0, 0, false},
        {"the largest id", 0xFFFFFFFF, 812, 0, 3'999'999'999, true},
        {"an id past it", 0xFFFFFFFF, 812, 0, 4'000'000'000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        GameObjectsMemory scene({});
        auto& w = scene.writer;
        std::uint64_t block = w.allocate(32);
        // A name block is a 32-bit length followed by the text, here 9 bytes without a terminator.
        // The shift moves both together, so only the alignment of the block changes.
        w.write_u32(block + c.name_shift, 9);
        std::string_view text = "Rovers FC";
        w.write_bytes(block + c.name_shift + 4,
                      std::span(reinterpret_cast<const std::uint8_t*>(text.data()), 9));
        std::uint64_t record = w.allocate(32);
        w.write_u64(record, block + c.name_shift);
        w.write_u32(record + 0x10, c.id);
        w.write_u32(record + 0x14, c.marker);
        w.write_u32(record + 0x18, 812);
        w.write_u32(record + 0x1C, c.pair_second);
        auto names = scan_club_names(*scene.memory);
        EXPECT_EQ(names.contains(c.id), c.entered);
        if (c.entered) {
            EXPECT_EQ(names.at(c.id), "Rovers FC");
        }
    }
}

TEST(ScanClubNames, KeepsTheLowestAddressForAnIdAndReadsAcrossWindowEdges) {
    GameObjectsMemory scene({});
    lay_out_club_name_record(scene.writer, 812, "First Name");
    // Same id, laid out second: its name must not replace the first.
    lay_out_club_name_record(scene.writer, 812, "Second Name");

    // A region of 2 MiB + 32 bytes: one record straddles the first window's 1 MiB, one ends with the region.
    constexpr std::uint64_t BASE = 0x7000'0000;
    constexpr std::uint64_t SIZE = 0x200020;
    scene.memory->map(BASE, Bytes(SIZE, 0));
    auto record_at = [&](std::uint64_t at, std::uint32_t id) {
        // Both records share the one name block at BASE + 0x1000.
        scene.memory->write_u64(at, BASE + 0x1000);
        scene.memory->write_u32(at + 0x10, id);
        scene.memory->write_u32(at + 0x14, 0xFFFFFFFF);
        scene.memory->write_u32(at + 0x18, 7);
        scene.memory->write_u32(at + 0x1C, 7);
    };
    scene.memory->write_u32(BASE + 0x1000, 6);
    scene.memory->write_bytes(BASE + 0x1004, "Harbor");
    // The name pointer fills the last 8 bytes before the 1 MiB edge and the id lies at 0x100008,
    // so a scan that treats windows separately would miss 901.
    record_at(BASE + 0x100000 - 8, 901);
    // Starts exactly at 2 MiB and its last word ends the region, so a scan that needs even one
    // byte beyond a record would miss 902.
    record_at(BASE + SIZE - 32, 902);

    auto names = scan_club_names(*scene.memory);
    EXPECT_EQ(names.at(812), "First Name");
    EXPECT_EQ(names.at(901), "Harbor");
    EXPECT_EQ(names.at(902), "Harbor");
}

TEST(ScanNationalTeamReputations, EntersWantedNationalTeamsWithAReputationInRange) {
    struct Case {
        const char* label;
        const std::string* team_class;
        std::uint32_t nation;
        std::uint16_t reputation;
        bool entered;
    };
    const std::vector<Case> cases = {
        {"the highest reputation", &NATIONAL, 44, 10000, true},
        {"the lowest reputation", &NATIONAL, 44, 1, true},
        {"reputation 0", &NATIONAL, 44, 0, false},
        {"reputation 10001", &NATIONAL, 44, 10001, false},
        {"a nation not wanted", &NATIONAL, 45, 6000, false},
        {"a club team", &TEAM, 44, 6000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Both classes get a table, so the club team is a real object turned away for its class.
        GameObjectsMemory scene({TEAM, NATIONAL});
        std::uint64_t team = lay_out_team(scene.writer, scene.vtable(*c.team_class), c.nation);
        // Overwrites the reputation that lay_out_team put there.
        scene.writer.write_u16(team + 0xA8, c.reputation);
        // Nation 46 is wanted but has no object, so it must not appear in the result.
        auto reputations = scan_national_team_reputations(*scene.memory, {44, 46});
        if (c.entered)
            EXPECT_EQ(reputations, (NationReputationMap{{44, c.reputation}}));
        else
            EXPECT_TRUE(reputations.empty());
    }
}

TEST(ScanNationalTeamReputations, KeepsTheFirstObjectOfANation) {
    GameObjectsMemory scene({NATIONAL});
    lay_out_team(scene.writer, scene.vtable(NATIONAL), 44, 7000);
    lay_out_team(scene.writer, scene.vtable(NATIONAL), 44, 3000);
    lay_out_team(scene.writer, scene.vtable(NATIONAL), 46, 5000);
    EXPECT_EQ(scan_national_team_reputations(*scene.memory, {44, 46}),
              (NationReputationMap{{44, 7000}, {46, 5000}}));
}

// The scene holds a team that would match, so the empty result comes from the empty set, and the
// zero count shows that the scan gave up before reading.
TEST(ScanNationalTeamReputations, ReadsNothingForAnEmptyWantedSet) {
    GameObjectsMemory scene({NATIONAL});
    lay_out_team(scene.writer, scene.vtable(NATIONAL), 44, 7000);
    CountingSource counting(*scene.memory);
    EXPECT_TRUE(scan_national_team_reputations(counting, {}).empty());
    EXPECT_EQ(counting.reads, 0);
}

} // namespace reputation_scans_test
