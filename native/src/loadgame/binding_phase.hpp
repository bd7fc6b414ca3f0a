#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/managed_states.hpp"
#include "core/result.hpp"
#include "db/adoption.hpp"
#include "db/connection.hpp"
#include "db/roster.hpp"
#include "loadgame/load_result.hpp"
#include "loadgame/run_state.hpp"
#include "reader/record.hpp"

namespace tessary::loadgame {

// Steps 19 to 24: the managed bindings, the ownership marking, the intake cohort, the progression write,
// the adoption of earlier saves, the summary line, and the read log's row with the mark that the read
// finished. Sets the run's adopted_from and adoption_candidates.
LoadVoid run_binding_phase(LoadRun& run);

// The managed club and nation the save holds now (a user's choice included); an error also without a row.
struct ManagedIds {
    std::optional<std::int64_t> club_id;
    std::optional<std::int64_t> nation_id;
    bool operator==(const ManagedIds&) const = default;
};
Result<ManagedIds> stored_managed_ids(db::Connection& connection);

// (target stem, source stem) pairs of adoptions the user refused.
using DeclinedPairs = std::set<std::pair<std::string, std::string>>;
// The declined pairs of the global database; empty when it cannot be locked or read.
DeclinedPairs declined_adoption_pairs(app::GlobalDb& global);
// Whether the user refused adopting between this save and the candidate, either way round.
bool is_adoption_declined(const DeclinedPairs& declined, std::string_view save_id, std::string_view stem);

// The save ids of every job of the roster: another job's save of the same game is never adopted.
std::set<std::string> roster_save_ids(const std::vector<db::ManagerEntry>& roster, bool fm27);
std::vector<db::AdoptionCandidate> drop_roster_candidates(std::vector<db::AdoptionCandidate> candidates,
                                                          const std::set<std::string>& roster_ids);

// How many of the read's clubs had their finances read, and how many had them unavailable.
struct FinanceCounts {
    std::uint64_t read = 0;
    std::uint64_t unavailable = 0;
    bool operator==(const FinanceCounts&) const = default;
};
FinanceCounts club_finance_counts(const std::vector<reader::NativePlayer>& players);

// "label=Nms " per step, then "total=Nms": the given total, or the steps' sum without one.
std::string step_text(const std::vector<StepTiming>& steps, std::optional<std::uint64_t> total);

} // namespace tessary::loadgame
