#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/result.hpp"

// The named AI providers the assistant talks to, their base addresses (settings of the back end, out
// of the page's reach) and where each one's key is kept.
namespace tessary::assistant {

inline constexpr std::string_view LOG_TARGET = "app_lib::assistant";

enum class KeyStyle { XApiKey, Bearer };

struct ProviderEntry {
    std::string_view id;
    // The compiled-in base: the provider's public https address with its path part, no trailing "/".
    std::string_view default_base;
    KeyStyle style;
};

// The catalogue, in a fixed order.
std::span<const ProviderEntry> providers();

// The catalogue entry of an id (matched byte for byte), or nullptr.
const ProviderEntry* find_provider(std::string_view id);

// A catalogue provider with the base in use: the compiled-in one, or the value of
// TESSARY_ASSISTANT_BASE_<ID> when that is set to an https address (or plain http on 127.0.0.1 or
// localhost). A set override is logged at WARN.
struct ResolvedProvider {
    std::string id;
    std::string base;
    KeyStyle style;
};
std::optional<ResolvedProvider> provider_base_url(std::string_view id);

// The variable that replaces a provider's base: "TESSARY_ASSISTANT_BASE_" and the id in upper case.
std::string base_variable(std::string_view id);

// Whether an address may stand in for a compiled-in service address: https, or plain http on
// 127.0.0.1 or localhost only.
bool is_acceptable_setting_address(std::string_view address);
// The value of a variable that replaces a compiled-in service address, or the compiled-in value when it
// is unset, empty or not an acceptable address; a set variable is logged at WARN.
std::string address_setting(std::string_view variable, std::string_view compiled_in);

// "assistant: unknown provider " and the id as a JSON string.
std::string unknown_provider_text(std::string_view id);

inline constexpr std::string_view CUSTOM_PROVIDER = "custom";
inline constexpr std::string_view LOCAL_PROVIDER = "local";
inline constexpr std::string_view OPENROUTER_PROVIDER = "openrouter";

// "RIZedarer/assistant/" and the id, for a catalogue id or custom; the unknown-provider text else.
Result<std::string> credential_target(std::string_view provider);

} // namespace tessary::assistant
