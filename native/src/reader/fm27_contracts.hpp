#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "reader/record.hpp"
#include "reader/reputation_scans.hpp"

// Statistical checks of what the FM27 passes read: the re-offset club contract tests the re-read club
// profiles, the club-name contract compares the club names read from the game's club objects with the
// names the load resolved on its own. Neither fails; the verdict and its summary line are the result.
namespace tessary::reader {

struct Fm27ContractReport {
    bool passed = false;
    std::string line;
    bool operator==(const Fm27ContractReport&) const = default;
};

// Thresholds of the re-offset club contract.
inline constexpr std::uint64_t REOFFSET_MIN_CLUBS = 50;
inline constexpr double REOFFSET_MIN_TRAINING_FRACTION = 0.95;
inline constexpr double REOFFSET_MIN_CORRELATION = 0.25;
// Thresholds of the club-name contract.
inline constexpr std::uint64_t CLUB_NAME_MIN_CLUBS = 30;
inline constexpr double CLUB_NAME_MIN_AGREEMENT = 0.8;

// Per club id: the sum and number of its players' non-zero club reputations, and the training facilities
// of the first of its records.
struct ClubTrainingTotals {
    double total = 0;
    std::int32_t training = 0;
    std::uint32_t count = 0;
    bool operator==(const ClubTrainingTotals&) const = default;
};
using ClubTrainingMap = std::map<std::uint32_t, ClubTrainingTotals>;

// (mean reputation, training facilities) of every club with at least one reputation, by ascending id.
std::vector<std::pair<double, double>> training_reputation_pairs(const ClubTrainingMap& totals);

// The Pearson correlation of the pairs; 0 with fewer than two pairs or when either column is constant.
double pearson_correlation(const std::vector<std::pair<double, double>>& pairs);

// The re-offset club contract: enough clubs, their training facilities on the 1..20 scale, and training
// rising with reputation.
Fm27ContractReport fm27_profile_checks(const std::vector<NativePlayer>& records);

// A club's name and alternative name as read from the game's club object.
struct Fm27ClubName {
    std::string name;
    std::optional<std::string> alternative;
    bool operator==(const Fm27ClubName&) const = default;
};
using Fm27ClubNames = std::map<std::uint32_t, Fm27ClubName>;

// The club-name contract over the clubs both sources name.
Fm27ContractReport fm27_verify_read(const ClubNameMap& name_table, const Fm27ClubNames& identity_names);

// The comparison form of a club name: its letters and digits only, each in its full lower-case form.
// Bytes that are not UTF-8 are dropped.
std::string normalise_club_name(std::string_view text);

} // namespace tessary::reader
