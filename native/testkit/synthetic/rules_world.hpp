#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "reader/record.hpp"
#include "synthetic/gate1_layout.hpp"
#include "synthetic/image.hpp"

// The nation rules and the transfer window of the FM27 world, laid out on players the reader reads (as the
// foundation's share does, on players it has not taken): a nation with a rules table of its own, one without,
// the default rules of kinds 0 and 1 in the table at G 0x58262c0 (the date object an earlier share keeps
// there, whose +0x150 and +0x158 nothing else reads); clubs of that nation with first teams in a competition
// whose current season's stage carries a rule list (a skipped rule byte and the age rule (23, 20, 21) through
// the stage rule jump table at G 0x4ec2660), registration windows and holders with entries: one club whose
// window is open today (holding an entry of the junior, none of the candidate), one whose window closed
// yesterday and one whose window opens tomorrow (each holding an entry of the candidate), and one without a
// registration holder. The candidate is a player well past 23 whose nation is not the clubs': the nation's
// rules bind him; a player of 18 or younger (the junior) is kept out by the age rule. The world records what
// the routines answer for them on the world's one date.
namespace tessary::testkit::synthetic {

enum class RulesRoutine {
    NationDefaultRules,
    RulesExempt,
    TeamCompetitionRules,
    StageRuleList,
    TransferWindowToday,
    WindowClubRules,
    RulesEntry,
};
std::string_view rules_routine_name(RulesRoutine routine);

// One recorded answer: the routine, its arguments after the memory source (and the module base, for the
// routines that take one), and its answer: a value (booleans as 0 or 1) or the refusal's text. `uid` names
// the player whose person the case reads (0: none). Arguments:
// - nation_default_rules: the nation (0: none) and the club kind; the value is the rules object;
// - rules_exempt: the person's full object and the club;
// - team_competition_rules: the first team, the competition and whether the rule list is asked for; the
//   value is `ok`, `stage` the flags, word and rule list of the stage's rules (empty: none);
// - stage_rule_list: today's day word and year, the person's full object, the first team, the rule list and
//   the competition; the value is whether the person passes;
// - transfer_window_today: the club and the person's full object;
// - window_club_rules: today's day word and year, the person's full object, the first team, the rule list,
//   the rule kind, the flag word and the competition;
// - rules_entry: the person's full object, the club, and the context's day word and year (the context's
//   person and module base the case's and the world's).
struct RulesCase {
    RulesRoutine routine = RulesRoutine::NationDefaultRules;
    std::string what; // what the case shows
    std::uint32_t uid = 0;
    std::vector<std::uint64_t> arguments;
    std::optional<std::uint64_t> value;
    std::string refusal; // when there is no value
    std::vector<std::uint64_t> stage;
};

// The stage's rule list: two rules, the byte 2 (below the jump table, without effect) and the byte 8 (the
// table's entry 5: the age rule (23, 20, 21)).
inline constexpr std::uint64_t WORLD_STAGE_RULE_LIST = 0x080202;

// Lays out the rules objects on players of `players` (the world's players as a full read gives them, laid
// out already, their contracts readable through the builder) that are not in `taken`, and gives the
// recorded cases, today being the day word and year stored at G 0x57ca3b8. Runs after every other share:
// it adds to the default-rules table an earlier share placed at G 0x58262c0, and it allocates the players'
// class tables in the module's read-only data.
std::vector<RulesCase> lay_out_rules_world(ImageBuilder& builder, GameWriter& writer,
                                           std::span<const reader::NativePlayer> players,
                                           const std::set<std::uint32_t>& taken, G1StoredDate today);

} // namespace tessary::testkit::synthetic
