/*
 * Keeps credentials in the desktop keyring through libsecret's synchronous calls, which block the
 * calling thread. An item is found by its schema and two attributes, the target and a fixed user,
 * so write, read and remove must pass the same ones to reach the same item. The store has no state
 * of its own. A library failure is logged; after that read answers as if nothing were stored,
 * remove returns normally, and only write reports an error to its caller.
 */
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <libsecret/secret.h>
#include <openssl/crypto.h>

#include "core/utf8.hpp"
#include "logging/log.hpp"
#include "platform/credential_store.hpp"

namespace tessary::platform {

namespace {

constexpr std::string_view LOG_TARGET = "app_lib::assistant::keyring";

// Static, so the pointer handed to libsecret stays valid. The entry with the null name ends the
// attribute list.
const SecretSchema* credential_schema() {
    static const SecretSchema schema = {CREDENTIAL_SCHEMA.data(),
                                        SECRET_SCHEMA_NONE,
                                        {
                                            {"target", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                            {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                        },
                                        0,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};
    return &schema;
}

// Accepts a null error, which write can pass when the store call fails without giving a reason.
void log_failure(std::string_view operation, GError* error) {
    log::warn(LOG_TARGET, "the keyring could not {} a credential: {}", operation,
              error && error->message ? error->message : "no reason given");
}

class SecretServiceStore final : public CredentialStore {
public:
    std::optional<std::string> read(const std::string& target) override {
        GError* error = nullptr;
        // The attributes are variadic name and value pairs; the closing nullptr ends them, and
        // without it libsecret would read past the arguments.
        SecretValue* value =
            secret_password_lookup_binary_sync(credential_schema(), nullptr, &error, "target", target.c_str(),
                                               "user", CREDENTIAL_USER.data(), nullptr);
        // A missing item also gives a null value but sets no error, so testing the error first
        // keeps the ordinary "not stored" case out of the log.
        if (error) {
            log_failure("read", error);
            g_error_free(error);
            return std::nullopt;
        }
        if (!value) return std::nullopt;
        gsize length = 0;
        const gchar* bytes = secret_value_get(value, &length);
        std::optional<std::string> text;
        // The bytes belong to the value, so they are copied before the unref. A secret that is not
        // valid UTF-8 reads as absent.
        if (bytes && is_valid_utf8(std::string_view(bytes, length))) text.emplace(bytes, length);
        secret_value_unref(value);
        return text;
    }

    VoidResult write(const std::string& target, std::string_view secret) override {
        // The library copies the bytes; this copy is cleared right after the call.
        std::string copy(secret);
        SecretValue* value = secret_value_new(copy.data(), static_cast<gssize>(copy.size()), "text/plain");
        GError* error = nullptr;
        // An item with the same attributes is replaced. The target is passed twice: first as the
        // item's label, then as the attribute it is found by.
        gboolean stored = secret_password_store_binary_sync(
            credential_schema(), SECRET_COLLECTION_DEFAULT, target.c_str(), value, nullptr, &error, "target",
            target.c_str(), "user", CREDENTIAL_USER.data(), nullptr);
        secret_value_unref(value);
        // Runs before the result is examined, so success and failure both clear the copy. Unlike a
        // plain memset before destruction, this call is not optimised away.
        OPENSSL_cleanse(copy.data(), copy.size());
        if (stored && !error) return {};
        log_failure("store", error);
        if (error) g_error_free(error);
        return fail(credential_write_error(0));
    }

    void remove(const std::string& target) override {
        GError* error = nullptr;
        // The result is ignored because false without an error only means that nothing matched;
        // removing an absent credential is not a failure.
        secret_password_clear_sync(credential_schema(), nullptr, &error, "target", target.c_str(), "user",
                                   CREDENTIAL_USER.data(), nullptr);
        if (error) {
            log_failure("delete", error);
            g_error_free(error);
        }
    }
};

} // namespace

std::string credential_write_error(unsigned code) {
    // The low 16 bits of the code go into an HRESULT: 5 gives 0x80070005. Zero stays 0x00000000,
    // which is what the keyring store passes, having no such code.
    unsigned hresult = code == 0 ? 0u : (0x80070000u | (code & 0xFFFFu));
    return fmt::format("assistant: could not store the credential (0x{:08X})", hresult);
}

std::shared_ptr<CredentialStore> make_secret_service_store() {
    return std::make_shared<SecretServiceStore>();
}

} // namespace tessary::platform
