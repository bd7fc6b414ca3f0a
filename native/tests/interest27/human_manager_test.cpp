/*
 * Checks how a club's human manager is found in game memory and how the manager's history and
 * records are judged. The tests run on a synthetic memory image: ManagerGame lays out a club with
 * one team and a person, and a case adds the manager, history or record it needs before calling
 * the function under test. Answers and refusals are compared as text, so a path that is not ported
 * has to stop with its exact message instead of returning a guess. Some layout calls overwrite
 * pointers set by earlier ones, so their order within a test matters.
 */
#include "interest27/native/human_manager.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "interest27/native/build_profile.hpp"
#include "interest27/native/game_memory.hpp"
#include "plausible_read.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::human_manager_test {
namespace {

using score_fixture::Build;
using score_fixture::MODULE;
using score_fixture::outcome;
using score_fixture::UNKNOWN_RVA;
using testkit::synthetic::HumanManagerTeam;
using testkit::synthetic::HumanManagerTeamLayout;
using testkit::synthetic::ManagerHistory;
using testkit::synthetic::ManagerHistoryLayout;

// The expected texts are shared by both builds, so the addresses named in a refusal must read the
// same whichever build is laid out.
constexpr Build BUILDS[] = {Build::Reference, Build::Translated};
// Both of these bytes are 0 in each ManagerGame, so the answers expected below hold for that
// state.
constexpr std::uint64_t COMPETITION_MODE = 0x581c353;
constexpr std::uint64_t COMPETITION_STATE = 0x581c351;
// Written into the person and used as the id of list items. Items meant for somebody else use
// PERSON_ID + 1 or PERSON_ID + 100.
constexpr std::uint32_t PERSON_ID = 42;

// A club, its first team (its manager as the case lays it out), a person and the record table.
struct ManagerGame : score_fixture::ScoreMemory {
    // The order follows the addresses: the person comes before p8, and the team before the club
    // that lists it. no_records needs the club, so it runs last and leaves a valid but empty
    // starting point.
    explicit ManagerGame(Build build) : ScoreMemory(build) {
        person = testkit::synthetic::lay_out_record_person(writer, static_cast<std::int32_t>(PERSON_ID));
        writer.write_u32(person + 8, PERSON_ID);
        p8 = testkit::synthetic::lay_out_manager_person(writer, person);
        team = testkit::synthetic::lay_out_g1_team(writer, {.id = 8});
        club = testkit::synthetic::lay_out_g1_club(writer, {.id = 5, .teams = {team}});
        // The link back from the team to its club can only be written now, because laying out the
        // club already needed the team's address.
        writer.write_u64(team + 0x30, club);
        global_u8(COMPETITION_MODE, 0);
        global_u8(COMPETITION_STATE, 0);
        no_records();
    }

    // The layout is taken by value and its team is replaced here, so a case names only what
    // differs and its entry in the case table stays unchanged.
    HumanManagerTeam manager(HumanManagerTeamLayout layout) {
        layout.team = team;
        return testkit::synthetic::lay_out_human_manager_team(writer, MODULE, rvas, layout);
    }
    // With at_club the new history replaces the one the club pointed to. Without it the club keeps
    // its pointer and the history is reachable only through the returned address, which lets a
    // test tell the two sources apart.
    ManagerHistory history(const ManagerHistoryLayout& layout, bool at_club = true) {
        ManagerHistory laid = testkit::synthetic::lay_out_manager_history(writer, layout);
        if (at_club) writer.write_u64(club + 0x108, laid.history);
        return laid;
    }
    // A record table without the person's record (the club has no record index).
    void no_records() {
        testkit::synthetic::write_club_record_index(writer, club, std::nullopt);
        global_u64(MANAGER_RECORDS_GLOBAL, testkit::synthetic::lay_out_club_record_table(writer, {}));
    }
    // A record table holding the person's record of the first team.
    void person_record() {
        // Replaces the empty table from the constructor. The club's index and the global table
        // have to be changed together: the index holds the number 0 and the table holds one
        // record.
        const std::uint64_t record = testkit::synthetic::lay_out_club_record(
            writer, MODULE, rvas, {.person = person, .team = team, .lazy_value = 5});
        const std::vector<std::int32_t> numbers{0};
        testkit::synthetic::write_club_record_index(writer, club, numbers);
        const std::vector<std::uint64_t> records{record};
        global_u64(MANAGER_RECORDS_GLOBAL, testkit::synthetic::lay_out_club_record_table(writer, records));
    }
    // Looks for a logged read that starts exactly at the global's address, which proves whether a
    // check consulted the record table at all.
    bool read_global() const {
        const std::uint64_t global = MODULE + rvas(MANAGER_RECORDS_GLOBAL);
        return std::ranges::any_of(memory.read_log(),
                                   [&](const auto& read) { return read.address == global; });
    }

