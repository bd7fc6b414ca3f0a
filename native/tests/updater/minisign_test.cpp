#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "app_harness.hpp"
#include "repository_file.hpp"
#include "update_signing.hpp"
#include "updater/minisign.hpp"
#include "updater/updater.hpp"

namespace tessary::updater {
namespace {

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

VoidResult verify(std::string_view pubkey_base64, std::string_view signature_file, std::string_view data) {
    auto key = TRY(parse_public_key(pubkey_base64));
    auto signature = TRY(parse_signature_file(signature_file));
    return verify_signature(key, signature, data);
}

// Swaps one character of a Base64 line for another letter, keeping it Base64.
std::string flip_line(std::string file, int line) {
    std::size_t start = 0;
    for (int i = 0; i < line; ++i)
        start = file.find('\n', start) + 1;
    std::size_t at = start + 20;
    file[at] = file[at] == 'A' ? 'B' : 'A';
    return file;
}

TEST(Minisign, VerifiesBothFormatsAndRefusesWhatWasChanged) {
    testkit::SigningKey key;
    testkit::SigningKey other;
    const std::string data = "the new program\n" + std::string(100'000, 'x');
    for (bool prehashed : {true, false}) {
        SCOPED_TRACE(prehashed ? "pre-hashed" : "legacy");
        std::string signature = key.sign_file(data, prehashed);
        std::string tampered = data;
        tampered[50'000] ^= 1;
        std::string forged_comment = signature;
        forged_comment.replace(forged_comment.find("timestamp:1800000000"), 20, "timestamp:1900000000");

        struct Case {
            const char* what;
            std::string pubkey, signature, data;
            const char* refusal; // empty when it verifies
        };
        const Case cases[] = {
            {"intact", key.public_key_base64(), signature, data, ""},
            {"one changed byte", key.public_key_base64(), signature, tampered, "does not match"},
            {"a cut package", key.public_key_base64(), signature, data.substr(0, 1000), "does not match"},
            {"another key", other.public_key_base64(), signature, data, "not with the update key"},
            {"changed signature", key.public_key_base64(), flip_line(signature, 1), data, "signature"},
            {"changed trusted comment", key.public_key_base64(), forged_comment, data, "trusted comment"},
            {"changed global signature", key.public_key_base64(), flip_line(signature, 3), data,
             "global signature"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            auto result = verify(c.pubkey, c.signature, c.data);
            if (std::string_view(c.refusal).empty()) {
                EXPECT_TRUE(result) << result.error();
            } else {
                ASSERT_FALSE(result);
                EXPECT_NE(result.error().find(c.refusal), std::string::npos) << result.error();
                EXPECT_NE(result.error().find("signature"), std::string::npos) << result.error();
            }
        }
    }
}

TEST(Minisign, RefusesASignatureUnderAnotherKeysIdNamingBoth) {
    testkit::SigningKey key;
    std::array<std::uint8_t, 8> foreign{1, 2, 3, 4, 5, 6, 7, 8};
    auto result = verify(key.public_key_base64(), key.sign_file_as(foreign, "data"), "data");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(),
              "the update's signature was made with the key 0807060504030201, not with the update key " +
                  key_id_text(key.key_id()));
}

TEST(Minisign, RefusesMalformedFiles) {
    testkit::SigningKey key;
    std::string good = key.sign_file("data");
    auto lines = [&](int drop) {
        std::istringstream in(good);
        std::string out, line;
        for (int i = 0; std::getline(in, line); ++i)
            if (i != drop) out += line + "\n";
        return out;
    };
    std::string unknown_algorithm = good;
    {
        // "ED" is "RUQ" in Base64; "Ez" is "RXo".
        auto at = unknown_algorithm.find("\nRUQ") + 1;
        unknown_algorithm.replace(at, 3, "RXo");
    }
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"no untrusted comment", lines(0)},
        {"no global signature", lines(3)},
        {"not Base64", "untrusted comment: x\n@@@@\ntrusted comment: t\nAAAA\n"},
        {"short signature", "untrusted comment: x\nRUQAAAAA\ntrusted comment: t\n" +
                                testkit::base64(std::string(64, 'a')) + "\n"},
        {"unknown algorithm", unknown_algorithm},
    };
    for (const auto& [what, text] : cases) {
        SCOPED_TRACE(what);
        auto parsed = parse_signature_file(text);
        ASSERT_FALSE(parsed);
        EXPECT_TRUE(parsed.error().starts_with("the update's signature is malformed: ")) << parsed.error();
    }
    EXPECT_TRUE(parse_signature_file(good));
    // Line ends written on Windows read the same.
    std::string crlf;
    for (char c : good)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_TRUE(parse_signature_file(crlf));
}

TEST(Minisign, RefusesMalformedPublicKeys) {
    testkit::SigningKey key;
    const std::pair<const char*, std::string> cases[] = {
        {"not Base64", "not a key"},
        {"only the key line",
         testkit::base64(key.public_key_file().substr(key.public_key_file().find('\n') + 1))},
        {"a short key", testkit::base64("untrusted comment: k\nRWQAAAAA\n")},
    };
    for (const auto& [what, text] : cases) {
        SCOPED_TRACE(what);
        auto parsed = parse_public_key(text);
        ASSERT_FALSE(parsed);
        EXPECT_NE(parsed.error().find("public key"), std::string::npos) << parsed.error();
    }
}

// The reference tool's own key and signatures, both forms, pass our check; a changed file does not.
TEST(Minisign, AcceptsSignaturesMadeByTheMinisignTool) {
    ASSERT_EQ(std::system("command -v minisign >/dev/null"), 0) << "the minisign tool is not installed";
    testkit::TempDir dir;
    auto at = [&](const char* name) { return (dir.path() / name).string(); };
    { std::ofstream(at("package")) << "the new program " << std::string(5000, 'y'); }
    auto run = [](const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); };
    ASSERT_EQ(run("minisign -G -W -p " + at("key.pub") + " -s " + at("key.sec")), 0);
    ASSERT_EQ(run("minisign -S -s " + at("key.sec") + " -m " + at("package") + " -x " + at("hashed.minisig") +
                  " -t 'release 1.17.0'"),
              0);
    ASSERT_EQ(
        run("minisign -S -l -s " + at("key.sec") + " -m " + at("package") + " -x " + at("legacy.minisig")),
        0);
    std::string pubkey = testkit::base64(read_file(at("key.pub")));
    EXPECT_EQ(pubkey.size(), 152u);
    std::string package = read_file(at("package"));
    for (const char* name : {"hashed.minisig", "legacy.minisig"}) {
        SCOPED_TRACE(name);
        std::string signature = read_file(at(name));
        auto parsed = parse_signature_file(signature);
        ASSERT_TRUE(parsed) << parsed.error();
        EXPECT_EQ(parsed->prehashed, std::string_view(name) == "hashed.minisig");
        auto result = verify(pubkey, signature, package);
        EXPECT_TRUE(result) << result.error();
        EXPECT_FALSE(verify(pubkey, signature, package + "!"));
    }
    EXPECT_EQ(parse_signature_file(read_file(at("hashed.minisig")))->trusted_comment, "release 1.17.0");
}

// The compiled-in key is the one the release script signs with (its public half in the repository).
TEST(Minisign, CompiledInKeyIsTheRepositorysUpdateKey) {
    auto config = compiled_in_config();
    EXPECT_EQ(config.pubkey.size(), 152u);
    auto key = parse_public_key(config.pubkey);
    ASSERT_TRUE(key) << key.error();
    auto file = read_file(testkit::repository_file("scripts/update-signing-key.pub"));
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(testkit::base64(file), config.pubkey);
    EXPECT_TRUE(config.endpoint.starts_with("https://"));
    EXPECT_TRUE(config.endpoint.ends_with("/updates/{{target}}/{{arch}}/{{current_version}}"));
}

} // namespace
} // namespace tessary::updater
