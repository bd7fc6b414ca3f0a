/*
 * Reads the update manifest from JSON and parses and orders version numbers. Parsing a manifest
 * stops at the first missing or wrongly typed field and returns an error naming it. Versions are
 * compared by their three numbers first, and the pre-release parts decide only between equal
 * numbers.
 */
#include "updater/manifest.hpp"

#include <charconv>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "json/parse.hpp"

namespace tessary::updater {

namespace {

// Takes a decimal number off the front of the text, which stays untouched on failure. A leading
// zero as in `01` is refused, and so is a number too large for the type.
bool read_number(std::string_view& text, unsigned long long& out) {
    auto end = text.find_first_not_of("0123456789");
    auto digits = text.substr(0, end);
    if (digits.empty() || (digits.size() > 1 && digits[0] == '0')) return false;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), out);
    if (ec != std::errc()) return false;
    text.remove_prefix(digits.size());
    return true;
}

// Pre-release identifiers compared as semantic versioning orders them.
int compare_pre_release(std::string_view a, std::string_view b) {
    if (a == b) return 0;
    // An empty pre-release part means the release itself, which comes after its pre-releases.
    if (a.empty()) return 1;
    if (b.empty()) return -1;
    while (!a.empty() || !b.empty()) {
        // Everything before was equal, so the side that runs out first is the lower: `beta` comes
        // before `beta.1`.
        if (a.empty()) return -1;
        if (b.empty()) return 1;
        auto take = [](std::string_view& s) {
            auto dot = s.find('.');
            auto part = s.substr(0, dot);
            s.remove_prefix(dot == std::string_view::npos ? s.size() : dot + 1);
            return part;
        };
        auto x = take(a), y = take(b);
        bool x_num = x.find_first_not_of("0123456789") == std::string_view::npos;
        bool y_num = y.find_first_not_of("0123456789") == std::string_view::npos;
        if (x_num && y_num) {
            // Comparing lengths first orders numbers without leading zeros by value and cannot
            // overflow: `2` comes before `11`, which a plain text comparison would reverse.
            if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
            if (x != y) return x < y ? -1 : 1;
        } else if (x_num != y_num) {
            // A numeric identifier comes before one with other characters, so `1` is lower than
            // `beta`.
            return x_num ? -1 : 1;
        } else if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    return 0;
}

Result<std::string> text_field(const json::Value& object, const char* key) {
    if (!object.contains(key)) return fail(fmt::format("the update manifest has no `{}`", key));
    if (!object[key].is_string()) return fail(fmt::format("the update manifest's `{}` is not a text", key));
    return object[key].get<std::string>();
}

Result<std::optional<std::string>> optional_text(const json::Value& object, const char* key) {
    // A null counts as absent; any other value that is not a text is still an error.
    if (!object.contains(key) || object[key].is_null()) return std::optional<std::string>();
    return std::optional<std::string>(TRY(text_field(object, key)));
}

} // namespace

std::optional<Version> parse_version(std::string_view text) {
    if (text.starts_with('v')) text.remove_prefix(1);
    Version version;
    if (!read_number(text, version.major) || !text.starts_with('.')) return std::nullopt;
    text.remove_prefix(1);
    if (!read_number(text, version.minor) || !text.starts_with('.')) return std::nullopt;
    text.remove_prefix(1);
    if (!read_number(text, version.patch)) return std::nullopt;
    // The build part is cut off before looking for a hyphen, so `1.17.0+a-b` has no pre-release
    // part.
    auto plus = text.find('+');
    auto build = plus == std::string_view::npos ? std::string_view() : text.substr(plus + 1);
    text = text.substr(0, plus);
    if (plus != std::string_view::npos && build.empty()) return std::nullopt;
    if (!text.empty()) {
        if (text[0] != '-' || text.size() == 1) return std::nullopt;
        version.pre_release = std::string(text.substr(1));
    }
    return version;
}

bool is_newer(const Version& candidate, const Version& current) {
    // Tied numbers compare from left to right by value, so 1.10.0 is newer than 1.9.9.
    auto a = std::tie(candidate.major, candidate.minor, candidate.patch);
    auto b = std::tie(current.major, current.minor, current.patch);
    if (a != b) return a > b;
    return compare_pre_release(candidate.pre_release, current.pre_release) > 0;
}

Result<Manifest> parse_manifest(std::string_view body) {
    auto value = json::parse(body);
    if (!value) return fail(fmt::format("the update manifest is not JSON: {}", value.error()));
    if (!value->is_object()) return fail("the update manifest is not a JSON object");
    Manifest manifest;
    manifest.version = TRY(text_field(*value, "version"));
    // Parsed only as a check; the manifest keeps the text as it was sent, including a leading `v`.
    if (!parse_version(manifest.version))
        return fail(fmt::format("the update manifest's version \"{}\" is not a version", manifest.version));
    manifest.notes = TRY(optional_text(*value, "notes")).value_or("");
    manifest.pub_date = TRY(optional_text(*value, "pub_date"));
    manifest.url = TRY(text_field(*value, "url"));
    manifest.signature = TRY(text_field(*value, "signature"));
    // Missing or null leaves the default of false.
    if (value->contains("required") && !(*value)["required"].is_null()) {
        if (!(*value)["required"].is_boolean())
            return fail("the update manifest's `required` is not true or false");
        manifest.required = (*value)["required"].get<bool>();
    }
    manifest.min_supported = TRY(optional_text(*value, "min_supported"));
    return manifest;
}

} // namespace tessary::updater
