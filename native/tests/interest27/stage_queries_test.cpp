/*
 * Checks the small queries about stages, sub-stages, settings rules and team tables against memory
 * written by the tests. The objects are built from the inside out: rules go into settings,
 * settings into a league sub-stage, and that may be put inside wrappers. The queries recognise
 * classes by the targets in their virtual tables, so a test changes one slot to make a class
 * unknown. Results are compared as text, which lets one table of cases hold answers and refusals
 * side by side. Tests of class recognition and jump tables run for each build, while several that
 * read plain fields use the reference build alone.
 */
#include "interest27/native/stage_queries.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "gate1_fixture.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::stage_queries_test {
namespace {

using gate1_fixture::Build;
using gate1_fixture::BUILDS;
using score_fixture::hex;
using score_fixture::MODULE;
using score_fixture::outcome;
using score_fixture::ScoreMemory;
using score_fixture::UNKNOWN_RVA;
namespace synthetic = testkit::synthetic;

// Queries given this address must fail at their first read, so no test may place an object here.
constexpr std::uint64_t UNREADABLE = 0x7000;
// Location of the 32-bit global that stage_live compares with the competition's id. It goes
// through the build's address mapping when written, so this one constant serves for all builds.
constexpr std::uint64_t LIVE_ID = 0x5820e58;
// The ending "untranscribed class" means the slot was read but its target is not known. The same
// label without that ending means the read itself failed; the tests keep the two apart.
const char* const RULE_UNKNOWN = "settings rule vt+8: untranscribed class";
const char* const SETTINGS_UNKNOWN = "sub-stage vt+0x1b8: untranscribed class";
const char* const FLAG_UNKNOWN = "sub-stage vt+0x2c0/0x2b8/0x2d0: untranscribed class";

// Turns a list into a single line, such as "[0x11 0x22]", or gives the refusal text. The brackets
// make an empty list, "[]", different from a refusal.
std::string text(const Ported<std::vector<std::uint64_t>>& result) {
    if (!result) return std::string(result.error().text());
    std::string joined = "[";
    // The string already holds the opening bracket, so a length above 1 means an item came before
    // and a space is needed.
    for (const std::uint64_t item : *result)
        joined += (joined.size() > 1 ? " " : "") + hex(item);
    return joined + "]";
}

// Game memory with sub-stages and settings laid out for one build.
struct StageMemory : ScoreMemory {
    explicit StageMemory(Build build) : ScoreMemory(build) {}

