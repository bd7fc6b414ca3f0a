/*
 * Checks four functions against a game memory that the fixtures lay out: three add a person's
 * figure to a running score, and one picks the competition of a club's first team. A table case
 * starts from a spec of defaults, changes the few values it is about, and a game struct writes
 * that spec into memory before the function runs. The result is compared as text, so a number and
 * a refusal message can stand in the same column. Expected numbers follow from the spec defaults,
 * so changing a default shifts many of them. Each suite runs once per entry of BUILDS.
 */
#include "interest27/native/club_bonus_entries.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "interest27/native/game_memory.hpp"
#include "window_fixture.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::club_bonus_entries_test {
namespace {

using gate1_fixture::build_name;
using gate1_fixture::BUILDS;
using score_fixture::Build;
using score_fixture::MODULE;
using score_fixture::outcome;
using namespace window_fixture;

// These offsets mark what kind a contract is: they go into the contract layout or into
// kind_object, and the functions under test choose their path by them.
constexpr std::uint64_t PLAIN_CONTRACT = 0x319a50;
constexpr std::uint64_t LOAN_CONTRACT = 0x1d4e270;
constexpr std::uint64_t KIND_2_CONTRACT = 0xc29f40;
constexpr std::uint64_t SLOT_57_GETTER = 0x319b20;
constexpr std::uint64_t RECORD_KIND_2 = 0x37e1550;
// Compared as a whole string, so the wording must match the refusal exactly. A missing contract
// and a contract of kind 2 both end in this same text.
constexpr const char* NO_FULL_CONTRACT =
    "0x375fa10 @0x375fafd: person team through vt+0x228/0x3f0 (no FULL contract) not ported";

// A stored date as the contract keeps it at +0x50: the day word low, the year high.
constexpr std::uint32_t stored_date(std::uint16_t day, std::uint16_t year) {
    // The year is widened before the shift so that the shift is done unsigned. Only the low 9 bits
    // of the day word count as the day: 0xfe00 | 190 of 2025 still reads as day 190, which is 365
    // + 10 = 375 days before day 200 of 2026.
    return std::uint32_t{day} | std::uint32_t{year} << 16;
}

// The club of the window fixture (today day 200 of 2026, its first team's window open through the person's
// contract), and a person under a plain contract whose figures the entries add.
struct BonusSpec {
    // Day 100 lies before today's day 200, so the age is the plain difference of the years: 26
    // here, 22 for a birth in 2004 and 23 for 2003.
    kit::G1StoredDate birth{.day = 100, .year = 2000};
    std::int16_t value_260 = 2000;
    // Below the first-team value of 1500, so by default it takes nothing off the figure. Only the
    // part above that value counts, eight times over.
    std::int16_t value_262 = 1400;
    std::uint8_t attribute_0 = 10;
    // Bit 0 set and bit 3 clear: the contract entry adds its figure without the scaling that bit 3
    // brings. The current-club entry finds the window closed when this byte is 0.
    std::uint8_t flags_57 = 1;
    std::uint8_t byte_58 = 7;
    std::uint64_t own_kind = PLAIN_CONTRACT; // 0: no contract at P +0x88
    // Ten days before today, well under the 30 days from which the figure is scaled.
    std::uint32_t contract_date = stored_date(190, 2026);
    std::int16_t team_value = 1500; // the club's first team +0xa8
    bool first_team = true;         // the club keeps its teams
    std::uint64_t loan_kind = 0;    // the contract in the person's +0x90 slot, when not 0
    std::uint64_t ring = 0;         // the contract's history ring
    // Both factors are exact in binary, so products such as 4000 x 1.5 = 6000 carry no rounding
    // into the expected numbers.
    float f1 = 1.5F;                // F 0x4d903e4
    float f2 = 1.25F;               // F 0x4c0750c
    // The club of the person's contract team, when `other_1aa` is not 0: its first team's competition
    // level, and whether it lies in the club's nation.
    std::int8_t club_1aa = 5;
    // 0 also means that the contract names no team at all, so a club whose level is 0 cannot be
    // set up through this field.
    std::int8_t other_1aa = 0;
    bool other_same_nation = false;
};

// Turns a BonusSpec into memory on top of the window fixture and keeps what the calls need: the
// context, the contract's address and the person's addresses. The constructor does all the
// writing, so a test that wants another state either changes the spec first or writes through the
// game's writer afterwards.
struct BonusGame : WindowGame {
    BonusGame(Build build, const BonusSpec& spec) : WindowGame(build, {.season_kind = 9}) {
        kit::write_global_f32(writer, MODULE, rvas, 0x4d903e4, spec.f1);
        kit::write_global_f32(writer, MODULE, rvas, 0x4c0750c, spec.f2);
        // The cast keeps the bit pattern, so a negative figure survives being written as an
        // unsigned word.
        writer.write_u16(team + 0xa8, static_cast<std::uint16_t>(spec.team_value));
        const std::uint64_t competition = object(0x200);
        writer.write_u8(competition + 0x1aa, static_cast<std::uint8_t>(spec.club_1aa));
        // The competition at +0x58 is preferred over the one the window fixture lays out for the
        // stage, so this is the one whose level is compared with the other club's.
        writer.write_u64(team + 0x58, competition);

        // Stays 0 unless the spec names another club; the contract then has no team, and the
        // doubling is not held back by an away club.
        std::uint64_t contract_team = 0;
        if (spec.other_1aa != 0) {
            const std::uint64_t other_competition = object(0x200);
            writer.write_u8(other_competition + 0x1aa, static_cast<std::uint8_t>(spec.other_1aa));
            const std::uint64_t other_team =
                kit::lay_out_g1_team(writer, {.competition_50 = other_competition});
            // Sharing the fixture's nation object puts both clubs in one nation; a fresh object
            // makes the nations differ.
            const std::uint64_t other =
                kit::lay_out_g1_club(writer, {.teams = {other_team},
                                              .nation_d8 = spec.other_same_nation ? nation : object(0x100)});
            // The contract leads to the other club in two steps: its +0x18 points to this object,
            // whose +0x30 points to the club.
            contract_team = object(0x40);
            writer.write_u64(contract_team + 0x30, other);
        }
        laid = person({.birth = spec.birth,
                       .contract = kit::WindowContractLayout{.kind_rva = spec.own_kind == 0 ? PLAIN_CONTRACT
                                                                                            : spec.own_kind,
                                                             .flags_57 = spec.flags_57,
                                                             .byte_58 = spec.byte_58}});
        // The person's own contract is the one handed in.
        const std::uint64_t p = laid.vbase2 - 8;
        // Must be read before the slot at +0x88 may be cleared below. The case without a contract
        // still hands in this address, and only the person's own slot is empty.
        contract = read_contract(p);
        writer.write_u64(contract + 0x18, contract_team);
        writer.write_u32(contract + 0x50, spec.contract_date);
        writer.write_u64(contract + 0x30, spec.ring);
        if (spec.own_kind == 0) writer.write_u64(p + 0x88, 0);
        if (spec.loan_kind != 0) {
            // The +0x90 slot is one step more indirect than +0x88: it points to a small object,
            // and that object holds the contract's address.
            const std::uint64_t slot = object(0x10);
            writer.write_u64(slot, kind_object(0x88, spec.loan_kind));
            writer.write_u64(p + 0x90, slot);
        }
        kit::write_person_260(writer, laid, spec.value_260);
        writer.write_u16(laid.person + 0x262, static_cast<std::uint16_t>(spec.value_262));
        writer.write_u8(laid.person + 0x150, spec.attribute_0);
        if (!spec.first_team) {
            // Both ends of the team list go to 0, which leaves the list empty. The team object
            // itself stays in memory with its values, but the club no longer leads to it.
            writer.write_u64(club + 0x18, 0);
            writer.write_u64(club + 0x20, 0);
        }
        // Every date and age in the cases is counted from this day, day 200 of 2026.
        context =
            EvalContext{.person = laid.person, .club = club, .module_base = MODULE, .day = 200, .year = 2026};
    }

