/*
 * Decides yes or no for pairing a team's club with a counterpart by running a chain of rules over
 * the game's memory, where the first rule that settles the matter ends the evaluation. Fixed
 * exclusions come first, then continents, the same-club shortcut, continent and region rules for
 * particular clubs, the table owner's sorted table, and last the club's own three tables. The
 * sorted table can veto a pairing or let it pass on, but it does not approve one; approval by
 * table comes from the club's tables. A small struct carries the team, the person and the club id
 * through the later steps, and its person pointer must be filled before a step calls on the
 * person. A failed read or a broken bound leaves through TRY or refuse as a refusal, which is
 * distinct from the answer false.
 */
#include "interest27/native/club_team_table.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <optional>
#include <utility>

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/known_class_call.hpp"
#include "interest27/native/team_entry.hpp"

namespace tessary::interest27::native {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace club_team_table_steps {

using Pair = std::pair<std::uint32_t, std::uint32_t>;
// Each pair is ordered as club id, then counterpart id, so a ban in both directions needs two
// entries. 129 with 135 and 772 with 799 have both; 799 to 762 and 775 to 1662 are listed one way,
// and 762 to 799 is not matched here.
constexpr std::array<Pair, 6> EXCLUDED_PAIRS = {
    {{129, 135}, {135, 129}, {772, 799}, {799, 772}, {799, 762}, {775, 1662}}};

// The counterparts club 775's switch covers.
constexpr std::uint32_t CLUB_775 = 775;
// The first id is also subtracted to form the case index, so ids 5 to 146 become cases 0 to 141.
constexpr std::uint32_t SWITCH_FIRST = 5;
constexpr std::uint32_t SWITCH_LAST = 146;

// These are strides in bytes: 32 for the sorted table, 8 for the nation rows under one of its
// rows, and 16 shared by the club's three tables.
constexpr std::uint64_t SORTED_ROW_SIZE = 32;
constexpr std::uint64_t SUB_ROW_SIZE = 8;
constexpr std::uint32_t CLUB_ROW_SIZE = 16;

// As signed bytes these two are -2 and -1, so signed_positive is false for both and 254 has to be
// tested by name wherever it should reach the manager test.
constexpr std::uint8_t CODE_PERSON = 254;
constexpr std::uint8_t CODE_REFUSED = 255;

// An age window open at both ends: a minimum below this and a maximum of at least the other.
constexpr std::int32_t OPEN_MINIMUM = 15;
constexpr std::int32_t OPEN_MAXIMUM = 45;

// True for codes 1 to 127, false for 0 and for 128 to 255.
constexpr bool signed_positive(std::uint8_t code) {
    return static_cast<std::int8_t>(code) > 0;
}

// Age limits are signed bytes: a stored 200 comes back as -56, not as an age of 200.
Ported<std::int8_t> read_i8(const reader::MemorySource& source, std::uint64_t address, Refusal label) {
    return static_cast<std::int8_t>(TRY(read_u8(source, address, label)));
}

// Bit 0 of the check's result is the answer; the other bits are dropped.
Ported<bool> manager_bit(const reader::MemorySource& source, std::uint64_t module_base, std::uint64_t team) {
    return (TRY(team_manager_check(source, module_base, team)) & 1) != 0;
}

// What one evaluation of the tables works on.
struct Call {
    // Source and context are held by reference, so a Call must not outlive the evaluation that
    // built it.
    const reader::MemorySource& source;
    const EvalContext& context;
    std::uint64_t team = 0;
    std::uint64_t person_sub = 0;
    std::uint64_t person = 0; // the person's virtual base behind person_sub +0x8, when there is a person
    std::uint32_t club_id = 0;
};

// Needs call.person to be filled, which happens when person_sub is non-zero; the callers therefore
// test person_sub first.
Ported<bool> person_call(const Call& call) {
    return person_vcall_4d0(call.source, call.person, call.context.module_base);
}

Ported<std::uint8_t> person_age_of(const Call& call) {
    return person_age(call.source, call.person_sub, call.context.module_base, call.context.day,
                      call.context.year);
}

// Whether the person test of code 254 is skipped: the club id plus the person id a multiple of 5.
Ported<bool> person_id_spares(const Call& call) {
    // The sum wraps at 32 bits and is then taken as signed, which changes the remainder:
    // 4294967291 becomes -5 and counts as a multiple of 5, while unsigned it would leave 1. In the
    // plain case, club 379 with person id 1001 gives 1380 and is spared.
    const std::uint32_t id = TRY(read_u32(call.source, call.person_sub + 0xc, "person-sub +0xc"));
    return static_cast<std::int32_t>(call.club_id + id) % 5 == 0;
}

// The answer of a club-table row of a non-zero code.
Ported<bool> row_code_answer(const Call& call, std::uint8_t code, std::uint64_t row) {
    // Without a person there is no age to test, so 254 rests on the manager bit, 255 refuses and
    // the other codes accept.
    if (call.person_sub == 0) {
        if (code == CODE_PERSON) return manager_bit(call.source, call.context.module_base, call.team);
        return code != CODE_REFUSED;
    }
    if (code == CODE_REFUSED) return false;
    // The maximum comes first in these rows, at +1, and the minimum at +2. The nation rows of the
    // sorted table hold them the other way round, at +5 and +6.
    const std::int8_t maximum = TRY(read_i8(call.source, row + 1, "row +1"));
    const std::int8_t minimum = TRY(read_i8(call.source, row + 2, "row +2"));
    if (code == CODE_PERSON && !TRY(person_id_spares(call)))
        return manager_bit(call.source, call.context.module_base, call.team);
    // When the person's virtual call answers false, the row accepts whatever the age.
    if (!TRY(person_call(call))) return true;
    return row_age_window(call.source, call.context, call.team, call.person_sub, code, maximum, minimum);
}

// The steps before the tables, and the table owner's sorted table: an answer, or none to go on to the
// club tables.
using Step = Ported<std::optional<bool>>;

// The sorted table of the table owner, for the team's own club.
Step sorted_table(const Call& call, std::uint64_t table_owner, std::uint64_t counterpart) {
    const reader::MemorySource& source = call.source;
    // In this method none means the table raises no objection and the club tables decide. A
    // non-zero byte here skips the table altogether.
    if (TRY(read_u8(source, call.team + 0x2f, "team +0x2f")) != 0) return std::nullopt;
    // The key is taken from the pointer at +0x30 itself, not from the club that team_club gave the
    // caller.
    const std::uint64_t own = TRY(read_u64(source, call.team + 0x30, "team club"));
    if (own == 0) return std::nullopt;
    const auto key = static_cast<std::int32_t>(TRY(read_u32(source, own + 0xc, "club id")));
    const std::uint64_t begin = TRY(read_u64(source, table_owner + 0x650, "G +0x650"));
    const std::uint64_t end = TRY(read_u64(source, table_owner + 0x658, "G +0x658"));
    // The game takes the span as signed and bounds it from above only: a negative span searches nothing
    // and leaves the position at the begin.
    const auto span = static_cast<std::int64_t>(end - begin);
    if (span > MAX_SORTED_TABLE_SPAN) return refuse("sorted table bounds");
    std::uint64_t position = begin;
    // A lower-bound search, which needs rows in ascending signed key order. With keys 10, 20, 30
    // and key 20, count 3 probes the middle row and drops to 1, then the first row is too small,
    // so the position ends on the second row.
    for (std::int64_t count = span / static_cast<std::int64_t>(SORTED_ROW_SIZE); count > 0;) {
        const std::int64_t half = count / 2;
        const std::uint64_t mid = position + static_cast<std::uint64_t>(half) * SORTED_ROW_SIZE;
        if (TRY(sorted_row_key(source, mid)) < key) {
            position = mid + SORTED_ROW_SIZE;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    // The end position means that no row has a key as large as the one sought; it must be caught
    // before the row there is read.
    if (position == end) return std::nullopt;
    // After a search over rows in order the row found is not below the key, so ruling out a
    // greater one leaves equality.
    if (key < TRY(sorted_row_key(source, position))) return std::nullopt;

    const std::uint64_t sub_begin = TRY(read_u64(source, position + 0x8, "G row begin"));
    const std::uint64_t sub_end = TRY(read_u64(source, position + 0x10, "G row end"));
    const std::uint64_t nation = TRY(read_u64(source, counterpart + 0x170, "ENT +0x170"));
    const std::uint32_t nation_id = TRY(read_u32(source, nation + 0xc, "ENT nation id"));
    std::optional<std::uint64_t> found;
    std::uint64_t walked = 0;
    // The nation rows are scanned in stored order and need no sorting; the first match wins and
    // later duplicates are ignored. Exactly 100,000 rows may be read, and one more within the span
    // is a refusal.
    for (std::uint64_t sub = sub_begin; sub < sub_end; sub += SUB_ROW_SIZE, ++walked) {
        if (walked == MAX_TABLE_ROWS) return refuse("G row bounds");
        if (TRY(read_u32(source, sub, "G row id")) == nation_id) {
            found = sub;
            break;
        }
    }
    // A nation that the row does not list is no objection.
    if (!found) return std::nullopt;
    const std::uint64_t sub = *found;

    const std::uint8_t code = TRY(read_u8(source, sub + 4, "G row +4"));
    // Code 0 refuses here, unlike in the club's tables, where it falls through in A and B and
    // accepts in C.
    if (code == 0 || code == CODE_REFUSED) return false;
    // Turns the manager test into a step: a pass becomes none, so the club tables still have their
    // say, and a failure becomes the answer false.
    const auto person_check = [&]() -> Step {
        if (TRY(row_person_check(source, call.context.module_base, call.team, sub))) return std::nullopt;
        return false;
    };
    if (call.person_sub == 0) {
        if (code == CODE_PERSON) return person_check();
        return std::nullopt;
    }
    const std::int8_t minimum = TRY(read_i8(source, sub + 5, "G row +5"));
    const std::int8_t maximum = TRY(read_i8(source, sub + 6, "G row +6"));
    if (code == CODE_PERSON && !TRY(person_id_spares(call))) return person_check();
    if (!TRY(person_call(call))) return std::nullopt;
    // An open window skips the age lookup: 14 to 45 is open, while 15 to 45 still has the age
    // tested.
    if (minimum < OPEN_MINIMUM && maximum >= OPEN_MAXIMUM) return std::nullopt;
    const std::uint8_t age = TRY(person_age_of(call));
    // Both limits are inclusive. The age is unsigned and the limits signed, and all are compared
    // as int, so a negative maximum admits no age.
    if (minimum <= age && age <= maximum) return std::nullopt;
    const std::uint8_t again = TRY(read_u8(source, sub + 4, "G row +4"));
    // A person spared the manager test above by the multiple of 5 meets it here after all when the
    // age lies outside the window.
    if (again == CODE_PERSON) return person_check();
    // Outside the window, codes 128 to 253 refuse outright and codes 1 to 127 get a last chance
    // through the manager bit.
    if (!signed_positive(again)) return false;
    if (TRY(manager_bit(source, call.context.module_base, call.team))) return std::nullopt;
    return false;
}

// The club's tables A (by the counterpart's id) and B (by its region id), then table C (by its continent).
Ported<bool> club_tables(const Call& call, std::uint64_t club, std::int32_t counterpart_id,
                         std::int32_t region_id, std::uint64_t continent) {
    const reader::MemorySource& source = call.source;
    const auto key_of = [](const reader::MemorySource& from, std::uint64_t row) {
        return club_row_key(from, row);
    };
    // Looks up one key in the table whose begin pointer lies at begin_at and whose end pointer
    // lies 8 bytes on. None means no row, or a row of code 0, and lets the next table decide.
    const auto keyed_table = [&](std::uint64_t begin_at, Refusal begin_label, Refusal end_label,
                                 std::int32_t key) -> Step {
        const std::uint64_t begin = TRY(read_u64(source, club + begin_at, begin_label));
        const std::uint64_t end = TRY(read_u64(source, club + begin_at + 8, end_label));
        const std::optional<std::uint64_t> row =
            TRY(sorted_rows_find(begin, end, CLUB_ROW_SIZE, key, source, key_of));
        if (!row) return std::nullopt;
        const std::uint8_t code = TRY(read_u8(source, *row, "row code"));
        if (code == 0) return std::nullopt;
        return TRY(row_code_answer(call, code, *row));
    };
    // The counterpart's own row outranks its region's row, which in turn outranks its continent's
    // row.
    if (const std::optional<bool> a =
            TRY(keyed_table(0xf0, "entry +0xf0", "entry +0xf8 end", counterpart_id)))
        return *a;
    if (const std::optional<bool> b = TRY(keyed_table(0x120, "entry +0x120", "entry +0x128", region_id)))
        return *b;

    // Table C is matched on the continent's address, not on an id, so it is scanned from the start
    // rather than searched. The first matching row decides.
    const std::uint64_t begin = TRY(read_u64(source, club + 0x108, "entry +0x108"));
    const std::uint64_t end = TRY(read_u64(source, club + 0x110, "entry +0x110"));
    std::uint64_t walked = 0;
    for (std::uint64_t row = begin; row < end; row += CLUB_ROW_SIZE, ++walked) {
        if (walked == MAX_TABLE_ROWS) return refuse("entry +0x108 bounds");
        if (TRY(read_u64(source, row + 8, "row +8")) != continent) continue;
        const std::uint8_t code = TRY(read_u8(source, row, "row code"));
        // No table follows this one, so code 0 accepts here instead of passing on.
        if (code == 0) return true;
        return row_code_answer(call, code, row);
    }
    // A counterpart that none of the three tables settles is accepted.
    return true;
}

// The region rules of clubs 379 and 760, which hold with or without a person.
bool region_ruled_out(std::uint32_t club_id, std::uint32_t counterpart_id, std::uint32_t region_id) {
    const auto in = [region_id](std::initializer_list<std::uint32_t> ids) {
        return std::ranges::find(ids, region_id) != ids.end();
    };
    if (club_id == 760) return in({5, 7, 9, 11, 13, 14});
    // Region 13 is barred with two counterparts exempt, while 5, 11 and 14 are barred for all:
    // counterpart 788 passes in region 13 but not in region 14.
    if (club_id == 379)
        return (counterpart_id != 788 && counterpart_id != 796 && region_id == 13) || in({5, 11, 14});
    return false;
}

// The region rules with a person flag set: false rules the pairing out.
Ported<bool> person_region_rules(const Call& call, std::uint64_t club_region,
                                 std::optional<std::uint64_t> other_region, std::uint32_t counterpart_id,
                                 std::uint32_t region_id) {
    const reader::MemorySource& source = call.source;
    // The clubs named here are settled by the switch and return at once, so the competition checks
    // below do not apply to them.
    switch (call.club_id) {
    case 760:
    case 379:
        return !region_ruled_out(call.club_id, counterpart_id, region_id);
    case 1435:
        return region_id != 6 && region_id != 7;
    case 785:
    case 789:
        return region_id == 14;
    default:
        break;
    }
    const std::uint32_t club_region_id = TRY(read_u32(source, club_region + 0xc, "entry +0xf8 id"));
    if (call.club_id == 801) {
        const TeamCompetitionPair pair = TRY(team_competition_pair(source, call.team));
        // The competition pointer may be 0, and this flag must be tested before reading through
        // it.
        if (pair.both) {
            const std::uint64_t holder = TRY(read_u64(source, pair.competition + 0x60, "comp +0x60"));
            if (holder != 0 && TRY(read_u32(source, holder + 0xc, "comp +0x60 id")) == 801)
                return region_id == 14;
        }
    }
    // Applies when the player's present team has a club other than this one: a move into region 14
    // from another region is ruled out if the team's competition byte is above 3.
    if (other_region && club_region_id == 14) {
        const std::uint32_t other_id = TRY(read_u32(source, *other_region + 0xc, "TEAM2 +0xf8 id"));
        if (other_id != 14 && TRY(team_competition_above(source, call.team, 3))) return false;
    }
    return true;
}

} // namespace club_team_table_steps
} // namespace

// Order matters here: the exclusions and the continent check come before the same-club shortcut,
// so an excluded pair stays false even for the player's present club.
Ported<bool> club_team_table(const reader::MemorySource& source, const EvalContext& context,
                             std::uint64_t table_owner, std::uint64_t team, std::uint64_t counterpart,
                             std::uint64_t other_team, std::uint64_t person_sub) {
    namespace steps = club_team_table_steps;
    const std::uint64_t club = TRY(team_club(source, team));
    if (club == 0) return false;
    const std::uint32_t club_id = TRY(read_u32(source, club + 0xc, "entry id"));
    const std::uint32_t counterpart_id = TRY(read_u32(source, counterpart + 0xc, "ENT id"));
    const std::uint32_t team_id = TRY(read_u32(source, team + 0xc, "team id"));

    steps::Call call{source, context, team, person_sub, 0, club_id};
    // Without a person the flag stays true, so the rules for a set flag also serve that case. The
    // branches for a clear flag run solely with a person, whose pointer is then filled.
    bool person_flag = true;
    if (person_sub != 0) {
        call.person = TRY(virtual_base(source, person_sub + 0x8, 0, 4, "P+0x10 vbtable"));
        person_flag = TRY(steps::person_call(call));
    }
    if (TRY(club_pair_excluded(source, context.module_base, club_id, counterpart_id, person_flag, team_id)))
        return false;

    const std::uint64_t club_nation = TRY(read_u64(source, club + 0x170, "entry +0x170"));
    const std::uint64_t club_continent = TRY(read_u64(source, club_nation + 0xf0, "entry continent"));
    const std::uint64_t counterpart_nation = TRY(read_u64(source, counterpart + 0x170, "ENT +0x170"));
    const std::uint64_t continent = TRY(read_u64(source, counterpart_nation + 0xf0, "ENT continent"));
    if (club_continent == 0 || continent == 0) return false;

    // The region of the player's present club, when he has a team and it a club.
    std::optional<std::uint64_t> other_region;
    // With a present team, its club is what is compared, and a counterpart equal to this club
    // gives no shortcut. That comparison is made just when there is no present team.
    if (other_team != 0) {
        const std::uint64_t other_club = TRY(team_club(source, other_team));
        if (other_club == club) return true;
        if (other_club != 0) {
            const std::uint64_t other_nation = TRY(read_u64(source, other_club + 0x170, "entry +0x170"));
            other_region = TRY(read_u64(source, other_nation + 0xf8, "entry +0xf8"));
        }
    } else if (counterpart == club) {
        return true;
    }

    const std::uint32_t ec = TRY(read_u32(source, continent + 0xc, "ENT continent id"));
    const std::uint32_t cc = TRY(read_u32(source, club_continent + 0xc, "entry continent id"));
    if (person_flag) {
        if (club_id == 113 && (ec == 3 || ec == 4)) return false;
        if (club_id == 379 && ec == 3) return false;
        if (club_id == 1435 && ec == 1) return false;
        // Counterpart 379 escapes the continent 6 rule but falls to the next one: in continent 3
        // it is refused if the team's competition byte is above 1.
        if (counterpart_id != 379 && cc == 6) {
            if (ec != 1 && ec != 6) return false;
        } else if (ec == 3 && cc != 3 && TRY(team_competition_above(source, team, 1))) {
            return false;
        }
    } else {
        // With the flag clear, continent 6 pairs with itself alone; neither continent 1 nor
        // counterpart 379 is let through.
        if (cc == 6 && ec != 6) return false;
        if (club_id == 111 && ec == 3) return false;
        if (club_id == 113 && (ec == 3 || ec == 4)) return false;
    }

    // The offset is read from the nation entry; at the club entry the same +0xf8 holds the end of
    // table A.
    const std::uint64_t club_region = TRY(read_u64(source, club_nation + 0xf8, "entry +0xf8"));
    const std::uint64_t region = TRY(read_u64(source, counterpart_nation + 0xf8, "ENT +0xf8"));
    if (club_region == 0 || region == 0) return false;
    const std::uint32_t region_id = TRY(read_u32(source, region + 0xc, "ENT +0xf8 id"));
    if (person_flag) {
        if (!TRY(steps::person_region_rules(call, club_region, other_region, counterpart_id, region_id)))
            return false;
    } else {
        if (steps::region_ruled_out(club_id, counterpart_id, region_id)) return false;
        // Taken as signed 16 bits, so a stored 40000 is -25536 and does not pass the 8000 mark.
        // The check below gives no answer of its own: the evaluation goes on or ends in a refusal.
        const auto strength = static_cast<std::int16_t>(TRY(read_u16(source, team + 0xa8, "team +0xa8")));
        if (strength > 8000)
            TRY_VOID(expect_virtual_target(source, call.person, 0x660, context.module_base,
                                           PERSON_SLOT_660_RVA, "person vt+0x660: class not transcribed"));
    }

    if (const std::optional<bool> answer = TRY(steps::sorted_table(call, table_owner, counterpart)))
        return *answer;
    // The ids are made signed to match club_row_key, whose keys are signed and may be -1.
    return steps::club_tables(call, club, static_cast<std::int32_t>(counterpart_id),
                              static_cast<std::int32_t>(region_id), continent);
}

Ported<bool> club_pair_excluded(const reader::MemorySource& source, std::uint64_t module_base,
                                std::uint32_t club_id, std::uint32_t counterpart_id, bool person_flag,
                                std::uint32_t team_id) {
    namespace steps = club_team_table_steps;
    if (std::ranges::find(steps::EXCLUDED_PAIRS, steps::Pair{club_id, counterpart_id}) !=
        steps::EXCLUDED_PAIRS.end())
        return true;
    // The lower bound also protects the subtraction below: counterpart 4 minus 5 would wrap to
    // 4294967295 as a case index.
    if (club_id == steps::CLUB_775 && counterpart_id >= steps::SWITCH_FIRST &&
        counterpart_id <= steps::SWITCH_LAST) {
        const std::uint64_t target =
            TRY(jump_table_case(source, module_base, CLUB_775_JUMP_TABLE_RVA,
                                counterpart_id - steps::SWITCH_FIRST, "jump table 0x4dc2ea8"));
        // The case is recognised by its target address; a counterpart whose case leads elsewhere
        // goes on to the team rules.
        if (target == CLUB_775_EXCLUDED_CASE_RVA) return true;
    }
    if (!person_flag) return false;
    // The two team rules are opposites: team 122986 accepts counterpart 1438 alone, team 1570
    // rejects 789 alone.
    if (team_id == 122986) return counterpart_id != 1438;
    if (team_id == 1570) return counterpart_id == 789;
    return false;
}

Ported<bool> team_competition_above(const reader::MemorySource& source, std::uint64_t team,
                                    std::int32_t threshold) {
    const TeamCompetitionPair pair = TRY(team_competition_pair(source, team));
    if (!pair.both) return false;
    // A signed byte: 0xff counts as -1 and is not above a threshold of 0 or more.
    const auto weight =
        static_cast<std::int8_t>(TRY(read_u8(source, pair.competition + 0x1aa, "comp +0x1aa")));
    return weight > threshold;
}

Ported<TeamCompetitionPair> team_competition_pair(const reader::MemorySource& source, std::uint64_t team) {
    const std::uint64_t club = TRY(read_u64(source, team + 0x30, "team +0x30"));
    const std::uint64_t competition = TRY(read_u64(source, team + 0x50, "team competition"));
    // The competition is handed back even when the club is 0, so callers must look at the flag and
    // not at the pointer alone.
    return TeamCompetitionPair{club != 0 && competition != 0, competition};
}

Ported<std::int32_t> club_row_key(const reader::MemorySource& source, std::uint64_t row) {
    const std::uint64_t object = TRY(read_u64(source, row + 8, "row ptr"));
    if (object == 0) return -1;
    return static_cast<std::int32_t>(TRY(read_u32(source, object + 0xc, "row ptr id")));
}

Ported<std::int32_t> sorted_row_key(const reader::MemorySource& source, std::uint64_t row) {
    return static_cast<std::int32_t>(TRY(read_u32(source, row, "G table key")));
}

Ported<bool> row_age_window(const reader::MemorySource& source, const EvalContext& context,
                            std::uint64_t team, std::uint64_t person_sub, std::uint8_t code,
                            std::int8_t maximum, std::int8_t minimum) {
    namespace steps = club_team_table_steps;
    // Above 44 is the same bound as at least 45, and it spares the age lookup. A window of 16 to
    // 21 takes the ages 16 and 21 too.
    if (maximum > 44 && minimum < steps::OPEN_MINIMUM) return true;
    const std::uint8_t age =
        TRY(person_age(source, person_sub, context.module_base, context.day, context.year));
    if (minimum <= age && age <= maximum) return true;
    if (code == steps::CODE_PERSON || steps::signed_positive(code))
        return steps::manager_bit(source, context.module_base, team);
    return false;
}

Ported<bool> row_person_check(const reader::MemorySource& source, std::uint64_t module_base,
                              std::uint64_t team, std::uint64_t sub_row) {
    namespace steps = club_team_table_steps;
    // For code 254 this first test settles the matter, since 254 is -2 as a signed byte and is
    // stopped by the check below 1.
    if (TRY(steps::manager_bit(source, module_base, team))) return true;
    const auto code = static_cast<std::int8_t>(TRY(read_u8(source, sub_row + 4, "G row +4")));
    if (code < 1) return false;
    return steps::manager_bit(source, module_base, team);
}

} // namespace tessary::interest27::native
