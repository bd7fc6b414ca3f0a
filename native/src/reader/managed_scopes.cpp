/*
 * Works in two passes over memory. The first settles which virtual tables belong to human managers
 * and to full contracts, from the module's class index or else by classifying pointers found in
 * the scanned regions. The second collects the contracts whose person pointer leads to a human
 * manager. Each manager found then yields up to two jobs, one per team kind, which are checked
 * through check_team_class and folded into one roster entry per team. The passes must run in this
 * order, because the second recognises objects purely by the tables the first one found.
 */
#include "reader/managed_scopes.hpp"

#include <algorithm>
#include <chrono>
#include <limits>
#include <map>
#include <set>
#include <unordered_set>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "logging/log.hpp"
#include "reader/fixed_width.hpp"
#include "reader/gameversion.hpp"
#include "reader/log_targets.hpp"
#include "reader/rtti_index.hpp"

namespace tessary::reader {

namespace {

constexpr std::string_view PHASE = "scope";
constexpr std::uint64_t WINDOW = 4 * 1024 * 1024;

using Clock = std::chrono::steady_clock;

long long millis_since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Half-open: begin belongs to the range, end does not.
struct AddressRange {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
};

// Progress of the phase: the count runs from 0 to twice the scanned bytes, one pass each.
struct ScopeProgress {
    loadgame::LoadProgressContext& context;
    std::uint64_t total = 0;
    std::uint64_t count = 0;

