/*
 * Decides from a version reading whether a game may be read and on what basis, before the read
 * starts. Both entry preflights take the reading from the context's probes; the native one stops
 * at the FM26 check, while the load one also admits major 27 and then asks game_version_preflight
 * for the basis. For major 27 that function fingerprints the plugin, compares it with the release
 * pins and leaves the fingerprint in the context's slots, where the gate after the read picks it
 * up. A refusal logs an explanation but returns only a classified code.
 */
#include "compat/preflight.hpp"

#include <fmt/format.h>

#include "logging/log.hpp"
#include "reader/log_targets.hpp"

namespace tessary::compat {

namespace {

template <class T> std::string optional_debug(const std::optional<T>& value) {
    return value ? fmt::format("Some({})", *value) : std::string("None");
}

} // namespace

std::string_view edition_log_form(app::Edition edition) noexcept {
    return edition == app::Edition::Fm26 ? "Fm26" : "Fm27";
}

// Major 26 is the only reading that passes, whatever its minor parts. A version of any other major
// is named in the text, while a reading without a version is explained by what the install folder
// gave, for example "its install folder says FM27".
Result<reader::GameVersion> unsupported_version_message(const reader::VersionReading& reading) {
    if (const auto* version = std::get_if<reader::GameVersion>(&reading)) {
        if (version->major == 26) return *version;
        return fail(fmt::format("This version of FM Tessary supports Football Manager 26. The running game "
                                "reports version {}. Reading it could store incorrect data, so the read was "
                                "stopped before it started. Please check for a FM Tessary update.",
                                reader::format_game_version(*version)));
    }
    std::string why = "no edition in the install path";
    if (const auto* folder = std::get_if<reader::VersionFromInstallFolder>(&reading))
        why = fmt::format("its install folder says FM{}", folder->major);
    return fail(fmt::format("The running game's version could not be read ({}). FM Tessary only reads a "
                            "Football Manager whose version it can confirm, so the read was stopped before "
                            "it started.",
                            why));
}

Result<app::Edition> native_read_preflight(std::uint32_t pid, std::string_view label,
                                           const GateContext& context) {
    // The reading is kept beside the accepted version because a refusal classifies the whole
    // reading, including the case where it holds no version.
    auto reading = context.probes.version_of(pid);
    auto accepted = unsupported_version_message(reading);
    if (!accepted) {
        log::error(reader::GAMEVERSION_LOG_TARGET, "{}: preflight REFUSED before any read — {}", label,
                   accepted.error());
        return fail(reader::classify_build(reading));
    }
    log::info(reader::GAMEVERSION_LOG_TARGET, "{}: preflight FM build {} -> {}", label,
              reader::format_game_version(*accepted), edition_log_form(app::Edition::Fm26));
    // A constant is enough here, since unsupported_version_message lets nothing but major 26
    // through.
    return app::Edition::Fm26;
}

PreflightOutcome load_game_preflight(std::uint32_t pid, std::string_view label, const GateContext& context) {
    auto reading = context.probes.version_of(pid);
    reader::GameVersion version;
    app::Edition edition = app::Edition::Fm26;
    const auto* read = std::get_if<reader::GameVersion>(&reading);
    // Major 27 has to be picked out first: unsupported_version_message would refuse it like every
    // other major that is not 26.
    if (read && read->major == 27) {
        version = *read;
        edition = app::Edition::Fm27;
    } else {
        auto accepted = unsupported_version_message(reading);
        if (!accepted) {
            // These words are fixed whatever the caller: the page's support texts quote them.
            log::error(reader::GAMEVERSION_LOG_TARGET, "load_game: preflight REFUSED before any read — {}",
                       accepted.error());
            return fail(reader::classify_build(reading));
        }
        version = std::move(*accepted);
    }
    log::info(reader::GAMEVERSION_LOG_TARGET, "{}: preflight FM build {} -> {}", label,
              reader::format_game_version(version), edition_log_form(edition));
    // The reading still holds its version at this point, because the one moved into the result is
    // a separate copy. A refusal from this call is passed on unchanged by TRY.
    auto basis = TRY(game_version_preflight(pid, reading, label, context));
    return PreflightAccepted{std::move(version), edition, std::move(basis)};
}

Result<reader::SupportBasis> game_version_preflight(std::uint32_t pid, const reader::VersionReading& reading,
                                                    std::string_view label, const GateContext& context) {
    const auto* version = std::get_if<reader::GameVersion>(&reading);
    // load_game_preflight never gets here without a version, as it has already refused such a
    // reading; the branch serves direct callers.
    if (!version) return reader::ByMajor{};
    // Every major other than 27 takes the FM26 rule and returns early, so no plugin is looked up
    // and the fingerprint slot keeps what it held before.
    if (version->major != 27) {
        auto basis = reader::fm26_support_basis(*version);
        if (const auto* required = std::get_if<reader::ContractRequired>(&basis))
            log::info(reader::GAMEVERSION_LOG_TARGET,
                      "{}: {} — the data contract decides before anything is written", label, required->why);
        return basis;
    }

    const auto& probes = context.probes;
    auto path = probes.locate_plugin(pid);
    if (!path) {
        log::error(reader::GAMEVERSION_LOG_TARGET,
                   "{}: preflight REFUSED before any read — game_plugin.dll was found neither in the process "
                   "nor in its install",
                   label);
        return fail(reader::classify_build(reading));
    }

    // A plugin file that can't be read does not refuse the game. The failure text travels on to
    // decide_support_basis, which weighs it together with the partial fingerprint.
    std::optional<std::string> read_failure;
    reader::PluginFingerprint fingerprint;
    if (auto computed = probes.fingerprint(*path)) {
        fingerprint = std::move(*computed);
    } else {
        read_failure = computed.error();
        fingerprint = reader::unreadable_plugin_fingerprint(*path);
        // The file is out of reach, but the module mapped in the game still shows its PE header.
        if (auto head = probes.plugin_head(pid)) {
            auto fields = reader::pe_header_fields(*head);
            // Only these three fields come from the mapped module; the others keep what
            // unreadable_plugin_fingerprint set for the path.
            fingerprint.pe_timestamp = fields.pe_timestamp;
            fingerprint.image_size = fields.image_size;
            fingerprint.machine = fields.machine;
        }
    }
    log::info(reader::GAMEVERSION_LOG_TARGET,
              "{}: plugin fingerprint — {} bytes, sha256 {}, pe_timestamp {}, image {}, store {}{}", label,
              fingerprint.size, fingerprint.sha256, optional_debug(fingerprint.pe_timestamp),
              optional_debug(fingerprint.image_size), reader::install_store_name(fingerprint.store),
              read_failure ? fmt::format(" (file unreadable: {})", *read_failure) : std::string());

    auto pins = probes.release_pins(reading);
    // The switch is applied to the finished decision, so the log lines below and the caller both
    // see the basis after any downgrade.
    auto basis =
        force_contract_switch(reader::decide_support_basis(27, fingerprint, pins, read_failure), probes.env);
    auto text = reader::format_game_version(*version);
    if (const auto* required = std::get_if<reader::ContractRequired>(&basis)) {
        log::info(
            reader::GAMEVERSION_LOG_TARGET,
            "{}: build {} is not a certified binary ({}) — the data contract decides before anything is "
            "written",
            label, text, required->why);
    } else if (const auto* certified = std::get_if<reader::Certified>(&basis)) {
        log::info(reader::GAMEVERSION_LOG_TARGET,
                  "{}: certified build {} — game_plugin.dll size + sha256 match ({})", label, text,
                  certified->distribution.value_or("unlabelled pin"));
    }
    // Stored after the basis is settled and even when the basis is contract-required, since a
    // later refusal takes the store name and its build report from here. A context without slots
    // skips it.
    if (context.slots) context.slots->store_fingerprint(fingerprint);
    return basis;
}

reader::SupportBasis force_contract_switch(reader::SupportBasis basis, const EnvReader& env) {
    // The basis is tested before the switch, so the switch can only turn a certified basis into a
    // stricter one and never loosens a contract-required or by-major basis.
    if (std::holds_alternative<reader::Certified>(basis) && switch_on(env, FORCE_CONTRACT_SWITCH))
        return reader::ContractRequired{
            "FMT_COMPAT_FORCE_CONTRACT=1 (test switch: certified binary checked as an uncertified one)"};
    return basis;
}

} // namespace tessary::compat
