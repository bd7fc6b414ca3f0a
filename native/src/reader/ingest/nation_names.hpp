#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.hpp"
#include "db/connection.hpp"

// Names for the game's second block of nation ids (3036 to 3530), which no nation object in memory names:
// a compiled-in table offers each id the demonym its players most often carry, with the weights of that
// demonym and of the competing ones. An id is named only where its demonym wins outright.
namespace tessary::ingest {

inline constexpr std::int64_t DEMONYM_BLOCK_FIRST = 3036;
inline constexpr std::int64_t DEMONYM_BLOCK_LAST = 3530;

// The table as compiled in: tab-separated, CRLF lines, a header line then native_id_dec, native_id_hex,
// demonym, count, alts.
extern const std::string_view DEMONYM_TABLE;

using NationDemonym = std::pair<std::int64_t, std::string>;

// The (id, demonym) pairs of a table text that lie in the block and beat their competing weight, in table
// order. Lines that do not fit are skipped; it cannot fail.
std::vector<NationDemonym> parse_demonym_table(std::string_view text = DEMONYM_TABLE);

// Writes every accepted id of the table into `nation` with the demonym as name and adjective (other
// columns untouched); gives the number written. No transaction of its own: rows before a failure stay.
Result<std::int64_t> upsert_nation_names(db::Connection& connection);

} // namespace tessary::ingest
