#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include "app_harness.hpp"
#include "reader/full_read.hpp"
#include "reader/process.hpp"
#include "reader/process_memory.hpp"
#include "same_player.hpp"
#include "synthetic/game_process.hpp"
#include "synthetic/image.hpp"
#include "synthetic/person_layout.hpp"
#include "synthetic/world.hpp"
#include "json/encode.hpp"

namespace full_read_test {

namespace {

using namespace tessary;
using reader::NativePlayer;
namespace synthetic = testkit::synthetic;

constexpr std::uint64_t HEAP = 0x2'1000'0000;
constexpr std::uint64_t HEAP_SIZE = 0x40000;

// A small game: the module with the person classes, and a heap where persons are laid out one by one.
struct SmallGame {
    synthetic::GameImage image;
    std::unique_ptr<testkit::SegmentMemory> memory;
    synthetic::GameWriter writer;
    std::uint64_t player_class = 0, coach_class = 0, staff_class = 0;

    SmallGame() {
        synthetic::ImageBuilder builder;
        for (const auto& name : synthetic::world_classes())
            builder.add_class(name);
        image = builder.build();
        memory = synthetic::memory_of(image);
        writer = synthetic::segment_writer(*memory, HEAP, HEAP_SIZE);
        player_class = image.vtables.at(std::string(synthetic::PLAYER_CLASS));
        coach_class = image.vtables.at(std::string(synthetic::PLAYER_AND_STAFF_CLASS));
        staff_class = image.vtables.at(std::string(synthetic::STAFF_CLASS));
    }

