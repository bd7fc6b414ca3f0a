#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// Minisign key pairs and signatures made with OpenSSL, and zstd packages: the update service's side of
// the updater, for tests.
namespace tessary::testkit {

class SigningKey {
public:
    // A fresh Ed25519 pair under a random key id.
    SigningKey();
    // A fixed pair: the private key is the 32 bytes given, the key id their first 8.
    explicit SigningKey(std::string_view seed);
    ~SigningKey();
    SigningKey(const SigningKey&) = delete;
    SigningKey& operator=(const SigningKey&) = delete;

    // The public-key file's text, and its Base64 (the updater's configuration form).
    std::string public_key_file() const;
    std::string public_key_base64() const;

    // A signature file's text over the data: pre-hashed ("ED") or legacy ("Ed").
    std::string sign_file(std::string_view data, bool prehashed = true,
                          std::string_view trusted_comment = "timestamp:1800000000\tfile:tessary.zst") const;
    // The same with the key id of another key (the signature stays this key's).
    std::string sign_file_as(const std::array<std::uint8_t, 8>& key_id, std::string_view data) const;

    const std::array<std::uint8_t, 8>& key_id() const { return key_id_; }
    std::string raw_sign(std::string_view message) const;

private:
    void* key_ = nullptr; // EVP_PKEY
    std::array<std::uint8_t, 8> key_id_{};
};

std::string base64(std::string_view bytes);
std::string zstd_compress(std::string_view data);

} // namespace tessary::testkit
