/*
 * Checks staff_pick_by_score, which answers one staff member of a club for a given team, against a
 * club, its teams and its staff list written into synthetic memory. The list is narrowed by job
 * when the settings ask; members whose contract ties them to the team compete by score, and the
 * best score above 0 wins. Otherwise a fallback answers the first listed member, nobody or a
 * refusal. Most tests are tables of specs that become fresh worlds and compare a short text; the
 * last ones also inspect the read log or break pointers on purpose.
 */
#include "interest27/staff_select/staff_pick.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::staff_select::staff_pick_test {
namespace {

using namespace testkit::synthetic;
using native::gate1_fixture::build_name;
using native::gate1_fixture::BUILDS;
using native::score_fixture::Build;
using native::score_fixture::MODULE;
using native::score_fixture::ScoreMemory;
using native::score_fixture::UNKNOWN_RVA;

// Which team a contract names for a job.
enum class TeamRef { None, This, Other, FirstTeam };

// One entry of the club's staff list.
struct StaffSpec {
    // Lists address 0 and lays out no object, so the remaining fields of such an entry have no
    // effect.
    bool null_entry = false;
    // When false the member gets contract address 0 and the job fields are ignored; such a member
    // neither qualifies for scoring nor survives the job filter.
    bool contract = true;
    TeamRef primary = TeamRef::This;
    // Job 20 or 21 for the picked-for team qualifies a member for scoring, so a default entry
    // qualifies and a case sets only what it varies.
    std::uint8_t primary_job = 20;
    // Scoring looks at the secondary job only when the primary one is neither 20 nor 21, whatever
    // team the primary names.
    TeamRef secondary = TeamRef::None;
    std::uint8_t secondary_job = 0;
    // Has to be above 0 to win; a member with 0 or less can still be answered by the fallback.
    std::int16_t score = 50;
    // Used when the club spec asks for grades. A value of 3 grades to 1, so the default member
    // totals 3.
    std::array<std::int8_t, 3> attributes{3, 3, 3};
    // The three slot values stand in the tables of the staff member and its contract. UNKNOWN_RVA
    // in one of them makes the pick refuse with that slot's label, but only if the pick gets as
    // far as calling it, which is how cases show what was examined and in which order.
    std::uint64_t slot_3c0 = 0x182fbb0;
    std::uint64_t contract_slot_50 = 0x3199e0;
    std::uint64_t contract_slot_88 = 0x319a50;
};

// With the defaults the list is not narrowed, the stored score decides, and a list where nobody
// scores above 0 ends in a refusal. Cases must name these fields in declaration order, as
// designated initializers require.
struct ClubSpec {
    std::uint8_t settings = 0; // bit 2: the list is narrowed by job
    bool by_grades = false;
    // UNKNOWN_RVA gives a scoring mode that is refused, though only once some member qualifies and
    // has to be scored.
    std::optional<std::uint64_t> mode;
    // Matters only while the list is narrowed: 0 filters by job, 1 refuses if there is a non-null
    // entry, 2 keeps everybody.
    std::uint8_t club_kind = 0; // club +0xba
    // With 1 the fallback may answer the first non-null entry left on the list.
    std::uint8_t club_161 = 0;
    // With 1 a pick that finds no winner answers 0 instead of refusing.
    std::uint8_t team_2f = 0;
};

// A club with a picked-for team (type 9), another team (type 10) and its first team (type 0), and its
// staff list; `pick` answers "#i" for the i'th listed staff member, "0" for none, or the refusal.
struct PickWorld {
    ScoreMemory m;
    std::uint64_t club = 0;
    std::uint64_t team = 0;
    // Addresses in the order of the specs, null entries included as 0, so an index here is also
    // the index of the spec.
    std::vector<std::uint64_t> listed;

