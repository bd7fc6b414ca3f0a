/*
 * Checks three groups of game lookups against synthetic memory: the links between clubs, a jump
 * table indexed by an id, and the dates held in trees of competition objects. A test builds a
 * fixture, writes records through its writer, calls a lookup on the fixture's memory and compares
 * the result as text, so a value, an empty answer and a refusal label all go through one string
 * comparison. Where the reads themselves matter, the read log is cleared after the setup and
 * compared with a list of addresses and sizes. The switch tests also run with translated
 * addresses, while the link and date tests use the reference build.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "interest27/native/club_links.hpp"
#include "interest27/native/game_memory.hpp"
#include "plausible_read.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::club_links_test {
namespace {

using score_fixture::Build;
using score_fixture::hex;
using score_fixture::MODULE;
using score_fixture::outcome;
using score_fixture::ScoreMemory;
using testkit::synthetic::ClubLinkLayout;
using testkit::synthetic::CompetitionObjectLayout;
using ReadRecord = testkit::SegmentMemory::ReadRecord;

constexpr Build BUILDS[] = {Build::Reference, Build::Translated};

// A word of the laid-out memory, read outside the read log's window.
std::uint64_t word_at(const testkit::SegmentMemory& memory, std::uint64_t address) {
    // The result is unwrapped without a check, so the address must lie in memory that the test has
    // already laid out.
    return read_u64(memory, address, "test").value();
}

// Day first and unpadded, then the year: date(40, 2025) becomes "40/2025".
std::string date_text(std::uint32_t date) {
    return std::to_string(game_date_day(date)) + "/" + std::to_string(game_date_year(date));
}

// Keeps three results apart: a refusal gives its error text, a successful walk without a date
// gives "none", and a date gives day/year.
std::string date_outcome(const Ported<std::optional<std::uint32_t>>& result) {
    if (!result) return std::string(result.error().text());
    // The first dereference unwraps the successful result, the second the optional date inside it.
    return *result ? date_text(**result) : "none";
}

// This overload has no "none": a lookup that returns a plain date shows an unset one as "1/1900".
std::string date_outcome(const Ported<std::uint32_t>& result) {
    if (!result) return std::string(result.error().text());
    return date_text(*result);
}

// ---- Club links ----

struct LinkGame : ScoreMemory {
    explicit LinkGame(Build build = Build::Reference) : ScoreMemory(build) {}

    std::uint64_t club(std::uint8_t flags = 0) {
        return testkit::synthetic::lay_out_linked_club(writer, flags);
    }
    std::uint64_t link(const ClubLinkLayout& layout) {
        return testkit::synthetic::lay_out_club_link(writer, layout);
    }
    // Sets the whole link vector of `club`, in the order given. Order matters to the tests, since
    // the lookups stop at the first link that qualifies.
    void links(std::uint64_t club, std::vector<std::uint64_t> laid) {
        testkit::synthetic::set_club_links(writer, club, laid);
    }
    // Gives `club` a parent link to `parent`.
    void parent(std::uint64_t club, std::uint64_t parent, std::uint8_t type = 4) {
        // This sets the club's whole link list to the one parent link, so a test that needs
        // further links on the same club must pass the parent link again through links().
        links(club, {link({.target = parent, .owner = club, .type = type})});
    }
};

TEST(ClubParentLink, IsTheFirstOwnLinkOfAParentType) {
    struct Case {
        const char* name;
        std::uint8_t type;
        bool own;
        bool found;
    };
    // The types sit on both sides of the accepted limits: 3 and 9 fall just outside 4 to 8, while
    // 19 and 21 surround the single value 20. The last case has an accepted type but another
    // owner, so the type alone is not enough.
    const Case cases[] = {
        {"type 3", 3, true, false},   {"type 4", 4, true, true},           {"type 8", 8, true, true},
        {"type 9", 9, true, false},   {"type 19", 19, true, false},        {"type 20", 20, true, true},
        {"type 21", 21, true, false}, {"another's link", 4, false, false},
    };
    for (const Case& c : cases) {
        LinkGame game;
        const std::uint64_t club = game.club(), other = game.club();
        // For the case that is not its own, the link still sits in the club's vector but names
        // `other` as owner, so a lookup that skipped the owner check would find it.
        const std::uint64_t link =
            game.link({.target = other, .owner = c.own ? club : other, .type = c.type});
        game.links(club, {link});
        EXPECT_EQ(outcome(club_parent_link(game.memory, club)), c.found ? hex(link) : "none") << c.name;
    }
}

TEST(ClubParentLink, TakesTheFirstOfTwoAndRefusesABadVector) {
    LinkGame game;
    const std::uint64_t club = game.club(), other = game.club();
    const std::uint64_t first = game.link({.target = other, .owner = club, .type = 20});
    // The link to be found is in the middle. Type 17 before it must be passed over, and type 5
    // after it would also qualify, so taking the last match instead of the first would show.
    game.links(club, {game.link({.target = other, .owner = club, .type = 17}), first,
                      game.link({.target = other, .owner = club, .type = 5})});
    EXPECT_EQ(outcome(club_parent_link(game.memory, club)), hex(first));
    // The vector's begin is at +0x118 and its end at +0x120. These bounds span 4 bytes, which is
    // not a whole number of 8-byte link pointers, so the lookup must refuse instead of rounding
    // down to an empty list.
    testkit::synthetic::write_vector_bounds(game.writer, club + 0x118, 0x1000, 0x1004);
    EXPECT_EQ(outcome(club_parent_link(game.memory, club)), "club links");
}

TEST(ClubLinksEntry, SameClubOrNoneIsFalseWithoutReading) {
    LinkGame game;
    const std::uint64_t a = game.club();
    // From here on the log holds just the reads of the two calls below, so an empty log shows that
    // both return before touching memory.
    game.memory.clear_read_log();
    EXPECT_EQ(outcome(club_links_entry(game.memory, a, a)), "false");
    EXPECT_EQ(outcome(club_links_entry(game.memory, a, 0)), "false");
    EXPECT_TRUE(game.memory.read_log().empty());
}

TEST(ClubLinksEntry, ParentsAndPartnerLinks) {
    // The parent's link flags word: bit 1 is the answer, bit 30 skips it.
    struct Case {
        const char* name;
        std::uint8_t type;
        std::uint8_t flags_15;
        std::uint32_t flags_1c;
        bool b_is_owner;
        const char* expected;
    };
    // In the skip cases bit 1 is set as well, so the answer would be true if the link were not
    // skipped. 0xdf is every bit of the byte except bit 5 (0x20), and 0x4000'0002 is bit 30
    // together with bit 1.
    const Case cases[] = {
        {"partner, bit 1", 10, 0, 0x2, false, "true"},
        {"partner, bit 1 clear", 10, 0, 0x1, false, "false"},
        {"partner as owner", 10, 0, 0x2, true, "true"},
        {"type 17 is never used", 17, 0, 0x2, false, "false"},
        {"type 24 is never used", 24, 0, 0x2, false, "false"},
        {"bit 5 of +0x15 skips", 10, 0x20, 0x2, false, "false"},
        {"other bits of +0x15 do not", 10, 0xdf, 0x2, false, "true"},
        {"bit 30 skips", 10, 0, 0x4000'0002, false, "false"},
    };
    for (const Case& c : cases) {
        LinkGame game;
        const std::uint64_t a = game.club(), b = game.club(), third = game.club();
        // The link always sits in A's vector, but B can be at either end of it. When B is the
        // owner the target is a third club, so the match has to come from the owner field.
        const ClubLinkLayout tie = c.b_is_owner ? ClubLinkLayout{.target = third,
                                                                 .owner = b,
                                                                 .flags_15 = c.flags_15,
                                                                 .flags_1c = c.flags_1c,
                                                                 .type = c.type}
                                                : ClubLinkLayout{.target = b,
                                                                 .owner = a,
                                                                 .flags_15 = c.flags_15,
                                                                 .flags_1c = c.flags_1c,
                                                                 .type = c.type};
        // The link in front goes to the third club and has bit 1 set. A walk that did not compare
        // clubs would answer true from it, and the cases expecting "false" would fail.
        game.links(a,
                   {game.link({.target = third, .owner = a, .flags_1c = 0x2, .type = 10}), game.link(tie)});
        EXPECT_EQ(outcome(club_links_entry(game.memory, a, b)), c.expected) << c.name;
    }
}

TEST(ClubLinksEntry, TheFirstMatchingLinkDecidesAndASkippedOneDoesNot) {
    LinkGame game;
    const std::uint64_t a = game.club(), b = game.club();
    // Two wrong walks would both give "true" here: one that let the first link answer despite its
    // bit 30, and one that went on to the third link after the second had matched with bit 1
    // clear.
    game.links(a, {game.link({.target = b, .owner = a, .flags_1c = 0x4000'0002, .type = 10}),
                   game.link({.target = b, .owner = a, .flags_1c = 0x0, .type = 10}),
                   game.link({.target = b, .owner = a, .flags_1c = 0x2, .type = 10})});
    EXPECT_EQ(outcome(club_links_entry(game.memory, a, b)), "false");
}

TEST(ClubLinksEntry, AParentTargetingBIsTrueWithoutWalkingTheLinks) {
    LinkGame game;
    const std::uint64_t a = game.club(), b = game.club();
    const std::uint64_t up = game.link({.target = b, .owner = a, .type = 6});
    game.links(a, {up});
    // This is the address of the first slot in A's link vector. It has to be fetched before the
    // log is cleared, because word_at reads through the same logged memory.
    const std::uint64_t element = word_at(game.memory, a + 0x118);
    game.memory.clear_read_log();
    EXPECT_EQ(outcome(club_links_entry(game.memory, a, b)), "true");
    // The flag byte, A's link vector for its parent, the parent's target: nothing of B.
    const std::vector<ReadRecord> expected = {
        {a + 0x163, 1}, {a + 0x118, 8}, {a + 0x120, 8}, {element, 8}, {up + 0x8, 8}, {up + 0x30, 1}, {up, 8},
    };
    // The comparison covers order and size as well as addresses: for the link, the owner at +0x8
    // comes first, then the type byte at +0x30, then the target at +0x0.
    EXPECT_EQ(game.memory.read_log(), expected);
}

TEST(ClubLinksEntry, ParentsOfBothSides) {
    struct Case {
        const char* name;
        bool a_has_parent;
        bool b_has_parent;
        bool a_flag; // bit 4 of A +0x163: its parent is not followed
        bool b_flag;
        bool b_parent_is_a;
        bool b_parent_is_a_parent;
        const char* expected;
    };
    // Each side is replaced by its parent unless its flag forbids it, and then the two are
    // compared. In the fourth case A stays A while B becomes PA, so what would be a common parent
    // no longer matches.
    const Case cases[] = {
        {"B's parent is A", false, true, false, false, true, false, "true"},
        {"B's parent not followed", false, true, false, true, true, false, "false"},
        {"common parent", true, true, false, false, false, true, "true"},
        {"A's parent not followed, B's parent is A's", true, true, true, false, false, true, "false"},
        {"unrelated parents", true, true, false, false, false, false, "false"},
    };
    for (const Case& c : cases) {
        LinkGame game;
        // 0x10 is bit 4 alone and 0xef is every other bit, so the unflagged clubs also show that
        // no other bit of the byte stops the parent from being followed.
        const std::uint64_t a = game.club(c.a_flag ? 0x10 : 0xef), b = game.club(c.b_flag ? 0x10 : 0xef);
        const std::uint64_t pa = game.club(), other = game.club();
        if (c.a_has_parent) game.parent(a, pa);
        // B's parent link uses type 20 while A's uses the default 4, so both ranges of parent
        // types take part.
        if (c.b_has_parent) game.parent(b, c.b_parent_is_a ? a : c.b_parent_is_a_parent ? pa : other, 20);
        EXPECT_EQ(outcome(club_links_entry(game.memory, a, b)), c.expected) << c.name;
    }
}

TEST(ClubLinksEntry, WalksThroughParentsToTheirLinks) {
    // A's parent PA holds the partner link to B's parent PB: the walk is over PA's links for PB.
    for (std::uint32_t answer : {0x2U, 0x0U}) {
        LinkGame game;
        const std::uint64_t a = game.club(), b = game.club(), pa = game.club(), pb = game.club();
        game.parent(a, pa);
        game.parent(b, pb);
        // The first link is a decoy: it targets B itself with bit 1 set. Once B has been replaced
        // by PB it must not match, or the round with answer 0 would give "true".
        game.links(pa, {game.link({.target = b, .owner = pa, .flags_1c = 0x2, .type = 10}),
                        game.link({.target = pb, .owner = pa, .flags_1c = answer, .type = 10})});
        // Another decoy, this time on A: its partner link to PB has bit 1 set but must not be
        // used, because the walk is over PA's links. The parent link is repeated since this call
        // sets A's list anew.
        game.links(a, {game.link({.target = pa, .owner = a, .type = 4}),
                       game.link({.target = pb, .owner = a, .flags_1c = 0x2, .type = 10})});
        EXPECT_EQ(outcome(club_links_entry(game.memory, a, b)), answer ? "true" : "false") << answer;
    }
}

TEST(ClubLinksEntry, RefusesWithTheLabelOfTheFailedRead) {
    LinkGame game;
    const std::uint64_t a = game.club(), b = game.club();
    // Nothing is laid out around 0x10, so the very first read, the flag byte, fails and gives its
    // label.
    EXPECT_EQ(outcome(club_links_entry(game.memory, 0x10, b)), "club +0x163");
    // The vector itself is valid but its one element points to 0x20, where nothing is laid out.
    // The owner is the first field read from a link, so its label is the one reported.
    game.links(a, {0x20});
    EXPECT_EQ(outcome(club_links_entry(game.memory, a, b)), "club link owner");
    game.links(a, {});
    game.links(b, {});
    // The end lies below the begin, so a size computed by unsigned subtraction would be huge. The
    // bounds must be refused before any element is read.
    testkit::synthetic::write_vector_bounds(game.writer, a + 0x118, 0x1000, 0xff0);
    EXPECT_EQ(outcome(club_links_entry(game.memory, a, b)), "club links");
}

// ---- The club switch ----

constexpr std::uint64_t OTHER_TARGET = testkit::synthetic::CLUB_LEVEL_CASE_TWIN_RVA;

// Cycles through the three kinds of target, so neighbouring ids have different outcomes and an
// index that is off by one shows up. Entry 0 is the true target, entry 1 the false target and
// entry 2 a target that is neither, which the lookup must refuse.
std::array<std::uint64_t, CLUB_SWITCH_ENTRIES> switch_targets() {
    std::array<std::uint64_t, CLUB_SWITCH_ENTRIES> targets{};
    for (std::size_t i = 0; i < targets.size(); ++i)
        targets[i] = i % 3 == 0   ? CLUB_SWITCH_TRUE_TARGET
                     : i % 3 == 1 ? CLUB_SWITCH_FALSE_TARGET
                                  : OTHER_TARGET;
    return targets;
}

TEST(JumpTableTarget, EveryIdOfTheRangeFollowsItsEntry) {
    for (Build build : BUILDS) {
        ScoreMemory game(build);
        const auto targets = switch_targets();
        testkit::synthetic::lay_out_club_switch_table(game.writer, MODULE, game.rvas, targets);
        for (std::uint16_t i = 0; i < CLUB_SWITCH_ENTRIES; ++i) {
            // The refusal text is the same for both builds: it carries the reference address even
            // when the table was laid out at translated ones.
            const std::string expected = targets[i] == CLUB_SWITCH_TRUE_TARGET ? "true"
                                         : targets[i] == CLUB_SWITCH_FALSE_TARGET
                                             ? "false"
                                             : "0x109f310 jump table target";
            EXPECT_EQ(outcome(jump_table_target(game.memory, MODULE, static_cast<std::uint16_t>(591 + i))),
                      expected)
                << gate1_fixture::build_name(build) << " id " << 591 + i;
        }
    }
}

TEST(JumpTableTarget, IdsOutsideTheRangeReadNothing) {
    // 590 and 795 are the direct neighbours of the range 591 to 794. The small ids would wrap to
    // large indexes if 591 were subtracted without a range check.
    for (std::uint16_t id : {0, 1, 590, 795, 796, 0xffff}) {
        ScoreMemory game(Build::Reference);
        game.memory.clear_read_log();
        EXPECT_EQ(outcome(jump_table_target(game.memory, MODULE, id)), "false") << id;
        EXPECT_TRUE(game.memory.read_log().empty()) << id;
    }
}

TEST(JumpTableTarget, ReadsTheEntryOfTheIdInTheRunningBuild) {
    for (Build build : BUILDS) {
        ScoreMemory game(build);
        testkit::synthetic::lay_out_club_switch_table(game.writer, MODULE, game.rvas, switch_targets());
        const std::uint64_t table = MODULE + game.rvas(CLUB_SWITCH_TABLE_RVA);
        // The first and last ids of the range. Id 794 has index 203, and 203 % 3 is 2, so its
        // entry holds the target that is neither true nor false.
        for (std::uint16_t id : {591, 794}) {
            game.memory.clear_read_log();
            EXPECT_EQ(outcome(jump_table_target(game.memory, MODULE, id)),
                      id == 591 ? "true" : "0x109f310 jump table target");
            // One 4-byte entry is read, at the id's distance from 591: 0 bytes into the table for
            // 591 and 4 * 203 = 812 bytes for 794.
            const std::vector<ReadRecord> expected = {{table + 4 * (id - 591U), 4}};
            EXPECT_EQ(game.memory.read_log(), expected) << id;
        }
    }
}

TEST(JumpTableTarget, AnUntranslatableTargetRefuses) {
    // In the translated build, a displacement to the reference build's own target leads nowhere known.
    ScoreMemory game(Build::Translated);
    // Kept relative to the module, because the displacement below is the difference of two
    // module-relative addresses. MODULE is added only for the write itself.
    const std::uint64_t table = game.rvas(CLUB_SWITCH_TABLE_RVA);
    // An entry holds the target minus the table's start in 32 bits. The cast keeps the low 32
    // bits, so a target below the table is stored as a negative displacement in two's complement.
    game.writer.write_u32(MODULE + table, static_cast<std::uint32_t>(CLUB_SWITCH_TRUE_TARGET - table));
    EXPECT_EQ(outcome(jump_table_target(game.memory, MODULE, 591)), "0x109f310 jump table target");
    ScoreMemory unread(Build::Reference); // no table laid out
    // Here the read of the entry itself fails, which gives a label with the table's address
    // instead of the one for an unknown target.
    EXPECT_EQ(outcome(jump_table_target(unread.memory, MODULE, 600)), "jump table 0x4dd9d70");
}

// ---- Competition-object dates ----

constexpr std::uint32_t date(std::uint16_t day, std::uint16_t year) {
    return pack_game_date(day, year);
}

struct StageGame : ScoreMemory {
    StageGame() : ScoreMemory(Build::Reference) {}
    std::uint64_t object(const CompetitionObjectLayout& layout) {
        return testkit::synthetic::lay_out_competition_object(writer, layout);
    }
    // The two dates differ in the tests so that it shows which one was used: object_children_walk
    // takes the one at +0x78, object_first_child the one at +0x7c.
    std::uint64_t season(std::uint32_t at_78, std::uint32_t at_7c) {
        return testkit::synthetic::lay_out_season_record(writer, at_78, at_7c);
    }
    // A chain of `length` first children under a root; the deepest is a leaf dated `leaf`.
    std::uint64_t chain(int length, CompetitionObjectLayout leaf) {
        // A length of 0 returns the leaf itself, and each step adds one descent. The second child,
        // dated 1/2001, must not be reached by the walks that follow first children; it is early
        // enough not to change the answer of stage_dates_before.
        std::uint64_t below = object(leaf);
        for (int i = 0; i < length; ++i)
            below = object({.children = {below, object({.date = date(1, 2001)})}});
        return below;
    }
};

TEST(ObjectChildrenWalk, WhereTheDateComesFrom) {
    StageGame game;
    const std::uint64_t dated = game.object({.date = date(40, 2025)});
    // 0x201 is 512 + 1, so its low 9 bits are day 1. With the year 1900 that is the unset date,
    // and the walk must report none.
    const std::uint64_t unset_day_word = game.object({.date = date(0x201, 1900)}); // only 9 bits count
    const std::uint64_t marked = game.object({.marker = -6, .date = date(40, 2025)});
    const std::uint64_t seasoned = game.object(
        {.season = game.season(date(7, 2024), date(8, 2024)), .marker = -6, .date = date(40, 2025)});
    // This parent and parent_of_dated below have the same two children in opposite order. Their
    // own date, 50/2025, must give way to whatever the first child yields.
    const std::uint64_t parent_of_marked = game.object({.date = date(50, 2025), .children = {marked, dated}});
    const std::uint64_t parent_of_seasoned = game.object({.children = {seasoned}});
    const std::uint64_t parent_of_dated = game.object({.date = date(50, 2025), .children = {dated, marked}});
    struct Case {
        const char* name;
        std::uint64_t object;
        const char* expected;
    };
    const Case cases[] = {
        {"own date", dated, "40/2025"},
        {"unset date", game.object({}), "none"},
        {"unset by its low 9 bits", unset_day_word, "none"},
        {"-6 marker", marked, "1/1900"},
        {"season record first", seasoned, "7/2024"},
        {"first child marked", parent_of_marked, "1/1900"},
        {"first child's season", parent_of_seasoned, "7/2024"},
        {"first child's own date", parent_of_dated, "40/2025"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(date_outcome(object_children_walk(game.memory, c.object)), c.expected) << c.name;
}

TEST(ObjectChildrenWalk, TheUnportedBranches) {
    struct Case {
        const char* name;
        CompetitionObjectLayout layout;
        const char* expected;
    };
    // The refused branch is reached in two ways: the check and the stamp differ, or the date is
    // unset and the pair differs. 2/1900 and 1/1901 each match the unset date in one half only, so
    // both must be returned in spite of the differing pair.
    const Case cases[] = {
        {"stamp differs", {.date = date(40, 2025), .check = 1}, "0x1256f50 @0x12571b8 not ported"},
        {"stamp equal", {.date = date(40, 2025), .check = 3, .stamp = 3}, "40/2025"},
        {"unset, pair differs", {.pair_1c0 = 1}, "0x1256f50 @0x12571b8 not ported"},
        {"1900 day 2, pair differs", {.date = date(2, 1900), .pair_1c0 = 1}, "2/1900"},
        {"unset, pair equal", {.pair_1c0 = 5, .pair_1c8 = 5}, "none"},
        {"1901, pair differs", {.date = date(1, 1901), .pair_1c0 = 1}, "1/1901"},
    };
    for (const Case& c : cases) {
        StageGame game;
        EXPECT_EQ(date_outcome(object_children_walk(game.memory, game.object(c.layout))), c.expected)
            << c.name;
    }
}

TEST(ObjectChildrenWalk, SixtyFourDescentsAndNoMore) {
    // One below, at and one above the limit on descents. The leaf's date comes back only if the
    // whole chain was followed.
    for (int length : {63, 64, 65}) {
        StageGame game;
        const std::uint64_t root = game.chain(length, {.date = date(99, 2030)});
        EXPECT_EQ(date_outcome(object_children_walk(game.memory, root)),
                  length <= MAX_CHILD_DESCENTS ? "99/2030" : "0x1256f50 child chain too deep")
            << length;
    }
}

TEST(ObjectChildrenWalk, ReadOrderOfALeaf) {
    StageGame game;
    // The date 1/1900 counts as unset, which is the case where the pair at +0x1c0 and +0x1c8
    // decides. Equal values let the walk finish instead of refusing, so the log covers the path to
    // its end.
    const std::uint64_t leaf = game.object({.date = date(1, 1900), .pair_1c0 = 1, .pair_1c8 = 1});
    game.memory.clear_read_log();
    EXPECT_EQ(date_outcome(object_children_walk(game.memory, leaf)), "none");
    const std::vector<ReadRecord> expected = {
        {leaf + 0x4f8, 8}, {leaf + 0x39e, 2}, {leaf + 0xc0, 8},  {leaf + 0xc8, 8},
        {leaf + 0x120, 8}, {leaf + 0x7d4, 2}, {leaf + 0x398, 2}, {leaf + 0x7d2, 2},
        {leaf + 0x1c0, 8}, {leaf + 0x1c8, 8}, {leaf + 0x7d0, 4},
    };
    // The order is part of the contract: when several fields cannot be read, the first failing
    // read decides which label is reported.
    EXPECT_EQ(game.memory.read_log(), expected);
}

TEST(ObjectFirstChild, WhereTheDateComesFrom) {
    StageGame game;
    const std::uint64_t leaf = game.object({.sub_date = date(60, 2026)});
    const std::uint64_t marked = game.object({.marker = -6, .sub_date = date(60, 2026)});
    const std::uint64_t seasoned = game.object({.season = game.season(date(7, 2024), date(8, 2024))});
    struct Case {
        const char* name;
        std::uint64_t object;
        const char* expected;
    };
    // The rules resemble those of object_children_walk but work on the sub-stage date. Two
    // differences matter: a set +0x4a2 flag keeps the object's own date even though it has
    // children, and an unset date is returned as 1/1900 instead of none.
    const Case cases[] = {
        {"own sub-stage date", leaf, "60/2026"},
        {"-6 marker", marked, "1/1900"},
        {"season record at +0x7c", seasoned, "8/2024"},
        {"first child", game.object({.sub_date = date(1, 2000), .children = {leaf, marked}}), "60/2026"},
        {"first child marked", game.object({.sub_date = date(1, 2000), .children = {marked, leaf}}),
         "1/1900"},
        {"first child's season", game.object({.children = {seasoned}}), "8/2024"},
        {"+0x4a2 stops the descent",
         game.object({.sub_date = date(3, 2000), .flag_4a2 = 1, .children = {leaf}}), "3/2000"},
        {"stamp differs", game.object({.sub_check = 2}),
         "0x126bd20 @0x126bed0 (sub-stage recompute) not ported"},
        {"unset, pair differs", game.object({.pair_1c0 = 9}),
         "0x126bd20 @0x126bed0 (sub-stage recompute) not ported"},
        {"unset, pair equal", game.object({}), "1/1900"},
        {"1900 day 3, pair differs", game.object({.sub_date = date(3, 1900), .pair_1c0 = 9}), "3/1900"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(date_outcome(object_first_child(game.memory, c.object)), c.expected) << c.name;
}

TEST(ObjectFirstChild, SixtyFourRoundsAndNoMore) {
    // Each round looks at one object of the chain: 63 descents take 64 rounds.
    for (int length : {62, 63, 64}) {
        StageGame game;
        const std::uint64_t root = game.chain(length, {.sub_date = date(99, 2030)});
        // The comparison is strict because the last object needs a round of its own: a chain of 64
        // descents, which object_children_walk accepts, is refused here.
        EXPECT_EQ(date_outcome(object_first_child(game.memory, root)),
                  length < MAX_CHILD_DESCENTS ? "99/2030" : "0x126bd20 child chain too deep")
            << length;
    }
}

TEST(StageDatesBefore, ALeafOnItsDayAndOneDayLater) {
    struct Case {
        std::uint16_t day;
        std::uint16_t year;
        const char* expected;
    };
    // True means the object's date is on or before the given day. The year is compared before the
    // day, so 365/2024 is earlier than 100/2025. 0x264 is 512 + 100, which counts as day 100 and
    // gives true.
    const Case cases[] = {
        {100, 2025, "true"},   {99, 2025, "false"}, {0x263, 2025, "false"}, // only 9 bits: 99 + 512
        {0x264, 2025, "true"}, {1, 2026, "true"},   {365, 2024, "false"},
    };
    StageGame game;
    const std::uint64_t leaf = game.object({.date = date(100, 2025)});
    for (const Case& c : cases)
        EXPECT_EQ(outcome(stage_dates_before(game.memory, leaf, c.day, c.year)), c.expected)
            << c.day << "/" << c.year;
}

TEST(StageDatesBefore, EveryObjectOfTheTreeCounts) {
    StageGame game;
    const std::uint64_t early = game.object({.date = date(10, 2025)});
    const std::uint64_t late = game.object({.date = date(200, 2025)});
    const std::uint64_t undated = game.object({});
    const std::uint64_t marked = game.object({.marker = -6});
    struct Case {
        const char* name;
        std::uint64_t object;
        const char* expected;
    };
    // In "a late child" the walk from the root yields the early first child, so only the visit to
    // the second child can give false. An undated object also makes the answer false, while a
    // marked one counts as 1/1900 and passes.
    const Case cases[] = {
        {"all early", game.object({.date = date(5, 2025), .children = {early, early}}), "true"},
        {"a late child", game.object({.date = date(5, 2025), .children = {early, late}}), "false"},
        {"the walk's own date late", game.object({.children = {late, early}}), "false"},
        {"an undated child", game.object({.date = date(5, 2025), .children = {early, undated}}), "false"},
        {"a marked child", game.object({.date = date(5, 2025), .children = {marked}}), "true"},
        {"marked leaf", marked, "true"},
        {"undated leaf", undated, "false"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(outcome(stage_dates_before(game.memory, c.object, 100, 2025)), c.expected) << c.name;
}

TEST(StageDatesBefore, ThirtyThreeLevelsAndNoMore) {
    // 32 descents make 33 levels with the root, the deepest tree accepted. All dates in the chain
    // lie before 100/2025, so nothing but the depth can change the result.
    for (int length : {32, 33}) {
        StageGame game;
        const std::uint64_t root = game.chain(length, {.date = date(1, 2020)});
        EXPECT_EQ(outcome(stage_dates_before(game.memory, root, 100, 2025)),
                  length <= MAX_STAGE_DEPTH ? "true" : "0x1342e30 recursion too deep")
            << length;
        // A caller deeper in already counts.
        EXPECT_EQ(outcome(stage_dates_before(game.memory, root, 100, 2025, 33)),
                  "0x1342e30 recursion too deep");
    }
}

TEST(StageDatesBefore, ACycleRefusesInsteadOfWalkingForever) {
    StageGame game;
    const std::uint64_t a = game.object({.date = date(1, 2020)});
    const std::uint64_t b = game.object({.date = date(1, 2020), .children = {a}});
    // An object's children must exist before it is laid out, so a cycle cannot be built directly.
    // It is closed afterwards by giving A a one-slot vector that points back to B.
    const std::uint64_t back = game.writer.allocate(8);
    game.writer.write_u64(back, b);
    testkit::synthetic::write_vector_bounds(game.writer, a + 0xc0, back, back + 8);
    // Both dates pass the comparison, so no early false can end the walk and the depth limit is
    // what stops it.
    EXPECT_EQ(outcome(stage_dates_before(game.memory, b, 100, 2025)), "0x1342e30 recursion too deep");
    EXPECT_EQ(date_outcome(object_children_walk(game.memory, b)), "0x1256f50 child chain too deep");
}

TEST(StageDatesBefore, ReadsTheChildrenAgainEachRoundAndRefusesABadVector) {
    StageGame game;
    const std::uint64_t child = game.object({.date = date(1, 2020)});
    const std::uint64_t root = game.object({.date = date(1, 2020), .children = {child}});
    const std::uint64_t begin = word_at(game.memory, root + 0xc0);
    game.memory.clear_read_log();
    ASSERT_EQ(outcome(stage_dates_before(game.memory, root, 100, 2025)), "true");
    const std::vector<ReadRecord> log = game.memory.read_log();
    const std::vector<ReadRecord> start = {{root + 0xc0, 8}, {root + 0xc8, 8}, {begin, 8}};
    // Must hold before the next line, which takes the first three records without checking that
    // they exist.
    ASSERT_GE(log.size(), start.size());
    EXPECT_EQ(std::vector<ReadRecord>(log.begin(), log.begin() + 3), start);
    // After the one child is done, the bounds are read again and show no second child. The next
    // read is then the root's own season field at +0x4f8, where the date walk of the root begins.
    const std::vector<ReadRecord> second_round = {{root + 0xc0, 8}, {root + 0xc8, 8}, {root + 0x4f8, 8}};
    bool found = false;
    // Looks for the three reads as an unbroken run anywhere after the first three records. The
    // bound i + 3 keeps the window inside the log.
    for (std::size_t i = 3; i + 3 <= log.size(); ++i)
        found = found ||
                std::vector<ReadRecord>(log.begin() + static_cast<std::ptrdiff_t>(i),
                                        log.begin() + static_cast<std::ptrdiff_t>(i) + 3) == second_round;
    EXPECT_TRUE(found);
    // The end is only 4 bytes after the begin, half a child pointer, so the vector must be refused
    // even though its first slot could partly be read.
    testkit::synthetic::write_vector_bounds(game.writer, root + 0xc0, begin, begin + 4);
    EXPECT_EQ(outcome(stage_dates_before(game.memory, root, 100, 2025)), "obj children end");
}

} // namespace
} // namespace tessary::interest27::native::club_links_test
