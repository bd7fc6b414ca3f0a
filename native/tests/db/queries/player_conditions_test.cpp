/*
 * Pins down the SQL that a player filter turns into: the exact text of the conditions, their order
 * and the values bound to the marks. Filters are written as JSON, read by filter_from and given to
 * build_conditions, whose result is compared with golden entries put together from shared text
 * pieces. Text and values go hand in hand, as the marks are filled by position. Later tests run
 * the stored-answer filters against a save with two reads, and check the reach figures and the
 * choice of joins. A change in the SQL's wording or order has to be made here too.
 */
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/queries/player_conditions.hpp"
#include "db/queries/player_query.hpp"
#include "search_fixture.hpp"

// The condition fragments of the player search: their text, their order and the values bound for their
// "?" marks, field by field.
namespace tessary::db::queries {
namespace {

using db::testing::filter_from;

// T, I32, I64 and R fix the type of an expected value as well as its amount. Ages, heights and
// abilities are bound as 32-bit integers, ids and money as 64-bit ones, and bounds of statistic
// filters as reals, so minutes_min gives I32(900) while a minutes filter among stat_filters gives
// R(900).
BoundValue T(std::string text) {
    return BoundValue(std::move(text));
}
BoundValue I32(std::int32_t value) {
    return BoundValue(value);
}
BoundValue I64(std::int64_t value) {
    return BoundValue(value);
}
BoundValue R(double value) {
    return BoundValue(value);
}

// This test stands between two groups of conditions: name, bounds, slot and reach come before it,
// home-grown, statistics, EU status, role fit and the scout lens after it. A list of uids replaces
// it, so players no longer in the save can be found by uid.
constexpr std::string_view IN_SAVE = " AND p.in_save = 1";
// Being our own player, a knowledge level of 5 or a scout percentile of 100 each suffices.
// COALESCE turns a missing figure into 0, so a player with neither figure counts as unknown;
// without it the comparison would be NULL, and its negation, still NULL, would drop the player.
constexpr std::string_view KNOWN =
    "(p.is_ours = 1 OR COALESCE(p.knowledge_level, 0) >= 5 OR COALESCE(p.scout_percentile, 0) >= 100)";

struct Golden {
    std::string_view name;
    std::string_view filter;
    std::string text;
    // One value for each mark, in the order the marks stand in the text; figures written into the
    // text itself, such as those of the reach gate, aren't listed.
    std::vector<BoundValue> values;
    // Tells build_conditions that the query joins rf. Role fit bounds read rf columns, so without
    // the join they're left out, since SQLite would refuse an unknown alias.
    bool role_fit_joined = false;
    // Exists asks a subquery about each player's uid; Membership tests p.uid against a list that
    // the subquery gives on its own. Both forms bind the same values in the same order.
    ConditionForm form = ConditionForm::Exists;
};

std::string with_in_save(std::string_view before, std::string_view after = "") {
    return std::string(before) + std::string(IN_SAVE) + std::string(after);
}

// The owning club decides when its row oc was found, else the player's own columns do. The choice
// tests oc.id, not the reputation, so an owner whose reputation is missing gives NULL instead of
// the holder's figure. The league figures below follow the same pattern with ol and l.
const std::string OWNER_CLUB_REP =
    "(CASE WHEN oc.id IS NOT NULL THEN oc.reputation ELSE p.club_reputation END)";
const std::string OWNER_LEAGUE_REP = "(CASE WHEN oc.id IS NOT NULL THEN ol.reputation ELSE l.reputation END)";
// Read by the tier step, which refuses a player when the managed tier minus the owner's tier is
// over 1, or over 2 for some values of agreed_playing_time. From tier 3 an owner in tier 1 is 2
// above and refused, from tier 2 only 1 above and kept. The step applies when the owner's tier is
// known and its league lies in the managed nation; otherwise the transfer form compares league
// reputations.
const std::string OWNER_TIER = "(CASE WHEN oc.id IS NOT NULL THEN ol.tier ELSE l.tier END)";
const std::string OWNER_NATION = "(CASE WHEN oc.id IS NOT NULL THEN ol.nation_id ELSE l.nation_id END)";

// Builds the expected text of the reputation gate. distance is (10000 - r) * 100 and floor is r +
// 100, passed as text because they can exceed 64 bits. With r 6000 they are 400000 and 6100: a
// player at 7400 is refused, as 150 * 2600 = 390000 is less, while one at 7300 passes with 150 *
// 2700 = 405000.
std::string reputation_gate(std::string_view distance, std::string_view floor, int club_share,
                            std::string_view r) {
    std::string text;
    // World and current reputation are each tested, and a player must pass both. IS NULL lets a
    // missing figure pass, which NOT of a NULL comparison wouldn't.
    for (std::string_view column : {"p.reputation_world", "p.reputation_current"})
        text += " AND (" + std::string(column) + " IS NULL OR NOT (" + std::string(distance) +
                " > 150 * (10000 - " + std::string(column) + ") AND " + std::string(column) +
                " >= " + std::string(floor) + "))";
    // The owner's club may stand a share above r: at 110 and r 6000 up to 6600; at 130, used by
    // the loan form, and r 3000 up to 3900. An unknown club reputation passes.
    text += " AND (" + OWNER_CLUB_REP + " IS NULL OR " + OWNER_CLUB_REP +
            " * 100 <= " + std::to_string(club_share) + " * " + std::string(r) + ")";
    return text;
}

// True when the owner's league stands over 120 percent of l, so above 6000 for 5000. IS NOT NULL
// makes the test false, not NULL, for an unknown league; the reach text negates it, and such a
// player stays in.
std::string league_reputation_test(std::string_view l) {
    return "(" + OWNER_LEAGUE_REP + " IS NOT NULL AND " + OWNER_LEAGUE_REP + "*100 > 120*" + std::string(l) +
           ")";
}

// Worth 1 or 0, so that the sum over several attributes can be compared with attr_any_min: Pace
// and Vision reached but not Passing gives 2, enough for a minimum of 2. The run of spaces belongs
// to the expected text.
const std::string ATTR_TERM =
    "(CASE WHEN EXISTS (SELECT 1 FROM player_attribute pa WHERE pa.uid = p.uid       "
    "                 AND pa.attr_key = ? AND pa.true_value >= ?) THEN 1 ELSE 0 END)";
const std::string NATIONALITY =
    "EXISTS (SELECT 1 FROM player_nationality pn WHERE pn.uid = p.uid AND pn.status <> 'EligibleForNation')";
// Any one of three nation flags makes a held nationality European. The inner join drops a
// nationality whose nation has no row, so such a player holds one but isn't European, which the
// non_eu filter picks.
const std::string EUROPEAN = "EXISTS (SELECT 1 FROM player_nationality pn JOIN nation nn ON nn.id = "
                             "pn.nation_id WHERE pn.uid = p.uid AND "
                             "pn.status <> 'EligibleForNation' AND (nn.is_eu_member = 1 OR nn.is_eea_extra = "
                             "1 OR nn.counts_as_eu_default "
                             "= 1))";
const std::string HG_CLUB_ANY =
    "EXISTS (SELECT 1 FROM player_homegrown h WHERE h.uid = p.uid AND h.scope = 'club')";
const std::string HG_NATION_44 = "EXISTS (SELECT 1 FROM player_homegrown h WHERE h.uid = p.uid AND h.scope = "
                                 "'nation' AND h.entity_id = 44)";

// Covers the filter fields one group at a time. A slot is folded first, DCL to DC, and a list of
// slots is then sorted and freed of doubles: STCL, STCR, ST and AMCL give AMC and ST. Familiarity
// must reach 15 for GK and 2 elsewhere, 15 throughout with position_exact, or
// slot_familiarity_min, which outranks position_exact. An unknown word, such as strong_foot Left
// with a capital, adds nothing. A false is_regen isn't the same as none: it asks for the lower
// uids. An empty name still adds LIKE, with %%.
std::vector<Golden> golden_table() {
    // Reach entries with threshold 100 and 130 give the transfer form, those with 160 the loan
    // form, which has share 130 and no league reputation test. A managed reputation of 0 is raised
    // to 1, hence 999900 and 101. A per-90 figure needs 450 minutes: 2 goals in 450 minutes are 2
    // * 90 / 450 = 0.4 and meet a minimum of 0.4. per90 changes nothing for minutes and pass_pct,
    // and a filter with an unknown metric or no bound is skipped.
    return {
        {"no criteria", R"({})", with_in_save(""), {}},
        {"name folded and wrapped",
         R"({"q":"Núñez"})",
         with_in_save(" AND fmt_fold(p.common_name) LIKE ?"),
         {T("%nunez%")}},
        {"empty name", R"({"q":""})", with_in_save(" AND fmt_fold(p.common_name) LIKE ?"), {T("%%")}},
        {"plain bounds",
         R"({"age_min":16,"age_max":21,"value_min":100,"value_max":5000000,"club_id":7,"nation_id":9,"sex":1,
             "is_ours_only":true})",
         with_in_save(" AND p.age >= ? AND p.age <= ? AND p.value_native >= ? AND p.value_native <= ? AND "
                      "p.native_club_id = ? AND p.native_nation_id = ? AND p.sex = ? AND p.is_ours = 1"),
         {I32(16), I32(21), I64(100), I64(5000000), I64(7), I64(9), I64(1)}},
        {"false flags add nothing",
         R"({"is_ours_only":false,"free_agents_only":false,"exclude_free_agents":false,"unsettled":false,
             "retiring_only":false,"transfer_listed_only":false,"gem_only":false,"within_reach27":false})",
         with_in_save(""),
         {}},
        {"slot folded, outfield familiarity",
         R"({"slot":"DCL"})",
         with_in_save(
             " AND EXISTS (SELECT 1 FROM player_position pp WHERE pp.uid = p.uid AND pp.slot = ? AND "
             "pp.familiarity >= CASE WHEN pp.slot = 'GK' THEN 15 ELSE 2 END)"),
         {T("DC")}},
        {"slot exact",
         R"({"slot":"GK","position_exact":true})",
         with_in_save(
             " AND EXISTS (SELECT 1 FROM player_position pp WHERE pp.uid = p.uid AND pp.slot = ? AND "
             "pp.familiarity >= 15)"),
         {T("GK")}},
        {"slot familiarity given",
         R"({"slot":"GK","position_exact":true,"slot_familiarity_min":10})",
         with_in_save(
             " AND EXISTS (SELECT 1 FROM player_position pp WHERE pp.uid = p.uid AND pp.slot = ? AND "
             "pp.familiarity >= 10)"),
         {T("GK")}},
        {"attribute floors",
         R"({"attr_minimums":[["Pace",15],["Finishing",14]]})",
         " AND EXISTS (SELECT 1 FROM player_attribute pa WHERE pa.uid = p.uid AND pa.attr_key = ? AND "
         "pa.true_value >= ?) AND EXISTS (SELECT 1 FROM player_attribute pa WHERE pa.uid = p.uid AND "
         "pa.attr_key = ? "
         "AND pa.true_value >= ?)" +
             with_in_save(""),
         {T("Pace"), I32(15), T("Finishing"), I32(14)}},
        {"any two of three",
         R"({"attr_any_of":[["Pace",15],["Passing",12],["Vision",13]],"attr_any_min":2})",
         " AND (" + ATTR_TERM + " + " + ATTR_TERM + " + " + ATTR_TERM + ") >= ?" + with_in_save(""),
         {T("Pace"), I32(15), T("Passing"), I32(12), T("Vision"), I32(13), I32(2)}},
        {"any of with zero", R"({"attr_any_of":[["Pace",15]],"attr_any_min":0})", with_in_save(""), {}},
        {"any of empty", R"({"attr_any_of":[],"attr_any_min":3})", with_in_save(""), {}},
        {"ability and contract",
         R"({"pa_min":140,"pa_max":180,"ca_min":100,"ca_max":150,"wage_max":20000,"contract_expiry_max_packed":123,
             "free_agents_only":true,"exclude_free_agents":true,"exclude_loan_blocked":true,
             "has_release_clause":true,"release_clause_max":9000000})",
         with_in_save(
             " AND p.pa >= ? AND p.pa <= ? AND p.ca >= ? AND p.ca <= ? AND p.wage_native IS NOT NULL AND "
             "p.wage_native <= ? AND m.contract_expiry_packed IS NOT NULL AND m.contract_expiry_packed <= ? "
             "AND p.native_club_id IS NULL AND p.native_club_id IS NOT NULL AND "
             "COALESCE(m.unavailable_for_loan, 0) = 0 AND COALESCE(p.contract_type, '') <> 'Loan' AND "
             "p.release_clause_native IS NOT NULL AND p.release_clause_native IS NOT NULL AND "
             "p.release_clause_native <= ?"),
         {I32(140), I32(180), I32(100), I32(150), I64(20000), I64(123), I64(9000000)}},
        {"player flags",
         R"({"unsettled":true,"has_future_transfer":true,"has_sell_on":true,"is_regen":true,"height_min":170,
             "height_max":190,"body_type":3,"strong_foot":"both"})",
         with_in_save(
             " AND p.happiness IS NOT NULL AND p.happiness < 0 AND p.future_transfer_club_id IS NOT NULL "
             "AND p.sell_on_pct IS NOT NULL AND p.uid >= 2002068000 AND p.height_cm >= ? AND "
             "p.height_cm <= ? AND p.body_type = ? AND p.foot_left >= 14 AND p.foot_right >= 14"),
         {I32(170), I32(190), I32(3)}},
        {"not a regen, left foot",
         R"({"is_regen":false,"strong_foot":"left"})",
         with_in_save(" AND p.uid < 2002068000 AND p.foot_left >= 14"),
         {}},
        {"right foot", R"({"strong_foot":"right"})", with_in_save(" AND p.foot_right >= 14"), {}},
        {"unknown foot", R"({"strong_foot":"Left"})", with_in_save(""), {}},
        {"reach, transfer form with league step and caps",
         R"({"reach_managed_club_rep":6000,"reach_managed_league_rep":5000,"reach_threshold_x100":130,
             "reach_managed_league_tier":2,"reach_managed_league_nation_id":765,"reach_value_cap":4000000,
             "reach_wage_cap":30000})",
         reputation_gate("400000", "6100", 110, "6000") + " AND NOT (CASE WHEN " + OWNER_TIER +
             " IS NOT NULL AND " + OWNER_NATION + " = 765 THEN (2 - " + OWNER_TIER +
             ") > (CASE WHEN p.agreed_playing_time IN (7,9,20,22) THEN 2 ELSE 1 END) ELSE " +
             league_reputation_test("5000") +
             " END) AND NOT (p.native_club_id IS NOT NULL AND p.value_native IS NOT NULL AND p.value_native "
             "> 0 "
             "AND p.value_native <> 300000000 AND p.value_native > 4000000) AND NOT (p.wage_native IS NOT "
             "NULL AND "
             "p.wage_native > 0 AND p.wage_native > 30000)" +
             with_in_save(""),
         {}},
        {"reach, loan form with league step",
         R"({"reach_managed_club_rep":0,"reach_threshold_x100":160,
             "reach_managed_league_tier":1,"reach_managed_league_nation_id":5,"reach_value_cap":10})",
         reputation_gate("999900", "101", 130, "1") + " AND NOT (CASE WHEN " + OWNER_TIER +
             " IS NOT NULL AND " + OWNER_NATION + " = 5 THEN (1 - " + OWNER_TIER +
             ") > (CASE WHEN p.agreed_playing_time IN (4,5,7,9,10,11,13,16,20,22) THEN 2 ELSE 1 END) ELSE 0 "
             "END)"
             " AND NOT (p.native_club_id IS NOT NULL AND p.value_native IS NOT NULL AND p.value_native > 0 "
             "AND "
             "p.value_native <> 300000000 AND p.value_native > 10)" +
             with_in_save(""),
         {}},
        {"reach, transfer form without league step, league from the club",
         R"({"reach_managed_club_rep":3000,"reach_threshold_x100":100})",
         reputation_gate("700000", "3100", 110, "3000") + " AND NOT " + league_reputation_test("3000") +
             with_in_save(""),
         {}},
        {"reach, loan form without league step",
         R"({"reach_managed_club_rep":3000,"reach_threshold_x100":160})",
         reputation_gate("700000", "3100", 130, "3000") + with_in_save(""),
         {}},
        {"reach, extreme reputation written exactly",
         R"({"reach_managed_club_rep":9223372036854775807,"reach_managed_league_rep":-9223372036854775808,
             "reach_threshold_x100":160})",
         reputation_gate("-922337203685476580700", "9223372036854775907", 130, "9223372036854775807") +
             with_in_save(""),
         {}},
        {"reach needs the threshold", R"({"reach_managed_club_rep":3000})", with_in_save(""), {}},
        {"uid list keeps duplicates and drops the latest-read test",
         R"({"uids":[5,5,9]})",
         " AND p.uid IN (?,?,?)",
         {I64(5), I64(5), I64(9)}},
        {"home-grown at one club",
         R"({"homegrown_mode":"club","homegrown_club_id":12})",
         with_in_save(
             "", " AND EXISTS (SELECT 1 FROM player_homegrown h WHERE h.uid = p.uid AND h.scope = 'club' "
                 "AND h.entity_id = 12)"),
         {}},
        {"home-grown at any club",
         R"({"homegrown_mode":"club"})",
         with_in_save("", " AND " + HG_CLUB_ANY),
         {}},
        {"home-grown in a nation",
         R"({"homegrown_mode":"nation","homegrown_nation_id":44})",
         with_in_save("", " AND " + HG_NATION_44),
         {}},
        {"home-grown either",
         R"({"homegrown_mode":"either","homegrown_nation_id":44})",
         with_in_save("", " AND (" + HG_CLUB_ANY + " OR " + HG_NATION_44 + ")"),
         {}},
        {"home-grown none",
         R"({"homegrown_mode":"none","homegrown_nation_id":44})",
         with_in_save("", " AND NOT (" + HG_CLUB_ANY + " OR " + HG_NATION_44 + ")"),
         {}},
        {"home-grown unknown mode",
         R"({"homegrown_mode":"Club","homegrown_club_id":3})",
         with_in_save(""),
         {}},
        {"nations, competitions, league reputation",
         R"({"nation_ids":[1,2],"competition_ids":[30],"league_reputation_min":4000})",
         with_in_save(
             "", " AND p.native_nation_id IN (?,?) AND p.native_competition_id IN (?) AND l.reputation >= ?"),
         {I64(1), I64(2), I64(30), I64(4000)}},
        {"any of the slots, reduced, sorted, distinct",
         R"({"slots":["STCL","STCR","ST","AMCL"]})",
         with_in_save("",
                      " AND EXISTS (SELECT 1 FROM player_position pp2 WHERE pp2.uid = p.uid AND pp2.slot IN "
                      "(?,?) AND pp2.familiarity >= CASE WHEN pp2.slot = 'GK' THEN 15 ELSE 2 END)"),
         {T("AMC"), T("ST")}},
        {"every slot",
         R"({"slots_all":["DMC","DCL","DCR"],"position_exact":true})",
         with_in_save(
             "", " AND EXISTS (SELECT 1 FROM player_position ppa WHERE ppa.uid = p.uid AND ppa.slot = ? AND "
                 "ppa.familiarity >= 15) AND EXISTS (SELECT 1 FROM player_position ppa WHERE ppa.uid = "
                 "p.uid AND ppa.slot = ? AND ppa.familiarity >= 15)"),
         {T("DC"), T("DM")}},
        {"contract, retiring, staff, listings",
         R"({"contract_type":"Loan","retiring_only":true,"hide_retiring":true,"hide_staff_employed":true,
             "transfer_listed_only":true,"loan_listed_only":true})",
         with_in_save("",
                      " AND p.contract_type = ? AND p.is_retiring = 1 AND NOT EXISTS (SELECT 1 FROM staff s2 "
                      "WHERE s2.uid = p.uid AND s2.in_save = 1) AND (p.transfer_listed = 1 OR "
                      "COALESCE(m.listed_by_request, 0) = 1) AND p.loan_listed = 1"),
         {T("Loan")}},
        {"empty contract type, hidden retirees",
         R"({"contract_type":"","hide_retiring":true})",
         with_in_save("", " AND p.is_retiring = 0"),
         {}},
        {"season statistics",
         R"({"apps_min":5,"minutes_min":900,"apps_max":40,"minutes_max":3000,"gem_only":true,"goals_min":3,
             "assists_min":2,"avg_rating_min":7.0,"rec_score_min":60.5,"goals_per90_min":0.3,
             "assists_per90_min":0.2,"ga_per90_min":0.5})",
         with_in_save(
             "",
             " AND (CASE WHEN s.uid IS NULL THEN 0 ELSE s.apps END) >= ? AND (CASE WHEN s.uid IS NULL THEN 0 "
             "ELSE "
             "s.minutes END) >= ? AND (CASE WHEN s.uid IS NULL THEN 0 ELSE s.apps END) <= ? AND (CASE WHEN "
             "s.uid IS "
             "NULL THEN 0 ELSE s.minutes END) <= ? AND p.pa >= 150 AND p.age <= 23 AND (p.value_native IS "
             "NULL OR "
             "p.value_native <= 8000000) AND (CASE WHEN s.uid IS NULL THEN 0 ELSE s.goals END) >= ? AND "
             "(CASE WHEN "
             "s.uid IS NULL THEN 0 ELSE s.assists END) >= ? AND s.avg_rating IS NOT NULL AND s.avg_rating >= "
             "? AND "
             "p.rec_score IS NOT NULL AND p.rec_score >= ? AND COALESCE(s.minutes,0) >= 450 AND s.goals IS "
             "NOT "
             "NULL AND (CAST(s.goals AS REAL) * 90.0 / NULLIF(s.minutes,0)) >= ? AND COALESCE(s.minutes,0) "
             ">= 450 "
             "AND s.assists IS NOT NULL AND (CAST(s.assists AS REAL) * 90.0 / NULLIF(s.minutes,0)) >= ? AND "
             "COALESCE(s.minutes,0) >= 450 AND s.goals IS NOT NULL AND s.assists IS NOT NULL AND "
             "(CAST(s.goals + "
             "s.assists AS REAL) * 90.0 / NULLIF(s.minutes,0)) >= ?"),
         {I32(5), I32(900), I32(40), I32(3000), I32(3), I32(2), R(7.0), R(60.5), R(0.3), R(0.2), R(0.5)}},
        {"statistics that need a statistics row, as memberships",
         R"({"minutes_min":900,"avg_rating_min":7.0,"goals_per90_min":0.3,"assists_per90_min":0.2,
             "ga_per90_min":0.5})",
         with_in_save(
             "", " AND (CASE WHEN s.uid IS NULL THEN 0 ELSE s.minutes END) >= ? AND p.uid IN (SELECT ps.uid "
                 "FROM player_stats ps WHERE ps.avg_rating IS NOT NULL AND ps.avg_rating >= ?) AND p.uid IN "
                 "(SELECT ps.uid FROM player_stats ps WHERE COALESCE(ps.minutes,0) >= 450 AND ps.goals IS "
                 "NOT NULL AND (CAST(ps.goals AS REAL) * 90.0 / NULLIF(ps.minutes,0)) >= ?) AND p.uid IN "
                 "(SELECT ps.uid FROM player_stats ps WHERE COALESCE(ps.minutes,0) >= 450 AND ps.assists IS "
                 "NOT NULL AND (CAST(ps.assists AS REAL) * 90.0 / NULLIF(ps.minutes,0)) >= ?) AND p.uid IN "
                 "(SELECT ps.uid FROM player_stats ps WHERE COALESCE(ps.minutes,0) >= 450 AND ps.goals IS "
                 "NOT NULL AND ps.assists IS NOT NULL AND (CAST(ps.goals + ps.assists AS REAL) * 90.0 / "
                 "NULLIF(ps.minutes,0)) >= ?)"),
         {I32(900), R(7.0), R(0.3), R(0.2), R(0.5)},
         false,
         ConditionForm::Membership},
        {"statistic filters",
         R"({"stat_filters":[{"metric":"goals","min":0.4,"per90":true},{"metric":"minutes","min":900,"per90":true},
             {"metric":"pass_pct","min":80,"max":95,"per90":true},{"metric":"tackles_won","max":10},
             {"metric":"nonsense","min":1},{"metric":"goals"}]})",
         with_in_save(
             "", " AND COALESCE(s.minutes,0) >= 450 AND (CAST(s.goals AS REAL) * 90.0 / NULLIF(s.minutes, "
                 "0)) >= ? AND (CASE WHEN s.uid IS NULL THEN 0 ELSE s.minutes END) >= ? AND (CASE WHEN "
                 "s.passes_att > 0 THEN COALESCE(s.passes_comp,0) * 100.0 / s.passes_att END) >= ? AND "
                 "(CASE WHEN s.passes_att > 0 THEN COALESCE(s.passes_comp,0) * 100.0 / s.passes_att END) "
                 "<= ? AND (CASE WHEN s.uid IS NULL THEN 0 ELSE s.tackles_won END) <= ?"),
         {R(0.4), R(900), R(80), R(95), R(10)}},
        {"not for sale, European",
         R"({"exclude_not_for_sale":true,"eu_status":"eu"})",
         with_in_save("", " AND p.not_for_sale = 0 AND " + EUROPEAN),
         {}},
        {"outside Europe",
         R"({"eu_status":"non_eu"})",
         with_in_save("", " AND " + NATIONALITY + " AND NOT " + EUROPEAN),
         {}},
        {"no nationality", R"({"eu_status":"unknown"})", with_in_save("", " AND NOT " + NATIONALITY), {}},
        {"unknown EU status", R"({"eu_status":"EU"})", with_in_save(""), {}},
        {"role fit, current or projected",
         R"({"role_attr_weights":[["Pace",3]],"role_fit_min":60,"role_fit_max":90})",
         with_in_save("", " AND ((rf.rfscore >= ? AND rf.rfscore <= ?) OR (rf.proj_rfscore >= ? AND "
                          "rf.proj_rfscore <= ?))"),
         {R(60), R(90), R(60), R(90)},
         true},
        {"role fit, current only",
         R"({"role_attr_weights":[["Pace",3]],"role_fit_min":60,"role_fit_current_only":true})",
         with_in_save("", " AND (rf.rfscore >= ?)"),
         {R(60)},
         true},
        {"role fit without the join",
         R"({"role_attr_weights":[["Pace",3]],"role_fit_max":60})",
         with_in_save(""),
         {}},
        {"scout lens over hidden ability",
         R"({"scout_fog":true,"ca_min":100})",
         with_in_save(" AND p.ca >= ?", " AND " + std::string(KNOWN)),
         {I32(100)}},
        {"scout lens over public fields",
         R"({"scout_fog":true,"age_max":20})",
         with_in_save(" AND p.age <= ?"),
         {I32(20)}},
        {"unknown players only, public",
         R"({"scout_unknown_only":true})",
         with_in_save("", " AND NOT " + std::string(KNOWN)),
         {}},
        {"unknown players only over attribute floors",
         R"({"scout_unknown_only":true,"attr_minimums":[["Pace",10]]})",
         " AND EXISTS (SELECT 1 FROM player_attribute pa WHERE pa.uid = p.uid AND pa.attr_key = ? AND "
         "pa.true_value >= ?)" +
             with_in_save("", " AND 0"),
         {T("Pace"), I32(10)}},
        {"membership forms",
         R"({"slot":"ST","attr_any_of":[["Pace",15]],"attr_any_min":1,"homegrown_mode":"either",
             "hide_staff_employed":true,"eu_status":"non_eu"})",
         " AND p.uid IN (SELECT pp.uid FROM player_position pp WHERE pp.slot = ? AND pp.familiarity >= CASE "
         "WHEN "
         "pp.slot = 'GK' THEN 15 ELSE 2 END) AND ((CASE WHEN p.uid IN (SELECT pa.uid FROM player_attribute "
         "pa WHERE "
         "pa.attr_key = ? AND pa.true_value >= ?) THEN 1 ELSE 0 END)) >= ?" +
             with_in_save(
                 "",
                 " AND (p.uid IN (SELECT h.uid FROM player_homegrown h WHERE h.scope = 'club') OR "
                 "p.uid IN (SELECT h.uid FROM player_homegrown h WHERE h.scope = 'nation')) AND NOT "
                 "p.uid IN (SELECT s2.uid FROM staff s2 WHERE s2.in_save = 1) AND p.uid IN (SELECT "
                 "pn.uid FROM player_nationality pn WHERE pn.status <> 'EligibleForNation') AND NOT "
                 "p.uid IN (SELECT pn.uid FROM nation nn CROSS JOIN player_nationality pn ON "
                 "pn.nation_id = nn.id WHERE pn.status <> 'EligibleForNation' AND (nn.is_eu_member = 1 OR "
                 "nn.is_eea_extra = 1 OR nn.counts_as_eu_default = 1))"),
         {T("ST"), T("Pace"), I32(15), I32(1)},
         false,
         ConditionForm::Membership},
    };
}

