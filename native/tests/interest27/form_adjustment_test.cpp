/*
 * Checks how a rater's estimate of a candidate moves with the candidate's recent form, over a
 * small game world laid out in synthetic memory. A test describes its scene as a FormSpec that
 * departs from working defaults; lay_out_form writes it into a FormMemory and hands back the
 * addresses as a FormScene. judged runs rater_judgement on a fresh memory for each case, so no
 * case sees another's writes, and expect_judgements repeats a table of cases for each build. Tests
 * of read order clear the log after the layout, leaving the routine's own reads. The last tests
 * call the ops table, the league mean and the constant reader directly.
 */
#include "interest27/native/form_adjustment.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "gate1_fixture.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/rater_ops.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::form_adjustment_test {
namespace {

using namespace testkit::synthetic;
using gate1_fixture::Build;
using gate1_fixture::build_name;
using gate1_fixture::BUILDS;
using score_fixture::hex;
using score_fixture::outcome;
using score_fixture::UNKNOWN_RVA;

// The module's globals and the laid-out objects live in separate address ranges. The end of the
// heap range matters too: the last test reads across it.
constexpr std::uint64_t MODULE = 0x140000000;
constexpr std::uint64_t HEAP = 0x200000000;
constexpr std::uint64_t HEAP_SIZE = 0x100000;

// Later than the birth day 50 that lay_out_form uses, so a candidate has had this year's birthday
// and a spec's age is exact.
constexpr std::uint16_t TODAY_DAY = 200;
constexpr std::uint16_t TODAY_YEAR = 2026; // the current season's digit 6, the previous one's 5
constexpr std::int32_t ESTIMATE = 22000;   // 100 on the 1..200 scale

constexpr std::uint64_t FORM_SINGLETON_CLASS = 0x376f5c0;

// The game's constants as the tests hold them; with a league mean of 7 and an old date stamp the level is
// H + J = 7.5: ratings averaging 8 or more raise the estimate, 7.75 or less lower it, between leave it.
struct Constants {
    float kf = 10.0F;   // K 0x4bff888: ratings ÷ kf
    float k2 = 4.0F;    // K 0x4e2b4a0: the floor of few ratings
    float h = 0.5F;     // K 0x4c03f48
    float b = 6.0F;     // K 0x4c05844: the level after a recent stamp
    float t = 6.5F;     // K 0x4d905f8: the mean below which a recent stamp counts
    float cap = 4.0F;   // K 0x4c074f4
    // Added on the raising side only: an average of 8 against level 7.5 raises by 8 − 7.5 + 0.25 =
    // 0.75, while an average of 7 lowers by a plain 0.5.
    float n = 0.25F;    // K 0x4dc11fc
    float ku = 0.125F;  // K 0x4c4c130: raising
    float kd = 0.0625F; // K 0x4c05894: lowering
    // The bounds of a usable league mean, both inclusive: 8 and 5 themselves are taken, while 9
    // and 4 give way to the fallback, which makes the level 0.5 + 6.75 = 7.25.
    double upper = 8.0; // K 0x4d8e590
    double fallback = 6.75;
    double lower = 5.0;
};

// The rater's first team's competition: its value, or none for a team without one.
struct RaterSpec {
    // An empty value still lays out a rater with a first team, but that team's competition pointer
    // is null. That differs from FormSpec::rater being empty, where the routine is given rater 0.
    // Both end in the plain ratings.
    std::optional<std::int16_t> competition = 45;
    bool club = true; // the first team's club at +0x30
    // The function in slot 0x3c0 of the rater's class. With UNKNOWN_RVA here the routine refuses
    // with "rater vt+0x3c0", which tests use to tell whether the rater was looked at.
    std::uint64_t sub_object_slot_3c0 = 0x182fbb0;
};

// The defaults make a scene in which nothing refuses, though without form words the estimate comes
// back unchanged. The cases use designated initializers, which must follow the declaration order,
// so moving a member breaks them.
struct FormSpec {
    std::int32_t value = ESTIMATE;
    std::uint8_t age = 25;
    std::uint16_t year = TODAY_YEAR;
    // At most 200 after taking out whole years of 365 days, since lay_out_form subtracts the rest
    // from day 200 without borrowing from the year. The default of 365 gives the same day a year
    // earlier, well past the 100 days that count as recent.
    std::int32_t stamp_age_days = 365; // days from the date object's stamp to today
    std::vector<std::uint16_t> words;
    bool form_record = true;
    // 0xffffffff in either id means unset, and the estimate then passes through. This one is read
    // first, and when it is unset the other is not read.
    std::uint32_t id_10 = 7;
    std::uint32_t id_14 = 8;
    std::optional<RaterSpec> rater;
    bool block = true;
    G1RatingPeriod at_8 = {0, 0};
    // A period is a total followed by a count of matches, so the mean here is 3507 ÷ 501 = 7. The
    // count must be above 500 for the period to be used.
    G1RatingPeriod at_10 = {3507, 501}; // mean 7
    bool form_singleton = true;
    std::uint64_t form_singleton_class = FORM_SINGLETON_CLASS;
    bool date_object = true;
    // Zero keeps the slot that the person layout fills in by itself; another value replaces it.
    std::uint64_t candidate_slot_680 = 0;
    Constants k;
};

// `count` form words of one rating, weight and season digit.
std::vector<std::uint16_t> words(std::size_t count, std::uint8_t rating, std::uint8_t weight = 2,
                                 std::uint8_t digit = TODAY_YEAR % 10) {
    // The season is stored as the last digit of its year, so the default digit 6 marks the current
    // season of 2026. A rating is held in tenths: 80 stands for an average of 8.
    return std::vector<std::uint16_t>(count, g1_form_word(rating, weight, digit));
}

// Joins two runs of words in order, so one record can mix ratings, weights or seasons. The routine
// reads sixteen words from a record, the last at 0x88 + 30, so a joined list should stay within
// sixteen.
std::vector<std::uint16_t> operator+(std::vector<std::uint16_t> a, const std::vector<std::uint16_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Addresses of what was laid out; a member stays 0 when the spec leaves its object out. Tests
// compare them with the read log, and some change the context before calling the routine.
struct FormScene {
    G1Person candidate;
    std::uint64_t record = 0;
    std::uint64_t rater = 0;
    G1Person staff; // the rater: his staff object W (slot_660_object) is what the routine is given
    std::uint64_t first_team = 0;
    std::uint64_t competition = 0;
    std::uint64_t block = 0;
    std::uint64_t date_object = 0;
    EvalContext context;
};

// One game image for one build. The offsets written in this file go through rvas before the module
// base is added, so a test can name a global by the same number for each build.
struct FormMemory : gate1_fixture::Gate1Memory {
    explicit FormMemory(Build build) : Gate1Memory(build, HEAP, HEAP_SIZE) {}

    std::uint64_t global(std::uint64_t rva) const { return MODULE + rvas(rva); }
    std::uint64_t kind_object(std::uint64_t slot, std::uint64_t rva) {
        return lay_out_g1_kind_object(writer, MODULE, rvas, slot, rva, 0x200);
    }
};

// Objects are written from the inside out, because each one stores the address of those it points
// to: the form record before the candidate, the competition before the first team, the club before
// the job. A part left out becomes a null pointer in its global or owner, which is how the null
// refusals are reached.
FormScene lay_out_form(FormMemory& m, const FormSpec& spec) {
    FormScene scene;
    const Constants& k = spec.k;
    struct Single {
        std::uint64_t rva;
        float value;
    };
    const Single singles[] = {{0x4bff888, k.kf}, {0x4e2b4a0, k.k2}, {0x4c03f48, k.h},
                              {0x4c05844, k.b},  {0x4d905f8, k.t},  {0x4c074f4, k.cap},
                              {0x4dc11fc, k.n},  {0x4c4c130, k.ku}, {0x4c05894, k.kd}};
    for (const Single& single : singles)
        write_global_f32(m.writer, MODULE, m.rvas, single.rva, single.value);
    write_global_f64(m.writer, MODULE, m.rvas, 0x4d8e590, k.upper);
    write_global_f64(m.writer, MODULE, m.rvas, 0x4d8e588, k.fallback);
    write_global_f64(m.writer, MODULE, m.rvas, 0x4d8e598, k.lower);

    // The year in the game's memory follows the spec, and the season digits are judged against it.
    // The context below keeps TODAY_YEAR, as does the birth year, so a case set in 2029 still has
    // a candidate of 25 and gets the whole raise.
    write_game_today(m.writer, MODULE, m.rvas, {TODAY_DAY, spec.year});
    const std::int32_t back = spec.stamp_age_days;
    // A stamp 100 days back falls on day 100 of the same year; 365 days back gives day 200 of the
    // year before.
    if (spec.date_object)
        scene.date_object = lay_out_date_object(m.writer, MODULE, m.rvas,
                                                {static_cast<std::uint16_t>(TODAY_DAY - back % 365),
                                                 static_cast<std::uint16_t>(spec.year - back / 365)});
    else
        write_global_u64(m.writer, MODULE, m.rvas, 0x58262c0, 0);
    write_global_u64(m.writer, MODULE, m.rvas, 0x581f370,
                     spec.form_singleton ? m.kind_object(0x1e8, spec.form_singleton_class) : 0);
    if (spec.block) scene.block = lay_out_g1_rating_block(m.writer, spec.at_8, spec.at_10);
    // Written even without a block, so that the global holds a readable null and the refusal is "G
    // 0x5812ff0 null".
    write_global_u64(m.writer, MODULE, m.rvas, 0x5812ff0, scene.block);

    if (spec.form_record) scene.record = lay_out_g1_form_record(m.writer, spec.words);
    G1PersonLayout person{.id = spec.id_14,
                          .birth_day = 50,
                          .birth_year = static_cast<std::uint16_t>(TODAY_YEAR - spec.age),
                          .candidate =
                              G1CandidateFields{.ap_first_id = spec.id_10, .form_record = scene.record}};
    if (spec.candidate_slot_680 != 0) person.slots[0x680] = spec.candidate_slot_680;
    scene.candidate = lay_out_g1_person(m.writer, MODULE, m.rvas, person);

    if (spec.rater) {
        const RaterSpec& r = *spec.rater;
        if (r.competition) {
            scene.competition = lay_out_object(m.writer, 0x190);
            // The cast keeps the bits, so competition -45 can be read back as a negative 16-bit
            // number.
            m.writer.write_u16(scene.competition + 0x188, static_cast<std::uint16_t>(*r.competition));
        }
        const std::uint64_t first_team_club = r.club ? lay_out_object(m.writer, 0x40) : 0;
        scene.first_team =
            lay_out_g1_team(m.writer, {.club = first_team_club, .competition_50 = scene.competition});
        const std::uint64_t club = lay_out_g1_club(m.writer, {.teams = {scene.first_team}});
        // Two teams are involved. The rater's job names this one, which leads to its club; the
        // first team in that club's list is the one whose club and competition are consulted.
        // Giving this team a competition instead would not be the same scene.
        const std::uint64_t team = lay_out_g1_team(m.writer, {.club = club});
        const std::uint64_t job = lay_out_g1_contract(m.writer, MODULE, m.rvas, {.team = team, .type = 2});
        scene.staff = lay_out_g1_person(m.writer, MODULE, m.rvas,
                                        {.vtordisp = 8,
                                         .slots = {{0x3c0, r.sub_object_slot_3c0}},
                                         .contract = job,
                                         .staff = G1StaffFields{}});
        // The routine takes the staff object's address as the rater, not the person's. Without a
        // rater in the spec it stays 0, which the routine accepts and answers with the plain
        // ratings.
        scene.rater = scene.staff.slot_660_object;
    }
    scene.context = {.person = scene.candidate.person,
                     .module_base = MODULE,
                     .rater = scene.rater,
                     .day = TODAY_DAY,
                     .year = TODAY_YEAR};
    return scene;
}

// Gives the new estimate as decimal text or the refusal's label, so that one string comparison
// covers both outcomes.
std::string judged(Build build, const FormSpec& spec) {
    FormMemory m(build);
    FormScene scene = lay_out_form(m, spec);
    return outcome(rater_judgement(m.memory, scene.context, scene.rater, spec.value));
}

// Matches the start address of a read and nothing else: a wider read that merely covers the
// address is not found. That keeps today's date at 0x57ca3b8 apart from its year, two bytes
// further on.
bool was_read(const std::vector<testkit::SegmentMemory::ReadRecord>& log, std::uint64_t address) {
    return std::ranges::any_of(log, [&](const auto& read) { return read.address == address; });
}

struct JudgementCase {
    const char* name;
    FormSpec spec;
    std::int32_t expected;
};

// The expected number is compared as text, so an unexpected refusal shows its label in the failure
// message.
void expect_judgements(const std::vector<JudgementCase>& cases) {
    for (Build build : BUILDS)
        for (const JudgementCase& c : cases)
            EXPECT_EQ(judged(build, c.spec), std::to_string(c.expected))
                << c.name << ", " << build_name(build);
}

// The change is cut toward zero before it is applied: 2750 × 0.75 = 2062.5 adds 2062, and 1375 ×
// 0.5 = 687.5 takes off 687, leaving 21313. An average of 7.7 is already on the lowering side, but
// 7.5 − 7.7 is negative and counts as nothing. At 0.5 the distance of 7 is held to the cap of 4,
// so 5500 is taken off.
TEST(RaterJudgement, RaisesLowersOrKeepsByTheAverageRating) {
    // A raise of x: 22000 × 0.125 = 2750, times x = m − 7.5 + 0.25 up to the cap; a lowering of x:
    // 22000 × 0.0625 = 1375, times x = 7.5 − m.
    expect_judgements({
        {"an average of 8 raises by 0.75", {.words = words(10, 80)}, 22000 + 2062},
        {"an average of 8.1 raises by 0.85", {.words = words(10, 81)}, 22000 + 2337},
        {"an average of 9 (five ratings) raises by 1.75", {.words = words(5, 90)}, 22000 + 4812},
        {"an average of 7.9 is kept", {.words = words(10, 79)}, 22000},
        {"an average of 7.8 is kept", {.words = words(10, 78)}, 22000},
        {"an average of 7.7 lowers by nothing", {.words = words(10, 77)}, 22000},
        {"an average of 7 lowers by 0.5", {.words = words(10, 70)}, 22000 - 687},
        {"an average of 0.5 lowers by the cap", {.words = words(10, 5)}, 22000 - 5500},
        {"an estimate of 0 stays 0", {.value = 0, .words = words(10, 90)}, 0},
        {"a negative estimate is raised as it is", {.value = -22000, .words = words(10, 80)}, -22000 - 2062},
    });
}

// The age limit lies between 27 and 28 and touches raises alone. At 28 the raise of 2062.5 becomes
// 687, and at 35 the 2337.5 for an average of 8.1 becomes 779; a lowering is 687 at both 27 and
// 28.
TEST(RaterJudgement, RaisesForTheOlderAreAThird) {
    expect_judgements({
        {"27 raised whole", {.age = 27, .words = words(10, 80)}, 22000 + 2062},
        {"28 raised by a third", {.age = 28, .words = words(10, 80)}, 22000 + 687},
        {"35 raised by a third", {.age = 35, .words = words(10, 81)}, 22000 + 779},
        {"18 raised whole", {.age = 18, .words = words(10, 81)}, 22000 + 2337},
        {"27 lowered", {.age = 27, .words = words(10, 70)}, 22000 - 687},
        {"28 lowered alike", {.age = 28, .words = words(10, 70)}, 22000 - 687},
    });
}

// A word counts when its digit is that of the current year or the one before, and fewer than five
// counted ratings leave the estimate as it is. The digit is not wrapped around: in 2030 the words
// of 2029 are left out, while in 2031 those of digit 0 are the previous season's. The sixteen-word
// case averages (15 × 80 + 96) ÷ 16 = 81.
TEST(RaterJudgement, CountsTheSeasonsFormWords) {
    expect_judgements({
        // Rating 99 would raise the estimate if any of these counted.
        {"five words of weight 1 count nothing", {.words = words(5, 99, 1)}, 22000},
        {"four words of weight 2 are too few", {.words = words(4, 99)}, 22000},
        {"empty words are passed over", {.words = words(4, 99) + words(6, 0)}, 22000},
        {"weight-1 words make the list but not the sum",
         {.words = words(5, 99, 1) + words(5, 70)},
         22000 - 687},
        {"the previous season counts", {.words = words(10, 80, 2, 5)}, 22000 + 2062},
        {"two seasons back do not", {.words = words(10, 99, 2, 4)}, 22000},
        {"the next digit does not", {.words = words(10, 99, 2, 7)}, 22000},
        // All sixteen words count: without the last one (96) the average would be 8 instead of 8.1.
        {"sixteen words", {.words = words(15, 80) + words(1, 96)}, 22000 + 2337},
        // In a year ending in 0 only digit 0 counts: the 90s of digit 9 are left out.
        {"a year ending in 0", {.year = 2030, .words = words(5, 90, 2, 9) + words(5, 70, 2, 0)}, 22000 - 687},
        {"a year ending in 9",
         {.year = 2029, .words = words(5, 90, 2, 9) + words(5, 70, 2, 0)},
         22000 + 4812},
        {"a year ending in 1", {.year = 2031, .words = words(5, 90, 2, 9) + words(5, 70, 2, 0)}, 22000 - 687},
    });
}

// The results fit t as the competition's value ÷ 10, cut to a whole number and at least 1. For 45,
// t is 4: weight 2 gives −2, halved to −1, and weight 30 gives 26, halved to 13. For 100, t is 10:
// weight 5 gives −5, added whole, but weight 6 gives −4, which is not below −4 and is halved to
// −2.
TEST(RaterJudgement, TheRatersCompetitionWeighsTheRatings) {
    // Weight − t below −4 adds itself, otherwise its half toward zero; each case's ratings then sum to
    // 80 a word, where the plain ratings would give another average.
    auto rater = [](std::optional<std::int16_t> competition) {
        // The explicit RaterSpec makes an empty competition mean a rater whose first team has
        // none. Passing the empty optional on directly would mean no rater at all.
        return std::optional<RaterSpec>{RaterSpec{.competition = competition}};
    };
    expect_judgements({
        {"competition 45: weight 2 adds rating − 1",
         {.words = words(10, 81), .rater = rater(45)},
         22000 + 2062},
        {"competition 45: weight 30 adds rating + 13",
         {.words = words(10, 67, 30), .rater = rater(45)},
         22000 + 2062},
        {"competition 45: weight 0 is not counted",
         {.words = words(10, 81) + words(5, 10, 0), .rater = rater(45)},
         22000 + 2062},
        {"competition 100: weight 2 adds rating − 8",
         {.words = words(10, 88), .rater = rater(100)},
         22000 + 2062},
        {"competition 100: weight 5 adds rating − 5",
         {.words = words(10, 85, 5), .rater = rater(100)},
         22000 + 2062},
        {"competition 100: weight 6 adds rating − 2",
         {.words = words(10, 82, 6), .rater = rater(100)},
         22000 + 2062},
        {"competition 5: t is at least 1", {.words = words(10, 80), .rater = rater(5)}, 22000 + 2062},
        {"competition -45: t is at least 1", {.words = words(10, 80), .rater = rater(-45)}, 22000 + 2062},
        {"competition 19: weight 2 adds its rating",
         {.words = words(10, 80), .rater = rater(19)},
         22000 + 2062},
        {"no rater: the plain ratings", {.words = words(10, 81)}, 22000 + 2337},
        {"a first team without a competition",
         {.words = words(10, 81), .rater = rater(std::nullopt)},
         22000 + 2337},
        {"a first team without a club",
         {.words = words(10, 81), .rater = std::optional<RaterSpec>{RaterSpec{.club = false}}},
         22000 + 2337},
    });
}

TEST(RaterJudgement, FewRatingsHaveAFloor) {
    // With 9 counted ratings or fewer the average is at least (10 − count) ÷ 10 + 4.
    auto heavy_rater = std::optional<RaterSpec>{RaterSpec{.competition = 1000}};
    // Competition 1000 makes t 100, so weight 2 gives −98 and rating 1 becomes −97. Ten of those
    // leave a negative average, which changes nothing, whereas nine are first lifted to 4.1 and
    // then lower the estimate.
    expect_judgements({
        {"nine ratings of 5: the floor 4.1", {.words = words(9, 5)}, 22000 - 4675},
        {"ten ratings of 5: no floor", {.words = words(10, 5)}, 22000 - 5500},
        {"twelve ratings of 5: no floor", {.words = words(12, 5)}, 22000 - 5500},
        // Weighed by competition 1000, rating 1 of weight 2 adds −97: a negative average.
        {"a negative average of ten is kept", {.words = words(10, 1), .rater = heavy_rater}, 22000},
        {"a negative average of nine is floored", {.words = words(9, 1), .rater = heavy_rater}, 22000 - 4675},
    });
}

// The level is the league mean plus 0.5. A mean of 8 puts it at 8.5, so an average of 7 is lowered
// by 1.5 × 1375 = 2062; a mean of 5 puts it at 5.5, and the same average is raised by (1.5 + 0.25)
// × 2750 = 4812. With the default level of 7.25 the quarter point takes off 343.
TEST(RaterJudgement, TheLeagueMeanSetsTheLevel) {
    expect_judgements({
        {"the later period of 501 matches", {.words = words(10, 70)}, 22000 - 687},
        {"the earlier period when the later has 500",
         {.words = words(10, 70), .at_8 = {3507, 501}, .at_10 = {4008, 500}},
         22000 - 687},
        {"the later period first",
         {.words = words(10, 70), .at_8 = {3507, 501}, .at_10 = {4008, 501}},
         22000 - 2062},
        {"a negative count is no count",
         {.words = words(10, 70), .at_8 = {3507, 501}, .at_10 = {4008, -1}},
         22000 - 687},
        // Without a mean, or with one out of bounds, the level is H + 6.75 = 7.25.
        {"both periods of 500: the default",
         {.words = words(10, 70), .at_8 = {3507, 500}, .at_10 = {4008, 500}},
         22000 - 343},
        {"a mean above the bound: the default", {.words = words(10, 70), .at_10 = {4509, 501}}, 22000 - 343},
        {"a mean below the bound: the default", {.words = words(10, 70), .at_10 = {2004, 501}}, 22000 - 343},
        {"the upper bound itself", {.words = words(10, 70), .at_10 = {4008, 501}}, 22000 - 2062},
        {"the lower bound itself", {.words = words(10, 70), .at_10 = {2505, 501}}, 22000 + 4812},
    });
}

// Against level 6 an average of 7 raises by 1 + 0.25, and 2750 × 1.25 gives 3437; against 6.5 it
// raises by 0.75 and gives 2062. The hundredth day still counts as recent. With a league mean of 7
// the stamp makes no difference.
TEST(RaterJudgement, ARecentStampWithALowMeanUsesItsOwnLevel) {
    // A mean of 6 (below T = 6.5): after a stamp of 100 days or less the level is B = 6, else H + 6 = 6.5.
    const G1RatingPeriod six = {3006, 501};
    expect_judgements({
        {"100 days", {.stamp_age_days = 100, .words = words(10, 70), .at_10 = six}, 22000 + 3437},
        {"0 days", {.stamp_age_days = 0, .words = words(10, 70), .at_10 = six}, 22000 + 3437},
        {"101 days", {.stamp_age_days = 101, .words = words(10, 70), .at_10 = six}, 22000 + 2062},
        {"a mean of 7 is not low", {.stamp_age_days = 100, .words = words(10, 70)}, 22000 - 687},
    });
}

// The two cases with a missing object would refuse if the routine got that far, so the unchanged
// estimate also proves that it returned earlier.
TEST(RaterJudgement, PassesTheEstimateWhenThereIsNothingToJudge) {
    expect_judgements({
        {"the first id unset", {.words = words(10, 90), .id_10 = 0xffffffff}, 22000},
        {"the second id unset", {.words = words(10, 90), .id_14 = 0xffffffff}, 22000},
        // The ids are read before the form record, and too few ratings end before the league mean.
        {"unset ids before a missing record", {.form_record = false, .id_10 = 0xffffffff}, 22000},
        {"too few ratings before a missing block", {.words = words(4, 90), .block = false}, 22000},
    });
}

// The rater here would cause a refusal if his class were looked up, and the form singleton must
// not be read either. The estimate coming back therefore shows that this check precedes both, for
// each of the two person layouts.
TEST(RaterJudgement, ACandidateWithoutAnApObjectKeepsTheEstimate) {
    for (Build build : BUILDS)
        for (PersonClass layout : {PersonClass::A, PersonClass::B}) {
            FormMemory m(build);
            // A rater whose class no routine knows: the AP object is asked for first.
            FormScene scene = lay_out_form(
                m, {.words = words(10, 90),
                    .rater = std::optional<RaterSpec>{RaterSpec{.sub_object_slot_3c0 = UNKNOWN_RVA}}});
            // Only the person is swapped; the candidate from the scene stays in memory but is no
            // longer referred to by the context.
            EvalContext context = scene.context;
            context.person = lay_out_person_without_ap(m.writer, MODULE, m.rvas, layout, 0x10000000, {});
            m.memory.clear_read_log();
            EXPECT_EQ(outcome(rater_judgement(m.memory, context, scene.rater, ESTIMATE)), "22000")
                << build_name(build);
            EXPECT_FALSE(was_read(m.memory.read_log(), m.global(0x581f370))) << build_name(build);
        }
}

// Some cases hold two causes at once, such as an unknown rater class and a missing singleton. The
// label that comes out is that of the cause met first, so these cases pin down the order of the
// checks as well as the wording.
TEST(RaterJudgement, RefusalsCarryTheirLabels) {
    struct Case {
        const char* name;
        FormSpec spec;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"no form singleton", {.words = words(10, 90), .form_singleton = false}, "G 0x581f370 null"},
        {"the form singleton's class",
         {.words = words(10, 90), .form_singleton_class = UNKNOWN_RVA},
         "G 0x581f370 vt+0x1e8"},
        {"the singleton before the ids", {.id_10 = 0xffffffff, .form_singleton = false}, "G 0x581f370 null"},
        {"no form record", {.form_record = false}, "0x317c6b0 lazy form record (thread-dependent)"},
        {"no statistics block", {.words = words(10, 90), .block = false}, "G 0x5812ff0 null"},
        {"no date object", {.words = words(10, 90), .date_object = false}, "G 0x58262c0 null"},
        {"the rater's class before the singleton",
         {.words = words(10, 90),
          .rater = std::optional<RaterSpec>{RaterSpec{.sub_object_slot_3c0 = UNKNOWN_RVA}},
          .form_singleton = false},
         "rater vt+0x3c0"},
        {"the candidate's slot 0x680",
         {.words = words(10, 90), .candidate_slot_680 = UNKNOWN_RVA},
         "person vt+0x680: untranscribed class"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases)
            EXPECT_EQ(judged(build, c.spec), c.expected) << c.name << ", " << build_name(build);

    FormMemory m(Build::Reference);
    FormScene scene = lay_out_form(m, {.words = words(10, 90)});
    // Readability is taken away by whole pages, so the address is rounded down to a multiple of
    // 4096. The upper bound is the first of the three double constants to be read, and it lies on
    // this page.
    m.memory.make_unreadable((MODULE + m.rvas(0x4d8e590)) / 4096 * 4096);
    EXPECT_EQ(outcome(rater_judgement(m.memory, scene.context, 0, ESTIMATE)), "f64 constant");
}

// Competition 45 turns each 81 into 80, so the average is 8, above the floor of 4.1. The league
// mean of 6 with a stamp 50 days old gives level 6, and 2750 × 2.25 = 6187 brings the estimate to
// 28187. The scene is chosen to pass through the floor, the recent level and the raise in one run.
TEST(RaterJudgement, ReadsInTheRoutinesOrder) {
    for (Build build : BUILDS) {
        FormMemory m(build);
        // Nine ratings (the floor is read), a recent stamp (B is read), a raise (ku and the age are read).
        FormScene scene = lay_out_form(m, {.stamp_age_days = 50,
                                           .words = words(9, 81),
                                           .rater = std::optional<RaterSpec>{RaterSpec{}},
                                           .at_10 = {3006, 501}});
        m.memory.clear_read_log();
        ASSERT_EQ(outcome(rater_judgement(m.memory, scene.context, scene.rater, ESTIMATE)), "28187");
        const auto log = m.memory.read_log();
        // Gives the position of the first read at an address, since an address may be read again
        // later. An address that is missing is reported here, and the returned position is then
        // the length of the log.
        auto first_read = [&](std::uint64_t address) {
            auto found = std::ranges::find_if(log, [&](const auto& read) { return read.address == address; });
            EXPECT_NE(found, log.end()) << hex(address) << " is not read";
            return found - log.begin();
        };
        // The order of this list is the expectation itself: each neighbouring pair is compared, so
        // a new read belongs at its place in the sequence. The count at +0x14 comes before the
        // total at +0x10, and the form words are read before the rater's competition.
        const std::vector<std::pair<const char*, std::uint64_t>> milestones = {
            {"person vt+0x680", scene.candidate.vtable + 0x680},
            {"rater vbtable[4]", scene.staff.slot_660_object},
            {"staff job", scene.staff.vbase2 + 0x80},
            {"G 0x581f370", m.global(0x581f370)},
            {"AP id +0x10", scene.candidate.sub_object + 8},
            {"AP id +0x14", scene.candidate.sub_object + 0xc},
            {"AP +0x108", scene.candidate.person + 0x108},
            {"today year", m.global(0x57ca3ba)},
            {"the first form word", scene.record + 0x88},
            {"the last form word", scene.record + 0x88 + 30},
            {"team +0x30", scene.first_team + 0x30},
            {"team +0x50", scene.first_team + 0x50},
            {"competition +0x188", scene.competition + 0x188},
            {"K 0x4bff888", m.global(0x4bff888)},
            {"K 0x4e2b4a0", m.global(0x4e2b4a0)},
            {"G 0x5812ff0", m.global(0x5812ff0)},
            {"stats +0x14", scene.block + 0x14},
            {"stats +0x10", scene.block + 0x10},
            {"K 0x4d8e590", m.global(0x4d8e590)},
            {"K 0x4d8e588", m.global(0x4d8e588)},
            {"K 0x4d8e598", m.global(0x4d8e598)},
            {"G 0x58262c0", m.global(0x58262c0)},
            {"today", m.global(0x57ca3b8)},
            {"stamp", scene.date_object + 0x164},
            {"K 0x4c03f48", m.global(0x4c03f48)},
            {"K 0x4c05844", m.global(0x4c05844)},
            {"K 0x4d905f8", m.global(0x4d905f8)},
            {"K 0x4c074f4", m.global(0x4c074f4)},
            {"K 0x4dc11fc", m.global(0x4dc11fc)},
            {"K 0x4c4c130", m.global(0x4c4c130)},
            {"birth date", scene.candidate.vbase2 + 0x60},
        };
        for (std::size_t i = 1; i < milestones.size(); ++i)
            EXPECT_LT(first_read(milestones[i - 1].second), first_read(milestones[i].second))
                << milestones[i - 1].first << " before " << milestones[i].first << ", " << build_name(build);
        // This run raises and finds the later period sufficient, so neither the lowering factor
        // nor the earlier period's count may appear in the log.
        EXPECT_FALSE(was_read(log, m.global(0x4c05894))) << "the lowering factor, " << build_name(build);
        EXPECT_FALSE(was_read(log, scene.block + 0xc)) << "the earlier period, " << build_name(build);
    }
}

// The counterpart of the run above: an unneeded constant must stay unread, because a read that
// fails turns the answer into a refusal.
TEST(RaterJudgement, ReadsOnlyWhatItsBranchNeeds) {
    FormMemory m(Build::Reference);
    // Ten ratings (no floor), an old stamp (no B), a lowering (kd, no ku, no age).
    FormScene scene = lay_out_form(m, {.words = words(10, 70)});
    m.memory.clear_read_log();
    ASSERT_EQ(outcome(rater_judgement(m.memory, scene.context, 0, ESTIMATE)), "21313");
    const auto log = m.memory.read_log();
    EXPECT_TRUE(was_read(log, m.global(0x4c05894)));
    for (std::uint64_t unread :
         {m.global(0x4e2b4a0), m.global(0x4c05844), m.global(0x4c4c130), scene.candidate.vbase2 + 0x60})
        EXPECT_FALSE(was_read(log, unread)) << hex(unread);

    // The second id is not read when the first is unset.
    FormMemory unset(Build::Reference);
    FormScene unset_scene = lay_out_form(unset, {.words = words(10, 70), .id_10 = 0xffffffff});
    unset.memory.clear_read_log();
    ASSERT_EQ(outcome(rater_judgement(unset.memory, unset_scene.context, 0, ESTIMATE)), "22000");
    EXPECT_FALSE(was_read(unset.memory.read_log(), unset_scene.candidate.sub_object + 0xc));
}

// Calls through the production table to show that its two entries are wired up: the form
// adjustment gives the same 22000 + 2062 as the direct call does for ratings of 81 under
// competition 45.
TEST(ProductionRaterOps, SlotsEightAndNineAreTheRatersViewAndTheFormAdjustment) {
    for (Build build : BUILDS) {
        FormMemory m(build);
        FormScene scene =
            lay_out_form(m, {.words = words(10, 81), .rater = std::optional<RaterSpec>{RaterSpec{}}});
        const RaterOps& ops = production_rater_ops();
        EXPECT_EQ(outcome(ops.rater_judgement(m.memory, MODULE, scene.context, scene.rater, ESTIMATE)),
                  std::to_string(22000 + 2062))
            << build_name(build);
        // The rater's view of no candidate is 0, read before anything else.
        EvalContext nobody = scene.context;
        // Person 0 stands for no candidate. The empty log below shows that the answer comes from
        // this value alone, not from memory.
        nobody.person = 0;
        m.memory.clear_read_log();
        EXPECT_EQ(outcome(ops.rater_staff_path(m.memory, MODULE, nobody, scene.staff.sub_object, 2, 0)), "0")
            << build_name(build);
        EXPECT_TRUE(m.memory.read_log().empty()) << build_name(build);
    }
}

// There are three outcomes to keep apart: a mean, success without a mean when neither count is
// above 500, and a refusal when the block is null or unreadable. The bounds of 5 and 8 are not
// applied here, so a total of −1002 over 501 gives −2. Counts are compared as signed numbers, so
// −1 is not a huge count.
TEST(LeagueRatingMean, ThePeriodOfMoreThan500Matches) {
    struct Case {
        const char* name;
        G1RatingPeriod at_8, at_10;
        std::optional<double> expected;
    };
    const std::vector<Case> cases = {
        {"the later period", {0, 0}, {3507, 501}, 7.0},
        {"the earlier period", {3507, 501}, {4008, 500}, 7.0},
        {"both: the later", {3507, 501}, {4008, 501}, 8.0},
        {"neither", {3507, 500}, {4008, 500}, std::nullopt},
        {"a negative count", {3507, 501}, {4008, -1}, 7.0},
        {"the lowest count", {0, std::numeric_limits<std::int32_t>::min()}, {0, 0}, std::nullopt},
        {"a negative total", {0, 0}, {-1002, 501}, -2.0},
        {"a quotient in double precision", {0, 0}, {1000, 501}, 1000.0 / 501.0},
    };
    for (const Case& c : cases) {
        FormMemory m(Build::Reference);
        const std::uint64_t block = lay_out_g1_rating_block(m.writer, c.at_8, c.at_10);
        EXPECT_EQ(league_rating_mean(m.memory, block), Ported<std::optional<double>>(c.expected)) << c.name;
    }

    FormMemory m(Build::Reference);
    // Address 0 is refused by name before any read, while 0x40 is not null but lies outside the
    // laid-out memory, so there the read of the count fails.
    EXPECT_EQ(league_rating_mean(m.memory, 0), Ported<std::optional<double>>(refuse("G 0x5812ff0 null")));
    EXPECT_EQ(league_rating_mean(m.memory, 0x40), Ported<std::optional<double>>(refuse("stats +0x14")));

    // The later period's count decides before the earlier one is read.
    const std::uint64_t block = lay_out_g1_rating_block(m.writer, {0, 0}, {3507, 501});
    m.memory.clear_read_log();
    ASSERT_TRUE(league_rating_mean(m.memory, block).has_value());
    EXPECT_EQ(m.memory.read_log(),
              (std::vector<testkit::SegmentMemory::ReadRecord>{{block + 0x14, 4}, {block + 0x10, 4}}));
}

// Compares bit patterns, since −0.0 and 0.0 are equal as numbers and a lost sign would go
// unnoticed. The smallest denormal would likewise reveal a value passed through a narrower type.
TEST(ReadKF64, ReadsEightBytes) {
    FormMemory m(Build::Reference);
    const std::uint64_t at = lay_out_object(m.writer, 0x10);
    for (double value : {6.75, -0.0, 1e300, std::numeric_limits<double>::denorm_min()}) {
        m.writer.write_u64(at, std::bit_cast<std::uint64_t>(value));
        const Ported<double> read = read_k_f64(m.memory, at);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(std::bit_cast<std::uint64_t>(*read), std::bit_cast<std::uint64_t>(value));
    }
    EXPECT_EQ(read_k_f64(m.memory, 0x40), Ported<double>(refuse("f64 constant")));
    // Seven readable bytes are not a constant.
    EXPECT_EQ(read_k_f64(m.memory, HEAP + HEAP_SIZE - 7), Ported<double>(refuse("f64 constant")));
}

} // namespace
} // namespace tessary::interest27::native::form_adjustment_test
