/*
 * Lays out synthetic competitions, seasons, stages, teams and clubs as raw objects and checks how
 * the stage rule functions read them. StageGame writes the objects into its memory, the function
 * under test walks them from an address, and the result is turned into a string, so a value, a
 * plain no and a refusal are all compared the same way. The functions build on one another: a
 * refusal from season_current_stage comes out of stage_rules_lookup, and a refusal of the lookup
 * comes out of team_competition_rules, with the same text. Tests with layouts or answers that
 * might differ by build loop over BUILDS, the others use Build::Reference alone. Objects must be
 * laid out from the inside outwards, because a parent stores the address of its child.
 */
#include "interest27/native/stage_rules.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gate1_fixture.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::stage_rules_test {
namespace {

using gate1_fixture::Build;
using gate1_fixture::BUILDS;
using score_fixture::hex;
using score_fixture::MODULE;
using score_fixture::outcome;

// Goes to write_global_u32 together with MODULE and the rvas of the build in use, so one constant
// serves all the builds the tests loop over.
constexpr std::uint64_t SEASON_ID = 0x5820e58;
// Shared by the season_current_stage cases and the last team_competition_rules test, which expects
// the very same text after two more calls.
const char* const OUT_OF_STAGES = "0x23eab20 @0x23eabbd not executed";

// Keeps three outcomes apart: a refusal gives its error text, a successful call without rules
// gives "none", and rules give their three fields in hex. The error test has to come first, since
// *result is only valid on success.
std::string text(const Ported<std::optional<StageRules>>& result) {
    if (!result) return std::string(result.error().text());
    if (!*result) return "none";
    return hex((*result)->flags) + " " + hex((*result)->word) + " " + hex((*result)->rule_list);
}

// A negative answer reads "no" and a positive one without stage rules reads "ok none", so a test
// can tell which path gave the answer. The rules are dereferenced only after both earlier returns
// have ruled out their absence.
std::string text(const Ported<CompetitionRules>& result) {
    if (!result) return std::string(result.error().text());
    if (!result->ok && !result->rules) return "no";
    if (!result->rules) return "ok none";
    return "ok " + hex(result->rules->flags) + " " + hex(result->rules->word) + " " +
           hex(result->rules->rule_list);
}

// The defaults describe a stage whose rules are handed over unchanged: they print as "0x10 0x300
// 0x0", the string many tests below expect. Changing a default therefore changes those
// expectations too.
struct StageSpec {
    std::uint8_t kind_125 = 0;
    std::uint8_t byte_123 = 0;
    std::uint8_t byte_12c = 0;
    std::uint64_t flags = 0x10;
    // Byte 1 is the rule kind that team_competition_rules looks at: 0x0300 is kind 3, and 0x0b00
    // is kind 11.
    std::uint64_t word = 0x0300;
    std::optional<std::uint64_t> rule_list; // none: no +0x70 object
    std::vector<std::uint64_t> item_values; // each item's +0; every item is non-null
};

// The defaults make a season that season_state_check accepts through its fields, so a case needs
// to name only what it changes. Designated initializers must follow declaration order, so moving a
// field here breaks the cases that set it along with others.
struct SeasonSpec {
    std::uint8_t kind = 0;
    std::uint8_t index = 0;
    std::uint32_t flags_34 = 0;
    // When false, the whole chain from +0x370 to the stage list is left out, and the stages passed
    // to season() are not linked anywhere.
    bool rounds = true;
    std::uint8_t state_22c = 0;
    bool owner = true; // the +0x120 object, with its +0x60 set
    // Stored in the +0x120 object, not in the season itself, so it has no effect when owner is
    // false.
    std::uint32_t id = 77;
    std::uint16_t value_39e = 0;
    std::uint8_t byte_4a8 = 0;
    std::uint64_t pointer_4f8 = 0;
};

// Competitions with their seasons and stages, teams and clubs, laid out for one build.
struct StageGame : score_fixture::ScoreMemory {
    // Sets the current season id to 1, which differs from the default season id 77. Without that
    // difference season_state_check could answer true on the id alone and the field cases would
    // prove nothing.
    explicit StageGame(Build build) : ScoreMemory(build) { current_season_id(1); }

