/*
 * Adds a money term to a score: works out what the club could pay, takes off the person's present
 * pay and turns the gain into points. club_finance_nation drives the rest; it goes through a row
 * of gates that return the score untouched, then builds pay, offer, gain and term in that order.
 * finance_first_team and rival_club_check supply the youth exemption and the last gate, while
 * person_employer_club and person_job find where he works by recognising the functions in his
 * vtable. The caller's `state` outlives the call, so a nation answer found once is kept. A refused
 * read ends the call with that refusal.
 */
#include "interest27/native/club_finance_term.hpp"

#include <algorithm>
#include <array>

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/club_finance.hpp"
#include "interest27/native/evaluator_walks.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/person_accessors.hpp"
#include "interest27/native/score_main.hpp"
#include "interest27/native/shared_queries.hpp"
#include "interest27/native/team_accessors.hpp"

namespace tessary::interest27::native {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace finance_term {

// Scores below this, such as -100,000, are handed back before anything is read.
constexpr std::int32_t SCORE_FLOOR = -99'999;
constexpr std::uint8_t LOWEST_DEPTH = 8;
constexpr std::int32_t PAY_CAP = 200'000;
constexpr std::int32_t LOWEST_OFFER = 10'000;
constexpr std::uint32_t EXEMPT_COMPETITION = 130'931;
constexpr std::uint32_t NATION_133 = 133;
constexpr std::uint8_t LOAN_CONTRACT = 1;
constexpr std::int32_t RECENT_DAYS = 200;
constexpr std::int32_t SETTLED_DAYS = 501;
constexpr std::int16_t STRONG_TEAM = 9499;
constexpr std::int16_t NO_TEAM_REPUTATION = 1500;
// Membership is tested by a linear search, so the order of these ids does not matter.
constexpr std::array<std::uint32_t, 8> RIVAL_CLUB_IDS{602, 630, 676, 679, 868, 915, 1708, 1736};

constexpr std::uint64_t K_SCALE = 0x4c2a5f0;
constexpr std::uint64_t K_FINANCE_2 = 0x4c4c130;
constexpr std::uint64_t K_RECENT_MOVE = 0x4c05894;
constexpr std::uint64_t EMPLOYER_CLASS = 0xfa31e0;
constexpr std::uint64_t TEAM_CLASS_A = 0x166ab70;
constexpr std::uint64_t TEAM_CLASS_B = 0x3b55d30;
constexpr std::uint64_t JOB_CLASS = 0x166b8a0;

// Wrapping 32-bit arithmetic, as the game's code does it.
std::int32_t wrap(std::int64_t value) {
    // Going through the unsigned types keeps the low 32 bits: 2,147,483,648 becomes
    // -2,147,483,648.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

// value × the constant K, in single precision, converted as the processor converts.
Ported<std::int32_t> scaled(const reader::MemorySource& source, std::uint64_t module_base, std::uint64_t rva,
                            Refusal label, std::int32_t value) {
    const float k = TRY(read_f32(source, module_base + to_build_rva(rva), label));
    // The value becomes a float before the product, so magnitudes above 2^24 may lose their lowest
    // digits first; a double here would give other results.
    return truncating_to_i32(static_cast<float>(value) * k);
}

// Whether the finance record's first team is one the season check turns down (it never passes one).
Ported<bool> season_exempt_first_team(const reader::MemorySource& source, std::uint64_t module_base,
                                      std::uint64_t finance, std::uint64_t club) {
    const std::optional<std::uint64_t> team = TRY(finance_first_team(source, finance, club));
    // An empty optional gives false without running the season check, so a club that
    // finance_first_team passes over is not exempt.
    return team && !TRY(team_season_check(source, module_base, *team));
}

// The club of a team whose +0x2f is 0, else 0.
Ported<std::uint64_t> club_of_team(const reader::MemorySource& source, std::uint64_t team) {
    // Null is tested before the read of +0x2f, so a person without a team gives 0 and not a
    // refusal.
    if (team == 0 || TRY(read_u8(source, team + 0x2f, "team +0x2f")) != 0) return std::uint64_t{0};
    return read_u64(source, team + 0x30, "team club");
}

// The tier of a competition's reputation by which a young person's offer is lowered per year under 30.
std::int32_t youth_tier(std::int16_t reputation) {
    // The tiers are negative amounts and their bounds exclusive: 109 gives -30,000, 110 gives
    // -25,000 and 150 gives -1,000.
    if (reputation < 110) return -30'000;
    if (reputation < 130) return -25'000;
    if (reputation < 150) return -20'000;
    return -1'000;
}

} // namespace finance_term
} // namespace

// Each early return gives back the score as it came. The gates keep their order because each read
// can refuse: moving one forward could turn an unchanged score into a refusal.
Ported<std::int32_t> club_finance_nation(const reader::MemorySource& source, const EvalContext& context,
                                         std::uint64_t contract, std::int32_t& state, std::int32_t score) {
    using namespace finance_term;
    if (context.fifth_argument() < LOWEST_DEPTH || score < SCORE_FLOOR) return score;
    const std::uint64_t module_base = context.module_base;
    const std::uint64_t finance = TRY(read_u64(source, context.club + 0x150, "CLUB +0x150"));
    if (finance == 0) return score;
    const std::optional<TeamCompetition> first = TRY(club_team0_competition(source, context.club));
    if (!first) return score;
    const std::uint64_t competition = first->competition;
    if (TRY(read_u8(source, competition + 0x1aa, "CLUB competition +0x1aa")) != 0) return score;
    const std::uint64_t base = TRY(virtual_base(source, context.person, 8, 8, "person vbtable"));
    if (TRY(own_club_nation(source, context, 0)) < 0) return score;
    // Only an unknown state is looked up, and the answer is written through the reference, so a
    // later call with the same variable skips the lookup.
    if (state == 0) state = TRY(club_nation_finance(source, context));
    if (state != 1) return score;
    if (!TRY(club_finance_competition(source, context.club))) return score;

    const std::uint64_t team = TRY(person_current_team(source, context.person, module_base));
    // The rival check needs a present club, so a person without a team, with a team whose +0x2f is
    // set or with a team without a club goes straight on to the pay.
    if (team != 0 && TRY(read_u8(source, team + 0x2f, "team +0x2f")) == 0) {
        const std::uint64_t present = TRY(read_u64(source, team + 0x30, "team club"));
        if (present != 0 && TRY(rival_club_check(source, context, present, competition))) return score;
    }

    std::int32_t pay = 0;
    if (contract == 0) {
        // Without a contract the person's own figure is used, and unlike the contract figure it is
        // not capped.
        pay = TRY(read_i32(source, context.person + 0x248, "C +0x248"));
    } else {
        std::int32_t v = TRY(read_i32(source, contract + 0x20, "X +0x20"));
        if (const std::uint64_t slots = TRY(read_u64(source, base + 0x90, "person +0x90"))) {
            const std::uint64_t first_contract = TRY(read_u64(source, slots, "P+0x90 [0]"));
            // The first entry of the list at +0x90 can only raise the pay, and only when it is of
            // kind 1. With 150,000 on the contract and 230,000 on that entry, the larger is taken
            // and then capped to 200,000.
            if (first_contract != 0 &&
                TRY(evaluator::contract_kind(source, first_contract, module_base)) == LOAN_CONTRACT)
                v = std::max(v, TRY(read_i32(source, first_contract + 0x20, "loan +0x20")));
        }
        pay = std::min(v, PAY_CAP);
    }

    const std::uint64_t idn = TRY(read_u64(source, context.club + 0x100, "CLUB +0x100"));
    const std::int32_t figure = TRY(read_i32(source, idn + 0xc8, "IDN +0xc8"));
    // The smallest of the three wins: pay 30,000 and figure 120,000 give 90,000, from three times
    // the pay. Since the offer cannot exceed the cap, a person already paid 200,000 has no gain
    // and leaves the score unchanged.
    std::int32_t offer = std::min({figure, wrap(std::int64_t{3} * pay), PAY_CAP});

    // Exemption spares the offer the youth reduction. It comes from the first team failing the
    // season check, or from one competition id together with a nation byte of at least 2 and an
    // age over 25.
    bool exempt = false;
    if (TRY(season_exempt_first_team(source, module_base, finance, context.club))) {
        exempt = true;
    } else if (TRY(read_u32(source, competition + 0xc, "comp id")) == EXEMPT_COMPETITION) {
        const std::uint64_t nation = TRY(read_u64(source, base + 0x48, "person nation"));
        if (nation != 0 &&
            static_cast<std::int8_t>(TRY(read_u8(source, nation + 0x1ec, "nation +0x1ec"))) >= 2)
            exempt = TRY(person_age(source, context.person, module_base, context.day, context.year)) > 25;
    }

    const std::uint8_t age = TRY(person_age(source, context.person, module_base, context.day, context.year));
    // The difference is cut to a signed byte, so age 34 gives 252, read as -4, and the test below
    // skips the reduction; age 22 gives 8.
    const auto years_under_30 = static_cast<std::int8_t>(static_cast<std::uint8_t>(30 - age));
    if (!exempt && years_under_30 > 0) {
        const std::int16_t reputation = TRY(read_i16(source, competition + 0x188, "comp +0x188"));
        // At age 28 with reputation 140 the offer falls by 2 times 20,000, so 90,000 becomes
        // 50,000.
        offer = wrap(std::int64_t{offer} + std::int64_t{years_under_30} * youth_tier(reputation));
    }

    std::int32_t gain = wrap(std::int64_t{offer} - pay);
    // Both tests come after the youth reduction, so a reduced offer can fall under 10,000 or below
    // the present pay and end the term here. Past this line the gain is positive.
    if (offer < LOWEST_OFFER || gain <= 0) return score;
    // This scaling acts on the gain, ahead of the division by 20, so its truncation carries into
    // the term.
    if (TRY(read_i16(source, competition + 0x188, "comp +0x188")) < 150 ||
        TRY(season_exempt_first_team(source, module_base, finance, context.club)))
        gain = TRY(scaled(source, module_base, K_SCALE, "K 0x4c2a5f0", gain));

    const auto ambition = static_cast<std::int8_t>(TRY(read_u8(source, base + 0x52, "person +0x52")));
    const std::uint8_t finance_kind = TRY(read_u8(source, finance + 0x34, "finance +0x34"));
    // The division drops the remainder before the weighting: a gain of 60,000 gives 3,000, and a
    // byte of 15 at +0x52 makes it 18,000. A higher byte weakens the term; 21 cancels it.
    std::int32_t term = wrap(std::int64_t{gain / 20} * (21 - ambition));
    if (finance_kind == 2) term = TRY(scaled(source, module_base, K_FINANCE_2, "K 0x4c4c130", term));

    const std::uint16_t day = TRY(read_u16(source, base + 0xfc, "P+0xfc day"));
    const std::uint16_t year = TRY(read_u16(source, base + 0xfe, "P+0xfe year"));
    // The employer is looked up only when the date is under 200 days old, so an unrecognised class
    // cannot refuse the term of a person with an older date.
    if (TRY(days_since_date(source, module_base, day, year)) < RECENT_DAYS) {
        const std::uint64_t pv = TRY(person_vbase4(source, context.person));
        if (TRY(person_employer_club(source, module_base, pv)) != 0)
            term = TRY(scaled(source, module_base, K_RECENT_MOVE, "K 0x4c05894", term));
    }
    return wrap(std::int64_t{score} + term);
}

Ported<std::optional<std::uint64_t>> finance_first_team(const reader::MemorySource& source,
                                                        std::uint64_t finance, std::uint64_t club) {
    using namespace finance_term;
    if (TRY(read_u8(source, finance + 0x34, "finance +0x34")) != 1) return std::optional<std::uint64_t>{};
    // A club without a nation is not excluded; only a nation that is present with id 133 is.
    if (const std::uint64_t nation = TRY(read_u64(source, club + 0xd8, "CLUB nation")))
        if (TRY(read_u32(source, nation + 0xc, "CLUB nation id")) == NATION_133)
            return std::optional<std::uint64_t>{};
    return read_pair(source, club + 0x18, "club teams");
}

// Two shortcuts say yes at once: a listed id, or a first team with reputation above 9499.
// Otherwise a different competition must pass a series of comparisons, while the same competition
// skips them; both routes end in the season check of the other club's first team.
Ported<bool> rival_club_check(const reader::MemorySource& source, const EvalContext& context,
                              std::uint64_t other, std::uint64_t competition) {
    using namespace finance_term;
    const std::uint32_t id = TRY(read_u32(source, other + 0xc, "club id"));
    if (std::ranges::find(RIVAL_CLUB_IDS, id) != RIVAL_CLUB_IDS.end()) return true;

    const std::uint64_t other_begin = TRY(read_u64(source, other + 0x18, "club teams"));
    const std::uint64_t other_end = TRY(read_u64(source, other + 0x20, "club teams end"));
    std::uint64_t other_team = 0;
    std::uint64_t other_team_club = 0;
    std::uint64_t other_competition = 0;
    if (other_begin != other_end) {
        other_team = TRY(read_u64(source, other_begin, "club team0"));
        if (other_team != 0) {
            if (TRY(read_i16(source, other_team + 0xa8, "team +0xa8")) > STRONG_TEAM) return true;
            other_team_club = TRY(read_u64(source, other_team + 0x30, "team +0x30"));
            // The competition stays 0 when the first team has no club, which leads to a no below
            // unless the competitions are equal.
            if (other_team_club != 0)
                other_competition = TRY(read_u64(source, other_team + 0x50, "team competition"));
        }
    }

    const std::uint64_t begin = TRY(read_u64(source, context.club + 0x18, "club teams"));
    const std::uint64_t end = TRY(read_u64(source, context.club + 0x20, "club teams end"));
    if (other_competition != competition) {
        if (other_competition == 0) return false;
        // Equal reputations count as no, so the other competition must rank strictly higher.
        if (TRY(read_i16(source, other_competition + 0x188, "comp +0x188")) <=
            TRY(read_i16(source, competition + 0x188, "comp +0x188")))
            return false;
        // A context club without a first team is compared as 1500, so the other team then needs at
        // least 1501.
        std::int16_t other_reputation = NO_TEAM_REPUTATION;
        std::int16_t own_reputation = NO_TEAM_REPUTATION;
        if (other_team_club != 0) other_reputation = TRY(read_i16(source, other_team + 0xa8, "team +0xa8"));
        if (begin != end)
            if (const std::uint64_t own_team = TRY(read_u64(source, begin, "club team0")))
                own_reputation = TRY(read_i16(source, own_team + 0xa8, "team +0xa8"));
        if (other_reputation <= own_reputation) return false;
        const std::uint64_t base = TRY(virtual_base(source, context.person, 8, 8, "person vbtable"));
        const std::uint16_t day = TRY(read_u16(source, base + 0xfc, "P+0xfc day"));
        const std::uint16_t year = TRY(read_u16(source, base + 0xfe, "P+0xfe year"));
        // The limit itself is excluded: 500 days since the date still goes on, 501 answers no.
        if (TRY(days_since_date(source, context.module_base, day, year)) >= SETTLED_DAYS) return false;
    }

    if (begin == end) return false;
    const std::uint64_t own_team = TRY(read_u64(source, begin, "club team0"));
    // Even with matching competitions both clubs need a first team, and the other team needs a
    // club, before the season check is asked.
    if (other_begin == other_end || own_team == 0 || other_team_club == 0) return false;
    return team_season_check(source, context.module_base, other_team);
}

Ported<std::uint64_t> person_employer_club(const reader::MemorySource& source, std::uint64_t module_base,
                                           std::uint64_t pv) {
    using namespace finance_term;
    // The offsets below hold only for known classes, so the slot's target is checked before they
    // are used.
    TRY_VOID(expect_virtual_target(source, pv, 0x238, module_base, EMPLOYER_CLASS, "person vt+0x238"));
    const std::uint64_t table = TRY(read_u64(source, pv, "person vtable"));
    const std::int32_t vtordisp = TRY(read_i32(source, pv - 4, "vtordisp"));
    // Targets are turned into reference RVAs so that they can be compared with the constants on
    // the build being read.
    const std::uint64_t team_class =
        to_reference_rva(TRY(read_u64(source, table + 0x228, "person vt+0x228")) - module_base);
    std::uint64_t below = 0;
    if (team_class == TEAM_CLASS_A)
        below = 0x158;
    else if (team_class == TEAM_CLASS_B)
        below = 0x250;
    else
        return refuse("person vt+0x228: class not transcribed");
    // The vtordisp is sign-extended before the unsigned subtraction, so a negative one moves the
    // address up as intended. The distance below depends on which class the slot revealed.
    const std::uint64_t held = pv - static_cast<std::uint64_t>(std::int64_t{vtordisp}) - below;
    if (const std::uint64_t club = TRY(club_of_team(source, TRY(read_u64(source, held, "person team")))))
        return club;

    // The job is consulted only when the team gave no club, so an unrecognised job slot does not
    // refuse a person whose team already answered.
    const std::uint64_t job_class =
        to_reference_rva(TRY(read_u64(source, table + 0x3c0, "person vt+0x3c0")) - module_base);
    if (job_class != JOB_CLASS) return refuse("person vt+0x3c0: class not transcribed");
    const std::uint64_t job = TRY(person_job(source, pv));
    if (job == 0) return std::uint64_t{0};
    // Values 0 and 1 are refused, because the answer would then depend on a virtual call that is
    // not followed here.
    if (TRY(read_u8(source, job + 0x26, "job +0x26")) <= 1)
        return refuse("0xfa31e0: job vt+0x68 not resolved");
    return club_of_team(source, TRY(read_u64(source, job + 0x10, "job team")));
}

// Follows the getter's address arithmetic by hand: take off the vtordisp, read a virtual-base
// table 0x280 below, then add its entry at byte 8 and read 0x200 below that. The class is not
// checked here; person_employer_club confirms slot 0x3c0 first, and another caller must do the
// same.
Ported<std::uint64_t> person_job(const reader::MemorySource& source, std::uint64_t pv) {
    using namespace finance_term;
    const auto vtordisp = static_cast<std::uint64_t>(std::int64_t{TRY(read_i32(source, pv - 4, "vtordisp"))});
    const std::uint64_t table = TRY(read_u64(source, pv - vtordisp - 0x280, "person vbtable"));
    const auto entry =
        static_cast<std::uint64_t>(std::int64_t{TRY(read_i32(source, table + 8, "person vbtable[8]"))});
    return read_u64(source, pv - vtordisp + entry - 0x200, "person vt+0x3c0");
}

} // namespace tessary::interest27::native
