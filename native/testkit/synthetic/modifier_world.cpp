/*
 * Builds a table of test cases for the score modifiers and their helper routines: objects are laid
 * out in game memory, and each case records a routine, its arguments (mostly addresses of those
 * objects) and either the expected value or the expected refusal text. One ModifierWorld does the
 * work; its lay_out runs the groups one after another, and each group lays out its own objects
 * before it appends the cases that use them. The groups share the writer, the module base, today's
 * date and the growing case list. Expected values are written as arithmetic on the starting score,
 * so a changed input must be followed by its changed result.
 */
#include "synthetic/modifier_world.hpp"

#include <array>
#include <utility>

#include "synthetic/gate1_layout.hpp"

namespace tessary::testkit::synthetic {

namespace {
namespace modifier_world {

// The score every modifier case starts from.
constexpr std::int32_t START = 1000;
// The expected score after a veto, whatever the start: the cases do not add START to it. It also
// serves as a starting score, to show that an already vetoed score comes out unchanged.
constexpr std::int32_t VETO = -100'000;
// The veto expected from the person's own relation with the club. It differs from VETO, so the two
// cannot be swapped in a case.
constexpr std::int32_t LINK_VETO = -200'002;

// The nation whose id multiplies a PREV club's penalty by 30, and another.
constexpr std::uint32_t HARSH_NATION_ID = 788;
// Also the base for further ids: 28, 29 and 30 are made from it, which keeps the nations of the
// other groups away from 788 and its factor of 30.
constexpr std::uint32_t OTHER_NATION_ID = 27;

// The contract class's functions behind slots 0x120 and one that is not.
constexpr std::uint64_t PLAIN_CONTRACT = 0x319a50;
// Put into a contract's slot 0x120 or 0xf8 or a manager's slot 0x6a0 to make an object of another
// class, for which the cases expect a refusal, unless the routine has no need to look at the slot.
constexpr std::uint64_t OTHER_FUNCTION = 0x319b40;

// The contract level's table of levels by kind byte (kinds 1 to 22).
constexpr std::uint64_t KIND_TABLE_RVA = 0x5046294;

// The contract history ring's undated date, and a dated one.
constexpr G1StoredDate UNDATED{1, 1900};
constexpr G1StoredDate DATED{40, 2025};

// Holds what the groups share while they append to cases_. Use an instance for one lay_out call,
// as that call moves the case list out.
class ModifierWorld {
public:
    ModifierWorld(GameWriter& writer, std::uint64_t module_base, std::uint16_t today_day,
                  std::uint16_t today_year)
        : writer_(writer), base_(module_base), day_(today_day), year_(today_year) {}

    std::vector<ModifierCase> lay_out();

private:
    // A person born on day 100 `age` years back (today's day lies after it), with his PREV club, his
    // relations, his links and the weight bytes of his person base.
    struct PersonSpec {
        // The PREV club's address; 0 makes a person without one.
        std::uint64_t previous = 0;
        std::vector<G1PersonRelation> relations;
        std::vector<G1LinkLayout> links;
        // Used as it stands in the club-relation cases (2 doubles the penalty) and with 10 added
        // in the cases on the person's own relations (2 gives a factor of 12).
        std::int8_t weight = 0;
        // Subtracted from 31 to weigh a kind-2 relation: 11 gives a factor of 20.
        std::uint8_t byte_56 = 0;
        int age = 30;
    };
    // Lays out the lists first, since the person stores their addresses, and writes the two
    // relation bytes last, since they go into the finished person. An empty link list is not laid
    // out at all, which leaves the layout's default in place.
    G1Person person(const PersonSpec& spec) {
        G1PersonLayout layout;
        layout.vtordisp = 0;
        layout.birth_day = 100;
        // In the year 2025 an age of 30 gives 1995. The age is exact only because the birthday,
        // day 100, has already passed today.
        layout.birth_year = static_cast<std::uint16_t>(year_ - spec.age);
        layout.prev_club = spec.previous;
        layout.player_list = lay_out_g1_person_relations(writer_, spec.relations);
        if (!spec.links.empty()) layout.links = lay_out_g1_links(writer_, spec.links);
        const G1Person laid = lay_out_g1_person(writer_, base_, reference_rvas(), layout);
        write_g1_person_relation_bytes(writer_, laid, spec.weight, spec.byte_56);
        return laid;
    }
    std::uint64_t nation(std::uint32_t id, std::vector<std::uint64_t> entries = {}) {
        return lay_out_g1_nation(writer_, {.id = id, .entries = std::move(entries)});
    }
    // Every club made here has the same id, so cases tell clubs apart by address alone. A nation
    // of 0 makes a club without a nation, and an empty team list one without a first team.
    std::uint64_t club(std::uint64_t of_nation, std::vector<std::uint64_t> teams = {}) {
        return lay_out_g1_club(writer_, {.id = 720000, .teams = std::move(teams), .nation_d8 = of_nation});
    }
    // Takes a club that already exists, so two clubs can hold relations toward each other: lay out
    // both, then write the relations.
    void relations(std::uint64_t of_club, std::initializer_list<G1ClubRelation> laid) {
        write_g1_club_relations(writer_, of_club, std::vector<G1ClubRelation>(laid));
    }
    // A ring of 0 makes a contract without history. The default for slot 0x120 is the function the
    // cases treat as the contract class's own; passing another one makes the contract foreign to
    // the routines that look at that slot.
    std::uint64_t contract(std::uint64_t ring, std::uint8_t flags_57 = 0, std::uint64_t slot_120 = 0x319b20) {
        G1MoveContractLayout layout;
        layout.contract.kind_rva = PLAIN_CONTRACT;
        layout.slot_120_rva = slot_120;
        layout.flags_57 = flags_57;
        layout.ring = ring;
        return lay_out_g1_move_contract(writer_, base_, reference_rvas(), layout);
    }
    std::uint64_t item(G1StoredDate date, std::uint8_t type, std::int8_t byte_18 = 0,
                       std::uint16_t code = 0) {
        return lay_out_g1_ring_item(writer_, {.date = date, .code = code, .byte_18 = byte_18, .type = type});
    }

