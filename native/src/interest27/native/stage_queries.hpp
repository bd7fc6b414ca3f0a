#pragma once

#include <cstdint>
#include <vector>

#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The small questions the league-stage routines ask of stages, their sub-stages and the settings a league
// sub-stage carries: which class a sub-stage is (by one of its virtual-slot targets), which settings it has
// and what its settings rules say, which stage sits above a league stage, how the game's switch on the stage
// kind classifies a stage, whether a stage is live, and a team's record in a competition. Game memory is
// only read.
namespace tessary::interest27::native {

// The record a stage-position lookup fills. Its default values are the game's "no position" record; a
// caller that passes no record gets nothing filled.
struct StagePosition {
    std::uint32_t first_id = 0xffffffff;
    std::uint32_t second_id = 0xffffffff;
    std::uint64_t entry = 0;
    std::uint16_t value = 0xffff;
    std::uint8_t kind = 0xff;
    std::int8_t position = -1;
    std::uint8_t extra = 0xff;
    bool operator==(const StagePosition&) const = default;
};

// The game's "no position" record.
inline constexpr StagePosition DEFAULT_STAGE_POSITION{};

// The sub-stage slots whose fixed answers sub_stage_slot_flag knows.
inline constexpr std::uint64_t SUB_STAGE_SLOT_2B8 = 0x2b8;
inline constexpr std::uint64_t SUB_STAGE_SLOT_2C0 = 0x2c0;
inline constexpr std::uint64_t SUB_STAGE_SLOT_2D0 = 0x2d0;

// The 8-byte items of the vector at `address`, in order; any failed read (the vector's shape included)
// refuses with `label`.
Ported<std::vector<std::uint64_t>> read_pointer_list(const reader::MemorySource& source,
                                                     std::uint64_t address, Refusal label);

// The kind of a settings rule (1, 2, 3, 5, 14, 17, 18 or 22), told by its slot +8.
Ported<std::uint8_t> settings_rule_kind(const reader::MemorySource& source, std::uint64_t module_base,
                                        std::uint64_t rule);

// The league sub-stage's settings rules: the +8 pointer of its first kind-2 rule (0 without settings or
// without such a rule), the byte +0x19 of the first kind-2 rule and the signed byte +0x18 of the first
// kind-1 rule (0 without such a rule).
Ported<std::uint64_t> sub_stage_rule_460(const reader::MemorySource& source, std::uint64_t module_base,
                                         std::uint64_t sub_stage);
Ported<std::uint8_t> sub_stage_rule_4a8(const reader::MemorySource& source, std::uint64_t module_base,
                                        std::uint64_t sub_stage);
Ported<std::int32_t> sub_stage_rule_4a0(const reader::MemorySource& source, std::uint64_t module_base,
                                        std::uint64_t sub_stage);

// The game's settings getter (slot 0x1b8): the settings pointer of the sub-stage, through at most four
// wrappers.
Ported<std::uint64_t> sub_stage_settings(const reader::MemorySource& source, std::uint64_t module_base,
                                         std::uint64_t sub_stage);

// The sub-stage's class by its slot 0x2f0: 1 for a league sub-stage, 4 for a wrapper.
Ported<std::uint8_t> sub_stage_kind_2f0(const reader::MemorySource& source, std::uint64_t module_base,
                                        std::uint64_t sub_stage);

// The fixed answer of the league sub-stage's slot 0x2b8, 0x2c0 or 0x2d0.
Ported<bool> sub_stage_slot_flag(const reader::MemorySource& source, std::uint64_t module_base,
                                 std::uint64_t sub_stage, std::uint64_t slot);

// The game function behind the league stage's slot 0x258: the stage of the league stage's competition,
// 0 without a competition.
Ported<std::uint64_t> league_stage_competition_stage(const reader::MemorySource& source,
                                                     std::uint64_t module_base, std::uint64_t league_stage);

// The game's switch 0x2ae040 on the stage kind (+0x3a6).
Ported<bool> stage_kind_jump(const reader::MemorySource& source, std::uint64_t module_base,
                             std::uint64_t stage);

// The game's live test of a stage.
Ported<bool> stage_live(const reader::MemorySource& source, std::uint64_t module_base, std::uint64_t stage);

// The team's record in the competition from the team's table of 24-byte entries; `stage_byte` 0xff takes
// any entry of the competition. 0 when none answers.
Ported<std::uint64_t> team_competition_record(const reader::MemorySource& source, std::uint64_t team,
                                              std::uint64_t competition, std::uint8_t stage_byte);

// Whether the stage kind (+0x3a6) is one the live test leaves out: 23 and 111 to 122.
Ported<bool> stage_kind_excluded(const reader::MemorySource& source, std::uint64_t stage);

} // namespace tessary::interest27::native
