#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include "interest27/native/build_profile.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/gate1_entry.hpp"
#include "interest27/native/gate1_objects.hpp"
#include "plausible_read.hpp"
#include "synthetic/gate1_layout.hpp"
#include "translating_profile.hpp"

// A person moving from his own club to the club joined, laid out so that Gate 1's entry and walk let the
// pairing through at every step (answer 0): the tests of the walk, the entry and the interpreted Gate 1
// change one thing of it at a time. Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::gate1_pairing {

namespace synthetic = testkit::synthetic;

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

enum class Build { Reference, Translated };

inline std::string build_name(Build build) {
    return build == Build::Reference ? "Reference" : "Translated";
}

inline void PrintTo(Build build, std::ostream* out) {
    *out << build_name(build);
}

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
class Pairing {
public:
    explicit Pairing(Build build = Build::Reference,
                     synthetic::PersonClass layout = synthetic::PersonClass::A)
        : writer(synthetic::segment_writer(memory, HEAP, HEAP_SIZE)),
          rvas(build == Build::Translated ? synthetic::translated_rvas() : synthetic::reference_rvas()) {
        if (build == Build::Translated) installed_.emplace(translating_.profile());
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

    testkit::SegmentMemory memory;
    synthetic::GameWriter writer;
    synthetic::BuildRvas rvas;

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
        global_u8(GATE1_SWITCH, 1);
        global_u8(FILTER_MODE, 1);
        global_u8(COMPETITION_MODE, 1);
        global_u8(DATE_MODE, 0);
        global_u8(CLAUSE_MODE, 0);
        global_u8(NATION_SLOTS_ON, 1);
        global_u64(COMPETITION_ID, 0);
        global_u64(CURRENT_COMPETITION, 0);
        synthetic::write_game_today(writer, MODULE, rvas, {.day = TODAY_DAY, .year = TODAY_YEAR});
        writer.write_u16(MODULE + rvas(AGE_GUARD_DATE), 1);
        writer.write_u16(MODULE + rvas(AGE_GUARD_DATE) + 2, 1900);
        std::uint64_t dated = object(0, 0x20); // begin = end: no dated entries
        global_u64(DATED_TABLE, dated);
        // The offer singleton: the known slot 0x88 and an empty offer table.
        global_u64(OFFER_SINGLETON,
                   synthetic::lay_out_g1_kind_object(writer, MODULE, rvas, 0x88, 0xc047d0, 0x20));

        // N2 and the chain that leads to it from the nation.
        nation_slot_object = object();
        std::uint64_t slot_f = object();
        writer.write_u64(slot_f + 0x78, nation_slot_object);
        std::uint64_t slot_e = object();
        writer.write_u64(slot_e + 0x1e0, slot_f);
        std::uint64_t slot_x = object();
        writer.write_u64(slot_x + 0x38, slot_e);
        // One null rule in the second rule list: the person's rules find nothing and go on.
        nation = synthetic::lay_out_g1_nation(
            writer, {.id = 30, .second_rules = {0}, .object_f8 = object(), .object_120 = slot_x});

        // The level object: its competition check answers false (bit 6 at +0x34), nothing at +0x7a0.
        level = object();
        writer.write_u64(level + 0x120, object(1));
        writer.write_u32(level + 0x34, 0x40);
        competition = object(300);
        writer.write_u64(competition + 0xb0, level);
        // Team id 562397: an age limit of 21.
        team0 = synthetic::lay_out_g1_team(writer, {.id = 562397, .competition_50 = competition});
        joined = club(200000, {team0}, nation);
        writer.write_u64(team0 + 0x30, joined);

        own_nation = synthetic::lay_out_g1_nation(writer, {.id = 31});
        own_team = synthetic::lay_out_g1_team(writer, {.id = 1});
        contract =
            synthetic::lay_out_g1_contract(writer, MODULE, rvas, {.team = own_team, .field_18 = own_team});
        slot_1c8 = object(500);
        offer = synthetic::lay_out_g1_offer(writer, MODULE, rvas,
                                            {.kind_rva = 0, .count = 1, .value_2c = 0xff676981, .type = 1});

        person = synthetic::lay_out_g1_person(
            writer, MODULE, rvas,
            {.layout = layout,
             .id = 7001,
             .birth_day = 100,
             .birth_year = 2005,
             .slot_1c8_object = slot_1c8,
             .offers = synthetic::lay_out_pointer_vector(writer, std::vector{offer}),
             .contract = contract,
             .team = own_team,
             .full_object_slots = {{0x430, 0x16011f0}}});

        // The own club's history: an entry of another kind, and a transfer 181 days back (not recent).
        plain_history = synthetic::lay_out_g1_history_entry(writer, MODULE, rvas, {});
        transfer_history = synthetic::lay_out_g1_history_entry(
            writer, MODULE, rvas,
            {.kind_rva = 0x1d35730, .key_id = 7001, .key_value = 7001, .date = {19, 2025}});
        std::uint64_t history =
            synthetic::lay_out_g1_club_history(writer, std::vector{plain_history, transfer_history});
        own_club = synthetic::lay_out_g1_club(writer, {.id = 200001,
                                                       .vtable = vtable(0x130, 0x10da260),
                                                       .teams = {own_team},
                                                       .history = history,
                                                       .nation_d8 = own_nation});
        writer.write_u64(own_team + 0x30, own_club);

        // The search table: its sorted vector holds S (id 7001 at S + 0xc).
        search_table = object();
        writer.write_u64(search_table + 0x80,
                         synthetic::lay_out_pointer_vector(writer, std::vector{person.sub_object}));
        global_u64(SEARCH_TABLE, search_table);
    }

    testkit::TranslatingProfile translating_{synthetic::gate1_translation_pairs()};
    std::optional<ScopedBuildProfile> installed_;
};

} // namespace tessary::interest27::native::gate1_pairing
