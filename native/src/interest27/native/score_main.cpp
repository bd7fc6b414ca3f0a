/*
 * Decides a person's level by walking down from 10 and stopping at the first level whose required
 * value the judgement reaches. score_main first reads what does not change between levels:
 * position code, contract and age. In the loop a level is skipped or given a mode, the mode
 * selects the judgement, and the club or non-club team supplies the value to compare. The
 * judgement and the share factor are kept from one level to the next. The helpers supply the
 * competition tests, the contract state and the scaling of high values.
 */
#include "interest27/native/score_main.hpp"

#include <array>
#include <cmath>
#include <limits>

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/score_person_club.hpp"

namespace tessary::interest27::native {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace score {

// The offset counts from POSITION_BLOCK, not from the start of the person.
struct PositionCode {
    std::uint64_t offset;
    std::uint32_t code;
};

// The position block's ratings in the order the game tests them, each with its position code.
constexpr std::array<PositionCode, 14> POSITION_CODES = {{
    {8, 1},
    {10, 8},
    {11, 16},
    {12, 4},
    {13, 128},
    {14, 512},
    {15, 1024},
    {16, 256},
    {17, 4096},
    {18, 8192},
    {19, 2048},
    {20, 16384},
    {21, 64},
    {22, 32},
}};

constexpr std::uint64_t POSITION_BLOCK = 0x148;

// The contract classes, told apart by their slot 0xd0: the first keeps its state in a field, the
// second stands for state 1.
constexpr std::uint64_t STATE_FIELD_CLASS = 0x319ab0;
constexpr std::uint64_t STATE_ONE_CLASS = 0x319cd0;

constexpr std::uint32_t CONTINENTAL_ID_A = 40;
constexpr std::uint32_t CONTINENTAL_ID_B = 129985;
constexpr std::uint32_t CONTINENTAL_ID_C = 2000129935;

constexpr std::uint64_t SWITCH_353_RVA = 0x581c353;
constexpr std::uint64_t SWITCH_351_RVA = 0x581c351;
// This address holds a pointer to the table, while the three after it hold floats that are read
// directly.
constexpr std::uint64_t SHARE_TABLE_RVA = 0x580ec28;
constexpr std::uint64_t SHARE_BASE_RVA = 0x4bff6f4;
constexpr std::uint64_t SHARE_FLOOR_RVA = 0x4d8e5d8;
constexpr std::uint64_t SHARE_BLEND_RVA = 0x4c074f4;

// An entry holds the position code at 0, the value at 4 and the flag byte at 8.
constexpr std::uint64_t SHARE_ENTRY_SIZE = 12;
// Together with the whole-entry check this admits at most 100,000 entries, since 100,001 would
// need 1,200,012 bytes.
constexpr std::uint64_t SHARE_TABLE_MAX_BYTES = 1'200'011;

constexpr std::int32_t SHARE_SCALED_FROM = 30000;
constexpr std::int16_t LEVEL_SEVEN_REPUTATION = 110;

// A level's mode: unset before the first level that asks for a judgement.
constexpr std::uint8_t MODE_UNSET = 0;

// Continental test at level 9: mode 3, or the refusal of slot 6.
Ported<std::uint8_t> continental_mode(const reader::MemorySource& source, const ScoreInput& input,
                                      const RaterOps& ops) {
    const std::uint64_t base = input.module_base;
    if (TRY(read_u8(source, base + to_build_rva(SWITCH_353_RVA), "G 0x581c353")) != 1) return 3;
    const std::uint8_t g351 = TRY(read_u8(source, base + to_build_rva(SWITCH_351_RVA), "G 0x581c351"));
    if (g351 == 1 || g351 == 2) return 3;

    const std::uint64_t team = input.team;
    const std::uint64_t club_t = TRY(read_u64(source, team + 0x30, "TEAM +0x30"));
    const std::uint64_t c50 = TRY(read_u64(source, team + 0x50, "TEAM +0x50"));
    // When both pointers are set, +0x50 is tested before +0x58; otherwise it serves just as the
    // fallback for a null +0x58.
    const bool direct = club_t != 0 && c50 != 0;

    bool national = false;
    const std::optional<std::uint64_t> first =
        TRY(team_competition_with_id(source, team, CONTINENTAL_ID_A, direct, c50));
    // A missing nation table yields 2 here, not 0, so this test fails and the next id is tried.
    if (first && TRY(competition_nation_flag(source, *first, true)) == 0) national = true;
    if (!national) {
        const std::optional<std::uint64_t> second =
            TRY(team_competition_with_id(source, team, CONTINENTAL_ID_B, direct, c50));
        if (second && TRY(competition_nation_flag(source, *second, false)) == 0) national = true;
    }
    if (!national) {
        if (direct && TRY(read_u32(source, c50 + 0xc, "competition id")) == CONTINENTAL_ID_C) {
            // A set flag settles the matter at once; the +0x58 competition is not looked at any
            // more.
            if (TRY(competition_nation_flag(source, c50, false)) != 0) return 3;
            national = true;
        }
    }
    if (!national) {
        std::uint64_t comp = TRY(read_u64(source, team + 0x58, "TEAM +0x58"));
        if (comp == 0) comp = c50;
        if (comp == 0) return 3;
        if (TRY(read_u32(source, comp + 0xc, "competition id")) != CONTINENTAL_ID_C) return 3;
        if (TRY(competition_nation_flag(source, comp, false)) != 0) return 3;
    }
    // Each path gives mode 3, so the tests above only decide whether this call is made. Its value
    // is dropped, but its refusal ends the scoring.
    TRY_VOID(ops.continental(source, base, input.person, input.club));
    return 3;
}

} // namespace score
} // namespace

