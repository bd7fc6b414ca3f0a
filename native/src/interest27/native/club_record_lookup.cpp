/*
 * Finds a person's record at the club that owns a given team. The team leads to its club, and the
 * club to its owner through parent links; the owner's list of record numbers is then resolved one
 * by one through the shared record table. The first record that names both the person and the
 * owner's first team is the answer. Zero means that no such record exists, while a situation the
 * lookup does not follow ends in a refusal, so callers must keep the two apart.
 */
#include "interest27/native/club_record_lookup.hpp"

#include <array>
#include <optional>

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/game_memory.hpp"

namespace tessary::interest27::native {
namespace {
namespace record_lookup {

constexpr std::uint64_t COMPETITION_MODE_RVA = 0x581c353;
constexpr std::uint64_t COMPETITION_STATE_RVA = 0x581c351;
constexpr std::uint32_t NATIONAL_COMPETITION = 40;
// Bit mask for the byte at club +0x163; when set, the club is its own owner and its links are not
// read.
constexpr std::uint8_t OWNS_ITS_TEAMS = 0x10;
constexpr std::uint8_t LAZY_RECORD_KIND = 7;

// Pairs the function found in a record's slot 0x70 with the kind it stands for, so the kind is
// known without calling into the game.
struct KnownRecordClass {
    std::uint64_t rva;
    std::uint8_t kind;
};
constexpr std::array<KnownRecordClass, 5> RECORD_CLASSES = {{
    {0x37e1550, 2},
    {0x2664df0, 3},
    {0xc37640, 4},
    {0xc375f0, 7},
    {0xc28580, 10},
}};
// The class the slot-19 form does not know.
constexpr std::uint64_t MANAGER_ONLY_CLASS = 0xc28580;

// Types 4 to 8 and 20 lead to an owner; 3 and 9, for instance, do not.
bool parent_link(std::uint8_t type) {
    return (type >= 4 && type <= 8) || type == 20;
}

// The club that owns the team's club: itself, or the target of its first parent link it owns; none for a
// team not tied to a club.
Ported<std::optional<std::uint64_t>> owner_club(const reader::MemorySource& source, std::uint8_t untied,
                                                std::uint64_t club) {
    // No owner is not yet a failure here: the lookup refuses only after its competition check.
    if (untied != 0 || club == 0) return std::optional<std::uint64_t>{};
    if ((TRY(read_u8(source, club + 0x163, "club +0x163")) & OWNS_ITS_TEAMS) != 0)
        return std::optional<std::uint64_t>{club};
    const std::uint64_t begin = TRY(read_u64(source, club + 0x118, "club +0x118"));
    const std::uint64_t end = TRY(read_u64(source, club + 0x120, "club +0x120"));
    // The order test comes first because the unsigned difference would wrap. The multiple of 8
    // matters as well, since the loop stops only when it lands exactly on the end.
    if (end < begin || (end - begin) % 8 != 0 || (end - begin) / 8 > MAX_RECORD_LOOKUP_LINKS)
        return refuse("club +0x118 bounds");
    for (std::uint64_t item = begin; item != end; item += 8) {
        const std::uint64_t link = TRY(read_u64(source, item, "club link"));
        // The club has to stand on the +8 side of the link; links naming another club there are
        // passed over.
        if (TRY(read_u64(source, link + 8, "club link +8")) != club) continue;
        if (!parent_link(TRY(read_u8(source, link + 0x30, "club link type")))) continue;
        const std::uint64_t target = TRY(read_u64(source, link, "club link target"));
        // The first fitting link decides, even if later ones fit too. A null target falls back to
        // the club itself.
        return std::optional<std::uint64_t>{target != 0 ? target : club};
    }
    return std::optional<std::uint64_t>{club};
}

Ported<void> national_competition_check(const reader::MemorySource& source, std::uint64_t competition) {
    if (competition == 0) return {};
    if (TRY(read_u32(source, competition + 0xc, "competition id")) == NATIONAL_COMPETITION)
        return refuse("0x1a90dc0 @0x1a916ca: competition 0x28 path not ported");
    return {};
}

// The competition path the game takes in its competition mode, which the lookup does not follow.
Ported<void> competition_path_check(const reader::MemorySource& source, std::uint64_t module_base,
                                    std::uint64_t team, std::uint64_t club) {
    // The competitions matter only with the mode byte at 1 and the state byte at neither 1 nor 2;
    // otherwise the lookup goes on.
    if (TRY(read_u8(source, module_base + to_build_rva(COMPETITION_MODE_RVA), "G 0x581c353")) != 1) return {};
    const std::uint8_t state =
        TRY(read_u8(source, module_base + to_build_rva(COMPETITION_STATE_RVA), "G 0x581c351"));
    if (state == 1 || state == 2) return {};
    const std::uint64_t first = TRY(read_u64(source, team + 0x50, "team0 +0x50"));
    // Without a club the first competition is not checked here, though it still is below when
    // there is no second one.
    if (club != 0 && first != 0) TRY_VOID(national_competition_check(source, first));
    const std::uint64_t second = TRY(read_u64(source, team + 0x58, "team0 +0x58"));
    return national_competition_check(source, second != 0 ? second : first);
}

// The owner club's first team, 0 when its teams vector is empty.
Ported<std::uint64_t> owner_first_team(const reader::MemorySource& source, std::uint64_t owner) {
    const std::uint64_t begin = TRY(read_u64(source, owner + 0x18, "club teams"));
    const std::uint64_t end = TRY(read_u64(source, owner + 0x20, "club teams end"));
    if (begin == end) return std::uint64_t{0};
    return read_u64(source, begin, "club team0");
}

// The record of number `number` in the table, 0 when the number lies outside it (a table whose end lies
// before its begin holds none).
Ported<std::uint64_t> table_record(const reader::MemorySource& source, std::uint64_t records,
                                   std::int32_t number) {
    // A negative number ends before the table's bounds are read.
    if (number < 0) return std::uint64_t{0};
    const std::uint64_t begin = TRY(read_u64(source, records + 8, "record table begin"));
    const std::uint64_t end = TRY(read_u64(source, records + 0x10, "record table end"));
    // Bounds 0x1000 and 0x1018 hold three pointers, so numbers 0 to 2 are read and 3 gives 0.
    if (end < begin || static_cast<std::uint64_t>(number) >= (end - begin) / 8) return std::uint64_t{0};
    return read_u64(source, begin + 8 * static_cast<std::uint64_t>(number), "record");
}

} // namespace record_lookup
} // namespace

Ported<std::uint8_t> record_kind(const reader::MemorySource& source, std::uint64_t module_base,
                                 RecordLookupForm form, std::uint64_t record) {
    using namespace record_lookup;
    const std::uint64_t target = TRY(virtual_target(source, record, 0x70, module_base, "record vt+0x70"));
    for (const KnownRecordClass& known : RECORD_CLASSES) {
        if (known.rva != target) continue;
        // The Slot19 form leaves the loop here and refuses, although the class is in the table
        // with kind 10.
        if (form == RecordLookupForm::Slot19 && known.rva == MANAGER_ONLY_CLASS) break;
        return known.kind;
    }
    return refuse("record vt+0x70: untranscribed class");
}

Ported<std::uint64_t> record_lazy_value(const reader::MemorySource& source, std::uint64_t record) {
    const std::uint64_t value = TRY(read_u64(source, record + 0x50, "record +0x50"));
    // A zero is a real answer only when +0x8e is nonzero or +0x85 is 1. Otherwise it may just not
    // be filled yet, so it is refused rather than returned.
    if (value != 0 || TRY(read_u8(source, record + 0x8e, "record +0x8e")) != 0) return value;
    if (TRY(read_u8(source, record + 0x85, "record +0x85")) == 1) return value;
    return refuse("0x1d15000 (record +0x50 lazy value) not ported");
}

Ported<std::uint64_t> club_record_lookup(const reader::MemorySource& source, std::uint64_t module_base,
                                         RecordLookupForm form, std::uint64_t records, std::uint64_t person,
                                         std::uint64_t team) {
    using namespace record_lookup;
    // Comes before the null team test, so a null person gives 0 even without a team.
    if (person == 0) return std::uint64_t{0};
    if (team == 0) return refuse("0x1a90dc0 @0x1a90e43: null team (person vt+0x438 path) not ported");
    const std::uint8_t untied = TRY(read_u8(source, team + 0x2f, "team0 +0x2f"));
    const std::uint64_t club = TRY(read_u64(source, team + 0x30, "team0 club"));
    const std::optional<std::uint64_t> owner = TRY(owner_club(source, untied, club));
    // Runs ahead of the missing owner test, which decides the refusal reported when both apply.
    TRY_VOID(competition_path_check(source, module_base, team, club));
    if (!owner) return refuse("0x1a90dc0 @0x1a911cb: no club (person vt+0x660 path) not ported");

    const std::uint64_t settings = TRY(read_u64(source, *owner + 0x100, "club +0x100"));
    const std::uint64_t index = TRY(read_u64(source, settings + 0x20, "club +0x100 +0x20"));
    if (index == 0) return std::uint64_t{0};
    const std::uint64_t begin = TRY(read_u64(source, index, "record index begin"));
    const std::uint64_t end = TRY(read_u64(source, index + 8, "record index end"));
    // Record numbers take 4 bytes each, unlike the 8-byte links and table entries.
    if (end < begin || (end - begin) % 4 != 0 || (end - begin) / 4 > MAX_RECORD_NUMBERS)
        return refuse("record index bounds");
    for (std::uint64_t at = begin; at != end; at += 4) {
        const auto number = static_cast<std::int32_t>(TRY(read_u32(source, at, "record index")));
        const std::uint64_t record = TRY(table_record(source, records, number));
        // Numbers outside the table and empty table entries are passed over, not treated as
        // failures.
        if (record == 0) continue;
        // The kind is asked for before the person is compared, so an unknown class refuses even on
        // someone else's record.
        if (TRY(record_kind(source, module_base, form, record)) == LAZY_RECORD_KIND) {
            const std::uint64_t lazy = TRY(record_lazy_value(source, record));
            // A kind 7 record whose +0x40 team equals its lazy value is left out of the search.
            if (TRY(read_u64(source, record + 0x40, "record +0x40")) == lazy) continue;
        }
        const std::uint64_t record_team = TRY(read_u64(source, record + 0x40, "record +0x40"));
        if (record_team != TRY(owner_first_team(source, *owner))) continue;
        const std::uint64_t holder = TRY(read_u64(source, record + 0x38, "record +0x38"));
        // An id of all ones marks a holder still to be resolved; comparing its address with the
        // person could miss a match, hence the refusal.
        if (holder != 0 && TRY(read_u32(source, holder + 0xc, "record +0x38 +0xc")) == 0xffff'ffff)
            return refuse("0x1a90dc0 @0x1a91060: lazy record person resolution not ported");
        if (holder != person) continue;
        // The value is dropped on purpose: the call makes a matching record with an unfilled value
        // refuse instead of being returned.
        TRY_VOID(record_lazy_value(source, record));
        return record;
    }
    return std::uint64_t{0};
}

} // namespace tessary::interest27::native
