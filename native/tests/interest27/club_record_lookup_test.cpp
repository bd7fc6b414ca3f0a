/*
 * Tests the search for a person's record in a club's record index, in both lookup forms, on game
 * memory laid out by hand. RecordGame lays out a person, a stranger and a club with its first
 * team; a test adds records, an index of record numbers and whatever it wants changed. The lookup
 * goes from the team to the owner club, walks that club's index and picks records out of the table
 * it is handed. Results are compared as text: a record's address, 0x0 for no record, or the
 * message of a refusal. Records and index have to be in place before lookup() is called.
 */
#include "interest27/native/club_record_lookup.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "interest27/native/game_memory.hpp"
#include "plausible_read.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::club_record_lookup_test {
namespace {

using score_fixture::Build;
using score_fixture::hex;
using score_fixture::MODULE;
using score_fixture::outcome;
using score_fixture::UNKNOWN_RVA;
using testkit::synthetic::ClubLinkLayout;
using testkit::synthetic::ClubRecordLayout;

constexpr Build BUILDS[] = {Build::Reference, Build::Translated};
constexpr RecordLookupForm FORMS[] = {RecordLookupForm::Manager, RecordLookupForm::Slot19};
// The lookup reads the team's competition just when the mode is 1 and the state is 0; the cases of
// the last test switch both.
constexpr std::uint64_t COMPETITION_MODE = 0x581c353;
constexpr std::uint64_t COMPETITION_STATE = 0x581c351;
// Memory no test lays anything out in.
constexpr std::uint64_t UNREADABLE = 0x7000;

std::string form_name(RecordLookupForm form) {
    return form == RecordLookupForm::Manager ? "manager form" : "slot-19 form";
}

// A club with its first team, a person sub-object and the record table the lookup is handed.
struct RecordGame : score_fixture::ScoreMemory {
    // The stranger differs from the person in the number laid out, 43 against 42, so a record of
    // his is a sound record that must not match.
    explicit RecordGame(Build build) : ScoreMemory(build) {
        person = testkit::synthetic::lay_out_record_person(writer, 42);
        stranger = testkit::synthetic::lay_out_record_person(writer, 43);
        std::tie(club, team) = club_with_team();
        // Mode 0 keeps the competition branch out of the way, so a test that does not set the mode
        // goes straight to the owner club.
        competition_mode(0, 0);
    }

    std::pair<std::uint64_t, std::uint64_t> club_with_team(std::uint8_t flags_163 = 0) {
        // The team is laid first because the club's layout needs its address. The pointer back to
        // the club at team +0x30 can be written just once the club exists; the lookup finds the
        // owner through it.
        const std::uint64_t first = testkit::synthetic::lay_out_g1_team(writer, {.id = 8});
        const std::uint64_t laid =
            testkit::synthetic::lay_out_g1_club(writer, {.id = 5, .teams = {first}, .byte_163 = flags_163});
        writer.write_u64(first + 0x30, laid);
        return {laid, first};
    }
    std::uint64_t record(ClubRecordLayout layout) {
        // A layout written as a constant cannot know addresses that exist only once the game is
        // laid out, so 1 is swapped for them here. A lazy value of 1 becomes the team's address,
        // which makes it equal to the record's own team.
        if (layout.person == 1) layout.person = person;
        if (layout.team == 1) layout.team = team;
        if (layout.lazy_value == 1) layout.lazy_value = team;
        return testkit::synthetic::lay_out_club_record(writer, MODULE, rvas, layout);
    }
    // The record table over `records` and the index of `numbers` at `owner`.
    std::uint64_t records(std::span<const std::uint64_t> laid, std::span<const std::int32_t> numbers,
                          std::uint64_t owner = 0) {
        // The index belongs to a club and the table does not, so several clubs can index one
        // table. An owner of 0 means the fixture's club. The span laid becomes the table in order,
        // and a number in the index is a position in it.
        testkit::synthetic::write_club_record_index(writer, owner != 0 ? owner : club, numbers);
        return testkit::synthetic::lay_out_club_record_table(writer, laid);
    }
    std::uint64_t competition(std::uint32_t id) {
        return testkit::synthetic::lay_out_g1_competition(writer, {.id = id});
    }
    void competition_mode(std::uint8_t mode, std::uint8_t state) {
        global_u8(COMPETITION_MODE, mode);
        global_u8(COMPETITION_STATE, state);
    }
    Ported<std::uint64_t> lookup(RecordLookupForm form, std::uint64_t table, std::uint64_t of = 1,
                                 std::uint64_t in_team = 1) {
        // The default 1 selects the fixture's person or team, while 0 is passed on as it is, so a
        // null can still be asked for.
        return club_record_lookup(memory, MODULE, form, table, of == 1 ? person : of,
                                  in_team == 1 ? team : in_team);
    }

