/*
 * Works out single steps of a club's interest score by reading the game's memory: the club a
 * person's team belongs to, and score changes from finances, objectives, the manager's standing
 * and a recent move. It does not run the game's virtual functions; it looks up which function a
 * slot holds, compares that with known ones and then reads the fields belonging to that class, and
 * an unknown function gives a refusal instead of a guess. Failed reads and refusals leave through
 * TRY, so no half-finished score comes out. The score terms hand the running score back unchanged
 * when a condition is not met, and two of them also report whether they acted. Nothing is written
 * to the game and no state is kept between calls.
 */
#include "interest27/native/club_evaluator_terms.hpp"

#include <array>
#include <optional>

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/float_conversion.hpp"
#include "interest27/native/game_date.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/known_class_call.hpp"
#include "interest27/native/manager_details.hpp"
#include "interest27/native/person_team_job.hpp"

namespace tessary::interest27::native {
namespace {
namespace evaluator_terms {

// These four are functions held by a person's slots 0x238 and 0x228. They are compared directly
// with what virtual_slot_rva returns, without to_build_rva, so both sides must use the same
// numbering.
constexpr std::uint64_t EMPLOYER_CHECK = 0xfa31e0;
constexpr std::uint64_t NO_TEAM_CLASS = 0x5ff070;
// Classes A and B both hold a team pointer, but at different distances below the adjusted base:
// 0x158 for A and 0x250 for B.
constexpr std::uint64_t TEAM_CLASS_A = 0x166ab70;
constexpr std::uint64_t TEAM_CLASS_B = 0x3b55d30;

// The contract getters behind slot 0x3c0 and the offsets their virtual-base step uses.
struct ContractGetter {
    // The function found in the slot; a row is chosen by an exact match on it.
    std::uint64_t rva;
    // Distance below the adjusted base at which the virtual-base table pointer is read.
    std::uint64_t a;
    // Distance below the adjusted base from which the table's displacement is then counted.
    std::uint64_t b;
};
// In all four rows `a` is 0x80 more than `b`, so the displacement is counted from 0x80 bytes above
// the table pointer. A new row has to come with both offsets of its class, since a wrong pair
// would read an unrelated address.
constexpr std::array<ContractGetter, 4> CONTRACT_GETTERS = {{
    {0xf6f2e0, 0x440, 0x3c0},
    {0x166b8a0, 0x280, 0x200},
    {0x182fbb0, 0x100, 0x80},
    {0x3b56bb0, 0x378, 0x2f8},
}};
// Functions of contract slot 0x68, consulted only for contract types 0 and 1: the first rules the
// contract's team out, the second makes the answer depend on the byte at +0xc2.
constexpr std::uint64_t CONTRACT_KIND_NONE = 0x319c40;
constexpr std::uint64_t CONTRACT_KIND_C2 = 0x319a10;

constexpr std::uint64_t FINANCE_PLAIN = 0x114cdb0;
constexpr std::uint64_t FINANCE_FLAGGED = 0x1436910;
// Unlike the two functions above, this is the address of a float, which k_times_c260 reads as its
// factor.
constexpr std::uint64_t FINANCE_CONSTANT = 0x4c42134;

constexpr std::uint64_t OBJECTIVES_GLOBAL = 0x581f5c8;
constexpr std::uint64_t OBJECTIVES_GLOBAL_CLASS = 0x1bcc510;
constexpr std::uint64_t OBJECTIVES_CONSTANT = 0x4c074f4;

// The addresses of two separate mode bytes next to each other; the manager term tests this one
// first.
constexpr std::uint64_t DATE_MODE = 0x581c351;
constexpr std::uint64_t DETAILS_MODE = 0x581c350;
constexpr std::uint64_t MANAGER_JUMP_TABLE = 0x50466b4;

// The one function of contract slot 0x88 for which the ring is read. The four below end the term
// with the score unchanged, and anything else is refused.
constexpr std::uint64_t RING_CONTRACT_PLAIN = 0x319a50;
constexpr std::array<std::uint64_t, 4> RING_CONTRACT_SKIPPED = {0xc29f40, 0x1d4e270, 0x38b3f50, 0x319f30};
constexpr std::uint64_t RING_CONTRACT_D0 = 0x319ab0;
constexpr std::uint64_t TEAM_LISTS = 0x58207a8;
constexpr std::uint64_t CITY_SWITCH = 0x5820e20;
constexpr std::uint64_t TODAY = 0x57ca3b8;
// Year 1900 together with day 1 marks an entry's second date, at +4 and +6, as not set.
constexpr std::uint16_t RING_YEAR_UNSET = 1900;
constexpr std::uint16_t RING_CODE_EXCLUDED = 791;
// Serves both as the length of the window and as the start of the countdown in the penalty, so
// changing it moves the cut-off and the size of the penalty together.
constexpr std::int32_t RING_DAYS = 30;

// Addresses of globals go through to_build_rva before the module base is added; adding a constant
// to the base directly would skip that translation.
std::uint64_t global_address(std::uint64_t module_base, std::uint64_t rva) {
    return module_base + to_build_rva(rva);
}

// Sign-extends a 32-bit displacement so that a negative one works in unsigned address arithmetic:
// 0xfffffff0 becomes -16, and adding it moves the address back by 16 bytes.
std::uint64_t signed_step(std::uint32_t value) {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(value)));
}

// Keeps "the term did nothing" apart from a term that acted but changed the score by 0.
constexpr AppliedScore not_applied(std::int32_t s) {
    return {.score = s, .applied = false};
}

// Step 5 and 6 of the team's club: the contract's own team, when the contract's kind lets it count.
Ported<std::uint64_t> contract_team_club(const reader::MemorySource& source, std::uint64_t module_base,
                                         std::uint64_t contract) {
    const std::uint8_t type = TRY(read_u8(source, contract + 0x26, "contract +0x26"));
    // Only types 0 and 1 need the class test; a contract of another type goes straight to its
    // team.
    if (type == 0 || type == 1) {
        const std::uint64_t kind =
            TRY(virtual_slot_rva(source, contract, 0x68, module_base, "contract vt+0x68"));
        if (kind == CONTRACT_KIND_NONE) return std::uint64_t{0};
        if (kind != CONTRACT_KIND_C2) return refuse("contract vt+0x68: untranscribed class");
        const std::uint8_t c2 = TRY(read_u8(source, contract + 0xc2, "contract +0xc2"));
        if (c2 == 0 || c2 == 1) return std::uint64_t{0};
    }
    const std::uint64_t team = TRY(read_u64(source, contract + 0x10, "contract +0x10"));
    if (team == 0) return std::uint64_t{0};
    // A non-zero byte here means the team's club does not count, the same test person_team_club
    // makes on the person's own team.
    if (TRY(read_u8(source, team + 0x2f, "contract team +0x2f")) != 0) return std::uint64_t{0};
    return read_u64(source, team + 0x30, "contract team +0x30");
}

// The newest ring entry the term looks at: undated, of type 13, 22 or 36; none when no entry is.
Ported<std::optional<std::uint64_t>> newest_ring_move(const reader::MemorySource& source,
                                                      std::uint64_t ring) {
    const std::uint8_t count = TRY(read_u8(source, ring, "ring count"));
    if (count == 0) return std::optional<std::uint64_t>{};
    const std::uint8_t start = TRY(read_u8(source, ring + 0x58, "ring start"));
    // Walks from the newest entry to the oldest. The ring has ten slots and `start` is the oldest,
    // so positions past 9 wrap: with start 7 and count 5 the slots visited are 1, 0, 9, 8, 7. With
    // start 0 the -1 is cancelled by i, which is at least 1.
    for (std::uint64_t i = count; i >= 1; --i) {
        const std::uint64_t slot = start - 1 + i < 10 ? start - 1 + i : start + i - 11;
        const std::uint64_t entry = TRY(read_u64(source, ring + 8 + 8 * slot, "ring entry"));
        // An empty slot or an unsuitable entry does not end the search; an older entry can still
        // be the one returned.
        if (entry == 0) continue;
        if (TRY(read_u16(source, entry + 6, "ring entry +6")) != RING_YEAR_UNSET) continue;
        if ((TRY(read_u16(source, entry + 4, "ring entry +4")) & GAME_DAY_MASK) != 1) continue;
        const std::uint8_t type = TRY(read_u8(source, entry + 0x19, "ring entry type"));
        if (type != 13 && type != 22 && type != 36) continue;
        return std::optional<std::uint64_t>{entry};
    }
    return std::optional<std::uint64_t>{};
}

// The club of the team at index `id` of the game's team list (G 0x58207a8 +0x80, or +0x60 when the city
// switch is off); nothing when the index lies outside a list or the team is null.
Ported<std::optional<std::uint64_t>> ring_team(const reader::MemorySource& source, std::uint64_t module_base,
                                               std::int32_t id) {
    // The index must not be negative: neither bound below rejects one, and the cast would turn -1
    // into the address before the list. contract_ring_term drops negative ids before it calls.
    const std::uint64_t lists = TRY(read_u64(source, global_address(module_base, TEAM_LISTS), "G 0x58207a8"));
    // Here +0x80 holds a pointer to a separate begin/end pair, while the +0x60 list has its begin
    // and end directly in the `lists` object.
    const std::uint64_t list = TRY(read_u64(source, lists + 0x80, "G 0x58207a8 +0x80"));
    const std::uint64_t begin = TRY(read_u64(source, list, "+0x80 begin"));
    const std::uint64_t end = TRY(read_u64(source, list + 8, "+0x80 end"));
    // The game's signed element count: an id above the last index, also of an empty or reversed list, ends.
    const std::int64_t length = static_cast<std::int64_t>(end - begin) / 8;
    if (std::int64_t{id} > length - 1) return std::optional<std::uint64_t>{};
    std::uint64_t first = begin;
    std::int64_t count = length;
    // Even when the other list supplies the team, the index has already had to fit the +0x80 list,
    // so it must lie within both. With 10 and 6 elements, index 7 passes the first test and gives
    // nothing at the second.
    if (TRY(read_u8(source, global_address(module_base, CITY_SWITCH), "G 0x5820e20")) != 1) {
        first = TRY(read_u64(source, lists + 0x60, "+0x60 begin"));
        const std::uint64_t last = TRY(read_u64(source, lists + 0x68, "+0x60 end"));
        count = static_cast<std::int64_t>(last - first) / 8;
    }
    if (std::int64_t{id} >= count) return std::optional<std::uint64_t>{};
    const std::uint64_t team =
        TRY(read_u64(source, first + 8 * static_cast<std::uint64_t>(id), "ring club team"));
    if (team == 0) return std::optional<std::uint64_t>{};
    return std::optional<std::uint64_t>{team};
}

} // namespace evaluator_terms
} // namespace

