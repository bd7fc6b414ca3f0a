#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "assistant/catalogue.hpp"
#include "assistant/endpoint.hpp"
#include "assistant/keys.hpp"
#include "assistant/oauth.hpp"
#include "assistant/relay.hpp"

namespace tessary::assistant {
namespace {

template <class R> std::string refusal(const R& result) {
    return result ? std::string() : result.error();
}

struct Verdict {
    std::string text;
    bool accepted;
};

TEST(RequestPath, AcceptsOnlyPlainAbsolutePaths) {
    const std::vector<Verdict> cases = {
        {"/v1/messages", true},
        {"/v1/models?limit=20&after=x", true},
        {"/" + std::string(511, 'a'), true},
        {"/" + std::string(512, 'a'), false},
        {"", false},
        {"v1/messages", false},
        {"//evil.example/v1", false},
        {"/v1/../admin", false},
        {"/v1/..", false},
        {"/v1/user@host", false},
        {"/v1\\messages", false},
        {"/v1/models?next=https://evil.example", false},
        {"/v1/mes sages", false},
        {"/v1/mes\tsages", false},
        {"/v1/\x7f", false},
        {"/v1/\xc2\x85", false},     // U+0085
        {"/v1/\xc2\xa0", false},     // U+00A0
        {"/v1/\xe2\x80\xa8", false}, // U+2028
        {"/v1/\xe3\x80\x80", false}, // U+3000
        {"/v1/caf\xc3\xa9", true},   // é is neither control nor space
    };
    for (const auto& [path, accepted] : cases)
        EXPECT_EQ(is_valid_request_path(path), accepted) << path;
}

TEST(RequestHeaders, OnlyTheAllowListPasses) {
    const std::vector<Verdict> cases = {
        {"accept", true},
        {"Content-Type", true},
        {"ANTHROPIC-VERSION", true},
        {"anthropic-beta", true},
        {"HTTP-Referer", true},
        {"X-Title", true},
        {"x-openrouter-title", true},
        {"x-stainless-", true},
        {"X-Stainless-Runtime-Version", true},
        {"x-stainless", false},
        {"authorization", false},
        {"Authorization", false},
        {"X-API-KEY", false},
        {"user-agent", false},
        {"User-Agent", false},
        {"host", false},
        {"cookie", false},
        {"content-length", false},
        {"accept-encoding", false},
    };
    for (const auto& [name, accepted] : cases)
        EXPECT_EQ(is_allowed_request_header(name), accepted) << name;
}

TEST(IdleTimeout, ClampsToFiveToThreeHundred) {
    const std::vector<std::pair<std::optional<std::uint64_t>, long>> cases = {
        {std::nullopt, 120}, {0, 5}, {4, 5}, {5, 5}, {6, 6}, {300, 300}, {301, 300}, {1000, 300},
        {UINT64_MAX, 300},
    };
    for (const auto& [given, seconds] : cases)
        EXPECT_EQ(idle_timeout_of(given), std::chrono::seconds(seconds)) << given.value_or(999999);
}

TEST(LocalServer, OnlyAddressesOnThisComputer) {
    const std::vector<Verdict> cases = {
        {"http://localhost:11434", true},     {"http://LOCALHOST:1234/v1", true},
        {"https://localhost", true},          {"http://127.0.0.1:8080", true},
        {"http://127.0.0.2", true},           {"http://127.1", true},
        {"http://0x7f000001:80", true},       {"http://[::1]:8080", true},
        {"http://192.168.1.20:11434", false}, {"http://10.0.0.1", false},
        {"ftp://localhost", false},           {"http://user@localhost", false},
        {"http://:pw@localhost", false},      {"http://[::ffff:127.0.0.1]", false},
        {"http://localhost.", false},         {"http://localhost.example.com", false},
        {"localhost:11434", false},           {"not a url", false},
    };
    for (const auto& [address, accepted] : cases)
        EXPECT_EQ(is_local_server_url(address), accepted) << address;
}

TEST(ApiKey, TrimsAndRefusesBlanksControlsAndLength) {
    struct Case {
        std::string key;
        std::optional<std::string> accepted;
    };
    const std::vector<Case> cases = {
        {"  sk-abc123  ", "sk-abc123"},
        {"\xe2\x80\x83sk-abc\t\n", "sk-abc"},
        {std::string(512, 'k'), std::string(512, 'k')},
        {std::string(513, 'k'), std::nullopt},
        {"", std::nullopt},
        {"    ", std::nullopt},
        {"sk abc", std::nullopt},
        {"sk\xc2\xa0"
         "abc",
         std::nullopt},
        {"sk\x01"
         "abc",
         std::nullopt},
        {"sk\xc2\x9f"
         "abc",
         std::nullopt},
    };
    for (const auto& [key, accepted] : cases) {
        auto result = validate_api_key(key);
        if (accepted)
            EXPECT_EQ(result.value_or("<refused>"), *accepted) << key;
        else
            EXPECT_EQ(refusal(result), KEY_REFUSED) << key;
    }
}

TEST(ApiKey, HintShowsTheLastFourCharacters) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"abcd", "\xe2\x80\xa6"},
        {"abcde", "\xe2\x80\xa6"
                  "bcde"},
        {"sk-live-9876", "\xe2\x80\xa6"
                         "9876"},
        {"x\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", "\xe2\x80\xa6\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"},
        {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", "\xe2\x80\xa6"},
    };
    for (const auto& [key, hint] : cases)
        EXPECT_EQ(key_hint(key), hint) << key;
}