std::int32_t truncating_to_i32(float value) {
    // 2^31 is exact as a float. The upper test is >= because 2^31 itself does not fit, the lower
    // one < because -2^31 does; casting a value out of range would be undefined. Within range 2.9
    // gives 2 and -2.9 gives -2.
    constexpr float LIMIT = 2147483648.0F;
    if (std::isnan(value) || value >= LIMIT || value < -LIMIT)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

Ported<std::uint32_t> main_position_code(const reader::MemorySource& source, std::uint64_t person) {
    // Two passes in table order: the first rating of 20 or more wins, then the first of 15 or
    // more. With 16 at offset 10 and 20 at offset 12 the code is 4, not 8, because the first pass
    // runs to its end before the second starts. Ratings are signed, so a byte from 128 up is
    // negative and does not qualify.
    const std::uint64_t block = person + score::POSITION_BLOCK;
    for (const score::PositionCode& position : score::POSITION_CODES) {
        const auto rating =
            static_cast<std::int8_t>(TRY(read_u8(source, block + position.offset, "position byte")));
        if (rating >= 20) return position.code;
    }
    for (const score::PositionCode& position : score::POSITION_CODES) {
        // The rating at offset 8 counts just from 20 up, so a 17 there is passed over.
        if (position.offset == 8) continue;
        const auto rating =
            static_cast<std::int8_t>(TRY(read_u8(source, block + position.offset, "position byte")));
        if (rating >= 15) return position.code;
    }
    return 0;
}

Ported<std::optional<std::uint64_t>> team_competition_with_id(const reader::MemorySource& source,
                                                              std::uint64_t team, std::uint32_t id,
                                                              bool try_candidate_first,
                                                              std::uint64_t candidate) {
    // The candidate must not be 0 when this is asked for; continental_mode meets that, as its
    // direct flag requires a non-zero +0x50.
    if (try_candidate_first && TRY(read_u32(source, candidate + 0xc, "competition id")) == id)
        return candidate;
    std::uint64_t comp = TRY(read_u64(source, team + 0x58, "TEAM +0x58"));
    // The candidate replaces a null +0x58, not one with another id: in that case the answer is
    // none.
    if (comp == 0) comp = candidate;
    if (comp == 0) return std::nullopt;
    if (TRY(read_u32(source, comp + 0xc, "competition id")) == id) return comp;
    return std::nullopt;
}

Ported<std::uint8_t> competition_nation_flag(const reader::MemorySource& source, std::uint64_t competition,
                                             bool null_table_counts_as_2) {
    const std::uint64_t nations = TRY(read_u64(source, competition + 0x60, "competition +0x60"));
    if (nations == 0 && null_table_counts_as_2) return 2;
    const std::uint8_t index = TRY(read_u8(source, competition + 0xf9, "competition +0xf9"));
    // The index byte picks an 8-byte pointer: index 3 reads at nations + 0x108 + 24, which is
    // nations + 0x120.
    const std::uint64_t entry =
        TRY(read_u64(source, nations + 0x108 + 8 * std::uint64_t{index}, "competition nation entry"));
    const std::uint8_t flags = TRY(read_u8(source, entry + 0x566, "entry +0x566"));
    return static_cast<std::uint8_t>(flags >> 7);
}

Ported<std::uint8_t> contract_state(const reader::MemorySource& source, std::uint64_t module_base,
                                    std::uint64_t contract) {
    // The level loop acts on state 3 alone, so a contract of the class that yields 1 does not
    // block a level.
    const std::uint64_t target = TRY(virtual_target(source, contract, 0xd0, module_base, "contract vt+0xd0"));
    if (target == score::STATE_FIELD_CLASS) return read_u8(source, contract + 0xc3, "contract +0xc3");
    if (target == score::STATE_ONE_CLASS) return 1;
    return refuse("contract vt+0xd0: untranscribed class (B_CLUB_CONTRACT 0x38b2920)");
}

Ported<float> position_share_factor(const reader::MemorySource& source, std::uint64_t module_base,
                                    std::uint64_t person, std::uint32_t position_code) {
    const float ka = TRY(read_f32(source, module_base + to_build_rva(score::SHARE_BASE_RVA), "K 0x4bff6f4"));
    const float kb = TRY(read_f32(source, module_base + to_build_rva(score::SHARE_FLOOR_RVA), "K 0x4d8e5d8"));
    const float kc = TRY(read_f32(source, module_base + to_build_rva(score::SHARE_BLEND_RVA), "K 0x4c074f4"));
    const std::uint64_t table =
        TRY(read_u64(source, module_base + to_build_rva(score::SHARE_TABLE_RVA), "G 0x580ec28"));
    const std::uint64_t begin = TRY(read_u64(source, table + 0x690, "share table begin"));
    const std::uint64_t end = TRY(read_u64(source, table + 0x698, "share table end"));

    // The base is the share when the table is empty, has no matching entry, or matches one whose
    // value is not positive.
    float share = ka;
    if (begin != end) {
        // The loop below stops on entry == end, so a span that is not a whole number of entries
        // would run past the end.
        if (end < begin || end - begin > score::SHARE_TABLE_MAX_BYTES ||
            (end - begin) % score::SHARE_ENTRY_SIZE != 0)
            return refuse("share table bounds");
        const std::uint64_t sub_object = TRY(virtual_base(source, person, 8, 4, "person vbtable[4]"));
        const std::uint32_t person_bits = TRY(read_u32(source, sub_object + 0x20, "person +0x20"));
        const auto person_flag = static_cast<std::uint8_t>((person_bits >> 12) & 1);
        for (std::uint64_t entry = begin; entry != end; entry += score::SHARE_ENTRY_SIZE) {
            // Both the code and the person's flag bit must match. The first entry that does ends
            // the search, even if its value is then not used.
            if (TRY(read_u32(source, entry, "share id")) != position_code) continue;
            if (TRY(read_u8(source, entry + 8, "share flag")) != person_flag) continue;
            const auto value = static_cast<std::int32_t>(TRY(read_u32(source, entry + 4, "share value")));
            if (value > 0) {
                const auto total =
                    static_cast<std::int32_t>(TRY(read_u32(source, table + 0x6a8, "share total")));
                share = static_cast<float>(value) / static_cast<float>(total);
            }
            break;
        }
    }
    // The share is raised to the floor kb, then moved toward ka by the fraction kc. If ka were 1,
    // kb 0.2, kc 0.5 and the share 0.1, m would be 0.2 and the factor 0.5 * 0.8 + 0.2 = 0.6.
    const float m = share > kb ? share : kb;
    const float blended = kc * (ka - m);
    return blended + m;
}

Ported<std::uint8_t> score_main(const reader::MemorySource& source, const ScoreInput& input,
                                const RaterOps& ops) {
    const std::uint64_t c = input.person;
    const std::uint64_t team = input.team;
    const std::uint64_t base = input.module_base;

    const std::uint32_t pos = TRY(main_position_code(source, c));
    // The contract is sought at the team's +0x30 club, whatever input.club holds; a 0 there finds
    // no contract.
    const std::uint64_t club2 = TRY(read_u64(source, team + 0x30, "TEAM +0x30"));
    const std::optional<std::uint64_t> contract = TRY(person_contract_at_club(source, base, c, club2));
    // The contract must be of a class the game knows; its kind is not used here.
    if (contract) TRY_VOID(contract_kind(source, base, *contract));
    const std::uint8_t age = TRY(person_age(source, c, base, input.day, input.year));
    if (contract) TRY_VOID(contract_state(source, base, *contract));

    std::int32_t judgement = -1;
    // MODE_UNSET differs from the modes 1 to 3, so the first level that gets this far fetches a
    // judgement and the -1 is not compared.
    std::uint8_t last_mode = score::MODE_UNSET;
    std::optional<float> share_factor;

    // Level 2 is not tested against a value: reaching it means no higher level fitted, and the
    // answer is 1.
    for (std::uint8_t level = 10; level >= 2; --level) {
        const bool low_level = level == 3 || level == 4;
        // Levels 3 and 4 are open to persons of 21 or younger.
        if (low_level && age > 21) continue;
        // A contract in state 3 closes the levels from 10 to 5, so such a person gets 4 or 3 if
        // young enough, else 1.
        if (!low_level && contract && TRY(contract_state(source, base, *contract)) == 3) {
            if (level == 2) return 1;
            continue;
        }
        if (level == 2) return 1;

        std::uint8_t mode = 3;
        if (input.club != 0 && level == 7) {
            const std::uint64_t x = TRY(read_u64(source, input.club + 0x108, "club +0x108"));
            if (x != 0) {
                std::uint64_t comp = TRY(read_u64(source, team + 0x58, "TEAM +0x58"));
                if (comp == 0) comp = TRY(read_u64(source, team + 0x50, "TEAM +0x50"));
                if (comp != 0) {
                    const auto reputation =
                        static_cast<std::int16_t>(TRY(read_u16(source, comp + 0x188, "competition +0x188")));
                    // A competition with 109 closes level 7 and one with 110 leaves it open. If
                    // club +0x108 is null or the team has no competition, the level is tested as
                    // usual.
                    if (reputation < score::LEVEL_SEVEN_REPUTATION) continue;
                }
            }
        } else if (level == 9) {
            mode = TRY(score::continental_mode(source, input, ops));
        } else if (low_level) {
            mode = 1;
        }

        // This comes after the level 9 choice and may replace it. With hint 2, levels 10 to 8 use
        // mode 2, levels 7 to 5 mode 3, and the low levels keep mode 1. Without a rater, levels 10
        // to 5 use mode 2.
        if (!low_level) {
            if (input.rater != 0) {
                const std::uint8_t hint = TRY(ops.rater_mode_hint(source, base, input.rater));
                if (hint == 2) mode = level < 8 ? 3 : 2;
                if (hint == 3) mode = 2;
            } else {
                mode = 2;
            }
        }

        // The judgement depends on the mode and not on the level, so it is fetched again just when
        // the mode changes.
        if (mode != last_mode) {
            const ModeRequest request{.person = c, .rater = input.rater, .position_code = pos, .mode = mode};
            judgement = TRY(ops.rater_modes(source, base, input.day, input.year, request, ops));
            last_mode = mode;
        }

        // With neither a club nor a non-club team the value stays 0, and a judgement of 0 or more
        // is enough.
        std::int32_t value = 0;
        if (input.club != 0) {
            value = TRY(ops.club_level_stamp(source, base, input.club, c, level));
            if (level >= 6 && value >= score::SHARE_SCALED_FROM) {
                // The factor is the same at each level, so it is worked out once, and its reads
                // can refuse just when a value needs scaling. With a factor of 0.5, a value of
                // 40000 at level 8 becomes 20000, while 29999 stays as it is.
                if (!share_factor) share_factor = TRY(position_share_factor(source, base, c, pos));
                value = truncating_to_i32(static_cast<float>(value) * *share_factor);
            }
        } else if (input.non_club_team) {
            value = TRY(ops.non_club_level(source, base, team, level, c));
        }

        // A person under 22 who reaches level 6 or 5 is given 4, so those two levels go to persons
        // of 22 or more.
        if (judgement >= value) return (level == 5 || level == 6) && age < 22 ? std::uint8_t{4} : level;
    }
    return 1;
}

} // namespace tessary::interest27::native
