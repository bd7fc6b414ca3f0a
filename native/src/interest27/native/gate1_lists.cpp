/*
 * Judges a person against the rule lists of a nation-like object read from live game memory.
 * g1_player_list runs the person's own object and then the listed entries through gate1_rules,
 * which walks the first rule list and hands the second to g1_rules_fallback; g1_person_rules goes
 * to g1_rules_fallback directly. The senses differ: true from the first two means passed, while
 * true from the last two means a rule was matched, which gate1_rules turns into a failure. Refusal
 * is a third outcome that TRY passes straight up, so the order of checks decides whether a caller
 * sees an answer or a refusal.
 */
#include "interest27/native/gate1_lists.hpp"

#include "core/result.hpp"
#include "interest27/native/game_date.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/gate1_objects.hpp"

namespace tessary::interest27::native {

namespace {

// Player-list entries (16 bytes).
constexpr std::uint64_t PLAYER_ENTRY_SIZE = 16;
// Tells how the first eight bytes of the entry are used: as an object pointer for kind 8, as a
// number whose low 32 bits are compared with an id for the kinds of id_kind.
constexpr std::uint64_t ENTRY_KIND = 0xa;
constexpr std::uint64_t ENTRY_TYPE = 0xb;
constexpr std::uint64_t ENTRY_FLAG = 0xd;
constexpr std::uint64_t MAX_PLAYER_LIST_BYTES = G1_MAX_ELEMENTS * PLAYER_ENTRY_SIZE;

// Rule lists of a nation-like object and the fields of a rule.
constexpr std::uint64_t RULES_BEGIN = 0x90;
constexpr std::uint64_t RULES_END = 0x98;
constexpr std::uint64_t SECOND_RULES_BEGIN = 0xa8;
constexpr std::uint64_t SECOND_RULES_END = 0xb0;
constexpr std::uint64_t RULE_POINTER_SIZE = 8;
// The pointers at 0x0, 0x8, 0x10, 0x18 and 0x20 are tried in that order, and the first that is not
// null decides what the rule compares.
constexpr std::uint64_t RULE_CLUB = 0x0;
constexpr std::uint64_t RULE_MATCH_F0 = 0x8;
constexpr std::uint64_t RULE_LET_THROUGH = 0x10;
constexpr std::uint64_t RULE_MATCH_F8 = 0x18;
constexpr std::uint64_t RULE_DATED = 0x20;
constexpr std::uint64_t RULE_START = 0x28;
constexpr std::uint64_t RULE_END = 0x2c;
constexpr std::uint64_t OBJECT_F0 = 0xf0;
constexpr std::uint64_t OBJECT_F8 = 0xf8;

// Dated entries of an object (16 bytes, from +0xc0 to +0xc8).
constexpr std::uint64_t DATED_BEGIN = 0xc0;
constexpr std::uint64_t DATED_END = 0xc8;
constexpr std::uint64_t DATED_ENTRY_SIZE = 16;
constexpr std::uint64_t DATED_START = 0x8;
constexpr std::uint64_t DATED_END_DATE = 0xc;

// The second virtual base's player list record.
constexpr std::uint64_t VBASE2_PLAYER_LIST = 0x50;

constexpr Refusal UNALIGNED_RULE_LIST{"G1 0x11c1470: unaligned rule list"};
constexpr Refusal UNALIGNED_PLAYER_LIST{"G1 0xf9f130: unaligned player list"};

struct Date {
    std::uint16_t day = 0; // masked to 9 bits
    std::uint16_t year = 0;
};

// An unset date puts no limit on that side of a rule's period.
bool is_null(Date date) {
    return is_unset_date(date.day, date.year);
}
// The year decides first and the day only within one year, so day 5 of 2025 is after day 300 of
// 2024. An equal date is neither after nor before, which makes both ends of a period inclusive.
bool is_after(Date date, Date today) {
    return date.year > today.year || (date.year == today.year && date.day > today.day);
}
bool is_before(Date date, Date today) {
    return date.year < today.year || (date.year == today.year && date.day < today.day);
}

Ported<std::uint64_t> read_pointer(const reader::MemorySource& source, std::uint64_t address) {
    return read_u64(source, address, G1_READ);
}

Ported<std::uint8_t> read_byte(const reader::MemorySource& source, std::uint64_t address) {
    return read_u8(source, address, G1_READ);
}

// A stored date: the day word, then the year word.
Ported<Date> read_date(const reader::MemorySource& source, std::uint64_t address) {
    const std::uint16_t day = TRY(read_u16(source, address, G1_READ));
    const std::uint16_t year = TRY(read_u16(source, address + 2, G1_READ));
    return Date{static_cast<std::uint16_t>(day & GAME_DAY_MASK), year};
}

bool listed_entry_type(std::uint8_t type) {
    return type == 9 || type == 109 || type == 101;
}

// For these ids gate1_rules stops after the first rule list and leaves the second unread.
bool closed_nation(std::int32_t id) {
    return id == 765 || id == 785 || id == 793 || id == 801 || id == 145174 || id == 219003;
}

bool id_kind(std::uint8_t kind) {
    return (kind >= 51 && kind <= 56) || kind == 9 || kind == 6;
}

} // namespace

// Returns false at the first object that gate1_rules rejects, so a failure found early wins over a
// refusal that a later entry or id check would give. For id 758 the list is walked once more,
// looking for an entry that names the nation itself.
Ported<bool> g1_player_list(const reader::MemorySource& source, std::uint64_t module_base,
                            std::uint64_t sub_object, std::uint64_t nation) {
    if (nation == 0) return false;
    const std::int32_t vid = TRY(g1_object_id(source, nation));
    if (vid == 110) return refuse(Refusal{"G1 uncovered block 0xf9f1d9"});
    if (vid == 133) return refuse(Refusal{"G1 uncovered block 0xf9f254"});

    const std::uint64_t own = TRY(g1_person_slot_1c8(source, sub_object, module_base));
    // A null own object fails here, since gate1_rules answers false for it.
    if (!TRY(gate1_rules(source, module_base, nation, own))) return false;
    if (vid == 791 || vid == 799) return refuse(Refusal{"G1 uncovered block 0xf9f43a"});

    const std::uint64_t count = TRY(g1_player_list_count(source, sub_object, module_base));
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t entry = TRY(g1_player_list_entry(source, sub_object, module_base, i));
        if (!listed_entry_type(TRY(read_byte(source, entry + ENTRY_TYPE)))) continue;
        if (TRY(read_byte(source, entry + ENTRY_FLAG)) == 88) continue;
        const std::uint8_t kind = TRY(read_byte(source, entry + ENTRY_KIND));
        if (kind == 8) {
            const std::uint64_t object = TRY(read_pointer(source, entry));
            if (!TRY(gate1_rules(source, module_base, nation, object))) return false;
        } else if (kind == 2) {
            return refuse(Refusal{"G1 uncovered block 0xf9f796"});
        } else {
            // Refusing here keeps an entry with a listed type from being passed over without
            // having been judged.
            return refuse(Refusal{"G1 uncovered block 0xf9f738"});
        }
    }

