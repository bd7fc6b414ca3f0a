#include "interest27/native/club_team_contract.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "club_level_fixture.hpp"
#include "interest27/native/team_club_nation.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::club_team_contract_test {
namespace {

using score_fixture::Build;
using score_fixture::MODULE;
using score_fixture::outcome;
namespace syn = testkit::synthetic;

// Day 200 leaves room for a birthday ten days earlier in the same year, so a Spec's age is exact:
// age 17 gives day 190 of 2009, already passed today.
constexpr std::uint16_t TODAY_DAY = 200;
constexpr std::uint16_t TODAY_YEAR = 2026;
constexpr std::uint64_t FLAGS_CLASS = 0x319b20;
constexpr std::uint64_t KIND_CLASS = 0x319ab0;
constexpr std::uint64_t KIND_1_CONTRACT = 0x1d4e270;
// Expected values are the text outcome() makes of an answer, so a veto, a plain 0, a bool and a
// failed evaluation's message are all compared the same way.
constexpr const char* VETO = "-100000";
constexpr const char* NOT_PORTED = "0x10e45b0(CLUB, 0) @0x375a024 not ported";

// An item of the handed contract's history ring.
struct RingItem {
    // The defaults match none of the conditions on type, id and grade, so a case sets just the one
    // it is about. The item is undated unless told otherwise, and a dated item does not count.
    std::uint8_t type = 0;
    std::uint16_t id = 0;
    std::int8_t grade = 0;
    bool undated = true;
};

// One evaluation: the context's club with its first team, settings (IDN) record and nation; the person
// with his own contract (or none), team, present club and nationality; the contract a caller hands in.
struct Spec {
    // The handed contract and whether the other club is given (and is the context's club).
    bool handed = false;
    // These two flags matter only together with handed; without it both the other club and the
    // contract stay 0. other_is_club also needs other_club to be true.
    bool other_club = true;
    bool other_is_club = false;
    std::uint64_t flags_class = FLAGS_CLASS;
    std::uint64_t kind_class = KIND_CLASS;
    // Bits 0, 3 and 5 are each enough to skip the contract checks, and with bit 0 set the kind
    // slot 0xd0 is not looked at either.
    std::uint8_t byte_57 = 0;
    // Has two roles: in the contract checks a 3 lets the rating run without asking the age, and in
    // the policy gate the byte is the c that the club's policy is held against.
    std::uint8_t byte_c3 = 0;
    std::vector<RingItem> ring;
    // The person.
    std::uint16_t age = 17;
    // No case changes it, so e stays at 22000 and the requirements in the rating cases are chosen
    // around that number.
    std::uint8_t estimate = 100; // stored estimate: e = 220 x this
    std::int16_t ability = 3;    // current ability: 220 x this against the present club's level
    // Held against value_factor x team_a8 when the person moved 100 to 300 days ago. The product
    // has to be strictly above it to reach the gate: 2.0 x 500 = 1000 is not enough, 2.0 x 600 =
    // 1200 is.
    std::int16_t value_260 = 1000;
    std::optional<std::uint16_t> count_110 = 1; // none: a null +0x110
    // 400 days lies past both limits the steps use, 100 and 300, so by default the date gives no
    // reason to ask the gate.
    std::int32_t moved_days_ago = 400;          // the date at P + 0xfc
    // The person's own contract: none, the plain class or kind 1; its team's +0x2f and club.
    std::optional<std::uint64_t> own_contract = score_fixture::PLAIN_CONTRACT;
    // Works as a pair with team_club: a +0x2f of 0 leads to the gate when the team has a club at
    // +0x30, and does not when it has none.
    std::uint8_t team_2f = 1;
    bool team_club = false;
    // The present club (P + 0xe8): none, or its level (IDN +0xc4, 625 at kind 7) and policy byte.
    std::optional<std::int32_t> present_level;
    // Written only when present_level is set, since without it there is no present club to carry
    // the byte.
    std::uint8_t present_policy = 0;
    // The context's club.
    std::uint8_t depth = 0; // fifth_argument
    bool first_team = true;
    // Used twice: it picks the rating's factor (below 8000 the first, from 8000 on the second),
    // and multiplied by value_factor it is compared with the person's value.
    std::int16_t team_a8 = 100;
    std::optional<std::int16_t> reputation = 170; // the first team's competition; none: no competition
    // 7 is none of the ids the cup cases use (40, 129985 and 2000129935), so a cup case has to
    // name its own id here or in second_id.
    std::uint32_t competition_id = 7;
    std::uint32_t second_id = 0;                       // team0 +0x58's competition, when not 0
    // 0 stands for an open entry; the cases close it with 0x80. The same byte goes into both
    // competitions when there are two.
    std::optional<std::uint8_t> entry_566 = 0;         // the competitions' current entry; none: a null +0x60
    std::uint8_t cup_switch = 0;                       // G 0x581c353
    std::uint8_t date_mode = 0;                        // G 0x581c351
    syn::G1StoredDate stamp{.day = 100, .year = 2026}; // IDN +0xbc
    // With the default factor the bound is 1000 x 0.5 = 500, far below 22000, so a handed contract
    // that reaches the rating is vetoed unless a case raises this.
    std::int32_t requirement = 1000;                   // IDN +0xc4
    std::uint8_t policy = 2;                           // the club's policy byte
    // Factors: K 0x4c03f70, table 0x5046078, K 0x4c05894; K 0x4d8e5b0 and K 0x4e2b4a8.
    float k_plain = 0.75F;
    // Two neighbouring floats of one table, chosen by the first team's value; without a first team
    // k_plain is used in their place.
    float k_low = 0.5F, k_high = 2.0F;
    float k_ring = 0.5F;
    double value_factor = 2.0;
    double value_no_team = 5000.0;
    // Nationalities: the nation entry (none: no entry), its +0x170 nation and the two +0x1ec bytes.
    bool nation_entry = true;
    bool club_nation = true;
    bool nationality = true;
    // Makes the person's nation the very object the club points at, so nationality_1ec is then not
    // written anywhere.
    bool same_nation = false;
    // The defaults are equal on purpose: the gate vetoes on 1 against 1 and lets the person go
    // once his byte is higher, as with 2 against 1.
    std::int8_t nationality_1ec = 1;
    std::int8_t club_nation_1ec = 1;
};

// Owns the memory of one case together with the addresses the calls need. Changing the Spec
// afterwards has no effect on it; another variant needs another VetoGame.
struct VetoGame {
    club_level_fixture::LevelGame m;
    EvalContext context;
    // An address of 0 means the part is absent. counted is kept so that a test can recognise the
    // read of the count, entry so that nation_answer() can return it.
    std::uint64_t other = 0;
    std::uint64_t contract = 0;
    std::uint64_t counted = 0;
    std::uint64_t entry = 0;

