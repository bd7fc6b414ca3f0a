/*
 * Exercises the batched player read at two levels. The BatchedReader tests encode player records,
 * lay them one stride apart in a mapped memory segment and call the reader on it directly, then
 * compare the returned records, the batch left over and the events logged on the way. The
 * ReadPlayersCommand tests go through the app harness: with no game running, with a game that is
 * refused, and with a synthetic game process whose world is rebuilt here to work out the expected
 * answer. In both, records are laid before the read starts and the log subscribes before the call,
 * since it sees just what is sent after that.
 */
#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app_harness.hpp"
#include "commands/native_read.hpp"
#include "compat/contract.hpp"
#include "plausible_read.hpp"
#include "reader/game_string.hpp"
#include "reader/process.hpp"
#include "reader/read_players.hpp"
#include "reader/scan.hpp"
#include "synthetic/game_process.hpp"
#include "synthetic/person_layout.hpp"
#include "synthetic/world.hpp"

namespace read_players_test {

namespace app = tessary::app;
namespace reader = tessary::reader;
namespace synthetic = tessary::testkit::synthetic;
using reader::NativePlayer;
using reader::PLAYER_STRIDE;
using tessary::testkit::AppHarness;
using tessary::testkit::SegmentMemory;

namespace {

// The bases lie 4 GiB apart, so the array and the string heap cannot run into each other. No test
// maps UNMAPPED, which makes it a pointer whose target cannot be read.
constexpr std::uint64_t ARRAY_BASE = 0x1'0000'0000;
constexpr std::uint64_t HEAP_BASE = 0x2'0000'0000;
constexpr std::uint64_t UNMAPPED = 0x3'0000'0000;

NativePlayer player(std::uint32_t index, std::uint32_t uid) {
    // One non-zero familiarity is enough to keep the record: the reader drops a record whose
    // position bytes are all zero, so a test that wants a drop must clear position 12 again.
    NativePlayer p;
    p.index = index;
    p.uid = uid;
    p.positions.assign(15, 0);
    p.positions[12] = 20;
    p.birth_year = 2000;
    return p;
}

// Consecutive players from index 1 with distinct uids.
std::vector<NativePlayer> players(std::size_t count) {
    std::vector<NativePlayer> out;
    // For i = 2 this gives index 3 and uid 50'006. The step of 3 keeps uids distinct, so nothing
    // is dropped as a repeat unless a test copies a uid on purpose.
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(player(static_cast<std::uint32_t>(i + 1), static_cast<std::uint32_t>(50'000 + 3 * i)));
    return out;
}

// Game memory holding a player array: the records' windows one stride apart, their name strings on a heap.
class ArrayImage {
public:
    // The writer is built from memory, so memory has to be constructed first. Members are
    // constructed in declaration order, which is why writer_ is declared after memory.
    ArrayImage() : writer_(synthetic::segment_writer(memory, HEAP_BASE, 1 << 20)) {}

    // Lays the records from the array's first anchor, `lead` bytes into the segment.
    void lay(const std::vector<NativePlayer>& records, std::uint64_t lead = PLAYER_STRIDE) {
        // The lead must be at least ANCHOR_IN_WINDOW, or the first window would start below the
        // segment. Records are encoded here, so a field changed after this call does not reach the
        // memory.
        first = ARRAY_BASE + lead;
        // Sized for one stride more than the records take: the last anchor lies at lead + (n - 1)
        // strides and the segment ends two strides above it. What no window covers stays zero.
        memory.map(ARRAY_BASE, reader::Bytes(lead + (records.size() + 1) * PLAYER_STRIDE, 0));
        for (std::size_t k = 0; k < records.size(); ++k) {
            auto window = synthetic::encode_record_window(records[k]);
            // The anchor lies inside the record's window, not at its start, so the write begins
            // ANCHOR_IN_WINDOW bytes lower.
            std::uint64_t anchor = first + k * PLAYER_STRIDE;
            memory.write_bytes(anchor - reader::ANCHOR_IN_WINDOW,
                               std::string_view(reinterpret_cast<const char*>(window.data()), window.size()));
        }
    }
    // Returns the address of the written string, to be stored in a record's full_name_ptr before
    // lay() encodes it.
    std::uint64_t name(std::string_view text) { return synthetic::write_game_string(writer_, text); }
    // Meaningful after lay(), which sets first; before that the addresses count from zero.
    std::uint64_t anchor(std::size_t k) const { return first + k * PLAYER_STRIDE; }

    SegmentMemory memory;
    std::uint64_t first = 0;

private:
    synthetic::GameWriter writer_;
};

// Every event the harness sees, as one short line each: the progress counts, the batch sizes.
class EventLog {
public:
    explicit EventLog(AppHarness& harness) {
        // The handler keeps this object's address, so a log must stay where it was built and
        // outlive the last event sent through its harness.
        harness.events().subscribe([this](const app::Event& e) {
            auto payload = nlohmann::json::parse(e.payload);
            // Batches are logged by size, which keeps the expected lists short; an event of
            // another name keeps its whole payload, so a read-done without data becomes "read-done
            // null".
            if (e.name == "read-progress")
                lines.push_back(fmt::format("progress {} {}/{}", payload["phase"].get<std::string>(),
                                            payload["done"].get<std::uint64_t>(),
                                            payload["total"].get<std::uint64_t>()));
            else if (e.name == "read-batch")
                lines.push_back(fmt::format("batch {}", payload["players"].size()));
            else
                lines.push_back(fmt::format("{} {}", e.name, payload.dump()));
        });
    }
    std::vector<std::string> lines;
};

// Keeps order and repeats, so comparing two results checks the reading order as well.
std::vector<std::uint32_t> uids_of(const std::vector<NativePlayer>& records) {
    std::vector<std::uint32_t> uids;
    for (const auto& p : records)
        uids.push_back(p.uid);
    return uids;
}

// The records of the world's player array that a read keeps, judged on the bytes the world laid at each
// array position (a player-coach's record lies 248 bytes lower in his object, so other fields of his fill
// the familiarity bytes there): a record without any position familiarity is no player, and of records
// sharing a uid the first is kept.
std::size_t records_a_read_keeps(const synthetic::World& world) {
    auto memory = synthetic::memory_of(world.image);
    std::set<std::uint32_t> uids;
    std::size_t kept = 0;
    for (std::size_t k = 0; k < world.player_array_records; ++k) {
        std::uint64_t anchor = world.first_player_anchor + k * PLAYER_STRIDE;
        // The window opens with the familiarity bytes, one for each position label, so the read
        // starts at the window's first byte.
        auto positions = memory->read(anchor - reader::ANCHOR_IN_WINDOW, reader::POSITION_LABELS.size());
        // The order of the checks below matters. A record without familiarity is skipped before
        // its uid is inserted, so it cannot turn a later record with the same uid into a repeat.
        // An unreadable position fails the test, but the count goes on to the next.
        auto uid = reader::read_game_u32(*memory, anchor + 4);
        if (!positions || positions->size() != reader::POSITION_LABELS.size() || !uid)
            ADD_FAILURE() << "array position " << k << " unreadable";
        else if (std::ranges::all_of(*positions, [](std::uint8_t v) { return v == 0; }))
            continue;
        else if (uids.insert(*uid).second)
            ++kept;
    }
    return kept;
}

} // namespace

TEST(BatchedReader, StreamsFullBatchesAndProgressEvery512Positions) {
    struct Case {
        std::size_t records;
        std::vector<std::string> events;
        std::size_t left_in_batch;
    };
    // With 1024 records a report is due at position 512, the batch fills at the 1000th record,
    // position 1024 brings a second report and the end of the span repeats it; 24 records stay
    // behind. With 1000 the batch empties just before the end. With 40 there is neither a full
    // batch nor a 512th position, so just the closing report is sent.
    const std::vector<Case> cases = {
        {1024,
         {"progress reading 512/1024", "batch 1000", "progress reading 1024/1024",
          "progress reading 1024/1024"},
         24},
        {1000, {"progress reading 512/1000", "batch 1000", "progress reading 1000/1000"}, 0},
        {40, {"progress reading 40/40"}, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.records);
        AppHarness harness;
        EventLog log(harness);
        ArrayImage image;
        auto laid = players(c.records);
        image.lay(laid);

        // The reader sends full batches itself and leaves the rest here; sending that remainder is
        // up to the caller.
        std::vector<NativePlayer> batch;
        auto read =
            reader::read_players_batched(image.memory, reader::PLAYER_LIST_SEED, harness.app(), batch);

        EXPECT_EQ(log.lines, c.events);
        EXPECT_EQ(batch.size(), c.left_in_batch);
        // The return value holds the records already sent in batches too, in array order.
        EXPECT_EQ(uids_of(read), uids_of(laid));
        ASSERT_FALSE(read.empty());
        EXPECT_EQ(read.back().anchor_addr, image.anchor(c.records - 1));
        // back() on an empty vector is undefined, and the 1000-record case leaves the batch empty.
        if (c.left_in_batch > 0) {
            EXPECT_EQ(batch.back().uid, laid.back().uid);
        }
    }
}

TEST(BatchedReader, DropsRecordsWithoutPositionsAndRepeatedUidsWithoutCountingTheFormer) {
    struct Case {
        const char* name;
        bool zero_positions; // else a uid seen earlier in reading order
        std::vector<std::string> progress;
    };
    // The done count is a position in the array, not a number of kept records: both cases still
    // report 1024 and 1030. A record without positions is skipped before the progress step, so
    // when it sits at position 512 that report is missing. A repeated uid is dropped after that
    // step, and the report appears.
    const std::vector<Case> cases = {
        {"all-zero positions", true, {"progress reading 1024/1030", "progress reading 1030/1030"}},
        {"repeated uid",
         false,
         {"progress reading 512/1030", "progress reading 1024/1030", "progress reading 1030/1030"}},
    };
    constexpr std::size_t dropped = 511; // the 512th position of the span
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness harness;
        EventLog log(harness);
        auto laid = players(1030);
        // Record 100 has uid 50'300. Giving it to record 511, which had 51'533, makes the later
        // one the repeat.
        if (c.zero_positions)
            laid[dropped].positions.assign(15, 0);
        else
            laid[dropped].uid = laid[100].uid;
        ArrayImage image;
        image.lay(laid);

        std::vector<NativePlayer> batch;
        auto read =
            reader::read_players_batched(image.memory, reader::PLAYER_LIST_SEED, harness.app(), batch);

        std::vector<std::string> progress;
        // Batch events are left out because this test is about which positions report progress.
        std::ranges::copy_if(log.lines, std::back_inserter(progress),
                             [](const std::string& line) { return line.starts_with("progress"); });
        EXPECT_EQ(progress, c.progress);
        ASSERT_EQ(read.size(), laid.size() - 1);
        // Looked up by index, because in the repeated-uid case the dropped uid is still present
        // through record 100.
        EXPECT_FALSE(
            std::ranges::any_of(read, [&](const NativePlayer& p) { return p.index == laid[dropped].index; }));
        // Of two records sharing a uid the earlier one in the array must survive, here the one
        // with index 101.
        auto kept = std::ranges::find(read, laid[100].uid, &NativePlayer::uid);
        ASSERT_NE(kept, read.end());
        EXPECT_EQ(kept->index, laid[100].index);
    }
}

TEST(BatchedReader, AgesCountFromTheSeasonYearAtTheFirstAnchor) {
    struct Case {
        const char* name;
        std::optional<std::uint32_t> season_value; // none: the value lies outside readable memory
        std::uint16_t season;
    };
    // Season years from 2024 to 2060 are taken as read, and the cases stand on both ends of that
    // range and one step outside. A value outside it, or one that cannot be read, gives 2025
    // instead.
    const std::vector<Case> cases = {
        {"2060", 2060, 2060},
        {"2024", 2024, 2024},
        {"2061", 2061, 2025},
        {"2023", 2023, 2025},
        {"unreadable", std::nullopt, 2025},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto laid = players(40);
        // The birth years cover the age rule's edges. For season 2060 they give 60 for a birth in
        // 2000, 0 for an unset year, 0 for 2061, where a plain subtraction would go negative, 0
        // for 2060 itself, and 2059 for year 1, which shows that a large age is not cut.
        laid[0].birth_year = 2000;
        laid[1].birth_year = 0;
        laid[2].birth_year = static_cast<std::uint16_t>(c.season + 1);
        laid[3].birth_year = c.season;
        laid[4].birth_year = 1;
        ArrayImage image;
        // Without room below the first anchor the season value cannot be read.
        image.lay(laid, c.season_value ? PLAYER_STRIDE : reader::ANCHOR_IN_WINDOW);
        // Has to follow lay(), which maps the memory and sets first. The value sits 452 bytes
        // below the first anchor, outside the first record's window.
        if (c.season_value) image.memory.write_u32(image.first - 452, *c.season_value);

        AppHarness harness;
        std::vector<NativePlayer> batch;
        // Without a seed the array must be found by the blind search, which the 40 records are
        // long enough for.
        auto read = reader::read_players_batched(image.memory, std::nullopt, harness.app(), batch);

        ASSERT_EQ(read.size(), laid.size());
        EXPECT_EQ(read[0].age, c.season - 2000);
        EXPECT_EQ(read[1].age, 0);
        EXPECT_EQ(read[2].age, 0) << "born after the season";
        EXPECT_EQ(read[3].age, 0);
        EXPECT_EQ(read[4].age, c.season - 1);
    }
}

TEST(BatchedReader, NamesPlayersFromTheirFullNameString) {
    ArrayImage image;
    auto laid = players(12);
    // The seed in the array finds this short span, which the blind search (32 records at least) would not.
    laid[5].index = reader::PLAYER_LIST_SEED.index;
    // Index and uid are both set, so that record 5 carries the seed's full identity.
    laid[5].uid = reader::PLAYER_LIST_SEED.uid;
    // The records after the seed get indexes above its own, so the indexes keep rising there.
    for (std::size_t k = 6; k < laid.size(); ++k)
        laid[k].index = static_cast<std::uint32_t>(reader::PLAYER_LIST_SEED.index + k);
    // Names are read in whole blocks of memory; a name whose block cannot be read whole is read on its own,
    // up to the end of readable memory, exactly as before.
    auto short_heap = synthetic::segment_writer(image.memory, 0x4'0000'0000, 0x40); // block start readable
    // The mapping ends exactly at 0x5'0000'4000 and nothing below 0x5'0000'3FD0 is readable, so a
    // block read starting lower fails although the name itself can be read.
    auto heap_mid_block =
        synthetic::segment_writer(image.memory, 0x5'0000'3FD0, 0x30); // block start unreadable
    struct Case {
        std::optional<std::string> full;
        std::optional<std::string> name;
        // Null stands for the image's own heap.
        synthetic::GameWriter* heap = nullptr;
    };
    // The shown name joins the first and last word of the full name, so "Kevin De Bruyne" loses
    // its middle word and a single word stays as it is. A pointer into unreadable memory leaves
    // the name empty but keeps the player.
    const std::vector<Case> cases = {
        {"Kevin De Bruyne", "Kevin Bruyne"},
        {"Erling Haaland", "Erling Haaland"},
        {"Rodri", "Rodri"},
        {std::nullopt, std::nullopt},
        {"Mohamed Salah", "Mohamed Salah", &short_heap},
    };
    // Case k fills record k, so the five cases use records 0 to 4. Record 5 is the seed and keeps
    // no pointer; record 6 is set separately below.
    for (std::size_t k = 0; k < cases.size(); ++k) {
        if (!cases[k].full)
            laid[k].full_name_ptr = UNMAPPED;
        else if (cases[k].heap)
            laid[k].full_name_ptr = synthetic::write_game_string(*cases[k].heap, *cases[k].full);
        else
            laid[k].full_name_ptr = image.name(*cases[k].full);
    }
    laid[6].full_name_ptr = synthetic::write_game_string(heap_mid_block, "Bukayo Saka");
    // Comes after the pointers are set, since encoding copies them into the windows.
    image.lay(laid);

    AppHarness harness;
    std::vector<NativePlayer> batch;
    auto read = reader::read_players_batched(image.memory, reader::PLAYER_LIST_SEED, harness.app(), batch);

    ASSERT_EQ(read.size(), laid.size());
    for (std::size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(cases[k].full.value_or("unreadable"));
        EXPECT_EQ(read[k].name, cases[k].name);
        EXPECT_EQ(read[k].anchor_addr, image.anchor(k));
    }
    EXPECT_EQ(read[5].uid, reader::PLAYER_LIST_SEED.uid);
    EXPECT_EQ(read[5].name, std::nullopt) << "no full-name pointer";
    EXPECT_EQ(read[6].name, "Bukayo Saka") << "a name in a block whose start cannot be read";
}

TEST(BatchedReader, FindsNoSpanAndSendsNothingWithoutAnArray) {
    AppHarness harness;
    EventLog log(harness);
    ArrayImage image;
    image.lay(players(20)); // too short for a blind run, and no seed among them

    // Finding no span ends the read without even the closing progress report.
    std::vector<NativePlayer> batch;
    EXPECT_TRUE(
        reader::read_players_batched(image.memory, reader::PLAYER_LIST_SEED, harness.app(), batch).empty());
    EXPECT_TRUE(batch.empty());
    EXPECT_TRUE(log.lines.empty());
}

TEST(ReadPlayersCommand, AnswersThatTheGameIsNotRunningAfterTheScanningEvent) {
    // The command looks for a running game on this machine, so a real one would change the answer.
    if (!reader::list_game_processes().empty()) GTEST_SKIP() << "an fm.exe runs on this machine";
    AppHarness harness(tessary::commands::native_read_commands());
    EventLog log(harness);

    auto reply = harness.call("read_players");
    ASSERT_TRUE(reply);
    EXPECT_FALSE(reply->ok);
    // A failed reply carries its message as a JSON string, so it is parsed before comparing.
    EXPECT_EQ(nlohmann::json::parse(reply->json), "Football Manager is not running");
    // The scanning event goes out before the search for a process, so it appears even when none is
    // found.
    EXPECT_EQ(log.lines, std::vector<std::string>{"progress scanning 0/0"});
}

TEST(ReadPlayersCommand, RefusesAnFm27GameInItsPreflight) {
    if (!reader::list_game_processes().empty()) GTEST_SKIP() << "an fm.exe runs on this machine";
    synthetic::SyntheticGame::Options options;
    options.edition = synthetic::Edition::Fm27;
    // The smallest count the data contract accepts, so the refusal does not come from too few
    // players.
    options.players = tessary::compat::CONTRACT_MIN_PLAYERS;
    auto game = synthetic::SyntheticGame::start(options);
    ASSERT_TRUE(game.has_value()) << game.error();
    AppHarness harness(tessary::commands::native_read_commands());
    EventLog log(harness);

    auto reply = harness.call("read_players");
    ASSERT_TRUE(reply);
    EXPECT_FALSE(reply->ok);
    // Just the prefix is compared; the rest of the code names the version.
    EXPECT_TRUE(
        nlohmann::json::parse(reply->json).get<std::string>().starts_with("compat:read_refused:fm27:"))
        << reply->json;
    // No reading progress follows the scanning event: the refusal comes before a record is read.
    EXPECT_EQ(log.lines, std::vector<std::string>{"progress scanning 0/0"});
}

TEST(ReadPlayersCommand, ReadsTheSyntheticGamesPlayerArrayInBatches) {
    if (!reader::list_game_processes().empty()) GTEST_SKIP() << "an fm.exe runs on this machine";
    struct Case {
        const char* name;
        // Without the seed player the array is found by the blind search for runs of records.
        bool seed_player;
    };
    for (const Case& c : {Case{"from the seed player", true}, Case{"by the blind search", false}}) {
        SCOPED_TRACE(c.name);
        constexpr std::uint64_t seed = 5;
        // Enough for the seed's span to stand alone, and a run far longer than the blind search needs.
        constexpr std::size_t count = 1'100;
        synthetic::SyntheticGame::Options options;
        options.seed = seed;
        options.players = count;
        options.version = "26.1.2.0";
        options.seed_player = c.seed_player;
        auto game = synthetic::SyntheticGame::start(options);
        ASSERT_TRUE(game.has_value()) << game.error();
        // The child built its image from the same options, so the same world describes it.
        synthetic::WorldOptions world_options;
        world_options.seed = seed;
        world_options.players = count;
        world_options.version = *synthetic::module_version_from_text("26.1.2.0");
        world_options.seed_player = c.seed_player;
        auto world = synthetic::build_world(world_options);
        const bool has_seed = std::ranges::any_of(
            world.players, [](const NativePlayer& p) { return p.uid == synthetic::SEED_PLAYER_UID; });
        // Guards the two cases against becoming the same one: the world must hold the seed player
        // exactly when the option asks for him.
        ASSERT_EQ(has_seed, c.seed_player);
        const std::size_t records = world.player_array_records;
        // Derived from the bytes in the image and not from the player list, because the array also
        // holds player-coach records whose bytes decode differently.
        const std::size_t kept = records_a_read_keeps(world);
        // If nothing were dropped, comparing with kept would not show that the command filters.
        ASSERT_LT(kept, records) << "the array holds records a read drops";

        AppHarness harness(tessary::commands::native_read_commands());
        EventLog log(harness);
        std::size_t batched = 0;
        // A second subscriber adds up the batch sizes, which the log stores just as text.
        harness.events().subscribe([&](const app::Event& e) {
            if (e.name == "read-batch") batched += nlohmann::json::parse(e.payload)["players"].size();
        });
        auto reply = harness.call("read_players");
        ASSERT_TRUE(reply);
        ASSERT_TRUE(reply->ok) << reply->json;

        // The ordered type keeps the keys as they were written; plain nlohmann::json sorts them
        // and would hide a changed order.
        auto answer = nlohmann::ordered_json::parse(reply->json);
        std::vector<std::string> keys;
        for (const auto& [key, value] : answer.items())
            keys.push_back(key);
        EXPECT_EQ(keys, (std::vector<std::string>{"players", "provenance", "currency", "count"}));
        EXPECT_EQ(answer["provenance"], "approx");
        EXPECT_EQ(answer["currency"], "GBP");
        EXPECT_EQ(answer["count"].get<std::size_t>(), kept);
        EXPECT_EQ(answer["players"].size(), kept);
        // The batches together carry as many players as the answer, so the command also sends the
        // last, partly filled batch.
        EXPECT_EQ(batched, kept);

        // With kept at 1'090, say, the last batch would hold 90. The list also relies on the
        // generated world: the records at positions 512 and 1024 must have positions, or their
        // reports would be skipped, and the 1000th kept record must come before position 1024.
        // Another seed or count can upset this.
        EXPECT_EQ(log.lines, (std::vector<std::string>{
                                 "progress scanning 0/0", fmt::format("progress reading 512/{}", records),
                                 "batch 1000", fmt::format("progress reading 1024/{}", records),
                                 fmt::format("progress reading {0}/{0}", records),
                                 fmt::format("batch {}", kept - 1000), "read-done null"}));

        // Every plain player comes back with his window's fields, display name and age; a player-coach's
        // record sits lower in his object, so what his position of the array decodes to is not pinned
        // here.
        std::map<std::uint32_t, nlohmann::ordered_json> by_uid;
        // Repeated uids were dropped by the read, so no entry overwrites another.
        for (const auto& p : answer["players"])
            by_uid[p["uid"].get<std::uint32_t>()] = p;
        std::uint32_t previous = 0;
        for (const auto& p : answer["players"]) {
            // Equal neighbours are allowed; the check is that the answer keeps the array's rising
            // index order.
            EXPECT_LE(previous, p["index"].get<std::uint32_t>());
            previous = p["index"].get<std::uint32_t>();
        }
        for (const NativePlayer& expected : world.players) {
            if (expected.is_player_coach) continue;
            SCOPED_TRACE(expected.uid);
            auto found = by_uid.find(expected.uid);
            // Must stop the test here, since the iterator is dereferenced next.
            ASSERT_NE(found, by_uid.end());
            const auto& p = found->second;
            EXPECT_EQ(p["index"], expected.index);
            EXPECT_EQ(p["ca"], expected.ca);
            EXPECT_EQ(p["positions"].get<std::vector<std::uint8_t>>(), expected.positions);
            EXPECT_EQ(p["name"], reader::short_display_name(*expected.native_full));
            EXPECT_EQ(p["age"], expected.age);
            EXPECT_EQ(p["club_id"], nullptr) << "no pointer is followed";
        }
    }
}

} // namespace read_players_test
