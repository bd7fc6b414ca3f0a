#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The records a read of the running game produces.
namespace tessary::reader {

// One player as read from game memory.
struct NativePlayer {
    std::uint32_t index = 0;
    std::uint32_t uid = 0;
    // Visible attributes by name ("Handling", "Finishing", ...), each 1..20.
    std::map<std::string, std::uint8_t> attrs;
    // Familiarity 1..20 per position, 15 entries in the order GK, SW, DL, DC, DR, DM, ML, MC, MR, AML, AMC,
    // AMR, ST, WBL, WBR.
    std::vector<std::uint8_t> positions;
    std::uint16_t ca = 0;
    std::int16_t pa = 0;
    std::uint32_t value = 0;
    std::uint16_t height = 0;
    std::uint16_t rep_current = 0;
    std::uint8_t ethnicity = 0;
    std::uint8_t skin_tone = 0;
    std::uint32_t nation_id = 0;
    std::optional<std::uint16_t> club_reputation;
    // The address of the player's record in game memory (0 until a reader sets it): the 8 bytes there hold
    // index then uid, and the 8 bytes just before it the class pointer of the player's game object.
    std::uint64_t anchor_addr = 0;
    std::optional<std::string> nation_name;
    std::uint8_t foot_left = 0;
    std::uint8_t foot_right = 0;
};

// The number of staff attributes on the 1..20 display scale.
inline constexpr std::size_t STAFF_ATTRIBUTE_COUNT = 21;

// One staff member as read from game memory.
struct StaffRecord {
    std::uint16_t ca = 0;
    std::int16_t pa = 0;
    std::uint16_t reputation = 0;
    std::uint8_t coach_attacking = 0;
    std::uint8_t coach_defending = 0;
    std::uint8_t coach_fitness = 0;
    std::uint8_t coach_goalkeeping = 0;
    std::uint8_t coach_possession = 0;
    std::uint8_t coach_set_pieces = 0;
    std::uint8_t coach_tactical = 0;
    std::uint8_t coach_technical = 0;
    std::uint8_t coach_working_with_youngsters = 0;
    std::uint8_t mental_authority = 0;
    std::uint8_t mental_determination = 0;
    std::uint8_t mental_motivating = 0;
    std::uint8_t mental_people_management = 0;
    std::uint8_t know_judging_player_ability = 0;
    std::uint8_t know_judging_player_potential = 0;
    std::uint8_t know_judging_staff_ability = 0;
    std::uint8_t know_negotiating = 0;
    std::uint8_t know_tactical_knowledge = 0;
    std::uint8_t med_physiotherapy = 0;
    std::uint8_t med_sports_science = 0;
    std::uint8_t scout_analysing_data = 0;
};

// The 21 staff attributes in the order of the staff table's columns (licence and adaptability are not
// among them).
inline std::array<std::uint8_t, STAFF_ATTRIBUTE_COUNT> staff_attributes(const StaffRecord& s) {
    return {s.coach_attacking,
            s.coach_defending,
            s.coach_fitness,
            s.coach_goalkeeping,
            s.coach_possession,
            s.coach_set_pieces,
            s.coach_tactical,
            s.coach_technical,
            s.coach_working_with_youngsters,
            s.mental_authority,
            s.mental_determination,
            s.mental_motivating,
            s.mental_people_management,
            s.know_judging_player_ability,
            s.know_judging_player_potential,
            s.know_judging_staff_ability,
            s.know_negotiating,
            s.know_tactical_knowledge,
            s.med_physiotherapy,
            s.med_sports_science,
            s.scout_analysing_data};
}

} // namespace tessary::reader
