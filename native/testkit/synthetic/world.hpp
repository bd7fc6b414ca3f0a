#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db/roster.hpp"
#include "reader/fm27_club_identity.hpp"
#include "reader/fm27_reoffset.hpp"
#include "reader/knowledge.hpp"
#include "reader/managed_scopes.hpp"
#include "reader/national_squad.hpp"
#include "reader/record.hpp"
#include "reader/stats.hpp"
#include "reader/transfer_manager.hpp"
#include "synthetic/eligibility_world.hpp"
#include "synthetic/evaluator_world.hpp"
#include "synthetic/foundation_world.hpp"
#include "synthetic/gate1_world.hpp"
#include "synthetic/hook_world.hpp"
#include "synthetic/image.hpp"
#include "synthetic/modifier_world.hpp"
#include "synthetic/rater_world.hpp"
#include "synthetic/ring_world.hpp"
#include "synthetic/rules_world.hpp"
#include "synthetic/score_world.hpp"
#include "synthetic/staff_world.hpp"
#include "synthetic/stage_world.hpp"
#include "synthetic/verdict_world.hpp"

// The content of the synthetic game's memory, grown from a seed: the game's classes and its persons. One
// function builds the whole image from the options, so richer worlds replace it without touching the
// program that maps the image.
namespace tessary::testkit::synthetic {

enum class Edition { Fm26, Fm27 };

// The game's own classes the readers look for.
inline constexpr std::string_view PLAYER_CLASS = ".?AVACTUAL_PLAYER@db@@";
inline constexpr std::string_view STAFF_CLASS = ".?AVACTUAL_NON_PLAYER@db@@";
inline constexpr std::string_view PLAYER_AND_STAFF_CLASS = ".?AVACTUAL_PLAYER_AND_NON_PLAYER@db@@";
inline constexpr std::string_view HUMAN_CLASS = ".?AVHUMAN_NON_PLAYER@db@@";
inline constexpr std::string_view CONTRACT_CLASS = ".?AVFULL_CONTRACT@db@@";
inline constexpr std::string_view TEAM_CLASS = ".?AVTEAM@db@@";
inline constexpr std::string_view NATIONAL_TEAM_CLASS = ".?AVNATIONAL_TEAM@db@@";
inline constexpr std::string_view NATION_MANAGER_CLASS = ".?AVNATION_MANAGER_DETAILS@@";
std::vector<std::string> world_classes();

// A nation the world names, under the id the game gives it, spelt as the game spells it.
struct WorldNationName {
    std::int32_t id = 0;
    std::string_view name;
    std::string_view short_name;
    std::string_view code;
    std::string_view adjective;
};
// Every nation a world can hold, in the order worlds take them (small worlds keep to the first ones).
std::span<const WorldNationName> world_nations();

// The game keeps its players in one array, anchor to anchor this many bytes apart, with rising indexes.
inline constexpr std::uint64_t PLAYER_STRIDE = 968;
// A player every world holds, as the game's own database does.
inline constexpr std::uint32_t SEED_PLAYER_INDEX = 12350;
inline constexpr std::uint32_t SEED_PLAYER_UID = 29179241;
// The season the world's persons vote for.
inline constexpr std::uint16_t WORLD_SEASON_YEAR = 2026;
// The world's heap: above 4 GiB (where the game's strings live), and placed so that no heap address has
// bits 16..31 that read as a year near the season (a pointer inside a contract's date area must never
// pass for a date).
inline constexpr std::uint64_t WORLD_HEAP_BASE = 0x2'1000'0000;

struct WorldOptions {
    std::uint64_t seed = 1;
    std::size_t players = 200;
    std::size_t staff = 20;
    // Whether the seed player is among the players; without him the player at his index keeps the uid
    // the generator gave him, and no record of the array holds the seed player's uid.
    bool seed_player = true;
    Edition edition = Edition::Fm26;
    ModuleVersion version;
    std::uint64_t module_base = DEFAULT_MODULE_BASE;
    std::uint64_t heap_base = WORLD_HEAP_BASE;
};

// The ProductVersion a build of the edition shows unless told otherwise.
ModuleVersion default_version(Edition edition);

struct World {
    GameImage image;
    // The players laid out, with the addresses of their anchors in the image, each exactly as a full read
    // of the world gives it back (club profiles shared per club, agreed future moves applied).
    std::vector<reader::NativePlayer> players;
    std::vector<std::uint64_t> staff_anchors;
    // The staff as the staff reader gives them back, ascending by uid (anchors filled in).
    std::vector<reader::StaffRecord> staff;
    // Where the player array lies: the first anchor; anchors follow PLAYER_STRIDE apart.
    std::uint64_t first_player_anchor = 0;
    // How many records the array holds, indexes rising throughout: the players in their order, then
    // records that are no player and that every read drops (see build_world).
    std::size_t player_array_records = 0;