    // class_rva decides which kind the rule is taken for. The other arguments are the fields that
    // the rule getters read, and they default to zero.
    std::uint64_t rule(std::uint64_t class_rva, std::uint64_t pointer_8 = 0, std::uint8_t byte_18 = 0,
                       std::uint8_t byte_19 = 0) {
        return synthetic::lay_out_settings_rule(writer, MODULE, rvas,
                                                {class_rva, pointer_8, byte_18, byte_19});
    }
    std::uint64_t settings(const std::vector<std::uint64_t>& rules) {
        return synthetic::lay_out_league_settings(writer, rules);
    }
    // A settings value of 0 gives a null pointer. The slots map lists the targets to change, so an
    // empty map gives a sub-stage whose class the queries know.
    std::uint64_t league(std::uint64_t settings, std::map<std::uint64_t, std::uint64_t> slots = {},
                         std::uint64_t competition = 0) {
        return synthetic::lay_out_league_sub_stage(writer, MODULE, rvas,
                                                   {settings, competition, std::move(slots)});
    }
    // Puts the inner sub-stage inside the given number of wrappers and returns the outermost one.
    std::uint64_t wrapped(std::uint64_t inner, int levels) {
        return synthetic::lay_out_wrapped_sub_stage(writer, MODULE, rvas, inner, levels);
    }
};

// The bounds must describe a whole number of eight-byte items, in order and no more than 100,000
// of them. Null items are kept, since judging them is left to the caller. Refusals carry the label
// that the caller passed in.
TEST(ReadPointerList, ReadsEveryItemOrRefusesWithItsLabel) {
    struct Case {
        const char* name;
        std::vector<std::uint64_t> items;
        std::optional<std::uint64_t> span; // replaces end - begin
        std::string expected;
    };
    // A span of 12 bytes is one and a half items. The span of -8 wraps in unsigned arithmetic, so
    // adding it puts the end eight bytes below the begin. The last span is 800,008 bytes, one item
    // over the bound, and is refused although one item was laid out.
    const std::vector<Case> cases = {
        {"three items in order", {0x11, 0x22, 0x33}, std::nullopt, "[0x11 0x22 0x33]"},
        {"an empty list", {}, std::nullopt, "[]"},
        {"a null item kept", {0, 0x22}, std::nullopt, "[0x0 0x22]"},
        {"a span of no whole item", {0x11, 0x22}, 12, "stage list"},
        {"an end below the begin", {0x11}, static_cast<std::uint64_t>(-8), "stage list"},
        {"more than 100,000 items", {0x11}, 8 * 100'001, "stage list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScoreMemory m(Build::Reference);
        const std::uint64_t record = m.object(0x10);
        // Room for one item more than needed, so the empty list also has an object for its begin
        // to point to.
        const std::uint64_t begin = m.object(8 * (c.items.size() + 1));
        for (std::size_t i = 0; i < c.items.size(); ++i)
            m.writer.write_u64(begin + 8 * i, c.items[i]);
        synthetic::write_vector_bounds(m.writer, record, begin, begin + c.span.value_or(8 * c.items.size()));
        EXPECT_EQ(text(read_pointer_list(m.memory, record, "stage list")), c.expected);
    }
}

TEST(ReadPointerList, RefusesAnUnreadableRecordOrAnItemPastTheMemory) {
    ScoreMemory m(Build::Reference);
    EXPECT_EQ(text(read_pointer_list(m.memory, UNREADABLE, "stage list")), "stage list");
    // Two items at the heap's end and a third past it: the two read are not handed out.
    const std::uint64_t last = score_fixture::HEAP + score_fixture::HEAP_SIZE - 16;
    // The first call with a 16-byte span proves that both items can be read. When the span grows
    // to 24, the refusal can come only from the third item, and the two good ones must not be
    // returned.
    m.writer.write_u64(last, 7);
    m.writer.write_u64(last + 8, 8);
    const std::uint64_t record = m.object(0x10);
    synthetic::write_vector_bounds(m.writer, record, last, last + 16);
    EXPECT_EQ(text(read_pointer_list(m.memory, record, "stage list")), "[0x7 0x8]");
    synthetic::write_vector_bounds(m.writer, record, last, last + 24);
    EXPECT_EQ(text(read_pointer_list(m.memory, record, "stage list")), "stage list");
}

// A rule's kind is not stored as a number but follows from the target in slot 8 of its virtual
// table. The list holds the kinds tested here; a target outside the known set is refused.
TEST(SettingsRuleKind, TellsTheKindByTheRulesSlot8) {
    const std::vector<std::uint8_t> kinds = {1, 2, 3, 5, 14, 17, 18, 22};
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        StageMemory m(build);
        for (const std::uint8_t kind : kinds) {
            SCOPED_TRACE(int{kind});
            EXPECT_EQ(
                outcome(settings_rule_kind(m.memory, MODULE, m.rule(synthetic::settings_rule_class(kind)))),
                std::to_string(kind));
        }
        EXPECT_EQ(outcome(settings_rule_kind(m.memory, MODULE, m.rule(UNKNOWN_RVA))), RULE_UNKNOWN);
        // The sub-stage class's settings getter is no rule class.
        EXPECT_EQ(outcome(settings_rule_kind(m.memory, MODULE, m.rule(0x6f89d0))), RULE_UNKNOWN);
        // This object never had a virtual table written, so the read of slot 8 fails. That gives
        // the text without the "untranscribed class" ending.
        EXPECT_EQ(outcome(settings_rule_kind(m.memory, MODULE, m.object(0x20))), "settings rule vt+8");
        EXPECT_EQ(outcome(settings_rule_kind(m.memory, MODULE, UNREADABLE)), "settings rule vt+8");
    }
}

// A settings rule of a test: its kind (0: a class no rule table knows) and fields.
struct RuleSpec {
    std::uint8_t kind = 0;
    std::uint64_t pointer_8 = 0;
    std::uint8_t byte_18 = 0;
    std::uint8_t byte_19 = 0;
};

// Three getters search the same list. The 460 getter returns the pointer of the first kind-2 rule,
// the 4a8 getter returns byte_19 of that rule, and the 4a0 getter returns byte_18 of the first
// kind-1 rule. Without such a rule they answer zero.
TEST(SubStageRules, TakeTheFirstRuleOfTheirKind) {
    struct Case {
        const char* name;
        std::vector<RuleSpec> rules;
        std::string rule_460;
        std::string rule_4a8;
        std::string rule_4a0;
    };
    // The search ends at the first rule of the wanted kind, even if its field is 0. Bytes are read
    // as signed, so 0xff gives -1. A rule of unknown class stops a search that reaches it: placed
    // after the kind-2 rule it does not disturb the first two getters, but the third has to pass
    // it and is refused.
    const std::vector<Case> cases = {
        {"no rules", {}, "0x0", "0", "0"},
        {"one rule of each kind", {{3, 0x99, 9, 9}, {2, 0x5000, 0, 7}, {1, 0, 5, 0}}, "0x5000", "7", "5"},
        {"the first kind-2 rule decides though its pointer is 0",
         {{2, 0, 0, 3}, {2, 0x5000, 0, 4}},
         "0x0",
         "3",
         "0"},
        {"a rule byte 0xff is -1", {{1, 0, 0xff, 0}}, "0x0", "0", "-1"},
        {"a rule byte 0x80 is -128", {{1, 0, 0x80, 0}}, "0x0", "0", "-128"},
        {"a rule of an unknown class before the wanted one",
         {{0, 0, 0, 0}, {2, 0x5000, 0, 4}, {1, 0, 5, 0}},
         RULE_UNKNOWN,
         RULE_UNKNOWN,
         RULE_UNKNOWN},
        {"a rule of an unknown class after the kind-2 one",
         {{2, 0x5000, 0, 4}, {0, 0, 0, 0}, {1, 0, 5, 0}},
         "0x5000",
         "4",
         RULE_UNKNOWN},
        {"kinds 3, 5 and 22 only", {{3, 0x1}, {5, 0x2}, {22, 0x3}}, "0x0", "0", "0"},
    };
    for (Build build : BUILDS) {
        for (const Case& c : cases) {
            SCOPED_TRACE(gate1_fixture::build_name(build) + ": " + c.name);
            StageMemory m(build);
            std::vector<std::uint64_t> rules;
            // The order of the specifications is kept, since the cases depend on which rule comes
            // first.
            for (const RuleSpec& r : c.rules)
                rules.push_back(m.rule(r.kind == 0 ? UNKNOWN_RVA : synthetic::settings_rule_class(r.kind),
                                       r.pointer_8, r.byte_18, r.byte_19));
            const std::uint64_t sub_stage = m.league(m.settings(rules));
            EXPECT_EQ(outcome(sub_stage_rule_460(m.memory, MODULE, sub_stage)), c.rule_460);
            EXPECT_EQ(outcome(sub_stage_rule_4a8(m.memory, MODULE, sub_stage)), c.rule_4a8);
            EXPECT_EQ(outcome(sub_stage_rule_4a0(m.memory, MODULE, sub_stage)), c.rule_4a0);
        }
    }
}

// With null settings the 460 getter answers 0x0, while the other two go on to read the rule list
// and are refused there. A caller of those two has to expect the refusal for a sub-stage without
// settings.
TEST(SubStageRules, OnlyTheSlot460GetterAnswersANullSettingsPointer) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        StageMemory m(build);
        const std::uint64_t sub_stage = m.league(0);
        EXPECT_EQ(outcome(sub_stage_rule_460(m.memory, MODULE, sub_stage)), "0x0");
        EXPECT_EQ(outcome(sub_stage_rule_4a8(m.memory, MODULE, sub_stage)), "settings rules");
        EXPECT_EQ(outcome(sub_stage_rule_4a0(m.memory, MODULE, sub_stage)), "settings rules");
    }
}