TEST(Catalogue, TargetsAndUnknownIds) {
    EXPECT_EQ(credential_target("openai").value_or(""), "RIZedarer/assistant/openai");
    EXPECT_EQ(credential_target("custom").value_or(""), "RIZedarer/assistant/custom");
    EXPECT_EQ(refusal(credential_target("local")), "assistant: unknown provider \"local\"");
    EXPECT_EQ(refusal(credential_target("Anthropic")), "assistant: unknown provider \"Anthropic\"");
    EXPECT_EQ(unknown_provider_text("a\"b\\c"), "assistant: unknown provider \"a\\\"b\\\\c\"");
    EXPECT_EQ(base_variable("anthropic"), "TESSARY_ASSISTANT_BASE_ANTHROPIC");
    for (const auto& entry : providers()) {
        EXPECT_TRUE(entry.default_base.starts_with("https://")) << entry.id;
        EXPECT_FALSE(entry.default_base.ends_with("/")) << entry.id;
    }
}

TEST(Catalogue, BaseOverridesAcceptHttpsOrThisComputer) {
    const std::vector<Verdict> cases = {
        {"https://proxy.example/v1", true}, {"http://127.0.0.1:9000", true},
        {"http://localhost:9000/v1", true}, {"http://127.0.0.2:9000", false},
        {"http://proxy.example", false},    {"http://localhost.evil.example", false},
        {"ftp://localhost", false},         {"https://", false},
    };
    for (const auto& [address, accepted] : cases)
        EXPECT_EQ(is_acceptable_setting_address(address), accepted) << address;
}

TEST(PrivateAddresses, TableRowsAndTheirNeighbours) {
    const std::vector<Verdict> cases = {
        {"0.0.0.0", true},
        {"0.255.1.1", true},
        {"10.1.2.3", true},
        {"172.16.0.1", true},
        {"172.31.255.255", true},
        {"172.32.0.1", false},
        {"172.15.255.255", false},
        {"192.168.1.5", true},
        {"100.64.0.1", true},
        {"100.127.255.255", true},
        {"100.128.0.1", false},
        {"127.0.0.1", true},
        {"169.254.1.1", true},
        {"192.0.2.1", true},
        {"198.51.100.7", true},
        {"203.0.113.9", true},
        {"198.18.0.1", true},
        {"198.19.255.255", true},
        {"198.20.0.1", false},
        {"224.0.0.1", true},
        {"239.255.255.255", true},
        {"240.0.0.1", true},
        {"255.255.255.255", true},
        {"192.0.0.1", false},
        {"192.88.99.1", false},
        {"8.8.8.8", false},
        {"::", true},
        {"::1", true},
        {"::2", false},
        {"::ffff:192.168.1.5", true},
        {"::ffff:8.8.8.8", false},
        {"fe80::1", true},
        {"febf::1", true},
        {"fec0::1", false},
        {"fc00::1", true},
        {"fdff::1", true},
        {"ff02::1", true},
        {"2001:db8::1", true},
        {"2001:db9::1", false},
        {"64:ff9b::1", false},
        {"2002::1", false},
        {"2606:4700::1", false},
    };
    for (const auto& [address, is_private] : cases)
        EXPECT_EQ(literal_is_private_or_local(address), std::optional<bool>(is_private)) << address;
    EXPECT_EQ(literal_is_private_or_local("api.example.com"), std::nullopt);
}

TEST(CustomEndpoint, NormalisesOrRefusesWithTheFirstRuleBroken) {
    const std::string not_url = "assistant: the endpoint is not a valid address";
    const std::string not_https = "assistant: a custom endpoint must use https";
    const std::string extras =
        "assistant: the endpoint must not contain a user name, password, query or fragment";
    const std::string local = "assistant: use the local model option for a server on this PC";
    const std::string not_public = "assistant: a custom endpoint must be a public internet address";
    struct Case {
        std::string address;
        std::string outcome; // the base, or the refusal
    };
    const std::vector<Case> cases = {
        {"  https://api.example.com/v1/  ", "https://api.example.com/v1"},
        {"https://api.example.com", "https://api.example.com"},
        {"https://api.example.com/", "https://api.example.com"},
        {"HTTPS://API.EXAMPLE.COM/v1", "https://api.example.com/v1"},
        {"https://api.example.com:443/v1", "https://api.example.com/v1"},
        {"https://api.example.com:8443/v1//", "https://api.example.com:8443/v1"},
        {"https://8.8.8.8/v1", "https://8.8.8.8/v1"},
        {"not a url", not_url},
        {"api.example.com/v1", not_url},
        {"http://api.example.com", not_https},
        {"ftp://api.example.com", not_https},
        {"https://api.example.com/v1?", extras},
        {"https://api.example.com/v1?x=1", extras},
        {"https://api.example.com/v1#", extras},
        {"https://api.example.com/v1#top", extras},
        {"https://user@api.example.com", extras},
        {"https://:secret@api.example.com", extras},
        {"https://localhost", local},
        {"https://LocalHost:8443", local},
        {"https://models.localhost/v1", local},
        {"https://127.0.0.1", not_public},
        {"https://[::1]", not_public},
        {"https://10.1.2.3", not_public},
        {"https://[::ffff:192.168.1.5]", not_public},
        {"https://0x7f000001", not_public},
    };
    for (const auto& [address, outcome] : cases) {
        auto result = validate_custom_endpoint(address);
        EXPECT_EQ(result ? *result : result.error(), outcome) << address;
    }
}

