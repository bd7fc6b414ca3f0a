/*
 * Lowers the score of a person whose nation is that of the evaluated club when the other club lies
 * in a different city, by 1,000 for each point a base plus two of his attributes falls short of a
 * limit. Cheap gates come first, then person_nation_entry settles the nation, then the two cities
 * are found, through the clubs' teams if a game switch allows it. The penalty is computed just
 * where a coordinate is zero; otherwise the distance would be needed and the call is refused. The
 * two rejoin entries resolve the other club first and pass it on.
 */
#include "interest27/native/club_city_nationality.hpp"

#include <array>
#include <optional>
#include <utility>

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/competition_season_gate.hpp"
#include "interest27/native/float_conversion.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/person_accessors.hpp"
#include "interest27/native/person_team_job.hpp"
#include "interest27/native/relation_modifiers.hpp"
#include "interest27/native/shared_queries.hpp"
#include "interest27/native/team_club_nation.hpp"

namespace tessary::interest27::native {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace city_term {

constexpr std::uint64_t CITY_SWITCH_RVA = 0x5820e20;
constexpr std::uint64_t NATION_MODE_RVA = 0x581c392;
constexpr std::uint32_t SECOND_NATION_FLAG = 0x1000;
constexpr std::int32_t SCORE_FLOOR_GOES_ON = -99'999;
constexpr std::int32_t PENALTY_PER_STEP = 1'000;
constexpr std::int32_t LIMIT_WITH_REGION = 30;
constexpr std::int32_t LIMIT_WITHOUT_REGION = 4'000;
// Bounds the walk in team_city, whose links come from game memory and might form a loop.
constexpr int MAX_TEAM_CITY_STEPS = 64;

// The person class the nation lookup is carried out for: its slot offsets and their reference RVAs.
constexpr std::array<std::pair<std::uint64_t, std::uint64_t>, 6> PERSON_CLASS_SLOTS{{
    {0x228, 0x166ab70},
    {0x3c0, 0x166b8a0},
    {0x4d8, 0x5ff4b0},
    {0x230, 0x166ab80},
    {0x1c8, 0x166a980},
    {0x4d0, 0x166c040},
}};

// Keeps a negative vbtable displacement negative when it is added to a 64-bit address.
constexpr std::uint64_t sign_extended(std::uint32_t value) {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(value)));
}

// The city of a club's first team when the club has no city of its own; 0 when it has no teams.
Ported<std::uint64_t> first_team_city(const reader::MemorySource& source, std::uint64_t club,
                                      Refusal begin_label, Refusal end_label, Refusal team_label) {
    const std::uint64_t begin = TRY(read_u64(source, club + 0x18, begin_label));
    const std::uint64_t end = TRY(read_u64(source, club + 0x20, end_label));
    // Equal bounds mean an empty team vector, whose first element must not be read.
    if (begin == end) return std::uint64_t{0};
    const std::uint64_t team = TRY(read_u64(source, begin, team_label));
    return team_city(source, team);
}

// Whether one of the two cities' coordinates is exactly 0.0, read in the game's order.
Ported<bool> coordinate_missing(const reader::MemorySource& source, std::uint64_t city, std::uint64_t other) {
    // Each city and the offset read of it, in order.
    const std::array<std::pair<std::uint64_t, std::uint64_t>, 4> reads{{
        {other, 0x48},
        {city, 0x4c},
        {city, 0x48},
        {other, 0x4c},
    }};
    // Stops at the first zero, so the coordinates after it are not read and cannot fail the call.
    // Keep the order: it decides which read is reported.
    for (const auto& [object, offset] : reads) {
        const float value = offset == 0x48 ? TRY(read_f32(source, object + offset, "city +0x48"))
                                           : TRY(read_f32(source, object + offset, "city +0x4c"));
        // Negative zero compares equal and counts as missing too; a NaN does not.
        if (value == 0.0F) return true;
    }
    return false;
}

// The base of the distance limit by the club's league level and nation.
Ported<std::int32_t> club_base(const reader::MemorySource& source, std::uint64_t club, std::uint64_t nation) {
    // A competition whose +0x1aa byte is 0 gives 150 whatever the nation is, and the nation id is
    // then not read. Without a competition, or with another value, the nation decides.
    if (const std::optional<TeamCompetition> own = TRY(club_team0_competition(source, club)))
        if (TRY(read_u8(source, own->competition + 0x1aa, "CLUB competition +0x1aa")) == 0) return 150;
    switch (TRY(read_u32(source, nation + 0xc, "CLUB nation id"))) {
    case 793:
    case 796:
        return 300;
    case 797:
    case 1435:
        return 400;
    default:
        return 100;
    }
}

} // namespace city_term
} // namespace

