/*
 * Produces minisign-style key and signature texts for tests, with OpenSSL doing the cryptography,
 * and compresses packages with zstd. A SigningKey holds an Ed25519 key and an 8-byte id from
 * construction to destruction. Both signing methods go through raw_sign twice: once over the data
 * or its hash, then over that signature joined with the trusted comment. The results are packed as
 * binary lines and put into Base64.
 */
#include "update_signing.hpp"

#include <stdexcept>
#include <vector>

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <zstd.h>

namespace tessary::testkit {

namespace {

// The digest is returned as 64 raw bytes, not hex, since it is itself the message to be signed.
std::string blake2b(std::string_view data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), digest, &length, EVP_blake2b512(), nullptr);
    return std::string(reinterpret_cast<char*>(digest), length);
}

} // namespace

// EVP_EncodeBlock also writes a closing NUL, hence the extra byte, which the resize drops. For 74
// bytes the buffer is 4 * 25 + 1 = 101 and the result 100 characters.
std::string base64(std::string_view bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// The buffer starts at zstd's worst-case size, so even incompressible data fits, and is then cut
// to the length really written.
std::string zstd_compress(std::string_view data) {
    std::string out(ZSTD_compressBound(data.size()), '\0');
    size_t n = ZSTD_compress(out.data(), out.size(), data.data(), data.size(), 3);
    if (ZSTD_isError(n)) throw std::runtime_error("zstd failed");
    out.resize(n);
    return out;
}

SigningKey::SigningKey() {
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    EVP_PKEY* key = nullptr;
    if (!context || EVP_PKEY_keygen_init(context) != 1 || EVP_PKEY_keygen(context, &key) != 1)
        throw std::runtime_error("Ed25519 key generation failed");
    EVP_PKEY_CTX_free(context);
    key_ = key;
    RAND_bytes(key_id_.data(), static_cast<int>(key_id_.size()));
}

// The same seed gives the same key and id on every run, and Ed25519 signatures are deterministic,
// so signed texts can be compared byte for byte.
SigningKey::SigningKey(std::string_view seed) {
    if (seed.size() != 32) throw std::runtime_error("an Ed25519 seed has 32 bytes");
    key_ = EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr,
                                        reinterpret_cast<const unsigned char*>(seed.data()), seed.size());
    if (!key_) throw std::runtime_error("Ed25519 key from seed failed");
    for (std::size_t i = 0; i < key_id_.size(); ++i)
        key_id_[i] = static_cast<std::uint8_t>(seed[i]);
}

SigningKey::~SigningKey() {
    EVP_PKEY_free(static_cast<EVP_PKEY*>(key_));
}

std::string SigningKey::public_key_file() const {
    unsigned char raw[32];
    size_t length = sizeof raw;
    EVP_PKEY_get_raw_public_key(static_cast<EVP_PKEY*>(key_), raw, &length);
    std::string key_line = "Ed";
    key_line.append(reinterpret_cast<const char*>(key_id_.data()), key_id_.size());
    key_line.append(reinterpret_cast<const char*>(raw), length);
    std::string id;
    // The id is printed last byte first, as a little-endian number: bytes 01 02 up to 08 read
    // 0807060504030201. The key line keeps them in stored order.
    for (auto it = key_id_.rbegin(); it != key_id_.rend(); ++it) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", *it);
        id += hex;
    }
    return "untrusted comment: minisign public key " + id + "\n" + base64(key_line) + "\n";
}

// Encodes the whole text, comment line included, so the key inside it is in Base64 twice.
std::string SigningKey::public_key_base64() const {
    return base64(public_key_file());
}

// No digest is named because Ed25519 does its own hashing and takes the message in one call.
std::string SigningKey::raw_sign(std::string_view message) const {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    unsigned char signature[64];
    size_t length = sizeof signature;
    if (EVP_DigestSignInit(context, nullptr, nullptr, nullptr, static_cast<EVP_PKEY*>(key_)) != 1 ||
        EVP_DigestSign(context, signature, &length, reinterpret_cast<const unsigned char*>(message.data()),
                       message.size()) != 1)
        throw std::runtime_error("Ed25519 signing failed");
    EVP_MD_CTX_free(context);
    return std::string(reinterpret_cast<char*>(signature), length);
}

std::string SigningKey::sign_file(std::string_view data, bool prehashed,
                                  std::string_view trusted_comment) const {
    // The two-letter tag below must match this choice, as it tells a verifier whether to hash the
    // data first. Tag, id and signature make 2 + 8 + 64 = 74 bytes.
    std::string signature = raw_sign(prehashed ? blake2b(data) : std::string(data));
    std::string line = prehashed ? "ED" : "Ed";
    line.append(reinterpret_cast<const char*>(key_id_.data()), key_id_.size());
    line += signature;
    // Covers the 64 signature bytes and the comment's text without its "trusted comment: " prefix,
    // so altering either one breaks this second signature.
    std::string global = raw_sign(signature + std::string(trusted_comment));
    return "untrusted comment: signature from a test key\n" + base64(line) +
           "\ntrusted comment: " + std::string(trusted_comment) + "\n" + base64(global) + "\n";
}

// The key id enters neither signed message, so both signatures still verify under this key
// although the line names another.
std::string SigningKey::sign_file_as(const std::array<std::uint8_t, 8>& key_id, std::string_view data) const {
    std::string signature = raw_sign(blake2b(data));
    std::string line = "ED";
    line.append(reinterpret_cast<const char*>(key_id.data()), key_id.size());
    line += signature;
    std::string comment = "timestamp:1800000000";
    return "untrusted comment: signature\n" + base64(line) + "\ntrusted comment: " + comment + "\n" +
           base64(raw_sign(signature + comment)) + "\n";
}

} // namespace tessary::testkit
