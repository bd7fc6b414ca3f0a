/*
 * Checks the decision whether a club's transfer window is open for a person, by building a small
 * game in synthetic memory, changing a detail and comparing the answer as text. Null arguments are
 * refused first, then the person's contract may settle the matter before the club is read. After
 * that come the club's holder, its first team, competition and season, then the registration
 * entries, and the stage rules if no entry is his. An answer is "true", "false" or the text of an
 * error. The suites run once per build, except for the plain flag test at the end.
 */
#include "interest27/native/transfer_window.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "window_fixture.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::transfer_window_test {
namespace {

using gate1_fixture::build_name;
using gate1_fixture::BUILDS;
using score_fixture::Build;
using score_fixture::MODULE;
using score_fixture::outcome;
using namespace window_fixture;

class TransferWindowToday : public ::testing::TestWithParam<Build> {};

// Today's date reaches the stage rules: the younger age rule measures a person of 19 at it, and today
// set to the null date at G 0x57ca3b8 leaves the rule the date it was handed.
TEST_P(TransferWindowToday, RunsTheWindowAtTodayAndAtDay1Of1900WhenTodayCannotBeRead) {
    struct Case {
        bool date_object;
        kit::G1StoredDate birth;
        const char* answer;
        const char* why;
    };
    // Ages are measured at day 200 of 2026. Day 100 has already passed by then, so a birth in 2007
    // gives 2026 - 2007 = 19 and one in 2001 gives 25.
    const Case cases[] = {
        {true, {100, 2007}, "false", "19 at today's date"},
        {true, {100, 2001}, "true", "25 at today's date"},
        {false, {100, 2007}, YEAR_1900, "no date object: the rules meet day 1 of 1900"},
    };
    for (const Case& c : cases) {
        WindowGame game(GetParam(), {.rule_list = rule_list({3})});
        // This blanks the other source of today's date, so the rule can only use the date handed
        // to it. With a real date here the test could pass without that date ever arriving.
        game.today(1, 1900);
        game.global_u8(0x581c351, 1);
        if (c.date_object) {
            // The day and the year are separate 16-bit words next to each other in the date
            // object.
            game.writer.write_u16(game.defaults + 0x164, 200);
            game.writer.write_u16(game.defaults + 0x166, 2026);
        } else {
            // Without the object the call still runs the rules, but at the fallback date, so the
            // same person born in 2007 now meets a different answer than in the first row.
            game.global_u64(0x58262c0, 0);
        }
        const std::uint64_t person = game.person({.birth = c.birth}).person;
        EXPECT_EQ(outcome(transfer_window_today(game.memory, game.club, person, MODULE)), c.answer) << c.why;
    }
}

TEST_P(TransferWindowToday, AnUnreadableTodayIsNoRefusal) {
    WindowGame game(GetParam());
    game.global_u8(0x581c351, 1);
    game.global_u64(0x58262c0, 0);
    // Bit 0 of +0x57 together with 7 at +0x58 makes the contract answer "true" by itself. The date
    // is then not needed, and failing to read it must not surface as an error. A null club still
    // gives "false" for the same person.
    const std::uint64_t open =
        game.person({.contract = kit::WindowContractLayout{.flags_57 = 1, .byte_58 = 7}}).person;
    EXPECT_EQ(outcome(transfer_window_today(game.memory, game.club, open, MODULE)), "true");
    EXPECT_EQ(outcome(transfer_window_today(game.memory, 0, open, MODULE)), "false");
}

TEST_P(TransferWindowToday, TheCheckRunsAtTheContextsDate) {
    WindowGame game(GetParam(), {.rule_list = rule_list({3})});
    game.today(1, 1900);
    const std::uint64_t person = game.person({.birth = {100, 2007}}).person;
    // The two calls differ only in the year of the context. The person is 19 in 2026 and 29 in
    // 2036, so the age rule refuses him first and lets him through later, although the game's own
    // today is the null date.
    EXPECT_EQ(outcome(transfer_window_check(game.memory, {.module_base = MODULE, .day = 200, .year = 2026},
                                            game.club, person, 0)),
              "false");
    EXPECT_EQ(outcome(transfer_window_check(game.memory, {.module_base = MODULE, .day = 200, .year = 2036},
                                            game.club, person, 0)),
              "true");
}

// The lambda names an instance after its build, so a failure shows which one broke. GoogleTest
// needs these names to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Builds, TransferWindowToday, ::testing::ValuesIn(BUILDS),
                         [](const auto& info) { return build_name(info.param); });

// ---- The contract, the club and its first team ----

class TransferWindow : public ::testing::TestWithParam<Build> {};

