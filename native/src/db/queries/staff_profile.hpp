#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "db/connection.hpp"
#include "db/queries/staff_row.hpp"
#include "json/record.hpp"
#include "json/value.hpp"

// One member of staff for the profile drawer: his list row, the contract with his club and every
// appointment he holds (a club job, a national-team job, or both).
namespace tessary::db::queries {

struct StaffContract {
    std::optional<std::int64_t> club_id;
    std::optional<std::string> club_name;
    std::optional<std::int64_t> wage;
    std::optional<std::int64_t> expiry_packed;
    bool operator==(const StaffContract&) const = default;
};

struct StaffAppointmentRow {
    std::string chain; // "full" (the club chain) or "nation"
    std::optional<std::int32_t> job_byte;
    std::optional<std::int64_t> employer_id; // as stored: a club id or a nation id
    std::optional<std::string> employer_kind;
    // The club's own name unless it is a placeholder, else its named parent's, else the nation's.
    std::optional<std::string> employer_name;
    std::optional<std::int64_t> wage;
    std::optional<std::int64_t> expiry_packed;
    bool operator==(const StaffAppointmentRow&) const = default;
};

struct StaffProfile {
    StaffRow row;
    StaffContract contract;
    // Club appointments first, then by chain.
    std::vector<StaffAppointmentRow> appointments;
};

// The profile of a uid, or nothing when no staff row has it. Both statements go through the connection's
// statement cache.
Result<std::optional<StaffProfile>> query_staff_profile(Connection& connection, std::int64_t uid);

// The row's 54 members, then `contract` and `appointments`.
json::Value staff_profile_value(const StaffProfile& profile);

} // namespace tessary::db::queries

template <> struct tessary::json::Record<tessary::db::queries::StaffContract> {
    using StaffContract = tessary::db::queries::StaffContract;
    static constexpr std::string_view name = "StaffContract";
    static constexpr auto fields = std::tuple{
        field("club_id", &StaffContract::club_id),
        field("club_name", &StaffContract::club_name),
        field("wage", &StaffContract::wage),
        field("expiry_packed", &StaffContract::expiry_packed),
    };
};

template <> struct tessary::json::Record<tessary::db::queries::StaffAppointmentRow> {
    using StaffAppointmentRow = tessary::db::queries::StaffAppointmentRow;
    static constexpr std::string_view name = "StaffAppointmentRow";
    static constexpr auto fields = std::tuple{
        field("chain", &StaffAppointmentRow::chain),
        field("job_byte", &StaffAppointmentRow::job_byte),
        field("employer_id", &StaffAppointmentRow::employer_id),
        field("employer_kind", &StaffAppointmentRow::employer_kind),
        field("employer_name", &StaffAppointmentRow::employer_name),
        field("wage", &StaffAppointmentRow::wage),
        field("expiry_packed", &StaffAppointmentRow::expiry_packed),
    };
};