    // An optional part is left out by not writing the pointer to it. The club's nation object is
    // made even when the club does not point at it, because with same_nation the person's entry
    // may; the context comes last, when the person and club addresses are known.
    VetoGame(const Spec& spec, Build build) : m(build, spec.date_mode) {
        syn::write_game_today(m.writer, MODULE, m.rvas, {TODAY_DAY, TODAY_YEAR});
        m.global_u8(0x581c387, 0);
        m.global_u8(0x581c353, spec.cup_switch);
        m.constant(0x4c03f70, spec.k_plain);
        m.constant(0x5046078, spec.k_low);
        // The table's second float sits 4 bytes after the first, so it is written as raw bits
        // beside the value stored through constant().
        m.writer.write_u32(m.global(0x5046078) + 4, std::bit_cast<std::uint32_t>(spec.k_high));
        m.constant(0x4c05894, spec.k_ring);
        syn::write_global_f64(m.writer, MODULE, m.rvas, 0x4d8e5b0, spec.value_factor);
        syn::write_global_f64(m.writer, MODULE, m.rvas, 0x4e2b4a8, spec.value_no_team);
        // Every depth of the policy table reads the settings' +0xe4, as depths outside it do.
        for (std::uint64_t i = 0; i < 8; ++i)
            m.writer.write_u64(m.global(0x5046188) + 8 * i, 4);

        const std::uint64_t club = m.object(0x200);
        m.writer.write_u64(club + 0x100, settings(spec.stamp, spec.requirement, spec.policy));
        const std::uint64_t club_nation = m.object(0x200);
        m.writer.write_u8(club_nation + 0x1ec, static_cast<std::uint8_t>(spec.club_nation_1ec));
        if (spec.club_nation) m.writer.write_u64(club + 0xd8, club_nation);
        if (spec.first_team) {
            const std::uint64_t team0 = m.object(0x100);
            m.writer.write_u64(team0 + 0x30, club);
            m.writer.write_u16(team0 + 0xa8, static_cast<std::uint16_t>(spec.team_a8));
            if (spec.reputation) {
                // this-> is needed because the new local has the method's name and already hides
                // it in its own initializer. The call for second_id stands outside that scope and
                // can do without.
                const std::uint64_t competition = this->competition(spec, spec.competition_id);
                m.writer.write_u16(competition + 0x188, static_cast<std::uint16_t>(*spec.reputation));
                m.writer.write_u64(team0 + 0x50, competition);
            }
            if (spec.second_id != 0) m.writer.write_u64(team0 + 0x58, competition(spec, spec.second_id));
            // The team list is a vector of 8-byte pointers, so one team spans items to items + 8.
            const std::uint64_t items = m.object(0x10);
            m.writer.write_u64(items, team0);
            syn::write_vector_bounds(m.writer, club + 0x18, items, items + 8);
        } else {
            // Equal bounds make an empty team list, with both ends still pointing at an address
            // inside the club object.
            syn::write_vector_bounds(m.writer, club + 0x18, club + 0x1f0, club + 0x1f0);
        }

        std::uint64_t own = 0;
        if (spec.own_contract) {
            own = m.kind_object(0x88, *spec.own_contract);
            const std::uint64_t team = m.object(0x100);
            m.writer.write_u8(team + 0x2f, spec.team_2f);
            if (spec.team_club) m.writer.write_u64(team + 0x30, m.object(0x200));
            m.writer.write_u64(own + 0x18, team);
        }
        std::uint64_t present = 0;
        if (spec.present_level) {
            present = m.club({.teams = club_level_fixture::Teams::None}).club;
            // The present club gets a stamp in 2026 rather than the unset one, whatever stamp the
            // case gives the context's club.
            m.writer.write_u64(present + 0x100, settings({.day = 100, .year = 2026}, *spec.present_level,
                                                         spec.present_policy));
        }
        const syn::G1Person person = syn::lay_out_g1_person(
            m.writer, MODULE, m.rvas,
            {.slots = {{0x228, score_fixture::CLASS_A_TEAM}},
             .birth_day = TODAY_DAY - 10,
             .birth_year = static_cast<std::uint16_t>(TODAY_YEAR - spec.age),
             .contract = own,
             .prev_club = present,
             .candidate = syn::G1CandidateFields{
                 .value_260 = spec.value_260, .ability = spec.ability, .estimate = spec.estimate}});
        const std::uint64_t p = person.vbase2 - 8;
        // Turns days ago into a day and year, stepping back 365 days a year until the day is at
        // least 1. 99 days ago is day 101 of 2026; 400 gives 200 - 400 = -200, one year back, so
        // day 165 of 2025. Exactly 200 gives 0 and becomes day 365 of 2025, which is why the + 1
        // also applies at 0.
        const std::int32_t moved = std::int32_t{TODAY_DAY} - spec.moved_days_ago;
        const std::int32_t years = moved > 0 ? 0 : (-moved) / 365 + 1;
        m.writer.write_u16(p + 0xfc, static_cast<std::uint16_t>(moved + 365 * years));
        m.writer.write_u16(p + 0xfe, static_cast<std::uint16_t>(TODAY_YEAR - years));
        if (spec.count_110) {
            counted = m.object(0x20);
            m.writer.write_u16(counted + 0xa, *spec.count_110);
            m.writer.write_u64(person.person + 0x110, counted);
        }

        if (spec.nation_entry) {
            entry = m.object(0x200);
            std::uint64_t nation = club_nation;
            if (!spec.same_nation) {
                nation = m.object(0x200);
                m.writer.write_u8(nation + 0x1ec, static_cast<std::uint8_t>(spec.nationality_1ec));
            }
            if (spec.nationality) m.writer.write_u64(entry + 0x170, nation);
        }

        if (spec.handed) {
            contract = m.object(0x100);
            // The two vtable slots are what tells the evaluation which class of contract it holds.
            // Putting an unknown address in one of them makes the evaluation end with a message
            // naming that slot.
            m.writer.write_u64(contract, m.vtable({{0x120, spec.flags_class}, {0xd0, spec.kind_class}}));
            m.writer.write_u8(contract + 0x57, spec.byte_57);
            m.writer.write_u8(contract + 0xc3, spec.byte_c3);
            if (!spec.ring.empty()) m.writer.write_u64(contract + 0x30, ring(spec.ring));
            if (spec.other_club) other = spec.other_is_club ? club : m.object(0x200);
        }
        context = EvalContext{.person = person.person,
                              .club = club,
                              .module_base = MODULE,
                              .day = TODAY_DAY,
                              .year = TODAY_YEAR,
                              .club_level = spec.depth};
    }

