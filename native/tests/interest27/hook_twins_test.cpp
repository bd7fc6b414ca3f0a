// The routines the club evaluator's hooks share against the game functions they stand for: the club link
// test, the switch over ids 591 to 794 through the game's own table, the date walks of competition objects,
// a contract's end date and the ring guard's comparison of first teams. Each function, run by the
// interpreter on the same memory, gives what the port gives, in the reference build and in a translated
// one, over tables of inputs; where the port refuses, the game's run gives nothing. Only sound data is laid
// out where the port refuses a shape of game data that the function would walk regardless.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gate1_twin_fixture.hpp"
#include "interest27/native/club_finance.hpp"
#include "interest27/native/club_hooks.hpp"
#include "interest27/native/club_links.hpp"
#include "interest27/native/contract_ring_hooks.hpp"
#include "interest27/native/game_memory.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

namespace tessary::interest27::native::hook_twins_test {
namespace {

using namespace testkit::synthetic;
using gate1_fixture::BUILDS;
using gate1_twin_fixture::low_bits;
using gate1_twin_fixture::MODULE;
using gate1_twin_fixture::of_port;
using gate1_twin_fixture::Outcome;
using gate1_twin_fixture::run_twin;
using score_fixture::hex;

// An address no memory lies at.
constexpr std::uint64_t NOWHERE = 0x7000000000;
constexpr std::uint64_t SWITCH = 0x109f310;
constexpr std::uint64_t CHILDREN_WALK = 0x1256f50;
constexpr std::uint64_t STAGE_DATES = 0x1342e30;
constexpr std::uint64_t TODAY = 0x57ca3b8;
// A run that goes round a cycle stops here, long after every sound case has answered.
constexpr std::uint64_t BUDGET = 1'000'000;

constexpr std::uint32_t date(std::uint16_t day, std::uint16_t year) {
    return pack_game_date(day, year);
}

// An optional date as the walk gives it: bit 32 set over the date, or 0 for none.
constexpr std::uint64_t PRESENT = std::uint64_t{1} << 32;

Outcome of_date(const Ported<std::optional<std::uint32_t>>& result) {
    if (!result) return {std::nullopt, std::string(result.error().text())};
    return {*result ? PRESENT | **result : 0, {}};
}

// The walk's run: only the date of a present answer counts.
Outcome date_of(Outcome run) {
    if (run.value) *run.value = (*run.value & PRESENT) != 0 ? *run.value & (PRESENT | 0xffffffff) : 0;
    return run;
}

Outcome of_end_date(const Ported<GameDate>& result) {
    if (!result) return {std::nullopt, std::string(result.error().text())};
    return {std::uint64_t{date(result->day, result->year)}, {}};
}

class HookTwins : public gate1_twin_fixture::Gate1TwinTest {
protected:
    HookTwins() : Gate1TwinTest(0x1000000) {}

    Outcome run(std::uint64_t rva, const std::vector<std::uint64_t>& arguments) {
        return run_twin(memory_, MODULE + rvas_(rva), arguments, BUDGET);
    }

