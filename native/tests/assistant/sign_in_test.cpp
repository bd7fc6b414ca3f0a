/*
 * Drives the OpenRouter sign-in command from start to reply, with a fake browser, key exchange and
 * credential store around it. The command opens an authorise address; the browser hook takes the
 * port, state and challenge out of it and plays the redirect over plain loopback sockets. The code
 * from that redirect goes to the exchange, and the key that comes back goes to the store. The
 * tests compare the reply, the page served, the exchange request and the stored key. The two
 * endpoint addresses come from environment variables, so the fixture sets them before a sign-in
 * starts.
 */
#include <cstdlib>
#include <future>
#include <map>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <sys/socket.h>
#include <unistd.h>

#include "assistant/commands.hpp"
#include "assistant/oauth.hpp"
#include "assistant_fakes.hpp"
#include "command_test.hpp"
#include "json/parse.hpp"

namespace tessary::assistant {
namespace {

using nlohmann::json;
using testkit::ProviderScript;

// Undoes form encoding: "%3A" becomes ":" and "+" a space. A "%" with fewer than two characters
// after it is copied as it stands, while two characters that don't start as a hex number make
// std::stoi throw.
std::string form_decoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+')
            out += ' ';
        else if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else
            out += text[i];
    }
    return out;
}

// The query parameters of an address.
std::map<std::string, std::string> parameters(const std::string& address) {
    std::map<std::string, std::string> found;
    // Without a "?" find gives npos, and npos + 1 wraps to 0, so the whole text is read as the
    // query.
    auto query = std::string_view(address).substr(address.find('?') + 1);
    while (!query.empty()) {
        auto pair = query.substr(0, query.find('&'));
        // The last pair has no "&" after it, so pair.size() + 1 would be one more than what is
        // left; the min keeps remove_prefix within bounds.
        query.remove_prefix(std::min(query.size(), pair.size() + 1));
        auto equals = pair.find('=');
        // Decoding comes after the split, so an encoded "&" or "=" inside a value, as in a nested
        // callback address, doesn't cut it apart. The last of several equal names wins.
        found[form_decoded(pair.substr(0, equals))] = form_decoded(pair.substr(equals + 1));
    }
    return found;
}

