/*
 * Runs club_records_secondary over small synthetic game memories and compares its outcome, a score
 * or a refusal, as text. A Spec says what differs from the standard game, and SecondaryGame writes
 * that into memory: today's date, two factors, the person, the dated records and a club with one
 * team. The large table then passes the context and four arguments to the function for each build.
 * The second test moves today's date afterwards to check the date limit across a year's end.
 */
#include "interest27/native/club_records_secondary.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::club_records_secondary_test {
namespace {

using score_fixture::Build;
using score_fixture::MODULE;
using score_fixture::outcome;
using score_fixture::ScoreMemory;

constexpr std::uint16_t TODAY_DAY = 200;
constexpr std::uint16_t TODAY_YEAR = 2026;
constexpr std::int32_t SCORE = 500;
constexpr std::uint64_t RECORD_HOLDER = 0x5820710;

// A record of the game's list: its date, and whether it is the person's.
struct Record {
    std::uint16_t day = 1;
    std::uint16_t year = 2000;
    // Decides which object the record points to at +0x10; a record of someone else leaves the
    // score path open whatever its date.
    bool own = true;
};

struct Spec {
    std::optional<std::int16_t> comp_reputation = 150; // none: the first team has no club
    // Signed on purpose: with the standard reputations 0 earns three portions, -1 earns one and 1
    // earns none.
    std::int8_t comp_1aa = 0;
    std::optional<std::int16_t> sec_reputation = 100;
    bool sec_at_98 = false; // the secondary competition at team0 +0x98 instead of +0xa0 +0xe0
    std::vector<Record> records;
};

struct SecondaryGame {
    ScoreMemory m;
    EvalContext context;