    // A settings record: its stamp, level (the requirement) and policy byte.
    std::uint64_t settings(syn::G1StoredDate stamp, std::int32_t level, std::uint8_t policy) {
        // Serves both the context's club and the present club, so the two have the same layout and
        // differ only in the values passed in.
        const std::uint64_t idn = m.object(0x100);
        m.writer.write_u16(idn + 0xbc, stamp.day);
        m.writer.write_u16(idn + 0xbe, stamp.year);
        m.i32(idn + 0xc4, level);
        m.writer.write_u8(idn + 0xe4, policy);
        return idn;
    }

    // A competition of `id` whose current entry holds the case's +0x566 byte.
    std::uint64_t competition(const Spec& spec, std::uint32_t id) {
        const std::uint64_t competition = m.object(0x200);
        m.writer.write_u32(competition + 0xc, id);
        if (spec.entry_566) {
            const std::uint64_t entries = m.object(0x120);
            const std::uint64_t current = m.object(0x600);
            m.writer.write_u8(current + 0x566, *spec.entry_566);
            // The byte at +0xf9 is the index of the current entry in the list at +0x60, so the 2
            // here and the 2 in the entry's offset below must stay equal.
            m.writer.write_u8(competition + 0xf9, 2);
            m.writer.write_u64(entries + 0x108 + 8 * 2, current);
            m.writer.write_u64(competition + 0x60, entries);
        }
        return competition;
    }

