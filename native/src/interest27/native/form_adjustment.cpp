/*
 * Corrects a person's ability estimate by a share of itself, taken from his recent match ratings.
 * The ratings are unpacked from his form record, adjusted for the competition of the rater's team,
 * averaged, and set against a level built from the league-wide mean. A mean far enough above the
 * level raises the estimate, one below it lowers it, and a band between leaves it alone. Too
 * little form gives the estimate back as it came, while a null form singleton, form record or
 * statistics block, once reached, ends in a refusal.
 */
#include "interest27/native/form_adjustment.hpp"

#include <array>
#include <bit>
#include <vector>

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/float_conversion.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/rater_estimate.hpp"
#include "interest27/native/rater_view.hpp"

namespace tessary::interest27::native {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace form {

// The three data addresses go through to_build_rva before the module base is added; the slot
// target is handed to expect_virtual_target as it stands.
constexpr std::uint64_t FORM_SINGLETON_RVA = 0x581f370;
constexpr std::uint64_t FORM_SINGLETON_SLOT_1E8_CLASS = 0x376f5c0;
constexpr std::uint64_t TODAY_YEAR_RVA = 0x57ca3ba;
constexpr std::uint64_t STATISTICS_RVA = 0x5812ff0;

constexpr std::uint64_t MEAN_UPPER_RVA = 0x4d8e590;
constexpr std::uint64_t MEAN_DEFAULT_RVA = 0x4d8e588;
constexpr std::uint64_t MEAN_LOWER_RVA = 0x4d8e598;

// The label travels with the address into read_f32, so a refusal can tell which constant was being
// read.
struct Constant {
    std::uint64_t rva;
    Refusal label;
};
constexpr Constant RATING_DIVISOR{0x4bff888, "K 0x4bff888"};
constexpr Constant FEW_RATINGS_FLOOR{0x4e2b4a0, "K 0x4e2b4a0"};
constexpr Constant BASE_OFFSET{0x4c03f48, "K 0x4c03f48"};
constexpr Constant RECENT_BASE{0x4c05844, "K 0x4c05844"};
constexpr Constant RECENT_MEAN_LIMIT{0x4d905f8, "K 0x4d905f8"};
constexpr Constant SHARE_CAP{0x4c074f4, "K 0x4c074f4"};
constexpr Constant NEUTRAL_BAND{0x4dc11fc, "K 0x4dc11fc"};
constexpr Constant RAISE_FACTOR{0x4c4c130, "K 0x4c4c130"};
constexpr Constant LOWER_FACTOR{0x4c05894, "K 0x4c05894"};

constexpr std::uint32_t UNSET_ID = 0xffffffff;
constexpr std::uint64_t FORM_WORDS = 0x88;
constexpr std::size_t FORM_WORD_COUNT = 16;
// Compared with the ratings gathered, before those of weight below 2 are dropped, so the mean
// itself may rest on fewer than five.
constexpr std::size_t MIN_FORM_RATINGS = 5;
constexpr std::size_t FEW_RATINGS = 9;
constexpr std::int32_t RECENT_STAMP_DAYS = 100;
constexpr std::uint8_t THIRD_OF_RAISE_AGE = 28;
constexpr std::int32_t MEAN_MIN_MATCHES = 500;

struct FormRating {
    std::int32_t rating;
    std::int32_t weight;
};

Ported<float> read_constant(const reader::MemorySource& source, std::uint64_t module_base,
                            const Constant& constant) {
    return read_f32(source, module_base + to_build_rva(constant.rva), constant.label);
}

// The larger and the smaller of two singles; with a NaN the second.
float single_larger(float a, float b) {
    return a > b ? a : b;
}
float single_smaller(float a, float b) {
    return a < b ? a : b;
}

// `share` of the estimate: the estimate times the factor, converted, then times the share, converted.
std::int32_t estimate_share(std::int32_t value, float factor, float share) {
    // Converting twice cuts the fraction twice, and the two steps must not be merged: 3 with
    // factor 0.5 and share 0.75 gives 1 and then 0, where a single product of 1.125 would give 1.
    return single_scaled(single_scaled(value, factor), share);
}

// The form ratings of the current and the previous season (digit y and y − 1 of the year), in the form
// words' order.
Ported<std::vector<FormRating>> season_ratings(const reader::MemorySource& source, std::uint64_t record,
                                               std::int32_t year_digit) {
    std::vector<FormRating> ratings;
    ratings.reserve(FORM_WORD_COUNT);
    for (std::size_t i = 0; i < FORM_WORD_COUNT; ++i) {
        // Bits 0 to 6 hold the rating, 7 to 11 the weight and 12 to 15 the season digit: 0x4646 is
        // rating 70, weight 12, digit 4.
        const std::uint16_t word = TRY(read_u16(source, record + FORM_WORDS + 2 * i, "form word"));
        const std::int32_t rating = word & 0x7f;
        const std::int32_t weight = (word >> 7) & 0x1f;
        const std::int32_t digit = word >> 12;
        if (rating == 0 || ratings.size() > 15) continue;
        if (digit == year_digit || digit == year_digit - 1) ratings.push_back({rating, weight});
    }
    return ratings;
}

// The competition's weight divisor t of the rater's club team, or none when the team, its club or its
// competition is missing.
Ported<std::optional<std::int32_t>> competition_divisor(const reader::MemorySource& source,
                                                        std::uint64_t team) {
    if (team == 0) return std::nullopt;
    if (TRY(read_u64(source, team + 0x30, "team +0x30")) == 0) return std::nullopt;
    const std::uint64_t competition = TRY(read_u64(source, team + 0x50, "team +0x50"));
    if (competition == 0) return std::nullopt;
    const auto value =
        static_cast<std::int16_t>(TRY(read_u16(source, competition + 0x188, "competition +0x188")));
    // The division drops the fraction and the result is held at 1 or more: 155 gives 15, while 5
    // and negative values give 1.
    const std::int32_t divisor = value / 10;
    return divisor < 1 ? 1 : divisor;
}

// A shortfall of more than 4 counts in full, any other difference is halved toward zero: against
// divisor 15 a weight of 5 gives -10, 12 gives -1 and 20 gives 2.
std::int32_t rating_correction(std::int32_t weight, std::int32_t divisor) {
    const std::int32_t p = weight - divisor;
    return p < -4 ? p : p / 2;
}

} // namespace form
} // namespace

