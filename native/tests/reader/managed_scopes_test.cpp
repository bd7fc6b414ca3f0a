/*
 * Tests how the clubs and national teams run by human managers are found in game memory. A Scene
 * lays out teams, contracts and managers carrying the vtables of named classes;
 * detect_managed_scopes then turns that memory into a roster and, where it gets far enough, a club
 * name map. The outcome is checked in three places: the returned roster, the captured log lines
 * and the last progress event. check_team_class, which judges a single contract, is tested
 * directly at the end.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app_harness.hpp"
#include "game_objects_memory.hpp"
#include "loadgame/progress.hpp"
#include "reader/managed_scopes.hpp"
#include "synthetic/manager_layout.hpp"
#include "json/encode.hpp"

namespace tessary::db {
// Failures show entries in their JSON form.
void PrintTo(const ManagerEntry& entry, std::ostream* out) {
    *out << tessary::json::encode(entry).dump();
}
} // namespace tessary::db

namespace {

using namespace tessary::reader;
using tessary::db::ManagerEntry;
using namespace tessary::testkit::synthetic;
using tessary::testkit::AppHarness;
using tessary::testkit::LogCapture;
using tessary::testkit::SegmentMemory;

const std::string HUMAN(HUMAN_MANAGER_CLASS);
const std::string CONTRACT(FULL_CONTRACT_CLASS);
const std::string TEAM(CLUB_TEAM_CLASS);
const std::string NATIONAL(tessary::reader::NATIONAL_TEAM_CLASS);
// A class the scene knows but that is neither kind of team, for the case where the class resolves
// and is still refused.
const std::string OTHER = ".?AVCOMPETITION@db@@";

struct Scene : GameObjectsMemory {
    Scene() : GameObjectsMemory({HUMAN, CONTRACT, TEAM, NATIONAL, OTHER}) {}
    std::uint64_t club(std::uint32_t id) { return lay_out_team(writer, vtable(TEAM), id); }
    std::uint64_t nation(std::uint32_t id) { return lay_out_team(writer, vtable(NATIONAL), id); }
    // Each team gets a contract, in the order given, and current is the index of the manager's
    // current one. Without an index he can be found through his contracts alone. A team of 0 gives
    // a contract that points to no team.
    LaidOutManager manager(std::vector<std::uint64_t> teams, std::optional<std::size_t> current) {
        return lay_out_human_manager(writer, {vtable(HUMAN), vtable(CONTRACT), std::move(teams), current});
    }
};

// A load's progress context whose events are kept.
struct Progress {
    // The context is built from the harness's app, so the harness must be declared before it.
    AppHarness harness;
    std::vector<std::string> payloads;
    tessary::loadgame::LoadProgressContext context{harness.app()};
    Progress() {
        // The handler keeps a pointer to this object, so a Progress must stay where it was created
        // while events can still arrive.
        harness.events().subscribe([this](const tessary::app::Event& event) {
            if (event.name == "load-progress") payloads.push_back(event.payload);
        });
    }
};

// A club's id goes into the general id and the club id, and the national-team fields stay empty.
// nation_entry does the reverse and has no name.
ManagerEntry club_entry(std::int64_t id, std::optional<std::string> name, bool primary) {
    return {id, id, std::move(name), std::nullopt, std::nullopt, primary, false};
}
ManagerEntry nation_entry(std::int64_t id, bool primary) {
    return {id, std::nullopt, std::nullopt, id, std::nullopt, primary, false};
}

bool any_line_contains(const LogCapture& log, const std::string& part) {
    return !log.lines_containing(part).empty();
}

} // namespace

TEST(DetectManagedScopes, BuildsTheRosterFromTheManagersJobs) {
    struct Case {
        const char* label;
        std::function<void(Scene&)> lay_out;
        std::vector<ManagerEntry> roster;
        std::vector<std::string> warnings;
    };
    const std::vector<Case> cases = {
        {"a current club and one national-team contract give both, the club primary",
         [](Scene& s) {
             // This is the one case that lays out a name record. In the others the club is still
             // listed, but without a name.
             lay_out_club_name_record(s.writer, 400, "Rovers FC");
             // Index 0 makes the club the current job and therefore primary. The roster is not led
             // by the primary job: nation 7 comes before club 400.
             s.manager({s.club(400), s.nation(7)}, 0);
         },
         {nation_entry(7, false), club_entry(400, "Rovers FC", true)},
         {}},
        {"a national-team-only manager is found through his contract, not primary",
         [](Scene& s) { s.manager({s.nation(31)}, std::nullopt); },
         {nation_entry(31, false)},
         {}},
        {"two national-team contracts beside the club are ambiguous and none is taken",
         [](Scene& s) {
             // With two national teams to choose from, neither is taken. The club is kept, since
             // the doubt concerns just the second job.
             s.manager({s.club(400), s.nation(7), s.nation(9)}, 0);
         },
         {club_entry(400, std::nullopt, true)},
         {"has 2 candidate second jobs of the other kind [7, 9] — AMBIGUOUS"}},
        {"two managers of one club give one entry",
         [](Scene& s) {
             // Both managers point to one team object. The second has no current contract, yet the
             // shared entry remains primary.
             auto club = s.club(400);
             s.manager({club}, 0);
             s.manager({club}, std::nullopt);
         },
         {club_entry(400, std::nullopt, true)},
         {}},
        {"a club and a national team of the same id list the club first",
         [](Scene& s) {
             // Index 1 makes the national team the current job, so here the club is the second
             // one. With equal ids the club is listed first.
             s.manager({s.club(55), s.nation(55)}, 1);
         },
         {club_entry(55, std::nullopt, false), nation_entry(55, true)},
         {}},
        {"a refused current contract is not retried, a later contract stands in for it",
         [](Scene& s) {
             s.manager({s.club(0), s.club(401)}, 0);
         },
         {club_entry(401, std::nullopt, false)},
         {}},
        {"a manager with no usable contract is left out and named",
         [](Scene& s) { s.manager({s.club(2'100'000'000)}, 0); },
         {},
         {"UNRESOLVED — team id at +0xC outside 1..2.1e9; its 1 PASS-B contract link(s) failed too"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The log capture starts before the scene is built and detection runs, so no warning is
        // missed.
        LogCapture log;
        Scene scene;
        c.lay_out(scene);
        Progress progress;
        auto detected = detect_managed_scopes(*scene.memory, progress.context);
        EXPECT_EQ(detected.roster, c.roster);
        // This holds even in the last case, where the roster is empty: a manager was found, so
        // detection went on to the club names.
        EXPECT_TRUE(detected.club_names.has_value());
        for (const auto& warning : c.warnings)
            EXPECT_TRUE(any_line_contains(log, warning)) << warning;
        // Cases that expect no warning must also be free of the two problem words, so a correct
        // roster reached with a complaint in the log still fails.
        if (c.warnings.empty()) {
            EXPECT_FALSE(any_line_contains(log, "AMBIGUOUS"));
            EXPECT_FALSE(any_line_contains(log, "UNRESOLVED"));
        }
    }
}

TEST(DetectManagedScopes, FindsTheClassesByScanningWhenTheClassIndexIsMissing) {
    struct Case {
        const char* label;
        bool module_listed;
    };
    for (const auto& c : {Case{"class index complete", true}, Case{"module not listed, no index", false}}) {
        SCOPED_TRACE(c.label);
        LogCapture log;
        Scene scene;
        scene.manager({scene.club(400)}, 0);
        // A copy of the same regions and bytes without the module list. The class index cannot be
        // had from it, and the vtables must be found by scanning.
        SegmentMemory unlisted;
        for (const auto& region : scene.memory->all_regions())
            unlisted.map(region.base, *scene.memory->read(region.base, region.size));
        const SegmentMemory& memory = c.module_listed ? *scene.memory : unlisted;
        Progress progress;
        auto detected = detect_managed_scopes(memory, progress.context);
        EXPECT_EQ(detected.roster, std::vector{club_entry(400, std::nullopt, true)});

        auto lines = log.lines_containing("detect_managed_scopes: PASS A");
        // With the index there is a line saying that PASS A was skipped as well as the timing
        // line; without it there is just the timing line.
        ASSERT_EQ(lines.size(), c.module_listed ? 2u : 1u);
        if (c.module_listed) {
            EXPECT_NE(
                lines[0].find("PASS A skipped — module RTTI gave 1 human vtable(s) + FULL_CONTRACT in "),
                std::string::npos);
        }
        EXPECT_NE(lines.back().find("PASS A (vtable discovery) took "), std::string::npos);
        EXPECT_TRUE(any_line_contains(log,
                                      "humans=1 resolved=1 entries (via +0xa8: 1, via contract fallback: 0, "
                                      "second job: 0, second job SKIPPED as ambiguous: 0)"));

        // Progress must end with done equal to total, at twice the size of the regions. The figure
        // is the same when PASS A is skipped, so the skipped pass still has to be credited in
        // full.
        std::uint64_t scanned = 0;
        for (const auto& region : memory.regions())
            scanned += region.size;
        ASSERT_FALSE(progress.payloads.empty());
        EXPECT_EQ(progress.payloads.back(), "{\"phase\":\"scope\",\"done\":" + std::to_string(2 * scanned) +
                                                ",\"total\":" + std::to_string(2 * scanned) + "}");
    }
}

TEST(DetectManagedScopes, BailsWithoutAClubNameMapWhenNoManagerIsFound) {
    struct Case {
        const char* label;
        std::vector<std::string> classes;
        std::string warning;
    };
    // The two cases stop at different stages: the first finds no classes to look for, the second
    // has the classes but no contract that leads to a manager.
    for (const auto& c : {
             Case{"the game has no manager classes",
                  {TEAM, NATIONAL},
                  "BAIL (human_vts=0 fc_vt=0x0) — no human manager located"},
             Case{"the classes exist but no contract points at a manager",
                  {HUMAN, CONTRACT, TEAM},
                  "PASS A ok but no distinct human objects located in PASS B"},
         }) {
        SCOPED_TRACE(c.label);
        LogCapture log;
        GameObjectsMemory scene(c.classes);
        // A club name is there to be found, so the missing map shows that detection stopped early
        // and not that the memory held no names.
        lay_out_club_name_record(scene.writer, 400, "Rovers FC");
        Progress progress;
        auto detected = detect_managed_scopes(*scene.memory, progress.context);
        EXPECT_TRUE(detected.roster.empty());
        EXPECT_FALSE(detected.club_names.has_value());
        EXPECT_TRUE(any_line_contains(log, c.warning));
    }
}

TEST(CheckTeamClass, NamesTheFirstTestAContractFails) {
    struct Case {
        const char* label;
        std::function<std::uint64_t(Scene&)> contract;
        tessary::Result<std::pair<std::uint32_t, TeamKind>> expected;
    };
    // The manager is laid out without a current contract because the check looks at the contract
    // alone, here his first and only one.
    auto contract_to = [](Scene& s, std::uint64_t team) {
        return s.manager({team}, std::nullopt).contracts.front();
    };
    // Takes the vtable as a plain address, so a case can pass one that belongs to no class, such
    // as 0x1234.
    auto team_of_class = [](Scene& s, std::uint64_t vtable, std::uint32_t id) {
        return lay_out_team(s.writer, vtable, id);
    };
    // The accepted ids run from 1 to 2,099,999,999: both ends appear in the passing cases, and 0
    // and 2,100,000,000, the nearest values outside, in the failing ones. The lambdas capture the
    // two helpers by reference, so those must outlive this table.
    const std::vector<Case> cases = {
        {"a club", [&](Scene& s) { return contract_to(s, s.club(2'099'999'999)); },
         std::pair{2'099'999'999u, TeamKind::Club}},
        {"a national team", [&](Scene& s) { return contract_to(s, s.nation(1)); },
         std::pair{1u, TeamKind::NationalTeam}},
        {"not a contract", [&](Scene& s) { return s.club(5); },
         tessary::fail("contract vtable is not FULL_CONTRACT")},
        {"no team", [&](Scene& s) { return contract_to(s, 0); },
         tessary::fail("contract+0x10 team pointer missing or not heap")},
        {"a team without a class", [&](Scene& s) { return contract_to(s, team_of_class(s, 0x1234, 5)); },
         tessary::fail("team RTTI class unresolved")},
        {"team id 0", [&](Scene& s) { return contract_to(s, s.club(0)); },
         tessary::fail("team id at +0xC outside 1..2.1e9")},
        {"team id 2,100,000,000", [&](Scene& s) { return contract_to(s, s.nation(2'100'000'000)); },
         tessary::fail("team id at +0xC outside 1..2.1e9")},
        {"another class", [&](Scene& s) { return contract_to(s, team_of_class(s, s.vtable(OTHER), 5)); },
         tessary::fail("team class is neither TEAM nor NATIONAL_TEAM")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Scene scene;
        // The contract has to be laid out before the check reads the memory. Each case has its own
        // scene, so the vtable for the contract class is taken from that same scene.
        auto contract = c.contract(scene);
        EXPECT_EQ(check_team_class(*scene.memory, scene.vtable(CONTRACT), contract), c.expected);
    }
}
