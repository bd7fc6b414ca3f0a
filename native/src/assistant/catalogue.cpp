/*
 * Maps a provider id to the address to call and to the name its key is stored under.
 * provider_base_url finds the id in the fixed table, then lets address_setting choose between the
 * environment variable and the compiled-in base. The environment is read on each call, so nothing
 * is cached and a set variable is logged each time.
 */
#include "assistant/catalogue.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/events.hpp"
#include "core/ascii.hpp"
#include "logging/log.hpp"

namespace tessary::assistant {

namespace {

constexpr std::array<ProviderEntry, 9> PROVIDERS{{
    {"anthropic", "https://api.anthropic.com", KeyStyle::XApiKey},
    {"openai", "https://api.openai.com/v1", KeyStyle::Bearer},
    {"openrouter", "https://openrouter.ai/api/v1", KeyStyle::Bearer},
    {"moonshot", "https://api.moonshot.ai/v1", KeyStyle::Bearer},
    {"gemini", "https://generativelanguage.googleapis.com/v1beta/openai", KeyStyle::Bearer},
    {"deepseek", "https://api.deepseek.com", KeyStyle::Bearer},
    {"mistral", "https://api.mistral.ai/v1", KeyStyle::Bearer},
    {"groq", "https://api.groq.com/openai/v1", KeyStyle::Bearer},
    {"xai", "https://api.x.ai/v1", KeyStyle::Bearer},
}};

// Part of the stored name of each key: with another prefix, keys saved earlier would no longer be
// found.
constexpr std::string_view CREDENTIAL_PREFIX = "RIZedarer/assistant/";

} // namespace

std::span<const ProviderEntry> providers() {
    return PROVIDERS;
}

std::string base_variable(std::string_view id) {
    std::string name = "TESSARY_ASSISTANT_BASE_";
    // Shifts ASCII a to z only and keeps other characters, so "xai" gives
    // TESSARY_ASSISTANT_BASE_XAI.
    for (char c : id)
        name += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    return name;
}

bool is_acceptable_setting_address(std::string_view address) {
    if (address.starts_with("https://")) return address.size() > 8;
    if (!address.starts_with("http://")) return false;
    auto rest = address.substr(7);
    auto host = rest.substr(0, rest.find_first_of(":/?#"));
    return host == "127.0.0.1" || host == "localhost";
}

std::string address_setting(std::string_view variable, std::string_view compiled_in) {
    // getenv needs a terminated string, which a string_view does not promise, hence the copy.
    const char* value = std::getenv(std::string(variable).c_str());
    if (!value || !*value) return std::string(compiled_in);
    std::string address = value;
    if (!is_acceptable_setting_address(address)) {
        log::warn(LOG_TARGET, "{} is set to {}, which is neither https nor http on this PC; {} is used",
                  variable, address, compiled_in);
        return std::string(compiled_in);
    }
    while (address.ends_with('/'))
        address.pop_back();
    log::warn(LOG_TARGET, "{} is set: {} is used instead of {}", variable, address, compiled_in);
    return address;
}

// The result points into the constant table, so it stays valid for the program's life.
const ProviderEntry* find_provider(std::string_view id) {
    auto found =
        std::find_if(PROVIDERS.begin(), PROVIDERS.end(), [&](const auto& entry) { return entry.id == id; });
    return found == PROVIDERS.end() ? nullptr : &*found;
}

// The custom and local ids are not in the table, so they give nullopt here.
std::optional<ResolvedProvider> provider_base_url(std::string_view id) {
    const ProviderEntry* found = find_provider(id);
    if (!found) return std::nullopt;
    return ResolvedProvider{std::string(found->id),
                            address_setting(base_variable(found->id), found->default_base), found->style};
}

std::string unknown_provider_text(std::string_view id) {
    // Encoding the id as JSON quotes it and escapes control characters, which keeps the message on
    // one line.
    return fmt::format("assistant: unknown provider {}",
                       app::to_json_text(nlohmann::ordered_json(std::string(id))));
}

Result<std::string> credential_target(std::string_view provider) {
    // The custom id is let through although the table lacks it; "local" is refused. For "openai"
    // the target is "RIZedarer/assistant/openai".
    if (provider != CUSTOM_PROVIDER && !find_provider(provider)) return fail(unknown_provider_text(provider));
    return fmt::format("{}{}", CREDENTIAL_PREFIX, provider);
}

} // namespace tessary::assistant
