/*
 * Compares two ways of running the same player search: the program's own statements, by a chosen
 * or forced route, and a plain literal form that serves as the reference. One generated save with
 * fixed contents feeds the tests; filters are built as JSON text, run both ways, and the response
 * text and total must be equal. Larger tests cross filters, sort keys, lenses, directions and
 * offsets, and one test with a save of its own pushes the reach figures to their limits. The last
 * test traces the statements a search runs and reads their query plans.
 */
#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "db/queries/player_list_row.hpp"
#include "db/queries/player_query.hpp"
#include "plausible_read.hpp"
#include "reader/ingest/player_ingest.hpp"
#include "search_fixture.hpp"

// The program's search statements against their plain texts: on one generated save, every filter field,
// sort key, lens, direction and offset gives the same page and total either way, and the same matches in
// uid mode (where the order is the database's own, so compared as a multiset).
namespace tessary::db::queries {
namespace {

using db::testing::exec;
using db::testing::filter_from;

// Offsets in the tests are picked against this number: 1100 and 1180 land near the end of the
// list, 5000 lies past it.
constexpr std::size_t PLAYERS = 1200;

// A read through the load's ingest, then what a read of a running game would add around it: clubs,
// leagues and nations, loans, season statistics, managed details, staff, players who left, knowledge,
// scores, and verdicts of the current read and of an older one.
Connection equivalence_save() {
    // Nothing here is random from run to run: the read has a fixed seed and the later changes
    // follow from the uid, so a failing filter fails again.
    Connection db = db::testing::fresh_save();
    auto read = testkit::make_plausible_read({.seed = 3, .players = PLAYERS, .staff = 0});
    auto ingested = ingest::ingest_players(db, read.players, 0, "native");
    if (!ingested) throw std::runtime_error(ingested.error());

    // The nations get ids 1 to 8, so the name of nation id sits at index id - 1.
    const char* nations[] = {"Spain",     "Brazil",  "France", "Norway",
                             "Argentina", "Germany", "Japan",  "Switzerland"};
    for (std::int64_t id = 1; id <= 8; ++id)
        db::testing::nation(db, {.id = id, .name = nations[id - 1]});
    // Eight leagues over nations 1 to 4 and tiers 1 to 3. League 10 gets tier 1 + 10 % 3 = 2 and
    // reputation 2000 + 3000 = 5000.
    for (std::int64_t id = 10; id < 18; ++id)
        db::testing::league(db, {.id = id,
                                 .name = "League " + std::to_string(id),
                                 .tier = static_cast<std::int32_t>(1 + id % 3),
                                 .nation_id = 1 + id % 4,
                                 .reputation = static_cast<std::int32_t>(2000 + id * 300)});
    // Forty clubs with scattered reputations: club 100 gets 1500 + 13700 % 8000 = 7200.
    for (std::int64_t id = 100; id < 140; ++id)
        db::testing::club(db, {.id = id,
                               .name = "Club " + std::to_string(id),
                               .league_id = 10 + id % 8,
                               .reputation = static_cast<std::int32_t>(1500 + (id * 137) % 8000)});
    // Each column takes its value from n = uid / 7 in whole numbers, with a modulus that differs
    // between most columns, so that the conditions overlap in many combinations. For n = 22 the
    // player has no club, competition or club reputation (22 % 11 = 0), a full-time contract (22 %
    // 9 = 4) and age 15 (22 % 22 = 0). The club reputation repeats the formula used for the clubs
    // above, so the copy agrees with the club's row. Nation ids run to 9, one more than there are
    // nations.
    exec(db, R"(UPDATE player SET
        native_club_id = CASE WHEN (uid / 7) % 11 = 0 THEN NULL ELSE 100 + (uid / 7) % 40 END,
        native_competition_id = CASE WHEN (uid / 7) % 11 = 0 THEN NULL ELSE 10 + ((uid / 7) % 40) % 8 END,
        native_nation_id = 1 + (uid / 7) % 9,
        club_reputation = CASE WHEN (uid / 7) % 11 = 0 THEN NULL ELSE 1500 + ((100 + (uid / 7) % 40) * 137) % 8000 END,
        contract_type = CASE (uid / 7) % 9 WHEN 0 THEN 'Loan' WHEN 1 THEN 'Youth' WHEN 2 THEN NULL ELSE 'Full-time' END,
        contract_owning_club_id = CASE WHEN (uid / 7) % 9 = 0 THEN 100 + ((uid / 7) + 7) % 40 END,
        in_save = CASE WHEN (uid / 7) % 17 = 0 THEN 0 ELSE 1 END,
        is_ours = CASE WHEN (uid / 7) % 29 = 0 THEN 1 ELSE 0 END,
        knowledge_level = (uid / 7) % 6,
        scout_percentile = CASE WHEN (uid / 7) % 5 = 0 THEN 100 ELSE (uid / 7) % 90 END,
        rec_score = CASE WHEN (uid / 7) % 3 = 0 THEN NULL ELSE ((uid / 7) % 1000) / 10.0 END,
        eff_score = CASE WHEN (uid / 7) % 4 = 0 THEN NULL ELSE ((uid / 7) % 77) * 1.5 END,
        top_ip_pct = ((uid / 7) % 101) * 1.0, top_oop_pct = CASE WHEN (uid / 7) % 2 = 0 THEN ((uid / 7) % 53) * 1.0 END,
        top_ip_proj_pct = ((uid / 7) % 37) * 1.0, top_oop_proj_pct = ((uid / 7) % 41) * 1.0,
        value_native = CASE WHEN (uid / 7) % 23 = 0 THEN 300000000 WHEN (uid / 7) % 31 = 0 THEN NULL ELSE value_native END,
        wage_native = CASE WHEN (uid / 7) % 19 = 0 THEN NULL ELSE wage_native END,
        happiness = ((uid / 7) % 7) - 3, future_transfer_club_id = CASE WHEN (uid / 7) % 13 = 0 THEN 101 END,
        sell_on_pct = CASE WHEN (uid / 7) % 15 = 0 THEN 10 END,
        transfer_listed = CASE WHEN (uid / 7) % 8 = 0 THEN 1 ELSE 0 END, loan_listed = CASE WHEN (uid / 7) % 10 = 0 THEN 1 ELSE 0 END,
        not_for_sale = CASE WHEN (uid / 7) % 12 = 0 THEN 1 ELSE 0 END, is_retiring = CASE WHEN (uid / 7) % 14 = 0 THEN 1 ELSE 0 END,
        release_clause_native = CASE WHEN (uid / 7) % 6 = 0 THEN (uid / 7) * 1000 END,
        agreed_playing_time = (uid / 7) % 23, body_type = (uid / 7) % 5, height_cm = 160 + (uid / 7) % 40,
        foot_left = (uid / 7) % 21, foot_right = ((uid / 7) * 3) % 21, sex = CASE WHEN (uid / 7) % 50 = 0 THEN 1 ELSE 0 END,
        reputation_world = CASE WHEN (uid / 7) % 16 = 0 THEN NULL ELSE ((uid / 7) * 53) % 10000 END,
        age = 15 + (uid / 7) % 22,
        common_name = CASE (uid / 7) % 6 WHEN 0 THEN NULL WHEN 1 THEN 'Núñez ' || uid WHEN 2 THEN 'Earl Axb'
                      WHEN 3 THEN 'Marco Ar' || ((uid / 7) % 9) WHEN 4 THEN 'e_x ' || uid ELSE 'Öztürk' END,
        native_surname = CASE WHEN (uid / 7) % 5 = 0 THEN NULL ELSE 'S' || ((uid / 7) % 50) END,
        reputation_current = ((uid / 7) * 71) % 10000)");
    // Players with n % 3 = 0 are skipped here. Every fourth n has no attempted passes, which would
    // put a zero under the pass percentage; the others have at least 500 attempts against at most
    // 499 completed, so the percentage stays below 100.
    exec(db, R"(INSERT OR REPLACE INTO player_stats (uid, apps, minutes, goals, assists, avg_rating, xg, xa,
                    key_passes, tackles_won, interceptions, passes_att, passes_comp)
                SELECT uid, (uid / 7) % 40, ((uid / 7) * 37) % 3500, (uid / 7) % 23, (uid / 7) % 13, 6.0 + ((uid / 7) % 20) / 10.0,
                       ((uid / 7) % 17) / 2.0, ((uid / 7) % 11) / 3.0, (uid / 7) % 50, (uid / 7) % 60, (uid / 7) % 45,
                       CASE WHEN (uid / 7) % 4 = 0 THEN 0 ELSE 500 + (uid / 7) % 900 END, 300 + (uid / 7) % 200
                FROM player WHERE (uid / 7) % 3 <> 0)");
    // The CASE has no ELSE, so every fifth player has a managed row whose best position is NULL,
    // unlike the players this statement skips.
    exec(db, R"(INSERT OR REPLACE INTO player_managed (uid, contract_expiry_packed, unavailable_for_loan,
                    listed_by_request, best_position_short)
                SELECT uid, 1000 + (uid / 7) % 500, (uid / 7) % 2, CASE WHEN (uid / 7) % 9 = 1 THEN 1 ELSE 0 END,
                       CASE (uid / 7) % 5 WHEN 0 THEN 'GK' WHEN 1 THEN 'DC' WHEN 2 THEN 'MC' WHEN 3 THEN 'ST' END
                FROM player WHERE (uid / 7) % 4 <> 1)");
    exec(db,
         "INSERT OR REPLACE INTO staff (uid, name, in_save) SELECT uid, 'x', (uid / 7) % 2 FROM player WHERE "
         "(uid / 7) % 20 = 0");
    // A player whose n divides by 12 gets both rows, club and nation, so the homegrown modes
    // overlap instead of splitting the players.
    exec(db, R"(INSERT OR REPLACE INTO player_homegrown (uid, scope, entity_id, hgty)
                SELECT uid, 'club', 100 + (uid / 7) % 40, 1 FROM player WHERE (uid / 7) % 4 = 0
                UNION ALL SELECT uid, 'nation', 1 + (uid / 7) % 8, 2 FROM player WHERE (uid / 7) % 6 = 0)");
    exec(db, R"(UPDATE player_nationality SET nation_id = 1 + (uid / 7) % 8,
                status = CASE (uid / 7) % 5 WHEN 0 THEN 'EligibleForNation' ELSE 'NoInfo' END)");
    // Together with the insert below this leaves some players with no nationality at all: those
    // whose n divides by 13 but not by 3.
    exec(db, "DELETE FROM player_nationality WHERE (uid / 7) % 13 = 0");
    // The second nation lies three further on in the circle of eight, so it is never the same as
    // the one set above. For n = 6 the player has nations 7 and 2.
    exec(db, R"(INSERT OR REPLACE INTO player_nationality (uid, nation_id, status)
                SELECT uid, 1 + (uid / 7 + 3) % 8, 'Citizen' FROM player WHERE (uid / 7) % 3 = 0)");
    // Goalkeeping at every familiarity, so that a slot's bound separates the natural from the listed.
    exec(db, R"(INSERT OR REPLACE INTO player_position (uid, slot, familiarity)
                SELECT uid, 'GK', (uid / 7) % 20 FROM player WHERE (uid / 7) % 7 = 3)");
    // The verdict rows below carry the same 777 as their game date.
    exec(db, "UPDATE save_meta SET game_date_packed = 777");
    db::testing::record_read(db, "fm27_equivalence", 100);
    // The date is set once more after the read is recorded. The quick read at 1500 matches the
    // read_at of the newer verdicts below, while those at 900 belong to an older read.
    exec(db, "UPDATE save_meta SET game_date_packed = 777, last_fast_read_at = 1500");
    // Only even n have a verdict, so a player can have a current one, an outdated one or none.
    exec(db, R"(INSERT INTO fm27_interest (uid, class, reason, read_at, game_date_packed, club_id, checked_at)
                SELECT uid, CASE (uid / 7) % 3 WHEN 0 THEN 'interested' WHEN 1 THEN 'notInterested' ELSE 'unknown' END,
                       NULL, CASE WHEN (uid / 7) % 4 = 0 THEN 900 ELSE 1500 END, 777, 100, 1 FROM player WHERE (uid / 7) % 2 = 0)");
    // The loan verdicts cover other players than the interest ones and go stale at another rhythm,
    // every fifth n in place of every fourth, so a filter on both meets mixed cases.
    exec(
        db,
        R"(INSERT INTO fm27_recruit (kind, uid, class, reason, read_at, game_date_packed, club_id, checked_at)
                SELECT 'loan', uid, CASE (uid / 7) % 3 WHEN 0 THEN 'notInterested' WHEN 1 THEN 'interested' ELSE 'unknown' END,
                       NULL, CASE WHEN (uid / 7) % 5 = 0 THEN 900 ELSE 1500 END, 777, 100, 1 FROM player WHERE (uid / 7) % 3 <> 2)");
    // The planner's statistics, as a read's bulk write leaves them: the program chooses its counts and
    // pages by them.
    exec(db, "ANALYZE player");
    return db;
}

