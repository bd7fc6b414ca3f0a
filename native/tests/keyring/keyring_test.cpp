/*
 * Checks that an API key handed to the assistant's key commands ends up in the Secret Service and
 * not in a file or log line. The fixture wires a dispatcher to an app under a temporary folder,
 * and its call() sends one command by name and waits for the reply. The secret-tool program, run
 * through a shell, gives a second view of the same keyring: it reads back what the commands wrote
 * and plants items for them to find. The last test skips the app and uses the store directly, with
 * no service to reach.
 */
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/app_handle.hpp"
#include "app/async_runtime.hpp"
#include "app/dispatch.hpp"
#include "app/managed_states.hpp"
#include "app/state_registry.hpp"
#include "app_harness.hpp"
#include "assistant/commands.hpp"
#include "platform/credential_store.hpp"
#include "json/parse.hpp"

// These tests talk to a real Secret Service: run through scripts/with-keyring.sh, which gives them a
// throwaway keyring of their own (CTest label "keyring").
namespace tessary::assistant {
namespace {

// The assistant's commands over the real keyring, folders and log under a temporary folder.
class RealKeyring : public ::testing::Test {
protected:
    // Members are built in declaration order, so states, events and runtime exist before the app
    // that is given them, and the app before its dispatcher. Only the credential store is
    // supplied; the other four platform services are null, so a command called here must not need
    // them.
    RealKeyring()
        : log(temp.path() / "log"), runtime(2, 4),
          app(states, events, runtime, app::AppFolders::under(temp.path()),
              app::PlatformServices{nullptr, nullptr, platform::make_secret_service_store(), nullptr,
                                    nullptr}),
          registry(assistant_commands()), dispatcher(registry, app) {
        app::manage_initial_states(states, testkit::memory_connection());
    }
    // The destructor body runs before members are destroyed, so the runtime stops while the app,
    // states and events its tasks may use still exist.
    ~RealKeyring() override { runtime.shut_down(); }

    // Turns the callback reply into a return value: the callback fulfils the promise and get()
    // blocks until it has. Capturing the promise by reference works because this function does not
    // return before the reply arrives.
    app::Reply call(const std::string& name, const nlohmann::json& arguments) {
        std::promise<app::Reply> answered;
        auto future = answered.get_future();
        // The arguments are turned into text and parsed again because the payload takes the
        // program's own JSON type. The result is dereferenced unchecked, since dump() has just
        // produced valid JSON.
        auto parsed = json::parse(arguments.dump());
        EXPECT_TRUE(dispatcher.invoke_handler(
            name, app::Payload::json(std::move(*parsed)), app::Window("main", events),
            [&](app::Reply reply) { answered.set_value(std::move(reply)); }));
        return future.get();
    }

