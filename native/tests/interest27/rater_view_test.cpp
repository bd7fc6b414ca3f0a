/*
 * Lays out a small game world in memory for each case, runs the rater's view of a candidate or one
 * of the routines under it, and compares the outcome as text, so that numbers, addresses and
 * refusals fit one column. The tables for the whole view go through run, which builds a new world
 * for each build and case, applies the case's change and then asks for the mode. Mode 2 comes
 * first, then mode 1, then the smaller routines with loops of their own. A change has to follow
 * the layout, because it needs the addresses the layout chose.
 */
#include "interest27/native/rater_view.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "interest27/native/game_memory.hpp"
#include "interest27/native/rater_estimate.hpp"
#include "rater_fixture.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::rater_view_test {
namespace {

using namespace rater_fixture;
using gate1_fixture::build_name;
using gate1_fixture::BUILDS;
using score_fixture::hex;
using score_fixture::outcome;
using score_fixture::UNKNOWN_RVA;

using Tweak = std::function<void(RaterMemory&)>;

// A world, what is changed in it once laid out, the mode asked and the expected answer.
struct ViewCase {
    // The rows fill these fields by position, so their order here is part of every table below.
    // Empty braces stand for the fixture's default world or for no change.
    const char* name;
    WorldSpec spec;
    Tweak tweak;
    std::uint8_t mode;
    // True leaves out the markdown for a candidate of another club; one row sets it and gets the
    // unmarked 120 back.
    bool skip_club_check;
    std::string expected;
};

void run(const std::vector<ViewCase>& cases) {
    for (Build build : BUILDS)
        for (const ViewCase& c : cases) {
            // Built inside both loops, so that a change made for one case can't reach the next.
            RaterMemory m(build, c.spec);
            // An empty std::function throws when it is called, so rows without a change have to be
            // passed over.
            if (c.tweak) c.tweak(m);
            EXPECT_EQ(outcome(rater_staff_path(m.memory, m.context(), m.r(), c.mode, c.skip_club_check)),
                      c.expected)
                << c.name << ", " << build_name(build);
        }
}

// Starts from the plain candidate each time, so a row names only what differs and the rest of its
// calculation stays that of the default world.
G1CandidateFields with(std::function<void(G1CandidateFields&)> change) {
    G1CandidateFields fields = plain_candidate_fields();
    change(fields);
    return fields;
}

Tweak global(std::uint64_t rva, float value) {
    // The address and the value are captured by copy, since the change is run long after this
    // function has returned.
    return [=](RaterMemory& m) { m.f32(rva, value); };
}

// ---- Mode 2: current ability ----

// Ability 120 and a value of 6000 (u = 120: no difference); the rater's judgement byte 60 gives j = 12 and
// err = 8, halved for ability 101..130 to 4. The stamp is 365 days old; the shading constants are 1/128.
TEST(RaterStaffPath, CurrentAbilityMovesTowardsTheValueWithinTheError) {
    // A value of 7500 is 150 after the division by 50, 30 above the ability. The step is err × K,
    // but no longer than that difference: 4 × 0.25 gives 121, and 4 × 10 is cut to 30, thus 150. A
    // stamp at least 300 days old then holds the view to 120 ± 4, thus 124; at 299 days the 150
    // stays. Downwards 5000 is 100: 4 × -0.5 gives 118, and the clamp gives 116. A judgement of 98
    // is 20 on the scale, so err is 0 and nothing moves.
    run({
        {"no difference", {}, {}, 2, false, "120"},
        {"the plain-ability switch gives the byte as it is",
         {.fields = with([](auto& f) { f.ability = 250; })},
         [](RaterMemory& m) { m.global_u8(PLAIN_ABILITY, 1); },
         2,
         false,
         "250"},
        {"up by err × K 0x4d906d8 (4 × 0.25)",
         {.fields = with([](auto& f) { f.value_260 = 7500; })},
         {},
         2,
         false,
         "121"},
        {"up by the difference, clamped to V + err",
         {.fields = with([](auto& f) { f.value_260 = 7500; })},
         global(K_FAR, 10.0F),
         2,
         false,
         "124"},
        {"a stamp 300 days old clamps",
         {.fields = with([](auto& f) { f.value_260 = 7500; }), .stamp = {165, 2025}},
         global(K_FAR, 10.0F),
         2,
         false,
         "124"},
        {"a stamp 299 days old leaves it unclamped",
         {.fields = with([](auto& f) { f.value_260 = 7500; }), .stamp = {166, 2025}},
         global(K_FAR, 10.0F),
         2,
         false,
         "150"},
        {"down by err × K 0x4dc5a44 (4 × -0.5)",
         {.fields = with([](auto& f) { f.value_260 = 5000; })},
         {},
         2,
         false,
         "118"},
        {"down by the difference, clamped to V - err",
         {.fields = with([](auto& f) { f.value_260 = 5000; })},
         global(K_LOWER, -10.0F),
         2,
         false,
         "116"},
        {"a judgement of 98 or more has no error",
         {.fields = with([](auto& f) { f.value_260 = 7500; }), .staff = {98, 0}},
         global(K_FAR, 10.0F),
         2,
         false,
         "120"},
        {"a value divided by 50 toward zero",
         {.fields = with([](auto& f) { f.value_260 = 6049; })},
         global(K_FAR, 10.0F),
         2,
         false,
         "120"},
    });
}

TEST(RaterStaffPath, TheErrorIsScaledByAbility) {
    // A judgement byte of -10 gives err 19; the value lies 100 above the ability and K 0x4d906d8 is 1, so
    // the view is ability + the scaled error.
    struct Case {
        std::int16_t ability;
        std::int32_t expected;
    };
    // Each band is tested at both of its ends, because an ability one higher changes the divisor:
    // 60 and 61, 80 and 81, 100 and 101, 130 and 131. The scaled errors are cut, not rounded: 19 ÷
    // 4 is 4.75 and adds 4.
    const std::vector<Case> cases = {
        {60, 63},   // 19 × 205 ÷ 1024 = 3
        {61, 65},   // 19 ÷ 4
        {80, 84},   //
        {81, 87},   // 19 × 171 ÷ 512 = 6
        {100, 106}, //
        {101, 110}, // 19 ÷ 2
        {130, 139}, //
        {131, 150}, // unscaled
        {40, 43},
    };
    std::vector<ViewCase> views;
    for (const Case& c : cases)
        views.push_back({"ability",
                         {.fields = with([&](auto& f) {
                              f.ability = c.ability;
                              // The division by 50 gives back ability + 100. The distance of 100
                              // is thus larger than any error here, and the error alone limits the
                              // view. The largest product is 50 × 231 = 11550, which fits the
                              // 16-bit field.
                              f.value_260 = static_cast<std::int16_t>(50 * (c.ability + 100));
                          }),
                          .staff = {-10, 0}},
                         global(K_FAR, 1.0F),
                         2,
                         false,
                         std::to_string(c.expected)});
    run(views);
}

TEST(RaterStaffPath, FourAttributesShadeTheEstimateInTurn) {
    // D = 120 × 220 = 26400; each attribute above 14 adds, each of 5 or less takes, its distance times
    // D × 1/128, D updated after each.
    auto attributes = [](std::map<std::uint8_t, std::uint8_t> values, std::uint8_t scale = 0) {
        // The values are copied into the inner function. The lists name only the attributes under
        // test; the others keep the plain candidate's values.
        return with([=](auto& f) {
            for (auto [n, a] : values)
                f.attributes[n] = a;
            // With the top bit set the attribute bytes are brought from the wide scale to 1 ... 20
            // first, so 100 counts as 20 and 50 as 10.
            f.scale = scale;
        });
    };
    // A point is 220 units, and a remainder of 111 or more counts as one more. Two attributes of
    // 20 show the order: 26400 + 6 × 26400 ÷ 128 = 27637, then 27637 + 6 × 27637 ÷ 128 = 28932,
    // which is 131 points and 112 units, thus 132. Had both been taken from the first D, 28875
    // would give 131. On the wide scale 100 is 20 and adds as in the row for 62; 50 is 10 and does
    // nothing.
    run({
        {"15", {.fields = attributes({{66, 15}})}, {}, 2, false, "121"}, // 26400 + 206 = 26606
        {"14", {.fields = attributes({{66, 14}})}, {}, 2, false, "120"}, //
        {"6", {.fields = attributes({{66, 6}})}, {}, 2, false, "120"},   //
        {"5", {.fields = attributes({{66, 5}})}, {}, 2, false, "119"},   // 26400 - 206 = 26194
        {"1", {.fields = attributes({{65, 1}})}, {}, 2, false, "115"},   // 26400 - 1031 = 25369
        {"two in turn", {.fields = attributes({{66, 20}, {59, 20}})}, {}, 2, false, "132"}, // 28932
        {"62 counts", {.fields = attributes({{62, 20}})}, {}, 2, false, "126"}, // 26400 + 1237 = 27637
        {"63 does not", {.fields = attributes({{63, 20}})}, {}, 2, false, "120"},
        {"on the wide scale",
         {.fields = attributes({{66, 100}, {59, 50}, {65, 50}, {62, 50}}, 0x80)},
         {},
         2,
         false,
         "126"},
    });
}

TEST(RaterStaffPath, ACandidateOfAnotherClubIsMarkedDown) {
    // The rater is employed by his club, the candidate by none. Attribute 63 from 15 takes (M - 14) ×
    // D × 1/64, the AP's condition bytes from 20 (their low six bits) a further (b - 19) × that D × 1/64.
    auto other = [](std::uint8_t m63, std::array<std::uint8_t, 3> conditions) {
        // The designators must follow the order in which WorldSpec declares its members. Without
        // rater_employed the rater would have no club of this kind to compare the candidate's
        // with.
        return WorldSpec{.fields = with([=](auto& f) {
                             f.attributes[63] = m63;
                             f.conditions = conditions;
                         }),
                         .rater_employed = true};
    };
    // Attribute 63 and the condition would both count, so the unchanged 120 can come only from the
    // two sharing a club.
    WorldSpec same = other(20, {63, 0, 0});
    // Marked down below 0, then raised to 1 before the relation's share (127 × 1 × 4) is added.
    WorldSpec floor = other(20, {0, 0, 0});
    // The relations are given as a function because an entry has to hold the candidate's address,
    // which is known only after he has been laid out. 127 is the largest positive value of the
    // signed byte.
    floor.relations = [](const G1Person& candidate) {
        return std::vector<G1ListEntry>{{.value = candidate.sub_object, .type = 1, .byte_c = 127}};
    };
    same.candidate_in_rater_team = true;
    // An attribute 63 of 14 also switches off the conditions: the row has one of 63 and still
    // gives 120. Of several conditions the largest counts, not their sum: (63 - 19) × 25988 ÷ 64 =
    // 17866 leaves 8122 units, 37 points. 84 is 0x54, whose low six bits are 20. In the last row D
    // falls below 0 and is raised to 1; with 127 × 4 = 508 it becomes 509 units, thus 2. Without
    // that step the relation would multiply a negative number and end at 1.
    run({
        {"attribute 63 of 14", other(14, {63, 0, 0}), {}, 2, false, "120"},
        {"attribute 63 of 15", other(15, {19, 0, 0}), {}, 2, false, "118"},     // 26400 - 412 = 25988
        {"a condition of 20", other(15, {0, 0, 20}), {}, 2, false, "116"},      // 25988 - 406 = 25582
        {"its low six bits", other(15, {0, 84, 0}), {}, 2, false, "116"},       //
        {"the largest condition", other(15, {63, 20, 30}), {}, 2, false, "37"}, // 25988 - 17866 = 8122
        {"skipped on request", other(20, {63, 0, 0}), {}, 2, true, "120"},      //
        {"the same club", same, {}, 2, false, "120"},
        {"never below 1", floor,
         [](RaterMemory& m) {
             m.f32(K_OTHER_CLUB, 1.0F);
             m.f32(K_RELATION, 4.0F);
         },
         2, false, "2"}, //
    });
}

TEST(RaterStaffPath, TheStaffsRelationToTheCandidate) {
    auto relations = [](std::vector<std::pair<std::uint8_t, std::uint8_t>> kinds_values, bool other_first) {
        return [=](const G1Person& candidate) {
            std::vector<G1ListEntry> entries;
            // An entry for an address eight bytes off the candidate, with a kind that would count.
            // A walk that took the first entry without comparing the address would add 9 here.
            if (other_first) entries.push_back({.value = candidate.sub_object + 8, .type = 1, .byte_c = 9});
            for (auto [kind, value] : kinds_values)
                entries.push_back({.value = candidate.sub_object, .type = kind, .byte_c = value});
            return entries;
        };
    };
    // The walk ends at the first entry for the candidate with kind 1 or 2. In the first row kind 3
    // is passed over, kind 2 takes 5, and the later kind 1 is not reached. A first value of 0 ends
    // it as well: the 9 behind it would have given 128. The byte 200 is -56, so 26400 - 56 ×
    // 206.25 = 14850 units, 67 points and 110 over, one short of rounding up.
    run({
        {"the first kind-2 entry subtracts",
         {.relations = relations({{3, 7}, {2, 5}, {1, 9}}, true)},
         {},
         2,
         false,
         "115"}, // 26400 - 5 × 206.25
        {"kind 1 as it is, signed", {.relations = relations({{1, 200}}, false)}, {}, 2, false, "67"}, // 14850
        {"other kinds only", {.relations = relations({{3, 7}, {0, 7}}, false)}, {}, 2, false, "120"},
        {"an empty list", {.relations = relations({}, false)}, {}, 2, false, "120"},
        {"a value of 0", {.relations = relations({{1, 0}, {1, 9}}, false)}, {}, 2, false, "120"},
    });
}

// Replaces the staff's relations with a (begin, end) record over `span` bytes of zeros.
Tweak relation_span(std::uint64_t span, bool reversed = false) {
    return [=](RaterMemory& m) {
        // At least 16 bytes are allocated even for a shorter span, so the one entry that a part
        // span counts as can be read in full. Zeroed entries name no candidate, so a walk over
        // them changes nothing.
        const std::uint64_t begin = m.writer.allocate(std::max<std::uint64_t>(span, 16));
        const std::uint64_t record = m.writer.allocate(16);
        if (reversed)
            testkit::synthetic::write_vector_bounds(m.writer, record, begin + span, begin);
        else
            testkit::synthetic::write_vector_bounds(m.writer, record, begin, begin + span);
        // The staff holds a pointer to the record, not the two bounds themselves, so replacing the
        // pointer leaves the old list untouched.
        m.writer.write_u64(m.rater.vbase2 + 0x50, record);
    };
}

TEST(RaterStaffPath, TheRelationWalkIsBounded) {
    // An entry has 16 bytes, so the limit is 100,000 entries, and the first two rows stand on
    // either side of it. The reversed bounds must be caught before the walk: taken as unsigned,
    // end minus begin would be an enormous length. Eight bytes are rounded up to one entry.
    run({
        {"1,600,000 bytes are walked", {}, relation_span(1'600'000), 2, false, "120"},
        {"1,600,016 bytes refuse", {}, relation_span(1'600'016), 2, false, "S relations bounds"},
        {"an end below the begin refuses", {}, relation_span(16, true), 2, false, "S relations bounds"},
        {"a part entry is one entry", {}, relation_span(8), 2, false, "120"},
    });
}

TEST(RaterStaffPath, UnportedBranchesAndBrokenReadsRefuse) {
    // Only the lowest bit marks a stored assessment; the row with 0xfe sets all the others and
    // goes through.
    auto assessed = with([](auto& f) { f.assessment = 1; });
    // Each row departs from a world that gives 120, so the refusal text belongs to the one thing
    // changed. The job is needed in this mode even without an assessment, as its absence refuses
    // by itself. A stored assessment refuses only where the rater has a club.
    run({
        {"a stored assessment at the rater's club",
         {.fields = assessed},
         {},
         2,
         false,
         "0xd12800 stored assessment"},
        {"... not without a club", {.fields = assessed, .job_team = false}, {}, 2, false, "120"},
        {"other assessment bits",
         {.fields = with([](auto& f) { f.assessment = 0xfe; })},
         {},
         2,
         false,
         "120"},
        {"no job", {.job = false}, {}, 2, false, "staff vt+0x228/0x3f0 (no job object)"},
        {"a job of another class", {.job_kind_rva = UNKNOWN_RVA}, {}, 2, false, "S job vt+0x88"},
        {"mode 3", {}, {}, 3, false, "0xfcc6a0 MODE other than 1/2 not ported"},
        {"mode 0", {}, {}, 0, false, "0xfcc6a0 MODE other than 1/2 not ported"},
        {"a rater of another class", {.rater_slots = {{0x660, 0x5ff7a0}}}, {}, 2, false, "rater vt+0x660"},
        {"no date object",
         {},
         [](RaterMemory& m) { m.global_u64(0x58262c0, 0); },
         2,
         false,
         "G 0x58262c0 null"},
        {"a candidate's value slot",
         {.candidate_full_slots = {{0x30, UNKNOWN_RVA}}},
         {},
         2,
         false,
         "C vt+0x30"},
    });
}

TEST(RaterStaffPath, ReadsInTheRoutinesOrder) {
    // Chosen so that the optional steps are reached: a value above the ability reads the raise
    // constant and the date, and attribute 63 of 15 with an employed rater leads to the
    // conditions. The result is 121 × 220 = 26620, less 26620 ÷ 64 = 415, thus 26205 units at most
    // and 119 points.
    WorldSpec spec{.fields = with([](auto& f) {
                       f.value_260 = 7500;
                       f.attributes[63] = 15;
                   }),
                   .rater_employed = true};
    RaterMemory m(Build::Translated, spec);
    // Laying out the world may leave reads in the log; clearing it makes the positions below
    // belong to the one call that follows.
    m.memory.clear_read_log();
    ASSERT_EQ(outcome(rater_staff_path(m.memory, m.context(), m.r(), 2, false)), "119");
    // The order is part of the port's behaviour: when two of these places can't be read, the first
    // one reached decides which refusal is given.
    const std::vector<std::pair<const char*, std::uint64_t>> reads = {
        {"CA byte", m.field(0x264)},
        {"switch", MODULE + m.rvas(PLAIN_ABILITY)},
        {"S job", m.rater.vbase2 + 0x80},
        {"value", m.field(0x260)},
        {"judgement", m.s() + 0x2c},
        {"raise", MODULE + m.rvas(K_FAR)},
        {"date object", MODULE + m.rvas(0x58262c0)},
        {"attribute 66", m.field(0x150 + 66)},
        {"attribute 59", m.field(0x150 + 59)},
        {"attribute 65", m.field(0x150 + 65)},
        {"attribute 62", m.field(0x150 + 62)},
        {"attribute 63", m.field(0x150 + 63)},
        {"conditions", m.field(0x20f)},
        {"relations", m.rater.vbase2 + 0x50},
    };
    std::size_t previous = 0;
    for (const auto& [name, address] : reads) {
        // Only the first read of an address counts, so a later repeat doesn't disturb the order.
        // An address that was never read is caught by the comparison with the length of the log.
        const std::size_t at = m.first_read(address);
        EXPECT_LT(at, m.memory.read_log().size()) << name << " was not read";
        EXPECT_GE(at, previous) << name;
        previous = at;
    }
}

TEST(RaterStaffPath, NoCandidateOrNoStaffObjectGivesZero) {
    for (std::uint8_t mode : {1, 2}) {
        RaterMemory m(Build::Reference);
        EvalContext none = m.context();
        // The check for a candidate has to come before everything else: the answer is 0, not a
        // refusal, and the log must stay empty in both modes.
        none.person = 0;
        m.memory.clear_read_log();
        EXPECT_EQ(outcome(rater_staff_path(m.memory, none, m.r(), mode, false)), "0");
        EXPECT_TRUE(m.memory.read_log().empty());

        // R - vtordisp = 0x100: the staff object is 0.
        m.memory.map(0x10000, reader::Bytes(0x1000, 0));
        // The address is low on purpose. The displacement at r - 4 is 0x10000, and 0x10100 -
        // 0x10000 = 0x100; the staff object lies 0x100 below that, at 0. The mapped page covers
        // both r and the four bytes before it.
        const std::uint64_t r = 0x10100;
        m.memory.write_u64(r, m.vtable({{0x660, 0x1830ce0}}));
        m.memory.write_u32(r - 4, 0x10000);
        m.memory.clear_read_log();
        EXPECT_EQ(outcome(rater_staff_path(m.memory, m.context(), r, mode, false)), "0");
        // The rater's table, its slot and the vtordisp.
        EXPECT_EQ(m.memory.read_log().size(), 3u);
    }
}

TEST(RaterStaffPath, WithoutAnApObjectTheEstimateIsOnlyClamped) {
    // Attribute 66 is 10, which never shades, and then 20, which would: 26620 + 6 × 26620 ÷ 128 is
    // 27867 units, 127 points. The same 121 for both shows that the shading is left out.
    for (std::uint8_t attribute_66 : {10, 20}) {
        // The candidate laid out low, so that a vtordisp equal to his address puts his AP object at 0.
        RaterMemory m(Build::Reference);
        testkit::synthetic::GameWriter low = testkit::synthetic::segment_writer(m.memory, 0x1000000, 0x10000);
        G1PersonLayout layout{.layout = PersonClass::B, .id = 1000, .birth_day = 50, .birth_year = 2004};
        layout.candidate = with([&](auto& f) {
            f.attributes[66] = attribute_66;
            f.value_260 = 7500;
        });
        const G1Person candidate = testkit::synthetic::lay_out_g1_person(low, MODULE, m.rvas, layout);
        // The displacement has 32 bits, so the candidate's address must fit into them. From the
        // fixture's usual segment the cast could cut the address, and the AP object would not come
        // out at 0.
        low.write_u32(candidate.sub_object - 4, static_cast<std::uint32_t>(candidate.person));
        EvalContext context = m.context();
        context.person = candidate.person;
        // Makes sure the layout has the effect the test is about; otherwise the check below could
        // pass or fail for another reason.
        ASSERT_EQ(outcome(person_vt680(m.memory, candidate.person, MODULE)), "0x0");
        // 120 + err × 0.25 = 121, whatever the attributes.
        EXPECT_EQ(outcome(rater_staff_path(m.memory, context, m.r(), 2, false)), "121") << int{attribute_66};
    }
}

// ---- Mode 1: the stored side ----

// The second ability 160 and the stored estimate 140 make the view 140 + w. The ids 1000 and 2000 differ
// by t = 1000; the rater's accuracy byte 60 gives j = 12 and u = 12 + t mod 4 - 2 = 10.
TEST(RaterMode1Estimate, WeighsTheSecondAbilityByTheRatersAccuracy) {
    // The two sides lie 20 apart, so w equals u and the answer shows u directly. The pair 49 and
    // 50 gives the two extremes, 20 and 1, whatever the accuracy. An accuracy of 0 is 1 on the
    // scale: with t mod 4 = 0 the sum is below 3 and u is 0, while -128 with t mod 4 = 2 gives 1 +
    // 2 - 2 = 1. 127 with 3 gives 21, held to 20. In the last row the distance doesn't fit a
    // signed 32-bit number, and u is still 10.
    run({
        {"the default accuracy", {}, {}, 1, false, "150"},
        {"t mod 100 = 50", {.rater_id = 1050}, {}, 1, false, "141"},
        {"t mod 100 = 49", {.rater_id = 1049}, {}, 1, false, "160"},
        {"the difference is absolute", {.rater_id = 951}, {}, 1, false, "160"},
        {"t mod 4 adds", {.rater_id = 2001}, {}, 1, false, "151"},
        {"u below 3 is 0", {.rater_id = 2000, .staff = {0, 0}}, {}, 1, false, "140"},
        {"u at most 20", {.rater_id = 2003, .staff = {0, 127}}, {}, 1, false, "160"},
        {"a negative accuracy counts as 1", {.rater_id = 2002, .staff = {0, -128}}, {}, 1, false, "141"},
        {"the difference in 32-bit arithmetic",
         {.candidate_id = 0, .rater_id = 0x80000000},
         {},
         1,
         false,
         "150"},
    });
}

TEST(RaterMode1Estimate, TheYoungAreCappedByAge) {
    struct Case {
        std::uint8_t age;
        const char* expected;
    };
    // The rater's id lies 49 from the candidate's, which makes u 20 before the cap, so each answer
    // is 140 plus the cap itself: 7 up to age 15, 10 at 16, 12 at 17, 14 at 18, 17 at 19. From 20
    // on the full 20 remains.
    const std::vector<Case> cases = {{14, "147"}, {15, "147"}, {16, "150"}, {17, "152"},
                                     {18, "154"}, {19, "157"}, {20, "160"}, {35, "160"}};
    std::vector<ViewCase> views;
    for (const Case& c : cases)
        views.push_back({"age", {.age = c.age, .rater_id = 1049}, {}, 1, false, c.expected});
    // An 18-year-old 149 apart: u = 20, capped to 14.
    views.push_back({"149 apart at 18", {.age = 18, .rater_id = 1149}, {}, 1, false, "154"});
    // The last view added has a distance of 149 where the others have 49, which shows that the age
    // cap also holds when only the remainder by 100 is 49.
    run(views);
}

TEST(RaterMode1Estimate, DerivedValuesClampsAndRefusals) {
    // The second ability is signed and has 16 bits, the stored estimate is an unsigned byte. That
    // is why only the first can be negative and why 255 is the highest estimate to clamp.
    auto fields = [](std::int16_t second, std::uint8_t stored) {
        return with([=](auto& f) {
            f.second_ability = second;
            f.estimate = stored;
        });
    };
    auto assessed = with([](auto& f) { f.assessment = 1; });
    // With both sides derived from the ability they are equal, so the rater's weight drops out and
    // 125 remains. In this mode the job is looked at only for a candidate with a stored
    // assessment: without one, a rater without a job still gives 150, while mode 2 refuses him.
    run({
        // Both sides derived from ability: 140 + (120 - 140) × 3 ÷ 4 = 125.
        {"derived from ability", {.fields = with([](auto& f) { f.flags = 0x40; })}, {}, 1, false, "125"},
        {"clamped to 1", {.fields = fields(0, 0)}, {}, 1, false, "1"},
        {"a negative second ability", {.fields = fields(-100, 0)}, {}, 1, false, "1"},
        {"clamped to 200", {.fields = fields(255, 255)}, {}, 1, false, "200"},
        {"a stored assessment at the rater's club",
         {.fields = assessed},
         {},
         1,
         false,
         "0xd12800 stored assessment"},
        {"... not without a club", {.fields = assessed, .job_team = false}, {}, 1, false, "150"},
        {"... nor when the team is no club's",
         {.fields = assessed},
         [](RaterMemory& m) { m.writer.write_u8(m.first_team + 0x2f, 1); },
         1,
         false,
         "150"},
        {"... and no job",
         {.fields = assessed, .job = false},
         {},
         1,
         false,
         "staff vt+0x228/0x3f0 (no job object)"},
        {"no job without an assessment", {.job = false}, {}, 1, false, "150"},
        {"the candidate's slot", {.candidate_full_slots = {{0x18, UNKNOWN_RVA}}}, {}, 1, false, "C vt+0x18"},
    });
}

// ---- The small routines ----

TEST(EstimatePoints, RoundsFromARemainderOf111) {
    struct Case {
        std::int32_t units;
        std::int32_t expected;
    };
    // The input counts 220 units to a point. 33,110 is 150 points and 110 over and stays 150;
    // 33,111 is one more and gives 151. The result is then held to 1 ... 200: 110 units round to 0
    // and become 1, and 44,111 round to 201 and become 200. Negative input ends at 1.
    const std::vector<Case> cases = {
        {33'110, 150}, {33'111, 151}, {33'000, 150}, {33'219, 151},    {100, 1},
        {110, 1},      {111, 1},      {331, 2},      {44'110, 200},    {44'111, 200},
        {0, 1},        {-111, 1},     {-100'000, 1}, {1'000'000, 200},
    };
    for (const Case& c : cases)
        EXPECT_EQ(estimate_points(c.units), c.expected) << c.units;
}

TEST(DaysSinceDateStamp, CountsYearsAs365DaysOnTheLowNineBits) {
    struct Case {
        G1StoredDate stamp;
        std::string expected;
    };
    // The answers fit a current date of day 100 in 2026. Day 165 of 2025 is 365 - 65 = 300 days
    // back, and a stamp in the future gives a negative count. Six years are 6 × 365 = 2190, with
    // no leap day added. The bit 0x200 lies above the nine bits of the day and must be dropped, or
    // the stamp would lie 512 days ahead.
    const std::vector<Case> cases = {
        {{100, 2025}, "365"}, {{165, 2025}, "300"},  {{0x200 | 100, 2026}, "0"},
        {{120, 2026}, "-20"}, {{100, 2020}, "2190"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            RaterMemory m(build, {.stamp = c.stamp});
            EXPECT_EQ(outcome(days_since_date_stamp(m.memory, MODULE)), c.expected) << c.stamp.day;
        }
    RaterMemory m(Build::Reference);
    // A missing date object must refuse; a count of 0 would pass for a stamp of the current day
    // and change whether the view is clamped.
    m.global_u64(0x58262c0, 0);
    EXPECT_EQ(outcome(days_since_date_stamp(m.memory, MODULE)), "G 0x58262c0 null");
}

TEST(StaffFitShading, KeepsThirdsOrSoftensTheFit) {
    struct Case {
        const char* name;
        WorldSpec spec;
        std::int32_t fit;
        std::int32_t estimate;
        bool club = true;
        std::string expected;
    };
    // Attribute 0 matters for a positive fit only: from 15 on the fit is cut to a third, so 3
    // becomes 1 and 2 becomes 0.
    auto attribute_0 = [](std::uint8_t a0) { return with([=](auto& f) { f.attributes[0] = a0; }); };
    // The rater's first team exists (a job of kind 2), the candidate has none: no refusal.
    const std::vector<Case> cases = {
        {"a positive fit passes the list", {.fields = attribute_0(14), .job_type = 2}, 2, 0, true, "2"},
        {"a third from attribute 0 of 15", {.fields = attribute_0(15), .job_type = 2}, 3, 0, true, "1"},
        {"... truncated", {.fields = attribute_0(15), .job_type = 2}, 2, 0, true, "0"},
        {"0", {.job_type = 2}, 0, 0, true, "0"},
        {"a young candidate's softened", {.age = 22, .job_type = 2}, -3, 95, true, "-1"}, // 45 ÷ 5 - 10
        {"... never below the fit", {.age = 22, .job_type = 2}, -2, 110, true, "-2"},     // 30 ÷ 5 - 10
        {"... at most 10 steps", {.age = 22, .job_type = 2}, -3, 0, true, "0"},
        {"... only when the stored estimate lies above", {.age = 22, .job_type = 2}, -3, 140, true, "-3"},
        {"23 is young", {.age = 23, .job_type = 2}, -3, 95, true, "-1"},
        {"24 is not", {.age = 24, .job_type = 2}, -3, 95, true, "-3"},
        {"a player of the rater's first team",
         {.candidate_in_rater_team = true, .job_type = 2},
         -1,
         0,
         true,
         "person vt+0x628 (player of the rater's club) not ported"},
    };
    for (const Case& c : cases) {
        // A new world for each row, since the age, the job and the team are part of the layout and
        // can't be changed by arguments.
        RaterMemory m(Build::Reference, c.spec);
        EXPECT_EQ(
            outcome(staff_fit_shading(m.memory, m.context(), m.r(), c.club ? m.club : 0, c.fit, c.estimate)),
            c.expected)
            << c.name;
    }
}

TEST(CandidateListGuard, PassesOnlyWithoutAListItem) {
    struct Case {
        const char* name;
        WorldSpec spec;
        Tweak tweak;
        bool club;
        std::string expected;
    };
    // Two levels: the candidate holds a pointer to the items, and the first item is read through
    // it. A null pointer and a null first item therefore are separate cases, and both mean that
    // there is nothing in the list.
    auto list = [](std::uint64_t first) {
        return [=](RaterMemory& m) {
            const std::uint64_t items = m.writer.allocate(16);
            m.writer.write_u64(items, first);
            m.writer.write_u64(m.candidate.vbase2 + 0x88, items);
        };
    };
    // The first row has a foreign slot and still gives false, so the club is checked before any
    // slot is looked at. With a club both slots have to be known, even though the default
    // candidate has no list.
    const std::vector<Case> cases = {
        {"no club", {.candidate_full_slots = {{0x2a0, UNKNOWN_RVA}}}, {}, false, "false"},
        {"no list", {}, {}, true, "false"},
        {"an empty first item", {}, list(0), true, "false"},
        {"a list item", {}, list(0x1234), true, "0x15fe840 / 0x15fe7d0 with a list item (not ported)"},
        {"the first slot", {.candidate_full_slots = {{0x2a0, UNKNOWN_RVA}}}, {}, true, "C vt+0x2a0"},
        {"the second slot", {.candidate_full_slots = {{0x2b8, UNKNOWN_RVA}}}, {}, true, "C vt+0x2b8"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            RaterMemory m(build, c.spec);
            if (c.tweak) c.tweak(m);
            EXPECT_EQ(
                outcome(candidate_list_guard(m.memory, MODULE, m.candidate.person, c.club ? m.club : 0)),
                c.expected)
                << c.name << ", " << build_name(build);
        }
}

TEST(RaterClubTeam0, TheFirstTeamOfTheClubOfACountingJob) {
    struct Case {
        const char* name;
        WorldSpec spec;
        Tweak tweak;
        std::string expected; // "first team" or an outcome
    };
    // Either kind of the job may be the 2 that makes it count, so each is tried with the other
    // below 2. A job that doesn't count, a missing team and a club without teams give a null
    // address, not a refusal; only a class the port doesn't know refuses. The empty list has equal
    // bounds of 8, so emptiness can't be told by a null begin.
    const std::vector<Case> cases = {
        {"a job of kind 2", {.job_type = 2}, {}, "first team"},
        {"a second kind of 2", {.job_type = 1, .job_second_type = 2}, {}, "first team"},
        {"kinds below 2", {.job_type = 1, .job_second_type = 1}, {}, "0x0"},
        {"no job", {.job = false}, {}, "0x0"},
        {"no team", {.job_type = 2, .job_team = false}, {}, "0x0"},
        {"a team that is no club's",
         {.job_type = 2},
         [](RaterMemory& m) { m.writer.write_u8(m.first_team + 0x2f, 1); },
         "0x0"},
        {"a club without teams",
         {.job_type = 2},
         [](RaterMemory& m) { testkit::synthetic::write_vector_bounds(m.writer, m.club + 0x18, 8, 8); },
         "0x0"},
        {"a rater of another class", {.rater_slots = {{0x3c0, 0x166b8a0}}}, {}, "rater vt+0x3c0"},
        {"a job's second kind of another class",
         {},
         [](RaterMemory& m) {
             // Keeps the slot at 0x88 as known and changes only the one at 0x68, so the refusal
             // must name the second kind.
             m.writer.write_u64(m.job, m.vtable({{0x68, UNKNOWN_RVA}, {0x88, 0x319a50}}));
         },
         "job vt+0x68"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            RaterMemory m(build, c.spec);
            if (c.tweak) c.tweak(m);
            // The team's address exists only once the world is laid out, so the table holds a word
            // in its place, which is replaced here.
            const std::string expected = c.expected == "first team" ? hex(m.first_team) : c.expected;
            EXPECT_EQ(outcome(rater_club_team0(m.memory, MODULE, m.r())), expected)
                << c.name << ", " << build_name(build);
        }
}

TEST(ObjectEmployerClub, TheTeamsClubOrTheContractsClub) {
    struct Case {
        const char* name;
        WorldSpec spec;
        Tweak tweak;
        bool rater;           // the rater's sub-object, else the candidate's
        std::string expected; // "club" or an outcome
    };
    // Makes a contract with the rater's first team, so the club reached through it is the same as
    // the one reached through the candidate's own team, and the rows differ only in the path.
    auto contract = [](std::uint8_t type, std::uint8_t second, std::uint64_t slot_68 = 0x319a10) {
        return [=](RaterMemory& m) {
            const std::uint64_t laid = testkit::synthetic::lay_out_g1_contract(
                m.writer, MODULE, m.rvas,
                {.slot_68_rva = slot_68, .team = m.first_team, .type = type, .byte_c2 = second});
            m.writer.write_u64(m.candidate.vbase2 + 0x80, laid);
        };
    };
    // The object's own team is asked first, and the contract is consulted only when that gives no
    // club. A contract counts when either of its kinds is 2, the same rule as for a job. Two known
    // classes are accepted in the team slot, one of which has no team and goes straight to the
    // contract; unknown ones refuse with a text that names the slot.
    const std::vector<Case> cases = {
        {"the candidate's team", {.candidate_in_rater_team = true}, {}, false, "club"},
        {"no team, no contract", {}, {}, false, "0x0"},
        {"the contract's team", {}, contract(2, 0), false, "club"},
        {"a contract's second kind", {}, contract(0, 2), false, "club"},
        {"a contract of kinds below 2", {}, contract(1, 0), false, "0x0"},
        {"a contract's second kind of another class",
         {},
         contract(0, 0, UNKNOWN_RVA),
         false,
         "contract vt+0x68"},
        {"a team that is no club's falls to the contract",
         {.candidate_in_rater_team = true},
         [](RaterMemory& m) { m.writer.write_u8(m.first_team + 0x2f, 1); },
         false,
         "0x0"},
        {"the class without a team goes to the contract",
         {.candidate_slots = {{0x228, 0x5ff070}}},
         contract(2, 0),
         false,
         "club"},
        {"an unknown team class",
         {.candidate_slots = {{0x228, UNKNOWN_RVA}}},
         {},
         false,
         "vt+0x228: untranscribed class"},
        {"an unknown contract class",
         {.candidate_slots = {{0x3c0, UNKNOWN_RVA}}},
         {},
         false,
         "vt+0x3c0: untranscribed class"},
        {"the check slot", {.candidate_slots = {{0x238, UNKNOWN_RVA}}}, {}, false, "vt+0x238"},
        {"an employed rater", {.rater_employed = true}, {}, true, "club"},
        {"a rater through his job", {.job_type = 2}, {}, true, "club"},
        {"a rater whose job does not count", {}, {}, true, "0x0"},
    };
    for (Build build : BUILDS)
        for (PersonClass layout : {PersonClass::A, PersonClass::B})
            for (const Case& c : cases) {
                // The table's entry is constant and serves both layouts and both builds, so the
                // layouts are set on a copy. Rater and candidate get the same one, as a row may
                // ask about either.
                WorldSpec spec = c.spec;
                spec.candidate_layout = layout;
                spec.rater_layout = layout;
                RaterMemory m(build, spec);
                if (c.tweak) c.tweak(m);
                // The routine takes the sub-object, not the person's own address; for the rater
                // that is what m.r() gives.
                const std::uint64_t object = c.rater ? m.r() : m.candidate.sub_object;
                const std::string expected = c.expected == "club" ? hex(m.club) : c.expected;
                EXPECT_EQ(outcome(object_employer_club(m.memory, MODULE, object)), expected)
                    << c.name << ", " << build_name(build);
            }
}

TEST(CandidateContractTeam, TheTeamOfTheMainContract) {
    for (Build build : BUILDS) {
        RaterMemory m(build, {.candidate_in_rater_team = true});
        EXPECT_EQ(outcome(candidate_contract_team(m.memory, MODULE, m.candidate.person)), hex(m.first_team));
        // Clearing the pointer at +8 takes away the table that leads from the person to his
        // contract. The same world answered just before, so the refusal can come only from this.
        m.writer.write_u64(m.candidate.person + 8, 0);
        EXPECT_EQ(outcome(candidate_contract_team(m.memory, MODULE, m.candidate.person)),
                  "person vbtable[4]");
    }
}

TEST(ApConditionByte, KeepsTheLowSixBits) {
    // 0xd4 is 1101 0100 and keeps 01 0100, thus 20; 0x3f is the largest value that passes whole,
    // and 0x40 has nothing in its low six bits. The three bytes lie four apart, at +0x20f, +0x213
    // and +0x217, so each assertion also checks its offset.
    RaterMemory m(Build::Reference, {.fields = with([](auto& f) { f.conditions = {0xd4, 0x3f, 0x40}; })});
    EXPECT_EQ(outcome(ap_condition_byte(m.memory, m.candidate.ap(), 0x20f)), "20");
    EXPECT_EQ(outcome(ap_condition_byte(m.memory, m.candidate.ap(), 0x213)), "63");
    EXPECT_EQ(outcome(ap_condition_byte(m.memory, m.candidate.ap(), 0x217)), "0");
    // An object at 0x10 lies in no mapped memory. The refusal matters because 0, the other
    // possible answer, is a valid condition.
    EXPECT_EQ(outcome(ap_condition_byte(m.memory, 0x10, 0x20f)), "AP condition byte");
}

} // namespace
} // namespace tessary::interest27::native::rater_view_test
