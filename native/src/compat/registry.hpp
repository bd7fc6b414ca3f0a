#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "compat/enums.hpp"
#include "core/result.hpp"
#include "reader/game_identity.hpp"
#include "json/decode.hpp"
#include "json/record.hpp"

// The compiled-in compatibility registry: per game edition, the recognised builds (and for FM27 the
// certified distributed copies of a build), the verified container-file signatures, and how far each
// capability is certified. It is loaded and validated once per process and never changes afterwards.
namespace tessary::compat {

inline constexpr std::string_view REGISTRY_SCHEMA = "fmt.compat.registry/1";

// The certified copy of FM27 27.0.0+2486695 must be pinned by the SHA-256 of its game_plugin.dll. That
// digest is not known to this build, so the pin holds this placeholder: it is well formed, matches no real
// file, and therefore every real FM27 copy fails the pin check (the product-text lookups are unaffected).
inline constexpr std::string_view FM27_PLUGIN_SHA256_PLACEHOLDER =
    "0000000000000000000000000000000000000000000000000000000000000000";

struct Evidence {
    std::string kind;
    std::string ref;
};

// One certified distributed copy of a build; the reader's release identification compares module files
// with these.
using reader::ReleasePin;

struct BuildRecord {
    std::string product;
    std::vector<Evidence> evidence;
    std::optional<ReleasePin> release;
};

// One verified signature of a container-file member.
struct FormatSig {
    std::string member;
    std::string tag;
    std::string version;
    std::vector<Evidence> evidence;
};

struct CapRecord {
    Stage stage = Stage::None;
    std::vector<std::string> inventory;
    std::vector<Evidence> evidence;
    std::vector<std::string> not_covered;
};

struct EditionRecord {
    std::uint16_t major = 0;
    std::string label;
    std::vector<BuildRecord> recognised_builds;
    std::map<std::string, std::vector<FormatSig>> file_formats;
    std::map<Capability, CapRecord> capabilities;
};

struct Registry {
    std::string schema;
    std::vector<std::string> stages;
    std::map<std::string, EditionRecord> editions;
};

// The built-in document, exactly as compiled in.
std::string_view builtin_registry_document();

// Parses a registry document and validates it; a parse failure reads "compat registry: {fault}", a
// validation failure gives the message of the first broken rule.
Result<Registry> load_compat_registry(std::string_view text);

// The rules the lookups rely on, in order; the first broken rule ends the check with its message.
VoidResult validate_registry(const Registry& registry);

// Loads a document that is built into the program; one that does not load is a defect of the build and
// panics with "compiled-in compat registry is valid: {error}".
Registry load_compiled_in_registry(std::string_view text);

// The process-wide registry, loaded from the built-in document on first use (the first callers wait for
// that single load). A built-in document that does not load is a defect of the build: it panics with
// "compiled-in compat registry is valid: {error}".
const Registry& compat_registry();

// The edition record for "fm26" or "fm27", or nullptr (any other edition, or absent from the document).
const EditionRecord* edition_record_of(const Registry& registry, EditionId edition);

} // namespace tessary::compat

template <> struct tessary::json::Record<tessary::compat::Evidence> {
    using T = tessary::compat::Evidence;
    static constexpr std::string_view name = "Evidence";
    static constexpr auto fields = std::tuple{field("kind", &T::kind), field("ref", &T::ref)};
};

template <> struct tessary::json::Record<tessary::compat::BuildRecord> {
    using T = tessary::compat::BuildRecord;
    static constexpr std::string_view name = "BuildRecord";
    static constexpr auto fields = std::tuple{field("product", &T::product), field("evidence", &T::evidence),
                                              field("release", &T::release)};
};

template <> struct tessary::json::Record<tessary::compat::FormatSig> {
    using T = tessary::compat::FormatSig;
    static constexpr std::string_view name = "FormatSig";
    static constexpr auto fields = std::tuple{field("member", &T::member), field("tag", &T::tag),
                                              field("version", &T::version), field("evidence", &T::evidence)};
};

template <> struct tessary::json::Record<tessary::compat::CapRecord> {
    using T = tessary::compat::CapRecord;
    static constexpr std::string_view name = "CapRecord";
    static constexpr auto fields =
        std::tuple{field("stage", &T::stage), field("inventory", &T::inventory),
                   field("evidence", &T::evidence), field("not_covered", &T::not_covered, defaulted)};
};

template <> struct tessary::json::Record<tessary::compat::EditionRecord> {
    using T = tessary::compat::EditionRecord;
    static constexpr std::string_view name = "EditionRecord";
    static constexpr auto fields =
        std::tuple{field("major", &T::major), field("label", &T::label),
                   field("recognised_builds", &T::recognised_builds), field("file_formats", &T::file_formats),
                   field("capabilities", &T::capabilities)};
};

template <> struct tessary::json::Record<tessary::compat::Registry> {
    using T = tessary::compat::Registry;
    static constexpr std::string_view name = "Registry";
    static constexpr auto fields =
        std::tuple{field("schema", &T::schema), field("stages", &T::stages), field("editions", &T::editions)};
};

// The capabilities of an edition: an object keyed by capability name, a repeated key keeping its last
// value, an unknown name refused like any unknown variant.
template <> struct tessary::json::Decoder<std::map<tessary::compat::Capability, tessary::compat::CapRecord>> {
    static Result<std::map<tessary::compat::Capability, tessary::compat::CapRecord>>
    decode(const Value& value);
};