// Exits with the unchanged estimate and refusals alternate, so the order of the checks decides the
// outcome: a person with unset ids keeps his estimate even when his form record is null, but a
// null singleton is refused before the ids are looked at.
Ported<std::int32_t> rater_judgement(const reader::MemorySource& source, const EvalContext& context,
                                     std::uint64_t rater, std::int32_t value) {
    using namespace form;
    const std::uint64_t base = context.module_base;
    const std::uint64_t ap = TRY(person_vt680(source, context.person, base));
    if (ap == 0) return value;

    std::uint64_t team = 0;
    // Without a rater the team stays 0, competition_divisor then gives none, and the ratings enter
    // the mean uncorrected.
    if (rater != 0) {
        const std::uint64_t sub_object = TRY(virtual_base(source, rater, 0, 4, "rater vbtable[4]"));
        team = TRY(rater_club_team0(source, base, sub_object));
    }

    const std::uint64_t singleton =
        TRY(read_u64(source, base + to_build_rva(FORM_SINGLETON_RVA), "G 0x581f370"));
    if (singleton == 0) return refuse("G 0x581f370 null");
    TRY_VOID(expect_virtual_target(source, singleton, 0x1e8, base, FORM_SINGLETON_SLOT_1E8_CLASS,
                                   "G 0x581f370 vt+0x1e8"));

    const std::uint64_t vbptr = TRY(read_u64(source, ap + 8, "AP vbtable"));
    const auto displacement = static_cast<std::int32_t>(TRY(read_u32(source, vbptr + 4, "AP vbtable[4]")));
    // The displacement is signed, so it is widened with its sign before the unsigned sum; a
    // negative one then steps back by wrapping. It counts from the table pointer at ap + 8, which
    // puts the base's own +8 and +0xc at ids + 0x10 and + 0x14.
    const std::uint64_t ids = ap + static_cast<std::uint64_t>(std::int64_t{displacement});
    if (TRY(read_u32(source, ids + 0x10, "AP id +0x10")) == UNSET_ID) return value;
    if (TRY(read_u32(source, ids + 0x14, "AP id +0x14")) == UNSET_ID) return value;

    const std::uint64_t record = TRY(read_u64(source, ap + 0x108, "AP +0x108"));
    if (record == 0) return refuse("0x317c6b0 lazy form record (thread-dependent)");
    const std::uint16_t year = TRY(read_u16(source, base + to_build_rva(TODAY_YEAR_RVA), "today year"));
    const std::vector<FormRating> ratings = TRY(season_ratings(source, record, year % 10));
    if (ratings.size() < MIN_FORM_RATINGS) return value;

    const std::optional<std::int32_t> divisor = TRY(competition_divisor(source, team));
    std::int32_t sum = 0;
    std::int32_t count = 0;
    for (const FormRating& rating : ratings) {
        if (rating.weight < 2) continue;
        // Rating 70 with weight 12 under divisor 15 adds 69. A rating of weight below 2 is left
        // out of both sum and count, with or without a divisor.
        sum += divisor ? rating.rating + rating_correction(rating.weight, *divisor) : rating.rating;
        ++count;
    }
    if (count == 0) return value;

    const float kf = TRY(read_constant(source, base, RATING_DIVISOR));
    // Single precision rounds after each division, so dividing by the constant first and the count
    // second has to stay in that order.
    float m = static_cast<float>(sum) / kf / static_cast<float>(count);
    if (static_cast<std::size_t>(count) <= FEW_RATINGS) {
        const float k2 = TRY(read_constant(source, base, FEW_RATINGS_FLOOR));
        // The floor depends on how many ratings were counted; each further one takes 1 / kf off
        // it, and from ten on there is no floor.
        m = single_larger(m, (kf - static_cast<float>(count)) / kf + k2);
    }
    // Corrections can push the sum to zero or below. Written as a negated comparison, the test
    // also stops a NaN.
    if (!(m > 0.0F)) return value;

    const std::uint64_t block = TRY(read_u64(source, base + to_build_rva(STATISTICS_RVA), "G 0x5812ff0"));
    const std::optional<double> league_mean = TRY(league_rating_mean(source, block));
    const double upper = TRY(read_k_f64(source, base + to_build_rva(MEAN_UPPER_RVA)));
    const double fallback = TRY(read_k_f64(source, base + to_build_rva(MEAN_DEFAULT_RVA)));
    const double lower = TRY(read_k_f64(source, base + to_build_rva(MEAN_LOWER_RVA)));
    const double mean = league_mean.value_or(fallback);
    // The default stands in both for a missing league mean and for one outside the bounds; a mean
    // equal to a bound is kept.
    const auto judged_mean = static_cast<float>(mean < lower || mean > upper ? fallback : mean);

    const std::int32_t days = TRY(days_since_date_stamp(source, base));
    const bool recent = days <= RECENT_STAMP_DAYS;
    const float h = TRY(read_constant(source, base, BASE_OFFSET));
    float recent_base = 0.0F;
    if (recent) recent_base = TRY(read_constant(source, base, RECENT_BASE));
    const float limit = TRY(read_constant(source, base, RECENT_MEAN_LIMIT));
    // The fixed base applies only when both hold, a recent stamp and a mean under the limit;
    // otherwise the level is the mean plus the offset.
    const float level = judged_mean < limit && recent ? recent_base : h + judged_mean;
    const float cap = TRY(read_constant(source, base, SHARE_CAP));
    const float band = TRY(read_constant(source, base, NEUTRAL_BAND));

    // The offset is added again here, so in the ordinary case a raise needs a mean of at least the
    // league mean plus twice the offset.
    if (m >= h + level) {
        const float ku = TRY(read_constant(source, base, RAISE_FACTOR));
        const float share = single_smaller(single_larger(m - level + band, 0.0F), cap);
        std::int32_t raise = estimate_share(value, ku, share);
        // From 28 on only a third of the raise is kept, cut toward zero, so 100 becomes 33. A
        // lowering does not depend on age.
        if (TRY(person_age(source, ap, base, context.day, context.year)) >= THIRD_OF_RAISE_AGE) raise /= 3;
        return wrapping_add(value, raise);
    }
    if (m > band + level) return value;
    const float kd = TRY(read_constant(source, base, LOWER_FACTOR));
    // A mean above the level but still within the band gets here with a negative difference; the
    // clamp to 0 makes its share nothing and the estimate stays.
    const float share = single_smaller(single_larger(level - m, 0.0F), cap);
    return wrapping_sub(value, estimate_share(value, kd, share));
}

