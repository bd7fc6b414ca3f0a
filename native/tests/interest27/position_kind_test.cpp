/*
 * Checks how a stage position's kind is refined from game memory: which case of the switch a kind
 * leads to, and what the team check and the two sub-stage cases make of the record. The tests lay
 * out objects in a synthetic memory through RefineGame, run the function on a record of their own,
 * and as a rule compare one string holding either the kind and position left or the refusal. The
 * refusals double as landmarks, since their text shows how far a check got. Objects that point at
 * each other are laid out in steps, the club before its teams and links.
 */
#include "interest27/native/position_kind.hpp"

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
namespace tessary::interest27::native::position_kind_test {
namespace {

using gate1_fixture::Build;
using gate1_fixture::build_name;
using gate1_fixture::BUILDS;
using score_fixture::hex;
using score_fixture::MODULE;
using score_fixture::outcome;
using score_fixture::UNKNOWN_RVA;
namespace kit = testkit::synthetic;

// Addresses in the reference build's numbering. RefineGame hands them to the table layout along
// with the address translation, so the same constants serve a translated build. The tests pick the
// target for a kind themselves, so the pairs used below need not be the game's own.
constexpr std::uint64_t TEAM_CHECK = 0x13d5e20;
constexpr std::uint64_t TEAM_CHECK_117 = 0x13d60e0;
constexpr std::uint64_t UNCHANGED = 0x13d610f;
constexpr std::uint64_t FIRST_SUB_STAGE = 0x13d5e2e;
constexpr std::uint64_t SUB_STAGE_RULES = 0x13d6026;
constexpr std::uint64_t KIND_10_CASE = 0x13d5ef8;
// A target the port cannot place is refused with this same text, so the string alone does not tell
// a real kind-10 case from an unknown one.
const char* const KIND_10 = "0x13d5df0: kind 10 refinement (0x13d5ef8)";
// The team check's two landmarks: this one comes out of a match in the club's list or of the
// second pass over the links, the next one out of the first pass.
const char* const TEAM_REFUSAL = "0x12bc280: 0x12bc2b4";
const char* const LINK_REFUSAL = "0x120b2c0: 0x120b38b";

// The defaults keep side effects visible: position 3 is above the null-team floor of 1, so that
// check changes only the kind, and the default id is not 117, the one id the kind-9 cases treat
// specially.
StagePosition record_of(std::uint8_t kind, std::int8_t position = 3, std::uint32_t first_id = 0xffffffff) {
    return StagePosition{.first_id = first_id, .kind = kind, .position = position};
}

// The kind and position a refinement left, or its refusal.
std::string text(const Ported<void>& result, const StagePosition& record) {
    // A refusal replaces the record in the text, so a case that expects one says nothing about
    // what the record holds by then.
    if (!result) return std::string(result.error().text());
    return "kind " + std::to_string(record.kind) + " position " + std::to_string(record.position);
}

// Stages with their sub-stages, teams, clubs and links, laid out for one build.
struct RefineGame : score_fixture::ScoreMemory {
    // `cases` maps a kind to the reference address its table entry is to lead to. The table can
    // only be laid out here, once the base has set up the writer and the address translation for
    // the build.
    explicit RefineGame(Build build, const std::map<std::uint8_t, std::uint64_t>& cases = {})
        : ScoreMemory(build) {
        kit::lay_out_position_kind_table(writer, MODULE, rvas, cases);
    }