// Each getter looks at the slot it is named after and at no other of the three. Changing one slot
// therefore refuses one getter, while the other two still answer from the same rules.
TEST(SubStageRules, EachGetterChecksItsOwnSlot) {
    struct Case {
        std::uint64_t slot;
        std::string rule_460;
        std::string rule_4a8;
        std::string rule_4a0;
    };
    const std::vector<Case> cases = {
        {0x460, "sub-stage vt+0x460: untranscribed class", "9", "5"},
        {0x4a8, "0x5000", "sub-stage vt+0x4a8: untranscribed class", "5"},
        {0x4a0, "0x5000", "9", "sub-stage vt+0x4a0: untranscribed class"},
    };
    for (Build build : BUILDS) {
        for (const Case& c : cases) {
            SCOPED_TRACE(gate1_fixture::build_name(build) + " slot " + hex(c.slot));
            StageMemory m(build);
            // The kind-2 rule supplies 0x5000 and 9 and the kind-1 rule supplies 5, so a getter
            // that still works gives a value different from the others.
            const std::uint64_t settings =
                m.settings({m.rule(synthetic::settings_rule_class(2), 0x5000, 0, 9),
                            m.rule(synthetic::settings_rule_class(1), 0, 5, 0)});
            const std::uint64_t sub_stage = m.league(settings, {{c.slot, UNKNOWN_RVA}});
            EXPECT_EQ(outcome(sub_stage_rule_460(m.memory, MODULE, sub_stage)), c.rule_460);
            EXPECT_EQ(outcome(sub_stage_rule_4a8(m.memory, MODULE, sub_stage)), c.rule_4a8);
            EXPECT_EQ(outcome(sub_stage_rule_4a0(m.memory, MODULE, sub_stage)), c.rule_4a0);
        }
    }
}

