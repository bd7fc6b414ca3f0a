// The FM27 edition of the synthetic game running as a child process, read through the real process layer
// and run through the FM27 passes: what they give back against what the world laid out.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app_harness.hpp"
#include "commands/native_read.hpp"
#include "db/connection.hpp"
#include "db/save_schema.hpp"
#include "reader/fm27_club_identity.hpp"
#include "reader/fm27_contracts.hpp"
#include "reader/fm27_reoffset.hpp"
#include "reader/full_read.hpp"
#include "reader/process.hpp"
#include "reader/process_memory.hpp"
#include "synthetic/game_process.hpp"
#include "synthetic/world.hpp"

namespace fm27_world_test {

namespace {

using namespace tessary;
using reader::NativePlayer;
namespace synthetic = testkit::synthetic;

// Goes into both the child game and the world built in this process. The tests compare the two
// field by field, so both sides must get the same seed, player count and edition.
constexpr std::uint64_t SEED = 27;
// Enough players for the club contract's minimum of clubs.
constexpr std::size_t PLAYERS = 2'000;

// One running FM27 game, its full read and the same world built here, shared by the suite.
class Fm27World : public ::testing::Test {
protected:
    // Runs once, before the suite's first test. A failed start is stored in `start_error_` and the
    // function returns early, leaving the later pointers null; `SetUp` turns the stored text into
    // a failure of each test.
    static void SetUpTestSuite() {
        // The command attaches to whichever game runs; only ours may.
        other_game_ = !reader::list_game_processes().empty();
        synthetic::SyntheticGame::Options options;
        options.seed = SEED;
        options.players = PLAYERS;
        options.edition = synthetic::Edition::Fm27;
        auto game = synthetic::SyntheticGame::start(options);
        if (!game) {
            start_error_ = game.error();
            return;
        }
        // From here the suite holds raw pointers, which `TearDownTestSuite` must delete.
        game_ = std::move(*game).release();
        auto process = reader::open_game_process(game_->pid());
        if (!process) {
            start_error_ = process.error();
            return;
        }
        process_ = std::move(*process).release();
        read_ = new reader::NativeRead(reader::read_all(*process_));

        // Must mirror the options the child was started with. The child's options name no version,
        // while here the edition's default is filled in explicitly.
        synthetic::WorldOptions world_options;
        world_options.seed = SEED;
        world_options.players = PLAYERS;
        world_options.edition = synthetic::Edition::Fm27;
        world_options.version = synthetic::default_version(synthetic::Edition::Fm27);
        world_ = new synthetic::World(synthetic::build_world(world_options));
    }
    // Deletes in the reverse order of creation, so the process handle goes before the game it was
    // opened on. After an early return some pointers are still null, and deleting those does
    // nothing.
    static void TearDownTestSuite() {
        delete world_;
        delete read_;
        delete process_;
        delete game_;
        world_ = nullptr;
        read_ = nullptr;
        process_ = nullptr;
        game_ = nullptr;
    }
    // A fatal failure in `SetUp` keeps the test body from running, so no test dereferences the
    // pointers that a failed start left null.
    void SetUp() override { ASSERT_FALSE(start_error_) << *start_error_; }

    // The read's players after the FM27 load's re-offset passes.
    static std::vector<NativePlayer> reoffset(reader::Fm27ReoffsetCounts* counts = nullptr) {
        // Copies the list, because the one read in `read_` serves the whole suite.
        auto players = read_->players;
        // Clearing comes before the pass, so a competition reputation or loan fee found afterwards
        // was put there by the pass; `ClearingAloneLeavesOnlyTheGround` checks that both are empty
        // after this step.
        reader::fm27_clear_reoffset_fields(players);
        auto found = reader::fm27_reoffset_profiles(*process_, players);
        if (counts) *counts = found;
        return players;
    }

