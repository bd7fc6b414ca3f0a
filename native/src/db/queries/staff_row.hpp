#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "db/statement.hpp"
#include "json/value.hpp"

// The one wide row of every staff list (the search, the best-staff lists, the profile): the canonical
// select, its reader by column position and the row's JSON form.
namespace tessary::db::queries {

// The 22 staff attributes, in the column order of the staff table and of the row (display values 1..20).
inline constexpr std::array<std::string_view, 22> STAFF_ATTR_KEYS{
    "coach_attacking",
    "coach_defending",
    "coach_fitness",
    "coach_goalkeeping",
    "coach_possession",
    "coach_set_pieces",
    "coach_tactical",
    "coach_technical",
    "coach_working_with_youngsters",
    "mental_authority",
    "mental_determination",
    "mental_motivating",
    "mental_people_management",
    "know_judging_player_ability",
    "know_judging_player_potential",
    "know_judging_staff_ability",
    "know_negotiating",
    "know_tactical_knowledge",
    "med_physiotherapy",
    "med_sports_science",
    "scout_analysing_data",
    "adaptability",
};

// The hidden personality attributes (true values 1..20), in column order.
inline constexpr std::array<std::string_view, 7> STAFF_PERSONALITY_KEYS{
    "ambition", "loyalty", "pressure", "professionalism", "sportsmanship", "temperament", "controversy",
};

// The board and medical appointments (Chairperson, Director, Managing Director, General Manager, Chief
// Doctor, Doctor, Owner, President), whose holders can never be signed, and the manager's job byte.
inline constexpr std::string_view UNSIGNABLE_JOB_BYTES = "4,6,8,24,38,46,66,70";
inline constexpr std::int32_t MANAGER_JOB_BYTE = 16;

// The canonical select: 52 columns read by position, then the FROM clause with its seven left joins.
// "{HIREABLE_CASE}" stands where the hireable expression goes (the tenth column). Columns are only ever
// appended: rows are read by position.
extern const std::string_view SQL_STAFF_SELECT;
inline constexpr std::string_view HIREABLE_PLACEHOLDER = "{HIREABLE_CASE}";
inline constexpr int STAFF_SELECT_COLUMNS = 52;

struct StaffRow {
    std::int64_t uid = 0;
    std::optional<std::string> name;
    // 0 when the database holds no age.
    std::int32_t age = 0;
    std::optional<std::int64_t> nation_id;
    std::optional<std::string> nation_name;
    std::optional<std::int32_t> gender;
    // The club appointment's job byte.
    std::optional<std::int32_t> job;
    // Always empty: the page labels `job` itself.
    std::optional<std::string> job_label;
    // The employer, rolled up to its named parent when the employer is an unnamed sub-team.
    std::optional<std::int64_t> club_id;
    std::optional<std::string> club_name;
    bool hireable = false;
    std::optional<std::int32_t> reputation;
    std::optional<std::int32_t> ca;
    std::optional<std::int32_t> pa;
    // 1 (Continental Pro) to 7 (National C); 0 or nothing: no badge.
    std::optional<std::int32_t> coaching_license;
    // Set only when a search scores its rows for a role.
    std::optional<std::int32_t> fit;
    // STAFF_ATTR_KEYS, in order.
    std::array<std::optional<std::int32_t>, 22> attrs;
    // STAFF_PERSONALITY_KEYS, in order.
    std::array<std::optional<std::int32_t>, 7> personality;
    // Weekly, in the game's base currency.
    std::optional<std::int64_t> wage;
    std::optional<std::int64_t> expiry_packed;
    // The employing nation, only for staff without a club appointment.
    std::optional<std::string> nation_employer;
    // The person's own rating of each job ordinal (blob order); empty when none is stored.
    std::vector<std::uint8_t> preferred_jobs;
    // The highest club reputation carried by the players of the employer or of its parent.
    std::optional<std::int32_t> employer_reputation;
    bool employer_is_parent = false;
    // The parent's division first, else the employer's.
    std::optional<std::int32_t> employer_league_reputation;
    std::optional<std::int32_t> employer_league_tier;
    std::optional<std::int64_t> employer_league_nation_id;

    bool operator==(const StaffRow&) const = default;
};

inline constexpr std::size_t STAFF_ROW_JSON_MEMBERS = 54;

// The row at the statement's current position; the first column that cannot be read fails it with a text
// naming the column and its position.
Result<StaffRow> read_staff_row(const Statement& statement);

// The row's JSON object: its 54 members in their order (the personality after `adaptability`, before
// `wage`).
json::Value staff_row_value(const StaffRow& row);
// Appends the row's members to an object (a record that extends the row adds its own after them).
void append_staff_row_members(json::Value& object, const StaffRow& row);
json::Value staff_rows_value(const std::vector<StaffRow>& rows);

} // namespace tessary::db::queries