    const std::int32_t vid_again = TRY(g1_object_id(source, nation));
    if (vid_again == 1657) return refuse(Refusal{"G1 uncovered block 0xf9fb14"});
    if (vid_again == 110) return refuse(Refusal{"G1 uncovered block 0xf9fa62"});
    if (vid_again == 755) return refuse(Refusal{"G1 uncovered block 0xf9f913"});
    if (vid_again != 758) return true;

    const std::uint64_t vbase2 = TRY(g1_person_vbase2(source, sub_object, module_base));
    if (vbase2 == 0) return true;
    const std::uint64_t list = TRY(read_pointer(source, vbase2 + VBASE2_PLAYER_LIST));
    if (list == 0) return true;
    const std::uint64_t begin = TRY(read_pointer(source, list));
    const std::uint64_t end = TRY(read_pointer(source, list + 8));
    // An end below the begin is a span far above the bound, so it refuses rather than walking nothing.
    const std::uint64_t span = end - begin;
    if (span == 0) return true;
    // The loop below stops only on equality with end, so the span must be a whole number of
    // entries.
    if (span % PLAYER_ENTRY_SIZE != 0) return refuse(UNALIGNED_PLAYER_LIST);
    const std::int32_t vid_third = TRY(g1_object_id(source, nation));
    if (span > MAX_PLAYER_LIST_BYTES) return refuse(G1_IMPLAUSIBLE_COUNT);

