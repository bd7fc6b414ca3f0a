/*
 * Drives the assistant's key commands through the command harness, with an in-memory credential
 * store and a scripted resolver in place of the real ones. A test makes a call, compares the
 * answer or error text, and then looks into the store to see what was written or left alone. Keys
 * go in through a set command, come back only as a short hint, and are removed by clear. A custom
 * endpoint has its own set command, which also checks where its address leads.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "assistant/commands.hpp"
#include "assistant_fakes.hpp"
#include "command_test.hpp"

namespace tessary::assistant {
namespace {

// A key's hint is this character followed by the last four characters of the key, so
// "sk-test-1234" is shown as the ellipsis and "1234".
const std::string ELLIPSIS = "\xe2\x80\xa6";
const std::string KEY_TEXT = "assistant: the key is empty, too long or contains spaces";

// Building the text from an object leaves the quoting and escaping to the JSON library, whatever
// the key contains.
std::string arguments(const nlohmann::json& object) {
    return object.dump();
}

class KeyCommands : public testkit::CommandTest {
protected:
    KeyCommands() : CommandTest(assistant_commands()) {}
    testkit::InMemoryCredentialStore& store() { return harness.credentials(); }
};

TEST_F(KeyCommands, SetStoresTheTrimmedKeyAndAnswersItsHint) {
    EXPECT_EQ(call("assistant_key_set", arguments({{"provider", "openai"}, {"key", "  sk-test-1234  "}})),
              "\"" + ELLIPSIS + "1234\"");
    EXPECT_EQ(store().stored("RIZedarer/assistant/openai"), "sk-test-1234");
    // ordered_json keeps tail before base as written; the plain json type would sort the keys and
    // the texts would differ.
    EXPECT_EQ(call("assistant_key_status", R"({"provider":"openai"})"),
              nlohmann::ordered_json({{"tail", ELLIPSIS + "1234"}, {"base", nullptr}}).dump());
    call("assistant_key_clear", R"({"provider":"openai"})");
    EXPECT_FALSE(store().stored("RIZedarer/assistant/openai"));
    EXPECT_EQ(call("assistant_key_status", R"({"provider":"openai"})"), "null");
    // Clearing a second time finds nothing stored and still answers null, not an error.
    EXPECT_EQ(call("assistant_key_clear", R"({"provider":"openai"})"), "null");
}

// Rows with two faults fix the order of the checks. An empty key for "custom" gets the custom
// message, so that check comes first; blanks for "local" get the key message, so the key is
// checked before the provider is looked up. Provider names are case-sensitive, as "OpenAI" shows.
TEST_F(KeyCommands, SetRefusalsInTheOrderOfTheChecks) {
    struct Case {
        std::string provider, key, text;
    };
    const std::vector<Case> cases = {
        {"custom", "", "assistant: use assistant_custom_set for a custom endpoint"},
        {"custom", "sk-good", "assistant: use assistant_custom_set for a custom endpoint"},
        {"openai", "sk bad", KEY_TEXT},
        {"openai", "   ", KEY_TEXT},
        {"openai", std::string(513, 'k'), KEY_TEXT},
        {"local", "   ", KEY_TEXT},
        {"local", "sk-good", "assistant: unknown provider \"local\""},
        {"OpenAI", "sk-good", "assistant: unknown provider \"OpenAI\""},
    };
    for (const auto& [provider, key, text] : cases)
        EXPECT_EQ(error("assistant_key_set", arguments({{"provider", provider}, {"key", key}})), text)
            << provider;
    // None of the refused calls may have reached the store.
    EXPECT_EQ(store().writes(), 0u);
    // 512 characters is the longest key accepted; the row with 513 above is refused.
    EXPECT_EQ(
        call("assistant_key_set", arguments({{"provider", "anthropic"}, {"key", std::string(512, 'k')}})),
        "\"" + ELLIPSIS + "kkkk\"");
}

TEST_F(KeyCommands, StatusAndClearOfUnknownProviders) {
    EXPECT_EQ(error("assistant_key_status", R"({"provider":"local"})"),
              "assistant: unknown provider \"local\"");
    EXPECT_EQ(error("assistant_key_clear", R"({"provider":"nope"})"), "assistant: unknown provider \"nope\"");
    // "custom" is a known provider here, although assistant_key_set turns it away, so with nothing
    // stored the answer is null and not an error.
    EXPECT_EQ(call("assistant_key_status", R"({"provider":"custom"})"), "null");
}

TEST_F(KeyCommands, UnreadableCredentialsCountAsNone) {
    // The bytes ff and fe never occur in UTF-8, so this entry cannot be read as text.
    store().put_raw("RIZedarer/assistant/groq", "sk-\xff\xfe");
    EXPECT_EQ(call("assistant_key_status", R"({"provider":"groq"})"), "null");
    // The custom entry has to be a JSON record with base and key; a bare key in its place counts
    // as no credential.
    store().put_raw("RIZedarer/assistant/custom", "sk-not-a-record");
    EXPECT_EQ(call("assistant_key_status", R"({"provider":"custom"})"), "null");
}

// Only the write reports the missing keyring. Status and clear both answer null, so the null from
// clear does not prove that a key was removed: the old one is there again once the store is back.
TEST_F(KeyCommands, WithoutTheKeyringWritesFailAndStatusIsNull) {
    store().put_raw("RIZedarer/assistant/openai", "sk-was-here");
    store().set_available(false);
    EXPECT_EQ(error("assistant_key_set", R"({"provider":"openai","key":"sk-new-key"})"),
              "assistant: could not store the credential (0x00000000)");
    EXPECT_EQ(call("assistant_key_status", R"({"provider":"openai"})"), "null");
    EXPECT_EQ(call("assistant_key_clear", R"({"provider":"openai"})"), "null");
    store().set_available(true);
    EXPECT_EQ(store().stored("RIZedarer/assistant/openai"), "sk-was-here");
}

// The blanks around both values go, scheme and host become lower case and the closing slash is
// dropped, so the resolver is asked for "api.example.com" and the stored base is the tidied form.
TEST_F(KeyCommands, CustomEndpointIsCheckedResolvedThenStored) {
    harness.resolver().answer("api.example.com", {"93.184.216.34"});
    EXPECT_EQ(
        call("assistant_custom_set", R"({"base":"  HTTPS://API.Example.com/v1/ ","key":" ck-abcdef "})"),
        "\"" + ELLIPSIS + "cdef\"");
    EXPECT_EQ(store().stored("RIZedarer/assistant/custom"),
              R"({"base":"https://api.example.com/v1","key":"ck-abcdef"})");
    EXPECT_EQ(
        call("assistant_key_status", R"({"provider":"custom"})"),
        nlohmann::ordered_json({{"tail", ELLIPSIS + "cdef"}, {"base", "https://api.example.com/v1"}}).dump());
    call("assistant_key_clear", R"({"provider":"custom"})");
    EXPECT_EQ(call("assistant_key_status", R"({"provider":"custom"})"), "null");
}

TEST_F(KeyCommands, CustomEndpointRefusalsLeaveTheStoredOneAlone) {
    const std::string earlier = R"({"base":"https://old.example","key":"ck-old"})";
    store().put_raw("RIZedarer/assistant/custom", earlier);
    harness.resolver().answer("mixed.example", {"93.184.216.34", "10.0.0.7"});
    harness.resolver().answer("inside.example", {"fd00::5"});
    // This host resolves to an empty list, while nowhere.example has no answer set at all; both
    // must end as unreachable.
    harness.resolver().answer("empty.example", {});
    struct Case {
        std::string base, key, text;
    };
    const std::vector<Case> cases = {
        {"not a url", "", KEY_TEXT},
        {"https://mixed.example", "ck-good",
         "assistant: the endpoint resolves to a private or local address"},
        {"https://inside.example", "ck-good",
         "assistant: the endpoint resolves to a private or local address"},
        {"https://nowhere.example", "ck-good", "assistant: unreachable"},
        {"https://empty.example", "ck-good", "assistant: unreachable"},
        {"https://127.0.0.1", "ck-good", "assistant: a custom endpoint must be a public internet address"},
        {"https://[::1]", "ck-good", "assistant: a custom endpoint must be a public internet address"},
        {"https://10.1.2.3", "ck-good", "assistant: a custom endpoint must be a public internet address"},
        {"https://[::ffff:192.168.1.5]", "ck-good",
         "assistant: a custom endpoint must be a public internet address"},
        {"https://localhost:8443", "ck-good",
         "assistant: use the local model option for a server on this PC"},
        {"http://api.example.com", "ck-good", "assistant: a custom endpoint must use https"},
    };
    for (const auto& [base, key, text] : cases)
        EXPECT_EQ(error("assistant_custom_set", arguments({{"base", base}, {"key", key}})), text) << base;
    EXPECT_EQ(store().stored("RIZedarer/assistant/custom"), earlier);
    // The literals and the refusals before resolution asked the resolver nothing.
    EXPECT_EQ(harness.resolver().lookups(), (std::vector<std::string>{"mixed.example", "inside.example",
                                                                      "nowhere.example", "empty.example"}));
}

} // namespace
} // namespace tessary::assistant
