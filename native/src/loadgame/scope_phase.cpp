/*
 * Settles which save a load belongs to. The managed scopes are read from game memory, choose_scope
 * picks one by index, and load_save_id turns it into the save's id, falling back to the save year
 * voted from the players. The results stay in the LoadRun; finding no scope is logged and does not
 * end the load.
 */
#include "loadgame/scope_phase.hpp"

#include <fmt/format.h>

#include "db/editions.hpp"
#include "loadgame/log_target.hpp"
#include "logging/log.hpp"
#include "reader/block_cache.hpp"
#include "reader/ingest/save_year.hpp"
#include "reader/managed_scopes.hpp"

namespace tessary::loadgame {

std::optional<std::size_t> choose_scope(const std::vector<db::ManagerEntry>& scopes,
                                        std::optional<std::int64_t> hint) {
    if (scopes.empty()) return std::nullopt;
    // A hint that matches no scope is no error; the choice falls through to the primary one.
    if (hint) {
        for (std::size_t i = 0; i < scopes.size(); ++i)
            if (scopes[i].entity_id == *hint) return i;
    }
    for (std::size_t i = 0; i < scopes.size(); ++i)
        if (scopes[i].primary) return i;
    std::size_t smallest = 0;
    // The strict comparison keeps the earlier of equal ids: for 9, 4, 4 the result is index 1.
    for (std::size_t i = 1; i < scopes.size(); ++i)
        if (scopes[i].entity_id < scopes[smallest].entity_id) smallest = i;
    return smallest;
}

std::string load_save_id(bool fm27, const std::vector<db::ManagerEntry>& scopes,
                         std::optional<std::size_t> chosen, std::uint32_t save_year) {
    if (chosen) return db::edition_save_id(fm27, db::scope_save_id(scopes[*chosen], scopes));
    return db::edition_save_id(fm27, fmt::format("native_{}", save_year));
}

void run_scope_phase(LoadRun& run) {
    run.emit("scope", 0, 0);
    {
        reader::BlockCache cache(run.memory(), reader::BlockCache::DEFAULT_BLOCK_SIZE);
        auto detected = reader::detect_managed_scopes(cache, run.progress());
        run.detected_scopes = std::move(detected.roster);
        run.club_names = std::move(detected.club_names);
    }
    auto chosen = choose_scope(run.detected_scopes, run.in.active_hint);
    if (chosen) {
        const db::ManagerEntry& scope = run.detected_scopes[*chosen];
        run.binding = ScopeBinding{scope.entity_id, scope.club_id, scope.nation_id};
    }
    // Measured from the start of the run, so the time includes the connecting gate.
    run.finish_step("scope", run.started);
    run.save_year = ingest::vote_save_year(run.in.players);

    run.save_id = load_save_id(run.fm27, run.detected_scopes, chosen, run.save_year);
    if (!chosen)
        log::warn(LOG_TARGET, "load_game: no managed scope detected — using fallback save id '{}'",
                  run.save_id);
}

} // namespace tessary::loadgame