    for (std::uint64_t entry = begin; entry != end; entry += PLAYER_ENTRY_SIZE) {
        if (TRY(read_byte(source, entry + ENTRY_TYPE)) != 101) continue;
        const std::uint64_t value = TRY(read_pointer(source, entry));
        // An entry names the nation by address or, for the id kinds, by number: a value of 0x2f6
        // with kind 9 is id 758 and fails the person.
        if (value == nation) return false;
        const std::uint8_t kind = TRY(read_byte(source, entry + ENTRY_KIND));
        if (id_kind(kind) && static_cast<std::int32_t>(static_cast<std::uint32_t>(value)) == vid_third)
            return false;
    }
    return true;
}

// Walks the first rule list while keeping a running result in ok; a match only clears it and the
// walk goes on, because a later let-through rule can still answer true. The second list is read
// only if the nation is open and nothing has cleared ok.
Ported<bool> gate1_rules(const reader::MemorySource& source, std::uint64_t module_base, std::uint64_t nation,
                         std::uint64_t object) {
    if (object == nation || object == 0) return false;
    const std::int32_t xid = TRY(g1_object_id(source, object));
    const std::int32_t vid = TRY(g1_object_id(source, nation));
    const bool open = !closed_nation(vid);
    // This pair starts out failed, and only a let-through rule can still turn the answer to true.
    bool ok = !(vid == 215446 && xid == 800);

    const std::uint64_t begin = TRY(read_pointer(source, nation + RULES_BEGIN));
    const std::uint64_t end = TRY(read_pointer(source, nation + RULES_END));
    if (begin != end) {
        // An end below the begin counts as far more rules than the bound allows.
        const std::uint64_t span = end - begin;
        // With begin 0x1000 and end 0x1018 the span is 24, which gives 3 rules; a span of 20
        // refuses.
        if (span % RULE_POINTER_SIZE != 0) return refuse(UNALIGNED_RULE_LIST);
        const std::uint64_t count = span / RULE_POINTER_SIZE;
        if (count > G1_MAX_ELEMENTS) return refuse(G1_IMPLAUSIBLE_COUNT);

        const std::uint16_t year = TRY(g1_today_year(source, module_base));
        const std::uint16_t day = TRY(g1_today_day(source, module_base));
        const Date today{day, year};

        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint64_t rule = TRY(read_pointer(source, begin + i * RULE_POINTER_SIZE));
            if (rule == 0) continue;
            // Rules outside their period are skipped; one that starts or ends today still counts.
            const Date start = TRY(read_date(source, rule + RULE_START));
            if (!is_null(start) && is_after(start, today)) continue;
            const Date until = TRY(read_date(source, rule + RULE_END));
            if (!is_null(until) && is_before(until, today)) continue;

            if (const std::uint64_t club = TRY(read_pointer(source, rule + RULE_CLUB)); club != 0) {
                if (TRY(g1_object_id(source, club)) == xid) ok = false;
            } else if (const std::uint64_t match = TRY(read_pointer(source, rule + RULE_MATCH_F0));
                       match != 0) {
                const std::uint64_t own = TRY(read_pointer(source, object + OBJECT_F0));
                if (own == 0) continue;
                const std::int32_t wanted = TRY(g1_object_id(source, match));
                if (TRY(g1_object_id(source, own)) == wanted) ok = false;
            } else if (const std::uint64_t through = TRY(read_pointer(source, rule + RULE_LET_THROUGH));
                       through != 0) {
                // Leaves at once: it overrides failures recorded by earlier rules and skips the
                // second list.
                if (TRY(g1_object_id(source, through)) == xid) return true;
            } else if (const std::uint64_t match_f8 = TRY(read_pointer(source, rule + RULE_MATCH_F8));
                       match_f8 != 0) {
                const std::uint64_t own = TRY(read_pointer(source, object + OBJECT_F8));
                if (own == 0) continue;
                const std::int32_t wanted = TRY(g1_object_id(source, match_f8));
                if (TRY(g1_object_id(source, own)) == wanted) ok = false;
            } else if (const std::uint64_t dated = TRY(read_pointer(source, rule + RULE_DATED)); dated != 0) {
                const std::int32_t wanted = TRY(g1_object_id(source, dated));
                if (TRY(g1_find_active_entry(source, module_base, object, wanted, G1_NO_ID, G1_NO_ID)) != 0)
                    ok = false;
            }
        }
    }

    // A closed nation ends with what the first list gave, and a failure ends the same way whatever
    // the nation.
    if (!(open && ok)) return ok;
    const std::uint64_t second_end = TRY(read_pointer(source, nation + SECOND_RULES_END));
    const std::uint64_t second_begin = TRY(read_pointer(source, nation + SECOND_RULES_BEGIN));
    if (second_end == second_begin) return true;
    // A current, open-ended entry of the nation itself with target id 1, 2 or 6 lets the object
    // through before the second list is walked.
    if (TRY(g1_find_active_entry(source, module_base, nation, 1, 2, 6)) != 0) return true;
    return !TRY(g1_rules_fallback(source, module_base, nation, object));
}

