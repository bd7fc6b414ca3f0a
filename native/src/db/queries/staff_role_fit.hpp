#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "db/queries/staff_row.hpp"
#include "json/value.hpp"

// A staff member's fit for a coaching assignment or a backroom role, 0..100: the weighted average of his
// attributes on the 1..20 scale, scaled so that 20 in every weighted attribute gives 100. The weights are
// one compiled-in JSON catalogue, the same file the page scores with.
namespace tessary::db::queries {

// The catalogue's text: {"meta", "coaching_assignments", "roles"}.
extern const std::string_view STAFF_ROLE_WEIGHTS;

// The parsed catalogue, parsed on first use (once, whichever thread gets there first) and kept for the
// life of the process. A text that does not parse is a bug of the build: it panics.
const json::Value& load_staff_role_weights();

// The row's 22 attributes in STAFF_ATTR_KEYS order, 0 where the database holds no value.
std::array<std::int32_t, 22> staff_attr_map(const StaffRow& row);

// The static key equal to `text` (exactly, case-sensitive), or nothing for any other text.
std::optional<std::string_view> staff_attr_key(std::string_view text);
// The position of that key in STAFF_ATTR_KEYS.
std::optional<std::size_t> staff_attr_index(std::string_view text);

// The weights object of a role id: looked up among the coaching assignments, then the roles; nothing when
// neither holds it or the entry is not an object.
const json::Value* staff_role_weights(std::string_view role);

// The fit of one row for one weights object. Weights are numbers (anything else counts 0); a zero weight
// is skipped; a key that is not a staff attribute counts 0 while its weight still counts below the line.
std::int32_t staff_role_fit(const json::Value& weights, const StaffRow& row);

} // namespace tessary::db::queries
