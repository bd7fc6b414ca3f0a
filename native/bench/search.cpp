// How fast the player search answers a page: writes a generated read into a per-save database as a read
// leaves it (names, wages, season statistics, nations, clubs, competitions and the managed club around it),
// then runs a fixed table of filters, sorts and lenses on one connection in two paths, the program's own
// statements and their plain texts, each as the page command runs it (rows and total). Every entry's two
// answers must agree ("MISMATCH {entry}" and exit 1 otherwise). Prints p50 and p95 per entry and path with
// each entry's target. Times are the thread's CPU time, so that other work on a loaded machine does not
// count towards them.
// Then the requests the page sends on opening the list, filtering, sorting and typing, each through its
// command's dispatcher over the save opened as the page opens it (read-write connection and read-only
// companion): the wall time of the first call on freshly opened connections, then p50 and p95 of the
// calls after it, each answer checked against the plain statements' one.
// The last line is "ratio R": the largest p95 of the program's path in the table over the p95 of all runs
// of the plain path.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include <fmt/format.h>
#include <sqlite3.h>

#include "app/managed_states.hpp"
#include "app_harness.hpp"
#include "db/commands/player_search.hpp"
#include "db/managed_league.hpp"
#include "db/managed_reach.hpp"
#include "db/queries/player_query.hpp"
#include "db/save_meta.hpp"
#include "db/save_registry.hpp"
#include "db/writers/reference_upserts.hpp"
#include "plausible_read.hpp"
#include "players_flag.hpp"
#include "reader/ingest/player_ingest.hpp"
#include "json/parse.hpp"

namespace db = tessary::db;
namespace queries = tessary::db::queries;
namespace testkit = tessary::testkit;