    // The arguments must stand in the order the routine takes them. A case has either a value or,
    // with std::nullopt, the text of the refusal it expects; each call in this class gives exactly
    // one of the two.
    void add(ModifierRoutine routine, std::string what, std::vector<std::uint64_t> arguments,
             std::optional<std::int64_t> value, std::string refusal = {}) {
        cases_.push_back({routine, std::move(what), std::move(arguments), value, std::move(refusal)});
    }
    // A modifier's case on the context of `of` at `at`, starting from `score`.
    void score(ModifierRoutine routine, std::string what, const G1Person& of, std::uint64_t at,
               std::int32_t from, std::optional<std::int32_t> result, std::string refusal = {}) {
        // The score travels in a 64-bit argument with its sign extended: a start of -100,000 goes
        // in as 0xFFFFFFFFFFFE7960.
        add(routine, std::move(what), {of.person, at, static_cast<std::uint64_t>(std::int64_t{from})}, result,
            std::move(refusal));
    }

    // person_relations' case: PREV handed in before the context.
    void prev_score(std::string what, std::uint64_t previous, const G1Person& of, std::uint64_t at,
                    std::int32_t from, std::int32_t result) {
        add(ModifierRoutine::PersonRelations, std::move(what),
            {previous, of.person, at, static_cast<std::uint64_t>(std::int64_t{from})}, result);
    }

    void lay_out_club_relations();
    void lay_out_person_relations();
    void lay_out_links();
    void lay_out_manager_relations();
    void lay_out_team_values();
    void lay_out_contracts();
    void lay_out_club_moves();
    void lay_out_nation_changes();
    void lay_out_contract_checks();
    void lay_out_nationalities();
    void lay_out_rule_g3();
    void lay_out_move_inputs();