    SecondaryGame(const Spec& spec, Build build) : m(build) {
        using namespace testkit::synthetic;
        write_game_today(m.writer, MODULE, m.rvas, {TODAY_DAY, TODAY_YEAR});
        // These two doubles are the factors the league reputation is measured by: against a
        // secondary reputation of 100 they put the steps at 300 and 150.
        write_global_f64(m.writer, MODULE, m.rvas, 0x4c43c60, 3.0);
        write_global_f64(m.writer, MODULE, m.rvas, 0x4d90660, 1.5);
        const G1Person person = lay_out_g1_person(m.writer, MODULE, m.rvas, {});
        std::vector<std::uint64_t> records;
        for (const Record& r : spec.records) {
            const std::uint64_t record = m.object(0x30);
            // Ownership is told by the address of the person's sub-object, not of the person
            // himself, so a fresh object stands for another owner.
            m.writer.write_u64(record + 0x10, r.own ? person.sub_object : m.object(0x10));
            // One 32-bit write fills two 16-bit fields, the day in the low half and the year in
            // the high half.
            m.writer.write_u32(record + 0x20, (std::uint32_t{r.year} << 16) | r.day);
            records.push_back(record);
        }
        records.insert(records.begin(), 0); // a null record is passed
        m.writer.write_u64(MODULE + m.rvas(RECORD_HOLDER) + 0x850, lay_out_pointer_vector(m.writer, records));

        const std::uint64_t club = m.object(0x100);
        const std::uint64_t team = m.object(0x100);
        const std::uint64_t teams = m.object(0x10);
        // The team list is a begin and end pair 8 bytes apart, so the club has exactly one team,
        // and that one is the first team.
        m.writer.write_u64(teams, team);
        m.writer.write_u64(club + 0x18, teams);
        m.writer.write_u64(club + 0x20, teams + 8);
        // Without a reputation neither the team's club nor its competition is written, so this
        // case drops both links together.
        if (spec.comp_reputation) {
            const std::uint64_t comp = m.object(0x200);
            m.writer.write_u16(comp + 0x188, static_cast<std::uint16_t>(*spec.comp_reputation));
            m.writer.write_u8(comp + 0x1aa, static_cast<std::uint8_t>(spec.comp_1aa));
            m.writer.write_u64(team + 0x30, club);
            m.writer.write_u64(team + 0x50, comp);
        }
        // The holder is attached even when the secondary competition goes to +0x98, so that case
        // has a holder whose +0xe0 was not written.
        const std::uint64_t holder = m.object(0x100);
        m.writer.write_u64(team + 0xa0, holder);
        if (spec.sec_reputation) {
            const std::uint64_t sec = m.object(0x200);
            m.writer.write_u16(sec + 0x188, static_cast<std::uint16_t>(*spec.sec_reputation));
            m.writer.write_u64(spec.sec_at_98 ? team + 0x98 : holder + 0xe0, sec);
        }
        context = EvalContext{.person = person.person,
                              .club = club,
                              .module_base = MODULE,
                              .day = TODAY_DAY,
                              .year = TODAY_YEAR,
                              .club_level = 7};
    }
};

struct Case {
    const char* name;
    std::function<void(Spec&)> change;
    const char* expected;
    // The arguments that seldom change come last with defaults, so a row names them just up to the
    // one it varies.
    std::uint8_t fifth_argument = 7;
    std::uint8_t kind = 7;
    std::int32_t state = 1;
    std::int32_t score = SCORE;
};

constexpr const char* RECORD_PATH = "0xd12030 record path (vt+0x670 …) not ported";

TEST(ClubRecordsSecondary, TheSecondaryCompetitionRaisesTheScore) {
    // With reputation 100 one portion is 50 x 100 = 5000. A league of 150 reaches 1.5 x 100 and
    // earns three portions, 500 + 15000 = 15500; one of 300 reaches 3 x 100 and earns five, 25500.
    // At 140 there is one portion, at 139 none. An own record 19 days ahead or older ends in the
    // refusal, while one 20 days ahead does not.
    const Case cases[] = {
        {"50 x 100, three times over at 1.5 x 100", nullptr, "15500"},
        {"five times over at 3 x 100", [](Spec& s) { s.comp_reputation = 300; }, "25500"},
        {"a league of 139 above 100 leaves the score", [](Spec& s) { s.comp_reputation = 139; }, "500"},
        {"140 earns the bonus once", [](Spec& s) { s.comp_reputation = 140; }, "5500"},
        {"a secondary competition of 0 adds nothing", [](Spec& s) { s.sec_reputation = 0; }, "500"},
        {"a league with its +0x1aa set", [](Spec& s) { s.comp_1aa = 1; }, "500"},
        {"a negative +0x1aa earns no multiple", [](Spec& s) { s.comp_1aa = -1; }, "5500"},
        {"the secondary competition at team0 +0x98", [](Spec& s) { s.sec_at_98 = true; }, "15500"},
        {"without a league only its reputation counts", [](Spec& s) { s.comp_reputation.reset(); }, "5500"},
        {"without a secondary competition or a league",
         [](Spec& s) {
             s.comp_reputation.reset();
             s.sec_reputation.reset();
         },
         "500"},
        {"a league without a secondary competition or season", [](Spec& s) { s.sec_reputation.reset(); },
         "500"},
        {"fifth argument 6", nullptr, "500", 6},
        {"kind 3", nullptr, "0x118d9e0 (KIND 3/8) not ported", 7, 3},
        {"kind 8", nullptr, "0x118d9e0 (KIND 3/8) not ported", 7, 8},
        {"state 0", nullptr, "0xec1620 (STATE 0: cache lookup) not ported", 7, 7, 0},
        {"state 2 passes", nullptr, "500", 7, 7, 2},
        {"a score of -100000 passes even kind 3", nullptr, "-100000", 7, 3, 1, -100'000},
        {"-99999 goes on", nullptr, "-84999", 7, 7, 1, -99'999},
        {"a record 20 days ahead goes on", [](Spec& s) { s.records = {{.day = 220, .year = 2026}}; },
         "15500"},
        {"19 days ahead leads into the record path",
         [](Spec& s) { s.records = {{.day = 219, .year = 2026}}; }, RECORD_PATH},
        {"an earlier year too", [](Spec& s) { s.records = {{.day = 300, .year = 2025}}; }, RECORD_PATH},
        {"a later year goes on", [](Spec& s) { s.records = {{.day = 1, .year = 2028}}; }, "15500"},
        {"day 10 of 2027 is day 354 of 2026 once moved",
         [](Spec& s) { s.records = {{.day = 10, .year = 2027}}; }, "15500"},
        {"another person's record", [](Spec& s) { s.records = {{.day = 100, .year = 2026, .own = false}}; },
         "15500"},
    };
    for (Build build : gate1_fixture::BUILDS) {
        for (const Case& c : cases) {
            Spec spec;
            // Calling an empty std::function throws, and rows with nullptr keep the standard Spec.
            if (c.change) c.change(spec);
            SecondaryGame game(spec, build);
            EXPECT_EQ(outcome(club_records_secondary(game.m.memory, game.context, c.fifth_argument, c.kind,
                                                     c.state, c.score)),
                      c.expected)
                << c.name << " (" << gate1_fixture::build_name(build) << ")";
        }
    }
}

TEST(ClubRecordsSecondary, TheMovedDateBorrowsALeapYear) {
    // Day 10 of 2029 moved back is day 354 of 2028, a leap year: 355.
    for (const auto& [today, expected] : {std::pair{356, "15500"}, std::pair{357, RECORD_PATH}}) {
        Spec spec;
        spec.records = {{.day = 10, .year = 2029}};
        SecondaryGame game(spec, Build::Reference);
        // Replaces the date the constructor wrote, while the context still says day 200 of 2026.
        // The differing results therefore show that the record's date is compared with the game's
        // today and not with the context's.
        testkit::synthetic::write_game_today(game.m.writer, MODULE, game.m.rvas,
                                             {static_cast<std::uint16_t>(today), 2028});
        EXPECT_EQ(outcome(club_records_secondary(game.m.memory, game.context, 7, 7, 1, SCORE)), expected)
            << "today day " << today;
    }
}

} // namespace
} // namespace tessary::interest27::native::club_records_secondary_test
