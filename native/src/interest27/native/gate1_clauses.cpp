/*
 * Answers whether a dated clause in the person's contract has come due, working on addresses read
 * from the game's memory. The path runs from the team to its owner and the owner's nation. Two
 * rejection tests can then end the check with false, and only after them are the contract and its
 * clause list looked at. The chosen clause's days are rolled on from a date held in the person's
 * sub-object, and the result is compared with the game's today. A failed read or a branch that is
 * not followed comes back as a refusal, which is neither true nor false, so callers must keep the
 * three outcomes apart.
 */
#include "interest27/native/gate1_clauses.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/game_date.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/gate1_lists.hpp"

namespace tessary::interest27::native {

namespace {

inline constexpr Refusal UNCOVERED_FA00A8{"G1 uncovered block 0xfa00a8"};
inline constexpr Refusal UNALIGNED_CLAUSE_LIST{"G1 0xf9ff50: unaligned clause list"};
inline constexpr Refusal DATE_ROLL_UNSETTLED{"G1 0xf9ff50: date roll did not settle"};
inline constexpr Refusal COMPETITION_NOT_CACHED{
    "G1 0x10e1b90: competition not in the G 0x58333e0 cache (0xd383f0 lookup not ported)"};

// Globals, by reference RVA.
inline constexpr std::uint64_t CLAUSE_DATE_MODE_RVA = 0x581c350;
// The byte at this address is the number of entries; the entries themselves are 8-byte object
// addresses starting 8 bytes further on.
inline constexpr std::uint64_t COMPETITION_CACHE_RVA = 0x58333e0;
// The word that decides whether club 1000037 still stands for competition 116.
inline constexpr std::uint64_t CLUB_1000037_WORD_RVA = 0x5820e34;
inline constexpr std::uint16_t CLUB_1000037_WORD_LIMIT = 3568;

// The most whole years the roll takes off before it gives up on the date.
inline constexpr int MAX_ROLL_SUBTRACTIONS = 400;

// The clause list's records: 8 bytes, the value (days, signed) at +4 and the type at +6.
inline constexpr std::uint64_t CLAUSE_SIZE = 8;
// Counted in bytes, so it can be compared with end minus begin without dividing first.
inline constexpr std::uint64_t MAX_CLAUSE_SPAN = G1_MAX_ELEMENTS * CLAUSE_SIZE;
inline constexpr std::uint8_t DATED_CLAUSE_TYPE = 0x3a;

// Types of a chosen clause that a later dated clause may replace.
inline constexpr std::array<std::uint8_t, 20> REPLACEABLE_CLAUSE_TYPES = {
    3, 4, 5, 8, 9, 10, 11, 13, 14, 15, 19, 20, 21, 22, 24, 25, 26, 29, 40, 41};
// Types of a chosen clause whose days are rolled on from the person's date.
inline constexpr std::array<std::uint8_t, 8> ROLLED_CLAUSE_TYPES = {0, 16, 17, 18, 27, 31, 58, 59};

// Owners whose nation is taken through the competition cache.
inline constexpr std::array<std::int32_t, 13> CACHED_OWNER_IDS = {
    135353,   1000037,  1006711,  5626829,  23023888, 23042973, 23045969,
    23054805, 23063288, 23106323, 23107918, 23165239, 72004402};

// Looked up from club to competition only. Several clubs share a competition, so the reverse
// direction would have no single answer.
struct CachedCompetition {
    std::int32_t club;
    std::int32_t competition;
};

// The clubs a competition of the cache stands for (club 1000037 is decided by a global, apart).
inline constexpr std::array<CachedCompetition, 19> CACHED_COMPETITIONS = {{
    {407, 110},      {776279, 135},   {788860, 135},   {788867, 135},   {788869, 135},
    {5627551, 110},  {23020806, 110}, {23045969, 110}, {23054805, 110}, {23063288, 110},
    {23106323, 110}, {23023888, 135}, {23107918, 769}, {45009654, 135}, {45028193, 135},
    {45031259, 135}, {45031576, 135}, {45031577, 135}, {45031579, 135},
}};
inline constexpr std::int32_t CLUB_1000037 = 1000037;
inline constexpr std::int32_t CLUB_1000037_COMPETITION = 116;

// T is deduced from both arguments, so the value must have exactly the array's element type; a
// plain int against a uint8_t array does not compile.
template <class T, std::size_t N> constexpr bool one_of(const std::array<T, N>& values, T value) {
    return std::ranges::find(values, value) != values.end();
}

// Equals the Gregorian rule without dividing by 100 or 400: a multiple of 25 that is also a
// multiple of 16 is a multiple of 400. So 1900 is not a leap year (1900 % 16 is 12), 2000 is
// (remainder 0), and 2024, no multiple of 25, passes on % 4.
constexpr bool g1_leap_year(std::uint16_t year) {
    return year % 25 == 0 ? year % 16 == 0 : year % 4 == 0;
}

// The nation of a team's owner: +0x170 when the team's byte +0x2f is set, else +0xd8.
Ported<std::uint64_t> team_owner_nation(const reader::MemorySource& source, std::uint64_t team,
                                        std::uint64_t owner) {
    const std::uint8_t flag = TRY(read_u8(source, team + 0x2f, G1_READ));
    return read_u64(source, owner + (flag != 0 ? 0x170 : 0xd8), G1_READ);
}

// The competition id the cache is searched for, or nothing when the club stands for none.
Ported<std::optional<std::int32_t>> cached_competition_id(const reader::MemorySource& source,
                                                          std::uint64_t module_base, std::int32_t club_id) {
    if (club_id == CLUB_1000037) {
        const std::uint16_t word =
            TRY(read_u16(source, module_base + to_build_rva(CLUB_1000037_WORD_RVA), G1_READ));
        // A word of 3567 still gives 116. From 3568 on the club stands for nothing, and
        // g1_competition_cache then uses the club's own fields.
        if (word < CLUB_1000037_WORD_LIMIT) return std::optional<std::int32_t>{CLUB_1000037_COMPETITION};
        return std::optional<std::int32_t>{};
    }
    auto found = std::ranges::find(CACHED_COMPETITIONS, club_id, &CachedCompetition::club);
    if (found == CACHED_COMPETITIONS.end()) return std::optional<std::int32_t>{};
    return std::optional<std::int32_t>{found->competition};
}

// Step 3 of the check, by the owner's id: whether it answers false at once.
Ported<bool> owner_id_rejects(const Gate1Context& context, std::uint64_t sub_object, std::uint64_t team,
                              std::uint64_t owner, std::uint64_t nation, std::int32_t owner_id) {
    const reader::MemorySource& source = *context.source;
    const std::uint64_t base = context.module_base;
    // An owner with its own case is settled there and never reaches the player list test below the
    // switch.
    switch (owner_id) {
    case 1255:
        return refuse(UNCOVERED_FA00A8);
    case 5626771: {
        const std::uint64_t pc = TRY(g1_person_slot_1c8(source, sub_object, base));
        // The zero test comes first because an id can only be read from a real object; with no
        // object the owner does not reject.
        return pc != 0 && TRY(g1_object_id(source, pc)) == 109;
    }
    case 23000064: {
        const std::uint64_t pc = TRY(g1_person_slot_1c8(source, sub_object, base));
        if (pc == 0) return false;
        const std::uint64_t x = TRY(read_u64(source, pc + 0xf0, G1_READ));
        return x != 0 && TRY(g1_object_id(source, x)) == 1;
    }
    case 122986: {
        const std::uint64_t pc = TRY(g1_person_slot_1c8(source, sub_object, base));
        if (pc == 0) return false;
        const std::int32_t id = TRY(g1_object_id(source, pc));
        return id == 1438 || id == 1435;
    }
    default:
        break;
    }
    // With the byte set this step never rejects, and the cache and player list are left unread.
    if (TRY(read_u8(source, team + 0x2f, G1_READ)) != 0) return false;
    // Being in this list only selects the route. 135353, for instance, has no row in
    // CACHED_COMPETITIONS, so g1_competition_cache gives its +0xe8 or +0xd8 object.
    const std::uint64_t r = one_of(CACHED_OWNER_IDS, owner_id)
                                ? TRY(g1_competition_cache(source, base, owner))
                                : TRY(read_u64(source, owner + 0xd8, G1_READ));
    // A different nation means no rejection here; that case is taken up by
    // standing_nation_rejects. When the nations agree, the team is rejected only if g1_player_list
    // answers false.
    if (r != nation) return false;
    return !TRY(g1_player_list(source, base, sub_object, nation));
}

// Step 4: the owner's nation as the team stands for it, when it differs from the owner nation.
Ported<bool> standing_nation_rejects(const Gate1Context& context, std::uint64_t sub_object,
                                     std::uint64_t team, std::uint64_t nation) {
    const reader::MemorySource& source = *context.source;
    const std::uint64_t base = context.module_base;
    const std::uint64_t owner = TRY(read_u64(source, team + 0x30, G1_READ));
    std::uint64_t r = 0;
    // With the byte clear, the caller's nation came from the owner's +0xd8, while this route may
    // yield a cached competition or the +0xe8 object. That is how the two can differ.
    if (TRY(read_u8(source, team + 0x2f, G1_READ)) == 0)
        r = TRY(g1_competition_cache(source, base, owner));
    else if (owner != 0)
        r = TRY(read_u64(source, owner + 0x170, G1_READ));
    else
        return false;
    // An equal nation was already dealt with by owner_id_rejects, and zero gives nothing to test.
    if (r == 0 || r == nation) return false;
    return !TRY(g1_player_list(source, base, sub_object, r));
}

} // namespace

// False when the team, its owner or the nation is missing, when either rejection test fires, or
// when the clause date is still ahead. True when no clause applies: no contract, a contract with
// another owner, or no dated clause.
Ported<bool> gate1_clauses(const Gate1Context& context, std::uint64_t sub_object, std::uint64_t team) {
    const reader::MemorySource& source = *context.source;
    const std::uint64_t base = context.module_base;

    if (team == 0) return false;
    const std::uint64_t owner = TRY(read_u64(source, team + 0x30, G1_READ));
    if (owner == 0) return false;
    const std::uint64_t nation = TRY(team_owner_nation(source, team, owner));
    if (nation == 0) return false;
    const std::int32_t owner_id = TRY(g1_object_id(source, owner));
    // The order of these two calls decides which refusal is reported when both would refuse, and a
    // rejection here spares the reads of the second.
    if (TRY(owner_id_rejects(context, sub_object, team, owner, nation, owner_id))) return false;
    if (TRY(standing_nation_rejects(context, sub_object, team, nation))) return false;

    // The person's contract, when it is with this team's owner.
    const std::uint64_t contract = TRY(g1_plain_contract(source, sub_object, base));
    if (contract == 0) return true;
    const std::uint64_t contract_team = TRY(read_u64(source, contract + 0x10, G1_READ));
    // A contract without a team counts as owner 0, which does not match the non-zero owner found
    // above, so it passes as a contract with someone else.
    const std::uint64_t contract_owner =
        contract_team == 0 ? 0 : TRY(read_u64(source, contract_team + 0x30, G1_READ));
    if (contract_owner != TRY(read_u64(source, team + 0x30, G1_READ))) return true;

    const std::uint64_t begin = TRY(read_u64(source, contract + 0x68, G1_READ));
    const std::uint64_t end = TRY(read_u64(source, contract + 0x70, G1_READ));
    // Unsigned, so an end below begin wraps to a huge span and is refused by one of the checks
    // below.
    const std::uint64_t span = end - begin;
    if (span == 0) return true;
    // The loop stops only when record equals end exactly; with a span of 12, say, it would step
    // from 8 to 16 and run past the list.
    if (span % CLAUSE_SIZE != 0) return refuse(UNALIGNED_CLAUSE_LIST);
    if (span > MAX_CLAUSE_SPAN) return refuse(G1_IMPLAUSIBLE_COUNT);

    // The dated clause: the first, unless a later one replaces it.
    std::optional<std::uint64_t> chosen;
    for (std::uint64_t record = begin; record != end; record += CLAUSE_SIZE) {
        if (TRY(read_u8(source, record + 6, G1_READ)) != DATED_CLAUSE_TYPE) continue;
        if (!chosen) {
            chosen = record;
            continue;
        }
        if (!one_of(REPLACEABLE_CLAUSE_TYPES, TRY(read_u8(source, *chosen + 6, G1_READ)))) continue;
        if (static_cast<std::int16_t>(TRY(read_u16(source, *chosen + 4, G1_READ))) >= 0) chosen = record;
    }
    if (!chosen) return true;

    // This date stays in force when the days are negative or the mode is 1, 2 or 3, and goes
    // through the same comparison as a rolled one.
    G1Date clause_date{.year = UNSET_DATE_YEAR, .day = 1};
    // The cast brings back the sign: a stored 0xffff is -1 and leaves the date unset.
    const auto days = static_cast<std::int16_t>(TRY(read_u16(source, *chosen + 4, G1_READ)));
    if (days >= 0) {
        const std::uint8_t mode = TRY(g1_global_u8(source, base, CLAUSE_DATE_MODE_RVA));
        if (mode != 1 && mode != 2 && mode != 3 &&
            one_of(ROLLED_CLAUSE_TYPES, TRY(read_u8(source, *chosen + 6, G1_READ)))) {
            const std::uint16_t year = TRY(read_u16(source, sub_object + 0x46, G1_READ));
            // The mask keeps the day bits of the word, so other bits stored with them cannot shift
            // the date.
            const auto day =
                static_cast<std::uint16_t>(TRY(read_u16(source, sub_object + 0x44, G1_READ)) & GAME_DAY_MASK);
            clause_date = TRY(g1_date_roll(year, day, days));
        }
    }

    const std::uint16_t today_year = TRY(g1_today_year(source, base));
    // The day matters only within the same year, and today's day is read only then. A clause dated
    // on today itself counts as reached.
    if (clause_date.year != today_year) return clause_date.year < today_year;
    return clause_date.day <= TRY(g1_today_day(source, base));
}

// Year 2024, day 360, add 10: d starts at 369, which does not fit a leap year, so 366 comes off
// and the year becomes 2025. The remaining 3 fits, and the result is day 4 of 2025.
Ported<G1Date> g1_date_roll(std::uint16_t year, std::uint16_t day, std::int16_t add) {
    // The day counted from 0, in the game's 16-bit arithmetic.
    auto sum = static_cast<std::uint16_t>(day + static_cast<std::uint16_t>(add));
    // Counting from 0 lets a common year hold 0 to 364 and a leap year 0 to 365. The 16-bit casts
    // are part of the result: wider arithmetic would differ once the value passes 32767.
    auto d = static_cast<std::int16_t>(static_cast<std::uint16_t>(sum - 1));
    int subtractions = 0;
    while (true) {
        const bool leap = g1_leap_year(year);
        if (leap ? d < 366 : d <= 364) break;
        if (++subtractions == MAX_ROLL_SUBTRACTIONS) return refuse(DATE_ROLL_UNSETTLED);
        // Takes off the length of the year being left, so the leap test has to be made before the
        // year moves on.
        d = static_cast<std::int16_t>(d - (leap ? 366 : 365));
        year = static_cast<std::uint16_t>(year + 1);
    }
    // Back to counting from 1. The largest day, 366, fits in the 9 bits kept.
    return G1Date{.year = year, .day = static_cast<std::uint16_t>(static_cast<std::uint16_t>(d + 1) & 0x1ff)};
}

// May return 0 when both of the club's own fields are 0, so callers must be ready for it.
Ported<std::uint64_t> g1_competition_cache(const reader::MemorySource& source, std::uint64_t module_base,
                                           std::uint64_t club) {
    const std::int32_t club_id = TRY(g1_object_id(source, club));
    const std::optional<std::int32_t> wanted = TRY(cached_competition_id(source, module_base, club_id));
    if (wanted) {
        const std::uint8_t count = TRY(g1_global_u8(source, module_base, COMPETITION_CACHE_RVA));
        const std::uint64_t entries = module_base + to_build_rva(COMPETITION_CACHE_RVA) + 8;
        for (std::uint64_t j = 0; j < count; ++j) {
            const std::uint64_t competition = TRY(read_u64(source, entries + 8 * j, G1_READ));
            // The first entry with the wanted id wins.
            if (TRY(g1_object_id(source, competition)) == *wanted) return competition;
        }
        // A club that stands for a competition never falls back to its own fields; using them
        // would give a different object from the one the table calls for.
        return refuse(COMPETITION_NOT_CACHED);
    }
    const std::uint64_t own = TRY(read_u64(source, club + 0xe8, G1_READ));
    if (own != 0) return own;
    return read_u64(source, club + 0xd8, G1_READ);
}

} // namespace tessary::interest27::native
