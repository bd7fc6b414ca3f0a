/*
 * Computes a rater's estimate of a candidate, from 1 to 200, out of game memory. rater_staff_path
 * checks the rater's class, finds his staff object and branches on the mode: mode 1 blends two
 * values by a weight drawn from the rater's accuracy, mode 2 bends the candidate's ability by the
 * rater's judgement error and then shades it by attributes, employer clubs and relations. The
 * other functions follow object layouts to jobs, teams and clubs, and compare virtual table
 * targets before relying on a class's offsets. Failed reads, unknown classes and paths that are
 * not ported end in a refusal, which TRY hands up to the caller.
 */
#include "interest27/native/rater_view.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/float_conversion.hpp"
#include "interest27/native/game_date.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/person_team_job.hpp"
#include "interest27/native/rater_estimate.hpp"
#include "interest27/native/staff_job_level.hpp"

namespace tessary::interest27::native {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace view {

constexpr std::uint8_t MODE_STORED = 1;
constexpr std::uint8_t MODE_CURRENT = 2;

// The rater's slots, and the distance of his staff object below his vtordisp-adjusted sub-object.
constexpr std::uint64_t RATER_STAFF_SLOT = 0x660;
// Each constant ending in FUNCTION is the target expected in the slot named before it. The code
// reads fields directly instead of calling that function, so a different target has to refuse: the
// fields might lie elsewhere.
constexpr std::uint64_t RATER_STAFF_FUNCTION = 0x1830ce0;
constexpr std::uint64_t RATER_TEAM_SLOT = 0x3c0;
constexpr std::uint64_t RATER_TEAM_FUNCTION = 0x182fbb0;
constexpr std::uint64_t STAFF_BELOW_RATER = 0x100;
constexpr std::uint64_t RATER_ID = 12;

// The staff object's fields.
constexpr std::uint64_t STAFF_JUDGEMENT = 0x2c;
constexpr std::uint64_t STAFF_ACCURACY = 0x2d;
constexpr std::uint64_t STAFF_JOB = 0x80;
constexpr std::uint64_t STAFF_RELATIONS = 0x50;

// Jobs (contracts) and teams.
constexpr std::uint64_t JOB_KIND_SLOT = 0x88;
constexpr std::uint64_t PLAIN_JOB = 0x319a50;
constexpr std::uint64_t JOB_SECOND_KIND_SLOT = 0x68;
constexpr std::uint64_t JOB_SECOND_KIND_FUNCTION = 0x319a10;
constexpr std::uint64_t TEAM_NOT_CLUB = 0x2f;
constexpr std::uint64_t TEAM_CLUB = 0x30;
constexpr std::uint64_t CLUB_TEAMS = 0x18;

// The candidate's.
constexpr std::uint64_t MODE1_SLOT = 0x18;
constexpr std::uint64_t MODE1_FUNCTION = 0x162d130;
constexpr std::uint64_t FLAGS = 0x1ee;
constexpr std::uint64_t MARK_DAY = 0x1d4;
constexpr std::uint64_t MARK_YEAR = 0x1d6;
constexpr std::uint64_t SECOND_ABILITY = 0x266;
constexpr std::uint8_t DERIVED_FLAG = 0x40;
constexpr std::uint64_t LIST_SLOT_A = 0x2a0;
constexpr std::uint64_t LIST_FUNCTION_A = 0x15fe840;
constexpr std::uint64_t LIST_SLOT_B = 0x2b8;
constexpr std::uint64_t LIST_FUNCTION_B = 0x15fe7d0;
constexpr std::uint64_t CANDIDATE_LIST = 0x90;

// The AP object's.
constexpr std::uint64_t AP_ASSESSMENT = 0x113;
constexpr std::array<std::uint64_t, 3> AP_CONDITIONS = {0x20f, 0x213, 0x217};

// The attributes that shade the estimate, in the order they are applied, and the one that weighs a
// candidate of another club.
constexpr std::array<std::uint8_t, 4> SHADING_ATTRIBUTES = {66, 59, 65, 62};
constexpr std::uint8_t OTHER_CLUB_ATTRIBUTE = 63;

// Globals and constants.
constexpr std::uint64_t TODAY_RVA = 0x57ca3b8;
constexpr std::uint64_t DATE_OBJECT_RVA = 0x58262c0;
constexpr std::uint64_t DATE_STAMP = 0x164;
constexpr std::uint64_t PLAIN_ABILITY_SWITCH_RVA = 0x581c351;
constexpr std::uint64_t RAISE_RVA = 0x4d906d8;
constexpr std::uint64_t LOWER_RVA = 0x4dc5a44;
constexpr std::uint64_t ATTRIBUTE_SHARE_RVA = 0x4c02c38;
constexpr std::uint64_t OTHER_CLUB_SHARE_RVA = 0x4c07510;
constexpr std::uint64_t RELATION_SHARE_RVA = 0x4d90718;

// The relation walk's span limit: 100,000 entries of 16 bytes.
constexpr std::uint64_t RELATION_SIZE = 16;
constexpr std::uint64_t MAX_RELATION_SPAN = 1'600'000;

constexpr std::int32_t DAYS_A_YEAR = 365;
// Compared with a strict greater-than, so the job level first counts at 300 days.
constexpr std::int32_t RECENT_STAMP_DAYS = 299;
constexpr std::uint8_t LAST_SHADED_AGE = 23;

constexpr Refusal NO_JOB{"staff vt+0x228/0x3f0 (no job object)"};
constexpr Refusal STORED_ASSESSMENT{"0xd12800 stored assessment"};

// The RVA constants go through to_build_rva before the module base is added; code that adds one to
// the base directly would skip that translation.
std::uint64_t global(std::uint64_t module_base, std::uint64_t rva) {
    return module_base + to_build_rva(rva);
}

// The displacement is sign-extended to 64 bits first, so subtracting a negative one moves the
// address up: 0x1000 with -0x10 gives 0x1010.
std::uint64_t minus(std::uint64_t address, std::int32_t displacement) {
    return address - static_cast<std::uint64_t>(std::int64_t{displacement});
}

std::uint64_t plus(std::uint64_t address, std::int32_t displacement) {
    return address + static_cast<std::uint64_t>(std::int64_t{displacement});
}

// The staff object's base: S + the displacement at byte 8 of its table.
Ported<std::uint64_t> staff_base(const reader::MemorySource& source, std::uint64_t staff) {
    const std::uint64_t table = TRY(read_u64(source, staff, "S vbtable"));
    return plus(staff, TRY(read_i32(source, table + 8, "S vbtable[8]")));
}

// The club of a team: 0 for no team or a team that is no club's.
Ported<std::uint64_t> club_of_team(const reader::MemorySource& source, std::uint64_t team) {
    if (team == 0) return 0;
    if (TRY(read_u8(source, team + TEAM_NOT_CLUB, "team +0x2f")) != 0) return 0;
    return read_u64(source, team + TEAM_CLUB, "team +0x30");
}

// The staff's plain job (no job refuses) and the club of its team.
Ported<std::uint64_t> job_club(const reader::MemorySource& source, std::uint64_t module_base,
                               std::uint64_t base) {
    const std::uint64_t job = TRY(read_u64(source, base + STAFF_JOB, "S job"));
    if (job == 0) return refuse(NO_JOB);
    // The class is confirmed before the team at +0x18 is read. A job whose team belongs to no club
    // gives 0, which differs from the refusal for a missing job.
    TRY_VOID(expect_virtual_target(source, job, JOB_KIND_SLOT, module_base, PLAIN_JOB, "S job vt+0x88"));
    const std::uint64_t team = TRY(read_u64(source, job + 0x18, "job +0x18"));
    return club_of_team(source, team);
}

// Bit 0 of the AP's assessment flags.
Ported<bool> has_stored_assessment(const reader::MemorySource& source, std::uint64_t ap) {
    const std::uint64_t flags = TRY(virtual_base(source, ap, 8, 8, "AP vbtable[8]"));
    return (TRY(read_u8(source, flags + AP_ASSESSMENT, "AP +0x113")) & 1) != 0;
}

// The AP's person sub-object.
Ported<std::uint64_t> ap_person(const reader::MemorySource& source, std::uint64_t ap) {
    return TRY(virtual_base(source, ap, 8, 4, "AP vbtable[4]")) + 8;
}

// A contract or job that leads to a club: of kind 2 or above, or of a lower kind whose second kind is.
Ported<bool> job_counts(const reader::MemorySource& source, std::uint64_t module_base, std::uint64_t job,
                        Refusal kind_label, Refusal slot_label, Refusal second_label) {
    // A first kind of 2 or more settles the matter without the class check. Only a lower one needs
    // the second kind, whose byte at +0xc2 is relied on for the class confirmed here. The labels
    // come from the caller so that a refusal names the object it was reading.
    if (TRY(read_u8(source, job + 0x26, kind_label)) >= 2) return true;
    TRY_VOID(expect_virtual_target(source, job, JOB_SECOND_KIND_SLOT, module_base, JOB_SECOND_KIND_FUNCTION,
                                   slot_label));
    return TRY(read_u8(source, job + 0xc2, second_label)) >= 2;
}

// Current ability's error for the rater's judgement byte, scaled down for weaker candidates.
std::int32_t judgement_error(std::int8_t judgement, std::int32_t ca) {
    // The byte is brought down in steps of five: 73 gives j = 15 and an error of 5. Low and
    // negative bytes are held at j = 1, so the error is 19 at most, and it is 0 from j = 20 on.
    const std::int32_t j = (judgement + 2) / 5;
    std::int32_t err = j >= 21 ? 0 : 20 - std::max(j, 1);
    // The factors are roughly a fifth, a quarter, a third and a half, with the result cut to a
    // whole number; above 130 the error stays whole. An error of 19 becomes 3, 4, 6, 9 or 19 from
    // the weakest band to the strongest.
    if (ca < 61)
        err = err * 205 / 1024;
    else if (ca <= 80)
        err = err / 4;
    else if (ca <= 100)
        err = err * 171 / 512;
    else if (ca <= 130)
        err = err / 2;
    return err;
}

// The accuracy cap of a young candidate.
std::int32_t accuracy_cap(std::uint8_t age) {
    if (age < 16) return 7;
    if (age == 16) return 10;
    if (age == 17) return 12;
    if (age == 18) return 14;
    if (age == 19) return 17;
    // The weight in rater_mode1_estimate reaches 20 at most, so from age 20 on this cap has no
    // effect.
    return 22;
}

// The relation value the staff holds towards the AP's person: the first entry for it of kind 1 (as it is)
// or 2 (negated); 0 when there is none.
Ported<std::int32_t> relation_value(const reader::MemorySource& source, std::uint64_t relations,
                                    std::uint64_t ap) {
    const std::uint64_t begin = TRY(read_u64(source, relations, "relations begin"));
    const std::uint64_t end = TRY(read_u64(source, relations + 8, "relations end"));
    // The difference is unsigned, so an end below the begin wraps to a huge span and is refused by
    // the same test.
    if (end - begin > MAX_RELATION_SPAN) return refuse("S relations bounds");
    if (begin == end) return 0;
    const std::uint64_t target = TRY(ap_person(source, ap));
    // A span that is not empty but shorter than one entry still counts as one; otherwise a partial
    // entry at the end is dropped, so 40 bytes give 2 entries.
    const std::uint64_t count = std::max<std::uint64_t>((end - begin) / RELATION_SIZE, 1);
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t entry = begin + i * RELATION_SIZE;
        // An entry holds its target at 0, its kind at 11 and a signed value at 12. A matching
        // entry of a kind other than 1 or 2 does not end the walk, so a later entry for the same
        // person can still count.
        if (TRY(read_u64(source, entry, "relation target")) != target) continue;
        const auto value = static_cast<std::int8_t>(TRY(read_u8(source, entry + 12, "relation value")));
        const std::uint8_t kind = TRY(read_u8(source, entry + 11, "relation kind"));
        if (kind == 1) return value;
        if (kind == 2) return -value;
    }
    return 0;
}

// Mode 2: the rater's view of current ability.
Ported<std::int32_t> current_view(const reader::MemorySource& source, const EvalContext& context,
                                  std::uint64_t r, std::uint64_t s, bool skip_club_check) {
    const std::uint64_t c = context.person;
    const std::uint64_t module = context.module_base;
    const std::uint64_t ap = TRY(person_vt680(source, c, module));
    const std::int32_t v = TRY(candidate_ca_byte(source, c, module));
    // With the switch at 1 the ability is returned as read, without error, shading or clamp. This
    // comes before the rater's job is looked at, so a rater without a job does not refuse here.
    if (TRY(read_u8(source, global(module, PLAIN_ABILITY_SWITCH_RVA), "G 0x581c351")) == 1) return v;

    const std::uint64_t base = TRY(staff_base(source, s));
    const std::uint64_t rater_club = TRY(job_club(source, module, base));
    // The AP is read only when it is not null, and a stored assessment matters only for a rater
    // whose job leads to a club.
    if (ap != 0 && rater_club != 0 && TRY(has_stored_assessment(source, ap)))
        return refuse(STORED_ASSESSMENT);

    const std::int32_t w = TRY(candidate_value_260(source, c, module));
    const auto judgement = static_cast<std::int8_t>(TRY(read_u8(source, s + STAFF_JUDGEMENT, "S +0x2c")));
    const std::int32_t ca = TRY(candidate_ca(source, c, module));
    // Dividing by 50 makes w comparable with ca: a w of 6500 stands against ca as 130.
    const std::int32_t u = w / 50;
    const std::int32_t err = judgement_error(judgement, ca);

    // The estimate starts at v and moves in the direction of u - ca, by no more than that
    // difference or the scaled error. A difference of 12 with a scaled error of 4 raises v by 4; a
    // difference of 2 raises it by 2.
    const std::int32_t diff = u - ca;
    std::int32_t est = v;
    if (diff > 0) {
        const float k = TRY(read_f32(source, global(module, RAISE_RVA), "K 0x4d906d8"));
        est = v + std::min(diff, single_scaled(err, k));
    } else if (diff < 0) {
        // std::max picks the step nearer to zero only when both are negative. As err is never
        // below 0, the minus sign has to come from this constant.
        const float k = TRY(read_f32(source, global(module, LOWER_RVA), "K 0x4dc5a44"));
        est = v + std::max(diff, single_scaled(err, k));
    }

    // With an older date stamp the staff job level, shaded by staff_fit_shading, is added on top.
    // The two bounds then hold the result within err of v: v = 120, err = 5 and a sum of 131 give
    // 125. A more recent stamp skips both the addition and the bounds.
    if (TRY(days_since_date_stamp(source, module)) > RECENT_STAMP_DAYS) {
        std::int32_t d = TRY(staff_job_level(source, module, s, c));
        d = TRY(staff_fit_shading(source, context, r, rater_club, d, est));
        est = wrapping_add(d, est);
        est = std::max(est, v - err);
        est = std::min(est, v + err);
    }

    // The steps below need the AP for its person and its condition bytes, so without one the
    // estimate ends here, already in whole points.
    if (ap == 0) return std::clamp(est, 1, 200);

    const float k = TRY(read_f32(source, global(module, ATTRIBUTE_SHARE_RVA), "K 0x4c02c38"));
    // From here on d counts ESTIMATE_UNIT parts to the point, so that shares smaller than a point
    // still add up before estimate_points rounds them.
    std::int32_t d = wrapping_mul(est, ESTIMATE_UNIT);
    // Each share is taken from the d left by the attributes before it, so reordering the list can
    // change the result. Values from 6 to 14 leave d alone; 17 adds a share for 3 steps, and 4
    // takes away a share for 2.
    for (std::uint8_t attribute : SHADING_ATTRIBUTES) {
        const std::int32_t a = TRY(contract_attribute_byte(source, c, module, attribute));
        if (a > 14)
            d = wrapping_add(d, scaled_share(a - 14, d, k));
        else if (a <= 5)
            d = wrapping_sub(d, scaled_share(6 - a, d, k));
    }

    if (!skip_club_check) {
        const std::uint64_t staff_person = TRY(virtual_base(source, s, 0, 4, "S vbtable[4]"));
        const std::uint64_t k1 = TRY(object_employer_club(source, module, staff_person));
        const std::uint64_t k2 = TRY(object_employer_club(source, module, TRY(ap_person(source, ap))));
        // The clubs are compared by address. Two persons without a club both give 0 and count as
        // being at the same club.
        if (k1 != k2) {
            const std::int32_t m = TRY(contract_attribute_byte(source, c, module, OTHER_CLUB_ATTRIBUTE));
            if (m >= 15) {
                const float k3 = TRY(read_f32(source, global(module, OTHER_CLUB_SHARE_RVA), "K 0x4c07510"));
                // Attribute 63 acts from 15 upwards: 17 gives a share for 3 steps. j1 is worked
                // out on d before anything is taken off, while the share for the conditions below
                // uses the d already reduced by j1.
                const std::int32_t j1 = scaled_share(m - 14, d, k3);
                std::uint8_t b = 0;
                // The highest of the three condition bytes decides. From 20 on it costs a further
                // share, for 3 steps when b is 22.
                for (std::uint64_t offset : AP_CONDITIONS)
                    b = std::max(b, TRY(ap_condition_byte(source, ap, offset)));
                d = wrapping_sub(d, j1);
                if (b >= 20) d = wrapping_sub(d, scaled_share(b - 19, d, k3));
            }
            // The floor holds for every candidate of a different club, also when attribute 63 is
            // below 15 and nothing was taken off.
            d = std::max(d, 1);
        }
    }

    // The relations hang on the displaced base, not on s, from which the judgement byte was read.
    const std::uint64_t relations = TRY(read_u64(source, base + STAFF_RELATIONS, "S relations"));
    if (relations != 0) {
        const std::int32_t value = TRY(relation_value(source, relations, ap));
        if (value != 0) {
            const float k4 = TRY(read_f32(source, global(module, RELATION_SHARE_RVA), "K 0x4d90718"));
            // A negative relation value lowers d. A value of 0, which also stands for no entry,
            // leaves d as it is and skips the read of the constant.
            d = wrapping_add(d, scaled_share(value, d, k4));
        }
    }
    return estimate_points(d);
}

} // namespace view
} // namespace