    // A failed read comes back as 0, the same as an empty slot, so the caller cannot tell the two
    // apart.
    std::uint64_t read_contract(std::uint64_t p) {
        const Ported<std::uint64_t> held = read_u64(memory, p + 0x88, "person contract");
        return held ? *held : 0;
    }

    kit::G1Person laid;
    std::uint64_t contract = 0;
    EvalContext context;
};

// One row of a table: change edits a spec that holds the defaults, and expected is the text that
// outcome makes of the result, either the number or the refusal message.
struct Case {
    const char* name;
    std::function<void(BonusSpec&)> change;
    std::int32_t score;
    std::string expected;
};

class ContractBonusEntry : public ::testing::TestWithParam<Build> {};

// The worked example: H = 2 x 2000 = 4000, q = 2 x (2000 - 1500) = 1000, the score rises by 3000. The
// scalings take F 0x4d903e4 as 1.5 and F 0x4c0750c as 1.25.
TEST_P(ContractBonusEntry, DoublesScalesAndLowersTheFigure) {
    // With H the figure and q the deduction, the score rises by H - q, or by nothing when q is
    // larger. For a C +0x262 of 1600, q is 2 x 500 + 8 x 100 = 1800, and 4000 - 1800 = 2200. With
    // a first-team value of 0, q is 4000 + 8 x 1400 = 15200, more than 4000, so nothing is added.
    // In the row where the sum wraps, 2147483647 + 3000 passes the 32-bit limit and lands on
    // -2147480649.
    const Case cases[] = {
        {"the worked example", nullptr, 0, "3000"},
        {"a score of -100000 comes back unchanged", nullptr, -100'000, "-100000"},
        {"a score of -99999 goes on", nullptr, -99'999, "-96999"},
        {"+0x57 bits 0 and 3 clear", [](BonusSpec& s) { s.flags_57 = 0x06; }, 0, "0"},
        {"bit 3 without a ring scales by F 0x4d903e4: 6000 - 1000", [](BonusSpec& s) { s.flags_57 = 0x08; },
         0, "5000"},
        {"29 days since the contract date", [](BonusSpec& s) { s.contract_date = stored_date(171, 2026); }, 0,
         "3000"},
        {"30 days since the contract date scale by F 0x4d903e4",
         [](BonusSpec& s) { s.contract_date = stored_date(170, 2026); }, 0, "5000"},
        {"a year and its days count 365 and the low 9 bits",
         [](BonusSpec& s) { s.contract_date = stored_date(0xfe00 | 190, 2025); }, 0, "5000"},
        {"attribute 0 of 15 scales by F 0x4c0750c: 5000 - 1000", [](BonusSpec& s) { s.attribute_0 = 15; }, 0,
         "4000"},
        {"attribute 0 of 14", [](BonusSpec& s) { s.attribute_0 = 14; }, 0, "3000"},
        {"C +0x262 of 5999 still doubles (q 0 against 7000)",
         [](BonusSpec& s) {
             // 7000 lies above both of the person's figures, so q is 0 and the result shows H
             // alone: 4000 doubled, 2000 when not.
             s.value_262 = 5999;
             s.team_value = 7000;
         },
         0, "4000"},
        {"C +0x262 of 6000 does not double",
         [](BonusSpec& s) {
             s.value_262 = 6000;
             s.team_value = 7000;
         },
         0, "2000"},
        {"C +0x262 above the first-team value counts eight times", [](BonusSpec& s) { s.value_262 = 1600; },
         0, "2200"},
        {"q larger than H adds nothing", [](BonusSpec& s) { s.team_value = 0; }, 0, "0"},
        {"without a first team the base is 1500",
         [](BonusSpec& s) {
             // If the 7000 were still used, q would be 0 and the result 4000. Getting 3000 shows
             // that the base of 1500 took its place.
             s.first_team = false;
             s.team_value = 7000;
         },
         0, "3000"},
        {"a product of 1e10 with q 0 adds nothing",
         [](BonusSpec& s) {
             // 100 days since the contract date bring in the scaling: 4000 x 2.5e6 = 1e10, beyond
             // a 32-bit integer. H becomes -2147483648, and with q at 0 nothing is added.
             s.contract_date = stored_date(100, 2026);
             s.f1 = 2.5e6F;
             s.team_value = 7000;
         },
         0, "0"},
        {"a product of 1e10 with q 1000 wraps H - q to 2147482648",
         [](BonusSpec& s) {
             // The first-team value stays at 1500 here, so q is 1000, and -2147483648 - 1000 wraps
             // round to 2147482648.
             s.contract_date = stored_date(100, 2026);
             s.f1 = 2.5e6F;
         },
         0, "2147482648"},
        {"a constant that is not a number gives -2147483648 alike",
         [](BonusSpec& s) {
             s.contract_date = stored_date(100, 2026);
             s.f1 = std::numeric_limits<float>::quiet_NaN();
         },
         0, "2147482648"},
        {"the sum wraps", [](BonusSpec&) {}, std::numeric_limits<std::int32_t>::max(), "-2147480649"},
        {"an away club in another nation: no doubling", [](BonusSpec& s) { s.other_1aa = 4; }, 0, "1000"},
        {"a club one level lower in the same nation is not away",
         [](BonusSpec& s) {
             // Level 4 against the own club's 5 is a gap of one, which within one nation still
             // allows the doubling.
             s.other_1aa = 4;
             s.other_same_nation = true;
         },
         0, "3000"},
        {"a club two levels lower in the same nation is away",
         [](BonusSpec& s) {
             // A gap of two, 3 against 5, stops the doubling even within one nation: 2000 - 1000 =
             // 1000.
             s.other_1aa = 3;
             s.other_same_nation = true;
         },
         0, "1000"},
        {"a club at the same level is not away", [](BonusSpec& s) { s.other_1aa = 5; }, 0, "3000"},
        {"no contract at P +0x88", [](BonusSpec& s) { s.own_kind = 0; }, 0, NO_FULL_CONTRACT},
        {"a contract of kind 2 at P +0x88", [](BonusSpec& s) { s.own_kind = KIND_2_CONTRACT; }, 0,
         NO_FULL_CONTRACT},
    };
    // Spec and game are built anew for each row, so no row sees what another has written.
    for (const Case& c : cases) {
        BonusSpec spec;
        // Rows with nullptr leave the function empty, and calling an empty std::function throws.
        if (c.change) c.change(spec);
        BonusGame game(GetParam(), spec);
        EXPECT_EQ(outcome(contract_bonus_entry(game.memory, game.context, game.contract, c.score)),
                  c.expected)
            << c.name;
    }
}

// With bit 3 of +0x57 set, an undated ring item of type 9 keeps H from the first scaling.
TEST_P(ContractBonusEntry, AnUndatedType9RingItemKeepsTheFirstScaling) {
    struct RingCase {
        const char* name;
        kit::RingItemLayout item;
        std::string expected;
    };
    // Day 1 of 1900 counts as no date, while day 2 is already a date. 3000 is 4000 - 1000 without
    // the scaling by 1.5, and 5000 is 6000 - 1000 with it, so both the missing date and type 9 are
    // needed.
    const RingCase cases[] = {
        {"undated, type 9", {.date = {.day = 1, .year = 1900}, .type = 9}, "3000"},
        {"undated, type 8", {.date = {.day = 1, .year = 1900}, .type = 8}, "5000"},
        {"dated, type 9", {.date = {.day = 2, .year = 1900}, .type = 9}, "5000"},
    };
    for (const RingCase& c : cases) {
        BonusSpec spec{.flags_57 = 0x08};
        BonusGame probe(GetParam(), spec);
        const std::uint64_t item = kit::lay_out_ring_item(probe.writer, c.item);
        // The ring also carries a null entry, which must not keep the item from being found.
        const std::uint64_t walked[] = {0, item};
        // The ring is laid out with the game's own writer, so it can only be attached once the
        // game exists. This replaces the 0 that the constructor stored from the spec.
        probe.writer.write_u64(probe.contract + 0x30, kit::lay_out_walked_ring(probe.writer, 3, walked));
        EXPECT_EQ(outcome(contract_bonus_entry(probe.memory, probe.context, probe.contract, 0)), c.expected)
            << c.name;
    }
}

// The suite's tests run only through this instantiation. The build's name becomes part of the test
// name, so it must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Builds, ContractBonusEntry, ::testing::ValuesIn(BUILDS),
                         [](const auto& info) { return build_name(info.param); });

class CurClubBonusEntry : public ::testing::TestWithParam<Build> {};

// C +0x260 when the current club's first team has no human manager and its window is open today; halved
// (toward zero) below 23.
TEST_P(CurClubBonusEntry, AddsTheFigureWhileTheWindowIsOpen) {
    // Halving cuts toward zero: -7 becomes -3, not -4, so 100 goes to 97. At 23 the full -7 is
    // added. The default person is 26, which is why the last row adds the whole 2000.
    const Case cases[] = {
        {"age 22 with -7 adds -3",
         [](BonusSpec& s) {
             s.birth = {.day = 100, .year = 2004};
             s.value_260 = -7;
         },
         100, "97"},
        {"age 23 with -7 adds -7",
         [](BonusSpec& s) {
             s.birth = {.day = 100, .year = 2003};
             s.value_260 = -7;
         },
         100, "93"},
        {"age 22 with 2000 adds 1000", [](BonusSpec& s) { s.birth = {.day = 100, .year = 2004}; }, 100,
         "1100"},
        {"a score of -100000 comes back unchanged", nullptr, -100'000, "-100000"},
        {"a window closed today", [](BonusSpec& s) { s.flags_57 = 0; }, 100, "100"},
        {"a loan in the +0x90 slot", [](BonusSpec& s) { s.loan_kind = LOAN_CONTRACT; }, 100,
         "0x3763150 @0x37631c0: LOAN contract vt+0x90 path not ported"},
        {"a contract of kind 2 in the +0x90 slot goes on",
         [](BonusSpec& s) { s.loan_kind = KIND_2_CONTRACT; }, 100, "2100"},
    };
    for (const Case& c : cases) {
        BonusSpec spec;
        if (c.change) c.change(spec);
        BonusGame game(GetParam(), spec);
        EXPECT_EQ(outcome(cur_club_bonus_entry(game.memory, game.context, game.club, c.score)), c.expected)
            << c.name;
    }
}

TEST_P(CurClubBonusEntry, WithoutACurrentClubOrWithAHumanManager) {
    // One game serves all four calls, and each write stays in place for the calls after it, so
    // their order matters.
    BonusGame game(GetParam(), {});
    EXPECT_EQ(outcome(cur_club_bonus_entry(game.memory, game.context, 0, 100)), "100");
    EXPECT_EQ(outcome(cur_club_bonus_entry(game.memory, game.context, game.club, 100)), "2100");
    kit::lay_out_human_manager_team(game.writer, MODULE, game.rvas, {.team = game.team});
    EXPECT_EQ(outcome(cur_club_bonus_entry(game.memory, game.context, game.club, 100)), "100");
    // The human manager is still in place, yet the call now refuses instead of returning 100: this
    // byte is looked at before the manager can settle the answer.
    game.writer.write_u8(game.team + 0x28, 1);
    EXPECT_EQ(outcome(cur_club_bonus_entry(game.memory, game.context, game.club, 100)),
              "0x120c4d0 (team0 +0x28 set) not ported");
}

INSTANTIATE_TEST_SUITE_P(Builds, CurClubBonusEntry, ::testing::ValuesIn(BUILDS),
                         [](const auto& info) { return build_name(info.param); });

// The slot-19 game: its switch on, the game mode 0, the record holder X with +0x802 1 and an empty record
// cache, and a club without a record index.
struct InputsSpec {
    std::uint8_t bonus_switch = 1; // G 0x581c357
    std::uint8_t game_mode = 0;    // G 0x581c350
    std::uint8_t flag_802 = 1;
    bool cache_filled = false;
    bool record = false; // a record of the person and the first team
    bool first_team = true;
};

// Adds the globals, the record holder and the cache to a BonusGame. Its figure is 250, small
// enough to tell from the 2000 of the other tests: 100 + 250 = 350.
struct InputsGame : BonusGame {
    InputsGame(Build build, const InputsSpec& spec)
        : BonusGame(build, {.value_260 = 250, .first_team = spec.first_team}) {
        global_u8(0x581c357, spec.bonus_switch);
        global_u8(0x581c350, spec.game_mode);
        global_u8(0x581c353, 0);
        global_u8(0x581c387, 0); // the contract test answers false at once
        holder = object(0x900);
        writer.write_u8(holder + 0x802, spec.flag_802);
        global_u64(0x580ea58, holder);
        const std::uint64_t cache = object(0x40);
        if (spec.cache_filled) {
            // Begin and end lie 8 bytes apart, so the cache counts as holding one entry. The entry
            // itself is left unset, since the function refuses without resolving it.
            const std::uint64_t entries = object(0x10);
            writer.write_u64(cache + 0x20, entries);
            writer.write_u64(cache + 0x28, entries + 8);
        }
        global_u64(0x581cdf0, cache);
        if (spec.record) {
            const std::uint64_t record = kit::lay_out_club_record(
                writer, MODULE, rvas,
                {.kind_rva = RECORD_KIND_2, .person = laid.sub_object, .team = team, .byte_85 = 1});
            // The table holds a single record pointer, with its begin at holder +0x20 and its end
            // at +0x28. The number 0 written to the club's record index below is that record's
            // position in the table, so the two must be changed together.
            const std::uint64_t table = object(0x10);
            writer.write_u64(table, record);
            writer.write_u64(holder + 0x18 + 0x8, table);
            writer.write_u64(holder + 0x18 + 0x10, table + 8);
            const std::int32_t numbers[] = {0};
            kit::write_club_record_index(writer, club, numbers);
        } else {
            kit::write_club_record_index(writer, club, std::nullopt);
        }
    }
    std::uint64_t holder = 0;
};

class ContractInputsBonusEntry : public ::testing::TestWithParam<Build> {};

TEST_P(ContractInputsBonusEntry, AddsTheFigureWhereTheContractTestSaysSo) {
    struct InputsCase {
        const char* name;
        InputsSpec spec;
        std::int32_t score;
        std::string expected;
    };
    // The score limit lies one lower than in the other two entries: -100000 still gets its 250
    // here, and only -100001 comes back unchanged. The row with a filled cache also sets up a
    // record, so the cache message shows which check comes first; with the record alone, the
    // refusal comes from the record itself.
    const InputsCase cases[] = {
        {"+0x802 1 adds C +0x260 without the contract test", {}, 100, "350"},
        {"a score of -100000 goes on", {}, -100'000, "-99750"},
        {"a score of -100001 comes back unchanged", {}, -100'001, "-100001"},
        {"the switch at 0", {.bonus_switch = 0}, 100, "100"},
        {"the switch at 2", {.bonus_switch = 2}, 100, "100"},
        {"game mode 1", {.game_mode = 1}, 100, "100"},
        {"game mode 3", {.game_mode = 3}, 100, "100"},
        {"game mode 4", {.game_mode = 4}, 100, "350"},
        {"no first team", {.first_team = false}, 100, "100"},
        {"a filled record cache refuses before any record is looked up",
         {.cache_filled = true, .record = true},
         100,
         "0x37661a0 record cache scan (lazy resolution, vt+0x678) not ported"},
        {"a record of the person and the first team",
         {.record = true},
         100,
         "0x37661a0: record vt+0x150 not resolved"},
        {"+0x802 0 asks the contract test, which answers false", {.flag_802 = 0}, 100, "100"},
    };
    for (const InputsCase& c : cases) {
        InputsGame game(GetParam(), c.spec);
        EXPECT_EQ(outcome(contract_inputs_bonus_entry(game.memory, game.context, c.score)), c.expected)
            << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, ContractInputsBonusEntry, ::testing::ValuesIn(BUILDS),
                         [](const auto& info) { return build_name(info.param); });

class ClubTeam0CurrentCompetition : public ::testing::TestWithParam<Build> {};

// The three answers build on one game: with nothing written at the team's +0x58 the stage's
// competition is returned, a competition stored there takes its place, and a club without teams
// gives 0 rather than a refusal.
TEST_P(ClubTeam0CurrentCompetition, TheSecondCompetitionFirst) {
    WindowGame game(GetParam());
    EXPECT_EQ(outcome(club_team0_current_competition(game.memory, game.club)),
              score_fixture::hex(game.laid_stage.competition));
    const std::uint64_t second = game.object(0x200);
    game.writer.write_u64(game.team + 0x58, second);
    EXPECT_EQ(outcome(club_team0_current_competition(game.memory, game.club)), score_fixture::hex(second));
    // Both ends of the team list are cleared before the next call, so it sees an empty list and
    // never a half-cleared one.
    game.writer.write_u64(game.club + 0x20, 0);
    game.writer.write_u64(game.club + 0x18, 0);
    EXPECT_EQ(outcome(club_team0_current_competition(game.memory, game.club)), "0x0");
}

INSTANTIATE_TEST_SUITE_P(Builds, ClubTeam0CurrentCompetition, ::testing::ValuesIn(BUILDS),
                         [](const auto& info) { return build_name(info.param); });

} // namespace
} // namespace tessary::interest27::native::club_bonus_entries_test
