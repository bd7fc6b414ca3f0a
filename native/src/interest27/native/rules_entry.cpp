/*
 * Answers whether a set of rules applies to a person and a club by following the game's own
 * pointers, read by read. The entry point finds the candidate object inside the person and the
 * rules block for the club's first team, passes both to candidate_rules, and then lets an
 * exemption or the class of the contract settle the rest. candidate_rules uses lists of 20-byte
 * items to choose its path and ends in one of two nation rules. An answer is true, false or a
 * refusal; refusals mark states with no known answer and must not be folded into false. The order
 * of the reads therefore matters, as it decides which refusals can surface.
 */
#include "interest27/native/rules_entry.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/gate1_clauses.hpp"
#include "interest27/native/gate1_lists.hpp"
#include "interest27/native/gate1_objects.hpp"
#include "interest27/native/nation_rules.hpp"
#include "interest27/native/rules_exemptions.hpp"

namespace tessary::interest27::native {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace rules_entry_walk {

// These are RVAs of the reference build; global() converts them to the running build before adding
// the module base.
constexpr std::uint64_t G_RULES_SERVICE = 0x581f368;
constexpr std::uint64_t G_EXEMPTIONS_SERVICE = 0x581f370;
constexpr std::uint64_t G_RULES_ON = 0x581c39a;
constexpr std::uint64_t G_GAME_MODE = 0x581c351;
constexpr std::uint64_t G_NATION_TABLES_ON = 0x5820e20;

// The targets expected of certain virtual slots. For the candidate and the contract, a different
// target ends in a refusal, since the answer holds only for the known class.
constexpr std::uint64_t RULES_SERVICE_CLASS = 0x30531d0;
constexpr std::uint64_t EXEMPTIONS_SERVICE_CLASS = 0x3771fa0;
constexpr std::uint64_t BOUND_CONTRACT_CLASS = 0x319a60;
constexpr std::uint64_t CANDIDATE_CLASS = 0xfd0190;

// `rva` is the target of the candidate's slot 0x680, and `below` is how many bytes the full person
// starts below the candidate once the displacement stored in front of it is taken off.
struct FullPersonClass {
    std::uint64_t rva;
    std::uint64_t below;
};
constexpr std::array<FullPersonClass, 2> FULL_PERSON_CLASSES{{{0x166cb30, 0x288}, {0x3b58210, 0x380}}};

constexpr std::uint64_t ITEM_SIZE = 20;
// Together with the whole-item test this admits up to 2,000,000 bytes, or 100,000 items.
constexpr std::uint64_t MAX_ITEM_BYTES = 2'000'019;
constexpr std::uint8_t APPLYING_ITEM_KIND = 3;

constexpr std::array<std::uint32_t, 6> RELATION_NATIONS{765, 785, 793, 801, 145174, 219003};
constexpr std::uint8_t RELATION_KIND = 0x5a;
constexpr std::uint64_t RELATION_SIZE = 16;

constexpr std::int32_t ENTRY_TARGET_IDS[] = {1, 2, 6};
constexpr std::uint32_t NATION_WITH_PERSON_RULES = 790;
constexpr std::uint32_t NATION_WITH_OWN_CHECK = 786;

std::uint64_t global(std::uint64_t module_base, std::uint64_t reference_rva) {
    return module_base + to_build_rva(reference_rva);
}

// The rules of the first team's nation and its club's kind.
Ported<std::uint64_t> club_rules(const reader::MemorySource& source, std::uint64_t module_base,
                                 std::uint64_t team0) {
    // Without a team or a club the default rules are asked for with nation 0 and kind 0.
    if (team0 == 0) return nation_default_rules(source, module_base, 0, 0);
    const std::uint64_t club = TRY(read_u64(source, team0 + 0x30, "team club"));
    if (club == 0) return nation_default_rules(source, module_base, 0, 0);
    // A non-zero byte takes the nation at +0x170 of the club, zero the one at +0xd8.
    // nation_group_relation_rule makes the same choice, and the two must agree.
    const std::uint8_t own_nation = TRY(read_u8(source, team0 + 0x2f, "team +0x2f"));
    const std::uint64_t nation =
        TRY(read_u64(source, club + (own_nation != 0 ? 0x170 : 0xd8), "club nation"));
    const std::uint8_t kind = TRY(read_u8(source, club + 0xb9, "club +0xb9"));
    if (nation == 0) return nation_default_rules(source, module_base, 0, kind);
    // The club's own rules are used only when the switch reads exactly 1 and the nation's +0x120
    // is null; otherwise the nation's default rules for that kind are used.
    if (TRY(read_u8(source, global(module_base, G_NATION_TABLES_ON), "G 0x5820e20")) != 1)
        return nation_default_rules(source, module_base, nation, kind);
    if (TRY(read_u64(source, nation + 0x120, "nation +0x120")) != 0)
        return nation_default_rules(source, module_base, nation, kind);
    return nation_club_rules(source, module_base, nation, kind);
}

// Whether the competition of the first team carries an item of kind 3 in its inherited item list.
Ported<bool> competition_items_apply(const reader::MemorySource& source, std::uint64_t team0) {
    if (team0 == 0) return false;
    const std::uint64_t club = TRY(read_u64(source, team0 + 0x30, "team club"));
    const std::uint64_t competition = TRY(read_u64(source, team0 + 0x50, "team competition"));
    if (club == 0 || competition == 0) return false;
    const std::uint64_t items = TRY(read_u64(source, competition + 0xb0, "competition +0xb0"));
    if (items == 0) return false;
    // This is the address of a begin and end pointer pair, not of the first item.
    const std::uint64_t vector = TRY(inherited_item_vector(source, items, 0));
    const std::uint64_t begin = TRY(read_u64(source, vector, "0x12c1970 vector"));
    const std::uint64_t end = TRY(read_u64(source, vector + 8, "0x12c1970 vector"));
    if (begin == end) return false;
    return list_has_kind3_item(source, begin, end);
}

} // namespace rules_entry_walk
} // namespace