// Tries two sources in order: the team the person's own class points to, then the team of his
// contract. The first wins only if its +0x2f byte is 0 and its club is non-zero; otherwise the
// contract decides, and 0 means neither gave a club.
Ported<std::uint64_t> person_team_club(const reader::MemorySource& source, std::uint64_t module_base,
                                       std::uint64_t b8) {
    using namespace evaluator_terms;
    // This check comes before any result, so a person of an unknown class is refused even if his
    // team could be read.
    if (TRY(virtual_slot_rva(source, b8, 0x238, module_base, "person vt+0x238")) != EMPLOYER_CHECK)
        return refuse("person vt+0x238: untranscribed class");
    const std::uint64_t team_class = TRY(virtual_slot_rva(source, b8, 0x228, module_base, "person vt+0x228"));
    if (team_class == TEAM_CLASS_A || team_class == TEAM_CLASS_B) {
        const std::uint64_t h = TRY(vtordisp_back(source, b8)) - (team_class == TEAM_CLASS_A ? 0x158 : 0x250);
        const std::uint64_t team = TRY(read_u64(source, h, "person team"));
        if (team != 0) {
            const std::uint8_t none = TRY(read_u8(source, team + 0x2f, "team +0x2f"));
            const std::uint64_t club = TRY(read_u64(source, team + 0x30, "team +0x30"));
            if (none == 0 && club != 0) return club;
        }
    } else if (team_class != NO_TEAM_CLASS) {
        // NO_TEAM_CLASS goes on to the contract without reading a team; only an unrecognised
        // function is refused.
        return refuse("person vt+0x228: untranscribed class");
    }
    const std::uint64_t getter = TRY(virtual_slot_rva(source, b8, 0x3c0, module_base, "person vt+0x3c0"));
    const ContractGetter* known = nullptr;
    for (const ContractGetter& row : CONTRACT_GETTERS)
        if (row.rva == getter) known = &row;
    if (known == nullptr) return refuse("person vt+0x3c0: untranscribed class");
    // getter_object gives the address of the field that holds the contract pointer, not the
    // contract itself, hence the further read.
    const std::uint64_t holder = TRY(getter_object(source, b8, known->a, known->b));
    const std::uint64_t contract = TRY(read_u64(source, holder, "person contract (vt+0x3c0)"));
    if (contract == 0) return std::uint64_t{0};
    return contract_team_club(source, module_base, contract);
}