// Answers a connected loopback socket, which the caller must close, or -1 when the connection
// fails.
int connect_to(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Everything the server sends until it closes.
std::string read_to_end(int fd) {
    std::string text;
    char buffer[4096];
    // Blocks until the peer closes (0) or an error occurs (negative). Either one ends the loop, so
    // after an error the text holds what had arrived by then.
    for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    return text;
}

// Sends one request (its first line and a Host header) and answers the server's reply.
std::string request(int port, const std::string& line) {
    int fd = connect_to(port);
    // This text matches no status line, so a failed connection shows up in the checks on the
    // reply.
    if (fd < 0) return "no connection";
    // The empty line ends the request head; no body follows, even for a POST. MSG_NOSIGNAL below
    // keeps a connection the server has already closed from ending the test process with SIGPIPE.
    std::string text = line + "\r\nHost: localhost\r\n\r\n";
    (void)::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    auto answer = read_to_end(fd);
    ::close(fd);
    return answer;
}

// What the browser side needs from the authorise address to play its part.
struct Callback {
    int port = 0;
    std::string state;
    std::string challenge;
};
// Reads two nested queries: the authorise address carries callback_url, and once decoded that is
// itself an address whose own query holds the state.
Callback callback_of(const std::string& authorise) {
    auto query = parameters(authorise);
    auto callback = query["callback_url"];
    Callback found;
    found.port = std::stoi(callback.substr(callback.find(':', 5) + 1));
    found.state = parameters(callback)["state"];
    found.challenge = query["code_challenge"];
    return found;
}

// Gives each test a provider that hands out a good key, unless the test scripts something else.
class SignIn : public testkit::CommandTest {
protected:
    SignIn() : CommandTest(assistant_commands()) {
        ::setenv("TESSARY_OPENROUTER_AUTH_URL", "https://auth.example/auth", 1);
        ::setenv("TESSARY_OPENROUTER_KEYS_URL", (exchange.base() + "/api/v1/auth/keys").c_str(), 1);
        // Members are constructed before this body runs, so exchange already has the base address
        // used above.
        exchange.script("/api/v1/auth/keys",
                        ProviderScript{.pieces = {{R"({"key":"sk-or-v1-abcdef9876"})"}}});
    }
    // The join comes first, so that a hook still at work doesn't outlive the objects it uses. The
    // variables belong to the whole process and would otherwise leak into later tests.
    ~SignIn() override {
        harness.browser().join();
        ::unsetenv("TESSARY_OPENROUTER_AUTH_URL");
        ::unsetenv("TESSARY_OPENROUTER_KEYS_URL");
    }

    // Starts the command and returns without waiting for its reply. The lambda shares ownership of
    // the promise, because the reply may come after this function has returned. A second reply
    // would make set_value throw.
    std::future<app::Reply> start() {
        auto promise = std::make_shared<std::promise<app::Reply>>();
        auto future = promise->get_future();
        harness.dispatcher().invoke_handler(
            "assistant_oauth_openrouter", app::Payload::json(*tessary::json::parse("{}")),
            app::Window("main", harness.events()),
            [promise](app::Reply reply) { promise->set_value(std::move(reply)); });
        return future;
    }
    // The sign-in's answer, with the browser doing `browse` with the callback it was sent to.
    app::Reply sign_in(std::function<void(const Callback&)> browse) {
        harness.browser().on_open([browse](const std::string& address) { browse(callback_of(address)); });
        auto answer = start().get();
        // The reply can arrive while the hook is still reading its page. Joining here makes the
        // strings the hook fills complete before the test looks at them, and keeps them alive
        // while it writes.
        harness.browser().join();
        return answer;
    }
    // Failures are JSON strings too, so this reads both outcomes; a reply of null would throw.
    static std::string text_of(const app::Reply& reply) { return json::parse(reply.json).get<std::string>(); }
    std::optional<std::string> stored() {
        return harness.credentials().stored("RIZedarer/assistant/openrouter");
    }

    testkit::FakeProvider exchange;
};

TEST_F(SignIn, AFaviconFirstThenTheCallbackStoresTheKey) {
    std::string favicon, page;
    Callback seen;
    auto answer = sign_in([&](const Callback& callback) {
        seen = callback;
        // A browser may ask for an icon on its own. The 404 must leave the listener waiting for
        // the real callback.
        favicon = request(callback.port, "GET /favicon.ico HTTP/1.1");
        page = request(callback.port, "GET /callback?state=" + callback.state + "&code=the-code HTTP/1.1");
    });
    ASSERT_TRUE(answer.ok) << answer.json;
    // The reply shows only an ellipsis (U+2026 in UTF-8) and the last four characters of the key.
    // The literal is split because the digits of "9876" would otherwise be read as part of the
    // \xa6 escape.
    EXPECT_EQ(text_of(answer), "\xe2\x80\xa6"
                               "9876");
    EXPECT_EQ(stored(), "sk-or-v1-abcdef9876");
    EXPECT_EQ(favicon, "HTTP/1.1 404 Not Found\r\nconnection: close\r\n\r\n");
    EXPECT_TRUE(page.starts_with("HTTP/1.1 200 OK\r\ncontent-type: text/html; charset=utf-8\r\n")) << page;
    EXPECT_NE(page.find("cache-control: no-store\r\n"), std::string::npos);
    EXPECT_NE(page.find(std::string(SUCCESS_PARAGRAPH)), std::string::npos);
    EXPECT_EQ(seen.state.size(), 22u);

    auto opened = harness.browser().opened();
    ASSERT_EQ(opened.size(), 1u);
    // The nested callback address must be percent-encoded, or its own "?" and "=" would mix with
    // the outer query.
    EXPECT_TRUE(opened[0].starts_with("https://auth.example/auth?callback_url=http%3A%2F%2Flocalhost%3A"))
        << opened[0];
    EXPECT_EQ(parameters(opened[0])["code_challenge_method"], "S256");

    auto sent = exchange.received();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].headers.find("content-type")->second, "application/json");
    EXPECT_EQ(sent[0].headers.count("authorization"), 0u);
    EXPECT_EQ(sent[0].headers.count("user-agent"), 0u);
    auto body = json::parse(sent[0].body);
    EXPECT_EQ(body["code"], "the-code");
    EXPECT_EQ(body["code_challenge_method"], "S256");
    // The browser saw only the challenge and the exchange gets the verifier. Deriving the
    // challenge again from the verifier proves that the two belong to the same sign-in.
    EXPECT_EQ(code_challenge(body["code_verifier"].get<std::string>()), seen.challenge);
}

