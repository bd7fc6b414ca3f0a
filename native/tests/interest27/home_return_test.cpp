/*
 * Lays out a small synthetic game world and checks the home-return score term and its two helper
 * predicates against results worked out by hand. A Spec holds what a case changes, HomeGame turns
 * it into linked objects in memory plus an EvalContext pointing at them, and the tests compare the
 * outcome as text, whether it is a number, a bool or a refusal. The default Spec describes a
 * person the term applies to, so a case switches off or bends one condition at a time. Where the
 * term does not apply, the incoming score of 500 comes back.
 */
#include "interest27/native/home_return.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::home_return_test {
namespace {

using score_fixture::Build;
using score_fixture::MODULE;
using score_fixture::outcome;
using score_fixture::ScoreMemory;

// Written both to the game's memory and to the context, so the two dates agree. The day counts in
// the expected terms belong to this date and must be reworked if it changes.
constexpr std::uint16_t TODAY_DAY = 200;
constexpr std::uint16_t TODAY_YEAR = 2026;
// Non-zero, so that a result shows the term being added to it: 50 x 100 + 500 gives 5500, and a
// term that does not apply leaves 500.
constexpr std::int32_t SCORE = 500;

// One ring item: its day word, year and id.
struct RingItem {
    // Day 1 of 1900 stands for no date. A default item is therefore an undated 622, the kind
    // ring_has_item_622 looks for, which is why cases write just {}.
    std::uint16_t day = 1;
    std::uint16_t year = 1900;
    std::uint16_t id = 622;
};

// The person, the club he is with (Q, in another nation of his continent) and the evaluated club (in his
// home nation by default), with what every case changes.
struct Spec {
    // The birthday is laid ten days before today, so this is the age in completed years: 40 gives
    // a birth on day 190 of 1986.
    std::uint16_t age = 40;
    // Subtracted from the factor before the days are multiplied in: 21 leaves 50 of 71, while 81
    // leaves -10 and turns the term negative.
    std::int8_t weight = 21;  // P +0x50
    bool far_nation = false;  // the person's nation lies on another continent
    bool home_holder = false; // P +0x60 +0x20 names the home nation
    // HOME means the nation on the home continent even when far_nation places the person's own
    // nation elsewhere.
    enum Target { HOME, SAME_CONTINENT, FAR } target = HOME;
    // Matters once Q is on another continent and the club is in a neighbour nation: id 1 then
    // gives 5500, id 3 leaves 500.
    std::uint32_t home_continent_id = 1; // the home continent's id
    bool present_far = false;            // Q lies on another continent
    std::optional<std::int8_t> relation; // the person's kind-3 relation with Q
    bool previous_at_home = true;        // PREV lies in the person's nation, his date 100 days back
    // When empty, the contract's ring pointer at +0x30 is not written at all, which differs from a
    // ring with a count of zero.
    std::vector<RingItem> ring;          // the contract's history ring
    std::uint8_t competition_1aa = 0;
    bool target_first_team = true;
};

// Builds the world in its constructor and keeps the addresses a test needs to call a helper
// directly or to damage one structure afterwards. The relation addresses stay 0 when the Spec has
// no relation.
struct HomeGame {
    ScoreMemory m;
    EvalContext context;
    std::uint64_t contract = 0;
    std::uint64_t relations = 0;
    std::uint64_t relation_entries = 0;

    std::uint64_t continent(std::uint32_t id) {
        const std::uint64_t c = m.object(0x20);
        m.writer.write_u32(c + 0xc, id);
        return c;
    }
    // Every call makes a new object, so two nations on one continent still have different
    // addresses. The constructor relies on this to keep home, neighbour and Q's nation apart.
    std::uint64_t nation(std::uint64_t on) {
        const std::uint64_t n = m.object(0x100);
        m.writer.write_u64(n + 0xf0, on);
        return n;
    }
    // The team list is a begin and end pointer pair at +0x18 and +0x20, here spanning one 8-byte
    // entry. With first_team 0 the pair is left unwritten, which gives a club without a first
    // team.
    std::uint64_t club(std::uint64_t in, std::uint64_t first_team = 0) {
        const std::uint64_t c = m.object(0x100);
        m.writer.write_u64(c + 0xd8, in);
        if (first_team != 0) {
            const std::uint64_t teams = m.object(0x10);
            m.writer.write_u64(teams, first_team);
            m.writer.write_u64(c + 0x18, teams);
            m.writer.write_u64(c + 0x20, teams + 8);
        }
        return c;
    }

