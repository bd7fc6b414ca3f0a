// What the update service sends: its manifest, and the package's minisign signature file (checked against
// a fixed key over fixed data), and the public-key text a test may set.
#include <string>
#include <vector>

#include "fuzz_target.hpp"
#include "update_signing.hpp"
#include "updater/manifest.hpp"
#include "updater/minisign.hpp"

namespace tessary::fuzz {
namespace {

// signature_seeds signs this text and run_signature verifies against it. Both must use the same
// bytes, or the signed seeds would no longer match.
constexpr std::string_view SIGNED_DATA = "the new program";

// The key is made on the first call from a fixed 32-byte text, so seeds and checks share one key.
// It is never deleted, so no destructor can end it while something still uses it at exit.
const testkit::SigningKey& signing_key() {
    static const auto* key = new testkit::SigningKey("fuzzing key: thirty-two bytes..!");
    return *key;
}

// The version is parsed only once the manifest is accepted. One that does not parse hashes as "-",
// which keeps it apart from a version with an empty pre-release part.
Outcome run_manifest(Input input) {
    auto manifest = updater::parse_manifest(as_text(input));
    if (!manifest) return hash_outcome(manifest.error().substr(0, 40));
    auto version = updater::parse_version(manifest->version);
    return hash_outcome(version ? version->pre_release : "-", manifest->required ? 1 : 2);
}

// One target serves two parsers: a leading K sends the rest of the text to the public-key parser.
// A minisign signature file opens with "untrusted comment:", so the mark takes nothing from the
// other branch.
Outcome run_signature(Input input) {
    static const auto key = updater::parse_public_key(signing_key().public_key_base64()).value();
    auto text = as_text(input);
    if (!text.empty() && text[0] == 'K') {
        auto parsed = updater::parse_public_key(text.substr(1));
        return parsed ? 1 : hash_outcome(parsed.error().substr(0, 40));
    }
    auto signature = updater::parse_signature_file(text);
    if (!signature) return hash_outcome(signature.error().substr(0, 60));
    // Only a signature file that parses gets here. A failed check is hashed with seed 3, so it
    // differs from a parse error of the same text.
    auto verified = updater::verify_signature(key, *signature, SIGNED_DATA);
    return verified ? 2 : hash_outcome(verified.error().substr(0, 40), 3);
}

std::vector<std::string> manifest_seeds() {
    return {
        R"({"version":"1.17.0","notes":"## Fixes\n- one","pub_date":"2026-12-01T10:00:00Z","url":"https://u/p.zst","signature":"c2ln","required":true,"min_supported":"1.16.1"})",
        R"({"version":"v1.17.0-beta.1+7","url":"https://u","signature":"c2ln","required":null})",
        R"({"version":1,"url":"https://u"})",
    };
}

// Two signature files over the fixed data, one for each setting of the flag, and a public key
// behind its K mark. The last has the four lines of a signature file, but its base64 is far too
// short for a 64-byte signature.
std::vector<std::string> signature_seeds() {
    const auto& key = signing_key();
    return {key.sign_file(SIGNED_DATA, true), key.sign_file(SIGNED_DATA, false),
            "K" + key.public_key_base64(), "untrusted comment: x\nRUQ=\ntrusted comment: t\nAAAA\n"};
}

TESSARY_FUZZ_TARGET({.name = "update_manifest",
                     .run = &run_manifest,
                     .dictionary = {"\"version\"", "\"url\"", "\"signature\"", "\"required\"",
                                    "\"min_supported\"", "\"notes\"", "\"pub_date\"", "-rc.1", "+build",
                                    "null", "true"},
                     .seeds = &manifest_seeds});

TESSARY_FUZZ_TARGET({.name = "minisign_signature",
                     .run = &run_signature,
                     .dictionary = {"untrusted comment: ", "trusted comment: ", "\n", "\r\n", "RUQ", "RWQ",
                                    "=="},
                     .seeds = &signature_seeds});

} // namespace
} // namespace tessary::fuzz
