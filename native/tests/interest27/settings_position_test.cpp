/*
 * Checks how a league stage's settings turn an index of its table into a numbered kind, and when
 * the answer is none or a refusal. Each StageSetup describes one situation in plain values;
 * SettingsGame lays it out in synthetic game memory, and position() runs the call on it and turns
 * the outcome into a short text. Tables of Case go through expect_cases, which repeats them for
 * each build, while the tests on read logs use a SettingsGame directly. The kinds come from a
 * chain of tests in which an earlier match hides the later ones, so a case has to get past the
 * earlier steps before it shows anything about its own.
 */
#include "interest27/native/settings_position.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "gate1_fixture.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::settings_position_test {
namespace {

using gate1_fixture::Build;
using gate1_fixture::build_name;
using gate1_fixture::BUILDS;
using score_fixture::MODULE;
using score_fixture::UNKNOWN_RVA;
namespace kit = testkit::synthetic;

// The kind of the stage above that the stage-kind switch answers true for.
constexpr std::uint8_t JUMPING_KIND = 3;
// The id of the competition the game holds live.
constexpr std::uint32_t LIVE_ID = 4100;

// A league sub-stage with its settings, rules and the stage above it. By default the earlier steps pass
// and the stage-kind switch answers true for the stage above, so that the place counts decide.
struct StageSetup {
    kit::SettingsPositionLayout settings;
    // The first kind-2 rule's byte +0x19 (`w`); none: no kind-2 rule.
    std::optional<std::uint8_t> rule_4a8;
    // Laid out after the kind-2 rule and in the order given here, which matters because the first
    // rule that matches decides.
    std::vector<kit::CompetitionRuleLayout> competition_rules;
    // Appends a rule of an unknown class behind the others, on which the walk over the rules
    // refuses.
    bool unknown_rule = false;
    // A non-zero +0x38: the stage above is not looked at in the entry test.
    bool stage_38 = false;
    // Leaves the stage's competition at 0; `upper` and `upper_live` are then not written at all.
    bool no_upper_stage = false;
    // JUMPING_KIND is the one kind in the table that SettingsGame writes, so another kind, such as
    // 0, makes the switch answer false.
    kit::UpperStageLayout upper{.kind = JUMPING_KIND};
    // The stage above as the live test reads it (its kind stays `upper.kind`).
    kit::LiveStageLayout upper_live{.flags_34 = 0x40};
    // Serves only as a yes or no: the constructor allocates the object and stores that address, so
    // 1 is enough.
    std::uint64_t stage_40 = 0; // an object whose +0x4e is `q_4e`; 0 for none
    std::uint8_t q_4e = 0;
    std::uint8_t stage_4e = 0;
    // Times the place count, this gives the place below which kind 7 is possible; 0.0 gives place
    // 0, which no valid index is below.
    double share = 0.0;
    // Slot offset to function address. These replace single entries of the usual slots, so a case
    // names just the slot it wants changed.
    std::map<std::uint64_t, std::uint64_t> slots;
};

// One league sub-stage in synthetic memory. It is built from the inside out, because each layout
// call takes the addresses of the objects it points to: the rules, then the settings, then the
// stage above and its competition, and the stage itself last.
struct SettingsGame : score_fixture::ScoreMemory {
    SettingsGame(Build build, const StageSetup& setup) : ScoreMemory(build) {
        const std::uint8_t jumping[] = {JUMPING_KIND};
        kit::lay_out_stage_kind_table(writer, MODULE, rvas, jumping);
        kit::write_global_f64(writer, MODULE, rvas, 0x4d90660, setup.share);
        kit::write_global_u32(writer, MODULE, rvas, 0x5820e58, LIVE_ID);
        std::vector<std::uint64_t> rules;
        if (setup.rule_4a8)
            rules.push_back(kit::lay_out_settings_rule(
                writer, MODULE, rvas,
                {.class_rva = kit::settings_rule_class(2), .byte_19 = *setup.rule_4a8}));
        for (const kit::CompetitionRuleLayout& rule : setup.competition_rules)
            rules.push_back(kit::lay_out_competition_rule(writer, MODULE, rvas, rule));
        if (setup.unknown_rule)
            rules.push_back(kit::lay_out_settings_rule(writer, MODULE, rvas, {.class_rva = UNKNOWN_RVA}));
        settings = kit::lay_out_league_settings(writer, rules);
        kit::write_settings_position(writer, settings, setup.settings);
        std::uint64_t competition = 0;
        if (!setup.no_upper_stage) {
            upper = kit::lay_out_upper_stage(writer, setup.upper);
            kit::LiveStageLayout live = setup.upper_live;
            // Both layouts are written to the same object and both carry a kind, so the second has
            // to repeat the first one's or the case's kind would not be kept.
            live.kind = setup.upper.kind;
            kit::write_live_stage(writer, upper, live);
            competition = kit::lay_out_stage_competition(writer, upper);
        }
        std::map<std::uint64_t, std::uint64_t> slots = kit::league_stage_position_slots();
        // Assigned by key, since an insert would keep the usual entry of a slot that is already
        // present.
        for (const auto& [slot, rva] : setup.slots)
            slots[slot] = rva;
        stage = kit::lay_out_league_sub_stage(
            writer, MODULE, rvas, {.settings = settings, .competition = competition, .slots = slots});
        if (setup.stage_38) writer.write_u64(stage + 0x38, 1);
        writer.write_u8(stage + 0x4e, setup.stage_4e);
        if (setup.stage_40 != 0) {
            const std::uint64_t q = object(0x60);
            writer.write_u8(q + 0x4e, setup.q_4e);
            writer.write_u64(stage + 0x40, q);
        }
    }

