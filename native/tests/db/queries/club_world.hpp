/*
 * Gives query tests a real save database to fill in a few lines. Clubs, leagues and nations are
 * written at once, while players collect in a queue until write_players() sends them in one batch.
 * Anything that changes player rows by SQL must therefore come after that call, and set() needs
 * its row written first. Write failures are reported through GoogleTest assertions, which end just
 * the helper, so the calling test carries on.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "../db_test_support.hpp"
#include "db/migrations.hpp"
#include "db/writers/bulk_player_writer.hpp"
#include "db/writers/reference_upserts.hpp"
#include "db/writers/staff.hpp"
#include "reader/player_row.hpp"

// A small game world for the club, competition and nation queries, written into a freshly migrated save
// through the load's own writers. Figures that only the live read fills (club finances, a national team's
// reputation) are set on the written rows.
namespace tessary::db::testing {

// A player as a test describes one. The defaults give a man (sex = 1) of 25 with ability 100; an
// optional left empty passes no value on to the row.
struct PlayerSpec {
    std::optional<std::int64_t> club;
    std::optional<std::int64_t> nation;
    std::optional<std::int64_t> competition;
    std::optional<std::int64_t> sex = 1;
    std::optional<std::int32_t> ca = 100;
    std::optional<std::int64_t> value;
    std::optional<std::int64_t> wage;
    std::optional<std::int64_t> club_reputation;
    std::int32_t age = 25;
};

class ClubWorld {
public:
    // The schema version is the number of migrations, so a newly added one is applied here without
    // an edit.
    ClubWorld() : db_(save_db_at(static_cast<std::uint32_t>(SAVE_MIGRATIONS.size()))) {}

    Connection& db() { return db_; }

    void nation(std::int64_t id, std::string name, std::optional<std::int64_t> reputation = std::nullopt) {
        auto written = upsert_nation(db_, NationRow{.id = id, .name = std::move(name)});
        ASSERT_TRUE(written) << written.error();
        // The reputation goes in by a separate update, which is reached only if the nation was
        // written.
        if (reputation) set("nation", id, fmt::format("reputation = {}", *reputation));
    }
    void league(std::int64_t id, std::string name, std::optional<std::int64_t> nation,
                std::optional<std::int32_t> reputation = std::nullopt) {
        auto written = upsert_league(
            db_, LeagueRow{.id = id, .name = std::move(name), .nation_id = nation, .reputation = reputation});
        ASSERT_TRUE(written) << written.error();
    }
    // Leaving out the parent makes a senior club; giving one makes an affiliate.
    void club(std::int64_t id, std::string name, std::optional<std::int64_t> league,
              std::optional<std::int64_t> nation = std::nullopt,
              std::optional<std::int64_t> parent = std::nullopt) {
        auto written = upsert_club(db_, ClubRow{.id = id,
                                                .name = std::move(name),
                                                .parent_club_id = parent,
                                                .league_id = league,
                                                .nation_id = nation});
        ASSERT_TRUE(written) << written.error();
    }
    // Sets columns of a written row, such as "balance = 5, wage_bill = NULL".
    void set(std::string_view table, std::int64_t id, std::string_view assignments) {
        // The text goes into the statement as it is, so string values need their own SQL quotes,
        // as in "stadium_name = 'Park'". Columns not named keep their values, and an id without a
        // row changes nothing, silently.
        exec(db_, fmt::format("UPDATE {} SET {} WHERE id = {}", table, assignments, id));
    }

    // Queues players; they are written together by write_players().
    std::int64_t player(const PlayerSpec& spec) {
        reader::PlayerRow row;
        row.uid = next_uid_++;
        row.age = spec.age;
        row.dob_year = 2000;
        row.name_source = "none";
        row.common_name = fmt::format("Player {}", row.uid);
        row.native_club_id = spec.club;
        row.native_nation_id = spec.nation;
        row.native_competition_id = spec.competition;
        row.sex = spec.sex;
        row.ca = spec.ca;
        row.value_native = spec.value;
        row.wage_native = spec.wage;
        row.club_reputation = spec.club_reputation;
        queued_.push_back(std::move(row));
        // Read from the queue because row has been moved from.
        return queued_.back().uid;
    }
    // Each copy gets its own uid, but the uids are not returned; use player() where a test needs
    // them.
    void players(int count, const PlayerSpec& spec) {
        for (int i = 0; i < count; ++i)
            player(spec);
    }
    void write_players() {
        BulkWriteStats stats;
        auto written = write_players_bulk(db_, queued_, false, stats);
        ASSERT_TRUE(written) << written.error();
        // Emptying the queue lets a later call write just the players added since. After a failed
        // write the assertion returns earlier and the queue is kept.
        queued_.clear();
    }

    // One club appointment per uid given (a person of that uid with a job at the club).
    void staff_at(std::int64_t club, std::vector<std::uint32_t> uids, std::string chain = "full") {
        std::vector<reader::StaffRecord> staff;
        for (auto uid : uids) {
            reader::StaffRecord person;
            person.uid = uid;
            person.name = fmt::format("Staff {}", uid);
            person.jobs.push_back({chain, "club", static_cast<std::int32_t>(club), 1000, 0, 3});
            staff.push_back(std::move(person));
        }
        auto written = write_staff_all(db_, staff);
        ASSERT_TRUE(written) << written.error();
    }

private:
    Connection db_;
    std::vector<reader::PlayerRow> queued_;
    // Not reset by write_players(), so uids stay unique across several batches in one world.
    std::int64_t next_uid_ = 1;
};

} // namespace tessary::db::testing