    // A reference, so the writer must outlive this object.
    GameWriter& writer_;
    std::uint64_t base_;
    // The cases need a day after 100, for the birthdays, and no later than 330: the latest
    // contract date lies 35 days further on in the next year's numbering.
    std::uint16_t day_;
    // Day counts across the turn of the year take 365 days for this year and for the one before,
    // so the expected values suit two years without a leap day.
    std::uint16_t year_;
    std::vector<ModifierCase> cases_;
};

// The evaluated club's relations with the PREV club, weighed by the person's own: the veto of a value of
// 101 and the value of -1 that is none; 85 times the weight 2 times 50; the person's kind-3 relation with
// PREV vetoing.
void ModifierWorld::lay_out_club_relations() {
    using enum ModifierRoutine;
    const std::uint64_t home = nation(OTHER_NATION_ID);
    const std::uint64_t previous = club(home);
    const std::uint64_t vetoing = club(home);
    relations(vetoing, {{.target = previous, .kind = 1, .type = 5, .value = 101}});
    const std::uint64_t cold = club(home);
    // The value is negative: taken as an unsigned byte it would be 255 and far above the 101 that
    // vetoes.
    relations(cold, {{.target = previous, .kind = 2, .type = 6, .value = -1}});
    const std::uint64_t close = club(home);
    // The type-4 relation comes first and its 120 would be enough for a veto, yet the expected
    // result uses only the 85 of type 5. The pair therefore checks that the type is looked at, not
    // just the target.
    relations(close, {{.target = previous, .kind = 1, .type = 4, .value = 120},
                      {.target = previous, .kind = 1, .type = 5, .value = 85}});
    const std::uint64_t without = club(home);

    const G1Person weighed = person({.previous = previous, .weight = 2});
    const G1Person refusing = person(
        {.previous = previous, .relations = {{.target = previous, .kind = 3, .value = 7}}, .weight = 2});
    const G1Person unmoved = person({.weight = 2});
    score(ClubRelationsStep, "a club relation of 101 with PREV vetoes", weighed, vetoing, START, VETO);
    score(ClubRelationsStep, "a club relation of -1 with PREV is below 85", weighed, cold, START, START);
    // 50 x 85 x 2 is 8,500, so the score ends at -7,500.
    score(ClubRelationsStep, "a club relation of 85, the weight 2: 50 x 85 x 2 off", weighed, close, START,
          START - 8'500);
    // Same club as in the case before, which alone would take off 8,500; the person's own kind-3
    // relation turns that into the veto, even with a value of only 7.
    score(ClubRelationsStep, "the person's kind-3 relation with PREV vetoes", refusing, close, START, VETO);
    score(ClubRelationsStep, "a club without relations", weighed, without, START, START);
    score(ClubRelationsStep, "a person without PREV", unmoved, close, START, START);
    // The same input took 8,500 off START, so an unchanged VETO shows that the step is skipped,
    // not that it had nothing to subtract.
    score(ClubRelationsStep, "a vetoed score passes", weighed, close, VETO, VETO);
}

// PREV's relation with the evaluated club when both lie in one nation: a person of 20 without a kind-3
// relation counts 50; a relation of exactly 100 counts ten times; nation 788 thirty times.
void ModifierWorld::lay_out_person_relations() {
    using enum ModifierRoutine;
    const std::uint64_t harsh = nation(HARSH_NATION_ID);
    const std::uint64_t other = nation(OTHER_NATION_ID + 1);
    const std::uint64_t evaluated = club(harsh);
    const std::uint64_t abroad = club(other);
    const std::uint64_t previous = club(harsh);
    // Two relations toward the same club: the expected penalty is worked out from the 100, not
    // from the 90 that stands first. With 90 the factor of ten for exactly 100 would not come in.
    relations(previous, {{.target = evaluated, .kind = 3, .type = 5, .value = 90},
                         {.target = evaluated, .kind = 1, .type = 6, .value = 100}});
    const std::uint64_t lukewarm = club(other);
    const std::uint64_t evaluated_other = club(other);
    relations(lukewarm, {{.target = evaluated_other, .kind = 2, .type = 5, .value = 60}});

    const G1Person young = person({.previous = previous, .age = 20});
    // 50 x 100 is 5,000, ten times that 50,000, and thirty times that 1,500,000, which leaves
    // -1,499,000.
    prev_score("a same-nation PREV of 100, aged 20, nation 788: 50 x 100 x 10 x 30 off", previous, young,
               evaluated, START, START - 1'500'000);
    prev_score("PREV of another nation", previous, young, abroad, START, START);
    const G1Person settled = person(
        {.previous = lukewarm, .relations = {{.target = lukewarm, .kind = 3, .value = 40}}, .age = 30});
    // At 30 the person's own 40 takes the place of the 50 used for the young one: 40 x 60 is
    // 2,400, which leaves -1,400. The nation's id is 28 and the relation is not 100, so neither
    // large factor applies.
    prev_score("aged 30, a kind-3 relation of 40 with PREV, PREV's 60: 2,400 off", lukewarm, settled,
               evaluated_other, START, START - 2'400);
    const G1Person indifferent = person({.previous = lukewarm, .age = 30});
    prev_score("aged 30 without a kind-3 relation with PREV", lukewarm, indifferent, evaluated_other, START,
               START);
    // The same through the rejoin path, which first turns away PREV as the evaluated club.
    score(RejoinPathRelations, "the rejoin path hands PREV on", young, evaluated, START, START - 1'500'000);
    // The person is evaluated at his own PREV, which the rejoin path refuses before any relation
    // is weighed.
    score(RejoinPathRelations, "PREV is the evaluated club", young, previous, START, std::nullopt,
          "rejoin path");
}

// The person's own relation with the evaluated club, unless he holds a value-1 link to one of the club's
// nation's entries or a type-3 link to the club.
void ModifierWorld::lay_out_links() {
    using enum ModifierRoutine;
    // Bare objects: the links need only their addresses, to match or miss the nation's entries.
    const std::uint64_t first = lay_out_object(writer_, 0x40);
    const std::uint64_t second = lay_out_object(writer_, 0x40);
    const std::uint64_t linked_nation = nation(OTHER_NATION_ID + 2, {first, second});
    const std::uint64_t evaluated = club(linked_nation);
    // Most cases below give the person a kind-4 relation of 60, which vetoes by itself. An
    // unchanged START then means that the link switched the relation off, and LINK_VETO that the
    // link did not count.
    auto linked = [&](std::vector<G1LinkLayout> links, std::uint8_t kind, std::int8_t value) {
        return person({.relations = {{.target = evaluated, .kind = kind, .value = value}},
                       .links = links,
                       .weight = 2});
    };
    score(PersonRelationsLinks, "a kind-4 relation of 60 vetoes", linked({}, 4, 60), evaluated, START,
          LINK_VETO);
    // 5 x 60 x (2 + 10) is 3,600, so the score rises to 4,600. The next case, with 49, adds
    // nothing, so the limit lies above 49 and no higher than 60.
    score(PersonRelationsLinks, "a kind-3 relation of 60, the weight 2: 5 x 60 x 12 on", linked({}, 3, 60),
          evaluated, START, START + 3'600);
    score(PersonRelationsLinks, "a kind-3 relation of 49", linked({}, 3, 49), evaluated, START, START);
    score(PersonRelationsLinks, "a value-1 link to the nation's second entry",
          linked({{.target = second, .value = 1}}, 4, 60), evaluated, START, START);
    score(PersonRelationsLinks, "a link of value 2 to the nation's first entry does not count",
          linked({{.target = first, .value = 2}}, 4, 60), evaluated, START, LINK_VETO);
    // A link whose state marks it as unresolved must give a refusal, neither a match nor a miss,
    // because its target cannot be compared. The type-3 case below does the same with state 1.
    score(PersonRelationsLinks, "an unresolved type-9 link",
          linked({{.target = 1, .value = 1, .state = 0}}, 4, 60), evaluated, START, std::nullopt,
          "unresolved link (registry lookup not ported)");
    score(PersonRelationsLinks, "a type-3 link to the club",
          linked({{.target = evaluated, .type = 3}}, 4, 60), evaluated, START, START);
    score(PersonRelationsLinks, "a type-3 link elsewhere", linked({{.target = first, .type = 3}}, 4, 60),
          evaluated, START, LINK_VETO);
    score(PersonRelationsLinks, "an unresolved type-3 link",
          linked({{.target = evaluated, .type = 3, .state = 1}}, 4, 60), evaluated, START, std::nullopt,
          "unresolved link (registry lookup not ported)");
}

// The person's relation with the manager of the evaluated club's first team: kind 1 weighs by the weight
// + 10, kind 2 by 31 - the byte +0x56.
void ModifierWorld::lay_out_manager_relations() {
    using enum ModifierRoutine;
    const G1Manager manager = lay_out_g1_manager(writer_, base_, reference_rvas(), {});
    const std::uint64_t team = lay_out_g1_team(writer_, {.id = 720001, .manager = manager.manager});
    const std::uint64_t managed = club(0, {team});
    const std::uint64_t unmanaged = club(0, {lay_out_g1_team(writer_, {.id = 720002})});
    const std::uint64_t teamless = club(0);
    // Weight and byte are the same for all these persons: kind 1 gets 2 + 10 = 12 as its factor
    // and kind 2 gets 31 - 11 = 20. Only the target, the kind and the value vary.
    auto toward = [&](std::uint64_t target, std::uint8_t kind, std::int8_t value) {
        return person(
            {.relations = {{.target = target, .kind = kind, .value = value}}, .weight = 2, .byte_56 = 11});
    };
    const G1Person liked = toward(manager.sub_object, 1, 20);
    score(ClubPersonRelations, "kind 1 of 20: 5 x 20 x 12 on", liked, managed, START, START + 1'200);
    // Kind 2 counts against the club: 5 x -20 x 20 is -2,000, which leaves -1,000.
    score(ClubPersonRelations, "kind 2 of 20: 5 x -20 x 20", toward(manager.sub_object, 2, 20), managed,
          START, START - 2'000);
    // The manager object and its sub-object have different addresses, and relations name the
    // sub-object. A relation with the outer address finds no match and the score stays.
    score(ClubPersonRelations, "a relation with the manager object, not his base",
          toward(manager.manager, 1, 20), managed, START, START);
    score(ClubPersonRelations, "a first team without a manager", liked, unmanaged, START, START);
    score(ClubPersonRelations, "a club without teams", liked, teamless, START, START);
}

// Four times the first team's value, capped; 6000 without a first team.
void ModifierWorld::lay_out_team_values() {
    using enum ModifierRoutine;
    auto valued = [&](std::int16_t value) {
        return club(0, {lay_out_g1_team(writer_, {.id = 720003, .value_a8 = value})});
    };
    // 4 x 1,500 is 6,000, the same as the answer for a club without teams. The next case, 4,000
    // for 1,000, is the one that shows the team's value being read.
    add(ClubTeamValue, "a first team of value 1,500", {valued(1'500)}, 6'000);
    add(ClubTeamValue, "a first team of value 1,000", {valued(1'000)}, 4'000);
    add(ClubTeamValue, "a first team of value 9,000 is capped", {valued(9'000)}, 36'000);
    add(ClubTeamValue, "a club without teams", {club(0)}, 6'000);
}

// Contracts of the contract class with history rings: a ring of three items from head 8 visits slots 0, 9
// and 8 in that order; dated items are never examined.
void ModifierWorld::lay_out_contracts() {
    using enum ModifierRoutine;
    // Head 8 and three items put the newest in slot (8 + 3 - 1) mod 10 = 0. That one is dated and
    // passed over; slot 9 holds 5 and decides, before slot 8 with its 0 is reached. Reading from
    // the head forward would meet the 0 first.
    std::array<std::uint64_t, 10> wrapped{};
    wrapped[0] = item(DATED, 12, 5);
    wrapped[9] = item(UNDATED, 12, 5);
    wrapped[8] = item(UNDATED, 12, 0);
    const std::uint64_t wrapping = contract(lay_out_g1_history_ring(writer_, 3, 8, wrapped), 0x21);
    // Two items from head 0, visited as slot 1, then slot 0. The dated item is of type 3, and
    // ContractRingMatch must answer 0 in spite of it.
    std::array<std::uint64_t, 10> plain{};
    plain[1] = item(UNDATED, 12, 2);
    plain[0] = item(DATED, 3);
    const std::uint64_t ordinary = contract(lay_out_g1_history_ring(writer_, 2, 0, plain));
    // Two items from head 3, visited as slot 4, then slot 3. Neither is of type 12, so the same
    // ring gives "none" to one routine and a match, by code 648, to the other.
    std::array<std::uint64_t, 10> coded{};
    coded[4] = item(UNDATED, 7, 0, 648);
    coded[3] = item(UNDATED, 41);
    const std::uint64_t marked = contract(lay_out_g1_history_ring(writer_, 2, 3, coded));
    const std::uint64_t ringless = contract(0);
    const std::uint64_t foreign = contract(0, 0x21, OTHER_FUNCTION);

    // ContractRingType12 has three answers: 1 for a type-12 item of 5, 0 for one of 2, and 2 when
    // the ring has no such item or there is no ring.
    add(ContractRingType12, "the wrapped ring's newest undated type-12 item holds 5", {wrapping}, 1);
    add(ContractRingType12, "an undated type-12 item of 2 behind a dated one", {ordinary}, 0);
    add(ContractRingType12, "no type-12 item", {marked}, 2);
    add(ContractRingType12, "no ring", {ringless}, 2);
    add(ContractRingMatch, "an undated item whose byte +0x18 is above 4", {wrapping}, 1);
    add(ContractRingMatch, "a dated item of type 3 is not examined", {ordinary}, 0);
    add(ContractRingMatch, "an undated item of code 648", {marked}, 1);
    add(ContractRingMatch, "no ring", {ringless}, 0);
    add(ContractByte57, "the byte +0x57", {wrapping}, 0x21);
    // The contract does hold 0x21 at +0x57, but its slot 0x120 belongs to another class, so the
    // byte must be refused and not returned.
    add(ContractByte57, "slot 0x120 of another class", {foreign}, std::nullopt, "contract vt+0x120");
}

// A move between clubs of first-team values A and B for persons of 25 under a contract of the contract
// class whose +0x57 has bit 0 set (the boost then keeps the value) and bit 5 clear (the contract's level
// decides: 10, no lowering of B).
void ModifierWorld::lay_out_club_moves() {
    using enum ModifierRoutine;
    auto valued = [&](std::int16_t value) {
        return club(0, {lay_out_g1_team(writer_, {.id = 720004, .value_a8 = value})});
    };
    const std::uint64_t evaluated = valued(2'500); // A = 10,000
    const std::uint64_t bigger = valued(4'000);    // B = 16,000
    const std::uint64_t even = valued(2'500);
    // 4 x 9,500 would be 38,000; the cap holds it at 36,000.
    const std::uint64_t capped = valued(9'500); // 36,000
    const std::uint64_t teamless = club(0);     // 6,000
    // Makes a person whose contract, PREV and value at +0x262 suit the case; the value is written
    // after the person is laid out. The ring is left out unless a case is about the contract's
    // history.
    auto mover = [&](std::uint64_t previous, std::int16_t value, std::uint64_t ring = 0) {
        const std::uint64_t held = contract(ring, 0x01);
        G1PersonLayout layout;
        layout.birth_day = 100;
        layout.birth_year = static_cast<std::uint16_t>(year_ - 25);
        layout.contract = held;
        layout.prev_club = previous;
        const G1Person laid = lay_out_g1_person(writer_, base_, reference_rvas(), layout);
        write_g1_move_person(writer_, laid, {.value_262 = value});
        return laid;
    };
    // PREV is handed in as an argument of its own, so a case may name a club other than the one
    // the person holds.
    auto move = [&](std::string what, const G1Person& of, std::uint64_t at, std::uint64_t from,
                    std::uint8_t kind, std::int32_t from_score, std::int32_t result) {
        add(PersonC262, std::move(what),
            {of.person, at, from, kind, static_cast<std::uint64_t>(std::int64_t{from_score})}, result);
    };
    const G1Person own_value = mover(bigger, 2'500); // 4 x 2,500 = A: no gap of his own
    // (10,000 - 16,000) x 6 is -36,000, which leaves -35,000. The person's own value equals A, so
    // the whole change comes from the gap between the clubs.
    move("kind 7, A 10,000 against B 16,000: -6,000 six times", own_value, evaluated, bigger, 7, START,
         START - 36'000);
    move("kind 3 counts no club gap", own_value, evaluated, bigger, 3, START, START);
    move("a vetoed score passes", own_value, evaluated, bigger, 7, VETO, VETO);
    // 4 x 3,000 is 12,000, which is 2,000 above A; that gap counts eight times, 16,000. PREV has
    // the same team value as the evaluated club, so no club gap is mixed in.
    const G1Person low_value = mover(even, 3'000);
    move("a person value of 3,000 against A 10,000: -2,000 eight times", low_value, evaluated, even, 7, START,
         START - 16'000);
    // A is 36,000 and B the 6,000 of a club without teams. The gap of 30,000 is upward and is
    // added once, while the downward gap above counted six times.
    move("A capped at 36,000 against a club without teams", own_value, capped, teamless, 7, START,
         START + 30'000);
    std::array<std::uint64_t, 10> marked{};
    marked[0] = item(UNDATED, 12, 5);
    const G1Person ringed = mover(bigger, 2'500, lay_out_g1_history_ring(writer_, 1, 0, marked));
    // The clubs and the person's value are those of the first case, which lost 36,000; the ring's
    // item alone keeps the score at START.
    move("an undated type-12 item of 5 in the contract's ring", ringed, evaluated, bigger, 7, START, START);
    // START can stand in the braces unconverted because it is a constant that is not negative; a
    // negative constant would be a narrowing error there and needs a cast.
    add(RejoinPathClubMove, "PREV of B 16,000, kind 7", {own_value.person, evaluated, START}, START - 36'000);
    add(RejoinPathClubMove, "PREV is the evaluated club", {own_value.person, bigger, START}, std::nullopt,
        "rejoin path");
}

// Moves from PREV's nation to the evaluated club's: the club's nation of level 3 (on a continent whose mark
// is 1) lowered by its first team's competition reputation (100 keeps 3, 120 gives 2, 140 gives 1), PREV's
// of level 1; each level step weighs K 0x4c074f4 (0.5) times the person's +0x260 of 100, twenty times for
// a person under 24, and a person of 24 or more who would change continent is not carried out.
void ModifierWorld::lay_out_nation_changes() {
    using enum ModifierRoutine;
    const std::uint64_t continent = lay_out_object(writer_, 0x20, 0, 3);
    const std::uint64_t other_continent = lay_out_object(writer_, 0x20, 0, 4);
    const std::uint64_t entry = lay_out_object(writer_, 0x40);
    const std::uint64_t strong = lay_out_g1_level_nation(
        writer_, {.id = 720010, .continent = continent, .entries = {entry}, .level = 3});
    const std::uint64_t weak =
        lay_out_g1_level_nation(writer_, {.id = 720011, .continent = continent, .level = 1});
    const std::uint64_t far =
        lay_out_g1_level_nation(writer_, {.id = 720012, .continent = other_continent, .level = 1});
    // Makes a club in the given nation. With a reputation it gets one team that plays in a
    // competition of that reputation; with std::nullopt it has no team, so nothing lowers the
    // nation's level.
    auto in = [&](std::uint64_t of_nation, std::optional<std::int16_t> reputation) {
        std::vector<std::uint64_t> teams;
        G1ClubLayout layout{.id = 720013, .nation_d8 = of_nation};
        if (reputation) {
            const std::uint64_t competition = lay_out_g1_reputed_competition(writer_, 720014, *reputation);
            teams.push_back(
                lay_out_g1_team(writer_, {.id = 720015, .club = 1, .competition_50 = competition}));
        }
        layout.teams = teams;
        const std::uint64_t laid = lay_out_g1_club(writer_, layout);
        // Team and club point at each other. The team is laid out first, with 1 in its club field,
        // because the club needs its address; here the field gets the club's real address.
        if (!teams.empty()) writer_.write_u64(teams[0] + 0x30, laid);
        return laid;
    };
    const std::uint64_t evaluated = in(strong, 100);
    const std::uint64_t contested = in(strong, 120);
    const std::uint64_t top = in(strong, 140);
    const std::uint64_t modest = in(weak, std::nullopt);
    const std::uint64_t previous = in(weak, std::nullopt);
    const std::uint64_t distant = in(far, std::nullopt);
    const std::uint64_t strong_previous = in(strong, std::nullopt);

    // Each level step weighs 0.5 x 100 = 50, from the +0x260 value set here. Nation and links stay
    // empty unless a case checks that they switch the modifier off.
    auto mover = [&](std::uint64_t prev, int age, std::uint64_t own_nation = 0,
                     std::vector<G1LinkLayout> links = {}) {
        G1PersonLayout layout;
        layout.birth_day = 100;
        layout.birth_year = static_cast<std::uint16_t>(year_ - age);
        layout.prev_club = prev;
        layout.slot_1c8_object = own_nation; // the person's nation, at his base + 0x48
        if (!links.empty()) layout.links = lay_out_g1_links(writer_, links);
        layout.nationality = G1NationalityFields{.value_260 = 100};
        return lay_out_g1_person(writer_, base_, reference_rvas(), layout);
    };
    auto change = [&](std::string what, std::uint64_t prev, const G1Person& of, std::uint64_t at,
                      std::optional<std::int32_t> result, std::string refusal = {}) {
        add(PersonLinksNation, std::move(what),
            {prev, of.person, at, static_cast<std::uint64_t>(std::int64_t{START})}, result,
            std::move(refusal));
    };
    const G1Person young = mover(previous, 21);
    const G1Person settled = mover(previous, 30);
    const G1Person travelled = mover(distant, 30);
    // 20 x (1 - 3) x 50 is -2,000, which leaves -1,000; the same move at 30 costs (1 - 3) x 50 =
    // -100.
    change("levels 3 and 1 at 21: 20 x (1 - 3) x 50", previous, young, evaluated, START - 2'000);
    change("levels 3 and 1 at 30 on one continent", previous, settled, evaluated, START - 100);
    change("levels 3 and 1 at 30 across continents", distant, travelled, evaluated, std::nullopt,
           "0x27b5df0 not ported");
    // Level 3 lowered to 2 leaves one step, (1 - 2) x 50 = -50. With reputation 140 the level is
    // 1, equal to PREV's, and nothing is taken off.
    change("a first-team competition of reputation 120 lowers the level to 2", previous, settled, contested,
           START - 50);
    change("reputation 140 lowers it to PREV's level", previous, settled, top, START);
    // A move down in level adds: (3 - 1) x 50 = 100. The nation of level 3 comes from the PREV
    // argument, as the person himself holds another PREV.
    change("from a nation of level 3 to one of 1", strong_previous, settled, modest, START + 100);
    // At 21 this move would cost 2,000 as in the first case, so an unchanged score shows that
    // belonging to the nation switches the change off. The type-3 link below is checked the same
    // way.
    change("the person belongs to the club's nation", previous, mover(previous, 21, strong), evaluated,
           START);
    change("a type-3 link to the club", previous, mover(previous, 21, 0, {{.target = evaluated, .type = 3}}),
           evaluated, START);
    add(RejoinPathNation, "the rejoin path hands PREV on", {young.person, evaluated, START}, START - 2'000);
    add(RejoinPathNation, "PREV is the evaluated club", {young.person, previous, START}, std::nullopt,
        "rejoin path");
}

// A contract's clauses, its level without the kind table (kinds 0 and 23) and the boost's paths that keep
// the value before the rater's estimate is asked.
void ModifierWorld::lay_out_contract_checks() {
    using enum ModifierRoutine;
    // Fills in the contract class on a copy of the caller's layout, so a case names only the
    // fields it is about.
    auto held = [&](G1MoveContractLayout layout) {
        layout.contract.kind_rva = PLAIN_CONTRACT;
        return lay_out_g1_move_contract(writer_, base_, reference_rvas(), layout);
    };
    // The clauses differ in value as well as type: the one of type 63 holds -1 and must still be
    // found, so the search goes by type.
    const std::uint64_t claused =
        held({.contract = {.clauses = {{.value = 10, .type = 54}, {.value = -1, .type = 63}},
                           .state_rva = 0x319ab0}});
    const std::uint64_t bare = held({});
    add(ContractHasClause, "a clause of type 63", {claused, 63}, 1);
    add(ContractHasClause, "a clause of type 54", {claused, 54}, 1);
    add(ContractHasClause, "no clause of type 5", {claused, 5}, 0);
    add(ContractHasClause, "no clauses", {bare, 63}, 0);

    G1PersonLayout layout;
    layout.birth_day = 100;
    layout.birth_year = static_cast<std::uint16_t>(year_ - 25);
    const G1Person of = lay_out_g1_person(writer_, base_, reference_rvas(), layout);
    const std::uint64_t at = club(0);
    const std::uint64_t kind_23 = held({.kind_54 = 23});
    const std::uint64_t foreign = held({.slot_f8_rva = OTHER_FUNCTION});
    add(ContractLevel, "kind byte 0: the team-and-person level", {of.person, at, bare},
        CLUB_MOVE_TEAM_PERSON_LEVEL);
    // The table covers kinds 1 to 22, so 23 must fall back to the level used for kind 0 and not
    // read beyond the last entry.
    add(ContractLevel, "kind byte 23 lies past the table", {of.person, at, kind_23},
        CLUB_MOVE_TEAM_PERSON_LEVEL);
    // The kind table's entries for kind bytes 1 and 5, below and above the team-and-person level.
    write_global_u8(writer_, base_, reference_rvas(), KIND_TABLE_RVA, 3);
    // Kind byte k is found at KIND_TABLE_RVA + k - 1, so kind 5 lies at +4. The larger of the
    // table's level and the team-and-person level is expected: 3 gives way, 14 stands. These are
    // module globals, seen by every case that runs on this memory.
    write_global_u8(writer_, base_, reference_rvas(), KIND_TABLE_RVA + 4, 14);
    add(ContractLevel, "kind byte 1: the table's 3 is below the team-and-person level",
        {of.person, at, held({.kind_54 = 1})}, CLUB_MOVE_TEAM_PERSON_LEVEL);
    add(ContractLevel, "kind byte 5: the table's 14", {of.person, at, held({.kind_54 = 5})}, 14);
    add(ContractLevel, "slot 0xf8 of another class", {of.person, at, foreign}, std::nullopt,
        "contract vt+0xf8");

    constexpr std::int32_t MOVE_VALUE = -3'000;
    const auto value = static_cast<std::uint64_t>(std::int64_t{MOVE_VALUE});
    const std::uint64_t flagged_0 = held({.flags_57 = 0x01});
    const std::uint64_t flagged_5 = held({.flags_57 = 0x20});
    const std::uint64_t unflagged = held({});
    const std::uint64_t foreign_120 = held({.slot_120_rva = OTHER_FUNCTION});
    // The contract's slot 0x120 would be refused if it were looked at, so getting the value back
    // shows that kind 6 is settled first. The last case hands in the same contract with kind 7 and
    // expects the refusal.
    add(RaterBoost, "kind 6 keeps the value without a read", {of.person, at, foreign_120, 6, value},
        MOVE_VALUE);
    add(RaterBoost, "bit 0 of +0x57", {of.person, at, flagged_0, 7, value}, MOVE_VALUE);
    add(RaterBoost, "bit 5 of +0x57", {of.person, at, flagged_5, 4, value}, MOVE_VALUE);
    add(RaterBoost, "state 0 at 25", {of.person, at, unflagged, 5, value}, MOVE_VALUE);
    add(RaterBoost, "slot 0x120 of another class", {of.person, at, foreign_120, 7, value}, std::nullopt,
        "contract vt+0x120");
}

// The nationality modifier at a club without a nation (no factor): a league entry of nation A, of id 771,
// with B equal to A weighs 35,000 less the person's +0x262 by K 0x4c074f4 (0.5); other kinds, another B
// and another id keep the score. Beside it, the manager's slot-0x6a0 flag.
void ModifierWorld::lay_out_nationalities() {
    using enum ModifierRoutine;
    G1PersonLayout layout;
    layout.birth_day = 100;
    layout.birth_year = static_cast<std::uint16_t>(year_ - 25);
    layout.nationality = G1NationalityFields{.value_262 = 5'000};
    const G1Person of = lay_out_g1_person(writer_, base_, reference_rvas(), layout);
    const std::uint64_t stateless = club(0);
    const std::uint64_t ruled = lay_out_object(writer_, 0x20, 0, 771);
    const std::uint64_t unruled = lay_out_object(writer_, 0x20, 0, 772);
    // A league entry of which only the nation pointer at +0x170 is set.
    auto league = [&](std::uint64_t of_nation) {
        const std::uint64_t entry = lay_out_object(writer_, 0x180);
        writer_.write_u64(entry + 0x170, of_nation);
        return entry;
    };
    const std::uint64_t ruled_league = league(ruled);
    const std::uint64_t unruled_league = league(unruled);
    auto via = [&](std::string what, std::uint8_t kind, std::uint64_t a, std::uint64_t entry, std::uint64_t b,
                   std::int32_t result) {
        add(PersonNationViaLeague, std::move(what),
            {of.person, stateless, kind, a, entry, b, static_cast<std::uint64_t>(std::int64_t{START})},
            result);
    };
    // (35,000 - 5,000) x 0.5 is 15,000, so the score rises to 16,000. The club has no nation, so
    // no further factor changes the sum.
    via("nation 771 of the league, B equal: (35,000 - 5,000) x 0.5", 4, ruled, ruled_league, ruled,
        START + 15'000);
    via("kind 8 alike", 8, ruled, ruled_league, ruled, START + 15'000);
    via("kind 5 keeps the score", 5, ruled, ruled_league, ruled, START);
    via("B differs from A", 3, ruled, ruled_league, unruled, START);
    via("the league's nation is not A", 3, ruled, unruled_league, ruled, START);
    // Nation, league and B agree here, as in the cases that score, but the id is 772.
    via("nation 772", 3, unruled, unruled_league, unruled, START);

    // Managers that differ only in the function behind slot 0x6a0. The answer follows from which
    // function it is, and one that is not known must be refused, not taken for a no.
    auto managing = [&](std::uint64_t slot_6a0) {
        return lay_out_g1_manager(writer_, base_, reference_rvas(), {.slot_6a0 = slot_6a0}).manager;
    };
    add(ManagerFlag6a0, "0xf706b0 with a complete object", {managing(0xf706b0)}, 1);
    add(ManagerFlag6a0, "0x5ff820 answers no", {managing(0x5ff820)}, 0);
    add(ManagerFlag6a0, "0xf706c0 answers no", {managing(0xf706c0)}, 0);
    add(ManagerFlag6a0, "another class", {managing(OTHER_FUNCTION)}, std::nullopt,
        "manager vt+0x6a0: class not transcribed");
}

// Rule G3 for a person at club Z of the evaluated club's nation: Z's relation toward the club of 95 and the
// club's back toward Z of 92 decide for him, 80 against; 100 decides at once; a contract dated day 2 of
// 1900 is about to end, and so is one ending 399 days after today, not one ending 400 days after.
void ModifierWorld::lay_out_rule_g3() {
    using enum ModifierRoutine;
    const std::uint64_t home = nation(OTHER_NATION_ID + 3);
    const std::uint64_t evaluated = club(home);
    auto current = [&](std::int8_t toward, std::int8_t back) {
        const std::uint64_t z = club(home);
        // The first relation is toward an unrelated address and its 100 would decide at once. It
        // must be passed over, or the case of 95 and 80 would come out true.
        relations(z, {{.target = 0x55, .kind = 3, .type = 5, .value = 100},
                      {.target = evaluated, .kind = 1, .type = 6, .value = toward}});
        // The value back is only returned, not written: the evaluated club's relations go in
        // together, when all three Z clubs have addresses.
        return std::pair{z, back};
    };
    // The evaluated club's relations back toward every Z, laid out once.
    const auto [z_95_92, back_92] = current(95, 92);
    const auto [z_95_80, back_80] = current(95, 80);
    const auto [z_100, back_0] = current(100, 0);
    relations(evaluated, {{.target = z_95_92, .kind = 2, .type = 5, .value = back_92},
                          {.target = z_95_80, .kind = 1, .type = 5, .value = back_80},
                          {.target = z_100, .kind = 1, .type = 5, .value = back_0}});
    G1PersonLayout layout;
    layout.birth_day = 100;
    layout.birth_year = static_cast<std::uint16_t>(year_ - 25);
    const G1Person of = lay_out_g1_person(writer_, base_, reference_rvas(), layout);
    // A kind-3 relation of 60 with the Z of 95 and 80. It is the one thing that differs between
    // the case that fails on 80 and the one that passes.
    const std::uint64_t kept = lay_out_g1_person_relations(
        writer_, std::vector<G1PersonRelation>{{.target = z_95_80, .kind = 3, .value = 60}});
    // Only the end date is filled in, day at +0x48 and year at +0x4a. Cases that pass 0 have no
    // contract.
    auto dated = [&](G1StoredDate date) {
        const std::uint64_t contract = lay_out_object(writer_, 0x50);
        writer_.write_u16(contract + 0x48, date.day);
        writer_.write_u16(contract + 0x4a, date.year);
        return contract;
    };
    // Gives the date as a day of next year, taking this year as 365 days: from day 200, 399 days
    // on is day 234 and 400 days on is day 235. It suits only counts that end within next year.
    const auto days_on = [&](int days) {
        const int day = day_ + days - 365;
        return G1StoredDate{static_cast<std::uint16_t>(day), static_cast<std::uint16_t>(year_ + 1)};
    };
    auto g3 = [&](std::string what, std::uint64_t z, std::uint64_t person_relations, std::uint64_t contract,
                  bool decided) {
        add(RuleG3, std::move(what), {z, evaluated, person_relations, of.sub_object, contract},
            decided ? 1 : 0);
    };
    g3("95 toward the club, 92 back", z_95_92, 0, 0, true);
    g3("95 toward the club, 80 back", z_95_80, 0, 0, false);
    g3("100 toward the club", z_100, 0, 0, true);
    g3("80 back, the person's kind-3 relation of 60 with Z", z_95_80, kept, 0, true);
    // Z's relations, 95 and 92, decide for him when there is no contract, so the false here comes
    // from the end date alone.
    g3("a contract dated day 2 of 1900 is about to end", z_95_92, 0, dated({2, 1900}), false);
    g3("a contract ending 399 days on", z_95_92, 0, dated(days_on(399)), false);
    g3("a contract ending 400 days on", z_95_92, 0, dated(days_on(400)), true);
}

// What the club-move modifier is built from: the days since the date a person's base holds, the team of a
// person under a contract of the contract class, and whether a club's first team plays in competition 11.
void ModifierWorld::lay_out_move_inputs() {
    using enum ModifierRoutine;
    // Returns the address 8 bytes below the laid person's vbase2, which is what both routines
    // tested with it take, not the person's own address.
    auto since = [&](G1StoredDate date, std::uint64_t held = 0) {
        G1PersonLayout layout;
        layout.birth_day = 100;
        layout.birth_year = static_cast<std::uint16_t>(year_ - 25);
        layout.contract = held;
        const G1Person laid = lay_out_g1_person(writer_, base_, reference_rvas(), layout);
        write_g1_move_person(writer_, laid, {.since = date});
        return laid.vbase2 - 8;
    };
    add(DaysSincePersonDate, "a year back", {since({day_, static_cast<std::uint16_t>(year_ - 1)})}, 365);
    add(DaysSincePersonDate, "day 100 of this year", {since({100, year_})}, day_ - 100);
    // A date in the future gives a negative count, not zero. Ten days on must still fall in this
    // year.
    add(DaysSincePersonDate, "a date ahead", {since({static_cast<std::uint16_t>(day_ + 10), year_})}, -10);
    // 0x200 | 100 is 612; with the high bit dropped it is day 100 again, so the answer matches the
    // case of day 100.
    add(DaysSincePersonDate, "the day word's bits above the day do not count",
        {since({static_cast<std::uint16_t>(0x200 | 100), year_})}, day_ - 100);

    const std::uint64_t team = lay_out_g1_team(writer_, {.id = 720020});
    const std::uint64_t held = lay_out_g1_contract(
        writer_, base_, reference_rvas(), {.kind_rva = PLAIN_CONTRACT, .team = team, .field_18 = team});
    // The expected value is the address of the team itself. The date handed to the person plays no
    // part in it.
    add(PersonTeam, "a contract of the contract class: its team", {since({1, 1900}, held)}, team);

    // An id of 0 leaves the team's field without a competition.
    auto competing = [&](std::uint32_t id_50, std::uint32_t id_58) {
        auto competition = [&](std::uint32_t id) {
            return id == 0 ? 0 : lay_out_g1_competition(writer_, {.id = id});
        };
        return club(0, {lay_out_g1_team(writer_, {.id = 720021,
                                                  .competition_50 = competition(id_50),
                                                  .competition_58 = competition(id_58)})});
    };
    add(Team0CompetitionIs11, "competition 11 at +0x58", {competing(12, 11)}, 1);
    // The field at +0x58 goes first: its 12 decides although +0x50 holds 11. Only when +0x58 is
    // empty, as in the next case, is +0x50 asked.
    add(Team0CompetitionIs11, "+0x58 before +0x50", {competing(11, 12)}, 0);
    add(Team0CompetitionIs11, "competition 11 at +0x50 without one at +0x58", {competing(11, 0)}, 1);
    add(Team0CompetitionIs11, "no competition", {competing(0, 0)}, 0);
    add(Team0CompetitionIs11, "a club without teams", {club(0)}, 0);
}

// The order of the calls is the order of the cases in the result.
std::vector<ModifierCase> ModifierWorld::lay_out() {
    lay_out_club_relations();
    lay_out_person_relations();
    lay_out_links();
    lay_out_manager_relations();
    lay_out_team_values();
    lay_out_contracts();
    lay_out_club_moves();
    lay_out_nation_changes();
    lay_out_contract_checks();
    lay_out_nationalities();
    lay_out_rule_g3();
    lay_out_move_inputs();
    // A member is not moved by a plain return, so without std::move the whole list would be
    // copied.
    return std::move(cases_);
}

} // namespace modifier_world
} // namespace

// There is no default branch, so a compiler can warn about an enumerator without a name; "?" is
// left for a value outside the enumeration. The views point at string literals and stay valid.
std::string_view modifier_routine_name(ModifierRoutine routine) {
    switch (routine) {
    case ModifierRoutine::ClubRelationsStep:
        return "club_relations_step";
    case ModifierRoutine::PersonRelations:
        return "person_relations";
    case ModifierRoutine::PersonRelationsLinks:
        return "person_relations_links";
    case ModifierRoutine::ClubPersonRelations:
        return "club_person_relations";
    case ModifierRoutine::RejoinPathRelations:
        return "rejoin_path_relations";
    case ModifierRoutine::ClubTeamValue:
        return "club_team_value";
    case ModifierRoutine::ContractByte57:
        return "contract_byte_57";
    case ModifierRoutine::ContractRingMatch:
        return "contract_ring_match";
    case ModifierRoutine::ContractRingType12:
        return "contract_ring_type12";
    case ModifierRoutine::PersonC262:
        return "person_c262";
    case ModifierRoutine::RejoinPathClubMove:
        return "rejoin_path_club_move";
    case ModifierRoutine::PersonLinksNation:
        return "person_links_nation";
    case ModifierRoutine::RejoinPathNation:
        return "rejoin_path_nation";
    case ModifierRoutine::ContractHasClause:
        return "contract_has_clause";
    case ModifierRoutine::ContractLevel:
        return "contract_level";
    case ModifierRoutine::RaterBoost:
        return "rater_boost";
    case ModifierRoutine::PersonNationViaLeague:
        return "person_nation_via_league";
    case ModifierRoutine::ManagerFlag6a0:
        return "manager_flag_6a0";
    case ModifierRoutine::RuleG3:
        // The one name here that does not follow its enumerator.
        return "scan_rule_list";
    case ModifierRoutine::DaysSincePersonDate:
        return "days_since_person_date";
    case ModifierRoutine::PersonTeam:
        return "person_team";
    case ModifierRoutine::Team0CompetitionIs11:
        return "team0_competition_is_11";
    }
    return "?";
}

std::vector<ModifierCase> lay_out_modifier_world(GameWriter& writer, std::uint64_t module_base,
                                                 std::uint16_t today_day, std::uint16_t today_year) {
    // The world object is temporary and only the cases outlast it. They hold plain addresses,
    // which mean something only in the memory this writer filled.
    return modifier_world::ModifierWorld(writer, module_base, today_day, today_year).lay_out();
}

} // namespace tessary::testkit::synthetic
