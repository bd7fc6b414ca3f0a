/*
 * Stores one player row across four tables: the player itself, a nationality seed, his attributes
 * and his positions. insert_player_rows runs these steps in that order on cached statements and
 * leaves the transaction to its caller. For a re-read it first compares the stored attributes and
 * positions with the new ones, and skips the writes for a list that has not changed. Attributes
 * are merged into what is stored, whereas positions are replaced as a whole.
 */
#include "db/writers/player_rows.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <sqlite3.h>

#include "db/column_values.hpp"

namespace tessary::db {

namespace {

// A full read overwrites every column with what it read, NULLs included, except the record's address,
// which only a read with a live process knows. A quick refresh keeps every stored value its record
// window could not supply, and an age or birth year it could not work out (0).
std::string player_upsert_sql(bool partial) {
    // The column names, parameters and SET list all come from PLAYER_ROW_COLUMNS, so parameter ?N
    // belongs to its entry N - 1. The conflict rules apply to stored players only; a new one gets
    // the bound values as they are.
    std::string sql = "INSERT INTO player (";
    for (std::size_t i = 0; i < PLAYER_ROW_COLUMNS.size(); ++i)
        sql += fmt::format("{}{}", i == 0 ? "" : ", ", PLAYER_ROW_COLUMNS[i]);
    sql += ") VALUES (";
    for (std::size_t i = 0; i < PLAYER_ROW_COLUMNS.size(); ++i)
        sql += fmt::format("{}?{}", i == 0 ? "" : ", ", i + 1);
    sql += ") ON CONFLICT(uid) DO UPDATE SET ";
    // Starts at 1 because the first column is uid, the conflict key.
    for (std::size_t i = 1; i < PLAYER_ROW_COLUMNS.size(); ++i) {
        std::string_view column = PLAYER_ROW_COLUMNS[i];
        if (i > 1) sql += ", ";
        // COALESCE alone would let a 0 through, as it is not NULL. With age 23 stored, a quick
        // refresh that brings 0 or NULL keeps 23, and one that brings 24 stores 24.
        if (partial && (column == "age" || column == "dob_year")) {
            sql += fmt::format(
                "{0} = CASE WHEN COALESCE(excluded.{0}, 0) > 0 THEN excluded.{0} ELSE player.{0} END",
                column);
        } else if (partial || column == "anchor_addr") {
            sql += fmt::format("{0} = COALESCE(excluded.{0}, player.{0})", column);
        } else {
            sql += fmt::format("{0} = excluded.{0}", column);
        }
    }
    return sql;
}

// Both texts are built on the first call and kept, so the many rows of a write share them without
// formatting again.
const std::string& player_upsert(bool partial) {
    static const std::string full = player_upsert_sql(false);
    static const std::string quick = player_upsert_sql(true);
    return partial ? quick : full;
}

// OR IGNORE leaves a nationality already stored as it is, so the placeholder status and zero caps
// do not overwrite known ones.
constexpr std::string_view NATIONALITY_SEED =
    "INSERT OR IGNORE INTO player_nationality (uid, nation_id, status, total_caps, youth_caps, is_non_fifa) "
    "VALUES (?1, ?2, 'NoInfo', 0, 0, 0)";
// The order by key is what lets attributes_unchanged walk the stored rows and the sorted list side
// by side; STORED_POSITIONS relies on its order by slot in the same way.
constexpr std::string_view STORED_ATTRIBUTES =
    "SELECT attr_key, true_value FROM player_attribute WHERE uid = ?1 ORDER BY attr_key";
constexpr std::string_view STORED_POSITIONS =
    "SELECT slot, familiarity FROM player_position WHERE uid = ?1 ORDER BY slot";
constexpr std::string_view DELETE_POSITIONS = "DELETE FROM player_position WHERE uid = ?1";

// Gives "(?,?,?),(?,?,?)" for a count of 2. Each group takes seven characters and a comma, hence
// the eight reserved per entry.
std::string value_groups(std::size_t count) {
    std::string groups;
    groups.reserve(count * 8);
    for (std::size_t i = 0; i < count; ++i)
        groups += i == 0 ? "(?,?,?)" : ",(?,?,?)";
    return groups;
}

// The last WHERE leaves rows with an equal value unwritten; IS NOT is used because it also
// compares correctly when the stored value is NULL. Keys the read does not bring stay as they are.
std::string attribute_upsert_sql(std::size_t count) {
    return "INSERT INTO player_attribute (uid, attr_key, true_value) VALUES " + value_groups(count) +
           "\nON CONFLICT(uid, attr_key) DO UPDATE SET true_value = excluded.true_value"
           "\nWHERE player_attribute.true_value IS NOT excluded.true_value";
}

std::string position_insert_sql(std::size_t count) {
    // There is no conflict clause, so the player's old positions have to be deleted before this
    // runs.
    return "INSERT INTO player_position (uid, slot, familiarity) VALUES " + value_groups(count);
}

// The multi-row texts of the usual list lengths, built once; a longer list builds its own.
constexpr std::size_t PREBUILT_GROUP_COUNTS = 64;

// The returned reference points either into the static list or at the caller's scratch string, so
// scratch must live, unchanged, for as long as the text is in use.
template <std::string (*Build)(std::size_t)>
const std::string& multi_row_sql(std::size_t count, std::string& scratch) {
    static const std::vector<std::string> prebuilt = [] {
        std::vector<std::string> texts;
        // Starts at 0 so that the index equals the count. The text for 0 has no value groups and
        // is not valid SQL, which is why insert_player_rows does not ask for it with an empty
        // list.
        for (std::size_t i = 0; i <= PREBUILT_GROUP_COUNTS; ++i)
            texts.push_back(Build(i));
        return texts;
    }();
    if (count <= PREBUILT_GROUP_COUNTS) return prebuilt[count];
    scratch = Build(count);
    return scratch;
}

// The text of a column that must be text, read in place (valid until the statement moves on).
Result<std::string_view> stored_text(const Statement& statement, int column) {
    // Checked before the read because sqlite3_column_text would convert a number to text instead
    // of reporting it.
    if (statement.column_type(column) != ColumnType::Text)
        return fail(invalid_column_type_text(statement, column));
    // The text is fetched before its length: sqlite3_column_bytes then gives the size of that same
    // UTF-8 form.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement.handle(), column));
    auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement.handle(), column));
    return std::string_view(text, size);
}