    // A ring whose items fill the slots from slot 8 on, wrapping after slot 9.
    std::uint64_t ring(const std::vector<RingItem>& items) {
        const std::uint64_t ring = m.object(0x60);
        m.writer.write_u8(ring, static_cast<std::uint8_t>(items.size()));
        // Ten 8-byte slots run from +0x8 up to the start index at +0x58. Starting at 8 makes a
        // third item wrap: items 0, 1 and 2 land in slots 8, 9 and 0.
        m.writer.write_u8(ring + 0x58, 8);
        for (std::size_t i = 0; i < items.size(); ++i) {
            const std::uint64_t item = m.object(0x20);
            // Day 1 of 1900 is the date that counts as undated; day 50 of 2020 is simply another
            // date.
            m.writer.write_u16(item + 4, items[i].undated ? 1 : 50);
            m.writer.write_u16(item + 6, items[i].undated ? 1900 : 2020);
            m.writer.write_u16(item + 0x16, items[i].id);
            m.writer.write_u8(item + 0x18, static_cast<std::uint8_t>(items[i].grade));
            m.writer.write_u8(item + 0x19, items[i].type);
            m.writer.write_u64(ring + 8 + 8 * ((8 + i) % 10), item);
        }
        return ring;
    }

    // The person's nation entry as team_club_nation answers it for the person sub-object.
    ScopedTeamClubNation nation_answer() const {
        // The entry's address is copied into the lambda, and the answer is the same whatever
        // arguments the lookup gets. The caller has to keep the returned object in a variable, or
        // the override ends before the evaluation runs.
        return ScopedTeamClubNation([e = entry](const reader::MemorySource&, std::uint64_t,
                                                std::uint64_t) -> Ported<std::uint64_t> { return e; });
    }

