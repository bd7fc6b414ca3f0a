#pragma once

#include <string>
#include <string_view>

#include "core/result.hpp"
#include "platform/credential_store.hpp"
#include "json/value.hpp"

// The provider keys in the desktop keyring: stored, cleared and reported as a masked hint only.
namespace tessary::assistant {

inline constexpr std::string_view KEY_REFUSED = "assistant: the key is empty, too long or contains spaces";

// The key without white space at its ends: 1 to 512 bytes with no control character and no white
// space inside; KEY_REFUSED else.
Result<std::string> validate_api_key(std::string_view key);
// "…" and the last four characters when the key has more than four, "…" alone else.
std::string key_hint(std::string_view key);
// Control characters (U+0000 to U+001F, U+007F to U+009F) and Unicode white space.
bool is_control_or_white_space(char32_t code) noexcept;

// The commands' work, over the given store.
Result<std::string> set_provider_key(platform::CredentialStore& store, std::string_view provider,
                                     std::string_view key);
VoidResult clear_provider_key(platform::CredentialStore& store, std::string_view provider);
// null, or {"tail": hint, "base": the custom endpoint's base or null}.
Result<json::Value> provider_key_status(platform::CredentialStore& store, std::string_view provider);

} // namespace tessary::assistant