Ported<std::uint64_t> g1_find_active_entry(const reader::MemorySource& source, std::uint64_t module_base,
                                           std::uint64_t object, std::int32_t a, std::int32_t b,
                                           std::int32_t c) {
    const std::uint64_t begin = TRY(read_pointer(source, object + DATED_BEGIN));
    const std::uint64_t end = TRY(read_pointer(source, object + DATED_END));
    if (begin == end) return std::uint64_t{0};
    // The game's walk: a signed count, and the first entry looked at before the count is compared.
    const std::int64_t count = static_cast<std::int64_t>(end - begin) >> 4;
    // The bound catches only large positive counts: a span of 8 shifts to 0 and an end below the
    // begin gives a negative count, and for both the loop looks at exactly one entry.
    if (count > static_cast<std::int64_t>(G1_MAX_ELEMENTS)) return refuse(G1_IMPLAUSIBLE_COUNT);

    const std::uint16_t day = TRY(g1_today_day(source, module_base));
    const std::uint16_t year = TRY(g1_today_year(source, module_base));
    const Date today{day, year};
    if (is_null(today)) return refuse(Refusal{"G1 uncovered block 0x11bbed3"});

    // An argument holding G1_NO_ID is switched off, so a stored id of -1 matches nothing; callers
    // with one wanted id fill b and c with it.
    auto matches = [a, b, c](std::int32_t id) {
        return (a != G1_NO_ID && id == a) || (b != G1_NO_ID && id == b) || (c != G1_NO_ID && id == c);
    };
    std::int64_t i = 0;
    // A continue in a do-while jumps to the condition, so ++i still runs for skipped entries.
    do {
        const std::uint64_t entry = begin + static_cast<std::uint64_t>(i) * DATED_ENTRY_SIZE;
        const std::uint64_t target = TRY(read_pointer(source, entry));
        if (target == 0 || !matches(TRY(g1_object_id(source, target)))) continue;
        const Date start = TRY(read_date(source, entry + DATED_START));
        if (!is_null(start) && is_after(start, today)) continue;
        const Date until = TRY(read_date(source, entry + DATED_END_DATE));
        // Only an entry without an end date is returned; once a started entry matches, a set end
        // date refuses whether it has passed or not.
        if (is_null(until)) return entry;
        return refuse(Refusal{"G1 uncovered block 0x11bbebc"});
    } while (++i < count);
    return std::uint64_t{0};
}