    // The order follows the addresses: teams need the club, contracts need the teams, members need
    // their contracts, and the list needs the members.
    PickWorld(Build build, const ClubSpec& club_spec, const std::vector<StaffSpec>& staff) : m(build) {
        club = lay_out_g1_club(m.writer, {.byte_ba = club_spec.club_kind, .byte_161 = club_spec.club_161});
        team = lay_out_g1_team(m.writer, {.byte_28 = 9, .club = club, .byte_2f = club_spec.team_2f});
        const std::uint64_t other = lay_out_g1_team(m.writer, {.byte_28 = 10, .club = club});
        const std::uint64_t first = lay_out_g1_team(m.writer, {.byte_28 = 0, .club = club});
        // Turns a spec's team name into an address, so it can be used only after the teams above
        // are laid out.
        auto team_of = [&](TeamRef ref) -> std::uint64_t {
            switch (ref) {
            case TeamRef::None:
                return 0;
            case TeamRef::This:
                return team;
            case TeamRef::Other:
                return other;
            case TeamRef::FirstTeam:
                return first;
            }
            return 0;
        };
        lay_out_game_settings(m.writer, MODULE, m.rvas, club_spec.settings);
        lay_out_staff_score_mode(m.writer, MODULE, m.rvas, club_spec.by_grades, club_spec.mode);
        for (const StaffSpec& s : staff) {
            if (s.null_entry) {
                listed.push_back(0);
                continue;
            }
            std::uint64_t contract = 0;
            if (s.contract)
                contract = lay_out_staff_job_contract(m.writer, MODULE, m.rvas,
                                                      {.primary_team = team_of(s.primary),
                                                       .primary_job = s.primary_job,
                                                       .secondary_team = team_of(s.secondary),
                                                       .secondary_job = s.secondary_job,
                                                       .slot_50_rva = s.contract_slot_50,
                                                       .slot_88_rva = s.contract_slot_88});
            listed.push_back(lay_out_staff_member(m.writer, MODULE, m.rvas,
                                                  {.slots = {{0x3c0, s.slot_3c0}},
                                                   .contract = contract,
                                                   .score = s.score,
                                                   .attributes = s.attributes})
                                 .staff);
        }
        // Written last, since it takes the finished list of addresses.
        write_club_staff(m.writer, club, listed);
    }

    std::string pick() {
        const Ported<std::uint64_t> picked = staff_pick_by_score(m.memory, MODULE, team);
        if (!picked) return std::string(picked.error().text());
        // Must come before the search: null entries are listed as 0 and would otherwise match as
        // "#i".
        if (*picked == 0) return "0";
        for (std::size_t i = 0; i < listed.size(); ++i)
            if (listed[i] == *picked) return "#" + std::to_string(i);
        // An address outside the list shows up as a readable mismatch, since no case expects this
        // text.
        return "unlisted";
    }
};

struct Case {
    const char* name;
    ClubSpec club;
    std::vector<StaffSpec> staff;
    std::string expected;
};

// Builds a new world for each case and build, so nothing written for one case reaches the next;
// the case name and build identify a failure.
void run(const std::vector<Case>& cases) {
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            PickWorld world(build, c.club, c.staff);
            EXPECT_EQ(world.pick(), c.expected) << c.name << " " << build_name(build);
        }
}

// The comparison is strict: scores 10, 60, 60 answer "#1", because the second 60 does not replace
// the first. In the graded case both stored scores are 50, so only the attributes, totals 3
// against 4, can make "#1" win.
TEST(StaffPickByScore, KeepsTheBestScoreAndTheEarlierOfEqualOnes) {
    run({
        {.name = "the one staff member", .staff = {{}}, .expected = "#0"},
        {.name = "the higher score", .staff = {{.score = 40}, {.score = 60}}, .expected = "#1"},
        {.name = "equal scores: the earlier one", .staff = {{.score = 60}, {.score = 60}}, .expected = "#0"},
        {.name = "equal best after a lower one",
         .staff = {{.score = 10}, {.score = 60}, {.score = 60}},
         .expected = "#1"},
        {.name = "a null entry is not listed",
         .staff = {{.null_entry = true}, {.score = 5}},
         .expected = "#1"},
        {.name = "a negative score loses to a positive one",
         .staff = {{.score = -5}, {.score = 1}},
         .expected = "#1"},
        {.name = "graded attributes",
         .club = {.by_grades = true},
         .staff = {{.attributes = {3, 3, 3}}, {.attributes = {8, 3, 3}}},
         .expected = "#1"},
    });
}

