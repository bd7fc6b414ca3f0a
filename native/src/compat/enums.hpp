#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "reader/game_identity.hpp"
#include "json/record.hpp"

// The closed value sets that the compatibility code, the game identity and the load result exchange with
// the page, the registry document and the log. Declaration order is fixed: it is the order of validation,
// of every map keyed by these values and of the answers that list them.
namespace tessary::compat {

// The edition, the source of a version and the support status belong to the game identity, which the
// reader's version identification builds; they are defined with it.
using reader::EditionId;
using reader::IdentitySource;
using reader::SupportStatus;

// Why a capability is not offered.
enum class UnavailableReason { NotCertified, UnsupportedVersion, UnknownBuild };

// The certification ladder of a capability, lowest first; only ReleaseAccepted offers it to the user.
enum class Stage {
    None,
    RecognisedBuild,
    FileFormat,
    MemoryStructures,
    CareerData,
    FeatureVerified,
    ReleaseAccepted,
};

enum class Capability {
    RunningGameDetection,
    MemoryRead,
    SaveFileDecode,
    CareerMapping,
    PlayerClubRecords,
    RolesPositions,
    TacticImport,
    ShortlistImport,
    ShortlistExport,
    Analysis,
    TervaneMod,
};

// The reader's connection to the game as a load reports it (only ever written as its display text).
enum class ConnState { Connected, NoGame, PluginOutdated, Disconnected };

// The kind of a recruitment check, read from the `kind` argument of the recruitment commands.
enum class Kind { Loan, StaffReserves, StaffYouth };

inline constexpr std::array ALL_STAGES{
    Stage::None,       Stage::RecognisedBuild, Stage::FileFormat,      Stage::MemoryStructures,
    Stage::CareerData, Stage::FeatureVerified, Stage::ReleaseAccepted,
};

inline constexpr std::array ALL_CAPABILITIES{
    Capability::RunningGameDetection, Capability::MemoryRead,
    Capability::SaveFileDecode,       Capability::CareerMapping,
    Capability::PlayerClubRecords,    Capability::RolesPositions,
    Capability::TacticImport,         Capability::ShortlistImport,
    Capability::ShortlistExport,      Capability::Analysis,
    Capability::TervaneMod,
};

// JSON texts ("fm26", "NONE", "memory_read", ...).
std::string_view json_name(EditionId value);
std::string_view json_name(IdentitySource value);
std::string_view json_name(SupportStatus value);
std::string_view json_name(UnavailableReason value);
std::string_view json_name(Stage value);
std::string_view json_name(Capability value);
std::string_view json_name(Kind value);

// Display texts of the log ("SupportedNewerPatch", "ReleaseAccepted", "NoGame").
std::string_view display_name(SupportStatus value);
std::string_view display_name(Stage value);
std::string_view display_name(ConnState value);

// The edition whose record holds a major version: 26 and 27, anything else unknown.
EditionId edition_of_major(unsigned major);

} // namespace tessary::compat

template <> struct tessary::json::Enum<tessary::compat::UnavailableReason> {
    using E = tessary::compat::UnavailableReason;
    static constexpr std::array variants{variant(E::NotCertified, "not_certified"),
                                         variant(E::UnsupportedVersion, "unsupported_version"),
                                         variant(E::UnknownBuild, "unknown_build")};
};

template <> struct tessary::json::Enum<tessary::compat::Stage> {
    using E = tessary::compat::Stage;
    static constexpr std::array variants{
        variant(E::None, "NONE"),
        variant(E::RecognisedBuild, "RECOGNISED_BUILD"),
        variant(E::FileFormat, "FILE_FORMAT"),
        variant(E::MemoryStructures, "MEMORY_STRUCTURES"),
        variant(E::CareerData, "CAREER_DATA"),
        variant(E::FeatureVerified, "FEATURE_VERIFIED"),
        variant(E::ReleaseAccepted, "RELEASE_ACCEPTED"),
    };
};

template <> struct tessary::json::Enum<tessary::compat::Capability> {
    using E = tessary::compat::Capability;
    static constexpr std::array variants{
        variant(E::RunningGameDetection, "running_game_detection"),
        variant(E::MemoryRead, "memory_read"),
        variant(E::SaveFileDecode, "save_file_decode"),
        variant(E::CareerMapping, "career_mapping"),
        variant(E::PlayerClubRecords, "player_club_records"),
        variant(E::RolesPositions, "roles_positions"),
        variant(E::TacticImport, "tactic_import"),
        variant(E::ShortlistImport, "shortlist_import"),
        variant(E::ShortlistExport, "shortlist_export"),
        variant(E::Analysis, "analysis"),
        variant(E::TervaneMod, "tervane_mod"),
    };
};

template <> struct tessary::json::Enum<tessary::compat::Kind> {
    using E = tessary::compat::Kind;
    static constexpr std::array variants{variant(E::Loan, "loan"), variant(E::StaffReserves, "staffReserves"),
                                         variant(E::StaffYouth, "staffYouth")};
};