// Built on first use and then shared, because a save of this size is costly to make for each test.
// Tests that use it must leave the players' rows as they are; one that rewrites them builds its
// own.
Connection& shared_save() {
    static Connection db = equivalence_save();
    return db;
}

// Lists up to 40 uids in descending order, so the order asked for differs from the table's. The
// condition n % 17 = 0 is the one that marked players as no longer in the save, so such players
// are asked for too.
std::string some_uids(Connection& db) {
    std::string list;
    for (const auto& row : db::testing::query_rows(db, "SELECT uid FROM player WHERE (uid / 7) % 17 = 0 OR "
                                                       "(uid / 7) % 97 = 1 ORDER BY uid DESC LIMIT 40"))
        list += (list.empty() ? "" : ",") + row[0];
    // Repeats the first uid and adds a fixed one at the end: a list of 21,14 becomes
    // 21,14,21,123456789. A repeated uid must not repeat a player in one form and not in the
    // other.
    return list + "," + list.substr(0, list.find(',')) + ",123456789";
}

// Every field of the filter at least once; the verdict fields read the save's current read.
std::vector<std::string> filter_table(Connection& db) {
    // Each entry has to end in its closing brace, because some tests cut that character off and
    // append sort and paging fields. Several entries are there for an edge: an underscore, which
    // LIKE would take as any one character; a name without its accents; the largest 64-bit
    // reputation, which times 130 no longer fits in 64 bits; and retiring players both required
    // and hidden. An entry may set its own sort key or lens, which the callers check before they
    // add one.
    return {
        R"({})",
        R"({"q":"a"})",
        R"({"q":"e_"})",
        R"({"q":"NUNEZ"})",
        R"({"age_min":20,"age_max":28,"value_min":100000,"value_max":20000000})",
        R"({"club_id":105,"nation_id":3,"sex":0,"is_ours_only":true})",
        R"({"slot":"DCL","position_exact":false})",
        R"({"slot":"GK","slot_familiarity_min":10})",
        R"({"slot":"DC","age_max":30,"hide_retiring":true,"hide_staff_employed":true})",
        R"({"slot":"GK","age_min":18,"value_max":900000000})",
        R"({"attr_minimums":[["Pace",12],["Finishing",10]]})",
        R"({"attr_any_of":[["Pace",14],["Passing",13],["Tackling",12]],"attr_any_min":2})",
        R"({"pa_min":120,"pa_max":170,"ca_min":80,"ca_max":150})",
        R"({"wage_max":30000,"contract_expiry_max_packed":1300,"exclude_loan_blocked":true})",
        R"({"free_agents_only":true})",
        R"({"exclude_free_agents":true,"has_release_clause":true,"release_clause_max":20000000})",
        R"({"unsettled":true,"has_future_transfer":true})",
        R"({"has_sell_on":true,"is_regen":false})",
        R"({"is_regen":true})",
        R"({"height_min":170,"height_max":190,"body_type":2,"strong_foot":"both"})",
        R"({"strong_foot":"left"})",
        R"({"strong_foot":"right"})",
        R"({"reach_managed_club_rep":4000,"reach_managed_league_rep":3500,"reach_threshold_x100":130,
            "reach_managed_league_tier":2,"reach_managed_league_nation_id":2,"reach_value_cap":5000000,
            "reach_wage_cap":40000})",
        R"({"reach_managed_club_rep":4000,"reach_threshold_x100":160,"reach_managed_league_tier":1,
            "reach_managed_league_nation_id":3})",
        R"({"reach_managed_club_rep":9223372036854775807,"reach_threshold_x100":130})",
        R"({"reach_managed_club_rep":2500,"reach_threshold_x100":130})",
        R"({"uids":[)" + some_uids(db) + "]}",
        R"({"homegrown_mode":"club"})",
        R"({"homegrown_mode":"nation","homegrown_nation_id":3})",
        R"({"homegrown_mode":"either","homegrown_club_id":104})",
        R"({"homegrown_mode":"none"})",
        R"({"nation_ids":[1,2,5],"competition_ids":[10,12,14],"league_reputation_min":5000})",
        R"({"slots":["STCL","AMCR","DMC"]})",
        R"({"slots_all":["DCL","DCR"],"position_exact":true})",
        R"({"contract_type":"Loan","hide_retiring":true})",
        R"({"retiring_only":true,"hide_retiring":true})",
        R"({"hide_staff_employed":true,"transfer_listed_only":true})",
        R"({"loan_listed_only":true})",
        R"({"apps_min":5,"minutes_min":900,"apps_max":35,"minutes_max":3000})",
        R"({"gem_only":true})",
        R"({"goals_min":3,"assists_min":2,"avg_rating_min":6.8,"rec_score_min":30})",
        R"({"goals_per90_min":0.3,"assists_per90_min":0.1})",
        R"({"ga_per90_min":0.5})",
        R"({"stat_filters":[{"metric":"goals","min":0.2,"per90":true},{"metric":"pass_pct","min":60},
            {"metric":"tackles_won","max":40}]})",
        R"({"stat_filters":[{"metric":"non_penalty_goals","min":1},{"metric":"minutes","min":900,"per90":true}]})",
        R"({"exclude_not_for_sale":true,"eu_status":"eu"})",
        R"({"eu_status":"non_eu"})",
        R"({"eu_status":"unknown"})",
        R"({"role_attr_weights":[["Pace",3],["Tackling",2]],"role_fit_min":55,"role_fit_max":90})",
        R"({"role_attr_weights":[["Pace",1]],"role_fit_slots":["DC","ST"],"role_fit_min":40,
            "role_fit_current_only":true})",
        R"({"role_attr_weights":[["Pace",3],["Tackling",2]],"role_fit_min":30,"club_id":103})",
        R"({"scout_fog":true,"ca_min":100})",
        R"({"scout_unknown_only":true})",
        R"({"scout_unknown_only":true,"pa_min":100})",
        R"({"ability_fog":true,"ca_min":120,"gem_only":true,"sort_by":"pa"})",
        R"({"interest27":"interested"})",
        R"({"interest27":"unknown","loan27":"interested"})",
        R"({"within_reach27":true})",
        R"({"within_reach27":true,"scout_fog":true})",
        R"({"hide_retiring":true,"hide_staff_employed":true,"age_max":23,"pa_min":140,"eu_status":"eu",
            "slots":["DC"],"minutes_min":450})",
    };
}

