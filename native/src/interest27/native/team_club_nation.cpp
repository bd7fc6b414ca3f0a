/*
 * Finds a person's nation entry by reading the game's memory: a club is sought through the
 * person's team, then through the contract, and that club's entry in its nation is taken. A
 * missing club or a zero entry leads on to the person's own nation slot. Virtual calls are carried
 * out by comparing the slot's target with known addresses and reading the fields that belong to
 * that class; an unknown target refuses rather than giving 0, which would mean "none". A
 * per-thread override, set and restored by the scoped class, is looked at before any memory is
 * read.
 */
#include "interest27/native/team_club_nation.hpp"

#include <utility>

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/known_class_call.hpp"

namespace tessary::interest27::native {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace club_nation {

// Each thread has its own answer, empty until a ScopedTeamClubNation fills it, so an override on
// one thread leaves the others on the normal path.
TeamClubNationAnswer& thread_answer() {
    thread_local TeamClubNationAnswer answer;
    return answer;
}

constexpr std::uint64_t CONTRACT_CLASS_A = 0x166b8a0;
constexpr std::uint64_t CONTRACT_CLASS_B = 0x3b56bb0;
constexpr std::uint64_t CONTRACT_SLOT_68 = 0x319a10;
constexpr std::uint64_t NATION_PLAYER = 0x5ff4b0;
constexpr std::uint64_t NATION_PLAYER_STAFF = 0x18302f0;
constexpr std::uint64_t NATION_MODE = 0x581c392;
constexpr std::uint32_t SECOND_NATION_FLAG = 0x1000;

// Widens a signed 32-bit displacement for address sums that wrap modulo 2^64: 0xfffffff0 becomes
// 0xfffffffffffffff0, so adding it moves 16 bytes back.
constexpr std::uint64_t sign_extended(std::uint32_t value) {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(value)));
}

// The club of a team that belongs to one (its +0x2f clear), or 0.
Ported<std::uint64_t> own_club(const reader::MemorySource& source, std::uint64_t team) {
    const std::uint8_t other = TRY(read_u8(source, team + 0x2f, "team +0x2f"));
    // Read before the +0x2f byte is judged, so an unreadable club field refuses even for a team
    // whose answer would be 0.
    const std::uint64_t club = TRY(read_u64(source, team + 0x30, "team club"));
    return other == 0 ? club : 0;
}

// The entry of the club's nation at the club's index, or 0.
Ported<std::uint64_t> club_entry(const reader::MemorySource& source, std::uint64_t club) {
    const std::uint64_t nation = TRY(read_u64(source, club + 0xd8, "club nation"));
    if (nation == 0) return std::uint64_t{0};
    const std::uint8_t index = TRY(read_u8(source, club + 0xb9, "club +0xb9"));
    // The index is an unsigned byte and the entries are 8 bytes wide from +0x108: index 3 reads
    // nation +0x120.
    return read_u64(source, nation + 0x108 + 8 * std::uint64_t{index}, "nation entry");
}

// The person's contract of slot 0x3c0, read behind the class's virtual-base table.
Ported<std::uint64_t> slot_contract(const reader::MemorySource& source, std::uint64_t sub_object,
                                    std::uint64_t module_base) {
    const std::uint32_t vtordisp = TRY(read_u32(source, sub_object - 4, "vtordisp"));
    const std::uint64_t rva = TRY(virtual_target(source, sub_object, 0x3c0, module_base, "person vt+0x3c0"));
    std::uint64_t table_below = 0;
    std::uint64_t field_below = 0;
    // The two classes keep the same data at different distances before the adjusted object; in
    // both, the field base lies 0x80 above the table pointer.
    if (rva == CONTRACT_CLASS_A) {
        table_below = 0x280;
        field_below = 0x200;
    } else if (rva == CONTRACT_CLASS_B) {
        table_below = 0x378;
        field_below = 0x2f8;
    } else {
        return refuse("person vt+0x3c0: untranscribed class");
    }
    const std::uint64_t adjusted = sub_object - sign_extended(vtordisp);
    const std::uint64_t table = TRY(read_u64(source, adjusted - table_below, "vt+0x3c0 vbtable"));
    const std::uint32_t displacement = TRY(read_u32(source, table + 8, "vt+0x3c0 vbtable"));
    // For class A, a vtordisp of 0 and a displacement of 0x40 make this read sub_object - 0x1c0.
    return read_u64(source, adjusted - field_below + sign_extended(displacement), "person vt+0x3c0 field");
}