// True needs each stage to pass: rules switched on, a rules block, a true answer from
// candidate_rules, no exemption and the known contract class. A null club is false before anything
// is read.
Ported<bool> rules_entry(const reader::MemorySource& source, const EvalContext& context, std::uint64_t club) {
    using namespace rules_entry_walk;
    if (club == 0) return false;
    const std::uint64_t base = context.module_base;
    // The candidate is reached in two hops, from the person to `p` and from `p` to the candidate,
    // each landing 8 bytes past a virtual base.
    const std::uint64_t p = TRY(virtual_base(source, context.person, 0x8, 0x8, "person vbtable")) + 8;
    const std::uint64_t service = TRY(read_u64(source, global(base, G_RULES_SERVICE), "G 0x581f368"));
    TRY_VOID(expect_virtual_target(source, service, 0x78, base, RULES_SERVICE_CLASS, "G 0x581f368 vt+0x78"));
    // A missing pair becomes 0, which the steps below take as having no first team.
    const std::uint64_t team0 = TRY(read_pair(source, club + 0x18, "club teams")).value_or(0);
    std::uint64_t candidate = 0;
    if (p != 0) candidate = TRY(virtual_base(source, p, 0x8, 0x4, "P+8 vbtable[4]")) + 8;
    // The switch is tested after the service and the candidate have been resolved, so a failed
    // read there refuses even when the rules are off.
    if (TRY(read_u8(source, global(base, G_RULES_ON), "G 0x581c39a")) != 1) return false;

    const std::uint64_t rules = TRY(club_rules(source, base, team0));
    if (rules == 0) return false;
    if (!TRY(candidate_rules(source, context, rules, candidate, team0))) return false;

    const std::uint64_t exemptions = TRY(read_u64(source, global(base, G_EXEMPTIONS_SERVICE), "G 0x581f370"));
    TRY_VOID(expect_virtual_target(source, exemptions, 0x220, base, EXEMPTIONS_SERVICE_CLASS,
                                   "G 0x581f370 vt+0x220"));
    if (TRY(rules_exempt(source, base, context.person, club))) return false;

    const std::uint64_t sub_object = TRY(person_vbase4(source, context.person));
    const std::uint64_t contract = TRY(person_contract_for_club(source, base, sub_object, club));
    // The value is dropped; the call stands for the refusal it may give. From here on the outcome
    // is true or a refusal, no longer false.
    TRY_VOID(contract_kind_vt88(source, base, contract));
    if (TRY(contract_vt90_rva(source, base, contract)) == BOUND_CONTRACT_CLASS) return true;
    return refuse("0x1637080 @0x1637159: contract vt+0x90 untranscribed class");
}