// Turns units into whole points: a remainder of 110 is dropped, one of 111 adds a point. In C++
// the remainder takes the sign of the dividend, hence the mirrored test for negative units. The
// clamp comes last, so zero or negative units give 1.
std::int32_t estimate_points(std::int32_t units) {
    std::int32_t points = units / ESTIMATE_UNIT;
    const std::int32_t remainder = units % ESTIMATE_UNIT;
    if (remainder >= 111) ++points;
    if (remainder <= -111) --points;
    return std::clamp(points, 1, 200);
}

Ported<std::uint64_t> rater_staff_object(const reader::MemorySource& source, std::uint64_t rater_sub_object) {
    using namespace view;
    // The vtordisp is the 32-bit value stored just before the sub-object. It is taken off first,
    // and the staff object then starts 0x100 below: a sub-object at 0x5000 with a vtordisp of 0
    // gives 0x4f00.
    const std::int32_t vtordisp = TRY(read_i32(source, rater_sub_object - 4, "vtordisp"));
    return minus(rater_sub_object, vtordisp) - STAFF_BELOW_RATER;
}

Ported<std::int32_t> days_since_date_stamp(const reader::MemorySource& source, std::uint64_t module_base) {
    using namespace view;
    const std::uint64_t object = TRY(read_u64(source, global(module_base, DATE_OBJECT_RVA), "G 0x58262c0"));
    if (object == 0) return refuse("G 0x58262c0 null");
    const GameDate today = TRY(read_game_date(source, global(module_base, TODAY_RVA)));
    const GameDate stamp = TRY(read_game_date(source, object + DATE_STAMP));
    const std::int32_t days =
        std::int32_t{today.day & GAME_DAY_MASK} - std::int32_t{stamp.day & GAME_DAY_MASK};
    // Each year counts as 365 days, so leap days are left out. Day 10 against day 300 of the year
    // before gives 10 - 300 + 365 = 75; a stamp later than today gives a negative count.
    return days + DAYS_A_YEAR * (std::int32_t{today.year} - std::int32_t{stamp.year});
}