    std::uint64_t add(const NativePlayer& player, std::optional<std::uint32_t> vote = std::nullopt,
                      bool coach = false) {
        synthetic::PersonLayout person;
        person.player = player;
        person.class_pointer = coach ? coach_class : player_class;
        person.player_and_staff = coach;
        person.season_vote = vote;
        return synthetic::lay_out_person(writer, person);
    }
};

NativePlayer person(std::uint32_t uid, std::uint16_t birth_year = 1995) {
    NativePlayer p;
    p.index = uid % 1000 + 1;
    p.uid = uid;
    p.ca = 120;
    p.pa = 150;
    p.positions.assign(15, 0);
    p.positions[12] = 20;
    p.birth_year = birth_year;
    p.birth_doy = 100;
    p.condition = 100;
    return p;
}

std::map<std::uint32_t, NativePlayer> by_uid(std::vector<NativePlayer> players) {
    std::map<std::uint32_t, NativePlayer> out;
    for (auto& p : players)
        out.emplace(p.uid, std::move(p));
    return out;
}

TEST(ObjectKind, DecidesByTheFirstMatchingClassNamePart) {
    struct Case {
        const char* name;
        reader::ObjectKind kind;
    };
    for (const auto& c : {Case{".?AVACTUAL_PLAYER_AND_NON_PLAYER@db@@", reader::ObjectKind::PlayerAndStaff},
                          Case{".?AVACTUAL_PLAYER@db@@", reader::ObjectKind::Player},
                          Case{".?AVACTUAL_NON_PLAYER@db@@", reader::ObjectKind::Staff},
                          Case{".?AVHUMAN_NON_PLAYER@db@@", reader::ObjectKind::Other},
                          Case{"", reader::ObjectKind::Other}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(reader::object_kind_of(c.name), c.kind);
    }
}

TEST(FullRead, KeepsTheRecordWithAFullNamePointerWhicheverComesFirst) {
    for (bool named_first : {true, false}) {
        SCOPED_TRACE(named_first);
        SmallGame game;
        NativePlayer named = person(77);
        named.native_full = "Named Person";
        NativePlayer nameless = person(77);
        nameless.index = 5;
        std::uint64_t first = game.add(named_first ? named : nameless);
        std::uint64_t second = game.add(named_first ? nameless : named);
        auto read = reader::read_all(*game.memory);
        ASSERT_EQ(read.players.size(), 1u);
        EXPECT_EQ(read.players[0].anchor_addr, named_first ? first : second);
        EXPECT_EQ(read.players[0].native_full, "Named Person");
    }
    // Two named copies: the first found stays.
    SmallGame game;
    NativePlayer a = person(78), b = person(78);
    a.native_full = "First Found";
    b.native_full = "Second Found";
    game.add(a);
    game.add(b);
    auto read = reader::read_all(*game.memory);
    ASSERT_EQ(read.players.size(), 1u);
    EXPECT_EQ(read.players[0].native_full, "First Found");
}

TEST(FullRead, TakesAbilitiesFromOneTo210Only) {
    struct Case {
        std::uint16_t ca;
        bool found;
    };
    for (const auto& c : {Case{0, false}, Case{1, true}, Case{210, true}, Case{211, false}}) {
        SCOPED_TRACE(c.ca);
        SmallGame game;
        NativePlayer p = person(10);
        p.ca = c.ca;
        game.add(p);
        EXPECT_EQ(reader::read_all(*game.memory).players.size(), c.found ? 1u : 0u);
    }
}

TEST(FullRead, TakesOnlyAnchorsWithANonZeroUidAndIndex) {
    struct Case {
        const char* what;
        std::uint32_t index, uid;
        bool found;
    };
    for (const auto& c :
         {Case{"both set", 3, 12, true}, Case{"uid 0", 3, 0, false}, Case{"index 0", 0, 12, false}}) {
        SCOPED_TRACE(c.what);
        SmallGame game;
        // A sound player makes the class known, so the second pass looks at the record too.
        game.add(person(500));
        NativePlayer p = person(c.uid);
        p.index = c.index;
        game.add(p);
        std::vector<std::uint32_t> uids;
        for (const auto& [uid, player] : by_uid(reader::read_all(*game.memory).players))
            uids.push_back(uid);
        EXPECT_EQ(uids, (c.found ? std::vector<std::uint32_t>{12, 500} : std::vector<std::uint32_t>{500}));
    }
}

TEST(FullRead, DropsRecordsThatFailAcceptance) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> positions;
        std::uint16_t birth_year;
        bool kept;
    };
    std::vector<std::uint8_t> fine(15, 1);
    std::vector<std::uint8_t> zero(15, 0);
    std::vector<std::uint8_t> too_high(15, 1);
    too_high[3] = 21;
    for (const auto& c : {Case{"sound", fine, 1995, true}, Case{"no familiarity", zero, 1995, false},
                          Case{"familiarity 21", too_high, 1995, false}, Case{"born 1899", fine, 1899, false},
                          Case{"born 1900", fine, 1900, true}, Case{"born 3001", fine, 3001, false}}) {
        SCOPED_TRACE(c.what);
        SmallGame game;
        NativePlayer p = person(11, c.birth_year);
        p.positions = c.positions;
        game.add(p, 3000); // a vote that keeps the far birth years from being cut by the season
        EXPECT_EQ(reader::read_all(*game.memory).players.size(), c.kept ? 1u : 0u);
    }
}

TEST(FullRead, TakesDifferingUidCopiesOnlyThroughAClassSeenOnAPlayer) {
    for (bool with_plain_player : {true, false}) {
        SCOPED_TRACE(with_plain_player);
        SmallGame game;
        if (with_plain_player) game.add(person(500));
        std::uint64_t edited = game.add(person(600));
        game.memory->write_u32(edited + 8, 601); // the second copy differs
        auto players = by_uid(reader::read_all(*game.memory).players);
        EXPECT_EQ(players.contains(600), with_plain_player);
        if (with_plain_player) {
            EXPECT_EQ(players.at(600).anchor_addr, edited);
        }
    }
}

TEST(FullRead, ReadsAPlayerCoachFromThePartBelowItsAnchor) {
    SmallGame game;
    NativePlayer coach = person(900);
    coach.ca = 150;
    coach.height = 181;
    coach.club_id = 4321;
    std::uint64_t anchor = game.add(coach, std::nullopt, true);
    auto read = reader::read_all(*game.memory);
    ASSERT_EQ(read.players.size(), 1u);
    const auto& p = read.players[0];
    EXPECT_EQ(p.anchor_addr, anchor);
    EXPECT_TRUE(p.is_player_coach);
    EXPECT_EQ(p.height, 181);    // decoded from the window 248 bytes lower
    EXPECT_EQ(p.club_id, 4321u); // the club pointer at anchor-600
}

TEST(FullRead, TakesAnEditedPlayerCoachThroughTheCombinedClass) {
    SmallGame game;
    game.add(person(900), std::nullopt, true);
    NativePlayer edited = person(901);
    edited.height = 177;
    std::uint64_t anchor = game.add(edited, std::nullopt, true);
    game.memory->write_u32(anchor + 8, 902); // the second copy differs
    auto players = by_uid(reader::read_all(*game.memory).players);
    ASSERT_TRUE(players.contains(901));
    const auto& p = players.at(901);
    EXPECT_EQ(p.anchor_addr, anchor);
    EXPECT_TRUE(p.is_player_coach);
    EXPECT_EQ(p.height, 177); // decoded from the window 248 bytes lower
}

TEST(FullRead, ListsStaffOncePerUidPreferringANamedObject) {
    SmallGame game;
    auto staff = [&](std::uint32_t uid, bool named) {
        std::uint64_t object = game.writer.allocate(512);
        std::uint64_t anchor = object + 320;
        game.writer.write_u64(anchor - 8, game.staff_class);
        game.writer.write_u32(anchor, 3);
        game.writer.write_u32(anchor + 4, uid);
        game.writer.write_u32(anchor + 8, uid);
        game.writer.write_u16(anchor - 44, 90);
        if (named) game.writer.write_u64(anchor + 56, 0x2'1000'1000);
        return anchor;
    };
    staff(40, false);
    std::uint64_t named = staff(40, true);
    std::uint64_t only = staff(41, false);
    auto read = reader::read_all(*game.memory);
    EXPECT_EQ(read.staff_anchors,
              (std::map<std::uint32_t, reader::StaffAnchor>{{40, {named, 0x2'1000'1000}}, {41, {only, 0}}}));
}

TEST(FullRead, ScansRegionsOf64KiBAndMore) {
    for (std::uint64_t size : {65535u, 65536u}) {
        SCOPED_TRACE(size);
        SmallGame game;
        // A bare record in a region of its own.
        std::uint64_t base = 0x3'0000'0000;
        game.memory->map(base, reader::Bytes(size, 0));
        auto window = synthetic::encode_record_window(person(31));
        std::uint64_t anchor = base + 4096;
        game.memory->write_bytes(
            anchor - 320, std::string_view(reinterpret_cast<const char*>(window.data()), window.size()));
        game.memory->write_u64(anchor - 8, game.player_class);
        EXPECT_EQ(reader::read_all(*game.memory).players.size(), size >= 65536 ? 1u : 0u);
    }
}

TEST(FullRead, SettlesTheSeasonYearByVoteAndDropsPlayersBornAfterIt) {
    struct Case {
        const char* what;
        std::optional<std::uint32_t> vote;
        std::vector<std::uint16_t> births;
        std::vector<std::uint16_t> kept_ages;
    };
    for (const auto& c : {Case{"no votes: 2025", std::nullopt, {2030, 2000}, {0, 25}},
                          Case{"votes for 2026", 2026, {2027, 2026, 2000}, {0, 26}},
                          Case{"vote out of range", 2023, {2000}, {25}}}) {
        SCOPED_TRACE(c.what);
        SmallGame game;
        for (std::size_t i = 0; i < c.births.size(); ++i)
            game.add(person(static_cast<std::uint32_t>(70 + i), c.births[i]), c.vote);
        std::vector<std::uint16_t> ages;
        for (const auto& [uid, p] : by_uid(reader::read_all(*game.memory).players))
            ages.push_back(p.age);
        std::sort(ages.begin(), ages.end());
        EXPECT_EQ(ages, c.kept_ages);
    }
}

// A source that cannot read some bytes of another: a read reaching into the hole gives nothing, or (when
// `partial`) the bytes before it, as sources may.
class HoledMemory final : public reader::MemorySource {
public:
    HoledMemory(const reader::MemorySource& inner, std::uint64_t from, std::uint64_t to, bool partial)
        : inner_(inner), from_(from), to_(to), partial_(partial) {}
    std::optional<reader::Bytes> read(std::uint64_t address, std::uint64_t length) const override {
        if (address + length <= from_ || address >= to_) return inner_.read(address, length);
        if (!partial_ || address >= from_) return std::nullopt;
        return inner_.read(address, from_ - address);
    }
    std::vector<reader::MemoryRegion> all_regions() const override { return inner_.all_regions(); }
    std::vector<reader::MemoryRegion> regions() const override { return inner_.regions(); }
    std::vector<reader::ModuleEntry> modules() const override { return inner_.modules(); }
    std::uint32_t pid() const override { return inner_.pid(); }

private:
    const reader::MemorySource& inner_;
    std::uint64_t from_, to_;
    bool partial_;
};

// A game whose persons lie across several scan steps of one large region, placed where the scan's order
// decides what is kept: a uid met again in a later step, with and without a full name; records whose
// uid copies differ, before and after their class is first met; records across the boundaries of a step
// and of the slices a step may be searched in; staff met twice; season votes near a step's start.
struct SpreadGame {
    static constexpr std::uint64_t REGION = 0x3'0000'0000;
    static constexpr std::uint64_t REGION_SIZE = 13 * 1024 * 1024;
    static constexpr std::uint64_t STEP = reader::SCAN_STEP;
    SmallGame game;
    synthetic::GameWriter writer;
    std::uint64_t edited_same_step = 0, edited_before_class = 0, edited_after_class = 0;
    std::uint64_t later_named = 0, first_named = 0;
    std::vector<std::uint64_t> placed_; // the offsets of the persons placed so far