// These getters do not look inside a wrapper, unlike sub_stage_settings. The league sub-stage
// within has a rule that would answer 0x5000, so a getter that unwrapped it would be noticed.
TEST(SubStageRules, AWrapperIsNoLeagueSubStageForThem) {
    StageMemory m(Build::Reference);
    const std::uint64_t wrapper =
        m.wrapped(m.league(m.settings({m.rule(synthetic::settings_rule_class(2), 0x5000)})), 1);
    EXPECT_EQ(outcome(sub_stage_rule_460(m.memory, MODULE, wrapper)),
              "sub-stage vt+0x460: untranscribed class");
    EXPECT_EQ(outcome(sub_stage_rule_4a8(m.memory, MODULE, wrapper)),
              "sub-stage vt+0x4a8: untranscribed class");
    EXPECT_EQ(outcome(sub_stage_rule_4a0(m.memory, MODULE, wrapper)),
              "sub-stage vt+0x4a0: untranscribed class");
}

// The query steps through wrappers until it reaches a league sub-stage, with a limit of four. The
// limit also ends the walk if wrappers ever pointed to one another in a circle.
TEST(SubStageSettings, FollowsAtMostFourWrappers) {
    struct Case {
        int wrappers;
        bool answered;
    };
    // 4 and 5 are the two sides of the limit. With five, the object reached after four steps is
    // still a wrapper and is refused in the same words as an unknown class.
    const std::vector<Case> cases = {{0, true}, {1, true}, {4, true}, {5, false}, {6, false}};
    for (Build build : BUILDS) {
        for (const Case& c : cases) {
            SCOPED_TRACE(gate1_fixture::build_name(build) + ": " + std::to_string(c.wrappers) + " wrappers");
            StageMemory m(build);
            const std::uint64_t settings = m.settings({});
            const std::uint64_t outer = m.wrapped(m.league(settings), c.wrappers);
            EXPECT_EQ(outcome(sub_stage_settings(m.memory, MODULE, outer)),
                      c.answered ? hex(settings) : SETTINGS_UNKNOWN);
        }
    }
}

TEST(SubStageSettings, AnswersANullPointerAndRefusesOtherClassesAndFailedReads) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        StageMemory m(build);
        // A league sub-stage with null settings is a valid answer, 0x0. The lines after it show
        // refusals, so a caller can tell "no settings" from "cannot say".
        EXPECT_EQ(outcome(sub_stage_settings(m.memory, MODULE, m.league(0))), "0x0");
        EXPECT_EQ(outcome(sub_stage_settings(m.memory, MODULE, m.league(0, {{0x1b8, UNKNOWN_RVA}}))),
                  SETTINGS_UNKNOWN);
        // The unknown class sits below two wrappers. Both are stepped through first, and the
        // refusal is the same as for an unwrapped one.
        EXPECT_EQ(
            outcome(sub_stage_settings(m.memory, MODULE, m.wrapped(m.league(0, {{0x1b8, UNKNOWN_RVA}}), 2))),
            SETTINGS_UNKNOWN);
        EXPECT_EQ(outcome(sub_stage_settings(m.memory, MODULE, UNREADABLE)), "sub-stage vt+0x1b8");
        // A wrapper around nothing: the next level's table cannot be read.
        EXPECT_EQ(outcome(sub_stage_settings(m.memory, MODULE, m.wrapped(0, 1))), "sub-stage vt+0x1b8");
    }
}

// The answer depends on which class the slot belongs to: 1 for a league sub-stage and 4 for a
// wrapper, whatever is inside it.
TEST(SubStageKind2f0, IsOneForALeagueSubStageAndFourForAWrapper) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        StageMemory m(build);
        const std::uint64_t league = m.league(0);
        EXPECT_EQ(outcome(sub_stage_kind_2f0(m.memory, MODULE, league)), "1");
        EXPECT_EQ(outcome(sub_stage_kind_2f0(m.memory, MODULE, m.wrapped(league, 1))), "4");
        // This target is a known one in slot 0x2b8, as the flag test shows, but it must not be
        // accepted in slot 0x2f0.
        EXPECT_EQ(outcome(sub_stage_kind_2f0(m.memory, MODULE, m.league(0, {{0x2f0, 0x6f8aa0}}))),
                  "sub-stage vt+0x2f0: untranscribed class");
        EXPECT_EQ(outcome(sub_stage_kind_2f0(m.memory, MODULE, UNREADABLE)), "sub-stage vt+0x2f0");
    }
}

