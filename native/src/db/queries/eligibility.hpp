#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/result.hpp"
#include "db/statement.hpp"
#include "json/record.hpp"

// National-team eligibility: for each passport the save records for a player, whether that nation can call
// him up now, could later, cannot, or whether the stored data cannot tell. The engine is pure: it judges
// the nationality records it is given and never fails.
namespace tessary::db::queries {

// The eight columns every nationality SELECT reads with read_nationality_row, in this order; the statement
// takes them FROM NATIONALITY_SOURCE.
inline constexpr std::string_view NATIONALITY_COLUMNS =
    "pn.nation_id, n.name, pn.status, pn.total_caps, pn.competitive_caps, pn.youth_caps, pn.residency_days, "
    "pn.is_non_fifa";
inline constexpr std::string_view NATIONALITY_SOURCE =
    "player_nationality pn LEFT JOIN nation n ON n.id = pn.nation_id";
inline constexpr int NATIONALITY_COLUMN_COUNT = 8;

// The stored status texts; compared exactly, any other text counts as "NoInfo".
inline constexpr std::string_view STATUS_ELIGIBLE = "EligibleForNation";
inline constexpr std::string_view STATUS_DECLARED = "DeclaredForNation";

// One stored nationality of one player.
struct NationalityRecord {
    std::int64_t nation_id = 0;
    std::optional<std::string> nation_name;
    std::string status = "NoInfo";
    std::int32_t total_caps = 0;
    std::optional<std::int32_t> competitive_caps; // none: unknown
    std::int32_t youth_caps = 0;
    std::optional<std::int32_t> residency_days;
    bool is_non_fifa = false;
    bool operator==(const NationalityRecord&) const = default;
};

enum class EligibilityVerdict { EligibleNow, PotentiallyEligible, NotEligible, Unverified };

// Every reason name a verdict can carry. The rules give eight of them; NoPassport, ResidencyPending,
// SwitchWindow and SwitchAlreadyUsed are names no rule gives yet.
enum class EligibilityReason {
    NoPassport,
    ResidencyPending,
    NoAffirmativeSignal,
    CapTied,
    SwitchWindow,
    DeclaredOther,
    DeclaredTarget,
    YouthCapConflict,
    NonFifaRoute,
    SwitchAlreadyUsed,
    DataMissingCompetitive,
    CappedForTarget,
};

// The answer for one nation of a player.
struct EligibleNation {
    std::int64_t nation_id = 0;
    std::optional<std::string> nation_name;
    EligibilityVerdict verdict = EligibilityVerdict::Unverified;
    std::vector<EligibilityReason> reasons;
    bool verify_in_game = true;
    bool operator==(const EligibleNation&) const = default;
};

// One answer per record, in record order, each judged against all of the player's records.
std::vector<EligibleNation> eligibility_verdicts(std::span<const NationalityRecord> records);

// The record in the NATIONALITY_COLUMNS starting at first_column; a column of the wrong type, or NULL where
// the record has no room for none, is the column's conversion error.
Result<NationalityRecord> read_nationality_row(const Statement& statement, int first_column);

} // namespace tessary::db::queries

template <> struct tessary::json::Enum<tessary::db::queries::EligibilityVerdict> {
    using E = tessary::db::queries::EligibilityVerdict;
    static constexpr std::array variants{
        variant(E::EligibleNow, "EligibleNow"),
        variant(E::PotentiallyEligible, "PotentiallyEligible"),
        variant(E::NotEligible, "NotEligible"),
        variant(E::Unverified, "Unverified"),
    };
};

template <> struct tessary::json::Enum<tessary::db::queries::EligibilityReason> {
    using E = tessary::db::queries::EligibilityReason;
    static constexpr std::array variants{
        variant(E::NoPassport, "NoPassport"),
        variant(E::ResidencyPending, "ResidencyPending"),
        variant(E::NoAffirmativeSignal, "NoAffirmativeSignal"),
        variant(E::CapTied, "CapTied"),
        variant(E::SwitchWindow, "SwitchWindow"),
        variant(E::DeclaredOther, "DeclaredOther"),
        variant(E::DeclaredTarget, "DeclaredTarget"),
        variant(E::YouthCapConflict, "YouthCapConflict"),
        variant(E::NonFifaRoute, "NonFifaRoute"),
        variant(E::SwitchAlreadyUsed, "SwitchAlreadyUsed"),
        variant(E::DataMissingCompetitive, "DataMissingCompetitive"),
        variant(E::CappedForTarget, "CappedForTarget"),
    };
};

template <> struct tessary::json::Record<tessary::db::queries::EligibleNation> {
    using T = tessary::db::queries::EligibleNation;
    static constexpr std::string_view name = "EligibleNation";
    static constexpr auto fields = std::tuple{
        field("nation_id", &T::nation_id),
        field("nation_name", &T::nation_name),
        field("verdict", &T::verdict),
        field("reasons", &T::reasons),
        field("verify_in_game", &T::verify_in_game),
    };
};
