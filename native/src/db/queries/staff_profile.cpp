/*
 * Reads one staff member in two statements, first his list row and then his appointments, and
 * derives the contract from both. The club's id and name come from the list row, while wage and
 * expiry come from the first club appointment. The JSON form puts the row's own members at the top
 * level and nests the other two parts beside them.
 */
#include "db/queries/staff_profile.hpp"

#include <nlohmann/json.hpp>

#include "db/column_values.hpp"
#include "db/queries/staff_query.hpp"
#include "json/encode.hpp"

namespace tessary::db::queries {

namespace {

// A club stored as "Club #12" yields no name of its own, so its parent's name is used, or null if
// the parent is missing or also a placeholder. The kind tests in the joins keep a nation id from
// matching a club with the same number.
constexpr std::string_view APPOINTMENTS_SQL =
    "SELECT ap.chain, ap.job_byte, ap.employer_id, ap.employer_kind, "
    "COALESCE(CASE WHEN c.name NOT LIKE 'Club #%' THEN c.name END, pc.name, n.name), ap.wage, "
    "ap.expiry_packed "
    "FROM staff_appointment ap "
    "LEFT JOIN club c ON c.id = ap.employer_id AND ap.employer_kind = 'club' "
    "LEFT JOIN club pc ON pc.id = c.parent_club_id AND pc.name IS NOT NULL AND pc.name NOT LIKE 'Club #%' "
    "LEFT JOIN nation n ON n.id = ap.employer_id AND ap.employer_kind = 'nation' "
    "WHERE ap.staff_uid = ?1 "
    "ORDER BY (ap.employer_kind = 'club') DESC, ap.chain";

const std::string& profile_sql() {
    static const std::string text = staff_select_sql() + " WHERE s.uid = ?1";
    return text;
}

Result<StaffAppointmentRow> read_appointment(const Statement& statement) {
    StaffAppointmentRow row;
    row.chain = TRY(text_column(statement, 0));
    row.job_byte = TRY(optional_int32_column(statement, 1));
    row.employer_id = TRY(optional_integer_column(statement, 2));
    row.employer_kind = TRY(optional_utf8_text_column(statement, 3));
    row.employer_name = TRY(optional_utf8_text_column(statement, 4));
    row.wage = TRY(optional_integer_column(statement, 5));
    row.expiry_packed = TRY(optional_integer_column(statement, 6));
    return row;
}

} // namespace

Result<std::optional<StaffProfile>> query_staff_profile(Connection& connection, std::int64_t uid) {
    StaffProfile profile;
    {
        auto statement = TRY(connection.prepare_cached(profile_sql()));
        TRY_VOID(statement.bind(1, uid));
        // No row means an unknown uid, which is an empty result and not an error; the appointments
        // are then not asked for.
        if (!TRY(statement.step())) return std::optional<StaffProfile>();
        profile.row = TRY(read_staff_row(statement));
    }
    {
        auto statement = TRY(connection.prepare_cached(APPOINTMENTS_SQL));
        TRY_VOID(statement.bind(1, uid));
        while (TRY(statement.step()))
            profile.appointments.push_back(TRY(read_appointment(statement)));
    }
    profile.contract.club_id = profile.row.club_id;
    profile.contract.club_name = profile.row.club_name;
    // The query puts club jobs first, so the loop stops at the lowest chain among them. With only
    // a national-team job, wage and expiry stay null.
    for (const auto& appointment : profile.appointments) {
        if (appointment.employer_kind != "club") continue;
        profile.contract.wage = appointment.wage;
        profile.contract.expiry_packed = appointment.expiry_packed;
        break;
    }
    return std::optional<StaffProfile>(std::move(profile));
}

json::Value staff_profile_value(const StaffProfile& profile) {
    json::Value out = json::Value::object();
    append_staff_row_members(out, profile.row);
    json::detail::append_member(out, "contract", json::encode(profile.contract));
    json::detail::append_member(out, "appointments", json::encode(profile.appointments));
    return out;
}

} // namespace tessary::db::queries