TEST(SignInSecrets, TokensAndChallengeHaveTheirForms) {
    auto base64url_only = [](const std::string& text) {
        return text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_") ==
               std::string::npos;
    };
    auto verifier = random_token(3);
    auto state = random_token(1);
    EXPECT_EQ(verifier.size(), 64u);
    EXPECT_EQ(state.size(), 22u);
    EXPECT_TRUE(base64url_only(verifier) && base64url_only(state));
    EXPECT_NE(random_token(1), random_token(1));
    // The example of the PKCE standard.
    EXPECT_EQ(code_challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    EXPECT_EQ(base64url(std::string("\xfb\xff", 2)), "-_8");
    EXPECT_EQ(form_encode("http://localhost:1/callback?state=a b*~"),
              "http%3A%2F%2Flocalhost%3A1%2Fcallback%3Fstate%3Da+b*%7E");
}

TEST(SignInSecrets, VersionAndVariantBitsOfEveryBlock) {
    auto token = random_token(3);
    // Decode back: 64 characters carry 48 bytes.
    std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::vector<unsigned char> bytes;
    unsigned buffer = 0;
    int bits = 0;
    for (char c : token) {
        buffer = (buffer << 6) | static_cast<unsigned>(alphabet.find(c));
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<unsigned char>((buffer >> bits) & 0xFF));
        }
    }
    ASSERT_EQ(bytes.size(), 48u);
    for (int block = 0; block < 3; ++block) {
        EXPECT_EQ(bytes[block * 16 + 6] >> 4, 4) << block;
        EXPECT_EQ(bytes[block * 16 + 8] >> 6, 2) << block;
    }
}

TEST(SignInCallback, RequestLines) {
    struct Case {
        std::string line;
        bool callback;
        std::optional<std::string> state, code, error;
    };
    const std::vector<Case> cases = {
        {"GET /callback?state=abc&code=xyz HTTP/1.1\r\n", true, "abc", "xyz", std::nullopt},
        {"GET /callback?code=a%20b+c&state=s HTTP/1.1\r\n", true, "s", "a b c", std::nullopt},
        {"GET /callback?error=access_denied HTTP/1.1\r\n", true, std::nullopt, std::nullopt, "access_denied"},
        {"GET /callback HTTP/1.1\r\n", true, std::nullopt, std::nullopt, std::nullopt},
        {"GET /callback?code= HTTP/1.1\r\n", true, std::nullopt, "", std::nullopt},
        {"GET /callback?state=abc&code=xyz#frag HTTP/1.1\r\n", true, "abc", "xyz", std::nullopt},
        {"GET /callback/ HTTP/1.1\r\n", false, {}, {}, {}},
        {"GET /callback/more?code=x HTTP/1.1\r\n", false, {}, {}, {}},
        {"GET /favicon.ico HTTP/1.1\r\n", false, {}, {}, {}},
        {"POST /callback?code=x HTTP/1.1\r\n", false, {}, {}, {}},
        {"get /callback?code=x HTTP/1.1\r\n", false, {}, {}, {}},
        {"GET\r\n", false, {}, {}, {}},
        {"", false, {}, {}, {}},
    };
    for (const auto& c : cases) {
        auto parsed = parse_oauth_callback(c.line);
        ASSERT_EQ(std::holds_alternative<OauthCallback>(parsed), c.callback) << c.line;
        if (!c.callback) continue;
        const auto& callback = std::get<OauthCallback>(parsed);
        EXPECT_EQ(callback.state, c.state) << c.line;
        EXPECT_EQ(callback.code, c.code) << c.line;
        EXPECT_EQ(callback.error, c.error) << c.line;
    }
}

TEST(CustomRecord, RoundTripAndRefusals) {
    EXPECT_EQ(encode_custom_cred({"https://a.example/v1", "k\"1"}),
              R"({"base":"https://a.example/v1","key":"k\"1"})");
    auto back = parse_custom_cred(R"({"base":"https://a.example","key":"abc"})");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->base, "https://a.example");
    EXPECT_EQ(back->key, "abc");
    for (std::string text : {"sk-plain-key", "{}", R"({"base":"x"})", R"({"base":1,"key":"k"})", "[1,2]"})
        EXPECT_FALSE(parse_custom_cred(text)) << text;
}

} // namespace
} // namespace tessary::assistant
