/*
 * Stores the staff of a read in two steps. write_staff_all replaces each person's row and
 * appointments, and mark_staff_in_save then compares the whole table with the uids of the read.
 * The marking belongs after the writing, because a replaced row does not keep its in_save value.
 * Each step runs in a transaction of its own, so a failure in the second leaves the first stored.
 */
#include "db/writers/staff.hpp"

#include <string_view>

#include "db/transaction.hpp"

namespace tessary::db {

namespace {

// in_save is not among these columns, so a replaced row starts with that column's default until
// mark_staff_in_save sets it. The column order must match the numbers in bind_staff.
constexpr std::string_view SQL_UPSERT_STAFF =
    "INSERT OR REPLACE INTO staff (uid, name, age, nation_id, gender, ca, pa, reputation, coaching_license, "
    "coach_attacking, coach_defending, coach_fitness, coach_goalkeeping, coach_possession, coach_set_pieces, "
    "coach_tactical, coach_technical, coach_working_with_youngsters, mental_authority, mental_determination, "
    "mental_motivating, mental_people_management, know_judging_player_ability, "
    "know_judging_player_potential, "
    "know_judging_staff_ability, know_negotiating, know_tactical_knowledge, med_physiotherapy, "
    "med_sports_science, scout_analysing_data, adaptability, preferred_jobs, ethnicity, skin_tone, ambition, "
    "loyalty, pressure, professionalism, sportsmanship, temperament, controversy) VALUES (?1, ?2, ?3, ?4, "
    "?5, "
    "?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22, ?23, ?24, ?25, ?26, "
    "?27, "
    "?28, ?29, ?30, ?31, ?32, ?33, ?34, ?35, ?36, ?37, ?38, ?39, ?40, ?41)";
constexpr std::string_view SQL_DELETE_APPOINTMENTS = "DELETE FROM staff_appointment WHERE staff_uid = ?1";
constexpr std::string_view SQL_UPSERT_APPOINTMENT =
    "INSERT OR REPLACE INTO staff_appointment (staff_uid, chain, job_byte, employer_id, employer_kind, wage, "
    "expiry_packed) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)";

// A temporary table belongs to its connection and outlives the transaction's commit, so a later
// call can find it already there.
constexpr std::string_view SQL_CREATE_LIVE_STAFF =
    "CREATE TEMP TABLE IF NOT EXISTS live_staff_uid (uid INTEGER PRIMARY KEY)";
constexpr std::string_view SQL_CLEAR_LIVE_STAFF = "DELETE FROM live_staff_uid";
constexpr std::string_view SQL_INSERT_LIVE_STAFF = "INSERT OR IGNORE INTO live_staff_uid (uid) VALUES (?1)";
// The IN test yields 1 or 0, the very value in_save should hold. A stored 0 for a listed uid
// differs from 1 and is updated; a stored 1 is left alone, so the change count covers only flags
// that flipped.
constexpr std::string_view SQL_MARK_STAFF =
    "UPDATE staff SET in_save = (uid IN (SELECT uid FROM live_staff_uid)) "
    "WHERE in_save <> (uid IN (SELECT uid FROM live_staff_uid))";

// The caller's statement must be SQL_UPSERT_STAFF. All 41 parameters are bound for each person, so
// a reused statement keeps nothing of the previous one.
VoidResult bind_staff(Statement& statement, const reader::StaffRecord& s) {
    TRY_VOID(statement.bind(1, s.uid));
    TRY_VOID(statement.bind(2, s.name));
    TRY_VOID(statement.bind(3, s.age));
    TRY_VOID(statement.bind(4, s.nation_id));
    TRY_VOID(statement.bind(5, s.gender));
    TRY_VOID(statement.bind(6, s.ca));
    TRY_VOID(statement.bind(7, s.pa));
    TRY_VOID(statement.bind(8, s.reputation));
    TRY_VOID(statement.bind(9, s.coaching_license));
    // The attributes fill ?10 to ?30, from coach_attacking to scout_analysing_data.
    // staff_attributes must therefore give 21 values in the column order, since binding resumes at
    // the fixed number 31.
    int index = 10;
    for (auto value : reader::staff_attributes(s))
        TRY_VOID(statement.bind(index++, value));
    TRY_VOID(statement.bind(31, s.adaptability));
    TRY_VOID(statement.bind_blob(32, s.preferred_jobs));
    TRY_VOID(statement.bind(33, s.ethnicity));
    TRY_VOID(statement.bind(34, s.skin_tone));
    TRY_VOID(statement.bind(35, s.ambition));
    TRY_VOID(statement.bind(36, s.loyalty));
    TRY_VOID(statement.bind(37, s.pressure));
    TRY_VOID(statement.bind(38, s.professionalism));
    TRY_VOID(statement.bind(39, s.sportsmanship));
    TRY_VOID(statement.bind(40, s.temperament));
    return statement.bind(41, s.controversy);
}

} // namespace

// The three statements are prepared once and rebound for each person. When a uid occurs twice in
// the list, the later record's row and jobs remain, though both count in the result.
Result<std::int64_t> write_staff_all(Connection& connection, const std::vector<reader::StaffRecord>& staff) {
    return in_transaction(connection, [&]() -> Result<std::int64_t> {
        auto upsert = TRY(connection.prepare_cached(SQL_UPSERT_STAFF));
        auto clear = TRY(connection.prepare_cached(SQL_DELETE_APPOINTMENTS));
        auto appoint = TRY(connection.prepare_cached(SQL_UPSERT_APPOINTMENT));
        for (const auto& person : staff) {
            TRY_VOID(bind_staff(upsert, person));
            TRY(upsert.execute());
            // The old appointments go before the new ones are inserted, so a job that has ended
            // does not linger, and a person without jobs ends up with none.
            TRY_VOID(clear.bind(1, person.uid));
            TRY(clear.execute());
            for (const auto& job : person.jobs) {
                // The wage and the expiry are the game's signed 32-bit fields.
                TRY_VOID(appoint.bind_all(person.uid, job.chain, job.job_byte, job.employer_id,
                                          job.employer_kind, static_cast<std::int32_t>(job.wage),
                                          static_cast<std::int32_t>(job.expiry_packed)));
                TRY(appoint.execute());
            }
        }
        return static_cast<std::int64_t>(staff.size());
    });
}

Result<std::int64_t> mark_staff_in_save(Connection& connection, std::span<const std::uint32_t> uids) {
    // Going on with no uids would leave the live table empty and set in_save to 0 for the whole
    // staff table.
    if (uids.empty()) return 0;
    return in_transaction(connection, [&]() -> Result<std::int64_t> {
        TRY(connection.execute(SQL_CREATE_LIVE_STAFF));
        // Uids left by an earlier call on this connection would otherwise still count as present.
        TRY(connection.execute(SQL_CLEAR_LIVE_STAFF));
        // The table has to exist before this can be prepared, so the creation comes first. OR
        // IGNORE lets a uid repeated in the list pass without an error.
        auto insert = TRY(connection.prepare_cached(SQL_INSERT_LIVE_STAFF));
        for (auto uid : uids) {
            TRY_VOID(insert.bind(1, uid));
            TRY(insert.execute());
        }
        return connection.execute(SQL_MARK_STAFF);
    });
}

} // namespace tessary::db
