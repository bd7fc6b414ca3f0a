#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "compat/compat_error.hpp"
#include "compat/enums.hpp"
#include "core/result.hpp"
#include "db/connection.hpp"
#include "tactic/slots.hpp"
#include "json/record.hpp"

// Tactics brought from the game into the open save: the gate that decides whether a tactic file may be
// decoded for the active edition, and the save's table of imported tactics.
namespace tessary::tactic {

inline constexpr std::string_view UPSERT_IMPORTED_TACTIC =
    "INSERT INTO imported_tactic(name, slots_json, imported_at) VALUES (?1, ?2, ?3)\n"
    "         ON CONFLICT(name) DO UPDATE SET slots_json = excluded.slots_json, imported_at = "
    "excluded.imported_at";
inline constexpr std::string_view SELECT_IMPORTED_TACTICS =
    "SELECT name, slots_json, imported_at FROM imported_tactic ORDER BY imported_at DESC";
inline constexpr std::string_view DELETE_IMPORTED_TACTIC = "DELETE FROM imported_tactic WHERE name = ?1";

// One stored tactic as the commands answer it.
struct ImportedTactic {
    std::string name;
    std::vector<DecodedSlot> slots;
    std::int64_t imported_at = 0; // seconds since 1970-01-01 00:00:00 UTC
};

// The container's tactic member, probed against the registry's tactic formats and decoded with the
// edition's reader: a refusal when its header is of no known edition or only of the other one, or the
// capability is not certified; the container's or the decoder's own text otherwise.
std::expected<DecodedTactic, compat::CompatError>
read_gated_tactic(std::span<const std::uint8_t> file, std::string name, compat::EditionId edition);

// Adds the tactic, or replaces the slots and time of the row of its name.
VoidResult store_imported_tactic(db::Connection& connection, const DecodedTactic& tactic,
                                 std::int64_t imported_at);
// Every stored tactic, newest first; a stored slot list that does not parse fails the whole list.
Result<std::vector<ImportedTactic>> list_imported_tactics(db::Connection& connection);
// Succeeds whether or not a row has the name.
VoidResult delete_imported_tactic(db::Connection& connection, std::string_view name);

} // namespace tessary::tactic

template <> struct tessary::json::Record<tessary::tactic::ImportedTactic> {
    static constexpr std::string_view name = "ImportedTactic";
    static constexpr auto fields = std::tuple{
        field("name", &tessary::tactic::ImportedTactic::name),
        field("slots", &tessary::tactic::ImportedTactic::slots),
        field("imported_at", &tessary::tactic::ImportedTactic::imported_at),
    };
};
