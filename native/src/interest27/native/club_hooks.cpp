/*
 * Answers the club evaluator's side questions about the person, his current club and the context's
 * club, and refuses where the game's path leads into code not followed here. The hooks gate first:
 * they give a neutral answer as soon as one condition fails, and only what passes the gates
 * reaches a veto, a flag or a refusal. team_manager, team_nation_entry and the contract readers
 * serve them by checking a vtable target or the game's mode before trusting an offset. Since a
 * refusal outranks a neutral answer, the order of the reads is part of the result.
 */
#include "interest27/native/club_hooks.hpp"

#include <algorithm>
#include <array>

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/contract_vt88.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/person_team_job.hpp"
#include "interest27/native/team_club_nation.hpp"

namespace tessary::interest27::native {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace club_hooks {

constexpr std::array<std::uint32_t, 29> SPECIAL_TEAM_IDS = {
    164040,   31051842, 72006961, 72006962, 72006963, 72006964, 72006965,   72006966,   72006967,  72006968,
    72006970, 72006971, 72006972, 72006973, 72006974, 72023745, 72023748,   72023794,   72037352,  72037354,
    72042356, 72042360, 72047536, 72049317, 72053495, 90086693, 2000034550, 2000034551, 2000153734};
// special_team_hook looks ids up by binary search, so a new id must go in at its sorted place or
// the build stops here.
static_assert(std::ranges::is_sorted(SPECIAL_TEAM_IDS));

// Game globals (reference-build RVAs).
constexpr std::uint64_t GAME_MODE = 0x581c353;
constexpr std::uint64_t DATE_MODE = 0x581c351;
// The day and the year are neighbouring 16-bit values, which lets contract_end_date_as fetch both
// with one 32-bit read from this address.
constexpr std::uint64_t TODAY_DAY = 0x57ca3b8;
constexpr std::uint64_t TODAY_YEAR = 0x57ca3ba;

// Reference-build targets of the slots read here.
constexpr std::uint64_t MANAGER_NONE_TARGETS[] = {0x5ff820, 0xf706c0};
// This target means the manager is found by address arithmetic, while the two targets above mean
// there is none; team_manager refuses others.
constexpr std::uint64_t MANAGER_FIELD_TARGET = 0xf706b0;
constexpr std::uint64_t CONTRACT_C3_TARGET = 0x319ab0;
constexpr std::uint64_t CONTRACT_57_TARGET = 0x319b20;
constexpr std::uint64_t CONTRACT_END_TARGET = 0x23ca7e0;

constexpr std::uint16_t NATION_AT_792 = 792;
constexpr std::uint16_t TEAM_NATION_776 = 776;
constexpr std::uint32_t NATIONAL_COMPETITION_ID = 40;
// The value lies one below the finance term's floor of -99,999, so that term hands a vetoed score
// back unchanged.
constexpr std::int32_t VETO = -100'000;

std::uint64_t global(std::uint64_t module_base, std::uint64_t rva) {
    // The constants are offsets of the reference build, so each is translated to the running build
    // before the module base is added.
    return module_base + to_build_rva(rva);
}

// Whether the game's modes give teams a nation entry through their competition.
Ported<bool> nation_entries_in_use(const reader::MemorySource& source, std::uint64_t module_base) {
    const std::uint8_t game_mode = TRY(read_u8(source, global(module_base, GAME_MODE), "G 0x581c353"));
    // The second global is read only when the first is 1, so in other modes a failure to read it
    // cannot refuse the call.
    if (game_mode != 1) return false;
    const std::uint8_t date_mode = TRY(read_u8(source, global(module_base, DATE_MODE), "G 0x581c351"));
    return date_mode != 1 && date_mode != 2;
}

// The candidate's base at byte 8 of its table ("P").
Ported<std::uint64_t> person_base(const reader::MemorySource& source, std::uint64_t candidate) {
    return virtual_base(source, candidate, 8, 8, "person vbtable");
}

// The candidate's base at byte 4 of its table ("V"; the person sub-object is V + 8).
Ported<std::uint64_t> person_sub_base(const reader::MemorySource& source, std::uint64_t candidate) {
    return virtual_base(source, candidate, 8, 4, "person vbtable[4]");
}

// Whether the list at P + 0x90 holds a first entry.
Ported<bool> person_list_entry(const reader::MemorySource& source, std::uint64_t p) {
    const std::uint64_t list = TRY(read_u64(source, p + 0x90, "P +0x90"));
    // A null list and a list whose first entry is null both count as no entry.
    if (list == 0) return false;
    return TRY(read_u64(source, list, "P+0x90 [0]")) != 0;
}

// The first team of the club at `club`, 0 for none.
Ported<std::uint64_t> first_team(const reader::MemorySource& source, std::uint64_t club, Refusal label) {
    const std::optional<std::uint64_t> team = TRY(read_pair(source, club + 0x18, label));
    // An empty vector becomes 0, the same as a null first item, so callers need only one test.
    return team.value_or(0);
}

bool is_leap(std::uint32_t year) {
    // Centuries count only when divisible by 400: 2000 is a leap year, 1900 is not.
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

} // namespace club_hooks
} // namespace

std::span<const std::uint32_t> special_team_ids() {
    // The span points at a constant array with static storage, so it stays valid for the whole
    // run.
    return club_hooks::SPECIAL_TEAM_IDS;
}

// The result is either 0 or a refusal. The refusal is reached only by a listed first team of the
// current club while nation entries are in use, and the context club's entry can still turn it
// into 0.
Ported<std::int32_t> special_team_hook(const reader::MemorySource& source, const EvalContext& context,
                                       std::uint64_t current) {
    const std::uint64_t team = TRY(club_hooks::first_team(source, current, "CUR teams"));
    if (team == 0) return 0;
    if (!TRY(club_hooks::nation_entries_in_use(source, context.module_base))) return 0;
    const std::uint32_t id = TRY(read_u32(source, team + 0xc, "team id"));
    if (!std::ranges::binary_search(club_hooks::SPECIAL_TEAM_IDS, id)) return 0;

    const std::optional<std::uint64_t> club_team = TRY(read_pair(source, context.club + 0x18, "CLUB teams"));
    if (club_team && *club_team != 0) {
        const std::optional<std::uint64_t> entry =
            TRY(team_nation_entry(source, context.module_base, *club_team));
        if (entry) {
            const std::uint8_t marks = TRY(read_u8(source, *entry + 0x566, "nation entry +0x566"));
            // Only an entry that exists and has bit 0x80 clear gives 0. Without a first team or an
            // entry, or with the bit set, the call goes on to the refusal.
            if ((marks & 0x80) == 0) return 0;
        }
    }
    return refuse("0x3758810 @0x37588d6: CLUB vt+0x130 not resolved");
}

// Gives -100,000 when the current club's competition outranks that of the context's club in a
// foreign nation, else 0. It works only in mode 9 and needs a team nation, a current club and a
// nation for both person and club; a missing one gives 0.
Ported<std::int32_t> nation_reputation_veto(const reader::MemorySource& source, const EvalContext& context,
                                            std::uint64_t current) {
    // The eight bytes lead from the virtual base to the person sub-object, the address
    // team_club_nation is given.
    const std::uint64_t sub_object = TRY(club_hooks::person_sub_base(source, context.person)) + 8;
    const std::uint64_t entry = TRY(team_club_nation(source, sub_object, context.module_base));
    const std::uint64_t team_nation = entry == 0 ? 0 : TRY(read_u64(source, entry + 0x170, "entry +0x170"));
    const std::uint64_t p = TRY(club_hooks::person_base(source, context.person));
    const std::uint64_t own_nation = TRY(read_u64(source, p + 0x48, "person nation"));
    if (team_nation == 0 || current == 0 || own_nation == 0) return 0;
    const std::uint64_t club_nation = TRY(read_u64(source, context.club + 0xd8, "CLUB nation"));
    if (club_nation == 0 || context.mode != 9) return 0;

    // This pair of nation ids is let off in one direction only: club nation 792 with team nation
    // 776, not the reverse.
    if (TRY(read_u32(source, club_nation + 0xc, "CLUB nation id")) == club_hooks::NATION_AT_792 &&
        TRY(read_u32(source, team_nation + 0xc, "N id")) == club_hooks::TEAM_NATION_776)
        return 0;
    // A club in the nation of the person's team, his own nation or the current club's nation is
    // not foreign to him, so no veto applies.
    if (team_nation == club_nation || club_nation == own_nation) return 0;
    if (TRY(read_u64(source, current + 0xd8, "CUR nation")) == club_nation) return 0;

    const std::uint64_t team = TRY(club_hooks::first_team(source, context.club, "CLUB teams"));
    if (team == 0) return 0;
    std::uint64_t competition = TRY(read_u64(source, team + 0x58, "team +0x58"));
    if (competition == 0) competition = TRY(read_u64(source, team + 0x50, "team +0x50"));

    const std::uint64_t club_field = TRY(read_u64(source, club_nation + 0xf8, "CLUB nation +0xf8"));
    const std::uint64_t team_field = TRY(read_u64(source, team_nation + 0xf8, "N +0xf8"));
    // Nations with the same pointer at +0xf8 get ten points of leeway, taken from the current
    // competition's side of the comparison below.
    const std::int32_t bonus = club_field == team_field ? -10 : 0;
    // The manager is looked up before the competition is tested for null, so a refusal from
    // team_manager comes through even where the answer would have been 0.
    const std::int32_t level = TRY(team_manager(source, context.module_base, team)) != 0 ? 3 : 2;

    if (competition == 0) return 0;
    const auto floor =
        static_cast<std::int8_t>(TRY(read_u8(source, competition + 0x1aa, "competition +0x1aa")));
    // The byte is signed, and the veto goes on only when it is at least 3 with a manager or 2
    // without one; 0xff counts as -1 and stops here.
    if (level > floor) return 0;

    const std::uint64_t current_team = TRY(club_hooks::first_team(source, current, "CUR teams"));
    if (current_team == 0) return 0;
    if (TRY(read_u64(source, current_team + 0x30, "CUR team +0x30")) == 0) return 0;
    const std::uint64_t current_competition = TRY(read_u64(source, current_team + 0x50, "CUR team +0x50"));
    if (current_competition == 0) return 0;
    // The current competition must have 0 in the same byte that had to be at least 2 or 3 for the
    // club's competition.
    if (TRY(read_u8(source, current_competition + 0x1aa, "CUR competition +0x1aa")) != 0) return 0;

    const auto current_value = static_cast<std::int16_t>(
        TRY(read_u16(source, current_competition + 0x188, "CUR competition +0x188")));
    const auto club_value =
        static_cast<std::int16_t>(TRY(read_u16(source, competition + 0x188, "competition +0x188")));
    // With 150 against 145 the veto falls, but nations with a shared field compare 140 against 145
    // and give 0. Equal values give 0 too.
    return bonus + current_value > club_value ? club_hooks::VETO : 0;
}

// No path returns true: a failed condition gives false, and a person who meets them all ends in a
// refusal. A caller can therefore rely on false but must handle the refusal.
Ported<bool> club_list_guard(const reader::MemorySource& source, const EvalContext& context,
                             std::uint64_t current) {
    if (current == 0) return false;
    const std::uint64_t base = context.module_base;
    const std::uint64_t team = TRY(club_hooks::first_team(source, current, "CUR teams"));
    if (team != 0) {
        const std::uint64_t manager = TRY(team_manager(source, base, team));
        // This refusal comes before the tests of the person, so it is returned even for someone
        // those tests would have answered with false.
        if (manager != 0 && TRY(read_u8(source, manager + 0x423, "manager +0x423")) == 0 &&
            TRY(read_u64(source, manager + 0x3b0, "manager +0x3b0")) != 0)
            return refuse("0x1631f20 @0x1631fec: manager +0x3b0 vt+0x30 not resolved");
    }

    const std::uint64_t v = TRY(club_hooks::person_sub_base(source, context.person));
    // Byte 0x20 from the base is byte 0x18 of the sub-object, which starts eight bytes in.
    if ((TRY(read_u8(source, v + 0x20, "person sub +0x18")) & 1) != 0) return false;
    // person_list_guard gives false or refuses, so these two calls matter for what they refuse: an
    // unexpected function in either slot, or a list with a first entry.
    if (TRY(person_list_guard(source, base, context.person, 0x2a0, 0x15fe840, "C vt+0x2a0"))) return false;
    if (TRY(person_list_guard(source, base, context.person, 0x2b8, 0x15fe7d0, "C vt+0x2b8"))) return false;
    if (TRY(person_age(source, context.person, base, context.day, context.year)) < 24) return false;

    const std::uint64_t p = TRY(club_hooks::person_base(source, context.person));
    const std::uint64_t contract = TRY(read_u64(source, p + 0x88, "P +0x88 (K)"));
    if (contract == 0) return false;
    if (TRY(contract_vt88(source, base, contract)) != 0) return false;
    const std::uint8_t e = TRY(contract_57(source, base, contract));
    const std::uint8_t k = TRY(read_u8(source, contract + 0x57, "K +0x57"));
    // Either bit of byte +0x57 is enough: 0x01 or 0x08 goes on, 0x06 returns false. contract_57
    // also confirms the class behind the byte.
    if ((e & 1) == 0 && (k & 8) == 0) return false;

    const std::uint64_t record = TRY(read_u64(source, current + 0x108, "CUR +0x108"));
    if (record == 0) return false;

    const GameVector members = TRY(read_vector(source, record + 0x80, 8, "CUR+0x108 +0x80 list"));
    for (std::uint64_t i = 0; i < members.count; ++i) {
        // The list holds sub-object addresses, so the comparison uses the base plus 8; comparing
        // with the base itself would not match.
        if (TRY(read_u64(source, members.begin + 8 * i, "list item")) == v + 8) return false;
    }

    const GameVector entries = TRY(read_vector(source, record + 0xa0, 8, "CUR+0x108 +0xa0 list"));
    if (entries.count > 0) {
        const std::uint32_t id = TRY(read_u32(source, v + 0x10, "person sub +0x10"));
        for (std::uint64_t i = 0; i < entries.count; ++i) {
            const std::uint64_t item = TRY(read_u64(source, entries.begin + 8 * i, "list item"));
            // Items with a pointer at +0x20 are passed over before their id is looked at.
            if (TRY(read_u64(source, item + 0x20, "item +0x20")) != 0) continue;
            if (TRY(read_u32(source, item + 0x40, "item +0x40")) != id) continue;
            // The first matching item decides and ends the search: 7 or more gives false, less
            // goes on to the dates, and later items with the same id are ignored.
            if (TRY(read_u8(source, item + 0x52, "item +0x52")) >= 7) return false;
            break;
        }
    }

    const std::uint16_t year = TRY(read_u16(source, record + 0xa, "X +0xa"));
    const std::uint16_t day = TRY(read_u16(source, record + 8, "X +8"));
    const std::uint16_t today_year =
        TRY(read_u16(source, club_hooks::global(base, club_hooks::TODAY_YEAR), "G 0x57ca3ba"));
    // Only a record dated in the current year is compared by day; other years are refused, since
    // they need a day count across years.
    if (year > today_year) return refuse("0x1631f20 @0x163215b (later year, leap-day count) not ported");
    if (year < today_year) return refuse("0x1631f20 @0x163217f (earlier year, leap-day count) not ported");
    const std::uint16_t today_day =
        TRY(read_u16(source, club_hooks::global(base, club_hooks::TODAY_DAY), "G 0x57ca3b8"));
    // Both days are masked before the comparison, so the bits outside the day number cannot affect
    // it. A record later than today gives false, and today itself goes on.
    if ((day & GAME_DAY_MASK) > (today_day & GAME_DAY_MASK)) return false;
    return refuse("0x1631f20 @0x1632515: 0x1149ea0 not ported");
}

// Passes the score through for persons of 18 or more and refuses for younger ones. Scores below
// -100,000 come back before the age is read; -100,000 itself does not take that shortcut.
Ported<std::int32_t> youth_guard(const reader::MemorySource& source, const EvalContext& context,
                                 std::uint64_t /*current*/, std::int32_t score) {
    if (score < -100'000) return score;
    const std::uint8_t age =
        TRY(person_age(source, context.person, context.module_base, context.day, context.year));
    if (age > 17) return score;
    return refuse("0x3763b80 @0x3763c48 (age ≤ 17 path) not ported");
}

Ported<bool> contract_flag_hook(const reader::MemorySource& source, const EvalContext& context,
                                std::uint64_t current) {
    const std::uint64_t p = TRY(club_hooks::person_base(source, context.person));
    const std::uint64_t contract = TRY(read_u64(source, p + 0x88, "P +0x88 (K)"));
    if (contract == 0) return false;
    // This runs before the test of `current`, so an unrecognised contract refuses the call even
    // when there is no current club.
    const std::uint8_t kind = TRY(contract_vt88(source, context.module_base, contract));
    if (current == 0 || kind != 0) return false;
    // A first list entry is refused before the flag is read, since the answer would then depend on
    // that entry's own virtual functions.
    if (TRY(club_hooks::person_list_entry(source, p)))
        return refuse("0xb08ee0 @0xb08f44: person list entry virtuals not resolved");
    return (TRY(read_u8(source, contract + 0x2a, "K +0x2a")) & 2) != 0;
}

// Confirms that the candidate's slot holds the expected function, then answers false for a list
// without a first entry and refuses otherwise. It does not return true; `label` names the refusal
// of the slot check.
Ported<bool> person_list_guard(const reader::MemorySource& source, std::uint64_t module_base,
                               std::uint64_t candidate, std::uint64_t slot, std::uint64_t expected,
                               Refusal label) {
    TRY_VOID(expect_virtual_target(source, candidate, slot, module_base, expected, label));
    const std::uint64_t p = TRY(club_hooks::person_base(source, candidate));
    if (TRY(club_hooks::person_list_entry(source, p)))
        return refuse("0x15fe840 / 0x15fe7d0 with a list entry (entry virtuals) not ported");
    return false;
}

// Finds the entry through a competition with id 40. The one at +0x50 is taken directly if the team
// has a club and that id matches; otherwise +0x58 is tried, with +0x50 as the substitute when it
// is null. Unsuitable modes, another id or a null pointer on the way give nothing, not a refusal.
Ported<std::optional<std::uint64_t>> team_nation_entry(const reader::MemorySource& source,
                                                       std::uint64_t module_base, std::uint64_t team) {
    if (!TRY(club_hooks::nation_entries_in_use(source, module_base))) return std::nullopt;
    const std::uint64_t club = TRY(read_u64(source, team + 0x30, "team +0x30"));
    const std::uint64_t listed = TRY(read_u64(source, team + 0x50, "team +0x50"));
    std::uint64_t competition = 0;
    if (club != 0 && listed != 0 &&
        TRY(read_u32(source, listed + 0xc, "competition id")) == club_hooks::NATIONAL_COMPETITION_ID) {
        competition = listed;
    } else {
        competition = TRY(read_u64(source, team + 0x58, "team +0x58"));
        if (competition == 0) competition = listed;
        if (competition == 0) return std::nullopt;
        if (TRY(read_u32(source, competition + 0xc, "competition id")) != club_hooks::NATIONAL_COMPETITION_ID)
            return std::nullopt;
    }
    const std::uint64_t nation = TRY(read_u64(source, competition + 0x60, "competition +0x60"));
    if (nation == 0) return std::nullopt;
    const std::uint8_t index = TRY(read_u8(source, competition + 0xf9, "competition +0xf9"));
    // The competition's byte picks one of the 8-byte pointers that start at +0x108: index 3 reads
    // nation +0x120. The index is not checked against a bound here.
    const std::uint64_t entry =
        TRY(read_u64(source, nation + 0x108 + 8 * std::uint64_t{index}, "nation entry"));
    if (entry == 0) return std::nullopt;
    return entry;
}

// Gives the manager's address, or 0 when the team has none or his class answers with none. The
// slot at 0x6a0 is not called; its target is recognised and its effect reproduced, so an unknown
// target must refuse, because its offset is not known.
Ported<std::uint64_t> team_manager(const reader::MemorySource& source, std::uint64_t module_base,
                                   std::uint64_t team) {
    if (TRY(read_u8(source, team + 0x28, "team +0x28")) != 0)
        return refuse("0x120c4d0 (team manager lookup) not ported");
    const std::uint64_t manager = TRY(read_u64(source, team + 0x80, "team +0x80 manager"));
    if (manager == 0) return 0;
    const std::uint64_t sub_object = TRY(virtual_base(source, manager, 0, 4, "manager vbtable[4]"));
    const std::uint64_t table = TRY(read_u64(source, sub_object, "manager vtable"));
    const std::uint64_t target = TRY(read_u64(source, table + 0x6a0, "manager vt+0x6a0"));
    const std::uint64_t reference = to_reference_rva(target - module_base);
    if (std::ranges::find(club_hooks::MANAGER_NONE_TARGETS, reference) !=
        std::end(club_hooks::MANAGER_NONE_TARGETS))
        return 0;
    // The result is not the pointer stored at team +0x80: it is the sub-object's address, adjusted
    // by the vtordisp and moved 0x440 back.
    if (reference == club_hooks::MANAGER_FIELD_TARGET) return TRY(vtordisp_back(source, sub_object)) - 0x440;
    return refuse("manager vt+0x6a0: class not transcribed");
}

Ported<std::uint8_t> contract_c3(const reader::MemorySource& source, std::uint64_t module_base,
                                 std::uint64_t contract) {
    // The byte at +0xc3 is read only once the slot is known to hold the expected function; another
    // class may answer differently.
    TRY_VOID(expect_virtual_target(source, contract, 0xd0, module_base, club_hooks::CONTRACT_C3_TARGET,
                                   "contract vt+0xd0: untranscribed class"));
    return read_u8(source, contract + 0xc3, "contract +0xc3");
}

Ported<std::uint8_t> contract_57(const reader::MemorySource& source, std::uint64_t module_base,
                                 std::uint64_t contract) {
    // Same pattern as contract_c3: the check of slot 0x120 must come first, because the offset
    // holds only for that function.
    TRY_VOID(expect_virtual_target(source, contract, 0x120, module_base, club_hooks::CONTRACT_57_TARGET,
                                   "contract vt+0x120: untranscribed class"));
    return read_u8(source, contract + 0x57, "contract +0x57");
}

Ported<GameDate> contract_end_date(const reader::MemorySource& source, std::uint64_t module_base,
                                   std::uint64_t contract) {
    // Supplies the default refusal labels; callers that need other wording use
    // contract_end_date_as directly.
    return contract_end_date_as(source, module_base, contract,
                                {"contract vt+0xe8: untranscribed class", "G 0x57ca3b8"});
}

// Gives the date stored at +0x48 when bit 0x08 of +0x2b is clear. With the bit set the contract
// ends a year from today, so the answer moves with the game's date and should not be kept across
// days.
Ported<GameDate> contract_end_date_as(const reader::MemorySource& source, std::uint64_t module_base,
                                      std::uint64_t contract, const ContractEndLabels& labels) {
    TRY_VOID(expect_virtual_target(source, contract, 0xe8, module_base, club_hooks::CONTRACT_END_TARGET,
                                   labels.class_check));
    if ((TRY(read_u8(source, contract + 0x2b, "contract +0x2b")) & 8) == 0)
        return read_game_date(source, contract + 0x48);
    const std::uint32_t today =
        TRY(read_u32(source, club_hooks::global(module_base, club_hooks::TODAY_DAY), labels.date_dword));
    // The low half of the dword is the day and the high half the year, so the shift isolates the
    // year before one is added.
    const auto year = static_cast<std::uint16_t>((today >> 16) + 1);
    auto day = static_cast<std::uint16_t>(today);
    const std::uint16_t leap = club_hooks::is_leap(year) ? 1 : 0;
    // A day just past the end of the target year is moved to its last day: day 366 of 2024 becomes
    // day 365 of 2025. The bits outside the mask are carried over unchanged.
    if ((day & GAME_DAY_MASK) == 366 + leap)
        day = static_cast<std::uint16_t>((day & ~GAME_DAY_MASK) | (365 + leap));
    return GameDate{day, year};
}

} // namespace tessary::interest27::native
