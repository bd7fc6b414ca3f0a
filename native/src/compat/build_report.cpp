/*
 * Composes the text report of a game build. A refused read kept in the context's slots comes
 * first; without one, the running game is chosen, its loaded plugin fingerprinted and its version
 * read, and result_of words the outcome of the support decision. Both paths end in
 * format_build_report, so they share one layout. No game or no loaded plugin gives no report, but
 * a plugin that cannot be fingerprinted still gives one.
 */
#include "compat/build_report.hpp"

#include <fmt/format.h>

#include "app/identity.hpp"
#include "compat/build_identity.hpp"
#include "compat/gate_context.hpp"
#include "compat/preflight.hpp"
#include "compat/registry.hpp"
#include "compat/validated_on_read.hpp"
#include "fmgame/install_detection.hpp"

namespace tessary::compat {

namespace {

// Pads to eight hex digits, so 0x1A2B prints as 0x00001A2B; a field that was not read prints as
// "unknown".
std::string hex_or_unknown(const std::optional<std::uint32_t>& value) {
    return value ? fmt::format("0x{:08X}", *value) : std::string("unknown");
}

// Names the two PE machine codes for x64 and ARM64; other values stay visible as hex, such as
// 0x014C.
std::string machine_text(const std::optional<std::uint16_t>& machine) {
    if (!machine) return "unknown";
    if (*machine == 0x8664) return "x64";
    if (*machine == 0xAA64) return "arm64";
    return fmt::format("0x{:04X}", *machine);
}

// Majors 26 and 27 take their label from the registry and fall back to the numbered form if it has
// no record; other majors get the numbered form directly.
std::string game_label_of(const reader::VersionReading& reading) {
    const auto* version = std::get_if<reader::GameVersion>(&reading);
    if (!version) return "Football Manager (unknown edition)";
    if (version->major == 26 || version->major == 27) {
        const auto* record = edition_record_of(compat_registry(), edition_of_major(version->major));
        if (record) return record->label;
    }
    return fmt::format("Football Manager {}", version->major);
}

// What the system will do with a read of this build.
std::string result_of(std::uint32_t pid, const reader::VersionReading& reading,
                      const std::string& version_text, const reader::PluginFingerprint& fingerprint,
                      const std::optional<std::string>& read_failure, const GameProbes& probes) {
    const auto* version = std::get_if<reader::GameVersion>(&reading);
    // FM27 skips this check, since its answer depends on the binary and not on the version alone.
    // For the rest, a refusal ends here with the message as its text. The code below dereferences
    // version, so a reading without one has to be refused at this point.
    if (!version || version->major != 27) {
        auto accepted = unsupported_version_message(reading);
        if (!accepted) return fmt::format("refused. {}", accepted.error());
    }
    // Only the FM27 decision takes the fingerprint, the release pins and the read failure; for
    // FM26 the version is enough.
    auto basis =
        version->major == 27
            ? reader::decide_support_basis(27, fingerprint, probes.release_pins(reading), read_failure)
            : reader::fm26_support_basis(*version);
    if (std::holds_alternative<reader::ByMajor>(basis))
        return "none: this patch is validated; each read is still checked before it is saved.";
    if (std::holds_alternative<reader::Certified>(basis)) return "none: this is a certified binary.";
    // std::get throws for any other alternative, so ByMajor and Certified must be handled before
    // it, and a new kind of basis needs its own branch above. The closing remark appears only if
    // both this process and this version text match the last validated read.
    return fmt::format("none expected: not a certified binary ({}), so each read is checked against the data "
                       "contract before anything is written{}.",
                       std::get<reader::ContractRequired>(basis).why,
                       validated_on_read_matches(pid, version_text) ? "; this game's last read passed it"
                                                                    : "");
}

} // namespace

std::string format_build_report(std::string_view app_version, const BuildReportInputs& inputs) {
    const auto& f = inputs.fingerprint;
    // Both marks are needed to call the size unknown; a zero size with a real digest prints as "0
    // bytes".
    std::string plugin = f.size == 0 && f.sha256 == "unavailable"
                             ? fmt::format("Plugin: {} size unknown", f.file_name)
                             : fmt::format("Plugin: {} {} bytes", f.file_name, f.size);
    // The arguments fill the placeholders by position, so a new line needs its argument at the
    // same place. The path is printed as the fingerprint holds it and must already be redacted by
    // then.
    return fmt::format("FM Tessary build report. It contains no game files, no saves and no user name.\n"
                       "FM Tessary: {}\n"
                       "Game: {} {}\n"
                       "{}\n"
                       "SHA-256: {}\n"
                       "PE: timestamp {} image size {} machine {}\n"
                       "Store (from install markers): {}\n"
                       "Install path: {}\n"
                       "Result: {}",
                       app_version, inputs.game_label, inputs.version_text, plugin, f.sha256,
                       hex_or_unknown(f.pe_timestamp), hex_or_unknown(f.image_size), machine_text(f.machine),
                       reader::install_store_name(f.store), f.path, inputs.result);
}

std::optional<std::string> compose_build_report(const GateContext& context) {
    // The refused report wins even while a game is running, because it describes the read that the
    // user saw fail. Slots may be null, which leads straight to the running game.
    if (context.slots)
        if (auto refused = context.slots->refused_report())
            return format_build_report(app::VERSION, *refused);

    const auto& probes = context.probes;
    auto games = fmgame::running_games(probes.game_processes(), probes.version_of, identity_from_version);
    const auto* chosen = fmgame::choose_game_process(games);
    if (!chosen) return std::nullopt;
    auto path = probes.loaded_plugin(chosen->pid);
    if (!path) return std::nullopt;

    std::optional<std::string> read_failure;
    reader::PluginFingerprint fingerprint;
    if (auto computed = probes.fingerprint(*path)) {
        fingerprint = std::move(*computed);
    } else {
        read_failure = computed.error();
        fingerprint = reader::unreadable_plugin_fingerprint(*path);
    }

    // The label and the result need the raw reading and not the identity, so the version is asked
    // for again by pid; if that yields no version, the report says "unreadable".
    auto reading = probes.version_of(chosen->pid);
    const auto* version = std::get_if<reader::GameVersion>(&reading);
    std::string version_text = version ? reader::format_game_version(*version) : "unreadable";
    BuildReportInputs inputs{
        version_text, game_label_of(reading), fingerprint,
        result_of(chosen->pid, reading, version_text, fingerprint, read_failure, probes)};
    return format_build_report(app::VERSION, inputs);
}

std::optional<std::string> compose_build_report(const app::AppHandle&) {
    return compose_build_report(live_gate_context());
}

} // namespace tessary::compat