// Holds keys with and without an index, an attribute key with no attribute after the colon, and
// the word unknown. The odd ones must not fail; both forms have to settle on the same order for
// them.
const std::vector<std::string> SORT_KEYS = {"ca",
                                            "pa",
                                            "xg",
                                            "xa",
                                            "age",
                                            "sex",
                                            "gender",
                                            "pos",
                                            "wage",
                                            "name",
                                            "surname",
                                            "apps",
                                            "minutes",
                                            "goals",
                                            "assists",
                                            "value",
                                            "save_pct",
                                            "eff_score",
                                            "rec_score",
                                            "avg_rating",
                                            "key_passes",
                                            "tackles_won",
                                            "interceptions",
                                            "release_clause",
                                            "top_ip_pct",
                                            "top_oop_pct",
                                            "top_ip_proj_pct",
                                            "top_oop_proj_pct",
                                            "interest27",
                                            "attr:Pace",
                                            "attr:",
                                            "unknown"};

// Keeps the rows as the response text, so a comparison covers every member, its formatting and the
// order of the players at once.
struct Answer {
    std::string rows;
    std::int64_t total = 0;
};

// Runs one page and turns an error of the search or of the response into an exception, which gtest
// reports as a failure of the running test. The route has a default because only some tests force
// one.
Answer page(Connection& db, const PlayerFilter& filter, StatementForm form,
            PageRoute route = PageRoute::Chosen) {
    auto answer = query_players(db, filter, false, nullptr, form, route);
    if (!answer) throw std::runtime_error(answer.error());
    auto rows = respond_player_rows(std::move(answer->rows));
    if (!rows) throw std::runtime_error(rows.error());
    // Only the rows were moved out of the answer above, so its total can still be read.
    return {std::move(*rows), answer->total};
}

