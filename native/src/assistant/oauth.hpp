#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "app/app_handle.hpp"
#include "core/result.hpp"

// Connecting OpenRouter without copying a key: OAuth 2.0 with PKCE (S256) through the user's browser
// and a one-shot listener on 127.0.0.1; the key it gives is stored like a typed one.
namespace tessary::assistant {

inline constexpr std::string_view OPENROUTER_AUTH_VARIABLE = "TESSARY_OPENROUTER_AUTH_URL";
inline constexpr std::string_view OPENROUTER_KEYS_VARIABLE = "TESSARY_OPENROUTER_KEYS_URL";
inline constexpr std::string_view OPENROUTER_AUTH_URL = "https://openrouter.ai/auth";
inline constexpr std::string_view OPENROUTER_KEYS_URL = "https://openrouter.ai/api/v1/auth/keys";

inline constexpr std::string_view SUCCESS_PARAGRAPH =
    "FM Tessary is connected. You can close this tab and return to the app.";
inline constexpr std::string_view FAILURE_PARAGRAPH =
    "The connection was not completed. Return to FM Tessary and try again.";

// n version-4 UUIDs from the system's cryptographic source, concatenated, in base64url without padding.
std::string random_token(std::size_t blocks);
std::string base64url(std::string_view bytes);
// SHA-256 of the verifier in base64url without padding.
std::string code_challenge(std::string_view verifier);
// application/x-www-form-urlencoded.
std::string form_encode(std::string_view text);

struct NotACallback {};
struct OauthCallback {
    std::optional<std::string> state;
    std::optional<std::string> code;
    std::optional<std::string> error;
};
std::variant<NotACallback, OauthCallback> parse_oauth_callback(std::string_view request_line);

// A bound, listening IPv4 socket on 127.0.0.1 with a port the system picked.
class LoopbackListener {
public:
    static Result<LoopbackListener> bind();
    LoopbackListener(LoopbackListener&& other) noexcept;
    LoopbackListener& operator=(LoopbackListener&&) = delete;
    ~LoopbackListener();
    int fd() const noexcept { return fd_; }
    std::uint16_t port() const noexcept { return port_; }

private:
    LoopbackListener(int fd, std::uint16_t port) : fd_(fd), port_(port) {}
    int fd_;
    std::uint16_t port_;
};

// Waits for the browser's callback: the authorisation code, or "assistant: cancelled", "assistant:
// timeout", "assistant: denied", "assistant: state mismatch" or a system failure's text. Blocks.
Result<std::string> oauth_loopback_listener(LoopbackListener listener, std::string_view expected_state,
                                            std::chrono::system_clock::time_point deadline,
                                            const std::atomic<bool>& cancel);

// The whole sign-in; the hint of the stored key.
Result<std::string> oauth_openrouter(const app::AppHandle& app, std::atomic<bool>& cancel);

} // namespace tessary::assistant
