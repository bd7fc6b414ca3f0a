/*
 * Recomputes role-fit figures per player and writes back the rows whose figures changed. A run
 * first fixes its scope, then loads positions and the stored figures into maps, so that the long
 * attribute table can be streamed once without a lookup query per player. The stream gathers one
 * player's attributes at a time, scores them when the block ends and queues an update if the
 * result differs from the stored one. Updates are written only after streaming is over. Both the
 * scope table and the updates open their own transaction, so the connection must not already be
 * inside one.
 */
#include "db/top_role/precompute.hpp"

#include <string>
#include <unordered_map>
#include <unordered_set>

#include <sqlite3.h>

#include "db/column_values.hpp"
#include "db/log_targets.hpp"
#include "db/top_role/fit.hpp"
#include "db/transaction.hpp"
#include "db/utf8.hpp"
#include "logging/log.hpp"

namespace tessary::db {

namespace {

// What the player row holds before the run: the projection's inputs and the six figures.
struct StoredTopRole {
    // Zeros here are also what a player without a player row is projected from.
    std::int64_t age = 0;
    std::int64_t ca = 0;
    std::int64_t pa = 0;
    TopRoleValues values;
};

// A row waiting to be written; it exists only when the new figures differ from the stored ones.
struct TopRoleUpdate {
    std::int64_t uid = 0;
    TopRoleValues values;
};

// The scope of a run over listed players: a temporary table the statements below filter on.
struct Scope {
    std::string rows;      // " WHERE uid IN (...)", or nothing for the whole save
    std::string condition; // " AND uid IN (...)", or nothing
};

// No list means the whole save and leaves both fragments empty. A list that is present but empty
// still creates the table, so the filters then match no player at all.
Result<Scope> prepare_scope(Connection& connection, const std::optional<std::vector<std::int64_t>>& uids) {
    if (!uids) return Scope{};
    // A temporary table lives as long as its connection, so one left by an earlier run has to go
    // before the new list is filled in.
    TRY_VOID(connection.execute_batch("DROP TABLE IF EXISTS temp.precompute_scope;"
                                      "CREATE TEMP TABLE precompute_scope (uid INTEGER PRIMARY KEY);"));
    // One transaction around the loop avoids a commit per uid; a uid listed twice is ignored the
    // second time.
    TRY_VOID(in_transaction(connection, [&]() -> VoidResult {
        auto insert = TRY(connection.prepare("INSERT OR IGNORE INTO precompute_scope (uid) VALUES (?1)"));
        for (std::int64_t uid : *uids) {
            TRY_VOID(insert.bind(1, uid));
            TRY(insert.execute());
            // SQLite refuses new bindings on a statement that has been stepped and not reset.
            insert.reset();
        }
        return {};
    }));
    return Scope{" WHERE uid IN (SELECT uid FROM precompute_scope)",
                 " AND uid IN (SELECT uid FROM precompute_scope)"};
}

using PositionMap = std::unordered_map<std::int64_t, std::vector<PlayerPosition>>;

// Players whose familiarity is below 2 everywhere get no entry in the map; finish() treats them as
// having an empty position list.
Result<PositionMap> read_positions(Connection& connection, const Scope& scope) {
    auto statement = TRY(connection.prepare(
        "SELECT uid, slot, familiarity FROM player_position WHERE familiarity >= 2" + scope.condition));
    PositionMap positions;
    while (TRY(statement.step())) {
        const std::int64_t uid = TRY(integer_column(statement, 0));
        std::string slot = TRY(text_column(statement, 1));
        const std::int64_t familiarity = TRY(integer_column(statement, 2));
        positions[uid].push_back(PlayerPosition{std::move(slot), familiarity});
    }
    return positions;
}

// A NULL age, ca or pa is read as 0, but the six figures stay optional, so a figure never computed
// is not mistaken for a computed 0.
Result<std::unordered_map<std::int64_t, StoredTopRole>> read_stored(Connection& connection,
                                                                    const Scope& scope) {
    auto statement = TRY(connection.prepare(
        "SELECT uid, age, COALESCE(ca,0), COALESCE(pa,0), top_ip_pct, top_oop_pct, top_ip_proj_pct, "
        "top_oop_proj_pct, top_ip_attr_pct, top_ip_role FROM player" +
        scope.rows));
    std::unordered_map<std::int64_t, StoredTopRole> stored;
    while (TRY(statement.step())) {
        StoredTopRole row;
        const std::int64_t uid = TRY(integer_column(statement, 0));
        row.age = TRY(optional_integer_column(statement, 1)).value_or(0);
        row.ca = TRY(integer_column(statement, 2));
        row.pa = TRY(integer_column(statement, 3));
        row.values.top_ip_pct = TRY(optional_real_column(statement, 4));
        row.values.top_oop_pct = TRY(optional_real_column(statement, 5));
        row.values.top_ip_proj_pct = TRY(optional_real_column(statement, 6));
        row.values.top_oop_proj_pct = TRY(optional_real_column(statement, 7));
        row.values.top_ip_attr_pct = TRY(optional_real_column(statement, 8));
        row.values.top_ip_role = TRY(optional_text_column(statement, 9));
        stored.emplace(uid, std::move(row));
    }
    return stored;
}

// One pass over the attribute rows, scoring each player's block of consecutive rows as it ends.
class AttributeStream {
public:
    // The index, the positions and the stored rows are kept by reference and must outlive the
    // stream. The attribute buffer has one slot per attribute of the index and is reused for each
    // player.
    AttributeStream(const TopRoleCatalog& catalog, const RoleWeightIndex& index, const PositionMap& positions,
                    const std::unordered_map<std::int64_t, StoredTopRole>& stored)
        : index_(index), scorer_(catalog, index), positions_(positions), stored_(stored),
          attributes_(index.attribute_count(), 0) {}

