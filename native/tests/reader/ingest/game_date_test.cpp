/*
 * Covers finding the current game date in process memory and bringing player ages in line with it.
 * The scan looks for a known instruction, follows its displacement to a date and checks that date
 * against the save's year. A hit inside the game module is remembered in a cache, and the world
 * clock's pointer chain is the fallback when no scanned date is accepted. The cache outlives a
 * single test, so the tests that resolve through it clear it first. The last group applies packed
 * dates to player rows in a save database.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../../db/db_test_support.hpp"
#include "plausible_read.hpp"
#include "reader/ingest/game_date.hpp"
#include "synthetic/game_date_layout.hpp"
#include "synthetic/world.hpp"

namespace tessary::reader::game_date_test {
namespace {

using db::testing::exec;
using db::testing::query_rows;
using db::testing::Rows;

constexpr std::uint64_t MODULE = 0x180000000;
constexpr std::uint64_t MODULE_SIZE = 0x10000;
constexpr std::uint64_t HEAP = 0x40000000;

// Segments of game memory whose process id a test chooses.
class GameMemory final : public MemorySource {
public:
    testkit::SegmentMemory segments;
    // The cache compares this id as well as the module base, so changing it makes the same memory
    // look like another process.
    std::uint32_t process = 4242;

    std::optional<Bytes> read(std::uint64_t address, std::uint64_t length) const override {
        return segments.read(address, length);
    }
    std::vector<MemoryRegion> all_regions() const override { return segments.all_regions(); }
    std::vector<MemoryRegion> regions() const override { return segments.regions(); }
    std::vector<ModuleEntry> modules() const override { return segments.modules(); }
    std::uint32_t pid() const override { return process; }
};

// Encodes the date as the scan meets it: nine bits of day in the first two bytes, then the year in
// little-endian order. Day 366 of 2026 becomes 6E 01 EA 07.
std::string scanned_date(std::uint16_t year, std::uint16_t day) {
    std::string b(4, '\0');
    b[0] = static_cast<char>(day & 0xFF);
    b[1] = static_cast<char>((day >> 8) & 1);
    b[2] = static_cast<char>(year & 0xFF);
    b[3] = static_cast<char>(year >> 8);
    return b;
}

// The loading instruction at `at`, pointing at `target`.
void place_signature(testkit::SegmentMemory& memory, std::uint64_t at, std::uint64_t target) {
    std::string code(reinterpret_cast<const char*>(GAME_DATE_SIGNATURE), GAME_DATE_SIGNATURE_SIZE);
    // The displacement counts from the end of the 7-byte instruction, hence at + 7. For code at
    // module offset 0x1000 and a date at 0x8000 it is 0x8000 - 0x1007 = 0x6FF9. A target below the
    // instruction gives a negative value.
    auto displacement =
        static_cast<std::int32_t>(static_cast<std::int64_t>(target) - static_cast<std::int64_t>(at + 7));
    // Only bytes 3 to 6 are replaced; the signature bytes before and after them must stay as they
    // are for the scan to match.
    std::memcpy(code.data() + 3, &displacement, 4);
    memory.write_bytes(at, code);
}

// A module with the instruction and its date, and an empty heap.
GameMemory game_with_date(std::uint16_t year, std::uint16_t day, std::uint64_t module_base = MODULE) {
    GameMemory game;
    game.segments.map(module_base, Bytes(MODULE_SIZE, 0));
    game.segments.add_module({"game_plugin.dll", module_base, static_cast<std::uint32_t>(MODULE_SIZE)});
    game.segments.map(HEAP, Bytes(0x2000, 0));
    // The cache tests expect this offset, 0x8000, as the remembered place of the date.
    game.segments.write_bytes(module_base + 0x8000, scanned_date(year, day));
    place_signature(game.segments, module_base + 0x1000, module_base + 0x8000);
    return game;
}

// Test memories share a default process id and mostly the same module base, so an entry left by
// one test would match in the next and hide a failed scan.
void forget_cache() {
    **game_date_cache().lock() = GameDateLocation{};
}

TEST(ScannedGameDate, AcceptsYearsFromTheSaveYearLessOneToThreeAhead) {
    struct Case {
        std::uint16_t year, day;
        std::int32_t save_year;
        bool found;
    };
    // For save year 2026 the accepted years are 2025 to 2029. Days run from 1 to 366 in any year,
    // so day 366 passes even for 2029, which is no leap year. Save year 0 shows that the range is
    // plain arithmetic: year 3 passes and 2026 does not.
    for (const auto& c : std::vector<Case>{{2026, 100, 2026, true},
                                           {2025, 1, 2026, true},
                                           {2029, 366, 2026, true},
                                           {2024, 100, 2026, false},
                                           {2030, 100, 2026, false},
                                           {2026, 0, 2026, false},
                                           {2026, 367, 2026, false},
                                           {2026, 100, 0, false},
                                           {3, 100, 0, true}}) {
        SCOPED_TRACE(::testing::Message() << c.year << "/" << c.day << " in " << c.save_year);
        auto bytes = scanned_date(c.year, c.day);
        auto decoded = decode_scanned_date(reinterpret_cast<const std::uint8_t*>(bytes.data()), c.save_year);
        EXPECT_EQ(decoded.has_value(), c.found);
        if (decoded) {
            EXPECT_EQ(*decoded, pack_game_date(c.year, c.day));
        }
    }
    // Bits of byte 1 above bit 0 are not part of the day.
    const std::uint8_t noisy[] = {100, 0xFE, 0xEA, 0x07};
    // 0xFE has bit 0 clear, so the day stays 100; taking the whole byte would give a day far above
    // 366.
    EXPECT_EQ(decode_scanned_date(noisy, 2026), pack_game_date(2026, 100));
}

TEST(GameDateScan, FindsTheInstructionAcrossA4MiBChunkEdge) {
    const std::uint64_t region = 0x1000000;
    // Nine MiB hold two chunk edges and a shorter last chunk.
    const std::uint64_t size = 0x900000;
    // The offsets put the instruction right before the first edge, across it at two points, right
    // behind it, across the second edge and at the very end of the region. A scan without overlap
    // between chunks would lose the ones that straddle an edge.
    for (std::uint64_t at : {GAME_DATE_CHUNK - 11, GAME_DATE_CHUNK - 5, GAME_DATE_CHUNK - 1, GAME_DATE_CHUNK,
                             2 * GAME_DATE_CHUNK - 3, size - 11}) {
        SCOPED_TRACE(at);
        // New memory for each offset, so that an instruction from an earlier round cannot be the
        // one found.
        GameMemory game;
        game.segments.map(region, Bytes(size, 0));
        game.segments.write_bytes(region + 0x100, scanned_date(2026, 200));
        place_signature(game.segments, region + at, region + 0x100);
        auto found = scan_game_date(game, 2026, std::nullopt);
        ASSERT_TRUE(found);
        EXPECT_EQ(*found, (FoundGameDate{region + 0x100, pack_game_date(2026, 200)}));
    }
}

TEST(GameDateScan, PassesOverLookAlikesAndRegionsBelow4096Bytes) {
    GameMemory game;
    game.segments.map(HEAP, Bytes(0xFFF, 0)); // one byte short of a scanned region
    game.segments.write_bytes(HEAP + 0x800, scanned_date(2026, 10));
    place_signature(game.segments, HEAP + 0x10, HEAP + 0x800);
    EXPECT_EQ(scan_game_date(game, 2026, std::nullopt), std::nullopt);

    game.segments.map(HEAP + 0x100000, Bytes(0x1000, 0));
    // First a look-alike whose target is no date, then one pointing outside memory, then the real one.
    game.segments.write_bytes(HEAP + 0x100800, scanned_date(2031, 10));
    game.segments.write_bytes(HEAP + 0x100900, scanned_date(2027, 11));
    place_signature(game.segments, HEAP + 0x100010, HEAP + 0x100800);
    // The target is unmapped but still within reach of a 32-bit displacement, so the instruction
    // itself is well formed and only the read of the date fails. The scan must go on after that.
    place_signature(game.segments, HEAP + 0x100030, HEAP + 0x20000000);
    place_signature(game.segments, HEAP + 0x100050, HEAP + 0x100900);
    EXPECT_EQ(scan_game_date(game, 2026, std::nullopt),
              (FoundGameDate{HEAP + 0x100900, pack_game_date(2027, 11)}));
    // Clipped by a window to less than 4096 bytes, the region is passed over.
    EXPECT_EQ(scan_game_date(game, 2026, AddressWindow{HEAP + 0x100001, 0x1000}), std::nullopt);
    // This window leaves exactly 0x1000 bytes, the smallest size that is scanned; the one before
    // left 0xFFF.
    EXPECT_TRUE(scan_game_date(game, 2026, AddressWindow{HEAP + 0x100000, 0x1000}));
}

TEST(GameDateScanCached, LooksInTheModuleFirstThenEverywhereAndCachesOnlyInsideTheModule) {
    forget_cache();
    GameMemory game = game_with_date(2026, 100);
    EXPECT_EQ(scan_game_date_cached(game, 2026, MODULE), pack_game_date(2026, 100));
    // The place is stored as an offset from the module base, not as an address, together with the
    // base and process id it was found under.
    EXPECT_EQ(**game_date_cache().lock(), (GameDateLocation{true, MODULE, 4242, 0x8000}));

    // Only the heap holds the instruction and its date (below the module): found, not cached.
    forget_cache();
    GameMemory heap_only;
    heap_only.segments.map(MODULE, Bytes(MODULE_SIZE, 0));
    heap_only.segments.add_module({"GAME_PLUGIN.DLL", MODULE, static_cast<std::uint32_t>(MODULE_SIZE)});
    heap_only.segments.map(HEAP, Bytes(0x2000, 0));
    heap_only.segments.write_bytes(HEAP + 0x1000, scanned_date(2026, 50));
    place_signature(heap_only.segments, HEAP + 0x10, HEAP + 0x1000);
    // The module is searched first and holds no instruction, so this date can only come from the
    // second pass over all memory.
    EXPECT_EQ(scan_game_date_cached(heap_only, 2026, MODULE), pack_game_date(2026, 50));
    EXPECT_FALSE(game_date_cache().lock().value()->valid);
}

TEST(ResolveGameDate, TrustsTheCacheOnlyForTheSameProcessAndModuleBase) {
    forget_cache();
    GameMemory game = game_with_date(2026, 100);
    // The last argument only decides whether the cache may be read. This call passes false and
    // still fills it, which the next lookup depends on.
    ASSERT_EQ(resolve_game_date(game, std::nullopt, 2026, false), pack_game_date(2026, 100));
    // Take the instruction away: only the remembered location can find the (moved on) date now.
    game.segments.write_bytes(MODULE + 0x1000, std::string(11, '\0'));
    game.segments.write_bytes(MODULE + 0x8000, scanned_date(2026, 101));
    EXPECT_EQ(resolve_game_date(game, MODULE, 2026, true), pack_game_date(2026, 101));
    // Without the cached-location switch the cache is not consulted.
    EXPECT_EQ(resolve_game_date(game, MODULE, 2026, false), std::nullopt);
    // Another process with the same module base: not trusted.
    game.process = 4343;
    EXPECT_EQ(resolve_game_date(game, MODULE, 2026, true), std::nullopt);
    // Restores the id the entry was stored under, so that the next check can fail only because of
    // the year: save year 2020 reaches no further than 2023.
    game.process = 4242;
    // The value at the remembered place must still be a date of the save's years.
    EXPECT_EQ(resolve_game_date(game, MODULE, 2020, true), std::nullopt);

    // The same process with the module moved: the cache is ignored and a new scan stores the new place.
    GameMemory moved = game_with_date(2026, 120, MODULE + 0x100000);
    EXPECT_EQ(resolve_game_date(moved, std::nullopt, 2026, true), pack_game_date(2026, 120));
    // The offset is the same in both images and only the base differs, which shows that the old
    // entry was replaced.
    EXPECT_EQ(**game_date_cache().lock(), (GameDateLocation{true, MODULE + 0x100000, 4242, 0x8000}));
}

// The world clock's chain laid out from the module base: every link on its own page of the heap.
GameMemory world_clock(std::uint64_t module_base, std::uint32_t w) {
    GameMemory game;
    game.segments.map(module_base, Bytes(0x1000, 0));
    // The root pointer lies away from the start of the module, so its page is mapped separately.
    game.segments.map(module_base + WORLD_CLOCK_ROOT, Bytes(0x1000, 0));
    game.segments.map(HEAP, Bytes(0x10000, 0));
    std::uint64_t link = HEAP;
    game.segments.write_u64(module_base + WORLD_CLOCK_ROOT, link);
    // Each round writes the address of the next page into the current one at that link's offset.
    // After the loop, link is the last page, the one that holds the date.
    for (auto offset : WORLD_CLOCK_LINKS) {
        std::uint64_t next = link + 0x1000;
        game.segments.write_u64(link + offset, next);
        link = next;
    }
    game.segments.write_u32(link + WORLD_CLOCK_DATE, w);
    return game;
}

TEST(WorldClockDate, FollowsTheChainAndChecksTheDatesRange) {
    struct Case {
        std::uint32_t w;
        std::optional<std::int64_t> expected;
    };
    // The low seven bits of the stored value are ignored, so setting them all gives the same date.
    // The two hex values lie just outside the accepted range, whose ends are tried with the first
    // day of 2020 and day 366 of 2200. This range starts earlier than the one for which ages are
    // recomputed.
    for (const auto& c : std::vector<Case>{
             {static_cast<std::uint32_t>(pack_game_date(2026, 100)), pack_game_date(2026, 100)},
             {static_cast<std::uint32_t>(pack_game_date(2026, 100)) | 0x7F, pack_game_date(2026, 100)},
             {static_cast<std::uint32_t>(pack_game_date(2023, 5)), pack_game_date(2023, 5)},
             {0x0FC80000 - 1, std::nullopt},
             {static_cast<std::uint32_t>(pack_game_date(2020, 1)), pack_game_date(2020, 1)},
             {static_cast<std::uint32_t>(pack_game_date(2200, 366)), pack_game_date(2200, 366)},
             {0x1131FFFF + 1, std::nullopt},
             {static_cast<std::uint32_t>(pack_game_date(2026, 0)), std::nullopt},
             {static_cast<std::uint32_t>(pack_game_date(2026, 367)), std::nullopt},
         }) {
        SCOPED_TRACE(c.w);
        auto game = world_clock(MODULE, c.w);
        EXPECT_EQ(world_clock_date(game, MODULE), c.expected);
    }
}

TEST(WorldClockDate, GivesNothingForABrokenChainOrAnOverflowingAddress) {
    auto game = world_clock(MODULE, static_cast<std::uint32_t>(pack_game_date(2026, 100)));
    // Moving the base by 8 makes the root read hit zero bytes beside the real pointer, so the
    // chain ends at its first step.
    EXPECT_EQ(world_clock_date(game, MODULE + 8), std::nullopt);
    game.segments.write_u64(HEAP + 0x448, 0); // the second link points nowhere
    EXPECT_EQ(world_clock_date(game, MODULE), std::nullopt);
    game.segments.write_u64(HEAP + 0x448, UINT64_MAX - 0x10); // + 0x90 overflows
    EXPECT_EQ(world_clock_date(game, MODULE), std::nullopt);
    // Here the addition of the root offset to the base already overflows, before anything is read.
    EXPECT_EQ(world_clock_date(game, UINT64_MAX - 0x100), std::nullopt);
}

TEST(ResolveGameDate, FallsBackToTheWorldClockOnlyWithAModuleBase) {
    forget_cache();
    auto game = world_clock(MODULE, static_cast<std::uint32_t>(pack_game_date(2026, 300)));
    // Save year 0: no scanned date can pass, only the world clock gives one.
    EXPECT_EQ(resolve_game_date(game, MODULE, 0, false), pack_game_date(2026, 300));
    // world_clock maps the module's pages but does not list a module, so without a base from the
    // caller there is nothing to start the chain from.
    EXPECT_EQ(resolve_game_date(game, std::nullopt, 0, false), std::nullopt); // no module listed
    EXPECT_EQ(resolve_game_date(game, MODULE, 0, true), pack_game_date(2026, 300));
}

TEST(ResolveGameDate, FindsTheSyntheticWorldsDateInsideItsModule) {
    forget_cache();
    auto world = testkit::synthetic::build_world({.players = 60, .staff = 4});
    auto memory = testkit::synthetic::memory_of(world.image);
    EXPECT_EQ(world.game_date_packed, pack_game_date(2026, testkit::synthetic::WORLD_GAME_DAY));
    // No base is passed, so it has to come from the world's own module list.
    EXPECT_EQ(resolve_game_date(*memory, std::nullopt, 2026, false), world.game_date_packed);
    auto cached = **game_date_cache().lock();
    EXPECT_TRUE(cached.valid);
    EXPECT_EQ(cached.module_base, world.image.module_base);
}

class Ages : public ::testing::Test {
protected:
    // Opens the database with all save migrations applied, so the player table has its current
    // columns.
    db::Connection db = db::testing::save_db_at(static_cast<std::uint32_t>(db::SAVE_MIGRATIONS.size()));
    void SetUp() override {
        // Age 99 marks a row as untouched. The birth dates are chosen around day 100 of 2026: on
        // the day, one day later, without a day, in a later year, and with a negative and a zero
        // year.
        exec(db, "INSERT INTO player (uid, idx, age, dob_year, dob_doy) VALUES "
                 "(1, 1, 99, 2000, 100), (2, 2, 99, 2000, 101), (3, 3, 99, 2000, NULL), (4, 4, 99, 2027, 5), "
                 "(5, 5, 99, -3, 5), (6, 6, 99, 0, 5)");
    }
};

TEST_F(Ages, FollowTheGameDateCountingTheBirthdayItself) {
    // Player 1 turns 26 on the day itself, player 2 is still 25 for one more day, and player 3,
    // without a day of birth, gets the plain difference of the years. The other three have no
    // usable birth year for this date and keep 99.
    EXPECT_EQ(recompute_ages(db, pack_game_date(2026, 100)), 3);
    EXPECT_EQ(query_rows(db, "SELECT uid, age FROM player ORDER BY uid"),
              (Rows{{"1", "26"}, {"2", "25"}, {"3", "26"}, {"4", "99"}, {"5", "99"}, {"6", "99"}}));
}

TEST_F(Ages, ChangeNothingForADateOutsideTheYears2024To2200) {
    EXPECT_EQ(recompute_ages(db, pack_game_date(2023, 100)), 0);
    EXPECT_EQ(recompute_ages(db, pack_game_date(2201, 1)), 0);
    EXPECT_EQ(recompute_ages_scoped(db, pack_game_date(2023, 100), std::vector<std::int64_t>{1}), 0);
    EXPECT_EQ(query_rows(db, "SELECT COUNT(*) FROM player WHERE age = 99"), (Rows{{"6"}}));
}

TEST_F(Ages, ScopedToAListTouchOnlyTheListedPlayers) {
    // Of the three listed, only player 2 counts: player 4 is born after the game date and 42 does
    // not exist.
    EXPECT_EQ(recompute_ages_scoped(db, pack_game_date(2026, 100), std::vector<std::int64_t>{2, 4, 42}), 1);
    // An empty list means no players, while std::nullopt below means all of them; mixing up the
    // two would rewrite the whole table.
    EXPECT_EQ(recompute_ages_scoped(db, pack_game_date(2026, 100), std::vector<std::int64_t>{}), 0);
    EXPECT_EQ(query_rows(db, "SELECT uid, age FROM player WHERE age <> 99"), (Rows{{"2", "25"}}));
    // Player 2 already has the right age by now and is still counted, so the result is the number
    // of rows written, not of ages that changed.
    EXPECT_EQ(recompute_ages_scoped(db, pack_game_date(2026, 100), std::nullopt), 3);
}

} // namespace
} // namespace tessary::reader::game_date_test