    std::uint64_t person = 0;
    // The address that lay_out_manager_person returns. club_human_manager_check is called with
    // this one, manager_record_check with person itself.
    std::uint64_t p8 = 0;
    std::uint64_t team = 0;
    std::uint64_t club = 0;
};

// The three getters over one first team: the team's manager, the club's first-team manager and whether
// the club's first team has one.
TEST(HumanManager, TheGettersRecogniseTheGettersClass) {
    struct Case {
        const char* name;
        HumanManagerTeamLayout layout;
        bool human; // the answer is the human manager's block
        // Empty when a value is expected. Otherwise this is the text of both address getters, and
        // the human flag no longer matters for them.
        std::string refusal;
        // Kept apart from refusal because club_team0_has_manager words the +0x28 case with team0
        // where the other two say team.
        std::string team0_refusal;
    };
    const Case cases[] = {
        {"no manager object", {.with_manager = false}, false, "", ""},
        {"no human manager (0x5ff820)", {.getter_rva = 0x5ff820}, false, "", ""},
        {"no human manager (0xf706c0)", {.getter_rva = 0xf706c0}, false, "", ""},
        {"human manager", {.getter_rva = 0xf706b0}, true, "", ""},
        {"human manager behind a vtordisp", {.getter_rva = 0xf706b0, .vtordisp = 0x18}, true, "", ""},
        {"untranscribed class",
         {.getter_rva = UNKNOWN_RVA},
         false,
         "manager vt+0x6a0: untranscribed class",
         "manager vt+0x6a0: untranscribed class"},
        {"+0x28 set",
         {.byte_28 = 1},
         false,
         "0x120c4d0 (team +0x28 set) not ported",
         "0x120c4d0 (team0 +0x28 set) not ported"},
    };
    for (Build build : BUILDS) {
        for (const Case& c : cases) {
            SCOPED_TRACE(gate1_fixture::build_name(build) + ": " + c.name);
            // A fresh game for each case, so that the manager pointer of one case cannot answer
            // for the next.
            ManagerGame m(build);
            const HumanManagerTeam laid = m.manager(c.layout);
            // No manager is the address 0, a normal answer and not a refusal, so it goes through
            // the same formatting as a real address.
            const std::string value = score_fixture::hex(c.human ? laid.human : 0);
            const std::string expected = c.refusal.empty() ? value : c.refusal;
            EXPECT_EQ(outcome(team_human_manager(m.memory, MODULE, m.team)), expected);
            EXPECT_EQ(outcome(club_team0_manager(m.memory, MODULE, m.club)), expected);
            EXPECT_EQ(outcome(club_team0_has_manager(m.memory, MODULE, m.club)),
                      c.team0_refusal.empty() ? (c.human ? "true" : "false") : c.team0_refusal);
        }
    }
}

// A club without teams is answered like a team without a manager, as none and false, and must not
// refuse.
TEST(HumanManager, AClubWithoutAFirstTeamHasNoManager) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        ManagerGame m(build);
        const std::uint64_t empty = testkit::synthetic::lay_out_g1_club(m.writer, {.id = 6});
        EXPECT_EQ(outcome(club_team0_manager(m.memory, MODULE, empty)), "0x0");
        EXPECT_EQ(outcome(club_team0_has_manager(m.memory, MODULE, empty)), "false");
    }
}

