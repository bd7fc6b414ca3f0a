#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "app/command.hpp"
#include "app_harness.hpp"
#include "db/connection.hpp"

namespace tessary::testkit {

// Commands through the dispatcher as the page calls them (argument object in, JSON text out), over the
// managed states at their start values: no save is open until a test hands one over.
class CommandTest : public ::testing::Test {
protected:
    explicit CommandTest(std::vector<app::Command> commands) : harness(std::move(commands)) {}
    void SetUp() override { harness.manage_states(); }

    // Makes the connection the open save.
    void open(db::Connection connection);
    // The command's reply; throws (failing the test) when no command has the name.
    app::Reply reply(std::string_view command, std::string_view arguments);
    // The JSON text of an answer that must succeed, or with `expect_ok` false must fail.
    std::string call(std::string_view command, std::string_view arguments = "{}", bool expect_ok = true);
    // The text of a refusal.
    std::string error(std::string_view command, std::string_view arguments);

    AppHarness harness;
};

} // namespace tessary::testkit
