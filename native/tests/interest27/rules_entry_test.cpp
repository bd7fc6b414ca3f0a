#include "interest27/native/rules_entry.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "interest27/native/game_memory.hpp"
#include "score_fixture.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::rules_entry_test {
namespace {

using gate1_fixture::BUILDS;
using score_fixture::Build;
using score_fixture::hex;
using score_fixture::MODULE;
using score_fixture::outcome;
using score_fixture::ScoreMemory;
using score_fixture::UNKNOWN_RVA;
using testkit::synthetic::G1Person;

constexpr std::uint64_t UNREADABLE = 0x7000;
constexpr std::uint64_t RULES_SERVICE = 0x581f368;
constexpr std::uint64_t EXEMPTIONS_SERVICE = 0x581f370;
constexpr std::uint64_t RULES_ON = 0x581c39a;
constexpr std::uint64_t GAME_MODE = 0x581c351;
constexpr std::uint64_t NATION_TABLES_ON = 0x5820e20;
constexpr std::uint64_t CANDIDATE_CLASS = 0xfd0190;
constexpr std::uint64_t BOUND_CONTRACT = 0x319a60;
constexpr std::uint64_t PLAIN_CONTRACT = 0x319a50;
constexpr std::uint8_t CLUB_KIND = 4;
constexpr std::uint32_t RELATION_NATION = 765;

enum class Rules { Bound, Default, None };

struct Spec {
    // The club and its first team.
    bool teams = true;
    bool team_club = true;
    std::uint8_t team_2f = 1; // the team's nation: its club's +0x170 (else +0xd8)
    bool club_nation = true;  // the club's +0x170 nation T
    std::uint32_t club_id = 500;
    std::uint32_t club_nation_id = 300;
    bool competition_items = false; // the team's competition with a kind-3 item
    bool exempt = false;            // club +0xe8: the person's own nation
    // The rules.
    std::vector<std::uint8_t> item_kinds{3};
    bool with_a = true, with_b = true, rules_nation = true, nation_club = true;
    std::uint8_t byte_1f1 = 1;
    std::uint32_t rules_nation_id = 100;
    std::uint8_t tables_on = 0;
    bool nation_own_table = false; // T +0x120 holds a table leading to the rules
    // Globals.
    std::uint8_t rules_on = 1;
    std::uint8_t game_mode = 0;
    std::uint64_t rules_service = 0x30531d0;
    std::uint64_t exemptions_service = 0x3771fa0;
    // The person.
    std::uint64_t candidate_class = CANDIDATE_CLASS;
    bool own_nation_is_rules_nation = false;
    bool stateless = false; // the person without a nation
    std::vector<testkit::synthetic::G1PersonRelation> relations;
    std::uint64_t contract_90 = BOUND_CONTRACT;
};

struct Laid {
    EvalContext context;
    std::uint64_t club = 0, team0 = 0, rules = 0, candidate = 0, nation = 0, person_nation = 0;
};

struct RulesGame : ScoreMemory {
    explicit RulesGame(Build build) : ScoreMemory(build) {}