Ported<std::int32_t> staff_fit_shading(const reader::MemorySource& source, const EvalContext& context,
                                       std::uint64_t rater_sub_object, std::uint64_t rater_club,
                                       std::int32_t fit, std::int32_t estimate) {
    using namespace view;
    const std::uint64_t c = context.person;
    const std::uint64_t module = context.module_base;
    if (fit > 0) {
        // A contract_150 value above 14 cuts a positive fit to a third, rounded down: 7 becomes 2.
        // The list guard below is then not reached.
        if (TRY(contract_150(source, c, module)) > 14) return fit / 3;
        // Run only for its refusal; the value it returns is not used.
        TRY_VOID(candidate_list_guard(source, module, c, rater_club));
        return fit;
    }
    if (fit == 0) return 0;
    const std::uint64_t rater_team = TRY(rater_club_team0(source, module, rater_sub_object));
    if (rater_team == TRY(candidate_contract_team(source, module, c)))
        return refuse("person vt+0x628 (player of the rater's club) not ported");
    const std::uint8_t age = TRY(person_age(source, c, module, context.day, context.year));
    if (age > LAST_SHADED_AGE) return fit;
    const std::int32_t g = TRY(stored_estimate(source, c, module));
    if (g - estimate <= 0) return fit;
    // A stored estimate above the current one softens a negative fit. A gap of 20 sets the bound
    // at 4 - 10 = -6, so -9 becomes -6 while -3 stays. From a gap of 50 the bound is 0 and the
    // negative fit disappears.
    return std::max(fit, std::min((g - estimate) / 5, 10) - 10);
}

