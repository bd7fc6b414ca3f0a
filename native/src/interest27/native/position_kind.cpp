#include "interest27/native/position_kind.hpp"

#include <vector>

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/game_memory.hpp"

namespace tessary::interest27::native {
namespace {
namespace position_kind {

constexpr std::uint64_t KIND_TABLE_RVA = 0x4df0f14;
constexpr std::uint8_t KIND_TABLE_ENTRIES = 19;

// The cases of the switch the port carries out.
constexpr std::uint64_t CASE_TEAM_CHECK = 0x13d5e20;
constexpr std::uint64_t CASE_TEAM_CHECK_117 = 0x13d60e0;
constexpr std::uint64_t CASE_UNCHANGED = 0x13d610f;
constexpr std::uint64_t CASE_FIRST_SUB_STAGE = 0x13d5e2e;
constexpr std::uint64_t CASE_SUB_STAGE_RULES = 0x13d6026;

constexpr std::uint32_t TEAM_CHECK_ID = 117;
constexpr std::uint8_t KIND_NULL_TEAM = 11;
constexpr std::uint8_t KIND_NO_SUB_STAGE = 12;
constexpr std::uint8_t KIND_RULED = 19;

constexpr std::uint8_t CLUB_OWN_LINKS_ONLY = 0x10;
constexpr std::uint32_t LINK_FLAGS_BOTH = 0x40 | 0x8000;
constexpr std::uint32_t NO_TEAM_ID = 0xffffffff;

bool link_type_counted(std::uint8_t type) {
    return (type >= 4 && type <= 8) || type == 20;
}

// The reference RVA of the switch's case for `kind` (1 to 19).
Ported<std::uint64_t> case_target(const reader::MemorySource& source, std::uint64_t module_base,
                                  std::uint8_t kind) {
    const std::uint64_t table = to_build_rva(KIND_TABLE_RVA);
    const std::uint32_t entry =
        TRY(read_u32(source, module_base + table + 4 * (std::uint64_t{kind} - 1), "G 0x4df0f14"));
    // The signed entry added to the table's RVA modulo 2^32: adding its 32-bit pattern wraps alike.
    return to_reference_rva((table + entry) & 0xffffffffU);
}

// The case of the first sub-stage: a stage without sub-stages is kind 12, and so is a team whose row in a
// league sub-stage whose slot 0x2c0 answers true has a negative byte +0xd8.
Ported<void> refine_by_first_sub_stage(const reader::MemorySource& source, std::uint64_t module_base,
                                       StagePosition& record, std::uint64_t stage, std::uint64_t team) {
    const std::uint64_t begin = TRY(read_u64(source, stage + 0x1c0, "stage +0x1c0"));
    const std::uint64_t end = TRY(read_u64(source, stage + 0x1c8, "stage +0x1c8"));
    if (begin == end) {
        record.kind = KIND_NO_SUB_STAGE;
        return {};
    }
    const std::uint64_t sub_stage = TRY(read_u64(source, begin, "sub-stage"));
    if (sub_stage == 0) return {};
    TRY_VOID(sub_stage_kind_2f0(source, module_base, sub_stage));
    if (TRY(sub_stage_slot_flag(source, module_base, sub_stage, SUB_STAGE_SLOT_2B8))) return {};
    if (TRY(sub_stage_slot_flag(source, module_base, sub_stage, SUB_STAGE_SLOT_2D0))) return {};
    if (!TRY(sub_stage_slot_flag(source, module_base, sub_stage, SUB_STAGE_SLOT_2C0))) return {};
    const std::uint64_t row = TRY(sub_stage_team_row(source, module_base, sub_stage, team));
    if (row == 0) return {};
    const auto byte = static_cast<std::int8_t>(TRY(read_u8(source, row + 0xd8, "row +0xd8")));
    if (byte < 0) record.kind = KIND_NO_SUB_STAGE;
    return {};
}

// The case of the sub-stages' rules: in a stage of kind 0, 1 or 14 of a competition with its +0x60, the
// first sub-stage whose slot 0x2c0 answers true decides (kind 19 when its first kind-2 rule's byte is
// above 0).
Ported<void> refine_by_sub_stage_rules(const reader::MemorySource& source, std::uint64_t module_base,
                                       StagePosition& record, std::uint64_t stage) {
    const std::uint64_t competition = TRY(read_u64(source, stage + 0x120, "stage +0x120"));
    if (competition == 0) return {};
    if (TRY(read_u64(source, competition + 0x60, "+0x60")) == 0) return {};
    const std::uint8_t kind = TRY(read_u8(source, stage + 0x3a6, "stage +0x3a6"));
    if (kind != 0 && kind != 1 && kind != 14) return {};
    const std::vector<std::uint64_t> sub_stages =
        TRY(read_pointer_list(source, stage + 0x1c0, "stage sub-stages"));
    for (const std::uint64_t sub_stage : sub_stages) {
        if (sub_stage == 0) continue;
        if (TRY(sub_stage_slot_flag(source, module_base, sub_stage, SUB_STAGE_SLOT_2C0))) {
            const auto rule =
                static_cast<std::int8_t>(TRY(sub_stage_rule_4a8(source, module_base, sub_stage)));
            if (rule > 0) record.kind = KIND_RULED;
            return {};
        }
        if (TRY(sub_stage_slot_flag(source, module_base, sub_stage, SUB_STAGE_SLOT_2D0)))
            return refuse("0x13d5df0: 0x13d60a5");
    }
    return {};
}

// The club-link test's first pass: a link of the club of one of the types 4 to 8 or 20 with an object
// refuses; the first such link without one ends the pass.
Ported<void> first_link_pass(const reader::MemorySource& source, std::uint64_t club) {
    const std::vector<std::uint64_t> links = TRY(read_pointer_list(source, club + 0x118, "CLUB +0x118"));
    for (const std::uint64_t link : links) {
        if (TRY(read_u64(source, link + 8, "link +8")) != club) continue;
        if (!link_type_counted(TRY(read_u8(source, link + 0x30, "link +0x30")))) continue;
        if (TRY(read_u64(source, link, "link")) != 0) return refuse("0x120b2c0: 0x120b38b");
        return {};
    }
    return {};
}

// The second pass: the first link of the club flagged 0x40 and 0x8000 whose object holds a non-empty
// vector decides by that vector's first element.
Ported<void> second_link_pass(const reader::MemorySource& source, std::uint64_t club) {
    const std::vector<std::uint64_t> links = TRY(read_pointer_list(source, club + 0x118, "CLUB +0x118"));
    for (const std::uint64_t link : links) {
        const std::uint32_t flags = TRY(read_u32(source, link + 0x1c, "link +0x1c"));
        if ((flags & LINK_FLAGS_BOTH) != LINK_FLAGS_BOTH) continue;
        if (TRY(read_u64(source, link + 8, "link +8")) != club) continue;
        const std::uint64_t object = TRY(read_u64(source, link, "link"));
        if (object == 0) continue;
        const std::uint64_t begin = TRY(read_u64(source, object + 0x18, "+0x18"));
        const std::uint64_t end = TRY(read_u64(source, object + 0x20, "+0x20"));
        if (begin == end) continue;
        if (TRY(read_u64(source, begin, "+0x18 first")) != 0) return refuse("0x12bc280: 0x12bc2b4");
        return {};
    }
    return {};
}

} // namespace position_kind
} // namespace

Ported<void> position_kind_refinement(const reader::MemorySource& source, std::uint64_t module_base,
                                      StagePosition& record, std::uint64_t stage, std::uint64_t team) {
    using namespace position_kind;
    if (record.kind == 0 || record.kind > KIND_TABLE_ENTRIES) return {};
    const std::uint64_t target = TRY(case_target(source, module_base, record.kind));
    switch (target) {
    case CASE_TEAM_CHECK:
        return team_club_link_check(source, team, record);
    case CASE_TEAM_CHECK_117:
        if (record.first_id == TEAM_CHECK_ID) return team_club_link_check(source, team, record);
        return {};
    case CASE_UNCHANGED:
        return {};
    case CASE_FIRST_SUB_STAGE:
        return refine_by_first_sub_stage(source, module_base, record, stage, team);
    case CASE_SUB_STAGE_RULES:
        return refine_by_sub_stage_rules(source, module_base, record, stage);
    default:
        // An untranslatable target lands here as well.
        return refuse("0x13d5df0: kind 10 refinement (0x13d5ef8)");
    }
}

Ported<void> team_club_link_check(const reader::MemorySource& source, std::uint64_t team,
                                  StagePosition& record) {
    using namespace position_kind;
    if (team == 0) {
        if (record.position <= 1) record.position = 1;
        record.kind = KIND_NULL_TEAM;
        return {};
    }
    const std::uint64_t club = TRY(read_u64(source, team + 0x30, "TEAM +0x30"));
    if (TRY(read_u8(source, team + 0x28, "TEAM +0x28")) != 0) {
        const std::vector<std::uint64_t> teams = TRY(read_pointer_list(source, club + 0x18, "club teams"));
        // The first team of the list is never compared: only a team with one before it is looked for.
        for (std::size_t i = 1; i < teams.size(); ++i) {
            if (teams[i] != team) continue;
            if (teams[i - 1] != 0) return refuse("0x12bc280: 0x12bc2b4");
            return {};
        }
    }
    const std::uint8_t byte_2f = TRY(read_u8(source, team + 0x2f, "TEAM +0x2f"));
    if (club == 0 || byte_2f != 0) return {};
    const std::uint8_t club_flags = TRY(read_u8(source, club + 0x163, "CLUB +0x163"));
    if ((club_flags & CLUB_OWN_LINKS_ONLY) == 0) TRY_VOID(first_link_pass(source, club));
    return second_link_pass(source, club);
}

Ported<std::uint64_t> sub_stage_team_row(const reader::MemorySource& source, std::uint64_t module_base,
                                         std::uint64_t sub_stage, std::uint64_t team) {
    using namespace position_kind;
    TRY_VOID(expect_virtual_target(source, sub_stage, 0x3a0, module_base, 0x1ee7f80,
                                   "sub-stage vt+0x3a0: untranscribed class"));
    const std::uint32_t id = TRY(read_u32(source, team + 0xc, "TEAM id"));
    TRY_VOID(expect_virtual_target(source, sub_stage, 0x3d8, module_base, 0x6f8c00,
                                   "sub-stage vt+0x3d8: untranscribed class"));
    const std::vector<std::uint64_t> rows =
        TRY(read_pointer_list(source, sub_stage + 0xc0, "sub-stage rows"));
    for (const std::uint64_t row : rows) {
        const std::uint64_t row_team = TRY(read_u64(source, row + 0x88, "row +0x88"));
        const std::uint32_t row_id =
            row_team != 0 ? TRY(read_u32(source, row_team + 0xc, "row team id")) : NO_TEAM_ID;
        if (row_id == id) return row;
    }
    return std::uint64_t{0};
}

} // namespace tessary::interest27::native