    // The clamp is needed because window_read adds a full WINDOW even for a short one. A 1 MiB
    // region advances the count by 4 MiB, so many small regions would otherwise push it past the
    // total.
    void report(std::uint64_t done) { emit_load_progress(context, PHASE, std::min(done, total), total); }
    void window_read() {
        // Saturates instead of wrapping, so the reported progress cannot fall back to a small
        // value.
        count = count > std::numeric_limits<std::uint64_t>::max() - WINDOW
                    ? std::numeric_limits<std::uint64_t>::max()
                    : count + WINDOW;
        report(count);
    }
};

// Calls visit(address, window) for each window of `overlap` extra bytes over every region of at least
// `overlap` bytes; windows that cannot be read are skipped.
template <class Visit>
void for_each_window(const MemorySource& memory, std::uint64_t overlap, ScopeProgress& progress,
                     Visit&& visit) {
    for (const auto& region : memory.regions()) {
        // A region shorter than one item of the size looked for cannot hold it.
        if (region.size < overlap) continue;
        for (std::uint64_t offset = 0; offset < region.size; offset += WINDOW) {
            // Windows start WINDOW bytes apart but read `overlap` bytes more, so an item crossing
            // a boundary is whole in the earlier window. The price is that an item lying exactly
            // on a boundary is visited twice, at x = WINDOW and again at x = 0 of the next window.
            // Visitors have to tolerate that duplicate.
            std::uint64_t length = std::min(WINDOW + overlap, region.size - offset);
            auto window = memory.read(region.base + offset, length);
            if (!window) continue;
            visit(region.base + offset, std::span<const std::uint8_t>(*window));
            progress.window_read();
        }
    }
}

// via_current records that the job came from the manager's current appointment; it later decides
// the roster entry's primary flag.
struct Job {
    std::int64_t team_id = 0;
    TeamKind kind = TeamKind::Club;
    bool via_current = false;
};

struct RawEntry {
    std::optional<std::string> club_name;
    std::uint64_t human = 0;
    Job job;
};

} // namespace

Result<std::pair<std::uint32_t, TeamKind>>
check_team_class(const MemorySource& memory, std::uint64_t contract_vtable, std::uint64_t contract) {
    // The table is compared first because the team offset has a meaning only inside a full
    // contract, and the address may come from a slot that merely holds a plausible pointer.
    auto vtable = read_le<std::uint64_t>(memory, contract);
    if (!vtable || *vtable != contract_vtable) return fail("contract vtable is not FULL_CONTRACT");
    auto team = read_pointer(memory, contract + CONTRACT_TEAM);
    if (!team) return fail("contract+0x10 team pointer missing or not heap");
    auto team_vtable = read_le<std::uint64_t>(memory, *team);
    std::optional<std::string> class_name;
    // An unreadable table and an unresolvable class both leave the name empty and end in the same
    // error.
    if (team_vtable) class_name = rtti_class_name(memory, *team_vtable);
    if (!class_name) return fail("team RTTI class unresolved");
    auto id = read_le<std::uint32_t>(memory, *team + TEAM_ID);
    if (!id || *id < 1 || *id > TEAM_ID_MAX) return fail("team id at +0xC outside 1..2.1e9");
    // Names are compared whole, so a team object of any other class is refused even if its id is
    // in range.
    if (*class_name == NATIONAL_TEAM_CLASS) return std::pair{*id, TeamKind::NationalTeam};
    if (*class_name == CLUB_TEAM_CLASS) return std::pair{*id, TeamKind::Club};
    return fail("team class is neither TEAM nor NATIONAL_TEAM");
}

DetectedScopes detect_managed_scopes(const MemorySource& memory, loadgame::LoadProgressContext& context) {
    std::vector<AddressRange> modules;
    for (const auto& module : memory.modules()) {
        if (module.base == 0 || module.size == 0) continue;
        // Clamps the end when base + size would overflow; a wrapped end would lie below begin and
        // the range would match nothing.
        std::uint64_t end = module.base > std::numeric_limits<std::uint64_t>::max() - module.size
                                ? std::numeric_limits<std::uint64_t>::max()
                                : module.base + module.size;
        modules.push_back({module.base, end});
    }
    std::uint64_t scanned = 0;
    for (const auto& region : memory.regions())
        scanned += region.size;
    // Both passes cover the same regions, hence twice their size.
    ScopeProgress progress{context, scanned * 2};
    const auto start = Clock::now();

    std::vector<std::uint64_t> human_vtables;
    std::optional<std::uint64_t> contract_vtable;
    auto index = build_rtti_index(memory, GAME_MODULE,
                                  {std::string(HUMAN_MANAGER_CLASS), std::string(FULL_CONTRACT_CLASS)});
    if (index && index->contains(std::string(HUMAN_MANAGER_CLASS))) {
        auto contracts = index->find(std::string(FULL_CONTRACT_CLASS));
        // The object scan compares against a single contract table, so the index is used only when
        // it names exactly one. With none or several, human_vtables stays empty and the scan below
        // fills it.
        if (contracts != index->end() && contracts->second.size() == 1) {
            human_vtables = index->at(std::string(HUMAN_MANAGER_CLASS));
            contract_vtable = contracts->second.front();
            // Counts the skipped pass as done, so the object scan starts from the halfway mark.
            progress.count = scanned;
            progress.report(scanned);
            log::info(PROCESS_LOG_TARGET,
                      "detect_managed_scopes: PASS A skipped — module RTTI gave {} human vtable(s) + "
                      "FULL_CONTRACT in "
                      "{}ms",
                      human_vtables.size(), millis_since(start));
        }
    }

    if (!contract_vtable) {
        // Without the class index, any module address a heap word holds may be a virtual table: classify
        // each distinct one once.
        auto in_module = [&](std::uint64_t word) {
            if (word % 8 != 0) return false;
            // Without a module list there are no ranges to test, so the filter falls back to
            // accepting any plausible pointer.
            if (modules.empty()) return is_plausible(word);
            return std::any_of(modules.begin(), modules.end(),
                               [&](const AddressRange& m) { return word >= m.begin && word < m.end; });
        };
        std::unordered_set<std::uint64_t> classified;
        for_each_window(memory, 8, progress, [&](std::uint64_t, std::span<const std::uint8_t> bytes) {
            for (std::size_t x = 0; x + 8 <= bytes.size(); x += 8) {
                std::uint64_t word = load_le<std::uint64_t>(bytes, x);
                // The insert comes before the class lookup, so a table shared by thousands of
                // objects costs one lookup. It also keeps a human table from being listed twice.
                if (!in_module(word) || !classified.insert(word).second) continue;
                auto name = rtti_class_name(memory, word);
                if (!name) continue;
                if (*name == FULL_CONTRACT_CLASS)
                    contract_vtable = word;
                else if (*name == HUMAN_MANAGER_CLASS)
                    human_vtables.push_back(word);
            }
        });
    }
    log::info(PROCESS_LOG_TARGET, "detect_managed_scopes: PASS A (vtable discovery) took {}ms",
              millis_since(start));

    if (human_vtables.empty() || !contract_vtable) {
        log::warn(PROCESS_LOG_TARGET,
                  "detect_managed_scopes: BAIL (human_vts={} fc_vt={:#x}) — no human manager located",
                  human_vtables.size(), contract_vtable.value_or(0));
        return {};
    }

    // Contracts that point back at a human manager, by manager (ascending address).
    const auto object_scan_start = Clock::now();
    const std::unordered_set<std::uint64_t> humans_vts(human_vtables.begin(), human_vtables.end());
    std::map<std::uint64_t, std::vector<std::uint64_t>> links;
    for_each_window(memory, 24, progress, [&](std::uint64_t base, std::span<const std::uint8_t> bytes) {
        for (std::size_t x = 0; x + 24 <= bytes.size(); x += 8) {
            // The comparison within the window comes first because it rejects nearly every
            // position without another read; only a match pays for reading the person's own table.
            if (load_le<std::uint64_t>(bytes, x) != *contract_vtable) continue;
            std::uint64_t person = load_le<std::uint64_t>(bytes, x + CONTRACT_PERSON);
            if (!is_plausible(person)) continue;
            auto person_vtable = read_le<std::uint64_t>(memory, person);
            if (!person_vtable || !humans_vts.contains(*person_vtable)) continue;
            links[person].push_back(base + x);
        }
    });
    log::info(PROCESS_LOG_TARGET, "detect_managed_scopes: PASS B (object scan) took {}ms",
              millis_since(object_scan_start));
    // Windows that could not be read were not counted, so the phase is brought to its end
    // explicitly.
    progress.report(progress.total);

    if (links.empty()) {
        log::warn(PROCESS_LOG_TARGET,
                  "detect_managed_scopes: PASS A ok but no distinct human objects located in PASS B");
        return {};
    }

    DetectedScopes result;
    result.club_names = scan_club_names(memory);
    std::vector<RawEntry> raw;
    std::size_t via_current = 0, via_fallback = 0, second_jobs = 0, ambiguous = 0;
    for (auto& [human, found] : links) {
        const std::size_t found_count = found.size();
        std::vector<std::uint64_t> contracts = found;
        // Sorting makes the fallback below try contracts in ascending address, and unique drops
        // the one a window boundary reported twice.
        std::sort(contracts.begin(), contracts.end());
        contracts.erase(std::unique(contracts.begin(), contracts.end()), contracts.end());

        std::optional<Job> first;
        std::string reason;
        std::optional<std::uint64_t> refused_current;
        // The current appointment is tried first, and its failure reason is kept for the warning
        // in case no other contract resolves either.
        auto current = read_le<std::uint64_t>(memory, human + HUMAN_CURRENT_CONTRACT);
        if (current && is_plausible(*current)) {
            if (auto team = check_team_class(memory, *contract_vtable, *current)) {
                first = Job{team->first, team->second, true};
                ++via_current;
            } else {
                reason = team.error();
                refused_current = *current;
            }
        } else {
            reason = "human+0xa8 is 0 or not heap (no current appointment — this is what a national-team job "
                     "looks "
                     "like)";
        }
        if (!first) {
            for (auto contract : contracts) {
                // The contract just refused is not checked again. When none was refused the
                // optional is empty and equals no address.
                if (contract == refused_current) continue;
                if (auto team = check_team_class(memory, *contract_vtable, contract)) {
                    first = Job{team->first, team->second, false};
                    ++via_fallback;
                    break;
                }
            }
        }
        if (!first) {
            log::warn(PROCESS_LOG_TARGET,
                      "detect_managed_scopes: human {:#x} UNRESOLVED — {}; its {} PASS-B contract link(s) "
                      "failed too",
                      human, reason, found_count);
            // Only this manager is dropped; the others are still resolved.
            continue;
        }

        // A second job must be of the other kind; several candidates cannot be told apart (held or
        // never held), so none is taken.
        std::vector<std::int64_t> others;
        for (auto contract : contracts) {
            auto team = check_team_class(memory, *contract_vtable, contract);
            // This also passes over the contract that gave the first job, since its kind equals
            // first->kind. If the first job is club 10 and the contracts lead to club 10, club 12
            // and national team 5, `others` ends as [5] and 5 becomes the second job.
            if (!team || team->second == first->kind) continue;
            std::int64_t id = team->first;
            // Two contracts with the same team are one candidate, so they do not make the choice
            // ambiguous.
            if (std::find(others.begin(), others.end(), id) == others.end()) others.push_back(id);
        }
        std::optional<Job> second;
        if (others.size() == 1) {
            second = Job{others.front(),
                         first->kind == TeamKind::Club ? TeamKind::NationalTeam : TeamKind::Club, false};
            ++second_jobs;
        } else if (others.size() > 1) {
            log::warn(
                PROCESS_LOG_TARGET,
                "detect_managed_scopes: human {:#x} has {} candidate second jobs of the other kind [{}] — "
                "AMBIGUOUS (FM stores no held/never-held marker we can read), admitting NONE rather than "
                "guessing by allocation order",
                human, others.size(), fmt::join(others, ", "));
            ++ambiguous;
        }
        for (const auto& job : {first, second}) {
            if (!job) continue;
            RawEntry entry{std::nullopt, human, *job};
            // Only clubs are looked up by name; a national team, or a club id not in the map, goes
            // on without one.
            if (job->kind == TeamKind::Club) {
                auto name = result.club_names->find(static_cast<std::uint32_t>(job->team_id));
                if (name != result.club_names->end()) entry.club_name = name->second;
            }
            raw.push_back(std::move(entry));
        }
    }
    log::info(PROCESS_LOG_TARGET,
              "detect_managed_scopes: humans={} resolved={} entries (via +0xa8: {}, via contract fallback: "
              "{}, second "
              "job: {}, second job SKIPPED as ambiguous: {})",
              links.size(), raw.size(), via_current, via_fallback, second_jobs, ambiguous);

    // One entry per team: several managers of one team share it.
    std::map<std::pair<std::int64_t, TeamKind>, db::ManagerEntry> folded;
    // The key includes the kind, so a club and a national team with the same id stay separate
    // entries.
    for (const auto& entry : raw) {
        auto& out = folded[{entry.job.team_id, entry.job.kind}];
        out.entity_id = entry.job.team_id;
        if (entry.job.kind == TeamKind::Club) {
            out.club_id = entry.job.team_id;
            out.club_name = entry.club_name;
        } else {
            out.nation_id = entry.job.team_id;
            out.nation_name = entry.club_name;
        }
        // One manager holding the team as his current appointment is enough. If one reaches it
        // through the fallback and another through his current contract, the entry is primary
        // whichever comes first.
        out.primary = out.primary || entry.job.via_current;
    }
    // The map's key order, id first and then kind, gives the roster its order.
    for (auto& [key, entry] : folded)
        result.roster.push_back(std::move(entry));
    return result;
}

} // namespace tessary::reader