// A primary job of 20 or 21 settles the question even when it names another team: the member with
// score 90 and a suitable secondary job still loses to score 1. Job 22 does not qualify, though
// the job filter would keep it.
TEST(StaffPickByScore, TakesTheTeamFromThePrimaryJobOrElseTheSecondary) {
    run({
        {.name = "primary job 21 for this team", .staff = {{.primary_job = 21}}, .expected = "#0"},
        {.name = "primary job 20 for another team, secondary 21 for this one",
         .club = {.club_161 = 1},
         .staff = {{.primary = TeamRef::Other, .secondary = TeamRef::This, .secondary_job = 21, .score = 90},
                   {.score = 1}},
         .expected = "#1"},
        {.name = "another primary job, secondary 20 for this team",
         .staff = {{.primary_job = 7, .secondary = TeamRef::This, .secondary_job = 20}},
         .expected = "#0"},
        {.name = "another primary job, secondary 21 for another team",
         .club = {.club_161 = 1},
         .staff = {{.score = 1},
                   {.primary_job = 7, .secondary = TeamRef::Other, .secondary_job = 21, .score = 90}},
         .expected = "#0"},
        {.name = "another primary job, secondary 22 for this team",
         .club = {.club_161 = 1},
         .staff = {{.primary_job = 7, .secondary = TeamRef::This, .secondary_job = 22, .score = 9},
                   {.score = 1}},
         .expected = "#1"},
        {.name = "no contract with the club",
         .club = {.club_161 = 1},
         .staff = {{.contract = false}, {.score = 1}},
         .expected = "#1"},
        {.name = "a contract of an unknown class",
         .staff = {{.contract_slot_88 = UNKNOWN_RVA}},
         .expected = "contract vt+0x88: untranscribed class"},
    });
}

// Null entries are skipped by the fallback as well, so null followed by a member answers "#1".
// With no entries the answer is "0" even though neither club nor team flag is set, where a listed
// member with score 0 would lead to the refusal.
TEST(StaffPickByScore, WithoutAPickFallsBackToTheFirstListedWhereTheClubAllows) {
    run({
        {.name = "every score 0 or below, the club allows",
         .club = {.club_161 = 1},
         .staff = {{.score = 0}, {.score = -4}},
         .expected = "#0"},
        {.name = "every score 0 or below, the club does not allow",
         .staff = {{.score = 0}},
         .expected = "0x1f47590 (in 0x120cca0) not transcribed"},
        {.name = "a team without its own staff",
         .club = {.team_2f = 1},
         .staff = {{.score = 0}},
         .expected = "0"},
        {.name = "nobody qualifies, the fallback takes the first non-null entry",
         .club = {.club_161 = 1},
         .staff = {{.null_entry = true}, {.primary = TeamRef::Other}},
         .expected = "#1"},
        {.name = "no staff", .staff = {}, .expected = "0"},
        {.name = "null entries only",
         .club = {.team_2f = 1},
         .staff = {{.null_entry = true}},
         .expected = "0"},
        {.name = "a scoring mode not ported",
         .club = {.mode = UNKNOWN_RVA},
         .staff = {{}},
         .expected = "0x120cca0: mode other than 0 and 4 not transcribed"},
        {.name = "a scoring mode not ported, nobody qualifying",
         .club = {.mode = UNKNOWN_RVA, .club_161 = 1},
         .staff = {{.primary = TeamRef::Other}},
         .expected = "#0"},
    });
}

// Finds each grade indirectly, by comparing totals of two members: a tie must keep the first, and
// one grade more must take the second.
TEST(StaffPickByScore, GradesEachAttributeOnTheTwentyScale) {
    struct Grade {
        std::int8_t value;
        int grade;
    };
    // The values sit at the edges of the steps: 7 is still grade 1 and 8 is grade 2, 97 is 19 and
    // 98 is 20. Below and above, the grade is held at 1 and 20, as -3 and 127 show.
    const std::vector<Grade> grades = {{-3, 1}, {0, 1}, {7, 1}, {8, 2}, {97, 19}, {98, 20}, {127, 20}};
    for (Build build : BUILDS)
        for (const Grade& g : grades) {
            // X grades to g + 2 (3 grades to 1); Y to exactly g + 2, then g + 3: the tie keeps X, the
            // higher one takes Y.
            const std::array<std::int8_t, 3> x{g.value, 3, 3};
            // The lowest value of the grade's step, apart from grade 1, which reaches further
            // down: grade 2 gives 8, grade 20 gives 98. The largest result, 98, fits in an int8.
            const auto y_value = static_cast<std::int8_t>(5 * g.grade - 2);
            const std::array<std::int8_t, 3> tie{y_value, 3, 3};
            // The second attribute goes from 3 to 8, grade 1 to 2, which adds exactly one to the
            // total.
            const std::array<std::int8_t, 3> above{y_value, 8, 3};
            PickWorld tied(build, {.by_grades = true}, {{.attributes = x}, {.attributes = tie}});
            EXPECT_EQ(tied.pick(), "#0") << int{g.value} << " " << build_name(build);
            PickWorld beaten(build, {.by_grades = true}, {{.attributes = x}, {.attributes = above}});
            EXPECT_EQ(beaten.pick(), "#1") << int{g.value} << " " << build_name(build);
        }
}

