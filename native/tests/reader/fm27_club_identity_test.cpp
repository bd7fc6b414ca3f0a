/*
 * Checks how club names and sub-team links are read out of game memory and written into the club
 * table of a save. The read half lays out person, club and real-club objects in a fake memory
 * segment, passes their addresses to the reader inside player records, and compares the whole
 * result. The write half fills the table by SQL, runs the write, and compares a text dump of the
 * rows. Cases looped over inside one test share that test's memory or database.
 */
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_harness.hpp"
#include "db/connection.hpp"
#include "db/save_schema.hpp"
#include "reader/fm27_club_identity.hpp"
#include "synthetic/fm27_layout.hpp"

namespace fm27_club_identity_test {

using namespace tessary;
using namespace tessary::reader;
using namespace tessary::testkit::synthetic;
using tessary::testkit::SegmentMemory;

namespace {

constexpr std::uint64_t HEAP = 0x2'5000'0000;
constexpr std::uint64_t HEAP_BYTES = 1 << 20;

class Fm27IdentityRead : public ::testing::Test {
protected:
    // Declared before the writer because members are initialised in order of declaration and the
    // writer is built on this memory.
    SegmentMemory memory;
    GameWriter writer = segment_writer(memory, HEAP, HEAP_BYTES);

    // A slot holding a pointer to a counted name record of the given bytes.
    std::uint64_t name_slot(std::string_view bytes) {
        std::uint64_t slot = writer.allocate(8);
        writer.write_u64(slot, write_counted_string(writer, bytes));
        return slot;
    }
    // The club id is passed apart from the club object, so a test can make the two disagree.
    NativePlayer player(std::uint64_t club_object, std::optional<std::uint32_t> club_id) {
        NativePlayer p;
        p.anchor_addr = lay_out_fm27_person(writer, {club_object});
        p.club_id = club_id;
        return p;
    }
    std::uint64_t real_club(std::uint32_t id, std::optional<std::string> name,
                            std::optional<std::string> alternative = std::nullopt) {
        return lay_out_fm27_real_club(writer, {.club_id = id, .name = name, .alternative_name = alternative});
    }
    // The id is the team's own, while the real club carries its own id; where they differ, as with
    // team 101 on real club 100, the reader should report a sub-team link.
    std::uint64_t club(std::uint32_t id, std::uint64_t real) {
        return lay_out_fm27_club_object(writer, {id, real});
    }
};

TEST_F(Fm27IdentityRead, AcceptsOnlyCleanCountedNames) {
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<std::string> expected;
    };
    // Accepted names are 2 to 64 bytes long, valid UTF-8, free of control bytes, and hold at least
    // two letters or digits; outer spaces are kept. In the invalid case 0xC3 opens a two-byte
    // sequence that v cannot complete. The NUL case passes its length of 9 because a plain C
    // string would end after Nor.
    const Case cases[] = {
        {"two letters", "AB", "AB"},
        {"untrimmed", " Norvista FC ", " Norvista FC "},
        {"64 bytes", std::string(64, 'x'), std::string(64, 'x')},
        {"65 bytes", std::string(65, 'x'), std::nullopt},
        {"1 byte", "A", std::nullopt},
        {"a control byte", "Nor\tvista", std::nullopt},
        {"a NUL byte", std::string("Nor\0vista", 9), std::nullopt},
        {"invalid UTF-8", "Nor\xC3vista", std::nullopt},
        {"one alphanumeric character", "A.-", std::nullopt},
        {"two non-Latin letters", "Ωμ", "Ωμ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read_fm27_name(memory, name_slot(c.bytes)), c.expected);
    }
}

TEST_F(Fm27IdentityRead, FollowsOnlyPlausibleFourByteAlignedPointers) {
    // The same counted name twice in one block: at a 4-byte aligned and at a 2-byte aligned address.
    std::uint64_t block = writer.allocate(64);
    // Offset 34 leaves 2 when divided by 4. A record takes 12 bytes, a 4-byte length and 8
    // letters, so the copies cover 4 to 15 and 34 to 45 without overlap. Their bytes are
    // identical, so a refusal of the second can come only from its address.
    for (std::uint64_t at : {block + 4, block + 34}) {
        writer.write_u32(at, 8);
        writer.write_bytes(at + 4, std::span(reinterpret_cast<const std::uint8_t*>("Norvista"), 8));
    }
    struct Case {
        const char* name;
        std::uint64_t pointer;
        bool readable;
    };
    const Case cases[] = {
        {"4-byte aligned", block + 4, true},
        {"2-byte aligned", block + 34, false},
        {"below the plausible range", 0x1000, false},
        {"unmapped", 0x6'0000'0000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint64_t slot = writer.allocate(8);
        writer.write_u64(slot, c.pointer);
        EXPECT_EQ(read_fm27_name(memory, slot).has_value(), c.readable);
    }
    EXPECT_EQ(read_fm27_name(memory, 0x6'0000'0000), std::nullopt) << "an unreadable slot";
}

TEST_F(Fm27IdentityRead, NamesRealClubsAndLinksSubTeams) {
    std::uint64_t norvista = real_club(100, "Real Norvista", "Norvista");
    std::uint64_t lakeside = real_club(200, std::nullopt, "Lakeside Rovers");
    std::uint64_t nameless = real_club(300, std::nullopt);
    std::uint64_t first_team = club(100, norvista);
    std::uint64_t reserves = club(101, norvista);
    std::uint64_t lakeside_b = club(201, lakeside);
    std::uint64_t nameless_youth = club(301, nameless);
    // Its real club has a valid name, yet Harbour Town is missing from the expected result: the
    // first record to show this object carries id 999, and the object is not tried again for the
    // record with the right id.
    std::uint64_t shared_check = club(400, real_club(400, "Harbour Town"));

    std::vector<NativePlayer> players{
        player(reserves, 101),       // sub-team first: links and names the real club
        player(first_team, 100),     // same real club: named already
        player(lakeside_b, 201),     // only the alternative name
        player(nameless_youth, 301), // no names: the link stays
        player(shared_check, 999),   // wrong id: the object is looked at once and gives nothing
        player(shared_check, 400),   // same object again: skipped
        player(first_team, 555),     // seen already
        player(0, std::nullopt),
    };
    players.push_back(players[1]);
    players.back().anchor_addr = 0;

    auto identity = fm27_club_identity(memory, players);

    Fm27ClubIdentity expected;
    // The pair is the main name and the alternative. Club 200 has no main name, so its alternative
    // fills both places. Club 300 has neither and gets no entry, though the link from 301 remains.
    // Team 100 gives no link because its id equals the real club's.
    expected.names[100] = {"Real Norvista", "Norvista"};
    expected.names[200] = {"Lakeside Rovers", "Lakeside Rovers"};
    expected.sub_team_links = {{101, 100}, {201, 200}, {301, 300}};
    EXPECT_EQ(identity, expected);
}

TEST_F(Fm27IdentityRead, SkipsRealClubsWithoutAValidId) {
    // 4,000,000,000 still fits in 32 bits, so it is refused by a range rule and not by overflow.
    // Team 55 differs from both ids, so a link would show up if either were accepted.
    for (std::uint32_t id : {0u, 4'000'000'000u}) {
        SCOPED_TRACE(id);
        std::uint64_t real = real_club(id, "Ghost United");
        auto identity = fm27_club_identity(memory, {player(club(55, real), 55)});
        EXPECT_EQ(identity, Fm27ClubIdentity{});
    }
}

// A migrated save database in a temporary folder.
class Fm27IdentityWriteTest : public ::testing::Test {
protected:
    // Declared before the connection, which opens a file inside it; destruction runs in reverse,
    // so the connection goes first and the folder after it.
    testkit::TempDir dir;
    db::Connection connection = open();

    db::Connection open() {
        auto opened = db::open_rw_connection(dir.path() / "save.sqlite");
        if (!opened) throw std::runtime_error(opened.error());
        auto migrated = db::migrate_save_db(std::move(*opened));
        if (!migrated) throw std::runtime_error(migrated.error());
        return std::move(*migrated);
    }
    void exec(std::string_view sql) {
        auto done = connection.execute_batch(sql);
        ASSERT_TRUE(done) << done.error();
    }
    // Every row as "id|name|parent|league|nation|short|reputation".
    std::vector<std::string> rows() {
        std::vector<std::string> out;
        auto statement = connection.prepare("SELECT id, name, parent_club_id, league_id, nation_id, "
                                            "short_name, reputation FROM club ORDER BY id");
        if (!statement) throw std::runtime_error(statement.error());
        while (statement->step().value_or(false)) {
            std::string row;
            for (int column = 0; column < 7; ++column) {
                if (column) row += "|";
                row += statement->column_optional_text(column).value_or("-");
            }
            out.push_back(row);
        }
        return out;
    }
};

TEST_F(Fm27IdentityWriteTest, WritesNamesLinksAndInheritedLeagueAndNation) {
    exec("INSERT INTO club (id, name, short_name, league_id, nation_id, reputation) VALUES "
         "(100, 'Norvista', 'NOR', 10, 20, 5000),"
         "(101, 'Norvista B', NULL, 11, NULL, 900),"
         "(300, 'Old Parent', NULL, 30, 40, NULL),"
         "(301, 'Old Youth', NULL, NULL, NULL, NULL);"
         "UPDATE club SET parent_club_id = 300 WHERE id = 301;");
    Fm27ClubIdentity identity;
    // Club 100 exists and is renamed; 500 does not and is inserted. Neither end of the link from
    // 4218 to 4217 exists, so both get rows with placeholder names.
    identity.names[100] = {"Real Norvista", "Norvista"};
    identity.names[500] = {"Harbour Town", std::nullopt};
    identity.sub_team_links = {{101, 100}, {4218, 4217}};

    auto written = write_fm27_club_identity(connection, identity);

    ASSERT_TRUE(written) << written.error();
    // Two names and two links: the placeholder rows and the inherited values are not counted.
    EXPECT_EQ(*written, (Fm27IdentityWrite{2, 2}));
    EXPECT_EQ(rows(), (std::vector<std::string>{
                          "100|Real Norvista|-|10|20|NOR|5000",
                          "101|Norvista B|100|11|20|-|900", // keeps its league, takes the nation
                          "300|Old Parent|-|30|40|-|-",
                          "301|Old Youth|300|30|40|-|-", // an earlier link inherits too
                          "500|Harbour Town|-|-|-|-|-",
                          "4217|Club #4217|-|-|-|-|-",
                          "4218|Club #4218|4217|-|-|-|-",
                      }));
    // The dump above runs on the same connection and would show uncommitted changes too, so the
    // end of the transaction needs its own check.
    EXPECT_TRUE(connection.is_autocommit()) << "committed";
}

TEST_F(Fm27IdentityWriteTest, WithNothingToWriteStillInheritsAndCommits) {
    // Club 3 is its own parent: it has nothing to inherit and its row should come out unchanged.
    exec("INSERT INTO club (id, name, league_id, nation_id) VALUES (1, 'Parent', 7, 8), (2, 'Child', NULL, "
         "NULL);"
         "UPDATE club SET parent_club_id = 1 WHERE id = 2;"
         "INSERT INTO club (id, name, parent_club_id) VALUES (3, 'Own parent', 3);");

    auto written = write_fm27_club_identity(connection, {});

    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(*written, (Fm27IdentityWrite{0, 0}));
    EXPECT_EQ(rows(), (std::vector<std::string>{"1|Parent|-|7|8|-|-", "2|Child|1|7|8|-|-",
                                                "3|Own parent|3|-|-|-|-"}));
}

TEST_F(Fm27IdentityWriteTest, RollsEverythingBackWhenAStatementFails) {
    exec("INSERT INTO club (id, name, league_id) VALUES (100, 'Norvista', 10), (101, 'Norvista B', NULL);");
    struct Case {
        const char* name;
        const char* trigger;
    };
    // Each fails one statement in the middle or at the end of the pass.
    const Case cases[] = {
        {"the last link", "CREATE TEMP TRIGGER refuse BEFORE INSERT ON club WHEN NEW.id = 9002 "
                          "BEGIN SELECT RAISE(ABORT, 'refused'); END;"},
        {"a name in the middle", "CREATE TEMP TRIGGER refuse BEFORE UPDATE OF name ON club WHEN NEW.id = 101 "
                                 "BEGIN SELECT RAISE(ABORT, 'refused'); END;"},
        {"the inheritance", "CREATE TEMP TRIGGER refuse BEFORE UPDATE OF league_id ON club "
                            "BEGIN SELECT RAISE(ABORT, 'refused'); END;"},
    };
    Fm27ClubIdentity identity;
    // 101 sits in the middle of the names. 9002 is the last link and has no row, so linking it
    // needs the insert that the first trigger refuses. The inheritance trigger fires because 101
    // has no league while its new parent 100 has league 10.
    identity.names = {{100, {"Real Norvista", std::nullopt}},
                      {101, {"Real Norvista B", std::nullopt}},
                      {102, {"Real Norvista C", std::nullopt}}};
    identity.sub_team_links = {{101, 100}, {9001, 100}, {9002, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = rows();
        // RAISE(ABORT) undoes just the statement that fired the trigger and leaves the transaction
        // open, so the earlier changes vanish only if the write itself rolls back.
        exec(c.trigger);

        auto written = write_fm27_club_identity(connection, identity);

        ASSERT_FALSE(written);
        EXPECT_NE(written.error().find("refused"), std::string::npos) << written.error();
        EXPECT_TRUE(connection.is_autocommit()) << "the transaction is over";
        EXPECT_EQ(rows(), before);
        // Created before the write's transaction, the trigger outlives the rollback, and the next
        // case reuses its name.
        exec("DROP TRIGGER refuse;");
    }
}

} // namespace

} // namespace fm27_club_identity_test
