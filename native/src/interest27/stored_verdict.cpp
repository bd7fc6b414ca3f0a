/*
 * Keeps the "will they join" answers in two SQL tables and looks them up again through statements
 * the connection caches. Both loaders bind one uid at a time together with the read key and fetch
 * its row through read_one; transfer answers come back as stored, while recruit answers go through
 * normalised_recruit first. The first database error ends a load and drops what it had gathered.
 */
#include "interest27/stored_verdict.hpp"

#include <algorithm>
#include <array>

namespace tessary::interest27 {

namespace {

// The read key is part of the condition, so a row left by another read, game date or club counts
// as no answer.
constexpr std::string_view INTEREST_SQL =
    "SELECT class, reason FROM fm27_interest WHERE uid = ?1 AND read_at = ?2 AND game_date_packed = ?3 "
    "AND club_id = ?4";
// The kind takes ?1 here, which moves the uid and the key values one place along from the query
// above.
constexpr std::string_view RECRUIT_SQL =
    "SELECT class, reason FROM fm27_recruit WHERE kind = ?1 AND uid = ?2 AND read_at = ?3 AND "
    "game_date_packed = ?4 AND club_id = ?5";

// Class and reason stand between the uid and the read key here, unlike in the look-ups, and the
// bind order has to follow.
constexpr std::string_view STORE_INTEREST_SQL = "INSERT OR REPLACE INTO fm27_interest (uid, class, reason, "
                                                "read_at, game_date_packed, club_id, checked_at) "
                                                "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)";
constexpr std::string_view CLEAR_INTEREST_SQL = "DELETE FROM fm27_interest";

constexpr std::array<std::string_view, 5> RECRUIT_REASONS = {"budget", "protected", "cancelled", "truncated",
                                                             "notCovered"};

// Runs the prepared look-up once (bindings already set) and reads its row, if any.
Result<std::optional<StoredVerdict>> read_one(db::Statement& statement) {
    // The row's text goes into owning strings before the reset, because SQLite's column text does
    // not outlive it.
    bool found = TRY(statement.step());
    std::optional<StoredVerdict> verdict;
    if (found) verdict = StoredVerdict{statement.column_text(0), statement.column_optional_text(1)};
    // SQLite refuses new bindings on a statement that was stepped and not reset, so the loaders'
    // next uid depends on this.
    statement.reset();
    return verdict;
}

// A decided class loses any reason stored with it. Otherwise "unknown" with "budget" stays as it
// is, and "unknown" with "gates" becomes "unknown" with "notRead".
StoredVerdict normalised_recruit(StoredVerdict stored) {
    if (stored.verdict_class == "interested" || stored.verdict_class == "notInterested") {
        return {std::move(stored.verdict_class), std::nullopt};
    }
    // The test for a present reason comes first because the search dereferences it.
    bool known = stored.reason && std::ranges::find(RECRUIT_REASONS, *stored.reason) != RECRUIT_REASONS.end();
    return {"unknown", known ? std::move(stored.reason) : std::optional<std::string>("notRead")};
}

} // namespace

Result<std::unordered_map<std::int64_t, StoredVerdict>>
load_interest_verdict(db::Connection& connection, const ReadKey& key, std::span<const std::int64_t> uids) {
    std::unordered_map<std::int64_t, StoredVerdict> verdicts;
    if (uids.empty()) return verdicts;
    auto statement = TRY(connection.prepare_cached(INTEREST_SQL));
    for (std::int64_t uid : uids) {
        TRY_VOID(statement.bind_all(uid, key.read_at, key.game_date_packed, key.club_id));
        auto verdict = TRY(read_one(statement));
        // A uid listed twice is queried twice and still ends as one entry.
        if (verdict) verdicts.insert_or_assign(uid, std::move(*verdict));
    }
    return verdicts;
}

Result<std::unordered_map<std::uint32_t, StoredVerdict>>
load_recruit_verdict(db::Connection& connection, std::string_view kind, const ReadKey& key,
                     std::span<const std::uint32_t> uids) {
    std::unordered_map<std::uint32_t, StoredVerdict> verdicts;
    if (uids.empty()) return verdicts;
    auto statement = TRY(connection.prepare_cached(RECRUIT_SQL));
    for (std::uint32_t uid : uids) {
        TRY_VOID(statement.bind_all(kind, uid, key.read_at, key.game_date_packed, key.club_id));
        auto verdict = TRY(read_one(statement));
        if (verdict) verdicts.insert_or_assign(uid, normalised_recruit(std::move(*verdict)));
    }
    return verdicts;
}

VoidResult store_interest_verdict(db::Connection& connection, const ReadKey& key, std::int64_t uid,
                                  std::string_view verdict_class, std::optional<std::string_view> reason,
                                  std::int64_t checked_at) {
    auto statement = TRY(connection.prepare_cached(STORE_INTEREST_SQL));
    TRY_VOID(statement.bind_all(uid, verdict_class, reason, key.read_at, key.game_date_packed, key.club_id,
                                checked_at));
    // An insert yields no row, so only the error of the step matters.
    TRY(statement.step());
    statement.reset();
    return {};
}

VoidResult clear_interest_verdicts(db::Connection& connection) {
    auto statement = TRY(connection.prepare_cached(CLEAR_INTEREST_SQL));
    TRY(statement.step());
    statement.reset();
    return {};
}

} // namespace tessary::interest27