Ported<std::int32_t> rater_staff_path(const reader::MemorySource& source, const EvalContext& context,
                                      std::uint64_t rater_sub_object, std::uint8_t mode,
                                      bool skip_club_check) {
    using namespace view;
    if (context.person == 0) return 0;
    // Checked before the staff object is worked out, because the fixed distance of 0x100 is relied
    // on for this class alone.
    TRY_VOID(expect_virtual_target(source, rater_sub_object, RATER_STAFF_SLOT, context.module_base,
                                   RATER_STAFF_FUNCTION, "rater vt+0x660"));
    const std::uint64_t s = TRY(rater_staff_object(source, rater_sub_object));
    if (s == 0) return 0;
    if (mode == MODE_STORED) return rater_mode1_estimate(source, context, rater_sub_object, s);
    if (mode != MODE_CURRENT) return refuse("0xfcc6a0 MODE other than 1/2 not ported");
    return current_view(source, context, rater_sub_object, s, skip_club_check);
}

Ported<std::int32_t> rater_mode1_estimate(const reader::MemorySource& source, const EvalContext& context,
                                          std::uint64_t rater_sub_object, std::uint64_t staff) {
    using namespace view;
    const std::uint64_t c = context.person;
    const std::uint64_t module = context.module_base;
    const std::uint64_t ap = TRY(person_vt680(source, c, module));
    const std::int32_t x = TRY(stored_estimate(source, c, module));

    TRY_VOID(expect_virtual_target(source, c, MODE1_SLOT, module, MODE1_FUNCTION, "C vt+0x18"));
    const std::uint8_t flags = TRY(read_u8(source, c + FLAGS, "C +0x1ee"));
    bool derived = false;
    // The second value is derived only when bit 0x40 is set and the mark date holds the unset year
    // with day 1. The mark is read only if the bit is set.
    if ((flags & DERIVED_FLAG) != 0 && TRY(read_u16(source, c + MARK_YEAR, "date year")) == UNSET_DATE_YEAR &&
        (TRY(read_u16(source, c + MARK_DAY, "date day")) & GAME_DAY_MASK) == 1) {
        // This age is taken on the game's own current date, while the accuracy cap further down
        // uses the date of the context. The limit is exclusive: with 31, an age of 30 still
        // derives and 31 does not.
        const GameDate today = TRY(read_game_today(source, module));
        const std::uint8_t age = TRY(person_age(source, c, module, today.day, today.year));
        const std::uint8_t limit = TRY(contract_150(source, c, module)) >= 15 ? 33 : 31;
        derived = age < limit;
    }
    std::int32_t g = 0;
    // The stored value is taken as signed 16 bits and may be negative; the clamp at the end keeps
    // the result at 1 or more.
    if (derived)
        g = TRY(estimate_from_ca(source, c, module));
    else
        g = static_cast<std::int16_t>(TRY(read_u16(source, c + SECOND_ABILITY, "C +0x266")));

    const std::uint64_t person = TRY(virtual_base(source, c, 8, 4, "C vbtable[4]"));
    const std::uint32_t pid = TRY(read_u32(source, person + 0x14, "person id"));
    const std::uint32_t rid = TRY(read_u32(source, rater_sub_object + RATER_ID, "rater id"));
    // The ids are subtracted as unsigned and the result is read as signed, so their order does not
    // matter: 1010 and 1060 give t = 50 either way round.
    const auto difference = static_cast<std::int32_t>(pid - rid);
    const std::int32_t t = difference < 0 ? wrapping_sub(0, difference) : difference;

    std::int32_t u = 0;
    // The ids stand in for chance, so the same pair gets the same deviation each time. Two
    // remainders out of a hundred override the rater's accuracy: 50 leaves a weight of 1, and 49
    // gives the full 20.
    if (t % 100 == 50) {
        u = 1;
    } else if (t % 100 == 49) {
        u = 20;
    } else {
        const auto accuracy =
            static_cast<std::int8_t>(TRY(read_u8(source, staff + STAFF_ACCURACY, "S +0x2d")));
        const std::int32_t j = attribute_on_twenty_scale(accuracy);
        // The ids add 0 to 3 to the accuracy: j = 15 and t = 7 give 18, and after the shift by 2 a
        // weight of 16. Sums below 3 give 0, and sums above 22 are held at a weight of 20.
        u = j + t % 4;
        u = u < 3 ? 0 : std::min(u, 22) - 2;
    }
    const std::uint8_t age = TRY(person_age(source, c, module, context.day, context.year));
    const std::int32_t w = std::min(u, accuracy_cap(age));

    // As in current_view, a stored assessment refuses only for a rater with a club. job_club is
    // reached only in that case, and itself refuses when there is no job.
    if (ap != 0 && TRY(has_stored_assessment(source, ap))) {
        const std::uint64_t base = TRY(staff_base(source, staff));
        if (TRY(job_club(source, module, base)) != 0) return refuse(STORED_ASSESSMENT);
    }
    // w counts twentieths of g against x: w = 15, g = 140 and x = 100 give (2100 + 500) / 20 =
    // 130. A weight of 0 leaves x alone and 20 leaves g alone.
    return std::clamp((w * g + (20 - w) * x) / 20, 1, 200);
}