    std::string veto() {
        // Unused by name, but it holds the override in place until the return expression has been
        // evaluated.
        const auto answer = nation_answer();
        return outcome(club_team_contract(m.memory, context, other, contract));
    }
    // Runs without the nation override, unlike its two neighbours: it covers just the comparison
    // with the requirement.
    std::string rating() { return outcome(club_rating_vs_requirement(m.memory, context, contract)); }
    std::string gate() {
        const auto answer = nation_answer();
        return outcome(club_policy_gate(m.memory, context, contract));
    }
};

struct Case {
    const char* name;
    // May be empty, for a case that tests the defaults, but only in a loop that checks it first:
    // calling an empty std::function throws.
    std::function<void(Spec&)> change;
    const char* expected;
};

// Used as a change of its own and as the first step of the larger changes in the contract checks.
void handed(Spec& s) {
    s.handed = true;
}

// The parameter is the build whose layout the memory follows, so the tests below run once for
// every entry of BUILDS.
class ClubTeamContract : public testing::TestWithParam<Build> {};
INSTANTIATE_TEST_SUITE_P(Builds, ClubTeamContract, testing::ValuesIn(gate1_fixture::BUILDS));

// A handed contract of another club: its flags, kind byte, the person's age and the first team's
// reputation decide whether the rating test runs; e = 22000 against r 1000 x 0.5 vetoes.
TEST_P(ClubTeamContract, TheContractChecksOfAnotherClubsPerson) {
    // Skipping the checks is not an answer in itself: the evaluation goes on to the later steps,
    // which end in 0 with the other defaults. That is why a skipped rating shows as "0" here.
    const Case cases[] = {
        {"aged 17 at reputation 170: the rating vetoes", handed, VETO},
        {"+0x57 bit 0 skips the checks",
         [](Spec& s) {
             handed(s);
             s.byte_57 = 0x01;
         },
         "0"},
        {"+0x57 bit 0 skips the rest of them: an unknown slot 0xd0 is not looked at",
         [](Spec& s) {
             handed(s);
             s.byte_57 = 0x01;
             s.kind_class = score_fixture::UNKNOWN_RVA;
         },
         "0"},
        {"+0x57 bit 3 skips the checks",
         [](Spec& s) {
             handed(s);
             s.byte_57 = 0x08;
         },
         "0"},
        {"+0x57 bit 5 skips the checks",
         [](Spec& s) {
             handed(s);
             s.byte_57 = 0x20;
         },
         "0"},
        {"aged 18 skips the rating",
         [](Spec& s) {
             handed(s);
             s.age = 18;
         },
         "0"},
        {"aged 18 with kind byte 3: the age is not asked",
         [](Spec& s) {
             handed(s);
             s.age = 18;
             s.byte_c3 = 3;
         },
         VETO},
        {"reputation 179 reaches the rating",
         [](Spec& s) {
             handed(s);
             s.reputation = 179;
         },
         VETO},
        {"reputation 180 skips it",
         [](Spec& s) {
             handed(s);
             s.reputation = 180;
         },
         "0"},
        {"a first team without a competition reaches the rating",
         [](Spec& s) {
             handed(s);
             s.reputation.reset();
         },
         VETO},
        {"a rating not above the requirement goes on",
         [](Spec& s) {
             handed(s);
             // 44000 x 0.5 = 22000 equals e, and an equal rating is not above the requirement, so
             // there is no veto.
             s.requirement = 44'000;
         },
         "0"},
        {"the other club being the club skips the checks",
         [](Spec& s) {
             handed(s);
             s.other_is_club = true;
         },
         "0"},
        {"no other club skips the checks",
         [](Spec& s) {
             handed(s);
             s.other_club = false;
         },
         "0"},
        {"an unknown slot 0x120",
         [](Spec& s) {
             handed(s);
             s.flags_class = score_fixture::UNKNOWN_RVA;
         },
         "contract vt+0x120"},
        {"an unknown slot 0xd0",
         [](Spec& s) {
             handed(s);
             s.kind_class = score_fixture::UNKNOWN_RVA;
         },
         "contract vt+0xd0"},
    };
    for (const Case& c : cases) {
        // A fresh Spec for each case keeps one case's changes from reaching the next.
        Spec spec;
        c.change(spec);
        VetoGame game(spec, GetParam());
        EXPECT_EQ(game.veto(), c.expected) << c.name;
    }
}

// Without a handed contract: the +0x110 count, the person's team, the first team's cups, the days since
// the person's date and his value against the first team's decide whether the policy gate (here: policy
// 2 against a person without a present club, a veto) is asked.
TEST_P(ClubTeamContract, TheStepsBeforeThePolicyGate) {
    // With the defaults no step asks for the gate, so each case supplies one reason or takes it
    // away again. The gate would veto here, so VETO means that it was reached and "0" that it was
    // not.
    const Case cases[] = {
        {"nothing asks for the gate", nullptr, "0"},
        {"a null +0x110", [](Spec& s) { s.count_110.reset(); }, "0"},
        {"moved 99 days ago", [](Spec& s) { s.moved_days_ago = 99; }, VETO},
        {"moved 100 days ago, value not below", [](Spec& s) { s.moved_days_ago = 100; }, "0"},
        {"300 days and 2.0 x 600 above 1000",
         [](Spec& s) {
             s.moved_days_ago = 300;
             s.team_a8 = 600;
         },
         VETO},
        {"300 days and 2.0 x 500 equal to 1000",
         [](Spec& s) {
             s.moved_days_ago = 300;
             s.team_a8 = 500;
         },
         "0"},
        {"301 days",
         [](Spec& s) {
             // 2.0 x 600 = 1200 is still above 1000, so only the extra day makes the difference:
             // the value is compared up to and including day 300.
             s.moved_days_ago = 301;
             s.team_a8 = 600;
         },
         "0"},
        {"no first team: K 0x4e2b4a8 5000 above 1000",
         [](Spec& s) {
             // The date has to be inside the 100 to 300 day window as well, otherwise the constant
             // 5000 would not be compared with the value.
             s.moved_days_ago = 300;
             s.first_team = false;
         },
         VETO},
        {"a team of a club",
         [](Spec& s) {
             s.team_2f = 0;
             s.team_club = true;
         },
         VETO},
        {"a team of no club", [](Spec& s) { s.team_2f = 0; }, "0"},
        {"cup 40 with an open entry",
         [](Spec& s) {
             s.cup_switch = 1;
             s.competition_id = 40;
         },
         VETO},
        {"cup 40 with a closed entry",
         [](Spec& s) {
             s.cup_switch = 1;
             s.competition_id = 40;
             s.entry_566 = 0x80;
         },
         "0"},
        {"cup 40 without an entry list",
         [](Spec& s) {
             s.cup_switch = 1;
             s.competition_id = 40;
             s.entry_566.reset();
         },
         "0"},
        {"cup 40 as the second competition",
         [](Spec& s) {
             s.cup_switch = 1;
             s.second_id = 40;
         },
         VETO},
        {"cup 40 while the switch is off", [](Spec& s) { s.competition_id = 40; }, "0"},
        {"cup 40 in date mode 1",
         [](Spec& s) {
             s.cup_switch = 1;
             s.date_mode = 1;
             s.competition_id = 40;
         },
         "0"},
        {"competition 129985",
         [](Spec& s) {
             s.cup_switch = 1;
             s.competition_id = 129'985;
         },
         VETO},
        {"competition 2000129935 as the second",
         [](Spec& s) {
             s.cup_switch = 1;
             s.second_id = 2'000'129'935;
         },
         VETO},
        {"competition 129985 with a closed entry",
         [](Spec& s) {
             s.cup_switch = 1;
             s.competition_id = 129'985;
             s.entry_566 = 0x80;
         },
         "0"},
    };
    for (const Case& c : cases) {
        Spec spec;
        // The first case has no change at all, so the empty function must not be called.
        if (c.change) c.change(spec);
        VetoGame game(spec, GetParam());
        EXPECT_EQ(game.veto(), c.expected) << c.name;
    }
}

// A count of 0 answers before any further read (the count's read is the last one).
TEST_P(ClubTeamContract, ACountOfZeroReadsNothingElse) {
    Spec spec;
    spec.count_110 = 0;
    // A move 10 days ago would lead to a veto if the count were not 0, so the "0" below can only
    // come from the count.
    spec.moved_days_ago = 10;
    VetoGame game(spec, GetParam());
    // Drops whatever was logged while the memory was being set up, so that the log holds the reads
    // of this one evaluation.
    game.m.memory.clear_read_log();
    EXPECT_EQ(game.veto(), "0");
    const auto log = game.m.memory.read_log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().address, game.counted + 0xa);
    // Two reads are the least possible: the pointer at the person's +0x110, then the count behind
    // it.
    EXPECT_EQ(log.size(), 2U);
}

