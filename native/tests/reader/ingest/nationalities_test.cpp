/*
 * Pins three passes that add to or update player_nationality: one resolves the demonyms listed in
 * nat_raw, one declares capped players for their nation, and one reads further nations out of
 * person records in memory. Each test stores players with their primary rows, runs one pass and
 * compares the resulting rows. Since the passes share that table, the tests also hold that a
 * status and caps already stored survive a later pass that only adds nations.
 */
#include "reader/ingest/nationalities.hpp"

#include <gtest/gtest.h>

#include "../../db/db_test_support.hpp"
#include "db/migrations.hpp"
#include "plausible_read.hpp"
#include "synthetic/knowledge_layout.hpp"
#include "synthetic/person_layout.hpp"

namespace tessary::ingest::nationalities_test {
namespace {

using db::testing::exec;
using db::testing::query_rows;
using db::testing::Rows;

constexpr std::uint64_t HEAP = 0x2000'0000;

db::Connection fresh_save() {
    return db::testing::save_db_at(static_cast<std::uint32_t>(db::SAVE_MIGRATIONS.size()));
}

// A stored player of a primary nation with his primary nationality row, as the player write leaves him.
void add_player(db::Connection& db, std::int64_t uid, std::string_view nation) {
    // The nation is pasted in as SQL text, so the string "NULL" stores a player without a primary
    // nation, who then gets no nationality row either. The uid doubles as idx.
    exec(db,
         fmt::format("INSERT INTO player (uid, idx, age, dob_year, native_nation_id) VALUES ({0}, {0}, 20, "
                     "2005, {1})",
                     uid, nation));
    if (nation != "NULL") {
        // Status and caps are left to the column defaults, which the expected rows below show as
        // NoInfo, 0 and NULL.
        exec(db, fmt::format("INSERT INTO player_nationality (uid, nation_id) VALUES ({}, {})", uid, nation));
    }
}

void add_raw(db::Connection& db, std::int64_t uid, std::string_view text) {
    // The text lands between single quotes without escaping, so a list passed in here must not
    // contain an apostrophe.
    exec(db, fmt::format("INSERT INTO nat_raw (uid, nationalities_text) VALUES ({}, '{}')", uid, text));
}

Rows nationalities(db::Connection& db) {
    return query_rows(db,
                      "SELECT uid, nation_id, status, total_caps, competitive_caps FROM player_nationality "
                      "ORDER BY uid, nation_id");
}

// A demonym gets its meaning from a player whose list begins with it: English is 10 through player
// 1, Nigerian 20 through player 2 and Spanish 30 through player 3. With that map, each player
// gains a row for every known demonym in his list.
TEST(ResolveNationalityPool, MapsDemonymsToTheNationOfThePlayersWhoseListsBeginWithThem) {
    db::Connection db = fresh_save();
    add_player(db, 1, "10");
    add_raw(db, 1, "English, Nigerian,Spanish");
    add_player(db, 2, "20");
    add_raw(db, 2, "Nigerian");
    add_player(db, 3, "30");
    add_raw(db, 3, "Spanish,,French,"); // French is never first: not in the map
    add_player(db, 4, "NULL");
    add_raw(db, 4, "Portuguese, English"); // no nation: defines nothing, still resolved
    add_player(db, 5, "50");
    // After trimming, this list also begins with Nigerian, but the demonym already stands for
    // nation 20, so player 5 keeps his own 50 and gains 20 and 10.
    add_raw(db, 5, "  Nigerian  ,nigerian,English"); // trimmed, case-sensitive
    // Values other than the defaults make it visible if the pass rewrites a row that was there
    // before.
    exec(db, "UPDATE player_nationality SET status = 'DeclaredForNation', total_caps = 4 WHERE uid = 5");

    auto matched = resolve_nationality_pool(db);
    // The result counts matched demonyms, not new rows. Of the 8 matches, 3 are the primary
    // nations that players 1, 2 and 3 already have, so the table grows by 5 rows, from 4 to 9.
    ASSERT_TRUE(matched) << matched.error();
    // 1: English, Nigerian, Spanish; 2: Nigerian; 3: Spanish; 4: English; 5: Nigerian, English.
    EXPECT_EQ(*matched, 3 + 1 + 1 + 1 + 2);
    EXPECT_EQ(nationalities(db), (Rows{{"1", "10", "NoInfo", "0", "NULL"},
                                       {"1", "20", "NoInfo", "0", "NULL"},
                                       {"1", "30", "NoInfo", "0", "NULL"},
                                       {"2", "20", "NoInfo", "0", "NULL"},
                                       {"3", "30", "NoInfo", "0", "NULL"},
                                       {"4", "10", "NoInfo", "0", "NULL"},
                                       {"5", "10", "NoInfo", "0", "NULL"},
                                       {"5", "20", "NoInfo", "0", "NULL"},
                                       {"5", "50", "DeclaredForNation", "4", "NULL"}}));
}

TEST(ResolveNationalityPool, TheFirstPlayerOfADemonymDefinesItAndAnEmptyPoolWritesNothing) {
    db::Connection db = fresh_save();
    auto empty = resolve_nationality_pool(db);
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, 0);

