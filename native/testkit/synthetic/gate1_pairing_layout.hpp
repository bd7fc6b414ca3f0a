#pragma once

#include <cstdint>
#include <span>

#include "synthetic/gate1_layout.hpp"

// A person moving from his own club to the club joined, laid out so that Gate 1's entry and its club walk
// let the pairing through at every step (answer 0), under the game globals that make the walk look at
// everything it can: the unit tests change one thing of it at a time, the FM27 world keeps several.
namespace tessary::testkit::synthetic {

// The globals a pairing is let through under: Gate 1 switched on, the id filter, competition and nation
// slot switches on, the date and clause modes 0, no wanted or current competition, the null date (day 1
// of 1900) where the age guard reads it, an empty dated table and the offer singleton (the known slot
// 0x88) with an empty offer table. Today's date is written elsewhere.
void write_g1_pairing_globals(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas);

struct G1PairingLayout {
    PersonClass layout = PersonClass::A;
    G1StoredDate today{200, 2025}; // a day past 181, so that the transfer lies 181 days back that year
    std::uint32_t person_id = 7001;
    std::uint32_t club_id = 200000; // the club joined, inside the id filter
    std::uint32_t own_club_id = 200001;
    std::uint32_t nation_id = 30;
    std::uint32_t own_nation_id = 31;
    // The first team: id 562397 has an age limit of 21 of its own; other ids take the limit through the
    // game's jump table at K 0x4de2f7c, from entry `team_band` - 9.
    std::uint32_t team_id = 562397;
    std::uint8_t team_band = 0;
    std::uint16_t birth_year = 2005; // born on day 100
};

struct G1Pairing {
    // The club joined C, its first team (whose owner is C) and C's nation V.
    std::uint64_t joined = 0, team0 = 0, nation = 0;
    // The first team's competition (+0x50) and that competition's level object (+0xb0).
    std::uint64_t competition = 0, level = 0;
    // The nation's slot chain: V + 0x120 -> +0x38 -> +0x1e0 -> +0x78, the object N2.
    std::uint64_t nation_slot_object = 0;
    // The person's own club X3, its team and nation; the person's contract (kind 0, with the own team).
    std::uint64_t own_club = 0, own_team = 0, own_nation = 0, contract = 0;
    // PC, the person's slot-0x1c8 object; the person's one offer; the own club's history entries (one of
    // another kind, and a transfer of the person 181 days back: not recent).
    std::uint64_t slot_1c8 = 0, offer = 0, plain_history = 0, transfer_history = 0;
    std::uint32_t person_id = 0;
    G1Person person;
};

// A pairing's objects; the person is found in the person table only once write_g1_person_table lists
// him.
G1Pairing lay_out_g1_pairing(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                             const G1PairingLayout& layout = {});

// The person table at G 0x5820778, which the offer scan and the history scan search by id: the pairings'
// person sub-objects, sorted by id. Gives the table.
std::uint64_t write_g1_person_table(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas,
                                    std::span<const G1Pairing> pairings);

} // namespace tessary::testkit::synthetic
