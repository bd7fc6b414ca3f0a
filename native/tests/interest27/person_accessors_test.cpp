/*
 * Checks accessors that follow pointers and class tables through a simulated memory, with most
 * checks repeated for each entry of BUILDS. A test lays out objects and globals with ScoreMemory,
 * calls one accessor and compares the text that outcome makes of the value or refusal. The
 * accessors tell classes apart by the function address in a table slot, so a fixture plants a
 * known address to get an answer and UNKNOWN_RVA to get a refusal. Two tests also examine the read
 * log, which must be cleared after the layout so that it holds the accessor's reads alone.
 */
#include "interest27/native/person_accessors.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::person_accessors_test {
namespace {

using score_fixture::Build;
using score_fixture::MODULE;
using score_fixture::outcome;
using score_fixture::ScoreMemory;
using score_fixture::UNKNOWN_RVA;
using Read = testkit::SegmentMemory::ReadRecord;

constexpr std::uint64_t KIND_1_CONTRACT = 0x1d4e270;

TEST(EvaluatorContractKind, ByTheClassOfSlot88) {
    // Each pair gives the address planted in slot 0x88 and the expected text. The kind-3 class is
    // refused just like an unknown one, so the accessor never answers 3.
    const std::pair<std::uint64_t, const char*> cases[] = {
        {score_fixture::PLAIN_CONTRACT, "0"},
        {KIND_1_CONTRACT, "1"},
        {score_fixture::KIND_2_CONTRACT, "2"},
        {score_fixture::KIND_3_CONTRACT, "contract vt+0x88: class not transcribed"},
        {UNKNOWN_RVA, "contract vt+0x88: class not transcribed"},
    };
    for (Build build : gate1_fixture::BUILDS) {
        for (const auto& [rva, expected] : cases) {
            ScoreMemory m(build);
            const std::uint64_t contract = m.kind_object(0x88, rva);
            EXPECT_EQ(outcome(evaluator::contract_kind(m.memory, contract, MODULE)), expected) << rva;
        }
    }
    ScoreMemory m(Build::Reference);
    // No contract is laid out at 0x7000, so the refusal names the table itself and not the class
    // of a slot.
    EXPECT_EQ(outcome(evaluator::contract_kind(m.memory, 0x7000, MODULE)), "contract vtable");
}

TEST(DaysSinceDate, InGameYearsFromTodayOrTheFallbackYear) {
    struct Case {
        const char* name;
        testkit::synthetic::G1StoredDate today;
        std::uint16_t fallback;
        std::uint16_t day;
        std::uint16_t year;
        std::int32_t expected;
    };
    // The result is 365 times the difference in years plus the difference in days, with no leap
    // days added. Day 100 of 2026 less day 10 of 2025 is 365 + 90 = 455. The flag bits lie above
    // the low nine bits that hold the day. A today of {1, 1900} counts as null and is replaced by
    // the middle of the fallback year: 2030 is capped to 2026, and 182 - 100 = 82.
    const Case cases[] = {
        {"thirty days back", {100, 2026}, 0, 70, 2026, 30},
        {"the year before, flag bits ignored", {100 | 0xfe00, 2026}, 0, 10 | 0x4000, 2025, 455},
        {"a later date", {100, 2026}, 0, 300, 2026, -200},
        {"the null date: at most 2026, its day 182", {1, 1900}, 2030, 100, 2026, 82},
        {"the null date in a leap year: day 183", {1, 1900}, 2024, 183, 2024, 0},
        {"a date of year 1900 from the null date", {1, 1900}, 2025, 1, 1900, 365 * 125 + 181},
    };
    for (Build build : gate1_fixture::BUILDS) {
        for (const Case& c : cases) {
            ScoreMemory m(build);
            testkit::synthetic::write_game_today(m.writer, MODULE, m.rvas, c.today);
            // Matters only to the cases whose today is the null date; the others set it to 0 and
            // must not be affected.
            testkit::synthetic::write_global_u16(m.writer, MODULE, m.rvas, 0x57e4130, c.fallback);
            EXPECT_EQ(outcome(days_since_date(m.memory, MODULE, c.day, c.year)), std::to_string(c.expected))
                << c.name;
        }
    }
}

TEST(ClubPolicyByte, TableOffsetForDepthsThreeToTen) {
    struct Case {
        std::uint8_t fifth;
        const char* expected;
    };
    // Depths 3 and 10 are the two ends of the table's range. The values 0, 2 and 11 fall outside
    // it and get the default byte, 228.
    const Case cases[] = {{2, "228"}, {11, "228"}, {3, "30"}, {10, "37"}, {0, "228"}};
    for (Build build : gate1_fixture::BUILDS) {
        for (const Case& c : cases) {
            ScoreMemory m(build);
            for (std::uint64_t i = 0; i < 8; ++i) {
                // Entry i holds 0x10 + i, and the byte it leads to lies 0xe0 further on, at
                // settings + 0xf0 + i. Depth 10 uses entry 7, which holds 0x17, and so reaches
                // 0xf7, where 37 is stored.
                const std::uint64_t at = MODULE + m.rvas(0x5046188) + 8 * i;
                m.writer.write_u64(at, 0x10 + i);
            }
            const std::uint64_t settings = m.object(0x200);
            for (std::uint64_t i = 0; i < 8; ++i)
                m.writer.write_u8(settings + 0xf0 + i, static_cast<std::uint8_t>(30 + i));
            // Outside the range 30 to 37, so the default cannot be mistaken for a byte reached
            // through the table.
            m.writer.write_u8(settings + 0xe4, 228);
            const std::uint64_t club = testkit::synthetic::lay_out_g1_club(m.writer, {});
            m.writer.write_u64(club + 0x100, settings);
            m.memory.clear_read_log();
            EXPECT_EQ(outcome(club_policy_byte(m.memory, MODULE, club, c.fifth)), c.expected) << int{c.fifth};
            if (std::string(c.expected) == "228") {
                // An out-of-range depth may read just the settings pointer and the default byte.
                // Any read of the table would show up here as an extra record.
                const std::vector<Read> expected = {{club + 0x100, 8}, {settings + 0xe4, 1}};
                EXPECT_EQ(m.memory.read_log(), expected) << int{c.fifth};
            }
        }
    }
}

TEST(ContractFlags57, OnlyForTheKnownClassOfSlot120) {
    for (Build build : gate1_fixture::BUILDS) {
        ScoreMemory m(build);
        const std::uint64_t known = m.kind_object(0x120, 0x319b20);
        // 0x24 is the 36 expected below, as outcome writes the byte in decimal.
        m.writer.write_u8(known + 0x57, 0x24);
        EXPECT_EQ(outcome(contract_flags_57(m.memory, known, MODULE)), "36");
        const std::uint64_t other = m.kind_object(0x120, UNKNOWN_RVA);
        EXPECT_EQ(outcome(contract_flags_57(m.memory, other, MODULE)), "contract vt+0x120");
    }
}

// A person whose base (at byte 8 of his table) holds `contract` and the job-slot block `slots`, and whose
// role object (byte 4 of the base's +0x10 table) has its team in slot 0x228 of `team_class` and no job.
struct RolePerson {
    std::uint64_t person = 0;
    std::uint64_t base = 0;
    std::uint64_t role = 0;
};

// A contract or slots value of 0 stands for a person who has none, as the pointer is then stored
// as null.
RolePerson lay_out_role_person(ScoreMemory& m, std::uint64_t contract, std::uint64_t slots,
                               std::uint64_t team, std::uint64_t team_class = score_fixture::CLASS_A_TEAM) {
    RolePerson laid;
    laid.person = m.object(0x800);
    laid.base = laid.person + 0x100;
    m.vbtable(laid.person + 8, 8, 0x100);
    m.writer.write_u64(laid.base + 0x88, contract);
    m.writer.write_u64(laid.base + 0x90, slots);
    // The role object lies 0x400 past the base's +0x10, with a vtordisp of 0x10.
    m.vbtable(laid.base + 0x10, 4, 0x400);
    laid.role = laid.base + 0x10 + 0x400;
    m.writer.write_u64(laid.role, m.vtable({{0x228, team_class}, {0x3f0, score_fixture::NO_JOB}}));
    m.i32(laid.role - 4, 0x10);
    // The displacement sits in the four bytes before the role object and also enters the team's
    // address below: 0x10 + 0x158 = 0x168 bytes before the role. Changing one without the other
    // would put the team where the accessor does not look.
    m.writer.write_u64(laid.role - 0x10 - 0x158, team);
    return laid;
}

TEST(PersonCurrentTeam, ContractTeamOwnTeamOrJob) {
    // None leaves the block pointer null, Empty gives a block whose four slots hold nothing, and
    // Held fills one slot.
    enum class Slots { None, Empty, Held };
    struct Case {
        const char* name;
        std::uint64_t contract_class; // 0: no contract
        Slots slots;
        std::uint64_t team_class;
        const char* expected; // "contract team", "own team", "0x0" or a refusal
    };
    // The plain contract comes with a held job and an unknown team class, so looking past the
    // contract would change the answer. Contracts of kind 1 and 2 lead to the job, which is 0x0
    // because the role object has none. Without a contract, a held slot leads to the job as well,
    // and otherwise the person's own team is answered.
    const Case cases[] = {
        {"a plain contract", score_fixture::PLAIN_CONTRACT, Slots::Held, UNKNOWN_RVA, "contract team"},
        {"a kind-2 contract sends him to his job", score_fixture::KIND_2_CONTRACT, Slots::None,
         score_fixture::CLASS_A_TEAM, "0x0"},
        {"a kind-1 contract as well", KIND_1_CONTRACT, Slots::None, score_fixture::CLASS_A_TEAM, "0x0"},
        {"an unknown contract class", UNKNOWN_RVA, Slots::None, score_fixture::CLASS_A_TEAM,
         "contract vt+0x88: class not transcribed"},
        {"no contract, no job block", 0, Slots::None, score_fixture::CLASS_A_TEAM, "own team"},
        {"no contract, four empty job slots", 0, Slots::Empty, score_fixture::CLASS_A_TEAM, "own team"},
        {"no contract, a held job slot", 0, Slots::Held, score_fixture::CLASS_A_TEAM, "0x0"},
        {"an unknown team class", 0, Slots::None, UNKNOWN_RVA, "person vt+0x228: class not transcribed"},
    };
    for (Build build : gate1_fixture::BUILDS) {
        for (const Case& c : cases) {
            ScoreMemory m(build);
            const std::uint64_t contract_team = m.object(0x40);
            const std::uint64_t own_team = m.object(0x40);
            std::uint64_t contract = 0;
            if (c.contract_class != 0) {
                contract = m.kind_object(0x88, c.contract_class, 0x40);
                m.writer.write_u64(contract + 0x18, contract_team);
            }
            std::uint64_t slots = 0;
            if (c.slots != Slots::None) {
                slots = m.object(0x20);
                // Offset 0x18 is the last of the four eight-byte slots, so a search that stops
                // early would take the block for empty.
                if (c.slots == Slots::Held) m.writer.write_u64(slots + 0x18, m.object(0x10));
            }
            const RolePerson person = lay_out_role_person(m, contract, slots, own_team, c.team_class);
            std::string answer = outcome(person_current_team(m.memory, person.person, MODULE));
            // Addresses depend on the layout, so the two teams are replaced by names. Refusals and
            // 0x0 pass through unchanged.
            if (answer == score_fixture::hex(contract_team)) answer = "contract team";
            if (answer == score_fixture::hex(own_team)) answer = "own team";
            EXPECT_EQ(answer, c.expected) << c.name << " " << gate1_fixture::build_name(build);
        }
    }
}

TEST(PersonCurrentTeam, APlainContractReadsNoRoleObject) {
    ScoreMemory m(Build::Reference);
    const std::uint64_t contract = m.kind_object(0x88, score_fixture::PLAIN_CONTRACT, 0x40);
    const RolePerson person = lay_out_role_person(m, contract, 0, 0);
    m.memory.clear_read_log();
    // Stops the test on a refusal, since a call that gave up early could leave a log that passes
    // the loop below without proving anything.
    ASSERT_TRUE(person_current_team(m.memory, person.person, MODULE).has_value());
    // The role object is found through the table pointer at base + 0x10, so the absence of a read
    // there shows that the role was not looked up.
    for (const Read& read : m.memory.read_log())
        EXPECT_NE(read.address, person.base + 0x10);
}

} // namespace
} // namespace tessary::interest27::native::person_accessors_test