// Finds a field through a virtual base: undo the adjustment stored 4 bytes before `v`, read the
// table pointer `a` below that, then add the table's entry at byte 8 to the point `b` below. With
// adjustment 0, a 0x440, b 0x3c0 and an entry of 0x10, the result is v - 0x3b0.
Ported<std::uint64_t> getter_object(const reader::MemorySource& source, std::uint64_t v, std::uint64_t a,
                                    std::uint64_t b) {
    using namespace evaluator_terms;
    const std::uint64_t back = v - signed_step(TRY(read_u32(source, v - 4, "vtordisp")));
    const std::uint64_t table = TRY(read_u64(source, back - a, "getter vbtable"));
    const std::uint32_t d = TRY(read_u32(source, table + 8, "getter vbtable[8]"));
    return back - b + signed_step(d);
}

// A result of 0 covers three cases: the club has no first team, the team's +0x30 is null, or the
// field at +0x50 is itself 0.
Ported<std::uint64_t> club_first_team_competition(const reader::MemorySource& source, std::uint64_t club) {
    const std::optional<std::uint64_t> team = TRY(club_first_team(source, club));
    if (!team) return std::uint64_t{0};
    if (TRY(read_u64(source, *team + 0x30, "team0 +0x30")) == 0) return std::uint64_t{0};
    return read_u64(source, *team + 0x50, "team0 +0x50");
}