    // Determined before the child starts, otherwise the child itself would count as another game.
    // Only the command test at the end looks at it.
    static inline bool other_game_ = false;
    static inline std::optional<std::string> start_error_;
    static inline synthetic::SyntheticGame* game_ = nullptr;
    static inline reader::ProcessMemory* process_ = nullptr;
    static inline reader::NativeRead* read_ = nullptr;
    static inline synthetic::World* world_ = nullptr;
};

TEST_F(Fm27World, ReoffsetPassesGiveBackTheWorldsProfilesLoansAndCompetitionReputations) {
    reader::Fm27ReoffsetCounts counts;
    auto players = reoffset(&counts);
    EXPECT_EQ(counts, world_->fm27_counts);

    // Keyed by uid, so the order in which the read lists players does not matter. The size check
    // and the lookup of each wanted uid together catch both missing and extra players.
    std::map<std::uint32_t, const NativePlayer*> got;
    for (const auto& p : players)
        got[p.uid] = &p;
    ASSERT_EQ(got.size(), world_->players.size());
    bool loan = false, coach = false;
    for (const auto& want : world_->players) {
        SCOPED_TRACE(want.uid);
        ASSERT_TRUE(got.contains(want.uid));
        const NativePlayer& p = *got.at(want.uid);
        // Fatal, because the comparison below dereferences the profile: both sides must agree on
        // whether there is one.
        ASSERT_EQ(p.club_profile == nullptr, want.club_profile == nullptr);
        if (want.club_profile) {
            EXPECT_EQ(*p.club_profile, *want.club_profile);
        }
        // Also ties the profile to the club: it must equal the one the world keeps under this club
        // id, not merely the one stored with the player. Player-coaches are left out of this
        // check.
        if (want.club_id && !want.is_player_coach) {
            EXPECT_EQ(*p.club_profile, world_->fm27_profiles.at(*want.club_id));
        }
        EXPECT_EQ(p.competition_reputation, want.competition_reputation);
        EXPECT_EQ(p.loan_buy_fee, want.loan_buy_fee);
        EXPECT_EQ(p.loan_transfer_date, want.loan_transfer_date);
        EXPECT_EQ(p.future_transfer_club_id, want.future_transfer_club_id);
        EXPECT_EQ(p.future_transfer_date, want.future_transfer_date);
        EXPECT_EQ(p.club_reputation, want.club_reputation);
        EXPECT_EQ(p.parent_club_id, want.parent_club_id);
        loan = loan || want.loan_buy_fee.has_value();
        coach = coach || (want.is_player_coach && want.club_id);
        // `EXPECT` does not leave the loop, so this stops at the first differing player to keep
        // the output short. The loan and coach flags may then still be false and fail below as a
        // consequence.
        if (HasFailure()) break;
    }
    // The world holds what the passes must cope with: loans, unreachable player-coaches, both finance
    // variants and sub-teams showing their parent's club.
    EXPECT_TRUE(loan);
    EXPECT_TRUE(coach);
    bool variant_a = false, variant_b = false;
    // A revenue percentage marks the first variant; finance state 1 without one marks the second.
    // A profile with another state and no percentage counts as neither.
    for (const auto& [id, profile] : world_->fm27_profiles) {
        variant_a = variant_a || profile.transfer_revenue_pct.has_value();
        variant_b = variant_b || (profile.finance_state == 1 && !profile.transfer_revenue_pct);
    }
    EXPECT_TRUE(variant_a);
    EXPECT_TRUE(variant_b);
    EXPECT_FALSE(world_->fm27_identity.sub_team_links.empty());
}

TEST_F(Fm27World, ClubContractPassesOnTheRereadProfiles) {
    auto report = reader::fm27_profile_checks(reoffset());
    EXPECT_TRUE(report.passed) << report.line;
    EXPECT_TRUE(report.line.starts_with("re-offset club contract PASSED: ")) << report.line;
}

// Counterpart of the contract test above: the same check must fail when the fields are cleared and
// not read again, so its pass there depends on the re-offset pass.
TEST_F(Fm27World, ClearingAloneLeavesOnlyTheGround) {
    auto players = read_->players;
    reader::fm27_clear_reoffset_fields(players);
    EXPECT_FALSE(reader::fm27_profile_checks(players).passed);
    for (const auto& p : players) {
        SCOPED_TRACE(p.uid);
        EXPECT_FALSE(p.competition_reputation);
        EXPECT_FALSE(p.loan_buy_fee);
        if (!p.club_profile) continue;
        // The finance state is a plain number, so cleared means 0, while the training facilities
        // become empty. The stadium name must survive the clearing.
        EXPECT_EQ(p.club_profile->finance_state, 0);
        EXPECT_FALSE(p.club_profile->training_facilities);
        EXPECT_TRUE(p.club_profile->stadium_name);
        if (HasFailure()) break;
    }
}

TEST_F(Fm27World, IdentityPassGivesTheWorldsNamesAndSubTeamLinks) {
    auto identity = reader::fm27_club_identity(*process_, read_->players);
    EXPECT_EQ(identity.names, world_->fm27_identity.names);
    EXPECT_EQ(identity.sub_team_links, world_->fm27_identity.sub_team_links);
    // Clubs named by their full name with and without an alternative, and by the alternative alone.
    bool without_alternative = false, alternative_only = false;
    for (const auto& [id, name] : identity.names) {
        without_alternative = without_alternative || !name.alternative;
        // An alternative equal to the name itself marks a club named by its alternative alone.
        alternative_only = alternative_only || (name.alternative && *name.alternative == name.name);
    }
    EXPECT_TRUE(without_alternative);
    EXPECT_TRUE(alternative_only);
}

// A migrated save database of the test's own.
db::Connection fresh_save_db(const testkit::TempDir& dir) {
    auto opened = db::open_rw_connection(dir.path() / "save.sqlite");
    if (!opened) throw std::runtime_error(opened.error());
    auto migrated = db::migrate_save_db(std::move(*opened));
    if (!migrated) throw std::runtime_error(migrated.error());
    // The explicit move is needed because a dereferenced result is not moved from implicitly on
    // return.
    return std::move(*migrated);
}

// Every club row as id -> "name|parent".
std::map<std::int64_t, std::string> club_rows(db::Connection& connection) {
    std::map<std::int64_t, std::string> out;
    // NULL comes out as "-" and a numeric parent as its text, so a club "Team" under parent 12
    // reads "Team|12" and one without a parent "Team|-".
    auto statement = connection.prepare("SELECT id, name, parent_club_id FROM club ORDER BY id");
    if (!statement) throw std::runtime_error(statement.error());
    while (statement->step().value_or(false))
        out[statement->column_int64(0)] = statement->column_optional_text(1).value_or("-") + "|" +
                                          statement->column_optional_text(2).value_or("-");
    return out;
}

TEST_F(Fm27World, IdentityIsWrittenToAFreshSaveDatabase) {
    testkit::TempDir dir;
    auto connection = fresh_save_db(dir);
    auto identity = reader::fm27_club_identity(*process_, read_->players);
    auto written = reader::write_fm27_club_identity(connection, identity);
    ASSERT_TRUE(written) << written.error();
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(*written, (reader::Fm27IdentityWrite{identity.names.size(), identity.sub_team_links.size()}));

    std::map<std::int64_t, std::string> want;
    for (const auto& [id, name] : identity.names)
        want[id] = name.name + "|-";
    // A parent gets a placeholder row only if it has no row yet, while the team's row is always
    // set. For a link from 50 to an unnamed 7 this expects "Club #7|-" and "Club #50|7"; a named 7
    // keeps its name.
    for (const auto& [team, parent] : identity.sub_team_links) {
        want.try_emplace(parent, fmt::format("Club #{}|-", parent));
        want[team] = fmt::format("Club #{}|{}", team, parent);
    }
    EXPECT_EQ(club_rows(connection), want);
}

TEST_F(Fm27World, IdentityWriteThatFailsOnItsLastLinkLeavesTheDatabaseUntouched) {
    testkit::TempDir dir;
    auto connection = fresh_save_db(dir);
    auto identity = reader::fm27_club_identity(*process_, read_->players);
    ASSERT_FALSE(identity.sub_team_links.empty());
    std::uint32_t last = identity.sub_team_links.rbegin()->first;
    // `RAISE(ABORT)` undoes only the refused statement and keeps earlier rows of the transaction,
    // so the empty table expected below requires the write to roll back as a whole.
    auto refused = connection.execute_batch(
        fmt::format("CREATE TEMP TRIGGER refuse_last BEFORE INSERT ON club WHEN NEW.id = {} "
                    "BEGIN SELECT RAISE(ABORT, 'refused'); END;",
                    last));
    ASSERT_TRUE(refused) << refused.error();

    auto written = reader::write_fm27_club_identity(connection, identity);
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().find("refused"), std::string::npos) << written.error();
    EXPECT_TRUE(club_rows(connection).empty());

    // With the trigger gone, the same connection must accept the same identity, which shows that
    // the failed write left it usable.
    ASSERT_TRUE(connection.execute_batch("DROP TRIGGER refuse_last;"));
    auto again = reader::write_fm27_club_identity(connection, identity);
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(again->linked, identity.sub_team_links.size());
}

// The command picks the running game itself, here the suite's child, so the test is skipped when
// another game was already running.
TEST_F(Fm27World, ReadPlayersCommandRefusesTheFm27Edition) {
    if (other_game_) GTEST_SKIP() << "an fm.exe runs on this machine";
    testkit::AppHarness harness(commands::native_read_commands());
    auto reply = harness.call("read_players");
    ASSERT_TRUE(reply);
    EXPECT_FALSE(reply->ok);
    // The error is a JSON string, so it is parsed first; the raw text would begin with a quotation
    // mark and never match the prefix.
    EXPECT_TRUE(nlohmann::json::parse(reply->json).get<std::string>().starts_with("compat:read_refused:fm27"))
        << reply->json;
}

} // namespace

} // namespace fm27_world_test
