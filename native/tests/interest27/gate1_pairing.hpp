#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "gate1_fixture.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/gate1_entry.hpp"
#include "interest27/native/gate1_objects.hpp"
#include "plausible_read.hpp"
#include "synthetic/gate1_layout.hpp"
#include "synthetic/gate1_pairing_layout.hpp"

// The test kit's pairing of a person and the club he would join, which Gate 1's entry and walk let through
// at every step (answer 0), in page memory: the tests of the walk, the entry and the interpreted Gate 1
// change one thing of it at a time. Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::gate1_pairing {

namespace synthetic = testkit::synthetic;
using gate1_fixture::Build;
using gate1_fixture::build_name;

constexpr std::uint64_t MODULE = 0x140000000;
constexpr std::uint64_t HEAP = 0x200000000;
constexpr std::uint64_t HEAP_SIZE = 0x80000;
// A function no Gate 1 call knows, in either build.
constexpr std::uint64_t UNKNOWN_RVA = 0x1234560;

// The globals the pairing sets.
constexpr std::uint64_t GATE1_SWITCH = 0x581c37d;
constexpr std::uint64_t FILTER_MODE = 0x581c39a;
constexpr std::uint64_t COMPETITION_MODE = 0x581c353;
constexpr std::uint64_t DATE_MODE = 0x581c351;
constexpr std::uint64_t CLAUSE_MODE = 0x581c350;
constexpr std::uint64_t NATION_SLOTS_ON = 0x5820e20;
constexpr std::uint64_t COMPETITION_ID = 0x5820e58;
constexpr std::uint64_t CURRENT_COMPETITION = 0x58234e0;
constexpr std::uint64_t OFFER_SINGLETON = 0x580ff30;
constexpr std::uint64_t SEARCH_TABLE = 0x5820778;
constexpr std::uint64_t DATED_TABLE = 0x5820f58;
constexpr std::uint64_t AGE_GUARD_DATE = 0x4bff83c;
constexpr std::uint64_t GAME_SINGLETON = 0x580ea58;

constexpr std::uint16_t TODAY_DAY = 200;
constexpr std::uint16_t TODAY_YEAR = 2025;

// A refusal's text or the value.
template <class T> std::string outcome(const Ported<T>& result) {
    if (!result) return std::string(result.error().text());
    if constexpr (std::is_same_v<T, bool>) {
        return *result ? "true" : "false";
    } else {
        return std::to_string(*result);
    }
}

// The memory of one test with the build's profile installed while it lives. Create and destroy it on
// one thread.
class Pairing : public gate1_fixture::Gate1Memory {
public:
    explicit Pairing(Build build = Build::Reference,
                     synthetic::PersonClass layout = synthetic::PersonClass::A)
        : Gate1Memory(build, HEAP, HEAP_SIZE) {
        lay_out(layout);
    }

    void global_u8(std::uint64_t rva, std::uint8_t value) {
        synthetic::write_global_u8(writer, MODULE, rvas, rva, value);
    }
    void global_u64(std::uint64_t rva, std::uint64_t value) {
        synthetic::write_global_u64(writer, MODULE, rvas, rva, value);
    }
    std::uint64_t vtable(std::uint64_t slot, std::uint64_t rva) {
        return synthetic::lay_out_vtable(writer, MODULE, rvas, {{slot, rva}});
    }
    std::uint64_t object(std::uint32_t id = 0, std::uint64_t size = 0x800) {
        return synthetic::lay_out_object(writer, size, 0, id);
    }
    // A club as the walk reads one: the known slot 0x130, its teams and its nation.
    std::uint64_t club(std::uint32_t id, std::vector<std::uint64_t> teams, std::uint64_t nation_d8) {
        return synthetic::lay_out_g1_club(writer, {.id = id,
                                                   .vtable = vtable(0x130, 0x10da260),
                                                   .teams = std::move(teams),
                                                   .nation_d8 = nation_d8,
                                                   .byte_163 = 0x10});
    }
    // The person's birth year (day 100); today is day 200 of 2025.
    void born(std::uint16_t year) { writer.write_u16(person.vbase2 + 0x62, year); }

    Gate1Context context() const {
        return {.source = &memory, .module_base = MODULE, .day = TODAY_DAY, .year = TODAY_YEAR};
    }
    Gate1Input input() const {
        return {.person = person.person,
                .club = joined,
                .module_base = MODULE,
                .search_context = 0x5555,
                .day = TODAY_DAY,
                .year = TODAY_YEAR,
                .verdict_value = 77};
    }

    // The club joined C, its first team (whose owner is C) and C's nation V.
    std::uint64_t joined = 0, team0 = 0, nation = 0;
    // The first team's competition (+0x50) and that competition's level object (+0xb0).
    std::uint64_t competition = 0, level = 0;
    // The nation's slot chain: V + 0x120 -> +0x38 -> +0x1e0 -> +0x78, the object N2.
    std::uint64_t nation_slot_object = 0;
    // The person's own club X3, its team and nation; the person's contract (kind 0, with the own team).
    std::uint64_t own_club = 0, own_team = 0, own_nation = 0, contract = 0;
    // PC, the person's slot-0x1c8 object; the person's one offer; the own club's history entries.
    std::uint64_t slot_1c8 = 0, offer = 0, plain_history = 0, transfer_history = 0;
    // The search table at G 0x5820778 (its sorted vector holds the person sub-object alone).
    std::uint64_t search_table = 0;
    synthetic::G1Person person;

private:
    void lay_out(synthetic::PersonClass layout) {
        synthetic::write_g1_pairing_globals(writer, MODULE, rvas);
        synthetic::write_game_today(writer, MODULE, rvas, {.day = TODAY_DAY, .year = TODAY_YEAR});
        const synthetic::G1Pairing laid = synthetic::lay_out_g1_pairing(
            writer, MODULE, rvas, {.layout = layout, .today = {TODAY_DAY, TODAY_YEAR}});
        joined = laid.joined;
        team0 = laid.team0;
        nation = laid.nation;
        competition = laid.competition;
        level = laid.level;
        nation_slot_object = laid.nation_slot_object;
        own_club = laid.own_club;
        own_team = laid.own_team;
        own_nation = laid.own_nation;
        contract = laid.contract;
        slot_1c8 = laid.slot_1c8;
        offer = laid.offer;
        plain_history = laid.plain_history;
        transfer_history = laid.transfer_history;
        person = laid.person;
        search_table = synthetic::write_g1_person_table(writer, MODULE, rvas, std::span(&laid, 1));
    }
};

} // namespace tessary::interest27::native::gate1_pairing
