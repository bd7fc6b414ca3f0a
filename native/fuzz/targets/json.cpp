// The page's arguments: the strict JSON parser, and the path of a call's payload through the dispatcher
// into typed arguments and records.
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/command.hpp"
#include "app/events.hpp"
#include "app_harness.hpp"
#include "compat/game_identity.hpp"
#include "compat/registry.hpp"
#include "fuzz_target.hpp"
#include "reader/record.hpp"
#include "json/encode.hpp"
#include "json/parse.hpp"

namespace tessary::fuzz {
namespace {

// An error text without its line and column, so that one kind of failure is one outcome.
Outcome outcome_of_error(std::string_view error) {
    return hash_outcome(error.substr(0, error.find(" at line ")));
}

Outcome run_parse(Input input) {
    auto parsed = json::parse(as_text(input));
    if (!parsed) return outcome_of_error(parsed.error());
    // What the parser accepts, written out again, parses again.
    std::string text = parsed->dump();
    auto again = json::parse(text);
    if (!again) {
        std::fprintf(stderr, "a parsed value wrote %s, which does not parse: %s\n", text.c_str(),
                     again.error().c_str());
        std::abort();
    }
    return hash_outcome(std::string(1, static_cast<char>(parsed->type())), 1);
}

const std::vector<std::string> JSON_WORDS = {
    "{",
    "}",
    "[",
    "]",
    ",",
    ":",
    "\"",
    "\\u",
    "\\ud800",
    "\\udc00",
    "true",
    "false",
    "null",
    "-0",
    "1e309",
    "1.5",
    "-1",
    "18446744073709551616",
    "\"a\"",
    "\\\"",
    " ",
    "\x00",
    "\xc3\xa9",
    "\xed\xa0\x80",
    "9223372036854775807",
    "-9223372036854775809",
};

std::vector<std::string> parse_seeds() {
    return {R"({"fileStem":"career","label":"  Title run \u3000"})",
            R"([1,-2,3.5,-0,1e3,18446744073709551615,-9223372036854775808,"\ud83d\ude00",null,true,false])",
            R"({"a":{"b":[[[]]],"a":1},"a":2})", "  \"text\\n\\t\\\"\"  "};
}

TESSARY_FUZZ_TARGET(
    {.name = "json_parse", .run = &run_parse, .dictionary = JSON_WORDS, .seeds = &parse_seeds});

// Commands whose handlers take one argument of each kind the dispatcher decodes and give it back.
template <class T> T echo(T value) {
    return value;
}
// For records that are only ever read.
template <class T> bool take(T) {
    return true;
}

const std::vector<std::string> COMMAND_NAMES = {"text", "maybe_number", "numbers", "weights",
                                                "flag", "identity",     "player",  "registry"};

testkit::AppHarness& harness() {
    static testkit::AppHarness* shared = [] {
        using app::arg, app::Mode;
        return new testkit::AppHarness({
            app::command<&echo<std::string>>("text", Mode::Sync, arg<std::string>("value")),
            app::command<&echo<std::optional<std::int64_t>>>("maybe_number", Mode::Sync,
                                                             arg<std::optional<std::int64_t>>("value")),
            app::command<&echo<std::vector<std::uint32_t>>>("numbers", Mode::Sync,
                                                            arg<std::vector<std::uint32_t>>("value")),
            app::command<&echo<std::map<std::string, double>>>("weights", Mode::Sync,
                                                               arg<std::map<std::string, double>>("value")),
            app::command<&echo<bool>>("flag", Mode::Sync, arg<bool>("value")),
            app::command<&echo<compat::GameIdentity>>("identity", Mode::Sync,
                                                      arg<compat::GameIdentity>("value")),
            app::command<&echo<reader::NativePlayer>>("player", Mode::Sync,
                                                      arg<reader::NativePlayer>("value")),
            app::command<&take<compat::Registry>>("registry", Mode::Sync, arg<compat::Registry>("value")),
        });
    }();
    return *shared;
}

// The first byte picks the command (and, when odd, a raw-bytes payload); the rest is the body as a
// transport receives it.
Outcome run_payload(Input input) {
    if (input.empty()) return 0;
    const std::string& name = COMMAND_NAMES[(input[0] >> 1) % COMMAND_NAMES.size()];
    std::string body(as_text(input.subspan(1)));
    std::optional<app::Payload> payload;
    if (input[0] & 1) {
        payload = app::Payload::bytes(std::move(body));
    } else {
        // As both transports do: an empty body is the empty object, a body that does not parse is refused.
        auto arguments = body.empty() ? Result<json::Value>(json::Value::object()) : json::parse(body);
        if (!arguments) return outcome_of_error(arguments.error());
        payload = app::Payload::json(std::move(*arguments));
    }
    std::optional<app::Reply> reply;
    bool found = harness().dispatcher().invoke_handler(name, std::move(*payload),
                                                       app::Window("main", harness().events()),
                                                       [&](app::Reply answer) { reply = std::move(answer); });
    if (!found || !reply) std::abort(); // every name is registered, every command answers at once
    if (reply->ok) return hash_outcome(name, 2);
    return hash_outcome(reply->json.substr(0, std::min<std::size_t>(reply->json.size(), 60)), 3);
}

std::vector<std::string> payload_seeds() {
    return {std::string("\x00", 1) + R"({"value":"career"})",
            std::string("\x02") + R"({"value":-12})",
            std::string("\x04") + R"({"value":[1,2,4294967295]})",
            std::string("\x06") + R"({"value":{"a":1.5,"b":-2}})",
            std::string("\x08") + R"({"value":true})",
            std::string("\x0a") +
                R"({"value":{"edition":"Fm26","major":26,"build":"26.1.0","source":"VersionResource"}})",
            std::string("\x0c") + R"({"value":{"index":1,"uid":2,"name":"A B"}})",
            std::string("\x0e") + R"({"value":{"schema":1,"editions":[]}})",
            std::string("\x01") + "raw bytes"};
}

TESSARY_FUZZ_TARGET({.name = "ipc_payload",
                     .run = &run_payload,
                     .dictionary =
                         [] {
                             auto words = JSON_WORDS;
                             for (const char* key :
                                  {"\"value\"", "\"edition\"", "\"uid\"", "\"attrs\"", "\"Fm27\"",
                                   "\"VersionResource\"", "\"schema\"", "\"editions\""})
                                 words.emplace_back(key);
                             return words;
                         }(),
                     .seeds = &payload_seeds});

} // namespace
} // namespace tessary::fuzz
