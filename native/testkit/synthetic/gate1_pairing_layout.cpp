#include "synthetic/gate1_pairing_layout.hpp"

#include <algorithm>
#include <vector>

namespace tessary::testkit::synthetic {

namespace {
namespace pairing_layout {

// The globals the pairing sets (reference RVAs).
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

// The known implementations: the club's slot 0x130, the singleton's slot 0x88, the player's slot 0x430
// and the history kind of a transfer.
constexpr std::uint64_t CLUB_FUNCTION = 0x10da260;
constexpr std::uint64_t SINGLETON_FUNCTION = 0xc047d0;
constexpr std::uint64_t PLAYER_SLOT_430 = 0x16011f0;
constexpr std::uint64_t TRANSFER_KIND = 0x1d35730;
// An offer value meaning no fee (-9,999,999).
constexpr std::uint32_t NO_FEE = 0xff676981;
// How far back the transfer lies: one day more than a recent one.
constexpr std::uint16_t TRANSFER_DAYS_BACK = 181;

std::uint64_t object(GameWriter& writer, std::uint32_t id = 0, std::uint64_t size = 0x800) {
    return lay_out_object(writer, size, 0, id);
}

} // namespace pairing_layout
} // namespace

void write_g1_pairing_globals(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas) {
    using namespace pairing_layout;
    write_global_u8(writer, module_base, rvas, GATE1_SWITCH, 1);
    write_global_u8(writer, module_base, rvas, FILTER_MODE, 1);
    write_global_u8(writer, module_base, rvas, COMPETITION_MODE, 1);
    write_global_u8(writer, module_base, rvas, DATE_MODE, 0);
    write_global_u8(writer, module_base, rvas, CLAUSE_MODE, 0);
    write_global_u8(writer, module_base, rvas, NATION_SLOTS_ON, 1);
    write_global_u64(writer, module_base, rvas, COMPETITION_ID, 0);
    write_global_u64(writer, module_base, rvas, CURRENT_COMPETITION, 0);
    // The null date's year lies two bytes past its day, not at a translation of its own.
    writer.write_u16(module_base + rvas(AGE_GUARD_DATE), 1);
    writer.write_u16(module_base + rvas(AGE_GUARD_DATE) + 2, 1900);
    const std::uint64_t dated = object(writer, 0, 0x20); // begin = end: no dated entries
    write_global_u64(writer, module_base, rvas, DATED_TABLE, dated);
    write_global_u64(writer, module_base, rvas, OFFER_SINGLETON,
                     lay_out_g1_kind_object(writer, module_base, rvas, 0x88, SINGLETON_FUNCTION, 0x20));
}

G1Pairing lay_out_g1_pairing(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                             const G1PairingLayout& layout) {
    using namespace pairing_layout;
    G1Pairing p;
    p.person_id = layout.person_id;
    auto club_vtable = [&] { return lay_out_vtable(writer, module_base, rvas, {{0x130, CLUB_FUNCTION}}); };

    // N2 and the chain that leads to it from the nation.
    p.nation_slot_object = object(writer);
    const std::uint64_t slot_f = object(writer);
    writer.write_u64(slot_f + 0x78, p.nation_slot_object);
    const std::uint64_t slot_e = object(writer);
    writer.write_u64(slot_e + 0x1e0, slot_f);
    const std::uint64_t slot_x = object(writer);
    writer.write_u64(slot_x + 0x38, slot_e);
    // One null rule in the second rule list: the person's rules find nothing and go on.
    p.nation = lay_out_g1_nation(
        writer,
        {.id = layout.nation_id, .second_rules = {0}, .object_f8 = object(writer), .object_120 = slot_x});

    // The level object: its competition check answers false (bit 6 at +0x34), nothing at +0x7a0.
    p.level = object(writer);
    writer.write_u64(p.level + 0x120, object(writer, 1));
    writer.write_u32(p.level + 0x34, 0x40);
    p.competition = object(writer, 300);
    writer.write_u64(p.competition + 0xb0, p.level);
    p.team0 = lay_out_g1_team(
        writer, {.id = layout.team_id, .byte_28 = layout.team_band, .competition_50 = p.competition});
    p.joined = lay_out_g1_club(writer, {.id = layout.club_id,
                                        .vtable = club_vtable(),
                                        .teams = {p.team0},
                                        .nation_d8 = p.nation,
                                        .byte_163 = 0x10});
    writer.write_u64(p.team0 + 0x30, p.joined);

    p.own_nation = lay_out_g1_nation(writer, {.id = layout.own_nation_id});
    p.own_team = lay_out_g1_team(writer, {.id = 1});
    p.contract = lay_out_g1_contract(writer, module_base, rvas, {.team = p.own_team, .field_18 = p.own_team});
    p.slot_1c8 = object(writer, 500);
    p.offer = lay_out_g1_offer(writer, module_base, rvas,
                               {.kind_rva = 0, .count = 1, .value_2c = NO_FEE, .type = 1});

    p.person = lay_out_g1_person(writer, module_base, rvas,
                                 {.layout = layout.layout,
                                  .id = layout.person_id,
                                  .birth_day = 100,
                                  .birth_year = layout.birth_year,
                                  .slot_1c8_object = p.slot_1c8,
                                  .offers = lay_out_pointer_vector(writer, std::vector{p.offer}),
                                  .contract = p.contract,
                                  .team = p.own_team,
                                  .full_object_slots = {{0x430, PLAYER_SLOT_430}}});

    // The own club's history: an entry of another kind, and the person's transfer, not recent.
    p.plain_history = lay_out_g1_history_entry(writer, module_base, rvas, {});
    const auto id = static_cast<std::int32_t>(layout.person_id);
    p.transfer_history = lay_out_g1_history_entry(
        writer, module_base, rvas,
        {.kind_rva = TRANSFER_KIND,
         .key_id = id,
         .key_value = id,
         .date = {static_cast<std::uint16_t>(layout.today.day - TRANSFER_DAYS_BACK), layout.today.year}});
    const std::uint64_t history =
        lay_out_g1_club_history(writer, std::vector{p.plain_history, p.transfer_history});
    p.own_club = lay_out_g1_club(writer, {.id = layout.own_club_id,
                                          .vtable = club_vtable(),
                                          .teams = {p.own_team},
                                          .history = history,
                                          .nation_d8 = p.own_nation});
    writer.write_u64(p.own_team + 0x30, p.own_club);

    return p;
}

std::uint64_t write_g1_person_table(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                    std::span<const G1Pairing> pairings) {
    std::vector<const G1Pairing*> sorted;
    for (const G1Pairing& pairing : pairings)
        sorted.push_back(&pairing);
    std::ranges::sort(sorted, {}, &G1Pairing::person_id);
    std::vector<std::uint64_t> entries;
    for (const G1Pairing* pairing : sorted)
        entries.push_back(pairing->person.sub_object); // the id lies at S + 0xc
    const std::uint64_t table = lay_out_g1_search_table(writer, entries);
    write_global_u64(writer, module_base, rvas, pairing_layout::SEARCH_TABLE, table);
    return table;
}

} // namespace tessary::testkit::synthetic
