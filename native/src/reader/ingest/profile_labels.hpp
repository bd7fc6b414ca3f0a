#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db/writers/managed_player_writer.hpp"
#include "reader/record.hpp"

// What a player's profile shows beyond his raw values: a personality label from eight attributes, his
// best position and his preferred moves.
namespace tessary::ingest {

// The values a personality is judged by: Determination and Leadership from the visible attributes, the
// other six from the hidden ones; a value the read lacks is 0.
struct PersonalityInputs {
    int determination = 0;
    int leadership = 0;
    int ambition = 0;
    int loyalty = 0;
    int pressure = 0;
    int professionalism = 0;
    int sportsmanship = 0;
    int temperament = 0;
    std::uint16_t age = 0;
    // The uid lies above 1,999,999,999 (a person the game made during the career).
    bool generated = false;
};

// The personality label of a player: the first of the personality rules whose conditions all hold (the
// last always does). Called as PERSONALITY_LABELS(inputs), or with the eight values, the age and whether
// the uid lies above 1,999,999,999, in that order.
struct PersonalityLabels {
    std::string_view operator()(const PersonalityInputs& inputs) const;
    std::string_view operator()(int determination, int leadership, int ambition, int loyalty, int pressure,
                                int professionalism, int sportsmanship, int temperament, std::uint16_t age,
                                bool generated) const {
        return (*this)(PersonalityInputs{determination, leadership, ambition, loyalty, pressure,
                                         professionalism, sportsmanship, temperament, age, generated});
    }
};
inline constexpr PersonalityLabels PERSONALITY_LABELS{};

// The name of each preferred-move bit of a player's traits mask; the bits without a name are empty.
extern const std::array<std::string_view, 64> PREFERRED_MOVE_NAMES;

// The names of the mask's set bits in ascending bit order, the unnamed bits left out.
std::vector<std::string_view> preferred_moves_of_mask(std::uint64_t mask);

// The personality inputs of a read player.
PersonalityInputs personality_inputs(const reader::NativePlayer& player);

// One managed-player row per record, in the same order. A quick refresh (quick) knows no wage.
std::vector<db::ManagedPlayerRow> derive_profile_labels(std::span<const reader::NativePlayer> records,
                                                        bool quick);
// The row of one record.
db::ManagedPlayerRow derive_profile_label(const reader::NativePlayer& record, bool quick);

} // namespace tessary::ingest
