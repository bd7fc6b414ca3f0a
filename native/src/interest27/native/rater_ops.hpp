#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "interest27/native/eval_context.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The ten operations through which the SCORE routine reaches the game routines it cannot carry out itself:
// the staff selection, the rater's judgement modes and estimates, the club level stamp, and three routines
// that are not ported. One table, constant for the whole run, serves every caller of the score; tests hand
// the score a table of their own.
namespace tessary::interest27::native {

// The input of the SCORE routine: the person ("C"), the team ("TEAM"), the rater (0 when none is given) and
// the routine's option bytes. Every caller passes the same options, which the defaults hold: a4 = 1, a
// second byte 4 and four zeros.
struct ScoreContext {
    std::uint64_t person = 0;
    std::uint64_t team = 0;
    std::uint64_t rater = 0;
    std::uint8_t option_a4 = 1;
    std::uint8_t option_second = 4;
    std::array<std::uint8_t, 4> other_options{};

    bool operator==(const ScoreContext&) const = default;
};

// What the judgement modes are asked for: the person ("C"), the rater (0 when none), the person's main
// position code, the mode (1, 2 or 3) and the routine's two option bytes, always 0.
struct ModeRequest {
    std::uint64_t person = 0;
    std::uint64_t rater = 0;
    std::uint32_t position_code = 0;
    std::uint8_t mode = 0;
    std::array<std::uint8_t, 2> options{};

    bool operator==(const ModeRequest&) const = default;
};

struct RaterOps;

// The slots, in the table's order. Each takes the source first and the module base second.
using ClubRaterSlot = std::function<Ported<std::uint64_t>(const reader::MemorySource&,
                                                          std::uint64_t module_base, std::uint64_t club)>;
using FirstTeamManagerSlot =
    std::function<Ported<bool>(const reader::MemorySource&, std::uint64_t module_base, std::uint64_t club)>;
using ModeHintSlot = std::function<Ported<std::uint8_t>(const reader::MemorySource&,
                                                        std::uint64_t module_base, std::uint64_t rater)>;
using RaterModesSlot = std::function<Ported<std::int32_t>(
    const reader::MemorySource&, std::uint64_t module_base, std::uint16_t day, std::uint16_t year,
    const ModeRequest& request, const RaterOps& ops)>;
using ClubLevelStampSlot =
    std::function<Ported<std::int32_t>(const reader::MemorySource&, std::uint64_t module_base,
                                       std::uint64_t club, std::uint64_t person, std::uint8_t level)>;
using NonClubLevelSlot =
    std::function<Ported<std::int32_t>(const reader::MemorySource&, std::uint64_t module_base,
                                       std::uint64_t team, std::uint8_t level, std::uint64_t person)>;
using ContinentalSlot = std::function<Ported<std::uint8_t>(
    const reader::MemorySource&, std::uint64_t module_base, std::uint64_t person, std::uint64_t club)>;
using UnportedSlot =
    std::function<Ported<std::int32_t>(const reader::MemorySource&, std::uint64_t module_base)>;
using StaffPathSlot = std::function<Ported<std::int32_t>(
    const reader::MemorySource&, std::uint64_t module_base, const EvalContext& request,
    std::uint64_t rater_sub_object, std::uint8_t mode, std::uint8_t skip)>;
using JudgementSlot =
    std::function<Ported<std::int32_t>(const reader::MemorySource&, std::uint64_t module_base,
                                       const EvalContext& request, std::uint64_t rater, std::int32_t value)>;

struct RaterOps {
    ClubRaterSlot club_rater;                // 0: the staff selection's rater for a club
    FirstTeamManagerSlot first_team_manager; // 1: the staff selection's first-team manager test
    ModeHintSlot rater_mode_hint;            // 2: 1, 2 or 3
    RaterModesSlot rater_modes;              // 3: the judgement T for a mode
    ClubLevelStampSlot club_level_stamp;     // 4: the club's level value for a SCORE level
    NonClubLevelSlot non_club_level;         // 5: the game routine 0x1cd3800 (not ported)
    ContinentalSlot continental;             // 6: the game routine 0x1c1e080 (not ported)
    UnportedSlot unported_165cad0;           // 7: the game routine 0x165cad0 (not ported)
    StaffPathSlot rater_staff_path;          // 8: the rater's estimate of a candidate
    JudgementSlot rater_judgement;           // 9: the rater's judgement of an estimate
};

// The fixed refusals of slots 5 to 7.
Ported<std::int32_t> non_club_level_stub(const reader::MemorySource& source, std::uint64_t module_base,
                                         std::uint64_t team, std::uint8_t level, std::uint64_t person);
Ported<std::uint8_t> continental_stub(const reader::MemorySource& source, std::uint64_t module_base,
                                      std::uint64_t person, std::uint64_t club);
Ported<std::int32_t> unported_165cad0_stub(const reader::MemorySource& source, std::uint64_t module_base);

// The table of the production runs: slots 0 and 1 the staff selection, 5 to 7 the stubs above; the slots
// whose routines are not here yet refuse, naming their routine.
const RaterOps& production_rater_ops();

} // namespace tessary::interest27::native
