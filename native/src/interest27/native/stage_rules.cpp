/*
 * Decides whether a competition lets the window rules run for a team and picks up the rule words
 * of its current stage, by following pointers through game memory. The main path filters on kind,
 * looks up the stage's rules through the season's current stage, and falls back on the team's own
 * competition when the lookup finds none. Three outcomes stay apart: a positive answer, a plain
 * no, and a refusal when the data leads into a game branch that is not reproduced here. Nothing is
 * kept between calls, and the order of the tests matters because it settles which of these
 * outcomes a caller gets.
 */
#include "interest27/native/stage_rules.hpp"

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/game_memory.hpp"

namespace tessary::interest27::native {
namespace {
namespace stage_rules {

constexpr std::uint64_t SEASON_ID_RVA = 0x5820e58;
// The value of the season's stage index that means no stage; it is tested before the index is used
// on the stage list.
constexpr std::uint8_t NO_STAGE = 0xff;

// Both ends count: 105 to 110 takes in 105 and 110 themselves.
bool in_range(std::uint8_t value, std::uint8_t low, std::uint8_t high) {
    return value >= low && value <= high;
}

// Applied both to a season's kind (+0x3a6) and to a competition's kind (+0xf8).
bool kind_0_1_14(std::uint8_t kind) {
    return kind == 0 || kind == 1 || kind == 14;
}

CompetitionRules no() {
    return {};
}

} // namespace stage_rules
} // namespace

using namespace stage_rules;

// Kinds 105 to 110 are not part of this answer; callers that also want those, or kind 8, test them
// beside it.
Ported<bool> season_kind_excluded(const reader::MemorySource& source, std::uint64_t season) {
    const std::uint8_t kind = TRY(read_u8(source, season + 0x3a6, "season +0x3a6"));
    return kind == 23 || in_range(kind, 111, 122);
}

// One match answers true at once: the id at the season's +0x120 object equals the global id.
// Otherwise a row of vetoes follows, and the season passes only if none applies.
Ported<bool> season_state_check(const reader::MemorySource& source, std::uint64_t module_base,
                                std::uint64_t season) {
    const std::uint32_t current =
        TRY(read_u32(source, module_base + to_build_rva(SEASON_ID_RVA), "G 0x5820e58"));
    const std::uint64_t owner = TRY(read_u64(source, season + 0x120, "season +0x120"));
    // A season without this object gets 0xffffffff, so it still matches when the global holds that
    // same value.
    const std::uint32_t id =
        owner != 0 ? TRY(read_u32(source, owner + 0xc, "season +0x120 id")) : 0xffffffffU;
    if (current == id) return true;
    // The mask covers bits 6 and 17; either one alone is enough for false.
    if ((TRY(read_u32(source, season + 0x34, "season +0x34")) & 0x20040U) != 0) return false;
    if (TRY(read_u8(source, season + 0x4a8, "season +0x4a8")) == 3) return false;
    if (TRY(read_u64(source, season + 0x4f8, "season +0x4f8")) != 0) return false;
    const std::uint64_t rounds = TRY(read_u64(source, season + 0x370, "season +0x370"));
    // Without the +0x370 object there is no state byte to judge, so the word +0x39e decides alone
    // and the kind is not looked at.
    if (rounds == 0) return TRY(read_u16(source, season + 0x39e, "season +0x39e")) != 0xfffd;
    const std::uint8_t state = TRY(read_u8(source, rounds + 0x22c, "season +0x370 +0x22c"));
    if (state == 3) return false;
    if (TRY(read_u16(source, season + 0x39e, "season +0x39e")) == 0xfffd) return false;
    // Only state 1 goes on to the kind. In state 2, kind 8 answers true; in state 1, kinds 8, 107
    // and 115 answer false and kind 9 answers true.
    if (state != 1) return true;
    const std::uint8_t kind = TRY(read_u8(source, season + 0x3a6, "season +0x3a6"));
    if (in_range(kind, 105, 110) || kind == 8) return false;
    return !TRY(season_kind_excluded(source, season));
}

Ported<std::uint64_t> club_link_target(const reader::MemorySource& source, std::uint64_t club) {
    // Bit 4 of this byte ends the search before the relations are read, so such a club has no link
    // whatever its list holds.
    if ((TRY(read_u8(source, club + 0x163, "club +0x163")) & 0x10) != 0) return std::uint64_t{0};
    const GameVector relations = TRY(read_vector(source, club + 0x118, 8, "club relations"));
    for (std::uint64_t i = 0; i < relations.count; ++i) {
        const std::uint64_t relation = TRY(read_u64(source, relations.begin + i * 8, "club relation"));
        // An entry in the club's list can carry another address at +8; only those that carry this
        // club count.
        if (TRY(read_u64(source, relation + 0x8, "relation +8")) != club) continue;
        const std::uint8_t type = TRY(read_u8(source, relation + 0x30, "relation type"));
        // The first match ends the search even if its target is 0, so a 0 result can also come
        // from a matching relation.
        if (in_range(type, 4, 8) || type == 20) return read_u64(source, relation, "relation target");
    }
    return std::uint64_t{0};
}

// Every dead end here is a refusal, not 0, so a successful answer is a non-null stage that callers
// can read from without testing it.
Ported<std::uint64_t> season_current_stage(const reader::MemorySource& source, std::uint64_t competition) {
    const std::uint64_t season = TRY(read_u64(source, competition + 0xb0, "competition season"));
    if (season == 0) return refuse("0x23eab20 @0x23eab6f (no season) not executed");
    const std::uint64_t rounds = TRY(read_u64(source, season + 0x370, "season +0x370"));
    if (rounds == 0) return refuse("0x128ddb0 @0x128dffa (no season +0x370) not executed");
    const std::uint8_t index = TRY(read_u8(source, season + 0x31, "season +0x31"));
    if (index == NO_STAGE) return refuse("0x128ddb0 @0x128e0c4 (season +0x31 = 0xff) not executed");
    const std::uint8_t kind = TRY(read_u8(source, season + 0x3a6, "season +0x3a6"));
    if (in_range(kind, 105, 110) || kind == 8 || TRY(season_kind_excluded(source, season)))
        return refuse("0x128ddb0 @0x128de09 (0x4bdca80) not executed");
    // With bit 3 set, the season goes on only if its +0x120 object and that object's +0x60 pointer
    // are both non-null and its kind is 0, 1 or 14.
    if ((TRY(read_u8(source, season + 0x34, "season +0x34")) & 0x8) != 0) {
        const std::uint64_t owner = TRY(read_u64(source, season + 0x120, "season +0x120"));
        const std::uint64_t inner =
            owner != 0 ? TRY(read_u64(source, owner + 0x60, "season +0x120 +0x60")) : std::uint64_t{0};
        if (owner == 0 || inner == 0 || !kind_0_1_14(kind))
            return refuse("0x128ddb0 @0x128de6b (0x23fa670) not executed");
    }
    // Leaves 0 to 127, the range in which a byte reads the same signed or unsigned; 255 was
    // already refused above under its own label.
    if (index >= 128) return refuse("0x23eab20 @0x23eabbd not executed");
    const std::uint64_t holder = TRY(read_u64(source, rounds + 0x1e0, "season +0x370 +0x1e0"));
    const GameVector stages = TRY(read_vector(source, holder + 0x60, 8, "season stages"));
    // Keeps the next read inside the list: with three stages, index 2 is the last accepted.
    if (index >= stages.count) return refuse("0x23eab20 @0x23eabbd not executed");
    const std::uint64_t stage =
        TRY(read_u64(source, stages.begin + std::uint64_t{index} * 8, "season stage"));
    if (stage == 0) return refuse("0x128ddb0 @0x128deb7 (null stage: error log) not executed");
    // Only a stage with 8 at +0x125 and 0 at +0x12c needs the further season checks; others are
    // returned as they are.
    if (TRY(read_u8(source, stage + 0x125, "stage +0x125")) != 8) return stage;
    if (TRY(read_u8(source, stage + 0x12c, "stage +0x12c")) != 0) return stage;
    const std::uint64_t owner = TRY(read_u64(source, season + 0x120, "season +0x120"));
    if (owner == 0) return refuse("0x128ddb0 @0x128e482 (error log) not executed");
    if (TRY(read_u64(source, owner + 0x60, "season +0x120 +0x60")) == 0)
        return refuse("0x128ddb0 @0x128e482 (error log) not executed");
    // The kind is read a second time. Kinds 8 and 105 to 110 were refused above, so unless memory
    // changed between the two reads, only 0, 1 and 14 get through here.
    const std::uint8_t now = TRY(read_u8(source, season + 0x3a6, "season +0x3a6"));
    if (in_range(now, 105, 110) || kind_0_1_14(now) || now == 8) return stage;
    return refuse("0x128ddb0 @0x128e482 (error log) not executed");
}

// An empty optional is a real answer, meaning no rules for this team, and lets the caller take its
// fallback; a refusal stops the caller as well.
Ported<std::optional<StageRules>> stage_rules_lookup(const reader::MemorySource& source, std::uint64_t team,
                                                     std::uint64_t competition, bool with_list) {
    using Answer = std::optional<StageRules>;
    const std::uint64_t club = TRY(read_u64(source, team + 0x30, "team +0x30"));
    if (club == 0) return Answer{};
    const std::uint8_t tied = TRY(read_u8(source, team + 0x2f, "team +0x2f"));
    // The nation is only tested for null. That test comes before the refusal for +0x2f = 1, so
    // such a team without a nation gets the empty answer instead.
    const std::uint64_t nation = TRY(read_u64(source, club + (tied != 0 ? 0x170 : 0xd8), "club nation"));
    if (nation == 0) return Answer{};
    if (tied == 1) return refuse("0x33e5f90 @0x33e5ffc (team +0x2f = 1: 0x239f070) not executed");
    const std::uint64_t season = TRY(read_u64(source, competition + 0xb0, "competition season"));
    if (season != 0) {
        const std::uint64_t rounds = TRY(read_u64(source, season + 0x370, "season +0x370"));
        // State 3 has to be caught before the stage lookup, which does not test it. A missing
        // season or +0x370 object passes here and is refused by that lookup.
        if (rounds != 0 && TRY(read_u8(source, rounds + 0x22c, "season +0x370 +0x22c")) == 3) return Answer{};
    }
    const std::uint64_t stage = TRY(season_current_stage(source, competition));
    // For a stage with 0xff here, a team whose own competition is a different one is refused in
    // both branches. For the team's own competition, a mark at +0x123 or +0x12c lets the rules be
    // read, and no mark gives the empty answer.
    if (TRY(read_u8(source, stage + 0x125, "stage +0x125")) == 0xff) {
        bool own = false;
        if (TRY(read_u64(source, team + 0x30, "team +0x30")) != 0)
            own = TRY(read_u64(source, team + 0x50, "team +0x50")) == competition;
        std::uint8_t marked = TRY(read_u8(source, stage + 0x123, "stage +0x123"));
        if (marked == 0) marked = TRY(read_u8(source, stage + 0x12c, "stage +0x12c"));
        if (marked == 0) {
            if (own) return Answer{};
            return refuse("0x33e5f90 @0x33e63a7 (recursive call) not executed");
        }
        if (!own) return refuse("0x33e5f90 @0x33e62f5 (recursive call) not executed");
    }
    StageRules rules{.flags = TRY(read_u64(source, stage + 0xe8, "stage +0xe8")),
                     .word = TRY(read_u64(source, stage + 0xf0, "stage +0xf0"))};
    // Without the list, rule_list stays 0, the same value a stage without a +0x70 object gives.
    if (!with_list) return Answer{rules};
    const std::uint64_t holder = TRY(read_u64(source, stage + 0x70, "stage +0x70"));
    if (holder == 0) return Answer{rules};
    rules.rule_list = TRY(read_u64(source, holder + 0x18, "stage rule list"));
    const GameVector items = TRY(read_vector(source, stage, 8, "stage items"));
    for (std::uint64_t i = 0; i < items.count; ++i) {
        const std::uint64_t item = TRY(read_u64(source, items.begin + i * 8, "stage item"));
        // Null items and items whose first word is 0 are skipped. One item with a non-zero first
        // word refuses the whole lookup, although flags, word and list have already been read.
        if (item != 0 && TRY(read_u64(source, item, "stage item +0")) != 0)
            return refuse("0x33e5f90 @0x33e6676: 0x38634e0 / 0x24598e0 (dated rule merge) not transcribed");
    }
    return Answer{rules};
}

Ported<CompetitionRules> team_competition_rules(const reader::MemorySource& source, std::uint64_t module_base,
                                                std::uint64_t team, std::uint64_t competition,
                                                bool with_list) {
    const std::uint64_t season = TRY(read_u64(source, competition + 0xb0, "competition season"));
    if (season != 0) {
        // With a season its kind decides, and four kinds are turned down; without one, the
        // competition's own kind byte is used and only 9 and 24 are.
        const std::uint8_t kind = TRY(read_u8(source, season + 0x3a6, "season +0x3a6"));
        if (kind == 9 || kind == 13 || kind == 24 || kind == 104) return no();
    } else {
        const std::uint8_t kind = TRY(read_u8(source, competition + 0xf8, "competition +0xf8"));
        if (kind == 9 || kind == 24) return no();
    }
    // A team with this byte set goes on only if its own competition exists, has a non-null +0x60
    // and is of kind 0, 1 or 14.
    if (TRY(read_u8(source, team + 0x28, "team +0x28")) != 0) {
        const std::uint64_t own = TRY(read_u64(source, team + 0x50, "team +0x50"));
        if (own == 0 || TRY(read_u64(source, own + 0x60, "team +0x50 +0x60")) == 0 ||
            !kind_0_1_14(TRY(read_u8(source, own + 0xf8, "team +0x50 +0xf8"))))
            return refuse("0x12384b0 @0x1238558 (0x3b020a0) not executed");
    }
    const std::optional<StageRules> rules = TRY(stage_rules_lookup(source, team, competition, with_list));
    if (rules) {
        if (TRY(read_u8(source, team + 0x2f, "team +0x2f")) == 0) {
            const std::uint64_t club = TRY(read_u64(source, team + 0x30, "team +0x30"));
            // All three must hold to drop the rules: a club, a link target and flag bit 16. The
            // flag is tested last, so a failed read in the link search refuses even when the bit
            // is clear.
            if (club != 0 && TRY(club_link_target(source, club)) != 0 && (rules->flags & (1ULL << 16)) != 0)
                return no();
        }
        // Byte 1 of the word: 0x0b02 gives 11 and answers no, while 0x0302 gives 3 and returns the
        // rules.
        const std::uint8_t kind = static_cast<std::uint8_t>(rules->word >> 8);
        if (kind == 0xff || kind == 11) return no();
        return CompetitionRules{.ok = true, .rules = rules};
    }
    // Reached only when the lookup gave the empty answer; from here even a yes carries no rules.
    if (TRY(read_u8(source, team + 0x28, "team +0x28")) != 0) return no();
    if (TRY(read_u8(source, team + 0x2f, "team +0x2f")) == 1) return no();
    const std::uint64_t club = TRY(read_u64(source, team + 0x30, "team +0x30"));
    const std::uint64_t own = TRY(read_u64(source, team + 0x50, "team +0x50"));
    if (club == 0 || own == 0) return no();
    const std::uint64_t own_season = TRY(read_u64(source, own + 0xb0, "team competition season"));
    // The sense is reversed here: a team whose own season passes the state check is turned down,
    // while a missing season does not count against it.
    if (own_season != 0 && TRY(season_state_check(source, module_base, own_season))) return no();
    if (TRY(read_u64(source, competition + 0x60, "competition +0x60")) != 0) return no();
    const std::uint8_t kind = TRY(read_u8(source, competition + 0xf8, "competition +0xf8"));
    const bool ok = kind == 2 || kind == 4 || kind == 5 || kind == 12 || kind == 21 || kind == 22;
    return CompetitionRules{.ok = ok, .rules = std::nullopt};
}

} // namespace tessary::interest27::native
