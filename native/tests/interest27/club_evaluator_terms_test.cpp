/*
 * Checks the lookups and score terms used when a club is evaluated: a person's team club, a club's
 * first-team competition, and the terms for finance, objectives, manager standing and contract
 * history. Each Game struct derives from ScoreMemory and lays out in its constructor the objects
 * one function walks through; a test may then change single fields before it calls the method that
 * returns the answer as text. Classes are told apart by the function address in a vtable slot, so
 * UNKNOWN_RVA in a slot checks that the code refuses a class it does not know. Many tests run for
 * each build, the rest pick one.
 */
#include "interest27/native/club_evaluator_terms.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fmt/format.h>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "interest27/native/build_profile.hpp"
#include "interest27/native/game_memory.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::club_evaluator_terms_test {
namespace {

using namespace score_fixture;
using gate1_fixture::build_name;
using gate1_fixture::BUILDS;
namespace synthetic = testkit::synthetic;

// The manager term acts when this byte is 0. The values 1 and 2 leave the score unchanged.
constexpr std::uint64_t DATE_MODE = 0x581c351;
// The manager term acts for 1 and 3. The values 0 and 4 leave the score unchanged.
constexpr std::uint64_t DETAILS_MODE = 0x581c350;
constexpr std::uint64_t MANAGER_TABLE = 0x50466b4;
// Address of the float factor that the finance term multiplies by the person's +0x260. It is
// translated for the build when it is written and when it is read.
constexpr std::uint64_t FINANCE_K = 0x4c42134;
constexpr std::uint64_t OBJECTIVES_K = 0x4c074f4;

// A refusal gives its text alone. Otherwise the flag is printed beside the score, because an
// unchanged number does not by itself tell whether the term was applied.
std::string applied_text(const Ported<AppliedScore>& result) {
    if (!result) return std::string(result.error().text());
    return fmt::format("{} {}", result->score, result->applied ? "applied" : "not applied");
}

// ---- person_team_club ----

// A person of either class whose own team (slot 0x228) and main contract (slot 0x3c0) a case sets.
struct TeamClubSpec {
    // The defaults describe a person whose own team has a club and who also has a contract at
    // another club, so both routes would succeed and the case shows which one is taken.
    synthetic::PersonClass layout = synthetic::PersonClass::A;
    std::uint64_t slot_238 = 0xfa31e0;
    std::uint64_t slot_228 = 0; // 0: the layout's own team class
    std::uint64_t slot_3c0 = 0; // 0: the layout's own getter
    bool own_team = true;
    // With 1 the team belongs to no club, even though its +0x30 may still hold one.
    std::uint8_t own_team_2f = 0;
    bool own_club = true;
    bool contract = true;
    // Type 2 counts without a look at the contract's class. For type 1 the class behind slot 0x68
    // is asked, and with it +0xc2.
    std::uint8_t contract_26 = 2;
    std::uint64_t contract_68 = 0x319a10;
    std::uint8_t contract_c2 = 2;
    bool contract_team = true;
    std::uint8_t contract_team_2f = 0;
};

struct TeamClubGame : ScoreMemory {
    TeamClubGame(Build build, const TeamClubSpec& spec) : ScoreMemory(build) {
        // The two clubs are separate objects, so the address returned tells the own team's route
        // from the contract's.
        own_club = object(0x40);
        contract_club = object(0x40);
        std::uint64_t team = 0;
        if (spec.own_team) {
            team = object(0x60);
            writer.write_u8(team + 0x2f, spec.own_team_2f);
            if (spec.own_club) writer.write_u64(team + 0x30, own_club);
        }
        std::uint64_t contract = 0;
        if (spec.contract) {
            contract = kind_object(0x68, spec.contract_68);
            writer.write_u8(contract + 0x26, spec.contract_26);
            writer.write_u8(contract + 0xc2, spec.contract_c2);
            if (spec.contract_team) {
                const std::uint64_t contract_team = object(0x60);
                writer.write_u8(contract_team + 0x2f, spec.contract_team_2f);
                // The club is written even if +0x2f says the team has none. The case with that
                // byte at 1 therefore shows that the byte decides and not the pointer.
                writer.write_u64(contract_team + 0x30, contract_club);
                writer.write_u64(contract + 0x10, contract_team);
            }
        }
        std::map<std::uint64_t, std::uint64_t> slots = {{0x238, spec.slot_238}};
        // Zero leaves the slot out of the map, so the layout keeps its own function there. Writing
        // 0 into the table would make the class unknown.
        if (spec.slot_228 != 0) slots[0x228] = spec.slot_228;
        if (spec.slot_3c0 != 0) slots[0x3c0] = spec.slot_3c0;
        person = synthetic::lay_out_g1_person(
            writer, MODULE, rvas,
            {.layout = spec.layout, .vtordisp = 0x18, .slots = slots, .contract = contract, .team = team});
    }
    // B8: the base at byte 4 of the person's table, plus 8.
    std::string club() const {
        // The lookup takes the person's base and not the person itself. The result of
        // person_vbase4 is dereferenced directly, which relies on the layout having made its table
        // readable.
        return outcome(person_team_club(memory, MODULE, *person_vbase4(memory, person.person)));
    }