Ported<AppliedScore> cur_finance_flag_term(const reader::MemorySource& source, std::uint64_t module_base,
                                           std::uint64_t person, std::uint64_t current, std::int32_t s) {
    using namespace evaluator_terms;
    std::uint64_t finance = TRY(read_u64(source, current + 0x150, "CUR +0x150"));
    // A club without a finance object leaves the score alone before any class is looked up, so
    // this case cannot be refused.
    if (finance == 0) return not_applied(s);
    const std::uint64_t kind =
        TRY(virtual_slot_rva(source, finance, 0x38, module_base, "CUR finance vt+0x38"));
    if (kind != FINANCE_PLAIN && kind != FINANCE_FLAGGED)
        return refuse("CUR finance vt+0x38: untranscribed class");
    // The pointer is read afresh after the class lookup and tested for null again, because the
    // flag is read through this second value.
    finance = TRY(read_u64(source, current + 0x150, "CUR +0x150"));
    if (kind == FINANCE_PLAIN || finance == 0) return not_applied(s);
    // The flag's position comes from the active build profile, so the offset in the label below
    // holds for one build only.
    const std::uint64_t offset = active_build_profile().get().finance_flag_offset;
    const std::uint8_t flag = TRY(read_u8(source, finance + offset, "finance flag (27.0.1 +0x8a5)"));
    if (flag != 1 && flag != 2) return not_applied(s);
    const std::int32_t raise = TRY(k_times_c260(source, module_base, person, FINANCE_CONSTANT));
    // `applied` is true here even when the raise works out as 0, for example when the person's
    // +0x260 value is 0.
    return AppliedScore{.score = wrapping_add(s, raise), .applied = true};
}

