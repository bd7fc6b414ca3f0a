#include "interest27/native/club_records_secondary.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "interest27/native/game_memory.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::club_records_secondary_test {
namespace {

using namespace score_fixture;
using gate1_fixture::build_name;
using gate1_fixture::BUILDS;
using testkit::synthetic::G1StoredDate;

constexpr G1StoredDate TODAY{100, 2026};
constexpr float SEEDED = 1.5F;    // K 0x4c4c130
constexpr float UNSEEDED = 0.5F;  // K 0x4c05894
constexpr double FIVEFOLD = 2.0;  // K 0x4c43c60
constexpr double THREEFOLD = 1.2; // K 0x4d90660
constexpr std::int32_t SCORE = 1000;

// A club whose first team plays in a league (comp) and, through its +0xa0 object, in a secondary
// competition (sec); its nation and continent lead to a seeding competition only when asked for.
struct SecondaryWorld {
    std::uint64_t person = 0;
    std::uint64_t owner = 0; // the person's base at byte 4 plus 8: the records' owner key
    std::uint64_t club = 0;
    std::uint64_t team0 = 0;
    std::uint64_t holder = 0;
    std::uint64_t comp = 0;
    std::uint64_t sec = 0;
    std::uint64_t season = 0;
    std::uint64_t continent_entries = 0;
    std::uint64_t nation = 0;
    std::uint64_t seed = 0;
    EvalContext context;
};

struct WorldSpec {
    std::int16_t comp_reputation = 140;
    std::int16_t sec_reputation = 100;
    std::int8_t comp_1aa = 0;
    bool seeded_nation = false;
    bool seed_is_sec = false;
    float unseeded_factor = UNSEEDED;
};

SecondaryWorld lay_out_world(ScoreMemory& m, const WorldSpec& spec) {
    SecondaryWorld w;
    w.person = m.object(0x100);
    m.vbtable(w.person + 8, 4, 0x40);
    w.owner = w.person + 0x48;
    w.club = m.object(0x200);
    w.team0 = m.object(0x100);
    w.holder = m.object(0x100);
    w.comp = m.object(0x200);
    w.sec = m.object(0x200);
    w.season = m.object(0x500);
    const std::uint64_t teams = m.object(0x10);
    m.writer.write_u64(teams, w.team0);
    testkit::synthetic::write_vector_bounds(m.writer, w.club + 0x18, teams, teams + 8);
    m.writer.write_u64(w.team0 + 0x30, w.club);
    m.writer.write_u64(w.team0 + 0x50, w.comp);
    m.writer.write_u64(w.team0 + 0xa0, w.holder);
    m.writer.write_u64(w.holder + 0xe0, w.sec);
    m.writer.write_u64(w.comp + 0xb0, w.season);
    m.writer.write_u16(w.comp + 0x188, static_cast<std::uint16_t>(spec.comp_reputation));
    m.writer.write_u8(w.comp + 0x1aa, static_cast<std::uint8_t>(spec.comp_1aa));
    m.writer.write_u16(w.sec + 0x188, static_cast<std::uint16_t>(spec.sec_reputation));
    if (spec.seeded_nation) {
        // The nation's continent holds an entry of one whole span without a seeding object: the seed is
        // the competition behind the continent's first entry.
        w.nation = m.object(0x100);
        const std::uint64_t continent = m.object(0x100);
        w.continent_entries = m.object(0x100);
        const std::uint64_t entry = m.object(0x200);
        const std::uint64_t first = m.object(0x200);
        m.writer.write_u64(w.club + 0xd8, w.nation);
        m.writer.write_u64(w.nation + 0xf0, continent);
        m.writer.write_u64(continent + 0x60, w.continent_entries);
        m.writer.write_u64(w.continent_entries + 0x38, entry);
        m.writer.write_u32(entry + 8, 8);
        m.writer.write_u64(w.continent_entries, first);
        w.seed = spec.seed_is_sec ? w.sec : m.object(0x200);
        m.writer.write_u64(first + 0x120, w.seed);
    }
    testkit::synthetic::write_dated_record_list(m.writer, MODULE, m.rvas, {});
    testkit::synthetic::write_game_today(m.writer, MODULE, m.rvas, TODAY);
    testkit::synthetic::write_global_f32(m.writer, MODULE, m.rvas, 0x4c4c130, SEEDED);
    testkit::synthetic::write_global_f32(m.writer, MODULE, m.rvas, 0x4c05894, spec.unseeded_factor);
    testkit::synthetic::write_global_f64(m.writer, MODULE, m.rvas, 0x4c43c60, FIVEFOLD);
    testkit::synthetic::write_global_f64(m.writer, MODULE, m.rvas, 0x4d90660, THREEFOLD);
    testkit::synthetic::write_global_u32(m.writer, MODULE, m.rvas, 0x5820e58, 77);
    w.context.person = w.person;
    w.context.club = w.club;
    w.context.module_base = MODULE;
    w.context.day = TODAY.day;
    w.context.year = TODAY.year;
    return w;
}

// The game's record list of these records.
void write_records(ScoreMemory& m, const std::vector<std::uint64_t>& records) {
    testkit::synthetic::write_dated_record_list(m.writer, MODULE, m.rvas, records);
}

// A record of `owner` dated `date`.
std::uint64_t record(ScoreMemory& m, std::uint64_t owner, G1StoredDate date) {
    return testkit::synthetic::lay_out_dated_record(m.writer, {.person = owner, .begins = date});
}

std::string run(ScoreMemory& m, const SecondaryWorld& w, std::uint8_t fifth = 7, std::uint8_t kind = 7,
                std::uint32_t state = 1, std::int32_t score = SCORE) {
    return outcome(club_records_secondary(m.memory, w.context, fifth, kind, state, score));
}

constexpr const char* RECORD_PATH = "0xd12030 record path (vt+0x670 …) not ported";

TEST(ClubRecordsSecondary, GatesBeforeAnythingIsRead) {
    struct Case {
        const char* name;
        std::uint8_t kind;
        std::uint32_t state;
        std::int32_t score;
        std::string expected;
    };
    // 140 against 100 with the ratios 2.0 and 1.2: 50 × 100, three times (140 ≥ 120).
    const std::vector<Case> cases = {
        {"a ruled-out score", 7, 1, -100'000, "-100000"},
        {"a score just above it", 7, 1, -99'999, "-84999"},
        {"kind 3", 3, 1, SCORE, "0x118d9e0 (KIND 3/8) not ported"},
        {"kind 8", 8, 1, SCORE, "0x118d9e0 (KIND 3/8) not ported"},
        {"a cache not looked up", 7, 0, SCORE, "0xec1620 (STATE 0: cache lookup) not ported"},
        {"a cache state of 2", 7, 2, SCORE, "1000"},
        {"the found cache", 7, 1, SCORE, "16000"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            ScoreMemory m(build);
            SecondaryWorld w = lay_out_world(m, {});
            m.memory.clear_read_log();
            EXPECT_EQ(run(m, w, 7, c.kind, c.state, c.score), c.expected)
                << c.name << ", " << build_name(build);
            if (c.expected == "-100000" || c.state != 1 || c.kind != 7) {
                EXPECT_TRUE(m.memory.read_log().empty()) << c.name;
            }
        }
}

TEST(ClubRecordsSecondary, ARecordOfThePersonLessThanThreeWeeksAheadRefuses) {
    struct Case {
        const char* name;
        G1StoredDate today;
        G1StoredDate record;
        bool own = true;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"20 days ahead", TODAY, {120, 2026}, true, "16000"},
        {"19 days ahead", TODAY, {119, 2026}, true, RECORD_PATH},
        {"today", TODAY, TODAY, true, RECORD_PATH},
        {"a year earlier", TODAY, {300, 2025}, true, RECORD_PATH},
        {"a year later", TODAY, {10, 2027}, true, "16000"},
        {"another owner's, today", TODAY, TODAY, false, "16000"},
        // Day 10 of 2027 moved back is day 354 of 2026 (365 days); of 2025, day 355 of the leap year 2024.
        {"across the new year, on the day after", {355, 2026}, {10, 2027}, true, "16000"},
        {"across the new year, two days after", {356, 2026}, {10, 2027}, true, RECORD_PATH},
        {"across a leap new year, on the day after", {356, 2024}, {10, 2025}, true, "16000"},
        {"across a leap new year, two days after", {357, 2024}, {10, 2025}, true, RECORD_PATH},
        // Only the low 9 bits of the record's day word are its day.
        {"flag bits on the record's day",
         TODAY,
         {static_cast<std::uint16_t>(120 | 0x8000), 2026},
         true,
         "16000"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            ScoreMemory m(build);
            SecondaryWorld w = lay_out_world(m, {});
            testkit::synthetic::write_game_today(m.writer, MODULE, m.rvas, c.today);
            write_records(m, {0, record(m, c.own ? w.owner : w.owner + 8, c.record)});
            EXPECT_EQ(run(m, w), c.expected) << c.name << ", " << build_name(build);
        }
}

TEST(ClubRecordsSecondary, TheRecordWalkAndTheFirstTeamComeBeforeTheFifthArgument) {
    for (Build build : BUILDS) {
        ScoreMemory m(build);
        SecondaryWorld w = lay_out_world(m, {});
        EXPECT_EQ(run(m, w, 6), "1000") << build_name(build);
        // Nothing past the first team is read at 6: an unreadable secondary holder does not matter.
        m.writer.write_u64(w.team0 + 0xa0, 0x10);
        EXPECT_EQ(run(m, w, 6), "1000") << build_name(build);
        EXPECT_EQ(run(m, w, 7), "team0 +0xa0 +0xe0") << build_name(build);
        write_records(m, {record(m, w.owner, TODAY)});
        EXPECT_EQ(run(m, w, 6), RECORD_PATH) << build_name(build);
    }
}

TEST(ClubRecordsSecondary, ReputationsDecideTheBonus) {
    struct Case {
        const char* name;
        WorldSpec spec;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"a league of 139 above a secondary of 100", {.comp_reputation = 139}, "1000"},
        {"a league of 140 above a secondary of 100: 5000, ×3", {.comp_reputation = 140}, "16000"},
        {"a secondary of 0", {.sec_reputation = 0}, "1000"},
        {"a negative secondary", {.sec_reputation = -5}, "1000"},
        {"a league equal to its secondary", {.comp_reputation = 100}, "6000"},
        {"a league at twice its secondary: ×5", {.comp_reputation = 200}, "26000"},
        {"a league just under twice: ×3", {.comp_reputation = 199}, "16000"},
        {"a league under 1.2 times its secondary: 6000, ×1", {.sec_reputation = 120}, "7000"},
        {"a league below a secondary of 150", {.comp_reputation = 120, .sec_reputation = 150}, "8500"},
        {"league +0x1aa of 1", {.comp_1aa = 1}, "1000"},
        {"league +0x1aa of -1: no ratios", {.comp_1aa = -1}, "6000"},
        // 5000 × 1.5 = 7500, three times; 5000 × 0.5 = 2500, three times.
        {"the seeding competition", {.seeded_nation = true, .seed_is_sec = true}, "23500"},
        {"another seeding competition", {.seeded_nation = true}, "8500"},
        // A NaN product converts to 0, which takes no ratio.
        {"another seeding competition and a NaN factor",
         {.seeded_nation = true, .unseeded_factor = std::numeric_limits<float>::quiet_NaN()},
         "1000"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            ScoreMemory m(build);
            SecondaryWorld w = lay_out_world(m, c.spec);
            EXPECT_EQ(run(m, w), c.expected) << c.name << ", " << build_name(build);
        }
}

TEST(ClubRecordsSecondary, WhichCompetitionsTheFirstTeamHas) {
    struct Case {
        const char* name;
        std::function<void(ScoreMemory&, const SecondaryWorld&)> change;
        std::string expected;
    };
    const auto no_sec = [](ScoreMemory& m, const SecondaryWorld& w) {
        m.writer.write_u64(w.holder + 0xe0, 0);
    };
    const std::vector<Case> cases = {
        {"the secondary of +0x98",
         [](ScoreMemory& m, const SecondaryWorld& w) {
             m.writer.write_u64(w.holder + 0xe0, 0);
             m.writer.write_u64(w.team0 + 0x98, w.sec);
         },
         "16000"},
        {"no league (team +0x30 null): 50 × 100 without ratios",
         [](ScoreMemory& m, const SecondaryWorld& w) { m.writer.write_u64(w.team0 + 0x30, 0); }, "6000"},
        {"no league and a secondary of 0",
         [](ScoreMemory& m, const SecondaryWorld& w) {
             m.writer.write_u64(w.team0 + 0x30, 0);
             m.writer.write_u16(w.sec + 0x188, 0);
         },
         "1000"},
        {"a league without a secondary, its season null",
         [](ScoreMemory& m, const SecondaryWorld& w) {
             m.writer.write_u64(w.holder + 0xe0, 0);
             m.writer.write_u64(w.comp + 0xb0, 0);
         },
         "1000"},
        // The live competition id of G 0x5820e58 (77) against a season without a current stage (-1), then
        // no stage and +0x39e of 0: live.
        {"a league without a secondary, its season live", no_sec,
         "0x375fee0 @0x3760126 (0x1256f50/0x126bd20/0x1f4c340/0x1215490) not ported"},
        {"a league without a secondary, its season over",
         [](ScoreMemory& m, const SecondaryWorld& w) {
             m.writer.write_u64(w.holder + 0xe0, 0);
             m.writer.write_u8(w.season + 0x4a8, 3);
         },
         "1000"},
        {"no teams",
         [](ScoreMemory& m, const SecondaryWorld& w) {
             m.writer.write_u64(w.club + 0x20, *read_u64(m.memory, w.club + 0x18, "teams"));
         },
         "1000"},
        {"an unreadable secondary",
         [](ScoreMemory& m, const SecondaryWorld& w) { m.writer.write_u64(w.holder + 0xe0, 0x10); },
         "SEC reputation"},
        {"an unreadable record list",
         [](ScoreMemory& m, const SecondaryWorld&) {
             m.writer.write_u64(MODULE + m.rvas(0x5820710) + 0x850, 0);
         },
         "G 0x5820710 records"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            ScoreMemory m(build);
            SecondaryWorld w = lay_out_world(m, {});
            c.change(m, w);
            EXPECT_EQ(run(m, w), c.expected) << c.name << ", " << build_name(build);
        }
}

} // namespace
} // namespace tessary::interest27::native::club_records_secondary_test
