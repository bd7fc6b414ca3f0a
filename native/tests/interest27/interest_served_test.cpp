/*
 * Runs the real program beside a synthetic game and sends it the commands a page would send,
 * comparing each answer with the refusal text or JSON expected. One test leaves the switch out and
 * expects refusals. The other is a single sequence whose steps build on each other: read, check,
 * continue, ask for verdicts, then change the day, end the game, start another and clear. What the
 * commands claim to have stored is compared with the save database, which the test opens itself.
 */
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "db/connection.hpp"
#include "game_beside_program.hpp"
#include "synthetic/game_process.hpp"

// The transfer-interest commands as the page calls them: the program in browser mode, an FM27 synthetic
// game running beside it and read once. The synthetic module is no real build, so only the test switch
// lets the program take the reference build's profile for it.
namespace interest27_served_test {
namespace {

using namespace tessary;
using testkit::ServedProgram;
using testkit::value_of;
namespace synthetic = testkit::synthetic;
using Json = nlohmann::ordered_json;

// Well above the 600 verdicts that two runs of 300 store, so the later queries still find players
// without one.
constexpr std::size_t PLAYERS = 2'000;
constexpr const char* CHECK = R"({"filter":{"sort_by":"ca","sort_dir":"desc"},"experimental":false})";
// The filter and sorting match CHECK; with next set, the run goes on after the players already
// checked, so the count rises from 300 to 600.
constexpr const char* CHECK_NEXT =
    R"({"filter":{"sort_by":"ca","sort_dir":"desc"},"experimental":false,"next":true})";

class InterestServed : public testkit::GameBesideProgram {
protected:
    // The caller owns the game: resetting the pointer ends it, and a second call starts another
    // process.
    std::unique_ptr<synthetic::SyntheticGame> start_fm27() {
        return start_game({.players = PLAYERS, .edition = synthetic::Edition::Fm27});
    }
    // Given to ServedProgram at construction, so each test decides for its own program.
    static testkit::ProgramProcess::Options any_build() {
        return {.environment = {"FMT_INTEREST27_ANY_BUILD=1"}};
    }
    // The stem is what read_game returns, so this names the database of the read just made.
    std::filesystem::path fm27_save(const std::string& stem) const {
        return testkit::program_data_dir(home_.path()) / "editions" / "fm27" / "saves" / (stem + ".sqlite");
    }
};

// The command's refusal text, or what it answered instead.
std::string refusal(ServedProgram& served, const std::string& command, const std::string& body) {
    auto answer = served.call(command, body);
    if (!answer) return "no answer";
    // Any other status becomes text, so a failed comparison shows what came instead of the
    // refusal.
    if (answer->status != 400) return "answered " + std::to_string(answer->status) + ": " + answer->body;
    // The body of a refusal is a JSON string; parsing removes its quotes before the comparison.
    return Json::parse(answer->body).get<std::string>();
}

// Uses EXPECT because a function that returns a value cannot use ASSERT. A missing answer gives
// JSON null after recording the failure, so a caller that compares with null still fails its test.
Json answer_of(ServedProgram& served, const std::string& command, const std::string& body) {
    auto answer = served.call(command, body);
    EXPECT_TRUE(answer);
    if (!answer) return nullptr;
    EXPECT_EQ(answer->status, 200) << command << ": " << answer->body;
    return Json::parse(answer->body);
}

TEST_F(InterestServed, WithoutTheTestSwitchTheSyntheticBuildCannotBeChecked) {
    auto game = start_fm27();
    ASSERT_TRUE(game);
    ServedProgram served(home_.path());
    ASSERT_FALSE(served.error()) << *served.error();
    // The read succeeds without the switch, so the refusals below concern the interest commands
    // alone.
    ASSERT_TRUE(testkit::read_game(served));
    // Asking for the experimental mode does not lift the refusal.
    EXPECT_EQ(refusal(served, "fm27_interest_support", R"({"experimental":true})"),
              "interest27.buildUnsupported");
    EXPECT_EQ(refusal(served, "fm27_interest_check", CHECK), "interest27.buildUnsupported");
    EXPECT_EQ(refusal(served, "fm27_interest", R"({"uids":[29179241],"full":true})"),
              "interest27.buildUnsupported");
}

// The order of the steps matters: each one relies on the stored verdicts and on the state of the
// game that the earlier ones left.
TEST_F(InterestServed, ChecksStoresAndAnswersThenRefusesOnceTheGameMovesOn) {
    auto game = start_fm27();
    ASSERT_TRUE(game);
    ServedProgram served(home_.path(), any_build());
    ASSERT_FALSE(served.error()) << *served.error();
    auto stem = testkit::read_game(served);
    ASSERT_TRUE(stem) << stem.error();

    EXPECT_EQ(
        answer_of(served, "fm27_interest_support", R"({"experimental":false})"),
        Json::parse(R"json({"build":"27.0.1 (Steam 2503222)","experimental":false,"enabled":true})json"));

    // CHECK only sorts, so its matching count must equal the count for an empty filter.
    const Json matching = answer_of(served, "db_count_players", R"({"filter":{}})");
    const Json first = answer_of(served, "fm27_interest_check", CHECK);
    ASSERT_TRUE(first.is_object()) << first;
    EXPECT_EQ(first["matching"], matching);
    EXPECT_EQ(first["checked"], 300);
    EXPECT_EQ(first["cap"], 300);
    EXPECT_EQ(first["cancelled"], false);
    const auto run = first["run"].get<std::uint64_t>();

    // Progress of the run, from 0 to every player it evaluated.
    std::vector<Json> progress;
    // Other events that arrive meanwhile are skipped.
    for (const auto& event : served.events_until("fm27-interest-progress", std::chrono::seconds(5)))
        if (event.name == "fm27-interest-progress") progress.push_back(Json::parse(event.data));
    // Must stop here when nothing came, because front and back of an empty vector are undefined.
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(),
              Json::parse(R"({"run":)" + std::to_string(run) + R"(,"done":0,"total":300})"));
    EXPECT_EQ(progress.back(),
              Json::parse(R"({"run":)" + std::to_string(run) + R"(,"done":300,"total":300})"));