    // The human manager's jobs as the manager roster gives them back.
    std::vector<db::ManagerEntry> managed_scopes;
    // The human manager's current team (his current contract's employer), the first team of his club.
    std::uint64_t managed_team = 0;
    // What the manager knows of players, folded per uid.
    reader::KnowledgeLevels knowledge;
    // Player uid -> the nation ids he holds besides his primary one.
    std::map<std::uint32_t, std::vector<std::int32_t>> other_nationalities;
    // National squads, squad by squad in address order.
    std::vector<reader::NationalSquadEntry> national_squads;
    // National team id -> its reputation.
    std::map<std::uint32_t, std::uint16_t> national_team_reputations;
    // Player uid -> his season totals summed over the statistics rows of competitions in use.
    std::map<std::uint32_t, reader::StatTotals> stat_totals;
    // Player uid -> his season block and his career counters.
    std::map<std::uint32_t, reader::SeasonBlock> season_blocks;
    std::map<std::uint32_t, reader::CareerTotals> careers;
    // Player uid -> his agreed future move, as the transfer manager lists it.
    std::map<std::uint32_t, reader::FutureMove> future_moves;
    // The game's current date (packed), which the game module's date instruction loads.
    std::int64_t game_date_packed = 0;
    // Where the game keeps that date in its module's data.
    std::uint64_t game_date_address = 0;

