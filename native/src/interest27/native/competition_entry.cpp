/*
 * Follows pointers from a team to a competition and compares the stages found on the way.
 * competition_entry reads the wanted competition's stage and the team's pointers, settles which
 * competition counts as the team's own, and tests that one before the parent. When one of the
 * team's two direct pointers is null, probed_competition makes the choice with the help of
 * team_current_competition and competition_entry_flag. Nothing is kept between calls, so an answer
 * rests on the memory read during it.
 */
#include "interest27/native/competition_entry.hpp"

#include <array>

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/game_memory.hpp"

namespace tessary::interest27::native {
namespace {
namespace competition_entry_walk {

constexpr std::uint64_t SEASON_SWITCH_RVA = 0x581c353;
constexpr std::uint64_t SEASON_MODE_RVA = 0x581c351;

// An id the team's current competition may carry, and how a null +0x60 of that competition is
// treated: with allow_missing it yields flag 2, which fails the test for 1 without an entry being
// read.
struct Probe {
    std::uint32_t id;
    bool allow_missing;
};

// The ids differ, so a competition can match at most one probe and their order does not change the
// result.
constexpr std::array<Probe, 3> PROBES{{{40, true}, {129985, false}, {0x77378f8f, false}}};

// The competition the probes of the season switches give the team, or 0 when they give none.
Ported<std::uint64_t> probed_competition(const reader::MemorySource& source, std::uint64_t module_base,
                                         std::uint64_t team, std::uint64_t team_50) {
    const std::uint8_t season_switch =
        TRY(read_u8(source, module_base + to_build_rva(SEASON_SWITCH_RVA), "G 0x581c353"));
    if (season_switch != 1) return std::uint64_t{0};
    const std::uint8_t season_mode =
        TRY(read_u8(source, module_base + to_build_rva(SEASON_MODE_RVA), "G 0x581c351"));
    if (season_mode == 1 || season_mode == 2) return std::uint64_t{0};
    for (const Probe& probe : PROBES) {
        const std::uint64_t current = TRY(team_current_competition(source, team, team_50));
        if (current == 0) continue;
        if (TRY(read_u32(source, current + 0xc, "comp id")) != probe.id) continue;
        if (TRY(competition_entry_flag(source, current, probe.allow_missing)) != 1) continue;
        // Makes the same choice as team_current_competition, from a fresh read of +0x58.
        const std::uint64_t chosen = TRY(read_u64(source, team + 0x58, "TEAM +0x58"));
        return chosen != 0 ? chosen : team_50;
    }
    return std::uint64_t{0};
}

// Whether the team's own competition `own` reaches `competition`, whose current stage is `stage`.
Ported<bool> own_competition_matches(const reader::MemorySource& source, std::uint64_t own,
                                     std::uint64_t competition, std::uint64_t stage) {
    // competition_entry has already ruled out a null `stage`, so two missing stages cannot pass as
    // equal here.
    const std::uint64_t own_stage = TRY(read_u64(source, own + 0xb0, "comp +0xb0"));
    if (own_stage == stage) return true;
    if (own_stage != 0) {
        // A different stage still counts when the record at its +0x7a0 leads to the competition
        // through +0x120. The +0x68 link below is tried only for a competition without a stage.
        const std::uint64_t outer = TRY(read_u64(source, own_stage + 0x7a0, "+0x7a0"));
        if (outer == 0) return false;
        return TRY(read_u64(source, outer + 0x120, "+0x120")) == competition;
    }
    const std::uint64_t owner = TRY(read_u64(source, own + 0x68, "comp +0x68"));
    return owner != own && owner == competition;
}

// Takes the same steps as own_competition_matches, but accepts a null parent and labels its first
// and last reads with the TEAM+0x68 path. A change to the matching rule has to be made in both.
Ported<bool> parent_matches(const reader::MemorySource& source, std::uint64_t parent,
                            std::uint64_t competition, std::uint64_t stage) {
    if (parent == 0) return false;
    const std::uint64_t parent_stage = TRY(read_u64(source, parent + 0xb0, "TEAM+0x68 +0xb0"));
    if (parent_stage == stage) return true;
    if (parent_stage != 0) {
        const std::uint64_t outer = TRY(read_u64(source, parent_stage + 0x7a0, "+0x7a0"));
        if (outer == 0) return false;
        return TRY(read_u64(source, outer + 0x120, "+0x120")) == competition;
    }
    const std::uint64_t owner = TRY(read_u64(source, parent + 0x68, "TEAM+0x68 +0x68"));
    return owner != parent && owner == competition;
}

} // namespace competition_entry_walk
} // namespace

Ported<bool> competition_entry(const reader::MemorySource& source, std::uint64_t module_base,
                               std::uint64_t competition, std::uint64_t team) {
    namespace walk = competition_entry_walk;
    if (competition == 0) return false;
    const std::uint64_t stage = TRY(read_u64(source, competition + 0xb0, "COMP +0xb0"));
    if (stage == 0) return false;
    const std::uint64_t team_30 = TRY(read_u64(source, team + 0x30, "TEAM +0x30"));
    const std::uint64_t team_50 = TRY(read_u64(source, team + 0x50, "TEAM +0x50"));
    const std::uint64_t parent = TRY(read_u64(source, team + 0x68, "TEAM +0x68"));
    // team_50 is taken directly only when +0x30 is set too; otherwise the season switches and
    // probes decide, and they may still return team_50.
    const std::uint64_t own = team_30 != 0 && team_50 != 0
                                  ? team_50
                                  : TRY(walk::probed_competition(source, module_base, team, team_50));
    if (own != 0 && TRY(walk::own_competition_matches(source, own, competition, stage))) return true;
    return walk::parent_matches(source, parent, competition, stage);
}

Ported<std::uint64_t> team_current_competition(const reader::MemorySource& source, std::uint64_t team,
                                               std::uint64_t team_50) {
    const std::uint64_t current = TRY(read_u64(source, team + 0x58, "TEAM +0x58"));
    return current != 0 ? current : team_50;
}

Ported<std::uint8_t> competition_entry_flag(const reader::MemorySource& source, std::uint64_t competition,
                                            bool allow_missing) {
    const std::uint64_t entries = TRY(read_u64(source, competition + 0x60, "comp +0x60"));
    if (entries == 0 && allow_missing) return std::uint8_t{2};
    // An index of 3 reads the entry pointer at +0x120 (0x108 + 8 * 3); flags of 0x81 then give 0,
    // and flags of 0x7f give 1.
    const std::uint8_t index = TRY(read_u8(source, competition + 0xf9, "comp +0xf9"));
    const std::uint64_t entry =
        TRY(read_u64(source, entries + 0x108 + 8 * std::uint64_t{index}, "comp entry"));
    const std::uint8_t flags = TRY(read_u8(source, entry + 0x566, "entry +0x566"));
    return std::uint8_t{(flags & 0x80) == 0 ? std::uint8_t{1} : std::uint8_t{0}};
}

} // namespace tessary::interest27::native
