/*
 * Stores the national squads read from the game, either for the whole table or only for the
 * nations at hand. Both replacements delete first and then share one insert routine, inside a
 * savepoint that undoes the deletion if an insert fails. The full ingest reads the squads, logs
 * the largest ones and hands them to the whole-table replacement.
 */
#include "reader/ingest/national_squads.hpp"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>

#include "db/transaction.hpp"
#include "logging/log.hpp"
#include "reader/log_targets.hpp"

namespace tessary::ingest {

namespace {

constexpr std::size_t SUMMARY_NATIONS = 5;

constexpr std::string_view SQL_CLEAR_SQUADS = "DELETE FROM national_squad";
constexpr std::string_view SQL_CLEAR_NATION_SQUADS = "DELETE FROM national_squad WHERE nation_id = ?1";
constexpr std::string_view SQL_INSERT_SQUAD_ENTRY =
    "INSERT OR REPLACE INTO national_squad (nation_id, uid, shirt, level) VALUES (?1, ?2, ?3, ?4)";

// Stops at the first error with the earlier rows already inserted, so callers run it inside a
// savepoint.
VoidResult insert_entries(db::Connection& connection,
                          const std::vector<reader::NationalSquadEntry>& entries) {
    auto insert = TRY(connection.prepare_cached(SQL_INSERT_SQUAD_ENTRY));
    for (const reader::NationalSquadEntry& entry : entries) {
        TRY_VOID(
            insert.bind_all(entry.nation_id, entry.uid, static_cast<std::int32_t>(entry.shirt), entry.level));
        TRY(insert.execute());
    }
    return {};
}

} // namespace

std::string largest_squads_summary(const std::vector<reader::NationalSquadEntry>& entries) {
    std::unordered_map<std::uint32_t, std::size_t> per_nation;
    for (const reader::NationalSquadEntry& entry : entries)
        ++per_nation[entry.nation_id];
    std::vector<std::pair<std::uint32_t, std::size_t>> counts(per_nation.begin(), per_nation.end());
    // The map yields nations in no fixed order; the tie rule on the id keeps the log line the same
    // for the same squads. Nations 40 and 12 with 23 entries each come out as 12, then 40.
    std::ranges::stable_sort(counts, [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    std::string summary;
    // With fewer than five nations all are listed, and with no entries the text stays empty.
    for (std::size_t i = 0; i < std::min(counts.size(), SUMMARY_NATIONS); ++i) {
        if (i > 0) summary += ' ';
        summary += fmt::format("{}:{}", counts[i].first, counts[i].second);
    }
    return summary;
}

Result<std::int64_t> ingest_national_squads(db::Connection& connection, const reader::MemorySource& memory,
                                            const std::vector<reader::NativePlayer>& players) {
    auto entries = reader::read_national_squads(memory, players, true);
    // Serves only the log line, where each nation counts once however many entries it has.
    std::set<std::uint32_t> nations;
    for (const reader::NationalSquadEntry& entry : entries)
        nations.insert(entry.nation_id);
    log::info(reader::INGEST_LOG_TARGET, "national_squad: read {} entries across {} nations (largest {})",
              entries.size(), nations.size(), largest_squads_summary(entries));
    TRY_VOID(replace_national_squads(connection, entries));
    // This can exceed the rows stored, since repeated entries replace one another in the table.
    return static_cast<std::int64_t>(entries.size());
}

VoidResult replace_national_squads(db::Connection& connection,
                                   const std::vector<reader::NationalSquadEntry>& entries) {
    // A savepoint can also be opened inside a transaction that is already running, where a plain
    // BEGIN would fail.
    return db::in_savepoint(connection, "replace_national_squads", [&]() -> VoidResult {
        auto clear = TRY(connection.prepare_cached(SQL_CLEAR_SQUADS));
        TRY(clear.execute());
        return insert_entries(connection, entries);
    });
}

VoidResult replace_national_squad(db::Connection& connection,
                                  const std::vector<reader::NationalSquadEntry>& entries) {
    // Only nations with at least one entry are cleared. Empty input therefore deletes nothing,
    // unlike the whole-table replacement, and a nation whose squad became empty keeps its old one.
    std::set<std::uint32_t> nations;
    for (const reader::NationalSquadEntry& entry : entries)
        nations.insert(entry.nation_id);
    return db::in_savepoint(connection, "replace_national_squad", [&]() -> VoidResult {
        auto clear = TRY(connection.prepare_cached(SQL_CLEAR_NATION_SQUADS));
        // All deletions come before the first insert, because entries of different nations may be
        // mixed and a later deletion would remove rows just written.
        for (std::uint32_t nation_id : nations) {
            TRY_VOID(clear.bind(1, nation_id));
            TRY(clear.execute());
        }
        return insert_entries(connection, entries);
    });
}

} // namespace tessary::ingest