// A flag is known by slot and target together. A target that is right for one slot is refused in
// another, since accepting it would give an answer that was never established for that slot.
TEST(SubStageSlotFlag, KnowsEachSlotOnlyWithItsOwnTarget) {
    struct Case {
        std::uint64_t slot;
        std::uint64_t target;
        std::string expected;
    };
    // The first three rows are the known pairs. The next three exchange their targets, then comes
    // an unknown target, and the last row puts a known target into 0x2c8, a slot the query does
    // not handle.
    const std::vector<Case> cases = {
        {SUB_STAGE_SLOT_2B8, 0x6f8aa0, "false"},         {SUB_STAGE_SLOT_2C0, 0x6f8ab0, "true"},
        {SUB_STAGE_SLOT_2D0, 0x6f8ad0, "false"},         {SUB_STAGE_SLOT_2C0, 0x6f8aa0, FLAG_UNKNOWN},
        {SUB_STAGE_SLOT_2B8, 0x6f8ab0, FLAG_UNKNOWN},    {SUB_STAGE_SLOT_2D0, 0x6f8ab0, FLAG_UNKNOWN},
        {SUB_STAGE_SLOT_2C0, UNKNOWN_RVA, FLAG_UNKNOWN}, {0x2c8, 0x6f8ab0, FLAG_UNKNOWN},
    };
    for (Build build : BUILDS) {
        for (const Case& c : cases) {
            SCOPED_TRACE(gate1_fixture::build_name(build) + " slot " + hex(c.slot) + " target " +
                         hex(c.target));
            StageMemory m(build);
            const std::uint64_t sub_stage = m.league(0, {{c.slot, c.target}});
            EXPECT_EQ(outcome(sub_stage_slot_flag(m.memory, MODULE, sub_stage, c.slot)), c.expected);
        }
    }
    StageMemory m(Build::Reference);
    EXPECT_EQ(outcome(sub_stage_slot_flag(m.memory, MODULE, UNREADABLE, SUB_STAGE_SLOT_2C0)),
              "sub-stage virtual");
}

// Follows the league stage's +0x70 to its competition and that one's +0xb0 to a stage. A null at
// either step answers 0x0, but a competition that cannot be read is refused. Slot 0x258 has to
// hold the known target, and for a wrapper it does not.
TEST(LeagueStageCompetitionStage, IsTheStageOfTheLeagueStagesCompetition) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        StageMemory m(build);
        const std::uint64_t competition = m.object(0x100);
        const std::uint64_t stage = m.object(0x500);
        m.writer.write_u64(competition + 0xb0, stage);
        EXPECT_EQ(outcome(league_stage_competition_stage(m.memory, MODULE, m.league(0, {}, competition))),
                  hex(stage));
        EXPECT_EQ(outcome(league_stage_competition_stage(m.memory, MODULE, m.league(0, {}, m.object(0x100)))),
                  "0x0");
        EXPECT_EQ(outcome(league_stage_competition_stage(m.memory, MODULE, m.league(0))), "0x0");
        EXPECT_EQ(outcome(league_stage_competition_stage(m.memory, MODULE, m.league(0, {}, UNREADABLE))),
                  "+0x70 +0xb0");
        EXPECT_EQ(outcome(league_stage_competition_stage(m.memory, MODULE,
                                                         m.league(0, {{0x258, UNKNOWN_RVA}}, competition))),
                  "LEAGUE_STAGE vt+0x258: untranscribed class");
        EXPECT_EQ(outcome(league_stage_competition_stage(m.memory, MODULE, m.wrapped(m.league(0), 1))),
                  "LEAGUE_STAGE vt+0x258: untranscribed class");
    }
}

// The answer is found by looking up the stage's kind in the jump table in module memory, so the
// table has to be laid out before the call.
TEST(StageKindJump, FollowsTheGamesSwitchOnTheStageKind) {
    // 255 is the largest value the kind byte can have, so the table has to cover the whole range
    // of the byte.
    const std::vector<std::uint8_t> true_kinds = {3, 17, 255};
    struct Case {
        std::uint8_t kind;
        std::string expected;
    };
    const std::vector<Case> cases = {{0, "false"}, {3, "true"}, {4, "false"}, {17, "true"}, {255, "true"}};
    for (Build build : BUILDS) {
        StageMemory m(build);
        synthetic::lay_out_stage_kind_table(m.writer, MODULE, m.rvas, true_kinds);
        for (const Case& c : cases) {
            SCOPED_TRACE(gate1_fixture::build_name(build) + " kind " + std::to_string(c.kind));
            const std::uint64_t stage = m.object(0x400);
            m.writer.write_u8(stage + 0x3a6, c.kind);
            EXPECT_EQ(outcome(stage_kind_jump(m.memory, MODULE, stage)), c.expected);
        }
        // A null stage has a refusal text of its own, different from that of a failed read of the
        // kind at +0x3a6.
        EXPECT_EQ(outcome(stage_kind_jump(m.memory, MODULE, 0)), "0x2ae040: null object");
        EXPECT_EQ(outcome(stage_kind_jump(m.memory, MODULE, UNREADABLE)), "+0x3a6");
    }
}

