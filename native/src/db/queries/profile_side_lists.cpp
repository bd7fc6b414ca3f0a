/*
 * Loads the lists and the single statistics row that belong to one player's uid and puts them into
 * his profile. The list loaders share one template that prepares, binds and steps, and they differ
 * only in their SQL and in the function that turns a row into an entry. Nationalities take one
 * more step, because their verdicts are worked out over the whole set of rows. The fill function
 * runs the loaders in turn and passes the first error on, while the homegrown presence check turns
 * its own errors into false.
 */
#include "db/queries/profile_side_lists.hpp"

#include <string>

#include "db/column_values.hpp"

namespace tessary::db::queries {

namespace {

// Every row of `sql` for one uid, each made by `read`; the first failure drops the list.
template <class T, class Read>
Result<std::vector<T>> rows_for(Connection& connection, std::string_view sql, std::int64_t uid, Read&& read) {
    auto statement = TRY(connection.prepare_cached(sql));
    // Only parameter 1 is bound, so a statement given to this template must use ?1 for the uid and
    // no other parameter.
    TRY_VOID(statement.bind_int64(1, uid));
    std::vector<T> rows;
    // A uid without rows ends the loop at the first step and gives an empty list, which is not an
    // error.
    while (TRY(statement.step()))
        rows.push_back(TRY(read(statement)));
    return rows;
}

// The text is formatted on the first call and reused afterwards. NATIONALITY_SOURCE has to define
// the alias `pn`, and the columns have to suit read_nationality_row, which is told to start at
// column 0.
const std::string& nationality_sql() {
    static const std::string sql =
        fmt::format("SELECT {} FROM {} WHERE pn.uid = ?1", NATIONALITY_COLUMNS, NATIONALITY_SOURCE);
    return sql;
}

const std::string& stats_sql() {
    static const std::string sql = fmt::format("SELECT {} FROM player_stats WHERE uid = ?1", STATS_COLUMNS);
    return sql;
}

} // namespace

Result<std::vector<AttributeEntry>> load_profile_attributes(Connection& connection, std::int64_t uid) {
    return rows_for<AttributeEntry>(
        connection,
        "SELECT attr_key, true_value, knowledge, masked_min, masked_max FROM player_attribute "
        "WHERE uid = ?1 ORDER BY attr_key",
        uid, [](const Statement& s) -> Result<AttributeEntry> {
            return AttributeEntry{.attr_key = TRY(utf8_text_column(s, 0)),
                                  .true_value = TRY(int32_column(s, 1)),
                                  .knowledge = TRY(optional_utf8_text_column(s, 2)),
                                  .masked_min = TRY(optional_int32_column(s, 3)),
                                  .masked_max = TRY(optional_int32_column(s, 4))};
        });
}

Result<std::vector<PositionEntry>> load_profile_positions(Connection& connection, std::int64_t uid) {
    // Slots of equal familiarity have no fixed order among themselves, since nothing else is
    // sorted on.
    return rows_for<PositionEntry>(
        connection, "SELECT slot, familiarity FROM player_position WHERE uid = ?1 ORDER BY familiarity DESC",
        uid, [](const Statement& s) -> Result<PositionEntry> {
            return PositionEntry{.slot = TRY(utf8_text_column(s, 0)), .familiarity = TRY(int32_column(s, 1))};
        });
}

Result<std::vector<EligibleNation>> load_profile_nationalities(Connection& connection, std::int64_t uid) {
    auto rows = TRY(rows_for<NationalityRecord>(
        connection, nationality_sql(), uid, [](const Statement& s) { return read_nationality_row(s, 0); }));
    // The engine takes in every passport first: one nation's verdict may depend on the others.
    return eligibility_verdicts(rows);
}

Result<std::optional<PlayerStatsRow>> load_profile_stats(Connection& connection, std::int64_t uid) {
    auto statement = TRY(connection.prepare_cached(stats_sql()));
    TRY_VOID(statement.bind_int64(1, uid));
    // A player without a row is a normal answer, an empty optional; a row that exists but cannot
    // be decoded is an error.
    if (!TRY(statement.step())) return std::nullopt;
    return TRY(map_player_stats_row(statement));
}

// The scope tests sit in the ON conditions of the LEFT JOINs, so a status whose club or nation is
// not found is still listed, with an empty entity_name. Moved into WHERE, they would drop the rows
// of the other scope.
Result<std::vector<HomegrownEntry>> load_profile_homegrown(Connection& connection, std::int64_t uid) {
    // A nation's status never takes a club's name: each scope joins its own table only.
    return rows_for<HomegrownEntry>(
        connection,
        "SELECT h.scope, h.entity_id, CASE h.scope WHEN 'club' THEN c.name ELSE n.name END, h.hgty "
        "FROM player_homegrown h "
        "LEFT JOIN club c ON h.scope = 'club' AND c.id = h.entity_id "
        "LEFT JOIN nation n ON h.scope = 'nation' AND n.id = h.entity_id "
        "WHERE h.uid = ?1 ORDER BY h.scope, h.entity_id, h.hgty",
        uid, [](const Statement& s) -> Result<HomegrownEntry> {
            return HomegrownEntry{.scope = TRY(utf8_text_column(s, 0)),
                                  .entity_id = TRY(integer_column(s, 1)),
                                  .entity_name = TRY(optional_utf8_text_column(s, 2)),
                                  .hgty = TRY(integer_column(s, 3))};
        });
}

bool homegrown_data_present(Connection& connection) {
    // EXISTS yields one row holding 0 or 1 and can stop at the first status it finds, so the size
    // of the table hardly matters.
    auto statement = connection.prepare_cached("SELECT EXISTS(SELECT 1 FROM player_homegrown)");
    if (!statement) return false;
    auto row = statement->step();
    if (!row || !*row) return false;
    auto present = integer_column(*statement, 0);
    return present && *present != 0;
}

// profile.uid must be set before the call. Each result is assigned as soon as it is loaded, so
// after an error the profile may hold some new lists beside old ones.
VoidResult fill_profile_side_lists(Connection& connection, PlayerProfile& profile) {
    profile.attributes = TRY(load_profile_attributes(connection, profile.uid));
    profile.positions = TRY(load_profile_positions(connection, profile.uid));
    profile.eligible_nations = TRY(load_profile_nationalities(connection, profile.uid));
    profile.stats = TRY(load_profile_stats(connection, profile.uid));
    profile.homegrown = TRY(load_profile_homegrown(connection, profile.uid));
    profile.homegrown_any_data = homegrown_data_present(connection);
    return {};
}

} // namespace tessary::db::queries
