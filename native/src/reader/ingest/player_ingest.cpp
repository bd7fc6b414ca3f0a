/*
 * Takes one read's players through a fixed series of database passes and returns a summary with
 * the time each took. The bulk write comes first, because the caps and contract passes work on the
 * player rows it stores. One list of pointers in uid order feeds the bulk, homegrown and contract
 * passes, while the caps, managed-player and save-year steps start from the players in read order.
 * A quick refresh leaves out the homegrown and contract passes.
 */
#include "reader/ingest/player_ingest.hpp"

#include <algorithm>
#include <chrono>
#include <numeric>

#include <fmt/format.h>

#include "db/read_mark.hpp"
#include "db/transaction.hpp"
#include "db/writers/homegrown_writer.hpp"
#include "db/writers/managed_player_writer.hpp"
#include "logging/log.hpp"
#include "reader/ingest/nation_names.hpp"
#include "reader/ingest/nationalities.hpp"
#include "reader/ingest/profile_labels.hpp"
#include "reader/ingest/read_log.hpp"
#include "reader/ingest/save_year.hpp"
#include "reader/log_targets.hpp"
#include "reader/player_row.hpp"

namespace tessary::ingest {

namespace {

// Changes existing rows only: a uid without a player row matches nothing and is no error, so the
// player rows must be written before this runs.
constexpr std::string_view SQL_WRITE_CONTRACT =
    "UPDATE player SET contract_type = ?2, is_retiring = ?3, contract_owning_club_id = ?4, transfer_listed = "
    "?5, "
    "loan_listed = ?6, not_for_sale = ?7, is_player_coach = ?8 WHERE uid = ?1";

using Clock = std::chrono::steady_clock;

// Times the passes: each record() takes the time since the previous one (or the start).
class PassTimer {
public:
    // Keeps a reference to the caller's list, which must outlive the timer.
    explicit PassTimer(std::vector<std::pair<std::string, std::uint64_t>>& steps) : steps_(steps) {}
    void record(std::string_view label) {
        auto now = Clock::now();
        // Whole milliseconds, truncated: a pass of 1.9 ms is recorded as 1 and the rest is
        // dropped, so the sum of the passes can fall short of the real time.
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - started_).count();
        steps_.emplace_back(std::string(label), static_cast<std::uint64_t>(ms));
        // Restarting from the same clock sample leaves no untimed gap between two passes.
        started_ = now;
    }

private:
    std::vector<std::pair<std::string, std::uint64_t>>& steps_;
    Clock::time_point started_ = Clock::now();
};

using PlayerOrder = std::vector<const reader::NativePlayer*>;

// The players of a read in uid order; players of one uid keep their read order, so that writing in this
// order leaves every row as writing in read order would, while the writes walk the tables' pages in turn.
PlayerOrder order_by_uid(const std::vector<reader::NativePlayer>& players) {
    // Holds pointers into `players`, so that vector must outlive the order and must not be resized
    // meanwhile.
    PlayerOrder order;
    order.reserve(players.size());
    for (const reader::NativePlayer& player : players)
        order.push_back(&player);
    // Has to be stable: uids 7, 3, 7 become 3, 7, 7 with the later read of 7 still last, so its
    // values are the ones that remain.
    std::ranges::stable_sort(order, {}, &reader::NativePlayer::uid);
    return order;
}

// Runs a single statement, bound anew for each player, inside one transaction. The first bind or
// execute error leaves the lambda at once, so the players after it are not attempted.
VoidResult write_contracts(db::Connection& connection, const PlayerOrder& by_uid) {
    return db::in_transaction(connection, [&]() -> VoidResult {
        auto statement = TRY(connection.prepare_cached(SQL_WRITE_CONTRACT));
        for (const reader::NativePlayer* player : by_uid) {
            const reader::NativePlayer& p = *player;
            // The values follow the numbers ?1 to ?8, not the order in which the SQL text mentions
            // them: the uid comes first although its WHERE stands last.
            TRY_VOID(statement.bind_all(p.uid, contract_type_label(p), static_cast<int>(p.is_retiring),
                                        p.native_contract_owning_club, static_cast<int>(p.transfer_listed),
                                        static_cast<int>(p.loan_listed), static_cast<int>(p.not_for_sale),
                                        static_cast<int>(p.is_player_coach)));
            TRY(statement.execute());
        }
        return {};
    });
}

// Soft pass: a failure is logged and the previous statuses stay.
void write_homegrown_statuses(db::Connection& connection, const PlayerOrder& by_uid) {
    // The result is kept and inspected instead of going through TRY, which is what stops a failure
    // here from ending the ingest.
    auto written = db::in_transaction(connection, [&]() -> Result<std::uint64_t> {
        return db::write_homegrown(connection, std::span<const reader::NativePlayer* const>(by_uid));
    });
    if (written) {
        log::info(reader::INGEST_LOG_TARGET, "homegrown: wrote {} statuses across {} players", *written,
                  by_uid.size());
    } else {
        log::warn(reader::INGEST_LOG_TARGET, "homegrown write failed (previous statuses kept): {}",
                  written.error());
    }
}

// The player rows of a read in uid order, each built as the writer asks for it: a read of a few hundred
// thousand players never holds all its rows, with their tens of millions of attribute names, at once.
class PlayersByUid final : public db::PlayerRowSource {
public:
    explicit PlayersByUid(const PlayerOrder& order) : order_(order) {}
    std::size_t size() const override { return order_.size(); }
    // Each call overwrites the one buffered row, so a returned reference shows the new player
    // after the next call. The index is not checked and must be below size().
    const reader::PlayerRow& row(std::size_t index) override {
        row_ = reader::player_row_from_native(*order_[index]);
        return row_;
    }

private:
    // Held by reference: the order, and the players its pointers lead to, must outlive this
    // source.
    const PlayerOrder& order_;
    reader::PlayerRow row_;
};

// Steps of bulk 120 and nations 5 give "bulk=120ms nations=5ms total=125ms"; without steps only
// "total=0ms" remains.
std::string pass_list(const std::vector<std::pair<std::string, std::uint64_t>>& steps) {
    std::string list;
    std::uint64_t total = 0;
    for (const auto& [label, ms] : steps) {
        list += fmt::format("{}={}ms ", label, ms);
        total += ms;
    }
    return list + fmt::format("total={}ms", total);
}

// Folds the times of the single indexes into one sum; ingest_players logs the detailed bulk report
// on a line of its own when there are index timings.
std::string bulk_phase_list(const db::BulkWriteStats& stats) {
    std::uint64_t indexes = 0;
    for (const auto& [name, ms] : stats.index_timings)
        indexes += ms;
    return fmt::format(
        "bulk.drop={}ms bulk.rows={}ms bulk.commit={}ms bulk.indexes={}ms bulk.checkpoint={}ms",
        stats.drop_ms, stats.rows_ms, stats.commit_ms, indexes, stats.checkpoint_ms);
}

} // namespace

