/*
 * Reads minisign's public key and signature files and checks a signature with OpenSSL's Ed25519.
 * Text passes through split_lines and decode_base64, and fixed byte ranges of the decoded lines
 * are then copied into the two structs that verify_signature takes. The parsers check every
 * decoded length before they copy, and the helpers below them rely on that. Nothing is shared
 * between calls, and bad input comes back as a failed result.
 */
#include "updater/minisign.hpp"

#include <memory>
#include <vector>

#include <fmt/format.h>
#include <openssl/evp.h>

namespace tessary::updater {

namespace {

constexpr std::string_view UNTRUSTED_PREFIX = "untrusted comment: ";
constexpr std::string_view TRUSTED_PREFIX = "trusted comment: ";

// The file's lines without their line ends ("\n" or "\r\n"); a last empty line is not counted.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        auto end = text.find('\n');
        // Without a further line feed, end is npos and substr takes the whole rest, so a last line
        // without a line end still counts. "a\r\nb" gives "a" and "b", and "a\n" gives only "a".
        auto line = text.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// Reads exactly N bytes with no bounds check, so the caller must have checked the length of the
// source first.
template <std::size_t N> void copy_bytes(std::array<std::uint8_t, N>& out, std::string_view from) {
    for (std::size_t i = 0; i < N; ++i)
        out[i] = static_cast<std::uint8_t>(from[i]);
}

// The signature pointer must lead to 64 bytes. A key or context that OpenSSL cannot make gives
// false, just as a mismatch does.
bool ed25519_verify(const std::array<std::uint8_t, 32>& public_key, const std::uint8_t* signature,
                    std::string_view message) {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, public_key.data(), public_key.size()),
        EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!key || !context) return false;
    // Ed25519 hashes internally, so the digest type must stay null, and OpenSSL offers only the
    // one-shot EVP_DigestVerify for it. That is why the message has to be in memory as a whole.
    if (EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
    // The result is 1 for a match, 0 for a mismatch and possibly negative for an error; the
    // comparison with 1 keeps a negative value from counting as true.
    return EVP_DigestVerify(context.get(), signature, 64,
                            reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

Result<std::string> blake2b_512(std::string_view data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), digest, &length, EVP_blake2b512(), nullptr) != 1 || length != 64)
        return fail("BLAKE2b-512 is not available");
    return std::string(reinterpret_cast<const char*>(digest), length);
}

} // namespace

Result<std::string> decode_base64(std::string_view text) {
    if (text.size() % 4 != 0) return fail("not Base64: its length is not a multiple of 4");
    std::size_t padding = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                        c == '+' || c == '/';
        // "=" is accepted in the last two places only, and nothing else may follow it. "QQ==" has
        // padding 2, "Q=Q=" fails at 1 and "QQ=Q" fails at 3.
        if (c == '=' && i + 2 >= text.size()) {
            ++padding;
            continue;
        }
        if (!alphabet || padding > 0) return fail(fmt::format("not Base64: unexpected character at {}", i));
    }
    std::string out(text.size() / 4 * 3, '\0');
    // EVP_DecodeBlock writes three bytes for every four characters and counts padding as zero
    // bytes. "QQ==" therefore fills three bytes, and the resize below cuts off two of them to
    // leave "A".
    int written =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (written < 0) return fail("not Base64");
    out.resize(out.size() - padding);
    return out;
}

std::string key_id_text(const KeyId& id) {
    std::string text;
    // The id is stored with its lowest byte first, so it is walked backwards: the bytes 01 02 03
    // 04 05 06 07 08 print as 0807060504030201.
    for (auto it = id.rbegin(); it != id.rend(); ++it)
        text += fmt::format("{:02X}", *it);
    return text;
}

