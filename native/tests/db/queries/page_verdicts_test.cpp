/*
 * Checks the loaders that complete a page of player rows: one for EU status and two for stored
 * answers on interest and loans. Most tests hand a loader bare rows made by rows_for and look at
 * the fields it sets; the last one runs the whole search. A stored answer shows only if its read
 * time, game date and club equal the current read's key. On an error the rows stay as they were.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "../../interest27/verdict_fixture.hpp"
#include "db/queries/side_data.hpp"
#include "interest27/stored_verdict.hpp"
#include "search_fixture.hpp"

// EU status and the stored FM27 verdicts of a page: the last loaders of the search's side-load chain.
namespace tessary::db::queries {
namespace {

using db::testing::exec;
using db::testing::page_of;
using db::testing::search_save;
using interest27::testing::KEY;

// Only the uid is set, so the optional fields start empty and a test can see whether a loader
// touched them.
std::vector<PlayerListRow> rows_for(std::vector<std::int64_t> uids) {
    std::vector<PlayerListRow> rows(uids.size());
    for (std::size_t i = 0; i < uids.size(); ++i)
        rows[i].uid = uids[i];
    return rows;
}

// The number of "?" in each statement run while `run` runs, in order.
std::vector<std::size_t> placeholder_counts(Connection& db, const std::function<void()>& run) {
    std::vector<std::size_t> counts;
    // SQLite calls back when a statement starts to run. The callback is a C function pointer, so
    // the lambda can't capture and gets counts through the context argument.
    sqlite3_trace_v2(
        db.handle(), SQLITE_TRACE_STMT,
        [](unsigned, void* context, void* statement, void*) -> int {
            // sqlite3_sql gives the text as prepared, with the marks still in it rather than the
            // bound values.
            const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
            std::string_view text = sql == nullptr ? "" : sql;
            static_cast<std::vector<std::size_t>*>(context)->push_back(
                static_cast<std::size_t>(std::count(text.begin(), text.end(), '?')));
            return 0;
        },
        &counts);
    run();
    // The trace must end before counts goes out of scope, or a later statement would write to a
    // dead vector.
    sqlite3_trace_v2(db.handle(), 0, nullptr, nullptr);
    return counts;
}

TEST(EuStatus, CountsHeldNationalitiesAndTheThreeEuFlags) {
    Connection db = search_save(0);
    db::testing::nation(db, {.id = 1, .name = "Spain"});
    db::testing::nation(db, {.id = 2, .name = "Brazil"});
    db::testing::nation(db, {.id = 3, .name = "Norway"});
    db::testing::nation(db, {.id = 4, .name = "Switzerland"});
    // One case per uid: 1 is only eligible, which isn't holding, so Unknown; 2 holds Brazil alone,
    // Non-EU; 3 holds Spain, EU; 4 holds a nation without a row, Non-EU; 5 has no entry, Unknown;
    // 6 and 7 hold Norway and Switzerland, which count as EU; for 8 one EU nation among two is
    // enough.
    exec(db, "INSERT INTO player_nationality (uid, nation_id, status) VALUES "
             "(1, 1, 'EligibleForNation'), "
             "(2, 1, 'EligibleForNation'), (2, 2, 'DeclaredForNation'), "
             "(3, 1, 'DeclaredForNation'), "
             "(4, 999, 'DeclaredForNation'), "
             "(6, 3, 'NoInfo'), (7, 4, 'NoInfo'), (8, 2, 'NoInfo'), (8, 1, 'NoInfo')");
    auto rows = rows_for({1, 2, 3, 4, 5, 6, 7, 8});
    ASSERT_TRUE(load_eu_status(db, rows));
    const std::vector<std::string> expected = {"Unknown", "Non-EU", "EU", "Non-EU",
                                               "Unknown", "EU",     "EU", "EU"};
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].eu_status, expected[i]) << "uid " << rows[i].uid;
}

TEST(EuStatus, AsksInChunksOf500AndNotAtAllForAnEmptyPage) {
    Connection db = search_save(0);
    std::vector<std::int64_t> uids;
    for (std::int64_t uid = 1; uid <= 1'200; ++uid)
        uids.push_back(uid);
    auto rows = rows_for(uids);
    // The 1,200 uids make statements of 500, 500 and 200 marks. A failed ASSERT leaves only the
    // lambda, so the trace is still switched off.
    EXPECT_EQ(placeholder_counts(db, [&] { ASSERT_TRUE(load_eu_status(db, rows)); }),
              (std::vector<std::size_t>{500, 500, 200}));
    EXPECT_EQ(rows.back().eu_status, "Unknown");

    std::vector<PlayerListRow> none;
    EXPECT_TRUE(placeholder_counts(db, [&] { ASSERT_TRUE(load_eu_status(db, none)); }).empty());
}

TEST(EuStatus, AFailingChunkChangesNoRow) {
    Connection db = search_save(0);
    exec(db, "INSERT INTO player_nationality (uid, nation_id) VALUES (1, 1), (700, 1)");
    // The load needs nation, so it now fails with SQLite's own message. Rows must stay empty, not
    // Unknown, or a failed load would look like an answer.
    exec(db, "DROP TABLE nation");
    std::vector<std::int64_t> uids;
    for (std::int64_t uid = 1; uid <= 700; ++uid)
        uids.push_back(uid);
    auto rows = rows_for(uids);
    auto loaded = load_eu_status(db, rows);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error(), "no such table: nation");
    for (const auto& row : rows)
        EXPECT_EQ(row.eu_status, std::nullopt);
}

TEST(PageVerdicts, ShowTheStoredAnswersInTheirOwnVocabulary) {
    Connection db = interest27::testing::current_save_db();
    interest27::testing::store_interest(db, 1, "interested", std::nullopt);
    interest27::testing::store_interest(db, 2, "notInterested", "gates");
    interest27::testing::store_interest(db, 3, "unknown", "truncated");
    interest27::testing::store_interest(db, 4, "unknown", "between");
    interest27::testing::store_interest(db, 5, "unknown", std::nullopt);
    // Only the game date differs from KEY, and that is enough to hide the answer.
    interest27::testing::store_interest(db, 6, "unknown", "gates",
                                        {KEY.read_at, KEY.game_date_packed + 1, KEY.club_id});
    interest27::testing::store_interest(db, -7, "interested", std::nullopt);
    // 2 to the power of 32 and the number below it check that uids keep 64 bits; cut to 32 bits
    // they would become 0 and -1.
    interest27::testing::store_interest(db, 4'294'967'296, "interested", std::nullopt);
    interest27::testing::store_recruit(db, interest27::KIND_LOAN, 1, "unknown", "between");
    interest27::testing::store_recruit(db, interest27::KIND_LOAN, 2, "unknown", "truncated");
    interest27::testing::store_recruit(db, interest27::KIND_LOAN, 3, "notInterested", "budget");
    interest27::testing::store_recruit(db, interest27::KIND_STAFF_YOUTH, 5, "interested", std::nullopt);
    interest27::testing::store_recruit(db, interest27::KIND_LOAN, 4'294'967'295, "interested", std::nullopt);

    auto rows = rows_for({1, 2, 3, 4, 5, 6, -7, 4'294'967'296, 4'294'967'295});
    ASSERT_TRUE(attach_interest27_verdicts(db, KEY, rows));
    ASSERT_TRUE(attach_loan27_verdicts(db, KEY, rows));
    using Fields = std::array<std::optional<std::string>, 4>; // interest27, reason, loan27, reason
    // A reason shows only beside unknown. Interest keeps between and turns truncated or none into
    // notRead; loans keep truncated and turn between into notRead. The stored gates and budget of
    // a notInterested answer are dropped, and the answer of uid 5 under KIND_STAFF_YOUTH isn't
    // taken for a loan.
    const std::vector<Fields> expected = {
        {"interested", std::nullopt, "unknown", "notRead"},
        {"notInterested", std::nullopt, "unknown", "truncated"},
        {"unknown", "notRead", "notInterested", std::nullopt},
        {"unknown", "between", std::nullopt, std::nullopt},
        {"unknown", "notRead", std::nullopt, std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"interested", std::nullopt, std::nullopt, std::nullopt},
        {"interested", std::nullopt, std::nullopt, std::nullopt},
        {std::nullopt, std::nullopt, "interested", std::nullopt},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].uid);
        EXPECT_EQ(
            (Fields{rows[i].interest27, rows[i].interest27_reason, rows[i].loan27, rows[i].loan27_reason}),
            expected[i]);
    }
}

TEST(PageVerdicts, AFailingLookUpChangesNoRow) {
    Connection db = interest27::testing::current_save_db();
    interest27::testing::store_interest(db, 1, "interested", std::nullopt);
    exec(db, "DROP TABLE fm27_recruit");
    auto rows = rows_for({1});
    auto loans = attach_loan27_verdicts(db, KEY, rows);
    ASSERT_FALSE(loans);
    EXPECT_EQ(loans.error(), "no such table: fm27_recruit");
    EXPECT_EQ(rows[0].loan27, std::nullopt);
}

// Two players with stored answers of the read the save_meta row gives (when it gives one).
Connection verdict_save(std::string_view save_id) {
    Connection db = search_save(2);
    db::testing::record_read(db, std::string(save_id), KEY.club_id);
    // The save's key must equal KEY in all parts, or none of the answers stored below would show.
    exec(db, fmt::format("UPDATE save_meta SET game_date_packed = {}", KEY.game_date_packed));
    for (const auto& row : db::testing::query_rows(db, "SELECT uid FROM player")) {
        interest27::testing::store_interest(db, std::stoll(row[0]), "interested", std::nullopt);
        interest27::testing::store_recruit(db, interest27::KIND_LOAN, std::stoll(row[0]), "notInterested",
                                           std::nullopt);
    }
    return db;
}

TEST(PageVerdicts, JoinTheSearchOnlyForTheCurrentReadOfAnFm27CareerWithoutFog) {
    {
        Connection db = verdict_save("fm27_career");
        for (const auto& row : page_of(db, PlayerFilter{}).rows) {
            EXPECT_EQ(row.interest27, "interested");
            EXPECT_EQ(row.loan27, "notInterested");
            // The value itself doesn't matter here: a player without nationalities still gets
            // Unknown, so an empty field means the loader didn't run.
            EXPECT_TRUE(row.eu_status.has_value());
        }
        for (auto fog : {"scout_fog", "ability_fog", "scout_unknown_only"}) {
            SCOPED_TRACE(fog);
            // Doubled braces are fmt's escape for single ones, giving for example
            // {"scout_fog":true}.
            auto filter = db::testing::filter_from(fmt::format(R"({{"{}":true}})", fog));
            for (const auto& row : page_of(db, filter).rows) {
                EXPECT_EQ(row.interest27, std::nullopt);
                EXPECT_EQ(row.loan27, std::nullopt);
            }
        }
        // A quick refresh makes a new read: the answers of the old one show no more.
        exec(db, "UPDATE save_meta SET last_fast_read_at = 5000");
        for (const auto& row : page_of(db, PlayerFilter{}).rows) {
            EXPECT_EQ(row.interest27, std::nullopt);
            EXPECT_EQ(row.loan27, std::nullopt);
        }
    }
    // The answers and the key's figures are the same, but the save id isn't an FM27 one, so no
    // verdict field is filled.
    Connection fm26 = verdict_save("career");
    for (const auto& row : page_of(fm26, PlayerFilter{}).rows) {
        EXPECT_EQ(row.interest27, std::nullopt);
        EXPECT_EQ(row.interest27_reason, std::nullopt);
        EXPECT_EQ(row.loan27, std::nullopt);
        EXPECT_EQ(row.loan27_reason, std::nullopt);
    }
}

} // namespace
} // namespace tessary::db::queries