    std::uint64_t nation(std::uint32_t id, std::vector<std::uint64_t> entries = {},
                         std::uint64_t own_table = 0) {
        return testkit::synthetic::lay_out_g1_nation(
            writer, {.id = id, .object_120 = own_table, .entries = std::move(entries)});
    }
    std::uint64_t service(std::uint64_t slot, std::uint64_t rva) { return kind_object(slot, rva, 0x10); }
};

Laid lay_out(RulesGame& g, const Spec& spec) {
    Laid laid;
    laid.nation = g.nation(spec.rules_nation_id, {spec.nation_club ? g.object(0x10) : 0});
    laid.rules =
        testkit::synthetic::lay_out_entry_rules(g.writer, {.item_kinds = spec.item_kinds,
                                                           .with_a = spec.with_a,
                                                           .with_b = spec.with_b,
                                                           .nation = spec.rules_nation ? laid.nation : 0,
                                                           .byte_1f1 = spec.byte_1f1});
    testkit::synthetic::lay_out_default_rules(g.writer, MODULE, g.rvas,
                                              {.kind_rules = {0, 0, 0, 0, laid.rules}});

    const std::uint64_t own_table =
        spec.nation_own_table ? testkit::synthetic::lay_out_rules_table(g.writer, CLUB_KIND, laid.rules) : 0;
    const std::uint64_t club_nation = g.nation(spec.club_nation_id, {}, own_table);
    laid.person_nation = spec.own_nation_is_rules_nation ? laid.nation : g.nation(7);

    std::uint64_t competition = 0;
    if (spec.competition_items) {
        const std::vector<std::uint8_t> kinds{3};
        competition = testkit::synthetic::lay_out_g1_competition(
            g.writer, {.id = 9, .object_b0 = testkit::synthetic::lay_out_inherited_items(g.writer, kinds)});
    }
    laid.team0 = testkit::synthetic::lay_out_g1_team(
        g.writer, {.id = 11, .byte_2f = spec.team_2f, .competition_50 = competition});
    laid.club = testkit::synthetic::lay_out_g1_club(
        g.writer,
        {.id = spec.club_id,
         .teams = spec.teams ? std::vector<std::uint64_t>{laid.team0} : std::vector<std::uint64_t>{},
         .byte_b9 = CLUB_KIND,
         .byte_ba = 1,
         .object_e8 = spec.exempt ? laid.person_nation : 0,
         .nation_170 = spec.club_nation ? club_nation : 0});
    if (spec.team_club) g.writer.write_u64(laid.team0 + 0x30, laid.club);

    const std::uint64_t contract = g.object(0x100);
    g.writer.write_u64(contract, g.vtable({{0x88, PLAIN_CONTRACT}, {0x90, spec.contract_90}}));
    g.writer.write_u64(contract + 0x10, laid.team0);

    testkit::synthetic::G1PersonLayout layout;
    layout.slots[0x1a8] = spec.candidate_class;
    layout.slot_1c8_object = spec.stateless ? 0 : laid.person_nation;
    layout.contract = contract;
    if (!spec.relations.empty())
        layout.player_list = testkit::synthetic::lay_out_g1_person_relations(g.writer, spec.relations);
    const G1Person person = testkit::synthetic::lay_out_g1_person(g.writer, MODULE, g.rvas, layout);
    laid.candidate = person.sub_object;

    g.global_u64(RULES_SERVICE, g.service(0x78, spec.rules_service));
    g.global_u64(EXEMPTIONS_SERVICE, g.service(0x220, spec.exemptions_service));
    g.global_u8(RULES_ON, spec.rules_on);
    g.global_u8(GAME_MODE, spec.game_mode);
    g.global_u8(NATION_TABLES_ON, spec.tables_on);
    testkit::synthetic::write_game_today(g.writer, MODULE, g.rvas, {.day = 100, .year = 2026});
    laid.context = {
        .person = person.person, .club = laid.club, .module_base = MODULE, .day = 100, .year = 2026};
    return laid;
}

struct Case {
    const char* name;
    Spec spec;
    std::string expected;
};

class RulesEntryTest : public ::testing::TestWithParam<Build> {};
INSTANTIATE_TEST_SUITE_P(Builds, RulesEntryTest, ::testing::ValuesIn(BUILDS),
                         [](const auto& info) { return gate1_fixture::build_name(info.param); });

TEST(RulesEntry, ANullClubGivesFalseBeforeAnyRead) {
    ScoreMemory m(Build::Reference);
    const EvalContext nowhere{.person = UNREADABLE, .module_base = MODULE};
    EXPECT_EQ(outcome(rules_entry(m.memory, nowhere, 0)), "false");
    EXPECT_EQ(outcome(rules_entry(m.memory, nowhere, UNREADABLE)), "person vbtable");
}

TEST_P(RulesEntryTest, BindsOnlyThroughTheRulesTheCandidateAndTheContractClass) {
    const Case cases[] = {
        {"the rules apply and the contract is of the known class", {}, "true"},
        {"another class of the contract's slot 0x90 refuses",
         {.contract_90 = UNKNOWN_RVA},
         "0x1637080 @0x1637159: contract vt+0x90 untranscribed class"},
        {"G 0x581c39a other than 1", {.rules_on = 2}, "false"},
        {"another class behind G 0x581f368", {.rules_service = UNKNOWN_RVA}, "G 0x581f368 vt+0x78"},
        {"another class behind G 0x581f370", {.exemptions_service = UNKNOWN_RVA}, "G 0x581f370 vt+0x220"},
        {"an exempt person", {.exempt = true}, "false"},
        {"rules that do not apply", {.item_kinds = {1}}, "false"},
        // The default rules of kind 0 are none; those of the club's kind 4 are the rules.
        {"a club without teams: the default rules of kind 0", {.teams = false}, "false"},
        {"a first team without a club: the same", {.team_club = false}, "false"},
        {"a club without a nation: the default rules of its kind",
         {.club_nation = false},
         "0x248f342: null nation (the game faults)"},
        {"nation tables on, the nation's own table", {.tables_on = 1, .nation_own_table = true}, "true"},
        {"nation tables on without one: the club rules lookup",
         {.tables_on = 1},
         "0x1867c0a: null nation +0x108 (the game faults)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RulesGame g(GetParam());
        const Laid laid = lay_out(g, c.spec);
        EXPECT_EQ(outcome(rules_entry(g.memory, laid.context, laid.club)), c.expected);
    }
}

TEST_P(RulesEntryTest, CandidateRulesByTheRulesNationTheItemListsAndGate1) {
    enum class Team { First, None };
    struct CandidateCase {
        const char* name;
        Spec spec;
        Team team;
        bool candidate;
        std::string expected;
    };
    const std::vector<testkit::synthetic::G1PersonRelation> kind90{{.kind = 3}, {.kind = 0x5a}};
    const CandidateCase cases[] = {
        {"the rules apply", {}, Team::First, true, "true"},
        {"another candidate class",
         {.candidate_class = UNKNOWN_RVA},
         Team::First,
         true,
         "0x248eef4: cand vt+0x1a8 untranscribed class"},
        {"no +0x1a0 object", {.with_a = false}, Team::First, true, "false"},
        {"no +0x1e8 object",
         {.with_b = false},
         Team::First,
         true,
         "0x248ef3d: reads [0x18] (the game faults)"},
        {"no rules nation", {.rules_nation = false}, Team::First, true, "false"},
        {"the nation without the indexed club", {.nation_club = false}, Team::First, true, "false"},
        {"G 0x581c351 of 1", {.game_mode = 1}, Team::First, true, "false"},
        {"G 0x581c351 of 2", {.game_mode = 2}, Team::First, true, "false"},
        {"G 0x581c351 of 3", {.game_mode = 3}, Team::First, true, "true"},
        {"an empty rules list", {.item_kinds = {}}, Team::First, true, "false"},
        {"a rules list without kind 3", {.item_kinds = {1, 2}}, Team::First, true, "false"},
        {"the competition's kind-3 item with an empty rules list",
         {.competition_items = true, .item_kinds = {}},
         Team::First,
         true,
         "true"},
        {"no candidate", {}, Team::First, false, "false"},
        {"no first team: the nation rules decide", {}, Team::None, true, "true"},
        {"no first team, the candidate of the rules nation",
         {.own_nation_is_rules_nation = true},
         Team::None,
         true,
         "false"},
        {"no first team and no candidate", {}, Team::None, false, "false"},
        // Gate 1's clauses say no (the owner id 5626771 with a person nation of id 109 is let go at once).
        {"Gate 1 says no, a nation outside the relation nations",
         {.club_id = 5626771},
         Team::First,
         true,
         "false"},
        {"... a relation nation without a kind-90 relation",
         {.club_id = 5626771, .club_nation_id = RELATION_NATION, .relations = {{.kind = 3}}},
         Team::First,
         true,
         "false"},
        {"... a relation nation with one",
         {.club_id = 5626771, .club_nation_id = RELATION_NATION, .relations = kind90},
         Team::First,
         true,
         "true"},
        {"the candidate of the rules nation fails the nation rules",
         {.own_nation_is_rules_nation = true},
         Team::First,
         true,
         "false"},
    };
    for (const CandidateCase& c : cases) {
        SCOPED_TRACE(c.name);
        RulesGame g(GetParam());
        const Laid laid = lay_out(g, c.spec);
        if (c.spec.club_id == 5626771) g.writer.write_u32(laid.person_nation + 0xc, 109);
        EXPECT_EQ(
            outcome(candidate_rules(g.memory, laid.context, laid.rules, c.candidate ? laid.candidate : 0,
                                    c.team == Team::First ? laid.team0 : 0)),
            c.expected);
    }
}

TEST(InheritedItemVector, TakesTheFirstNonEmptyListUpTheParentChainToDepth32) {
    struct Case {
        const char* name;
        int empty_levels;     // empty objects before the one with items (-1: none has items)
        int levels;           // objects in the chain
        std::string expected; // "top", "with items" or a refusal
    };
    const Case cases[] = {
        {"its own items", 0, 1, "top"},
        {"empty, without a parent", -1, 1, "top"},
        {"empty, the parent's items", 1, 2, "with items"},
        {"empty up the whole chain", -1, 3, "top"},
        {"items at depth 32", 32, 33, "with items"},
        {"items at depth 33", 33, 34, "0x12c1970 recursion too deep"},
        {"33 empty levels", -1, 33, "top"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScoreMemory m(Build::Reference);
        std::uint64_t parent = 0, with_items = 0;
        for (int level = c.levels - 1; level >= 0; --level) {
            const std::vector<std::uint8_t> kinds =
                level == c.empty_levels ? std::vector<std::uint8_t>{1} : std::vector<std::uint8_t>{};
            parent = testkit::synthetic::lay_out_inherited_items(m.writer, kinds, parent);
            if (level == c.empty_levels) with_items = parent;
        }
        const Ported<std::uint64_t> found = inherited_item_vector(m.memory, parent, 0);
        const std::string got = !found                         ? std::string(found.error().text())
                                : *found == parent + 0x108     ? "top"
                                : *found == with_items + 0x108 ? "with items"
                                                               : hex(*found);
        EXPECT_EQ(got, c.expected);
    }
    ScoreMemory m(Build::Reference);
    EXPECT_EQ(outcome(inherited_item_vector(m.memory, UNREADABLE, 0)), "0x12c1970 +0x108");
    // An empty object that is its own parent.
    const std::uint64_t looped = testkit::synthetic::lay_out_inherited_items(m.writer, {});
    m.writer.write_u64(looped + 0x7a0, looped);
    EXPECT_EQ(outcome(inherited_item_vector(m.memory, looped, 0)), "0x12c1970 recursion too deep");
    EXPECT_EQ(outcome(inherited_item_vector(m.memory, looped, 33)), "0x12c1970 recursion too deep");
}

TEST(ListHasKind3Item, BoundsTheListBeforeReadingItsKinds) {
    ScoreMemory m(Build::Reference);
    const std::vector<std::uint8_t> kinds{1, 2, 3};
    const std::uint64_t record = testkit::synthetic::lay_out_kind_items(m.writer, kinds);
    const std::uint64_t begin = read_u64(m.memory, record, "begin").value();
    struct Case {
        std::uint64_t begin, end;
        std::string expected;
    };
    const Case cases[] = {
        {begin, begin, "false"},
        {begin, begin + 40, "false"},
        {begin, begin + 60, "true"},
        {begin + 40, begin + 60, "true"},
        {begin + 20, begin, "20-byte item list bounds"},
        {begin, begin + 30, "20-byte item list bounds"},
        {UNREADABLE, UNREADABLE + 2'000'020, "20-byte item list bounds"},
        {UNREADABLE, UNREADABLE + 2'000'000, "item +0xc"}, // 100,000 items pass the bound
    };
    for (const Case& c : cases)
        EXPECT_EQ(outcome(list_has_kind3_item(m.memory, c.begin, c.end)), c.expected)
            << hex(c.begin) << ' ' << hex(c.end);
}

TEST(VectorIsEmpty, ComparesTheEndWithTheBegin) {
    ScoreMemory m(Build::Reference);
    const std::vector<std::uint8_t> none, one{3};
    EXPECT_EQ(outcome(vector_is_empty(m.memory, testkit::synthetic::lay_out_kind_items(m.writer, none))),
              "true");
    EXPECT_EQ(outcome(vector_is_empty(m.memory, testkit::synthetic::lay_out_kind_items(m.writer, one))),
              "false");
    EXPECT_EQ(outcome(vector_is_empty(m.memory, UNREADABLE)), "vector end");
}

TEST_P(RulesEntryTest, TheCandidatesFullPersonByItsClass) {
    for (const auto layout : {testkit::synthetic::PersonClass::A, testkit::synthetic::PersonClass::B}) {
        RulesGame g(GetParam());
        const G1Person person = testkit::synthetic::lay_out_g1_person(g.writer, MODULE, g.rvas,
                                                                      {.layout = layout, .vtordisp = -16});
        EXPECT_EQ(outcome(candidate_full_person(g.memory, MODULE, person.sub_object)), hex(person.person));
        const G1Person unknown = testkit::synthetic::lay_out_g1_person(
            g.writer, MODULE, g.rvas, {.layout = layout, .slots = {{0x680, UNKNOWN_RVA}}});
        EXPECT_EQ(outcome(candidate_full_person(g.memory, MODULE, unknown.sub_object)),
                  "cand vt+0x680: untranscribed class");
    }
}

TEST_P(RulesEntryTest, NationEntryRuleByTheRulesNationsDatedEntry) {
    struct EntryCase {
        const char* name;
        std::uint8_t byte_1f1;
        bool entry;
        std::uint32_t id;
        bool own_nation;
        bool stateless;
        std::string expected;
    };
    const EntryCase cases[] = {
        {"+0x1f1 of 0", 0, false, 790, false, false, "0x248eec0 @0x248f40a: cand vt+0x320 not ported"},
        {"no current entry", 1, false, 786, false, false, "true"},
        {"an entry in nation 786", 1, true, 786, false, false,
         "0x248eec0 @0x248f4b7: cand vt+0x700 not ported"},
        {"an entry in nation 791", 1, true, 791, false, false,
         "0x248eec0 @0x248f592: 0xfa1e30(cand, nation, r8b = 0, r9b = 0, 1) not ported"},
        {"790, the candidate's own nation", 1, true, 790, true, false, "false"},
        {"790, a candidate without a nation", 1, true, 790, false, true,
         "0x248eec0 @0x248f571: cand vt+0x570 not ported"},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.name);
        RulesGame g(GetParam());
        const Laid laid = lay_out(
            g,
            {.byte_1f1 = c.byte_1f1, .own_nation_is_rules_nation = c.own_nation, .stateless = c.stateless});
        g.writer.write_u32(laid.nation + 0xc, c.id);
        if (c.entry) {
            const std::uint64_t target = testkit::synthetic::lay_out_object(g.writer, 0x20, 0, 2);
            const std::uint64_t entries = g.object(0x10);
            g.writer.write_u64(entries, target);
            g.writer.write_u16(entries + 8, 1);
            g.writer.write_u16(entries + 0xa, 1900);
            g.writer.write_u16(entries + 0xc, 1);
            g.writer.write_u16(entries + 0xe, 1900);
            testkit::synthetic::write_vector_bounds(g.writer, laid.nation + 0xc0, entries, entries + 0x10);
        }
        EXPECT_EQ(outcome(nation_entry_rule(g.memory, laid.context, laid.rules, laid.candidate, laid.nation)),
                  c.expected);
    }
}

} // namespace
} // namespace tessary::interest27::native::rules_entry_test
