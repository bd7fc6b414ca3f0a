#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "interest27/native/transfer_window.hpp"
#include "interest27/native/window_club_rules.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// A club, its first team's competition stage, a person and the club's registrations, as the transfer
// window and its club rules read them. Its own namespace: the tests of this program are compiled in
// batches.
namespace tessary::interest27::native::window_fixture {

using score_fixture::Build;
using score_fixture::MODULE;
using score_fixture::outcome;
namespace kit = testkit::synthetic;

inline constexpr std::uint32_t PERSON_ID = 4711;
inline const char* const ENTRY_END =
    "0x27b3e60 @0x27b445a: 0x1664190 not transcribed (then the protected 0x10f9ea0 @0x27b4473)";
inline const char* const NULL_TODAY = "0x27b3e60 @0x27b42f9 (null today: clamped year) not executed";
inline const char* const YEAR_1900 = "0x240d520: year-1900 target not ported";

// A rule list of the given rule bytes.
inline std::uint64_t rule_list(std::initializer_list<std::uint8_t> bytes) {
    std::uint64_t list = bytes.size();
    int at = 8;
    for (std::uint8_t byte : bytes) {
        list |= std::uint64_t{byte} << at;
        at += 8;
    }
    return list;
}

// The 71 entries of the rule jump table for rule bytes 3 to 73: the two age rules, a rule without effect,
// the person-byte rule, then rules without effect and one not transcribed last.
inline std::vector<std::uint64_t> rule_table_targets() {
    std::vector<std::uint64_t> targets(71, NO_EFFECT_RULE_TARGET);
    targets[0] = AGE_RULE_23_TARGET;
    targets[1] = AGE_RULE_24_TARGET;
    targets[3] = PERSON_BYTE_RULE_TARGET;
    targets[70] = 0x1c209f0;
    return targets;
}

// A window around today (day 200 of 2026) and an entry of the person that the first pass takes.
inline const kit::RegistrationWindowLayout OPEN_WINDOW{.start = {.day = 150, .year = 2026},
                                                       .end = {.day = 250, .year = 2026}};
inline constexpr kit::RegistrationEntryLayout FIRST_PASS_ENTRY{
    .flags_18 = 1ULL << 29, .pointer_20 = 0, .person_id = PERSON_ID, .byte_52 = 0};
// An entry of the person that only the second pass takes (its +0x20 is set).
inline constexpr kit::RegistrationEntryLayout SECOND_PASS_ENTRY{.pointer_20 = 0x10, .person_id = PERSON_ID};

struct PersonSpec {
    kit::G1StoredDate birth{.day = 100, .year = 2000};
    std::optional<kit::WindowContractLayout> contract = kit::WindowContractLayout{};
    kit::G1StoredDate registered{.day = 100, .year = 2020};
    std::uint64_t team = 0;  // the person's own team (VB + 0x128)
    std::uint64_t links = 0; // the (begin, end) record of his links
    std::map<std::uint64_t, std::uint64_t> slots;
};

// A club of a nation without rules of its own with the open window and a holder without entries, its first
// team in a competition whose one stage carries `stage`; today is day 200 of 2026 and its season's date day
// 213 of 2026.
struct WindowGame : score_fixture::ScoreMemory {
    explicit WindowGame(Build build, const kit::WindowStageLayout& stage = {}) : ScoreMemory(build) {
        today(200, 2026);
        global_u8(0x581c351, 0);
        global_u8(0x5820e20, 0);
        kit::write_global_u32(writer, MODULE, rvas, 0x5820e58, 1);
        defaults = kit::lay_out_default_rules(writer, MODULE, rvas, {.kind_rules = {object(8), object(8)}});
        kit::lay_out_g1_jump_table(writer, MODULE, rvas, STAGE_RULE_TABLE, rule_table_targets());
        nation = object(0x100);
        laid_stage = kit::lay_out_window_stage(writer, MODULE, rvas, stage);
        team = kit::lay_out_g1_team(writer, {.competition_50 = laid_stage.competition});
        club = kit::lay_out_g1_club(writer, {.teams = {team}, .nation_d8 = nation});
        writer.write_u64(team + 0x30, club);
        kit::write_g1_club_links(writer, club, {});
        registration(OPEN_WINDOW, {});
    }
    void today(std::uint16_t day, std::uint16_t year) {
        kit::write_global_u16(writer, MODULE, rvas, 0x57ca3b8, day);
        kit::write_global_u16(writer, MODULE, rvas, 0x57ca3ba, year);
    }
    kit::G1Person person(const PersonSpec& spec = {}) {
        std::map<std::uint64_t, std::uint64_t> slots = {{0x238, 0xfa31e0}};
        for (const auto& [slot, rva] : spec.slots)
            slots[slot] = rva;
        const std::uint64_t contract =
            spec.contract ? kit::lay_out_window_contract(writer, MODULE, rvas, *spec.contract) : 0;
        const kit::G1Person laid = kit::lay_out_g1_person(writer, MODULE, rvas,
                                                          {.vtordisp = -0x10,
                                                           .slots = slots,
                                                           .birth_day = spec.birth.day,
                                                           .birth_year = spec.birth.year,
                                                           .player_list = spec.links,
                                                           .contract = contract,
                                                           .team = spec.team,
                                                           .full_object_slots = {{0x348, 0x1669020}}});
        kit::write_window_person_fields(writer, laid, PERSON_ID, spec.registered);
        return laid;
    }
    // The club's registration window and a holder of these entries.
    void registration(const kit::RegistrationWindowLayout& window,
                      const std::vector<kit::RegistrationEntryLayout>& entries) {
        std::vector<std::uint64_t> laid;
        for (const auto& entry : entries)
            laid.push_back(kit::lay_out_registration_entry(writer, entry));
        kit::write_club_registration(writer, club, kit::lay_out_registration_window(writer, window),
                                     kit::lay_out_registration_holder(writer, laid));
    }
    std::string window(std::uint64_t person, std::uint64_t holder = 0, std::uint16_t day = 200,
                       std::uint16_t year = 2026) {
        return outcome(transfer_window(memory, MODULE, day, year, club, person, holder));
    }

    std::uint64_t defaults = 0;
    std::uint64_t nation = 0;
    kit::WindowStage laid_stage;
    std::uint64_t team = 0;
    std::uint64_t club = 0;
};

} // namespace tessary::interest27::native::window_fixture