// A person without a plain contract but with a present club: a current-ability estimate below the club's
// level (1000 x 0.625 at kind 7) answers 0 before anything else is asked.
TEST_P(ClubTeamContract, ThePresentClubsLevel) {
    // The stored level 1000 gives 1000 x 0.625 = 625. Ability 2 gives 440, which is below it;
    // ability 3 gives 660, which is not, so the evaluation goes on to the gate.
    const Case cases[] = {
        {"220 x 2 below 625", [](Spec& s) { s.ability = 2; }, "0"},
        {"220 x 3 not below: the gate (present policy 0, club policy 2)", [](Spec& s) { s.ability = 3; },
         VETO},
        {"a plain contract skips the level",
         [](Spec& s) {
             s.ability = 2;
             s.own_contract = score_fixture::PLAIN_CONTRACT;
         },
         VETO},
    };
    for (const Case& c : cases) {
        Spec spec;
        spec.own_contract = KIND_1_CONTRACT;
        spec.present_level = 1000;
        // A recent move makes the later steps ask for the gate, so a "0" in these cases comes from
        // the level test.
        spec.moved_days_ago = 10;
        c.change(spec);
        VetoGame game(spec, GetParam());
        EXPECT_EQ(game.veto(), c.expected) << c.name;
    }
}