Ported<std::optional<double>> league_rating_mean(const reader::MemorySource& source, std::uint64_t block) {
    using namespace form;
    if (block == 0) return refuse("G 0x5812ff0 null");
    const auto later = static_cast<std::int32_t>(TRY(read_u32(source, block + 0x14, "stats +0x14")));
    // The count must exceed 500, which also keeps the division away from zero. It is read as
    // signed, so a value with the top bit set fails the test.
    if (later > MEAN_MIN_MATCHES) {
        const auto total = static_cast<std::int32_t>(TRY(read_u32(source, block + 0x10, "stats +0x10")));
        return static_cast<double>(total) / static_cast<double>(later);
    }
    const auto earlier = static_cast<std::int32_t>(TRY(read_u32(source, block + 0xc, "stats +0xc")));
    if (earlier > MEAN_MIN_MATCHES) {
        const auto total = static_cast<std::int32_t>(TRY(read_u32(source, block + 8, "stats +8")));
        return static_cast<double>(total) / static_cast<double>(earlier);
    }
    return std::nullopt;
}

Ported<double> read_k_f64(const reader::MemorySource& source, std::uint64_t address) {
    // The eight bytes are reinterpreted, not converted, so the constant keeps its exact bits.
    return std::bit_cast<double>(TRY(read_u64(source, address, "f64 constant")));
}

} // namespace tessary::interest27::native