TEST_F(SignIn, ASilentConnectionIsDroppedAndTheListenerGoesOn) {
    // Starts as something other than "", so the last check can tell a connection closed without a
    // byte from a read that never ran.
    std::string silent_saw = "unset";
    auto answer = sign_in([&](const Callback& callback) {
        int silent = connect_to(callback.port);
        // The real callback needs its own thread, because the read below blocks until the server
        // drops the silent connection.
        std::thread later(
            [&] { request(callback.port, "GET /callback?state=" + callback.state + "&code=c2 HTTP/1.1"); });
        silent_saw = read_to_end(silent);
        ::close(silent);
        // The thread uses callback by reference, so it must end before the hook returns.
        later.join();
    });
    EXPECT_TRUE(answer.ok) << answer.json;
    EXPECT_EQ(silent_saw, "");
}

TEST_F(SignIn, CallbacksThatEndTheSignIn) {
    struct Case {
        std::string name;
        // A function, because the right state is known only once the browser has been sent its
        // address.
        std::function<std::string(const Callback&)> target;
        std::string status_line, text;
    };
    // An error parameter counts before the state is looked at, hence "denied" with status 200
    // despite a wrong state. The other cases share one text, including a code of 2048 bytes, one
    // more than the longest accepted.
    const std::vector<Case> cases = {
        {"error, whatever the state",
         [](const Callback&) { return "/callback?error=access_denied&state=wrong"; }, "HTTP/1.1 200 OK",
         "assistant: denied"},
        {"wrong state", [](const Callback&) { return "/callback?state=wrong&code=c"; },
         "HTTP/1.1 400 Bad Request", "assistant: state mismatch"},
        {"no state", [](const Callback&) { return "/callback?code=c"; }, "HTTP/1.1 400 Bad Request",
         "assistant: state mismatch"},
        {"empty code", [](const Callback& c) { return "/callback?state=" + c.state + "&code="; },
         "HTTP/1.1 400 Bad Request", "assistant: state mismatch"},
        {"code of 2048 bytes",
         [](const Callback& c) { return "/callback?state=" + c.state + "&code=" + std::string(2048, 'c'); },
         "HTTP/1.1 400 Bad Request", "assistant: state mismatch"},
    };
    for (const auto& c : cases) {
        std::string page;
        auto answer = sign_in([&](const Callback& callback) {
            // Neither of these ends the wait.
            EXPECT_TRUE(request(callback.port, "POST /callback?code=x HTTP/1.1").starts_with("HTTP/1.1 404"));
            // The path must match exactly: a trailing slash makes it another page.
            EXPECT_TRUE(request(callback.port, "GET /callback/ HTTP/1.1").starts_with("HTTP/1.1 404"));
            page = request(callback.port, "GET " + c.target(callback) + " HTTP/1.1");
        });
        EXPECT_EQ(text_of(answer), c.text) << c.name;
        EXPECT_TRUE(page.starts_with(c.status_line + "\r\n")) << c.name << ": " << page;
        EXPECT_NE(page.find(std::string(FAILURE_PARAGRAPH)), std::string::npos) << c.name;
    }
    // Checked after all cases: none of them got as far as the exchange.
    EXPECT_FALSE(stored());
    EXPECT_TRUE(exchange.received().empty());
}