// The club through the person's team (slot 0x228), or else through his slot-0x3c0 contract; 0 for none.
Ported<std::uint64_t> team_club(const reader::MemorySource& source, std::uint64_t sub_object,
                                std::uint64_t module_base) {
    const std::uint64_t team = TRY(person_vcall_228(source, sub_object, module_base));
    if (team != 0) {
        const std::uint64_t club = TRY(own_club(source, team));
        if (club != 0) return club;
    }
    const std::uint64_t contract = TRY(slot_contract(source, sub_object, module_base));
    if (contract == 0) return std::uint64_t{0};
    // A +0x26 byte above 1 accepts the contract at once. At 0 or 1 the slot 0x68 must have the
    // known target and the +0xc2 byte must be at least 2, or there is no club.
    if (TRY(read_u8(source, contract + 0x26, "contract +0x26")) <= 1) {
        TRY_VOID(
            expect_virtual_target(source, contract, 0x68, module_base, CONTRACT_SLOT_68, "contract vt+0x68"));
        if (TRY(read_u8(source, contract + 0xc2, "contract +0xc2")) <= 1) return std::uint64_t{0};
    }
    const std::uint64_t contract_team = TRY(read_u64(source, contract + 0x10, "contract team"));
    if (contract_team == 0) return std::uint64_t{0};
    return own_club(source, contract_team);
}

// The person's own nation entry by the nation slot's class.
Ported<std::uint64_t> person_entry(const reader::MemorySource& source, std::uint64_t sub_object,
                                   std::uint64_t module_base) {
    const std::uint64_t rva =
        TRY(virtual_slot_rva(source, sub_object, 0x4d8, module_base, "person vt+0x4d8"));
    if (rva == NATION_PLAYER_STAFF) return refuse("0xfa37c0 player-staff path (vt+0x660) not ported");
    if (rva != NATION_PLAYER) return refuse("person vt+0x4d8: untranscribed class");
    // A zero club, nation or entry on this way is not the answer yet: each falls through to the
    // person's own nation below.
    const std::uint64_t club = TRY(person_vcall_230(source, sub_object, module_base));
    if (club != 0) {
        const std::uint64_t nation = TRY(read_u64(source, club + 0xd8, "vt+0x230 club nation"));
        if (nation != 0) {
            const std::uint8_t index = TRY(read_u8(source, club + 0xb9, "vt+0x230 club +0xb9"));
            const std::uint64_t entry =
                TRY(read_u64(source, nation + 0x108 + 8 * std::uint64_t{index}, "nation entry"));
            if (entry != 0) return entry;
        }
    }
    const std::uint64_t own_nation = TRY(person_vcall_1c8(source, sub_object, module_base));
    if (own_nation == 0) return std::uint64_t{0};
    // Only mode 1 can choose the second entry, at +0x110 (index 1), and only for a person with bit
    // 0x1000 set; otherwise the first entry, at +0x108, is taken.
    if (TRY(read_u8(source, module_base + to_build_rva(NATION_MODE), "G 0x581c392")) == 1) {
        if (!TRY(person_vcall_4d0(source, sub_object, module_base)))
            return refuse("0xfa37c0 vt+0x4d0 false path not ported");
        if ((TRY(read_u32(source, sub_object + 0x18, "person +0x18")) & SECOND_NATION_FLAG) != 0)
            return read_u64(source, own_nation + 0x110, "nation +0x110");
    }
    return read_u64(source, own_nation + 0x108, "nation +0x108");
}

} // namespace club_nation
} // namespace

Ported<std::uint64_t> team_club_nation(const reader::MemorySource& source, std::uint64_t sub_object,
                                       std::uint64_t module_base) {
    using namespace club_nation;
    // An empty std::function tests false. A set one replaces the whole routine, its refusals
    // included.
    if (const TeamClubNationAnswer& answer = thread_answer()) return answer(source, sub_object, module_base);
    const std::uint64_t club = TRY(team_club(source, sub_object, module_base));
    if (club != 0) {
        const std::uint64_t entry = TRY(club_entry(source, club));
        if (entry != 0) return entry;
    }
    return person_entry(source, sub_object, module_base);
}

// The exchange keeps the answer in force before this one, so scopes can nest; they must end in
// reverse order for the right one to come back.
ScopedTeamClubNation::ScopedTeamClubNation(TeamClubNationAnswer answer)
    : previous_(std::exchange(club_nation::thread_answer(), std::move(answer))) {}

ScopedTeamClubNation::~ScopedTeamClubNation() {
    club_nation::thread_answer() = std::move(previous_);
}

} // namespace tessary::interest27::native
