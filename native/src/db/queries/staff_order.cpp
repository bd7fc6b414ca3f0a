/*
 * Sorts and pages staff rows in memory. Rows under the wanted fit go first, then the total is
 * taken, then one of three orders is applied: by name, by club or nation name, or by a numeric
 * key. The comparators end on the uid, so rows with equal or missing values still come in a fixed
 * order from page to page. The rows are taken by value and moved, not copied, into the page.
 */
#include "db/queries/staff_order.hpp"

#include <algorithm>
#include <string_view>

#include "db/queries/staff_role_fit.hpp"

namespace tessary::db::queries {

namespace {

using OptionalText = std::optional<std::string>;

// Rows with a value first in both directions; values by the direction; then the smaller uid.
template <class T>
bool before_present_first(const std::optional<T>& a, const std::optional<T>& b, bool ascending,
                          std::int64_t uid_a, std::int64_t uid_b) {
    // Equal values and two missing ones both fall through to the uid, which ignores the direction.
    if (a && b && *a != *b) return ascending ? *a < *b : *a > *b;
    if (a.has_value() != b.has_value()) return a.has_value();
    return uid_a < uid_b;
}

// Names: a missing name follows the direction (first ascending, last descending).
bool before_by_name(const OptionalText& a, const OptionalText& b, bool ascending, std::int64_t uid_a,
                    std::int64_t uid_b) {
    if (a && b && *a != *b) return ascending ? *a < *b : *a > *b;
    // Unlike the rule above, a missing name counts as smaller than any text, so it leads when
    // ascending and trails when descending.
    if (a.has_value() != b.has_value()) return ascending ? !a.has_value() : a.has_value();
    return uid_a < uid_b;
}

std::optional<std::int64_t> widen(const std::optional<std::int32_t>& value) {
    if (!value) return std::nullopt;
    return *value;
}

} // namespace

std::uint32_t staff_page_limit(const StaffFilter& filter) {
    return filter.limit == 0 ? STAFF_DEFAULT_PAGE : std::min(filter.limit, STAFF_MAX_PAGE);
}

std::optional<std::int64_t> staff_sort_key(const std::optional<std::string>& sort_by, const StaffRow& row) {
    // No `sort_by` becomes an empty text, which matches no key below and so ends at the fit.
    const std::string_view key = sort_by ? std::string_view(*sort_by) : std::string_view();
    if (key == "ca") return widen(row.ca);
    if (key == "pa") return widen(row.pa);
    if (key == "age") return row.age;
    if (key == "rep" || key == "reputation") return widen(row.reputation);
    if (key == "job") return widen(row.job);
    if (key == "wage") return row.wage;
    if (key == "expiry") return row.expiry_packed;
    if (key == "license") return widen(row.coaching_license);
    if (key.starts_with("attr:")) {
        auto index = staff_attr_index(key.substr(5));
        if (!index) return std::nullopt;
        return staff_attr_map(row)[*index];
    }
    return widen(row.fit);
}

StaffPage order_and_page_staff(std::vector<StaffRow> rows, const StaffFilter& filter, bool count_only) {
    if (filter.fit_min) {
        // A row without a fit goes even when the minimum is 0 or negative, since no score is not a
        // score of 0.
        std::erase_if(rows, [&](const StaffRow& row) { return !row.fit || *row.fit < *filter.fit_min; });
    }
    StaffPage page;
    // Counted after the fit filter but before the cut, so the total covers all pages.
    page.total = static_cast<std::int64_t>(rows.size());
    if (count_only) return page;

    const bool ascending = filter.sort_dir == "asc";
    const std::string_view sort_by = filter.sort_by ? std::string_view(*filter.sort_by) : std::string_view();
    if (filter.sort_by && sort_by == "name") {
        std::stable_sort(rows.begin(), rows.end(), [&](const StaffRow& a, const StaffRow& b) {
            return before_by_name(a.name, b.name, ascending, a.uid, b.uid);
        });
    } else if (filter.sort_by && (sort_by == "club" || sort_by == "nat")) {
        const bool club = sort_by == "club";
        std::stable_sort(rows.begin(), rows.end(), [&](const StaffRow& a, const StaffRow& b) {
            return before_present_first(club ? a.club_name : a.nation_name,
                                        club ? b.club_name : b.nation_name, ascending, a.uid, b.uid);
        });
    } else {
        // One key per row, worked out once rather than at every comparison.
        std::vector<std::pair<std::optional<std::int64_t>, std::size_t>> keyed;
        // Pairs of key and row index are sorted while `rows` stays put, so the indexes remain
        // valid and the uids can be read during comparisons.
        keyed.reserve(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i)
            keyed.emplace_back(staff_sort_key(filter.sort_by, rows[i]), i);
        std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
            return before_present_first(a.first, b.first, ascending, rows[a.second].uid, rows[b.second].uid);
        });
        std::vector<StaffRow> sorted;
        sorted.reserve(rows.size());
        // Each index occurs once, so no row is moved from twice.
        for (const auto& [key, index] : keyed)
            sorted.push_back(std::move(rows[index]));
        rows = std::move(sorted);
    }

    const std::size_t offset = filter.offset;
    if (offset >= rows.size()) return page;
    // The end is clamped to the rows there are: with 450 rows, offset 400 and limit 0, it is
    // min(450, 400 + 200) = 450, giving 50 rows.
    const std::size_t end = std::min(rows.size(), offset + staff_page_limit(filter));
    page.rows.assign(std::make_move_iterator(rows.begin() + static_cast<std::ptrdiff_t>(offset)),
                     std::make_move_iterator(rows.begin() + static_cast<std::ptrdiff_t>(end)));
    return page;
}

} // namespace tessary::db::queries