    // The FM27 edition only (empty otherwise). There the players' club_profile, competition_reputation,
    // loan_buy_fee and future move are what the FM27 re-offset passes give back after a full read: a
    // player's profile comes from the real club object behind his team (a sub-team shows its parent's)
    // with his team's ground, and a player-coach, whose club object the FM27 layout cannot reach, keeps
    // only the ground.
    // Club id (a sub-team's own) -> the profile the re-offset passes give its players.
    std::map<std::uint32_t, reader::NativeClubProfile> fm27_profiles;
    // Real club objects and competitions the re-offset passes resolve.
    reader::Fm27ReoffsetCounts fm27_counts;
    // The real clubs' names and the sub-team links the identity pass reads.
    reader::Fm27ClubIdentity fm27_identity;
    // What Gate 1's ported routines answer for the Gate 1 objects the FM27 module and heap hold beside
    // the reader's (separate persons, nations, clubs, teams and contracts; the module's globals).
    std::vector<Gate1Case> gate1_cases;
    // What the score routines answer for the score objects laid out beside Gate 1's (clubs, teams, a
    // manager and his record, persons with contracts and cache entries; the club table, the cache pool's
    // guard and the share table), on Gate 1's person table.
    std::vector<ScoreCase> score_cases;
    // What the rater estimate answers for the candidates and the rater laid out beside them (their AP
    // objects and form records, the rater's job, team, club and relations; the date object, the statistics
    // block, the form switch and the constants).
    std::vector<RaterCase> rater_cases;
    // What the interest modifiers answer for the objects laid out after every other share (persons with
    // relations, links and PREV clubs; clubs with relations, first teams and managers; nations with their
    // entries; contracts with history rings).
    std::vector<ModifierCase> modifier_cases;
    // What the club evaluator's hooks and the routines they are built from answer for the objects laid out
    // after the modifiers' (candidates with events, negotiations and contracts with history rings; clubs
    // with links, finance records and first teams; competition objects; the contract manager, the event and
    // switch tables), with the paths the oracle's driver runs over the ring guard's unknown points.
    std::vector<HookCase> hook_cases;
    // What the dates, ages and contract kinds answer for persons laid out on a few of the players above
    // (the player's anchor - 8 the person's class pointer, his birth date and contract the reader's), on
    // the world's one date.
    std::vector<FoundationCase> foundation_cases;
    // What the contract history ring's routines answer for the contracts with rings, ring items and persons
    // laid out after the foundation's share, with the paths the oracle's driver runs over the ring tests'
    // choice points.
    std::vector<RingCase> ring_cases;
    // What the nation rules, the rules exemptions and the competition stage's rules answer for the nations,
    // clubs, competitions and registration objects laid out after the ring's share, with persons laid out on
    // further players the reader reads (none of the foundation's).
    std::vector<RulesCase> rules_cases;
    // What the staff selection, the rater operations and the search context answer for the club, teams and
    // staff laid out after the rules' share.
    std::vector<StaffCase> staff_cases;
    // The league stages' share, laid out after the staff selection's (competitions with live stages, league
    // sub-stages with settings and stage caches, first teams with table records, a current objective with
    // its vision list, a player moving up a league and a previous club of nation 133).
    std::vector<StageCase> stage_cases;
    // The nationality eligibility, the city move and the continental moves, laid out after the league
    // stages' share.
    std::vector<EligibilityCase> eligibility_cases;
    // The person evaluator of a free agent (also through the entry into SCORE, as the oracle enumerates it)
    // and the club evaluator's bonus entries for a player under contract, both players the reader reads,
    // against the human manager's club; laid out last.
    std::vector<EvaluatorCase> evaluator_cases;
    // The transfer verdicts of free agents the reader reads, of whom the first-team manager of the human
    // manager's club keeps records, through the production road; laid out after the evaluators.
    std::vector<VerdictCase> verdict_cases;
};

// A change of game memory in place.
struct MemoryPatch {
    std::uint64_t address = 0;
    std::vector<std::uint8_t> bytes;
};

// A match day for the first `count` players of the array who are neither player-coaches nor injured:
// each loses a point of current ability and some condition and gains current reputation. Updates the
// world's players and gives the writes that make the game's memory match.
std::vector<MemoryPatch> age_players(World& world, std::size_t count);

// The calendar moves on by `days` within the season's year (it stops at the year's last day). Updates the
// world's date and gives the write that makes the game's memory match.
std::vector<MemoryPatch> advance_game_date(World& world, std::uint16_t days);

using WorldGenerator = std::function<World(const WorldOptions&)>;

// The standard world: every class of world_classes(); the seeded generator's players (correlated ability,
// attributes, reputation and value; ability spread as in the game's database, the better players at the
// better teams) with names, birth dates, contracts, clubs in leagues in nations (each club a first team of 20
// to 40 once the world is large enough, with a reserve and a youth team as its sub-teams; a larger world has
// more clubs), injuries, loans, trained statuses and second nationalities, laid out in the player array (a
// few of them player-coaches, the seed player among them unless left out), followed in the array by a record
// without any position familiarity and, when there are players, a second record of the first player's uid;
// staff with club and national-team jobs; club and national team objects and club-name records; one human
// manager with a club and a national team; the manager's knowledge arrays; national squads; statistics rows,
// season blocks and career counters; and the transfer manager with a few agreed moves, found through its
// loading instruction in the game module (which grows past 4 MiB for it). The FM27 edition lays out its moved
// objects instead: real club objects with their finance blocks (both variants across the clubs), identity
// blocks and names, sub-teams pointing at their parent's real club, one competition object per league and the
// loan objects. Deterministic for given options.
World build_world(const WorldOptions& options);

} // namespace tessary::testkit::synthetic
