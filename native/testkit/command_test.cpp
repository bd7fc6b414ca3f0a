/*
 * Lets a test hand over a save connection, call commands by name and check how they answered.
 * error goes through call, and call through reply, so an unregistered name throws from all three,
 * while an unexpected ok flag is recorded as a failure and the test goes on.
 */
#include "command_test.hpp"

#include <stdexcept>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/managed_states.hpp"

namespace tessary::testkit {

void CommandTest::open(db::Connection connection) {
    auto guard = harness.states().get<app::SaveDb>().lock();
    // A failed assertion returns from open alone; the calling test continues unless it checks for
    // a fatal failure.
    ASSERT_TRUE(guard) << guard.error();
    **guard = std::move(connection);
}

app::Reply CommandTest::reply(std::string_view command, std::string_view arguments) {
    auto reply = harness.call(command, arguments);
    if (!reply) throw std::runtime_error(std::string(command) + " is not registered");
    return *reply;
}

std::string CommandTest::call(std::string_view command, std::string_view arguments, bool expect_ok) {
    app::Reply answer = reply(command, arguments);
    EXPECT_EQ(answer.ok, expect_ok) << command << " " << arguments << ": " << answer.json;
    return answer.json;
}

std::string CommandTest::error(std::string_view command, std::string_view arguments) {
    return nlohmann::json::parse(call(command, arguments, false)).get<std::string>();
}

} // namespace tessary::testkit