// A table entry that leads to neither known target must be refused and not taken as false.
TEST(StageKindJump, RefusesAnyOtherTarget) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        StageMemory m(build);
        // The position in this list is the kind: kind 1 leads to an unknown target and kind 2 to
        // 0x2ae060, which answers true.
        const std::vector<std::uint64_t> targets = {0x2ae05d, UNKNOWN_RVA, 0x2ae060};
        synthetic::lay_out_g1_jump_table(m.writer, MODULE, m.rvas, 0x4c02284, targets);
        const std::uint64_t stage = m.object(0x400);
        m.writer.write_u8(stage + 0x3a6, 1);
        EXPECT_EQ(outcome(stage_kind_jump(m.memory, MODULE, stage)), "0x2ae040: jump-table target");
        // An entry reaching below the module's start wraps to a target no build holds.
        const std::uint64_t table = m.rvas(0x4c02284);
        // Entries are 32 bits wide, so table + 4 is the one for kind 1. The value is negated as a
        // signed 64-bit number before it is cut to that width; negating it unsigned would obscure
        // the intent.
        m.writer.write_u32(MODULE + table + 4,
                           static_cast<std::uint32_t>(-static_cast<std::int64_t>(table) - 0x100));
        EXPECT_EQ(outcome(stage_kind_jump(m.memory, MODULE, stage)), "0x2ae040: jump-table target");
        // Entry 2 was not overwritten, so a true here shows that the damaged entry affects its own
        // kind alone.
        m.writer.write_u8(stage + 0x3a6, 2);
        EXPECT_EQ(outcome(stage_kind_jump(m.memory, MODULE, stage)), "true");
    }
}

// The excluded kinds are 23 and the closed range from 111 to 122. The rows take both ends of each
// and the kinds just outside, which is where a wrong comparison would show.
TEST(StageKindExcluded, Is23And111To122) {
    struct Case {
        std::uint8_t kind;
        bool excluded;
    };
    const std::vector<Case> cases = {{0, false},   {22, false}, {23, true},  {24, false},
                                     {110, false}, {111, true}, {122, true}, {123, false}};
    StageMemory m(Build::Reference);
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.kind});
        const std::uint64_t stage = m.object(0x400);
        m.writer.write_u8(stage + 0x3a6, c.kind);
        EXPECT_EQ(outcome(stage_kind_excluded(m.memory, stage)), c.excluded ? "true" : "false");
    }
    EXPECT_EQ(outcome(stage_kind_excluded(m.memory, UNREADABLE)), "stage +0x3a6");
}

// The checks form a chain in which the first that decides ends the query. They are the
// competition's id, the flags, +0x4a8, +0x4f8, and then the rounds with their state, +0x39e or the
// kind. The cases go down that chain.
TEST(StageLive, FollowsTheStageFieldsInOrder) {
    constexpr std::uint32_t LIVE = 77;
    struct Case {
        const char* name;
        synthetic::LiveStageLayout stage;
        std::uint32_t live = LIVE;
        bool expected = false;
    };
    // A stage without a competition counts as id 0xffffffff. Flags 0x1003f pass because they
    // contain neither 0x40 nor 0x20000. The value 0xfffd is -3 as a signed 16-bit number and is
    // not live, while 0xfffe, or -2, is. In state 1 the kind decides: 104 and 123 are live, 105
    // and 110 are not, nor are the excluded 23 and 111.
    const std::vector<Case> cases = {
        {"the live competition whatever the other fields",
         {.competition_id = LIVE, .flags_34 = 0x40, .byte_4a8 = 3, .rounds_state = 3, .kind = 23},
         LIVE,
         true},
        {"no competition against a live id of 0xffffffff", {.flags_34 = 0x40}, 0xffffffff, true},
        {"flag 0x40", {.competition_id = 1, .flags_34 = 0x40}, LIVE, false},
        {"flag 0x20000", {.competition_id = 1, .flags_34 = 0x20000}, LIVE, false},
        {"other flags", {.competition_id = 1, .flags_34 = 0x1003f}, LIVE, true},
        {"+0x4a8 3", {.byte_4a8 = 3}, LIVE, false},
        {"+0x4a8 2", {.byte_4a8 = 2}, LIVE, true},
        {"+0x4f8 set", {.pointer_4f8 = 0x10}, LIVE, false},
        {"no rounds and +0x39e -3", {.value_39e = 0xfffd, .kind = 0}, LIVE, false},
        {"no rounds and +0x39e -2", {.value_39e = 0xfffe, .kind = 23}, LIVE, true},
        {"rounds of state 3", {.rounds_state = 3}, LIVE, false},
        {"rounds of state 0 and +0x39e -3", {.rounds_state = 0, .value_39e = 0xfffd}, LIVE, false},
        {"rounds of state 2 whatever the kind", {.rounds_state = 2, .kind = 23}, LIVE, true},
        {"state 1, kind 8", {.rounds_state = 1, .kind = 8}, LIVE, false},
        {"state 1, kind 104", {.rounds_state = 1, .kind = 104}, LIVE, true},
        {"state 1, kind 105", {.rounds_state = 1, .kind = 105}, LIVE, false},
        {"state 1, kind 110", {.rounds_state = 1, .kind = 110}, LIVE, false},
        {"state 1, kind 111 (excluded)", {.rounds_state = 1, .kind = 111}, LIVE, false},
        {"state 1, kind 23 (excluded)", {.rounds_state = 1, .kind = 23}, LIVE, false},
        {"state 1, kind 123", {.rounds_state = 1, .kind = 123}, LIVE, true},
    };
    for (Build build : BUILDS) {
        for (const Case& c : cases) {
            SCOPED_TRACE(gate1_fixture::build_name(build) + ": " + c.name);
            StageMemory m(build);
            // The id is written anew for each case, because one of them needs 0xffffffff in place
            // of the usual 77.
            synthetic::write_global_u32(m.writer, MODULE, m.rvas, LIVE_ID, c.live);
            const std::uint64_t stage = m.object(0x500);
            synthetic::write_live_stage(m.writer, stage, c.stage);
            EXPECT_EQ(outcome(stage_live(m.memory, MODULE, stage)), c.expected ? "true" : "false");
        }
    }
}