TEST_P(TransferWindow, ANullClubOrPersonIsFalseWithoutAnyRead) {
    WindowGame game(GetParam());
    const std::uint64_t person = game.person().person;
    // Clears what the set-up may have logged, so that the empty log at the end speaks for the two
    // calls alone. It shows that null arguments are tested before memory is touched.
    game.memory.clear_read_log();
    EXPECT_EQ(outcome(transfer_window(game.memory, MODULE, 200, 2026, 0, person, 0)), "false");
    EXPECT_EQ(outcome(transfer_window(game.memory, MODULE, 200, 2026, game.club, 0, 0)), "false");
    EXPECT_TRUE(game.memory.read_log().empty());
}

TEST_P(TransferWindow, ThePersonsContractAnswersFirst) {
    struct Case {
        std::optional<kit::WindowContractLayout> contract;
        const char* answer;
        const char* why;
    };
    // Only bit 0 of +0x57 counts: 0xff has it set and passes, 2 has it clear and does not. An
    // unknown kind or class gives an error and is not treated as a closed contract.
    const Case cases[] = {
        {std::nullopt, "false", "no contract"},
        {kit::WindowContractLayout{.kind_rva = 0xc29f40}, "false", "a contract of kind 2"},
        {kit::WindowContractLayout{.kind_rva = 0x1234560}, "contract vt+0x88: untranscribed class",
         "unknown kind"},
        {kit::WindowContractLayout{.slot_120_rva = 0x1234560}, "contract vt+0x120: untranscribed class",
         "unknown class"},
        {kit::WindowContractLayout{.flags_57 = 1, .byte_58 = 7}, "true", "bit 0 of +0x57 and +0x58 7"},
        {kit::WindowContractLayout{.flags_57 = 0xff, .byte_58 = 7}, "true", "+0x57 0xff and +0x58 7"},
        {kit::WindowContractLayout{.flags_57 = 1, .byte_58 = 6}, "false", "+0x58 6: on to the stage rules"},
        {kit::WindowContractLayout{.flags_57 = 2, .byte_58 = 7}, "false", "bit 0 of +0x57 clear"},
    };
    for (const Case& c : cases) {
        // The stage rules answer false.
        WindowGame game(GetParam(), {.season_kind = 9});
        // Because the stage rules refuse in this game, a "true" can only have come from the
        // contract, and the last two rows show that the routine moved on past it.
        const std::uint64_t person = game.person({.contract = c.contract}).person;
        EXPECT_EQ(game.window(person), c.answer) << c.why;
    }
}

TEST_P(TransferWindow, AnOpenContractAnswersBeforeTheClubIsRead) {
    WindowGame game(GetParam());
    const std::uint64_t person =
        game.person({.contract = kit::WindowContractLayout{.flags_57 = 1, .byte_58 = 7}}).person;
    // The club address 0x10 is not null but cannot be read. The open contract answers without
    // noticing; the default person in the next call gets further and fails on the club, which
    // confirms that the address is a bad one.
    EXPECT_EQ(outcome(transfer_window(game.memory, MODULE, 200, 2026, 0x10, person, 0)), "true");
    EXPECT_EQ(outcome(transfer_window(game.memory, MODULE, 200, 2026, 0x10, game.person().person, 0)),
              "club +0x108");
}

TEST_P(TransferWindow, AClubWithoutARegistrationHolderIsFalseEvenWithAHolderGiven) {
    WindowGame game(GetParam());
    const std::uint64_t person = game.person().person;
    const std::uint64_t holder = kit::lay_out_registration_holder(game.writer, {});
    // The club's own holder is cleared while a usable one is passed as an argument. The answer
    // stays "false", so the argument replaces an existing holder but does not make up for a
    // missing one.
    kit::write_club_registration(game.writer, game.club, 0, 0);
    EXPECT_EQ(game.window(person, holder), "false");
    kit::write_club_registration(game.writer, game.club, 0, holder);
    EXPECT_EQ(game.window(person), "true");
    EXPECT_EQ(game.window(person, holder), "true");
}

TEST_P(TransferWindow, TheHolderArgumentTakesTheClubsHoldersPlace) {
    WindowGame game(GetParam());
    // Day 190 is 10 days before today, day 200, and so inside the 31 days in which an entry
    // refuses him. The two calls below differ only in the holder, which decides whether that entry
    // is found.
    const std::uint64_t person = game.person({.registered = {.day = 190, .year = 2026}}).person;
    const std::uint64_t entry = kit::lay_out_registration_entry(game.writer, SECOND_PASS_ENTRY);
    const std::uint64_t entries[] = {entry};
    const std::uint64_t holder = kit::lay_out_registration_holder(game.writer, entries);
    EXPECT_EQ(game.window(person), "true");          // the club's own holder: no entry, the stage rules
    EXPECT_EQ(game.window(person, holder), "false"); // the given holder's entry: registered 10 days ago
}