    enum class Outcome { Done, NotContiguous };

    // Reads every row of the statement. With `contiguous_only`, a player whose rows were already passed
    // stops the stream (the table order does not keep players together).
    Result<Outcome> run(Statement& statement, bool contiguous_only) {
        // A run starts from nothing, so what a pass stopped as NotContiguous had already scored
        // and queued is not counted or written twice.
        scored_ = 0;
        updates_.clear();
        std::unordered_set<std::int64_t> finished;
        std::optional<std::int64_t> current;
        while (TRY(statement.step())) {
            const std::int64_t uid = TRY(integer_column(statement, 0));
            // An empty `current` compares unequal to every uid, so the first row opens a block
            // without finishing one.
            if (uid != current) {
                if (current) {
                    finish(*current);
                    if (contiguous_only) finished.insert(*current);
                }
                // With uids 7, 7, 9, 7 the third row finishes 7 and the fourth finishes 9, then
                // finds 7 among the finished and stops. Going on would score 7 a second time from
                // only part of its attributes.
                if (contiguous_only && finished.contains(uid)) return Outcome::NotContiguous;
                current = uid;
                // An attribute the next player has no row for counts as 0 instead of keeping the
                // previous player's value.
                std::fill(attributes_.begin(), attributes_.end(), 0);
            }
            const std::int64_t value = TRY(integer_column(statement, 2));
            // If a player has the same key twice, the row read last wins.
            if (auto attribute = attribute_of(statement)) attributes_[*attribute] = value;
        }
        // No change of uid follows the last block, so it is finished here; a statement without
        // rows scores nobody.
        if (current) finish(*current);
        return Outcome::Done;
    }

    std::uint64_t scored() const noexcept { return scored_; }
    const std::vector<TopRoleUpdate>& updates() const noexcept { return updates_; }

private:
    // The index of the row's key; nothing for a key that is not text, not UTF-8 or weighed by no role.
    std::optional<std::size_t> attribute_of(const Statement& statement) const {
        // The type is asked before the text, because sqlite3_column_text may convert the value and
        // the type is then no longer dependable.
        if (statement.column_type(1) != ColumnType::Text) return std::nullopt;
        // The pointer belongs to SQLite and lasts until the statement steps again, so the view
        // built on it must not be kept beyond this lookup.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement.handle(), 1));
        const std::string_view key(text,
                                   static_cast<std::size_t>(sqlite3_column_bytes(statement.handle(), 1)));
        if (!utf8::is_valid(key)) return std::nullopt;
        return index_.find(key);
    }

