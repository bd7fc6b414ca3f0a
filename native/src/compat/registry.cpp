/*
 * Loads the compatibility registry from JSON, checks it against fixed rules and hands out its
 * edition records. Text is parsed, decoded through the record descriptions and then validated, and
 * the first fault is returned as a message. The lookups elsewhere can therefore count on both
 * expected editions, all capabilities and the required format lists being present. The
 * process-wide copy takes the same path once and panics instead of returning an error.
 */
#include "compat/registry.hpp"

#include <set>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/panic.hpp"
#include "json/describe.hpp"
#include "json/parse.hpp"

namespace tessary::json {

Result<std::map<compat::Capability, compat::CapRecord>>
Decoder<std::map<compat::Capability, compat::CapRecord>>::decode(const Value& value) {
    if (detail::kind_of(value) != detail::Kind::Object) return fail(invalid_type(value, "a map"));
    std::map<compat::Capability, compat::CapRecord> out;
    for (std::size_t at : detail::distinct_members(value)) {
        // The key is wrapped in a JSON string value so that the ordinary capability decoder judges
        // it, with the same error for an unknown name as anywhere else.
        auto capability =
            TRY(Decoder<compat::Capability>::decode(Value(std::string(detail::member_key(value, at)))));
        auto record = TRY(Decoder<compat::CapRecord>::decode(detail::member_value(value, at)));
        out.insert_or_assign(capability, std::move(record));
    }
    return out;
}

} // namespace tessary::json

