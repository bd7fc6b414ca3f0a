#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/command.hpp"
#include "assistant/commands.hpp"
#include "assistant_fakes.hpp"
#include "command_test.hpp"
#include "json/parse.hpp"

namespace tessary::assistant {

// The assistant's commands over the test kit's fakes, with the stream items of every channel recorded
// and the catalogue's openai and anthropic bases pointed at the fake provider.
class RelayTest : public testkit::CommandTest {
public:
    RelayTest() : CommandTest(assistant_commands()) {
        subscription_ = harness.events().subscribe([this](const app::Event& event) {
            if (!event.name.starts_with("channel:")) return;
            std::lock_guard lock(mutex_);
            auto channel = static_cast<std::uint32_t>(std::stoul(event.name.substr(8)));
            items_[channel].push_back(nlohmann::json::parse(event.payload));
            texts_[channel].push_back(event.payload);
            wake_.notify_all();
        });
        point_at(provider.base());
    }
    ~RelayTest() override {
        provider.release();
        harness.events().unsubscribe(subscription_);
        for (auto id : {"OPENAI", "ANTHROPIC"})
            ::unsetenv((std::string("TESSARY_ASSISTANT_BASE_") + id).c_str());
    }

    void point_at(const std::string& base) {
        ::setenv("TESSARY_ASSISTANT_BASE_OPENAI", base.c_str(), 1);
        ::setenv("TESSARY_ASSISTANT_BASE_ANTHROPIC", base.c_str(), 1);
    }

    // The fetch's arguments with a fresh channel; `extra` replaces or adds members.
    nlohmann::json fetch_arguments(const nlohmann::json& extra) {
        nlohmann::json arguments = {{"id", "r" + std::to_string(next_channel_)},
                                    {"provider", "openai"},
                                    {"method", "POST"},
                                    {"path", "/stream"},
                                    {"headers", nlohmann::json::object()},
                                    {"on", "__CHANNEL__:" + std::to_string(next_channel_)}};
        ++next_channel_;
        for (const auto& [name, value] : extra.items())
            arguments[name] = value;
        return arguments;
    }
    static std::uint32_t channel_of(const nlohmann::json& arguments) {
        auto text = arguments["on"].get<std::string>();
        return static_cast<std::uint32_t>(std::stoul(text.substr(text.find(':') + 1)));
    }

    // Runs a fetch to its answer: the reply, with the channel's items in items_of().
    app::Reply fetch(const nlohmann::json& arguments) { return reply("assistant_fetch", arguments.dump()); }
    // Starts a fetch; the future gives its reply.
    std::future<app::Reply> start_fetch(const nlohmann::json& arguments) {
        auto promise = std::make_shared<std::promise<app::Reply>>();
        auto future = promise->get_future();
        auto parsed = json::parse(arguments.dump());
        harness.dispatcher().invoke_handler(
            "assistant_fetch", app::Payload::json(std::move(*parsed)), app::Window("main", harness.events()),
            [promise](app::Reply reply) { promise->set_value(std::move(reply)); });
        return future;
    }

    std::vector<nlohmann::json> items_of(std::uint32_t channel) {
        std::lock_guard lock(mutex_);
        return items_[channel];
    }
    // The items as the page receives them, as JSON texts.
    std::vector<std::string> texts_of(std::uint32_t channel) {
        std::lock_guard lock(mutex_);
        return texts_[channel];
    }
    // Waits until the channel holds at least `count` items (a hang is the fault this guards against).
    void wait_for_items(std::uint32_t channel, std::size_t count) {
        std::unique_lock lock(mutex_);
        ASSERT_TRUE(
            wake_.wait_for(lock, std::chrono::seconds(60), [&] { return items_[channel].size() >= count; }));
    }
    // The data items' texts joined.
    std::string body_of(std::uint32_t channel) {
        std::string body;
        for (const auto& item : items_of(channel))
            if (item["t"] == "data") body += item["d"].get<std::string>();
        return body;
    }
    std::vector<std::string> kinds_of(std::uint32_t channel) {
        std::vector<std::string> kinds;
        for (const auto& item : items_of(channel))
            kinds.push_back(item["t"].get<std::string>());
        return kinds;
    }

    static std::string error_of(const app::Reply& reply) {
        EXPECT_FALSE(reply.ok) << reply.json;
        return nlohmann::json::parse(reply.json).get<std::string>();
    }

    testkit::FakeProvider provider;

private:
    std::uint64_t subscription_ = 0;
    std::uint32_t next_channel_ = 1;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::map<std::uint32_t, std::vector<nlohmann::json>> items_;
    std::map<std::uint32_t, std::vector<std::string>> texts_;
};

} // namespace tessary::assistant