// Runs each golden entry by itself, so a failure points at one field or group. The entries with
// the scout lens show its rule: a filter on hidden figures such as ca_min gets the KNOWN test
// added, one on public fields such as age_max doesn't. With scout_unknown_only a hidden filter
// gets AND 0 instead, which matches nobody.
TEST(PlayerConditions, EveryFieldGivesItsFragmentAndValuesInOrder) {
    Connection connection = db::testing::fresh_save();
    for (const auto& golden : golden_table()) {
        SCOPED_TRACE(std::string(golden.name));
        const auto conditions =
            build_conditions(connection, filter_from(golden.filter), golden.role_fit_joined, golden.form);
        EXPECT_EQ(conditions.sql.text, golden.text);
        EXPECT_EQ(conditions.sql.values, golden.values);
    }
}

TEST(PlayerConditions, FragmentsFollowTheFixedOrderAcrossGroups) {
    Connection connection = db::testing::fresh_save();
    // The JSON gives the fields in a mixed order, and the conditions must come out in their fixed
    // one. ca_min under scout_fog is there so that the scout lens is added at the end, and uids
    // takes the place of the latest-read test.
    const auto filter = filter_from(
        R"({"scout_fog":true,"stat_filters":[{"metric":"goals","min":1}],"eu_status":"eu","apps_min":3,
            "slots":["ST"],"uids":[4],"strong_foot":"left","ca_min":90,"q":"a","age_min":18,
            "role_attr_weights":[["Pace",2]],"role_fit_min":50})");
    const auto conditions = build_conditions(connection, filter, true, ConditionForm::Exists);
    const std::string& text = conditions.sql.text;
    std::vector<std::string_view> in_order{
        "fmt_fold",       "p.age >=",        "p.ca >=",         "p.foot_left", "p.uid IN",        "pp2.slot",
        "s.apps END) >=", "s.goals END) >=", "nn.is_eu_member", "rf.rfscore",  "p.is_ours = 1 OR"};
    std::size_t at = 0;
    for (auto part : in_order) {
        // The search starts where the last piece was found, so a fragment that comes too early
        // isn't seen and the test fails.
        auto found = text.find(part, at);
        ASSERT_NE(found, std::string::npos) << part << " after " << at << " in " << text;
        at = found;
    }
    // The values follow the fragments: name, age, ability, uid, slot, apps, goals, then 50 twice,
    // once for the current and once for the projected role fit. strong_foot, eu_status and the
    // scout lens bind nothing.
    EXPECT_EQ(conditions.sql.values, (std::vector<BoundValue>{T("%a%"), I32(18), I32(90), I64(4), T("ST"),
                                                              I32(3), R(1), R(50), R(50)}));
}

