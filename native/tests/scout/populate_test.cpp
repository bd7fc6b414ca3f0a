#include "scout/populate.hpp"

#include <gtest/gtest.h>

#include "../db/db_test_support.hpp"
#include "db/migrations.hpp"
#include "plausible_read.hpp"
#include "poisoned_lock.hpp"
#include "reader/knowledge.hpp"
#include "scout/status.hpp"
#include "synthetic/knowledge_layout.hpp"
#include "synthetic/person_layout.hpp"

namespace tessary::scout::populate_test {
namespace {

using db::testing::exec;
using db::testing::query_rows;
using db::testing::Rows;
using testkit::synthetic::KnowledgeEntryLayout;

constexpr std::uint64_t HEAP = 0x2000'0000;
constexpr std::uint32_t GAME_PID = 4242;
constexpr std::int64_t JAN_2026 = 1'769'850'300; // 2026-01-31T09:05:00Z

struct Listed {
    std::uint32_t uid;
    std::uint8_t tier;
    std::uint8_t percentile;
};

// A game's memory holding the manager's knowledge list. The reader trusts only a run of at least eight
// entries, so a shorter list is filled up with players the test saves do not hold.
std::unique_ptr<testkit::SegmentMemory> knowledge_memory(std::vector<Listed> listed) {
    auto memory = std::make_unique<testkit::SegmentMemory>();
    auto writer = testkit::synthetic::segment_writer(*memory, HEAP, 1 << 20);
    for (std::uint32_t filler = 1000; !listed.empty() && listed.size() < reader::KNOWLEDGE_MIN_RUN; ++filler)
        listed.push_back({filler, 1, 10});
    std::vector<KnowledgeEntryLayout> entries;
    for (const Listed& entry : listed) {
        std::uint64_t person = writer.allocate(32);
        writer.write_u32(person + 8, entry.uid);
        writer.write_u32(person + 12, entry.uid);
        writer.write_u32(person + 16, entry.uid);
        entries.push_back({person, entry.tier, entry.percentile});
    }
    writer.allocate(16);
    testkit::synthetic::lay_out_knowledge_array(writer, entries);
    return memory;
}

// A running game whose every step can be made to fail, and that records what was asked of it.
class FakeGame final : public GameAccess {
public:
    bool running = true;
    std::optional<std::string> preflight_refusal;
    app::Edition edition = app::Edition::Fm26;
    std::optional<std::string> open_failure;
    std::optional<std::string> gate_refusal;
    std::vector<Listed> listed;
    std::function<void()> while_reading;
    std::string gate_version;
    std::string gate_label;

    std::optional<std::uint32_t> find_game() override {
        return running ? std::optional<std::uint32_t>(GAME_PID) : std::nullopt;
    }
    compat::PreflightOutcome preflight(std::uint32_t pid, std::string_view label) override {
        EXPECT_EQ(pid, GAME_PID);
        EXPECT_EQ(label, "scout_populate");
        if (preflight_refusal) return fail(*preflight_refusal);
        compat::PreflightAccepted accepted;
        accepted.version = {"", static_cast<std::uint16_t>(edition == app::Edition::Fm27 ? 27 : 26), 4, 1};
        accepted.edition = edition;
        return accepted;
    }
    Result<std::unique_ptr<reader::MemorySource>> open_process(std::uint32_t) override {
        if (open_failure) return fail(*open_failure);
        return std::unique_ptr<reader::MemorySource>(knowledge_memory(listed));
    }
    std::vector<reader::NativePlayer> read_players(const reader::MemorySource&) override {
        if (while_reading) while_reading();
        return {};
    }
    VoidResult contract_gate(std::uint32_t, std::string_view version_text, const compat::PreflightAccepted&,
                             const std::vector<reader::NativePlayer>&, const reader::MemorySource&,
                             std::string_view label) override {
        gate_version = std::string(version_text);
        gate_label = std::string(label);
        if (gate_refusal) return fail(*gate_refusal);
        return {};
    }
};

class ScoutPopulate : public ::testing::Test {
public:
    void SetUp() override { open_save("career_1"); }

    void open_save(std::string_view save_id) {
        db::Connection db = db::testing::fresh_save();
        for (int uid : {1, 2, 3, 20})
            exec(db, fmt::format("INSERT INTO player (uid, idx, age, dob_year) VALUES ({0}, {0}, 20, 2005)",
                                 uid));
        exec(db,
             fmt::format("INSERT INTO save_meta (save_id, manager_uid, save_year, fm_version, last_read_at, "
                         "native_count, reader_version) VALUES ('{}', 1, 2026, '26', 1, 1, 'r')",
                         save_id));
        auto guard = save_db.lock();
        **guard = std::move(db);
    }
    void close_save() {
        auto guard = save_db.lock();
        (*guard)->reset();
    }
    Rows stored(std::string_view sql) {
        auto guard = save_db.lock();
        return query_rows(***guard, sql);
    }
    Result<std::uint32_t> populate() {
        return scout_populate(save_db, game, [] { return JAN_2026; });
    }

