/*
 * Checks staff_creation_tail, which picks the person who holds a job at a club, against small game
 * memories built from scratch for each entry of BUILDS. A TailSpec describes one scene; run_tail
 * writes it into memory, calls the tail and turns the answer into a string, so that persons, a
 * zero and refusals compare in the same way. The tables of cases go through run, which crosses
 * them with the builds. The last test calls job_is_team_specific and job_parent_link_case directly
 * on the same jump tables. Addresses pass through the build's `rvas`, so one set of cases serves
 * different layouts.
 */
#include "interest27/staff_select/staff_creation_tail.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::staff_select::staff_creation_tail_test {
namespace {

using namespace testkit::synthetic;
using native::gate1_fixture::build_name;
using native::gate1_fixture::BUILDS;
using native::score_fixture::Build;
using native::score_fixture::MODULE;
using native::score_fixture::outcome;
using native::score_fixture::ScoreMemory;
using native::score_fixture::UNKNOWN_RVA;

// Expected when `must_find` is set and no person is found or accepted. The same scenes without
// `must_find` answer "0".
constexpr const char* NOT_CREATED =
    "0x1172d20 staff-creation tail (0x1173dc0 / 0x3377a00 / 0x3378640) not transcribed";
// Expected for job 170 with a team when the person's slot 0x1a8 is true and the team has no
// manager, or one whose own slot is false.
constexpr const char* MANAGER_BRANCH = "0x1172d20 staff-creation tail (L_11734ba) not transcribed";
// Expected when a contract test is due and fails: the person has no contract with the club tested,
// or both job bytes of his contract are 1.
constexpr const char* BEYOND_SENIOR_TEST = "0x11738f0 beyond the senior-contract test not transcribed";

// Targets for the virtual slot 0x1a8. The tail recognises a class by the address in its slot, so
// these two count as answers of true and false, while UNKNOWN_RVA in the same slot is refused.
constexpr std::uint64_t SLOT_1A8_TRUE = 0xf6e340;
constexpr std::uint64_t SLOT_1A8_FALSE = 0xfd0190;

// Where the candidate's contract is: with the club, with the linked club, or nowhere.
enum class ContractAt { Club, Linked, None };

// An entry of the person table: the candidate, another person, or an empty entry.
enum class Entry { Candidate, Other, Empty };

// The defaults describe a scene that answers "candidate": the role item for job 150 has id 0,
// entry 0 of the main table is the candidate, and his contract is with the club. A case names just
// what differs. Designated initialisers must follow the order of declaration, so moving a field
// here breaks the cases that set it.
struct TailSpec {
    // The inputs.
    bool club = true;
    // Must agree with the job in `items`; a case that changes this one alone finds no matching
    // item.
    std::uint8_t job = 150;
    bool team = false;
    bool must_find = false;
    bool accept = false;
    // Chooses the club of the contract test. True tests against the club itself; false tests
    // against the linked club, and with no linked club either the contract is not tested.
    bool own_club = true;
    bool linked_club = false;
    std::uint8_t team_type = NO_TEAM_TYPE;
    // The club, its jobs and the date object.
    std::uint8_t club_kind = 0;
    // Keyed by job number. With the map left empty, job 150 still has a holder and no team type of
    // its own, as the default scene shows.
    std::map<std::uint8_t, StaffJobCase> jobs;
    // One jump-table entry to replace with UNKNOWN_RVA. The second number is a position in that
    // table, not a job: where a table starts at job 113, job 150 is entry 150 - 113 = 37, and
    // where it starts at 110 it is entry 40.
    std::optional<std::pair<std::uint64_t, std::uint32_t>> unknown_case; // (table, entry)
    // The target of slot 0x28 of the object at G 0x58262c0. This value is a class the tail knows.
    std::uint64_t date_class = 0xe5a3b0;
    // The role list and the person table.
    std::vector<RoleItemLayout> items{{.id = 0, .job = 150}};
    // A role item's id is an index into this list.
    std::vector<Entry> main{Entry::Candidate};
    // Searched when the id lies past the end of `main` or when `switched` is set, with the same id
    // as index.
    std::vector<Entry> alternative{};
    bool switched = false;
    // False writes a null table pointer, which differs from a table that is there but has no
    // entries.
    bool person_table = true;
    // The candidate and his contract.
    bool full_class = false;
    // Overrides of the candidate's virtual slots, from slot offset to target address. The other
    // person keeps his default slots.
    std::map<std::uint64_t, std::uint64_t> slots;
    ContractAt contract = ContractAt::Club;
    // The contract's first job byte. 2 passes the senior test at once, without a look at the
    // contract's class; with 1 the class is checked through slot 0x68 and then the secondary byte
    // decides.
    std::uint8_t contract_job = 2;
    std::uint8_t contract_c2 = 0;
    std::uint64_t contract_slot_68 = 0x319a10;
    // The team's manager for job 170: none, or his slot 0x1a8.
    std::optional<std::uint64_t> manager_1a8;
};

// The tail's answer: "candidate", "other", "0" or the refusal.
std::string run_tail(Build build, const TailSpec& spec) {
    // A fresh memory for each run keeps one case's objects out of the next. The objects are laid
    // out from the inside out, because a team needs its club's address, a contract its team's and
    // a person his contract's.
    ScoreMemory m(build);
    const std::uint64_t club = lay_out_g1_club(m.writer, {.byte_ba = spec.club_kind});
    // Laid out even when the case has no linked club, since a contract may be placed there; the
    // tail hears of it only through the `linked_club` input.
    const std::uint64_t linked = lay_out_g1_club(m.writer, {});
    std::optional<std::uint64_t> manager;
    if (spec.manager_1a8)
        manager = lay_out_g1_manager(m.writer, MODULE, m.rvas, {.slot_1a8 = *spec.manager_1a8}).manager;
    // Contracts point to a team and the team to its club, which is how a contract belongs to a
    // club. The team therefore exists even when the `team` input is passed as 0.
    const std::uint64_t team = lay_out_g1_team(m.writer, {.byte_28 = 9, .club = club, .manager = manager});
    const std::uint64_t linked_team = lay_out_g1_team(m.writer, {.byte_28 = 9, .club = linked});

    // Stays 0 for ContractAt::None, which gives the candidate a null contract.
    std::uint64_t contract = 0;
    if (spec.contract != ContractAt::None)
        contract = lay_out_staff_job_contract(
            m.writer, MODULE, m.rvas,
            {.primary_team = spec.contract == ContractAt::Club ? team : linked_team,
             .primary_job = spec.contract_job,
             .secondary_job = spec.contract_c2,
             .slot_68_rva = spec.contract_slot_68});
    // The address of `sub_object` is the one put into the person table, and so the one the answer
    // is compared with.
    const std::uint64_t candidate =
        lay_out_staff_member(m.writer, MODULE, m.rvas,
                             {.full_class = spec.full_class, .slots = spec.slots, .contract = contract})
            .sub_object;
    // The other person has a senior contract with the club, so he passes the default contract
    // test. An answer of "other" then shows which table entry was chosen.
    const std::uint64_t other_contract =
        lay_out_staff_job_contract(m.writer, MODULE, m.rvas, {.primary_team = team, .primary_job = 2});
    const std::uint64_t other =
        lay_out_staff_member(m.writer, MODULE, m.rvas, {.contract = other_contract}).sub_object;
    // Turns the listed entries into addresses; Entry::Empty becomes a null pointer that still
    // takes up its index.
    auto entries = [&](const std::vector<Entry>& listed) {
        std::vector<std::uint64_t> laid;
        for (Entry e : listed)
            laid.push_back(e == Entry::Candidate ? candidate : e == Entry::Other ? other : 0);
        return laid;
    };
    if (spec.person_table)
        lay_out_staff_person_table(m.writer, MODULE, m.rvas, entries(spec.main), entries(spec.alternative),
                                   spec.switched);
    else
        write_global_u64(m.writer, MODULE, m.rvas, 0x5820778, 0);
    // Written for each scene, because the tail checks this object's class even on paths that end
    // without a person.
    lay_out_classed_date_object(m.writer, MODULE, m.rvas, spec.date_class);
    lay_out_staff_job_tables(m.writer, MODULE, m.rvas, spec.jobs);
    // Must come after the tables are laid out, so that the unknown target is the last value
    // written to that entry.
    if (spec.unknown_case)
        write_jump_table_entry(m.writer, MODULE, m.rvas, spec.unknown_case->first, spec.unknown_case->second,
                               UNKNOWN_RVA);

    // Absent clubs and teams are passed as 0, although the objects themselves are in memory.
    const StaffTailInputs inputs{.club = spec.club ? club : 0,
                                 .job = spec.job,
                                 .team = spec.team ? team : 0,
                                 .must_find = spec.must_find,
                                 .accept = spec.accept,
                                 .role_list = lay_out_role_list(m.writer, spec.items),
                                 .own_club = spec.own_club,
                                 .linked_club = spec.linked_club ? linked : 0,
                                 .team_type = spec.team_type};
    // A refusal comes back as an error, not as a holder; its text is returned as it stands so that
    // a case can expect it.
    const Ported<std::uint64_t> holder = staff_creation_tail(m.memory, MODULE, inputs);
    if (!holder) return std::string(holder.error().text());
    // Any other address gives "unexpected", which no case expects, so a pointer into the wrong
    // part of a person fails the test.
    if (*holder == candidate) return "candidate";
    if (*holder == other) return "other";
    return *holder == 0 ? "0" : "unexpected";
}

struct Case {
    const char* name;
    TailSpec spec;
    std::string expected;
};

// EXPECT_EQ lets the remaining cases run after a failure, and the message carries the case and the
// build because the line number is the same for them all.
void run(const std::vector<Case>& cases) {
    for (Build build : BUILDS)
        for (const Case& c : cases)
            EXPECT_EQ(run_tail(build, c.spec), c.expected) << c.name << " " << build_name(build);
}

// An item matches when both its job and its team type fit, and the first match ends the search. In
// the second case the item for job 151 is passed over, the next has id 1 and main[1] is the other
// person; had the later item with id 0 won, the answer would be "candidate". An id of 0xffffffff
// with byte +9 at 0 means no person, while id 3 with byte +9 at 2 is refused.
TEST(StaffCreationTail, TakesThePersonOfTheFirstItemForTheJobAndTeamType) {
    run({
        {.name = "the item of the job", .spec = {}, .expected = "candidate"},
        {.name = "the first matching item decides",
         .spec = {.items = {{.id = 1, .job = 151}, {.id = 1, .job = 150}, {.id = 0, .job = 150}},
                  .main = {Entry::Candidate, Entry::Other}},
         .expected = "other"},
        {.name = "no item of the job", .spec = {.items = {{.id = 0, .job = 151}}}, .expected = "0"},
        {.name = "no item of the job, must find",
         .spec = {.must_find = true, .items = {{.id = 0, .job = 151}}},
         .expected = NOT_CREATED},
        {.name = "an item of another team type",
         .spec = {.items = {{.id = 0, .job = 150, .team_type = 9}}},
         .expected = "0"},
        {.name = "no person with +9 other than 1",
         .spec = {.must_find = true, .items = {{.id = 0xffffffff, .job = 150, .byte_9 = 0}}},
         .expected = NOT_CREATED},
        {.name = "an id with +9 other than 1",
         .spec = {.items = {{.id = 3, .job = 150, .byte_9 = 2}}},
         .expected = "0xd1acc0 (role item +9 != 1) not transcribed"},
        {.name = "an empty role list", .spec = {.items = {}}, .expected = "0"},
    });
}

// The id is not reduced by the length of the main table. With one main entry, id 1 is past its end
// and reads alternative[1], the candidate; subtracting the length would read alternative[0], the
// other person. An id of 0x80000000 is negative as a signed number and finds no one.
TEST(StaffCreationTail, FindsTheIdInTheMainOrTheAlternativeTable) {
    run({
        {.name = "an id past the main table goes to the alternative one",
         .spec = {.items = {{.id = 1, .job = 150}},
                  .main = {Entry::Candidate},
                  .alternative = {Entry::Other, Entry::Candidate}},
         .expected = "candidate"},
        {.name = "the alternative table shorter too",
         .spec = {.must_find = true,
                  .items = {{.id = 1, .job = 150}},
                  .main = {Entry::Candidate},
                  .alternative = {Entry::Candidate}},
         .expected = NOT_CREATED},
        {.name = "the switch sends the id to the alternative table",
         .spec = {.main = {Entry::Candidate}, .alternative = {Entry::Other}, .switched = true},
         .expected = "other"},
        {.name = "an empty alternative table", .spec = {.main = {}, .alternative = {}}, .expected = "0"},
        {.name = "a negative id", .spec = {.items = {{.id = 0x80000000, .job = 150}}}, .expected = "0"},
        {.name = "an empty entry", .spec = {.main = {Entry::Empty}}, .expected = "0"},
        {.name = "no person table", .spec = {.person_table = false}, .expected = "0"},
        {.name = "a person whose slot 0x508 is not ported",
         .spec = {.slots = {{0x508, UNKNOWN_RVA}}},
         .expected = "person vt+0x508: untranscribed class"},
    });
}

// An unknown class is refused with a candidate, without a club and without a matching item, so the
// check does not depend on how the search ends. With the known class, a missing club answers as a
// missing person does.
TEST(StaffCreationTail, TestsTheDateObjectsClassOnEveryPath) {
    run({
        {.name = "with a candidate",
         .spec = {.date_class = UNKNOWN_RVA},
         .expected = "G 0x58262c0 vt+0x28: untranscribed class"},
        {.name = "without a club",
         .spec = {.club = false, .date_class = UNKNOWN_RVA},
         .expected = "G 0x58262c0 vt+0x28: untranscribed class"},
        {.name = "without a matching item",
         .spec = {.date_class = UNKNOWN_RVA, .items = {{.id = 0, .job = 151}}},
         .expected = "G 0x58262c0 vt+0x28: untranscribed class"},
        {.name = "without a club, the known class", .spec = {.club = false}, .expected = "0"},
        {.name = "without a club, must find",
         .spec = {.club = false, .must_find = true},
         .expected = NOT_CREATED},
    });
}

// The first case puts an unknown class behind the contract and still gets the candidate, which
// shows that job byte 2 settles the test before slot 0x68 is read. With `linked_club` set, a
// contract with the club itself does not count. Without either club to test, a person with no
// contract at all is accepted.
TEST(StaffCreationTail, AcceptsOnlyAPersonWithASeniorContract) {
    run({
        {.name = "job byte 2: no class read",
         .spec = {.contract_job = 2, .contract_slot_68 = UNKNOWN_RVA},
         .expected = "candidate"},
        {.name = "job byte 1, secondary byte 2",
         .spec = {.contract_job = 1, .contract_c2 = 2},
         .expected = "candidate"},
        {.name = "job byte 1, secondary byte 1",
         .spec = {.contract_job = 1, .contract_c2 = 1},
         .expected = BEYOND_SENIOR_TEST},
        {.name = "job byte 1, a contract class not ported",
         .spec = {.contract_job = 1, .contract_slot_68 = UNKNOWN_RVA},
         .expected = "contract vt+0x68: untranscribed class"},
        {.name = "no contract with the club",
         .spec = {.contract = ContractAt::None},
         .expected = BEYOND_SENIOR_TEST},
        {.name = "the full person class", .spec = {.full_class = true}, .expected = "candidate"},
        {.name = "a person class not ported",
         .spec = {.slots = {{0x3b8, UNKNOWN_RVA}}},
         .expected = "person vt+0x3b8: untranscribed class"},
        {.name = "the linked club's contract",
         .spec = {.own_club = false, .linked_club = true, .contract = ContractAt::Linked},
         .expected = "candidate"},
        {.name = "the linked club without a contract there",
         .spec = {.own_club = false, .linked_club = true, .contract = ContractAt::Club},
         .expected = BEYOND_SENIOR_TEST},
        {.name = "no linked club: no contract test",
         .spec = {.own_club = false, .contract = ContractAt::None},
         .expected = "candidate"},
    });
}

// For job 150, `accept` skips slot 0x1a8 altogether, and without it a true slot rejects the
// person. For job 170 with a team the slot counts even with `accept`: when it is true, the team's
// manager is looked at too. If his slot is true as well, `accept` decides again between the
// candidate and no one.
TEST(StaffCreationTail, WeighsThePersonsSlot1a8ByJobAndAcceptFlag) {
    // The role item has to carry job 170 as well, or the search would end before the slot is
    // weighed.
    const std::vector<RoleItemLayout> job_170{{.id = 0, .job = 170}};
    run({
        {.name = "accept: no slot 0x1a8 read",
         .spec = {.accept = true, .slots = {{0x1a8, UNKNOWN_RVA}}},
         .expected = "candidate"},
        {.name = "no accept, slot false",
         .spec = {.slots = {{0x1a8, SLOT_1A8_FALSE}}},
         .expected = "candidate"},
        {.name = "no accept, slot true", .spec = {.slots = {{0x1a8, SLOT_1A8_TRUE}}}, .expected = "0"},
        {.name = "no accept, slot true, must find",
         .spec = {.must_find = true, .slots = {{0x1a8, SLOT_1A8_TRUE}}},
         .expected = NOT_CREATED},
        {.name = "no accept, slot not ported",
         .spec = {.slots = {{0x1a8, UNKNOWN_RVA}}},
         .expected = "person vt+0x1a8: untranscribed class"},
        {.name = "job 170 without a team, accept",
         .spec = {.job = 170, .accept = true, .items = job_170, .slots = {{0x1a8, SLOT_1A8_TRUE}}},
         .expected = "candidate"},
        {.name = "job 170 with a team, slot false",
         .spec =
             {.job = 170, .team = true, .accept = true, .items = job_170, .slots = {{0x1a8, SLOT_1A8_FALSE}}},
         .expected = "candidate"},
        {.name = "job 170 with a team, the manager's slot true, accept",
         .spec = {.job = 170,
                  .team = true,
                  .accept = true,
                  .items = job_170,
                  .slots = {{0x1a8, SLOT_1A8_TRUE}},
                  .manager_1a8 = SLOT_1A8_TRUE},
         .expected = "candidate"},
        {.name = "job 170 with a team, the manager's slot true, no accept",
         .spec = {.job = 170,
                  .team = true,
                  .must_find = true,
                  .items = job_170,
                  .slots = {{0x1a8, SLOT_1A8_TRUE}},
                  .manager_1a8 = SLOT_1A8_TRUE},
         .expected = NOT_CREATED},
        {.name = "job 170 with a team, the manager's slot false",
         .spec = {.job = 170,
                  .team = true,
                  .accept = true,
                  .items = job_170,
                  .slots = {{0x1a8, SLOT_1A8_TRUE}},
                  .manager_1a8 = SLOT_1A8_FALSE},
         .expected = MANAGER_BRANCH},
        {.name = "job 170 with a team without a manager",
         .spec =
             {.job = 170, .team = true, .accept = true, .items = job_170, .slots = {{0x1a8, SLOT_1A8_TRUE}}},
         .expected = MANAGER_BRANCH},
    });
}

// The team type takes part in matching only for a team-specific job; otherwise the given type is
// dropped and the untyped item matches. A club of kind 1 gives no holder for jobs 100 and 200,
// outside the range 110 to 190, whatever the role list holds. Inside it the exclusion table
// decides. Team type 13 reaches the candidate although entry 40 of table 0x500153c is unknown, so
// that table is not read for it.
TEST(StaffCreationTail, DecidesByTheJobsCasesBeforeTheRoleList) {
    const std::vector<RoleItemLayout> typed{{.id = 0, .job = 150, .team_type = 9}};
    const std::vector<RoleItemLayout> item_100{{.id = 0, .job = 100}};
    const std::vector<RoleItemLayout> item_200{{.id = 0, .job = 200}};
    run({
        {.name = "a team-specific job: the item of the team type",
         .spec = {.team_type = 9, .jobs = {{150, {.team_specific = true}}}, .items = typed},
         .expected = "candidate"},
        {.name = "a team-specific job without a team type",
         .spec = {.must_find = true, .jobs = {{150, {.team_specific = true}}}, .items = typed},
         .expected = NOT_CREATED},
        {.name = "a job without a team type ignores the given one",
         .spec = {.team_type = 9},
         .expected = "candidate"},
        {.name = "a job without a holder", .spec = {.jobs = {{150, {.has_holder = false}}}}, .expected = "0"},
        {.name = "a national club, the job excluded",
         .spec = {.club_kind = 1, .jobs = {{150, {.national_excluded = true}}}},
         .expected = "0"},
        {.name = "a national club, a job below 110",
         .spec = {.job = 100, .club_kind = 1, .items = item_100},
         .expected = "0"},
        {.name = "an ordinary club, a job below 110",
         .spec = {.job = 100, .items = item_100},
         .expected = "candidate"},
        {.name = "a national club, a job above 190",
         .spec = {.job = 200, .club_kind = 1, .items = item_200},
         .expected = "0"},
        {.name = "an ordinary club, a job above 190",
         .spec = {.job = 200, .items = item_200},
         .expected = "candidate"},
        {.name = "a national club, a job not excluded", .spec = {.club_kind = 1}, .expected = "candidate"},
        {.name = "a national club, a team type of its own, the team-specific case",
         .spec = {.team_type = 9,
                  .club_kind = 1,
                  .jobs = {{150, {.team_specific = true, .national_team_specific = true}}},
                  .items = typed},
         .expected = "candidate"},
        {.name = "a national club, a team type of its own, an unknown case",
         .spec = {.team_type = 9,
                  .club_kind = 1,
                  .jobs = {{150, {.team_specific = true}}},
                  .unknown_case = std::pair{0x500153cULL, 40U},
                  .items = typed},
         .expected = "0x3382930 jump table: unknown target"},
        {.name = "a national club, a team type outside its set: no case read",
         .spec = {.team_type = 13,
                  .club_kind = 1,
                  .jobs = {{150, {.team_specific = true}}},
                  .unknown_case = std::pair{0x500153cULL, 40U},
                  .items = {{.id = 0, .job = 150, .team_type = 13}}},
         .expected = "candidate"},
        {.name = "an unknown team-type case",
         .spec = {.unknown_case = std::pair{0x4ffe4c4ULL, 37U}},
         .expected = "0x3378910 jump table: unknown target"},
        {.name = "an unknown job class",
         .spec = {.unknown_case = std::pair{0x4ffe084ULL, 150U}},
         .expected = "0x33788d0 jump table: unknown target"},
        {.name = "an unknown national exclusion",
         .spec = {.unknown_case = std::pair{0x50013f8ULL, 40U}},
         .expected = "0x33825e0 jump table: unknown target"},
    });
}

// The two functions read different ranges of jobs. job_is_team_specific starts at 113, so job 112
// answers false even though its case says otherwise; job_parent_link_case starts at 0. Job 191
// lies past both and answers false with no table in memory.
TEST(StaffJobCases, TeamSpecificJobsAndParentLinks) {
    // Hides the outer Case, since here two functions are checked on one scene and each has its own
    // expected text.
    struct Case {
        const char* name;
        std::map<std::uint8_t, StaffJobCase> jobs;
        // False leaves the jump tables out of memory, so a read of one fails. Job 0 shows it: the
        // parent link comes back as "jump table" instead of an answer.
        bool tables = true;
        std::uint8_t job;
        // Matters for a parent link of 2, which holds for team type 0 and not for 9.
        std::uint8_t team_type = 0;
        bool unknown = false;
        std::string team_specific;
        std::string parent_link;
    };
    const std::vector<Case> cases = {
        {.name = "job 113, team-specific",
         .jobs = {{113, {.team_specific = true}}},
         .job = 113,
         .team_specific = "true",
         .parent_link = "false"},
        {.name = "job 190",
         .jobs = {{190, {.parent_link = 1}}},
         .job = 190,
         .team_specific = "false",
         .parent_link = "true"},
        {.name = "job 112: below the team-specific jobs",
         .jobs = {{112, {.team_specific = true, .parent_link = 2}}},
         .job = 112,
         .team_specific = "false",
         .parent_link = "true"},
        {.name = "a parent link for a first team, another type",
         .jobs = {{112, {.parent_link = 2}}},
         .job = 112,
         .team_type = 9,
         .team_specific = "false",
         .parent_link = "false"},
        {.name = "job 191: no table read",
         .tables = false,
         .job = 191,
         .team_specific = "false",
         .parent_link = "false"},
        {.name = "job 0, no tables",
         .tables = false,
         .job = 0,
         .team_specific = "false",
         .parent_link = "jump table"},
        {.name = "unknown cases",
         .job = 150,
         .unknown = true,
         .team_specific = "0x3378910 jump table: unknown target",
         .parent_link = "0x3379550 jump table: unknown target"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            ScoreMemory m(build);
            if (c.tables) lay_out_staff_job_tables(m.writer, MODULE, m.rvas, c.jobs);
            if (c.unknown) {
                // The first table is indexed from job 113 and the second from job 0, so job 150 is
                // entry 37 in one and entry 150 in the other. Setting `unknown` for a job below
                // 113 would give a negative index here.
                write_jump_table_entry(m.writer, MODULE, m.rvas, 0x4ffe4c4, c.job - 113, UNKNOWN_RVA);
                write_jump_table_entry(m.writer, MODULE, m.rvas, 0x4ffe5fc, c.job, UNKNOWN_RVA);
            }
            EXPECT_EQ(outcome(job_is_team_specific(m.memory, MODULE, c.job)), c.team_specific)
                << c.name << " " << build_name(build);
            EXPECT_EQ(outcome(job_parent_link_case(m.memory, MODULE, c.job, c.team_type)), c.parent_link)
                << c.name << " " << build_name(build);
        }
}

} // namespace
} // namespace tessary::interest27::staff_select::staff_creation_tail_test