// A save whose newest read gives the key (read 1500 = the later of 1000 and the quick read, date 777,
// club 100) when its id is an FM27 one, with verdicts of this read and of an older one.
Connection two_read_verdict_save(std::string save_id) {
    Connection db = db::testing::search_save(6);
    db::testing::record_read(db, std::move(save_id), 100);
    db::testing::exec(db, "UPDATE save_meta SET game_date_packed = 777, last_fast_read_at = 1500");
    auto uids = db::testing::query_rows(db, "SELECT uid FROM player ORDER BY uid");
    const char* classes[] = {"interested", "notInterested", "unknown", "interested", "interested", "unknown"};
    for (std::size_t i = 0; i < uids.size(); ++i) {
        const std::int64_t read_at = i == 3 ? 900 : 1500; // the fourth player's answer is of an older read
        EXPECT_TRUE(
            db.execute("INSERT INTO fm27_interest (uid, class, reason, read_at, game_date_packed, club_id, "
                       "checked_at) VALUES (?1, ?2, NULL, ?3, 777, 100, 1)",
                       std::stoll(uids[i][0]), std::string(classes[i]), read_at));
        // Loan answers use the same six classes moved on by one, so the third, fourth and sixth
        // player have an interested one; the fourth's is of the older read, so only two of them
        // count.
        EXPECT_TRUE(
            db.execute("INSERT INTO fm27_recruit (kind, uid, class, reason, read_at, game_date_packed, "
                       "club_id, checked_at) VALUES ('loan', ?1, ?2, NULL, ?3, 777, 100, 1)",
                       std::stoll(uids[i][0]), std::string(classes[(i + 1) % 6]), read_at));
    }
    return db;
}

