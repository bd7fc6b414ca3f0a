/*
 * Tests how the manager roster is kept as one JSON text in save_meta.manager_roster, merged with
 * manual entries and turned into save ids. The storage tests put a row into a fresh save, write
 * the column as raw text or through set_manager_roster, and compare what manager_roster gives
 * back. The merging, id and encoding tests need no database and work on entries built by the small
 * helpers.
 */
#include <gtest/gtest.h>

#include "db/roster.hpp"
#include "db_test_support.hpp"
#include "json/encode.hpp"

namespace tessary::db {
// Failures show entries in their JSON form.
void PrintTo(const ManagerEntry& entry, std::ostream* out) {
    *out << json::encode(entry).dump();
}

namespace {

using testing::exec;

// The INSERT leaves manager_roster out, so the column starts as NULL. The row must exist before
// store_text runs, because an UPDATE changes nothing in an empty table. Club 12 and nation 3 are
// the names the lookup cases rely on; id 99 has none.
Connection save_with_row() {
    Connection db = testing::fresh_save();
    exec(db,
         "INSERT INTO save_meta (save_id, manager_uid, save_year, fm_version, last_read_at, native_count, "
         "reader_version) VALUES ('s', 1, 2026, 'v', 1, 5, 'r')");
    exec(db, "INSERT INTO club (id, name) VALUES (12, 'Club Twelve')");
    exec(db, "INSERT INTO nation (id, name) VALUES (3, 'Nation Three')");
    return db;
}

// An absent text is bound as SQL NULL, which the null_column case needs. A failed ASSERT ends this
// helper only, not the calling test.
void store_text(Connection& db, std::optional<std::string> text) {
    ASSERT_TRUE(db.execute("UPDATE save_meta SET manager_roster = ?1", text));
}

// Sets the entity id alone. Without a nation id the entry counts as a club job.
ManagerEntry club_job(std::int64_t id) {
    ManagerEntry e;
    e.entity_id = id;
    return e;
}

// The values are positional: entity id, club id, club name, nation id, nation name, primary,
// manual. Reordering the fields of ManagerEntry would shift them in both entry helpers.
ManagerEntry club_entry(std::int64_t id, std::optional<std::string> name, bool primary) {
    return {id, id, std::move(name), std::nullopt, std::nullopt, primary, false};
}
ManagerEntry nation_entry(std::int64_t id, bool primary) {
    return {id, std::nullopt, std::nullopt, id, std::nullopt, primary, false};
}

// Text that cannot be parsed gives an empty roster instead of an error. One bad entry drops its
// good neighbours too: entry 7 is lost in missing_entity_id_fails_all. Unknown keys and null ids
// are tolerated, and a name is looked up only when the text holds none.
TEST(ManagerRoster, ReadsStoredTexts) {
    ManagerEntry only_id = club_job(7);
    ManagerEntry named_club = club_job(12);
    named_club.club_id = 12;
    named_club.club_name = "Club Twelve";
    ManagerEntry missing_club = club_job(99);
    missing_club.club_id = 99;
    ManagerEntry nation_job = club_job(3);
    nation_job.nation_id = 3;
    nation_job.nation_name = "Nation Three";
    nation_job.primary = true;
    // The club table calls club 12 Club Twelve, so getting Old Name back shows that a stored name
    // wins over the lookup.
    ManagerEntry kept_name = named_club;
    kept_name.club_name = "Old Name";
    kept_name.manual = true;
    struct Case {
        std::string name;
        std::optional<std::string> text;
        std::vector<ManagerEntry> expected;
    };
    for (const auto& c : std::vector<Case>{
             {"null_column", std::nullopt, {}},
             {"empty_array", "[]", {}},
             {"not_json", "club 12", {}},
             {"truncated_array", R"([{"entity_id":7},)", {}},
             {"only_entity_id", R"([{"entity_id":7}])", {only_id}},
             {"missing_entity_id_fails_all", R"([{"entity_id":7},{"club_id":12}])", {}},
             {"duplicate_key_fails_all", R"([{"entity_id":7,"entity_id":8}])", {}},
             {"eighth_key_skipped", R"([{"entity_id":7,"extra":{"a":[1]}}])", {only_id}},
             {"null_ids_read_absent", R"([{"entity_id":7,"club_id":null,"nation_name":null}])", {only_id}},
             {"club_name_looked_up", R"([{"entity_id":12,"club_id":12}])", {named_club}},
             {"unknown_club_stays_unnamed", R"([{"entity_id":99,"club_id":99}])", {missing_club}},
             {"nation_name_looked_up", R"([{"entity_id":3,"nation_id":3,"primary":true}])", {nation_job}},
             {"stored_name_kept",
              R"([{"entity_id":12,"club_id":12,"club_name":"Old Name","manual":true}])",
              {kept_name}},
         }) {
        SCOPED_TRACE(c.name);
        Connection db = save_with_row();
        store_text(db, c.text);
        EXPECT_EQ(manager_roster(db), c.expected);
    }
}

TEST(ManagerRoster, NoRowReadsAsEmpty) {
    Connection db = testing::fresh_save();
    EXPECT_TRUE(manager_roster(db).empty());
}

// The club id decides first: club 1 with nation 2 is a club job. Having neither id counts as a
// club job as well.
TEST(ManagerRoster, KindIsNationOnlyWithoutClub) {
    ManagerEntry both = club_job(1);
    both.club_id = 1;
    both.nation_id = 2;
    ManagerEntry nation = club_job(2);
    nation.nation_id = 2;
    EXPECT_FALSE(both.is_national_team_job());
    EXPECT_TRUE(nation.is_national_team_job());
    EXPECT_FALSE(club_job(1).is_national_team_job());
}

TEST(ManagerRoster, WritesCompactTextWithEverySevenKeys) {
    Connection db = save_with_row();
    // An empty roster is stored as the text [], not as NULL.
    ASSERT_TRUE(set_manager_roster(db, {}));
    EXPECT_EQ(testing::query_value(db, "SELECT manager_roster FROM save_meta"), "[]");
    EXPECT_TRUE(manager_roster(db).empty());

    ManagerEntry entry = club_job(12);
    entry.club_id = 12;
    entry.club_name = "Café \"Ü\"";
    entry.primary = true;
    // Entity 3 equals the id of Nation Three, but the entry has no nation id, so nothing is looked
    // up and its names stay null.
    ASSERT_TRUE(set_manager_roster(db, {entry, club_job(3)}));
    EXPECT_EQ(
        testing::query_value(db, "SELECT manager_roster FROM save_meta"),
        R"([{"entity_id":12,"club_id":12,"club_name":"Café \"Ü\"","nation_id":null,"nation_name":null,)"
        R"("primary":true,"manual":false},{"entity_id":3,"club_id":null,"club_name":null,"nation_id":null,)"
        R"("nation_name":null,"primary":false,"manual":false}])");
    EXPECT_EQ(manager_roster(db), (std::vector<ManagerEntry>{entry, club_job(3)}));
}

// Clubs and nations are decided apart. With nation 7 detected, manual club 400 is still appended,
// while a detected club 400 keeps manual club 500 out. In the third case nothing is detected, and
// nation 8 is dropped because manual nation 7 already fills that kind.
TEST(CollectManagedScopes, AppendsManualEntriesOnlyForKindsNotYetHeld) {
    auto manual = [](ManagerEntry entry) {
        entry.manual = true;
        return entry;
    };
    struct Case {
        const char* label;
        std::vector<ManagerEntry> detected;
        std::vector<ManagerEntry> previous;
        std::vector<ManagerEntry> expected;
    };
    const std::vector<Case> cases = {
        {"a manual club joins a detected national team",
         {nation_entry(7, false)},
         {manual(club_entry(400, "Rovers FC", true)), club_entry(401, std::nullopt, true)},
         {nation_entry(7, false), manual(club_entry(400, "Rovers FC", true))}},
        {"a detected club wins over a manual one",
         {club_entry(400, std::nullopt, true)},
         {manual(club_entry(500, std::nullopt, false))},
         {club_entry(400, std::nullopt, true)}},
        {"only the first manual entry of a kind is kept",
         {},
         {manual(nation_entry(7, false)), manual(nation_entry(8, false)),
          manual(club_entry(500, std::nullopt, false))},
         {manual(nation_entry(7, false)), manual(club_entry(500, std::nullopt, false))}},
        {"an entry with neither id counts as a club",
         {club_entry(400, std::nullopt, true)},
         {manual(ManagerEntry{9, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, false})},
         {club_entry(400, std::nullopt, true)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(collect_managed_scopes(c.detected, c.previous), c.expected);
    }
}

// A club and a nation may share a number, so the bare number could name two scopes. Only the
// nation gets the prefix: beside club 55, nation 55 becomes n55 and the club stays 55.
TEST(ScopeSaveId, PrefixesANationWhoseIdIsAlsoAClubOfTheRoster) {
    struct Case {
        const char* label;
        ManagerEntry entry;
        std::vector<ManagerEntry> roster;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"a club", club_entry(400, std::nullopt, true), {club_entry(400, std::nullopt, true)}, "400"},
        {"a negative id", club_entry(-3, std::nullopt, false), {}, "-3"},
        {"a nation of its own id", nation_entry(7, false), {club_entry(400, std::nullopt, true)}, "7"},
        {"a nation sharing its id with a club",
         nation_entry(55, false),
         {club_entry(55, std::nullopt, true), nation_entry(55, false)},
         "n55"},
        {"a club sharing its id with a nation",
         club_entry(55, std::nullopt, true),
         {club_entry(55, std::nullopt, true), nation_entry(55, false)},
         "55"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(scope_save_id(c.entry, c.roster), c.expected);
    }
}

TEST(ManagerEntryJson, WritesAllSevenKeysInOrderWithNulls) {
    // Absent ids and names are written as null and not left out, so both objects have the same
    // seven keys in the same order.
    EXPECT_EQ(
        json::encode(std::vector{club_entry(400, "Rovers FC", true), nation_entry(7, false)}).dump(),
        "[{\"entity_id\":400,\"club_id\":400,\"club_name\":\"Rovers "
        "FC\",\"nation_id\":null,\"nation_name\":null,"
        "\"primary\":true,\"manual\":false},{\"entity_id\":7,\"club_id\":null,\"club_name\":null,\"nation_"
        "id\":7,"
        "\"nation_name\":null,\"primary\":false,\"manual\":false}]");
}

} // namespace
} // namespace tessary::db