// V at 0x440 with a vtordisp of 0: the human manager object would be at 0, which both getters take for
// none.
TEST(HumanManager, AHumanManagerAt0IsNone) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        ManagerGame m(build);
        constexpr std::uint64_t BASE = 0x440;
        constexpr std::uint64_t MANAGER = 0x1000;
        // The 32-bit vtordisp lies directly before the vtable pointer, here at 0x43c. With 0
        // there, only the fixed distance of 0x440 is left to subtract, and 0x440 - 0 - 0x440 gives
        // 0.
        m.memory.write_u32(BASE - 4, 0);
        // The same getter as in the human manager cases above, so the class is recognised and only
        // the resulting address makes the answer none.
        m.memory.write_u64(BASE, m.vtable({{0x6a0, 0xf706b0}}));
        m.memory.write_u64(MANAGER, MANAGER + 0x10);
        // The displacement is signed: 0x440 - 0x1000 is -0xbc0, stored as 0xfffff440. It has to be
        // sign-extended when added to 0x1000, or the walk would not arrive back at 0x440.
        m.memory.write_u32(MANAGER + 0x10 + 4,
                           static_cast<std::uint32_t>(static_cast<std::int32_t>(BASE - MANAGER)));
        m.writer.write_u64(m.team + 0x80, MANAGER);
        EXPECT_EQ(outcome(team_human_manager(m.memory, MODULE, m.team)), "0x0");
        EXPECT_EQ(outcome(club_team0_has_manager(m.memory, MODULE, m.club)), "false");
    }
}

// Keeps three outcomes apart: a refusal gives its own text, a completed search gives found or
// none. An empty optional is therefore a valid answer and not an error.
std::string found_text(const Ported<std::optional<ManagerListItem>>& found) {
    if (!found) return std::string(found.error().text());
    return *found ? "found" : "none";
}

TEST(HumanManager, FindListItemTakesTheFirstItemOfTheId) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        ManagerGame m(build);
        // Id 7 stands in both lists, so the search must stop at the first list. Id 9 opens the
        // second list, so finding it shows that the search goes on after a list without a match.
        const ManagerHistory laid =
            m.history({.lists = {{.items = {{.id = 7}}}, {.items = {{.id = 9}, {.id = 7}}}}});
        const auto found = find_list_item(m.memory, laid.history, 7);
        ASSERT_TRUE(found.has_value() && found->has_value());
        EXPECT_EQ(found->value().list, laid.lists[0]);
        EXPECT_EQ(found->value().item, laid.items[0][0]);
        // The slot is the place in the list's array that points to the item. For a first item it
        // equals the start of that array.
        EXPECT_EQ(found->value().slot, found->value().list_begin);
        const auto second = find_list_item(m.memory, laid.history, 9);
        ASSERT_TRUE(second.has_value() && second->has_value());
        EXPECT_EQ(second->value().list, laid.lists[1]);
        EXPECT_EQ(second->value().slot, second->value().list_begin);
        EXPECT_EQ(found_text(find_list_item(m.memory, laid.history, 8)), "none");
        // A history without lists is an empty range, which gives none and passes the bounds check.
        EXPECT_EQ(found_text(find_list_item(m.memory, m.history({}).history, 7)), "none");
    }
}

