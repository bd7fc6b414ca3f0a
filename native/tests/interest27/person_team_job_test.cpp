/*
 * These tests check how the port walks from a person or staff object to a team. They start with
 * the address adjustment and the staff job lookup, go on to the choice between a person's own team
 * and his job's team, and end with the main contract, which falls back on that choice. Each test
 * lays out linked objects in a ScoreMemory, then compares the returned address or refusal as text.
 * Unknown classes and failed reads must be told apart from a null answer, which is printed as 0x0.
 */
#include "interest27/native/person_team_job.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "interest27/native/game_memory.hpp"
#include "score_fixture.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::person_team_job_test {
namespace {

using namespace score_fixture;
using gate1_fixture::build_name;
using gate1_fixture::BUILDS;

TEST(VtordispAdjust, SubtractsTheSignedValueBelowTheAddress) {
    for (std::int64_t stored : {std::int64_t{-16}, std::int64_t{0}, std::int64_t{0x20}}) {
        ScoreMemory m(Build::Reference);
        std::uint64_t at = m.object(0x40) + 0x20;
        // The adjustment is the signed 32-bit value in the four bytes just below the address.
        // Since it is subtracted, -16 moves the result up by 16 and 0x20 moves it down by 32.
        m.i32(at - 4, stored);
        EXPECT_EQ(outcome(vtordisp_adjust(m.memory, at)), hex(at - static_cast<std::uint64_t>(stored)));
    }
    ScoreMemory m(Build::Reference);
    // Nothing is laid out around 0x10, so the read fails and the result is its label.
    EXPECT_EQ(outcome(vtordisp_adjust(m.memory, 0x10)), "vtordisp");
}

struct StaffCase {
    const char* name;
    StaffSpec spec;
    // The expected result: "team" for the job's team, "0x0", or a refusal.
    std::string expected;
};

TEST(StaffJob, AnswersTheJobsTeamForKnownClasses) {
    // Kinds 2 and 3 lead to the job's team, while kinds 0 and 1 and a missing job give a null
    // answer. A class that is not known gives a refusal instead, even when the job behind it is
    // complete.
    const std::vector<StaffCase> cases = {
        {"a job of kind 2", {}, "team"},
        {"a job of kind 3", {.job_kind = 3}, "team"},
        {"a job of kind 1", {.job_kind = 1}, "0x0"},
        {"a job of kind 0", {.job_kind = 0}, "0x0"},
        {"no job", {.job = false}, "0x0"},
        {"a job of another class", {.job_slot = UNKNOWN_RVA}, "job vt+0x50"},
        {"the class without a job", {.job_class = NO_JOB}, "0x0"},
        {"an unknown class", {.job_class = UNKNOWN_RVA}, "person vt+0x3f0: untranscribed class"},
    };
    for (Build build : BUILDS)
        for (const StaffCase& c : cases) {
            ScoreMemory m(build);
            StaffObject s = lay_out_staff(m, c.spec);
            // The word is resolved only after the layout, because the team's address exists only
            // once this case's memory has been built.
            std::string expected = c.expected == "team" ? hex(s.job_team) : c.expected;
            EXPECT_EQ(outcome(staff_job(m.memory, MODULE, s.object)), expected)
                << c.name << ", " << build_name(build);
        }
}

TEST(StaffJob, TheClassWithoutAJobReadsOnlyItsSlot) {
    ScoreMemory m(Build::Reference);
    StaffObject s = lay_out_staff(m, {.job_class = NO_JOB});
    // Reads made during the layout must not be counted. What remains is two: the object's vtable
    // pointer and the slot behind it.
    m.memory.clear_read_log();
    ASSERT_EQ(outcome(staff_job(m.memory, MODULE, s.object)), "0x0");
    EXPECT_EQ(m.memory.read_log().size(), 2u);
}

TEST(StaffJob, ATargetTheRunningBuildCannotTakeBackIsUnknown) {
    ScoreMemory m(Build::Translated);
    StaffObject s = lay_out_staff(m, {});
    // The slot holds the function's reference address, which the translated build does not know.
    m.writer.write_u64(*read_u64(m.memory, s.object, "vt") + 0x3f0, MODULE + STAFF);
    // A slot target has to be mapped back to its reference address before it is recognised. One
    // that cannot be mapped is refused like an unknown class, even if its raw value looks
    // familiar.
    EXPECT_EQ(outcome(staff_job(m.memory, MODULE, s.object)), "person vt+0x3f0: untranscribed class");
}

// A person whose base (byte 8 of the table at +8) holds the two contract fields at +0x88 and +0x90, and
// whose base + 0x10 leads (byte 4) to the staff object Q.
struct TeamPerson {
    std::uint64_t person = 0;
    std::uint64_t base = 0;
    StaffObject q;
};

TeamPerson lay_out_team_person(ScoreMemory& m, const StaffSpec& spec) {
    TeamPerson p;
    p.person = m.object(0x400);
    p.base = p.person + 0x100;
    // The displacement counts from the table pointer at person + 8, which leads to person + 0x108.
    // The base lies 8 below that, at person + 0x100.
    m.vbtable(p.person + 8, 8, 0x100);
    p.q = lay_out_staff(m, spec);
    m.vbtable(p.base + 0x10, 4, static_cast<std::int64_t>(p.q.object - (p.base + 0x10)));
    return p;
}

struct TeamCase {
    const char* name;
    StaffSpec spec;
    std::function<void(ScoreMemory&, const TeamPerson&)> change;
    // "own" for the person's own team, "job" for his job's team, "0x0", or a refusal.
    std::string expected;
};

TEST(PersonTeamOrJob, ChoosesBetweenTheOwnTeamAndTheJob) {
    // Places one non-null entry at the given index, so index 2 is written at list + 0x10. With -1
    // nothing is written, and the case relies on a fresh object reading as zeros.
    auto list_with = [](int non_null) {
        return [non_null](ScoreMemory& m, const TeamPerson& p) {
            std::uint64_t list = m.object(0x20);
            if (non_null >= 0) m.writer.write_u64(list + 8 * static_cast<std::uint64_t>(non_null), 0x77);
            m.writer.write_u64(p.base + 0x90, list);
        };
    };
    // The own team is kept only while +0x88 is null and +0x90 is null or leads to four null
    // pointers. Any entry there sends the answer to the job, as does a missing own team.
    const std::vector<TeamCase> cases = {
        {"own team, no contract fields", {}, {}, "own"},
        {"own team of the second family", {.team_class = CLASS_B_TEAM}, {}, "own"},
        {"own team, four null pointers at +0x90", {}, list_with(-1), "own"},
        {"own team, a third pointer at +0x90", {}, list_with(2), "job"},
        {"own team, a first pointer at +0x90", {}, list_with(0), "job"},
        {"own team and a pointer at +0x88",
         {},
         [](ScoreMemory& m, const TeamPerson& p) { m.writer.write_u64(p.base + 0x88, 0x55); },
         "job"},
        {"no own team", {.own_team = false}, {}, "job"},
        {"no own team and no job", {.job_class = NO_JOB, .own_team = false}, {}, "0x0"},
        {"an unknown team class", {.team_class = UNKNOWN_RVA}, {}, "person vt+0x228: untranscribed class"},
    };
    for (Build build : BUILDS)
        for (const TeamCase& c : cases) {
            ScoreMemory m(build);
            TeamPerson p = lay_out_team_person(m, c.spec);
            if (c.change) c.change(m, p);
            std::string expected = c.expected == "own"   ? hex(p.q.own_team)
                                   : c.expected == "job" ? hex(p.q.job_team)
                                                         : c.expected;
            EXPECT_EQ(outcome(person_team_or_job(m.memory, MODULE, p.person)), expected)
                << c.name << ", " << build_name(build);
        }
}

TEST(PersonTeamOrJob, ReadFailuresCarryTheirLabels) {
    ScoreMemory m(Build::Reference);
    TeamPerson p = lay_out_team_person(m, {});
    // The pointers are broken from the end of the walk towards its start, and the damage is left
    // in place. Each new label therefore shows that its read comes before the one broken earlier;
    // in the opposite order the first failure would hide the rest.
    m.writer.write_u64(p.base + 0x90, 0x10);
    EXPECT_EQ(outcome(person_team_or_job(m.memory, MODULE, p.person)), "P+0x90 [0]");
    m.writer.write_u64(p.q.object, 0x10);
    EXPECT_EQ(outcome(person_team_or_job(m.memory, MODULE, p.person)), "person vt+0x228");
    m.writer.write_u64(p.base + 0x10, 0x10);
    EXPECT_EQ(outcome(person_team_or_job(m.memory, MODULE, p.person)), "P+0x10 vbtable[4]");
}

// A person sub-object S (slot 0x3e0) whose complete object's vbtable leads to B; B + 8 leads (byte 4) to
// the staff object X.
struct ContractPerson {
    std::uint64_t sub_object = 0;
    std::uint64_t base = 0;
    StaffObject x;
};

ContractPerson lay_out_contract_person(ScoreMemory& m, std::uint64_t main_class, std::uint64_t contract) {
    ContractPerson p;
    std::uint64_t block = m.object(0x800);
    // The sub-object's distance from the complete object depends on the class in slot 0x3e0. With
    // the adjustment of 8, the object starts at block + 0x178 for 0x280 and at block + 0x80 for
    // 0x378, both inside the block.
    const std::uint64_t distance = main_class == 0x3b56cd0 ? 0x378 : 0x280;
    const std::int64_t vtordisp = 8;
    p.sub_object = block + 0x400;
    m.writer.write_u64(p.sub_object, m.vtable({{0x3e0, main_class}}));
    m.i32(p.sub_object - 4, vtordisp);
    const std::uint64_t object = p.sub_object - static_cast<std::uint64_t>(vtordisp) - distance;
    p.base = block + 0x600;
    m.vbtable(object, 8, static_cast<std::int64_t>(p.base - object));
    // This base lies 8 above the one in TeamPerson, so its +0x80 and +0x88 correspond to +0x88 and
    // +0x90 there.
    m.writer.write_u64(p.base + 0x80, contract);
    p.x = lay_out_staff(m, {});
    m.vbtable(p.base + 8, 4, static_cast<std::int64_t>(p.x.object - (p.base + 8)));
    return p;
}

TEST(PersonMainContract, TakesTheContractsTeamOrFallsBackOnTheTeam) {
    for (Build build : BUILDS)
        for (std::uint64_t main_class : {std::uint64_t{0x166b9c0}, std::uint64_t{0x3b56cd0}}) {
            SCOPED_TRACE(build_name(build) + " " + hex(main_class));
            ScoreMemory m(build);
            std::uint64_t team = m.object(0x60);
            std::uint64_t contract = m.kind_object(0x88, PLAIN_CONTRACT);
            m.writer.write_u64(contract + 0x18, team);
            ContractPerson with = lay_out_contract_person(m, main_class, contract);
            EXPECT_EQ(outcome(person_main_contract(m.memory, MODULE, with.sub_object)), hex(team));

            ContractPerson without = lay_out_contract_person(m, main_class, 0);
            EXPECT_EQ(outcome(person_main_contract(m.memory, MODULE, without.sub_object)),
                      hex(without.x.own_team));
            // A list at B + 0x88 with an entry sends the fallback to the job.
            std::uint64_t list = m.object(0x20);
            // This is the last of the four entries, so the case fails if the scan stops early.
            m.writer.write_u64(list + 0x18, 0x99);
            m.writer.write_u64(without.base + 0x88, list);
            EXPECT_EQ(outcome(person_main_contract(m.memory, MODULE, without.sub_object)),
                      hex(without.x.job_team));

            // A contract of another class is refused. It must not be treated like a missing
            // contract, which would quietly return the fallback team.
            std::uint64_t other = m.kind_object(0x88, 0xc29f40);
            ContractPerson foreign = lay_out_contract_person(m, main_class, other);
            EXPECT_EQ(outcome(person_main_contract(m.memory, MODULE, foreign.sub_object)),
                      "contract vt+0x88");

            ContractPerson unknown = lay_out_contract_person(m, UNKNOWN_RVA, contract);
            EXPECT_EQ(outcome(person_main_contract(m.memory, MODULE, unknown.sub_object)),
                      "person vt+0x3e0: untranscribed class");
        }
}

} // namespace
} // namespace tessary::interest27::native::person_team_job_test