// The refusal names the first read that fails. The steps below repair one pointer at a time, so
// each call gets further than the one before.
TEST(StageLive, RefusesWithTheFirstFailedRead) {
    StageMemory m(Build::Reference);
    // The live id is 1 and not 0xffffffff. Otherwise the stage with its competition set to null
    // below would already be answered as live, and the read through +0x370 would not be reached.
    synthetic::write_global_u32(m.writer, MODULE, m.rvas, LIVE_ID, 1);
    EXPECT_EQ(outcome(stage_live(m.memory, MODULE, UNREADABLE)), "stage +0x120");
    const std::uint64_t stage = m.object(0x500);
    m.writer.write_u64(stage + 0x120, UNREADABLE);
    EXPECT_EQ(outcome(stage_live(m.memory, MODULE, stage)), "comp id");
    // With a null competition there is no id to read, so the query goes on to the rounds at +0x370
    // and fails on their +0x22c.
    m.writer.write_u64(stage + 0x120, 0);
    m.writer.write_u64(stage + 0x370, UNREADABLE);
    EXPECT_EQ(outcome(stage_live(m.memory, MODULE, stage)), "+0x22c");
}

// The competitions a team table names: C, the one asked about, with its stage S; D of the same stage;
// E of another stage; F of none.
enum class Comp { C, D, E, F, Unreadable };

// The record is compared as a plain number, so values such as 0x500 need no object behind them.
struct TableEntry {
    Comp competition;
    std::uint64_t record;
    std::uint8_t stage_byte;
};

