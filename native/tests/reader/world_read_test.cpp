// End-to-end reads of a synthetic world running as a child process, through the real process layer: every
// reader's result against what the world laid out.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <unordered_set>
#include <vector>

#include "app_harness.hpp"
#include "loadgame/progress.hpp"
#include "reader/fast_reread.hpp"
#include "reader/full_read.hpp"
#include "reader/knowledge.hpp"
#include "reader/managed_scopes.hpp"
#include "reader/national_squad.hpp"
#include "reader/process.hpp"
#include "reader/process_memory.hpp"
#include "reader/reputation_scans.hpp"
#include "reader/staff.hpp"
#include "reader/stats.hpp"
#include "same_player.hpp"
#include "synthetic/game_process.hpp"
#include "synthetic/world.hpp"
#include "json/encode.hpp"

namespace world_read_test {

namespace {

using namespace tessary;
using reader::NativePlayer;
namespace synthetic = testkit::synthetic;

// The game started from the seed, opened through the process layer, and the same world built here.
struct RunningWorld {
    // Declared ahead of the process: members are destroyed in reverse order, so the opened process
    // memory is released before the game it reads from.
    std::unique_ptr<synthetic::SyntheticGame> game;
    std::unique_ptr<reader::ProcessMemory> process;
    synthetic::World world;
};

// Starts the child and opens it, then builds the same world in this process. A failure is recorded
// and the partly filled result returned with a null process, so each test must assert on the
// process before it dereferences it or looks at the world.
RunningWorld start_world(std::uint64_t seed, std::size_t players) {
    RunningWorld running;
    synthetic::SyntheticGame::Options options;
    options.seed = seed;
    options.players = players;
    auto game = synthetic::SyntheticGame::start(options);
    // The ASSERT macros return without a value, which a function returning RunningWorld cannot do,
    // so an EXPECT is paired with an explicit return. The conditional in the message keeps error()
    // from being called on an expected that holds a value.
    EXPECT_TRUE(game.has_value()) << (game ? "" : game.error());
    if (!game) return running;
    running.game = std::move(*game);
    auto process = reader::open_game_process(running.game->pid());
    EXPECT_TRUE(process.has_value()) << (process ? "" : process.error());
    if (!process) return running;
    running.process = std::move(*process);
    // The expected world comes from the same seed and player count as the child's. A change to
    // either one here but not in the child's options would make the comparisons fail for reasons
    // that have nothing to do with the readers.
    synthetic::WorldOptions world_options;
    world_options.seed = seed;
    world_options.players = players;
    world_options.version = synthetic::default_version(synthetic::Edition::Fm26);
    running.world = synthetic::build_world(world_options);
    return running;
}

// Indexes the records by uid. The vector is taken by value, so a caller that still needs its
// records passes a copy. On a repeated uid emplace keeps the first record, so the map's size
// counts distinct uids.
std::map<std::uint32_t, NativePlayer> by_uid(std::vector<NativePlayer> players) {
    std::map<std::uint32_t, NativePlayer> out;
    for (auto& p : players)
        out.emplace(p.uid, std::move(p));
    return out;
}

// The persons other objects point at: players at a club who are not also on the staff.
bool club_player(const NativePlayer& p) {
    return !p.is_player_coach && p.club_id.has_value();
}

// One child and one full read serve all the sections: the staff anchors, the squad matching and
// the statistics index come from that first read. A wrong full read can therefore show up as
// failures further down.
TEST(WorldRead, EveryReaderGivesBackWhatTheRunningWorldHolds) {
    auto running = start_world(31, 700);
    ASSERT_TRUE(running.process);
    const auto& memory = *running.process;
    const auto& world = running.world;

    // Players, with the transfer manager's agreed moves applied.
    auto read = reader::read_all(memory);
    // Copied rather than moved, because the squads and the statistics below still use
    // read.players.
    auto players = by_uid(read.players);
    ASSERT_EQ(players.size(), world.players.size());
    // An empty map would let the loop over the moves pass without checking anything; the other
    // non-empty assertions in this test do the same work.
    ASSERT_FALSE(world.future_moves.empty());
    for (const auto& want : world.players) {
        SCOPED_TRACE(want.uid);
        auto got = players.find(want.uid);
        ASSERT_NE(got, players.end());
        // Comparing the dumps prints both records when they differ. The anchor and the two
        // transfer fields are compared directly as well.
        EXPECT_EQ(json::encode(got->second).dump(), json::encode(want).dump());
        EXPECT_EQ(got->second.anchor_addr, want.anchor_addr);
        EXPECT_EQ(got->second.future_transfer_club_id, want.future_transfer_club_id);
        EXPECT_EQ(got->second.future_transfer_date, want.future_transfer_date);
        // HasFailure covers the whole test so far, so the loop ends at the first bad player
        // instead of repeating the message for hundreds, and ends after one round if an earlier
        // section has already failed.
        if (HasFailure()) break;
    }
    for (const auto& [uid, move] : world.future_moves) {
        SCOPED_TRACE(uid);
        EXPECT_EQ(players.at(uid).future_transfer_club_id, std::optional<std::uint32_t>(move.club_id));
    }

    // Staff, from the full read's anchors, their club and national-team jobs included.
    auto staff = reader::read_staff_record(memory, read.staff_anchors, synthetic::WORLD_SEASON_YEAR);
    // Staff are compared by position, so the reader must keep the world's order. The size is
    // asserted first because the loop indexes both vectors.
    ASSERT_EQ(staff.size(), world.staff.size());
    // Set once a staff member with a "nation" job has been read, so that a world holding only club
    // jobs cannot pass.
    bool national_job = false;
    for (std::size_t i = 0; i < staff.size(); ++i) {
        SCOPED_TRACE(world.staff[i].uid);
        EXPECT_TRUE(staff[i] == world.staff[i]);
        EXPECT_EQ(staff[i].jobs.size(), world.staff[i].jobs.size());
        for (const auto& job : staff[i].jobs)
            national_job = national_job || job.chain == "nation";
    }
    EXPECT_TRUE(national_job);

    // The human manager's club and national team, the club named from the club-name records.
    testkit::AppHarness harness;
    loadgame::LoadProgressContext context{harness.app()};
    auto scopes = reader::detect_managed_scopes(memory, context);
    EXPECT_EQ(json::encode(scopes.roster).dump(), json::encode(world.managed_scopes).dump());

    // The ids to look for are the keys of the expected result, so the scan is asked about exactly
    // the nations the world has a reputation for.
    std::unordered_set<std::uint32_t> nation_ids;
    for (const auto& [id, reputation] : world.national_team_reputations)
        nation_ids.insert(id);
    auto reputations = reader::scan_national_team_reputations(memory, nation_ids);
    // Rebuilt as an ordered map so that the two compare whole: a nation too many or too few fails
    // just as a wrong reputation does.
    EXPECT_EQ(std::map(reputations.begin(), reputations.end()), world.national_team_reputations);

    // Knowledge, folded over both arrays.
    ASSERT_FALSE(world.knowledge.empty());
    EXPECT_TRUE(reader::read_knowledge_levels(memory) == world.knowledge);

    // Second nationalities beside the trained statuses the full read already compared.
    ASSERT_FALSE(world.other_nationalities.empty());
    for (const auto& p : world.players) {
        if (p.is_player_coach) continue;
        SCOPED_TRACE(p.uid);
        auto want = world.other_nationalities.find(p.uid);
        // A player without an entry in the world's map must give an empty list, not merely go
        // unchecked.
        EXPECT_EQ(reader::read_player_nationalities(memory, p.anchor_addr),
                  want == world.other_nationalities.end() ? std::vector<std::int32_t>{} : want->second);
        if (HasFailure()) break;
    }

    // National squads, matched against the full read's players.
    ASSERT_FALSE(world.national_squads.empty());
    EXPECT_EQ(reader::read_national_squads(memory, read.players, true), world.national_squads);

    // Statistics rows summed per player, season blocks and career counters.
    reader::PlayersByIndex by_index;
    // The statistics calls take the player's index and this map leads from it to the uid, which is
    // the key of the totals.
    for (const auto& p : read.players)
        by_index[p.index] = p.uid;
    auto totals = reader::sum_native_stats(reader::read_native_stats(memory, by_index), by_index);
    ASSERT_FALSE(world.stat_totals.empty());
    // Equal sizes together with a successful lookup of each expected uid prove that the totals
    // hold no extra player.
    EXPECT_EQ(totals.size(), world.stat_totals.size());
    for (const auto& [uid, want] : world.stat_totals) {
        SCOPED_TRACE(uid);
        auto got = totals.find(uid);
        ASSERT_NE(got, totals.end());
        EXPECT_TRUE(got->second == want);
        // Minutes and expected goals are compared again by themselves because the whole-record
        // check can only print false, while these print the numbers.
        EXPECT_EQ(got->second.minutes, want.minutes);
        EXPECT_EQ(got->second.xg, want.xg);
        if (HasFailure()) break;
    }
    for (const auto& p : world.players) {
        if (p.is_player_coach) continue;
        SCOPED_TRACE(p.uid);
        auto block = world.season_blocks.find(p.uid);
        auto season = reader::read_player_season_block(memory, p.anchor_addr);
        // Presence has to agree in both directions. The assertion also guards the dereference
        // below: if a season was read, the iterator is not the end.
        ASSERT_EQ(season.has_value(), block != world.season_blocks.end());
        if (season) {
            EXPECT_TRUE(*season == block->second);
        }
        auto career = world.careers.find(p.uid);
        auto counters = reader::read_career_totals(memory, p.anchor_addr);
        ASSERT_EQ(counters.has_value(), career != world.careers.end());
        if (counters) {
            EXPECT_TRUE(*counters == career->second);
        }
        // Ties the block to the kind of person: a season block exists exactly when the player has
        // a club and is not a player-coach.
        EXPECT_EQ(club_player(p), season.has_value());
        if (HasFailure()) break;
    }
}

// Takes anchors from a full read, rereads them with the fast reader, lets the child change its own
// memory and rereads with the same anchors. The second result must show the new values.
TEST(WorldRead, FastReadFollowsValuesTheRunningGameRewrites) {
    auto running = start_world(5, 200);
    ASSERT_TRUE(running.process);
    auto& world = running.world;

    auto read = by_uid(reader::read_all(*running.process).players);
    std::vector<reader::TrackedAnchor> tracked;
    for (const auto& p : world.players) {
        // The first twelve players in world order are tracked, so tracked[i] belongs to
        // world.players[i]; expect_values relies on that pairing.
        if (tracked.size() == 12) break;
        tracked.emplace_back(read.at(p.uid).anchor_addr, p.uid);
    }
    // Captures the world by reference, so the second call compares against the aged values and not
    // those from the start.
    auto expect_values = [&](const reader::FastRead& fast) {
        ASSERT_EQ(fast.matched, tracked.size());
        EXPECT_EQ(fast.failed, 0u);
        ASSERT_EQ(fast.records.size(), tracked.size());
        for (std::size_t i = 0; i < tracked.size(); ++i) {
            const NativePlayer& want = world.players[i];
            const NativePlayer& got = fast.records[i];
            SCOPED_TRACE(want.uid);
            EXPECT_EQ(got.uid, want.uid);
            EXPECT_EQ(got.ca, want.ca);
            EXPECT_EQ(got.rep_current, want.rep_current);
            EXPECT_EQ(got.condition, want.condition);
        }
    };

    auto before = reader::read_fast(*running.process, tracked);
    expect_values(before);

    // The child and the local copy must take the same step before the next read, or the expected
    // values would lag behind the child's.
    ASSERT_TRUE(running.game->age_players(5).has_value());
    synthetic::age_players(world, 5);
    auto after = reader::read_fast(*running.process, tracked);
    expect_values(after);
    // The match day reached five players and no more.
    std::size_t changed = 0;
    // Five of the twelve tracked players must differ in ca, which also means that the other seven
    // kept theirs. A reader that returned old values would count zero.
    for (std::size_t i = 0; i < tracked.size(); ++i)
        changed += after.records[i].ca != before.records[i].ca ? 1 : 0;
    EXPECT_EQ(changed, 5u);
}

} // namespace

namespace {

TEST(WorldRead, TheFullReadIsTheSameOnOneThreadAndOnMany) {
    auto running = start_world(47, 3000);
    ASSERT_TRUE(running.process);
    reader::ReadFigures one_figures;
    // The single-threaded read is the reference that the reads on two, four and eight threads are
    // compared with, position by position.
    auto one = reader::read_all(*running.process, reader::ReadOptions{1}, &one_figures);
    EXPECT_EQ(one_figures.threads, 1u);
    // Makes sure there are enough records to divide between threads; a nearly empty read would
    // agree with itself trivially.
    ASSERT_GT(one.players.size(), 2000u);
    for (unsigned threads : {2u, 4u, 8u}) {
        SCOPED_TRACE(threads);
        auto many = reader::read_all(*running.process, reader::ReadOptions{threads});
        ASSERT_EQ(many.players.size(), one.players.size());
        EXPECT_EQ(many.staff_anchors, one.staff_anchors);
        // The records come in the same order, each with every field; records that shared a club profile on
        // one thread share one on many.
        std::map<const reader::NativeClubProfile*, const reader::NativeClubProfile*> profiles;
        for (std::size_t i = 0; i < one.players.size(); ++i) {
            const auto& got = many.players[i];
            const auto& want = one.players[i];
            ASSERT_EQ(got.uid, want.uid) << "at " << i;
            EXPECT_EQ(got.anchor_addr, want.anchor_addr);
            EXPECT_EQ(got.full_name_ptr, want.full_name_ptr);
            reader::expect_same_player(got, want);
            // The first record with a given profile fixes its counterpart and try_emplace leaves
            // that entry alone afterwards. If profile A was first paired with X, a later record
            // pairing A with Y fails here.
            auto [entry, first] = profiles.try_emplace(want.club_profile.get(), got.club_profile.get());
            EXPECT_EQ(entry->second, got.club_profile.get());
        }
        std::set<const reader::NativeClubProfile*> distinct;
        for (const auto& [from, to] : profiles)
            distinct.insert(to);
        // Covers the opposite direction. If A and B were both paired with X, there would be two
        // entries but one distinct target, so profiles kept apart on one thread must stay apart on
        // many.
        EXPECT_EQ(distinct.size(), profiles.size());
    }
}

} // namespace

} // namespace world_read_test
