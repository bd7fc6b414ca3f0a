#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/managed_states.hpp"
#include "compat/gate_context.hpp"
#include "core/result.hpp"
#include "reader/gameversion.hpp"
#include "reader/release_identity.hpp"

// The gate before a read: runs after the game process has been found and before a byte of its memory is
// read. It confirms the game's version, decides the edition and, for FM27, fingerprints game_plugin.dll
// and settles the basis on which the read may go ahead. A refusal is the machine-readable code
// "compat:read_refused:{class}:{version}" that the calling command answers as its error. Log lines begin
// with the caller's label ("load_game", "scout_populate", "national_squads", "native read",
// "fast_reload").
namespace tessary::compat {

struct PreflightAccepted {
    reader::GameVersion version;
    app::Edition edition = app::Edition::Fm26;
    reader::SupportBasis basis;
};
// Accepted, or refused with the refusal code.
using PreflightOutcome = Result<PreflightAccepted>;

// The switch that checks a certified build like an uncertified one.
inline constexpr std::string_view FORCE_CONTRACT_SWITCH = "FMT_COMPAT_FORCE_CONTRACT";

// A readable FM26 version is accepted; anything else gets the user text that explains the refusal.
Result<reader::GameVersion> unsupported_version_message(const reader::VersionReading& reading);

// The FM26-only preflight of the native reads.
Result<app::Edition> native_read_preflight(std::uint32_t pid, std::string_view label,
                                           const GateContext& context = live_gate_context());

// The preflight of the full load and of the reads built on it (FM26 and FM27).
PreflightOutcome load_game_preflight(std::uint32_t pid, std::string_view label,
                                     const GateContext& context = live_gate_context());

// The core: the basis of a version already read; for FM27 the release of game_plugin.dll decides.
Result<reader::SupportBasis> game_version_preflight(std::uint32_t pid, const reader::VersionReading& reading,
                                                    std::string_view label,
                                                    const GateContext& context = live_gate_context());

// With the switch on, a certified basis becomes contract-required; every other basis stays.
reader::SupportBasis force_contract_switch(reader::SupportBasis basis, const EnvReader& env = process_env);

// "Fm26" / "Fm27", as the gates' log lines write the edition.
std::string_view edition_log_form(app::Edition edition) noexcept;

} // namespace tessary::compat