Ported<std::uint64_t> object_employer_club(const reader::MemorySource& source, std::uint64_t module_base,
                                           std::uint64_t object) {
    using namespace view;
    TRY_VOID(expect_virtual_target(source, object, 0x238, module_base, 0xfa31e0, "vt+0x238"));
    // The target of slot 0x228 tells where the object keeps a direct team. The class 0x5ff070 has
    // no distance set and goes straight on to the contract.
    const std::uint64_t team_class = TRY(virtual_target(source, object, 0x228, module_base, "vt+0x228"));
    std::optional<std::uint64_t> team_distance;
    if (team_class == 0x166ab70)
        team_distance = 0x158;
    else if (team_class == 0x3b55d30)
        team_distance = 0x250;
    else if (team_class != 0x5ff070)
        return refuse("vt+0x228: untranscribed class");
    if (team_distance) {
        const std::int32_t vtordisp = TRY(read_i32(source, object - 4, "vtordisp"));
        const std::uint64_t team =
            TRY(read_u64(source, minus(object, vtordisp) - *team_distance, "team (vt+0x228)"));
        const std::uint64_t club = TRY(club_of_team(source, team));
        // A missing team, or one that is no club's, does not end the search; the contract is tried
        // next.
        if (club != 0) return club;
    }

    struct ContractClass {
        std::uint64_t rva, outer, base;
    };
    // Each row pairs the function expected in slot 0x3c0 with the two distances vt3c0_contract
    // needs for that class. A wrong pair would read an unrelated address as the contract, so an
    // unlisted function refuses.
    constexpr std::array<ContractClass, 3> CONTRACT_CLASSES = {
        {{0x166b8a0, 0x280, 0x200}, {0x182fbb0, 0x100, 0x80}, {0x3b56bb0, 0x378, 0x2f8}}};
    const std::uint64_t contract_class = TRY(virtual_target(source, object, 0x3c0, module_base, "vt+0x3c0"));
    const auto known = std::ranges::find(CONTRACT_CLASSES, contract_class, &ContractClass::rva);
    if (known == CONTRACT_CLASSES.end()) return refuse("vt+0x3c0: untranscribed class");
    const std::uint64_t contract = TRY(vt3c0_contract(source, object, known->outer, known->base));
    if (contract == 0) return 0;
    if (!TRY(job_counts(source, module_base, contract, "contract +0x26", "contract vt+0x68",
                        "contract +0xc2")))
        return 0;
    // The team comes from +0x10 of the contract, a different field from the one at +0x18 that
    // job_club follows.
    const std::uint64_t team = TRY(read_u64(source, contract + 0x10, "contract +0x10"));
    if (team == 0) return 0;
    if (TRY(read_u8(source, team + TEAM_NOT_CLUB, "team +0x2f")) != 0) return 0;
    return read_u64(source, team + TEAM_CLUB, "team +0x30");
}