    // A club of 0 gives a team outside a club. With byte_28 left at 0 the team check does not read
    // the club's list, so a test about links need not lay one out.
    std::uint64_t team(std::uint64_t club, std::uint8_t byte_28 = 0, std::uint8_t byte_2f = 0,
                       std::uint32_t id = 7) {
        return kit::lay_out_g1_team(writer, {.id = id, .byte_28 = byte_28, .club = club, .byte_2f = byte_2f});
    }
    std::uint64_t club(const std::vector<std::uint64_t>& teams, std::uint8_t byte_163 = 0) {
        return kit::lay_out_g1_club(writer, {.teams = teams, .byte_163 = byte_163});
    }
    // Gives an existing club its list. A team needs its club's address and the list needs the
    // team's, so the list has to come last. The extra element gives an empty list storage too,
    // with begin equal to end; two teams give an end of begin + 16.
    void teams(std::uint64_t club, const std::vector<std::uint64_t>& list) {
        const std::uint64_t begin = writer.allocate(8 * (list.size() + 1));
        for (std::size_t i = 0; i < list.size(); ++i)
            writer.write_u64(begin + 8 * i, list[i]);
        kit::write_vector_bounds(writer, club + 0x18, begin, begin + 8 * list.size());
    }
    // Called once the club exists, because a link names its owner by address. The club receives
    // the addresses of the laid links in the order given, and the tests about passes depend on
    // that order.
    void links(std::uint64_t club, const std::vector<kit::ClubLinkLayout>& links) {
        std::vector<std::uint64_t> laid;
        for (const kit::ClubLinkLayout& link : links)
            laid.push_back(kit::lay_out_club_link(writer, link));
        kit::write_g1_club_links(writer, club, laid);
    }
    // A league sub-stage whose rows can be read, with the first kind-2 rule's byte `rule_byte` (no rule
    // without one).
    std::uint64_t sub_stage(std::optional<std::uint8_t> rule_byte = std::nullopt,
                            std::map<std::uint64_t, std::uint64_t> slots = {}) {
        // Without a byte the list of rules stays empty, which is a different case from a rule
        // whose byte is 0.
        std::vector<std::uint64_t> rules;
        if (rule_byte)
            rules.push_back(kit::lay_out_settings_rule(
                writer, MODULE, rvas, {.class_rva = kit::settings_rule_class(2), .byte_19 = *rule_byte}));
        // Starts from the slots of a known league class and overwrites only those the caller
        // names, so one unknown function is the single reason for a refusal.
        std::map<std::uint64_t, std::uint64_t> all = kit::league_stage_position_slots();
        for (const auto& [slot, rva] : slots)
            all[slot] = rva;
        return kit::lay_out_league_sub_stage(
            writer, MODULE, rvas, {.settings = kit::lay_out_league_settings(writer, rules), .slots = all});
    }
};

// ---- the switch ----

TEST(PositionKindRefinement, LeavesKindsOutsideTheSwitchWithoutARead) {
    // Stage and team are null here, so a kind that entered a case by mistake would show up as a
    // changed record, a refusal or a logged read.
    for (Build build : BUILDS) {
        RefineGame game(build);
        // 0 and 20 lie just outside the switch's 1 to 19, and 0xff is the largest byte. Kind 5
        // uses table entry 4, so the index is the kind minus one and kind 0 must be turned away
        // before an index is formed.
        for (const std::uint8_t kind : {0, 20, 0xff}) {
            StagePosition record = record_of(kind);
            // Laying out the table may itself touch memory, so the log is emptied right before the
            // call under test.
            game.memory.clear_read_log();
            EXPECT_EQ(text(position_kind_refinement(game.memory, MODULE, record, 0, 0), record),
                      text({}, record_of(kind)));
            EXPECT_TRUE(game.memory.read_log().empty()) << int{kind} << " " << build_name(build);
        }
    }
}

// The target decides, not the kind's number: each case points one kind at one address and expects
// that address's behaviour. The id matters only at TEAM_CHECK_117, where 117 runs the team check
// and 118 leaves kind 9 as it was.
TEST(PositionKindRefinement, DispatchesOnTheKindThroughTheGameTable) {
    // The null team makes the team check visible: kind 11 at a position of at least 1.
    struct Case {
        const char* name;
        std::uint64_t target;
        std::uint8_t kind;
        std::uint32_t first_id;
        const char* expected;
    };
    const Case cases[] = {
        {"the team check", TEAM_CHECK, 1, 0xffffffff, "kind 11 position 3"},
        {"the team check of the last kind", TEAM_CHECK, 19, 0xffffffff, "kind 11 position 3"},
        {"the team check of id 117", TEAM_CHECK_117, 9, 117, "kind 11 position 3"},
        {"another id skips the team check", TEAM_CHECK_117, 9, 118, "kind 9 position 3"},
        {"the case leaving the record", UNCHANGED, 2, 0xffffffff, "kind 2 position 3"},
        {"the kind-10 case", KIND_10_CASE, 10, 0xffffffff, KIND_10},
        {"a case the port does not know", UNKNOWN_RVA, 4, 0xffffffff, KIND_10},
    };
    for (Build build : BUILDS) {
        for (const Case& c : cases) {
            RefineGame game(build, {{c.kind, c.target}});
            StagePosition record = record_of(c.kind, 3, c.first_id);
            EXPECT_EQ(text(position_kind_refinement(game.memory, MODULE, record, 0, 0), record), c.expected)
                << c.name << " " << build_name(build);
        }
    }
}

TEST(PositionKindRefinement, RefusesATargetWithoutTranslation) {
    // The entry leads one byte past the team check's case: no function of the reference build in the
    // translated one, and no case the port knows in the reference build.
    for (Build build : BUILDS) {
        RefineGame game(build);
        const std::uint64_t table = game.rvas(0x4df0f14);
        // A table entry is a signed 32-bit offset from the table itself. In the reference build
        // this writes 0x13d5e21 - 0x4df0f14 = -0x3a1b0f3, negative because the code lies below the
        // table. Entry 4, at 4 bytes each, belongs to kind 5 and replaces what the constructor
        // laid out.
        game.i32(MODULE + table + 4 * 4, static_cast<std::int64_t>(game.rvas(TEAM_CHECK) + 1 - table));
        StagePosition record = record_of(5);
        EXPECT_EQ(text(position_kind_refinement(game.memory, MODULE, record, 0, 0), record), KIND_10)
            << build_name(build);
    }
}

// Kind 19 is inside the switch, so the table is needed and the refusal names its address. A kind
// outside the switch would return before reading anything.
TEST(PositionKindRefinement, RefusesAnUnreadableTable) {
    testkit::SegmentMemory empty;
    StagePosition record = record_of(19);
    EXPECT_EQ(text(position_kind_refinement(empty, MODULE, record, 0, 0), record), "G 0x4df0f14");
}

// ---- the team check ----

TEST(TeamClubLinkCheck, ANullTeamIsKind11AtAPositionOfAtLeast1) {
    // The position becomes the larger of itself and 1, compared as signed: -128 gives 1, while 5
    // stays 5. The whole record is compared, so the first id must survive as well.
    struct Case {
        std::int8_t position;
        std::int8_t expected;
    };
    const Case cases[] = {{-1, 1}, {0, 1}, {1, 1}, {2, 2}, {5, 5}, {-128, 1}};
    // One build is enough for the team check: it takes no module address and so has nothing to
    // translate.
    RefineGame game(Build::Reference);
    for (const Case& c : cases) {
        StagePosition record = record_of(1, c.position);
        ASSERT_TRUE(team_club_link_check(game.memory, 0, record)) << int{c.position};
        EXPECT_EQ(record, record_of(11, c.expected)) << int{c.position};
    }
}

// With byte +0x28 set, the list is searched from index 1, and a match is judged by the entry
// before it. {OTHER, TEAM} matches at 1 with a team before it and refuses there; {0, TEAM} matches
// with a null before it and ends with the record unchanged. No match lets the check go on to the
// links.
TEST(TeamClubLinkCheck, LooksForTheTeamFromTheSecondEntryOfItsClubsList) {
    // A link that refuses if the club's links are reached tells a check that went on from one that ended.
    const std::uint64_t TEAM = 1; // stands for the team itself
    // A bare number that only has to differ from the team's address and from 0.
    const std::uint64_t OTHER = 0x5000;
    struct Case {
        const char* name;
        std::vector<std::uint64_t> list;
        std::uint8_t byte_28;
        const char* expected;
    };
    const Case cases[] = {
        {"the team first, another after it: not looked at", {TEAM, OTHER}, 1, LINK_REFUSAL},
        {"the team first and again second: the first is never compared", {TEAM, TEAM}, 1, TEAM_REFUSAL},
        {"a team before it", {OTHER, TEAM}, 1, TEAM_REFUSAL},
        {"a null entry before it", {0, TEAM}, 1, "kind 4 position 3"},
        {"the team third after a null entry", {OTHER, 0, TEAM}, 1, "kind 4 position 3"},
        {"not in the list", {OTHER, OTHER}, 1, LINK_REFUSAL},
        {"byte +0x28 clear: the list is not read", {OTHER, TEAM}, 0, LINK_REFUSAL},
    };
    for (const Case& c : cases) {
        RefineGame game(Build::Reference);
        // The club starts with an empty list, and the real one follows below once the team's
        // address is known.
        const std::uint64_t club = game.club({});
        const std::uint64_t team = game.team(club, c.byte_28);
        std::vector<std::uint64_t> list = c.list;
        for (std::uint64_t& entry : list)
            if (entry == TEAM) entry = team;
        game.teams(club, list);
        // A link the first pass refuses on, so "kind 4 position 3" proves that the check ended
        // before the links rather than finding none.
        game.links(club, {{.target = 0x10, .owner = club, .type = 4}});
        StagePosition record = record_of(4);
        EXPECT_EQ(text(team_club_link_check(game.memory, team, record), record), c.expected) << c.name;
    }
}

// The first pass takes the club's own links of the parent types and refuses on one that has an
// object; bit 4 of +0x163 skips this pass. The second takes the club's own links with both flags
// and looks at the first element of the object's vector. A missing object ends the first pass, but
// only skips the link in the second.
TEST(TeamClubLinkCheck, WalksTheClubsLinksInTwoPasses) {
    const std::uint64_t CLUB = 1; // stands for the team's own club
    const std::uint64_t OTHER = 0x5000;
    // The second pass wants both bits at once, which is why each bit is also tried alone.
    const std::uint32_t BOTH = 0x40 | 0x8000;
    // The defaults describe a link both passes ignore: the club's own, type 0, no flags, no
    // object. `vector` being optional keeps a link without an object apart from one whose vector
    // is empty.
    struct Link {
        std::uint64_t owner = CLUB;
        std::uint8_t type = 0;
        std::uint32_t flags = 0;
        bool object = false;                              // a non-null link object for the first pass
        std::optional<std::vector<std::uint64_t>> vector; // the second pass's object and its vector
    };
    struct Case {
        const char* name;
        std::vector<Link> links;
        std::uint8_t byte_163;
        const char* expected;
    };
    // Where a second link follows, it would refuse if reached. An unchanged record therefore shows
    // that the pass ended at the first link, and a refusal that the first link was merely skipped.
    // The second-pass cases set byte 0x10 to keep the first pass out.
    const Case cases[] = {
        {"no links", {}, 0, "kind 4 position 3"},
        {"a parent link with its object", {{.type = 4, .object = true}}, 0, LINK_REFUSAL},
        {"type 8 with its object", {{.type = 8, .object = true}}, 0, LINK_REFUSAL},
        {"type 20 with its object", {{.type = 20, .object = true}}, 0, LINK_REFUSAL},
        {"type 9 is skipped", {{.type = 9, .object = true}}, 0, "kind 4 position 3"},
        {"type 3 is skipped", {{.type = 3, .object = true}}, 0, "kind 4 position 3"},
        {"another club's link is skipped",
         {{.owner = OTHER, .type = 4, .object = true}},
         0,
         "kind 4 position 3"},
        {"a parent link without its object ends the first pass",
         {{.type = 5}, {.type = 6, .object = true}},
         0,
         "kind 4 position 3"},
        {"bit 4 of +0x163 skips the first pass", {{.type = 4, .object = true}}, 0x10, "kind 4 position 3"},
        {"a flagged link whose vector starts with a pointer",
         {{.flags = BOTH, .vector = {{0x10}}}},
         0x10,
         TEAM_REFUSAL},
        {"a flagged link whose vector starts with 0",
         {{.flags = BOTH, .vector = {{0, 0x10}}}, {.flags = BOTH, .vector = {{0x10}}}},
         0x10,
         "kind 4 position 3"},
        {"0x40 without 0x8000 is skipped", {{.flags = 0x40, .vector = {{0x10}}}}, 0x10, "kind 4 position 3"},
        {"0x8000 without 0x40 is skipped",
         {{.flags = 0x8000, .vector = {{0x10}}}},
         0x10,
         "kind 4 position 3"},
        {"a flagged link of another club is skipped",
         {{.owner = OTHER, .flags = BOTH, .vector = {{0x10}}}},
         0x10,
         "kind 4 position 3"},
        {"a flagged link without its object is skipped",
         {{.flags = BOTH}, {.flags = BOTH, .vector = {{0x10}}}},
         0x10,
         TEAM_REFUSAL},
        {"an empty vector is skipped",
         {{.flags = BOTH, .vector = {{}}}, {.flags = BOTH, .vector = {{0x10}}}},
         0x10,
         TEAM_REFUSAL},
        {"both passes: the first one's refusal comes first",
         {{.flags = BOTH, .vector = {{0x10}}}, {.type = 7, .object = true}},
         0,
         LINK_REFUSAL},
    };
    for (const Case& c : cases) {
        RefineGame game(Build::Reference);
        const std::uint64_t club = game.club({}, c.byte_163);
        const std::uint64_t team = game.team(club);
        std::vector<kit::ClubLinkLayout> links;
        for (const Link& link : c.links) {
            kit::ClubLinkLayout laid{
                .owner = link.owner == CLUB ? club : link.owner, .flags_1c = link.flags, .type = link.type};
            if (link.object) laid.target = game.object(0x40);
            if (link.vector) laid.target = kit::lay_out_link_object(game.writer, *link.vector);
            links.push_back(laid);
        }
        game.links(club, links);
        StagePosition record = record_of(4);
        EXPECT_EQ(text(team_club_link_check(game.memory, team, record), record), c.expected) << c.name;
    }
}

TEST(TeamClubLinkCheck, EndsBeforeTheLinksForATeamOutsideAClub) {
    // The same refusing link is laid out in all three cases, so only the team's byte +0x2f and its
    // club pointer decide whether the links are reached. Byte +0x28 is 0, which keeps the club's
    // list out of it.
    struct Case {
        const char* name;
        bool club;
        std::uint8_t byte_2f;
        const char* expected;
    };
    const Case cases[] = {
        {"a club team", true, 0, LINK_REFUSAL},
        {"byte +0x2f set", true, 1, "kind 4 position 3"},
        {"no club", false, 0, "kind 4 position 3"},
    };
    for (const Case& c : cases) {
        RefineGame game(Build::Reference);
        const std::uint64_t club = game.club({});
        game.links(club, {{.target = 0x10, .owner = club, .type = 4}});
        const std::uint64_t team = game.team(c.club ? club : 0, 0, c.byte_2f);
        StagePosition record = record_of(4);
        EXPECT_EQ(text(team_club_link_check(game.memory, team, record), record), c.expected) << c.name;
    }
}

// ---- the sub-stage cases ----

TEST(PositionKindRefinement, RefinesByTheFirstSubStagesRowOfTheTeam) {
    // The case behind FIRST_SUB_STAGE gives kind 12 when the stage has no sub-stages, or when the
    // team's row in the first one has a negative byte +0xd8. It leaves the kind alone when the
    // first sub-stage is null, the team has no row, or the byte is not negative.
    struct Case {
        const char* name;
        bool no_sub_stages = false;
        bool null_first = false;
        std::map<std::uint64_t, std::uint64_t> slots;
        // Read as signed: 0x80 is -128 and gives kind 12, 0x7f is 127 and leaves kind 2.
        std::optional<std::uint8_t> row_byte; // the team's row; none: no row of the team
        const char* expected = "";
    };
    // A function is accepted for its own slot only: one known from slot 0x2b8 is refused in 0x2c0.
    // Those two slots share one refusal text with 0x2d0, so the text does not say which of them
    // failed. The wrapper in slot 0x2f0 is known and leads to the same row.
    const Case cases[] = {
        {.name = "no sub-stages", .no_sub_stages = true, .expected = "kind 12 position 3"},
        {.name = "a null first sub-stage",
         .null_first = true,
         .row_byte = 0x80,
         .expected = "kind 2 position 3"},
        {.name = "a negative row byte", .row_byte = 0x80, .expected = "kind 12 position 3"},
        {.name = "row byte 0x7f", .row_byte = 0x7f, .expected = "kind 2 position 3"},
        {.name = "no row of the team", .expected = "kind 2 position 3"},
        {.name = "the wrapper class of slot 0x2f0",
         .slots = {{0x2f0, 0x13639c0}},
         .row_byte = 0x80,
         .expected = "kind 12 position 3"},
        {.name = "an unknown class of slot 0x2f0",
         .slots = {{0x2f0, UNKNOWN_RVA}},
         .row_byte = 0x80,
         .expected = "sub-stage vt+0x2f0: untranscribed class"},
        {.name = "an unknown class of slot 0x2b8",
         .slots = {{0x2b8, UNKNOWN_RVA}},
         .row_byte = 0x80,
         .expected = "sub-stage vt+0x2c0/0x2b8/0x2d0: untranscribed class"},
        {.name = "slot 0x2c0 holding slot 0x2b8's function",
         .slots = {{0x2c0, 0x6f8aa0}},
         .row_byte = 0x80,
         .expected = "sub-stage vt+0x2c0/0x2b8/0x2d0: untranscribed class"},
        {.name = "an unknown class of slot 0x3a0",
         .slots = {{0x3a0, UNKNOWN_RVA}},
         .row_byte = 0x80,
         .expected = "sub-stage vt+0x3a0: untranscribed class"},
        {.name = "an unknown class of slot 0x3d8",
         .slots = {{0x3d8, UNKNOWN_RVA}},
         .row_byte = 0x80,
         .expected = "sub-stage vt+0x3d8: untranscribed class"},
    };
    for (Build build : BUILDS) {
        for (const Case& c : cases) {
            RefineGame game(build, {{2, FIRST_SUB_STAGE}});
            const std::uint64_t team = game.team(0, 0, 0, 7);
            const std::uint64_t sub_stage = game.sub_stage(std::nullopt, c.slots);
            const std::uint64_t other = game.team(0, 0, 0, 8);
            // Another team's row comes first and has a negative byte. Reading the wrong row would
            // turn the cases for 0x7f and for a missing row into kind 12.
            std::vector<kit::SubStageRowLayout> rows = {{.team = other, .byte_d8 = 0x80}};
            if (c.row_byte) rows.push_back({.team = team, .byte_d8 = *c.row_byte});
            kit::write_sub_stage_rows(game.writer, sub_stage, rows);
            std::vector<std::uint64_t> sub_stages;
            // The second sub-stage is a full one. With a null first and a row byte of 0x80,
            // looking further would give kind 12; the expected kind 2 shows that only the first
            // entry counts.
            if (!c.no_sub_stages) sub_stages = {c.null_first ? 0 : sub_stage, sub_stage};
            const std::uint64_t stage = kit::lay_out_refined_stage(game.writer, {.sub_stages = sub_stages});
            StagePosition record = record_of(2);
            EXPECT_EQ(text(position_kind_refinement(game.memory, MODULE, record, stage, team), record),
                      c.expected)
                << c.name << " " << build_name(build);
        }
    }
}

// Kind 19 needs all of these together: a competition with a non-null +0x60, a stage kind other
// than the refused 2, and a kind-2 rule with a positive byte. Each case starts from the passing
// set and takes one thing away. The team is null throughout, and the record still does not become
// kind 11, so this case does without the team check.
TEST(PositionKindRefinement, RefinesByTheFirstLeagueSubStagesRule) {
    struct Case {
        const char* name;
        // Three states: no value means the stage has no competition, 0 a competition whose +0x60
        // is null, and 0x10 merely something that is not null.
        std::optional<std::uint64_t> competition_60 = 0x10;
        std::uint8_t stage_kind = 0;
        std::optional<std::uint8_t> rule_byte;
        std::map<std::uint64_t, std::uint64_t> slots;
        const char* expected = "";
    };
    const Case cases[] = {
        {.name = "a rule byte of 1", .rule_byte = 1, .expected = "kind 19 position 3"},
        {.name = "stage kind 1", .stage_kind = 1, .rule_byte = 1, .expected = "kind 19 position 3"},
        {.name = "stage kind 14", .stage_kind = 14, .rule_byte = 1, .expected = "kind 19 position 3"},
        {.name = "stage kind 2", .stage_kind = 2, .rule_byte = 1, .expected = "kind 3 position 3"},
        {.name = "a rule byte of 0", .rule_byte = 0, .expected = "kind 3 position 3"},
        {.name = "a negative rule byte", .rule_byte = 0x80, .expected = "kind 3 position 3"},
        {.name = "no kind-2 rule", .expected = "kind 3 position 3"},
        {.name = "no competition",
         .competition_60 = std::nullopt,
         .rule_byte = 1,
         .expected = "kind 3 position 3"},
        {.name = "a competition without +0x60",
         .competition_60 = 0,
         .rule_byte = 1,
         .expected = "kind 3 position 3"},
        {.name = "an unknown class of slot 0x2c0",
         .rule_byte = 1,
         .slots = {{0x2c0, UNKNOWN_RVA}},
         .expected = "sub-stage vt+0x2c0/0x2b8/0x2d0: untranscribed class"},
        {.name = "an unknown class of slot 0x4a8",
         .rule_byte = 1,
         .slots = {{0x4a8, UNKNOWN_RVA}},
         .expected = "sub-stage vt+0x4a8: untranscribed class"},
    };
    for (Build build : BUILDS) {
        for (const Case& c : cases) {
            RefineGame game(build, {{3, SUB_STAGE_RULES}});
            // A null sub-stage first is passed over; only the first league sub-stage is asked.
            const std::uint64_t first = game.sub_stage(c.rule_byte, c.slots);
            // This sub-stage alone would give kind 19, so the cases that expect kind 3 also prove
            // that the search stops at the first league sub-stage.
            const std::uint64_t second = game.sub_stage(1);
            const std::uint64_t stage = kit::lay_out_refined_stage(
                game.writer,
                {.sub_stages = {0, first, second}, .competition_60 = c.competition_60, .kind = c.stage_kind});
            StagePosition record = record_of(3);
            EXPECT_EQ(text(position_kind_refinement(game.memory, MODULE, record, stage, 0), record),
                      c.expected)
                << c.name << " " << build_name(build);
        }
    }
}

// Rows are matched by the id of their team, not by the team's address. The answer is the address
// of the first matching row, or 0 if there is none.
TEST(SubStageTeamRow, MatchesTheRowsTeamIdRowsWithoutATeamAsId0xffffffff) {
    struct Case {
        const char* name;
        std::uint32_t team_id;
        int expected; // the index of the row answered, -1 for none
    };
    const Case cases[] = {
        {"the team's row after a row without a team", 7, 2},
        {"a team of id 0xffffffff matches the row without a team", 0xffffffff, 1},
        {"no row of the id", 9, -1},
    };
    for (const Case& c : cases) {
        RefineGame game(Build::Reference);
        const std::uint64_t sub_stage = game.sub_stage();
        // Rows 2 and 3 both hold a team of id 7, so expecting index 2 pins the first match. Row 1
        // has no team and stands for id 0xffffffff.
        const std::vector<std::uint64_t> rows =
            kit::write_sub_stage_rows(game.writer, sub_stage,
                                      std::vector<kit::SubStageRowLayout>{{.team = game.team(0, 0, 0, 6)},
                                                                          {.team = 0},
                                                                          {.team = game.team(0, 0, 0, 7)},
                                                                          {.team = game.team(0, 0, 0, 7)}});
        // A separate team object that shares only the id with those in the rows; comparing
        // pointers would find nothing for id 7.
        const std::uint64_t team = game.team(0, 0, 0, c.team_id);
        const std::uint64_t expected = c.expected < 0 ? 0 : rows[static_cast<std::size_t>(c.expected)];
        EXPECT_EQ(outcome(sub_stage_team_row(game.memory, MODULE, sub_stage, team)), hex(expected)) << c.name;
    }
}

} // namespace
} // namespace tessary::interest27::native::position_kind_test