// A column that must hold an integer within 32 bits.
Result<std::int32_t> stored_int32(const Statement& statement, int column) {
    std::int64_t value = TRY(integer_column(statement, column));
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return fail(fmt::format("Integer {} out of range at index {}", value, column));
    return static_cast<std::int32_t>(value);
}

using Pairs = std::vector<std::pair<std::string, std::uint32_t>>;

// The entries of a list in the byte order of their names (SQLite's own order for text).
std::vector<const Pairs::value_type*> sorted_by_name(const Pairs& pairs) {
    std::vector<const Pairs::value_type*> sorted;
    sorted.reserve(pairs.size());
    for (const auto& pair : pairs)
        sorted.push_back(&pair);
    // Sorts pointers into the caller's list, so no strings are copied and the list must outlive
    // the result.
    std::sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    return sorted;
}

// Whether every attribute of the read is already stored with the same value. Stored keys the read lacks
// do not count: they stay stored either way.
Result<bool> attributes_unchanged(Connection& connection, std::int64_t uid, const Pairs& attributes) {
    // Merges two lists in key order. With a=5, b=7, c=3 stored and b=7, c=3 read, a is skipped, b
    // and c match and the answer is true.
    auto wanted = sorted_by_name(attributes);
    auto stored = TRY(connection.prepare_cached(STORED_ATTRIBUTES));
    TRY_VOID(stored.bind(1, uid));
    std::size_t i = 0;
    while (TRY(stored.step())) {
        if (i == wanted.size()) return true;
        std::string_view key = TRY(stored_text(stored, 0));
        std::int32_t value = TRY(stored_int32(stored, 1));
        std::string_view want = wanted[i]->first;
        if (key < want) continue;
        // The stored keys have gone past the wanted one, so it is not stored and has to be
        // written.
        if (key > want) return false;
        // Both sides are widened to 64 bits, since comparing a signed with an unsigned 32-bit
        // value would make a stored -1 equal to 4294967295.
        if (static_cast<std::int64_t>(value) != static_cast<std::int64_t>(wanted[i]->second)) return false;
        ++i;
    }
    // Entries left over when the stored rows run out are new ones.
    return i == wanted.size();
}

// Whether the stored positions are exactly the read's: the same pairs, no more, no fewer.
Result<bool> positions_unchanged(Connection& connection, std::int64_t uid, const Pairs& positions) {
    auto wanted = sorted_by_name(positions);
    auto stored = TRY(connection.prepare_cached(STORED_POSITIONS));
    TRY_VOID(stored.bind(1, uid));
    std::size_t k = 0;
    while (TRY(stored.step())) {
        // A stored position beyond the end of the read's list has to go, so unlike with attributes
        // it counts as a change.
        if (k == wanted.size()) return false;
        std::string_view slot = TRY(stored_text(stored, 0));
        std::int32_t familiarity = TRY(stored_int32(stored, 1));
        if (slot != wanted[k]->first ||
            static_cast<std::int64_t>(familiarity) != static_cast<std::int64_t>(wanted[k]->second))
            return false;
        ++k;
    }
    return k == wanted.size();
}

