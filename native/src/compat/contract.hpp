#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "reader/memory.hpp"
#include "reader/record.hpp"

// The data contract of a read: statistical properties every correctly read game database keeps (enough
// players, plausible heights, goalkeepers better at handling, ability linked to reputation and value)
// and a read through wrong field offsets does not. Each check has a threshold and a minimum sample and
// answers passed, failed or inconclusive. What happens to the read is the caller's decision.
namespace tessary::compat {

enum class ContractVerdict { Passed, Failed, Inconclusive };

// The fewest players of a full read: a game's database always holds more, and a smaller read leaves the
// checks that need a full read inconclusive.
inline constexpr std::uint64_t CONTRACT_MIN_PLAYERS = 1500;

struct ContractCheck {
    std::string name;
    // What was measured; a NaN or infinite measurement is stored as 0.
    double value = 0;
    // The value the measurement must reach (value >= threshold passes).
    double threshold = 0;
    std::uint64_t n = 0;
    ContractVerdict verdict = ContractVerdict::Inconclusive;
};

struct ContractReport {
    std::vector<ContractCheck> checks;
    std::string subject; // "players" or "staff"
    std::uint64_t n = 0;
};

// The players' records sampled in game memory.
struct IdentitySample {
    std::uint64_t sampled = 0;
    std::uint64_t record_ok = 0; // memory still holds the record's own index and uid
    std::uint64_t class_ok = 0;  // the game object is of the player class
    bool operator==(const IdentitySample&) const = default;
};

// Samples at most 2,000 anchored players evenly over the read and checks them against game memory.
// Failed reads only lower the counts.
IdentitySample build_data_contract(const reader::MemorySource& source,
                                   const std::vector<reader::NativePlayer>& players);

// The 16 player checks, in their fixed order.
ContractReport player_contract_checks(const std::vector<reader::NativePlayer>& players,
                                      const IdentitySample& sample);

// The 5 staff checks, in their fixed order.
ContractReport staff_contract_checks(const std::vector<reader::StaffRecord>& staff);

// No checks or any failed check: failed; else any inconclusive: inconclusive; else passed.
ContractVerdict report_verdict(const ContractReport& report);

// "data contract {VERDICT} on {n} {subject}: {check}; {check}; ..."
std::string report_text(const ContractReport& report);

// "ok", "FAILED", "INCONCLUSIVE" (a check's word) and "PASSED", ... (a report's word).
std::string_view check_word(ContractVerdict verdict);
std::string_view report_word(ContractVerdict verdict);

// Pearson correlation of (x, y) pairs: 0 for fewer than 2 pairs, NaN when either side has no spread.
double pearson(const std::vector<std::pair<double, double>>& pairs);

} // namespace tessary::compat