    // The run gets a higher number, while checked counts both runs: 300 + 300 = 600.
    const Json more = answer_of(served, "fm27_interest_check", CHECK_NEXT);
    EXPECT_GT(more["run"].get<std::uint64_t>(), run);
    EXPECT_EQ(more["checked"], 600);

    // Every verdict is stored under the read's key.
    auto save = db::open_ro_connection(fm27_save(*stem));
    ASSERT_TRUE(save) << save.error();
    // A row counts only if its read time is the newer of the two kinds of read, a missing time
    // counting as 0, and its game day and club are those of the save.
    EXPECT_EQ(value_of(*save, "SELECT COUNT(*) FROM fm27_interest i JOIN save_meta m ON i.read_at = "
                              "MAX(COALESCE(m.last_read_at, 0), COALESCE(m.last_fast_read_at, 0)) AND "
                              "i.game_date_packed = m.game_date_packed AND i.club_id = m.managed_club_id"),
              "600");
    const std::set<std::string> classes{"interested", "notInterested", "unknown"};
    const std::string stored_uid = value_of(*save, "SELECT uid FROM fm27_interest ORDER BY uid LIMIT 1");
    // The same ordering as the query before, so the class belongs to stored_uid.
    const std::string stored_class = value_of(*save, "SELECT class FROM fm27_interest ORDER BY uid LIMIT 1");
    EXPECT_TRUE(classes.contains(stored_class)) << stored_class;

    // The page's verdicts of a stored player and of one evaluated now.
    const std::string unstored = value_of(
        *save, "SELECT uid FROM player WHERE uid NOT IN (SELECT uid FROM fm27_interest) ORDER BY uid "
               "LIMIT 1");
    // The second player without a verdict is kept aside: asking for the first one below stores it,
    // and the refusal after the restart needs one that is still unevaluated.
    const std::string later = value_of(*save, "SELECT uid FROM player WHERE uid NOT IN (SELECT uid FROM "
                                              "fm27_interest) ORDER BY uid LIMIT 1 OFFSET 1");
    const Json verdicts = answer_of(served, "fm27_interest",
                                    R"({"uids":[)" + stored_uid + "," + unstored + R"(],"full":true})");
    ASSERT_EQ(verdicts.size(), 2u) << verdicts;
    // The uid is a JSON number and the query gives text, so the number is dumped before comparing.
    EXPECT_EQ(verdicts[0]["uid"].dump(), stored_uid);
    EXPECT_EQ(verdicts[0]["class"], stored_class);
    EXPECT_EQ(verdicts[1]["uid"].dump(), unstored);
    EXPECT_TRUE(classes.contains(verdicts[1]["class"].get<std::string>())) << verdicts;
    // Asking for the unstored player added one row to the 600.
    EXPECT_EQ(value_of(*save, "SELECT COUNT(*) FROM fm27_interest"), "601");

    // A new game day: the read no longer matches the game; the support answer stops before today.
    ASSERT_TRUE(game->advance_days(3));
    EXPECT_EQ(refusal(served, "fm27_interest_check", CHECK), "interest27.dateChanged");
    EXPECT_EQ(answer_of(served, "fm27_interest_support", "{}")["enabled"], true);
    // Stored verdicts of the read are still answered without the game.
    EXPECT_EQ(answer_of(served, "fm27_interest", R"({"uids":[)" + stored_uid + R"(],"full":true})").size(),
              1u);

    game.reset();
    EXPECT_EQ(refusal(served, "fm27_interest_check", CHECK), "interest27.noGame");
    EXPECT_EQ(refusal(served, "fm27_interest_support", "{}"), "interest27.noGame");
    auto restarted = start_fm27();
    ASSERT_TRUE(restarted);
    EXPECT_EQ(refusal(served, "fm27_interest_check", CHECK), "interest27.processChanged");
    // This player has no stored verdict, so the answer would need the game, and the running
    // process is not the one that was read.
    EXPECT_EQ(refusal(served, "fm27_interest", R"({"uids":[)" + later + R"(],"full":true})"),
              "interest27.processChanged");

    // Clearing works although the game that was read is gone; its answer is JSON null.
    EXPECT_EQ(answer_of(served, "fm27_interest_clear", "{}"), nullptr);
    EXPECT_EQ(value_of(*save, "SELECT COUNT(*) FROM fm27_interest"), "0");
}

} // namespace
} // namespace interest27_served_test