// Passing a sink switches the search to uid mode, where matches go into the vector instead of a
// page.
std::vector<std::pair<std::int64_t, std::string>> uid_pairs(Connection& db, const PlayerFilter& filter,
                                                            StatementForm form) {
    std::vector<UidPair> sink;
    auto answer = query_players(db, filter, false, &sink, form);
    if (!answer) throw std::runtime_error(answer.error());
    std::vector<std::pair<std::int64_t, std::string>> pairs;
    for (const auto& pair : sink)
        pairs.emplace_back(pair.uid, pair.common_name.value_or("<null>"));
    // Sorting removes the order but keeps repeats, so a player matched twice by one form shows up
    // as a difference.
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

// The heart of most tests here. The forced route goes to the program's form only; the literal form
// runs without one, so each route is measured against the same reference.
void expect_same(Connection& db, const std::string& json, PageRoute route = PageRoute::Chosen) {
    SCOPED_TRACE(json);
    const auto filter = filter_from(json);
    const auto fast = page(db, filter, StatementForm::Program, route);
    const auto literal = page(db, filter, StatementForm::Literal);
    EXPECT_EQ(fast.total, literal.total);
    EXPECT_EQ(fast.rows, literal.rows);
}

// Run under both careers: reach decisions need a save whose club reputations count (not FM27), stored
// verdicts an FM27 career.
TEST(SearchEquivalence, EveryFilterFieldGivesTheSamePageTotalAndUidsEitherWay) {
    // Page, total and uid matches are compared for each entry of the table, once under each kind
    // of save id.
    Connection& db = shared_save();
    for (const auto* save_id : {"fm26_equivalence", "fm27_equivalence"}) {
        SCOPED_TRACE(save_id);
        // The loop ends on the id the save was built with, so later tests on the shared save find
        // it unchanged.
        ASSERT_TRUE(db.execute("UPDATE save_meta SET save_id = ?1", std::string(save_id)));
        std::int64_t narrowed = 0;
        for (const auto& json : filter_table(db)) {
            expect_same(db, json);
            // The trace inside expect_same ended when it returned, so the filter is named again
            // for the checks that follow.
            SCOPED_TRACE(json);
            const auto filter = filter_from(json);
            const auto fast = uid_pairs(db, filter, StatementForm::Program);
            EXPECT_EQ(fast, uid_pairs(db, filter, StatementForm::Literal));
            const auto everyone = count_players(db, PlayerFilter{});
            // Counts the filters that keep some players but not all. Two forms that both answer
            // nothing would agree without proving much.
            if (!fast.empty() && everyone && static_cast<std::int64_t>(fast.size()) < *everyone) ++narrowed;
        }
        EXPECT_GT(narrowed, 40) << "most filters narrow the list without emptying it";
    }
}

// The reach gate's tests decide most players by a plain comparison before the formula: reputations, club
// reputations, values and wages at the extremes of 64 bits, just either side of each limit, real, text and
// NULL must land where the formula puts them, for club reputations from 1 to the largest.
TEST(SearchEquivalence, ReachAgreesAtTheEdgesOfEveryFigure) {
    // This test overwrites reputations, values and wages, so it must not touch the shared save.
    Connection db = equivalence_save();
    exec(db, "UPDATE save_meta SET save_id = 'fm26_equivalence'");
    // The first set has ordinary caps, the second the smallest 64-bit number as the value cap, the
    // third the largest as the wage cap. A set without a given cap also covers the search with
    // that cap absent.
    const std::vector<std::string> reach = {
        R"("reach_threshold_x100":130,"reach_value_cap":5000000,"reach_wage_cap":40000)",
        R"("reach_threshold_x100":160,"reach_value_cap":-9223372036854775808)",
        R"("reach_threshold_x100":130,"reach_wage_cap":9223372036854775807)"};
    // The values cluster where arithmetic changes. 92233720368547758 is the largest number that
    // still fits in 64 bits after multiplying by 100, and 9223372036854775707 is the largest
    // 64-bit number less 100. The smallest 64-bit number is in the list too.
    const std::vector<std::string> reputations = {"1",
                                                  "4000",
                                                  "4300",
                                                  "9900",
                                                  "10000",
                                                  "10001",
                                                  "92233720368547758",
                                                  "9223372036854775707",
                                                  "9223372036854775807",
                                                  "-9223372036854775808"};
    // Runs every reputation with every set of caps. The uid comparison is always made; whole pages
    // are added only when asked, since they depend on the stored values being ones a row can show.
    auto agree = [&](bool pages) {
        for (const auto& rep : reputations)
            for (const auto& kind : reach) {
                const std::string fields = fmt::format(R"("reach_managed_club_rep":{},{})", rep, kind);
                // Sorting by value puts the extreme values written by the test at the ends of the
                // pages.
                if (pages) expect_same(db, "{" + fields + R"(,"sort_by":"value"})");
                SCOPED_TRACE(fields);
                const auto filter = filter_from("{" + fields + "}");
                EXPECT_EQ(uid_pairs(db, filter, StatementForm::Program),
                          uid_pairs(db, filter, StatementForm::Literal));
            }
    };
    // Integers and NULL, as the read writes them: whole pages.
    exec(db, R"(UPDATE player SET
        reputation_world = CASE (uid / 7) % 13 WHEN 0 THEN 9223372036854775807 WHEN 1 THEN -9223372036854775808
            WHEN 2 THEN 4100 WHEN 3 THEN 4099 WHEN 4 THEN 7495 WHEN 8 THEN NULL WHEN 9 THEN 61489146912365
            ELSE reputation_world END,
        reputation_current = CASE (uid / 7) % 11 WHEN 0 THEN -9223372036854775808 WHEN 1 THEN 9223372036854775807
            WHEN 2 THEN 4101 WHEN 5 THEN NULL ELSE reputation_current END,
        club_reputation = CASE (uid / 7) % 9 WHEN 0 THEN 9223372036854775807 WHEN 1 THEN -9223372036854775808
            WHEN 2 THEN 4400 WHEN 3 THEN 4399 WHEN 4 THEN 4398 WHEN 6 THEN 1099511627776 WHEN 7 THEN NULL WHEN 8 THEN 4401
            ELSE club_reputation END,
        value_native = CASE (uid / 7) % 7 WHEN 0 THEN 9223372036854775807 WHEN 1 THEN 5000000 WHEN 2 THEN 5000001
            ELSE value_native END,
        wage_native = CASE (uid / 7) % 5 WHEN 0 THEN 40000 WHEN 1 THEN 40001 WHEN 2 THEN -9223372036854775808
            ELSE wage_native END)");
    // The figures sit at and just past the caps of the first set: values of 5000000 and 5000001
    // against a cap of 5000000, wages of 40000 and 40001 against 40000.
    agree(true);
    // Reals, texts and blobs, which the page's rows cannot show: the matches in uid mode.
    exec(db, R"(UPDATE player SET
        reputation_world = CASE (uid / 7) % 13 WHEN 4 THEN 7495.5 WHEN 5 THEN 'high' WHEN 6 THEN 1e300
            WHEN 7 THEN -1e300 ELSE reputation_world END,
        reputation_current = CASE (uid / 7) % 11 WHEN 3 THEN 9999.5 WHEN 4 THEN x'00' ELSE reputation_current END,
        club_reputation = CASE (uid / 7) % 9 WHEN 4 THEN 4399.99 WHEN 5 THEN 'x' WHEN 7 THEN 3e18 WHEN 8 THEN 4400.5
            ELSE club_reputation END,
        value_native = CASE (uid / 7) % 7 WHEN 3 THEN 5000000.5 WHEN 4 THEN 'v' ELSE value_native END,
        wage_native = CASE (uid / 7) % 5 WHEN 3 THEN 'w' WHEN 4 THEN 40000.5 ELSE wage_native END)");
    // The second update keeps what it does not name, so the earlier extremes are tested again
    // beside the new types. Values with remainder 1 are still exactly 5000000, while remainder 3
    // now has 5000000.5 and remainder 4 a text.
    agree(false);
}

TEST(SearchEquivalence, EverySortKeyLensDirectionAndOffsetGivesTheSamePage) {
    Connection& db = shared_save();
    // Each fragment that is not empty ends in a comma, so it can stand in front of the sort key
    // and the empty one leaves valid JSON.
    const std::vector<std::string> lenses = {
        "", R"("scout_fog":true,)", R"("ability_fog":true,"scout_fog":true,)", R"("ability_fog":true,)"};
    // The product is 32 keys by 4 lenses by 2 directions by 4 pagings, so 1024 filters, each run
    // both ways. The offset of 1100 comes without a limit and so tests the default one; at 5000
    // the page is empty while the total must still be right.
    for (const auto& key : SORT_KEYS)
        for (const auto& lens : lenses)
            for (const auto* direction : {"asc", "desc"})
                for (const auto* paging : {R"("limit":50)", R"("limit":40,"offset":35)", R"("offset":1100)",
                                           R"("limit":10,"offset":5000)"})
                    expect_same(db, fmt::format(R"({{{}"sort_by":"{}","sort_dir":"{}",{}}})", lens, key,
                                                direction, paging));
}

// The value order is read in two parts (known values, then the rest): pages that end before, straddle or
// start past the players without a known value, up to past the last match.
TEST(SearchEquivalence, ValuePagesAgreeOnEitherSideOfThePlayersWithoutAKnownValue) {
    Connection& db = shared_save();
    // The total sets where the loop below stops, which is at most ten past the last match.
    const auto total = count_players(db, filter_from(R"({"sort_by":"value"})"));
    ASSERT_TRUE(total);
    for (const auto* direction : {"asc", "desc"})
        for (std::int64_t offset = 0; offset <= *total + 10; offset += 9)
            expect_same(db, fmt::format(R"({{"sort_by":"value","sort_dir":"{}","limit":{},"offset":{}}})",
                                        direction, 1 + offset % 13, offset));
}

// An order no index gives is read in two parts as well (players whose sort value is known, sorted; then the
// rest by uid): pages on either side of the last known value under the Scout lens (which hides most values),
// for a statistic (unknown without a statistics row) and for the attribute order, up to past the last match.
TEST(SearchEquivalence, UnindexedPagesAgreeOnEitherSideOfThePlayersWithoutAKnownValue) {
    Connection& db = shared_save();
    // These are fragments without braces, since they are used alone for the count and with paging
    // for the pages.
    for (const auto* sort :
         {R"("scout_fog":true,"sort_by":"ca")", R"("scout_fog":true,"sort_by":"rec_score")",
          R"("sort_by":"xg")", R"("sort_by":"attr:Pace")"}) {
        // The two outer pairs of braces are escapes that put one real pair around the fragment.
        const auto total = count_players(db, filter_from(fmt::format("{{{}}}", sort)));
        ASSERT_TRUE(total);
        for (const auto* direction : {"asc", "desc"})
            for (std::int64_t offset = 0; offset <= *total + 10; offset += 23)
                expect_same(db,
                            fmt::format(R"({{{},"sort_dir":"{}","limit":{},"offset":{}}})", sort, direction,
                                        1 + offset % 29, offset),
                            PageRoute::Sort);
    }
}

// The sort keys the player table keeps an index for.
const std::vector<std::string> INDEXED_KEYS = {"ca",
                                               "pa",
                                               "age",
                                               "wage",
                                               "name",
                                               "surname",
                                               "value",
                                               "eff_score",
                                               "rec_score",
                                               "release_clause",
                                               "top_ip_pct",
                                               "top_oop_pct",
                                               "top_ip_proj_pct",
                                               "top_oop_proj_pct"};

// A walk down an index reads the players of its highest value first, by uid, then the values below: pages
// that end inside, straddle or start past that value's players, for every indexed key, with and without a
// filter that leaves some of them out.
TEST(SearchEquivalence, WalkedPagesAgreeAcrossTheHighestValue) {
    // Only the descending order is tried, as the highest value comes first there. The limits go
    // from 1 to 7 rows: offset 6 reads 7 rows, offset 12 reads 6, so small groups of equal values
    // are met from several sides.
    Connection& db = shared_save();
    for (const auto& key : INDEXED_KEYS)
        for (const auto* filter : {"", R"("age_max":25,)"})
            for (std::int64_t offset = 0; offset <= 40; offset += 3)
                expect_same(db,
                            fmt::format(R"({{{}"sort_by":"{}","sort_dir":"desc","limit":{},"offset":{}}})",
                                        filter, key, 1 + offset % 7, offset),
                            PageRoute::Walk);
}

// A page is found by walking the sort's index and testing each player on the way (orders an index gives),
// by counting and then sorting every match, by sorting only the matches whose value the Scout lens shows
// (found through the index of the value it hides), or by counting in the pass that sorts: each route gives
// the literal page and total for every filter, every key, both directions, pages across the players without
// a value and pages past the last match.
TEST(SearchEquivalence, EveryRouteToAPageGivesTheSamePage) {
    // The first half of each turn crosses the sort keys with pages near and past the end, the
    // second puts every filter through the same route.
    Connection& db = shared_save();
    const auto filters = filter_table(db);
    for (const auto route : {PageRoute::Walk, PageRoute::Sort, PageRoute::SortShown, PageRoute::OnePass}) {
        // Names the route in a failure, since the filter text alone does not show which one ran.
        SCOPED_TRACE(route == PageRoute::Walk        ? "walk"
                     : route == PageRoute::Sort      ? "sort"
                     : route == PageRoute::SortShown ? "sort shown"
                                                     : "one pass");
        // A walk needs an index that gives the order, so that route is limited to the indexed
        // keys; the others take every key.
        const auto& keys = route == PageRoute::Walk ? INDEXED_KEYS : SORT_KEYS;
        // The route that sorts only the shown matches makes sense only where the Scout lens hides
        // some, so the lens is switched on for it.
        const std::string lens = route == PageRoute::SortShown ? R"("scout_fog":true,)" : "";
        for (const auto& key : keys)
            for (const auto* direction : {"asc", "desc"})
                for (const auto* paging : {R"("limit":40)", R"("limit":60,"offset":1030)",
                                           R"("limit":25,"offset":1180)", R"("limit":10,"offset":5000)"})
                    expect_same(db,
                                fmt::format(R"({{{}"sort_by":"{}","sort_dir":"{}",{}}})", lens, key,
                                            direction, paging),
                                route);
        // The sort key rotates with the filter's position and the direction alternates, which
        // spreads the keys over the filters without running every pair. Filter 0 under the walk
        // becomes a search by ca, ascending; filter 1 one by pa, descending.
        for (std::size_t i = 0; i < filters.size(); ++i) {
            // A copy, because the brace is cut off and the same filters are needed for the next
            // route.
            auto json = filters[i];
            json.pop_back(); // the closing brace
            // A filter that brings its own sort key keeps it; adding a second would put the same
            // member into the object twice.
            const std::string sort = json.find("\"sort_by\"") == std::string::npos
                                         ? fmt::format(R"("sort_by":"{}",)", keys[i % keys.size()])
                                         : "";
            // The same care for the lens: it is added only where the filter does not set it
            // already.
            const std::string shown = json.find("\"scout_fog\"") == std::string::npos ? lens : "";
            // The comma depends on what is left of the filter. The empty filter is reduced to a
            // single opening brace and needs none, while any other needs one before the added
            // fields.
            for (const auto* paging : {R"("limit":30,"offset":10)", R"("limit":50,"offset":400)"})
                expect_same(db,
                            fmt::format(R"({}{}{}{}"sort_dir":"{}",{}}})", json, json.size() > 1 ? "," : "",
                                        sort, shown, i % 2 == 0 ? "asc" : "desc", paging),
                            route);
        }
    }
}

TEST(SearchEquivalence, FiltersKeepTheirAnswersUnderEverySortAndPage) {
    // Here no route is forced, so this covers the choice the program makes by itself for a filter
    // combined with a sort and a page.
    Connection& db = shared_save();
    const auto filters = filter_table(db);
    for (std::size_t i = 0; i < filters.size(); ++i) {
        // Key, direction and offset all follow from the position. Filter 4, the one on age and
        // value, is sorted by age, ascending, from offset 10.
        const auto& key = SORT_KEYS[i % SORT_KEYS.size()];
        auto json = filters[i];
        json.pop_back(); // the closing brace
        // As above, a sort key inside the filter wins over the rotating one.
        const std::string sort =
            json.find("\"sort_by\"") == std::string::npos ? fmt::format(R"("sort_by":"{}",)", key) : "";
        expect_same(db,
                    fmt::format(R"({}{}{}"sort_dir":"{}","limit":30,"offset":{}}})", json,
                                json.size() > 1 ? "," : "", sort, i % 2 == 0 ? "asc" : "desc", (i % 3) * 10));
    }
}

} // namespace
} // namespace tessary::db::queries

