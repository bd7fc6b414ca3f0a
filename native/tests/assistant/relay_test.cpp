#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/managed_states.hpp"
#include "assistant/relay.hpp"
#include "relay_fixture.hpp"

namespace tessary::assistant {
namespace {

using nlohmann::json;
using testkit::ProviderPiece;
using testkit::ProviderScript;

class Streaming : public RelayTest {
protected:
    void SetUp() override {
        RelayTest::SetUp();
        harness.credentials().put_raw("RIZedarer/assistant/openai", "sk-openai-key");
        harness.credentials().put_raw("RIZedarer/assistant/anthropic", "sk-ant-key");
    }
};

TEST_F(Streaming, ErrorStatusesStreamLikeAnyOther) {
    provider.script("/stream", ProviderScript{.status = 429,
                                              .headers = {{"retry-after", "7"}, {"x-other", "hidden"}},
                                              .pieces = {{R"({"error":)"}, {R"("rate"})"}}});
    auto arguments = fetch_arguments({});
    auto answer = fetch(arguments);
    EXPECT_TRUE(answer.ok) << answer.json;
    EXPECT_EQ(answer.json, "null");
    auto items = items_of(channel_of(arguments));
    ASSERT_EQ(kinds_of(channel_of(arguments)), (std::vector<std::string>{"head", "data", "data", "end"}));
    EXPECT_EQ(items[0].dump(),
              json({{"t", "head"},
                    {"status", 429},
                    {"headers", {{"content-type", "application/json"}, {"retry-after", "7"}}}})
                  .dump());
    EXPECT_EQ(body_of(channel_of(arguments)), R"({"error":"rate"})");
    EXPECT_EQ(items[3].dump(), R"({"t":"end"})");
    // The tag comes first in every item.
    auto texts = texts_of(channel_of(arguments));
    EXPECT_TRUE(texts[0].starts_with(R"({"t":"head","status":429,"headers":{)")) << texts[0];
    EXPECT_EQ(texts[1], R"({"t":"data","d":"{\"error\":"})");
}

TEST_F(Streaming, BodiesPiecesAndTheirCharacters) {
    struct Case {
        std::string name;
        std::vector<ProviderPiece> pieces;
        std::vector<std::string> data; // the data items in order
    };
    const std::vector<Case> cases = {
        {"empty", {}, {}},
        {"pieces with pauses",
         {{"data: one\n\n"}, {"data: two\n\n", std::chrono::milliseconds(200)}},
         {"data: one\n\n", "data: two\n\n"}},
        {"a character split across pieces", {{"ab\xe2\x82"}, {"\xac cd"}}, {"ab", "\xe2\x82\xac cd"}},
        {"a lone 0xFF holds the rest back",
         {{"hello "}, {"\xff world"}, {" more"}},
         {"hello ", "\xef\xbf\xbd world more"}},
        {"an incomplete character at the end", {{"ok\xe2\x82"}}, {"ok", "\xef\xbf\xbd"}},
    };
    for (const auto& c : cases) {
        std::string path = "/case" + std::to_string(&c - cases.data());
        provider.script(path, ProviderScript{.content_type = "text/event-stream", .pieces = c.pieces});
        auto arguments = fetch_arguments({{"path", path}});
        auto answer = fetch(arguments);
        EXPECT_EQ(answer.json, "null") << c.name;
        std::vector<std::string> data;
        auto items = items_of(channel_of(arguments));
        for (const auto& item : items)
            if (item["t"] == "data") data.push_back(item["d"]);
        EXPECT_EQ(data, c.data) << c.name;
        ASSERT_FALSE(items.empty()) << c.name;
        EXPECT_EQ(items.front()["t"], "head") << c.name;
        EXPECT_EQ(items.back()["t"], "end") << c.name;
    }
}

TEST_F(Streaming, ProviderShapesReachThePageUnchanged) {
    const std::vector<std::pair<std::string, std::string>> shapes = {
        {"/v1/messages",
         "event: message_start\ndata: {\"type\":\"message_start\"}\n\nevent: content_block_delta\n"
         "data: {\"type\":\"content_block_delta\",\"delta\":{\"text\":\"Hi\"}}\n\n"},
        {"/chat/completions", "data: {\"choices\":[{\"delta\":{\"content\":\"Hi\"}}]}\n\ndata: [DONE]\n\n"},
        {"/responses",
         R"({"id":"resp_1","output":[{"type":"message","content":[{"type":"output_text","text":"Hi"}]}]})"},
    };
    for (const auto& [path, body] : shapes) {
        provider.script(path, ProviderScript{.pieces = {{body.substr(0, 17)}, {body.substr(17)}}});
        auto arguments = fetch_arguments({{"path", path}, {"provider", "anthropic"}});
        EXPECT_EQ(fetch(arguments).json, "null") << path;
        EXPECT_EQ(body_of(channel_of(arguments)), body) << path;
    }
}

TEST_F(Streaming, RedirectsAreNotFollowed) {
    provider.script("/moved", ProviderScript{.status = 302,
                                             .headers = {{"Location", "/elsewhere"}},
                                             .content_type = "text/plain",
                                             .pieces = {{"moved"}}});
    provider.script("/elsewhere", ProviderScript{.pieces = {{"followed"}}});
    auto arguments = fetch_arguments({{"path", "/moved"}, {"method", "GET"}});
    EXPECT_EQ(fetch(arguments).json, "null");
    auto items = items_of(channel_of(arguments));
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items[0]["status"], 302);
    EXPECT_EQ(body_of(channel_of(arguments)), "moved");
    EXPECT_EQ(provider.received().size(), 1u);
}

TEST_F(Streaming, OnlyPrintableHeaderValuesAreRelayed) {
    provider.script("/odd", ProviderScript{.headers = {{"x-request-id", "req-9"},
                                                       {"request-id", "tab\tinside"},
                                                       {"anthropic-ratelimit-requests-remaining", "41"}},
                                           .content_type = "text/plain; name=caf\xe9",
                                           .pieces = {{"x"}}});
    auto arguments = fetch_arguments({{"path", "/odd"}});
    EXPECT_EQ(fetch(arguments).json, "null");
    auto head = items_of(channel_of(arguments)).at(0);
    EXPECT_EQ(head["headers"].dump(), json({{"request-id", "tab\tinside"},
                                            {"x-request-id", "req-9"},
                                            {"anthropic-ratelimit-requests-remaining", "41"}})
                                          .dump());
}

TEST_F(Streaming, TheBodyLimitIsEightMillionBytes) {
    auto pieces_of = [](std::size_t bytes) {
        std::vector<ProviderPiece> pieces;
        for (std::size_t sent = 0; sent < bytes; sent += 1'000'000)
            pieces.push_back({std::string(std::min<std::size_t>(1'000'000, bytes - sent), 'a')});
        return pieces;
    };
    provider.script("/exact", ProviderScript{.pieces = pieces_of(8'000'000)});
    provider.script("/over", ProviderScript{.pieces = pieces_of(8'000'001)});
    auto exact = fetch_arguments({{"path", "/exact"}});
    EXPECT_EQ(fetch(exact).json, "null");
    EXPECT_EQ(body_of(channel_of(exact)).size(), 8'000'000u);
    EXPECT_EQ(kinds_of(channel_of(exact)).back(), "end");

    auto over = fetch_arguments({{"path", "/over"}});
    EXPECT_EQ(error_of(fetch(over)), "assistant: response too large");
    auto kinds = kinds_of(channel_of(over));
    ASSERT_FALSE(kinds.empty());
    EXPECT_EQ(kinds.front(), "head");
    EXPECT_NE(kinds.back(), "end");
    EXPECT_LE(body_of(channel_of(over)).size(), 8'000'000u);
}

TEST_F(Streaming, SilencePastTheIdleTimeout) {
    provider.script("/mute", ProviderScript{.silent_before_head = true});
    provider.script("/stops", ProviderScript{.pieces = {{"partial"}}, .silent_after_pieces = true});
    auto mute = fetch_arguments({{"path", "/mute"}, {"timeoutSecs", 0}});
    EXPECT_EQ(error_of(fetch(mute)), "assistant: timeout");
    EXPECT_TRUE(items_of(channel_of(mute)).empty());

    auto stops = fetch_arguments({{"path", "/stops"}, {"timeoutSecs", 1}});
    EXPECT_EQ(error_of(fetch(stops)), "assistant: timeout");
    EXPECT_EQ(kinds_of(channel_of(stops)), (std::vector<std::string>{"head", "data"}));
    EXPECT_EQ(body_of(channel_of(stops)), "partial");
}

TEST_F(Streaming, FailuresToConnect) {
    point_at("http://127.0.0.1:" + std::to_string(testkit::refused_port()));
    auto refused = fetch_arguments({});
    EXPECT_EQ(error_of(fetch(refused)), "assistant: unreachable");
    EXPECT_TRUE(items_of(channel_of(refused)).empty());

    testkit::SelfSignedTlsServer tls;
    point_at("https://127.0.0.1:" + std::to_string(tls.port()));
    auto untrusted = fetch_arguments({});
    EXPECT_EQ(error_of(fetch(untrusted)), "assistant: unreachable");
    EXPECT_TRUE(items_of(channel_of(untrusted)).empty());
    EXPECT_GE(tls.handshakes_started(), 1u);
}

class Relay : public Streaming {};

json echo_of(RelayTest& test, const json& arguments) {
    auto answer = test.fetch(arguments);
    EXPECT_EQ(answer.json, "null");
    std::string body;
    for (const auto& item : test.items_of(RelayTest::channel_of(arguments)))
        if (item["t"] == "data") body += item["d"].get<std::string>();
    return json::parse(body);
}

TEST_F(Relay, KeysInTheProvidersStyleAndNeverThePages) {
    provider.script("/echo", ProviderScript{.echo = true});
    const json page_headers = {{"Content-Type", "application/json"},
                               {"ANTHROPIC-VERSION", "2023-06-01"},
                               {"X-Stainless-Lang", "js"},
                               {"Authorization", "Bearer page-key"},
                               {"x-api-key", "page-key"},
                               {"X-API-KEY", "page-key-2"},
                               {"user-agent", "page/1"},
                               {"cookie", "a=b"},
                               {"accept-encoding", "gzip"}};
    auto anthropic = echo_of(*this, fetch_arguments({{"provider", "anthropic"},
                                                     {"path", "/echo"},
                                                     {"method", "post"},
                                                     {"headers", page_headers},
                                                     {"body", "{\"q\":1}"}}));
    EXPECT_EQ(anthropic["method"], "POST");
    EXPECT_EQ(anthropic["body"], "{\"q\":1}");
    auto headers = anthropic["headers"];
    EXPECT_EQ(headers["x-api-key"], "sk-ant-key");
    EXPECT_FALSE(headers.contains("authorization"));
    EXPECT_EQ(headers["content-type"], "application/json");
    EXPECT_EQ(headers["anthropic-version"], "2023-06-01");
    EXPECT_EQ(headers["x-stainless-lang"], "js");
    EXPECT_EQ(headers["user-agent"], "RIZedarer/1.16.0");
    EXPECT_FALSE(headers.contains("cookie"));
    EXPECT_FALSE(headers.contains("accept-encoding"));

    auto openai =
        echo_of(*this, fetch_arguments({{"path", "/echo"}, {"method", "GET"}, {"headers", page_headers}}));
    EXPECT_EQ(openai["method"], "GET");
    EXPECT_EQ(openai["headers"]["authorization"], "Bearer sk-openai-key");
    EXPECT_FALSE(openai["headers"].contains("x-api-key"));
}

TEST_F(Relay, TheRelayAddsNoContentTypeAndSendsTheLargestBody) {
    provider.script("/echo", ProviderScript{.echo = true});
    auto sent = echo_of(*this, fetch_arguments({{"path", "/echo"}, {"body", std::string(2'000'000, 'b')}}));
    EXPECT_FALSE(sent["headers"].contains("content-type"));
    EXPECT_EQ(sent["body"].get<std::string>().size(), 2'000'000u);
}

TEST_F(Relay, LocalServersGetNoKey) {
    provider.script("/echo", ProviderScript{.echo = true});
    auto base = "http://LOCALHOST:" + std::to_string(provider.port()) + "//";
    auto local = echo_of(*this, fetch_arguments({{"provider", "local"}, {"base", base}, {"path", "/echo"}}));
    EXPECT_EQ(local["path"], "/echo");
    EXPECT_FALSE(local["headers"].contains("authorization"));
    EXPECT_FALSE(local["headers"].contains("x-api-key"));
}

TEST_F(Relay, RefusalsInTheOrderOfTheChecks) {
    harness.credentials().put_raw("RIZedarer/assistant/custom",
                                  R"({"base":"https://inside.example","key":"ck"})");
    harness.resolver().answer("inside.example", {"10.0.0.9"});
    struct Case {
        json arguments;
        std::string text;
    };
    const std::string too_big(2'000'001, 'x');
    const std::vector<Case> cases = {
        {{{"path", "v1"}, {"body", too_big}, {"method", "PUT"}}, "assistant: invalid path"},
        {{{"path", "/v1/" + std::string(509, 'a')}}, "assistant: invalid path"},
        {{{"body", too_big}, {"method", "PUT"}}, "assistant: request too large"},
        {{{"method", "PUT"}, {"provider", "nobody"}}, "assistant: method not allowed"},
        {{{"method", "HEAD"}}, "assistant: method not allowed"},
        {{{"provider", "mistral"}}, "assistant: no_key"},
        {{{"provider", "Anthropic"}}, "assistant: unknown provider \"Anthropic\""},
        {{{"provider", "local"}}, "assistant: no local server address"},
        {{{"provider", "local"}, {"base", nullptr}}, "assistant: no local server address"},
        {{{"provider", "local"}, {"base", "http://192.168.1.20:11434"}},
         "assistant: local models must run on this PC (localhost)"},
        {{{"provider", "local"}, {"base", "ftp://localhost"}},
         "assistant: local models must run on this PC (localhost)"},
        {{{"provider", "local"}, {"base", "http://me@localhost"}},
         "assistant: local models must run on this PC (localhost)"},
        {{{"provider", "custom"}}, "assistant: the endpoint resolves to a private or local address"},
    };
    for (const auto& [extra, text] : cases)
        EXPECT_EQ(error_of(fetch(fetch_arguments(extra))), text) << extra.dump().substr(0, 120);
    harness.credentials().remove("RIZedarer/assistant/custom");
    EXPECT_EQ(error_of(fetch(fetch_arguments({{"provider", "custom"}}))), "assistant: no_key");
    harness.credentials().put_raw("RIZedarer/assistant/custom", "not a record");
    EXPECT_EQ(error_of(fetch(fetch_arguments({{"provider", "custom"}}))), "assistant: no_key");
    EXPECT_TRUE(provider.received().empty());
}

TEST_F(Relay, HeaderTextsHttpForbidsFailAsNetworkErrors) {
    provider.script("/echo", ProviderScript{.echo = true});
    auto arguments =
        fetch_arguments({{"path", "/echo"}, {"headers", {{"x-title", "a\r\nx-api-key: injected"}}}});
    EXPECT_EQ(error_of(fetch(arguments)), "assistant: network error");
    EXPECT_TRUE(provider.received().empty());
}

TEST_F(Relay, TheCustomEndpointIsPinnedToTheCheckedAddress) {
    harness.credentials().put_raw("RIZedarer/assistant/custom",
                                  R"({"base":"https://api.example.com:8443/v1","key":"ck-123"})");
    harness.resolver().answer("api.example.com", {"93.184.216.34", "2606:2800:220:1::1"});
    FetchArguments arguments{
        "c1", "custom",     "POST",      "/chat/completions", {{"content-type", "application/json"}},
        "{}", std::nullopt, std::nullopt};
    auto request = prepare_request(harness.app(), arguments);
    ASSERT_TRUE(request) << request.error();
    EXPECT_EQ(request->url, "https://api.example.com:8443/v1/chat/completions");
    ASSERT_TRUE(request->pin);
    EXPECT_EQ(request->pin->host, "api.example.com");
    EXPECT_EQ(request->pin->port, 8443);
    EXPECT_EQ(request->pin->address, "93.184.216.34");
    EXPECT_EQ(request->headers.back(),
              (std::pair<std::string, std::string>{"Authorization", "Bearer ck-123"}));
    EXPECT_EQ(request->idle_timeout, std::chrono::seconds(120));
}

TEST_F(Relay, ACancelDuringTheReplyEndsItWithoutAnEndItem) {
    EXPECT_EQ(call("assistant_fetch_cancel", R"({"id":"nobody"})"), "null");
    provider.script("/held", ProviderScript{.pieces = {{"first"}}, .silent_after_pieces = true});
    auto arguments = fetch_arguments({{"path", "/held"}, {"id", "held-1"}});
    auto answer = start_fetch(arguments);
    wait_for_items(channel_of(arguments), 2);
    EXPECT_EQ(call("assistant_fetch_cancel", R"({"id":"held-1"})"), "null");
    EXPECT_EQ(error_of(answer.get()), "assistant: cancelled");
    EXPECT_EQ(kinds_of(channel_of(arguments)), (std::vector<std::string>{"head", "data"}));
    // The request left the registry.
    auto registry = harness.states().get<app::InflightRequests>().lock();
    ASSERT_TRUE(registry);
    EXPECT_TRUE((*registry)->empty());
}

TEST_F(Relay, OpenStreamsDoNotHoldOtherCommandsBack) {
    provider.script("/held", ProviderScript{.pieces = {{"first"}}, .silent_after_pieces = true});
    std::vector<std::future<app::Reply>> answers;
    std::vector<std::uint32_t> channels;
    // More streams than the runtime has task workers.
    for (int i = 0; i < 6; ++i) {
        auto arguments = fetch_arguments({{"path", "/held"}});
        channels.push_back(channel_of(arguments));
        answers.push_back(start_fetch(arguments));
    }
    for (auto channel : channels)
        wait_for_items(channel, 2);
    EXPECT_EQ(call("assistant_key_status", R"({"provider":"openai"})"),
              nlohmann::ordered_json({{"tail", "\xe2\x80\xa6-key"}, {"base", nullptr}}).dump());
    provider.release();
    for (auto& answer : answers)
        EXPECT_EQ(answer.get().json, "null");
}

TEST_F(Relay, AnUnusableRegistryAnswersBusy) {
    provider.script("/echo", ProviderScript{.echo = true});
    try {
        auto registry = harness.states().get<app::InflightRequests>().lock();
        throw std::runtime_error("failed while holding the registry");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(error_of(fetch(fetch_arguments({{"path", "/echo"}}))), "assistant: busy");
    EXPECT_EQ(error("assistant_fetch_cancel", R"({"id":"x"})"), "assistant: busy");
    EXPECT_TRUE(provider.received().empty());
}

} // namespace
} // namespace tessary::assistant
