#pragma once

#include <cstdint>

// The evaluation context every ported routine of the interest verdict receives, copied whole into each
// routine it is handed to. The verdict builds it: the person and club of the evaluation, the game module's
// base, the club's rater, today's date, and the SCORE routine's flags, mode and club level.
namespace tessary::interest27::native {

struct EvalContext {
    std::uint64_t person = 0; // the player evaluated ("C" in labels)
    std::uint64_t club = 0;   // the club whose interest is evaluated ("CLUB" in labels)
    std::uint64_t module_base = 0;
    // The club's rater from the search context (0 when there is none); the evaluators know the same word as
    // the search context and pass it through unchanged.
    std::uint64_t rater = 0;
    std::uint16_t day = 0; // the day word of the evaluation date: only its low 9 bits are the day
    std::uint16_t year = 0;
    std::uint16_t flags = 0;
    std::uint8_t mode = 0;       // the SCORE mode ("MODE" in labels)
    std::uint8_t club_level = 0; // the club level stored before the evaluators run; "ARG5" in their labels

    // The evaluators' names of the fourth and ninth fields.
    std::uint64_t& search_context() { return rater; }
    std::uint64_t search_context() const { return rater; }
    std::uint8_t& fifth_argument() { return club_level; }
    std::uint8_t fifth_argument() const { return club_level; }

    bool operator==(const EvalContext&) const = default;
};

// A value the person and club evaluators share between their terms: created unknown, filled or cleared by
// the terms that work it out. `known` is a whole word holding 0 or 1; some of the game's readers test only
// its low byte.
struct StateCell {
    std::uint32_t known = 0;
    std::int32_t value = 0;
    bool operator==(const StateCell&) const = default;
};

// The scores of the ported SCORE routine: the early exit, the ruled-out score (also the floor every
// evaluator's answer is raised to) and certain interest.
inline constexpr std::int32_t SCORE_EARLY_EXIT = -2'000;
inline constexpr std::int32_t SCORE_RULED_OUT = -100'000;
inline constexpr std::int32_t SCORE_CERTAIN = 100'000;

} // namespace tessary::interest27::native
