// The synthetic world as a game's database: nations under the game's own ids (the page's flags and the EU
// lists agree with their names), clubs of real squad sizes with their sub-teams, ability spread as in a real
// database, and a read the data contract accepts at every size the tests and the demo start.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <numeric>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "compat/contract.hpp"
#include "eu/eu_status.hpp"
#include "reader/fm27_contracts.hpp"
#include "repository_file.hpp"
#include "synthetic/image.hpp"
#include "synthetic/world.hpp"

namespace synthetic_world_test {

namespace {

using namespace tessary;
namespace synthetic = testkit::synthetic;
using reader::NativePlayer;

// The entries of one of the flag tables of web/src/shared/images/flags.ts: the template literal assigned to
// `name`, split at `separator`, each entry a key, a blank and a flag code.
std::map<std::string, std::string> flag_table(const std::string& source, const std::string& name,
                                              char separator) {
    std::map<std::string, std::string> table;
    auto start = source.find("const " + name + " = `");
    if (start == std::string::npos) return table;
    start = source.find('`', start) + 1;
    auto end = source.find('`', start);
    std::stringstream entries(source.substr(start, end - start));
    std::string entry;
    while (std::getline(entries, entry, separator)) {
        std::string text;
        for (char c : entry) {
            bool blank = std::isspace(static_cast<unsigned char>(c)) != 0;
            if (blank && (text.empty() || text.back() == ' ')) continue;
            text += blank ? ' ' : c;
        }
        if (!text.empty() && text.back() == ' ') text.pop_back();
        auto blank = text.rfind(' ');
        if (blank == std::string::npos) continue;
        table[text.substr(0, blank)] = text.substr(blank + 1);
    }
    return table;
}

// A nation name as the page's name table keys it (the world's names are ASCII): lower case, every run of
// characters other than a-z, 0-9 and the blank one blank.
std::string fold_nation_name(std::string_view name) {
    std::string folded;
    bool in_run = false;
    for (char c : name) {
        char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        bool kept = (lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9') || lower == ' ';
        if (kept) folded += lower;
        if (!kept && !in_run) folded += ' ';
        in_run = !kept;
    }
    return folded;
}

TEST(WorldNations, EachShowsTheFlagOfItsNameAndHoldsItsRealEuStatus) {
    std::ifstream file(testkit::repository_file("web/src/shared/images/flags.ts"));
    ASSERT_TRUE(file) << "web/src/shared/images/flags.ts";
    std::string source((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    auto by_id = flag_table(source, "NATION_ID_TABLE", ',');
    auto by_name = flag_table(source, "NATION_NAME_TABLE", ';');
    ASSERT_GT(by_id.size(), 100u);
    ASSERT_GT(by_name.size(), 100u);

    struct Case {
        const char* name;
        const char* flag;
        // A member of the European Union, in the European Economic Area only, or Switzerland.
        bool eu_member;
        bool eea_only;
        bool swiss;
    };
    const std::vector<Case> cases = {
        {"England", "gb-eng", false, false, false},  {"Spain", "es", true, false, false},
        {"Germany", "de", true, false, false},       {"Italy", "it", true, false, false},
        {"France", "fr", true, false, false},        {"Netherlands", "nl", true, false, false},
        {"Portugal", "pt", true, false, false},      {"Brazil", "br", false, false, false},
        {"Argentina", "ar", false, false, false},    {"Belgium", "be", true, false, false},
        {"Scotland", "gb-sct", false, false, false}, {"Norway", "no", false, true, false},
        {"Denmark", "dk", true, false, false},       {"Sweden", "se", true, false, false},
        {"Austria", "at", true, false, false},       {"Switzerland", "ch", false, false, true},
        {"Croatia", "hr", true, false, false},       {"Poland", "pl", true, false, false},
        {"Uruguay", "uy", false, false, false},      {"Colombia", "co", false, false, false},
        {"Nigeria", "ng", false, false, false},      {"Japan", "jp", false, false, false},
        {"Mexico", "mx", false, false, false},       {"Republic of Ireland", "ie", true, false, false},
    };
    auto nations = synthetic::world_nations();
    ASSERT_EQ(nations.size(), cases.size());
    std::set<std::int32_t> ids;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const auto& nation = nations[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nation.name, c.name);
        EXPECT_TRUE(ids.insert(nation.id).second) << "id " << nation.id << " twice";
        auto flag = by_id.find(std::to_string(nation.id));
        ASSERT_NE(flag, by_id.end()) << "the page knows no flag for id " << nation.id;
        EXPECT_EQ(flag->second, c.flag);
        auto named = by_name.find(fold_nation_name(nation.name));
        ASSERT_NE(named, by_name.end()) << "the page knows no flag for the name";
        EXPECT_EQ(named->second, c.flag);

        auto eu = eu::eu_nation_status(nation.name);
        EXPECT_EQ(eu.is_eu_member, c.eu_member);
        EXPECT_EQ(eu.is_eea_extra, c.eea_only);
        EXPECT_EQ(eu.is_swiss_style, c.swiss);
    }
}

// Worlds are built once per size and shared by the tests.
const synthetic::World& world_of(std::size_t players) {
    static std::map<std::size_t, synthetic::World> built;
    auto found = built.find(players);
    if (found == built.end()) {
        synthetic::WorldOptions options;
        options.players = players;
        found = built.emplace(players, synthetic::build_world(options)).first;
    }
    return found->second;
}

double mean_ca(const std::vector<const NativePlayer*>& players) {
    double sum = 0;
    for (const auto* p : players)
        sum += p->ca;
    return players.empty() ? 0 : sum / static_cast<double>(players.size());
}

// The demo's size and a size the end-to-end tests read.
class WorldShape : public testing::TestWithParam<std::size_t> {};

TEST_P(WorldShape, EveryClubHasAFullFirstTeamAndItsReserveAndYouthTeams) {
    const auto& world = world_of(GetParam());
    std::map<std::uint32_t, std::vector<const NativePlayer*>> teams;
    std::map<std::uint32_t, std::uint32_t> parent_of;
    std::size_t free_agents = 0;
    for (const auto& p : world.players) {
        if (!p.club_id) {
            ++free_agents;
            continue;
        }
        teams[*p.club_id].push_back(&p);
        if (p.parent_club_id) parent_of[*p.club_id] = *p.parent_club_id;
    }
    EXPECT_LT(free_agents, world.players.size() / 10);
    std::map<std::uint32_t, std::set<std::string>> sub_leagues;
    std::size_t first_teams = 0;
    for (const auto& [club, players] : teams) {
        SCOPED_TRACE(club);
        auto parent = parent_of.find(club);
        if (parent == parent_of.end()) {
            ++first_teams;
            EXPECT_GE(players.size(), 20u);
            EXPECT_LE(players.size(), 40u);
            continue;
        }
        EXPECT_FALSE(parent_of.contains(parent->second)) << "a sub-team of a sub-team";
        EXPECT_TRUE(teams.contains(parent->second));
        sub_leagues[parent->second].insert(players.front()->competition_name.value_or(""));
        for (const auto* p : players)
            EXPECT_LE(p->age, 22) << p->uid;
    }
    // Larger worlds have more clubs, not larger ones.
    EXPECT_GE(first_teams, world.players.size() / 60);
    for (const auto& [club, players] : teams) {
        if (parent_of.contains(club)) continue;
        SCOPED_TRACE(club);
        const std::string adjective =
            players.front()->competition_name->substr(0, players.front()->competition_name->find(' '));
        EXPECT_EQ(sub_leagues[club],
                  (std::set<std::string>{adjective + " Reserve League", adjective + " Under 18 League"}));
    }

    auto managed_scope = std::find_if(world.managed_scopes.begin(), world.managed_scopes.end(),
                                      [](const auto& scope) { return scope.club_id.has_value(); });
    ASSERT_NE(managed_scope, world.managed_scopes.end());
    const std::uint32_t managed = static_cast<std::uint32_t>(*managed_scope->club_id);
    ASSERT_TRUE(teams.contains(managed));
    EXPECT_GE(teams[managed].size(), 20u);
    EXPECT_LE(teams[managed].size(), 40u);
}

TEST_P(WorldShape, AbilityIsSpreadAsInARealDatabase) {
    const auto& world = world_of(GetParam());
    std::vector<int> abilities;
    for (const auto& p : world.players)
        abilities.push_back(p.ca);
    std::sort(abilities.begin(), abilities.end());
    const int best = abilities.back();
    const int median = abilities[abilities.size() / 2];
    // Most players far below the best; few stars.
    EXPECT_LE(median, best - 60) << "median " << median << ", best " << best;
    EXPECT_LE(median, 90);
    auto stars = std::count_if(abilities.begin(), abilities.end(), [](int ca) { return ca >= 150; });
    EXPECT_LT(static_cast<std::size_t>(stars), abilities.size() / 50);

    // The top division (the league of the highest reputation): better than the world, yet on average well
    // below its own best players; its clubs' first teams better than their youth teams.
    std::map<std::uint32_t, std::vector<const NativePlayer*>> first_teams_by_league;
    std::map<std::uint32_t, std::uint16_t> league_reputation;
    std::vector<const NativePlayer*> first_team_players, youth_players;
    for (const auto& p : world.players) {
        if (!p.club_id || !p.competition_id) continue;
        if (p.parent_club_id) {
            if (p.competition_name->ends_with("Under 18 League")) youth_players.push_back(&p);
            continue;
        }
        first_team_players.push_back(&p);
        first_teams_by_league[*p.competition_id].push_back(&p);
        league_reputation[*p.competition_id] = *p.competition_reputation;
    }
    auto top = std::max_element(league_reputation.begin(), league_reputation.end(),
                                [](const auto& a, const auto& b) { return a.second < b.second; });
    ASSERT_NE(top, league_reputation.end());
    const auto& division = first_teams_by_league[top->first];
    int division_best = 0;
    for (const auto* p : division)
        division_best = std::max<int>(division_best, p->ca);
    const double division_mean = mean_ca(division);
    EXPECT_LE(division_mean, division_best - 25) << "mean " << division_mean << ", best " << division_best;
    std::vector<const NativePlayer*> everyone;
    for (const auto& p : world.players)
        everyone.push_back(&p);
    EXPECT_GT(division_mean, mean_ca(everyone) + 10);
    EXPECT_GT(mean_ca(first_team_players), mean_ca(youth_players));
}

INSTANTIATE_TEST_SUITE_P(Sizes, WorldShape, testing::Values(20'000, 2'000),
                         [](const auto& info) { return std::to_string(info.param) + "_players"; });

// Every size a test or the demo starts a world of, in either edition: the data contract never fails the
// world's read, and from its minimum of players on it passes (which a contract-checked build needs), as
// does, for an FM27 world, the club contract of the FM27 re-offset passes.
TEST(WorldContract, HoldsAtEverySizeTheTestsAndTheDemoStart) {
    const std::vector<std::size_t> sizes = {10,  20,   40,   60,   200,  300,  400,  600,
                                            700, 1000, 1500, 2000, 3000, 6000, 20000};
    for (auto edition : {synthetic::Edition::Fm26, synthetic::Edition::Fm27}) {
        for (std::size_t players : sizes) {
            SCOPED_TRACE(fmt::format("{} players, {}", players,
                                     edition == synthetic::Edition::Fm27 ? "FM27" : "FM26"));
            synthetic::WorldOptions options;
            options.players = players;
            options.edition = edition;
            options.version = synthetic::default_version(edition);
            auto world = synthetic::build_world(options);
            auto memory = synthetic::memory_of(world.image);
            auto report = compat::player_contract_checks(world.players,
                                                         compat::build_data_contract(*memory, world.players));
            auto verdict = compat::report_verdict(report);
            EXPECT_NE(verdict, compat::ContractVerdict::Failed) << compat::report_text(report);
            if (players < compat::CONTRACT_MIN_PLAYERS) continue;
            EXPECT_EQ(verdict, compat::ContractVerdict::Passed) << compat::report_text(report);
            if (edition == synthetic::Edition::Fm27) {
                auto clubs = reader::fm27_profile_checks(world.players);
                EXPECT_TRUE(clubs.passed) << clubs.line;
            }
        }
    }
}

} // namespace

} // namespace synthetic_world_test