// Both `candidate` and `team0` may be 0. The branches below make sure that neither is 0 where it
// is later read through.
Ported<bool> candidate_rules(const reader::MemorySource& source, const EvalContext& context,
                             std::uint64_t rules, std::uint64_t candidate, std::uint64_t team0) {
    using namespace rules_entry_walk;
    const std::uint64_t base = context.module_base;
    if (candidate != 0 &&
        TRY(virtual_target(source, candidate, 0x1a8, base, "cand vt+0x1a8")) != CANDIDATE_CLASS)
        return refuse("0x248eef4: cand vt+0x1a8 untranscribed class");

    std::uint64_t nation = 0;
    bool nation_has_club = false;
    const std::uint64_t a = TRY(read_u64(source, rules + 0x1a0, "rules +0x1a0"));
    if (a != 0) {
        const std::uint64_t b = TRY(read_u64(source, a + 0x1e8, "rules +0x1a0 +0x1e8"));
        if (b == 0) return refuse("0x248ef3d: reads [0x18] (the game faults)");
        nation = TRY(read_u64(source, b + 0x18, "rules nation"));
        if (nation != 0) {
            const std::uint8_t index = TRY(read_u8(source, a + 0x22e, "rules +0x1a0 +0x22e"));
            // The index picks one of the 8-byte pointers from +0x108 on: 0 reads +0x108 and 1
            // reads +0x110. Only whether it is null matters here.
            nation_has_club =
                TRY(read_u64(source, nation + 0x108 + 8ULL * index, "rules nation +0x108")) != 0;
        }
    }
    // Modes 1 and 2 answer false, but after the reads above, so a refusal from those comes first.
    const std::uint8_t mode = TRY(read_u8(source, global(base, G_GAME_MODE), "G 0x581c351"));
    if (mode == 1 || mode == 2) return false;
    if (nation == 0 || !nation_has_club) return false;

    // Where the walk goes on once the item lists have been looked at.
    enum class Next { Clauses, NationRules };
    Next next = Next::Clauses;
    // Items of the competition lead straight to the clauses. Otherwise the rules' own list must
    // hold a kind-3 item, and a candidate without a first team then skips the clauses.
    if (!TRY(competition_items_apply(source, team0))) {
        const std::uint64_t begin = TRY(read_u64(source, rules + 0x30, "rules +0x30"));
        const std::uint64_t end = TRY(read_u64(source, rules + 0x38, "rules +0x38"));
        if (begin == end) return false;
        if (!TRY(list_has_kind3_item(source, begin, end))) return false;
        if (candidate != 0 && team0 == 0) next = Next::NationRules;
    }
    if (next == Next::Clauses) {
        if (candidate == 0) return false;
        const Gate1Context gate1{
            .source = &source, .module_base = base, .day = context.day, .year = context.year};
        // The team is not null here: without one the competition items cannot apply, and a
        // non-null candidate would have gone to NationRules. The relation rule needs that, as it
        // reads through the team. Past this block the candidate is not null on either path.
        if (!TRY(gate1_clauses(gate1, candidate, team0)))
            return nation_group_relation_rule(source, base, candidate, team0);
    }
    if (TRY(g1_player_list(source, base, candidate, nation)))
        return nation_entry_rule(source, context, rules, candidate, nation);
    // Reached without a team only by the path that skipped the clauses.
    if (team0 == 0) return false;
    return nation_group_relation_rule(source, base, candidate, team0);
}

// Gives the nearest non-empty vector, going up through +0x7a0. If the object and its parent are
// empty but the grandparent has items, the grandparent's vector comes back; if the whole chain is
// empty, the object's own does. The depth limit turns a chain that loops back on itself into a
// refusal instead of endless recursion.
Ported<std::uint64_t> inherited_item_vector(const reader::MemorySource& source, std::uint64_t object,
                                            std::uint32_t depth) {
    if (depth > MAX_ITEM_VECTOR_DEPTH) return refuse("0x12c1970 recursion too deep");
    const std::uint64_t own = object + 0x108;
    const std::uint64_t begin = TRY(read_u64(source, object + 0x108, "0x12c1970 +0x108"));
    const std::uint64_t end = TRY(read_u64(source, object + 0x110, "0x12c1970 +0x110"));
    if (begin != end) return own;
    const std::uint64_t up = TRY(read_u64(source, object + 0x7a0, "0x12c1970 +0x7a0"));
    if (up == 0) return own;
    const std::uint64_t inherited = TRY(inherited_item_vector(source, up, depth + 1));
    const std::uint64_t inherited_begin = TRY(read_u64(source, inherited, "0x12c1970 vector"));
    const std::uint64_t inherited_end = TRY(read_u64(source, inherited + 8, "0x12c1970 vector"));
    return inherited_begin == inherited_end ? own : inherited;
}

Ported<bool> list_has_kind3_item(const reader::MemorySource& source, std::uint64_t begin, std::uint64_t end) {
    using namespace rules_entry_walk;
    // The loop stops only on meeting `end` exactly, so a length that is not a multiple of 20 would
    // step over it. 60 bytes give items at 0, 20 and 40; 50 bytes refuse.
    if (end < begin || end - begin > MAX_ITEM_BYTES || (end - begin) % ITEM_SIZE != 0)
        return refuse("20-byte item list bounds");
    for (std::uint64_t item = begin; item != end; item += ITEM_SIZE)
        if (TRY(read_u8(source, item + 0xc, "item +0xc")) == APPLYING_ITEM_KIND) return true;
    return false;
}