    add_player(db, 1, "10");
    add_raw(db, 1, "Irish");
    add_player(db, 2, "20");
    add_raw(db, 2, "Irish");
    add_player(db, 3, "30");
    add_raw(db, 3, "Welsh, Irish");
    auto matched = resolve_nationality_pool(db);
    ASSERT_TRUE(matched);
    // Irish once each for players 1 and 2, then Welsh and Irish for player 3, make 4 matches.
    EXPECT_EQ(*matched, 4);
    // Whichever row the query gives first names Irish; the other player gains it as a second nation.
    auto irish = query_rows(db, "SELECT nation_id FROM player_nationality WHERE uid = 3 AND nation_id <> 30");
    ASSERT_EQ(irish.size(), 1u);
    EXPECT_TRUE(irish[0][0] == "10" || irish[0][0] == "20");
    // Two primary rows and one gained row, whichever way the tie fell.
    EXPECT_EQ(query_rows(db, "SELECT COUNT(*) FROM player_nationality WHERE uid IN (1, 2)"), (Rows{{"3"}}));
}

TEST(LockInternationalCaps, DeclaresCappedPlayersForTheNationOfTheirRow) {
    db::Connection db = fresh_save();
    add_player(db, 1, "10");
    // A second nation that is not his native_nation_id: his caps must leave this row untouched.
    exec(db, "INSERT INTO player_nationality (uid, nation_id) VALUES (1, 11)");
    add_player(db, 2, "20");
    add_player(db, 3, "30");
    add_player(db, 4, "NULL");
    std::vector<reader::NativePlayer> players(5);
    players[0].uid = 1, players[0].native_caps = 12;
    players[1].uid = 2, players[1].native_caps = 0;
    players[2].uid = 3; // no caps read
    // Player 4 has caps but no nation, so there is no row to declare. Like the unknown uid 99
    // below, he is passed over without an error and without a row being created.
    players[3].uid = 4, players[3].native_caps = 3;
    players[4].uid = 99, players[4].native_caps = 3; // not stored
    ASSERT_TRUE(lock_international_caps(db, players));
    // The 12 caps read go into both the total and the competitive column. Zero caps, as for player
    // 2, count as no declaration, just like caps that were not read.
    EXPECT_EQ(nationalities(db), (Rows{{"1", "10", "DeclaredForNation", "12", "12"},
                                       {"1", "11", "NoInfo", "0", "NULL"},
                                       {"2", "20", "NoInfo", "0", "NULL"},
                                       {"3", "30", "NoInfo", "0", "NULL"}}));
}

TEST(InsertNationalities, AddsTheFurtherNationsOfEachRecordAndCountsOnlyNewRows) {
    db::Connection db = fresh_save();
    testkit::SegmentMemory memory;
    auto writer = testkit::synthetic::segment_writer(memory, HEAP, 1 << 18);
    // Lays out a nation record with the given id and returns its address, which the person records
    // point to.
    auto nation = [&](std::int32_t id) {
        testkit::synthetic::NationLayout layout;
        layout.id = id;
        return testkit::synthetic::lay_out_nation(writer, layout);
    };
    // Builds a person whose primary nation is the pointer at anchor + 0x60 and whose further
    // nations are laid out as a separate list. The returned anchor is what a player carries as
    // anchor_addr.
    auto person = [&](std::int32_t primary, std::vector<std::int32_t> others) {
        // The anchor sits 16 bytes into its block, so the pointer at 0x60 (96) falls at byte 112
        // of the 256.
        std::uint64_t anchor = writer.allocate(256) + 16;
        writer.write_u64(anchor + 0x60, nation(primary));
        std::vector<testkit::synthetic::NationalityLayout> elements;
        for (std::int32_t id : others)
            elements.push_back({nation(id)});
        testkit::synthetic::lay_out_nationalities(writer, anchor, elements);
        return anchor;
    };
    add_player(db, 1, "10");
    add_player(db, 2, "20");
    // Nation 21 is also in the record of player 2 below. The insert must neither count it nor
    // reset its status and caps.
    exec(db, "INSERT INTO player_nationality (uid, nation_id, status, total_caps) "
             "VALUES (2, 21, 'DeclaredForNation', 5)");
    std::vector<reader::NativePlayer> players(3);
    players[0].uid = 1, players[0].anchor_addr = person(10, {11, 12});
    players[1].uid = 2, players[1].anchor_addr = person(20, {21, 22});
    players[2].uid = 3; // no record address: nothing read

    auto inserted = insert_nationalities(db, memory, players);
    ASSERT_TRUE(inserted) << inserted.error();
    // Player 1 gains 11 and 12, player 2 only 22, as his 21 is already stored.
    EXPECT_EQ(*inserted, 3);
    EXPECT_EQ(nationalities(db), (Rows{{"1", "10", "NoInfo", "0", "NULL"},
                                       {"1", "11", "NoInfo", "0", "NULL"},
                                       {"1", "12", "NoInfo", "0", "NULL"},
                                       {"2", "20", "NoInfo", "0", "NULL"},
                                       {"2", "21", "DeclaredForNation", "5", "NULL"},
                                       {"2", "22", "NoInfo", "0", "NULL"}}));
    // The same read once more finds every row in place, so the pass can be repeated without adding
    // or counting anything.
    auto again = insert_nationalities(db, memory, players);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, 0);
}

} // namespace
} // namespace tessary::ingest::nationalities_test