// A stored answer counts only with the key of the current read, so each of these filters binds
// read time, game date and club behind its class. The key comes from the save; here it's 1500, 777
// and 100.
TEST(PlayerConditions, StoredVerdictFiltersBindTheCurrentReadKey) {
    Connection db = two_read_verdict_save("fm27_career");
    const std::string interest =
        " AND EXISTS (SELECT 1 FROM fm27_interest fi WHERE fi.uid = p.uid AND fi.class = ? "
        "AND fi.read_at = ? AND fi.game_date_packed = ? AND fi.club_id = ?)";
    const std::string loan =
        " AND EXISTS (SELECT 1 FROM fm27_recruit fr WHERE fr.kind = 'loan' AND fr.uid = p.uid "
        "AND fr.class = ? AND fr.read_at = ? AND fr.game_date_packed = ? AND fr.club_id = ?)";
    // The class is written into the text here, so each half binds only the three key values, six
    // in all. Either an interest or a loan answer is enough.
    const std::string reach =
        " AND (EXISTS (SELECT 1 FROM fm27_interest fi WHERE fi.uid = p.uid AND fi.class = 'interested' AND "
        "fi.read_at = ? AND fi.game_date_packed = ? AND fi.club_id = ?) OR EXISTS (SELECT 1 FROM "
        "fm27_recruit fr "
        "WHERE fr.kind = 'loan' AND fr.uid = p.uid AND fr.class = 'interested' AND fr.read_at = ? AND "
        "fr.game_date_packed = ? AND fr.club_id = ?))";
    struct Case {
        std::string_view filter;
        std::string text;
        std::vector<BoundValue> values;
    };
    // The first case binds 15 values: 1 for age, 4 each for interest and loan, 6 for reach. A word
    // that isn't an answer class, as Interested with a capital or maybe, adds nothing. The last
    // three show that each of the fog switches drops the stored-answer filters and leaves the
    // other conditions in place.
    const std::vector<Case> cases = {
        {R"({"interest27":"interested","loan27":"notInterested","within_reach27":true,"age_min":1})",
         with_in_save(" AND p.age >= ?", interest + loan + reach),
         {I32(1), T("interested"), I64(1500), I64(777), I64(100), T("notInterested"), I64(1500), I64(777),
          I64(100), I64(1500), I64(777), I64(100), I64(1500), I64(777), I64(100)}},
        {R"({"interest27":"Interested","loan27":"maybe","within_reach27":false})", with_in_save(""), {}},
        {R"({"interest27":"interested","scout_fog":true})", with_in_save(""), {}},
        {R"({"loan27":"interested","ability_fog":true})", with_in_save(""), {}},
        {R"({"within_reach27":true,"scout_unknown_only":true})",
         with_in_save("", " AND NOT " + std::string(KNOWN)),
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.filter));
        const auto conditions = build_conditions(db, filter_from(c.filter), false, ConditionForm::Exists);
        EXPECT_EQ(conditions.sql.text, c.text);
        EXPECT_EQ(conditions.sql.values, c.values);
    }
    // The key is given even when no filter uses it, while fog withholds it, so read_key tells
    // whether stored answers apply to the search at all.
    EXPECT_EQ(build_conditions(db, filter_from("{}"), false, ConditionForm::Exists).read_key,
              (interest27::ReadKey{1500, 777, 100}));
    EXPECT_EQ(
        build_conditions(db, filter_from(R"({"scout_fog":true})"), false, ConditionForm::Exists).read_key,
        std::nullopt);
    // Same key values, but the uid test moves out of the subquery, as p.uid IN already ties the
    // answer to the player.
    const auto membership =
        build_conditions(db, filter_from(R"({"within_reach27":true})"), false, ConditionForm::Membership);
    EXPECT_EQ(membership.sql.text,
              with_in_save(
                  "", " AND (p.uid IN (SELECT fi.uid FROM fm27_interest fi WHERE fi.class = 'interested' AND "
                      "fi.read_at = ? AND fi.game_date_packed = ? AND fi.club_id = ?) OR p.uid IN (SELECT "
                      "fr.uid FROM fm27_recruit fr WHERE fr.kind = 'loan' AND fr.class = 'interested' AND "
                      "fr.read_at = ? AND fr.game_date_packed = ? AND fr.club_id = ?))"));

    // The same answers under a save id that isn't FM27's: there is no key, and the filter adds
    // nothing instead of matching nobody.
    Connection other = two_read_verdict_save("fm26_career");
    const auto none =
        build_conditions(other, filter_from(R"({"interest27":"interested"})"), false, ConditionForm::Exists);
    EXPECT_EQ(none.sql.text, with_in_save(""));
    EXPECT_EQ(none.read_key, std::nullopt);
}