TEST(HumanManager, FindListItemRefusesBadBounds) {
    struct Case {
        const char* name;
        bool of_list; // the bad span is a list's items, not the history's lists
        // Counted from the begin pointer, not from the old end: 4 leaves half a pointer and 12
        // leaves one and a half.
        std::int64_t end_shift;
        std::string refusal;
    };
    const Case cases[] = {
        {"lists end below begin", false, -8, "+0xa0 bounds"},
        {"lists span of 4 bytes", false, 4, "+0xa0 bounds"},
        {"items end below begin", true, -8, "list bounds"},
        {"items span of 12 bytes", true, 12, "list bounds"},
    };
    for (Build build : BUILDS) {
        for (const Case& c : cases) {
            SCOPED_TRACE(gate1_fixture::build_name(build) + ": " + c.name);
            ManagerGame m(build);
            // The one item has the id that is searched for, so a search that started before
            // checking the bounds could report it as found. The refusal has to win.
            const ManagerHistory laid = m.history({.lists = {{.items = {{.id = 3}}}}});
            // Both spans keep their end pointer 8 bytes after their begin pointer. A list's span
            // starts at the list itself, the history's at +0xa0.
            const std::uint64_t at = c.of_list ? laid.lists[0] : laid.history + 0xa0;
            const std::uint64_t begin = *read_u64(m.memory, at, "begin");
            // The cast turns -8 into a huge unsigned number, and the addition wraps round to begin
            // - 8.
            m.writer.write_u64(at + 8, begin + static_cast<std::uint64_t>(c.end_shift));
            EXPECT_EQ(found_text(find_list_item(m.memory, laid.history, 3)), c.refusal);
        }
    }
}

// A list vector of 8,000,000 bytes (1,000,000 lists, all one empty list but the last) is walked to its
// end; one pointer more refuses.
TEST(HumanManager, FindListItemWalksExactly8000000Bytes) {
    ManagerGame m(Build::Reference);
    const ManagerHistory laid = m.history({.lists = {{}, {.items = {{.id = 5}}}}});
    constexpr std::uint64_t LISTS = 0x400000000;
    constexpr std::uint64_t COUNT = MAX_MANAGER_LIST_BYTES / 8;
    // One pointer more than the limit is mapped, so the refusal at the end comes from the size of
    // the span and not from unreadable memory.
    reader::Bytes pointers((COUNT + 1) * 8);
    for (std::uint64_t i = 0; i <= COUNT; ++i) {
        // Index 999,999 is the last one inside the limit and the only one with the item, so
        // finding it takes the full walk. The extra pointer at index 1,000,000 leads to the empty
        // list again.
        const std::uint64_t list = i == COUNT - 1 ? laid.lists[1] : laid.lists[0];
        std::copy_n(reinterpret_cast<const std::uint8_t*>(&list), 8,
                    pointers.begin() + static_cast<std::ptrdiff_t>(i * 8));
    }
    m.memory.map(LISTS, std::move(pointers));
    m.writer.write_u64(laid.history + 0xa0, LISTS);
    m.writer.write_u64(laid.history + 0xa8, LISTS + MAX_MANAGER_LIST_BYTES);
    const auto found = find_list_item(m.memory, laid.history, 5);
    ASSERT_TRUE(found.has_value() && found->has_value());
    EXPECT_EQ(found->value().item, laid.items[1][0]);
    // The span is now 8,000,008 bytes. The item still stands at index 999,999, so the search must
    // refuse before walking rather than stop at the limit.
    m.writer.write_u64(laid.history + 0xa8, LISTS + MAX_MANAGER_LIST_BYTES + 8);
    EXPECT_EQ(found_text(find_list_item(m.memory, laid.history, 5)), "+0xa0 bounds");
}

// The class is told by the function in slot 0x30 of the object's vtable. The one known function
// means false, and another one refuses because its answer cannot be known.
TEST(HumanManager, Manager3b0KindKnowsOneClass) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        ManagerGame m(build);
        EXPECT_EQ(outcome(manager_3b0_kind(m.memory, MODULE, m.kind_object(0x30, MANAGER_3B0_KIND_RVA))),
                  "false");
        EXPECT_EQ(outcome(manager_3b0_kind(m.memory, MODULE, m.kind_object(0x30, UNKNOWN_RVA))),
                  "manager +0x3b0 vt+0x30: untranscribed class");
    }
}

