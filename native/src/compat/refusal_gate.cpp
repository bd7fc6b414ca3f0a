/*
 * Turns the verdict of the data-contract checks into permission to write or a refusal. The outer
 * functions build the contract and run the checks on the players, and judge_contract_checks
 * combines the verdict with the basis from the preflight and a test switch. An accepted read may
 * be recorded as validated; a refused one clears that record, stores a report in the context's
 * slots and returns a short code. The report relies on the fingerprint the preflight left in the
 * same slots, with a placeholder when there is none.
 */
#include "compat/refusal_gate.hpp"

#include <fmt/format.h>

#include "compat/preflight.hpp"
#include "compat/registry.hpp"
#include "compat/support.hpp"
#include "compat/validated_on_read.hpp"
#include "core/panic.hpp"
#include "logging/log.hpp"
#include "reader/log_targets.hpp"

namespace tessary::compat {

namespace {

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string text;
    for (const auto& part : parts) {
        // The separator depends on the text so far, not on the position: "a" and "b" give "a, b",
        // while an empty first part adds nothing and gets no separator after it.
        if (!text.empty()) text += separator;
        text += part;
    }
    return text;
}

} // namespace

reader::PluginFingerprint placeholder_fingerprint() {
    reader::PluginFingerprint fingerprint;
    fingerprint.file_name = "game_plugin.dll";
    fingerprint.sha256 = "unavailable";
    return fingerprint;
}

std::string edition_game_label(app::Edition edition) {
    auto id = edition == app::Edition::Fm26 ? EditionId::Fm26 : EditionId::Fm27;
    const auto* record = edition_record_of(compat_registry(), id);
    // The registry's validation demands both editions, so a missing record means the built-in
    // document itself is broken, and no read result could express that.
    if (!record) PANIC("compiled-in compat registry lacks the edition {}", json_name(id));
    return record->label;
}

VoidResult judge_contract_checks(const GatedRead& read, std::size_t player_count,
                                 const ContractReport& checks, const GateContext& context) {
    bool forced = switch_on(context.probes.env, FORCE_REFUSE_SWITCH);
    auto verdict = report_verdict(checks);
    auto summary = report_text(checks);
    auto edition = edition_log_form(read.edition);
    bool contract_required = std::holds_alternative<reader::ContractRequired>(read.basis);

    bool refuse = forced;
    if (forced) {
        log::warn(reader::GAMEVERSION_LOG_TARGET,
                  "{}: FMT_COMPAT_FORCE_REFUSE=1 (test switch) — refusing this read whatever its verdict",
                  read.label);
    } else {
        // A failed verdict refuses on every basis. An inconclusive one refuses only when the basis
        // is contract-required, because there the checks are the only evidence for the build; a
        // certified or by-major basis lets the write go ahead.
        refuse = verdict == ContractVerdict::Failed ||
                 (verdict == ContractVerdict::Inconclusive && contract_required);
    }

    if (!refuse) {
        // The record is made only for a build that had to prove itself and passed. A certified or
        // by-major read is logged with its basis but leaves the record untouched.
        if (verdict == ContractVerdict::Passed && contract_required) {
            log::info(reader::GAMEVERSION_LOG_TARGET,
                      "{}: {} build {} is not a validated binary ({}); {} — reading it", read.label, edition,
                      read.version_text, std::get<reader::ContractRequired>(read.basis).why, summary);
            record_validated_on_read(read.pid, read.version_text);
        } else {
            log::info(reader::GAMEVERSION_LOG_TARGET, "{}: {} build {} ({}); {}", read.label, edition,
                      read.version_text, reader::support_basis_debug(read.basis), summary);
        }
        return {};
    }

    // Cleared before anything else is reported, so a record from an earlier accepted read doesn't
    // outlive this refusal.
    clear_validated_on_read();
    log::error(reader::GAMEVERSION_LOG_TARGET, "{}: REFUSED to write — {} build {} ({}); {}", read.label,
               edition, read.version_text, reader::support_basis_debug(read.basis), summary);

    std::optional<reader::PluginFingerprint> kept;
    if (context.slots) kept = context.slots->fingerprint();
    auto fingerprint = kept ? std::move(*kept) : placeholder_fingerprint();

    std::string reason = forced ? "refused by the FMT_COMPAT_FORCE_REFUSE test switch"
                         : verdict == ContractVerdict::Inconclusive ? "inconclusive"
                                                                    : "failed";
    std::string code;
    std::string explanation;
    // An empty read is named first, because with no players the checks say nothing about the
    // build: version 27.0.1 then gives "compat:read_refused:no_players:27.0.1". Under the test
    // switch this case is skipped, and the basis alone picks between the two codes below.
    if (!forced && player_count == 0) {
        code = fmt::format("compat:read_refused:no_players:{}", read.version_text);
        explanation = "No players were found: no career was loaded in the game, or it was still loading.";
    } else if (contract_required) {
        // An FM26 patch newer than the validated ones is contract-checked too and carries this code; the
        // store is that of the last FM27 fingerprint of the run, or "unknown".
        code = fmt::format("compat:read_refused:fm27_contract:{}:{}",
                           reader::install_store_name(fingerprint.store), read.version_text);
        explanation = fmt::format("Not a validated binary because {}.",
                                  std::get<reader::ContractRequired>(read.basis).why);
    } else {
        code = fmt::format("compat:read_refused:read_check:{}", read.version_text);
        explanation = "A validated build, so the read itself did not hold together.";
    }
    // The result text needs the checks and the reason but not the fingerprint, whose store name
    // has already gone into the code above. That order matters, since the fingerprint is moved
    // into the report next.
    auto result =
        fmt::format("refused. FM Tessary read the game but could not establish that it interprets this "
                    "read safely ({}), so nothing was written and the earlier data is unchanged. {} "
                    "Checks not passed: {}. {}",
                    reason, explanation, join(unpassed_check_names(checks.checks), ", "), summary);
    if (context.slots)
        context.slots->store_refused_report(BuildReportInputs{std::string(read.version_text),
                                                              edition_game_label(read.edition),
                                                              std::move(fingerprint), std::move(result)});
    // The caller gets only the code; the full wording stays in the slots and is dropped when the
    // context has none.
    return fail(std::move(code));
}

VoidResult contract_gate(std::uint32_t pid, std::string_view version_text, app::Edition edition,
                         const reader::SupportBasis& basis, const std::vector<reader::NativePlayer>& players,
                         const IdentitySample& contract, std::string_view label, const GateContext& context) {
    auto checks = player_contract_checks(players, contract);
    // GatedRead keeps a reference to the basis and views of the texts. The temporary lives until
    // the call returns, so the caller's objects are enough and nothing is copied.
    return judge_contract_checks(GatedRead{pid, version_text, edition, basis, label}, players.size(), checks,
                                 context);
}

VoidResult contract_gate_for_read(std::uint32_t pid, std::string_view version_text, app::Edition edition,
                                  const reader::SupportBasis& basis,
                                  const std::vector<reader::NativePlayer>& players,
                                  const reader::MemorySource& source, std::string_view label,
                                  const GateContext& context) {
    // The contract is sampled from the same memory source and the same players that are judged, so
    // it has to be built while that source can still be read.
    auto contract = build_data_contract(source, players);
    return contract_gate(pid, version_text, edition, basis, players, contract, label, context);
}

} // namespace tessary::compat