Ported<std::int32_t> club_city_nationality(const reader::MemorySource& source, const EvalContext& context,
                                           std::uint64_t other_club, std::int32_t score) {
    using namespace city_term;
    if (score < SCORE_FLOOR_GOES_ON) return score;
    const std::uint64_t club = context.club;
    // Compared as a signed byte, so 0x80 to 0xff are negative and end here together with 0 and 1.
    if (static_cast<std::int8_t>(TRY(read_u8(source, club + 0x16a, "CLUB +0x16a"))) < 2) return score;
    const std::uint64_t club_nation = TRY(read_u64(source, club + 0xd8, "CLUB nation"));

    const std::uint64_t sub_object = TRY(person_vbase4(source, context.person));
    const std::uint64_t entry = TRY(person_nation_entry(source, context.module_base, sub_object, false));
    // No entry leaves the person's nation at 0, which differs from a club nation that is set, so
    // the score normally comes back below.
    const std::uint64_t person_nation =
        entry != 0 ? TRY(read_u64(source, entry + 0x170, "nationality +0x170")) : 0;
    if (club_nation != person_nation) return score;

    if (TRY(club_policy_byte(source, context.module_base, club, context.fifth_argument())) == 1) return score;

    // Governs the fallback for both clubs: unless the byte is 1, a club without a city of its own
    // is not looked up through its teams.
    const bool from_teams =
        TRY(read_u8(source, context.module_base + to_build_rva(CITY_SWITCH_RVA), "G 0x5820e20")) == 1;
    std::uint64_t city = TRY(read_u64(source, club + 0xf8, "CLUB city"));
    if (from_teams && city == 0)
        city = TRY(first_team_city(source, club, "club teams", "club teams end", "club team0"));
    std::uint64_t other_city = TRY(read_u64(source, other_club + 0xf8, "OTHER city"));
    if (other_city == 0) {
        if (!from_teams) return score;
        other_city =
            TRY(first_team_city(source, other_club, "other teams", "other teams end", "other team0"));
        if (other_city == 0) return score;
    }
    // The evaluated club's missing city is tested this late on purpose of order: the other club's
    // reads come first, and a failure there is reported before this return.
    if (other_city == city || city == 0) return score;

    if (!TRY(coordinate_missing(source, city, other_city)))
        return refuse("0x3763740 haversine (UCRT sinf/cosf/asinf) not reproduced bit-exactly");

    // The limit of 30 lies under the smallest base, 100, so with it a penalty arises just when
    // negative attributes pull the sum down far enough.
    const std::int32_t limit =
        TRY(read_u64(source, city + 0x20, "city +0x20")) != 0 ? LIMIT_WITH_REGION : LIMIT_WITHOUT_REGION;
    const std::int32_t base = TRY(club_base(source, club, club_nation));
    const std::uint64_t person_base = TRY(virtual_base(source, context.person, 8, 8, "person vbtable"));
    const auto loyalty = static_cast<std::int8_t>(TRY(read_u8(source, person_base + 0x51, "person +0x51")));
    const auto roots = static_cast<std::int8_t>(TRY(read_u8(source, person_base + 0x54, "person +0x54")));
    // Both attributes are signed bytes and can lower the sum as well as raise it.
    const std::int32_t s = wrapping_add(wrapping_add(base, loyalty), roots);
    if (s >= limit) return score;
    // With a base of 100, attributes of 10 and 15 and a limit of 4,000, s is 125 and the score
    // drops by 1,000 * 3,875 = 3,875,000.
    return wrapping_sub(score, wrapping_mul(PENALTY_PER_STEP, wrapping_sub(limit, s)));
}