// Job 16 suits the type 10 team but not the first team, so most cases tell kept from removed by
// whether the fallback names the first entry or `last`.
TEST(StaffPickByScore, NarrowsTheListByJobFromItsLastEntryWhenTheSettingsAsk) {
    // Each first entry would be the fallback; nobody's score counts (case A, score 0).
    const StaffSpec last{.score = 0};
    // `last` holds job 20 for the picked-for team, so the filter keeps it and it is there to be
    // named as "#1". Settings 0xfb has all bits but bit 2 set, so no other bit turns the filter
    // on. In the final case both entries would refuse, and the label of the second one shows that
    // the walk starts at the end.
    run({
        {.name = "job 16 for the first team is removed",
         .club = {.settings = 4, .club_161 = 1},
         .staff = {{.primary = TeamRef::FirstTeam, .primary_job = 16}, last},
         .expected = "#1"},
        {.name = "without the settings bit nothing is removed",
         .club = {.settings = 0xfb, .club_161 = 1},
         .staff = {{.primary = TeamRef::FirstTeam, .primary_job = 16}, last},
         .expected = "#0"},
        {.name = "job 17 for another team is kept",
         .club = {.settings = 4, .club_161 = 1},
         .staff = {{.primary = TeamRef::Other, .primary_job = 17}, last},
         .expected = "#0"},
        {.name = "a failed primary job is made good by the secondary one",
         .club = {.settings = 4, .club_161 = 1},
         .staff = {{.primary = TeamRef::FirstTeam,
                    .primary_job = 16,
                    .secondary = TeamRef::Other,
                    .secondary_job = 16},
                   last},
         .expected = "#0"},
        {.name = "no primary team: a secondary job that suits",
         .club = {.settings = 4, .club_161 = 1},
         .staff = {{.primary = TeamRef::None, .secondary = TeamRef::Other, .secondary_job = 16}, last},
         .expected = "#0"},
        {.name = "no primary team: a secondary job that does not suit",
         .club = {.settings = 4, .club_161 = 1},
         .staff = {{.primary = TeamRef::None, .secondary = TeamRef::FirstTeam, .secondary_job = 16}, last},
         .expected = "#1"},
        {.name = "no team for either job: removed",
         .club = {.settings = 4, .club_161 = 1},
         .staff = {{.primary = TeamRef::None, .secondary = TeamRef::None, .secondary_job = 20}, last},
         .expected = "#1"},
        {.name = "no contract: removed",
         .club = {.settings = 4, .club_161 = 1},
         .staff = {{.contract = false}, last},
         .expected = "#1"},
        {.name = "a national club refuses",
         .club = {.settings = 4, .club_kind = 1},
         .staff = {{}},
         .expected = "0x11807e0 national path (club +0xba == 1) not transcribed"},
        {.name = "a national club without the settings bit is not asked",
         .club = {.club_kind = 1},
         .staff = {{}},
         .expected = "#0"},
        {.name = "a national club with null entries only",
         .club = {.settings = 4, .club_kind = 1},
         .staff = {{.null_entry = true}},
         .expected = "0"},
        {.name = "a club of kind 2 keeps everybody",
         .club = {.settings = 4, .club_kind = 2, .club_161 = 1},
         .staff = {{.primary = TeamRef::FirstTeam, .primary_job = 16, .slot_3c0 = UNKNOWN_RVA}, last},
         .expected = "#0"},
        {.name = "a staff class not ported",
         .club = {.settings = 4},
         .staff = {{.slot_3c0 = UNKNOWN_RVA}},
         .expected = "staff vt+0x3c0: untranscribed class"},
        {.name = "the last entry is examined first",
         .club = {.settings = 4},
         .staff = {{.slot_3c0 = UNKNOWN_RVA}, {.contract_slot_50 = UNKNOWN_RVA}},
         .expected = "contract vt+0x50: untranscribed class"},
    });
}