namespace {

constexpr int WARM_UPS = 2;
constexpr int RUNS = 20;

[[noreturn]] void die(const std::string& message) {
    std::fprintf(stderr, "search: %s\n", message.c_str());
    std::exit(1);
}

template <class T> T checked(tessary::Result<T> result) {
    if (!result) die(result.error());
    if constexpr (!std::is_void_v<T>) return std::move(*result);
}

struct Entry {
    std::string name;
    std::string filter;
    // The program path's p95 target at 150,000 players, in milliseconds.
    double target_ms;
};

// The page's base filter with the entry's own fields.
std::string with_base(std::string_view fields) {
    std::string text = R"({"hide_retiring":true,"hide_staff_employed":true,"limit":200)";
    if (!fields.empty()) text += "," + std::string(fields);
    return text + "}";
}

// The filters the page sends most, from its base filter in the Full lens unless named.
std::vector<Entry> entries(const std::string& reach_fields, const std::string& role_fields) {
    return {
        {"ca", with_base(R"("sort_by":"ca")"), 50},
        {"pa", with_base(R"("sort_by":"pa")"), 50},
        {"wage", with_base(R"("sort_by":"wage")"), 50},
        {"value", with_base(R"("sort_by":"value")"), 150},
        {"age asc", with_base(R"("sort_by":"age","sort_dir":"asc")"), 150},
        {"ca page 3", with_base(R"("sort_by":"ca","offset":400)"), 50},
        {"scout ca", with_base(R"("scout_fog":true,"sort_by":"ca")"), 150},
        {"scout rec_score", with_base(R"("scout_fog":true,"sort_by":"rec_score")"), 150},
        {"moneyball ca", with_base(R"("ability_fog":true,"sort_by":"ca")"), 150},
        {"q two letters", with_base(R"("q":"ar","sort_by":"ca")"), 150},
        {"young high pa", with_base(R"("age_max":21,"pa_min":140,"sort_by":"pa")"), 150},
        {"attr floors", with_base(R"("attr_minimums":[["Pace",14],["Acceleration",14]],"sort_by":"value")"),
         150},
        {"slot DC young", with_base(R"("slot":"DC","age_max":23,"sort_by":"pa")"), 150},
        {"minutes rating", with_base(R"("minutes_min":900,"avg_rating_min":7.0,"sort_by":"avg_rating")"),
         150},
        {"eu cheap", with_base(R"("eu_status":"eu","value_max":5000000,"sort_by":"age","sort_dir":"asc")"),
         150},
        {"within reach", with_base(reach_fields + R"(,"sort_by":"value")"), 150},
        {"goals per 90", with_base(R"("goals_per90_min":0.3,"sort_by":"goals")"), 150},
        {"role fit", with_base(role_fields), 150},
    };
}

// A request of the page, through the command that answers it.
struct CommandEntry {
    std::string name;
    std::string command;
    std::string filter;
    // The p95 target at 250,000 players, in milliseconds (the first call's is COLD_TARGET_MS).
    double target_ms;
};

constexpr double COLD_TARGET_MS = 500;

// What the page asks on opening the list (its first page with the total, in the default order), on a
// filter edit (the counted page and the count alone), on a position filter, in the Scout lens and on typing
// a name.
std::vector<CommandEntry> command_entries() {
    const std::string young = R"("age_max":21,"pa_min":140)";
    return {
        {"first page", "db_query_players_counted", with_base(""), 100},
        {"young page", "db_query_players_counted", with_base(young), 100},
        {"young count", "db_count_players", with_base(young), 100},
        {"slot DC page", "db_query_players_counted", with_base(R"("slot":"DC","age_max":23)"), 150},
        {"scout ca page", "db_query_players_counted", with_base(R"("scout_fog":true,"sort_by":"ca")"), 150},
        {"text ar page", "db_query_players_counted", with_base(R"("q":"ar")"), 100},
    };
}

double wall_ms() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The calling thread's CPU time in milliseconds.
double thread_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

struct Answer {
    std::string rows;
    std::int64_t total = 0;
};

Answer run(db::Connection& save, const queries::PlayerFilter& filter, queries::StatementForm form,
           double& ms) {
    const double started = thread_ms();
    auto page = checked(queries::query_players(save, filter, false, nullptr, form));
    ms = thread_ms() - started;
    std::int64_t total = page.total;
    return {checked(queries::respond_player_rows(std::move(page.rows))), total};
}

std::vector<std::vector<std::string>> rows_of(db::Connection& save, const std::string& sql) {
    auto statement = checked(save.prepare(sql));
    std::vector<std::vector<std::string>> rows;
    while (checked(statement.step())) {
        std::vector<std::string> row;
        for (int i = 0; i < sqlite3_column_count(statement.handle()); ++i) {
            const auto* text = sqlite3_column_text(statement.handle(), i);
            row.emplace_back(text == nullptr ? "" : reinterpret_cast<const char*>(text));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Two-letter syllables the generated names are made of.
constexpr std::string_view SYLLABLES = "baarkelomiratoensidavunorigalepo";

std::string syllable_sql(std::string_view seed) {
    return fmt::format("substr('{}', 1 + 2 * (({}) % 16), 2)", SYLLABLES, seed);
}

// The generated read has no names, wages, season statistics or nations the EU lists know: a read of a
// running game has all of them, and without them the name, wage, statistics and EU entries would measure an
// empty or all-tied answer. Every player gets a name and (at a club) a wage; three players in four have
// played this season; the first 30 nation ids are the EU and EEA members.
void fill_read_gaps(db::Connection& save) {
    if (!rows_of(save, "SELECT 1 FROM player WHERE common_name IS NOT NULL LIMIT 1").empty()) return;
    const std::string first =
        fmt::format("upper({0}) || {1}", syllable_sql("uid / 7"), syllable_sql("uid / 7 * 13 + 5"));
    const std::string surname =
        fmt::format("upper({0}) || {1} || {2}", syllable_sql("uid / 7 * 7 + 3"),
                    syllable_sql("uid / 7 * 11 + 1"), syllable_sql("uid / 7 * 3 + 9"));
    checked(save.execute_batch("BEGIN"));
    checked(save.execute(fmt::format("UPDATE player SET native_first = {0}, native_surname = {1}, "
                                     "native_full = {0} || ' ' || {1}, common_name = {0} || ' ' || {1}",
                                     first, surname)));
    checked(save.execute("UPDATE player SET wage_native = max(50, value_native / (150 + (uid / 7) % 200)) "
                         "WHERE native_club_id IS NOT NULL AND (wage_native IS NULL OR wage_native = 0)"));
    checked(save.execute(
        "INSERT OR IGNORE INTO player_stats (uid, apps, minutes, goals, assists, avg_rating, xg, xa, "
        "key_passes, tackles_won, interceptions) SELECT uid, m / 80, m, (uid / 7 * 31) % 23 * m / 3400, "
        "(uid / 7 * 17) % 13 * m / 3400, CASE WHEN m >= 80 THEN 6.0 + ((uid / 7 * 13) % 150) / 100.0 END, "
        "((uid / 7 * 29) % 2000) / 100.0, ((uid / 7 * 23) % 1200) / 100.0, (uid / 7 * 19) % 90, "
        "(uid / 7 * 41) % 70, (uid / 7 * 43) % 60 FROM (SELECT uid, (uid / 7 * 7919) % 3421 AS m FROM player "
        "WHERE (uid / 7) % 4 <> 0)"));
    checked(save.execute_batch("COMMIT"));
    static constexpr std::array<std::string_view, 30> EUROPEAN = {
        "Austria",       "Belgium", "Bulgaria",  "Croatia",    "Cyprus", "Czechia",     "Denmark",
        "Estonia",       "Finland", "France",    "Germany",    "Greece", "Hungary",     "Republic of Ireland",
        "Italy",         "Latvia",  "Lithuania", "Luxembourg", "Malta",  "Netherlands", "Poland",
        "Portugal",      "Romania", "Slovakia",  "Slovenia",   "Spain",  "Sweden",      "Iceland",
        "Liechtenstein", "Norway"};
    for (const auto& row : rows_of(save, "SELECT DISTINCT nation_id FROM player_nationality "
                                         "UNION SELECT DISTINCT native_nation_id FROM player "
                                         "WHERE native_nation_id IS NOT NULL")) {
        std::int64_t id = std::stoll(row[0]);
        std::string name = id >= 1 && id <= static_cast<std::int64_t>(EUROPEAN.size())
                               ? std::string(EUROPEAN[static_cast<std::size_t>(id - 1)])
                               : "Nation " + row[0];
        checked(db::upsert_nation(save, {.id = id, .name = name}));
    }
}

// Competitions for the players' competition ids, and the club of median reputation as the managed club.
void add_surroundings(db::Connection& save) {
    for (const auto& row : rows_of(save, "SELECT DISTINCT native_competition_id FROM player "
                                         "WHERE native_competition_id IS NOT NULL")) {
        std::int64_t id = std::stoll(row[0]);
        checked(db::upsert_league(save, {.id = id,
                                         .name = "Competition " + row[0],
                                         .tier = static_cast<std::int32_t>(1 + id % 4),
                                         .nation_id = 1 + id % 20,
                                         .reputation = static_cast<std::int32_t>(1000 + (id * 977) % 9000)}));
    }
    // The generated read carries no club reputations (and maybe no clubs): give every club one, as a read
    // of a running game would.
    if (rows_of(save, "SELECT 1 FROM player WHERE native_club_id IS NOT NULL LIMIT 1").empty())
        checked(save.execute(
            "UPDATE player SET native_club_id = 1000 + (uid / 7) % 600 WHERE (uid / 7) % 10 <> 0"));
    checked(save.execute("UPDATE player SET club_reputation = 500 + (native_club_id * 977) % 9500 "
                         "WHERE native_club_id IS NOT NULL AND club_reputation IS NULL"));
    auto clubs =
        rows_of(save, "SELECT native_club_id FROM player WHERE native_club_id IS NOT NULL AND "
                      "club_reputation IS NOT NULL GROUP BY native_club_id ORDER BY MAX(club_reputation), "
                      "native_club_id");
    if (clubs.empty()) die("the generated read has no club with a reputation");
    fill_read_gaps(save);
    db::SaveMetaRecord meta{"search", 1, 2026, "26.1.0", 1'000, 0, std::nullopt, "bench", std::nullopt, 2026};
    checked(db::record_save_meta(save, meta));
    checked(
        save.execute("UPDATE save_meta SET managed_club_id = ?1", std::stoll(clubs[clubs.size() / 2][0])));
    // The rows changed here stand for what the read writes, so the planner's statistics are taken again as
    // the read's bulk write ends.
    checked(save.execute_batch("ANALYZE player"));
}

// The transfer reach fields the page sends for the managed club.
std::string reach_fields(db::Connection& save) {
    auto reputation = db::managed_club_reputation(save);
    if (!reputation) die("the managed club has no reputation");
    std::string fields =
        fmt::format(R"("reach_managed_club_rep":{},"reach_threshold_x100":130)", *reputation);
    if (auto league = db::managed_league_reputation(save))
        fields += fmt::format(R"(,"reach_managed_league_rep":{})", *league);
    auto tier_nation = db::managed_league_tier_nation(save);
    if (tier_nation.tier && tier_nation.nation_id)
        fields += fmt::format(R"(,"reach_managed_league_tier":{},"reach_managed_league_nation_id":{})",
                              *tier_nation.tier, *tier_nation.nation_id);
    if (auto cap = db::managed_value_cap(save)) fields += fmt::format(R"(,"reach_value_cap":{})", *cap);
    if (auto cap = db::managed_wage_cap(save)) fields += fmt::format(R"(,"reach_wage_cap":{})", *cap);
    return fields;
}

// A role of five weights with its slots, bounded below at 60.
constexpr std::string_view ROLE_FIELDS =
    R"("role_attr_weights":[["Pace",3],["Acceleration",2],["Finishing",5],["Composure",3],["Off The Ball",4]],)"
    R"("role_fit_slots":["STC","AMC"],"role_fit_min":60,"sort_by":"ca")";

// The save as the page opens it: the read-write connection, then its read-only companion.
void open_as_page(tessary::testkit::AppHarness& harness, const std::filesystem::path& folder) {
    auto& states = harness.states();
    db::install_save_db(states.get<tessary::app::SaveDb>(), checked(db::open_save_db(folder, "search")));
    db::open_sidecar(folder, states.get<tessary::app::SaveDbRo>(), "search");
}

std::string call(tessary::testkit::AppHarness& harness, const CommandEntry& entry, double& ms) {
    const std::string arguments = R"({"filter":)" + entry.filter + "}";
    const double started = wall_ms();
    auto reply = harness.call(entry.command, arguments);
    ms = wall_ms() - started;
    if (!reply) die(entry.command + " is not registered");
    if (!reply->ok) die(entry.command + ": " + reply->json);
    return reply->json;
}

// The command's answer as the plain statements give it.
std::string literal_answer(db::Connection& save, const CommandEntry& entry) {
    auto filter =
        checked(tessary::json::decode<queries::PlayerFilter>(checked(tessary::json::parse(entry.filter))));
    auto page =
        checked(queries::query_players(save, filter, false, nullptr, queries::StatementForm::Literal));
    if (entry.command == "db_count_players") return std::to_string(page.total);
    return nlohmann::ordered_json{
        {"rows", nlohmann::ordered_json::parse(checked(queries::respond_player_rows(std::move(page.rows))))},
        {"total", page.total}}
        .dump();
}

// Each request: its first call on freshly opened connections, then warmed up and timed. False on a
// mismatch with the plain statements.
bool run_commands(db::Connection& save, const std::filesystem::path& folder) {
    tessary::testkit::AppHarness harness(db::player_search_commands());
    harness.manage_states();
    for (const auto& entry : command_entries()) {
        open_as_page(harness, folder);
        double cold_ms = 0;
        std::string answer = call(harness, entry, cold_ms);
        const std::string expected = literal_answer(save, entry);
        if ((entry.command == "db_count_players" ? answer : nlohmann::ordered_json::parse(answer).dump()) !=
            expected) {
            std::printf("MISMATCH %s\n", entry.name.c_str());
            return false;
        }
        std::vector<double> times;
        for (int run_index = 0; run_index < WARM_UPS + RUNS; ++run_index) {
            double ms = 0;
            call(harness, entry, ms);
            if (run_index >= WARM_UPS) times.push_back(ms);
        }
        std::printf("%-16s %-24s cold %8.2f ms (target %3.0f) | p50 %8.2f ms p95 %8.2f ms (target %3.0f)\n",
                    entry.name.c_str(), entry.command.c_str(), cold_ms, COLD_TARGET_MS,
                    percentile(times, 0.5), percentile(times, 0.95), entry.target_ms);
        std::fflush(stdout);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    auto parsed = tessary::bench::players_flag(argc, argv, "search", 150'000);
    if (!parsed) return 2;
    std::size_t players = *parsed;

    std::printf("generating a read of %zu players\n", players);
    std::fflush(stdout);
    auto read = testkit::make_plausible_read({.seed = 1, .players = players, .staff = 0});

    std::string pattern = (std::filesystem::temp_directory_path() / "tessary-search-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) die("mkdtemp failed");
    const std::filesystem::path folder = pattern;
    auto save = checked(db::open_save_db(folder, "search"));
    auto ingested = checked(tessary::ingest::ingest_players(save, read.players, 0, "native"));
    read = {};
    std::printf("bulk write: rows %llu ms, analyze %llu ms\n",
                static_cast<unsigned long long>(ingested.bulk_stats.rows_ms),
                static_cast<unsigned long long>(ingested.bulk_stats.analyze_ms));
    std::string rebuilds;
    for (const auto& [index, ms] : ingested.bulk_stats.index_timings)
        rebuilds += fmt::format(" {} {}", index, ms);
    std::printf("index rebuilds (ms):%s\n", rebuilds.c_str());
    add_surroundings(save);
    const auto table = entries(reach_fields(save), std::string(ROLE_FIELDS));

    std::vector<double> literal_all;
    double worst_program_p95 = 0;
    for (const auto& entry : table) {
        auto value = checked(tessary::json::parse(entry.filter));
        auto filter = checked(tessary::json::decode<queries::PlayerFilter>(value));
        std::vector<double> program_ms;
        std::vector<double> literal_ms;
        std::int64_t total = 0;
        for (int run_index = 0; run_index < WARM_UPS + RUNS; ++run_index) {
            double ms = 0;
            const bool timed = run_index >= WARM_UPS;
            Answer program = run(save, filter, queries::StatementForm::Program, ms);
            if (timed) program_ms.push_back(ms);
            Answer literal = run(save, filter, queries::StatementForm::Literal, ms);
            if (timed) literal_ms.push_back(ms);
            total = program.total;
            if (program.rows != literal.rows || program.total != literal.total) {
                std::printf("MISMATCH %s\n", entry.name.c_str());
                return 1;
            }
        }
        double program_p95 = percentile(program_ms, 0.95);
        worst_program_p95 = std::max(worst_program_p95, program_p95);
        literal_all.insert(literal_all.end(), literal_ms.begin(), literal_ms.end());
        std::printf(
            "%-16s total %7lld program p50 %8.2f ms p95 %8.2f ms (target %3.0f) | literal p50 %8.2f ms "
            "p95 %8.2f ms\n",
            entry.name.c_str(), static_cast<long long>(total), percentile(program_ms, 0.5), program_p95,
            entry.target_ms, percentile(literal_ms, 0.5), percentile(literal_ms, 0.95));
        std::fflush(stdout);
    }

    std::printf("requests of the page, wall time through the commands:\n");
    std::fflush(stdout);
    if (!run_commands(save, folder)) return 1;

    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::printf("ratio %.3f\n", worst_program_p95 / percentile(literal_all, 0.95));
    return 0;
}