Ported<std::int32_t> club_objectives_term(const reader::MemorySource& source, std::uint64_t module_base,
                                          std::uint64_t person, std::uint64_t current, std::int32_t s) {
    using namespace evaluator_terms;
    const std::uint64_t global =
        TRY(read_u64(source, global_address(module_base, OBJECTIVES_GLOBAL), "G 0x581f5c8"));
    // The global's class is checked before the team is looked up, so an unknown class refuses the
    // term even for a club that would have left the score unchanged.
    TRY_VOID(expect_virtual_target(source, global, 0x78, module_base, OBJECTIVES_GLOBAL_CLASS,
                                   "G 0x581f5c8 vt+0x78: untranscribed class"));
    const std::optional<std::uint64_t> team = TRY(club_first_team(source, current));
    if (!team) return s;
    const std::uint64_t holder = TRY(read_u64(source, *team + 0xa0, "team0 +0xa0"));
    const std::uint64_t details = TRY(read_u64(source, holder + 0xc8, "manager details"));
    if (details == 0) return s;
    const std::uint8_t kind = TRY(read_u8(source, details + 0x74, "manager details kind"));
    if (kind != 1 && kind != 3 && kind != 4) return s;
    const std::uint64_t record = TRY(read_u64(source, details + 0x78, "manager details +0x78"));
    const GameVector objectives = TRY(read_vector(source, record, 8, "objectives"));
    std::uint64_t found = 0;
    // Kind 94 has priority over 95 wherever they stand: the whole list is searched for 94 first,
    // so a list holding 95 and then 94 still yields the 94. Only objectives with 1 at +0x38 are
    // considered.
    for (const std::uint8_t wanted : {std::uint8_t{94}, std::uint8_t{95}}) {
        for (std::uint64_t i = 0; i < objectives.count && found == 0; ++i) {
            const std::uint64_t objective = TRY(read_u64(source, objectives.begin + 8 * i, "objective"));
            if (TRY(read_u8(source, objective + 0x38, "objective +0x38")) != 1) continue;
            if (TRY(read_u8(source, objective + 0x2c, "objective +0x2c")) == wanted) found = objective;
        }
        if (found != 0) break;
    }
    if (found == 0) return s;
    // Tested only on the objective chosen. If a 94 fails here the score stays as it is, and a 95
    // in the same list is not tried.
    if (TRY(read_u8(source, found + 0x39, "objective +0x39")) != 0) return s;
    return wrapping_add(s, TRY(k_times_c260(source, module_base, person, OBJECTIVES_CONSTANT)));
}

Ported<std::int32_t> human_manager_mode_term(const reader::MemorySource& source, const EvalContext& context,
                                             std::int32_t s) {
    using namespace evaluator_terms;
    const std::uint64_t base = context.module_base;
    const std::uint8_t date_mode = TRY(read_u8(source, global_address(base, DATE_MODE), "G 0x581c351"));
    // Date modes 1 and 2 switch the whole term off before anything about the club or its manager
    // is read.
    if (date_mode == 1 || date_mode == 2) return s;
    const std::uint8_t mode = TRY(read_u8(source, global_address(base, DETAILS_MODE), "G 0x581c350"));
    if (mode < 1 || mode > 3) return s;
    const std::optional<std::uint64_t> team = TRY(club_first_team(source, context.club));
    if (!team) return s;
    const std::uint64_t manager = TRY(read_u64(source, *team + 0x80, "team0 +0x80"));
    if (manager == 0) return s;
    // The slot checks and the step back to `h` work on this virtual base, not on the manager
    // pointer itself.
    const std::uint64_t v = TRY(virtual_base(source, manager, 0, 4, "manager vbtable"));
    TRY_VOID(
        expect_virtual_target(source, v, 0x1a8, base, 0xf6e340, "manager vt+0x1a8: untranscribed class"));
    TRY_VOID(
        expect_virtual_target(source, v, 0x698, base, 0xf706a0, "manager vt+0x698: untranscribed class"));
    const std::uint64_t h = TRY(vtordisp_back(source, v));
    // manager_job_club is given h - 0x440, so this value would hand it a null address.
    if (h == 0x440) return s;
    const std::uint8_t level = TRY(manager_job_club(source, context, context.person, h - 0x440, 1));
    // The narrowing to 8 bits lets one comparison reject both ends: levels 0 and 1 wrap to 254 and
    // 255, and levels above 6 give more than 4. Levels 2 to 6 become table indexes 0 to 4.
    const auto k = static_cast<std::uint8_t>(level - 2);
    if (k > 4) return s;
    const std::uint64_t target =
        TRY(jump_table_case(source, base, MANAGER_JUMP_TABLE, k, "jump table 0x50466b4"));
    // Which level leads to which change is decided by the table in the game's memory, not by the
    // order of these cases. A target outside the five known ones is refused.
    switch (target) {
    case 0x37576f4:
        return wrapping_add(s, -1000);
    case 0x37576fb:
        return wrapping_add(s, 5000);
    case 0x3757702:
        return wrapping_add(s, 1000);
    case 0x375770d:
        // A floor and not a bonus: 12,000 is lifted to 30,000, while 31,000 stays as it is.
        return s < 30000 ? 30000 : s;
    case 0x3757723:
        return s;
    default:
        return refuse("jump table 0x50466b4: unknown target");
    }
}

