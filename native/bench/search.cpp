// How fast the player search answers a page: writes a generated read into a per-save database as a read
// leaves it, then runs a fixed table of sorts and lenses on one connection in two paths, the program's own
// statements and their plain texts, each as the page command runs it (rows and total). Every entry's two
// answers must agree ("MISMATCH {entry}" and exit 1 otherwise). Prints p50 and p95 per entry and path; the
// last line is "ratio R": the largest p95 of the program's path over the p95 of all runs of the plain path.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "db/queries/player_query.hpp"
#include "db/save_registry.hpp"
#include "plausible_read.hpp"
#include "players_flag.hpp"
#include "reader/ingest/player_ingest.hpp"
#include "json/parse.hpp"

namespace db = tessary::db;
namespace queries = tessary::db::queries;
namespace testkit = tessary::testkit;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int RUNS = 9;

[[noreturn]] void die(const std::string& message) {
    std::fprintf(stderr, "search: %s\n", message.c_str());
    std::exit(1);
}

template <class T> T checked(tessary::Result<T> result) {
    if (!result) die(result.error());
    return std::move(*result);
}

struct Entry {
    std::string_view name;
    std::string_view filter;
};

// Sorts and lenses the page uses most; the filter conditions join this table with their own entries.
constexpr Entry ENTRIES[] = {
    {"default", R"({})"},
    {"ca asc", R"({"sort_by":"ca","sort_dir":"asc"})"},
    {"value", R"({"sort_by":"value"})"},
    {"name asc", R"({"sort_by":"name","sort_dir":"asc"})"},
    {"age", R"({"sort_by":"age"})"},
    {"pos", R"({"sort_by":"pos"})"},
    {"goals", R"({"sort_by":"goals"})"},
    {"save_pct", R"({"sort_by":"save_pct"})"},
    {"attr:Pace", R"({"sort_by":"attr:Pace"})"},
    {"deep page", R"({"offset":4000,"limit":200})"},
    {"page of 1000", R"({"limit":1000})"},
    {"scout ca", R"({"scout_fog":true,"sort_by":"ca"})"},
    {"scout rec_score", R"({"scout_fog":true,"sort_by":"rec_score"})"},
    {"ability fog", R"({"ability_fog":true,"sort_by":"ca"})"},
    {"moneyball", R"({"ability_fog":true,"scout_fog":true,"sort_by":"minutes"})"},
};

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
    auto started = Clock::now();
    auto page = checked(queries::query_players(save, filter, false, nullptr, form));
    ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    std::int64_t total = page.total;
    return {checked(queries::respond_player_rows(std::move(page.rows))), total};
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
    checked(tessary::ingest::ingest_players(save, read.players, 0, "native"));
    read = {};

    std::vector<double> literal_all;
    double worst_program_p95 = 0;
    for (const auto& entry : ENTRIES) {
        auto value = checked(tessary::json::parse(entry.filter));
        auto filter = checked(tessary::json::decode<queries::PlayerFilter>(value));
        std::vector<double> program_ms;
        std::vector<double> literal_ms;
        for (int run_index = 0; run_index < RUNS; ++run_index) {
            double ms = 0;
            Answer program = run(save, filter, queries::StatementForm::Program, ms);
            program_ms.push_back(ms);
            Answer literal = run(save, filter, queries::StatementForm::Literal, ms);
            literal_ms.push_back(ms);
            if (program.rows != literal.rows || program.total != literal.total) {
                std::printf("MISMATCH %.*s\n", static_cast<int>(entry.name.size()), entry.name.data());
                return 1;
            }
        }
        double program_p95 = percentile(program_ms, 0.95);
        worst_program_p95 = std::max(worst_program_p95, program_p95);
        literal_all.insert(literal_all.end(), literal_ms.begin(), literal_ms.end());
        std::printf("%-16.*s program p50 %8.2f ms p95 %8.2f ms | literal p50 %8.2f ms p95 %8.2f ms\n",
                    static_cast<int>(entry.name.size()), entry.name.data(), percentile(program_ms, 0.5),
                    program_p95, percentile(literal_ms, 0.5), percentile(literal_ms, 0.95));
        std::fflush(stdout);
    }

    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::printf("ratio %.3f\n", worst_program_p95 / percentile(literal_all, 0.95));
    return 0;
}
