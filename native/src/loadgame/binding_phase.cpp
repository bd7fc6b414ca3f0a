/*
 * Finishes a load by settling which club and nation the save manages, marking ownership from that,
 * and then running the remaining writes in a fixed order. LoadRun carries the data between the
 * steps: the binding, the roster and the save year come in, the adoption lists go out. Failures
 * fall into two groups. Those of the nation binding, the ownership marking and the closing
 * transaction end the load, while those of the cohort stamp, the progression history and an
 * adoption are logged and the load goes on.
 */
#include "loadgame/binding_phase.hpp"

#include <algorithm>
#include <map>
#include <string_view>

#include <fmt/format.h>

#include "db/adoption.hpp"
#include "db/editions.hpp"
#include "db/progression/history.hpp"
#include "db/read_mark.hpp"
#include "db/roster.hpp"
#include "db/save_meta.hpp"
#include "db/transaction.hpp"
#include "db/writers/intake_cohort.hpp"
#include "db/writers/marking.hpp"
#include "loadgame/log_target.hpp"
#include "logging/log.hpp"
#include "reader/ingest/read_log.hpp"

namespace tessary::loadgame {

namespace {

// The finance read of a club's profile: read, or looked for and unavailable.
constexpr std::uint8_t FINANCE_READ = 1;
constexpr std::uint8_t FINANCE_UNAVAILABLE = 2;

// Step 23: saves of the same career adopted (when surely the same) or offered to the user.
void adopt_earlier_saves(LoadRun& run) {
    run.adopted_from.clear();
    run.adoption_candidates.clear();
    const auto declined = declined_adoption_pairs(*run.in.global_db);
    db::AdoptionScope scope;
    if (run.binding) {
        scope.managed_club_id = run.binding->club_id;
        scope.managed_nation_id = run.binding->nation_id;
    }
    scope.save_year = static_cast<std::int32_t>(run.save_year);
    auto candidates = db::list_adoption_candidates(run.in.edition_dir, run.save_id, scope, run.in.read_time);
    // Saves of the roster's other jobs must be gone before the loop, because a certain candidate
    // is adopted there without asking.
    candidates = drop_roster_candidates(std::move(candidates), roster_save_ids(run.roster, run.fm27));
    for (auto& candidate : candidates) {
        if (is_adoption_declined(declined, run.save_id, candidate.file_stem)) continue;
        // A candidate that is not certain is only listed for the user; nothing is merged from it
        // here.
        if (!candidate.certain) {
            run.adoption_candidates.push_back(std::move(candidate));
            continue;
        }
        // The read time is divided by 1000, so 5999 is passed as 5. A negative result is raised to
        // 0 first, since the unsigned cast would turn it into a huge number.
        auto adopted =
            db::adopt_save(run.in.edition_dir, run.db(), candidate.file_stem, run.save_id,
                           static_cast<std::uint64_t>(std::max<std::int64_t>(0, run.in.read_time / 1000)));
        if (adopted) {
            log::info(LOG_TARGET, "load_game: adopted user artifacts from sibling save '{}'",
                      candidate.file_stem);
            run.adopted_from.push_back(candidate.file_stem);
        } else {
            log::warn(
                LOG_TARGET,
                "load_game: adoption from '{}' failed (merge may have applied; source left in place, retried "
                "next load): {}",
                candidate.file_stem, adopted.error());
        }
    }
}

// Step 24: the summary line, then the read's last write: its read log row with the run's duration and the
// mark that the read finished, in one transaction. Until that commits the save says its read never
// finished, so a failure here ends the load like any other failed write of the read.
LoadVoid record_read_duration(LoadRun& run) {
    // Taken before the closing transaction, because the total is written inside it; the time of
    // that last write is therefore not counted.
    const std::uint64_t total = millis_since(run.started);
    std::uint64_t sum = 0;
    for (const auto& step : run.steps)
        sum += step.ms;
    // Time that no step claimed gets an entry of its own: a total of 1000 with steps summing to
    // 940 gives other=60. The comparison keeps the unsigned subtraction from wrapping when the
    // steps sum to more than the total.
    run.steps.push_back({"other", sum > total ? 0 : total - sum});
    const auto finance = club_finance_counts(run.in.players);
    log::info(LOG_TARGET,
              "[perf] full read (run_load, {} players): {} \u00b7 ingest[{}] \u00b7 finance[read={} "
              "unavailable={}]",
              run.in.players.size(), step_text(run.steps, total), step_text(run.ingest_steps, std::nullopt),
              finance.read, finance.unavailable);
    auto finished = db::in_transaction(run.db(), [&]() -> VoidResult {
        TRY_VOID(ingest::log_read(run.db(), ingest::READ_SOURCE_NATIVE, run.players_touched, total));
        return db::mark_read_finished(run.db());
    });
    if (!finished) return std::unexpected(LoadError::db(finished.error()));
    return {};
}

} // namespace

// The query picks the newest row. No row is an error rather than two empty ids, so the caller can
// tell "nothing stored" from "stored as unset" and fall back to the run's binding.
Result<ManagedIds> stored_managed_ids(db::Connection& connection) {
    auto statement = TRY(connection.prepare(fmt::format(
        "SELECT managed_club_id, managed_nation_id FROM save_meta {}", db::NEWEST_SAVE_META_ROW)));
    if (!TRY(statement.step())) return fail("no save_meta row");
    return ManagedIds{statement.column_optional_int64(0), statement.column_optional_int64(1)};
}

DeclinedPairs declined_adoption_pairs(app::GlobalDb& global) {
    auto guard = global.lock();
    if (!guard) return {};
    auto pairs = db::declined_adoptions(**guard);
    return pairs ? std::move(*pairs) : DeclinedPairs{};
}

// The ids are built with the edition and the roster scope because drop_roster_candidates compares
// them with candidate file stems; an id in another form would match nothing and let another job's
// save through.
std::set<std::string> roster_save_ids(const std::vector<db::ManagerEntry>& roster, bool fm27) {
    std::set<std::string> ids;
    for (const auto& entry : roster)
        ids.insert(db::edition_save_id(fm27, db::scope_save_id(entry, roster)));
    return ids;
}

std::vector<db::AdoptionCandidate> drop_roster_candidates(std::vector<db::AdoptionCandidate> candidates,
                                                          const std::set<std::string>& roster_ids) {
    std::erase_if(candidates,
                  [&](const db::AdoptionCandidate& c) { return roster_ids.contains(c.file_stem); });
    return candidates;
}

bool is_adoption_declined(const DeclinedPairs& declined, std::string_view save_id, std::string_view stem) {
    return declined.contains({std::string(save_id), std::string(stem)}) ||
           declined.contains({std::string(stem), std::string(save_id)});
}

// Counts clubs, not players. Read wins over Unavailable whatever the order, so a club whose
// players say Unavailable, Read, Unavailable counts once, as read. Players without a club id or a
// profile are passed over.
FinanceCounts club_finance_counts(const std::vector<reader::NativePlayer>& players) {
    enum class State { None, Read, Unavailable };
    std::map<std::uint32_t, State> clubs;
    for (const auto& player : players) {
        if (!player.club_id || !player.club_profile) continue;
        // A club seen for the first time starts as None, the enum's zero value. If none of its
        // profiles holds either finance state it stays None and enters neither count.
        auto& state = clubs[*player.club_id];
        if (player.club_profile->finance_state == FINANCE_READ)
            state = State::Read;
        else if (player.club_profile->finance_state == FINANCE_UNAVAILABLE && state != State::Read)
            state = State::Unavailable;
    }
    FinanceCounts counts;
    for (const auto& [club, state] : clubs) {
        if (state == State::Read) ++counts.read;
        if (state == State::Unavailable) ++counts.unavailable;
    }
    return counts;
}

// Steps of a=900 and b=100 without a total give "a=900ms b=100ms total=1000ms". A given total is
// printed as it is, even when the steps sum to something else.
std::string step_text(const std::vector<StepTiming>& steps, std::optional<std::uint64_t> total) {
    std::string text;
    std::uint64_t sum = 0;
    for (const auto& step : steps) {
        text += fmt::format("{}={}ms ", step.label, step.ms);
        sum += step.ms;
    }
    return text + fmt::format("total={}ms", total.value_or(sum));
}

LoadVoid run_binding_phase(LoadRun& run) {
    // The nation is written on each run, empty when nothing is bound, and a failure ends the load.
    // The club is written only with a binding, and its result is ignored.
    const std::optional<std::int64_t> bound_nation = run.binding ? run.binding->nation_id : std::nullopt;
    if (auto bound = db::set_managed_nation_binding(run.db(), bound_nation, db::SOURCE_BINDING); !bound)
        return std::unexpected(LoadError::db(bound.error()));
    if (run.binding) (void)db::set_managed_club_binding(run.db(), run.binding->club_id, db::SOURCE_BINDING);

    // Whom the save manages now: a club or nation the user chose stays chosen.
    ManagedIds managed;
    // Read back only after the bindings are written, so that the marking follows what the save
    // holds. If that fails the run's own binding stands in, and without one both ids stay empty.
    if (auto stored = stored_managed_ids(run.db()))
        managed = *stored;
    else if (run.binding)
        managed = {run.binding->club_id, run.binding->nation_id};
    if (auto marked = db::mark_ours(run.db(), managed.club_id, managed.nation_id); !marked)
        return std::unexpected(LoadError::db(marked.error()));

    std::optional<std::int64_t> game_year;
    // The year sits above the low 17 bits of the packed date: 265551872 is 2026 * 131072, and the
    // shift gives 2026 back. Without a game date the year stays empty.
    if (run.game_date) game_year = *run.game_date >> 17;
    if (auto stamped = db::stamp_intake_cohort(run.db(), run.in.read_time, game_year)) {
        if (*stamped != 0)
            log::info(LOG_TARGET, "intake cohort: {} youth players stamped at first sighting", *stamped);
    } else {
        log::warn(LOG_TARGET, "intake cohort: not stamped this read: {}", stamped.error());
    }

    if (run.capture) {
        if (auto written = db::sync_progression_history(run.db(), *run.capture, run.game_date)) {
            if (*written != 0)
                log::info(LOG_TARGET, "load_game: progression recorded {} history rows", *written);
        } else {
            log::warn(LOG_TARGET, "load_game: progression write failed (history skipped this read): {}",
                      written.error());
        }
    }

    // Adoption comes before the closing step, so its time is part of the recorded duration and the
    // finished mark is set only after it. This phase times no steps of its own; what it takes
    // shows up under "other".
    adopt_earlier_saves(run);
    return record_read_duration(run);
}

} // namespace tessary::loadgame