// The Spec does hand a contract to the game, but the entry takes only the memory and the context.
// Had the contract been used, its rating would veto at 100 days too; the switch from veto to 0
// between 99 and 100 days shows that the date decides.
TEST_P(ClubTeamContract, ThePersonEvaluatorsEntryHandsInNoContract) {
    Spec spec;
    spec.handed = true;
    spec.moved_days_ago = 99;
    VetoGame game(spec, GetParam());
    const auto answer = game.nation_answer();
    EXPECT_EQ(outcome(team_contract_entry(game.m.memory, game.context)), VETO);
    // The first game keeps the memory it was built with, so the new date needs a second one. Its
    // nation answer is installed while the first still lives, and the two are released in reverse
    // order.
    spec.moved_days_ago = 100;
    VetoGame later(spec, GetParam());
    const auto later_answer = later.nation_answer();
    EXPECT_EQ(outcome(team_contract_entry(later.m.memory, later.context)), "0");
}

// e = 220 x the stored estimate against r x k, strictly and in single precision.
TEST_P(ClubTeamContract, TheRatingAgainstTheRequirement) {
    // "true" means that e = 22000 is above the bound. The default bound is only 500, so cases
    // raise the requirement until the factor under test decides the result.
    const Case cases[] = {
        {"e = r x k: 22000 against 22000 x 1.0 is not above",
         [](Spec& s) {
             s.requirement = 22'000;
             s.k_low = 1.0F;
         },
         "false"},
        {"22000 against 21999 x 1.0",
         [](Spec& s) {
             s.requirement = 21'999;
             s.k_low = 1.0F;
         },
         "true"},
        {"50000 x 0.44 is 22000 in single precision (21999.9999 in double)",
         [](Spec& s) {
             s.requirement = 50'000;
             // 0.44F is slightly less than 0.44, so the exact product is about 21999.9999. Floats
             // near 22000 lie about 0.002 apart, so it rounds to 22000 and e is not above it;
             // computed in double the answer would turn to true.
             s.k_low = 0.44F;
         },
         "false"},
        {"team value 7999 takes the table's first factor",
         [](Spec& s) {
             s.requirement = 20'000;
             s.team_a8 = 7999;
         },
         "true"},
        {"team value 8000 takes its second (2.0)",
         [](Spec& s) {
             s.requirement = 20'000;
             // 20000 x 2.0 = 40000 is above 22000, while the same requirement at value 7999 gives
             // 20000 x 0.5 = 10000.
             s.team_a8 = 8000;
         },
         "false"},
        {"no first team: K 0x4c03f70 0.75 of 30000",
         [](Spec& s) {
             // 30000 x 0.75 = 22500 lies just above e, and the 29000 of the next case gives 21750,
             // just below it.
             s.requirement = 30'000;
             s.first_team = false;
         },
         "false"},
        {"no first team: K 0x4c03f70 0.75 of 29000",
         [](Spec& s) {
             s.requirement = 29'000;
             s.first_team = false;
         },
         "true"},
        {"an undated item of type 3 adds K 0x4c05894",
         [](Spec& s) {
             // Without the item the bound is 30000 x 0.5 = 15000 and the answer true; with it the
             // factor is 0.5 + 0.5 = 1.0, the bound 30000 and the answer false.
             s.requirement = 30'000;
             s.ring = {{.type = 3}};
         },
         "false"},
        {"an undated item of id 648",
         [](Spec& s) {
             s.requirement = 30'000;
             s.ring = {{.id = 648}};
         },
         "false"},
        {"an undated item of grade 5",
         [](Spec& s) {
             s.requirement = 30'000;
             s.ring = {{.grade = 5}};
         },
         "false"},
        {"grade 4, type 12 and a dated type 3 add nothing",
         [](Spec& s) {
             s.requirement = 30'000;
             // The bound stays at 15000. With three items the dated one wraps into slot 0 of the
             // ring.
             s.ring = {{.grade = 4}, {.type = 12}, {.type = 3, .undated = false}};
         },
         "true"},
        {"two matching items add once: 0.5 + 0.5 of 15000",
         [](Spec& s) {
             // Adding once gives 15000 x 1.0 = 15000, below e; adding for both items would give
             // 15000 x 1.5 = 22500 and turn the answer to false.
             s.requirement = 15'000;
             s.ring = {{.type = 3}, {.type = 43}};
         },
         "true"},
        {"a requirement of 0", [](Spec& s) { s.requirement = 0; }, NOT_PORTED},
        {"a negative requirement", [](Spec& s) { s.requirement = -5; }, NOT_PORTED},
        {"an unset stamp", [](Spec& s) { s.stamp = {.day = 1, .year = 1900}; }, NOT_PORTED},
        {"day 2 of 1900 is no unset stamp", [](Spec& s) { s.stamp = {.day = 2, .year = 1900}; }, "true"},
    };
    for (const Case& c : cases) {
        Spec spec;
        // The history ring hangs on the handed contract, so the ring cases need one.
        spec.handed = true;
        c.change(spec);
        VetoGame game(spec, GetParam());
        EXPECT_EQ(game.rating(), c.expected) << c.name;
    }
}

