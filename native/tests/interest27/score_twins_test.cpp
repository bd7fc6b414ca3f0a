// The score routines' small questions against the game functions they stand for: each function, run by
// the interpreter on the same memory, gives what the port gives, in the reference build and in a
// translated one. Where the port refuses a shape of game data that the function would walk regardless (a
// vector whose bounds are no vector), the game's answer is no answer to compare with, so only sound data
// is laid out here.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gate1_twin_fixture.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/manager_records.hpp"
#include "interest27/native/person_team_job.hpp"
#include "interest27/native/score_main.hpp"
#include "interest27/native/score_person_club.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

namespace tessary::interest27::native::score_twins_test {
namespace {

using namespace testkit::synthetic;
using gate1_fixture::Build;
using gate1_fixture::BUILDS;
using gate1_twin_fixture::MODULE;
using gate1_twin_fixture::of_port;
using gate1_twin_fixture::Outcome;
using gate1_twin_fixture::run_twin;
using score_fixture::CLASS_A_TEAM;
using score_fixture::CLASS_B_TEAM;
using score_fixture::lay_out_staff;
using score_fixture::NO_JOB;
using score_fixture::ScoreMemory;
using score_fixture::StaffObject;
using score_fixture::StaffSpec;
using score_fixture::UNKNOWN_RVA;

// What stands for "none" where a port tells none apart from an entry that holds 0: no game pointer.
constexpr std::uint64_t NONE = 0xfffffffffffffffe;

class ScoreTwins : public ::testing::TestWithParam<Build> {
protected:
    ScoreTwins() { place_gate1_twins(m_.writer, MODULE, m_.rvas, true); }

    std::uint64_t entry(std::uint64_t rva) const { return MODULE + m_.rvas(rva); }

    // The function at reference RVA `rva`, run with these arguments.
    Outcome run(std::uint64_t rva, const std::vector<std::uint64_t>& arguments) const {
        return run_twin(m_.memory, entry(rva), arguments);
    }

    // The function in the object's slot, run with the object in rcx.
    Outcome run_slot(std::uint64_t object, std::uint64_t slot) const {
        const std::uint64_t table = *read_u64(m_.memory, object, "table");
        const std::uint64_t target = *read_u64(m_.memory, table + slot, "slot");
        return run_twin(m_.memory, target, {object});
    }

    // The function at `rva`, run with these arguments, as the single-precision value it leaves in xmm0.
    Outcome run_float(std::uint64_t rva, const std::vector<std::uint64_t>& arguments) const {
        native_exec::PageSource pages(m_.memory, MODULE, gate1_twin_fixture::MODULE_END);
        native_exec::Machine machine(pages, 0, 0);
        native_exec::NoHooks hooks;
        auto result = machine.call(entry(rva), arguments, hooks);
        if (!result) return {std::nullopt, result.error().to_string()};
        return {machine.xmm[0].lo & 0xffffffff, {}};
    }

    // The port's answer matches the game's; a refusing port matches a run that gives nothing.
    static void expect_same(const Outcome& port, const Outcome& game, const std::string& what) {
        SCOPED_TRACE(what);
        if (port.value) {
            EXPECT_EQ(game.value, port.value) << "the game's run: " << game.why;
        } else {
            EXPECT_FALSE(game.value) << "the port refused \"" << port.why << "\", the game gave " << std::hex
                                     << game.value.value_or(0);
        }
    }

    void write_f32(std::uint64_t rva, float value) {
        m_.writer.write_u32(entry(rva), std::bit_cast<std::uint32_t>(value));
    }

