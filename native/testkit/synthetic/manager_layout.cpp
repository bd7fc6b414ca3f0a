/*
 * Allocates team, human-manager, contract and club-name objects and writes the fields that link
 * them. Teams must exist before the manager who works for them, since his contracts store their
 * addresses; the manager himself is allocated before his contracts, which point back at him.
 */
#include "synthetic/manager_layout.hpp"

#include "core/panic.hpp"
#include "reader/managed_scopes.hpp"
#include "synthetic/staff_layout.hpp"

namespace tessary::testkit::synthetic {

namespace {
constexpr std::uint64_t TEAM_BYTES = 0xB0;
constexpr std::uint64_t NATIONAL_TEAM_REPUTATION = 0xA8;
constexpr std::uint64_t HUMAN_BYTES = 0xB0;
constexpr std::uint64_t CLUB_NAME_RECORD_BYTES = 32;
constexpr std::uint32_t CLUB_NAME_MARKER = 0xFFFFFFFF;
} // namespace

std::uint64_t lay_out_team(GameWriter& writer, std::uint64_t class_pointer, std::uint32_t id,
                           std::uint16_t reputation) {
    std::uint64_t team = writer.allocate(TEAM_BYTES);
    writer.write_u64(team, class_pointer);
    writer.write_u32(team + reader::TEAM_ID, id);
    if (reputation != 0) writer.write_u16(team + NATIONAL_TEAM_REPUTATION, reputation);
    return team;
}

LaidOutManager lay_out_human_manager(GameWriter& writer, const HumanManagerLayout& manager) {
    // Checked before anything is allocated: with two teams, 0 and 1 pass and 2 panics. Without a
    // current job there is nothing to check.
    if (manager.current && *manager.current >= manager.teams.size())
        PANIC("current job {} of {} teams", *manager.current, manager.teams.size());
    LaidOutManager laid;
    laid.human = writer.allocate(HUMAN_BYTES);
    writer.write_u64(laid.human, manager.human_class);
    for (auto team : manager.teams)
        laid.contracts.push_back(lay_out_staff_contract(
            writer, {.class_pointer = manager.contract_class, .person = laid.human, .employer = team}));
    // Written last, as the contract's address is known only after the loop; without a current job
    // the field is left alone.
    if (manager.current)
        writer.write_u64(laid.human + reader::HUMAN_CURRENT_CONTRACT, laid.contracts[*manager.current]);
    return laid;
}

std::uint64_t lay_out_club_name_record(GameWriter& writer, std::uint32_t id, std::string_view name) {
    std::uint64_t record = writer.allocate(CLUB_NAME_RECORD_BYTES);
    writer.write_u64(record, write_counted_string(writer, name));
    // The id is stored three times, around the marker at +0x14.
    writer.write_u32(record + 0x10, id);
    writer.write_u32(record + 0x14, CLUB_NAME_MARKER);
    writer.write_u32(record + 0x18, id);
    writer.write_u32(record + 0x1C, id);
    return record;
}

} // namespace tessary::testkit::synthetic