    std::uint64_t person = 0;
    std::uint64_t stranger = 0;
    std::uint64_t club = 0;
    std::uint64_t team = 0;
};

// ---- The records searched ----

// Person and team 1 stand for the game's person and first team.
const ClubRecordLayout MATCH{.person = 1, .team = 1, .lazy_value = 5};

TEST(ClubRecordLookup, FindsTheRecordOfThePersonAndTheOwnersFirstTeam) {
    struct Case {
        const char* name;
        std::vector<ClubRecordLayout> records; // numbered 0, 1, ...; a record of kind_rva 0 is a null one
        std::vector<std::int32_t> numbers;
        std::optional<std::size_t> found; // the number of the record answered; none: 0
    };
    // Each case starts from a copy of MATCH and changes one thing, so the outcome can be put down
    // to that change.
    auto with = [](auto change) {
        ClubRecordLayout layout = MATCH;
        change(layout);
        return layout;
    };
    const ClubRecordLayout other_person = with([](ClubRecordLayout& r) { r.person = 2; });
    // The index decides which records are seen and in what order. In the passed-over case the
    // table has two entries: -1 and 2 fall outside it, 0 is null, and 1 is the match. With {1, 0}
    // both records match and number 1 wins because it comes first. MATCH's lazy value 5 is neither
    // 0 nor the team's address, so it triggers no special rule.
    const Case cases[] = {
        {"the record of the person", {MATCH}, {0}, 0},
        {"another person's record", {other_person}, {0}, std::nullopt},
        {"the person's record of another team",
         {with([](ClubRecordLayout& r) { r.team = 0x9000; })},
         {0},
         std::nullopt},
        {"passed over: a negative number, one past the table, a null record",
         {with([](ClubRecordLayout& r) { r.kind_rva = 0; }), MATCH},
         {-1, 2, 0, 1},
         1},
        {"the first match in index order", {MATCH, MATCH}, {1, 0}, 1},
        {"kind 7 whose +0x40 is its lazy value",
         {with([](ClubRecordLayout& r) {
             r.kind_rva = 0xc375f0;
             r.lazy_value = 1;
         })},
         {0},
         std::nullopt},
        {"kind 7 with another lazy value",
         {with([](ClubRecordLayout& r) { r.kind_rva = 0xc375f0; })},
         {0},
         0},
        {"no lazy value yet, +0x85 1",
         {with([](ClubRecordLayout& r) {
             r.lazy_value = 0;
             r.byte_85 = 1;
         })},
         {0},
         0},
        {"no lazy value, +0x8e set",
         {with([](ClubRecordLayout& r) {
             r.lazy_value = 0;
             r.byte_8e = 1;
         })},
         {0},
         0},
        {"an empty index", {MATCH}, {}, std::nullopt},
    };
    for (Build build : BUILDS)
        for (RecordLookupForm form : FORMS)
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.name) + ", " + form_name(form) + ", " +
                             gate1_fixture::build_name(build));
                RecordGame m(build);
                std::vector<std::uint64_t> laid;
                for (ClubRecordLayout layout : c.records) {
                    // Person 2 is swapped here and not in record(), which knows just the value 1.
                    if (layout.person == 2) layout.person = m.stranger;
                    laid.push_back(layout.kind_rva == 0 ? 0 : m.record(layout));
                }
                // All records must be laid before the table is, since the table is built from
                // their addresses.
                const std::uint64_t table = m.records(laid, c.numbers);
                EXPECT_EQ(outcome(m.lookup(form, table)), hex(c.found ? laid[*c.found] : 0));
            }
}

