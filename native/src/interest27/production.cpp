/*
 * Judges one person for one club from the game's memory, and finds the addresses this starts from:
 * a human manager with his club, and the person behind an anchor. A verdict runs in fixed stages
 * over one block cache: search context, club level, gate, then score, which is reached only when
 * the gate lets the person through. Gate and score run under the oracle's enumeration, so each
 * yields a list of outcomes that is reduced to one decision.
 */
#include "interest27/production.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_set>
#include <vector>

#include "interest27/native/oracle_entry.hpp"
#include "interest27/native/rater_ops.hpp"
#include "interest27/oracle/oracle.hpp"
#include "reader/block_cache.hpp"
#include "reader/fixed_width.hpp"
#include "reader/gameversion.hpp"
#include "reader/managed_scopes.hpp"
#include "reader/rtti_index.hpp"

namespace tessary::interest27 {

namespace {
namespace road {

// The window a scan for the human managers reads at once.
constexpr std::uint64_t SCAN_WINDOW = 4ull << 20;
// Where a team keeps its club.
constexpr std::uint64_t TEAM_CLUB = 0x30;

std::optional<std::uint64_t> read_word(const reader::MemorySource& source, std::uint64_t address) {
    return reader::read_le<std::uint64_t>(source, address);
}

// The club a human manager's current appointment leads to, when its team has the managed club's id.
std::optional<std::uint64_t> club_of_human(const reader::MemorySource& source, std::uint64_t human,
                                           std::int64_t club_id) {
    // Each pointer from human to contract, team and club is checked for a failed read and for null
    // before it is followed, so a human without an appointment gives nothing.
    auto contract = read_word(source, human + reader::HUMAN_CURRENT_CONTRACT);
    if (!contract || *contract == 0) return std::nullopt;
    auto team = read_word(source, *contract + reader::CONTRACT_TEAM);
    if (!team || *team == 0) return std::nullopt;
    auto id = reader::read_le<std::uint32_t>(source, *team + reader::TEAM_ID);
    // The unsigned 32-bit id is widened before the comparison, so a negative club_id or one above
    // 4294967295 matches no team.
    if (!id || static_cast<std::int64_t>(*id) != club_id) return std::nullopt;
    auto club = read_word(source, *team + TEAM_CLUB);
    if (!club || *club == 0) return std::nullopt;
    return club;
}

// SCORE through the oracle's entry: nothing for the lowest outcome.
native::Ported<std::optional<std::int32_t>> production_score(const reader::MemorySource& source,
                                                             const native::EvalContext& context) {
    auto outcome = native::club_teams_links(source, context);
    if (!outcome) return std::unexpected(outcome.error());
    if (outcome->is_lowest()) return std::optional<std::int32_t>();
    return std::optional<std::int32_t>(outcome->value());
}

native::Ported<std::uint8_t> production_club_level(const reader::MemorySource& source,
                                                   const native::EvalContext& context) {
    return native::score_club_entry(source, context, native::SCORE_CACHE_CHECK,
                                    native::production_rater_ops());
}

} // namespace road
} // namespace

std::optional<std::uint64_t> managed_club_of(const reader::MemorySource& source, std::uint64_t human,
                                             std::int64_t club_id) {
    return road::club_of_human(source, human, club_id);
}

// Scans the source's regions in order for words equal to a table address of the human manager
// class, and returns the first hit whose contract chain leads to club_id. The word alone proves
// nothing, as a stray copy of a table address matches too; the chain check drops those.
std::optional<ManagedClub> find_managed_club(const reader::MemorySource& source, std::int64_t club_id) {
    const std::string human_class(reader::HUMAN_MANAGER_CLASS);
    auto index = reader::build_rtti_index(source, reader::GAME_MODULE, {human_class});
    if (!index) return std::nullopt;
    auto found = index->find(human_class);
    if (found == index->end()) return std::nullopt;
    const std::unordered_set<std::uint64_t> human_tables(found->second.begin(), found->second.end());
    for (const auto& region : source.regions()) {
        for (std::uint64_t offset = 0; offset < region.size; offset += road::SCAN_WINDOW) {
            // The last window is cut to what remains: a region of 10 MiB is read at 0, 4 and 8 MiB
            // with lengths of 4, 4 and 2 MiB.
            const std::uint64_t length = std::min(road::SCAN_WINDOW, region.size - offset);
            auto window = source.read(region.base + offset, length);
            if (!window) continue;
            const std::span<const std::uint8_t> bytes(*window);
            // Only words aligned to 8 from the region's base are tested; as the window size is a
            // multiple of 8, none of them straddles two windows.
            for (std::size_t at = 0; at + 8 <= bytes.size(); at += 8) {
                if (!human_tables.contains(reader::load_le<std::uint64_t>(bytes, at))) continue;
                const std::uint64_t human = region.base + offset + at;
                if (auto club = road::club_of_human(source, human, club_id)) return ManagedClub{human, *club};
            }
        }
    }
    return std::nullopt;
}

// Goes from an anchor 8 bytes into a sub-object to the start of the whole object by the MSVC RTTI
// layout: the word before a virtual table points to the complete object locator, whose field at
// byte 4 is the sub-object's offset. With anchor 0x1058 and offset 0x50, the sub-object lies at
// 0x1050 and the object at 0x1000.
std::optional<std::uint64_t> person_at_anchor(const reader::MemorySource& source, std::uint64_t anchor) {
    if (anchor < 8) return std::nullopt;
    const std::uint64_t sub_object = anchor - 8;
    auto table = road::read_word(source, sub_object);
    if (!table || *table < 8) return std::nullopt;
    auto locator = road::read_word(source, *table - 8);
    if (!locator || *locator == 0) return std::nullopt;
    auto offset = reader::read_le<std::uint32_t>(source, *locator + 4);
    // An offset larger than the address would make the subtraction wrap around.
    if (!offset || *offset > sub_object) return std::nullopt;
    return sub_object - *offset;
}

const RoadRoutines& production_road() {
    static const RoadRoutines routines{
        .search_context = native::search_context,
        .club_level = road::production_club_level,
        .gate1 = native::gate1_entry,
        .score = road::production_score,
    };
    return routines;
}

Verdict transfer_verdict(const reader::MemorySource& process, const RoadStart& start, std::uint64_t person,
                         const RoadRoutines& routines) {
    const reader::BlockCache cache(process, reader::BlockCache::DEFAULT_BLOCK_SIZE);
    native::EvalContext context{
        .person = person,
        .club = start.club,
        .module_base = start.module_base,
        .rater = 0,
        .day = start.today.day,
        .year = start.today.year,
        .flags = 0,
        .mode = 4,
        .club_level = 0,
    };

    auto search =
        routines.search_context(cache, start.module_base, start.today.day, start.today.year, start.club);
    if (!search || search->rater == 0) return unknown_because(REASON_CONTEXT);
    context.rater = search->rater;
    // Needs the rater set just above; club_level in the context is still 0 during this call.
    auto level = routines.club_level(cache, context);
    if (!level) return unknown_because(REASON_CONTEXT);
    context.club_level = *level;

    const native::Gate1Input gate_input{
        .person = person,
        .club = start.club,
        .module_base = start.module_base,
        .search_context = context.search_context(),
        .day = start.today.day,
        .year = start.today.year,
        .verdict_value = context.club_level,
    };
    // One entry per enumerated path: a refused path stays as an empty entry, so gate_decision sees
    // it instead of a shorter list.
    std::vector<std::optional<std::uint8_t>> answers;
    for (auto& path : oracle::oracle_enumerate([&] { return routines.gate1(cache, gate_input); })) {
        answers.push_back(path.outcome ? std::optional<std::uint8_t>(*path.outcome) : std::nullopt);
    }
    switch (gate_decision(answers)) {
    case GateDecision::Rejects:
        return NOT_INTERESTED;
    case GateDecision::Undecided:
        return unknown_because(REASON_GATES);
    case GateDecision::LetsThrough:
        break;
    }

    // A path is refused, lowest or valued. The refusal is tested first, because the outcome may be
    // dereferenced only when it holds an answer.
    std::vector<ScorePath> scores;
    for (auto& path : oracle::oracle_enumerate([&] { return routines.score(cache, context); })) {
        if (!path.outcome)
            scores.push_back({.refused = true});
        else if (!*path.outcome)
            scores.push_back({.lowest = true});
        else
            scores.push_back({.value = **path.outcome});
    }
    return score_verdict(scores, transfer_threshold(search->c));
}

} // namespace tessary::interest27