Ported<bool> vector_is_empty(const reader::MemorySource& source, std::uint64_t vector) {
    const std::uint64_t end = TRY(read_u64(source, vector + 8, "vector end"));
    const std::uint64_t begin = TRY(read_u64(source, vector, "vector begin"));
    // Equality is the whole test, so a vector running backwards counts as not empty.
    return begin == end;
}

Ported<std::uint64_t> candidate_full_person(const reader::MemorySource& source, std::uint64_t module_base,
                                            std::uint64_t candidate) {
    using namespace rules_entry_walk;
    const std::uint64_t rva = TRY(virtual_target(source, candidate, 0x680, module_base, "cand vt+0x680"));
    const auto known = std::ranges::find(FULL_PERSON_CLASSES, rva, &FullPersonClass::rva);
    if (known == FULL_PERSON_CLASSES.end()) return refuse("cand vt+0x680: untranscribed class");
    // The displacement is signed and must be widened as such before the subtraction. For a class
    // with `below` 0x380, a candidate at 0x10380 gives 0x10000 with displacement 0, and 0x10010
    // with displacement -0x10.
    const auto vtordisp = static_cast<std::int32_t>(TRY(read_u32(source, candidate - 4, "person vtordisp")));
    return candidate - static_cast<std::uint64_t>(std::int64_t{vtordisp}) - known->below;
}

// True when the nation is one of the listed ones and the person holds a relation of kind 0x5a,
// whatever its target or value. `team` must not be null; a null club or nation behind it refuses.
Ported<bool> nation_group_relation_rule(const reader::MemorySource& source, std::uint64_t module_base,
                                        std::uint64_t candidate, std::uint64_t team) {
    using namespace rules_entry_walk;
    const std::uint64_t club = TRY(read_u64(source, team + 0x30, "team club"));
    if (club == 0) return refuse("0x248f33e: null team club (the game faults)");
    const std::uint8_t own_nation = TRY(read_u8(source, team + 0x2f, "team +0x2f"));
    const std::uint64_t nation =
        TRY(read_u64(source, club + (own_nation != 0 ? 0x170 : 0xd8), "team club nation"));
    if (nation == 0) return refuse("0x248f342: null nation (the game faults)");
    const std::uint32_t id = TRY(read_u32(source, nation + 0xc, "nation id"));
    // Tested before the person is touched, so for other nations an unknown person class cannot
    // cause a refusal.
    if (std::ranges::find(RELATION_NATIONS, id) == RELATION_NATIONS.end()) return false;

    // The candidate points inside the person, and the virtual base is looked up from the start of
    // the full object, so this step has to come first.
    const std::uint64_t person = TRY(candidate_full_person(source, module_base, candidate));
    const std::uint64_t base = TRY(virtual_base(source, person, 0x8, 0x8, "person vbtable"));
    const std::uint64_t relations = TRY(read_u64(source, base + 0x58, "person relations"));
    if (relations == 0) return false;
    const std::optional<RelationsRange> range = TRY(relations_range(source, relations));
    if (!range) return false;
    for (std::uint64_t i = 0; i < range->count; ++i)
        if (TRY(read_u8(source, range->begin + i * RELATION_SIZE + 0xb, "relation kind")) == RELATION_KIND)
            return true;
    return false;
}

// Just two outcomes are answered: true when the nation has no active entry for the three target
// ids, and false when nation 790 has one and its person rules hold. The other paths refuse.
Ported<bool> nation_entry_rule(const reader::MemorySource& source, const EvalContext& context,
                               std::uint64_t rules, std::uint64_t candidate, std::uint64_t nation) {
    using namespace rules_entry_walk;
    if (TRY(read_u8(source, rules + 0x1f1, "rules +0x1f1")) == 0)
        return refuse("0x248eec0 @0x248f40a: cand vt+0x320 not ported");
    // Zero means that no entry was found, which is the case that lets the rule apply.
    const std::uint64_t entry = TRY(g1_find_active_entry(
        source, context.module_base, nation, ENTRY_TARGET_IDS[0], ENTRY_TARGET_IDS[1], ENTRY_TARGET_IDS[2]));
    if (entry == 0) return true;
    const std::uint32_t id = TRY(read_u32(source, nation + 0xc, "rules nation id"));
    if (id == NATION_WITH_OWN_CHECK) return refuse("0x248eec0 @0x248f4b7: cand vt+0x700 not ported");
    if (id != NATION_WITH_PERSON_RULES)
        return refuse("0x248eec0 @0x248f592: 0xfa1e30(cand, nation, r8b = 0, r9b = 0, 1) not ported");
    if (TRY(g1_person_rules(source, context.module_base, candidate, nation))) return false;
    return refuse("0x248eec0 @0x248f571: cand vt+0x570 not ported");
}

} // namespace tessary::interest27::native
