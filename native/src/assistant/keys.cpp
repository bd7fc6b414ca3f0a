/*
 * Checks, stores, removes and reports provider keys in the credential store. A key goes in through
 * validate_api_key and comes back out only as key_hint's masked form. For most providers the
 * stored text is the bare key, while the custom provider's is a record of base and key, so writing
 * and reporting treat that provider apart.
 */
#include "assistant/keys.hpp"

#include <nlohmann/json.hpp>

#include "assistant/catalogue.hpp"
#include "assistant/endpoint.hpp"
#include "core/utf8.hpp"

namespace tessary::assistant {

namespace {

constexpr std::size_t MAX_KEY_BYTES = 512;
constexpr std::string_view ELLIPSIS = "\xE2\x80\xA6";

} // namespace

bool is_control_or_white_space(char32_t code) noexcept {
    return code <= 0x1F || (code >= 0x7F && code <= 0x9F) || is_unicode_white_space(code);
}

Result<std::string> validate_api_key(std::string_view key) {
    auto trimmed = trim_unicode_white_space(key);
    // The limit counts bytes after trimming, not characters, so a key of multi-byte characters
    // reaches it sooner.
    if (trimmed.empty() || trimmed.size() > MAX_KEY_BYTES) return fail(std::string(KEY_REFUSED));
    bool refused = false;
    for_each_code_point(trimmed, [&](char32_t code, std::string_view) {
        refused = refused || is_control_or_white_space(code);
    });
    if (refused) return fail(std::string(KEY_REFUSED));
    return std::string(trimmed);
}

std::string key_hint(std::string_view key) {
    // Splitting by code point keeps the hint from cutting a multi-byte character in half.
    std::vector<std::string_view> characters;
    for_each_code_point(key, [&](char32_t, std::string_view encoded) { characters.push_back(encoded); });
    std::string hint(ELLIPSIS);
    // "abcdefgh" gives "…efgh". A key of four characters or fewer gives "…" alone, as its tail
    // would be the whole key.
    if (characters.size() > 4)
        for (std::size_t i = characters.size() - 4; i < characters.size(); ++i)
            hint += characters[i];
    return hint;
}

Result<std::string> set_provider_key(platform::CredentialStore& store, std::string_view provider,
                                     std::string_view key) {
    // A bare key under the custom provider's target would not parse as a record, and
    // provider_key_status would then report null.
    if (provider == CUSTOM_PROVIDER) return fail("assistant: use assistant_custom_set for a custom endpoint");
    auto accepted = TRY(validate_api_key(key));
    if (!find_provider(provider)) return fail(unknown_provider_text(provider));
    auto target = TRY(credential_target(provider));
    TRY_VOID(store.write(target, accepted));
    return key_hint(accepted);
}

VoidResult clear_provider_key(platform::CredentialStore& store, std::string_view provider) {
    store.remove(TRY(credential_target(provider)));
    return {};
}

Result<json::Value> provider_key_status(platform::CredentialStore& store, std::string_view provider) {
    auto target = TRY(credential_target(provider));
    auto stored = store.read(target);
    if (!stored) return json::Value(nullptr);
    json::Value status = json::Value::object();
    if (provider == CUSTOM_PROVIDER) {
        auto record = parse_custom_cred(*stored);
        // A record that cannot be read is reported just like a missing key.
        if (!record) return json::Value(nullptr);
        status["tail"] = key_hint(record->key);
        status["base"] = record->base;
    } else {
        status["tail"] = key_hint(*stored);
        status["base"] = nullptr;
    }
    return status;
}

} // namespace tessary::assistant