// Runs the filters and the sort against stored answers from start to end. The fourth player is
// interested in both tables, but by the older read, and so must not turn up in a filter's result
// or be placed ahead in the sort.
TEST(PlayerConditions, VerdictsOfAnotherReadNeitherMatchNorSort) {
    Connection db = two_read_verdict_save("fm27_career");
    std::vector<std::int64_t> uids;
    for (const auto& row : db::testing::query_rows(db, "SELECT uid FROM player ORDER BY uid"))
        uids.push_back(std::stoll(row[0]));
    // Gives the matching uids sorted, so the expectations don't hang on the order of the query. A
    // failed query is reported and counts as no match.
    auto matching = [&](std::string_view filter) {
        auto pairs = matching_player_uids(db, filter_from(filter));
        EXPECT_TRUE(pairs) << pairs.error();
        std::vector<std::int64_t> found;
        for (const auto& pair : pairs.value_or(std::vector<UidPair>{}))
            found.push_back(pair.uid);
        std::sort(found.begin(), found.end());
        return found;
    };
    EXPECT_EQ(matching(R"({"interest27":"interested"})"), (std::vector<std::int64_t>{uids[0], uids[4]}));
    EXPECT_EQ(matching(R"({"loan27":"interested"})"), (std::vector<std::int64_t>{uids[2], uids[5]}));
    EXPECT_EQ(matching(R"({"within_reach27":true})"),
              (std::vector<std::int64_t>{uids[0], uids[2], uids[4], uids[5]}));
    // Interested (2) first, then not interested (0); unknown and the older read's answer sort as NULL, by
    // uid.
    auto page = db::testing::page_of(db, filter_from(R"({"sort_by":"interest27"})"));
    EXPECT_EQ(db::testing::uids_of(page.rows),
              (std::vector<std::int64_t>{uids[0], uids[4], uids[1], uids[2], uids[3], uids[5]}));
    // Fog drops the sort by stored answers as well, leaving plain uid order; otherwise the order
    // would reveal what the empty column holds back.
    auto fogged = db::testing::page_of(db, filter_from(R"({"sort_by":"interest27","scout_fog":true})"));
    EXPECT_EQ(db::testing::uids_of(fogged.rows), uids);
}

