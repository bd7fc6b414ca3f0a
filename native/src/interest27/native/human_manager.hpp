#pragma once

#include <cstdint>
#include <optional>

#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// A team's human manager and the checks of his records: whether a human manager runs a club's first team,
// and whether that manager's history and lists let the club take a person on.
namespace tessary::interest27::native {

// The most list pointers of a history, and items of a list, the list walk reads (8,000,000 bytes each).
inline constexpr std::uint64_t MAX_MANAGER_LIST_BYTES = 8'000'000;

// The one known class of the human manager's +0x3b0 object.
inline constexpr std::uint64_t MANAGER_3B0_KIND_RVA = 0x7e0850;
// The global that holds the record table the manager form of the record lookup searches.
inline constexpr std::uint64_t MANAGER_RECORDS_GLOBAL = 0x580ff30;

// The team's human manager object, 0 when it has none.
Ported<std::uint64_t> team_human_manager(const reader::MemorySource& source, std::uint64_t module_base,
                                         std::uint64_t team);

// The human manager of the club's first team, 0 without a first team.
Ported<std::uint64_t> club_team0_manager(const reader::MemorySource& source, std::uint64_t module_base,
                                         std::uint64_t club);

// Whether the club's first team has a human manager.
Ported<bool> club_team0_has_manager(const reader::MemorySource& source, std::uint64_t module_base,
                                    std::uint64_t club);

// An item found in a manager history's lists.
struct ManagerListItem {
    std::uint64_t list = 0;
    std::uint64_t list_begin = 0;
    std::uint64_t slot = 0; // the address of the item's pointer
    std::uint64_t item = 0;

    bool operator==(const ManagerListItem&) const = default;
};

// The first item of id `id` in the history's lists, nothing when there is none.
Ported<std::optional<ManagerListItem>> find_list_item(const reader::MemorySource& source,
                                                      std::uint64_t history, std::uint32_t id);

// False for the one known class of the human manager's +0x3b0 object.
Ported<bool> manager_3b0_kind(const reader::MemorySource& source, std::uint64_t module_base,
                              std::uint64_t object);

// Whether the club's human-manager check lets the person go on; `p8` is the person's base at byte 8 of
// his table, plus 8.
Ported<bool> club_human_manager_check(const reader::MemorySource& source, std::uint64_t module_base,
                                      std::uint64_t club, std::uint64_t p8);

// Whether the manager's records let the club take the person sub-object `person` on.
Ported<bool> manager_record_check(const reader::MemorySource& source, std::uint64_t module_base,
                                  std::uint64_t history, std::uint64_t club, std::uint64_t person);

} // namespace tessary::interest27::native
