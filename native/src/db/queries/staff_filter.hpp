#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "db/queries/attr_pair.hpp"
#include "json/decode.hpp"
#include "json/record.hpp"

// The record of one staff search, as the page sends it in the `filter` argument (and the verdict checks
// and sweep in theirs). Every field has a default, so any subset of its keys decodes; the array form takes
// the fields by position. Optional fields take null; the lists, `limit` and `offset` do not.
namespace tessary::db::queries {

struct StaffFilter {
    std::optional<std::string> q;
    // A coaching assignment or backroom role of the role-weight catalogue; non-empty: the role path.
    std::optional<std::string> role;
    std::optional<bool> hireable_only;
    std::optional<bool> hide_managers;
    std::optional<std::int32_t> fit_min;
    std::optional<std::int32_t> age_min;
    std::optional<std::int32_t> age_max;
    std::optional<std::int32_t> job;
    std::vector<std::int32_t> job_in;
    std::optional<std::int32_t> preferred_job_ordinal;
    std::optional<std::int32_t> preferred_job_min;
    std::optional<std::int64_t> club_id;
    std::optional<std::int64_t> nation_id;
    std::vector<std::int64_t> competition_ids;
    std::optional<std::int32_t> league_reputation_min;
    std::optional<std::int32_t> coaching_license_min;
    std::optional<std::int32_t> reach_managed_club_rep;
    std::optional<std::string> staff27_reserves;
    std::optional<std::string> staff27_youth;
    std::optional<bool> within_reach27;
    std::optional<bool> fm27_full;
    // [attribute key, minimum]; keys other than the 22 staff attributes add nothing.
    std::vector<AttrPair> attr_minimums;
    std::vector<std::int64_t> uids;
    std::optional<std::string> sort_by;
    // Exactly "asc" sorts ascending; anything else descending.
    std::optional<std::string> sort_dir;
    // 0 means the default page; larger than the maximum counts as the maximum.
    std::uint32_t limit = 0;
    std::uint32_t offset = 0;

    bool operator==(const StaffFilter&) const = default;
};

inline constexpr std::size_t STAFF_FILTER_FIELDS = 27;

} // namespace tessary::db::queries

template <> struct tessary::json::Record<tessary::db::queries::StaffFilter> {
    using StaffFilter = tessary::db::queries::StaffFilter;
    static constexpr std::string_view name = "StaffFilter";
    static constexpr auto fields = std::tuple{
        field("q", &StaffFilter::q, defaulted),
        field("role", &StaffFilter::role, defaulted),
        field("hireable_only", &StaffFilter::hireable_only, defaulted),
        field("hide_managers", &StaffFilter::hide_managers, defaulted),
        field("fit_min", &StaffFilter::fit_min, defaulted),
        field("age_min", &StaffFilter::age_min, defaulted),
        field("age_max", &StaffFilter::age_max, defaulted),
        field("job", &StaffFilter::job, defaulted),
        field("job_in", &StaffFilter::job_in, defaulted),
        field("preferred_job_ordinal", &StaffFilter::preferred_job_ordinal, defaulted),
        field("preferred_job_min", &StaffFilter::preferred_job_min, defaulted),
        field("club_id", &StaffFilter::club_id, defaulted),
        field("nation_id", &StaffFilter::nation_id, defaulted),
        field("competition_ids", &StaffFilter::competition_ids, defaulted),
        field("league_reputation_min", &StaffFilter::league_reputation_min, defaulted),
        field("coaching_license_min", &StaffFilter::coaching_license_min, defaulted),
        field("reach_managed_club_rep", &StaffFilter::reach_managed_club_rep, defaulted),
        field("staff27_reserves", &StaffFilter::staff27_reserves, defaulted),
        field("staff27_youth", &StaffFilter::staff27_youth, defaulted),
        field("within_reach27", &StaffFilter::within_reach27, defaulted),
        field("fm27_full", &StaffFilter::fm27_full, defaulted),
        field("attr_minimums", &StaffFilter::attr_minimums, defaulted),
        field("uids", &StaffFilter::uids, defaulted),
        field("sort_by", &StaffFilter::sort_by, defaulted),
        field("sort_dir", &StaffFilter::sort_dir, defaulted),
        field("limit", &StaffFilter::limit, defaulted),
        field("offset", &StaffFilter::offset, defaulted),
    };
};
