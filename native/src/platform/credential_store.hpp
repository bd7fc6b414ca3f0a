#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace tessary::platform {

// The desktop's store of secrets, one item per target. Reading never fails: an item that is absent,
// unreadable or not UTF-8 text reads as none. Deleting never fails either.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    virtual std::optional<std::string> read(const std::string& target) = 0;
    // Fails with "assistant: could not store the credential (0x........)".
    virtual VoidResult write(const std::string& target, std::string_view secret) = 0;
    virtual void remove(const std::string& target) = 0;
};

// The user under which every item is stored.
inline constexpr std::string_view CREDENTIAL_USER = "FM Tessary";
// The item schema of the Secret Service.
inline constexpr std::string_view CREDENTIAL_SCHEMA = "es.quorvel.rizedarer.Credential";

// The write failure's text for a system error code; 0 when the failure reports none.
std::string credential_write_error(unsigned code);

// The freedesktop Secret Service on the session bus (libsecret), default collection. Without a
// reachable service writes fail, reads give none and deletes do nothing; the library's message is
// logged, never a secret.
std::shared_ptr<CredentialStore> make_secret_service_store();

} // namespace tessary::platform