    // Runs once per block and counts the player even when nothing changed. A player without any
    // attribute row never gets here, so its stored figures stay as they are.
    void finish(std::int64_t uid) {
        ++scored_;
        // Shared empty values let the references below bind to something that exists, without
        // copying the found entry.
        static const std::vector<PlayerPosition> none;
        static const StoredTopRole absent;
        auto listed = positions_.find(uid);
        const auto& positions = listed == positions_.end() ? none : listed->second;
        auto found = stored_.find(uid);
        const StoredTopRole& stored = found == stored_.end() ? absent : found->second;

        TopRoleValues values = scorer_.score_top_roles(positions, attributes_);
        // The projections start from the fits just scored, so they come after scoring and before
        // the comparison.
        values.top_ip_proj_pct = project_role_fit(values.top_ip_pct, stored.age, stored.ca, stored.pa);
        values.top_oop_proj_pct = project_role_fit(values.top_oop_pct, stored.age, stored.ca, stored.pa);
        // For a uid without a player row the comparison is against empty figures; an update queued
        // for it matches no row.
        if (values != stored.values) updates_.push_back(TopRoleUpdate{uid, std::move(values)});
    }

    const RoleWeightIndex& index_;
    TopRoleScorer scorer_;
    const PositionMap& positions_;
    const std::unordered_map<std::int64_t, StoredTopRole>& stored_;
    std::vector<std::int64_t> attributes_;
    std::uint64_t scored_ = 0;
    std::vector<TopRoleUpdate> updates_;
};

// All updates are committed together or not at all. The optimize step runs after that commit, so
// an error from it is returned although the figures are already stored.
VoidResult write_updates(Connection& connection, const std::vector<TopRoleUpdate>& updates) {
    TRY_VOID(in_transaction(connection, [&]() -> VoidResult {
        // The parameters are numbered, so uid can be bound first as ?1 although it stands last in
        // the text.
        auto update = TRY(connection.prepare("UPDATE player SET top_ip_pct = ?2, top_oop_pct = ?3, "
                                             "top_ip_proj_pct = ?4, top_oop_proj_pct = ?5, "
                                             "top_ip_attr_pct = ?6, top_ip_role = ?7 WHERE uid = ?1"));
        for (const auto& [uid, values] : updates) {
            TRY_VOID(update.bind_all(uid, values.top_ip_pct, values.top_oop_pct, values.top_ip_proj_pct,
                                     values.top_oop_proj_pct, values.top_ip_attr_pct, values.top_ip_role));
            TRY(update.execute());
            update.reset();
        }
        return {};
    }));
    return connection.execute_batch("PRAGMA optimize;");
}

} // namespace

// The result counts the players scored, not the rows changed.
Result<std::uint64_t> top_role_precompute(Connection& connection, const TopRoleCatalog& catalog,
                                          const std::optional<std::vector<std::int64_t>>& uids) {
    const Scope scope = TRY(prepare_scope(connection, uids));
    const RoleWeightIndex index = RoleWeightIndex::build(catalog);
    const PositionMap positions = TRY(read_positions(connection, scope));
    const auto stored = TRY(read_stored(connection, scope));
    AttributeStream stream(catalog, index, positions, stored);

    // The whole save is read in the table's own order, which keeps each player's rows together when
    // they were written together; only when it does not is the table read again sorted by player.
    bool ordered = uids.has_value();
    if (!ordered) {
        // NOT INDEXED forces a scan of the table itself; an index could hand the rows out in
        // another order.
        auto statement =
            TRY(connection.prepare("SELECT uid, attr_key, true_value FROM player_attribute NOT INDEXED"));
        if (TRY(stream.run(statement, true)) == AttributeStream::Outcome::NotContiguous) {
            log::info(TOP_ROLE_LOG_TARGET,
                      "[perf] top role: attribute blocks not contiguous in table order — "
                      "re-streaming in uid order");
            ordered = true;
        }
    }
    // Reached with a list, or after the unsorted pass gave up; in the second case scope.rows is
    // empty and the whole table is read again. Sorting by uid makes the contiguity check
    // unnecessary.
    if (ordered) {
        auto statement = TRY(connection.prepare("SELECT uid, attr_key, true_value FROM player_attribute" +
                                                scope.rows + " ORDER BY uid"));
        TRY(stream.run(statement, false));
    }
    TRY_VOID(write_updates(connection, stream.updates()));
    return stream.scored();
}

} // namespace tessary::db