// The figures for a managed reputation r are (10000 - r) * 100 and r + 100. For 1 that is 999900
// and 101; at 10000 the distance is 0, which exceeds 150 * (10000 - reputation) only for a player
// above 10000. At both ends of 64 bits the distance no longer fits, so plain 64-bit arithmetic
// would overflow and the figures are compared as text.
TEST(PlayerConditions, WithinReachFiguresAreExactAtTheEdgesOfSixtyFourBits) {
    struct Case {
        std::int64_t r;
        std::string_view distance;
        std::string_view floor;
    };
    for (const auto& c :
         std::vector<Case>{{1, "999900", "101"},
                           {10000, "0", "10100"},
                           {9223372036854775807, "-922337203685476580700", "9223372036854775907"},
                           {-9223372036854775807 - 1, "922337203685478580800", "-9223372036854775708"}}) {
        EXPECT_EQ(reach_distance_figure(c.r), c.distance) << c.r;
        EXPECT_EQ(reach_floor_figure(c.r), c.floor) << c.r;
    }
}

// joins_read gives one bit for each join that the aliases in an SQL text need, and source_block
// turns such bits into the FROM text. An alias has to match as a whole: s2 isn't s, and nn isn't
// n, or a subquery's own tables would pull in joins that the query doesn't use.
TEST(PlayerConditions, JoinsReadNameOnlyTheAliasesUsed) {
    EXPECT_EQ(joins_read(" AND p.age >= ? AND p.in_save = 1"), 0u);
    EXPECT_EQ(joins_read(" AND NOT EXISTS (SELECT 1 FROM staff s2 WHERE s2.uid = p.uid)"), 0u);
    EXPECT_EQ(joins_read("(CASE WHEN s.uid IS NULL THEN 0 ELSE s.apps END)"), unsigned{JOIN_STATS});
    EXPECT_EQ(joins_read("pn.nation_id AND nn.is_eu_member"), 0u);
    // ol is reached through oc, so naming the owner's league asks for the owner's club too;
    // without it the join would refer to an unknown alias.
    EXPECT_EQ(joins_read("ol.tier"), unsigned{JOIN_OWNER_LEAGUE | JOIN_OWNER_CLUB});
    EXPECT_EQ(joins_read("m.best_position_short, l.reputation, c.name, n.name"),
              unsigned{JOIN_MANAGED | JOIN_LEAGUE | JOIN_CLUB | JOIN_NATION});
    EXPECT_EQ(source_block(0), "FROM player p");
    // The joins come in an order of their own, club before statistics here. They're LEFT JOINs, so
    // a player without a club or statistics stays in the result.
    EXPECT_EQ(source_block(JOIN_STATS | JOIN_CLUB),
              "FROM player p LEFT JOIN club c ON c.id = p.native_club_id LEFT JOIN player_stats s ON s.uid = "
              "p.uid");
}

} // namespace
} // namespace tessary::db::queries