Result<MinisignKey> parse_public_key_file(std::string_view text) {
    auto lines = split_lines(text);
    if (lines.size() != 2 || !lines[0].starts_with(UNTRUSTED_PREFIX))
        return fail(
            "the update public key is not a minisign public key file (a comment line and a key line)");
    auto bytes = decode_base64(lines[1]);
    // 42 bytes are 2 of algorithm, 8 of key id and 32 of key, which makes the fixed offsets 2 and
    // 10 below valid.
    if (!bytes || bytes->size() != 42)
        return fail("the update public key's key line is not a minisign public key");
    if (!bytes->starts_with("Ed"))
        return fail(
            fmt::format("the update public key has the unknown algorithm \"{}\"", bytes->substr(0, 2)));
    MinisignKey key;
    copy_bytes(key.key_id, std::string_view(*bytes).substr(2, 8));
    copy_bytes(key.public_key, std::string_view(*bytes).substr(10, 32));
    return key;
}

Result<MinisignKey> parse_public_key(std::string_view base64_of_file) {
    // Two layers of Base64 are involved: this one wraps the whole file, and the key line inside it
    // is decoded again by parse_public_key_file.
    auto file = decode_base64(base64_of_file);
    if (!file) return fail(fmt::format("the update public key is not Base64: {}", file.error()));
    return parse_public_key_file(*file);
}

Result<MinisignSignature> parse_signature_file(std::string_view text) {
    auto malformed = [](std::string_view why) {
        return fail(fmt::format("the update's signature is malformed: {}", why));
    };
    auto lines = split_lines(text);
    if (lines.size() != 4) return malformed("a minisign signature file has four lines");
    if (!lines[0].starts_with(UNTRUSTED_PREFIX))
        return malformed("the first line is not an untrusted comment");
    if (!lines[2].starts_with(TRUSTED_PREFIX)) return malformed("the third line is not a trusted comment");
    auto signature = decode_base64(lines[1]);
    // 74 bytes are 2 of algorithm, 8 of key id and 64 of signature.
    if (!signature || signature->size() != 74)
        return malformed("the signature line is not a minisign signature");
    auto global = decode_base64(lines[3]);
    if (!global || global->size() != 64) return malformed("the global signature line is not a signature");

    MinisignSignature parsed;
    auto algorithm = signature->substr(0, 2);
    if (algorithm == "ED")
        parsed.prehashed = true;
    else if (algorithm != "Ed")
        return malformed(fmt::format("the unknown algorithm \"{}\"", algorithm));
    copy_bytes(parsed.key_id, std::string_view(*signature).substr(2, 8));
    copy_bytes(parsed.signature, std::string_view(*signature).substr(10, 64));
    // Kept byte for byte after the prefix, since the global signature covers exactly this text;
    // trimming a space here would make verify_signature fail.
    parsed.trusted_comment = std::string(lines[2].substr(TRUSTED_PREFIX.size()));
    copy_bytes(parsed.global_signature, std::string_view(*global));
    return parsed;
}

VoidResult verify_signature(const MinisignKey& key, const MinisignSignature& signature,
                            std::string_view data) {
    // Compared first so that a signature made with another key is reported with both ids and not
    // as a plain mismatch.
    if (signature.key_id != key.key_id)
        return fail(fmt::format("the update's signature was made with the key {}, not with the update key {}",
                                key_id_text(signature.key_id), key_id_text(key.key_id)));
    // Declared outside the branch because the verification below receives only a view of it.
    std::string digest;
    if (signature.prehashed) digest = TRY(blake2b_512(data));
    if (!ed25519_verify(key.public_key, signature.signature.data(), signature.prehashed ? digest : data))
        return fail("the update's signature does not match the downloaded package");
    // The global signature is made over the 64 raw signature bytes followed directly by the
    // comment text, in both forms without pre-hashing. This ties the comment to this one
    // signature.
    std::string covered(reinterpret_cast<const char*>(signature.signature.data()),
                        signature.signature.size());
    covered += signature.trusted_comment;
    if (!ed25519_verify(key.public_key, signature.global_signature.data(), covered))
        return fail("the update's signature has a trusted comment that its global signature does not cover");
    return {};
}

} // namespace tessary::updater