namespace tessary::compat {

namespace {

struct EditionExpectation {
    EditionId edition;
    std::uint16_t major;
};

// Each key is tied to its major, so a record filed under the wrong edition is caught by its
// number.
constexpr EditionExpectation EXPECTED_EDITIONS[] = {{EditionId::Fm26, 26}, {EditionId::Fm27, 27}};

// The file-format lists every edition must have, in the order they are checked.
constexpr std::string_view REQUIRED_FORMAT_LISTS[] = {"tactic", "shortlist_player", "shortlist_staff",
                                                      "save"};
// The lists whose signature versions are header bytes (the save list holds game versions instead).
constexpr std::string_view HEADER_FORMAT_LISTS[] = {"tactic", "shortlist_player", "shortlist_staff"};

constexpr std::string_view KNOWN_DISTRIBUTIONS[] = {"steam", "epic", "microsoft_store"};

// A list of texts as the messages show it: ["A", "B"].
template <class Range> std::string quoted_list(const Range& texts) {
    std::string out = "[";
    bool first = true;
    for (const auto& text : texts) {
        if (!first) out += ", ";
        first = false;
        out += json::debug_quote(text);
    }
    return out + "]";
}

// An empty text passes, so callers test the length as well.
bool is_lower_hex(std::string_view text) {
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// The first `count` characters of a text (whole UTF-8 sequences).
std::string_view leading_chars(std::string_view text, std::size_t count) {
    std::size_t at = 0;
    for (std::size_t taken = 0; taken < count && at < text.size(); ++taken) {
        ++at;
        // UTF-8 continuation bytes have the bit pattern 10xxxxxx, which the mask 0xC0 reduces to
        // 0x80. For "é1" and a count of 1, the first step takes byte C3 and this loop takes A9, so
        // the cut falls after two bytes and not inside the letter.
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
            ++at;
    }
    return text.substr(0, at);
}

std::string distribution_debug(const std::optional<std::string>& distribution) {
    return distribution ? fmt::format("Some({})", json::debug_quote(*distribution)) : std::string("None");
}

bool has_pinned_build(const EditionRecord& record) {
    for (const auto& build : record.recognised_builds)
        if (build.release) return true;
    return false;
}

// Walks the full list of capabilities, not the entries of the record, so that an absent one is
// noticed.
VoidResult validate_capabilities(std::string_view key, const EditionRecord& record) {
    for (Capability capability : ALL_CAPABILITIES) {
        std::string_view name = json_name(capability);
        auto found = record.capabilities.find(capability);
        if (found == record.capabilities.end())
            return fail(fmt::format("{}: capability {} missing", key, name));
        const CapRecord& cap = found->second;
        if (cap.inventory.empty()) return fail(fmt::format("{}: {} names no inventory feature", key, name));
        // Stage None is the only stage that may stand without evidence.
        if (cap.stage != Stage::None && cap.evidence.empty())
            return fail(fmt::format("{}: {} is at {} with no evidence", key, name, display_name(cap.stage)));
        // Major 26 is exempt because it may carry no release pins at all, as validate_pins
        // enforces. Any other major needs at least one pinned build before a capability can claim
        // this stage.
        if (cap.stage == Stage::ReleaseAccepted && record.major != 26 && !has_pinned_build(record))
            return fail(fmt::format("{}: {} is RELEASE_ACCEPTED but major {} is not supported", key, name,
                                    record.major));
        // An exclusion must repeat an inventory entry exactly; a misspelt one would otherwise
        // exclude nothing without anyone noticing.
        for (const auto& excluded : cap.not_covered) {
            bool listed = false;
            for (const auto& feature : cap.inventory)
                listed = listed || feature == excluded;
            if (!listed)
                return fail(fmt::format("{}: {} lists {} as not covered, but it is not in its inventory", key,
                                        name, excluded));
        }
    }
    return {};
}

VoidResult validate_pins(std::string_view key, const EditionRecord& record) {
    // Both sets span all builds of one edition, so a clash between two different builds is found
    // too. They start empty for each edition.
    std::set<std::string> digests;
    std::set<std::pair<std::string, std::optional<std::string>>> products;
    for (const auto& build : record.recognised_builds) {
        if (!build.release) continue;
        const ReleasePin& pin = *build.release;
        // Uniqueness is tested before the digest's form, so the text may still have any length or
        // content here; the message therefore shortens it by whole characters.
        if (!digests.insert(pin.plugin_sha256).second)
            return fail(fmt::format("{}: the plugin sha256 {} is pinned twice", key,
                                    leading_chars(pin.plugin_sha256, 16)));
        // Two pins without a distribution also clash for the same product, because empty optionals
        // compare equal. One product may still have several pins if each names a different
        // distribution.
        if (!products.emplace(build.product, pin.distribution).second)
            return fail(fmt::format("{}: {} has two pins for distribution {}", key, build.product,
                                    distribution_debug(pin.distribution)));
        if (pin.distribution) {
            bool known = false;
            for (auto name : KNOWN_DISTRIBUTIONS)
                known = known || *pin.distribution == name;
            if (!known)
                return fail(fmt::format("{}: release build {} names unknown distribution {}", key,
                                        build.product, *pin.distribution));
        }
        if (record.major == 26)
            return fail(fmt::format("{}: build {} carries a release pin on a generally-supported major", key,
                                    build.product));
        if (build.evidence.empty())
            return fail(fmt::format("{}: release build {} cites no evidence", key, build.product));
        // A SHA-256 digest is 32 bytes, hence 64 hex digits. Upper case is refused, which leaves
        // one spelling per digest and lets the duplicate test above compare plain texts.
        if (pin.plugin_sha256.size() != 64 || !is_lower_hex(pin.plugin_sha256) || pin.plugin_size == 0)
            return fail(fmt::format("{}: release build {} has a malformed pin", key, build.product));
        // The dot belongs to the prefix: for major 27, "27.0.0" passes while "270.1" does not.
        if (!build.product.starts_with(fmt::format("{}.", record.major)))
            return fail(
                fmt::format("{}: release build {} is not a {} build", key, build.product, record.major));
    }
    return {};
}

VoidResult validate_file_formats(std::string_view key, const EditionRecord& record) {
    // This pass must come first, because the next loop uses at(), which throws on a missing key. A
    // list may be present and empty; then it simply has no signatures to check.
    for (auto list : REQUIRED_FORMAT_LISTS)
        if (!record.file_formats.contains(std::string(list)))
            return fail(fmt::format("{}: file format list {} missing", key, list));
    for (auto list : HEADER_FORMAT_LISTS) {
        for (const auto& signature : record.file_formats.at(std::string(list))) {
            const auto& version = signature.version;
            // Two hex digits make a byte, so 6 or 8 characters are the 3 or 4 bytes the message
            // speaks of.
            if ((version.size() != 6 && version.size() != 8) || !is_lower_hex(version))
                return fail(fmt::format("{}: {} signature version {} must be 3–4 bytes of lowercase hex", key,
                                        list, json::debug_quote(version)));
        }
    }
    return {};
}

} // namespace

Result<Registry> load_compat_registry(std::string_view text) {
    auto value = json::parse(text);
    if (!value) return fail(fmt::format("compat registry: {}", value.error()));
    auto registry = json::decode<Registry>(*value);
    if (!registry) return fail(fmt::format("compat registry: {}", registry.error()));
    // Validation messages pass through without the "compat registry" prefix that parse and decode
    // faults get.
    TRY_VOID(validate_registry(*registry));
    return std::move(*registry);
}

VoidResult validate_registry(const Registry& registry) {
    if (registry.schema != REGISTRY_SCHEMA) return fail(fmt::format("unexpected schema {}", registry.schema));

    std::vector<std::string_view> expected_stages;
    for (Stage stage : ALL_STAGES)
        expected_stages.push_back(json_name(stage));
    // The sizes are compared first, which keeps the index in range for both lists. The order
    // counts as well: the same stages in another sequence are refused.
    bool stages_match = registry.stages.size() == expected_stages.size();
    for (std::size_t i = 0; stages_match && i < expected_stages.size(); ++i)
        stages_match = registry.stages[i] == expected_stages[i];
    if (!stages_match)
        return fail(
            fmt::format("stage list {} != {}", quoted_list(registry.stages), quoted_list(expected_stages)));

    // Only the expected editions are checked; a further entry in the document is neither refused
    // nor validated.
    for (const auto& expectation : EXPECTED_EDITIONS) {
        std::string_view key = json_name(expectation.edition);
        auto found = registry.editions.find(std::string(key));
        if (found == registry.editions.end()) return fail(fmt::format("edition {} missing", key));
        const EditionRecord& record = found->second;
        if (record.major != expectation.major)
            return fail(fmt::format("edition {} has major {}", key, record.major));
        // Within an edition the order decides which message appears when several rules are broken,
        // and the first edition is finished before the second begins.
        TRY_VOID(validate_capabilities(key, record));
        TRY_VOID(validate_pins(key, record));
        TRY_VOID(validate_file_formats(key, record));
    }
    return {};
}

Registry load_compiled_in_registry(std::string_view text) {
    auto loaded = load_compat_registry(text);
    if (!loaded) PANIC("compiled-in compat registry is valid: {}", loaded.error());
    return std::move(*loaded);
}

const Registry& compat_registry() {
    // A function-local static is initialised exactly once; concurrent first callers wait for it.
    static const Registry registry = load_compiled_in_registry(builtin_registry_document());
    return registry;
}

const EditionRecord* edition_record_of(const Registry& registry, EditionId edition) {
    // Unknown is turned away before the lookup, so it can't match an entry by name. The pointer
    // returned otherwise points into the given registry and is valid only as long as that registry
    // lives; for the process-wide one that is until the program ends.
    if (edition == EditionId::Unknown) return nullptr;
    auto found = registry.editions.find(std::string(json_name(edition)));
    return found == registry.editions.end() ? nullptr : &found->second;
}

} // namespace tessary::compat