TEST_P(TransferWindow, TheFirstTeamItsClubCompetitionAndSeasonMustBeThere) {
    struct Case {
        const char* change;
        const char* answer;
    };
    // A missing link in the chain from club to team to competition to season gives "false", while
    // a link that is present but unreadable gives an error. The words in `change` select one write
    // below and leave the rest of the game intact.
    const Case cases[] = {
        {"none", "true"},
        {"no teams", "false"},
        {"null first team", "false"},
        {"team without club", "false"},
        {"team without competition", "false"},
        {"competition without season", "false"},
        {"unreadable competition", "competition season"},
    };
    for (const Case& c : cases) {
        WindowGame game(GetParam());
        const std::string change = c.change;
        if (change == "no teams") kit::write_vector_bounds(game.writer, game.club + 0x18, 0, 0);
        if (change == "null first team") {
            const std::uint64_t teams = game.writer.allocate(8);
            // Bounds 8 bytes apart describe a vector of one pointer. This is a list with an empty
            // first place, unlike the "no teams" case, whose bounds are both 0.
            kit::write_vector_bounds(game.writer, game.club + 0x18, teams, teams + 8);
        }
        if (change == "team without club") game.writer.write_u64(game.team + 0x30, 0);
        if (change == "team without competition") game.writer.write_u64(game.team + 0x50, 0);
        if (change == "competition without season")
            game.writer.write_u64(game.laid_stage.competition + 0xb0, 0);
        // The value 0x10 gets past the null test, so the failure comes one step later, when the
        // season is read through it.
        if (change == "unreadable competition") game.writer.write_u64(game.team + 0x50, 0x10);
        EXPECT_EQ(game.window(game.person().person), c.answer) << c.change;
    }
}