TEST(ClubRecordLookup, TheFormsKnowTheirRecordClasses) {
    struct Case {
        std::uint64_t rva;
        std::string manager;
        std::string slot19;
    };
    const std::string unknown = "record vt+0x70: untranscribed class";
    // The manager form knows one class more than the slot-19 form, the one of kind 10. The same
    // record is therefore found in one form and refused in the other.
    const Case cases[] = {
        {0x37e1550, "2", "2"}, {0x2664df0, "3", "3"},     {0xc37640, "4", "4"},
        {0xc375f0, "7", "7"},  {0xc28580, "10", unknown}, {UNKNOWN_RVA, unknown, unknown},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            SCOPED_TRACE(hex(c.rva) + ", " + gate1_fixture::build_name(build));
            RecordGame m(build);
            const std::uint64_t record =
                m.record({.kind_rva = c.rva, .person = 1, .team = 1, .lazy_value = 5});
            EXPECT_EQ(outcome(record_kind(m.memory, MODULE, RecordLookupForm::Manager, record)), c.manager);
            EXPECT_EQ(outcome(record_kind(m.memory, MODULE, RecordLookupForm::Slot19, record)), c.slot19);
            // The lookup passes the refusal on, and answers the record where the class is known.
            const std::uint64_t table = m.records(std::vector{record}, std::vector{0});
            EXPECT_EQ(outcome(m.lookup(RecordLookupForm::Manager, table)),
                      c.manager == unknown ? unknown : hex(record));
            EXPECT_EQ(outcome(m.lookup(RecordLookupForm::Slot19, table)),
                      c.slot19 == unknown ? unknown : hex(record));
        }
}

TEST(ClubRecordLookup, RefusesTheBranchesItDoesNotFollow) {
    const std::uint32_t unresolved = 0xffff'ffff;
    for (Build build : BUILDS)
        for (RecordLookupForm form : FORMS) {
            SCOPED_TRACE(form_name(form) + ", " + gate1_fixture::build_name(build));
            RecordGame m(build);
            // An unresolved person on a record of the first team, whoever it would turn out to be.
            const std::uint64_t pending = testkit::synthetic::lay_out_record_person(m.writer, -1);
            const std::uint64_t unresolved_record = m.record({.person = pending, .team = 1, .lazy_value = 5});
            // Makes sure that the layout really holds the unresolved mark, -1 read as 0xffffffff,
            // so that the refusal below comes from it.
            EXPECT_EQ(read_u32(m.memory, pending + 0xc, "peek").value(), unresolved);
            EXPECT_EQ(outcome(m.lookup(form, m.records(std::vector{unresolved_record}, std::vector{0}))),
                      "0x1a90dc0 @0x1a91060: lazy record person resolution not ported");
            // The person's record whose value the game would still fill in.
            const std::uint64_t lazy = m.record({.person = 1, .team = 1});
            EXPECT_EQ(outcome(m.lookup(form, m.records(std::vector{lazy}, std::vector{0}))),
                      "0x1d15000 (record +0x50 lazy value) not ported");
            // A record index whose span is no whole number of record numbers.
            m.records(std::vector<std::uint64_t>{}, std::vector<std::int32_t>{});
            // Follows the club to its index through +0x100 and then +0x20. This comes after
            // records(), which writes the index again, so that the bounds changed below are those
            // the lookup reads.
            const std::uint64_t index =
                read_u64(m.memory, read_u64(m.memory, m.club + 0x100, "peek").value() + 0x20, "peek").value();
            // The span is 6 bytes, one and a half numbers of 4 bytes each. The second pair of
            // bounds ends before it begins. Both refuse before the table is needed, so a table
            // address of 0 will do.
            testkit::synthetic::write_vector_bounds(m.writer, index, 0x10000, 0x10006);
            EXPECT_EQ(outcome(m.lookup(form, 0)), "record index bounds");
            testkit::synthetic::write_vector_bounds(m.writer, index, 0x10004, 0x10000);
            EXPECT_EQ(outcome(m.lookup(form, 0)), "record index bounds");
        }
}

TEST(ClubRecordLookup, ANullPersonAnswers0BeforeTheTeamAndANullTeamRefuses) {
    for (RecordLookupForm form : FORMS) {
        SCOPED_TRACE(form_name(form));
        RecordGame m(Build::Reference);
        // Clears what the setup may have logged, so that the checks below see the reads of the
        // lookup alone.
        m.memory.clear_read_log();
        // The table and the team cannot be read, so an answer of 0x0 shows that a null person ends
        // the search first. With team 0 as well the answer is still 0x0 and not the null-team
        // refusal.
        EXPECT_EQ(outcome(club_record_lookup(m.memory, MODULE, form, UNREADABLE, 0, UNREADABLE)), "0x0");
        EXPECT_EQ(outcome(club_record_lookup(m.memory, MODULE, form, UNREADABLE, 0, 0)), "0x0");
        EXPECT_TRUE(m.memory.read_log().empty());
        // With a real person the null team is reached, and it refuses without a single read.
        EXPECT_EQ(outcome(club_record_lookup(m.memory, MODULE, form, UNREADABLE, m.person, 0)),
                  "0x1a90dc0 @0x1a90e43: null team (person vt+0x438 path) not ported");
        EXPECT_TRUE(m.memory.read_log().empty());
    }
}