Ported<std::uint64_t> vt3c0_contract(const reader::MemorySource& source, std::uint64_t object,
                                     std::uint64_t outer_offset, std::uint64_t base_offset) {
    using namespace view;
    // The path has two steps. Taking off the vtordisp gives the adjusted address, and outer_offset
    // below it lies the pointer to the table whose entry at byte 8 holds d. The contract pointer
    // then sits base_offset below the adjusted address moved by d.
    const std::int32_t vtordisp = TRY(read_i32(source, object - 4, "vtordisp"));
    const std::uint64_t adjusted = minus(object, vtordisp);
    const std::uint64_t table = TRY(read_u64(source, adjusted - outer_offset, "vbtable"));
    const std::int32_t d = TRY(read_i32(source, table + 8, "vbtable[8]"));
    return read_u64(source, plus(adjusted, d) - base_offset, "contract (vt+0x3c0)");
}

Ported<std::uint64_t> rater_club_team0(const reader::MemorySource& source, std::uint64_t module_base,
                                       std::uint64_t rater_sub_object) {
    using namespace view;
    TRY_VOID(expect_virtual_target(source, rater_sub_object, RATER_TEAM_SLOT, module_base,
                                   RATER_TEAM_FUNCTION, "rater vt+0x3c0"));
    const std::int32_t vtordisp = TRY(read_i32(source, rater_sub_object - 4, "vtordisp"));
    const std::uint64_t staff = minus(rater_sub_object, vtordisp) - STAFF_BELOW_RATER;
    const std::uint64_t table = TRY(read_u64(source, staff, "staff vbtable"));
    const std::int32_t d = TRY(read_i32(source, table + 8, "staff vbtable[8]"));
    // This is the address vt3c0_contract reaches with the distances 0x100 and 0x80: adjusted -
    // 0x100 + d + 0x80 equals adjusted + d - 0x80. A change to one of these offsets has to be made
    // in both places.
    const std::uint64_t job = TRY(read_u64(source, plus(staff, d) + STAFF_JOB, "staff job"));
    if (job == 0) return 0;
    if (!TRY(job_counts(source, module_base, job, "job +0x26", "job vt+0x68", "job +0xc2"))) return 0;
    const std::uint64_t team = TRY(read_u64(source, job + 0x10, "job +0x10"));
    const std::uint64_t club = TRY(club_of_team(source, team));
    if (club == 0) return 0;
    const std::optional<std::uint64_t> first = TRY(read_pair(source, club + CLUB_TEAMS, "club teams"));
    // An empty pair gives 0, so the caller cannot tell a club without teams from a rater without a
    // club.
    return first.value_or(0);
}