namespace tessary::db::queries {
namespace {

// The statements a search ran that name the narrow player index.
std::vector<std::string> search_index_statements(Connection& db, const PlayerFilter& filter) {
    // Collects the texts through SQLite's statement trace while one search runs. The callback gets
    // the vector's address as its context, so the trace must be off again before the vector goes
    // away.
    std::vector<std::string> texts;
    // The lambda captures nothing, because SQLite takes a plain C function pointer; that is why
    // the vector travels through the context argument.
    sqlite3_trace_v2(
        db.handle(), SQLITE_TRACE_STMT,
        [](unsigned, void* context, void* statement, void*) -> int {
            // For this kind of event the third argument is the prepared statement. Its text still
            // has the placeholders in place of the bound values.
            const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
            if (sql != nullptr &&
                std::string_view(sql).find("INDEXED BY idx_player_search") != std::string::npos)
                static_cast<std::vector<std::string>*>(context)->emplace_back(sql);
            return 0;
        },
        &texts);
    auto answer = query_players(db, filter, false, nullptr);
    // Switched off before the error check, as a throw from there would otherwise leave the
    // connection with a pointer to a destroyed vector.
    sqlite3_trace_v2(db.handle(), 0, nullptr, nullptr);
    if (!answer) throw std::runtime_error(answer.error());
    return texts;
}

// A count over most players whose conditions read only the columns of the narrow player index (the list's
// flags, sex, age, abilities, name), with or without a slot's position rows joined to it, and the Scout
// lens's pass over the players whose ability it shows, read that index and never the player rows; their
// answers are the plain statements' ones.
TEST(SearchEquivalence, CountsAndShownValuesOfTheNarrowColumnsReadOnlyTheSearchIndex) {
    // The plan depends on the planner's statistics, which the shared save gathers with ANALYZE
    // once its rows are in place.
    Connection& db = shared_save();
    // Pairs the extra filter fields with the opening words of the first statement expected to name
    // the index.
    struct Case {
        std::string fields;
        std::string_view statement;
    };
    const Case cases[] = {
        {R"("age_max":30,"sex":0)", "SELECT COUNT(*)"},
        {R"("age_min":18,"ca_min":1)", "SELECT COUNT(*)"},
        {R"("q":"ar")", "SELECT COUNT(*)"},
        {R"("slot":"DC","age_max":33)", "SELECT COUNT(*) FROM player_position pp CROSS JOIN"},
        {R"("scout_fog":true,"sort_by":"ca")", "SELECT p.uid"},
    };
    for (const auto& c : cases) {
        // Both hide flags are in every case, as the usual list sends them, so the index has to
        // cover those conditions as well.
        const std::string json = R"({"hide_retiring":true,"hide_staff_employed":true,)" + c.fields + "}";
        SCOPED_TRACE(json);
        // The answer is checked before the plan: reading only the index is worth nothing if the
        // players differ.
        expect_same(db, json);
        const auto texts = search_index_statements(db, filter_from(json));
        // Without this the loop over the statements could run zero times and the test would pass
        // without having looked at a plan.
        ASSERT_FALSE(texts.empty());
        EXPECT_TRUE(texts.front().starts_with(c.statement)) << texts.front();
        for (const auto& text : texts) {
            std::string plan;
            // This only asks for the plan and does not run the search. The last column of each row
            // holds the readable step, and the line break added after it is used by the second
            // check below.
            for (const auto& row : db::testing::query_rows(db, "EXPLAIN QUERY PLAN " + text))
                plan += row.back() + "\n";
            // The word COVERING is what matters: SQLite prints it when every column needed is in
            // the index, so the player rows are not read.
            EXPECT_NE(plan.find("USING COVERING INDEX idx_player_search"), std::string::npos) << text << "\n"
                                                                                              << plan;
            // A full scan of the table prints nothing after the alias, so the line ends right
            // there. A scan through the index goes on with the index's name after the alias and
            // does not match this text.
            EXPECT_EQ(plan.find("SCAN p\n"), std::string::npos) << plan;
        }
    }
}

} // namespace
} // namespace tessary::db::queries