    testkit::TempDir temp;
    testkit::LogCapture log;
    app::StateRegistry states;
    app::EventBus events;
    app::AsyncRuntime runtime;
    app::AppHandle app;
    app::CommandRegistry registry;
    app::Dispatcher dispatcher;
};

// The target is put between single quotes in a shell command, so it must not contain one. A
// missing item and a command that cannot start both give an empty string. The output is returned
// byte for byte, untrimmed, so stray spaces in a stored key would show.
std::string secret_tool_lookup(const std::string& target) {
    std::string command = "secret-tool lookup target '" + target + "' user 'FM Tessary' 2>/dev/null";
    std::string found;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            found.append(buffer, got);
        ::pclose(pipe);
    }
    return found;
}

// Each regular file is read whole and in binary, so a key inside a database file is found as well,
// provided its bytes lie together. A folder that does not exist holds nothing.
bool any_file_holds(const std::filesystem::path& folder, const std::string& secret) {
    if (!std::filesystem::exists(folder)) return false;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream file(entry.path(), std::ios::binary);
        std::string contents((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (contents.find(secret) != std::string::npos) return true;
    }
    return false;
}

TEST_F(RealKeyring, KeysLiveInTheKeyringOnly) {
    const std::string key = "sk-keyring-test-7781";
    // Two spaces before the key and one after it: the lookup below expects the bare key, so the
    // command has to trim before storing.
    auto stored = call("assistant_key_set", {{"provider", "openai"}, {"key", "  " + key + " "}});
    ASSERT_TRUE(stored.ok) << stored.json;
    EXPECT_EQ(secret_tool_lookup("RIZedarer/assistant/openai"), key);
    // The tail is an ellipsis, in UTF-8 bytes, and the key's last four characters:
    // "sk-keyring-test-7781" gives "7781". The literal is split because a hex escape takes every
    // hex digit that follows, and would swallow the 7s. The ordered JSON keeps tail before base,
    // so the text can be compared whole.
    EXPECT_EQ(call("assistant_key_status", {{"provider", "openai"}}).json,
              nlohmann::ordered_json({{"tail", "\xe2\x80\xa6"
                                               "7781"},
                                      {"base", nullptr}})
                  .dump());

    // A second write replaces the first.
    ASSERT_TRUE(call("assistant_key_set", {{"provider", "openai"}, {"key", key + "-2"}}).ok);
    EXPECT_EQ(secret_tool_lookup("RIZedarer/assistant/openai"), key + "-2");

    // The first key is a prefix of the second, so one search covers both stored values.
    EXPECT_FALSE(any_file_holds(temp.path(), key));
    for (const auto& record : log.records())
        EXPECT_EQ(record.line.find(key), std::string::npos) << record.line;

    EXPECT_EQ(call("assistant_key_clear", {{"provider", "openai"}}).json, "null");
    EXPECT_EQ(secret_tool_lookup("RIZedarer/assistant/openai"), "");
    EXPECT_EQ(call("assistant_key_status", {{"provider", "openai"}}).json, "null");
}

// Stores bytes as the program's own items are stored (its schema, target and user), from outside.
int store_from_outside(const std::string& target, const std::string& printf_bytes) {
    // The bytes are a printf format, so backslash octal escapes become raw bytes and a percent
    // sign would be interpreted. The shell returns the status of the last command in the pipe, so
    // 0 means secret-tool stored the item.
    std::string command = "printf '" + printf_bytes + "' | secret-tool store --label=" + target +
                          " xdg:schema es.quorvel.rizedarer.Credential target " + target +
                          " user 'FM Tessary'";
    return std::system(command.c_str());
}

TEST_F(RealKeyring, ItemsStoredFromOutsideAreReadAndBytesThatAreNotTextAreNone) {
    ASSERT_EQ(store_from_outside("RIZedarer/assistant/groq", "gsk-outside-4321"), 0);
    EXPECT_EQ(call("assistant_key_status", {{"provider", "groq"}}).json,
              nlohmann::ordered_json({{"tail", "\xe2\x80\xa6"
                                               "4321"},
                                      {"base", nullptr}})
                  .dump());
    // The same target and user as before, so this replaces the first item. The escapes become the
    // bytes 0xFF and 0xFE, which cannot occur in UTF-8; the status is then null, as if no key were
    // stored.
    ASSERT_EQ(store_from_outside("RIZedarer/assistant/groq", "gsk-\\377\\376"), 0);
    EXPECT_EQ(call("assistant_key_status", {{"provider", "groq"}}).json, "null");
}

// Run with DBUS_SESSION_BUS_ADDRESS naming a socket that does not exist.
TEST(NoSecretService, WritesFailAndReadsGiveNone) {
    testkit::LogCapture log;
    auto store = platform::make_secret_service_store();
    auto written = store->write("RIZedarer/assistant/openai", "sk-nowhere-5555");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), "assistant: could not store the credential (0x00000000)");
    // Only write reports the failure to its caller. Read gives the same answer as for a missing
    // item, and remove has nothing to return, so here it just has to come back without throwing.
    EXPECT_EQ(store->read("RIZedarer/assistant/openai"), std::nullopt);
    store->remove("RIZedarer/assistant/openai");
    // The failure must reach the log, but without the key that was being written.
    EXPECT_FALSE(log.lines_containing("could not store").empty());
    for (const auto& record : log.records())
        EXPECT_EQ(record.line.find("sk-nowhere-5555"), std::string::npos) << record.line;
}

} // namespace
} // namespace tessary::assistant
