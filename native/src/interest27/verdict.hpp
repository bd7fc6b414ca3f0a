#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// The transfer verdict of one player for the managed club: its class and, for an unknown class, why it is
// unknown. The verdict is put together from what the game's routines gave over every path the oracle ran:
// Gate 1's answers, then the SCORE values against the threshold the club's search context sets.
namespace tessary::interest27 {

inline constexpr std::string_view CLASS_INTERESTED = "interested";
inline constexpr std::string_view CLASS_NOT_INTERESTED = "notInterested";
inline constexpr std::string_view CLASS_UNKNOWN = "unknown";

// Why a verdict is unknown. "borderline" belongs to the same vocabulary but no transfer verdict gives it.
inline constexpr std::string_view REASON_GATES = "gates";            // Gate 1 answered differently by path
inline constexpr std::string_view REASON_NOT_COVERED = "notCovered"; // a SCORE path refused
inline constexpr std::string_view REASON_NOT_READ = "notRead";       // the player's object is not readable
inline constexpr std::string_view REASON_CONTEXT = "context";        // no search context, rater or level
inline constexpr std::string_view REASON_BETWEEN = "between";        // SCORE paths on both sides of T

struct Verdict {
    std::string_view verdict_class;
    std::optional<std::string_view> reason; // only with CLASS_UNKNOWN
    bool operator==(const Verdict&) const = default;
};

inline constexpr Verdict INTERESTED{CLASS_INTERESTED, std::nullopt};
inline constexpr Verdict NOT_INTERESTED{CLASS_NOT_INTERESTED, std::nullopt};
constexpr Verdict unknown_because(std::string_view reason) {
    return {CLASS_UNKNOWN, reason};
}

// The base threshold a SCORE value is held against, from the search context's c: 4000 - 20 c. Exact for
// every 16-bit c.
constexpr std::int32_t transfer_threshold(std::int16_t c) {
    return 4000 - 20 * static_cast<std::int32_t>(c);
}

// What Gate 1 decided over its paths.
enum class GateDecision {
    Rejects,     // every path answered 1
    LetsThrough, // every path answered 0
    Undecided,   // the paths differ, or one refused
};

// One Gate 1 path: its answer byte, or nothing when it refused.
GateDecision gate_decision(std::span<const std::optional<std::uint8_t>> answers);

// One completed or refused SCORE path: `refused`, or `lowest` (the routine's lowest outcome, below every
// threshold), or `value`.
struct ScorePath {
    bool refused = false;
    bool lowest = false;
    std::int32_t value = 0;
    bool operator==(const ScorePath&) const = default;
};

// The class the SCORE paths give against `threshold`: every value at least the threshold is interested;
// every value below it, or lowest, is not interested; values on both sides are unknown "between"; any
// refused path leaves the verdict uncovered ("notCovered"), whatever the others say.
Verdict score_verdict(std::span<const ScorePath> paths, std::int32_t threshold);

} // namespace tessary::interest27