    std::uint64_t object(const CompetitionObjectLayout& layout) {
        return lay_out_competition_object(writer_, layout);
    }
    std::uint64_t leaf(std::uint32_t dated) { return object({.date = dated}); }
    // Makes `child` the first child of `parent` (a parent laid out with one child).
    void first_child(std::uint64_t parent, std::uint64_t child) {
        writer_.write_u64(read_u64(memory_, parent + 0xc0, "test").value(), child);
    }
};

// ---- The switch over ids 591 to 794 ----

std::vector<std::uint16_t> switch_ids() {
    std::vector<std::uint16_t> ids = {0, 1, 500, 589, 590, 795, 796, 1000, 0x7fff, 0x8000, 0xfffe, 0xffff};
    for (std::uint16_t id = 591; id <= 794; ++id)
        ids.push_back(id);
    return ids;
}

TEST_P(HookTwins, JumpTableTargetIsWhereTheGameSwitchesForEveryId) {
    lay_out_switch_table(writer_, MODULE, rvas_);
    int answering = 0;
    for (std::uint16_t id : switch_ids()) {
        const Outcome port = low_bits(of_port(jump_table_target(memory_, MODULE, id)), 8);
        // Only the low 16 bits of rcx are the id.
        expect_same(port, low_bits(run(SWITCH, {0xdead'beef'0000ULL | id}), 8), "id " + std::to_string(id));
        if (port.value == 1) ++answering;
    }
    // The table's entries that lead to neither known case are the port's refusals.
    const auto targets = club_switch_table_targets();
    EXPECT_EQ(answering, std::ranges::count(targets, CLUB_SWITCH_TRUE_CASE));
    EXPECT_EQ(refused_, std::ranges::count(targets, CLUB_SWITCH_OTHER_CASE));
    EXPECT_GT(answering, 0);
    EXPECT_GT(answered_, answering);
}

TEST_P(HookTwins, JumpTableTargetRefusesWhereAnEntryLeadsElsewhere) {
    struct Case {
        const char* name;
        std::uint64_t target;
        bool untranslated = false;
    };
    // The routine's own start goes round again with the same id; the pages around the cases hold nothing
    // the game runs; a case's reference RVA is no case of a translated build.
    const Case cases[] = {
        {"the switch itself", SWITCH},
        {"past the cases", 0x109f400},
        {"before the switch", 0x109f000},
        {"the true case's reference RVA", CLUB_SWITCH_TRUE_TARGET, true},
        {"the false case's reference RVA", CLUB_SWITCH_FALSE_TARGET, true},
    };
    for (const Case& c : cases) {
        for (std::size_t index : {std::size_t{0}, std::size_t{9}, std::size_t{202}}) {
            lay_out_switch_table(writer_, MODULE, rvas_);
            write_hook_twin_switch_entry(writer_, MODULE, rvas_, index, c.target, c.untranslated);
            for (std::uint16_t id = 589; id <= 796; ++id) {
                expect_same(low_bits(of_port(jump_table_target(memory_, MODULE, id)), 8),
                            low_bits(run(SWITCH, {id}), 8),
                            std::string(c.name) + " at entry " + std::to_string(index) + ", id " +
                                std::to_string(id));
            }
            const Ported<bool> port =
                jump_table_target(memory_, MODULE, static_cast<std::uint16_t>(591 + index));
            const bool translated_away = c.untranslated && GetParam() == gate1_fixture::Build::Translated;
            if (!c.untranslated || translated_away) {
                ASSERT_FALSE(port.has_value()) << c.name;
                EXPECT_EQ(port.error(), Refusal("0x109f310 jump table target"));
            }
        }
    }
    EXPECT_GT(refused_, 0);
}

// ---- The club link test ----

TEST_P(HookTwins, ClubLinksEntryAgreesOverEveryPairOfLinkedClubs) {
    auto club = [&](std::uint8_t flags = 0) { return lay_out_linked_club(writer_, flags); };
    auto link = [&](std::uint64_t target, std::uint64_t owner, std::uint8_t type, std::uint8_t flags_15 = 0,
                    std::uint32_t flags_1c = 0) {
        return lay_out_club_link(
            writer_,
            {.target = target, .owner = owner, .flags_15 = flags_15, .flags_1c = flags_1c, .type = type});
    };
    constexpr std::uint32_t ANSWER = 2, SKIP = 1U << 30;
    const std::uint64_t p = club(), w = club(), q = club(), r = club(), s = club(), t = club(), u = club(),
                        v = club(), c1 = club(), c2 = club(), c3 = club(0x10), c4 = club(), x = club(0x10);
    // The parent P's partner links: to Q answering, to R and S of the types never used, to S marked by
    // +0x15, to T marked by bit 30, from U (U the owner), to V twice, the first one not answering.
    write_g1_club_links(writer_, p,
                        std::vector{link(q, p, 1, 0, ANSWER), link(r, p, 17, 0, ANSWER),
                                    link(s, p, 24, 0, ANSWER), link(s, p, 1, 0x20, ANSWER),
                                    link(t, p, 1, 0, ANSWER | SKIP), link(p, u, 3, 0, ANSWER),
                                    link(v, p, 1, 0, 0), link(v, p, 1, 0, ANSWER)});
    // Children of P: through a type-4 link; through a type-20 link after a partner link of type 9; one whose
    // flag keeps its parent link from being followed, with a partner link of its own.
    write_g1_club_links(writer_, c1, std::vector{link(p, c1, 4)});
    write_g1_club_links(writer_, c2, std::vector{link(w, c2, 9, 0, ANSWER), link(p, c2, 20)});
    write_g1_club_links(writer_, c3, std::vector{link(p, c3, 5), link(q, c3, 2, 0, ANSWER)});
    // A club whose first parent-type link is another's and whose parent is Q (type 8 after type 21).
    write_g1_club_links(writer_, c4, std::vector{link(p, p, 4), link(r, c4, 21, 0, ANSWER), link(q, c4, 8)});
    // Q's parent W (type 6), and W's partner U.
    write_g1_club_links(writer_, q, std::vector{link(w, q, 6), link(c1, q, 1, 0, ANSWER)});
    write_g1_club_links(writer_, w, std::vector{link(u, w, 1, 0, ANSWER)});
    write_g1_club_links(writer_, x,
                        std::vector{link(p, x, 4), link(r, x, 1, 0x20, ANSWER), link(v, x, 1, 0, 3)});

    const std::vector<std::pair<std::string, std::uint64_t>> clubs = {
        {"none", 0}, {"P", p},   {"W", w},   {"Q", q}, {"R", r},
        {"S", s},    {"T", t},   {"U", u},   {"V", v}, {"C1", c1},
        {"C2", c2},  {"C3", c3}, {"C4", c4}, {"X", x}, {"unreadable", NOWHERE}};
    int tied = 0;
    for (const auto& [a_name, a] : clubs) {
        for (const auto& [b_name, b] : clubs) {
            const Outcome port = low_bits(of_port(club_links_entry(memory_, a, b)), 8);
            expect_same(port, low_bits(run(HOOK_TWIN_LINKS_ENTRY_RVA, {a, b}), 8), a_name + " and " + b_name);
            if (port.value == 1) ++tied;
        }
    }
    EXPECT_GE(tied, 10);
    EXPECT_GT(refused_, 0);
}

// ---- The date walk of a competition object ----

TEST_P(HookTwins, ObjectChildrenWalkAgreesOverSeasonsMarkersAndChains) {
    const std::uint64_t season = lay_out_season_record(writer_, date(16, 2024), date(32, 2024));
    const std::uint32_t day_200 = date(200, 2024), day_100 = date(100, 2023);
    const std::uint64_t undated = object({});

    const std::uint64_t cycle = object({.children = {0}});
    first_child(cycle, cycle);
    const std::uint64_t one = object({.children = {0}});
    const std::uint64_t two = object({.children = {one}});
    first_child(one, two);

    const std::vector<std::pair<std::string, std::uint64_t>> cases = {
        {"a season record", object({.season = season, .date = day_200})},
        {"a season record over a placeholder", object({.season = season, .marker = -6})},
        {"a placeholder", object({.marker = -6, .date = day_200})},
        {"marker -5", object({.marker = -5, .date = day_200})},
        {"a dated leaf", leaf(day_200)},
        {"a dated leaf with upper day bits", leaf(date(0xfe00 | 200, 2024))},
        {"an undated leaf", undated},
        {"undated with upper day bits", leaf(date(0xfe01, 1900))},
        {"day 2 of 1900", leaf(date(2, 1900))},
        {"day 1 of 1901", leaf(date(1, 1901))},
        {"its check apart from +0x398", object({.date = day_200, .check = 1})},
        {"its check and +0x398 alike", object({.date = day_200, .check = 7, .stamp = 7})},
        {"undated, the pair apart", object({.pair_1c0 = 1, .pair_1c8 = 2})},
        {"undated, the pair alike", object({.pair_1c0 = 3, .pair_1c8 = 3})},
        {"day 2 of 1900, the pair apart", object({.date = date(2, 1900), .pair_1c0 = 1, .pair_1c8 = 2})},
        {"dated, the pair apart", object({.date = day_200, .pair_1c0 = 1, .pair_1c8 = 2})},
        {"a child's season record", object({.date = day_100, .children = {object({.season = season})}})},
        {"a child placeholder", object({.date = day_100, .children = {object({.marker = -6})}})},
        {"the first child's date", object({.date = day_100, .children = {leaf(day_200), leaf(day_100)}})},
        {"an undated first child", object({.date = day_100, .children = {undated, leaf(day_200)}})},
        {"a not-ported grandchild",
         lay_out_hook_twin_child_chain(writer_, object({.date = day_200, .check = 2}), 2)},
        {"a chain of 64 first children", lay_out_hook_twin_child_chain(writer_, leaf(day_200), 64)},
        {"a child that is its own", cycle},
        {"two children of each other", two},
        {"an unreadable object", NOWHERE},
        {"an unreadable child", object({.children = {NOWHERE}})},
    };
    for (const auto& [name, top] : cases)
        expect_same(of_date(object_children_walk(memory_, top)), date_of(run(CHILDREN_WALK, {top})), name);
    EXPECT_GE(answered_, 15);
    EXPECT_GE(refused_, 5);

    // The game walks a longer chain; the port stops at its limit, where a cycle would have led it.
    const std::uint64_t deep = lay_out_hook_twin_child_chain(writer_, leaf(day_200), 65);
    EXPECT_EQ(date_of(run(CHILDREN_WALK, {deep})).value, PRESENT | day_200);
    const auto port = object_children_walk(memory_, deep);
    ASSERT_FALSE(port.has_value());
    EXPECT_EQ(port.error(), Refusal("0x1256f50 child chain too deep"));
}

// ---- Whether a stage tree is dated on or before a day ----

TEST_P(HookTwins, StageDatesBeforeAgreesOverTreesAndDays) {
    const std::uint64_t season = lay_out_season_record(writer_, date(100, 2024), date(120, 2024));
    const std::uint32_t day_200 = date(200, 2024);
    const std::vector<std::pair<std::string, std::uint64_t>> trees = {
        {"a leaf of day 200 of 2024", leaf(day_200)},
        {"a leaf with upper day bits", leaf(date(0xfe00 | 200, 2024))},
        {"an undated leaf", object({})},
        {"a placeholder leaf", object({.marker = -6, .date = day_200})},
        {"a leaf of a season", object({.season = season})},
        {"children earlier than the tree",
         object({.date = day_200, .children = {leaf(date(200, 2024)), leaf(date(150, 2023))}})},
        {"a later second child",
         object({.date = day_200, .children = {leaf(date(100, 2024)), leaf(date(250, 2024))}})},
        {"an undated second child", object({.date = day_200, .children = {leaf(day_200), object({})}})},
        {"two levels",
         object({.children = {object({.children = {leaf(date(10, 2024)), leaf(date(20, 2024))}}),
                              leaf(date(30, 2023))}})},
        {"a not-ported child",
         object({.date = day_200, .children = {leaf(day_200), object({.date = day_200, .check = 1})}})},
        {"33 levels", lay_out_hook_twin_child_chain(writer_, leaf(day_200), 32)},
        {"an unreadable child", object({.date = day_200, .children = {NOWHERE}})},
    };
    const std::pair<std::uint16_t, std::uint16_t> days[] = {
        {199, 2024}, {200, 2024}, {201, 2024}, {0xfe00 | 200, 2024}, {511, 2023}, {1, 2025}, {0, 2025},
        {200, 1900}, {1, 1900},   {0, 1900},   {365, 65535},         {0, 0},
    };
    int before = 0;
    for (const auto& [name, tree] : trees) {
        for (const auto& [day, year] : days) {
            const Outcome port = low_bits(of_port(stage_dates_before(memory_, tree, day, year)), 8);
            expect_same(port, low_bits(run(STAGE_DATES, {tree, day, year}), 8),
                        name + ", day " + std::to_string(day) + " of " + std::to_string(year));
            if (port.value == 1) ++before;
        }
    }
    EXPECT_GT(before, 20);
    EXPECT_GT(refused_, 0);
}

TEST_P(HookTwins, StageDatesBeforeStopsAtItsDepthLimit) {
    // A tree that is its own child: the game recurses until its run ends, the port stops at depth 33.
    const std::uint64_t cycle = object({.date = date(5, 2000), .children = {0}});
    first_child(cycle, cycle);
    expect_same(of_port(stage_dates_before(memory_, cycle, 200, 2024)), run(STAGE_DATES, {cycle, 200, 2024}),
                "a tree that is its own child");
    const auto looped = stage_dates_before(memory_, cycle, 200, 2024);
    ASSERT_FALSE(looped.has_value());
    EXPECT_EQ(looped.error(), Refusal("0x1342e30 recursion too deep"));

    // 34 levels: the game answers, the port stops where a cycle would have led it.
    const std::uint64_t deep = lay_out_hook_twin_child_chain(writer_, leaf(date(200, 2024)), 33);
    EXPECT_EQ(low_bits(run(STAGE_DATES, {deep, 200, 2024}), 8).value, 1U);
    const auto port = stage_dates_before(memory_, deep, 200, 2024);
    ASSERT_FALSE(port.has_value());
    EXPECT_EQ(port.error(), Refusal("0x1342e30 recursion too deep"));
}

// ---- A contract's end date ----

TEST_P(HookTwins, ContractEndDateIsWhatTheGameGivesAcrossLeapYears) {
    const std::uint8_t bytes_2b[] = {0, 8, 0xf7, 0xff};
    const std::uint16_t days[] = {1, 40, 365, 366, 367, 0x1ff, 0xfe00 | 366, 0xfe00 | 365, 0xffff};
    const std::uint16_t years[] = {0,    1899, 1900, 1999, 2000,  2023, 2024,
                                   2099, 2100, 2399, 2400, 65534, 65535};
    for (std::uint8_t byte_2b : bytes_2b) {
        const std::uint64_t contract = lay_out_hook_twin_end_contract(
            writer_, MODULE, rvas_, {.byte_2b = byte_2b, .end = {0xfe12, 2031}});
        for (std::uint16_t day : days) {
            for (std::uint16_t year : years) {
                write_global_u32(writer_, MODULE, rvas_, TODAY, date(day, year));
                expect_same(of_end_date(contract_end_date(memory_, MODULE, contract)),
                            low_bits(run(HOOK_TWIN_END_DATE_CALL_RVA, {contract}), 32),
                            "+0x2b " + hex(byte_2b) + ", today " + std::to_string(day) + " of " +
                                std::to_string(year));
            }
        }
    }
    EXPECT_EQ(refused_, 0);

    // A contract of a class whose end date no twin stands for.
    for (std::uint64_t rva : {std::uint64_t{0x123450}, std::uint64_t{0}, std::uint64_t{0x23cb800}}) {
        const std::uint64_t contract =
            lay_out_hook_twin_end_contract(writer_, MODULE, rvas_, {.end_date_rva = rva, .byte_2b = 8});
        expect_same(of_end_date(contract_end_date(memory_, MODULE, contract)),
                    run(HOOK_TWIN_END_DATE_CALL_RVA, {contract}), "slot 0xe8 " + hex(rva));
    }
    EXPECT_EQ(refused_, 3);
}

// ---- The ring guard's comparison of first teams ----

// A club as the comparison and the finance test read one; teams the first team's choices.
struct ValueClub {
    std::uint32_t id = 826; // neither exempt by id nor read further
    std::uint64_t finance = 0;
    std::vector<std::uint64_t> teams;
};

TEST_P(HookTwins, ClubFinanceCompetitionAgreesOverIdsRecordsAndReputations) {
    const std::uint64_t restricted = lay_out_hook_twin_finance(writer_, 1);
    const std::uint64_t other_kind = lay_out_hook_twin_finance(writer_, 2);
    const std::uint64_t open = lay_out_g1_competition(writer_, {.id = 4});
    const std::uint64_t closed = lay_out_g1_competition(writer_, {.id = 4, .stage_1aa = 1});
    const std::uint64_t league_11 = lay_out_g1_competition(writer_, {.id = 11, .stage_1aa = 1});
    auto team = [&](std::int16_t value, std::uint64_t comp_50, std::uint64_t comp_58 = 0) {
        return lay_out_g1_team(writer_,
                               {.competition_50 = comp_50, .competition_58 = comp_58, .value_a8 = value});
    };
    struct Case {
        const char* name;
        ValueClub club;
    };
    const std::vector<Case> cases = {
        {"id 630", {.id = 630}},
        {"id 679", {.id = 679, .teams = {0}}},
        {"id 680", {.id = 680}},
        {"id 868", {.id = 868}},
        {"id 1736", {.id = 1736}},
        {"id 826 with a strong team", {.id = 826, .teams = {team(9500, open)}}},
        {"no teams", {.id = 1}},
        {"a null first team", {.id = 1, .teams = {0}}},
        {"reputation 9499", {.id = 1, .teams = {team(9499, open)}}},
        {"reputation 9500", {.id = 1, .teams = {team(9500, 0)}}},
        {"reputation 8000 in competition 11", {.id = 1, .teams = {team(8000, league_11)}}},
        {"reputation 7999 in competition 11", {.id = 1, .teams = {team(7999, league_11)}}},
        {"competition 11 at +0x58 over +0x50", {.id = 1, .teams = {team(8000, open, league_11)}}},
        {"competition 11 at +0x50 under +0x58", {.id = 1, .teams = {team(8000, league_11, open)}}},
        {"a restricted record, an open competition",
         {.id = 1, .finance = restricted, .teams = {team(0, open)}}},
        {"a restricted record, a closed competition",
         {.id = 1, .finance = restricted, .teams = {team(0, closed)}}},
        {"a restricted record, no competition", {.id = 1, .finance = restricted, .teams = {team(0, 0)}}},
        {"a record of another kind", {.id = 1, .finance = other_kind, .teams = {team(0, open)}}},
        {"an unreadable record", {.id = 1, .finance = NOWHERE, .teams = {team(0, open)}}},
        {"an unreadable first team", {.id = 1, .teams = {NOWHERE}}},
    };
    for (const Case& c : cases) {
        const std::uint64_t club =
            lay_out_g1_club(writer_, {.id = c.club.id, .teams = c.club.teams, .object_150 = c.club.finance});
        expect_same(low_bits(of_port(club_finance_competition(memory_, club)), 8),
                    low_bits(run(HOOK_TWIN_FINANCE_RVA, {club}), 8), c.name);
    }
    EXPECT_GE(answered_, 15);
    EXPECT_GT(refused_, 0);
}

struct Reputations {
    const char* name;
    std::optional<std::int16_t> club; // none: the evaluated club's first team plays in no competition
    std::optional<std::int16_t> current;
    bool same = false;
};

struct ObjectValues {
    const char* name;
    std::optional<std::int16_t> club; // none: its first team has no +0x98 object
    std::optional<std::int16_t> current;
};

TEST_P(HookTwins, TeamValueGuardAgreesOverCompetitionsObjectsAndValues) {
    const Reputations reputations[] = {
        {"no competitions", std::nullopt, std::nullopt},
        {"only the evaluated club's competition", 100, std::nullopt},
        {"only the current club's competition", std::nullopt, 100},
        {"100 against 84", 100, 84},
        {"100 against 85", 100, 85},
        {"100 against 100, the same competition", 100, 100, true},
        {"100 against 100, another competition", 100, 100},
        {"99 against 100", 99, 100},
        {"the extremes", 32767, -32768},
        {"the extremes the other way", -32768, 32767},
    };
    const ObjectValues objects[] = {
        {"no objects", std::nullopt, std::nullopt},
        {"the evaluated club's object", 5, std::nullopt},
        {"the current club's object", std::nullopt, 5},
        {"objects 5 and 4", 5, 4},
        {"objects 5 and 5", 5, 5},
        {"objects 4 and 5", 4, 5},
    };
    // The evaluated club exempt by its id or not.
    const std::uint32_t ids[] = {826, 630};
    // The evaluated team's value at each multiple of 100 from the current team's value - 1800 to + 600, and
    // one below it (every limit the adjustments reach is a multiple of 100), and at the extremes.
    std::vector<std::pair<std::int16_t, std::int16_t>> values = {{-32768, 32767}, {32767, -32768}};
    for (int over = -1800; over <= 600; over += 100) {
        values.emplace_back(static_cast<std::int16_t>(1500 + over), 1500);
        values.emplace_back(static_cast<std::int16_t>(1500 + over - 1), 1500);
    }
    const std::uint64_t owner = lay_out_object(writer_, 0x10);
    for (const Reputations& r : reputations) {
        for (const ObjectValues& o : objects) {
            const std::uint64_t comp1 = r.club ? lay_out_g1_reputed_competition(writer_, 1, *r.club) : 0;
            std::uint64_t comp2 = 0;
            if (r.current) comp2 = r.same ? comp1 : lay_out_g1_reputed_competition(writer_, 2, *r.current);
            const std::uint64_t t1 =
                lay_out_hook_twin_value_team(writer_, {.club = owner, .competition_50 = comp1}, o.club);
            const std::uint64_t t2 =
                lay_out_hook_twin_value_team(writer_, {.club = owner, .competition_50 = comp2}, o.current);
            const std::uint64_t current = lay_out_g1_club(writer_, {.id = 826, .teams = {t2}});
            for (std::uint32_t id : ids) {
                const std::uint64_t club = lay_out_g1_club(writer_, {.id = id, .teams = {t1}});
                for (const auto& [x1, x2] : values) {
                    writer_.write_u16(t1 + 0xa8, static_cast<std::uint16_t>(x1));
                    writer_.write_u16(t2 + 0xa8, static_cast<std::uint16_t>(x2));
                    expect_same(of_port(team_value_guard(memory_, club, current)),
                                low_bits(run(HOOK_TWIN_TEAM_VALUE_RVA, {club, current}), 32),
                                std::string(r.name) + ", " + o.name + ", id " + std::to_string(id) +
                                    ", values " + std::to_string(x1) + " and " + std::to_string(x2));
                }
            }
        }
    }
    EXPECT_GT(answered_, 100);
    EXPECT_GT(refused_, 100);
}

TEST_P(HookTwins, TeamValueGuardAgreesOverFirstTeamsAndFinance) {
    const std::uint64_t owner = lay_out_object(writer_, 0x10);
    const std::uint64_t comp = lay_out_g1_reputed_competition(writer_, 1, 100);
    auto team = [&](std::int16_t value, std::uint64_t club = 0) {
        return lay_out_hook_twin_value_team(writer_,
                                            {.club = club, .competition_50 = comp, .value_a8 = value}, 7);
    };
    const std::uint64_t restricted = lay_out_hook_twin_finance(writer_, 1);
    const std::uint64_t open = lay_out_g1_competition(writer_, {.id = 3});
    struct Case {
        const char* name;
        ValueClub club;
        std::vector<std::uint64_t> current_teams;
    };
    const std::vector<Case> cases = {
        {"neither club has a first team", {}, {}},
        {"neither has one, the evaluated club exempt", {.id = 630}, {}},
        {"only the current club has one", {}, {team(1000, owner)}},
        {"only the evaluated club has one", {.teams = {team(1800, owner)}}, {}},
        {"only the evaluated club has one, worth 1200", {.teams = {team(1200, owner)}}, {}},
        {"first teams of no club", {.teams = {team(2000)}}, {team(1500)}},
        {"the current club's first team of no club", {.teams = {team(2000, owner)}}, {team(1400)}},
        {"exempt by a strong team", {.id = 1, .teams = {team(9500, owner)}}, {team(9000, owner)}},
        {"not exempt by a team of 9499", {.id = 1, .teams = {team(9499, owner)}}, {team(9000, owner)}},
        {"exempt by an open competition of a restricted record",
         {.id = 1,
          .finance = restricted,
          .teams = {lay_out_hook_twin_value_team(
              writer_, {.club = owner, .competition_58 = open, .value_a8 = 900}, std::nullopt)}},
         {team(1400, owner)}},
        {"a null first team", {.teams = {0}}, {team(1500, owner)}},
        {"the current club's null first team", {.teams = {team(2000, owner)}}, {0}},
        {"an unreadable first team", {.teams = {NOWHERE}}, {}},
    };
    for (const Case& c : cases) {
        const std::uint64_t club =
            lay_out_g1_club(writer_, {.id = c.club.id, .teams = c.club.teams, .object_150 = c.club.finance});
        const std::uint64_t current = lay_out_g1_club(writer_, {.id = 826, .teams = c.current_teams});
        expect_same(of_port(team_value_guard(memory_, club, current)),
                    low_bits(run(HOOK_TWIN_TEAM_VALUE_RVA, {club, current}), 32), c.name);
    }
    const std::uint64_t club = lay_out_g1_club(writer_, {.id = 826});
    expect_same(of_port(team_value_guard(memory_, club, NOWHERE)),
                low_bits(run(HOOK_TWIN_TEAM_VALUE_RVA, {club, NOWHERE}), 32), "an unreadable current club");
    EXPECT_GE(answered_, 4);
    EXPECT_GE(refused_, 4);
}

INSTANTIATE_TEST_SUITE_P(Builds, HookTwins, ::testing::ValuesIn(BUILDS), gate1_twin_fixture::twin_build_name);

} // namespace
} // namespace tessary::interest27::native::hook_twins_test
