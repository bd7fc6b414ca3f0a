/*
 * Holds the wide select of the staff lists and takes a result row through two forms: the
 * statement's columns become a StaffRow, and the StaffRow becomes a JSON object. The select and
 * the reader are tied only by column numbers, and the attribute and personality loops by the order
 * of the key arrays, so these have to change together. The select's text is a template whose
 * hireable placeholder must be replaced before the statement is prepared. The reader expects a
 * statement already stepped to a row and leaves the stepping to its caller.
 */
#include "db/queries/staff_row.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "db/column_values.hpp"
#include "json/encode.hpp"

namespace tessary::db::queries {

// Column 38 names the employing nation only when the join found no club appointment; columns 38 and 40
// are correlated subqueries, run once per returned row. Columns 42 to 44 take the senior division: the
// parent's league (whatever the parent's name) before the employer's own.
const std::string_view SQL_STAFF_SELECT =
    "SELECT "
    "s.uid, "       // 0
    "s.name, "      // 1
    "s.age, "       // 2
    "s.nation_id, " // 3
    "n.name, "      // 4
    "s.gender, "    // 5
    "ap.job_byte, " // 6
    "CASE WHEN (c.name IS NULL OR c.name LIKE 'Club #%') AND pc.id IS NOT NULL THEN pc.id ELSE "
    "ap.employer_id END, " // 7
    "CASE WHEN c.name IS NOT NULL AND c.name NOT LIKE 'Club #%' THEN c.name WHEN pc.name IS NOT NULL THEN "
    "pc.name END, "                     // 8
    "{HIREABLE_CASE}, "                 // 9
    "s.reputation, "                    // 10
    "s.ca, "                            // 11
    "s.pa, "                            // 12
    "s.coaching_license, "              // 13
    "s.coach_attacking, "               // 14
    "s.coach_defending, "               // 15
    "s.coach_fitness, "                 // 16
    "s.coach_goalkeeping, "             // 17
    "s.coach_possession, "              // 18
    "s.coach_set_pieces, "              // 19
    "s.coach_tactical, "                // 20
    "s.coach_technical, "               // 21
    "s.coach_working_with_youngsters, " // 22
    "s.mental_authority, "              // 23
    "s.mental_determination, "          // 24
    "s.mental_motivating, "             // 25
    "s.mental_people_management, "      // 26
    "s.know_judging_player_ability, "   // 27
    "s.know_judging_player_potential, " // 28
    "s.know_judging_staff_ability, "    // 29
    "s.know_negotiating, "              // 30
    "s.know_tactical_knowledge, "       // 31
    "s.med_physiotherapy, "             // 32
    "s.med_sports_science, "            // 33
    "s.scout_analysing_data, "          // 34
    "s.adaptability, "                  // 35
    "ap.wage, "                         // 36
    "ap.expiry_packed, "                // 37
    "CASE WHEN ap.staff_uid IS NULL THEN (SELECT en.name FROM staff_appointment ea JOIN nation en ON en.id = "
    "ea.employer_id WHERE ea.staff_uid = s.uid AND ea.employer_kind = 'nation' LIMIT 1) END, " // 38
    "s.preferred_jobs, "                                                                       // 39
    "(SELECT MAX(ep.club_reputation) FROM player ep WHERE ep.native_club_id IN (ap.employer_id, "
    "c.parent_club_id)), "                                                                            // 40
    "CASE WHEN (c.name IS NULL OR c.name LIKE 'Club #%') AND pc.name IS NOT NULL THEN 1 ELSE 0 END, " // 41
    "COALESCE(pl.reputation, l.reputation), "                                                         // 42
    "COALESCE(pl.tier, l.tier), "                                                                     // 43
    "COALESCE(pl.nation_id, l.nation_id), "                                                           // 44
    "s.ambition, "                                                                                    // 45
    "s.loyalty, "                                                                                     // 46
    "s.pressure, "                                                                                    // 47
    "s.professionalism, "                                                                             // 48
    "s.sportsmanship, "                                                                               // 49
    "s.temperament, "                                                                                 // 50
    "s.controversy"                                                                                   // 51
    " FROM staff s"
    " LEFT JOIN staff_appointment ap ON ap.staff_uid = s.uid AND ap.employer_kind = 'club'"
    " LEFT JOIN nation n ON n.id = s.nation_id"
    " LEFT JOIN club   c ON c.id = ap.employer_id"
    " LEFT JOIN club   pc ON pc.id = c.parent_club_id AND pc.name IS NOT NULL AND pc.name NOT LIKE 'Club #%'"
    " LEFT JOIN club   pcl ON pcl.id = c.parent_club_id"
    " LEFT JOIN league l   ON l.id   = c.league_id"
    " LEFT JOIN league pl  ON pl.id  = pcl.league_id";

namespace {

// Text that must be well-formed UTF-8; a failure names the column's position, as a failed conversion of
// any column does.
Result<std::optional<std::string>> utf8_text_at(const Statement& statement, int column) {
    auto text = optional_utf8_text_column(statement, column);
    // Only a failure on a value stored as text is reworded, so a bad name in column 1 reads
    // "Conversion error from type Text at index: 1, " and then the cause. Any other failure passes
    // on with the message it came with.
    if (!text && statement.column_type(column) == ColumnType::Text)
        return fail(fmt::format("Conversion error from type Text at index: {}, {}", column, text.error()));
    if (!text) return fail(std::move(text).error());
    return std::move(*text);
}

// The encoder is chosen by the field's own type, so changing a type in StaffRow also changes which
// Encoder writes it.
template <class T> void member(json::Value& out, std::string_view key, const T& value) {
    json::detail::append_member(out, key, json::Encoder<T>::encode(value));
}

} // namespace

// Reads in ascending column order and stops at the first failure, so with several bad columns the
// lowest one is reported and no half-filled row gets out. job_label and fit have no column and
// stay empty here.
Result<StaffRow> read_staff_row(const Statement& statement) {
    StaffRow row;
    row.uid = TRY(integer_column(statement, 0));
    row.name = TRY(utf8_text_at(statement, 1));
    // Null is folded into 0 here, so a missing age cannot be told from a stored 0 afterwards, in
    // the row or in its JSON.
    row.age = TRY(optional_int32_column(statement, 2)).value_or(0);
    row.nation_id = TRY(optional_integer_column(statement, 3));
    row.nation_name = TRY(utf8_text_at(statement, 4));
    row.gender = TRY(optional_int32_column(statement, 5));
    row.job = TRY(optional_int32_column(statement, 6));
    // Columns 7, 8 and 41 turn on the same test: the employer's name is null or begins with "Club
    // #", and a named parent exists. For an employer "Club #120" with a named parent, the row
    // carries the parent's id and name and employer_is_parent is true. Without a named parent the
    // employer's own id stays, but the name is null.
    row.club_id = TRY(optional_integer_column(statement, 7));
    row.club_name = TRY(utf8_text_at(statement, 8));
    // Any non-zero integer from the expression put in place of the placeholder counts as true. The
    // plain reader is used, not the optional one, so that expression is expected to give an
    // integer even for staff whose appointment columns are null.
    row.hireable = TRY(int32_column(statement, 9)) != 0;
    row.reputation = TRY(optional_int32_column(statement, 10));
    row.ca = TRY(optional_int32_column(statement, 11));
    row.pa = TRY(optional_int32_column(statement, 12));
    row.coaching_license = TRY(optional_int32_column(statement, 13));
    // Attribute i sits in column 14 + i: coach_attacking in 14, mental_authority in 23,
    // adaptability in 35. Column 36 is the wage, so the array cannot grow without moving this
    // block.
    for (std::size_t i = 0; i < row.attrs.size(); ++i)
        row.attrs[i] = TRY(optional_int32_column(statement, 14 + static_cast<int>(i)));
    row.wage = TRY(optional_integer_column(statement, 36));
    row.expiry_packed = TRY(optional_integer_column(statement, 37));
    row.nation_employer = TRY(utf8_text_at(statement, 38));
    // A null blob becomes an empty vector, so code that indexes it by job ordinal has to check the
    // length first.
    row.preferred_jobs = TRY(optional_blob_column(statement, 39)).value_or(std::vector<std::uint8_t>{});
    // MAX over no rows is null, so this stays empty, not 0, for staff without a club and for an
    // employer that no player row points to.
    row.employer_reputation = TRY(optional_int32_column(statement, 40));
    // The CASE behind this column ends in ELSE 0, so it is never null and needs no optional.
    row.employer_is_parent = TRY(int32_column(statement, 41)) != 0;
    // Each of the three league columns falls back on its own: if the parent's league has a
    // reputation but a null tier, the row gets the parent's reputation with the employer's tier.
    row.employer_league_reputation = TRY(optional_int32_column(statement, 42));
    row.employer_league_tier = TRY(optional_int32_column(statement, 43));
    row.employer_league_nation_id = TRY(optional_integer_column(statement, 44));
    // Personality fills the last seven columns, 45 to 51, which ends the row at
    // STAFF_SELECT_COLUMNS - 1.
    for (std::size_t i = 0; i < row.personality.size(); ++i)
        row.personality[i] = TRY(optional_int32_column(statement, 45 + static_cast<int>(i)));
    return row;
}

// The order of these calls is the order of the JSON members and differs from the column order.
// There are 16 members up to fit, then 22 attributes, 7 personality values and 9 from the wage on:
// the 54 of STAFF_ROW_JSON_MEMBERS, which has to follow when a member is added or dropped.
void append_staff_row_members(json::Value& out, const StaffRow& row) {
    member(out, "uid", row.uid);
    member(out, "name", row.name);
    member(out, "age", row.age);
    member(out, "nation_id", row.nation_id);
    member(out, "nation_name", row.nation_name);
    member(out, "gender", row.gender);
    member(out, "job", row.job);
    member(out, "job_label", row.job_label);
    member(out, "club_id", row.club_id);
    member(out, "club_name", row.club_name);
    member(out, "hireable", row.hireable);
    member(out, "reputation", row.reputation);
    member(out, "ca", row.ca);
    member(out, "pa", row.pa);
    member(out, "coaching_license", row.coaching_license);
    member(out, "fit", row.fit);
    // The key array names the members by the same index the reader used to fill the values, so
    // reordering the keys without the select's columns would put values under the wrong names.
    for (std::size_t i = 0; i < row.attrs.size(); ++i)
        member(out, STAFF_ATTR_KEYS[i], row.attrs[i]);
    for (std::size_t i = 0; i < row.personality.size(); ++i)
        member(out, STAFF_PERSONALITY_KEYS[i], row.personality[i]);
    member(out, "wage", row.wage);
    member(out, "expiry_packed", row.expiry_packed);
    member(out, "nation_employer", row.nation_employer);
    member(out, "preferred_jobs", row.preferred_jobs);
    member(out, "employer_reputation", row.employer_reputation);
    member(out, "employer_is_parent", row.employer_is_parent);
    member(out, "employer_league_reputation", row.employer_league_reputation);
    member(out, "employer_league_tier", row.employer_league_tier);
    member(out, "employer_league_nation_id", row.employer_league_nation_id);
}

json::Value staff_row_value(const StaffRow& row) {
    json::Value out = json::Value::object();
    append_staff_row_members(out, row);
    return out;
}

// No rows give an empty array, not null, and the rows keep the order they came in.
json::Value staff_rows_value(const std::vector<StaffRow>& rows) {
    json::Value out = json::Value::array();
    for (const auto& row : rows)
        out.push_back(staff_row_value(row));
    return out;
}

} // namespace tessary::db::queries