    synthetic::G1Person person;
    std::uint64_t own_club = 0;
    std::uint64_t contract_club = 0;
};

// The own team comes first. If it is missing, belongs to no club or has a null club, the
// contract's team is asked under the same rule about +0x2f. When that yields nothing either, the
// answer is 0; a slot of an unknown class is a refusal instead.
TEST(PersonTeamClub, TheOwnTeamsClubElseTheContractTeamsClub) {
    struct Case {
        const char* name;
        std::function<void(TeamClubSpec&)> change;
        const char* expected; // "own", "contract", or the answer
    };
    // Most contract cases remove the own team first, since its club would otherwise be the answer.
    // The cases with an unknown slot 0x238 or 0x228 keep it and still refuse, so these classes are
    // checked before the own team can answer.
    const Case cases[] = {
        {"the own team's club", nullptr, "own"},
        {"an own team of no club goes on to the contract path", [](TeamClubSpec& s) { s.own_team_2f = 1; },
         "contract"},
        {"an own team without a club goes on", [](TeamClubSpec& s) { s.own_club = false; }, "contract"},
        {"no own team goes on", [](TeamClubSpec& s) { s.own_team = false; }, "contract"},
        {"the no-team class goes straight to the contract", [](TeamClubSpec& s) { s.slot_228 = 0x5ff070; },
         "contract"},
        {"no contract", [](TeamClubSpec& s) { s.own_team = false, s.contract = false; }, "0x0"},
        {"contract type 1 of kind +0xc2 2 counts",
         [](TeamClubSpec& s) { s.own_team = false, s.contract_26 = 1; }, "contract"},
        {"contract type 0 with +0xc2 1 does not",
         [](TeamClubSpec& s) { s.own_team = false, s.contract_26 = 0, s.contract_c2 = 1; }, "0x0"},
        {"contract type 1 of the kind without a team",
         [](TeamClubSpec& s) { s.own_team = false, s.contract_26 = 1, s.contract_68 = 0x319c40; }, "0x0"},
        {"contract type 1 of an unknown kind",
         [](TeamClubSpec& s) { s.own_team = false, s.contract_26 = 1, s.contract_68 = UNKNOWN_RVA; },
         "contract vt+0x68: untranscribed class"},
        {"contract type 2 never asks its kind",
         [](TeamClubSpec& s) { s.own_team = false, s.contract_68 = UNKNOWN_RVA; }, "contract"},
        {"a contract without a team", [](TeamClubSpec& s) { s.own_team = false, s.contract_team = false; },
         "0x0"},
        {"a contract team of no club", [](TeamClubSpec& s) { s.own_team = false, s.contract_team_2f = 1; },
         "0x0"},
        {"slot 0x238 of another class", [](TeamClubSpec& s) { s.slot_238 = UNKNOWN_RVA; },
         "person vt+0x238: untranscribed class"},
        {"slot 0x228 of another class", [](TeamClubSpec& s) { s.slot_228 = UNKNOWN_RVA; },
         "person vt+0x228: untranscribed class"},
        {"slot 0x3c0 of another class", [](TeamClubSpec& s) { s.own_team = false, s.slot_3c0 = UNKNOWN_RVA; },
         "person vt+0x3c0: untranscribed class"},
    };
    for (Build build : BUILDS)
        for (const synthetic::PersonClass layout : {synthetic::PersonClass::A, synthetic::PersonClass::B})
            for (const Case& c : cases) {
                TeamClubSpec spec{.layout = layout};
                // The first case has no change. The test is needed because calling an empty
                // std::function throws.
                if (c.change) c.change(spec);
                TeamClubGame game(build, spec);
                const std::string expected = std::string(c.expected) == "own"        ? hex(game.own_club)
                                             : std::string(c.expected) == "contract" ? hex(game.contract_club)
                                                                                     : c.expected;
                EXPECT_EQ(game.club(), expected) << c.name << " (" << build_name(build) << ", layout "
                                                 << (layout == synthetic::PersonClass::A ? "A" : "B") << ")";
            }
}

TEST(GetterObject, StepsBackByTheVtordispAndAddsTheTablesByte8) {
    ScoreMemory m(Build::Reference);
    // The block reaches far enough to either side of v for the displacement at v - 4 and for the
    // table pointer at v + 0x20 - 0x100, which is block + 0x220.
    const std::uint64_t block = m.object(0x400);
    const std::uint64_t v = block + 0x300;
    m.i32(v - 4, -0x20);                  // back = v + 0x20
    m.vbtable(v + 0x20 - 0x100, 8, 0x48); // the table at back - a
    // The displacement -0x20 is subtracted, so the start is v + 0x20. Taking off 0x80 and adding
    // the table's 0x48 gives v - 0x18.
    EXPECT_EQ(outcome(getter_object(m.memory, v, 0x100, 0x80)), hex(v + 0x20 - 0x80 + 0x48));
    // A negative table entry must be sign-extended before it is added. The result, v - 0x360, lies
    // below the block, which does no harm because the function only computes the address.
    m.vbtable(v + 0x20 - 0x100, 8, -0x300);
    EXPECT_EQ(outcome(getter_object(m.memory, v, 0x100, 0x80)), hex(v + 0x20 - 0x80 - 0x300));
    // The displacement would be read at 0x10 - 4, which is not readable, so the refusal carries
    // the label of that first read.
    EXPECT_EQ(outcome(getter_object(m.memory, 0x10, 0x100, 0x80)), "vtordisp");
}

// ---- club_first_team_competition ----

TEST(ClubFirstTeamCompetition, TheFirstTeamsCompetitionWhenItHasAClub) {
    ScoreMemory m(Build::Reference);
    const std::uint64_t competition = m.object(0x40);
    const std::uint64_t club_of_team = m.object(0x40);
    const std::uint64_t team =
        synthetic::lay_out_g1_team(m.writer, {.club = club_of_team, .competition_50 = competition});
    // This team has the same competition but no club, so an answer of 0 for it can only come from
    // the missing club.
    const std::uint64_t clubless = synthetic::lay_out_g1_team(m.writer, {.competition_50 = competition});
    const std::uint64_t club = synthetic::lay_out_g1_club(m.writer, {.teams = {team, clubless}});
    // Only the first element counts: the second team here would qualify, but it is not tried. The
    // same holds below for a null first element.
    const std::uint64_t second = synthetic::lay_out_g1_club(m.writer, {.teams = {clubless, team}});
    const std::uint64_t empty = synthetic::lay_out_g1_club(m.writer, {});
    const std::uint64_t null_first = synthetic::lay_out_g1_club(m.writer, {.teams = {0, team}});
    EXPECT_EQ(outcome(club_first_team_competition(m.memory, club)), hex(competition));
    EXPECT_EQ(outcome(club_first_team_competition(m.memory, second)), "0x0");
    EXPECT_EQ(outcome(club_first_team_competition(m.memory, empty)), "0x0");
    EXPECT_EQ(outcome(club_first_team_competition(m.memory, null_first)), "0x0");
    EXPECT_EQ(outcome(club_first_team_competition(m.memory, 0x10)), "club teams");
}

// ---- k_times_c260 and person_c260 ----

TEST(KTimesC260, TheSingleProductConvertedSaturating) {
    // The factor is a float and the value a signed 16-bit number. Their product is cut toward
    // zero: 1.5 x 101 = 151.5 gives 151 and 2.5 x -3 = -7.5 gives -7.
    struct Case {
        float k;
        std::int16_t value;
        std::string expected;
    };
    // Products outside the int32 range stop at its ends and a NaN gives 0. In C++ a plain cast of
    // such values is undefined, so the conversion has to handle them itself. The last case lies
    // exactly on the lower end and needs no clamping.
    const std::vector<Case> cases = {
        {1.5F, 101, "151"},
        {-0.5F, 7, "-3"}, // toward zero
        {2.5F, -3, "-7"},
        {1.0e5F, 30'000, "2147483647"}, // 3.0e9
        {-1.0e5F, 30'000, "-2147483648"},
        {std::numeric_limits<float>::quiet_NaN(), 5, "0"},
        {std::numeric_limits<float>::infinity(), 1, "2147483647"},
        {65536.0F, -32768, "-2147483648"}, // exactly -2^31
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            ScoreMemory m(build);
            synthetic::write_global_f32(m.writer, MODULE, m.rvas, FINANCE_K, c.k);
            const std::uint64_t person = m.object(0x300);
            m.writer.write_u16(person + 0x260, static_cast<std::uint16_t>(c.value));
            EXPECT_EQ(outcome(k_times_c260(m.memory, MODULE, person, FINANCE_K)), c.expected)
                << c.k << " x " << c.value << " (" << build_name(build) << ")";
        }
}

TEST(KTimesC260, AConstantTheBuildCannotTranslateFailsItsRead) {
    ScoreMemory m(Build::Translated);
    const std::uint64_t person = m.object(0x300);
    // This address has no counterpart in the translated build. The failure comes back as a refusal
    // with the label of the constant, like any other failed read.
    EXPECT_EQ(outcome(k_times_c260(m.memory, MODULE, person, 0x4c99990)), "K (0x3756050)");
}

TEST(PersonC260, WidensTheSignedValue) {
    ScoreMemory m(Build::Reference);
    const std::uint64_t person = m.object(0x300);
    // 0xfffe is -2 as a signed 16-bit value. Widening it without the sign would give 65534.
    m.writer.write_u16(person + 0x260, 0xfffe);
    EXPECT_EQ(outcome(person_c260(m.memory, person)), "-2");
    EXPECT_EQ(outcome(person_c260(m.memory, 0x10)), "C +0x260");
}

// ---- cur_finance_flag_term ----

// A current club with a finance object of a case's class and flag byte, and a person whose value +0x260
// is 100 (K 0x4c42134 2.5: +250).
struct FinanceGame : ScoreMemory {
    // A class of 0 lays out no finance object at all and leaves the club's +0x150 unwritten. The
    // flag's offset is a parameter because it depends on the build profile.
    FinanceGame(Build build, std::uint64_t finance_class, std::uint8_t flag,
                std::uint64_t flag_offset = 0x8a5)
        : ScoreMemory(build) {
        synthetic::write_global_f32(writer, MODULE, rvas, FINANCE_K, 2.5F);
        person = object(0x300);
        writer.write_u16(person + 0x260, 100);
        current = object(0x200);
        if (finance_class != 0) {
            // The size 0x900 takes in both flag offsets used here, 0x8a5 and 0x8a9, so reading the
            // one that was not written still succeeds.
            finance = kind_object(0x38, finance_class, 0x900);
            writer.write_u8(finance + flag_offset, flag);
            writer.write_u64(current + 0x150, finance);
        }
    }
    std::string term(std::int32_t s) {
        return applied_text(cur_finance_flag_term(memory, MODULE, person, current, s));
    }

    std::uint64_t person = 0;
    std::uint64_t current = 0;
    std::uint64_t finance = 0;
};

// Only flags 1 and 2 of the class 0x1436910 add K x 100 = 250. The plain class leaves the score
// even with its flag byte set, and an unknown class is refused rather than treated as plain.
TEST(CurFinanceFlagTerm, TheFlagOfTheFlaggedClassRaisesTheScore) {
    struct Case {
        const char* name;
        std::uint64_t finance_class;
        std::uint8_t flag;
        std::int32_t s;
        const char* expected;
    };
    // The addition wraps as 32-bit arithmetic does: 2147483600 + 250 is 2147483850, and less 2^32
    // that is -2147483446.
    const Case cases[] = {
        {"flag 1", 0x1436910, 1, 1000, "1250 applied"},
        {"flag 2", 0x1436910, 2, 1000, "1250 applied"},
        {"flag 0", 0x1436910, 0, 1000, "1000 not applied"},
        {"flag 3", 0x1436910, 3, 1000, "1000 not applied"},
        {"the sum wraps", 0x1436910, 1, 2147483600, "-2147483446 applied"},
        {"the plain class", 0x114cdb0, 1, 1000, "1000 not applied"},
        {"no finance object", 0, 1, 1000, "1000 not applied"},
        {"another class", UNKNOWN_RVA, 1, 1000, "CUR finance vt+0x38: untranscribed class"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            FinanceGame game(build, c.finance_class, c.flag);
            EXPECT_EQ(game.term(c.s), c.expected) << c.name << " (" << build_name(build) << ")";
        }
}

TEST(CurFinanceFlagTerm, ReadsTheFlagAtTheActiveProfilesOffset) {
    for (Build build : BUILDS) {
        // The flag is written at 0x8a9 while the profile in force reads 0x8a5, so the first call
        // does not see it.
        FinanceGame at_8a9(build, 0x1436910, 1, 0x8a9);
        EXPECT_EQ(at_8a9.term(0), "0 not applied") << build_name(build);
        // The active profile is copied and one field changed, so that everything else the term
        // takes from it stays the same.
        BuildProfile later = active_build_profile().get();
        later.finance_flag_offset = 0x8a9;
        // The changed profile is in force while this object lives. It goes at the end of the loop
        // body, which the next build needs, since its first check expects the old offset again.
        const ScopedBuildProfile installed(later);
        EXPECT_EQ(at_8a9.term(0), "250 applied") << build_name(build);
        // Swapping the two bytes shows that the new offset replaces the old one and is not tried
        // in addition to it.
        at_8a9.writer.write_u8(at_8a9.finance + 0x8a9, 0);
        at_8a9.writer.write_u8(at_8a9.finance + 0x8a5, 1);
        EXPECT_EQ(at_8a9.term(0), "0 not applied") << build_name(build);
    }
}

TEST(CurFinanceFlagTerm, RereadsTheFinanceObjectAndLabelsTheFlagByTheReferenceOffset) {
    FinanceGame plain(Build::Reference, 0x114cdb0, 1);
    plain.memory.clear_read_log();
    EXPECT_EQ(plain.term(5), "5 not applied");
    // Counts the reads of the club's finance pointer. The plain class takes exactly two, so
    // keeping the first value in a local variable would fail this test although the score stays
    // the same.
    int reads_150 = 0;
    for (const auto& read : plain.memory.read_log())
        reads_150 += read.address == plain.current + 0x150 ? 1 : 0;
    EXPECT_EQ(reads_150, 2);

    FinanceGame unreadable(Build::Translated, 0x1436910, 1);
    // The pointer is non-null but leads nowhere readable. It must not pass for a missing finance
    // object: the failure appears when the class is read through it.
    unreadable.writer.write_u64(unreadable.current + 0x150, 0x10);
    EXPECT_EQ(unreadable.term(5), "CUR finance vt+0x38");
}

// ---- club_objectives_term ----

struct ObjectiveSpec {
    // The defaults are an open objective of kind 94 that is not done, which is the one that raises
    // the score. An empty pair of braces in a case stands for exactly that.
    std::uint8_t open = 1;  // +0x38
    std::uint8_t kind = 94; // +0x2c
    std::uint8_t done = 0;  // +0x39
};

// The objectives singleton, a current club whose first team holds manager details of a case's kind with
// the objectives, and a person whose value +0x260 is 100 (K 0x4c074f4 1.5: +150).
struct ObjectivesGame : ScoreMemory {
    ObjectivesGame(Build build, std::vector<ObjectiveSpec> objectives, std::uint8_t details_kind = 1)
        : ScoreMemory(build) {
        synthetic::write_global_f32(writer, MODULE, rvas, OBJECTIVES_K, 1.5F);
        // The term looks at the class of this global object before anything else, so the layout
        // gives it the known address in slot 0x78.
        global_u64(0x581f5c8, kind_object(0x78, 0x1bcc510));
        person = object(0x300);
        writer.write_u16(person + 0x260, 100);
        details = object(0x100);
        writer.write_u8(details + 0x74, details_kind);
        std::vector<std::uint64_t> laid;
        for (const ObjectiveSpec& o : objectives) {
            const std::uint64_t objective = object(0x40);
            writer.write_u8(objective + 0x38, o.open);
            writer.write_u8(objective + 0x2c, o.kind);
            writer.write_u8(objective + 0x39, o.done);
            laid.push_back(objective);
        }
        const std::uint64_t record = object(0x10);
        // The extra 8 bytes keep the array's address valid when there are no objectives; begin and
        // end are then equal.
        const std::uint64_t items = object(8 * laid.size() + 8);
        for (std::size_t i = 0; i < laid.size(); ++i)
            writer.write_u64(items + 8 * i, laid[i]);
        writer.write_u64(record, items);
        // The record holds the begin and end of an array of pointers. The end must lie a whole
        // number of 8-byte elements after the begin, or the term refuses.
        writer.write_u64(record + 8, items + 8 * laid.size());
        writer.write_u64(details + 0x78, record);
        const std::uint64_t holder = object(0x100);
        writer.write_u64(holder + 0xc8, details);
        team = object(0x100);
        // The path the term follows is club, first team, +0xa0, +0xc8 for the details and +0x78
        // for the record. The club is laid out last because it needs the team's address.
        writer.write_u64(team + 0xa0, holder);
        current = synthetic::lay_out_g1_club(writer, {.teams = {team}});
    }
    std::string term(std::int32_t s) {
        return outcome(club_objectives_term(memory, MODULE, person, current, s));
    }

    std::uint64_t person = 0;
    std::uint64_t details = 0;
    std::uint64_t team = 0;
    std::uint64_t current = 0;
};

// The search goes for kind 94 first and takes 95 only if no 94 is open. The objective found must
// also not be done; then K x 100 = 150 is added, and 1000 becomes 1150.
TEST(ClubObjectivesTerm, AnOpenObjectiveOfKind94Else95) {
    struct Case {
        const char* name;
        std::vector<ObjectiveSpec> objectives;
        std::uint8_t details_kind;
        const char* expected;
    };
    // Order in the list does not decide between the kinds: a 95 that stands before a done but open
    // 94 is not used, and the score stays. A closed 94 does not count as found, so there the 95 is
    // reached.
    const Case cases[] = {
        {"an open 94 not done", {{}}, 1, "1150"},
        {"details kinds 3 and 4 go on", {{}}, 3, "1150"},
        {"details kind 4", {{}}, 4, "1150"},
        {"details kind 2", {{}}, 2, "1000"},
        {"details kind 0", {{}}, 0, "1000"},
        {"a done 94", {{.done = 1}}, 1, "1000"},
        {"a closed 94 is passed over", {{.open = 0}}, 1, "1000"},
        {"an open 95 when no 94 is", {{.kind = 95}}, 1, "1150"},
        {"the first open 94 decides before any 95", {{.kind = 95}, {.done = 1}}, 1, "1000"},
        {"a closed 94 then a 95", {{.open = 0}, {.kind = 95}}, 1, "1150"},
        {"the first of two open 94", {{.open = 1, .kind = 94, .done = 0}, {.done = 1}}, 1, "1150"},
        {"other kinds", {{.kind = 93}, {.kind = 96}}, 1, "1000"},
        {"no objectives", {}, 1, "1000"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            ObjectivesGame game(build, c.objectives, c.details_kind);
            EXPECT_EQ(game.term(1000), c.expected) << c.name << " (" << build_name(build) << ")";
        }
}

TEST(ClubObjectivesTerm, TheSingletonsClassFirstThenTheFirstTeamAndItsDetails) {
    ObjectivesGame unknown(Build::Translated, {{}});
    unknown.global_u64(0x581f5c8, unknown.kind_object(0x78, UNKNOWN_RVA));
    EXPECT_EQ(unknown.term(1), "G 0x581f5c8 vt+0x78: untranscribed class");

    ObjectivesGame no_team(Build::Translated, {{}});
    // Setting the end of the team vector to its begin empties it. Without a first team the score
    // comes back unchanged and nothing is refused.
    no_team.writer.write_u64(no_team.current + 0x20, *read_u64(no_team.memory, no_team.current + 0x18, "b"));
    EXPECT_EQ(no_team.term(1), "1");

    ObjectivesGame no_details(Build::Translated, {{}});
    no_details.writer.write_u64(*read_u64(no_details.memory, no_details.team + 0xa0, "h") + 0xc8, 0);
    EXPECT_EQ(no_details.term(1), "1");

    ObjectivesGame bad_vector(Build::Translated, {{}});
    const std::uint64_t record = *read_u64(bad_vector.memory, bad_vector.details + 0x78, "r");
    // The end now lies 4 bytes after the begin, which is half a pointer. Such a vector is refused
    // rather than rounded down to empty.
    bad_vector.writer.write_u64(record + 8, *read_u64(bad_vector.memory, record, "b") + 4);
    EXPECT_EQ(bad_vector.term(1), "objectives");
}

// ---- human_manager_mode_term ----

// A first-team manager with a human object whose staff items hold the person (key 42) at `standing`, the
// evaluated club, and the mode globals in the term's modes.
struct HumanModeGame : ScoreMemory {
    // The default standing 500 is the case that adds 1000, so a test that changes something else
    // can tell from the sum whether the term acted.
    explicit HumanModeGame(Build build, std::int16_t standing = 500, synthetic::G1ManagerLayout layout = {})
        : ScoreMemory(build) {
        manager = synthetic::lay_out_g1_manager(writer, MODULE, rvas, layout);
        team = synthetic::lay_out_g1_team(writer, {.id = 8, .manager = manager.manager});
        club = synthetic::lay_out_g1_club(writer, {.id = 5, .teams = {team}});
        person = object(0x100);
        vbtable(person + 8, 4, 0x40);
        // This is the key by which the staff items are searched. It lies behind the displacement
        // of the person's table, at +0x54, and must equal the 42 given to the item below.
        i32(person + 0x40 + 0x14, 42);
        global_u8(DATE_MODE, 0);
        global_u8(DETAILS_MODE, 1);
        // The term follows the addresses in this table instead of assuming fixed cases, so the
        // table must hold targets it knows. A test below puts in others and expects a refusal.
        synthetic::lay_out_g1_jump_table(
            writer, MODULE, rvas, MANAGER_TABLE,
            std::vector<std::uint64_t>{0x37576f4, 0x37576fb, 0x3757702, 0x375770d, 0x3757723});
        synthetic::lay_out_human_manager_items(writer, manager, {{42, standing}});
    }
    EvalContext context() const { return EvalContext{.person = person, .club = club, .module_base = MODULE}; }
    std::string term(std::int32_t s) { return outcome(human_manager_mode_term(memory, context(), s)); }

    synthetic::G1Manager manager;
    std::uint64_t team = 0;
    std::uint64_t club = 0;
    std::uint64_t person = 0;
};

// The standing picks the level and the level picks the change. 250, 500, 850 and 1250 give the
// levels 3, 4, 5 and 6. Level 5 is a lower bound and not an addition, so 12000 becomes 30000 while
// 45000 stays. Below 250 another path would be needed, and the term refuses.
TEST(HumanManagerModeTerm, MovesTheScoreByTheJobLevelsCase) {
    struct Case {
        const char* name;
        std::int16_t standing;
        std::int32_t s;
        const char* expected;
    };
    // Levels 3 to 6 lead to +5000, +1000, at least 30000 and no change.
    const Case cases[] = {
        {"level 3", 250, 1000, "6000"},
        {"level 4", 500, 1000, "2000"},
        {"level 5 raises to 30000", 850, 12000, "30000"},
        {"level 5 keeps a higher score", 850, 45000, "45000"},
        {"level 6", 1250, 1000, "1000"},
        {"level 3 wraps", 250, 2147483647, "-2147478649"},
        {"below 250", 249, 1000, "0x30578b0 below 250: 0x1677ca0 / person vt+0x240 not ported"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            HumanModeGame game(build, c.standing);
            EXPECT_EQ(game.term(c.s), c.expected) << c.name << " (" << build_name(build) << ")";
        }
}

// Starting from 12000, the layout as it stands gives 13000. Where an expected value is 12000, the
// change has switched the term off without a refusal.
TEST(HumanManagerModeTerm, TheModesAndAMissingManagerLeaveTheScore) {
    struct Case {
        const char* name;
        std::function<void(HumanModeGame&)> change;
        const char* expected;
    };
    const Case cases[] = {
        {"as laid out", {}, "13000"},
        {"date mode 1", [](HumanModeGame& m) { m.global_u8(DATE_MODE, 1); }, "12000"},
        {"date mode 2", [](HumanModeGame& m) { m.global_u8(DATE_MODE, 2); }, "12000"},
        {"details mode 0", [](HumanModeGame& m) { m.global_u8(DETAILS_MODE, 0); }, "12000"},
        {"details mode 3", [](HumanModeGame& m) { m.global_u8(DETAILS_MODE, 3); }, "13000"},
        {"details mode 4", [](HumanModeGame& m) { m.global_u8(DETAILS_MODE, 4); }, "12000"},
        {"no first team",
         [](HumanModeGame& m) { m.writer.write_u64(m.club + 0x20, *read_u64(m.memory, m.club + 0x18, "b")); },
         "12000"},
        {"no manager", [](HumanModeGame& m) { m.writer.write_u64(m.team + 0x80, 0); }, "12000"},
        {"no staff item for the person",
         [](HumanModeGame& m) {
             // Lays the items out anew with the key 41, so that the search for the person's 42
             // finds nothing.
             synthetic::lay_out_human_manager_items(m.writer, m.manager, {{41, 900}});
         },
         "12000"},
        {"the case table of the other term is not this one's",
         [](HumanModeGame& m) {
             // None of these three targets is one the term knows. It refuses instead of guessing
             // which change the address stands for.
             synthetic::lay_out_g1_jump_table(m.writer, MODULE, m.rvas, MANAGER_TABLE,
                                              std::vector<std::uint64_t>{0, 0, 0x3755211});
         },
         "jump table 0x50466b4: unknown target"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            HumanModeGame game(build);
            if (c.change) c.change(game);
            EXPECT_EQ(game.term(12000), c.expected) << c.name << " (" << build_name(build) << ")";
        }
}

TEST(HumanManagerModeTerm, DetailsMode4ReadsNoClub) {
    HumanModeGame game(Build::Translated);
    game.global_u8(DETAILS_MODE, 4);
    game.memory.clear_read_log();
    EXPECT_EQ(game.term(700), "700");
    // Two reads are all the term may make in this mode. The loop below also names the one that
    // must not happen, the read of the club's team vector.
    EXPECT_EQ(game.memory.read_log().size(), 2u);
    for (const auto& read : game.memory.read_log())
        EXPECT_NE(read.address, game.club + 0x18);
}

TEST(HumanManagerModeTerm, RefusesUnknownManagerClasses) {
    // Each manager differs from the known class in one slot, so each refusal names the slot that
    // caused it.
    HumanModeGame slot_1a8(Build::Translated, 500, {.slot_1a8 = 0xfd0190});
    EXPECT_EQ(slot_1a8.term(0), "manager vt+0x1a8: untranscribed class");
    HumanModeGame slot_698(Build::Translated, 500, {.slot_698 = 0x5ff810});
    EXPECT_EQ(slot_698.term(0), "manager vt+0x698: untranscribed class");
}

// ---- contract_ring_term ----

constexpr std::uint16_t TODAY_DAY = 200;
// Neither 2026 nor 2025 is a leap year, so the 365-day steps in entry() give true dates for every
// age used here.
constexpr std::uint16_t TODAY_YEAR = 2026;
constexpr std::uint16_t UNCOUNTED_CODE = 700; // the code the check below turns down

// Takes the place of the game's own check of the code, which the term receives as an argument. It
// turns down a single code, so the tests control this step without laying out what a real check
// would read.
Ported<bool> code_check(const reader::MemorySource&, const EvalContext&, std::uint16_t code) {
    return code != UNCOUNTED_CODE;
}

struct RingEntrySpec {
    std::int32_t days_ago = 0; // the entry's own date, before today
    // Among the types tried, 13 and 36 are counted, while 12 and 14 are passed over.
    std::uint8_t type = 13;
    std::uint16_t code = 600;
    std::int32_t team_index = 0;
    bool undated = true;
    bool null_entry = false;
};

struct RingSpec {
    std::uint64_t contract_88 = 0x319a50;
    std::uint64_t contract_d0 = 0x319ab0;
    std::uint8_t contract_c3 = 1;
    bool ring = true;
    // The slot of the oldest entry. The ring has ten slots, so later entries may continue at slot
    // 0.
    std::uint8_t start = 0;
    std::vector<RingEntrySpec> entries = {{}}; // oldest first
    // Signed: a negative weight turns the penalty into a gain.
    std::int8_t weight = 2;                    // P +0x51
    bool city_switch = true;
    bool team_of_club = false; // the list's team is the evaluated club's
};

// A contract with a history ring, the game's team lists (G 0x58207a8; two teams of another club), the
// evaluated club and today's date.
struct RingGame : ScoreMemory {
    RingGame(Build build, const RingSpec& spec) : ScoreMemory(build) {
        synthetic::write_game_today(writer, MODULE, rvas, {TODAY_DAY, TODAY_YEAR});
        club = object(0x40);
        const std::uint64_t other = object(0x40);
        const std::uint64_t team_a =
            synthetic::lay_out_g1_team(writer, {.club = spec.team_of_club ? club : other});
        const std::uint64_t team_b = synthetic::lay_out_g1_team(writer, {.club = other});
        // There are two lists. With the city switch on an index refers to this one, with it off to
        // the list below, which holds team_b alone. Index 1 is therefore valid only while the
        // switch is on.
        const std::vector<std::uint64_t> teams = {team_a, team_b};
        const std::vector<std::uint64_t> main = {team_b};
        global_u64(0x58207a8, synthetic::lay_out_g1_object_table(writer, main, teams));
        global_u8(0x5820e20, spec.city_switch ? 1 : 0);

        contract = object(0x100);
        writer.write_u64(contract, vtable({{0x88, spec.contract_88}, {0xd0, spec.contract_d0}}));
        writer.write_u8(contract + 0xc3, spec.contract_c3);
        if (spec.ring) {
            ring = object(0x60);
            // The first byte is the number of entries in use. The term needs it together with the
            // start slot to find the newest one.
            writer.write_u8(ring, static_cast<std::uint8_t>(spec.entries.size()));
            writer.write_u8(ring + 0x58, spec.start);
            for (std::size_t i = 0; i < spec.entries.size(); ++i) {
                // With start 8 and four entries the slots are 8, 9, 0 and 1, so the newest lies in
                // slot 1. Slot 9 ends at +0x58, right where the start byte is kept.
                const std::uint64_t slot = (spec.start + i) % 10;
                writer.write_u64(ring + 8 + 8 * slot, entry(spec.entries[i]));
            }
            writer.write_u64(contract + 0x30, ring);
        }
        p = object(0x100);
        writer.write_u8(p + 0x51, static_cast<std::uint8_t>(spec.weight));
    }
    std::uint64_t entry(const RingEntrySpec& e) {
        // A null pointer still takes up a slot and is counted, so the search must step over it.
        if (e.null_entry) return 0;
        const std::uint64_t laid = object(0x20);
        // The day is worked out as a signed number because it may fall below 1. For 365 days ago
        // it is 200 - 365 = -165, which the loop turns into day 200 of 2025.
        std::int32_t day = TODAY_DAY - e.days_ago;
        std::uint16_t year = TODAY_YEAR;
        while (day < 1)
            day += 365, --year;
        while (day > 365)
            day -= 365, ++year;
        // The bit 0x2000 lies above any day number. If the term failed to mask it off, the day
        // would come out as thousands and no age would be right.
        writer.write_u16(laid, static_cast<std::uint16_t>(day | 0x2000)); // flags above the day bits
        writer.write_u16(laid + 2, year);
        // Day 1 with the year 1900 in this second pair marks the entry as undated. Day 2 makes it
        // a dated one, which the term passes over.
        writer.write_u16(laid + 4, e.undated ? 1 : 2);
        writer.write_u16(laid + 6, 1900);
        i32(laid + 8, e.team_index);
        writer.write_u16(laid + 0x16, e.code);
        writer.write_u8(laid + 0x19, e.type);
        return laid;
    }
    std::string term(std::int32_t s = 10'000) {
        // The context carries no person, since the term is handed the contract and the object with
        // the weight directly.
        const EvalContext context{.club = club, .module_base = MODULE};
        return applied_text(contract_ring_term(memory, context, code_check, p, contract, s));
    }

    std::uint64_t club = 0;
    std::uint64_t contract = 0;
    std::uint64_t ring = 0;
    std::uint64_t p = 0;
};

// The change is 10 x (30 - age in days) x weight, taken from the score. At age 0 and weight 2 that
// is 600, at 29 days it is 20, and from 30 days on nothing is applied. A date 10 days ahead has
// the age -10 and costs 800.
TEST(ContractRingTerm, TheNewestMoveOfTheLast30DaysCosts10PerDayLeftTimesTheWeight) {
    struct Case {
        const char* name;
        std::function<void(RingSpec&)> change;
        const char* expected;
    };
    // The list is searched from the newest entry back, and the first one of a counted type that is
    // undated decides. If it is too old or its code is turned down, the search ends there and no
    // older entry is used.
    const Case cases[] = {
        {"0 days old at weight 2: -600", nullptr, "9400 applied"},
        {"29 days old: -20", [](RingSpec& s) { s.entries = {{.days_ago = 29}}; }, "9980 applied"},
        {"30 days old", [](RingSpec& s) { s.entries = {{.days_ago = 30}}; }, "10000 not applied"},
        {"the same day a year before counts 365 days", [](RingSpec& s) { s.entries = {{.days_ago = 365}}; },
         "10000 not applied"},
        {"a date after today counts more", [](RingSpec& s) { s.entries = {{.days_ago = -10}}; },
         "9200 applied"},
        {"a negative weight raises the score", [](RingSpec& s) { s.weight = -3; }, "10900 applied"},
        {"types 22 and 36 count",
         [](RingSpec& s) {
             // The newer entry, 10 days old, decides: 10 x 20 x 2 = 400. If type 36 were passed
             // over, the other would cost 500.
             s.entries = {{.days_ago = 5, .type = 22}, {.days_ago = 10, .type = 36}};
         },
         "9600 applied"},
        {"the newest entry decides: 30 days old before a 0-day one",
         [](RingSpec& s) {
             s.entries = {{.days_ago = 0}, {.days_ago = 30}};
         },
         "10000 not applied"},
        {"code 791 is not applied even when an older entry would be",
         [](RingSpec& s) {
             s.entries = {{.days_ago = 0}, {.code = 791}};
         },
         "10000 not applied"},
        {"a code the switch turns down",
         [](RingSpec& s) {
             s.entries = {{.days_ago = 0}, {.code = UNCOUNTED_CODE}};
         },
         "10000 not applied"},
        {"other types, dated and null entries are passed over",
         [](RingSpec& s) {
             // The three newer entries are all skipped, so the 1-day-old one is reached: 10 x 29 x
             // 2 = 580 off.
             s.entries = {{.days_ago = 1}, {.type = 12}, {.undated = false}, {.null_entry = true}};
         },
         "9420 applied"},
        {"no entry counts",
         [](RingSpec& s) {
             s.entries = {{.type = 14}, {.undated = false}};
         },
         "10000 not applied"},
        {"the ring wraps after slot 9: its newest lies in slot 1",
         [](RingSpec& s) {
             s.start = 8;
             // Reading on past slot 9 without wrapping would miss the newest entry. Any of the
             // others is 30 days old and would leave the score at 10000.
             s.entries = {{.days_ago = 30}, {.days_ago = 30}, {.days_ago = 30}, {.days_ago = 1}};
         },
         "9420 applied"},
        {"an empty ring", [](RingSpec& s) { s.entries = {}; }, "10000 not applied"},
        {"no ring", [](RingSpec& s) { s.ring = false; }, "10000 not applied"},
        {"contract +0xc3 0", [](RingSpec& s) { s.contract_c3 = 0; }, "10000 not applied"},
        {"a negative team index", [](RingSpec& s) { s.entries = {{.team_index = -1}}; }, "10000 not applied"},
        {"an index past the list", [](RingSpec& s) { s.entries = {{.team_index = 2}}; }, "10000 not applied"},
        {"the second team of the list", [](RingSpec& s) { s.entries = {{.team_index = 1}}; }, "9400 applied"},
        {"the city switch off uses the in-place list of one team",
         [](RingSpec& s) {
             // The same index 1 is accepted while the switch is on. Here it lies past the end of
             // the shorter list, and the term leaves the score instead of reading beyond it.
             s.city_switch = false;
             s.entries = {{.team_index = 1}};
         },
         "10000 not applied"},
        {"the city switch off, index 0", [](RingSpec& s) { s.city_switch = false; }, "9400 applied"},
        {"a team of the evaluated club", [](RingSpec& s) { s.team_of_club = true; }, "10000 not applied"},
        {"contract kinds that skip the term", [](RingSpec& s) { s.contract_88 = 0x1d4e270; },
         "10000 not applied"},
        {"the kind 0x319f30", [](RingSpec& s) { s.contract_88 = 0x319f30; }, "10000 not applied"},
        {"an unknown contract kind", [](RingSpec& s) { s.contract_88 = UNKNOWN_RVA; },
         "contract vt+0x88: untranscribed class"},
        {"an unknown slot 0xd0", [](RingSpec& s) { s.contract_d0 = UNKNOWN_RVA; },
         "contract vt+0xd0: untranscribed class"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            RingSpec spec;
            if (c.change) c.change(spec);
            RingGame game(build, spec);
            EXPECT_EQ(game.term(), c.expected) << c.name << " (" << build_name(build) << ")";
        }
}

TEST(ContractRingTerm, ThePenaltyWraps) {
    RingSpec spec;
    // The largest weight costs 10 x 30 x 127 = 38100, which takes the score below the int32
    // minimum.
    spec.weight = 127;
    RingGame game(Build::Reference, spec);
    // The expected value is worked out in 64 bits and 2^32 is added by hand, so the test itself
    // has no signed overflow. The result is 2147445596.
    EXPECT_EQ(game.term(-2147483600),
              fmt::format("{} applied", static_cast<std::int32_t>(-2147483600LL - 38100 + 4294967296LL)));
}

} // namespace
} // namespace tessary::interest27::native::club_evaluator_terms_test