TEST_F(SignIn, TheLongestCodeIsAccepted) {
    auto answer = sign_in([](const Callback& callback) {
        request(callback.port,
                "GET /callback?state=" + callback.state + "&code=" + std::string(2047, 'c') + " HTTP/1.1");
    });
    EXPECT_TRUE(answer.ok) << answer.json;
    // The code must reach the exchange at full length, not cut.
    EXPECT_EQ(json::parse(exchange.received().at(0).body)["code"].get<std::string>().size(), 2047u);
}

TEST_F(SignIn, ACancelWhileTheBrowserIsOpen) {
    // A browser that does nothing, so the sign-in stays waiting for its callback.
    harness.browser().on_open([](const std::string&) {});
    auto answer = start();
    // Once the address has been opened the sign-in is known to be under way, so the cancel has
    // something to end.
    while (harness.browser().opened().empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The cancel command has its own reply, null; the waiting sign-in gets the "cancelled" text.
    EXPECT_EQ(call("assistant_oauth_cancel"), "null");
    EXPECT_EQ(text_of(answer.get()), "assistant: cancelled");
    EXPECT_FALSE(stored());
}

TEST_F(SignIn, ExchangeFailuresStoreNothing) {
    struct Case {
        ProviderScript script;
        std::string text;
    };
    // A status other than success is named in the text, and the 302 is reported rather than
    // followed. A successful status with a body that is no JSON, or whose key is missing or no
    // string, gives the text without a number. A string that breaks the key's rules gets the text
    // of that rule.
    const std::vector<Case> cases = {
        {ProviderScript{.status = 500, .pieces = {{"{}"}}}, "assistant: exchange failed (HTTP 500)"},
        {ProviderScript{.status = 302, .headers = {{"Location", "/elsewhere"}}},
         "assistant: exchange failed (HTTP 302)"},
        {ProviderScript{.pieces = {{R"({"user_id":"u1"})"}}}, "assistant: exchange failed"},
        {ProviderScript{.pieces = {{R"({"key":42})"}}}, "assistant: exchange failed"},
        {ProviderScript{.pieces = {{"not json"}}}, "assistant: exchange failed"},
        {ProviderScript{.pieces = {{R"({"key":"has space"})"}}},
         "assistant: the key is empty, too long or contains spaces"},
    };
    for (const auto& [script, text] : cases) {
        exchange.script("/api/v1/auth/keys", script);
        auto answer = sign_in([](const Callback& callback) {
            request(callback.port, "GET /callback?state=" + callback.state + "&code=c HTTP/1.1");
        });
        EXPECT_EQ(text_of(answer), text);
    }
    ::setenv("TESSARY_OPENROUTER_KEYS_URL",
             ("http://127.0.0.1:" + std::to_string(testkit::refused_port())).c_str(), 1);
    // The exchange address now points to a port that refuses connections, so the callback works
    // and only the exchange fails.
    auto unreachable = sign_in([](const Callback& callback) {
        request(callback.port, "GET /callback?state=" + callback.state + "&code=c HTTP/1.1");
    });
    EXPECT_EQ(text_of(unreachable), "assistant: unreachable");
    EXPECT_FALSE(stored());
}

TEST_F(SignIn, NoBrowserNoSignIn) {
    harness.browser().set_refuse(true);
    // The reply comes without any callback, so a browser that can't be opened must end the sign-in
    // at once.
    EXPECT_EQ(text_of(start().get()), "assistant: could not open the browser");
}

TEST_F(SignIn, AnUnstorableKeyFailsWithTheStoresText) {
    // Only the store fails here: the exchange still hands out the fixture's good key.
    harness.credentials().set_available(false);
    auto answer = sign_in([](const Callback& callback) {
        request(callback.port, "GET /callback?state=" + callback.state + "&code=c HTTP/1.1");
    });
    EXPECT_EQ(text_of(answer), "assistant: could not store the credential (0x00000000)");
}

} // namespace
} // namespace tessary::assistant