TEST(HumanManager, ClubHumanManagerCheckWithoutAHumanManager) {
    struct Case {
        const char* name;
        bool history;
        // Only the last byte decides: {1, 0} stops at the clear entry, while {1} and an empty
        // vector both let the check go on to the lists.
        std::vector<std::uint8_t> entries;
        std::uint32_t item_id;
        // Without a human manager, kind 3 answers false before the records are consulted, while
        // kinds 2 and 5 reach false by negating the records check.
        std::uint8_t kind;
        std::string expected;
    };
    const Case cases[] = {
        {"no history", false, {}, PERSON_ID, 2, "0x1956a60 @0x1956d8e not executed"},
        {"last entry clear", true, {1, 0}, PERSON_ID, 2, "0x1956a60 @0x1956d3e not executed"},
        {"no item of the person",
         true,
         {1},
         PERSON_ID + 1,
         2,
         "0x1956a60 @0x1956efa (+0xd0 lists) not executed"},
        {"kind 3", true, {}, PERSON_ID, 3, "false"},
        {"kind 8", true, {1}, PERSON_ID, 8, "false"},
        // The manager path: the records check answers true (no record), the check its negation.
        {"kind 2", true, {1}, PERSON_ID, 2, "false"},
        {"kind 5", true, {}, PERSON_ID, 5, "false"},
    };
    for (Build build : BUILDS) {
        for (const Case& c : cases) {
            SCOPED_TRACE(gate1_fixture::build_name(build) + ": " + c.name);
            ManagerGame m(build);
            // Without this call no history is linked to the club, which is the first case. The
            // value 0 lies under the limit of 10, so for kinds 2 and 5 the limit does not decide
            // the records check.
            if (c.history)
                m.history(
                    {.entry_bytes = c.entries,
                     .lists = {{.items = {{.id = c.item_id, .value = 0, .kind = c.kind}}, .limit = 10}}});
            EXPECT_EQ(outcome(club_human_manager_check(m.memory, MODULE, m.club, m.p8)), c.expected);
            // The answer false alone cannot separate kind 3 from kinds 2 and 5. The read log can,
            // since kind 3 must not touch the record table.
            if (c.kind == 3) {
                EXPECT_FALSE(m.read_global());
            }
        }
    }
}

TEST(HumanManager, ClubHumanManagerCheckTakesTheManagerPath) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        ManagerGame m(build);
        // With this byte set the records check takes its route through the history's lists. The
        // tests of the +0x3b0 object leave it at the layout's default.
        m.manager({.byte_423 = 1});
        // No history: true without reading the person.
        EXPECT_EQ(outcome(club_human_manager_check(m.memory, MODULE, m.club, 0)), "true");
        // Kind 3 again, but with a human manager present it does not end the check early. The
        // false comes from negating the records check, as the refusal after person_record shows.
        m.history({.lists = {{.items = {{.id = PERSON_ID, .kind = 3}}, .limit = 10}}});
        EXPECT_EQ(outcome(club_human_manager_check(m.memory, MODULE, m.club, m.p8)), "false");
        m.person_record();
        EXPECT_EQ(outcome(club_human_manager_check(m.memory, MODULE, m.club, m.p8)),
                  "0x1e0fd30 @0x1e10008: record found (vt+0x70) not executed");
    }
}

