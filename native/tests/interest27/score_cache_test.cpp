/*
 * Checks what score_cache_read answers for a person's cached score: a hit with its level, a miss,
 * or a refusal's text. A CacheWorld lays out a person, his entry, a rater, a club and today's date
 * that agree with one another, so an untouched world hits. A case then changes part of that
 * agreement and states the text that outcome must give. Two further tests pin the exact sequence
 * of memory reads, with and without an entry. Each run builds a fresh world, so no change carries
 * over to the next case or build.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "gate1_fixture.hpp"
#include "interest27/native/score_entry.hpp"
#include "plausible_read.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::score_cache_test {
namespace {

using gate1_fixture::Build;
using gate1_fixture::BUILDS;
using ReadRecord = testkit::SegmentMemory::ReadRecord;

// The module lies far above the heap, which starts at 0x20000000 and is 0x100000 long, so
// addresses in the two cannot meet.
constexpr std::uint64_t MODULE = 0x180000000;
constexpr std::uint64_t HEAP = 0x20000000;
constexpr std::uint64_t HEAP_SIZE = 0x100000;
// These offsets go through rvas before they are added to MODULE, which lets one constant serve
// both builds.
constexpr std::uint64_t TODAY_DAY = 0x57ca3b8;
constexpr std::uint64_t TODAY_YEAR = 0x57ca3ba;
constexpr std::uint64_t CACHE_GUARD = 0x5825550;
// Lies below both the heap and the module; the failing cases put it in place of a pointer to make
// the next read refuse.
constexpr std::uint64_t UNMAPPED = 0x1000;

// A person whose cache entry names rater 31, club 41 and day 200 of 2026 with level 7; a rater of id 31
// behind a virtual base 0x40 past him; club 41; today day 200 of 2026.
struct CacheWorld : gate1_fixture::Gate1Memory {
    explicit CacheWorld(Build build) : Gate1Memory(build, HEAP, HEAP_SIZE) {
        person = writer.allocate(0x200);
        entry = writer.allocate(0x20);
        writer.write_u64(person + 0x118, entry);
        write_entry(31, 41, 200, 2026, 7);
        rater = writer.allocate(0x80);
        rater_table = writer.allocate(0x10);
        writer.write_u64(rater, rater_table);
        // The table's 0x40 shifts the rater's base, so his id is found at rater + 0x40 + 8, the
        // 0x48 used in the cases below.
        writer.write_u32(rater_table + 4, 0x40);
        writer.write_u32(rater + 0x40 + 8, 31);
        club = testkit::synthetic::lay_out_object(writer, 0x20);
        writer.write_u32(club + 8, 41);
        today(200, 2026);
        // With the guard set, no_entry() alone leads to the default entry; a case that wants the
        // refusal has to change the guard as well.
        guard(1);
    }

    // Rewrites all the compared fields together, so a case that bends one must pass matching
    // values for the others.
    void write_entry(std::uint32_t rater_id, std::uint32_t club_id, std::uint16_t day, std::uint16_t year,
                     std::uint8_t level) {
        writer.write_u32(entry + 0x4, rater_id);
        writer.write_u32(entry + 0x8, club_id);
        writer.write_u16(entry + 0xc, day);
        writer.write_u16(entry + 0xe, year);
        writer.write_u8(entry + 0x13, level);
    }
    void today(std::uint16_t day, std::uint16_t year) {
        testkit::synthetic::write_global_u16(writer, MODULE, rvas, TODAY_DAY, day);
        testkit::synthetic::write_global_u16(writer, MODULE, rvas, TODAY_YEAR, year);
    }
    void guard(std::uint32_t value) { writer.write_u32(MODULE + rvas(CACHE_GUARD), value); }
    // A null pointer here sends the read to the static default entry, and so to the guard.
    void no_entry() { writer.write_u64(person + 0x118, 0); }

    std::uint64_t person = 0, entry = 0, rater = 0, rater_table = 0, club = 0;
    // What the case passes as the TEAM's club and the rater (0: none).
    std::uint64_t asked_club = 0, asked_rater = 0;
};

// The outer test tells a refusal from an answer and the inner one a miss from a hit; a refused
// read has no inner value, so the order matters.
std::string outcome(const Ported<CachedScore>& read) {
    if (!read) return std::string(read.error().text());
    if (!*read) return "miss";
    return "hit " + std::to_string(**read);
}

struct CacheCase {
    const char* name;
    // Runs after asked_club and asked_rater are filled in, so a case can clear either of them.
    std::function<void(CacheWorld&)> change;
    std::string expected;
};

const std::vector<CacheCase>& cache_cases() {
    // Days match on their low 9 bits: 200 | 0x600 is 1736, whose low 9 bits are 200 again, while
    // 201 differs within them and misses.
    static const std::vector<CacheCase> cases = {
        {"the entry for the club, the rater and today", [](CacheWorld&) {}, "hit 7"},
        {"today's day differing only above the low 9 bits", [](CacheWorld& w) { w.today(200 | 0x600, 2026); },
         "hit 7"},
        {"the entry's day differing only above the low 9 bits",
         [](CacheWorld& w) { w.write_entry(31, 41, 200 | 0x200, 2026, 7); }, "hit 7"},
        {"another day", [](CacheWorld& w) { w.today(201, 2026); }, "miss"},
        {"another year", [](CacheWorld& w) { w.today(200, 2027); }, "miss"},
        {"another club id", [](CacheWorld& w) { w.writer.write_u32(w.club + 8, 42); }, "miss"},
        {"another rater id", [](CacheWorld& w) { w.writer.write_u32(w.rater + 0x48, 32); }, "miss"},
        {"no club, whatever the entry holds", [](CacheWorld& w) { w.asked_club = 0; }, "miss"},
        {"no rater against an entry of a rater", [](CacheWorld& w) { w.asked_rater = 0; }, "miss"},
        {"no rater against an entry of none",
         [](CacheWorld& w) {
             // A missing rater compares as id 0xffffffff, so the entry must carry that id to hit.
             w.asked_rater = 0;
             w.write_entry(0xffffffff, 41, 200, 2026, 5);
         },
         "hit 5"},
        // The static default entry: rater and club 0xffffffff, day 1 of 1900, level 0.
        {"no entry and the guard 0xffffffff",
         [](CacheWorld& w) {
             w.no_entry();
             w.guard(0xffffffff);
         },
         "cache pool static not initialised: protected stub 0xfd9760"},
        {"no entry and the guard 0",
         [](CacheWorld& w) {
             w.no_entry();
             w.guard(0);
         },
         "cache pool static not initialised: protected stub 0xfd9760"},
        {"no entry and the guard 0xffffffff, without a club",
         [](CacheWorld& w) {
             // A missing club alone gives a miss, so the refusal expected here shows that the
             // guard is tested before the club.
             w.no_entry();
             w.guard(0xffffffff);
             w.asked_club = 0;
         },
         "cache pool static not initialised: protected stub 0xfd9760"},
        {"no entry and a set guard: the default entry misses a real club",
         [](CacheWorld& w) {
             w.no_entry();
             w.asked_rater = 0;
         },
         "miss"},
        {"no entry and a set guard: the default entry misses a rater", [](CacheWorld& w) { w.no_entry(); },
         "miss"},
        {"no entry and a set guard: the default entry hits what matches it",
         [](CacheWorld& w) {
             // All four compared values have to meet the default entry's: no rater, club id
             // 0xffffffff, day 1 and year 1900. The hit then carries its level 0.
             w.no_entry();
             w.asked_rater = 0;
             w.writer.write_u32(w.club + 8, 0xffffffff);
             w.today(1, 1900);
         },
         "hit 0"},
        // Reads that fail.
        {"an unreadable entry", [](CacheWorld& w) { w.writer.write_u64(w.person + 0x118, UNMAPPED); },
         "cache rater"},
        {"an unreadable person", [](CacheWorld& w) { w.person = UNMAPPED; }, "C +0x118 cache"},
        {"an unreadable rater table", [](CacheWorld& w) { w.writer.write_u64(w.rater, UNMAPPED); },
         "rater vbtable[4]"},
        {"a rater base outside memory",
         [](CacheWorld& w) { w.writer.write_u32(w.rater_table + 4, 0x10000000); }, "rater id"},
        {"an unreadable club", [](CacheWorld& w) { w.asked_club = UNMAPPED; }, "club +8"},
    };
    return cases;
}

TEST(ScoreCacheRead, AnswersHitMissOrRefusalUnderBothBuilds) {
    for (Build build : BUILDS)
        for (const CacheCase& c : cache_cases()) {
            SCOPED_TRACE(gate1_fixture::build_name(build) + ": " + c.name);
            CacheWorld w(build);
            w.asked_club = w.club;
            w.asked_rater = w.rater;
            c.change(w);
            EXPECT_EQ(outcome(score_cache_read(w.memory, w.person, MODULE, w.asked_club, w.asked_rater)),
                      c.expected);
        }
}

TEST(ScoreCacheRead, ReadsTheEntryThenTheRaterClubAndDate) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        CacheWorld w(build);
        w.memory.clear_read_log();
        ASSERT_EQ(outcome(score_cache_read(w.memory, w.person, MODULE, w.club, w.rater)), "hit 7");
        // Exact equality fixes widths as well as order: the entry is read whole, level included,
        // before the rater, the club and the date it is compared with.
        const std::vector<ReadRecord> expected = {
            {w.person + 0x118, 8},
            {w.entry + 0x4, 4},
            {w.entry + 0x8, 4},
            {w.entry + 0xc, 2},
            {w.entry + 0xe, 2},
            {w.entry + 0x13, 1},
            {w.rater, 8},
            {w.rater_table + 4, 4},
            {w.rater + 0x48, 4},
            {w.club + 8, 4},
            {MODULE + w.rvas(TODAY_DAY), 2},
            {MODULE + w.rvas(TODAY_YEAR), 2},
        };
        EXPECT_EQ(w.memory.read_log(), expected);
    }
}

TEST(ScoreCacheRead, ReadsTheGuardOnlyWithoutAnEntry) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        CacheWorld w(build);
        w.no_entry();
        w.memory.clear_read_log();
        ASSERT_EQ(outcome(score_cache_read(w.memory, w.person, MODULE, 0, 0)), "miss");
        // The default entry's fields cause no reads of their own, and without a club the answer is
        // a miss before the date is read.
        const std::vector<ReadRecord> expected = {{w.person + 0x118, 8}, {MODULE + w.rvas(CACHE_GUARD), 4}};
        EXPECT_EQ(w.memory.read_log(), expected);
    }
}

} // namespace
} // namespace tessary::interest27::native::score_cache_test