Ported<std::uint64_t> person_nation_entry(const reader::MemorySource& source, std::uint64_t module_base,
                                          std::uint64_t sub_object, bool use_team_club) {
    using namespace city_term;
    if (use_team_club) return team_club_nation(source, sub_object, module_base);
    // The fixed offsets read below hold for one class layout, so its six virtual functions are
    // verified before any of them is used.
    for (const auto& [slot, expected] : PERSON_CLASS_SLOTS)
        TRY_VOID(expect_virtual_target(source, sub_object, slot, module_base, expected,
                                       "0xfa37c0: person class not transcribed"));
    const std::uint64_t q = TRY(vtordisp_back(source, sub_object));
    const std::uint64_t table = TRY(read_u64(source, q - 0x280, "person vbtable"));
    // q is the sub-object after its vtordisp adjustment. The vbtable found 0x280 before it gives
    // the displacement to a second base, from which the job, club and nation fields are reached.
    const std::uint64_t base = q + sign_extended(TRY(read_u32(source, table + 0x8, "person vbtable[8]")));

    const std::uint64_t team = TRY(read_u64(source, q - 0x158, "person team"));
    if (team != 0) {
        const std::uint64_t club = TRY(read_u64(source, team + 0x30, "team club"));
        const std::uint8_t other = TRY(read_u8(source, team + 0x2f, "team +0x2f"));
        // A team with a club and a clear +0x2f byte would take the refused call. Other teams, and
        // no team, fall through to the job.
        if (club != 0 && other == 0) return refuse("0xfa37c0: person vt+0x3b8 (0x1960ab0) not ported");
    }

    const std::uint64_t job = TRY(read_u64(source, base - 0x200, "person vt+0x3c0"));
    if (job != 0) {
        if (TRY(read_u8(source, job + 0x26, "vt3c0 +0x26")) < 2)
            return refuse("0xfa37c0: vt+0x68 @0xfa3851 not resolved");
        const std::uint64_t job_team = TRY(read_u64(source, job + 0x10, "vt3c0 team"));
        // A job without a usable team, club or nation entry is no failure; the search moves on to
        // the next source.
        if (job_team != 0 && TRY(read_u8(source, job_team + 0x2f, "team +0x2f")) == 0) {
            const std::uint64_t club = TRY(read_u64(source, job_team + 0x30, "team club"));
            if (club != 0)
                if (const std::uint64_t entry = TRY(club_nation_slot(source, club)); entry != 0) return entry;
        }
    }

    // Second source, used when the job gave no entry. A club whose entry is 0 falls through again
    // to the person's own nation.
    const std::uint64_t club = TRY(read_u64(source, base - 0x1a0, "person vt+0x230"));
    if (club != 0)
        if (const std::uint64_t entry = TRY(club_nation_slot(source, club)); entry != 0) return entry;

    const std::uint64_t nation = TRY(read_u64(source, base - 0x240, "person vt+0x1c8"));
    if (nation == 0) return std::uint64_t{0};
    std::uint64_t offset = 0x108;
    // The second entry, at +0x110 instead of +0x108, needs both the global mode and the person's
    // flag; the flag word is read just when the mode is 1.
    if (TRY(read_u8(source, module_base + to_build_rva(NATION_MODE_RVA), "G 0x581c392")) == 1 &&
        (TRY(read_u32(source, sub_object + 0x18, "person-sub +0x18")) & SECOND_NATION_FLAG) != 0)
        offset += 8;
    return read_u64(source, nation + offset, "nation entry");
}

Ported<std::uint64_t> club_nation_slot(const reader::MemorySource& source, std::uint64_t club) {
    const std::uint64_t nation = TRY(read_u64(source, club + 0xd8, "club nation"));
    if (nation == 0) return std::uint64_t{0};
    const std::uint8_t index = TRY(read_u8(source, club + 0xb9, "club +0xb9"));
    // The club's byte picks from the nation's pointer array at +0x108: index 0 reads +0x108, index
    // 2 reads +0x118. The byte is used without an upper bound.
    return read_u64(source, nation + 0x108 + 8 * std::uint64_t{index}, "nation entry");
}

Ported<std::uint64_t> team_city(const reader::MemorySource& source, std::uint64_t team) {
    using city_term::MAX_TEAM_CITY_STEPS;
    for (int step = 0; step < MAX_TEAM_CITY_STEPS; ++step) {
        const std::uint64_t home = TRY(read_u64(source, team + 0x78, "team +0x78"));
        if (home != 0) return read_u64(source, home + 0x60, "team city");
        const std::uint64_t club = TRY(read_u64(source, team + 0x30, "team club"));
        if (club == 0) return std::uint64_t{0};
        const std::optional<std::uint64_t> first = TRY(read_pair(source, club + 0x18, "club teams"));
        // When the team is already its club's first team there is nowhere further to look, and the
        // city is 0.
        if (!first || *first == team) return std::uint64_t{0};
        // Continues with the club's first team, so a team without a +0x78 object takes its city
        // from there.
        team = *first;
    }
    // Reached after 64 teams without an end, which is reported as a refusal instead of being taken
    // for a missing city.
    return refuse("team/club cycle");
}

Ported<std::int32_t> city_rejoin_entry(const reader::MemorySource& source, const EvalContext& context,
                                       std::int32_t score) {
    // The other club is resolved before the score is tested against the floor, so a refusal here
    // comes back even for a very low score.
    const std::uint64_t club = TRY(rejoined_club(source, context));
    return club_city_nationality(source, context, club, score);
}

Ported<std::int32_t> competition_rejoin_entry(const reader::MemorySource& source, const EvalContext& context,
                                              std::int32_t score) {
    const std::uint64_t club = TRY(rejoined_club(source, context));
    // Takes the same rejoined club as the city entry but hands it to the competition and nation
    // step.
    return contract_competition_nation(source, context, club, score);
}

} // namespace tessary::interest27::native