// On this route the +0x3b0 object's class is judged first and the records are searched afterwards.
// A record found here stops at 0x1e100c3, on the list route at 0x1e10008, so the text also tells
// which route was taken.
TEST(HumanManager, ManagerRecordCheckThroughTheHumanManagersObject) {
    struct Case {
        const char* name;
        std::uint64_t kind_rva;
        bool record;
        std::string expected;
    };
    const Case cases[] = {
        {"no record", MANAGER_3B0_KIND_RVA, false, "true"},
        {"a record", MANAGER_3B0_KIND_RVA, true,
         "0x1e0fd30 @0x1e100c3: record found (refcount path) not executed"},
        {"untranscribed class", UNKNOWN_RVA, false, "manager +0x3b0 vt+0x30: untranscribed class"},
    };
    for (Build build : BUILDS) {
        for (const Case& c : cases) {
            SCOPED_TRACE(gate1_fixture::build_name(build) + ": " + c.name);
            ManagerGame m(build);
            m.manager({.object_3b0 = m.kind_object(0x30, c.kind_rva)});
            if (c.record) m.person_record();
            // No lists: the answer comes before the history's items are read.
            const ManagerHistory laid = m.history({});
            EXPECT_EQ(outcome(manager_record_check(m.memory, MODULE, laid.history, m.club, m.person)),
                      c.expected);
        }
    }
}

// The limit applies to positions 1 to 3 and only while bit 1 of the list's flags is clear; a value
// equal to the limit already fails. So 10 at position 3 gives false, 11 at position 2 with the bit
// set gives true, and 10 at position 4 gives true.
TEST(HumanManager, ManagerRecordCheckThroughTheLists) {
    struct Case {
        const char* name;
        std::size_t position; // 1-based
        std::int32_t value;
        // 0xfd sets each bit except bit 1 and 2 sets bit 1 alone, so the two cases show that no
        // other bit lifts the limit.
        std::uint8_t flags;
        bool record;
        std::string expected;
    };
    const Case cases[] = {
        {"below the limit", 1, 9, 0, false, "true"},
        {"at the limit without bit 1", 3, 10, 0xfd, false, "false"},
        {"above the limit with bit 1", 2, 11, 2, false, "true"},
        {"position 4 skips the limit", 4, 10, 0, false, "true"},
        {"a record", 1, 9, 0, true, "0x1e0fd30 @0x1e10008: record found (vt+0x70) not executed"},
    };
    for (Build build : BUILDS) {
        for (const Case& c : cases) {
            SCOPED_TRACE(gate1_fixture::build_name(build) + ": " + c.name);
            ManagerGame m(build);
            m.manager({.byte_423 = 1});
            if (c.record) m.person_record();
            testkit::synthetic::ManagerListLayout list{.byte_1c = c.flags, .limit = 10};
            // Puts position - 1 items of another person in front. Their value 100 is far over the
            // limit, so at position 4 a check that judged the first item would answer false
            // instead of true.
            for (std::size_t i = 1; i < c.position; ++i)
                list.items.push_back({.id = PERSON_ID + 100, .value = 100});
            list.items.push_back({.id = PERSON_ID, .value = c.value});
            // The history is not linked to the club, so the lists must come from the address that
            // is passed in.
            const ManagerHistory laid = m.history({.lists = {list}}, false);
            EXPECT_EQ(outcome(manager_record_check(m.memory, MODULE, laid.history, m.club, m.person)),
                      c.expected);
        }
    }
}

TEST(HumanManager, ManagerRecordCheckRefusals) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        ManagerGame m(build);
        const ManagerHistory lists = m.history({.lists = {{.items = {{.id = PERSON_ID + 1}}}}}, false);
        EXPECT_EQ(outcome(manager_record_check(m.memory, MODULE, lists.history, m.club, m.person)),
                  "0x1e0fd30 @0x1e0feaa (+0xd0 lists) not executed");
        // Now the club has a history whose last entry is clear, yet the call still passes the
        // earlier one. The changed refusal shows that the entries are read through the club, and
        // before the lists are searched.
        m.history({.entry_bytes = {0}});
        EXPECT_EQ(outcome(manager_record_check(m.memory, MODULE, lists.history, m.club, m.person)),
                  "0x1e0fd30 @0x1e0fd80 not executed");
    }
}

} // namespace
} // namespace tessary::interest27::native::human_manager_test
