#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "app/managed_states.hpp"
#include "compat/contract.hpp"
#include "compat/gate_context.hpp"
#include "core/result.hpp"
#include "reader/memory.hpp"
#include "reader/record.hpp"
#include "reader/release_identity.hpp"

// The gate after a read and before anything is written: weighs the verdicts of the read's data-contract
// checks against the basis the preflight settled, and lets the write proceed or refuses it. A refusal
// answers "compat:read_refused:{no_players|fm27_contract|read_check}:..." and keeps the full explanation
// for the build report. The gate writes nothing itself; a refused read leaves every database as it was.
namespace tessary::compat {

// The switch that refuses every read whatever its verdict.
inline constexpr std::string_view FORCE_REFUSE_SWITCH = "FMT_COMPAT_FORCE_REFUSE";

// The read being judged.
struct GatedRead {
    std::uint32_t pid = 0;
    std::string_view version_text;
    app::Edition edition = app::Edition::Fm26;
    const reader::SupportBasis& basis;
    std::string_view label;
};

// The decision over checks already made; `player_count` is how many players the read delivered.
VoidResult judge_contract_checks(const GatedRead& read, std::size_t player_count,
                                 const ContractReport& checks,
                                 const GateContext& context = live_gate_context());

// Checks the read's players against the read's data contract and decides.
VoidResult contract_gate(std::uint32_t pid, std::string_view version_text, app::Edition edition,
                         const reader::SupportBasis& basis, const std::vector<reader::NativePlayer>& players,
                         const IdentitySample& contract, std::string_view label,
                         const GateContext& context = live_gate_context());

// The same, with the data contract built from game memory first.
VoidResult contract_gate_for_read(std::uint32_t pid, std::string_view version_text, app::Edition edition,
                                  const reader::SupportBasis& basis,
                                  const std::vector<reader::NativePlayer>& players,
                                  const reader::MemorySource& source, std::string_view label,
                                  const GateContext& context = live_gate_context());

// The fingerprint a refusal reports when no FM27 preflight left one.
reader::PluginFingerprint placeholder_fingerprint();

// The registry's label of the edition ("Football Manager 26", "Football Manager 27").
std::string edition_game_label(app::Edition edition);

} // namespace tessary::compat