    SpreadGame() {
        game.memory->map(REGION, reader::Bytes(REGION_SIZE, 0));
        writer = synthetic::segment_writer(*game.memory, 0x2'2000'0000, 0x10'0000);
        // Edited records: one whose class the same step meets later, one whose class only a later step
        // meets (and so is never taken), one after its class was met.
        edited_same_step = edit(place(0x1000, person(7001)), 7002);
        edited_before_class = edit(place(0x3000, person(7011), std::nullopt, true), 7012);
        place(0x20'0000, person(7000));
        place(2 * STEP + 0x5000, person(7020), std::nullopt, true); // the first player-coach
        edited_after_class = edit(place(3 * STEP + 0x1000, person(7021), std::nullopt, true), 7022);
        // A uid met again: without a full name first, then with one; and the other way round.
        place(STEP + 0x10000, person(8001));
        later_named = place(3 * STEP + 0x10000, named(person(8001), 0x2'2000'0100));
        first_named = place(STEP + 0x20000, named(person(8002), 0x2'2000'0200));
        place(2 * STEP + 0x20000, person(8002));
        // Across the end of a step (seen whole only through the step's overlap), across the slices a step
        // may be searched in, and right at a step's start where no season vote can be read.
        place(STEP - 100, person(8010), 2026);
        place(STEP + 256 * 1024 - 100, person(8011), 2026);
        place(2 * STEP + 256 * 1024 + 8, person(8012), 2026);
        place(2 * STEP + 400, person(8013), 2024);
        place(3 * STEP + 460, person(8014), 2026);
        // Staff met twice, named the second time.
        staff(STEP + 0x30000, 40, false);
        staff(3 * STEP + 0x30000, 40, true);
        // Many plain players over every step, one born after the season, away from the persons above.
        for (std::uint32_t i = 0; i < 300; ++i) {
            std::uint64_t at = 0x40000 + i * 41'000;
            if (at + 1024 > REGION_SIZE) break;
            if (std::any_of(placed_.begin(), placed_.end(),
                            [&](auto other) { return at < other + 2048 && other < at + 2048; }))
                continue;
            place(at, person(9000 + i * 7 % 300, i == 150 ? 2030 : 1990),
                  i % 3 == 0 ? std::optional<std::uint32_t>(2026) : std::nullopt);
        }
    }

    static NativePlayer named(NativePlayer p, std::uint64_t full_name_ptr) {
        p.full_name_ptr = full_name_ptr;
        return p;
    }
    std::uint64_t place(std::uint64_t offset, const NativePlayer& player,
                        std::optional<std::uint32_t> vote = std::nullopt, bool coach = false) {
        synthetic::PersonLayout layout;
        layout.player = player;
        layout.class_pointer = coach ? game.coach_class : game.player_class;
        layout.player_and_staff = coach;
        layout.season_vote = vote;
        std::uint64_t anchor = REGION + offset;
        placed_.push_back(offset);
        synthetic::lay_out_person_at(writer, layout, anchor);
        if (player.full_name_ptr != 0) writer.write_u64(anchor + 56, player.full_name_ptr);
        return anchor;
    }
    std::uint64_t edit(std::uint64_t anchor, std::uint32_t uid_copy) {
        game.memory->write_u32(anchor + 8, uid_copy);
        return anchor;
    }
    void staff(std::uint64_t offset, std::uint32_t uid, bool named) {
        std::uint64_t anchor = REGION + offset;
        placed_.push_back(offset);
        writer.write_u64(anchor - 8, game.staff_class);
        writer.write_u32(anchor, 3);
        writer.write_u32(anchor + 4, uid);
        writer.write_u32(anchor + 8, uid);
        writer.write_u16(anchor - 44, 90);
        if (named) writer.write_u64(anchor + 56, 0x2'2000'0300);
    }
};

// Every record of two reads, in order and with every field; the staff anchors too.
void expect_same_read(const reader::NativeRead& got, const reader::NativeRead& want) {
    EXPECT_EQ(got.staff_anchors, want.staff_anchors);
    ASSERT_EQ(got.players.size(), want.players.size());
    for (std::size_t i = 0; i < want.players.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(got.players[i].uid, want.players[i].uid);
        EXPECT_EQ(got.players[i].anchor_addr, want.players[i].anchor_addr);
        EXPECT_EQ(got.players[i].full_name_ptr, want.players[i].full_name_ptr);
        expect_same_player(got.players[i], want.players[i]);
        if (testing::Test::HasFailure()) return;
    }
}

TEST(FullRead, KeepsWhatOneThreadKeepsInTheSameOrderOnAnyNumberOfThreads) {
    SpreadGame spread;
    const auto& memory = *spread.game.memory;
    auto one = reader::read_all(memory, reader::ReadOptions{1});
    // What the one-thread scan keeps, as the placement intends.
    auto kept = by_uid(one.players);
    EXPECT_TRUE(kept.contains(7001));
    EXPECT_FALSE(kept.contains(7011));
    ASSERT_TRUE(kept.contains(7021));
    EXPECT_EQ(kept.at(7021).anchor_addr, spread.edited_after_class);
    EXPECT_EQ(kept.at(8001).anchor_addr, spread.later_named);
    EXPECT_EQ(kept.at(8002).anchor_addr, spread.first_named);
    for (std::uint32_t uid : {8010u, 8011u, 8012u, 8013u, 8014u})
        EXPECT_TRUE(kept.contains(uid)) << uid;
    EXPECT_EQ(kept.at(8010).age, 31); // the votes settle the season at 2026
    EXPECT_EQ(one.staff_anchors.at(40).full_name_ptr, 0x2'2000'0300u);

    struct Case {
        const char* what;
        std::uint64_t hole_from, hole_to;
        bool partial;
    };
    for (const auto& c :
         {Case{"every byte readable", 0, 0, false},
          Case{"a step that cannot be read", SpreadGame::REGION + SpreadGame::STEP + 0x50000,
               SpreadGame::REGION + SpreadGame::STEP + 0x50001, false},
          Case{"a step read only up to a hole", SpreadGame::REGION + 2 * SpreadGame::STEP + 0x60000,
               SpreadGame::REGION + 2 * SpreadGame::STEP + 0x60001, true}}) {
        SCOPED_TRACE(c.what);
        HoledMemory holed(memory, c.hole_from, c.hole_to, c.partial);
        auto want = reader::read_all(holed, reader::ReadOptions{1});
        for (unsigned threads : {2u, 3u, 8u}) {
            SCOPED_TRACE(threads);
            expect_same_read(reader::read_all(holed, reader::ReadOptions{threads}), want);
        }
    }
}

// A person of the small game whose second uid copy was changed afterwards, and the second pass's view of
// it: a scan buffer around its anchor, the class cache of a read that has seen both player classes, and
// the uid map.
struct EditedRecord {
    SmallGame game;
    std::uint64_t anchor = 0;
    reader::ClassKindCache classes;
    reader::PlayerMap players;

    explicit EditedRecord(NativePlayer player, std::uint32_t uid_copy, bool coach = false) {
        anchor = game.add(player, std::nullopt, coach);
        game.memory->write_u32(anchor + 8, uid_copy);
        classes = {{game.player_class, reader::ObjectKind::Player},
                   {game.coach_class, reader::ObjectKind::PlayerAndStaff}};
    }

    // The scan buffer from `below` bytes under the anchor to `above` bytes over it, taken from game memory.
    reader::Bytes buffer(std::uint64_t below, std::uint64_t above) const {
        return *game.memory->read(anchor - below, below + above);
    }

    // Tries the object through a buffer of the given reach, read from `memory` (the game's when absent).
    bool try_record(std::uint64_t below = 320, std::uint64_t above = 144,
                    const reader::MemorySource* memory = nullptr) {
        auto bytes = buffer(below, above);
        return reader::read_edited_record(memory ? *memory : *game.memory, bytes, anchor - below, below - 8,
                                          classes, players);
    }
};

// The records come out in the order a hash map of the records themselves would give after the same
// insertions and erasures, each record as the uid rule kept it.
TEST(PlayerMap, GivesTheRecordsAsAHashMapOfThemWould) {
    struct Case {
        const char* what;
        std::size_t records;
        std::uint32_t uids; // uids are drawn from 1..uids, so a smaller range repeats more
        std::uint16_t season;
    };
    for (const auto& c : {
             Case{"none", 0, 10, 2025},
             Case{"one", 1, 10, 2025},
             Case{"many repeats, some dropped", 200, 40, 2000},
             Case{"enough uids for the table to grow many times", 20'000, 50'000, 2010},
             Case{"enough records for long cycles cut into pieces", 60'000, 1'000'000, 2030},
             Case{"all dropped", 50, 100, 1900},
         })
        for (unsigned threads : {1u, 3u, 8u}) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(threads);
            reader::PlayerMap players;
            // Room made beforehand for a part of the records only: the storage still grows past it.
            EXPECT_TRUE(players.reserve(c.records / 3));
            std::unordered_map<std::uint32_t, NativePlayer> reference;
            std::uint64_t state = 12345;
            auto next = [&] { return state = state * 6364136223846793005u + 1442695040888963407u; };
            for (std::size_t i = 0; i < c.records; ++i) {
                auto uid = static_cast<std::uint32_t>(next() >> 33) % c.uids + 1;
                NativePlayer p = person(uid, static_cast<std::uint16_t>(1980 + (next() >> 40) % 40));
                p.full_name_ptr = (next() >> 45) % 3 == 0 ? 0x1000 + i : 0;
                p.anchor_addr = 0x2000 + i;
                // A third of the records go in through add(), filled in their place, as the one-thread scan
                // stores them; a third through add() of a decoded record, as the workers' finds are stored.
                bool added = false;
                if (i % 3 == 0) {
                    if (NativePlayer* slot = players.add(uid)) {
                        *slot = p;
                        added = true;
                    }
                } else if (i % 3 == 1) {
                    NativePlayer copy = p;
                    NativePlayer* slot = players.add(uid, std::move(copy));
                    added = slot != nullptr;
                    if (slot) {
                        EXPECT_EQ(slot->anchor_addr, p.anchor_addr);
                    }
                }
                if (!added) added = reader::insert_by_uid(players, NativePlayer(p));
                auto found = reference.find(uid);
                EXPECT_EQ(added, found == reference.end());
                if (found == reference.end())
                    reference.emplace(uid, std::move(p));
                else if (found->second.full_name_ptr == 0 && p.full_name_ptr != 0)
                    found->second = std::move(p);
            }
            players.erase_if([&](const NativePlayer& p) { return p.birth_year > c.season; });
            std::erase_if(reference, [&](const auto& entry) { return entry.second.birth_year > c.season; });
            EXPECT_EQ(players.size(), reference.size());

            // Many threads move the records into place in pieces once there are enough of them.
            auto taken = players.take_all(threads);
            EXPECT_TRUE(players.empty());
            ASSERT_EQ(taken.size(), reference.size());
            std::size_t k = 0;
            for (const auto& [uid, want] : reference) {
                SCOPED_TRACE(uid);
                EXPECT_EQ(taken[k].uid, uid);
                EXPECT_EQ(taken[k].anchor_addr, want.anchor_addr);
                EXPECT_EQ(taken[k].full_name_ptr, want.full_name_ptr);
                EXPECT_EQ(taken[k].birth_year, want.birth_year);
                EXPECT_EQ(taken[k].positions, want.positions); // not a record moved from twice
                EXPECT_EQ(taken[k].attrs, want.attrs);
                ++k;
                if (HasFailure()) break;
            }
        }
}

TEST(ReadEditedRecord, TakesOnlyARecordWhoseUidCopiesDifferAndWhoseFieldsHold) {
    struct Case {
        const char* what;
        std::uint32_t index, uid, uid_copy;
        std::uint16_t ca, birth_year;
        bool added;
    };
    for (const auto& c : {
             Case{"copies differ", 7, 600, 601, 120, 1995, true},
             Case{"copies equal", 7, 600, 600, 120, 1995, false},
             Case{"uid 0", 7, 0, 601, 120, 1995, false},
             Case{"index 0", 0, 600, 601, 120, 1995, false},
             Case{"index 0xFFFFFFFF", 0xFFFF'FFFF, 600, 601, 120, 1995, false},
             // An index beyond every person's is the half of a pointer or other bytes over the record.
             Case{"index 0xFFFFFFFE", 0xFFFF'FFFE, 600, 601, 120, 1995, false},
             Case{"index 2^24", 1u << 24, 600, 601, 120, 1995, false},
             Case{"index 2^24 - 1", (1u << 24) - 1, 600, 601, 120, 1995, true},
             Case{"ability 0", 7, 600, 601, 0, 1995, false},
             Case{"ability 1", 7, 600, 601, 1, 1995, true},
             Case{"ability 210", 7, 600, 601, 210, 1995, true},
             Case{"ability 211", 7, 600, 601, 211, 1995, false},
             Case{"born 1899", 7, 600, 601, 120, 1899, false},
             Case{"born 3000", 7, 600, 601, 120, 3000, true},
         }) {
        SCOPED_TRACE(c.what);
        NativePlayer p = person(c.uid, c.birth_year);
        p.index = c.index;
        p.ca = c.ca;
        EditedRecord record(p, c.uid_copy);
        EXPECT_EQ(record.try_record(), c.added);
        EXPECT_EQ(record.players.empty(), !c.added);
        if (c.added) {
            ASSERT_TRUE(record.players.contains(c.uid));
            const auto& got = record.players.at(c.uid);
            EXPECT_EQ(got.index, c.index);
            EXPECT_EQ(got.anchor_addr, record.anchor);
            EXPECT_FALSE(got.is_player_coach);
        }
    }
}

TEST(ReadEditedRecord, ReplacesAStoredRecordOnlyWhenThatHasNoFullName) {
    constexpr std::uint64_t STORED_NAME = 0x2'1000'1000, FOUND_NAME = 0x2'1000'2000;
    constexpr std::uint64_t STORED_ANCHOR = 0x2'1000'3000;
    struct Case {
        const char* what;
        std::uint64_t stored_name, found_name;
        bool replaced;
    };
    for (const auto& c :
         {Case{"both named", STORED_NAME, FOUND_NAME, false},
          Case{"only the stored one named", STORED_NAME, 0, false},
          Case{"only the found one named", 0, FOUND_NAME, true}, Case{"neither named", 0, 0, false}}) {
        SCOPED_TRACE(c.what);
        NativePlayer found = person(600);
        found.full_name_ptr = c.found_name;
        EditedRecord record(found, 601);
        NativePlayer stored = person(600);
        stored.full_name_ptr = c.stored_name;
        stored.anchor_addr = STORED_ANCHOR;
        record.players.emplace(600, stored);
        // A uid already known is never a new one, replaced or not.
        EXPECT_FALSE(record.try_record());
        const auto& kept = record.players.at(600);
        EXPECT_EQ(kept.anchor_addr, c.replaced ? record.anchor : STORED_ANCHOR);
        EXPECT_EQ(kept.full_name_ptr, c.replaced ? c.found_name : c.stored_name);
    }
}

TEST(ReadEditedRecord, NeedsTheWholeWindowInsideTheBuffer) {
    struct Case {
        std::uint64_t below, above;
        bool added;
    };
    for (const auto& c :
         {Case{320, 144, true}, Case{319, 144, false}, Case{320, 143, false}, Case{400, 300, true}}) {
        SCOPED_TRACE(testing::Message() << c.below << " below, " << c.above << " above");
        EditedRecord record(person(600), 601);
        EXPECT_EQ(record.try_record(c.below, c.above), c.added);
    }
}

TEST(ReadEditedRecord, ReadsAPlayerCoachFromThePartBelowItsAnchor) {
    constexpr std::uint64_t LOWER_WINDOW = 568; // the lower window's start, below the anchor
    struct Case {
        const char* what;
        std::function<void(EditedRecord&)> change;
        bool lower_part_readable;
        bool added;
    };
    const std::vector<Case> cases{
        {"as laid out", [](EditedRecord&) {}, true, true},
        {"lower part unreadable", [](EditedRecord&) {}, false, false},
        {"no familiarity in the lower part",
         [](EditedRecord& r) { r.game.memory->write_bytes(r.anchor - LOWER_WINDOW, std::string(15, '\0')); },
         true, false},
        {"born 1899 at the anchor", [](EditedRecord& r) { r.game.writer.write_u16(r.anchor + 130, 1899); },
         true, false},
        {"born 1899 in the lower part only",
         [](EditedRecord& r) { r.game.writer.write_u16(r.anchor - LOWER_WINDOW + 320 + 130, 1899); }, true,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NativePlayer coach = person(900);
        coach.height = 181;
        EditedRecord record(coach, 901, true);
        c.change(record);
        // Only the scan buffer itself: the object's lower part lies in memory that cannot be read.
        testkit::SegmentMemory buffer_only;
        buffer_only.map(record.anchor - 320, record.buffer(320, 144));
        EXPECT_EQ(record.try_record(320, 144, c.lower_part_readable ? nullptr : &buffer_only), c.added);
        if (c.added) {
            ASSERT_TRUE(record.players.contains(900));
            const auto& got = record.players.at(900);
            EXPECT_EQ(got.anchor_addr, record.anchor);
            EXPECT_TRUE(got.is_player_coach);
            EXPECT_EQ(got.height, 181);      // from the lower window
            EXPECT_EQ(got.birth_year, 1995); // from the anchor
            EXPECT_EQ(got.index, coach.index);
        }
    }
}

TEST(FullRead, WritesTheTimingLineOnlyWhenAsked) {
    SmallGame game;
    game.add(person(1));
    for (bool set : {true, false}) {
        SCOPED_TRACE(set);
        if (set)
            setenv(reader::PERF_ENV, "", 1);
        else
            unsetenv(reader::PERF_ENV);
        testing::internal::CaptureStderr();
        reader::read_all(*game.memory);
        std::string err = testing::internal::GetCapturedStderr();
        if (set) {
            EXPECT_TRUE(err.starts_with("[perf] read_all: scan=")) << err;
            EXPECT_NE(err.find("ms (+0 edited) resolve="), std::string::npos) << err;
            EXPECT_TRUE(err.ends_with("ms players=1 staff_cand=0\n")) << err;
        } else {
            EXPECT_EQ(err, "");
        }
    }
    unsetenv(reader::PERF_ENV);
}

// Events the application sent, as (name, payload).
struct Events {
    testkit::AppHarness harness;
    std::vector<std::pair<std::string, std::string>> seen;
    Events() {
        harness.events().subscribe([this](const app::Event& e) { seen.emplace_back(e.name, e.payload); });
    }
};

std::string progress(const char* phase, std::uint64_t done, std::uint64_t total) {
    return json::encode(reader::ReadProgress{phase, done, total}).dump();
}

TEST(FullRead, NativeFormReportsEveryStepAndCloses) {
    testkit::SegmentMemory memory;
    memory.map(0x5000'0000, reader::Bytes(10 * 1024 * 1024, 0));
    Events events;
    reader::read_all(memory, events.harness.app());
    const std::uint64_t total = 10485760;
    EXPECT_EQ(events.seen, (std::vector<std::pair<std::string, std::string>>{
                               {"read-progress", progress("reading", 4194304, total)},
                               {"read-progress", progress("reading", 8388608, total)},
                               {"read-progress", progress("reading", total, total)},
                               {"read-progress", progress("reading", total, total)}}));
}

TEST(FullRead, LoadFormSendsTheFirstStepThinsTheRestButSendsTheOneReachingTheTotal) {
    testkit::SegmentMemory memory;
    memory.map(0x5000'0000, reader::Bytes(10 * 1024 * 1024, 0));
    Events events;
    // A clock that never moves: after the first step only the completing step and the closing event pass
    // the throttle.
    auto fixed = std::chrono::steady_clock::now();
    reader::read_all(memory, loadgame::ScanEmitter(events.harness.app(), [fixed] { return fixed; }));
    const std::uint64_t total = 10485760;
    EXPECT_EQ(events.seen, (std::vector<std::pair<std::string, std::string>>{
                               {"load-progress", progress("scan", 4194304, total)},
                               {"load-progress", progress("scan", total, total)},
                               {"load-progress", progress("scan", total, total)}}));
}

TEST(FullRead, QuietFormOnAnEmptyGameGivesNothing) {
    testkit::SegmentMemory memory;
    auto read = reader::read_all(memory);
    EXPECT_TRUE(read.players.empty());
    EXPECT_TRUE(read.staff_anchors.empty());
}

// Every field of two records, the ones the JSON form leaves out included.
TEST(FullRead, ReadsTheSyntheticGameAsItsKitWroteIt) {
    synthetic::SyntheticGame::Options options;
    options.seed = 21;
    options.players = 3000;
    auto game = synthetic::SyntheticGame::start(options);
    ASSERT_TRUE(game.has_value()) << game.error();
    auto process = reader::open_game_process((*game)->pid());
    ASSERT_TRUE(process.has_value()) << process.error();

    auto read = reader::read_all(**process);

    synthetic::WorldOptions world_options;
    world_options.seed = options.seed;
    world_options.players = options.players;
    world_options.version = synthetic::default_version(synthetic::Edition::Fm26);
    auto world = synthetic::build_world(world_options);
    auto got = by_uid(std::move(read.players));
    ASSERT_EQ(got.size(), world.players.size());
    for (const auto& want : world.players) {
        SCOPED_TRACE(want.uid);
        auto found = got.find(want.uid);
        ASSERT_NE(found, got.end());
        expect_same_player(found->second, want);
        EXPECT_EQ(found->second.anchor_addr, want.anchor_addr);
        EXPECT_EQ(found->second.full_name_ptr, want.full_name_ptr);
        if (HasFailure()) break;
    }
    EXPECT_EQ(read.staff_anchors.size(), world.staff_anchors.size());
    EXPECT_TRUE(got.contains(synthetic::SEED_PLAYER_UID));
    // Club profiles are shared by the players of one club, not copied.
    std::map<std::uint32_t, const reader::NativeClubProfile*> profiles;
    for (const auto& [uid, p] : got)
        if (p.club_id) {
            auto [at, inserted] = profiles.emplace(*p.club_id, p.club_profile.get());
            EXPECT_EQ(at->second, p.club_profile.get());
        }
}

} // namespace

} // namespace full_read_test