    std::uint64_t settings = 0;
    // Stays 0 when the setup has no stage above.
    std::uint64_t upper = 0;
    std::uint64_t stage = 0;
};

// Leaves out `extra` at 0xff and `first_id` at 0xffffffff, so an expected text without them also
// asserts that they are unset. Kind 1 at position 2 with id 7000 becomes "kind 1 at 2 id 7000".
std::string text(const StagePosition& record) {
    std::string out = "kind " + std::to_string(record.kind) + " at " + std::to_string(record.position);
    if (record.extra != 0xff) out += " extra " + std::to_string(record.extra);
    if (record.first_id != 0xffffffff) out += " id " + std::to_string(record.first_id);
    return out;
}

// The record written, "none" for an answer of 0, or the refusal.
std::string position(const StageSetup& setup, std::int8_t index, Build build = Build::Reference) {
    SettingsGame game(build, setup);
    StagePosition record;
    const Ported<std::uint8_t> found =
        league_stage_settings_position(game.memory, MODULE, game.stage, index, &record, nullptr);
    // A refusal comes back as its own text, so one table can hold refusals and kinds side by side.
    if (!found) return std::string(found.error().text());
    // An answer of 0 has to leave the record at its defaults; otherwise the text differs from
    // "none" and the case fails.
    if (*found == 0) return record == DEFAULT_STAGE_POSITION ? "none" : "none, but written";
    // These fields have the same values for all kinds tested here, so they are checked once and
    // kept out of the text. "odd record" is a text that no case expects.
    if (record.second_id != 0xffffffff || record.entry != 0 || record.value != 1) return "odd record";
    return text(record);
}

struct Case {
    const char* name;
    StageSetup setup;
    std::int8_t index;
    const char* expected;
};

// Each case gets a fresh game per build. The expected text is shared, so the addresses inside
// refusal texts must not vary with the build.
void expect_cases(std::span<const Case> cases) {
    for (Build build : BUILDS)
        for (const Case& c : cases)
            EXPECT_EQ(position(c.setup, c.index, build), c.expected) << c.name << " " << build_name(build);
}

// Settings whose block does not make `extra` the index.
kit::SettingsPositionLayout places(std::uint8_t n, std::int8_t c = 0, std::int8_t d = 0) {
    // The arguments come as c, then d, but c goes to +0x97 and d to +0x96. Bit 2 of +0x7b is what
    // keeps `extra` at 0xff, and +0x95 stays at its default, which counts as low.
    return {.flags_7b = 0x4, .places = n, .count_96 = d, .count_97 = c};
}

// Without a record the call ends before it looks at +0x1b8: the non-zero pointer set here would
// make it refuse if a record were passed.
TEST(LeagueStageSettingsPosition, GivesThePlaceCountAloneWithoutARecord) {
    for (Build build : BUILDS) {
        SettingsGame game(build, {.settings = {.places = 20, .pointer_1b8 = 1}});
        std::int8_t count = 0;
        game.memory.clear_read_log();
        EXPECT_EQ(league_stage_settings_position(game.memory, MODULE, game.stage, 3, nullptr, &count), 1);
        EXPECT_EQ(count, 20);
        // The settings pointer and the place count, nothing further.
        EXPECT_EQ(game.memory.read_log().size(), 2U) << build_name(build);
    }
}

// Valid indices run from 0 to the place count less one: 20 places accept 19 but not 20, and 0
// places accept nothing.
TEST(LeagueStageSettingsPosition, AnswersNoneOutsideTheTable) {
    const Case cases[] = {
        {"index -1", {.settings = places(20)}, -1, "none"},
        {"index -128", {.settings = places(20)}, -128, "none"},
        {"index equal to the place count", {.settings = places(20)}, 20, "none"},
        {"the last place", {.settings = places(20)}, 19, "kind 12 at 19"},
        {"no places", {.settings = places(0)}, 0, "none"},
    };
    expect_cases(cases);
}

// A low stage gives kind 11 to its first quarter: 20 / 4 = 5, so index 4 is in and 5 is out. At
// the other end the narrower ranges are tried first. Kind 5 starts at 20 - 3 = 17 for c = 3, kind
// 15 at 20 - 3 - 1 = 16 for d = 1, and kind 6 reaches further up, to 14. Changing that order would
// let kind 6 swallow the other two.
TEST(LeagueStageSettingsPosition, KindsOfTheTwentyPlaceStage) {
    // The stage above has no entries (low) unless said otherwise; the stage-kind switch answers true.
    const Case cases[] = {
        {"bottom quarter: index 4", {.settings = places(20)}, 4, "kind 11 at 4"},
        {"index 5 goes on", {.settings = places(20)}, 5, "kind 12 at 5"},
        {"low needs +0x95 at 0 or below",
         {.settings = {.flags_7b = 4, .places = 20, .count_95 = 1}},
         4,
         "kind 12 at 4"},
        {"+0x95 of -1 is low",
         {.settings = {.flags_7b = 4, .places = 20, .count_95 = -1}},
         4,
         "kind 11 at 4"},
        {"an empty entry list above is low",
         {.settings = places(20),
          .upper = {.kind = JUMPING_KIND, .entries = std::vector<kit::UpperStageEntry>{}}},
         4,
         "kind 11 at 4"},
        {"entries above are not low",
         {.settings = places(20),
          .upper = {.kind = JUMPING_KIND, .entries = std::vector<kit::UpperStageEntry>{{.byte_32 = 9}}}},
         4,
         "kind 12 at 4"},
        {"a stage not open still is low", {.settings = places(20), .stage_38 = true}, 4, "kind 11 at 4"},
        {"kind 5 at 17 with c = 3", {.settings = places(20, 3)}, 17, "kind 5 at 17"},
        {"index 16 goes on to kind 15", {.settings = places(20, 3, 1)}, 16, "kind 15 at 16"},
        {"index 16 without d: kind 6", {.settings = places(20, 3)}, 16, "kind 6 at 16"},
        {"index 14 with c = 3, d = 1: kind 6 from 14", {.settings = places(20, 3, 1)}, 14, "kind 6 at 14"},
        {"index 13 with c = 3, d = 1 goes on", {.settings = places(20, 3, 1)}, 13, "kind 12 at 13"},
        {"kind 6 from 16 for n 22, c 2, d 1", {.settings = places(22, 2, 1)}, 16, "kind 6 at 16"},
        {"not at 15 for n 22, c 2, d 1", {.settings = places(22, 2, 1)}, 15, "kind 12 at 15"},
        {"c + d of 0: no kind 6", {.settings = places(20, 1, -1)}, 18, "kind 12 at 18"},
        {"c + d of 1: kind 6 from 17", {.settings = places(20, 1, 0)}, 18, "kind 6 at 18"},
        {"200 places: the threshold wraps below 0",
         {.settings = {.flags_7b = 4, .places = 200, .count_95 = 1, .count_97 = 1}},
         5,
         "kind 6 at 5"},
    };
    // With 200 places the kind 6 threshold is above 127 and turns negative as a signed byte, so
    // index 5 already lies past it. Kind 5 would start at 200 - 1 = 199 and is not answered, so
    // its bound does not wrap in the same way.
    expect_cases(cases);
}

// With the switch false, index 9 of 20 is in the upper half and gets kind 4, while the last two
// places get kinds 17 and 16. With the switch true those steps are passed over, and index 19 ends
// as kind 12 like a middle place.
TEST(LeagueStageSettingsPosition, KindsOfTheLastPlacesAndTheUpperHalf) {
    // The switch answers false for the stage above of kind 0.
    const StageSetup plain{.settings = places(20), .upper = {.kind = 0}};
    // A rule byte of 1 gives kind 19 whichever way the switch answers: at index 19 here, and at
    // index 12 with the switch true. A byte of 0 acts as if there were no such rule.
    StageSetup ruled = plain;
    ruled.rule_4a8 = 1;
    StageSetup shared = plain;
    // 0.75 of 20 places is place 15, so index 12 is below it and index 15 is not.
    shared.share = 0.75;
    const Case cases[] = {
        {"upper half with the switch false", plain, 9, "kind 4 at 9"},
        {"lower half: the last place", plain, 19, "kind 16 at 19"},
        {"the one before it", plain, 18, "kind 17 at 18"},
        {"the last place with a kind-2 rule byte", ruled, 19, "kind 19 at 19"},
        {"a middle place", plain, 12, "kind 12 at 12"},
        {"a middle place within the share", shared, 12, "kind 7 at 12"},
        {"past the share", shared, 15, "kind 12 at 15"},
        {"the switch true: the last places", {.settings = places(20)}, 19, "kind 12 at 19"},
        {"a rule byte of 1: kind 19", {.settings = places(20), .rule_4a8 = 1}, 12, "kind 19 at 12"},
        {"a rule byte of 0: kind 12", {.settings = places(20), .rule_4a8 = 0}, 12, "kind 12 at 12"},
    };
    expect_cases(cases);
}

// The two shares around 0.55 need double precision: 20 times the lower one is just under 11 and is
// cut to 10, but as a float it would round to the same value as 0.55 and give 11.
TEST(LeagueStageSettingsPosition, ComparesTheIndexWithTheShareOfPlaces) {
    // The switch answers true and the stage above is not live: kind 7 below the share's place, 12 from it.
    const double just_below = std::nextafter(0.55, 0.0);
    struct ShareCase {
        const char* name;
        double share;
        std::int8_t index;
        const char* expected;
    };
    // The product is cut to an integer and its low byte compared as a signed number. 0.6 * 20 =
    // 12, 0.5999 * 20 = 11.998 gives 11, and 13.25 * 20 = 265 = 256 + 9 gives 9. -0.6 gives -12,
    // which read unsigned would be 244 and let index 11 through. 214748365.3 * 20 is 2^32 + 10, so
    // a 64-bit conversion would leave 10 and wrongly answer kind 7 at index 5.
    const ShareCase cases[] = {
        {"below the place", 0.6, 11, "kind 7 at 11"},
        {"at the place", 0.6, 12, "kind 12 at 12"},
        {"the product truncated", 0.5999, 11, "kind 12 at 11"},
        {"the share in double precision", just_below, 10, "kind 12 at 10"},
        {"the share just at 0.55", 0.55, 10, "kind 7 at 10"},
        {"the low byte of the place: 265 is 9", 13.25, 8, "kind 7 at 8"},
        {"the low byte of the place: 265 is 9, at 9", 13.25, 9, "kind 12 at 9"},
        {"a negative share", -0.6, 11, "kind 12 at 11"},
        {"nan", std::numeric_limits<double>::quiet_NaN(), 11, "kind 12 at 11"},
        {"infinity", std::numeric_limits<double>::infinity(), 11, "kind 12 at 11"},
        {"beyond the 32-bit range: no low byte of 10", 214748365.3, 5, "kind 12 at 5"},
    };
    for (Build build : BUILDS) {
        for (const ShareCase& c : cases) {
            const StageSetup setup{.settings = {.flags_7b = 4, .places = 20, .count_95 = 1},
                                   .share = c.share};
            EXPECT_EQ(position(setup, c.index, build), c.expected) << c.name << " " << build_name(build);
        }
    }
}

TEST(LeagueStageSettingsPosition, TheShareOfPlacesIsKind12WhenTheStageAboveIsLive) {
    // Same settings and share as the case below place 12, where index 11 is kind 7; only the stage
    // above differs. Naming `upper_live` replaces its whole default, so `flags_34` falls back to
    // the layout's own value, not 0x40.
    const StageSetup live{.settings = {.flags_7b = 4, .places = 20, .count_95 = 1},
                          .upper_live = {.competition_id = LIVE_ID},
                          .share = 0.6};
    const Case cases[] = {{"a live stage above", live, 11, "kind 12 at 11"}};
    expect_cases(cases);
}

TEST(LeagueStageSettingsPosition, TheFirstPlacesAndTheRuledCompetition) {
    // Bit 1 of +0x78 together with +0x4a9 of 1 in the stage above is the top flag. It holds for
    // indices below +0x94, here 3; where it fails, the index falls through to the first quarter's
    // kind 11.
    const kit::SettingsPositionLayout top{.flags_78 = 0x2, .flags_7b = 4, .places = 20, .count_94 = 3};
    kit::SettingsPositionLayout first = top;
    // Adds bit 0, which concerns index 0 alone: kind 14 with the top flag, kind 0 without it.
    first.flags_78 = 0x3;
    kit::SettingsPositionLayout seventh_bit = top;
    seventh_bit.flags_78 = 0x80;
    kit::SettingsPositionLayout refusing = top;
    // Bits 1 and 2. Bit 2 refuses among the top places, but the top flag is tested earlier, so
    // index 1 is still kind 3 when +0x4a9 is 1.
    refusing.flags_78 = 0x6;
    // +0x94 and +0x95 add up to 1 + 2 = 3, so index 2 can get the ruled competition and index 3
    // cannot.
    const kit::SettingsPositionLayout counted{.flags_7b = 4, .places = 20, .count_94 = 1, .count_95 = 2};
    // The first rule with kind 3 and a +0x34 of 2 wins: the first fails on its byte, the second on
    // its kind, the third gives 7000, and 8000 is not used.
    const std::vector<kit::CompetitionRuleLayout> rules = {
        {.kind = 3, .competition_id = 5, .byte_34 = 1},
        {.kind = 5, .competition_id = 6, .byte_34 = 2},
        {.kind = 3, .competition_id = 7000, .byte_34 = 2},
        {.kind = 3, .competition_id = 8000, .byte_34 = 2},
    };
    // The search ends at the first match even if its id is negative, so 8000 is not taken as a
    // substitute.
    const std::vector<kit::CompetitionRuleLayout> negative = {
        {.kind = 3, .competition_id = -1, .byte_34 = 2}, {.kind = 3, .competition_id = 8000, .byte_34 = 2}};
    const Case cases[] = {
        {"the top flag", {.settings = top, .upper = {.kind = JUMPING_KIND, .byte_4a9 = 1}}, 1, "kind 3 at 1"},
        {"no top flag below +0x4a9 of 1",
         {.settings = top, .upper = {.kind = JUMPING_KIND}},
         1,
         "kind 11 at 1"},
        {"no top flag past the top count",
         {.settings = top, .upper = {.kind = JUMPING_KIND, .byte_4a9 = 1}},
         3,
         "kind 11 at 3"},
        {"the first place with the top flag",
         {.settings = first, .upper = {.kind = JUMPING_KIND, .byte_4a9 = 1}},
         0,
         "kind 14 at 0"},
        {"the first place without it",
         {.settings = first, .upper = {.kind = JUMPING_KIND}},
         0,
         "kind 0 at 0"},
        {"bit 7 of +0x78 at the first place", {.settings = seventh_bit}, 0, "kind 0 at 0"},
        {"bit 2 of +0x78 among the top places refuses", {.settings = refusing}, 1, "0x1efe2f0: 0x1efead3"},
        {"the top flag comes before that refusal",
         {.settings = refusing, .upper = {.kind = JUMPING_KIND, .byte_4a9 = 1}},
         1,
         "kind 3 at 1"},
        {"the ruled competition",
         {.settings = counted, .competition_rules = rules},
         2,
         "kind 1 at 2 id 7000"},
        {"past +0x94 + +0x95", {.settings = counted, .competition_rules = rules}, 3, "kind 12 at 3"},
        {"a negative id goes on", {.settings = counted, .competition_rules = negative}, 2, "kind 12 at 2"},
        {"no ruled competition goes on", {.settings = counted}, 2, "kind 12 at 2"},
    };
    expect_cases(cases);
}

TEST(LeagueStageSettingsPosition, ExtraIsTheIndexOnlyWhenTheWholeBlockIsUnset) {
    kit::SettingsPositionLayout unset{.places = 20};
    kit::SettingsPositionLayout flagged = unset;
    flagged.flags_7b = 0x4;
    kit::SettingsPositionLayout other_flags = unset;
    // Every bit except bit 2, to show that no other bit of +0x7b stops `extra` from being the
    // index.
    other_flags.flags_7b = 0xfb;
    kit::SettingsPositionLayout last_set = unset;
    last_set.block[14] = 0;
    kit::SettingsPositionLayout first_set = unset;
    // One bit away from 0xff, at the opposite end of the block from the byte changed above.
    first_set.block[0] = 0xfe;
    const Case cases[] = {
        {"all 15 bytes 0xff", {.settings = unset}, 7, "kind 12 at 7 extra 7"},
        {"all 15 bytes 0xff, kind 11", {.settings = unset}, 2, "kind 11 at 2 extra 2"},
        {"bit 2 of +0x7b", {.settings = flagged}, 7, "kind 12 at 7"},
        {"+0x7b without bit 2", {.settings = other_flags}, 7, "kind 12 at 7 extra 7"},
        {"the last byte set", {.settings = last_set}, 7, "kind 12 at 7"},
        {"the first byte set", {.settings = first_set}, 7, "kind 12 at 7"},
    };
    expect_cases(cases);
}

// The block is three rows of five bytes, read down each column before moving to the next. Byte 5
// is row 1 of column 0 and is read second; byte 1 is row 0 of column 1 and is read fourth, after
// all of column 0.
TEST(LeagueStageSettingsPosition, ReadsTheBlockColumnByColumnUpToTheFirstSetByte) {
    struct BlockCase {
        std::size_t set;              // the byte (5 r + c) that is not 0xff
        // A set drops order and repeats, so this shows how far the reading went, not its exact
        // sequence.
        std::set<std::uint64_t> read; // the block's offsets read
    };
    const BlockCase cases[] = {
        {5, {0x1d0, 0x1d5}},
        {1, {0x1d0, 0x1d5, 0x1da, 0x1d1}},
        {14,
         {0x1d0, 0x1d5, 0x1da, 0x1d1, 0x1d6, 0x1db, 0x1d2, 0x1d7, 0x1dc, 0x1d3, 0x1d8, 0x1dd, 0x1d4, 0x1d9,
          0x1de}},
    };
    for (const BlockCase& c : cases) {
        StageSetup setup{.settings = {.places = 20}};
        setup.settings.block[c.set] = 0;
        SettingsGame game(Build::Reference, setup);
        StagePosition record;
        game.memory.clear_read_log();
        ASSERT_TRUE(league_stage_settings_position(game.memory, MODULE, game.stage, 7, &record, nullptr));
        std::set<std::uint64_t> read;
        // The call reads other settings fields as well; the bounds keep just the 15 bytes from
        // +0x1d0 to +0x1de.
        for (const auto& entry : game.memory.read_log())
            if (entry.address >= game.settings + 0x1d0 && entry.address < game.settings + 0x1df)
                read.insert(entry.address - game.settings);
        EXPECT_EQ(read, c.read) << c.set;
    }
}

TEST(LeagueStageSettingsPosition, RefusesTheEntryOfTheStageAboveThatMatches) {
    // The record's `extra` stays 0xff here because places() sets bit 2 of +0x7b, so an entry needs
    // 0xff to match.
    const std::uint8_t x = 0xff;
    // An entry matches when all three values do. Without +0x40 they are the stage's own +0x4e (4),
    // key 0xff and `extra`; with it, the object's +0x4e (9) comes first and the stage's 4 becomes
    // the key. The two numbers differ so that a mix-up would show.
    auto with_entries = [](std::vector<kit::UpperStageEntry> entries, std::uint64_t q = 0) {
        return StageSetup{.settings = places(20),
                          .upper = {.kind = JUMPING_KIND, .entries = entries},
                          .stage_40 = q,
                          .q_4e = 9,
                          .stage_4e = 4};
    };
    const char* const MATCHING = "0x1efe2f0: matching +0x4f0 entry (0x1efe5c6)";
    const Case cases[] = {
        {"the stage's own +0x4e, key -1 and the extra byte", with_entries({{4, 0xff, x}}), 7, MATCHING},
        {"after an entry that does not match", with_entries({{4, 0xff, 0}, {4, 0xff, x}}), 7, MATCHING},
        {"another extra byte", with_entries({{4, 0xff, 0}}), 7, "kind 12 at 7"},
        {"another key", with_entries({{4, 4, x}}), 7, "kind 12 at 7"},
        {"another byte", with_entries({{5, 0xff, x}}), 7, "kind 12 at 7"},
        {"with +0x40: its +0x4e and the stage's as key", with_entries({{9, 4, x}}, 1), 7, MATCHING},
        {"with +0x40: key -1 no longer", with_entries({{9, 0xff, x}}, 1), 7, "kind 12 at 7"},
        {"with +0x40: the stage's own +0x4e no longer", with_entries({{4, 4, x}}, 1), 7, "kind 12 at 7"},
    };
    expect_cases(cases);
    // The extra byte taken as the index.
    StageSetup indexed = with_entries({{4, 0xff, 7}});
    // Clearing bit 2 while the block is all 0xff makes `extra` the index, so the entry with 7
    // matches at index 7 and not at 8.
    indexed.settings.flags_7b = 0;
    EXPECT_EQ(position(indexed, 7), MATCHING);
    EXPECT_EQ(position(indexed, 8), "kind 12 at 8 extra 8");
}

// The texts name where the call gave up, which also pins the order of the steps: +0x1b8 is tested
// before the index range, so index -1 refuses there and does not answer none.
TEST(LeagueStageSettingsPosition, Refusals) {
    // The non-zero +0x38 skips the entry test, which would otherwise refuse first over the missing
    // stage. Index 6 is past the first quarter and index 19 is a last place, so both get as far as
    // the switch.
    StageSetup open_without_stage{.settings = places(20), .stage_38 = true, .no_upper_stage = true};
    StageSetup open_ruled = open_without_stage;
    // With a rule byte, the middle place 12 needs the stage above at a step of its own, so the
    // refusal carries a different address from the switch's.
    open_ruled.rule_4a8 = 1;
    const Case cases[] = {
        {"settings +0x1b8",
         {.settings = {.places = 20, .pointer_1b8 = 8}},
         3,
         "0x1efe2f0: settings +0x1b8 (0x1efe337)"},
        {"settings +0x1b8 before the index test",
         {.settings = {.places = 20, .pointer_1b8 = 8}},
         -1,
         "0x1efe2f0: settings +0x1b8 (0x1efe337)"},
        {"slot 0x120",
         {.settings = places(20), .slots = {{0x120, UNKNOWN_RVA}}},
         3,
         "LEAGUE_STAGE vt+0x120: untranscribed class"},
        {"slot 0x258",
         {.settings = places(20), .slots = {{0x258, UNKNOWN_RVA}}},
         3,
         "LEAGUE_STAGE vt+0x258: untranscribed class"},
        {"no stage above",
         {.settings = places(20), .no_upper_stage = true},
         3,
         "0x1efe44c: null vt+0x258 object"},
        {"slot 0x4c0",
         {.settings = places(20), .slots = {{0x4c0, UNKNOWN_RVA}}},
         3,
         "LEAGUE_STAGE vt+0x4c0: untranscribed class"},
        {"an unknown settings rule",
         {.settings = places(20), .unknown_rule = true},
         3,
         "settings rule vt+8: untranscribed class"},
        {"slot 0x4a8",
         {.settings = places(20), .slots = {{0x4a8, UNKNOWN_RVA}}},
         12,
         "sub-stage vt+0x4a8: untranscribed class"},
        {"an open stage without a stage above: the switch", open_without_stage, 6, "0x2ae040: null object"},
        {"the last place: the switch", open_without_stage, 19, "0x2ae040: null object"},
        {"a middle place with a rule byte", open_ruled, 12, "0x1efed8a: null vt+0x258 object"},
    };
    expect_cases(cases);
}

} // namespace
} // namespace tessary::interest27::native::settings_position_test
