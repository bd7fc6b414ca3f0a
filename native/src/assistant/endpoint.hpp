#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/app_handle.hpp"
#include "core/result.hpp"
#include "platform/credential_store.hpp"
#include "platform/resolver.hpp"

// The custom provider: one OpenAI-compatible service of the user's choosing, stored with its key as
// one credential. Its address must be https and name only public internet addresses.
namespace tessary::assistant {

// The stored record: {"base":"…","key":"…"}, members in this order.
struct CustomCred {
    std::string base;
    std::string key;
};
std::string encode_custom_cred(const CustomCred& record);
// Nothing unless the text is an object with a text `base` and a text `key`.
std::optional<CustomCred> parse_custom_cred(std::string_view text);

// Whether an address lies in the private and local ranges. An IPv6 ::ffff:a.b.c.d is judged as
// a.b.c.d.
bool is_private_or_local_ip(const platform::SocketAddress& address);
// For an IP literal (no brackets): whether it is private or local; nothing when it is no literal.
std::optional<bool> literal_is_private_or_local(std::string_view host);

// The normalised base (trimmed, lower-case scheme and host, no default port, no trailing "/") or the
// refusal's text. No network.
Result<std::string> validate_custom_endpoint(std::string_view address);

struct ResolvedEndpoint {
    std::string host; // without brackets
    platform::SocketAddress address;
};
// Resolves the base's host: the host and the first address when every address is public. Blocks.
Result<ResolvedEndpoint> check_endpoint_resolves(std::string_view base, platform::Resolver& resolver);

// The resolver of the app's platform services, or the system's.
std::shared_ptr<platform::Resolver> resolver_of(const app::AppHandle& app);

// Runs work on the runtime's blocking pool and waits for it; work that ends abnormally gives
// "assistant: " and the failure's text.
template <class T> Result<T> run_blocking(app::AsyncRuntime& runtime, std::function<Result<T>()> work);

// assistant_custom_set: checks key and address, resolves the host, stores the record; the key hint.
Result<std::string> set_custom_endpoint(const app::AppHandle& app, std::string_view base,
                                        std::string_view key);

} // namespace tessary::assistant

#include <exception>
#include <future>

template <class T>
tessary::Result<T> tessary::assistant::run_blocking(app::AsyncRuntime& runtime,
                                                    std::function<Result<T>()> work) {
    auto promise = std::make_shared<std::promise<Result<T>>>();
    auto future = promise->get_future();
    runtime.spawn_blocking([promise, work = std::move(work)] {
        try {
            promise->set_value(work());
        } catch (const std::exception& failure) {
            promise->set_value(fail(std::string("assistant: ") + failure.what()));
        } catch (...) {
            promise->set_value(fail("assistant: the blocking task failed"));
        }
    });
    return future.get();
}
