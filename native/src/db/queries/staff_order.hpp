#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/queries/staff_filter.hpp"
#include "db/queries/staff_row.hpp"

// The order and page of a staff search that scored its rows for a role: the order depends on the computed
// fit, so it is made in memory over every match.
namespace tessary::db::queries {

inline constexpr std::uint32_t STAFF_DEFAULT_PAGE = 200;
inline constexpr std::uint32_t STAFF_MAX_PAGE = 5000;

struct StaffPage {
    std::vector<StaffRow> rows;
    std::int64_t total = 0;
};

// The page size a filter asks for: 200 for 0, at most 5000.
std::uint32_t staff_page_limit(const StaffFilter& filter);

// The key of a row for the key order: the field `sort_by` names, or the fit for any other text and for
// none. "attr:" with a staff attribute counts a missing value as 0; "attr:" with any other name gives no
// key.
std::optional<std::int64_t> staff_sort_key(const std::optional<std::string>& sort_by, const StaffRow& row);

// Drops the rows below `fit_min` (and those without a fit while it is set), counts what is left, then,
// unless only the count is wanted, sorts them stably and cuts the page out of them.
StaffPage order_and_page_staff(std::vector<StaffRow> rows, const StaffFilter& filter, bool count_only);

} // namespace tessary::db::queries
