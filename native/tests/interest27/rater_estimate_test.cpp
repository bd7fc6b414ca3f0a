/*
 * Checks how a candidate's ability is estimated, from single fields up to the figure a rater
 * arrives at. Small arithmetic helpers come first, then readers that verify a virtual slot before
 * touching a field, then the estimates built on them, and last rater_estimate, which picks or
 * blends ability and stored estimate by type and age, multiplies by 220 and may pass the result on
 * for a form correction. RaterMemory supplies a world whose plain candidate has ability 120 and
 * stored estimate 140. The order of reads is tested too, since the first read that fails decides
 * the refusal.
 */
#include "interest27/native/rater_estimate.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "interest27/native/float_conversion.hpp"
#include "interest27/native/form_adjustment.hpp"
#include "interest27/native/game_memory.hpp"
#include "rater_fixture.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::rater_estimate_test {
namespace {

using namespace rater_fixture;
using gate1_fixture::build_name;
using gate1_fixture::BUILDS;
using score_fixture::hex;
using score_fixture::outcome;
using score_fixture::UNKNOWN_RVA;

// A plain C++ cast is undefined for NaN and for values outside the range, so each of these inputs
// needs a fixed answer. The float 2147483648 is one above the largest 32-bit value and becomes
// that value, while -2147483648 is exactly the smallest and passes unchanged.
TEST(SaturatingConversion, TruncatesTowardZeroAndSaturates) {
    struct Case {
        float value;
        std::int32_t expected;
    };
    const std::vector<Case> cases = {
        {2.9F, 2},
        {-2.9F, -2},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {3.0e9F, std::numeric_limits<std::int32_t>::max()},
        {-3.0e9F, std::numeric_limits<std::int32_t>::min()},
        {2147483648.0F, std::numeric_limits<std::int32_t>::max()},
        {-2147483648.0F, std::numeric_limits<std::int32_t>::min()},
        {std::numeric_limits<float>::infinity(), std::numeric_limits<std::int32_t>::max()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(saturating_to_i32(c.value), c.expected) << c.value;
}

// The blend is a + (b - a) × k, with single rounding at each step. From 2^24 upwards neighbouring
// singles are at least 2 apart, so intermediate rounding shows. For the share, rounding just the
// exact product 50331651 would give 50331652; rounding the inner product first gives 50331648, so
// the steps cannot be merged.
TEST(SinglePrecisionSteps, RoundEachOperationToSingle) {
    // 16777217 is not a single: the blend's sum rounds to 16777216 before it is converted.
    EXPECT_EQ(single_blend(16777216, 16777218, 0.5F), 16777216);
    // The share's inner product is rounded first: 3 × (16777217 × 1) is 3 × 16777216.
    EXPECT_EQ(scaled_share(3, 16777217, 1.0F), 50331648);
    // Ordinary values in both directions: 120 + 20 × 0.5 = 130, and 140 - 20 × 0.25 = 135.
    EXPECT_EQ(single_blend(120, 140, 0.5F), 130);
    EXPECT_EQ(single_blend(140, 120, 0.25F), 135);
}

// ---- The candidate's readers ----

TEST(CandidateReaders, ReadTheirFieldAfterTheSlotCheck) {
    RaterMemory m(Build::Reference);
    const std::uint64_t c = m.candidate.person;
    m.writer.write_u16(m.field(0x264), 0x1ff); // ability 511: its low byte is 0xff
    // The field is a signed 16-bit value: 0xfff6 is 65526 - 65536 = -10.
    m.writer.write_u16(m.field(0x260), 0xfff6);
    m.writer.write_u8(m.field(0x150), 17);
    EXPECT_EQ(outcome(candidate_ca(m.memory, c, MODULE)), "511");
    // Uses the same field as the line above but keeps only the low byte, so 511 comes out as 255
    // and is not clamped.
    EXPECT_EQ(outcome(candidate_ca_byte(m.memory, c, MODULE)), "255");
    EXPECT_EQ(outcome(candidate_value_260(m.memory, c, MODULE)), "-10");
    EXPECT_EQ(outcome(contract_150(m.memory, c, MODULE)), "17");
}

TEST(CandidateReaders, AnotherFunctionInTheSlotRefusesWithoutReadingTheField) {
    // `field` is the offset that must stay unread once the slot holds a function the port does not
    // know. Such a class could keep something else there, so the slot check has to come first.
    struct Case {
        std::uint64_t slot;
        const char* label;
        std::function<std::string(RaterMemory&)> read;
        std::uint64_t field;
    };
    auto c = [](RaterMemory& m) { return m.candidate.person; };
    const std::vector<Case> cases = {
        {0x08, "C vt+0x08 (CA)",
         [&](RaterMemory& m) { return outcome(candidate_ca(m.memory, c(m), MODULE)); }, 0x264},
        {0x40, "C vt+0x40",
         [&](RaterMemory& m) { return outcome(candidate_ca_byte(m.memory, c(m), MODULE)); }, 0x264},
        {0x30, "C vt+0x30",
         [&](RaterMemory& m) { return outcome(candidate_value_260(m.memory, c(m), MODULE)); }, 0x260},
        {0x348, "C vt+0x348", [&](RaterMemory& m) { return outcome(contract_150(m.memory, c(m), MODULE)); },
         0x150},
        {0x58, "C vt+0x58",
         [&](RaterMemory& m) { return outcome(contract_attribute_byte(m.memory, c(m), MODULE, 3)); }, 0x278},
        {0x20, "C vt+0x20", [&](RaterMemory& m) { return outcome(stored_estimate(m.memory, c(m), MODULE)); },
         0x1ee},
    };
    for (Build build : BUILDS)
        for (const Case& k : cases) {
            // Only the slot under test is replaced. The log is then cleared, so a read made during
            // the layout cannot count against the reader.
            RaterMemory m(build, {.candidate_full_slots = {{k.slot, UNKNOWN_RVA}}});
            m.memory.clear_read_log();
            EXPECT_EQ(k.read(m), k.label) << build_name(build);
            EXPECT_FALSE(m.was_read(m.field(k.field))) << k.label;
        }
}

TEST(ContractAttributeByte, ConvertsTheWideScaleToOneToTwenty) {
    // The top bit of the scale byte selects the wide scale, so 0x7f still returns the value as
    // stored and 0xff converts. Traced: 7 gives 9 ÷ 5 = 1 and 8 gives 10 ÷ 5 = 2; 127 gives 25,
    // capped at 20; 200 is -56 as signed, giving -10, raised to 1.
    struct Case {
        std::uint8_t scale;
        std::uint8_t stored;
        std::uint8_t expected;
    };
    const std::vector<Case> cases = {
        // 1..20 as stored, whatever the value
        {0x00, 0, 0},
        {0x00, 15, 15},
        {0x7f, 200, 200},
        // 1..100: (a + 2) ÷ 5 within 1..20, the byte taken as signed
        {0x80, 100, 20},
        {0x80, 3, 1},
        {0x80, 0, 1},
        {0x80, 7, 1},
        {0x80, 8, 2},
        {0x80, 50, 10},
        {0xff, 127, 20},
        {0x80, 200, 1},
    };
    for (const Case& c : cases) {
        G1CandidateFields fields = plain_candidate_fields();
        fields.scale = c.scale;
        // The index must be the one the call below asks for.
        fields.attributes[66] = c.stored;
        RaterMemory m(Build::Reference, {.fields = fields});
        EXPECT_EQ(outcome(contract_attribute_byte(m.memory, m.candidate.person, MODULE, 66)),
                  std::to_string(c.expected))
            << int{c.scale} << " " << int{c.stored};
    }
}

// ---- The AP object ----

TEST(PersonVt680, GivesTheObjectBelowTheAdjustedBaseForBothClasses) {
    // The result is an address, compared with the one the fixture computes for the same object. A
    // displacement of 0 alone would pass even if the displacement were ignored, so a non-zero one
    // is tried for each layout.
    for (Build build : BUILDS)
        for (PersonClass layout : {PersonClass::A, PersonClass::B})
            // A negative vtordisp moves S into a layout A candidate's fields.
            for (std::int32_t vtordisp : {0, layout == PersonClass::A ? 0x40 : -0x40}) {
                G1CandidateFields fields;
                RaterMemory m(build,
                              {.candidate_layout = layout, .candidate_vtordisp = vtordisp, .fields = fields});
                EXPECT_EQ(outcome(person_vt680(m.memory, m.candidate.person, MODULE)), hex(m.candidate.ap()))
                    << build_name(build) << " " << vtordisp;
            }
}

TEST(PersonVt680, AnUnknownClassRefuses) {
    // The function found in the slot decides how far below the base the object lies, and an
    // unknown function gives no distance to use.
    for (Build build : BUILDS) {
        RaterMemory m(build, {.candidate_slots = {{0x680, UNKNOWN_RVA}}});
        EXPECT_EQ(outcome(person_vt680(m.memory, m.candidate.person, MODULE)),
                  "person vt+0x680: untranscribed class");
    }
    // The slot of the other family's class is known too.
    RaterMemory m(Build::Reference,
                  {.candidate_layout = PersonClass::A, .candidate_slots = {{0x680, 0x3b58210}}});
    // The distance follows the function in the slot, not the object's own layout. The other
    // family's function subtracts 0x378 where this layout's own subtracts 0x280, so the answer
    // lies 0xf8 below the usual object.
    EXPECT_EQ(outcome(person_vt680(m.memory, m.candidate.person, MODULE)),
              hex(m.candidate.ap() + 0x280 - 0x378));
}

// ---- Estimates derived from ability ----

struct DerivedCase {
    // The inputs of one estimate. `id` is unsigned here, but its remainder is taken as signed, and
    // `stored` is the byte the estimate starts from.
    const char* name;
    std::int16_t second_ability;
    std::int16_t ability;
    float k;
    std::uint8_t stored;
    std::uint32_t id;
    std::int16_t expected;
};

// The ability times the constant is truncated and limited by the second ability. The stored byte
// then moves towards it by (3 + id % 2) quarters of the distance, and the result is kept within 0
// to 200. For the first case: 120 - 100 = 20, 20 × 3 ÷ 4 = 15, 100 + 15 = 115. The division
// truncates toward zero, so 50 × 3 ÷ 4 adds 37, not 38.
TEST(EstimateFromCa, MovesTheStoredByteTowardsTheScaledAbility) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<DerivedCase> cases = {
        {"an even id moves three quarters of the way", 150, 120, 1.0F, 100, 1000, 115},
        {"an odd id moves all the way", 150, 120, 1.0F, 100, 1001, 120},
        {"the second ability bounds the scaled ability", 150, 200, 1.0F, 100, 1001, 150},
        {"... and three quarters of it", 150, 200, 1.0F, 100, 1000, 137},
        {"downwards, truncated toward zero", 150, 100, 1.0F, 200, 1000, 125},
        {"a quarter step toward zero", 150, 1, 1.0F, 0, 1000, 0},
        {"the scaled ability is truncated", 150, 121, 0.5F, 0, 1001, 60},
        {"clamped to 200", 255, 255, 1.0F, 255, 1001, 200},
        {"clamped to 0", -50, 100, 1.0F, 0, 1001, 0},
        // The saturated product's low 16 bits are -1, the truncating conversion's would be 0 (2 + -3×3÷4 = 0
        // against 2 + -2×3÷4 = 1).
        {"a product beyond the 32-bit range saturates", 150, 1, 1.0e10F, 2, 1000, 0},
        {"NaN converts to 0", 150, 1, nan, 2, 1000, 1},
        // The remainder is signed: an id of -1 moves half the way.
        {"a negative odd id", 150, 120, 1.0F, 100, 0xffffffff, 110},
    };
    for (Build build : BUILDS)
        for (const DerivedCase& c : cases) {
            G1CandidateFields fields = plain_candidate_fields();
            fields.second_ability = c.second_ability;
            fields.ability = c.ability;
            fields.estimate = c.stored;
            RaterMemory m(build, {.candidate_id = c.id, .fields = fields});
            // The constant lies in the module's data, not in the candidate, so it is set
            // separately after the fixture is built.
            m.f32(K_CA, c.k);
            EXPECT_EQ(outcome(estimate_from_ca(m.memory, m.candidate.person, MODULE)),
                      std::to_string(c.expected))
                << c.name << ", " << build_name(build);
        }
}

// Fixes the order of the five reads, because it decides which refusal comes out when more than one
// of them would fail. The value itself is 140 + (120 - 140) × 3 ÷ 4 = 125.
TEST(EstimateFromCa, ReadsSecondAbilityAbilityConstantStoredByteThenId) {
    RaterMemory m(Build::Translated);
    m.memory.clear_read_log();
    ASSERT_EQ(outcome(estimate_from_ca(m.memory, m.candidate.person, MODULE)), "125");
    // The log holds addresses of the build in use, so the reference address has to be translated
    // before it is looked up.
    const std::uint64_t constant = MODULE + m.rvas(K_CA);
    const std::vector<std::size_t> order = {m.first_read(m.field(0x266)), m.first_read(m.field(0x264)),
                                            m.first_read(constant), m.first_read(m.field(0x275)),
                                            m.first_read(m.candidate.sub_object + 0xc)};
    EXPECT_TRUE(std::ranges::is_sorted(order)) << ::testing::PrintToString(order);
    // The list is sorted, so its last entry is the largest; if that one lies within the log, the
    // other four reads took place as well.
    EXPECT_LT(order.back(), m.memory.read_log().size());
}

struct StoredCase {
    // `derived` says which path is expected: the estimate worked out from ability, or the stored
    // byte as it is.
    const char* name;
    std::uint8_t flags;
    G1StoredDate mark;
    std::uint8_t age;
    std::uint8_t attribute_0;
    bool derived;
};

TEST(StoredEstimate, DerivesFromAbilityOnlyForAFlaggedUnsetYoungCandidate) {
    // Deriving needs three things: flag 0x40, a mark of day 1 in 1900, and an age below a
    // threshold. The threshold is 31, or 33 once attribute 0 reaches 15; the case with 14 shows
    // the lower one still in force. The day is masked to 9 bits, so 0x201 counts as 1. Flags of
    // 0xbf set each bit except the one that matters.
    const std::vector<StoredCase> cases = {
        {"not flagged", 0x00, {1, 1900}, 20, 10, false},
        {"flagged, unset, 30", 0x40, {1, 1900}, 30, 10, true},
        {"at the threshold 31", 0x40, {1, 1900}, 31, 14, false},
        {"attribute 0 of 15 raises it to 33", 0x40, {1, 1900}, 32, 15, true},
        {"at the threshold 33", 0x40, {1, 1900}, 33, 15, false},
        {"a set date", 0x40, {2, 1900}, 20, 10, false},
        {"another year", 0x40, {1, 1901}, 20, 10, false},
        {"only the low 9 bits of the day count", 0x40, {0x201, 1900}, 20, 10, true},
        {"other flag bits", 0xbf, {1, 1900}, 20, 10, false},
    };
    for (const StoredCase& c : cases) {
        G1CandidateFields fields = plain_candidate_fields();
        fields.flags = c.flags;
        fields.mark = c.mark;
        fields.attributes[0] = c.attribute_0;
        RaterMemory m(Build::Reference, {.age = c.age, .fields = fields});
        // Derived: 140 + (120 - 140) × 3 ÷ 4 = 125 for the even id.
        EXPECT_EQ(outcome(stored_estimate(m.memory, m.candidate.person, MODULE)), c.derived ? "125" : "140")
            << c.name;
    }
}

TEST(StoredEstimate, TakesTheAgeOnTheGamesToday) {
    G1CandidateFields fields = plain_candidate_fields();
    fields.flags = 0x40;
    // At 30 the candidate is just below the threshold of 31, so two more years are enough to
    // change the path.
    RaterMemory m(Build::Reference, {.age = 30, .fields = fields});
    EXPECT_EQ(outcome(stored_estimate(m.memory, m.candidate.person, MODULE)), "125");
    // In date mode 1 today is the date object's: two years on, the candidate is 32.
    m.global_u8(PLAIN_ABILITY, 1);
    // Same day, two years on, so the age rises by exactly 2. The stored 140 comes back because 32
    // is not below 31, which shows that the age is worked out from today at each call.
    m.writer.write_u16(m.date_object + 0x164, TODAY.day);
    m.writer.write_u16(m.date_object + 0x166, TODAY.year + 2);
    EXPECT_EQ(outcome(stored_estimate(m.memory, m.candidate.person, MODULE)), "140");
}

// The flag is tested before the mark. An unflagged candidate therefore gets its stored estimate
// even where the date fields could not be read.
TEST(StoredEstimate, AnUnflaggedCandidateReadsNoDate) {
    RaterMemory m(Build::Reference);
    m.memory.clear_read_log();
    ASSERT_EQ(outcome(stored_estimate(m.memory, m.candidate.person, MODULE)), "140");
    EXPECT_FALSE(m.was_read(m.field(0x1d6)));
    EXPECT_FALSE(m.was_read(m.field(0x1d4)));
}

TEST(ReadToday, ReadsTheGamesCurrentDate) {
    for (Build build : BUILDS) {
        // Both the day and the year are compared. The result is checked first because it may hold
        // a refusal instead of a date.
        RaterMemory m(build);
        auto today = read_today(m.memory, MODULE);
        ASSERT_TRUE(today) << today.error();
        EXPECT_EQ(*today, (GameDate{TODAY.day, TODAY.year}));
    }
}

// ---- rater_estimate without a rater ----

struct OwnCase {
    // `expected` is the final figure, already multiplied by 220, or the text of a refusal.
    std::uint8_t type;
    std::uint8_t age;
    const char* expected;
};

// Types 1 and 2 take the stored estimate or the ability alone. Types 3 and 4 blend from the
// ability towards the stored estimate until the candidate is 28. The remaining types tried here
// count as an estimate of 1, hence the bare 220.
TEST(RaterEstimate, WithoutARaterByType) {
    // Ability 120, stored estimate 140; K 0x4c4c130 = 0.5, K 0x4d906d8 = 0.25.
    const std::vector<OwnCase> cases = {
        {1, 22, "30800"},                   // 140
        {2, 22, "26400"},                   // 120
        {3, 22, "28600"},                   // 120 + 20 × 0.5 = 130
        {3, 27, "28600"}, {3, 28, "26400"}, // 28 and over: the ability itself
        {4, 27, "27500"},                   // 120 + 20 × 0.25 = 125
        {4, 28, "26400"}, {4, 40, "26400"}, {7, 22, "220"}, {0, 22, "220"}, {255, 22, "220"},
    };
    for (Build build : BUILDS)
        for (const OwnCase& c : cases) {
            RaterMemory m(build, {.age = c.age});
            EXPECT_EQ(outcome(rater_estimate(m.memory, m.context(), c.type, 0, false, false)), c.expected)
                << int{c.type} << " at " << int{c.age} << ", " << build_name(build);
        }
}

// Types 3 and 4 share a formula but not an order of reads, so the two cannot be merged into one
// path without changing which refusal comes out.
TEST(RaterEstimate, TypeThreeReadsTheStoredEstimateBeforeTheAgeTypeFourAfter) {
    // Both the stored estimate's slot and the age's slot refuse: the first read decides.
    const WorldSpec broken{.candidate_full_slots = {{0x20, UNKNOWN_RVA}},
                           .candidate_slots = {{0x130, UNKNOWN_RVA}}};
    RaterMemory m(Build::Reference, broken);
    EXPECT_EQ(outcome(rater_estimate(m.memory, m.context(), 3, 0, false, false)), "C vt+0x20");
    EXPECT_EQ(outcome(rater_estimate(m.memory, m.context(), 4, 0, false, false)), "person vt+0x130 (age)");
    // An old candidate's type 4 never reads the stored estimate.
    RaterMemory old(Build::Reference, {.age = 28, .candidate_full_slots = {{0x20, UNKNOWN_RVA}}});
    EXPECT_EQ(outcome(rater_estimate(old.memory, old.context(), 4, 0, false, false)), "26400");
    // Type 3 has already asked for the stored estimate when it learns the age, so it refuses even
    // at 28, where the estimate would not have been used.
    EXPECT_EQ(outcome(rater_estimate(old.memory, old.context(), 3, 0, false, false)), "C vt+0x20");
}

TEST(RaterEstimate, TheBlendsConstantIsReadLast) {
    RaterMemory m(Build::Reference);
    // Makes the whole 4 KiB page around the constant unreadable, by clearing the low 12 bits of
    // its address. The reference build needs no translation here.
    m.memory.make_unreadable((MODULE + K_NEAR) & ~std::uint64_t{0xfff});
    m.memory.make_unreadable((MODULE + K_FAR) & ~std::uint64_t{0xfff});
    EXPECT_EQ(outcome(rater_estimate(m.memory, m.context(), 3, 0, false, false)), "K 0x4c4c130");
    EXPECT_EQ(outcome(rater_estimate(m.memory, m.context(), 4, 0, false, false)), "K 0x4d906d8");
    // Through a rater the constant's refusal has its own text, which tells the two paths apart.
    EXPECT_EQ(outcome(rater_estimate(m.memory, m.context(), 3, m.rater.rater(), false, false)), "K blend");
    // Type 2 does not blend, so the unreadable constants leave it untouched.
    EXPECT_EQ(outcome(rater_estimate(m.memory, m.context(), 2, 0, false, false)), "26400");
}

// ---- rater_estimate through a rater ----

TEST(RaterEstimate, ThroughARaterTakesHisView) {
    // The rater's view: mode 2 gives the ability, 120; mode 1 (160 × 10 + 140 × 10) ÷ 20 = 150 for these ids.
    const std::vector<OwnCase> cases = {
        {1, 22, "33000"}, {2, 22, "26400"}, {3, 22, "29700"}, // 120 + (150 - 120) × 0.5 = 135
        {3, 27, "29700"}, {3, 28, "26400"}, {4, 22, "27940"}, // 120 + 30 × 0.25 = 127.5
        {4, 28, "26400"},
    };
    for (Build build : BUILDS)
        for (const OwnCase& c : cases) {
            RaterMemory m(build, {.age = c.age});
            EXPECT_EQ(outcome(rater_estimate(m.memory, m.context(), c.type, m.rater.rater(), false, false)),
                      c.expected)
                << int{c.type} << " at " << int{c.age} << ", " << build_name(build);
        }
}

TEST(RaterEstimate, ThroughARaterTheOldSkipTheStoredView) {
    // The stored view refuses at its slot check; a candidate of 28 never asks for it.
    for (std::uint8_t type : {3, 4}) {
        // 27 and 28 lie on either side of the age limit. Here both types check the age first,
        // unlike type 3 without a rater, which asks for the stored estimate at any age.
        RaterMemory young(Build::Reference, {.age = 27, .candidate_full_slots = {{0x18, UNKNOWN_RVA}}});
        EXPECT_EQ(
            outcome(rater_estimate(young.memory, young.context(), type, young.rater.rater(), false, false)),
            "C vt+0x18");
        RaterMemory old(Build::Reference, {.age = 28, .candidate_full_slots = {{0x18, UNKNOWN_RVA}}});
        EXPECT_EQ(outcome(rater_estimate(old.memory, old.context(), type, old.rater.rater(), false, false)),
                  "26400");
    }
    RaterMemory m(Build::Reference);
    // Through a rater this type is refused, while the types outside 1 to 4 tried without one
    // answer 220.
    EXPECT_EQ(outcome(rater_estimate(m.memory, m.context(), 5, m.rater.rater(), false, false)),
              "0xfcc6a0 MODE other than 1/2 not ported");
    // Clears the first word of the rater object, which its base lookup goes through. This comes
    // last because the memory cannot serve another rater call afterwards.
    m.writer.write_u64(m.rater.rater(), 0);
    EXPECT_EQ(outcome(rater_estimate(m.memory, m.context(), 2, m.rater.rater(), false, false)),
              "rater vbtable[4]");
}

// ---- The form correction ----

TEST(RaterEstimate, TheFormSwitchOffOrTypesOneAndFourLeaveTheEstimate) {
    // A correction is attempted only when the switch is exactly 1, the type is neither 1 nor 4,
    // and the caller does not skip it. A switch of 2 counts as off. Type 7 is corrected as well,
    // although its estimate is just 1.
    struct Case {
        std::uint8_t form_switch;
        std::uint8_t type;
        bool skip_form;
        const char* expected;
    };
    // No form object is laid out: a correction attempted refuses with its null.
    const std::vector<Case> cases = {
        {0, 2, false, "26400"},
        {2, 2, false, "26400"},
        {1, 1, false, "30800"},
        {1, 4, false, "27500"},
        {1, 2, true, "26400"},
        {1, 3, true, "28600"},
        {1, 2, false, "G 0x581e9f0 null"},
        {1, 3, false, "G 0x581e9f0 null"},
        {1, 7, false, "G 0x581e9f0 null"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            RaterMemory m(build);
            m.global_u8(FORM_SWITCH, c.form_switch);
            // The pointer is nulled so that an attempt cannot go unnoticed: it refuses, while a
            // case that leaves the correction out returns its plain figure.
            m.global_u64(FORM_OBJECT, 0);
            EXPECT_EQ(outcome(rater_estimate(m.memory, m.context(), c.type, 0, c.skip_form, false)),
                      c.expected)
                << int{c.form_switch} << " " << int{c.type} << ", " << build_name(build);
        }
}

TEST(RaterEstimate, TheFormCorrectionChecksTheFormObjectThenJudges) {
    for (Build build : BUILDS)
        for (bool with_rater : {false, true}) {
            // The form object is checked through slot 0x98 before the estimate is judged. The
            // first object has an unknown function there and refuses; the second has the known one
            // and lets the call go on.
            RaterMemory m(build);
            const std::uint64_t rater = with_rater ? m.rater.rater() : 0;
            m.global_u8(FORM_SWITCH, 1);
            m.global_u64(FORM_OBJECT, m.kind_object(0x98, UNKNOWN_RVA));
            EXPECT_EQ(outcome(rater_estimate(m.memory, m.context(), 2, rater, false, false)),
                      "G 0x581e9f0 vt+0x98");
            // The result is compared with rater_judgement's own outcome instead of a number, so
            // this pins the arguments handed over: 120 × 220 = 26400, and the rater as given,
            // including 0 for none.
            m.global_u64(FORM_OBJECT, m.kind_object(0x98, 0x3133510));
            // The judgement of the estimate × 220, with the raw rater.
            EXPECT_EQ(outcome(rater_estimate(m.memory, m.context(), 2, rater, false, false)),
                      outcome(rater_judgement(m.memory, m.context(), rater, 26400)))
                << build_name(build);
        }
}

TEST(RaterEstimate, TheAbilityTimes220WrapsAsTheGamesDoes) {
    // A blend constant that drives the estimate past the 32-bit range saturates; × 220 then wraps.
    RaterMemory m(Build::Reference);
    // The blend 120 + 20 × 1e30 saturates to 2147483647. Times 220 that is 110 × 2^32 - 220, which
    // wraps to -220 in 32 bits. The expected value uses wrapping_mul because an ordinary signed
    // product would overflow, which C++ leaves undefined.
    m.f32(K_NEAR, 1.0e30F);
    EXPECT_EQ(outcome(rater_estimate(m.memory, m.context(), 3, 0, false, false)),
              std::to_string(wrapping_mul(std::numeric_limits<std::int32_t>::max(), 220)));
}

} // namespace
} // namespace tessary::interest27::native::rater_estimate_test