std::string_view contract_type_label(const reader::NativePlayer& player) {
    // Leaving here without a code is what allows the switch to dereference it.
    if (!player.native_contract_type_code) return "Free Agent";
    switch (*player.native_contract_type_code) {
    case 1: {
        // An absent club counts as 0: only a known owner other than the club and its parent lends.
        const std::uint32_t owner = player.native_contract_owning_club.value_or(0);
        const std::uint32_t club = player.club_id.value_or(0);
        const std::uint32_t parent = player.parent_club_id.value_or(0);
        // Owner 50 with club 80 and parent 80 is a "Loan"; owner 50 with club 80 and parent 50 is
        // "Permanent", and so is owner 50 with no known club.
        return owner != 0 && club != 0 && owner != club && owner != parent ? "Loan" : "Permanent";
    }
    case 2:
        return "Amateur";
    case 3:
        return "Youth";
    case 4:
        return "Non-Contract";
    default:
        return "Permanent";
    }
}

Result<PlayerIngestSummary> ingest_players(db::Connection& connection,
                                           const std::vector<reader::NativePlayer>& players,
                                           std::uint64_t read_duration_ms, std::string_view source,
                                           loadgame::LoadProgressContext* progress,
                                           std::optional<std::int64_t> begun_read) {
    PlayerIngestSummary summary;
    summary.duration_ms = read_duration_ms;
    PassTimer timer(summary.steps);

    // Declared before `rows`, which refers to it, and kept alive until the last pass that uses it.
    const PlayerOrder by_uid = order_by_uid(players);
    PlayersByUid rows(by_uid);
    // Any source other than the fast one counts as a full read.
    const bool partial = source == READ_SOURCE_FAST;

    db::WithRows mark_begun;
    // Captures by reference, so it may only be called while this function runs; the check before
    // it guarantees that the read time is present.
    if (begun_read) mark_begun = [&] { return db::mark_read_begun(connection, *begun_read); };
    summary.players_touched =
        progress != nullptr
            ? TRY(db::write_players_bulk(connection, rows, partial, summary.bulk_stats, *progress,
                                         mark_begun))
            : TRY(db::write_players_bulk(connection, rows, partial, summary.bulk_stats, mark_begun));
    // The timer started before the sort, so "bulk" includes putting the players in uid order.
    timer.record("bulk");
    if (!summary.bulk_stats.index_timings.empty()) {
        log::info(reader::INGEST_LOG_TARGET, "[perf] bulk index rebuild ({}): {}", source,
                  db::bulk_write_report(summary.bulk_stats));
    }

    TRY(upsert_nation_names(connection));
    timer.record("nations");

    TRY_VOID(lock_international_caps(connection, players));
    timer.record("caplock");

    if (!partial) {
        write_homegrown_statuses(connection, by_uid);
        timer.record("homegrown");
        TRY_VOID(write_contracts(connection, by_uid));
        timer.record("contract");
    }

    auto managed = derive_profile_labels(players, partial);
    // The rows were built in read order and need their own sort; a stable one keeps the latest row
    // of a repeated uid last.
    std::ranges::stable_sort(managed, {}, &db::ManagedPlayerRow::uid);
    TRY(db::write_player_managed(connection, managed, partial));
    timer.record("managed");

    // Only the players passed in vote, so a quick refresh judges the year by its tracked players
    // alone.
    summary.save_year = vote_save_year(players);
    // Comes after the passes, so a pass that ends the ingest with its error leaves no log row for
    // this read.
    if (!begun_read) TRY_VOID(log_read(connection, source, summary.players_touched, read_duration_ms));

    log::info(reader::INGEST_LOG_TARGET, "[perf] ingest ({}, {} players): {} | {}", source,
              summary.players_touched, pass_list(summary.steps), bulk_phase_list(summary.bulk_stats));
    return summary;
}

} // namespace tessary::ingest
