#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.hpp"

// Minisign's key and signature files and the check of a signature against a key: the legacy form that
// signs the file itself ("Ed") and the pre-hashed form that signs its BLAKE2b-512 digest ("ED").
namespace tessary::updater {

using KeyId = std::array<std::uint8_t, 8>;

struct MinisignKey {
    KeyId key_id{};
    std::array<std::uint8_t, 32> public_key{};
};

struct MinisignSignature {
    bool prehashed = false;
    KeyId key_id{};
    std::array<std::uint8_t, 64> signature{};
    // The text after "trusted comment: ", covered by the global signature.
    std::string trusted_comment;
    std::array<std::uint8_t, 64> global_signature{};
};

// The key id as minisign prints it: 16 upper-case hex digits of the little-endian number.
std::string key_id_text(const KeyId& id);

// A public-key file: an untrusted comment line and the key line.
Result<MinisignKey> parse_public_key_file(std::string_view text);
// The Base64 text of a public-key file, the form the updater is configured with.
Result<MinisignKey> parse_public_key(std::string_view base64_of_file);

// A signature file: untrusted comment, signature, trusted comment, global signature.
Result<MinisignSignature> parse_signature_file(std::string_view text);

// Checks that the key made the signature and that the signature covers the data and the trusted
// comment. Every refusal names the signature.
VoidResult verify_signature(const MinisignKey& key, const MinisignSignature& signature,
                            std::string_view data);

// Strict standard Base64 (padding required, no white space).
Result<std::string> decode_base64(std::string_view text);

} // namespace tessary::updater
