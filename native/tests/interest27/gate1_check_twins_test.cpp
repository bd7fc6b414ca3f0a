// Gate 1's club, team, contract and search checks against the game routines they stand for: the routine,
// run by the interpreter on the same memory (its jump tables included), gives what the port gives, in the
// reference build and in a translated one. Where the port refuses, the routine's run gives nothing.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "gate1_twin_fixture.hpp"
#include "interest27/native/gate1_checks.hpp"
#include "interest27/native/gate1_offers.hpp"
#include "plausible_read.hpp"
#include "synthetic/gate1_layout.hpp"

namespace tessary::interest27::native::gate1_check_twins_test {
namespace {

using namespace testkit::synthetic;
using gate1_fixture::BUILDS;
using gate1_twin_fixture::MODULE;
using gate1_twin_fixture::of_port;
using gate1_twin_fixture::Outcome;
using testkit::SegmentMemory;

constexpr std::uint64_t HEAP_SIZE = 0x800000;
// Instructions a run may take: the longest case (the 1,000-entry search) needs a few hundred; a twin gone
// astray stops soon.
constexpr std::uint64_t RUN_BUDGET = 100'000;

// The routines and the jump tables with their targets (reference RVAs).
constexpr std::uint64_t CLUB_ID_FILTER = 0x10e0db0;
constexpr std::uint64_t TEAM_AGE_LIMIT = 0x11af9e0;
constexpr std::uint64_t AGE_TABLE = 0x4de2f7c;
constexpr std::uint64_t AGE_21 = 0x11af9fd;
constexpr std::uint64_t AGE_100 = 0x11afa39;
constexpr std::uint64_t AGE_UNCOVERED = 0x11afa00; // the routine's block for an odd limit byte
constexpr std::uint64_t KIND_LIST = 0x2457930;
constexpr std::uint64_t KIND_TABLE = 0x4f050b0;
constexpr std::uint64_t KIND_PASSES = 0x2457961;
constexpr std::uint64_t KIND_UNCOVERED = 0x2457950;
constexpr std::uint64_t KIND_PAST_TABLE = 0x2457951; // the routine's block for a kind past the table
constexpr std::uint64_t BINARY_SEARCH = 0xd2c2f1;
constexpr std::uint64_t CONTRACT_CLUB_CHECK = 0x1960b60;
// Module code where no function lies.
constexpr std::uint64_t NO_CODE = 0x2f00000;

constexpr std::uint64_t KIND_0 = 0x319a50;
constexpr std::uint64_t KIND_2 = 0xc29f40;
constexpr std::uint64_t KIND_3 = 0x38b3f50;
constexpr std::uint64_t NOT_A_KIND = 0x319a10; // a contract function beside the kind functions
constexpr std::uint64_t UNKNOWN_KIND = 0x1234560;

class Gate1CheckTwins : public gate1_twin_fixture::Gate1TwinTest {
protected:
    Gate1CheckTwins() : Gate1TwinTest(HEAP_SIZE) {}

    // The routine at the build's RVA of `routine`, run with these arguments.
    Outcome run(std::uint64_t routine, const std::vector<std::uint64_t>& arguments) {
        return gate1_twin_fixture::run_twin(memory_, MODULE + rvas_(routine), arguments, RUN_BUDGET);
    }

    // A table of cases means something only when it holds both answers and refusals.
    void expect_answers_and_refusals() const {
        EXPECT_GT(answered_, 0);
        EXPECT_GT(refused_, 0);
    }