// Takes points off for a move within the last 30 days, fading as the move gets older. A run of
// conditions must hold first, and the first that fails returns the score unchanged and not
// applied; an unknown contract class is refused instead.
Ported<AppliedScore> contract_ring_term(const reader::MemorySource& source, const EvalContext& context,
                                        RingCodeCheck check, std::uint64_t p, std::uint64_t contract,
                                        std::int32_t s) {
    using namespace evaluator_terms;
    const std::uint64_t base = context.module_base;
    const std::uint64_t kind = TRY(virtual_slot_rva(source, contract, 0x88, base, "contract vt+0x88"));
    for (const std::uint64_t skipped : RING_CONTRACT_SKIPPED)
        if (kind == skipped) return not_applied(s);
    if (kind != RING_CONTRACT_PLAIN) return refuse("contract vt+0x88: untranscribed class");
    TRY_VOID(expect_virtual_target(source, contract, 0xd0, base, RING_CONTRACT_D0,
                                   "contract vt+0xd0: untranscribed class"));
    if (TRY(read_u8(source, contract + 0xc3, "contract +0xc3")) != 1) return not_applied(s);
    const std::uint64_t ring = TRY(read_u64(source, contract + 0x30, "contract +0x30 ring"));
    if (ring == 0) return not_applied(s);
    const std::optional<std::uint64_t> entry = TRY(newest_ring_move(source, ring));
    if (!entry) return not_applied(s);

    const std::uint16_t code = TRY(read_u16(source, *entry + 0x16, "ring entry +0x16"));
    // The excluded code is dropped before `check` is called, so the caller's check never sees it.
    if (code == RING_CODE_EXCLUDED) return not_applied(s);
    if (!TRY(check(source, context, code))) return not_applied(s);
    const auto id = static_cast<std::int32_t>(TRY(read_u32(source, *entry + 8, "ring entry +8")));
    if (id < 0) return not_applied(s);
    const std::optional<std::uint64_t> team = TRY(ring_team(source, base, id));
    if (!team) return not_applied(s);
    // A move whose team belongs to the evaluated club costs nothing. The +0x2f byte must be 0 for
    // the team's club to count in this comparison.
    if (TRY(read_u8(source, *team + 0x2f, "team +0x2f")) == 0 &&
        TRY(read_u64(source, *team + 0x30, "team +0x30")) == context.club)
        return not_applied(s);

    const GameDate today = TRY(read_game_date(source, global_address(base, TODAY)));
    // This is the entry's first date, at its start; newest_ring_move tested the second one, at +4,
    // for being unset.
    const GameDate moved = TRY(read_game_date(source, *entry));
    // Each year of difference counts as 365 days, leap years too. A move on day 360 of one year
    // seen on day 5 of the next gives 5 - 360 + 365 = 10 days.
    const std::int32_t days =
        wrapping_add((today.day & GAME_DAY_MASK) - (moved.day & GAME_DAY_MASK),
                     wrapping_mul(365, std::int32_t{today.year} - std::int32_t{moved.year}));
    if (days > RING_DAYS - 1) return not_applied(s);
    // The byte is signed, so a negative weight makes the penalty negative and the subtraction
    // below raises the score.
    const auto weight = static_cast<std::int8_t>(TRY(read_u8(source, p + 0x51, "person +0x51")));
    // Falls in a straight line with age: 10 days and a weight of 15 give 10 * 20 * 15 = 3,000
    // points, and day 29, the last that counts, gives 10 * 15 = 150.
    const std::int32_t penalty = wrapping_mul(wrapping_mul(10, wrapping_sub(RING_DAYS, days)), weight);
    return AppliedScore{.score = wrapping_sub(s, penalty), .applied = true};
}

// Returns only the change, which the finance and objectives terms add to their score. `rva` must
// be the address of a float. A product too large for 32 bits is held at the limit by the
// conversion, whereas the callers' addition wraps.
Ported<std::int32_t> k_times_c260(const reader::MemorySource& source, std::uint64_t module_base,
                                  std::uint64_t person, std::uint64_t rva) {
    const float k = TRY(read_f32(source, module_base + to_build_rva(rva), "K (0x3756050)"));
    const auto value = static_cast<std::int16_t>(TRY(read_u16(source, person + 0x260, "C +0x260")));
    return saturating_to_i32(k * static_cast<float>(value));
}

Ported<std::int32_t> person_c260(const reader::MemorySource& source, std::uint64_t person) {
    // The cast to a signed 16-bit value has to come before the widening: stored 0xffff must give
    // -1, not 65,535.
    return static_cast<std::int16_t>(TRY(read_u16(source, person + 0x260, "C +0x260")));
}

} // namespace tessary::interest27::native