    app::SaveDb save_db;
    FakeGame game;
};

const Rows NOT_STAMPED{{"0", "0", "NULL"}};

TEST_F(ScoutPopulate, RefusesEachMissingOrFailingStepWithItsTextAndWritesNothing) {
    struct Case {
        const char* name;
        std::function<void(ScoutPopulate&)> arrange;
        std::string error;
    };
    const std::string edition_text =
        "The running game is fm27 but the open career is fm26. Nothing was written "
        "— read the running game first.";
    const Case cases[] = {
        {"no game", [](ScoutPopulate& t) { t.game.running = false; }, "Football Manager is not running"},
        {"preflight",
         [](ScoutPopulate& t) {
             t.game.preflight_refusal = "The running game's version could not be read (x).";
         },
         "The running game's version could not be read (x)."},
        {"no save", [](ScoutPopulate& t) { t.close_save(); }, "No save loaded — load a game first"},
        {"other edition", [](ScoutPopulate& t) { t.game.edition = app::Edition::Fm27; }, edition_text},
        {"process open",
         [](ScoutPopulate& t) {
             t.game.open_failure = "OpenProcess(pid=4242) failed: GetLastError = 0x00000005";
         },
         "OpenProcess(pid=4242) failed: GetLastError = 0x00000005"},
        {"data contract",
         [](ScoutPopulate& t) { t.game.gate_refusal = "compat:read_refused:no_players: nothing read"; },
         "compat:read_refused:no_players: nothing read"},
        {"save closed while reading",
         [](ScoutPopulate& t) { t.game.while_reading = [&t] { t.close_save(); }; },
         "No save loaded — load a game first"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScoutPopulate& t = *this;
        t.game = FakeGame{};
        t.game.listed = {{1, 3, 40}};
        t.open_save("career_1");
        c.arrange(t);
        auto answer = populate();
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error(), c.error);
        t.game.while_reading = nullptr;
        if (!std::string_view(c.name).starts_with("no save") &&
            std::string_view(c.name) != "save closed while reading") {
            EXPECT_EQ(stored("SELECT populated, player_count, populated_at FROM scout_meta"), NOT_STAMPED);
            EXPECT_EQ(stored("SELECT knowledge_level FROM player WHERE uid = 1"), (Rows{{"0"}}));
        }
    }
}

TEST_F(ScoutPopulate, RefusesAnFm26CareerWhileFm27RunsAndTheReverse) {
    open_save("fm27_career");
    game.listed = {{1, 3, 40}};
    auto answer = populate();
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(),
              "The running game is fm26 but the open career is fm27. Nothing was written — read "
              "the running game first.");
    game.edition = app::Edition::Fm27;
    ASSERT_TRUE(populate());
}

TEST_F(ScoutPopulate, StoresTheSavesListedPlayersAndStampsTheCountAndTime) {
    game.listed = {{1, 3, 40}, {2, 5, 100}, {9, 4, 60}}; // 9 is not in the save
    auto answer = populate();
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, 2u);
    EXPECT_EQ(game.gate_version, "26.4.1");
    EXPECT_EQ(game.gate_label, "scout_populate");
    EXPECT_EQ(stored("SELECT uid, knowledge_level, scout_percentile FROM player ORDER BY uid"),
              (Rows{{"1", "3", "40"}, {"2", "5", "100"}, {"3", "0", "0"}, {"20", "0", "0"}}));
    EXPECT_EQ(stored("SELECT populated, player_count, populated_at FROM scout_meta"),
              (Rows{{"1", "2", "2026-01-31T09:05:00Z"}}));

    // A second populate overwrites the stamp; a player who left the list keeps what he had.
    game.listed = {};
    answer = scout_populate(save_db, game, [] { return std::int64_t{-86'400}; });
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, 0u);
    EXPECT_EQ(stored("SELECT populated, player_count, populated_at FROM scout_meta"),
              (Rows{{"1", "0", "1970-01-01T00:00:00Z"}}));
    EXPECT_EQ(stored("SELECT knowledge_level FROM player WHERE uid = 1"), (Rows{{"3"}}));
}

TEST_F(ScoutPopulate, AnswersAPoisonedSaveLockWithItsText) {
    testkit::poison_lock(save_db);
    EXPECT_EQ(populate().error(), "poisoned lock: another task failed inside");
    EXPECT_EQ(read_scout_status(save_db).error(), "poisoned lock: another task failed inside");
}

TEST(ScoutStatus, AnswersTheStampOrNotPopulated) {
    app::SaveDb save_db;
    EXPECT_EQ(read_scout_status(save_db), ScoutStatus{});
    {
        auto guard = save_db.lock();
        **guard = db::testing::fresh_save();
    }
    EXPECT_EQ(read_scout_status(save_db), ScoutStatus{});
    {
        auto guard = save_db.lock();
        exec(***guard, "UPDATE scout_meta SET populated = 1, player_count = 4294967301, populated_at = "
                       "'2026-01-31T09:05:00Z'");
    }
    EXPECT_EQ(read_scout_status(save_db), (ScoutStatus{true, 5, "2026-01-31T09:05:00Z"}));
    EXPECT_EQ(scout_status_json(ScoutStatus{true, 5, "x"}).dump(),
              R"({"populated":true,"count":5,"populated_at":"x"})");
    EXPECT_EQ(scout_status_json(ScoutStatus{}).dump(),
              R"({"populated":false,"count":0,"populated_at":null})");
    {
        auto guard = save_db.lock();
        exec(***guard, "DELETE FROM scout_meta");
    }
    EXPECT_EQ(read_scout_status(save_db), ScoutStatus{});
    {
        auto guard = save_db.lock();
        exec(***guard, "DROP TABLE scout_meta");
    }
    auto broken = read_scout_status(save_db);
    ASSERT_FALSE(broken);
    EXPECT_NE(broken.error().find("scout_meta"), std::string::npos) << broken.error();
}

} // namespace
} // namespace tessary::scout::populate_test
