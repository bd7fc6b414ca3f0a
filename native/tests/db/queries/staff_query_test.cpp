/*
 * The staff search is tested from the SQL text it builds to the rows it returns. A filter without
 * a role is ordered and paged in SQL; with a role the rows are scored, filtered, ordered and paged
 * in memory, and both paths must agree on totals and page limits. Most tests fill a StaffWorld,
 * set filter fields one after another and compare uids, so a field set earlier still applies until
 * it is reset. The fixture at the end adds stored verdicts, which count only when they belong to
 * the current read of the save.
 */
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "../save_fixture.hpp"
#include "db/queries/search_text.hpp"
#include "db/queries/staff_query.hpp"
#include "staff_world.hpp"

namespace tessary::db::queries {
namespace {

using testing::exec;
using testing::ratings;
using testing::StaffSpec;
using testing::StaffWorld;
using Uids = std::vector<std::int64_t>;

// ---- the statement text, assembled here from the rules it follows ----

std::string R(std::int64_t p) {
    // The position p counts from one, so ordinal 14 is read with p = 15. The blob holds the bytes
    // 0 to 20 in order, and instr gives a one-based position: a byte of 15 is found at 16, and
    // minus one gives 15. A byte above 20 is not found, so 0 minus one gives -1, the mark of a
    // rating that cannot be read.
    return "(instr(x'000102030405060708090a0b0c0d0e0f1011121314', substr(s.preferred_jobs, " +
           std::to_string(p) + ", 1)) - 1)";
}

// The condition holds for someone without a club job who rates ordinal 8 at 10 or more and the
// other fourteen of the first fifteen ordinals at 0 or 1. With more than one argument min and max
// are plain functions over the list, not aggregates. The lower bound of 0 matters because an
// unreadable rating of -1 would otherwise pass as small.
std::string U() {
    std::string list;
    for (int p = 1; p <= 15; ++p) {
        // Byte 9 is ordinal 8, which has its own lower bound of 10 and could never also be at most
        // 1.
        if (p == 9) continue;
        if (!list.empty()) list += ", ";
        list += R(p);
    }
    return "(ap.job_byte IS NULL AND s.preferred_jobs IS NOT NULL AND length(s.preferred_jobs) > 14 AND " +
           R(9) + " >= 10 AND min(" + list + ") >= 0 AND max(" + list + ") <= 1)";
}

TEST(StaffQuery, BuildsEveryFragmentInItsOrderWithItsText) {
    StaffWorld world; // no save_meta row: club reputations count, so the reach fragment stays
    StaffFilter filter;
    filter.q = "Ab";
    filter.job = 2;
    filter.job_in = {2, 26};
    filter.preferred_job_ordinal = 14;
    filter.preferred_job_min = 15;
    filter.hireable_only = true;
    filter.hide_managers = true;
    filter.club_id = 10;
    filter.nation_id = 1;
    filter.coaching_license_min = 3;
    filter.age_min = 30;
    filter.age_max = 60;
    // The middle name has the wrong case and is no attribute, so it adds neither a fragment nor a
    // parameter; the two around it keep their order.
    filter.attr_minimums = {{"coach_tactical", 15}, {"Coach_tactical", 20}, {"med_physiotherapy", 9}};
    filter.uids = {1, 2};
    filter.competition_ids = {100, 101};
    filter.league_reputation_min = 4000;
    filter.reach_managed_club_rep = 4000;

    // The CASE puts the same two conditions into a column that hireable_only appends as filters,
    // so the flag shown and the filter cannot disagree.
    std::string hireable =
        "CASE WHEN (ap.job_byte IS NULL OR ap.job_byte NOT IN (4,6,8,24,38,46,66,70)) AND NOT " + U() +
        " THEN 1 ELSE 0 END";
    std::string select(SQL_STAFF_SELECT);
    // Finding the same position from both ends shows that the placeholder occurs once, so the
    // single replace of its 15 characters below is enough.
    ASSERT_EQ(select.find("{HIREABLE_CASE}"), select.rfind("{HIREABLE_CASE}"));
    select.replace(select.find("{HIREABLE_CASE}"), 15, hireable);
    EXPECT_EQ(staff_select_sql(), select);
    EXPECT_EQ(preferred_job_rating_sql("s", "ap"), U());

    // The job list, the ordinal's byte position and its minimum are written into the text as
    // numbers. The remaining values are bound, and the order of the fragments is also the order in
    // which they must be bound.
    std::string expected =
        select + " WHERE 1=1" + " AND fmt_fold(s.name) LIKE ?" + " AND ap.job_byte = ?" +
        " AND (ap.job_byte IS NULL OR ap.job_byte IN (2,26))" +
        " AND (s.preferred_jobs IS NULL OR length(s.preferred_jobs) <= 14 OR " + R(15) + " < 0 OR " + R(15) +
        " >= 15)" + " AND (ap.job_byte IS NULL OR ap.job_byte NOT IN (4,6,8,24,38,46,66,70))" + " AND NOT " +
        U() + " AND (ap.job_byte IS NULL OR ap.job_byte != 16)" + " AND ap.employer_id = ?" +
        " AND s.nation_id = ?" + " AND s.coaching_license >= 1 AND s.coaching_license <= ?" +
        " AND s.age >= ?" + " AND s.age <= ?" + " AND s.coach_tactical >= ?" +
        " AND s.med_physiotherapy >= ?" + " AND s.uid IN (?,?)" + " AND c.league_id IN (?,?)" +
        " AND EXISTS (SELECT 1 FROM league lg WHERE lg.id = c.league_id AND lg.reputation >= ?)" +
        " AND (s.reputation IS NULL OR s.reputation * 100 <= 150 * ?)";
    auto statement = staff_search_statement(world.db(), filter);
    EXPECT_EQ(statement.text, expected);
    // Nine single values come first: name, job, club, nation, licence, two ages and two
    // attributes. Two uids, two competitions, the league reputation and the reach make fifteen.
    EXPECT_EQ(statement.parameters, 15u);
    // The statement runs as it stands.
    EXPECT_TRUE(world.search(filter)) << world.search(filter).error();
}

TEST(StaffQuery, SelectsFiftyTwoColumnsAndCountsFromItsFromClause) {
    StaffWorld world;
    // Preparing the statement makes SQLite itself count the columns, so a column added to the text
    // without changing the constant shows up here.
    auto statement = world.db().prepare(staff_select_sql());
    ASSERT_TRUE(statement) << statement.error();
    EXPECT_EQ(statement->column_count(), STAFF_SELECT_COLUMNS);
    std::string select(SQL_STAFF_SELECT);
    // The two parent joins differ on purpose in the result: pc matches only a parent with a real
    // name, pcl matches any parent. A sub-team under a placeholder parent thus gets no name from
    // it but still reaches its league through pl.
    EXPECT_NE(
        select.find(
            " FROM staff s LEFT JOIN staff_appointment ap ON ap.staff_uid = s.uid AND "
            "ap.employer_kind = 'club' LEFT JOIN nation n ON n.id = s.nation_id LEFT JOIN club   c ON "
            "c.id = ap.employer_id LEFT JOIN club   pc ON pc.id = c.parent_club_id AND pc.name IS NOT "
            "NULL AND pc.name NOT LIKE 'Club #%' LEFT JOIN club   pcl ON pcl.id = c.parent_club_id LEFT "
            "JOIN league l   ON l.id   = c.league_id LEFT JOIN league pl  ON pl.id  = pcl.league_id"),
        std::string::npos);
}

// ---- the hireable rule ----

TEST(StaffQuery, MarksAndFiltersTheHireable) {
    StaffWorld world;
    world.club(10, "Alpha FC", std::nullopt);
    world.person({.uid = 1, .name = "Chair"});
    // Job 4 is on the list of jobs that are never hireable.
    world.club_job(1, 10, 4);
    // All other ratings are 0 or 1, so ordinal 8 stands alone and the person is not hireable. For
    // uid 3 a single rating of 2 breaks the rule and makes him hireable again.
    world.person({.uid = 2, .name = "Only Eight", .preferred_jobs = ratings(1, {{8, 12}, {0, 0}})});
    world.person({.uid = 3, .name = "Eight And Two", .preferred_jobs = ratings(1, {{8, 12}, {3, 2}})});
    world.person({.uid = 4, .name = "Manager"});
    world.club_job(4, 10, 16);
    // Rating only ordinal 8 but holding a club job: hireable.
    world.person({.uid = 5, .name = "Employed Eight", .preferred_jobs = ratings(0, {{8, 20}})});
    world.club_job(5, 10, 2);
    // Fourteen bytes only: too short for the rule.
    world.person({.uid = 6, .name = "Short", .preferred_jobs = ratings(0, {{8, 20}}, 14)});

    auto page = world.search({});
    ASSERT_TRUE(page) << page.error();
    // Collecting the flags by uid keeps this check independent of the default order.
    std::map<std::int64_t, bool> hireable;
    for (const auto& row : page->rows)
        hireable[row.uid] = row.hireable;
    EXPECT_EQ(hireable, (std::map<std::int64_t, bool>{
                            {1, false}, {2, false}, {3, true}, {4, true}, {5, true}, {6, true}}));

    StaffFilter only;
    only.hireable_only = true;
    only.sort_by = "name";
    only.sort_dir = "asc";
    // The order is by name: Eight And Two, Employed Eight, Manager, Short.
    EXPECT_EQ(world.uids(only), (Uids{3, 5, 4, 6}));
    only.hide_managers = true;
    EXPECT_EQ(world.uids(only), (Uids{3, 5, 6}));
    only.hireable_only = false; // false sets no condition
    // Uids 1 and 2 return, but uid 4 stays out because hide_managers is still set from the step
    // before.
    EXPECT_EQ(world.uids(only), (Uids{1, 3, 5, 2, 6}));
}

// ---- preferred jobs ----

TEST(StaffQuery, KeepsStaffWhoseRatingOfTheOrdinalReachesTheMinimumOrCannotBeRead) {
    StaffWorld world;
    world.person({.uid = 1, .preferred_jobs = ratings(5, {}, 14)});     // stops before ordinal 14
    world.person({.uid = 2, .preferred_jobs = ratings(5, {{14, 21}})}); // no rating there
    world.person({.uid = 3, .preferred_jobs = ratings(5, {{14, 15}})}); // reaches it
    world.person({.uid = 4, .preferred_jobs = ratings(5, {{14, 14}})}); // one short
    world.person({.uid = 5});                                           // no ratings at all
    // Ordinal 14 is the fifteenth byte. Uid 1 has only fourteen bytes, uid 2 holds 21, which reads
    // as -1, and uid 5 has no ratings; all three are kept because nothing shows that they fall
    // short. Only uid 4, with a readable 14 against 15, drops out.
    StaffFilter filter;
    filter.preferred_job_ordinal = 14;
    filter.preferred_job_min = 15;
    filter.sort_by = "name";
    EXPECT_EQ(world.uids(filter), (Uids{1, 2, 3, 5}));
    filter.preferred_job_min.reset(); // the ordinal alone adds nothing
    EXPECT_EQ(world.uids(filter).size(), 5u);
}

// ---- reach ----

TEST(StaffQuery, ReachKeepsUpToOneAndAHalfTimesTheClubAndBindsAtLeastOne) {
    StaffWorld world;
    world.person({.uid = 1, .reputation = 6000});
    world.person({.uid = 2, .reputation = 6001});
    world.person({.uid = 3, .reputation = 1});
    world.person({.uid = 4, .reputation = 2});
    world.person({.uid = 5});
    StaffFilter filter;
    filter.sort_by = "name";
    // The comparison is in whole numbers: 6000 * 100 equals 150 * 4000 and passes, while 6001 *
    // 100 is 600100 and fails. Uid 5 has no reputation and always passes this filter.
    filter.reach_managed_club_rep = 4000;
    EXPECT_EQ(world.uids(filter), (Uids{1, 3, 4, 5}));
    // Zero is raised to 1 before it is bound, so the limit is 150: a reputation of 1 gives 100 and
    // passes, 2 gives 200 and fails. The negative value below ends up at the same limit.
    filter.reach_managed_club_rep = 0;
    EXPECT_EQ(world.uids(filter), (Uids{3, 5}));
    filter.reach_managed_club_rep = -50;
    EXPECT_EQ(world.uids(filter), (Uids{3, 5}));

    // An FM27 career's club reputations do not count: the reach filter drops out.
    ASSERT_TRUE(record_save_meta(world.db(), testing::meta_record("fm27_career", 1000)));
    filter.reach_managed_club_rep = 4000;
    EXPECT_EQ(world.uids(filter).size(), 5u);
}

// ---- order and page on the SQL path ----

TEST(StaffQuery, OrdersByAnAttributeWithNullsLastAndPages) {
    StaffWorld world;
    world.person({.uid = 1, .extra = "coach_tactical = 12"});
    world.person({.uid = 2, .extra = "coach_tactical = 9"});
    world.person({.uid = 3});
    world.person({.uid = 4, .extra = "coach_tactical = 12"});
    StaffFilter filter;
    filter.sort_by = "attr:coach_tactical";
    filter.sort_dir = "asc";
    // Uid 3 has no value and comes last although the order ascends. The in-memory order differs
    // here: it counts a missing attribute as 0 and puts it first when ascending.
    EXPECT_EQ(world.uids(filter), (Uids{2, 1, 4, 3}));
    filter.sort_dir = "ASC"; // only the exact "asc" ascends
    EXPECT_EQ(world.uids(filter), (Uids{1, 4, 2, 3}));
    filter.sort_by = "attr:Coach_tactical"; // not a key: by reputation, all NULL, so by uid
    EXPECT_EQ(world.uids(filter), (Uids{1, 2, 3, 4}));

    filter.sort_by = "attr:coach_tactical";
    filter.sort_dir = "asc";
    // The full order is 2, 1, 4, 3, so this page holds uids 1 and 4.
    filter.limit = 2;
    filter.offset = 1;
    auto page = world.search(filter);
    ASSERT_TRUE(page) << page.error();
    EXPECT_EQ(page->total, 4);
    ASSERT_EQ(page->rows.size(), 2u);
    EXPECT_EQ(page->rows[0].uid, 1);
    // No row is left to carry the total when the offset is past the end, yet it must still be 4.
    filter.offset = 10;
    page = world.search(filter);
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->rows.empty());
    EXPECT_EQ(page->total, 4);
    EXPECT_EQ(count_staff(world.db(), filter).value(), 4);
}

TEST(StaffQuery, PagesTwoHundredByDefaultAndFiveThousandAtMost) {
    StaffWorld world;
    // The recursive query inserts 5100 rows in one statement, just enough to tell a page of 5000
    // from an uncapped result.
    exec(world.db(), "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5100) "
                     "INSERT INTO staff (uid, name) SELECT i, 'S' || i FROM n");
    StaffFilter filter;
    EXPECT_EQ(world.search(filter)->rows.size(), 200u);
    filter.limit = 10000;
    EXPECT_EQ(world.search(filter)->rows.size(), 5000u);
    filter.role = "physio"; // the same cap in memory
    EXPECT_EQ(world.search(filter)->rows.size(), 5000u);
    // A limit of 0 means the default of 200, not an empty page, and this holds on the role path
    // too.
    filter.limit = 0;
    EXPECT_EQ(world.search(filter)->rows.size(), 200u);
    EXPECT_EQ(world.search(filter)->total, 5100);
}

TEST(StaffQuery, TakesAnyNumberOfUidsAndRefusesAnOverLongSearchText) {
    StaffWorld world;
    for (std::int64_t uid : {3, 5, 8})
        world.person({.uid = uid});
    StaffFilter filter;
    filter.uids = {8, 3};
    // The list grows far past SQLite's default limit on bound variables, so it cannot be sent with
    // one placeholder per uid under that limit. None of the added uids exist; only 3 and 8 match,
    // and uid 5 shows that the filter still applies.
    for (std::int64_t i = 0; i < 250'000; ++i)
        filter.uids.push_back(1'000'000 + i);
    EXPECT_EQ(world.uids(filter), (Uids{3, 8}));
    // A failed count becomes -1 and shows as a plain mismatch.
    EXPECT_EQ(count_staff(world.db(), filter).value_or(-1), 2);

    filter.uids.clear();
    // A text of exactly the maximum length is still accepted. The longer one is refused with a
    // fixed message before any result is given.
    filter.q = std::string(SEARCH_TEXT_MAX_CHARACTERS, 's');
    EXPECT_TRUE(world.search(filter));
    filter.q = std::string(50'000, 's');
    auto refused = world.search(filter);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), SEARCH_TEXT_TOO_LONG);
}

// ---- the row's roll-up of sub-teams, nations and missing values ----

TEST(StaffQuery, RollsSubTeamsUpToANamedParentAndTakesTheParentsDivision) {
    StaffWorld world;
    world.nation(1, "England");
    world.nation(2, "Spain");
    world.league(100, "Premier", 1, 5000);
    world.league(101, "Youth League", 1, 900);
    world.league(102, "Segunda", 2, 3000);
    world.set("league", 100, "tier = 1");
    world.set("league", 101, "tier = 5");
    world.set("league", 102, "tier = 2");
    world.club(10, "Alpha FC", 100, 1);
    // The parent of club 11 has a real name and the parent of club 12 is itself a placeholder.
    // Both sub-teams play in league 101, so values from there in a row would mean the parent's
    // league was not used.
    world.club(11, "Club #11", 101, 1, 10);
    world.club(13, "Club #13", 102, 2);
    world.club(12, "Club #12", 101, 2, 13);
    // A club's reputation reaches the database through its players, so each club needs one, and
    // write_players has to run before the search.
    world.player({.club = 10, .club_reputation = 7000});
    world.player({.club = 11, .club_reputation = 2000});
    world.player({.club = 12, .club_reputation = 1500});
    world.write_players();
    world.person({.uid = 1, .name = "Named Parent"});
    world.club_job(1, 11, 2);
    world.person({.uid = 2, .name = "Placeholder Parent"});
    world.club_job(2, 12, 2);

    StaffFilter filter;
    filter.sort_by = "name";
    filter.sort_dir = "asc";
    auto page = world.search(filter);
    ASSERT_TRUE(page) << page.error();
    ASSERT_EQ(page->rows.size(), 2u);
    // The stored employer is club 11, but the row shows club 10 throughout: reputation 7000 and
    // not 2000, league reputation 5000 and not 900, tier 1 and not 5.
    const StaffRow& named = page->rows[0];
    EXPECT_EQ(named.club_id, 10);
    EXPECT_EQ(named.club_name, "Alpha FC");
    EXPECT_TRUE(named.employer_is_parent);
    EXPECT_EQ(named.employer_reputation, 7000);
    EXPECT_EQ(named.employer_league_reputation, 5000);
    EXPECT_EQ(named.employer_league_tier, 1);
    EXPECT_EQ(named.employer_league_nation_id, 1);
    // With no usable parent name the row keeps club 12 and its own reputation of 1500. The
    // division still comes from the parent, club 13 in league 102, so id and league fields
    // describe different clubs.
    const StaffRow& placeholder = page->rows[1];
    EXPECT_EQ(placeholder.club_id, 12);
    EXPECT_EQ(placeholder.club_name, std::nullopt);
    EXPECT_FALSE(placeholder.employer_is_parent);
    EXPECT_EQ(placeholder.employer_reputation, 1500);
    EXPECT_EQ(placeholder.employer_league_reputation, 3000);
    EXPECT_EQ(placeholder.employer_league_tier, 2);
    EXPECT_EQ(placeholder.employer_league_nation_id, 2);

    // The club filter matches the employer as stored; the competition filter the employer's own league.
    filter.club_id = 11;
    EXPECT_EQ(world.uids(filter), (Uids{1}));
    filter.club_id.reset();
    // League 100 is the division shown for uid 1, yet it matches nobody, because the filter reads
    // the league of club 11 itself, which is 101.
    filter.competition_ids = {100};
    EXPECT_EQ(world.uids(filter), Uids{});
    filter.competition_ids = {101};
    EXPECT_EQ(world.uids(filter), (Uids{1, 2}));
}

TEST(StaffQuery, NamesTheEmployingNationOnlyWithoutAClubJob) {
    StaffWorld world;
    world.nation(2, "Spain");
    world.nation(3, "Brazil");
    world.club(20, "Beta United", std::nullopt);
    // His own nation is Brazil and his employer is Spain, so mixing up nation_name and
    // nation_employer would show.
    world.person({.uid = 1, .name = "Nation Only", .age = std::nullopt, .nation = 3});
    world.nation_job(1, 2);
    world.person({.uid = 2, .name = "Both", .nation = 2});
    world.club_job(2, 20, 2, 2500, 7000);
    world.nation_job(2, 3);
    world.person({.uid = 3, .name = "Neither", .preferred_jobs = std::vector<std::uint8_t>(16, 7)});

    StaffFilter filter;
    filter.sort_by = "name";
    filter.sort_dir = "asc";
    auto page = world.search(filter);
    ASSERT_TRUE(page) << page.error();
    ASSERT_EQ(page->rows.size(), 3u);
    const StaffRow& both = page->rows[0];
    EXPECT_EQ(both.club_name, "Beta United");
    // The nation job with Brazil exists but is not named, since a club job takes precedence in the
    // row.
    EXPECT_EQ(both.nation_employer, std::nullopt);
    EXPECT_EQ(both.wage, 2500);
    EXPECT_EQ(both.nation_name, "Spain");
    const StaffRow& nation_only = page->rows[1];
    EXPECT_EQ(nation_only.club_id, std::nullopt);
    EXPECT_EQ(nation_only.job, std::nullopt);
    EXPECT_EQ(nation_only.nation_employer, "Spain");
    // A stored NULL age reads as 0 in the row. The age filter below compares the stored NULL
    // instead, and NULL >= 0 is not true in SQL, so uid 1 drops out even at a minimum of 0.
    EXPECT_EQ(nation_only.age, 0);
    EXPECT_TRUE(nation_only.preferred_jobs.empty());
    EXPECT_FALSE(nation_only.employer_is_parent);
    const StaffRow& neither = page->rows[2];
    EXPECT_EQ(neither.nation_employer, std::nullopt);
    EXPECT_EQ(neither.preferred_jobs, std::vector<std::uint8_t>(16, 7));
    EXPECT_EQ(neither.employer_reputation, std::nullopt);
    EXPECT_EQ(neither.employer_league_tier, std::nullopt);

    // Staff without a stored age fail both age bounds.
    filter.age_min = 0;
    EXPECT_EQ(world.uids(filter), (Uids{2, 3}));
}

TEST(StaffQuery, FailsTheWholeQueryOnAColumnItCannotRead) {
    StaffWorld world;
    world.person({.uid = 1, .name = "Fine", .ca = 120});
    world.person({.uid = 2, .name = "Broken"});
    exec(world.db(), "UPDATE staff SET ca = 'abc' WHERE uid = 2");
    // One unreadable row makes the whole search fail; the row that reads well is not returned on
    // its own.
    auto page = world.search({});
    ASSERT_FALSE(page);
    EXPECT_EQ(page.error(), "Invalid column type Text at index: 11, name: ca");
    // The value is an integer this time but exceeds 2147483647, the largest 32-bit one, so it is
    // refused and not cut down.
    exec(world.db(), "UPDATE staff SET ca = 3000000000 WHERE uid = 2");
    EXPECT_EQ(world.search({}).error(), "Integer 3000000000 out of range at index 11");
    // Clearing ca first leaves the name as the only fault. A blob keeps its type in a text column,
    // so the reader sees the wrong type.
    exec(world.db(), "UPDATE staff SET ca = NULL, name = x'41ff42' WHERE uid = 2");
    EXPECT_EQ(world.search({}).error(), "Invalid column type Blob at index: 1, name: name");
    // The cast gives the same bytes the type text, so the type check passes and decoding fails.
    // Byte 0x41 is a valid A and 0xff is not valid UTF-8, hence byte index 1; the first index in
    // the message is the column.
    exec(world.db(), "UPDATE staff SET name = CAST(x'41ff42' AS TEXT) WHERE uid = 2");
    EXPECT_EQ(world.search({}).error(),
              "Conversion error from type Text at index: 1, invalid utf-8 sequence of 1 bytes from index 1");
    // The role path reads the same way.
    StaffFilter role;
    role.role = "physio";
    EXPECT_FALSE(world.search(role));
}

// ---- the role path ----

TEST(StaffQuery, ScoresForARoleThenFiltersCountsAndOrdersInMemory) {
    // The physio fits here are five times the rating: 13 gives 65, 15 gives 75, 4 gives 20, and a
    // missing rating gives 0, not an empty fit.
    StaffWorld world;
    world.person({.uid = 1, .extra = "med_physiotherapy = 13"});
    world.person({.uid = 2, .extra = "med_physiotherapy = 15"});
    world.person({.uid = 3, .extra = "med_physiotherapy = 4"});
    world.person({.uid = 4});
    StaffFilter filter;
    filter.role = "physio";
    auto page = world.search(filter);
    ASSERT_TRUE(page) << page.error();
    ASSERT_EQ(page->rows.size(), 4u);
    EXPECT_EQ(page->rows[0].uid, 2);
    EXPECT_EQ(page->rows[0].fit, 75);
    EXPECT_EQ(page->rows[1].fit, 65);
    EXPECT_EQ(page->rows[3].fit, 0);
    filter.fit_min = 60;
    EXPECT_EQ(world.uids(filter), (Uids{2, 1}));
    // The count has to score the rows as well, since the minimum of 60 applies to a value that is
    // not stored.
    EXPECT_EQ(count_staff(world.db(), filter).value(), 2);

    // A role outside the catalogue gives no fit: every row without fit_min, none with it.
    filter.role = "data_analyst";
    EXPECT_EQ(world.search(filter)->total, 0);
    filter.fit_min.reset();
    // No row has a fit to sort by, so the order falls back to the uid.
    EXPECT_EQ(world.uids(filter), (Uids{1, 2, 3, 4}));
    EXPECT_EQ(world.search(filter)->rows[0].fit, std::nullopt);
    // Without a role fit_min has no effect and no row gets a fit.
    filter.role = "";
    filter.fit_min = 99;
    EXPECT_EQ(world.search(filter)->total, 4);
}

// ---- stored FM27 verdicts ----

class StaffVerdicts : public ::testing::Test {
protected:
    // A verdict is current when its read time, game day and club match the save's own: 5000,
    // 20260301 and club 10. Uids 1 to 3 match; uid 4 differs only in the read time and uid 5 only
    // in the day, so each shows one part of the key at work.
    void SetUp() override {
        ASSERT_TRUE(record_save_meta(world.db(), testing::meta_record("fm27_career", 5000, 10, 20260301)));
        ASSERT_TRUE(set_managed_club_binding(world.db(), 10, "user"));
        for (std::int64_t uid = 1; uid <= 5; ++uid)
            world.person({.uid = uid, .name = fmt::format("S{}", uid)});
        verdict("staff_reserves", 1, "interested");
        verdict("staff_youth", 2, "interested");
        verdict("staff_reserves", 3, "notInterested");
        verdict("staff_reserves", 4, "interested", 4000);        // an older read
        verdict("staff_youth", 5, "interested", 5000, 20260302); // another game day
    }
    // The defaults are exactly the current key, so a call that names only kind, uid and class
    // writes a verdict that counts.
    void verdict(std::string_view kind, std::int64_t uid, std::string_view verdict_class,
                 std::int64_t read_at = 5000, std::int64_t date = 20260301, std::int64_t club = 10) {
        exec(world.db(),
             fmt::format("INSERT INTO fm27_recruit (kind, uid, class, reason, read_at, game_date_packed, "
                         "club_id, checked_at) VALUES ('{}', {}, '{}', NULL, {}, {}, {}, 0)",
                         kind, uid, verdict_class, read_at, date, club));
    }
    // The verdict filters are ignored unless fm27_full is true, so every test starts from here.
    StaffFilter full() {
        StaffFilter filter;
        filter.fm27_full = true;
        filter.sort_by = "name";
        filter.sort_dir = "asc";
        return filter;
    }
    StaffWorld world;
};

TEST_F(StaffVerdicts, KeepOnlyVerdictsOfTheCurrentRead) {
    StaffFilter filter = full();
    filter.staff27_reserves = "interested";
    // Uid 4 holds the same class but was read at 4000, so it is left out.
    EXPECT_EQ(world.uids(filter), (Uids{1}));
    filter.staff27_reserves = "notInterested";
    EXPECT_EQ(world.uids(filter), (Uids{3}));
    filter.staff27_reserves = "maybe"; // not a class: no condition
    EXPECT_EQ(world.uids(filter).size(), 5u);
    filter.staff27_reserves.reset();
    filter.staff27_youth = "interested";
    // Uid 5 is left out for its later game day alone.
    EXPECT_EQ(world.uids(filter), (Uids{2}));
    filter.staff27_youth.reset();
    // This filter accepts an interested verdict of either kind, which joins uid 1 from the
    // reserves and uid 2 from the youth side.
    filter.within_reach27 = true;
    EXPECT_EQ(world.uids(filter), (Uids{1, 2}));

    // Outside the Full lens nothing applies.
    filter.fm27_full = false;
    EXPECT_EQ(world.uids(filter).size(), 5u);
    filter.fm27_full.reset();
    EXPECT_EQ(world.uids(filter).size(), 5u);
}

TEST_F(StaffVerdicts, AppendTheirFragmentsInScopeOrder) {
    StaffFilter filter = full();
    filter.staff27_reserves = "interested";
    // The value unknown is a class like the others and adds its condition, unlike the word maybe
    // in the test above.
    filter.staff27_youth = "unknown";
    filter.within_reach27 = true;
    filter.hide_managers = true;
    filter.club_id = 7;
    // The key is repeated in each subquery, so its three values are bound again every time.
    const std::string key = "fr.read_at = ? AND fr.game_date_packed = ? AND fr.club_id = ?";
    std::string expected =
        staff_select_sql() + " WHERE 1=1 AND (ap.job_byte IS NULL OR ap.job_byte != 16)" +
        " AND EXISTS (SELECT 1 FROM fm27_recruit fr WHERE fr.kind = 'staff_reserves' AND fr.uid = s.uid AND "
        "fr.class = ? AND " +
        key + ")" +
        " AND EXISTS (SELECT 1 FROM fm27_recruit fr WHERE fr.kind = 'staff_youth' AND fr.uid = s.uid AND "
        "fr.class "
        "= ? AND " +
        key + ")" +
        " AND EXISTS (SELECT 1 FROM fm27_recruit fr WHERE fr.kind IN ('staff_reserves', 'staff_youth') AND "
        "fr.uid "
        "= s.uid AND fr.class = 'interested' AND " +
        key + ")" + " AND ap.employer_id = ?";
    // The verdict conditions sit between the manager condition and the club condition, so their
    // values must be bound before the club.
    auto statement = staff_search_statement(world.db(), filter);
    EXPECT_EQ(statement.text, expected);
    // Each of the two class filters binds its class and three key values, which makes eight. The
    // reach filter writes its class into the text and binds three, and the club is the twelfth.
    EXPECT_EQ(statement.parameters, 12u);
}

TEST_F(StaffVerdicts, AddNothingWithoutACurrentReadKey) {
    StaffFilter filter = full();
    filter.within_reach27 = true;
    // Without a managed club there is no key to compare with. The filter then drops out and all
    // five stay, instead of hiding everybody.
    exec(world.db(), "UPDATE save_meta SET managed_club_id = NULL");
    EXPECT_EQ(world.uids(filter).size(), 5u);
    // The club is back, so only the changed save_id can be the reason that no key is found now.
    exec(world.db(), "UPDATE save_meta SET managed_club_id = 10, save_id = 'career'");
    EXPECT_EQ(world.uids(filter).size(), 5u);
}

} // namespace
} // namespace tessary::db::queries