TEST_P(TransferWindow, WithoutAnEntryTheStageRulesDecide) {
    struct Case {
        kit::WindowStageLayout stage;
        kit::G1StoredDate birth;
        const char* answer;
        const char* why;
    };
    // The rule kind sits in the high byte of the word: 0x0b00 >> 8 is 11. A rule list of 0x08
    // claims eight rules, one over the limit of 7, and ends in an error instead of an answer. The
    // first row uses a person of 19 to show that his age matters only when the rule is listed.
    const Case cases[] = {
        {{}, {100, 2007}, "true", "a stage without rules for him"},
        {{.season_kind = 9}, {100, 2001}, "false", "a season kind the competition rules reject"},
        {{.word = 0x0b00}, {100, 2001}, "false", "rule kind 11: the competition rules reject it"},
        {{.rule_list = rule_list({3})}, {100, 2007}, "false", "the younger age rule, 19"},
        {{.rule_list = rule_list({3})}, {100, 2001}, "true", "the younger age rule, 25"},
        {{.rule_list = 0x08},
         {100, 2001},
         "0x1c202c0: rule list longer than 7 (reads past the list object)",
         "a list longer than 7"},
    };
    for (const Case& c : cases) {
        WindowGame game(GetParam(), c.stage);
        // The only entry belongs to another person. The window and the entry list are therefore
        // present, yet neither pass finds anything for him and the stage rules have to answer.
        game.registration(OPEN_WINDOW, {{.person_id = PERSON_ID + 1}});
        EXPECT_EQ(game.window(game.person({.birth = c.birth}).person), c.answer) << c.why;
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, TransferWindow, ::testing::ValuesIn(BUILDS),
                         [](const auto& info) { return build_name(info.param); });

// ---- Registration entries ----

class RegistrationEntries : public ::testing::TestWithParam<Build> {};

// The first pass takes an entry whose +0x20 is null and checks its +0x52 byte and flags; the second takes
// any entry of the person and checks neither.
TEST_P(RegistrationEntries, AnEntryWithANullPointerIsPreferredAndTheSecondPassTakesAny) {
    // These three entries have 8 at +0x52, one above the accepted maximum of 7. An answer of
    // "false" thus shows that the byte was checked, and ENTRY_END that the entry got through
    // without it.
    const kit::RegistrationEntryLayout set{.pointer_20 = 0x10, .person_id = PERSON_ID, .byte_52 = 8};
    const kit::RegistrationEntryLayout null_8{.pointer_20 = 0, .person_id = PERSON_ID, .byte_52 = 8};
    const kit::RegistrationEntryLayout other{.pointer_20 = 0, .person_id = PERSON_ID + 1, .byte_52 = 8};
    struct Case {
        std::vector<kit::RegistrationEntryLayout> entries;
        const char* answer;
        const char* why;
    };
    // In the first row `set` comes first in the list, but the later entry with the null pointer is
    // taken. A single pass in list order would have ended in ENTRY_END instead.
    const Case cases[] = {
        {{set, null_8}, "false", "the later entry with a null +0x20, its +0x52 above 7"},
        {{set}, ENTRY_END, "the second pass: +0x52 not read"},
        {{other, set}, ENTRY_END, "another person's entry is passed over"},
        {{other}, "true", "no entry of his: the stage rules"},
        {{}, "true", "no entries"},
    };
    for (const Case& c : cases) {
        WindowGame game(GetParam());
        game.registration(OPEN_WINDOW, c.entries);
        EXPECT_EQ(game.window(game.person().person), c.answer) << c.why;
    }
}

// Today is day 200 of 2026.
TEST_P(RegistrationEntries, TodayMustLieInTheClubsWindow) {
    struct Case {
        kit::RegistrationWindowLayout window;
        const char* answer;
        const char* why;
    };
    // Both ends are inclusive, and the year is compared before the day. Day 300 of 2025 is a valid
    // start although 300 is more than 200, and day 100 of 2027 a valid end although 100 is less.
    // Bits 9 and up of a day word are ignored, so 0xfe00 | 200 is still day 200.
    const Case cases[] = {
        {{.start = {201, 2026}, .end = {250, 2026}}, "false", "one day before the start"},
        {{.start = {150, 2026}, .end = {199, 2026}}, "false", "one day after the end"},
        {{.start = {200, 2026}, .end = {200, 2026}}, ENTRY_END, "the first and last day"},
        {{.start = {0xfe00 | 200, 2026}, .end = {0x200 | 200, 2026}},
         ENTRY_END,
         "the upper bits of the days"},
        {{.start = {100, 2027}, .end = {250, 2027}}, "false", "a start year after today's"},
        {{.start = {300, 2025}, .end = {250, 2026}},
         ENTRY_END,
         "an earlier start year: its day not compared"},
        {{.start = {150, 2025}, .end = {100, 2027}}, ENTRY_END, "a later end year: its day not compared"},
        {{.start = {150, 2024}, .end = {300, 2025}}, "false", "an end year before today's"},
    };
    for (const Case& c : cases) {
        WindowGame game(GetParam());
        // A second-pass entry avoids the tests on the +0x52 byte and the flags, so a "false" here
        // comes from the window.
        game.registration(c.window, {SECOND_PASS_ENTRY});
        EXPECT_EQ(game.window(game.person().person), c.answer) << c.why;
    }
}

// 31 days of 365-day years must lie between the person's date and today (day 200 of 2026).
TEST_P(RegistrationEntries, ThePersonsDateMustLie31DaysBeforeToday) {
    struct Case {
        kit::G1StoredDate registered;
        const char* answer;
    };
    // The limit lies between 30 and 31 days: 200 - 170 = 30 is refused and 200 - 169 = 31 is
    // accepted. For day 165 of 2025 the sum is 35 + 365 = 400. A date in the future counts as too
    // recent, and the null date as long past.
    const Case cases[] = {
        {{170, 2026}, "false"},          // 30 days
        {{169, 2026}, ENTRY_END},        // 31 days
        {{0xfe00 | 170, 2026}, "false"}, // the day word's upper bits do not count
        {{200, 2027}, "false"},          // a date after today
        {{165, 2025}, ENTRY_END},        // 400 days
        {{1, 1900}, ENTRY_END},          // the null date
    };
    for (const Case& c : cases) {
        WindowGame game(GetParam());
        game.registration(OPEN_WINDOW, {SECOND_PASS_ENTRY});
        EXPECT_EQ(game.window(game.person({.registered = c.registered}).person), c.answer)
            << c.registered.day << "/" << c.registered.year;
    }
    // Across the turn of a year: day 20 of 2027 lies 31 days after day 354 of 2026, 30 after day 355.
    for (const auto& [day, answer] : {std::pair{354, ENTRY_END}, std::pair{355, "false"}}) {
        WindowGame game(GetParam());
        game.today(20, 2027);
        // The window moves along with today. If it did not cover day 20 of 2027, the window test
        // could refuse first and hide the rule on 31 days.
        game.registration({.start = {1, 2027}, .end = {100, 2027}}, {SECOND_PASS_ENTRY});
        // The cast is required because `day` is deduced as int, and brace initialisation does not
        // allow narrowing it to the 16-bit field.
        const std::uint64_t person =
            game.person({.registered = {static_cast<std::uint16_t>(day), 2026}}).person;
        EXPECT_EQ(game.window(person), answer) << day;
    }
}

TEST_P(RegistrationEntries, TheNullTodayAndRejectingCompetitionRulesEndTheEntry) {
    {
        WindowGame game(GetParam());
        game.today(1, 1900);
        // The window opens and closes on the null date itself, so the window test passes and the
        // entry gets as far as the step that rejects a null today.
        game.registration({.start = {1, 1900}, .end = {1, 1900}}, {SECOND_PASS_ENTRY});
        EXPECT_EQ(game.window(game.person().person), NULL_TODAY);
    }
    {
        // Here the entry and the window are in order, and the season kind alone makes the
        // competition rules refuse. Finding an entry does not bypass those rules.
        WindowGame game(GetParam(), {.season_kind = 13});
        game.registration(OPEN_WINDOW, {SECOND_PASS_ENTRY});
        EXPECT_EQ(game.window(game.person().person), "false");
    }
    {
        WindowGame game(GetParam());
        game.registration(OPEN_WINDOW, {SECOND_PASS_ENTRY});
        // Has to follow registration(), so that the bad address is what remains at +0x100. The
        // expected label shows that the start year is the first thing to fail when the window is
        // read through it.
        game.writer.write_u64(game.club + 0x100, 0x10);
        EXPECT_EQ(game.window(game.person().person), "window start year");
    }
}

// The first pass's entry never reaches the date test: its null +0x20 leaves the flags false or refusing.
TEST_P(RegistrationEntries, TheFirstPassChecksTheEntrysByteAndFlags) {
    struct Case {
        kit::RegistrationEntryLayout entry;
        const char* answer;
    };
    // The third row has no flag set, which by itself would end in the "not executed" error; it
    // gives "false" because the byte 8 is tested before the flags. In the last row the byte 7 is
    // accepted, and bit 27 does not help without a pointer.
    const Case cases[] = {
        {{.flags_18 = 1ULL << 26, .person_id = PERSON_ID, .byte_52 = 7}, "false"},
        {{.flags_18 = 1ULL << 38, .person_id = PERSON_ID, .byte_52 = 0}, "false"},
        {{.flags_18 = 0, .person_id = PERSON_ID, .byte_52 = 8}, "false"},
        {{.flags_18 = 1ULL << 27, .person_id = PERSON_ID, .byte_52 = 7}, "0x265a9c0 @0x265aa11 not executed"},
    };
    for (const Case& c : cases) {
        WindowGame game(GetParam());
        game.registration(OPEN_WINDOW, {c.entry});
        EXPECT_EQ(game.window(game.person().person), c.answer) << std::hex << c.entry.flags_18;
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, RegistrationEntries, ::testing::ValuesIn(BUILDS),
                         [](const auto& info) { return build_name(info.param); });

TEST(RegistrationEntryFlag, IsBit27WithAPointerElseFalseOnBits26Or29Or38) {
    struct Case {
        std::uint64_t flags;
        std::uint64_t pointer;
        const char* answer;
    };
    // With a pointer, bit 27 alone decides: setting all the other bits still gives "false".
    // Without one, any of bits 26, 29 and 38 gives "false". If none of those is set the answer is
    // an error and not "true", even though the last row has bit 27 set.
    const Case cases[] = {
        {1ULL << 27, 0x10, "true"},
        {~(1ULL << 27), 0x10, "false"},
        {1ULL << 26, 0, "false"},
        {1ULL << 29, 0, "false"},
        {1ULL << 38, 0, "false"},
        {~((1ULL << 26) | (1ULL << 29) | (1ULL << 38)), 0, "0x265a9c0 @0x265aa11 not executed"},
    };
    for (const Case& c : cases) {
        // The flag depends on nothing but the entry, so a bare image without club, person or stage
        // is enough.
        score_fixture::ScoreMemory game(gate1_fixture::Build::Reference);
        const std::uint64_t entry =
            kit::lay_out_registration_entry(game.writer, {.flags_18 = c.flags, .pointer_20 = c.pointer});
        EXPECT_EQ(outcome(registration_entry_flag(game.memory, entry)), c.answer) << std::hex << c.flags;
    }
    score_fixture::ScoreMemory game(gate1_fixture::Build::Reference);
    // An entry that cannot be read reports its flags field at +0x18, which is thus the first field
    // the function reads.
    EXPECT_EQ(outcome(registration_entry_flag(game.memory, 0x10)), "entry +0x18");
}

} // namespace
} // namespace tessary::interest27::native::transfer_window_test