// The club's policy p against c (the handed contract's +0xc3, or the present club's policy, 1 without
// one), then the person's second nationality against the club's nation.
TEST_P(ClubTeamContract, ThePolicyGate) {
    // Makes a change that hands in a contract with c in its +0xc3 and sets the club's policy to p.
    // Both are captured by value because the returned lambda outlives this call.
    const auto contract_c = [](std::uint8_t p, std::uint8_t c) {
        return [p, c](Spec& s) {
            s.handed = true;
            s.policy = p;
            s.byte_c3 = c;
        };
    };
    // A veto can come from the policies or from the nationalities, and the text does not tell
    // which. The later cases therefore start from policy 3 with c 0, which vetoes, and alter one
    // nationality input at a time: where the answer drops to 0, the veto came from the
    // nationalities.
    const Case cases[] = {
        {"policy 1 answers 0 whatever the nationalities", contract_c(1, 1), "0"},
        {"policy 1 with c 2", contract_c(1, 2), "0"},
        {"policy 2 with c 1", contract_c(2, 1), VETO},
        {"policy 4 with c 1", contract_c(4, 1), VETO},
        {"policy 4 with c 0 goes on to the nationalities", contract_c(4, 0), VETO},
        {"policy 3 with c 0 goes on", contract_c(3, 0), VETO},
        {"policy 2 with c 2 goes on", contract_c(2, 2), VETO},
        {"a higher nationality byte lets him go",
         [&](Spec& s) {
             contract_c(3, 0)(s);
             s.nationality_1ec = 2;
         },
         "0"},
        {"depth 8 does not compare them",
         [&](Spec& s) {
             contract_c(3, 0)(s);
             // The comparison is made up to depth 7 and left out at 8, so the same equal bytes
             // give 0 here and a veto in the next case.
             s.depth = 8;
         },
         "0"},
        {"depth 7 does",
         [&](Spec& s) {
             contract_c(3, 0)(s);
             s.depth = 7;
         },
         VETO},
        {"no nation entry",
         [&](Spec& s) {
             contract_c(3, 0)(s);
             s.nation_entry = false;
         },
         "0"},
        {"no club nation",
         [&](Spec& s) {
             contract_c(3, 0)(s);
             s.club_nation = false;
         },
         "0"},
        {"no second nationality",
         [&](Spec& s) {
             contract_c(3, 0)(s);
             s.nationality = false;
         },
         "0"},
        {"the club's own nation",
         [&](Spec& s) {
             contract_c(3, 0)(s);
             s.same_nation = true;
         },
         "0"},
        {"without a contract or present club c is 1", [](Spec& s) { s.policy = 2; }, VETO},
        {"without a contract: the present club's policy 2, moved 10 days ago",
         [](Spec& s) {
             s.present_level = 1000;
             s.present_policy = 2;
             // This case and the next differ only in the date, so without a handed contract the
             // gate itself looks at the days since the move. With a handed contract, policy 2 and
             // c 2 veto even at the default 400 days.
             s.moved_days_ago = 10;
         },
         VETO},
        {"without a contract: moved 100 days ago",
         [](Spec& s) {
             s.present_level = 1000;
             s.present_policy = 2;
             s.moved_days_ago = 100;
         },
         "0"},
    };
    for (const Case& c : cases) {
        Spec spec;
        c.change(spec);
        VetoGame game(spec, GetParam());
        EXPECT_EQ(game.gate(), c.expected) << c.name;
    }
}

} // namespace
} // namespace tessary::interest27::native::club_team_contract_test