// Looks for a rule of the second list whose dated target the object currently has an entry for. It
// answers only for undated rules that use the pointer at 0x20: a start date, or any of the four
// earlier pointers, refuses, and a rule whose end year has passed is skipped.
Ported<bool> g1_rules_fallback(const reader::MemorySource& source, std::uint64_t module_base,
                               std::uint64_t nation, std::uint64_t object) {
    if (object == nation) return TRY(g1_find_active_entry(source, module_base, object, 1, 2, 6)) != 0;

    const std::uint64_t begin = TRY(read_pointer(source, nation + SECOND_RULES_BEGIN));
    const std::uint64_t end = TRY(read_pointer(source, nation + SECOND_RULES_END));
    // gate1_rules tests for an empty list before it calls; g1_person_rules does not, so an empty
    // list refuses there.
    if (begin == end) return refuse(Refusal{"G1 uncovered block 0x11c19f7"});
    // Unsigned, so that an end below the begin refuses instead of walking nothing.
    const std::uint64_t count = (end - begin) >> 3;
    if (count > G1_MAX_ELEMENTS) return refuse(G1_IMPLAUSIBLE_COUNT);

    [[maybe_unused]] const std::uint16_t day = TRY(g1_today_day(source, module_base)); // read, not used
    const std::uint16_t year = TRY(g1_today_year(source, module_base));

    bool found = false;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t rule = TRY(read_pointer(source, begin + i * RULE_POINTER_SIZE));
        if (rule == 0) continue;
        if (!is_null(TRY(read_date(source, rule + RULE_START))))
            return refuse(Refusal{"G1 uncovered block 0x11c1837"});
        if (const Date until = TRY(read_date(source, rule + RULE_END)); !is_null(until)) {
            // Only years are compared: with today in 2024, an end in 2023 skips the rule, while
            // one earlier in 2024 refuses.
            if (until.year >= year) return refuse(Refusal{"G1 uncovered block 0x11c187c"});
            continue;
        }
        if (TRY(read_pointer(source, rule + RULE_CLUB)) != 0)
            return refuse(Refusal{"G1 uncovered block 0x11c18a8"});
        if (TRY(read_pointer(source, rule + RULE_MATCH_F0)) != 0)
            return refuse(Refusal{"G1 uncovered block 0x11c18bf"});
        if (TRY(read_pointer(source, rule + RULE_LET_THROUGH)) != 0)
            return refuse(Refusal{"G1 uncovered block 0x11c18dd"});
        if (TRY(read_pointer(source, rule + RULE_MATCH_F8)) != 0)
            return refuse(Refusal{"G1 uncovered block 0x11c1958"});
        const std::uint64_t dated = TRY(read_pointer(source, rule + RULE_DATED));
        if (dated == 0) continue;
        const std::int32_t wanted = TRY(g1_object_id(source, dated));
        // A hit does not end the walk, because a later rule may still refuse, and that refusal
        // then replaces the answer.
        if (TRY(g1_find_active_entry(source, module_base, object, wanted, G1_NO_ID, G1_NO_ID)) != 0)
            found = true;
    }
    return found;
}

// Tries the person's own object first and then the objects in his player list, and answers true at
// the first one that g1_rules_fallback matches. Entries after that one are not read, so they
// cannot cause a refusal.
Ported<bool> g1_person_rules(const reader::MemorySource& source, std::uint64_t module_base,
                             std::uint64_t sub_object, std::uint64_t nation) {
    const std::uint64_t own = TRY(g1_person_slot_1c8(source, sub_object, module_base));
    if (own == 0) return false;
    // The game asks the slot again for its id check, and once more for the object it reads.
    if (TRY(g1_person_slot_1c8(source, sub_object, module_base)) != 0) {
        const std::uint64_t checked = TRY(g1_person_slot_1c8(source, sub_object, module_base));
        if (TRY(g1_object_id(source, checked)) == 766) return refuse(Refusal{"G1 uncovered block 0xfa1e94"});
    }
    // Tested only after the person's own object, so a person without one gets false even when the
    // nation is null.
    if (nation == 0) return refuse(Refusal{"G1 uncovered block 0xfa1f3c"});
    if (TRY(g1_rules_fallback(source, module_base, nation, own))) return true;
    if (TRY(g1_object_id(source, nation)) == 755) return refuse(Refusal{"G1 uncovered block 0xfa1f07"});

    const std::uint64_t count = TRY(g1_player_list_count(source, sub_object, module_base));
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t entry = TRY(g1_player_list_entry(source, sub_object, module_base, i));
        if (!listed_entry_type(TRY(read_byte(source, entry + ENTRY_TYPE)))) continue;
        if (TRY(read_byte(source, entry + ENTRY_KIND)) != 8)
            return refuse(Refusal{"G1 uncovered block 0xfa2097"});
        const std::uint64_t object = TRY(read_pointer(source, entry));
        // A null object is passed over here, whereas in g1_player_list it fails the person.
        if (object != 0 && TRY(g1_rules_fallback(source, module_base, nation, object))) return true;
    }
    return false;
}

} // namespace tessary::interest27::native
