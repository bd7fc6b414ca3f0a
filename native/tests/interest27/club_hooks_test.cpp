/*
 * Checks a set of small decisions about a candidate, the evaluated club (CLUB) and his current
 * club (CUR), along with the lookups they rest on: a team's nation entry and manager, and a
 * contract's fields. HookGame owns the memory and supplies builders; a test lays out its objects,
 * passes their addresses in an EvalContext and compares the result as text. A path that is not
 * ported yields a refusal with its own label, so an expected refusal often proves that all earlier
 * checks were passed. Objects a path must not touch are given an unreadable address, which would
 * turn a stray read into a different text.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "interest27/native/club_hooks.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/team_club_nation.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::club_hooks_test {
namespace {

using score_fixture::Build;
using score_fixture::MODULE;
using score_fixture::outcome;
using score_fixture::ScoreMemory;
using testkit::synthetic::G1CompetitionLayout;
using testkit::synthetic::G1PersonLayout;
using testkit::synthetic::G1TeamLayout;

// Nothing is laid out at this address, so following it gives a refusal instead of a value.
constexpr std::uint64_t UNREADABLE = 0x7000;
constexpr std::uint64_t GAME_MODE = 0x581c353;
constexpr std::uint64_t DATE_MODE = 0x581c351;
// Holds the date as one 32-bit word, with the year in the upper half and the day of the year in
// the lower half.
constexpr std::uint64_t TODAY = 0x57ca3b8;
constexpr std::uint64_t PLAIN_CONTRACT = 0x319a50;
constexpr std::uint64_t KIND_2_CONTRACT = 0xc29f40;
constexpr std::uint64_t CONTRACT_57 = 0x319b20;
constexpr std::uint64_t CONTRACT_END = 0x23ca7e0;
// 2024 is a leap year, which matters for the end-date cases that start from day 366.
constexpr std::uint16_t TODAY_YEAR = 2024;
constexpr std::uint16_t TODAY_DAY = 200;

// Gives one text for both outcomes, so a table can list a score such as "-100000" and a refusal
// label in the same column.
std::string text(const Ported<std::int32_t>& result) {
    return result ? std::to_string(*result) : std::string(result.error().text());
}

// A game with the candidate, the evaluated club and the candidate's current club laid out.
struct HookGame {
    explicit HookGame(Build build = Build::Reference) : m(build) {
        // Game mode 1 with date mode 0 is the setting in which the special team hook does its
        // work; tests of other modes overwrite these bytes later.
        m.global_u8(GAME_MODE, 1);
        m.global_u8(DATE_MODE, 0);
        // For day 200 of 2024 the word is 2024 x 65536 + 200 = 132645064.
        testkit::synthetic::write_global_u32(m.writer, MODULE, m.rvas, TODAY,
                                             std::uint32_t{TODAY_YEAR} << 16 | TODAY_DAY);
    }

    ScoreMemory m;

    std::uint64_t vtable(const std::map<std::uint64_t, std::uint64_t>& slots) { return m.vtable(slots); }

    // The candidate, born ten days before today's day of `birth_year`, with his contract and the list at
    // P + 0x90.
    testkit::synthetic::G1Person candidate(std::uint16_t birth_year, std::uint64_t contract = 0,
                                           std::uint64_t list = 0, std::uint64_t own_nation = 0) {
        // With the birthday ten days past, the age is simply TODAY_YEAR - birth_year: 2000 gives
        // 24 and 2001 gives 23.
        G1PersonLayout person{.birth_day = TODAY_DAY - 10,
                              .birth_year = birth_year,
                              .slot_1c8_object = own_nation,
                              .contract = contract,
                              .field_88 = list,
                              .full_object_slots = {{0x2a0, 0x15fe840}, {0x2b8, 0x15fe7d0}}};
        return testkit::synthetic::lay_out_g1_person(m.writer, MODULE, m.rvas, person);
    }

    // kind_class goes into slot 0x88 and decides how the contract is classified. Slots 0x120 and
    // 0xe8 hold classes the port knows, so reading the +0x57 flags or the end date works for every
    // contract built here.
    std::uint64_t contract(std::uint64_t kind_class, std::uint8_t byte_2a = 0, std::uint8_t byte_57 = 0) {
        const std::uint64_t k = m.object(0x100);
        m.writer.write_u64(k, vtable({{0x88, kind_class}, {0x120, CONTRACT_57}, {0xe8, CONTRACT_END}}));
        m.writer.write_u8(k + 0x2a, byte_2a);
        m.writer.write_u8(k + 0x57, byte_57);
        return k;
    }

    std::uint64_t team(const G1TeamLayout& team) {
        return testkit::synthetic::lay_out_g1_team(m.writer, team);
    }
    std::uint64_t competition(std::uint32_t id, std::int8_t stage_1aa = 0, std::int16_t value_188 = 0) {
        const std::uint64_t c =
            testkit::synthetic::lay_out_g1_competition(m.writer, {.id = id, .stage_1aa = stage_1aa});
        // Written as the unsigned bit pattern of the signed value, so -5 is stored as 0xfffb and
        // is read back as -5.
        m.writer.write_u16(c + 0x188, static_cast<std::uint16_t>(value_188));
        return c;
    }
    std::uint64_t nation(std::uint32_t id, std::uint64_t f8 = 0, std::vector<std::uint64_t> entries = {}) {
        return testkit::synthetic::lay_out_g1_nation(m.writer,
                                                     {.id = id, .object_f8 = f8, .entries = entries});
    }
    std::uint64_t club(std::vector<std::uint64_t> teams, std::uint64_t nation = 0) {
        return testkit::synthetic::lay_out_g1_club(m.writer, {.teams = teams, .nation_d8 = nation});
    }
    // The default mode 9 is one in which the nation veto applies; mode 4 switches the veto off.
    EvalContext context(std::uint64_t person, std::uint64_t club, std::uint8_t mode = 9) const {
        return {.person = person,
                .club = club,
                .module_base = MODULE,
                .day = TODAY_DAY,
                .year = TODAY_YEAR,
                .mode = mode};
    }
};

// ---- The special team hook ----

struct SpecialCase {
    const char* name;
    std::uint32_t team_id;
    std::uint8_t game_mode = 1;
    std::uint8_t date_mode = 0;
    // The mark is the top bit of the byte: 0x80 has it alone and counts as marked, while 0x7f has
    // every other bit and does not.
    int marks = -1; // the CLUB team's nation entry +0x566; -1: the CLUB has no team
    bool club_readable = true;
    const char* expected;
};

constexpr const char* SPECIAL_REFUSAL = "0x3758810 @0x37588d6: CLUB vt+0x130 not resolved";

// Answers 0 unless the current team is one of the special ids. For those, a marked entry or a CLUB
// without a team leads to a virtual call that is not resolved, hence the refusal. Ids next to the
// special ones guard the edges of the range.
TEST(SpecialTeamHook, RefusesOnlyForASpecialTeamAgainstAMarkedOrMissingNationEntry) {
    const SpecialCase cases[] = {
        {"an ordinary team, CLUB not read", 72006969, 1, 0, -1, false, "0"},
        {"just below the first run", 72006960, 1, 0, -1, false, "0"},
        {"just past the run", 72006975, 1, 0, -1, false, "0"},
        {"marked nation entry", 72006970, 1, 0, 0x80, true, SPECIAL_REFUSAL},
        {"unmarked nation entry", 72006970, 1, 0, 0x7f, true, "0"},
        {"CLUB without a team", 164040, 1, 0, -1, true, SPECIAL_REFUSAL},
        {"the last id", 2000153734, 1, 0, 0x80, true, SPECIAL_REFUSAL},
        {"game mode 0", 72006970, 0, 0, 0x80, false, "0"},
        {"date mode 1", 72006970, 1, 1, 0x80, false, "0"},
        {"date mode 2", 72006970, 1, 2, 0x80, false, "0"},
        {"date mode 3", 72006970, 1, 3, 0x7f, true, "0"},
    };
    for (Build build : gate1_fixture::BUILDS) {
        for (const SpecialCase& c : cases) {
            HookGame g(build);
            g.m.global_u8(GAME_MODE, c.game_mode);
            g.m.global_u8(DATE_MODE, c.date_mode);
            const std::uint64_t current = g.club({g.team({.id = c.team_id})});
            // Stays unreadable where the answer must be reached without CLUB: for an ordinary id,
            // game mode 0 and date modes 1 and 2. A read of it would give a label instead of "0".
            std::uint64_t club = UNREADABLE;
            if (c.club_readable) {
                std::vector<std::uint64_t> teams;
                if (c.marks >= 0) {
                    const std::uint64_t entry = g.m.object(0x570);
                    g.m.writer.write_u8(entry + 0x566, static_cast<std::uint8_t>(c.marks));
                    const std::uint64_t competition = g.competition(40);
                    // The competition's byte +0xf9 is the index into the nation's entry list. Here
                    // it is 1, which picks the second item of {0, entry}.
                    g.m.writer.write_u64(competition + 0x60, g.nation(1, 0, {0, entry}));
                    g.m.writer.write_u8(competition + 0xf9, 1);
                    // The club pointer only has to be non-null for the competition at +0x50 to be
                    // used, so 0x1 is enough.
                    teams.push_back(g.team({.club = 0x1, .competition_50 = competition}));
                }
                club = g.club(teams);
            }
            EXPECT_EQ(text(special_team_hook(g.m.memory, g.context(0, club), current)), c.expected) << c.name;
        }
    }
}

// An empty team list and a null first entry both mean that there is no team and give 0. An
// unreadable current club is a failed read and stays distinct from them. CLUB is unreadable
// throughout, so it is not consulted in the first two calls.
TEST(SpecialTeamHook, CurrentClubWithoutAFirstTeamGivesZero) {
    HookGame g;
    EXPECT_EQ(text(special_team_hook(g.m.memory, g.context(0, UNREADABLE), g.club({}))), "0");
    EXPECT_EQ(text(special_team_hook(g.m.memory, g.context(0, UNREADABLE), g.club({0}))), "0");
    EXPECT_EQ(text(special_team_hook(g.m.memory, g.context(0, UNREADABLE), UNREADABLE)), "CUR teams");
}

// ---- The nation entry of a team ----

TEST(TeamNationEntry, TakesTheNationalCompetitionAtPlus50OrElseThePreferredOne) {
    HookGame g;
    const std::uint64_t entry = g.m.object(0x570);
    // The id passed in is the competition's, while the nation's id is 1 in every case. Competition
    // 40 therefore yields the entry and 41 yields none. Index 2 selects the third item of the
    // list.
    auto national = [&](std::uint32_t id) {
        const std::uint64_t competition = g.competition(id);
        g.m.writer.write_u64(competition + 0x60, g.nation(1, 0, {0, 0, entry}));
        g.m.writer.write_u8(competition + 0xf9, 2);
        return competition;
    };
    const std::uint64_t other = g.competition(7);
    struct Case {
        const char* name;
        G1TeamLayout team;
        const char* expected;
    };
    const Case cases[] = {
        {"+0x50 national with a club",
         {.club = 1, .competition_50 = national(40), .competition_58 = other},
         "entry"},
        {"+0x50 national without a club, +0x58 other",
         {.competition_50 = national(40), .competition_58 = other},
         "none"},
        {"+0x58 national", {.club = 1, .competition_50 = other, .competition_58 = national(40)}, "entry"},
        {"+0x50 national without a club, no +0x58", {.competition_50 = national(40)}, "entry"},
        {"no competition", {.club = 1}, "none"},
        {"a nation of another id", {.club = 1, .competition_50 = national(41)}, "none"},
    };
    for (const Case& c : cases) {
        // The result has two layers: a refusal, or a value that may itself be empty. "none" is a
        // regular answer, so the refusal is ruled out first.
        const auto result = team_nation_entry(g.m.memory, MODULE, g.team(c.team));
        ASSERT_TRUE(result.has_value()) << c.name;
        EXPECT_EQ(*result ? (**result == entry ? "entry" : "other") : "none", std::string(c.expected))
            << c.name;
    }
}

// ---- The nation reputation veto ----

struct VetoCase {
    const char* name;
    std::uint8_t mode = 9;
    std::uint32_t club_nation_id = 10;
    std::uint32_t team_nation_id = 20;
    // Raises the lead needed for a veto. With different +0xf8 objects a lead of 1 is enough; with
    // the same one it has to be more than 10.
    bool same_f8 = false;
    std::int8_t club_stage = 2;
    std::int16_t club_value = 100;
    std::int16_t current_value = 101;
    const char* expected;
};

// With CLUB's value at 100 and the same +0xf8, 110 is a lead of 10 and gives 0, while 111 is a
// lead of 11 and gives -100000. The pair 792 and 776 exempts only when both are present. The
// values compare as signed numbers, so -4 is stronger than -5.
TEST(NationReputationVeto, VetoesAStepDownFromAStrongerCompetitionOfAnotherNation) {
    const VetoCase cases[] = {
        {.name = "stronger current competition", .expected = "-100000"},
        {.name = "mode 4 (the interest verdict's)", .mode = 4, .expected = "0"},
        {.name = "equal competitions", .current_value = 100, .expected = "0"},
        {.name = "nations 792 and 776", .club_nation_id = 792, .team_nation_id = 776, .expected = "0"},
        {.name = "nation 792 alone", .club_nation_id = 792, .expected = "-100000"},
        {.name = "nation 776 alone", .team_nation_id = 776, .expected = "-100000"},
        {.name = "equal +0xf8: 10 more is not enough",
         .same_f8 = true,
         .current_value = 110,
         .expected = "0"},
        {.name = "equal +0xf8: 11 more", .same_f8 = true, .current_value = 111, .expected = "-100000"},
        {.name = "stage below the manager-less level", .club_stage = 1, .expected = "0"},
        {.name = "negative values", .club_value = -5, .current_value = -4, .expected = "-100000"},
    };
    for (Build build : gate1_fixture::BUILDS) {
        for (const VetoCase& c : cases) {
            HookGame g(build);
            const std::uint64_t f8 = g.m.object(0x10);
            const std::uint64_t team_nation = g.nation(c.team_nation_id, f8);
            // The two +0xf8 pointers are compared by address, so a newly allocated object is
            // enough to make them differ.
            const std::uint64_t club_nation = g.nation(c.club_nation_id, c.same_f8 ? f8 : g.m.object(0x10));
            const std::uint64_t own_nation = g.nation(30);
            const std::uint64_t entry =
                testkit::synthetic::lay_out_g1_nation_entry(g.m.writer, 5, team_nation);
            const auto person = g.candidate(2000, 0, 0, own_nation);
            // A null manager sets the stage needed at CLUB: 2 lets the veto go on, and 1 ends it
            // with 0.
            const std::uint64_t club_team =
                g.team({.competition_58 = g.competition(3, c.club_stage, c.club_value), .manager = 0});
            const std::uint64_t club = g.club({club_team}, club_nation);
            const std::uint64_t current_team =
                g.team({.club = 1, .competition_50 = g.competition(4, 0, c.current_value)});
            const std::uint64_t current = g.club({current_team}, g.nation(40));
            std::vector<std::uint64_t> asked;
            // Replaces the lookup of the candidate's nation entry while it is in scope, and
            // records which sub-object was asked about.
            ScopedTeamClubNation answer([&](const reader::MemorySource&, std::uint64_t sub_object,
                                            std::uint64_t) -> Ported<std::uint64_t> {
                asked.push_back(sub_object);
                return entry;
            });
            EXPECT_EQ(
                text(nation_reputation_veto(g.m.memory, g.context(person.person, club, c.mode), current)),
                c.expected)
                << c.name;
            // Holds for the cases that end in 0 as well, mode 4 included: the entry is looked up
            // exactly once, and for the candidate's own sub-object.
            EXPECT_EQ(asked, std::vector<std::uint64_t>{person.sub_object}) << c.name;
        }
    }
}

// Fixes the order of two checks. If the reputations or the current club's nation were read before
// the exempt pair is tested, the first call would return a label instead of 0.
TEST(NationReputationVeto, NationsGiveZeroBeforeTheReputationsAreRead) {
    HookGame g;
    const std::uint64_t team_nation = g.nation(776);
    const std::uint64_t entry = testkit::synthetic::lay_out_g1_nation_entry(g.m.writer, 5, team_nation);
    const auto person = g.candidate(2000, 0, 0, g.nation(30));
    // CLUB's teams and CUR's nation are unreadable: 792 against 776 answers before either is read.
    const std::uint64_t club = g.club({}, g.nation(792));
    g.m.writer.write_u64(club + 0x18, UNREADABLE);
    g.m.writer.write_u64(club + 0x20, UNREADABLE + 8);
    ScopedTeamClubNation answer([&](const reader::MemorySource&, std::uint64_t,
                                    std::uint64_t) -> Ported<std::uint64_t> { return entry; });
    EXPECT_EQ(text(nation_reputation_veto(g.m.memory, g.context(person.person, club), UNREADABLE)), "0");
    // With 777 in place of 776 the pair no longer exempts. The function then goes on to its next
    // read, the current club's nation, and fails there.
    g.m.writer.write_u32(team_nation + 0xc, 777);
    EXPECT_EQ(text(nation_reputation_veto(g.m.memory, g.context(person.person, club), UNREADABLE)),
              "CUR nation");
}

// Fixes the sequence of field reads for a full run that ends in the veto. CLUB's nation is 792 but
// the other nation is 20, so both ids are read and the exemption still does not apply.
TEST(NationReputationVeto, ReadsInTheGamesOrder) {
    HookGame g;
    const std::uint64_t team_nation = g.nation(20, g.m.object(0x10));
    const std::uint64_t club_nation = g.nation(792, g.m.object(0x10));
    const std::uint64_t entry = testkit::synthetic::lay_out_g1_nation_entry(g.m.writer, 5, team_nation);
    const auto person = g.candidate(2000, 0, 0, g.nation(30));
    const std::uint64_t competition = g.competition(3, 2, 100);
    const std::uint64_t team = g.team({.competition_58 = competition, .manager = 0});
    const std::uint64_t club = g.club({team}, club_nation);
    const std::uint64_t current_competition = g.competition(4, 0, 101);
    const std::uint64_t current_team = g.team({.club = 1, .competition_50 = current_competition});
    const std::uint64_t current = g.club({current_team}, g.nation(40));
    // Maps the interesting addresses to names, so a mismatch prints words rather than numbers.
    // "team +0x50" is listed here but not expected: with +0x58 set that read must not happen, and
    // the name makes it visible if it does.
    const std::map<std::uint64_t, std::string> names = {
        {entry + 0x170, "entry +0x170"},
        {person.vbase2 + 0x40, "person nation"},
        {club + 0xd8, "CLUB nation"},
        {club_nation + 0xc, "CLUB nation id"},
        {team_nation + 0xc, "N id"},
        {current + 0xd8, "CUR nation"},
        {club + 0x18, "CLUB teams"},
        {team + 0x58, "team +0x58"},
        {team + 0x50, "team +0x50"},
        {club_nation + 0xf8, "CLUB nation +0xf8"},
        {team_nation + 0xf8, "N +0xf8"},
        {team + 0x28, "team +0x28"},
        {team + 0x80, "team +0x80 manager"},
        {competition + 0x1aa, "competition +0x1aa"},
        {current + 0x18, "CUR teams"},
        {current_team + 0x30, "CUR team +0x30"},
        {current_team + 0x50, "CUR team +0x50"},
        {current_competition + 0x1aa, "CUR competition +0x1aa"},
        {current_competition + 0x188, "CUR competition +0x188"},
        {competition + 0x188, "competition +0x188"},
    };
    ScopedTeamClubNation answer([&](const reader::MemorySource&, std::uint64_t,
                                    std::uint64_t) -> Ported<std::uint64_t> { return entry; });
    // Drops whatever was logged before the call, so the list holds just the reads of the veto.
    g.m.memory.clear_read_log();
    ASSERT_EQ(text(nation_reputation_veto(g.m.memory, g.context(person.person, club), current)), "-100000");
    // Reads at addresses without a name, such as those of virtual tables, are left out. The test
    // fixes the order of the named fields and leaves the others free.
    std::vector<std::string> read;
    for (const testkit::SegmentMemory::ReadRecord& record : g.m.memory.read_log())
        if (auto found = names.find(record.address); found != names.end()) read.push_back(found->second);
    const std::vector<std::string> expected = {
        "entry +0x170",
        "person nation",
        "CLUB nation",
        "CLUB nation id",
        "N id",
        "CUR nation",
        "CLUB teams",
        "team +0x58",
        "CLUB nation +0xf8",
        "N +0xf8",
        "team +0x28",
        "team +0x80 manager",
        "competition +0x1aa",
        "CUR teams",
        "CUR team +0x30",
        "CUR team +0x50",
        "CUR competition +0x1aa",
        "CUR competition +0x188",
        "competition +0x188",
    };
    EXPECT_EQ(read, expected);
}

// No replacement for the lookup is installed here, so the real one runs, meets a class it does not
// know and refuses. The veto has to hand that text on unchanged and not turn it into a score.
TEST(NationReputationVeto, PassesTheNationRefusalUp) {
    HookGame g;
    const auto person = g.candidate(2000);
    EXPECT_EQ(text(nation_reputation_veto(g.m.memory, g.context(person.person, g.club({})), 0)),
              "person vt+0x4d8: untranscribed class");
}

// ---- The club list guard ----

TEST(ClubListGuard, ACandidateOf23IsFalseAndOneOf24ReadsTheContract) {
    for (Build build : gate1_fixture::BUILDS) {
        for (const auto& [birth_year, expected] :
             {std::pair{std::uint16_t{2001}, "false"}, std::pair{std::uint16_t{2000}, "contract vt+0x88"}}) {
            HookGame g(build);
            const auto person = g.candidate(birth_year, UNREADABLE);
            const std::uint64_t current = g.club({});
            EXPECT_EQ(outcome(club_list_guard(g.m.memory, g.context(person.person, g.club({})), current)),
                      expected)
                << birth_year;
        }
    }
}

// With the defaults every check is passed and the guard arrives at the call that is not ported,
// which shows as the 0x1149ea0 refusal. Each case then either ends earlier with false or confirms
// one more way of getting that far.
struct ListCase {
    const char* name;
    std::uint64_t contract_class = PLAIN_CONTRACT;
    std::uint8_t byte_57 = 1;
    bool record = true;
    bool member = false;
    int entry_level = -1; // an entry for the candidate's id with this +0x52; -1: none
    std::uint16_t record_year = TODAY_YEAR;
    std::uint16_t record_day = TODAY_DAY;
    const char* expected;
};

// The checks run from contract kind and flag bits to the record, its member list, its entries and
// at last its date. Bits 0 and 3 of +0x57 each suffice, so 1 and 8 pass and 0 does not. A record
// dated after today in the same year gives false, while a different year needs a day count that is
// not ported and refuses either way.
TEST(ClubListGuard, FollowsTheCurrentClubsRecordToTheDates) {
    const ListCase cases[] = {
        {.name = "a loan-like contract", .contract_class = KIND_2_CONTRACT, .expected = "false"},
        {.name = "neither contract bit", .byte_57 = 0, .expected = "false"},
        {.name = "bit 3 of K +0x57", .byte_57 = 8, .expected = "0x1631f20 @0x1632515: 0x1149ea0 not ported"},
        {.name = "no record", .record = false, .expected = "false"},
        {.name = "the candidate is a member", .member = true, .expected = "false"},
        {.name = "an entry of level 7", .entry_level = 7, .expected = "false"},
        {.name = "an entry of level 6 stops the walk",
         .entry_level = 6,
         .expected = "0x1631f20 @0x1632515: 0x1149ea0 not ported"},
        {.name = "a later record day", .record_day = TODAY_DAY + 1, .expected = "false"},
        {.name = "the same day", .expected = "0x1631f20 @0x1632515: 0x1149ea0 not ported"},
        {.name = "a later year",
         .record_year = TODAY_YEAR + 1,
         .expected = "0x1631f20 @0x163215b (later year, leap-day count) not ported"},
        {.name = "an earlier year",
         .record_year = TODAY_YEAR - 1,
         .expected = "0x1631f20 @0x163217f (earlier year, leap-day count) not ported"},
    };
    for (const ListCase& c : cases) {
        HookGame g;
        const auto person = g.candidate(1990, g.contract(c.contract_class, 0, c.byte_57));
        // The id then sits at sub_object + 8. It is the 4242 that the entries below are matched
        // against.
        const std::uint64_t v = person.sub_object - 8;
        g.m.writer.write_u32(v + 0x10, 4242);
        std::uint64_t record = 0;
        if (c.record) {
            record = g.m.object(0xc0);
            // Writes the items one after another and stores their begin and end at the given
            // place; the end points just past the last item, 8 bytes per pointer.
            auto vector_at = [&](std::uint64_t where, const std::vector<std::uint64_t>& items) {
                const std::uint64_t begin = g.m.object(8 * items.size());
                for (std::size_t i = 0; i < items.size(); ++i)
                    g.m.writer.write_u64(begin + 8 * i, items[i]);
                testkit::synthetic::write_vector_bounds(g.m.writer, where, begin, begin + 8 * items.size());
            };
            // The candidate comes second when he is a member, so he is found only if the walk goes
            // past the first item. 0x5 stands in for a pointer that matches nobody.
            vector_at(record + 0x80, {g.m.object(0x10), c.member ? person.sub_object : 0x5});
            std::vector<std::uint64_t> entries;
            // An entry of the candidate's id that is taken: the walk passes over it.
            const std::uint64_t taken = g.m.object(0x60);
            g.m.writer.write_u64(taken + 0x20, 1);
            g.m.writer.write_u32(taken + 0x40, 4242);
            g.m.writer.write_u8(taken + 0x52, 9);
            entries.push_back(taken);
            // Has a high level but another id, 4243. If the id were ignored, its level 9 would
            // take part in the decision.
            const std::uint64_t stranger = g.m.object(0x60);
            g.m.writer.write_u32(stranger + 0x40, 4243);
            g.m.writer.write_u8(stranger + 0x52, 9);
            entries.push_back(stranger);
            if (c.entry_level >= 0) {
                const std::uint64_t entry = g.m.object(0x60);
                g.m.writer.write_u32(entry + 0x40, 4242);
                g.m.writer.write_u8(entry + 0x52, static_cast<std::uint8_t>(c.entry_level));
                entries.push_back(entry);
                // Comes after the entry under test with the same id and a level of 9. The level 6
                // case still gets through, which shows that the first free entry with the
                // candidate's id decides and later ones are not looked at.
                const std::uint64_t higher = g.m.object(0x60);
                g.m.writer.write_u32(higher + 0x40, 4242);
                g.m.writer.write_u8(higher + 0x52, 9);
                entries.push_back(higher);
            }
            vector_at(record + 0xa0, entries);
            // The day lies at +0x8 and the year at +0xa, each 16 bits wide. The guard compares
            // this date with today's.
            g.m.writer.write_u16(record + 0x8, c.record_day);
            g.m.writer.write_u16(record + 0xa, c.record_year);
        }
        const std::uint64_t current = g.club({});
        // Without a record this writes a null pointer, which the guard answers with false.
        g.m.writer.write_u64(current + 0x108, record);
        EXPECT_EQ(outcome(club_list_guard(g.m.memory, g.context(person.person, g.club({})), current)),
                  c.expected)
            << c.name;
    }
}

// The candidate is 23, so any run that gets past the manager and the list ends in false at the age
// gate. A refusal therefore shows that these two steps come before the age is considered.
TEST(ClubListGuard, RefusesWhereTheGameCallsIntoTheManagerOrTheCandidatesListEntries) {
    struct Case {
        const char* name;
        std::uint8_t manager_423;
        std::uint64_t manager_3b0;
        bool list_entry;
        std::uint64_t slot_2b8;
        std::uint8_t sub_flags;
        const char* expected;
    };
    // The flag at +0x423 makes the guard skip the object at +0x3b0, and bit 0 of the candidate's
    // flags makes it skip his list entries. An unknown class in slot 0x2b8 refuses even when the
    // list is empty.
    const Case cases[] = {
        {"a manager with an object at +0x3b0", 0, 0x99, false, 0x15fe7d0, 0,
         "0x1631f20 @0x1631fec: manager +0x3b0 vt+0x30 not resolved"},
        {"a manager flagged at +0x423", 1, 0x99, false, 0x15fe7d0, 0, "false"},
        {"a manager without an object", 0, 0, false, 0x15fe7d0, 0, "false"},
        {"a list entry", 0, 0, true, 0x15fe7d0, 0,
         "0x15fe840 / 0x15fe7d0 with a list entry (entry virtuals) not ported"},
        {"a list entry of a flagged candidate", 0, 0, true, 0x15fe7d0, 1, "false"},
        {"another class at slot 0x2b8", 0, 0, false, 0x123450, 0, "C vt+0x2b8"},
    };
    for (Build build : gate1_fixture::BUILDS) {
        for (const Case& c : cases) {
            HookGame g(build);
            const std::uint64_t list = g.m.object(0x10);
            // Any non-null value counts as an entry. 0x99 is no laid-out object, but the refusal
            // comes before it would be followed.
            if (c.list_entry) g.m.writer.write_u64(list, 0x99);
            G1PersonLayout layout{.birth_day = TODAY_DAY - 10,
                                  .birth_year = 2001,
                                  .field_88 = list,
                                  .full_object_slots = {{0x2a0, 0x15fe840}, {0x2b8, c.slot_2b8}}};
            const auto person = testkit::synthetic::lay_out_g1_person(g.m.writer, MODULE, g.m.rvas, layout);
            g.m.writer.write_u8(person.sub_object + 0x18, c.sub_flags);
            // The manager sits 0x500 into the block because the fields read through it lie below
            // its own address: its base is at +0x100, and the result is 0x440 below that, so field
            // is block + 0x1c0. A manager at the start of the block would put field outside it.
            const std::uint64_t block = g.m.object(0x800);
            const std::uint64_t manager = block + 0x500;
            g.m.vbtable(manager, 4, 0x100);
            g.m.writer.write_u64(manager + 0x100, g.vtable({{0x6a0, 0xf706b0}}));
            // The 32-bit word just before the base is an adjustment that is subtracted from the
            // base address. Here it is 0, so the field address needs no correction.
            g.m.i32(manager + 0x100 - 4, 0);
            const std::uint64_t field = manager + 0x100 - 0x440;
            g.m.writer.write_u8(field + 0x423, c.manager_423);
            g.m.writer.write_u64(field + 0x3b0, c.manager_3b0);
            const std::uint64_t current = g.club({g.team({.manager = manager})});
            EXPECT_EQ(outcome(club_list_guard(g.m.memory, g.context(person.person, g.club({})), current)),
                      c.expected)
                << c.name;
        }
    }
}

// ---- The youth guard ----

TEST(YouthGuard, RefusesForACandidateOf17AndPassesAnOlderOne) {
    for (Build build : gate1_fixture::BUILDS) {
        HookGame g(build);
        EXPECT_EQ(text(youth_guard(g.m.memory, g.context(UNREADABLE, 0), 0, -100'001)), "-100001");
        const auto seventeen = g.candidate(TODAY_YEAR - 17);
        EXPECT_EQ(text(youth_guard(g.m.memory, g.context(seventeen.person, 0), 0, -100'000)),
                  "0x3763b80 @0x3763c48 (age ≤ 17 path) not ported");
        const auto eighteen = g.candidate(TODAY_YEAR - 18);
        EXPECT_EQ(text(youth_guard(g.m.memory, g.context(eighteen.person, 0), 0, 70)), "70");
    }
}

// ---- The contract flag hook ----

TEST(ContractFlagHook, IsBit1OfThePlainContractsByte2a) {
    struct Case {
        const char* name;
        bool contract;
        std::uint64_t kind_class;
        std::uint8_t byte_2a;
        bool current;
        bool list_entry;
        const char* expected;
    };
    // 0xfd has every bit except bit 1 and gives false, while 2 has only that bit and gives true,
    // so no other bit takes part.
    const Case cases[] = {
        {"no contract", false, PLAIN_CONTRACT, 2, true, true, "false"},
        {"bit 1 set", true, PLAIN_CONTRACT, 2, true, false, "true"},
        {"bit 1 clear", true, PLAIN_CONTRACT, 0xfd, true, false, "false"},
        {"no current club", true, PLAIN_CONTRACT, 2, false, true, "false"},
        {"a loan-like contract", true, KIND_2_CONTRACT, 2, true, true, "false"},
        {"a list entry", true, PLAIN_CONTRACT, 2, true, true,
         "0xb08ee0 @0xb08f44: person list entry virtuals not resolved"},
    };
    for (Build build : gate1_fixture::BUILDS) {
        for (const Case& c : cases) {
            HookGame g(build);
            const std::uint64_t list = g.m.object(0x10);
            if (c.list_entry) g.m.writer.write_u64(list, 0x99);
            const auto person = g.candidate(1990, c.contract ? g.contract(c.kind_class, c.byte_2a) : 0, list);
            // The current club is only compared with null, so 0x10 will do although nothing is
            // laid out there.
            EXPECT_EQ(
                outcome(contract_flag_hook(g.m.memory, g.context(person.person, 0), c.current ? 0x10 : 0)),
                c.expected)
                << c.name;
        }
    }
}

// ---- Team manager ----

TEST(TeamManager, DispatchesOnTheManagersSlot6a0) {
    struct Case {
        const char* name;
        std::uint8_t byte_28;
        std::uint64_t manager_class; // 0: no manager
        const char* expected;
    };
    const Case cases[] = {
        {"a team of another kind", 1, 0x5ff820, "0x120c4d0 (team manager lookup) not ported"},
        {"no manager", 0, 0, "0x0"},
        {"class 0x5ff820", 0, 0x5ff820, "0x0"},
        {"class 0xf706c0", 0, 0xf706c0, "0x0"},
        {"class 0xf706b0", 0, 0xf706b0, "field"},
        {"another class", 0, 0x123450, "manager vt+0x6a0: class not transcribed"},
    };
    for (Build build : gate1_fixture::BUILDS) {
        for (const Case& c : cases) {
            HookGame g(build);
            std::optional<std::uint64_t> manager;
            std::uint64_t field = 0;
            if (c.manager_class != 0) {
                const std::uint64_t block = g.m.object(0x800);
                manager = block + 0x600;
                // The base that holds the virtual table lies 0x100 after the manager and is
                // reached through index 4 of the displacement table.
                const std::uint64_t w = block + 0x700;
                g.m.vbtable(*manager, 4, static_cast<std::int64_t>(w - *manager));
                g.m.writer.write_u64(w, g.vtable({{0x6a0, c.manager_class}}));
                // A negative adjustment moves the result up: w - (-0x20) - 0x440 is block + 0x700
                // + 0x20 - 0x440, or block + 0x2e0. Leaving out the adjustment would give an
                // address 0x20 too low.
                g.m.i32(w - 4, -0x20);
                field = w + 0x20 - 0x440;
            }
            const std::uint64_t team = g.team({.byte_28 = c.byte_28, .manager = manager});
            const Ported<std::uint64_t> result = team_manager(g.m.memory, MODULE, team);
            // field is 0 when there is no manager, and a null result would then match it. The test
            // for non-zero keeps that case as "0x0".
            const std::string got = result && *result == field && field != 0 ? "field" : outcome(result);
            EXPECT_EQ(got, c.expected) << c.name;
        }
    }
}

// ---- Contract fields ----

TEST(ContractEndDate, IsTheStoredDateOrTodayAYearOn) {
    struct Case {
        const char* name;
        std::uint8_t byte_2b;
        std::uint16_t today_day;
        std::uint16_t today_year;
        GameDate expected;
    };
    // Day 366 of 2024 becomes day 365 of 2025, while day 367 of 2023 becomes day 366 of 2024. The
    // century rule counts too: 2100 is a common year and caps at 365, but 2000 is a leap year and
    // keeps 366. The stored 0x1234 has bits above the low 9 and comes back untouched, so no cap or
    // mask applies to that path.
    const Case cases[] = {
        {"bit 3 clear: the stored date", 0xf7, 366, 2024, {0x1234, 2031}},
        {"day 366 into a common year", 8, 366, 2024, {365, 2025}},
        {"day 366 into a leap year", 8, 366, 2023, {366, 2024}},
        {"day 367 into a leap year", 8, 367, 2023, {366, 2024}},
        {"the day's upper bits kept", 8, 0xfe00 | 366, 2099, {0xfe00 | 365, 2100}},
        {"into 2000, a leap year", 8, 367, 1999, {366, 2000}},
        {"an ordinary day", 8, 40, 2024, {40, 2025}},
    };
    for (Build build : gate1_fixture::BUILDS) {
        for (const Case& c : cases) {
            HookGame g(build);
            // Overwrites the date that HookGame's constructor wrote, because these cases bring
            // their own today.
            testkit::synthetic::write_global_u32(g.m.writer, MODULE, g.m.rvas, TODAY,
                                                 std::uint32_t{c.today_year} << 16 | c.today_day);
            const std::uint64_t k = g.contract(PLAIN_CONTRACT);
            g.m.writer.write_u8(k + 0x2b, c.byte_2b);
            g.m.writer.write_u16(k + 0x48, 0x1234);
            g.m.writer.write_u16(k + 0x4a, 2031);
            const Ported<GameDate> date = contract_end_date(g.m.memory, MODULE, k);
            ASSERT_TRUE(date.has_value()) << c.name << ": " << date.error();
            EXPECT_EQ(*date, c.expected) << c.name;
        }
    }
    // Each contract getter works only for classes it knows. For the unknown 0x123450 it refuses
    // and names the slot it went through, so a field is not read from an object whose layout may
    // differ.
    HookGame g;
    EXPECT_EQ(contract_end_date(g.m.memory, MODULE, g.m.kind_object(0xe8, 0x123450)).error(),
              Refusal("contract vt+0xe8: untranscribed class"));
    EXPECT_EQ(contract_57(g.m.memory, MODULE, g.m.kind_object(0x120, 0x123450)).error(),
              Refusal("contract vt+0x120: untranscribed class"));
    EXPECT_EQ(contract_c3(g.m.memory, MODULE, g.m.kind_object(0xd0, 0x123450)).error(),
              Refusal("contract vt+0xd0: untranscribed class"));
    // The counterpart to the refusals above: with the known class 0x319ab0 in slot 0xd0 the byte
    // at +0xc3 is returned as it stands.
    const std::uint64_t c3 = g.m.kind_object(0xd0, 0x319ab0);
    g.m.writer.write_u8(c3 + 0xc3, 77);
    EXPECT_EQ(outcome(contract_c3(g.m.memory, MODULE, c3)), "77");
}

} // namespace
} // namespace tessary::interest27::native::club_hooks_test