// With byte 0xff only entries of C itself count. One marked 0xff answers even with a null record;
// one with another byte needs a record, and also needs C to have a stage that belongs to a
// different competition. With a specific byte, C's own entry must carry that byte, and a
// competition of the same stage may answer too if its record is not null.
TEST(TeamCompetitionRecord, TakesTheFirstEntryThatAnswers) {
    struct Case {
        const char* name;
        std::uint8_t stage_byte;
        std::vector<TableEntry> entries;
        std::string expected;
        bool stage_of_c = false; // S +0x120 is C itself
        bool c_without_stage = false;
    };
    // For byte 2 with entries {C, 0x500, 3} and {C, 0x510, 2} the first is passed over and 0x510
    // is returned. Byte 0x90 is negative when read as signed, so it rules out the match by shared
    // stage but not C's own entry. The unreadable competition is harmless for 0xff, where its
    // stage is not looked up, but is refused for byte 2.
    const std::vector<Case> cases = {
        {"no entries", 0xff, {}, "0x0"},
        {"any stage: an entry of C with byte 0xff", 0xff, {{Comp::C, 0x500, 0xff}}, "0x500"},
        {"any stage: byte 0xff answers a null record",
         0xff,
         {{Comp::C, 0, 0xff}, {Comp::C, 0x600, 0xff}},
         "0x0"},
        {"any stage: another byte answers a record", 0xff, {{Comp::C, 0, 2}, {Comp::C, 0x600, 2}}, "0x600"},
        {"any stage: another byte where S belongs to C", 0xff, {{Comp::C, 0x600, 2}}, "0x0", true},
        {"any stage: another byte where C has no stage", 0xff, {{Comp::C, 0x600, 2}}, "0x0", false, true},
        {"any stage: where C has no stage, byte 0xff still answers",
         0xff,
         {{Comp::C, 0x600, 0xff}},
         "0x600",
         false,
         true},
        {"any stage: entries of other competitions are skipped",
         0xff,
         {{Comp::D, 0x500, 0xff}, {Comp::E, 0x510, 0xff}, {Comp::Unreadable, 0x520, 0xff}},
         "0x0"},
        {"byte 2: an entry of C with byte 2", 2, {{Comp::C, 0x500, 3}, {Comp::C, 0x510, 2}}, "0x510"},
        {"byte 2: C's entry answers a null record", 2, {{Comp::C, 0, 2}, {Comp::D, 0x600, 2}}, "0x0"},
        {"byte 2: a competition of the same stage", 2, {{Comp::D, 0x700, 2}}, "0x700"},
        {"byte 2: the same stage with a null record goes on",
         2,
         {{Comp::D, 0, 2}, {Comp::D, 0x710, 2}},
         "0x710"},
        {"byte 2: the same stage with another byte", 2, {{Comp::D, 0x700, 3}}, "0x0"},
        {"byte 2: another stage", 2, {{Comp::E, 0x700, 2}}, "0x0"},
        {"byte 2: a competition without a stage", 2, {{Comp::F, 0x700, 2}}, "0x0"},
        {"byte 2: C without a stage matches no stage", 2, {{Comp::D, 0x700, 2}}, "0x0", false, true},
        {"byte 0x90: negative on the same stage", 0x90, {{Comp::D, 0x700, 0x90}}, "0x0"},
        {"byte 0x90: C's own entry", 0x90, {{Comp::C, 0x700, 0x90}}, "0x700"},
        {"byte 2: an entry of an unreadable competition",
         2,
         {{Comp::Unreadable, 0x700, 2}},
         "entry comp +0xb0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScoreMemory m(Build::Reference);
        const std::uint64_t stage = m.object(0x200);
        const std::uint64_t other_stage = m.object(0x200);
        std::map<Comp, std::uint64_t> competitions;
        for (Comp comp : {Comp::C, Comp::D, Comp::E, Comp::F})
            competitions[comp] = m.object(0x100);
        competitions[Comp::Unreadable] = UNREADABLE;
        // Skipping this write leaves C with a null stage. D keeps its pointer to the same stage,
        // so the case shows that a null stage does not match anything.
        if (!c.c_without_stage) m.writer.write_u64(competitions[Comp::C] + 0xb0, stage);
        m.writer.write_u64(competitions[Comp::D] + 0xb0, stage);
        m.writer.write_u64(competitions[Comp::E] + 0xb0, other_stage);
        // S names D as its competition by default. Pointing it to C is what takes away the answer
        // for entries with another byte when 0xff is asked for.
        m.writer.write_u64(stage + 0x120, c.stage_of_c ? competitions[Comp::C] : competitions[Comp::D]);
        std::vector<synthetic::TeamCompetitionEntry> entries;
        for (const TableEntry& e : c.entries)
            entries.push_back({competitions[e.competition], e.record, e.stage_byte});
        const std::uint64_t team = m.object(0x100);
        synthetic::lay_out_team_competition_table(m.writer, team, entries);
        EXPECT_EQ(outcome(team_competition_record(m.memory, team, competitions[Comp::C], c.stage_byte)),
                  c.expected);
    }
}

// An entry takes 24 bytes. The results fit a span counted in whole eight-byte words: 28 bytes make
// three words and so one entry, while 32 bytes make four, which is not a multiple of three. The
// bound of 100,000 entries keeps a damaged table from causing a very long walk.
TEST(TeamCompetitionRecord, BoundsTheTable) {
    struct Case {
        const char* name;
        std::uint64_t span;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"one entry", 24, "0x500"},
        {"one entry and four bytes more", 28, "0x500"},
        {"32 bytes", 32, "team table bounds"},
        {"an end below the begin", static_cast<std::uint64_t>(-24), "team table bounds"},
        {"100,001 entries", 24 * 100'001, "team table bounds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScoreMemory m(Build::Reference);
        const std::uint64_t competition = m.object(0x100);
        const std::uint64_t team = m.object(0x100);
        const std::vector<synthetic::TeamCompetitionEntry> entries = {{competition, 0x500, 0xff}};
        // The explicit span replaces the one that follows from the entries, so the bounds can
        // disagree with what was really written.
        synthetic::lay_out_team_competition_table(m.writer, team, entries, c.span);
        EXPECT_EQ(outcome(team_competition_record(m.memory, team, competition, 0xff)), c.expected);
    }
}

// A null competition answers 0x0 before the team is touched, which is why even an unreadable team
// is accepted there. With a competition given, the same team is refused.
TEST(TeamCompetitionRecord, ANullCompetitionReadsNothing) {
    ScoreMemory m(Build::Reference);
    EXPECT_EQ(outcome(team_competition_record(m.memory, UNREADABLE, 0, 0xff)), "0x0");
    EXPECT_EQ(outcome(team_competition_record(m.memory, UNREADABLE, 0x100, 0xff)), "TEAM +0xa0");
    const std::uint64_t team = m.object(0x100);
    // The team itself can now be read, but the table it points to at +0xa0 cannot, so the refusal
    // moves on to the next read.
    m.writer.write_u64(team + 0xa0, UNREADABLE);
    EXPECT_EQ(outcome(team_competition_record(m.memory, team, 0x100, 0xff)), "team table begin");
}

} // namespace
} // namespace tessary::interest27::native::stage_queries_test