    ScoreMemory m_{GetParam()};
};

// --- Slot 0x88 of the contract classes -------------------------------------------------------------

TEST_P(ScoreTwins, ContractKindIsWhatTheContractsSlot88Gives) {
    // The three classes, then the two contract classes of other kinds, a neighbour of a known function
    // and a function no twin stands for: the port refuses them, and their run gives nothing.
    for (std::uint64_t target :
         {std::uint64_t{0x319a50}, std::uint64_t{0xc29f40}, std::uint64_t{0x38b3f50},
          std::uint64_t{0x1d4e270}, std::uint64_t{0x319f30}, std::uint64_t{0x319a10}, UNKNOWN_RVA}) {
        const std::uint64_t contract = lay_out_g1_kind_object(m_.writer, MODULE, m_.rvas, 0x88, target, 0xd0);
        expect_same(of_port(contract_kind(m_.memory, MODULE, contract)), run_slot(contract, 0x88),
                    score_fixture::hex(target));
    }
}

// --- Slot 0x3f0 (staff_job) and slot 0x228 (person_team_or_job) ---------------------------------------

struct StaffCase {
    const char* name;
    StaffSpec spec;
};

const std::vector<StaffCase>& staff_cases() {
    static const std::vector<StaffCase> cases = {
        {"a job of kind 2", {}},
        {"a job of kind 3", {.job_kind = 3}},
        {"a job of kind 255", {.job_kind = 255}},
        {"a job of kind 1", {.job_kind = 1}},
        {"a job of kind 0", {.job_kind = 0}},
        {"no job", {.job = false}},
        {"vtordisp 0", {.vtordisp = 0}},
        {"vtordisp 0x18", {.vtordisp = 0x18}},
        {"a job of another class", {.job_slot = UNKNOWN_RVA}},
        {"the class without a job", {.job_class = NO_JOB}},
        {"an unknown class", {.job_class = UNKNOWN_RVA}},
        {"the second team family", {.team_class = CLASS_B_TEAM}},
    };
    return cases;
}

TEST_P(ScoreTwins, StaffJobIsWhatTheObjectsSlot3f0Gives) {
    for (const StaffCase& c : staff_cases()) {
        const StaffObject s = lay_out_staff(m_, c.spec);
        expect_same(of_port(staff_job(m_.memory, MODULE, s.object)), run_slot(s.object, 0x3f0), c.name);
    }
}

TEST_P(ScoreTwins, HybridJobTeamWithoutAJobIsWhatTheObjectsSlot3f0Gives) {
    // The club routines' reading of the same slot stops at a job (refused, not followed), so only the
    // objects without one have a game answer to compare with: no team.
    const std::vector<StaffCase> cases = {
        {"no job", {.job = false}},
        {"no job, vtordisp 0x18", {.vtordisp = 0x18, .job = false}},
        {"no job, vtordisp 0", {.vtordisp = 0, .job = false}},
        {"the class without a job", {.job_class = NO_JOB}},
        {"an unknown class", {.job_class = UNKNOWN_RVA}},
    };
    for (const StaffCase& c : cases) {
        const StaffObject s = lay_out_staff(m_, c.spec);
        auto port = hybrid_job_team(m_.memory, MODULE, s.object);
        const Outcome port_team =
            port ? Outcome{port->value_or(0), {}} : Outcome{std::nullopt, std::string(port.error().text())};
        expect_same(port_team, run_slot(s.object, 0x3f0), c.name);
    }
}

// The contract fields that decide between the person's team and his job: a pointer at the first, and
// the four-pointer list at the second (absent, four null pointers, or one non-null at an index).
struct ContractFields {
    bool first = false;
    std::optional<int> list; // -1: four null pointers; 0..3: the index of the one non-null pointer
};

void write_contract_fields(ScoreMemory& m, std::uint64_t first_at, std::uint64_t list_at,
                           const ContractFields& fields) {
    if (fields.first) m.writer.write_u64(first_at, 0x55);
    if (!fields.list) return;
    const std::uint64_t list = m.object(0x20);
    if (*fields.list >= 0) m.writer.write_u64(list + 8 * static_cast<std::uint64_t>(*fields.list), 0x77);
    m.writer.write_u64(list_at, list);
}

struct TeamCase {
    const char* name;
    StaffSpec spec;
    ContractFields fields;
    // Whether the contract fields send the person to his job (slot 0x3f0) whatever his team is.
    bool to_job;
};

const std::vector<TeamCase>& team_cases() {
    static const std::vector<TeamCase> cases = {
        {"own team, no contract fields", {}, {}, false},
        {"own team of the second family", {.team_class = CLASS_B_TEAM}, {}, false},
        {"own team, vtordisp 0x18", {.vtordisp = 0x18}, {}, false},
        {"own team, four null pointers", {}, {.list = -1}, false},
        {"own team, a first list pointer", {}, {.list = 0}, true},
        {"own team, a fourth list pointer", {.team_class = CLASS_B_TEAM}, {.list = 3}, true},
        {"own team and the first field", {}, {.first = true}, true},
        {"own team, the first field and four null pointers", {}, {.first = true, .list = -1}, true},
        {"no own team", {.own_team = false}, {}, false},
        {"no own team, a job of kind 1", {.job_kind = 1, .own_team = false}, {}, false},
        {"no own team and no job", {.job_class = NO_JOB, .own_team = false}, {}, false},
        {"the first field and no job", {.job_class = NO_JOB}, {.first = true}, true},
        {"an unknown team class", {.team_class = UNKNOWN_RVA}, {}, false},
        {"an unknown job class", {.job_class = UNKNOWN_RVA, .own_team = false}, {}, false},
    };
    return cases;
}

// What the game's functions give for the team-holding object q: its slot 0x228's team, or its slot
// 0x3f0's when that team is none or the contract fields send the person to his job.
Outcome game_team_or_job(const Outcome& team, const Outcome& job, bool to_job) {
    if (!team.value) return team;
    return to_job || *team.value == 0 ? job : team;
}

TEST_P(ScoreTwins, PersonTeamOrJobIsWhatTheSlots228And3f0Give) {
    for (const TeamCase& c : team_cases()) {
        // The person's base (byte 8 of the table at +8) holds the contract fields at +0x88 and +0x90; its
        // +0x10 leads (byte 4) to the team-holding object.
        const std::uint64_t person = m_.object(0x400);
        const std::uint64_t base = person + 0x100;
        m_.vbtable(person + 8, 8, 0x100);
        const StaffObject q = lay_out_staff(m_, c.spec);
        m_.vbtable(base + 0x10, 4, static_cast<std::int64_t>(q.object - (base + 0x10)));
        write_contract_fields(m_, base + 0x88, base + 0x90, c.fields);
        const Outcome game = game_team_or_job(run_slot(q.object, 0x228), run_slot(q.object, 0x3f0), c.to_job);
        expect_same(of_port(person_team_or_job(m_.memory, MODULE, person)), game, c.name);
    }
}

TEST_P(ScoreTwins, PersonTeamOrJobAtASubObjectIsWhatTheSlots228And3f0Give) {
    for (const TeamCase& c : team_cases()) {
        // The same fields seen from a virtual base B, at +0x80 and +0x88.
        const std::uint64_t base = m_.object(0x100);
        const StaffObject x = lay_out_staff(m_, c.spec);
        write_contract_fields(m_, base + 0x80, base + 0x88, c.fields);
        const Outcome game = game_team_or_job(run_slot(x.object, 0x228), run_slot(x.object, 0x3f0), c.to_job);
        expect_same(of_port(person_team_or_job_at(m_.memory, MODULE, x.object, base)), game, c.name);
    }
}

// --- main_position_code ----------------------------------------------------------------------------

struct PositionCase {
    std::string name;
    std::vector<std::pair<std::uint64_t, std::int8_t>> ratings; // offset in the block -> rating
};

std::vector<PositionCase> position_cases() {
    std::vector<PositionCase> cases = {
        {"no ratings", {}},
        {"20 at +12 and at +13", {{12, 20}, {13, 20}}},
        {"a goalkeeper rated 15 only", {{8, 15}}},
        {"a goalkeeper rated 20 and 25 at +22", {{8, 20}, {22, 25}}},
        {"15 at +10 and 19 at +22", {{10, 15}, {22, 19}}},
        {"20 at +22 before 15 at +10", {{10, 15}, {22, 20}}},
        {"14 everywhere",
         {{8, 14},
          {10, 14},
          {11, 14},
          {12, 14},
          {13, 14},
          {14, 14},
          {15, 14},
          {16, 14},
          {17, 14},
          {18, 14},
          {19, 14},
          {20, 14},
          {21, 14},
          {22, 14}}},
        {"negative ratings everywhere",
         {{8, -1},
          {10, -128},
          {11, -20},
          {12, -1},
          {13, -1},
          {14, -1},
          {15, -1},
          {16, -1},
          {17, -1},
          {18, -1},
          {19, -1},
          {20, -1},
          {21, -1},
          {22, -1}}},
        {"127 at +21", {{21, 127}}},
        {"ratings beside the block's offsets", {{7, 20}, {9, 20}, {23, 20}}},
    };
    for (std::uint64_t offset : {8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22})
        for (std::int8_t rating : {std::int8_t{20}, std::int8_t{19}, std::int8_t{15}, std::int8_t{14}})
            cases.push_back(
                {"+" + std::to_string(offset) + " rated " + std::to_string(rating), {{offset, rating}}});
    return cases;
}

TEST_P(ScoreTwins, MainPositionCodeIsWhatTheGameGives) {
    for (const PositionCase& c : position_cases()) {
        const std::uint64_t person = m_.object(0x200);
        for (const auto& [offset, rating] : c.ratings)
            m_.writer.write_u8(person + 0x148 + offset, static_cast<std::uint8_t>(rating));
        expect_same(of_port(main_position_code(m_.memory, person)),
                    run(MAIN_POSITION_CODE_TWIN_RVA, {person}), c.name);
    }
    // A person whose block cannot be read: neither answers.
    expect_same(of_port(main_position_code(m_.memory, 0x10)), run(MAIN_POSITION_CODE_TWIN_RVA, {0x10}),
                "an unreadable person");
}

// --- position_share_factor -------------------------------------------------------------------------

struct ShareEntry {
    std::uint32_t id = 0;
    std::int32_t value = 0;
    std::uint8_t flag = 0;
};

struct ShareCase {
    const char* name;
    std::vector<ShareEntry> entries;
    std::int32_t total = 100;
    std::uint32_t person_word = 0; // the word whose bit 12 is the person's flag
    std::uint32_t position = 4;
    bool table = true; // false: G 0x580ec28 holds 0
    float ka = 1.0f;
    float kb = 0.35f;
    float kc = 0.25f;
};

const std::vector<ShareCase>& share_cases() {
    static const std::vector<ShareCase> cases = {
        {.name = "an empty table"},
        {.name = "a matching entry", .entries = {{4, 30, 0}}},
        {.name = "the entry of the other flag is passed over", .entries = {{4, 30, 1}, {4, 60, 0}}},
        {.name = "the person's flag set", .entries = {{4, 30, 0}, {4, 60, 1}}, .person_word = 1u << 12},
        {.name = "only other bits of the person's word",
         .entries = {{4, 30, 0}, {4, 60, 1}},
         .person_word = 0xffffefff},
        {.name = "no entry of the position", .entries = {{8, 30, 0}, {0x10004, 50, 0}}},
        {.name = "a value of 0 decides", .entries = {{4, 0, 0}, {4, 60, 0}}},
        {.name = "a negative value", .entries = {{4, -5, 0}}},
        {.name = "a share below the floor", .entries = {{4, 1, 0}}},
        {.name = "a share above the base", .entries = {{4, 300, 0}}},
        {.name = "a total of 0", .entries = {{4, 50, 0}}, .total = 0},
        {.name = "a negative total", .entries = {{4, 50, 0}}, .total = -100},
        {.name = "a value single precision rounds", .entries = {{4, 16777217, 0}}, .total = 3},
        {.name = "the largest value and total",
         .entries = {{4, std::numeric_limits<std::int32_t>::max(), 0}},
         .total = std::numeric_limits<std::int32_t>::max()},
        {.name = "a position of its own", .entries = {{16384, 7, 0}, {32, 9, 0}}, .position = 32},
        {.name = "other constants", .entries = {{4, 45, 0}}, .total = 70, .ka = 0.9f, .kb = 0.1f, .kc = 0.6f},
        {.name = "a floor above the base", .entries = {{4, 45, 0}}, .ka = 0.5f, .kb = 0.8f, .kc = 0.5f},
        {.name = "no share table object", .table = false},
    };
    return cases;
}

TEST_P(ScoreTwins, PositionShareFactorIsWhatTheGameGivesInSinglePrecision) {
    for (const ShareCase& c : share_cases()) {
        write_f32(0x4bff6f4, c.ka);
        write_f32(0x4d8e5d8, c.kb);
        write_f32(0x4c074f4, c.kc);
        std::uint64_t table = 0;
        if (c.table) {
            table = m_.object(0x6b0);
            const std::uint64_t begin = m_.writer.allocate(12 * (c.entries.size() + 1));
            for (std::size_t i = 0; i < c.entries.size(); ++i) {
                const std::uint64_t at = begin + 12 * i;
                m_.writer.write_u32(at, c.entries[i].id);
                m_.writer.write_u32(at + 4, static_cast<std::uint32_t>(c.entries[i].value));
                m_.writer.write_u8(at + 8, c.entries[i].flag);
            }
            m_.writer.write_u64(table + 0x690, begin);
            m_.writer.write_u64(table + 0x698, begin + 12 * c.entries.size());
            m_.writer.write_u32(table + 0x6a8, static_cast<std::uint32_t>(c.total));
        }
        m_.global_u64(0x580ec28, table);
        // The person's virtual base (byte 4 of the table at +8) lies 0x40 past him; its +0x20 is the word.
        const std::uint64_t person = m_.object(0x100);
        m_.vbtable(person + 8, 4, 0x40);
        m_.writer.write_u32(person + 0x40 + 0x20, c.person_word);

        auto port = position_share_factor(m_.memory, MODULE, person, c.position);
        const Outcome port_bits = port ? Outcome{std::bit_cast<std::uint32_t>(*port), {}}
                                       : Outcome{std::nullopt, std::string(port.error().text())};
        expect_same(port_bits, run_float(POSITION_SHARE_FACTOR_TWIN_RVA, {person, c.position}), c.name);
    }
}

// --- linked_club -----------------------------------------------------------------------------------

struct Link {
    bool own = true; // owned by the club, else by another
    std::uint8_t type = 4;
    std::uint64_t target = 0xc1b0;
};

struct LinkCase {
    std::string name;
    std::vector<Link> links;
    std::size_t repeat_first = 1; // how many times the first link's pointer stands at the front
};

std::vector<LinkCase> link_cases() {
    std::vector<LinkCase> cases = {
        {"no links", {}},
        {"a link of another club, then one of the club's",
         {{.own = false, .type = 4, .target = 0xa}, {.type = 5, .target = 0xb}}},
        {"a link of type 20", {{.type = 20}}},
        {"a followed link without a target, then another", {{.type = 6, .target = 0}, {.type = 7}}},
        {"types that are not followed, then type 8",
         {{.type = 0},
          {.type = 3},
          {.type = 9},
          {.type = 19},
          {.type = 21},
          {.type = 36},
          {.type = 52},
          {.type = 255},
          {.type = 8, .target = 0xc8}}},
        {"only types that are not followed", {{.type = 2}, {.type = 36}, {.type = 100}}},
        {"100,000 links, the last one followed", {{.type = 3}, {.type = 4, .target = 0x1000}}, 99'999},
    };
    for (std::uint8_t type = 0; type < 40; ++type)
        cases.push_back(
            {"type " + std::to_string(type), {{.type = type, .target = std::uint64_t{0x100} + type}}});
    return cases;
}

TEST_P(ScoreTwins, LinkedClubIsWhatTheGameGives) {
    for (const LinkCase& c : link_cases()) {
        const std::uint64_t club = m_.object(0x180);
        const std::uint64_t other = m_.object(0x180);
        std::vector<std::uint64_t> pointers;
        for (const Link& link : c.links) {
            const std::uint64_t laid = m_.object(0x38);
            m_.writer.write_u64(laid, link.target);
            m_.writer.write_u64(laid + 8, link.own ? club : other);
            m_.writer.write_u8(laid + 0x30, link.type);
            pointers.push_back(laid);
        }
        const std::size_t count = pointers.empty() ? 0 : pointers.size() + c.repeat_first - 1;
        const std::uint64_t begin = m_.writer.allocate(8 * (count + 1));
        for (std::size_t i = 0; i < count; ++i)
            m_.writer.write_u64(begin + 8 * i, pointers[i < c.repeat_first ? 0 : i - c.repeat_first + 1]);
        write_vector_bounds(m_.writer, club + 0x118, begin, begin + 8 * count);

        // The game answers 0 for no followed link and for a followed link without a target alike.
        auto port = linked_club(m_.memory, club);
        const Outcome port_target =
            port ? Outcome{port->value_or(0), {}} : Outcome{std::nullopt, std::string(port.error().text())};
        expect_same(port_target, run(LINKED_CLUB_TWIN_RVA, {club}), c.name);
    }
}

// --- object_table_entry ----------------------------------------------------------------------------

struct TableCase {
    const char* name;
    std::uint8_t switch_byte = 0;
    std::vector<std::uint64_t> main = {0xa0, 0, 0xa2};
    std::vector<std::uint64_t> alternative = {0xb0, 0xb1, 0xb2, 0xb3, 0xb4};
    bool table = true;
    bool alternative_record = true;
};

const std::vector<TableCase>& table_cases() {
    static const std::vector<TableCase> cases = {
        {.name = "the main vector first"},
        {.name = "the switch set", .switch_byte = 1},
        {.name = "the switch at 2", .switch_byte = 2},
        {.name = "an empty alternative vector", .alternative = {}},
        {.name = "an empty main vector", .main = {}},
        {.name = "a longer main vector", .main = {0xa0, 0xa1, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6}},
        {.name = "no table", .table = false},
        {.name = "no alternative record", .alternative_record = false},
    };
    return cases;
}

// The port's entry, or NONE.
Outcome table_port(const Ported<std::optional<std::uint64_t>>& result) {
    if (!result) return {std::nullopt, std::string(result.error().text())};
    return {result->value_or(NONE), {}};
}

TEST_P(ScoreTwins, ObjectTableEntryIsTheEntryTheGameFinds) {
    const std::pair<std::uint64_t, std::uint64_t> tables[] = {{PERSON_TABLE_RVA, PERSON_TABLE_ENTRY_TWIN_RVA},
                                                              {CLUB_TABLE_RVA, CLUB_TABLE_ENTRY_TWIN_RVA}};
    const std::int32_t ids[] = {-1,
                                0,
                                1,
                                2,
                                3,
                                4,
                                5,
                                6,
                                7,
                                std::numeric_limits<std::int32_t>::max(),
                                std::numeric_limits<std::int32_t>::min()};
    for (const auto& [table_rva, twin_rva] : tables) {
        for (const TableCase& c : table_cases()) {
            std::uint64_t table = 0;
            if (c.table) {
                table = m_.object(0x90);
                const std::uint64_t main = lay_out_pointer_vector(m_.writer, c.main);
                write_vector_bounds(m_.writer, table + 0x60, *read_u64(m_.memory, main, "begin"),
                                    *read_u64(m_.memory, main + 8, "end"));
                if (c.alternative_record)
                    m_.writer.write_u64(table + 0x80, lay_out_pointer_vector(m_.writer, c.alternative));
            }
            // Only the table asked for is laid out; the other's global holds 0.
            m_.global_u64(PERSON_TABLE_RVA, 0);
            m_.global_u64(CLUB_TABLE_RVA, 0);
            m_.global_u64(table_rva, table);
            m_.global_u8(OBJECT_TABLE_SWITCH_RVA, c.switch_byte);
            for (std::int32_t id : ids) {
                // The game gives the address of the entry, or 0.
                Outcome game = run(twin_rva, {static_cast<std::uint64_t>(static_cast<std::int64_t>(id))});
                if (game.value) {
                    if (*game.value == 0) {
                        game.value = NONE;
                    } else {
                        auto held = read_u64(m_.memory, *game.value, "entry");
                        game.value = held ? std::optional<std::uint64_t>{*held} : std::nullopt;
                    }
                }
                expect_same(table_port(object_table_entry(m_.memory, MODULE, table_rva, id)), game,
                            std::string(c.name) + ", table " + score_fixture::hex(table_rva) + ", id " +
                                std::to_string(id));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, ScoreTwins, ::testing::ValuesIn(BUILDS),
                         gate1_twin_fixture::twin_build_name);

} // namespace
} // namespace tessary::interest27::native::score_twins_test