Ported<std::uint64_t> candidate_contract_team(const reader::MemorySource& source, std::uint64_t module_base,
                                              std::uint64_t candidate) {
    const std::uint64_t person = TRY(virtual_base(source, candidate, 8, 4, "person vbtable[4]"));
    // The person is reached as in ap_person: through the table entry at byte 4, then 8 bytes
    // further.
    return person_main_contract(source, module_base, person + 8);
}

// Returns false or refuses, never true. It lets a candidate through when there is no club, no list
// or a first list word of 0, and stops the estimate where the two list functions would have an
// item to work on.
Ported<bool> candidate_list_guard(const reader::MemorySource& source, std::uint64_t module_base,
                                  std::uint64_t candidate, std::uint64_t club) {
    using namespace view;
    if (club == 0) return false;
    TRY_VOID(
        expect_virtual_target(source, candidate, LIST_SLOT_A, module_base, LIST_FUNCTION_A, "C vt+0x2a0"));
    TRY_VOID(
        expect_virtual_target(source, candidate, LIST_SLOT_B, module_base, LIST_FUNCTION_B, "C vt+0x2b8"));
    const std::uint64_t p = TRY(virtual_base(source, candidate, 8, 8, "person vbtable"));
    const std::uint64_t list = TRY(read_u64(source, p + CANDIDATE_LIST, "P +0x90"));
    if (list != 0 && TRY(read_u64(source, list, "P+0x90 [0]")) != 0)
        return refuse("0x15fe840 / 0x15fe7d0 with a list item (not ported)");
    return false;
}

Ported<std::uint8_t> ap_condition_byte(const reader::MemorySource& source, std::uint64_t ap,
                                       std::uint64_t offset) {
    // Only the low six bits count, giving 0 to 63: a byte of 0x45 becomes 5 and stays below the
    // threshold of 20 in current_view.
    return static_cast<std::uint8_t>(TRY(read_u8(source, ap + offset, "AP condition byte")) & 0x3f);
}

} // namespace tessary::interest27::native
