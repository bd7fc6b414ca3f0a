/*
 * Builds the manager-link record by following virtual bases in game memory, and tests the manager
 * of a club's first team. Both functions only read, and a failed read leaves them through TRY as a
 * refusal, which callers must keep apart from an answer of false.
 */
#include "interest27/staff_select/manager_link.hpp"

#include <optional>
#include <type_traits>

#include "core/result.hpp"
#include "interest27/native/club_first_team.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/known_class_call.hpp"

namespace tessary::interest27::staff_select {

namespace {
namespace manager_link {

// Writes the lowest byte first whatever the host's byte order: 1009 is 0x3f1, so 0x26 gets 0xf1
// and 0x27 gets 0x03. A reference of -1 becomes four bytes of 0xff.
template <class T> void put(std::array<std::uint8_t, ManagerLinkRecord::SIZE>& out, std::size_t at, T value) {
    const auto bits = static_cast<std::uint64_t>(static_cast<std::make_unsigned_t<T>>(value));
    for (std::size_t i = 0; i < sizeof(T); ++i)
        out[at + i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

} // namespace manager_link
} // namespace

std::array<std::uint8_t, ManagerLinkRecord::SIZE> ManagerLinkRecord::bytes() const {
    std::array<std::uint8_t, SIZE> out{};
    manager_link::put(out, 0x0, person_base);
    manager_link::put(out, 0x8, person_sub_object);
    manager_link::put(out, 0x10, manager_base);
    manager_link::put(out, 0x18, reserved);
    manager_link::put(out, 0x20, wanted_reference);
    manager_link::put(out, 0x24, day_span);
    manager_link::put(out, 0x26, wanted_event_type);
    manager_link::put(out, 0x28, wanted_event_kind);
    manager_link::put(out, 0x29, wanted_reference_byte);
    manager_link::put(out, 0x2a, mask);
    return out;
}

Ported<ManagerLinkRecord> staff_select_manager_link(const reader::MemorySource& source, std::uint64_t person,
                                                    std::uint64_t manager) {
    ManagerLinkRecord record;
    // Only the three addresses come from the game; the search values keep the record's defaults.
    record.person_base = TRY(native::virtual_base(source, person, 8, 8, "person vbtable")) + 8;
    record.person_sub_object = TRY(native::virtual_base(source, person, 8, 4, "person vbtable[4]")) + 8;
    record.manager_base = TRY(native::virtual_base(source, manager, 0, 4, "manager vbtable"));
    return record;
}

Ported<bool> first_team_manager_check(const reader::MemorySource& source, std::uint64_t module_base,
                                      std::uint64_t club) {
    const std::optional<std::uint64_t> team = TRY(native::club_first_team(source, club));
    if (!team) return false;
    // This test comes before the manager is read, so a team with a non-zero byte here is refused
    // even when it has no manager.
    if (TRY(native::read_u8(source, *team + 0x28, "team +0x28")) != 0)
        return native::refuse("0x120c4d0 (first team +0x28 != 0) not transcribed");
    const std::uint64_t manager = TRY(native::read_u64(source, *team + 0x80, "team +0x80"));
    if (manager == 0) return false;
    // The call is made on this base, not on the manager's own address.
    const std::uint64_t base = TRY(native::virtual_base(source, manager, 0, 4, "manager vbtable[4]"));
    return TRY(native::person_vcall_6a0(source, module_base, base)) != 0;
}

} // namespace tessary::interest27::staff_select