TEST(ClubRecordLookup, ANullIndexAnswers0) {
    RecordGame m(Build::Reference);
    testkit::synthetic::write_club_record_index(m.writer, m.club, std::nullopt);
    // The answer is 0x0 although the table cannot be read, so a null index ends the search before
    // the table is touched.
    EXPECT_EQ(outcome(m.lookup(RecordLookupForm::Manager, UNREADABLE)), "0x0");
}

TEST(ClubRecordLookup, WalksExactly100000RecordNumbers) {
    for (RecordLookupForm form : FORMS) {
        SCOPED_TRACE(form_name(form));
        RecordGame m(Build::Reference);
        const std::uint64_t table = m.records(std::vector<std::uint64_t>{}, std::vector<std::int32_t>{});
        const std::uint64_t index =
            read_u64(m.memory, read_u64(m.memory, m.club + 0x100, "peek").value() + 0x20, "peek").value();
        // Record numbers 0, all beyond the empty table.
        const std::uint64_t numbers = m.writer.allocate(4 * 100'001);
        testkit::synthetic::write_vector_bounds(m.writer, index, numbers, numbers + 4 * 100'000);
        EXPECT_EQ(outcome(m.lookup(form, table)), "0x0");
        // One number over the limit refuses before the walk, although the same numbers would again
        // find nothing.
        testkit::synthetic::write_vector_bounds(m.writer, index, numbers, numbers + 4 * 100'001);
        EXPECT_EQ(outcome(m.lookup(form, table)), "record index bounds");
    }
}

// ---- The owner club ----

TEST(ClubRecordLookup, TheOwnerClubIsTheTeamsClubOrTheParentItsLinksLeadTo) {
    struct Case {
        const char* name;
        std::vector<ClubLinkLayout> links; // owner 1: the team's club; target 1: the parent club
        bool parent_owns;
    };
    // Owner and target 1 are swapped for real addresses in the loop. A link counts when the team's
    // club owns it and its type is one that leads to a parent; others are passed over and the walk
    // goes on. A counting link ends the walk even with a null target: in the fourth case the
    // type-4 link behind it would lead to the parent but is not reached.
    const Case cases[] = {
        {"no links", {}, false},
        {"a type-6 link to the parent", {{.target = 1, .owner = 1, .type = 6}}, true},
        {"types 4, 8 and 20 lead there too", {{.target = 1, .owner = 1, .type = 20}}, true},
        {"a type-6 link with a null target keeps the club and ends the walk",
         {{.target = 0, .owner = 1, .type = 6}, {.target = 1, .owner = 1, .type = 4}},
         false},
        {"links owned by another club and other types are passed over",
         {{.target = 1, .owner = 0x9000, .type = 5},
          {.target = 1, .owner = 1, .type = 9},
          {.target = 1, .owner = 1, .type = 8}},
         true},
        {"type 3 does not lead to a parent", {{.target = 1, .owner = 1, .type = 3}}, false},
    };
    for (Build build : BUILDS)
        for (RecordLookupForm form : FORMS)
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.name) + ", " + form_name(form) + ", " +
                             gate1_fixture::build_name(build));
                RecordGame m(build);
                const auto [parent, parent_team] = m.club_with_team();
                std::vector<std::uint64_t> links;
                for (ClubLinkLayout link : c.links) {
                    if (link.target == 1) link.target = parent;
                    if (link.owner == 1) link.owner = m.club;
                    links.push_back(testkit::synthetic::lay_out_club_link(m.writer, link));
                }
                testkit::synthetic::write_g1_club_links(m.writer, m.club, links);
                // Each club's index holds a record of the person and of that club's first team.
                const std::uint64_t at_club = m.record(MATCH);
                // This record carries the parent's first team. The team handed to the lookup stays
                // the club's own, so finding this record proves that the owner's first team is
                // what gets compared.
                const std::uint64_t at_parent = m.record({.person = 1, .team = parent_team, .lazy_value = 5});
                const std::uint64_t table = m.records(std::vector{at_club, at_parent}, std::vector{0});
                // Writes the parent's index alone; the empty table it returns is dropped. Both
                // indexes point into the one table, number 0 for the club and number 1 for the
                // parent, so the record found tells which club was taken as owner.
                m.records(std::vector<std::uint64_t>{}, std::vector{1}, parent);
                EXPECT_EQ(outcome(m.lookup(form, table)), hex(c.parent_owns ? at_parent : at_club));
            }
}