// The member under test never holds a job for the picked-for team, so its score of 50 is not
// counted and only the fallback decides.
TEST(StaffPickByScore, TheJobFilterKeepsTheJobsThatSuitATeam) {
    // A staff member with the job for the first team (type 0) or another team (type 10), listed before
    // one who qualifies with score 0: the fallback names whoever is first on the narrowed list.
    struct Job {
        std::uint8_t job;
        bool kept_for_first_team;
        bool kept_for_other_team;
    };
    // Only jobs 16 and 17 depend on the team. Jobs 66 and 130 leave 2 when divided by 64, and job
    // 2 is kept, so a bit test that uses just the low six bits of the job would wrongly keep them.
    const std::vector<Job> jobs = {
        {0, false, false},   {1, false, false},  {2, true, true},    {3, true, true},    {4, false, false},
        {16, false, true},   {17, false, true},  {18, false, false}, {19, false, false}, {20, true, true},
        {21, true, true},    {22, true, true},   {23, true, true},   {24, false, false}, {26, true, true},
        {27, true, true},    {28, false, false}, {33, false, false}, {34, true, true},   {35, true, true},
        {36, false, false},  {63, false, false}, {64, true, true},   {65, true, true},   {66, false, false},
        {130, false, false}, {255, false, false}};
    for (Build build : BUILDS)
        for (const Job& j : jobs)
            for (const TeamRef team : {TeamRef::FirstTeam, TeamRef::Other}) {
                const bool kept = team == TeamRef::FirstTeam ? j.kept_for_first_team : j.kept_for_other_team;
                // The fallback has to be allowed here, or a list without a winner would refuse
                // instead of naming its first entry.
                PickWorld world(build, {.settings = 4, .club_161 = 1},
                                {{.primary = team, .primary_job = j.job}, {.score = 0}});
                EXPECT_EQ(world.pick(), kept ? "#0" : "#1")
                    << "job " << int{j.job} << (team == TeamRef::FirstTeam ? " first team " : " other team ")
                    << build_name(build);
            }
}

// A null club ends the pick at once with 0, which is a proper answer and not a refusal.
TEST(StaffPickByScore, ATeamWithoutAClubPicksNobody) {
    for (Build build : BUILDS) {
        ScoreMemory m(build);
        const std::uint64_t team = lay_out_g1_team(m.writer, {.byte_28 = 9});
        // Drops what was logged during the layout, so that the count below covers the pick alone.
        m.memory.clear_read_log();
        EXPECT_EQ(staff_pick_by_score(m.memory, MODULE, team), Ported<std::uint64_t>{0}) << build_name(build);
        EXPECT_EQ(m.memory.read_log().size(), 1U) << build_name(build);
        // Nothing is laid out at address 0x10, so the first read of the team fails and its label
        // shows which field that is.
        EXPECT_EQ(staff_pick_by_score(m.memory, MODULE, 0x10).error().text(), "team +0x30");
    }
}

// Both flags are 0 here, so the "0" comes from the list having no usable entry, and the log
// confirms that the team's byte +0x2f was not consulted.
TEST(StaffPickByScore, ANullOnlyListAnswersWithoutReadingTheTeamsFlag) {
    PickWorld world(Build::Reference, {}, {{.null_entry = true}, {.null_entry = true}});
    // Has to follow the construction of the world and precede the pick, whose reads are the ones
    // examined.
    world.m.memory.clear_read_log();
    EXPECT_EQ(world.pick(), "0");
    for (const auto& read : world.m.memory.read_log())
        EXPECT_NE(read.address, world.team + 0x2f);
}

TEST(StaffPickByScore, RefusesWithTheLabelOfAFailedRead) {
    PickWorld world(Build::Reference, {}, {{}});
    // The settings object gone: its byte cannot be read.
    write_global_u64(world.m.writer, MODULE, world.m.rvas, 0x5820770, 0x10);
    // The list holds a member, so the pick gets as far as the settings and reports the global and
    // the offset it could not read.
    EXPECT_EQ(world.pick(), "G 0x5820770 +0x5a");
    // A staff list whose end lies before its begin.
    write_vector_bounds(world.m.writer, world.club + 0x78, 0x10010, 0x10000);
    // The settings pointer is still broken at this point, so this label also shows that the staff
    // list is read before the settings.
    EXPECT_EQ(world.pick(), "club staff");
}

} // namespace
} // namespace tessary::interest27::staff_select::staff_pick_test
