#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/result.hpp"
#include "tactic/role_tables.hpp"
#include "json/record.hpp"

// A tactic's records paired into its slots (at most eleven): each slot's position in and out of
// possession and the role the player has in each phase, named from the role tables.
namespace tessary::tactic {

// The mask every record's set holds besides its own: 22 zeros.
inline constexpr std::string_view ZERO_MASK = "0000000000000000000000";
inline constexpr std::size_t MAX_SLOTS = 11;
// The column of a stored slot list in the listing's rows, named by its conversion errors.
inline constexpr int SLOTS_JSON_COLUMN = 1;

// One position record of a tactic file, in file order.
struct TacRecord {
    std::string code;                       // 8 hex digits
    std::set<std::string> masks;            // hex texts, the zero mask among them
    std::uint32_t tail = 0;                 // read big-endian
    std::optional<std::uint8_t> pair_index; // the byte after the record, when there is one
};

struct DecodedSlot {
    std::string slot;
    std::string oop_slot;
    std::optional<std::string> ip_role;
    std::optional<std::string> oop_role;
    std::uint32_t ip_tail = 0;
    std::uint32_t oop_tail = 0;
    bool operator==(const DecodedSlot&) const = default;
};

struct DecodedTactic {
    std::string name;
    std::vector<DecodedSlot> slots;
};

// The position name ("DCR") and position group ("CB") of a record's code; none for any other code.
std::optional<std::string_view> position_code_name(std::string_view code);
std::optional<std::string_view> position_code_group(std::string_view code);

// Never fails: unknown codes keep their hex text as the position and get no role.
DecodedTactic decode_tactic_slots(const std::vector<TacRecord>& records, std::string name);

// The role of a record of the group and phase ("IP" or "OOP"), from the compiled-in tables or the given.
std::optional<std::string> decode_slot_roles(std::string_view group, std::string_view phase,
                                             std::uint32_t tail, const std::set<std::string>& masks);
std::optional<std::string> decode_slot_roles(const Tables& tables, std::string_view group,
                                             std::string_view phase, std::uint32_t tail,
                                             const std::set<std::string>& masks);

// The compact JSON array of the slots (no spaces), as a stored tactic keeps them; an error when a text
// cannot be written as JSON.
Result<std::string> write_slots_json(const std::vector<DecodedSlot>& slots);

// A stored slot list. A text that is not a JSON list of slots fails with the storage layer's conversion
// error of the slot column, carrying the JSON reader's message.
Result<std::vector<DecodedSlot>> read_stored_slots(std::string_view text);

} // namespace tessary::tactic

template <> struct tessary::json::Record<tessary::tactic::DecodedSlot> {
    static constexpr std::string_view name = "DecodedSlot";
    static constexpr auto fields = std::tuple{
        field("slot", &tessary::tactic::DecodedSlot::slot),
        field("oopSlot", &tessary::tactic::DecodedSlot::oop_slot),
        field("ipRole", &tessary::tactic::DecodedSlot::ip_role),
        field("oopRole", &tessary::tactic::DecodedSlot::oop_role),
        field("ipTail", &tessary::tactic::DecodedSlot::ip_tail),
        field("oopTail", &tessary::tactic::DecodedSlot::oop_tail),
    };
};