TEST(ClubRecordLookup, AClubThatOwnsItsTeamsIsTheOwnerWithoutReadingItsLinks) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        RecordGame m(build);
        // Flag 0x10 is bit 4 of the club's byte +0x163, which marks a club that owns its teams.
        // This is a second club beside the fixture's, so its team has to be named in each lookup.
        const auto [club, team] = m.club_with_team(0x10);
        // Its links would refuse.
        testkit::synthetic::write_vector_bounds(m.writer, club + 0x118, 0x10000, 0x1000c);
        const std::uint64_t record = m.record({.person = 1, .team = team, .lazy_value = 5});
        const std::uint64_t table = m.records(std::vector{record}, std::vector{0}, club);
        m.memory.clear_read_log();
        EXPECT_EQ(outcome(m.lookup(RecordLookupForm::Manager, table, 1, team)), hex(record));
        // The right answer alone does not show that the links were left unread, so the log is
        // searched for their begin and end pointers.
        for (const testkit::SegmentMemory::ReadRecord& read : m.memory.read_log())
            EXPECT_FALSE(read.address == club + 0x118 || read.address == club + 0x120);
        // Without bit 4 the same links refuse, in both forms.
        m.writer.write_u8(club + 0x163, 0xef);
        for (RecordLookupForm form : FORMS)
            EXPECT_EQ(outcome(m.lookup(form, table, 1, team)), "club +0x118 bounds");
    }
}

TEST(ClubRecordLookup, TheCompetitionPathAndAMissingOwnerRefuse) {
    const std::string national = "0x1a90dc0 @0x1a916ca: competition 0x28 path not ported";
    const std::string no_club = "0x1a90dc0 @0x1a911cb: no club (person vt+0x660 path) not ported";
    struct Case {
        const char* name;
        std::uint8_t mode;
        std::uint8_t state;
        std::uint8_t untied; // team +0x2f
        bool club;           // team +0x30 set
        std::uint32_t first; // team +0x50's id, 0 for no competition
        std::uint32_t second;
        std::string expected; // "found" for the record
    };
    // Competition 40 is the 0x28 of the message. With a club, a 40 at either +0x50 or +0x58
    // refuses; without one, +0x50 counts just when +0x58 is empty, so 40 beside 11 ends in the
    // no-club refusal. The competition is judged before the owner, which is why an untied team
    // with competition 40 gives the competition message.
    const Case cases[] = {
        {"competition 40 at +0x58", 1, 0, 0, true, 0, 40, national},
        {"competition 40 at +0x50 beside another at +0x58", 1, 0, 0, true, 40, 11, national},
        {"competition 40 at +0x50 alone", 1, 0, 0, true, 40, 0, national},
        {"competition 11", 1, 0, 0, true, 11, 0, "found"},
        {"mode 0 reads no competition", 0, 0, 0, true, 40, 40, "found"},
        {"state 1 reads no competition", 1, 1, 0, true, 40, 40, "found"},
        {"state 2 reads no competition", 1, 2, 0, true, 40, 40, "found"},
        {"an untied team has no owner", 0, 0, 1, true, 0, 0, no_club},
        {"an untied team's competition 40 refuses first", 1, 0, 1, true, 40, 0, national},
        {"a team without a club has no owner", 0, 0, 0, false, 0, 0, no_club},
        {"without a club +0x50 is taken only without +0x58", 1, 0, 0, false, 40, 11, no_club},
        {"without a club +0x50 alone", 1, 0, 0, false, 40, 0, national},
    };
    for (Build build : BUILDS)
        for (RecordLookupForm form : FORMS)
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.name) + ", " + form_name(form) + ", " +
                             gate1_fixture::build_name(build));
                RecordGame m(build);
                m.competition_mode(c.mode, c.state);
                // A set +0x2f leaves the team without an owner even though its club pointer at
                // +0x30 is still there.
                m.writer.write_u8(m.team + 0x2f, c.untied);
                // The fixture has already tied the team to its club, so a case without one has to
                // clear the pointer.
                if (!c.club) m.writer.write_u64(m.team + 0x30, 0);
                // An id of 0 leaves the pointer as the layout made it, so those cases have no
                // competition object and not one with id 0.
                if (c.first != 0) m.writer.write_u64(m.team + 0x50, m.competition(c.first));
                if (c.second != 0) m.writer.write_u64(m.team + 0x58, m.competition(c.second));
                const std::uint64_t record = m.record(MATCH);
                const std::uint64_t table = m.records(std::vector{record}, std::vector{0});
                EXPECT_EQ(outcome(m.lookup(form, table)), c.expected == "found" ? hex(record) : c.expected);
            }
}

} // namespace
} // namespace tessary::interest27::native::club_record_lookup_test