VoidResult upsert_player(Connection& connection, const reader::PlayerRow& row, bool partial) {
    auto statement = TRY(connection.prepare_cached(player_upsert(partial)));
    TRY_VOID(bind_player_row(statement, row));
    TRY_VOID(statement.execute());
    return {};
}

// Binds (uid, name, value) per entry, in the list's own order.
VoidResult bind_groups(Statement& statement, std::int64_t uid, const Pairs& pairs) {
    // Parameters count from 1, so the index is raised before each bind; the second entry takes
    // parameters 4 to 6. The statement must have been built for exactly this many entries.
    int index = 0;
    for (const auto& [name, value] : pairs) {
        TRY_VOID(statement.bind(++index, uid));
        TRY_VOID(statement.bind(++index, name));
        TRY_VOID(statement.bind(++index, value));
    }
    return {};
}

} // namespace

VoidResult bind_player_row(Statement& statement, const reader::PlayerRow& r) {
    // The order must match PLAYER_ROW_COLUMNS, from which the SQL is generated: a field out of
    // place would be stored in another column.
    return statement.bind_all(
        r.uid, r.idx, r.age, r.dob_year, r.dob_doy, r.height_cm, r.foot_left, r.foot_right, r.value_native,
        r.wage_native, r.reputation_home, r.reputation_current, r.reputation_world, r.ca, r.pa,
        r.native_first, r.native_surname, r.native_full, r.common_name, r.name_source, r.native_club_id,
        r.native_nation_id, r.native_competition_id, r.hidden_attrs_json, r.is_human, r.birth_city, r.sex,
        r.club_reputation, r.body_type, r.agreed_playing_time, r.release_clause_native, r.happiness,
        r.pt_happiness, r.squad_status_prev, r.future_pt_promise, r.future_pt_promise_year,
        r.future_transfer_club_id, r.future_transfer_date, r.loan_buy_fee, r.sell_on_pct, r.appearance_fee,
        r.goal_bonus, r.clean_sheet_bonus, r.unused_sub_fee, r.assist_bonus, r.anchor_addr,
        r.transfer_offer_options, r.ethnicity, r.skin_tone);
}

// Each step returns at its first error, leaving the earlier ones in place for the caller's
// transaction to undo. The reread flag changes only how much is written: it costs two lookups per
// player and pays off when most lists are unchanged.
VoidResult insert_player_rows(Connection& connection, const reader::PlayerRow& row, bool partial,
                              bool reread) {
    TRY_VOID(upsert_player(connection, row, partial));

    if (row.native_nation_id && *row.native_nation_id > 0) {
        auto seed = TRY(connection.prepare_cached(NATIONALITY_SEED));
        TRY_VOID(seed.bind_all(row.uid, *row.native_nation_id));
        TRY_VOID(seed.execute());
    }

    std::string scratch;
    // An empty list writes nothing and keeps the stored attributes. Without reread the comparison
    // is not run at all, and the upsert alone sorts out equal values.
    if (!row.attributes.empty() &&
        !(reread && TRY(attributes_unchanged(connection, row.uid, row.attributes)))) {
        auto upsert = TRY(
            connection.prepare_cached(multi_row_sql<attribute_upsert_sql>(row.attributes.size(), scratch)));
        TRY_VOID(bind_groups(upsert, row.uid, row.attributes));
        TRY_VOID(upsert.execute());
    }

    if (reread && TRY(positions_unchanged(connection, row.uid, row.positions))) return {};
    // Deleting first removes slots the player no longer has; an empty list therefore leaves him
    // with no stored positions.
    auto cleared = TRY(connection.prepare_cached(DELETE_POSITIONS));
    TRY_VOID(cleared.bind(1, row.uid));
    TRY_VOID(cleared.execute());
    if (!row.positions.empty()) {
        auto insert =
            TRY(connection.prepare_cached(multi_row_sql<position_insert_sql>(row.positions.size(), scratch)));
        TRY_VOID(bind_groups(insert, row.uid, row.positions));
        TRY_VOID(insert.execute());
    }
    return {};
}

} // namespace tessary::db