    HomeGame(const Spec& spec, Build build) : m(build) {
        testkit::synthetic::write_game_today(m.writer, MODULE, m.rvas, {TODAY_DAY, TODAY_YEAR});
        const std::uint64_t home_continent = continent(spec.home_continent_id);
        const std::uint64_t far_continent = continent(2);
        const std::uint64_t home = nation(home_continent);
        const std::uint64_t far = nation(far_continent);
        const std::uint64_t neighbour = nation(home_continent);
        // Always a fresh nation, so Q is never in the home nation, nor in the neighbour nation
        // that SAME_CONTINENT targets.
        const std::uint64_t present_nation =
            spec.present_far ? nation(far_continent) : nation(home_continent);
        const std::uint64_t own = spec.far_nation ? far : home;

        const std::uint64_t team = m.object(0x60);
        const std::uint64_t present = club(present_nation);
        m.writer.write_u64(team + 0x30, present);

        // Team and club point at each other, so the team is made first, its address goes into the
        // club's list, and its +0x30 is filled in once the club exists.
        std::uint64_t first_team = 0;
        if (spec.target_first_team) {
            first_team = m.object(0x60);
            const std::uint64_t competition = m.object(0x200);
            m.writer.write_u8(competition + 0x1aa, spec.competition_1aa);
            m.writer.write_u64(first_team + 0x50, competition);
        }
        const std::uint64_t target_nation = spec.target == Spec::HOME             ? home
                                            : spec.target == Spec::SAME_CONTINENT ? neighbour
                                                                                  : far;
        const std::uint64_t target = club(target_nation, first_team);
        if (first_team != 0) m.writer.write_u64(first_team + 0x30, target);

        contract = m.kind_object(0x88, score_fixture::PLAIN_CONTRACT);
        m.writer.write_u64(contract + 0x18, team);
        if (!spec.ring.empty()) {
            // A count byte at +0 and item pointers from +8 on. The 0x60 bytes have room for (0x60
            // - 8) / 8 = 11 items, so a longer ring in a Spec needs a larger object.
            const std::uint64_t ring = m.object(0x60);
            m.writer.write_u8(ring, static_cast<std::uint8_t>(spec.ring.size()));
            for (std::size_t i = 0; i < spec.ring.size(); ++i) {
                const std::uint64_t item = m.object(0x20);
                m.writer.write_u16(item + 4, spec.ring[i].day);
                m.writer.write_u16(item + 6, spec.ring[i].year);
                m.writer.write_u16(item + 0x16, spec.ring[i].id);
                m.writer.write_u64(ring + 8 + 8 * i, item);
            }
            m.writer.write_u64(contract + 0x30, ring);
        }

        const testkit::synthetic::G1Person person = testkit::synthetic::lay_out_g1_person(
            m.writer, MODULE, m.rvas,
            {.birth_day = TODAY_DAY - 10,
             .birth_year = static_cast<std::uint16_t>(TODAY_YEAR - spec.age),
             .slot_1c8_object = own,
             .contract = contract,
             .prev_club = spec.previous_at_home ? club(own) : 0});
        // P, the base at byte 8 of the person's table, lies 8 bytes below VB2.
        const std::uint64_t p = person.vbase2 - 8;
        m.writer.write_u8(p + 0x50, static_cast<std::uint8_t>(spec.weight));
        // Day 100 of 2026 is 100 days before today. With PREV at home this caps the default case's
        // 2906 days to 100.
        m.writer.write_u16(p + 0xfc, TODAY_DAY - 100);
        m.writer.write_u16(p + 0xfe, TODAY_YEAR);
        if (spec.home_holder) {
            const std::uint64_t holder = m.object(0x30);
            m.writer.write_u64(holder + 0x20, home);
            m.writer.write_u64(p + 0x60, holder);
        }
        if (spec.relation) {
            relations = m.object(0x10);
            // One 16-byte entry: the club at +0, the kind at +0xb and the signed value at +0xc.
            // The vector's end is therefore entries + 16, and the entry's address is kept so that
            // a test can move that end.
            const std::uint64_t entries = relation_entries = m.object(0x20);
            m.writer.write_u64(entries, present);
            m.writer.write_u8(entries + 0xb, 3);
            m.writer.write_u8(entries + 0xc, static_cast<std::uint8_t>(*spec.relation));
            m.writer.write_u64(relations, entries);
            m.writer.write_u64(relations + 8, entries + 16);
            m.writer.write_u64(p + 0x58, relations);
        }
        context = EvalContext{.person = person.person,
                              .club = target,
                              .module_base = MODULE,
                              .day = TODAY_DAY,
                              .year = TODAY_YEAR};
    }
};

struct Case {
    const char* name;
    // Left null when a case runs on the default Spec; the loop tests it first, because calling an
    // empty std::function throws.
    std::function<void(Spec&)> change;
    const char* expected;
};

// The expected terms are worked out by hand: the person is born on day 190; 11711 days on from day 190 of
// 1986 is day 214 of 2018 (2906 days before day 200 of 2026), from day 190 of 1996 day 214 of 2028 (744
// days ahead); 10247 days on from day 190 of 1986 is day 211 of 2014 (4369 days back).
TEST(PersonNationDates, TheTermGrowsWithTheDaysAway) {
    const Case cases[] = {
        {"capped by the days since the date at P +0xfc: (71 - 21) x 100", nullptr, "5500"},
        {"without PREV at home: (71 - 21) x 2906", [](Spec& s) { s.previous_at_home = false; }, "145800"},
        {"a nation on another continent counts 10247 days: 50 x 4369",
         [](Spec& s) {
             // The person's own nation is now the far one, so the holder is what still names the
             // target's nation. PREV is dropped because its 100-day cap would hide the 4369 days
             // being tested.
             s.far_nation = true;
             s.home_holder = true;
             s.previous_at_home = false;
         },
         "218950"},
        {"a date still ahead turns the term around: (111 - 11) x -744",
         [](Spec& s) {
             // At 30 the age gate would stop the term, so the ring gets one default item, an
             // undated 622, to exempt him. The term is 100 x -744 = -74400, and with 500 added
             // -73900.
             s.age = 30;
             s.weight = 11;
             s.previous_at_home = false;
             s.ring = {{}};
         },
         "-73900"},
        {"a weight above the factor lowers the score", [](Spec& s) { s.weight = 81; }, "-500"},
        {"a relation of 50 with the present club keeps him", [](Spec& s) { s.relation = 50; }, "500"},
        {"a relation of 49 does not", [](Spec& s) { s.relation = 49; }, "5500"},
        {"31 with the age gate on", [](Spec& s) { s.age = 31; }, "500"},
        {"32 with the age gate on: 50 x -14 (day 214 of 2026)", [](Spec& s) { s.age = 32; }, "-200"},
        {"30, exempted by a ring item 622: (111 - 21) x -744",
         [](Spec& s) {
             // The second, undated item gives the exemption; the next case shows that the dated
             // one alone does not. 90 x -744 + 500 = -66460, so the 100-day cap, still present
             // here, does not touch a negative count.
             s.age = 30;
             s.ring = {{.day = 5, .year = 2020, .id = 622}, {}};
         },
         "-66460"},
        {"30, a dated item 622 exempts nothing",
         [](Spec& s) {
             s.age = 30;
             s.ring = {{.day = 5, .year = 2020, .id = 622}};
         },
         "500"},
        {"a competition with its +0x1aa set", [](Spec& s) { s.competition_1aa = 1; }, "500"},
        {"a club without a first team", [](Spec& s) { s.target_first_team = false; }, "500"},
        {"a club of another continent, even at 40", [](Spec& s) { s.target = Spec::FAR; }, "500"},
        {"a neighbour nation while Q lies on another continent",
         [](Spec& s) {
             // Q has to be moved away too: with Q on the home continent, the same neighbour club
             // leaves the score at 500, as the last case shows.
             s.target = Spec::SAME_CONTINENT;
             s.present_far = true;
         },
         "5500"},
        {"the same from continent 3",
         [](Spec& s) {
             s.target = Spec::SAME_CONTINENT;
             s.present_far = true;
             s.home_continent_id = 3;
         },
         "500"},
        {"a neighbour nation of Q's continent", [](Spec& s) { s.target = Spec::SAME_CONTINENT; }, "500"},
    };
    // Spec and game are rebuilt for each build and case, so no change carries over, and both
    // builds must give the same text.
    for (Build build : gate1_fixture::BUILDS) {
        for (const Case& c : cases) {
            Spec spec;
            if (c.change) c.change(spec);
            HomeGame game(spec, build);
            EXPECT_EQ(outcome(person_nation_dates(game.m.memory, game.context, SCORE)), c.expected)
                << c.name << " (" << gate1_fixture::build_name(build) << ")";
        }
    }
}

TEST(PersonNationDates, ALowScoreOrANullClubComesBack) {
    HomeGame game({}, Build::Reference);
    // Taken after the constructor, so the equality below proves that a score of -100000 is
    // returned before anything is read. One point higher the term applies: -99999 + 5000 = -94999.
    const std::size_t before = game.m.memory.read_log().size();
    EXPECT_EQ(outcome(person_nation_dates(game.m.memory, game.context, -100'000)), "-100000");
    EXPECT_EQ(game.m.memory.read_log().size(), before);
    EXPECT_EQ(outcome(person_nation_dates(game.m.memory, game.context, -99'999)), "-94999");
    EvalContext no_club = game.context;
    // A null club answers false instead of being read and refused.
    no_club.club = 0;
    EXPECT_EQ(outcome(home_return_check(game.m.memory, no_club)), "false");
}

TEST(HomeReturnCheck, RefusesAnOverlongRelationVector) {
    HomeGame game({.relation = 10}, Build::Reference);
    const std::uint64_t entries = game.relation_entries;
    // Entries are 16 bytes, so this end claims 100001 of them, one above the limit. The later end
    // claims exactly 100000 and must pass the bounds check; what the walk then returns is left
    // open, since just one entry is laid out.
    game.m.writer.write_u64(game.relations + 8, entries + 1'600'016);
    EXPECT_EQ(outcome(home_return_check(game.m.memory, game.context)), "relations bounds");
    game.m.writer.write_u64(game.relations + 8, entries + 1'600'000);
    EXPECT_NE(outcome(home_return_check(game.m.memory, game.context)), "relations bounds");
}

TEST(RingHasItem622, OnlyAnUndatedItem622) {
    struct RingCase {
        const char* name;
        std::vector<RingItem> items;
        const char* expected;
    };
    const RingCase cases[] = {
        {"no ring", {}, "false"},
        {"an undated item 622", {{}}, "true"},
        {"its day word's flag bits ignored", {{.day = 1 | 0x4000}}, "true"},
        {"an undated item 648", {{.id = 648}}, "false"},
        {"item 622 of day 2 of 1900", {{.day = 2}}, "false"},
        {"behind other items", {{.id = 648}, {.day = 9, .year = 2025}, {}}, "true"},
    };
    // The predicate takes the contract address alone, so the rest of the default world has no part
    // in these answers.
    for (Build build : gate1_fixture::BUILDS) {
        for (const RingCase& c : cases) {
            HomeGame game({.ring = c.items}, build);
            EXPECT_EQ(outcome(ring_has_item_622(game.m.memory, game.contract)), c.expected) << c.name;
        }
    }
}

} // namespace
} // namespace tessary::interest27::native::home_return_test