    void current_season_id(std::uint32_t id) {
        testkit::synthetic::write_global_u32(writer, MODULE, rvas, SEASON_ID, id);
    }
    // Writes the elements to a fresh block and the begin and end addresses to the field. One spare
    // element is allocated, so an empty list still gets an address of its own: two elements take
    // 24 bytes and end at begin + 16, none take 8 bytes and end at begin. Calling it again on the
    // same field replaces the list.
    void vector_at(std::uint64_t field, const std::vector<std::uint64_t>& elements) {
        const std::uint64_t begin = writer.allocate(8 * (elements.size() + 1));
        for (std::size_t i = 0; i < elements.size(); ++i)
            writer.write_u64(begin + 8 * i, elements[i]);
        testkit::synthetic::write_vector_bounds(writer, field, begin, begin + 8 * elements.size());
    }
    // The item list sits at offset 0 of the stage, so its bounds are written at the stage's own
    // address. That is why a test can damage the list by writing bounds to the stage pointer.
    std::uint64_t stage(const StageSpec& spec) {
        const std::uint64_t laid = object(0x130);
        writer.write_u8(laid + 0x125, spec.kind_125);
        writer.write_u8(laid + 0x123, spec.byte_123);
        writer.write_u8(laid + 0x12c, spec.byte_12c);
        writer.write_u64(laid + 0xe8, spec.flags);
        writer.write_u64(laid + 0xf0, spec.word);
        if (spec.rule_list) {
            const std::uint64_t holder = object(0x20);
            writer.write_u64(holder + 0x18, *spec.rule_list);
            writer.write_u64(laid + 0x70, holder);
        }
        // The list holds pointers to items, and the value is one step further, at each item's +0.
        // Zero values let the lookup go on, while a 7 makes it refuse.
        std::vector<std::uint64_t> items;
        for (std::uint64_t value : spec.item_values) {
            const std::uint64_t item = object(0x10);
            writer.write_u64(item, value);
            items.push_back(item);
        }
        vector_at(laid, items);
        return laid;
    }
    // The stages are reached through season +0x370, then +0x1e0 of that object, then the list at
    // +0x60 of the next. A stage address of 0 is stored as it is, which is how a null stage is
    // tested.
    std::uint64_t season(const SeasonSpec& spec, const std::vector<std::uint64_t>& stages) {
        const std::uint64_t laid = object(0x500);
        writer.write_u8(laid + 0x3a6, spec.kind);
        writer.write_u8(laid + 0x31, spec.index);
        writer.write_u32(laid + 0x34, spec.flags_34);
        writer.write_u16(laid + 0x39e, spec.value_39e);
        writer.write_u8(laid + 0x4a8, spec.byte_4a8);
        writer.write_u64(laid + 0x4f8, spec.pointer_4f8);
        if (spec.owner) {
            const std::uint64_t owner = testkit::synthetic::lay_out_object(writer, 0x70, 0, spec.id);
            // Only the presence of something at +0x60 is set up here; the object has no content of
            // its own.
            writer.write_u64(owner + 0x60, object(8));
            writer.write_u64(laid + 0x120, owner);
        }
        if (spec.rounds) {
            const std::uint64_t rounds = object(0x230);
            writer.write_u8(rounds + 0x22c, spec.state_22c);
            const std::uint64_t holder = object(0x70);
            vector_at(holder + 0x60, stages);
            writer.write_u64(rounds + 0x1e0, holder);
            writer.write_u64(laid + 0x370, rounds);
        }
        return laid;
    }
    // A season of 0 means a competition without a season. The kind at +0xf8 is then what
    // team_competition_rules decides on, whereas with a season the season's kind at +0x3a6 is used
    // first.
    std::uint64_t competition(std::uint64_t season, std::uint8_t kind = 0, std::uint64_t pointer_60 = 0) {
        const std::uint64_t laid = object(0x100);
        writer.write_u64(laid + 0xb0, season);
        writer.write_u8(laid + 0xf8, kind);
        writer.write_u64(laid + 0x60, pointer_60);
        return laid;
    }
    // A competition whose current season is at its stage 0.
    std::uint64_t staged(const StageSpec& spec, SeasonSpec season_spec = {}) {
        return competition(season(season_spec, {stage(spec)}));
    }
    // With nation set, both +0xd8 and +0x170 are filled, because which of them is read depends on
    // the team's +0x2f. The relation list starts out empty, and tests replace it by calling
    // vector_at on +0x118 once the club's address is known.
    std::uint64_t club(bool nation = true, std::uint8_t byte_163 = 0) {
        const std::uint64_t laid = object(0x180);
        if (nation) {
            writer.write_u64(laid + 0xd8, object(8));
            writer.write_u64(laid + 0x170, object(8));
        }
        writer.write_u8(laid + 0x163, byte_163);
        vector_at(laid + 0x118, {});
        return laid;
    }
    // The owner is stored beside the target because club_link_target skips relations whose owner
    // is another club, even when they stand in the club's own list.
    std::uint64_t relation(std::uint64_t target, std::uint64_t owner, std::uint8_t type) {
        const std::uint64_t laid = object(0x40);
        writer.write_u64(laid, target);
        writer.write_u64(laid + 0x8, owner);
        writer.write_u8(laid + 0x30, type);
        return laid;
    }
    // A byte_2f of 0 is a plain team, 1 makes the stage lookup refuse once a nation is found, and
    // 2 is a tied team whose nation is read at club +0x170. A non-zero byte_28 makes
    // team_competition_rules examine the team's own competition first.
    std::uint64_t team(std::uint64_t club, std::uint64_t own_competition, std::uint8_t byte_2f = 0,
                       std::uint8_t byte_28 = 0) {
        const std::uint64_t laid = object(0x60);
        writer.write_u8(laid + 0x28, byte_28);
        writer.write_u8(laid + 0x2f, byte_2f);
        writer.write_u64(laid + 0x30, club);
        writer.write_u64(laid + 0x50, own_competition);
        return laid;
    }
};

// ---- season_kind_excluded and season_state_check ----

TEST(SeasonKindExcluded, Is23And111To122) {
    StageGame game(Build::Reference);
    // The counter is an int on purpose: a std::uint8_t would wrap from 255 to 0 and the loop would
    // not end. The cast happens only when the kind is stored.
    for (int kind = 0; kind < 256; ++kind) {
        const std::uint64_t season = game.season({.kind = static_cast<std::uint8_t>(kind)}, {});
        const bool excluded = kind == 23 || (kind >= 111 && kind <= 122);
        EXPECT_EQ(outcome(season_kind_excluded(game.memory, season)), excluded ? "true" : "false") << kind;
    }
}

// The first case is accepted, and the others change as little as possible from it, so a wrong
// answer points to one field. The season's id is never the current one here, which leaves the
// decision to the fields.
TEST(SeasonStateCheck, FollowsTheSeasonFieldsInOrder) {
    struct Case {
        const char* name;
        SeasonSpec season;
        const char* expected;
    };
    // State 3 fails whatever the kind, as the kind is 0 there. In state 1 the kind matters: 8,
    // 105, 110 and the excluded kinds 23 and 122 fail, while 0 and 123 pass. Kind 8 passes again
    // in state 2, so the kind alone does not refuse.
    const Case cases[] = {
        {"plain season with its rounds", {}, "true"},
        {"bit 6 of +0x34", {.flags_34 = 0x40}, "false"},
        {"bit 17 of +0x34", {.flags_34 = 0x20000}, "false"},
        {"+0x4a8 of 3", {.byte_4a8 = 3}, "false"},
        {"+0x4f8 set", {.pointer_4f8 = 0x10}, "false"},
        {"no rounds, +0x39e other than 0xfffd", {.rounds = false, .value_39e = 5}, "true"},
        {"no rounds, +0x39e of 0xfffd", {.rounds = false, .value_39e = 0xfffd}, "false"},
        {"rounds in state 3", {.state_22c = 3}, "false"},
        {"+0x39e of 0xfffd", {.value_39e = 0xfffd}, "false"},
        {"state 1, kind 0", {.state_22c = 1}, "true"},
        {"state 1, kind 8", {.kind = 8, .state_22c = 1}, "false"},
        {"state 1, kind 105", {.kind = 105, .state_22c = 1}, "false"},
        {"state 1, kind 110", {.kind = 110, .state_22c = 1}, "false"},
        {"state 1, excluded kind 23", {.kind = 23, .state_22c = 1}, "false"},
        {"state 1, excluded kind 122", {.kind = 122, .state_22c = 1}, "false"},
        {"state 1, kind 123", {.kind = 123, .state_22c = 1}, "true"},
        {"state 2, kind 8", {.kind = 8, .state_22c = 2}, "true"},
    };
    for (Build build : BUILDS) {
        for (const Case& c : cases) {
            // A fresh game for each case keeps objects and globals of one case out of the next.
            StageGame game(build);
            EXPECT_EQ(outcome(season_state_check(game.memory, MODULE, game.season(c.season, {}))), c.expected)
                << c.name << " " << gate1_fixture::build_name(build);
        }
    }
}

TEST(SeasonStateCheck, IsTrueOnTheCurrentSeasonIdWhateverTheOtherFields) {
    // Several fields that refuse by themselves are combined: 0x20040 is bit 17 plus bit 6, +0x4a8
    // is 3, +0x4f8 is set, and +0x39e is 0xfffd without rounds. Only a match on the id can then
    // produce true.
    const SeasonSpec refusing{.flags_34 = 0x20040,
                              .rounds = false,
                              .id = 77,
                              .value_39e = 0xfffd,
                              .byte_4a8 = 3,
                              .pointer_4f8 = 0x10};
    for (Build build : BUILDS) {
        StageGame game(build);
        game.current_season_id(77);
        EXPECT_EQ(outcome(season_state_check(game.memory, MODULE, game.season(refusing, {}))), "true");
        // The same fields with another current id give false, which proves that the true above
        // came from the id.
        game.current_season_id(78);
        EXPECT_EQ(outcome(season_state_check(game.memory, MODULE, game.season(refusing, {}))), "false");
        // Without its +0x120 object the season's id is -1.
        SeasonSpec ownerless = refusing;
        ownerless.owner = false;
        // 0xffffffff is -1 as an unsigned 32-bit value, so it matches the id of a season without
        // its +0x120 object.
        game.current_season_id(0xffffffff);
        EXPECT_EQ(outcome(season_state_check(game.memory, MODULE, game.season(ownerless, {}))), "true");
        // The spec still says 77, but without the owner object that number is written nowhere, so
        // it does not match.
        game.current_season_id(77);
        EXPECT_EQ(outcome(season_state_check(game.memory, MODULE, game.season(ownerless, {}))), "false");
    }
}

// Nothing can be read at address 0x10. The error names +0x120, which shows that the id is looked
// up before the other season fields.
TEST(SeasonStateCheck, RefusesAnUnreadableSeason) {
    StageGame game(Build::Reference);
    EXPECT_EQ(outcome(season_state_check(game.memory, MODULE, 0x10)), "season +0x120");
}

// ---- club_link_target ----

TEST(ClubLinkTarget, IsTheTargetOfTheFirstOwnParentRelation) {
    StageGame game(Build::Reference);
    const std::uint64_t parent = game.club();
    const std::uint64_t other = game.club();
    // These are the relation types accepted as parent links; 3, 9 and 21 are the neighbours used
    // below to check the limits.
    for (std::uint8_t type : {std::uint8_t{4}, std::uint8_t{5}, std::uint8_t{6}, std::uint8_t{7},
                              std::uint8_t{8}, std::uint8_t{20}}) {
        const std::uint64_t club = game.club();
        // The order is the test. The first entry has an accepted type but another owner, the next
        // two have the right owner but types 3 and 9, the fourth matches, and the fifth matches
        // too but points elsewhere. Getting parent means the first three were skipped and the
        // search stopped at the first match.
        game.vector_at(club + 0x118, {game.relation(other, other, type), game.relation(other, club, 3),
                                      game.relation(other, club, 9), game.relation(parent, club, type),
                                      game.relation(other, club, type)});
        EXPECT_EQ(outcome(club_link_target(game.memory, club)), hex(parent)) << int{type};
    }
    const std::uint64_t lone = game.club();
    // One entry fails on its owner and the other on its type, so the answer is a null target and
    // not an error.
    game.vector_at(lone + 0x118, {game.relation(parent, other, 4), game.relation(parent, lone, 21)});
    EXPECT_EQ(outcome(club_link_target(game.memory, lone)), "0x0");
    // The relation would match by owner and type, but the club's +0x163 holds 0x10, and that alone
    // makes the target null.
    const std::uint64_t flagged = game.club(true, 0x10);
    game.vector_at(flagged + 0x118, {game.relation(parent, flagged, 4)});
    EXPECT_EQ(outcome(club_link_target(game.memory, flagged)), "0x0");
    const std::uint64_t broken = game.club();
    // The end lies before the beginning, so the list is refused with an error, unlike the null
    // answer for a list without a match.
    testkit::synthetic::write_vector_bounds(game.writer, broken + 0x118, 0x2000, 0x1000);
    EXPECT_EQ(outcome(club_link_target(game.memory, broken)), "club relations");
}

// ---- season_current_stage ----

TEST(SeasonCurrentStage, AnswersTheStageAtTheSeasonsIndexOrRefuses) {
    // The season and the stage are varied separately because both have a kind, and either can lead
    // to a refusal.
    struct Case {
        const char* name;
        SeasonSpec season;
        StageSpec stage;
        std::size_t stages;
        const char* expected; // nullptr: the stage at the index
    };
    // Index 0xff has its own refusal, while 0x80, which is -128 as a signed byte, counts as out of
    // range like an index past the end. Bit 3 of +0x34 is accepted with season kind 14 but refused
    // with kind 2 or without +0x120. Stage kind 8 is accepted when marked at +0x12c or with season
    // kind 1, and refused with kind 2 or without +0x120. Kind 104 is answered, while its neighbour
    // 105 is refused.
    const Case cases[] = {
        {"stage 1 of 2", {.index = 1}, {}, 2, nullptr},
        {"no rounds", {.rounds = false}, {}, 1, "0x128ddb0 @0x128dffa (no season +0x370) not executed"},
        {"index 0xff", {.index = 0xff}, {}, 1, "0x128ddb0 @0x128e0c4 (season +0x31 = 0xff) not executed"},
        {"negative index", {.index = 0x80}, {}, 1, OUT_OF_STAGES},
        {"index past the stages", {.index = 2}, {}, 2, OUT_OF_STAGES},
        {"no stages", {}, {}, 0, OUT_OF_STAGES},
        {"kind 8", {.kind = 8}, {}, 1, "0x128ddb0 @0x128de09 (0x4bdca80) not executed"},
        {"kind 105", {.kind = 105}, {}, 1, "0x128ddb0 @0x128de09 (0x4bdca80) not executed"},
        {"kind 110", {.kind = 110}, {}, 1, "0x128ddb0 @0x128de09 (0x4bdca80) not executed"},
        {"excluded kind 23", {.kind = 23}, {}, 1, "0x128ddb0 @0x128de09 (0x4bdca80) not executed"},
        {"excluded kind 122", {.kind = 122}, {}, 1, "0x128ddb0 @0x128de09 (0x4bdca80) not executed"},
        {"kind 104", {.kind = 104}, {}, 1, nullptr},
        {"bit 3 of +0x34 with kind 14", {.kind = 14, .flags_34 = 0x8}, {}, 1, nullptr},
        {"bit 3 of +0x34 with kind 2",
         {.kind = 2, .flags_34 = 0x8},
         {},
         1,
         "0x128ddb0 @0x128de6b (0x23fa670) not executed"},
        {"bit 3 of +0x34 without +0x120",
         {.flags_34 = 0x8, .owner = false},
         {},
         1,
         "0x128ddb0 @0x128de6b (0x23fa670) not executed"},
        {"stage kind 8 marked at +0x12c", {}, {.kind_125 = 8, .byte_12c = 1}, 1, nullptr},
        {"stage kind 8, kind 1", {.kind = 1}, {.kind_125 = 8}, 1, nullptr},
        {"stage kind 8, kind 2",
         {.kind = 2},
         {.kind_125 = 8},
         1,
         "0x128ddb0 @0x128e482 (error log) not executed"},
        {"stage kind 8 without +0x120",
         {.owner = false},
         {.kind_125 = 8},
         1,
         "0x128ddb0 @0x128e482 (error log) not executed"},
    };
    for (Build build : BUILDS) {
        for (const Case& c : cases) {
            StageGame game(build);
            std::vector<std::uint64_t> stages;
            // The stages share one spec but are separate objects with different addresses, so the
            // printed address tells which index was picked.
            for (std::size_t i = 0; i < c.stages; ++i)
                stages.push_back(game.stage(c.stage));
            const std::uint64_t competition = game.competition(game.season(c.season, stages));
            // stages.at runs only for cases that expect a stage. For index 2 of 2 stages it would
            // throw, so a case of that kind must supply its refusal text.
            const std::string expected = c.expected != nullptr ? c.expected : hex(stages.at(c.season.index));
            EXPECT_EQ(outcome(season_current_stage(game.memory, competition)), expected)
                << c.name << " " << gate1_fixture::build_name(build);
        }
    }
    StageGame game(Build::Reference);
    EXPECT_EQ(outcome(season_current_stage(game.memory, game.competition(0))),
              "0x23eab20 @0x23eab6f (no season) not executed");
    // {0} is a list holding one null pointer, not an empty list. The index is in range, so the
    // refusal is about the null stage and differs from OUT_OF_STAGES.
    const std::uint64_t season = game.season({}, {0});
    EXPECT_EQ(outcome(season_current_stage(game.memory, game.competition(season))),
              "0x128ddb0 @0x128deb7 (null stage: error log) not executed");
}

// ---- stage_rules_lookup ----

TEST(StageRulesLookup, HandsOverTheStagesRules) {
    for (Build build : BUILDS) {
        StageGame game(build);
        const std::uint64_t club = game.club();
        // The word has rule kind 11, which team_competition_rules answers with "no"; the lookup
        // hands it over without judging it. The two items have value 0, so the rule list passes
        // through unmerged.
        const StageSpec listed{
            .flags = 0x10001, .word = 0x0b00, .rule_list = 0x0403020103, .item_values = {0, 0}};
        const std::uint64_t competition = game.staged(listed);
        const std::uint64_t team = game.team(club, 0);
        EXPECT_EQ(text(stage_rules_lookup(game.memory, team, competition, true)),
                  "0x10001 0xb00 0x403020103");
        // With the last argument false the list comes back as 0 although the stage has one. The
        // next case gives the same 0 with the argument true, because that stage has no +0x70
        // object.
        EXPECT_EQ(text(stage_rules_lookup(game.memory, team, competition, false)), "0x10001 0xb00 0x0");
        EXPECT_EQ(text(stage_rules_lookup(game.memory, team, game.staged({.flags = 2, .word = 3}), true)),
                  "0x2 0x3 0x0");
        EXPECT_EQ(text(stage_rules_lookup(game.memory, team,
                                          game.staged({.rule_list = 0x0501, .item_values = {7}}), true)),
                  "0x33e5f90 @0x33e6676: 0x38634e0 / 0x24598e0 (dated rule merge) not transcribed");
    }
}

// Damages both things that only the rule list needs, then calls with and without the list. Success
// without it proves that neither is touched.
TEST(StageRulesLookup, WithoutTheListReadsNeitherTheHolderNorTheItems) {
    StageGame game(Build::Reference);
    const std::uint64_t competition = game.staged({});
    // Dereferences the result unchecked, which holds because a default staged competition has a
    // stage at index 0.
    const std::uint64_t stage = *season_current_stage(game.memory, competition);
    game.writer.write_u64(stage + 0x70, 0x10);
    testkit::synthetic::write_vector_bounds(game.writer, stage, 0x2000, 0x1000);
    const std::uint64_t team = game.team(game.club(), 0);
    EXPECT_EQ(text(stage_rules_lookup(game.memory, team, competition, false)), "0x10 0x300 0x0");
    EXPECT_EQ(text(stage_rules_lookup(game.memory, team, competition, true)), "stage rule list");
}

TEST(StageRulesLookup, GivesNoneOrRefusesBeforeTheStage) {
    StageGame game(Build::Reference);
    const std::uint64_t competition = game.staged({});
    // A null club and a club without a nation both end in "none", not in a refusal, although the
    // competition has a valid stage.
    EXPECT_EQ(text(stage_rules_lookup(game.memory, game.team(0, 0), competition, true)), "none");
    EXPECT_EQ(text(stage_rules_lookup(game.memory, game.team(game.club(false), 0), competition, true)),
              "none");
    EXPECT_EQ(text(stage_rules_lookup(game.memory, game.team(game.club(), 0, 1), competition, true)),
              "0x33e5f90 @0x33e5ffc (team +0x2f = 1: 0x239f070) not executed");
    // A nation at +0x170 only: the tied team of kind 2 finds it.
    const std::uint64_t club = game.club(false);
    game.writer.write_u64(club + 0x170, game.object(8));
    EXPECT_EQ(text(stage_rules_lookup(game.memory, game.team(club, 0, 2), competition, true)),
              "0x10 0x300 0x0");
    // The same club gives none for a plain team, since +0xd8 is unset and +0x170 is not a fallback
    // for it.
    EXPECT_EQ(text(stage_rules_lookup(game.memory, game.team(club, 0, 0), competition, true)), "none");
    // State 3 ends in "none" even though a stage is there, whereas the index 0xff below brings
    // back the refusal text of season_current_stage.
    const std::uint64_t finished = game.staged({}, {.state_22c = 3});
    EXPECT_EQ(text(stage_rules_lookup(game.memory, game.team(game.club(), 0), finished, true)), "none");
    const std::uint64_t unstaged = game.staged({}, {.index = 0xff});
    EXPECT_EQ(text(stage_rules_lookup(game.memory, game.team(game.club(), 0), unstaged, true)),
              "0x128ddb0 @0x128e0c4 (season +0x31 = 0xff) not executed");
}

// For this stage kind two questions decide. When the team's +0x50 is the competition asked about,
// the rules are given if the stage is marked at +0x123 or +0x12c, and none otherwise. When it is
// another competition, the lookup refuses, at a different place for marked and unmarked stages.
TEST(StageRulesLookup, AStageOfKind0xffNeedsTheTeamsOwnCompetition) {
    struct Case {
        const char* name;
        StageSpec stage;
        bool own;
        const char* expected;
    };
    const Case cases[] = {
        {"unmarked, own", {.kind_125 = 0xff}, true, "none"},
        {"unmarked, another's",
         {.kind_125 = 0xff},
         false,
         "0x33e5f90 @0x33e63a7 (recursive call) not executed"},
        {"marked at +0x123, own", {.kind_125 = 0xff, .byte_123 = 1}, true, "0x10 0x300 0x0"},
        {"marked at +0x12c, own", {.kind_125 = 0xff, .byte_12c = 1}, true, "0x10 0x300 0x0"},
        {"marked, another's",
         {.kind_125 = 0xff, .byte_12c = 1},
         false,
         "0x33e5f90 @0x33e62f5 (recursive call) not executed"},
    };
    for (const Case& c : cases) {
        StageGame game(Build::Reference);
        const std::uint64_t competition = game.staged(c.stage);
        // The other competition is a real object without a season, so the two cases differ by the
        // address at team +0x50 and not by a null there.
        const std::uint64_t team = game.team(game.club(), c.own ? competition : game.competition(0));
        EXPECT_EQ(text(stage_rules_lookup(game.memory, team, competition, true)), c.expected) << c.name;
    }
}

// ---- team_competition_rules ----

TEST(TeamCompetitionRules, SeasonAndCompetitionKindsThatGiveNo) {
    for (Build build : BUILDS) {
        StageGame game(build);
        const std::uint64_t team = game.team(game.club(), 0);
        for (int kind = 0; kind < 256; ++kind) {
            const std::uint8_t k = static_cast<std::uint8_t>(kind);
            const bool no = k == 9 || k == 13 || k == 24 || k == 104;
            // Large enough for the kind at +0x3a6 and the pointer at +0x370, which are the only
            // fields set.
            const std::uint64_t unreadable_season = game.object(0x3b0);
            game.writer.write_u8(unreadable_season + 0x3a6, k);
            game.writer.write_u64(unreadable_season + 0x370, 0x10);
            // Past step 1 the unreadable rounds refuse: no decides before any of that is read.
            EXPECT_EQ(text(team_competition_rules(game.memory, MODULE, team,
                                                  game.competition(unreadable_season), true)),
                      no ? "no" : "season +0x370 +0x22c")
                << kind;
            // Without a season the competition's own kind decides; past it the team's +0x28 refuses.
            const std::uint64_t seasonless = game.competition(0, k);
            // Kinds 13 and 104 give no only as season kinds. Kind 13 on a competition without a
            // season gets past this step and reaches the refusal at the team's +0x28.
            const bool no_without = k == 9 || k == 24;
            EXPECT_EQ(
                text(team_competition_rules(game.memory, MODULE, game.team(0, 0, 0, 1), seasonless, true)),
                no_without ? "no" : "0x12384b0 @0x1238558 (0x3b020a0) not executed")
                << kind;
        }
    }
}

// The competition asked about is always a valid staged one, so the outcome depends on the team's
// own competition: it must exist, have +0x60 set and be of kind 0, 1 or 14. Otherwise the call
// refuses instead of answering no.
TEST(TeamCompetitionRules, ATeamWithItsByte28NeedsItsCompetitionOfKind0Or1Or14) {
    struct Case {
        const char* name;
        bool competition;
        bool pointer_60;
        std::uint8_t kind;
        const char* expected;
    };
    const char* const unported = "0x12384b0 @0x1238558 (0x3b020a0) not executed";
    const Case cases[] = {
        {"kind 0", true, true, 0, "ok 0x10 0x300 0x0"},   {"kind 1", true, true, 1, "ok 0x10 0x300 0x0"},
        {"kind 14", true, true, 14, "ok 0x10 0x300 0x0"}, {"kind 2", true, true, 2, unported},
        {"no +0x60", true, false, 0, unported},           {"no competition", false, false, 0, unported},
    };
    for (const Case& c : cases) {
        StageGame game(Build::Reference);
        const std::uint64_t competition = game.staged({});
        // The 8 is merely a non-zero value for +0x60; no object is laid out at that address.
        const std::uint64_t own = c.competition ? game.competition(0, c.kind, c.pointer_60 ? 8 : 0) : 0;
        const std::uint64_t team = game.team(game.club(), own, 0, 1);
        EXPECT_EQ(text(team_competition_rules(game.memory, MODULE, team, competition, true)), c.expected)
            << c.name;
    }
}

TEST(TeamCompetitionRules, TheStagesRulesDecideWhenItHasThem) {
    struct Case {
        const char* name;
        StageSpec stage;
        bool linked;
        std::uint8_t byte_2f;
        const char* expected;
    };
    // The rule kind is byte 1 of the word: 0x0b00 gives 11 and "no", while 0x000b gives 0 there
    // and passes. Bit 16 of the flags, 0x10000, turns a linked club away, but 0x8000 is bit 15 and
    // does not. An unlinked club passes with bit 16, and so does a tied team with +0x2f of 2.
    const Case cases[] = {
        {"rule kind 3", {.word = 0x0300, .rule_list = 0x21}, false, 0, "ok 0x10 0x300 0x21"},
        {"rule kind 0xff", {.word = 0xff00}, false, 0, "no"},
        {"rule kind 11", {.word = 0x0b00}, false, 0, "no"},
        {"rule kind 11 in byte 0 only", {.word = 0x000b}, false, 0, "ok 0x10 0xb 0x0"},
        {"linked club, bit 16", {.flags = 0x10000}, true, 0, "no"},
        {"linked club without bit 16", {.flags = 0x8000}, true, 0, "ok 0x8000 0x300 0x0"},
        {"unlinked club, bit 16", {.flags = 0x10000}, false, 0, "ok 0x10000 0x300 0x0"},
        {"tied team, linked club, bit 16", {.flags = 0x10000}, true, 2, "ok 0x10000 0x300 0x0"},
    };
    for (Build build : BUILDS) {
        for (const Case& c : cases) {
            StageGame game(build);
            const std::uint64_t club = game.club();
            // Type 6 is one of the types club_link_target accepts, and the target is a real club,
            // so the club counts as linked.
            if (c.linked) game.vector_at(club + 0x118, {game.relation(game.club(), club, 6)});
            const std::uint64_t team = game.team(club, 0, c.byte_2f);
            EXPECT_EQ(text(team_competition_rules(game.memory, MODULE, team, game.staged(c.stage), true)),
                      c.expected)
                << c.name << " " << gate1_fixture::build_name(build);
        }
    }
}

TEST(TeamCompetitionRules, WithoutStageRulesTheCompetitionKindDecides) {
    for (Build build : BUILDS) {
        for (int kind = 0; kind < 30; ++kind) {
            const std::uint8_t k = static_cast<std::uint8_t>(kind);
            StageGame game(build);
            // A club without a nation: the stage lookup gives none.
            const std::uint64_t team = game.team(game.club(false), game.competition(0));
            // These kinds give "ok none": a positive answer that carries no stage rules. Both the
            // club and the team's own competition must be non-null here, since either being null
            // gives "no" for kind 2 as well.
            const bool ok = k == 2 || k == 4 || k == 5 || k == 12 || k == 21 || k == 22;
            EXPECT_EQ(text(team_competition_rules(game.memory, MODULE, team, game.competition(0, k), true)),
                      ok ? "ok none" : "no")
                << kind;
        }
    }
}

// Starts from a combination that gives "ok none" and then changes one thing at a time, so each
// "no" can be put down to that change. Competition kind 2 is used because it is accepted by
// itself.
TEST(TeamCompetitionRules, WithoutStageRulesTheseGiveNo) {
    StageGame game(Build::Reference);
    game.current_season_id(77);
    const std::uint64_t competition = game.competition(0, 2);
    const std::uint64_t club = game.club(false);
    const std::uint64_t plain = game.competition(0);
    EXPECT_EQ(text(team_competition_rules(game.memory, MODULE, game.team(club, plain), competition, true)),
              "ok none");
    EXPECT_EQ(text(team_competition_rules(game.memory, MODULE, game.team(0, plain), competition, true)),
              "no");
    EXPECT_EQ(text(team_competition_rules(game.memory, MODULE, game.team(club, 0), competition, true)), "no");
    // A nation-less club makes the lookup give none for a tied team of kind 1 too.
    EXPECT_EQ(text(team_competition_rules(game.memory, MODULE, game.team(club, plain, 1), competition, true)),
              "no");
    // The team's own competition now has a season with the current id 77, for which
    // season_state_check answers true, and the result turns to "no".
    const std::uint64_t current = game.competition(game.season({.id = 77}, {}));
    EXPECT_EQ(text(team_competition_rules(game.memory, MODULE, game.team(club, current), competition, true)),
              "no");
    // Both changes are needed for season_state_check to answer false: id 78 avoids the match with
    // 77, and state 3 fails on the fields. With state 0 the fields alone would make it true.
    const std::uint64_t other = game.competition(game.season({.state_22c = 3, .id = 78}, {}));
    EXPECT_EQ(text(team_competition_rules(game.memory, MODULE, game.team(club, other), competition, true)),
              "ok none");
    // Same kind 2, but with a non-zero +0x60 on the competition asked about, which is enough for a
    // "no".
    EXPECT_EQ(text(team_competition_rules(game.memory, MODULE, game.team(club, plain),
                                          game.competition(0, 2, 8), true)),
              "no");
}

// A refusal must not be treated like "none": falling back to the competition's kind would turn an
// undecided case into an answer. Index 3 with a single stage makes the lookup refuse.
TEST(TeamCompetitionRules, PassesTheLookupsRefusalOn) {
    StageGame game(Build::Reference);
    const std::uint64_t team = game.team(game.club(), 0);
    EXPECT_EQ(text(team_competition_rules(game.memory, MODULE, team, game.staged({}, {.index = 3}), true)),
              OUT_OF_STAGES);
    // An unreadable competition is also reported as an error naming the field, not as "no".
    EXPECT_EQ(text(team_competition_rules(game.memory, MODULE, team, 0x10, true)), "competition season");
}

} // namespace
} // namespace tessary::interest27::native::stage_rules_test