    void jump_table(std::uint64_t table, std::span<const std::uint64_t> targets) {
        lay_out_g1_jump_table(writer_, MODULE, rvas_, table, targets);
    }
};

TEST_P(Gate1CheckTwins, ClubIdFilter) {
    constexpr std::int32_t MIN = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t MAX = std::numeric_limits<std::int32_t>::max();
    const std::int32_t ids[] = {MIN,     -1,      0,       106808,  106809,  106816, 106817,  107322,
                                107323,  107324,  131136,  131137,  131138,  135348, 135349,  135350,
                                136426,  136427,  136432,  136437,  136438,  500000, 1000035, 1000036,
                                1000037, 5512135, 5512136, 5627163, 5627164, MAX};
    for (std::int32_t id : ids) {
        const std::uint64_t club = lay_out_object(writer_, 0x20, 0, static_cast<std::uint32_t>(id));
        expect_same(of_port(g1_club_id_filter(memory_, club)), run(CLUB_ID_FILTER, {club}),
                    "id " + std::to_string(id));
    }
    expect_same(of_port(g1_club_id_filter(memory_, 0)), run(CLUB_ID_FILTER, {0}), "no club");
    expect_answers_and_refusals();
}

// The age table of the tests: its 35 entries lead to the two known targets, the routine's own block for an
// odd limit byte and code where nothing lies, in a pattern; `reversed` flips the pattern end to end.
std::vector<std::uint64_t> age_targets(bool reversed) {
    const std::uint64_t pattern[] = {AGE_21, AGE_100, AGE_100, AGE_21, AGE_UNCOVERED, AGE_21, NO_CODE};
    std::vector<std::uint64_t> targets;
    for (std::size_t i = 0; i < 35; ++i)
        targets.push_back(pattern[(reversed ? 34 - i : i) % std::size(pattern)]);
    return targets;
}

TEST_P(Gate1CheckTwins, TeamAgeLimitThroughTheRealJumpTable) {
    struct TeamCase {
        std::uint8_t limit; // +0x2c
        std::int32_t id;
    };
    const TeamCase teams[] = {{0, 7},   {100, 7},      {0x80, 7},   {0xff, 7},     {1, 7},      {99, 7},
                              {101, 7}, {127, 562397}, {0, 562397}, {100, 562398}, {0, 562396}, {0, 562399}};
    for (bool reversed : {false, true}) {
        jump_table(AGE_TABLE, age_targets(reversed));
        for (const TeamCase& t : teams) {
            // Every band on the plain teams, the table's edges on the others.
            std::vector<std::uint8_t> bands;
            if (t.id == 7 && (t.limit == 0 || t.limit == 100)) {
                for (int band = 0; band < 256; ++band)
                    bands.push_back(static_cast<std::uint8_t>(band));
            } else {
                bands = {0, 8, 9, 10, 42, 43, 44, 255};
            }
            for (std::uint8_t band : bands) {
                const std::uint64_t team = lay_out_object(writer_, 0x60, 0, static_cast<std::uint32_t>(t.id));
                writer_.write_u8(team + 0x2c, t.limit);
                writer_.write_u8(team + 0x28, band);
                const Outcome port = of_port(g1_team_age_limit(memory_, MODULE, team));
                Outcome game = run(TEAM_AGE_LIMIT, {team});
                // The routine answers a signed byte, in al.
                if (game.value) game.value = *game.value & 0xff;
                expect_same(port, game,
                            "limit " + std::to_string(t.limit) + ", id " + std::to_string(t.id) + ", band " +
                                std::to_string(band) + (reversed ? ", reversed table" : ""));
            }
        }
    }
    expect_answers_and_refusals();
}

TEST_P(Gate1CheckTwins, TheAgeLimitReadsTheTableWhereThisBuildKeepsIt) {
    // All of the table leads to 21; the twin finds it through its own reference to the table, the port
    // through the build's RVA of the table.
    jump_table(AGE_TABLE, std::vector<std::uint64_t>(35, AGE_21));
    const std::uint64_t team = lay_out_object(writer_, 0x60, 0, 7);
    writer_.write_u8(team + 0x28, 9 + 34);
    EXPECT_EQ(of_port(g1_team_age_limit(memory_, MODULE, team)).value, 21u);
    const Outcome game = run(TEAM_AGE_LIMIT, {team});
    ASSERT_TRUE(game.value) << game.why;
    EXPECT_EQ(*game.value & 0xff, 21u);
    jump_table(AGE_TABLE, std::vector<std::uint64_t>(35, AGE_100));
    EXPECT_EQ(of_port(g1_team_age_limit(memory_, MODULE, team)).value, 100u);
    EXPECT_EQ(run(TEAM_AGE_LIMIT, {team}).value.value_or(0) & 0xff, 100u);
}

TEST_P(Gate1CheckTwins, KindListThroughTheRealJumpTable) {
    // 475 entries: most pass, every fifth leads to the block not followed, every seventh past the table's
    // block or to where no code lies.
    std::vector<std::uint64_t> targets;
    for (std::size_t v = 0; v < 475; ++v) {
        std::uint64_t target = KIND_PASSES;
        if (v % 5 == 4) target = KIND_UNCOVERED;
        if (v % 7 == 6) target = v % 2 == 0 ? KIND_PAST_TABLE : NO_CODE;
        targets.push_back(target);
    }
    jump_table(KIND_TABLE, targets);
    auto element = [&](std::uint16_t kind) {
        const std::uint64_t e = lay_out_object(writer_, 0x20);
        writer_.write_u16(e + 0x1c, kind);
        return e;
    };
    auto check = [&](std::span<const std::uint64_t> elements, const std::string& what) {
        const std::uint64_t vector = lay_out_pointer_vector(writer_, elements);
        expect_same(of_port(g1_jump_kind_list(memory_, MODULE, vector)), run(KIND_LIST, {vector}), what);
    };
    // One element of every kind in and around the table.
    for (std::uint32_t kind = 0; kind <= 480; ++kind) {
        const std::uint64_t one[] = {element(static_cast<std::uint16_t>(kind))};
        check(one, "kind " + std::to_string(kind));
    }
    for (std::uint16_t kind : {std::uint16_t{1000}, std::uint16_t{0xffff}}) {
        const std::uint64_t one[] = {element(kind)};
        check(one, "kind " + std::to_string(kind));
    }
    // Longer lists: all passing, one failing element after passing ones, a null element.
    check({}, "empty");
    const std::uint64_t passing[] = {element(2), element(3), element(4), element(476)};
    check(passing, "four passing");
    const std::uint64_t then_fails[] = {element(2), element(3), element(6)};
    check(then_fails, "passing, then the block not followed");
    const std::uint64_t then_past[] = {element(2), element(477)};
    check(then_past, "passing, then past the table");
    const std::uint64_t with_null[] = {element(2), 0};
    check(with_null, "a null element");
    expect_answers_and_refusals();
}

TEST_P(Gate1CheckTwins, BinarySearchOverASortedTable) {
    // 1,000 entries with the even ids 2 to 2000; every third entry carries no value of its own (0), the
    // others id + 7.
    std::vector<std::uint64_t> entries;
    for (std::int32_t i = 0; i < 1000; ++i) {
        const std::int32_t id = 2 * (i + 1);
        entries.push_back(lay_out_g1_search_entry(writer_, id, i % 3 == 0 ? 0 : id + 7));
    }
    const std::uint64_t table = lay_out_g1_search_table(writer_, entries);
    for (std::int32_t id = -1; id <= 2002; ++id) {
        for (std::int32_t value : {id, id + 7}) {
            const std::uint64_t key = lay_out_g1_key(writer_, id, value);
            expect_same(of_port(gate1_binary_search(memory_, table, key)), run(BINARY_SEARCH, {table, key}),
                        "id " + std::to_string(id) + ", value " + std::to_string(value));
        }
    }
    expect_answers_and_refusals();
}

TEST_P(Gate1CheckTwins, BinarySearchOverOddTables) {
    const std::uint64_t e5 = lay_out_g1_search_entry(writer_, 5);
    const std::uint64_t e9 = lay_out_g1_search_entry(writer_, 9, 3);
    const std::uint64_t e1 = lay_out_g1_search_entry(writer_, 1);
    const std::uint64_t one[] = {e5};
    const std::uint64_t unsorted[] = {e9, e1, e5};
    const std::uint64_t two[] = {e1, e9};
    struct TableCase {
        const char* name;
        std::uint64_t table;
    };
    std::vector<TableCase> tables = {
        {"empty", lay_out_g1_search_table(writer_, {})},
        {"one entry", lay_out_g1_search_table(writer_, one)},
        {"two entries", lay_out_g1_search_table(writer_, two)},
        {"unsorted", lay_out_g1_search_table(writer_, unsorted)},
        {"flag bit 0", lay_out_g1_search_table(writer_, two, 1)},
        {"flag bit 1", lay_out_g1_search_table(writer_, two, 2)},
    };
    // Spans whose 32-bit count is negative or zero though the 64-bit one is not.
    for (std::uint64_t count :
         {std::uint64_t{0x80000000}, std::uint64_t{0x100000000}, std::uint64_t{0x100000001}}) {
        const std::uint64_t table = lay_out_g1_search_table(writer_, two);
        const std::uint64_t record = *read_u64(memory_, table + 0x80, "record");
        const std::uint64_t begin = *read_u64(memory_, record, "begin");
        write_vector_bounds(writer_, record, begin, begin + 8 * count);
        tables.push_back({"a span of many entries", table});
    }
    for (const TableCase& t : tables) {
        for (std::int32_t id : {-3, 0, 1, 3, 5, 9, 10}) {
            for (std::int32_t value : {id, 3, 0}) {
                const std::uint64_t key = lay_out_g1_key(writer_, id, value);
                expect_same(
                    of_port(gate1_binary_search(memory_, t.table, key)), run(BINARY_SEARCH, {t.table, key}),
                    std::string(t.name) + ", id " + std::to_string(id) + ", value " + std::to_string(value));
            }
        }
    }
    expect_answers_and_refusals();
}

TEST_P(Gate1CheckTwins, ContractClubCheck) {
    enum class Owner { None, TheClub, Another };
    enum class Entry { Empty, OtherClub, Byte3, Byte4, Byte6, Byte8, Byte9, Byte20 };
    const Owner owners[] = {Owner::None, Owner::TheClub, Owner::Another};
    const std::uint64_t kinds[] = {KIND_0, KIND_2, KIND_3, UNKNOWN_KIND, NOT_A_KIND};
    const Entry entries[] = {Entry::Empty, Entry::OtherClub, Entry::Byte3, Entry::Byte4,
                             Entry::Byte6, Entry::Byte8,     Entry::Byte9, Entry::Byte20};
    auto entry_byte = [](Entry entry) -> std::uint8_t {
        switch (entry) {
        case Entry::Byte3:
            return 3;
        case Entry::Byte4:
            return 4;
        case Entry::Byte6:
            return 6;
        case Entry::Byte8:
            return 8;
        case Entry::Byte9:
            return 9;
        case Entry::Byte20:
            return 20;
        default:
            return 4;
        }
    };
    int case_number = 0;
    for (Owner owner_kind : owners) {
        for (std::uint64_t kind : kinds) {
            for (bool allow : {false, true}) {
                // Bits: the club's +0xba byte, the owner's +0xba byte, the club's +0x163 bit, the owner's.
                for (int flags = 0; flags < 16; ++flags) {
                    for (Entry entry : entries) {
                        // Without an owner of its own nothing past the kind is read: one layout is enough.
                        if (owner_kind != Owner::Another && (entry != Entry::Empty || (flags & 0b1010) != 0))
                            continue;
                        const std::uint64_t club = lay_out_g1_club(writer_, {.id = 1});
                        writer_.write_u8(club + 0xba, (flags & 1) != 0 ? 1 : 0);
                        writer_.write_u8(club + 0x163, (flags & 4) != 0 ? 0x10 : 0xef);
                        std::uint64_t owner = 0;
                        if (owner_kind == Owner::TheClub) owner = club;
                        if (owner_kind == Owner::Another) {
                            owner = lay_out_g1_club(writer_, {.id = 2});
                            writer_.write_u8(owner + 0xba, (flags & 2) != 0 ? 1 : 0);
                            writer_.write_u8(owner + 0x163, (flags & 8) != 0 ? 0x10 : 0xef);
                            std::vector<std::uint64_t> list;
                            if (entry != Entry::Empty) {
                                const std::uint64_t first = lay_out_object(writer_, 0x40);
                                writer_.write_u64(first + 8, entry == Entry::OtherClub ? club : owner);
                                writer_.write_u8(first + 0x30, entry_byte(entry));
                                list.push_back(first);
                            }
                            const std::uint64_t record = lay_out_pointer_vector(writer_, list);
                            writer_.write_u64(owner + 0x118, *read_u64(memory_, record, "begin"));
                            writer_.write_u64(owner + 0x120, *read_u64(memory_, record + 8, "end"));
                        }
                        const std::uint64_t team = lay_out_g1_team(writer_, {.club = owner});
                        const std::uint64_t contract =
                            lay_out_g1_contract(writer_, MODULE, rvas_, {.kind_rva = kind, .team = team});
                        expect_same(of_port(g1_contract_club_check(memory_, MODULE, club, contract, allow)),
                                    run(CONTRACT_CLUB_CHECK, {club, contract, allow ? 1u : 0u}),
                                    "case " + std::to_string(case_number++));
                    }
                }
            }
        }
    }
    // A contract without a team.
    const std::uint64_t club = lay_out_g1_club(writer_, {.id = 1});
    const std::uint64_t contract =
        lay_out_g1_contract(writer_, MODULE, rvas_, {.kind_rva = KIND_0, .team = 0});
    expect_same(of_port(g1_contract_club_check(memory_, MODULE, club, contract, true)),
                run(CONTRACT_CLUB_CHECK, {club, contract, 1}), "no team");
    expect_answers_and_refusals();
}

INSTANTIATE_TEST_SUITE_P(Builds, Gate1CheckTwins, testing::ValuesIn(BUILDS),
                         gate1_twin_fixture::twin_build_name);

} // namespace
} // namespace tessary::interest27::native::gate1_check_twins_test
