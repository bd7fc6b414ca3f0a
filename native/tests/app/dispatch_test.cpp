/*
 * Sends calls through the app harness to small handlers and compares the reply's ok flag and JSON
 * text. test_commands binds the handlers to command names, modes and argument keys, and the case
 * table runs one call per row against a harness of its own. The later tests cover what a single
 * call cannot show: unknown names, byte payloads, panics, calls that overlap, channel messages and
 * the blocking pool. Handlers that must meet a test halfway do so through file-level pointers and
 * counters, which the test has to set before it makes the call.
 */
#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <thread>

#include <gtest/gtest.h>

#include "app/command.hpp"
#include "app/dispatch.hpp"
#include "app/managed_states.hpp"
#include "app_harness.hpp"
#include "core/panic.hpp"
#include "panic_log/panic_log.hpp"

namespace tessary::app {
namespace {

using testkit::AppHarness;

// Hands its argument back unchanged, so the answer shows how it was decoded: an absent key and an
// explicit null both come back as null, and 7 as 7.
std::optional<std::int64_t> echo_hint(std::optional<std::int64_t> hint) {
    return hint;
}
void take_unsigned(std::uint64_t) {}
std::uint32_t take_u32(std::uint32_t value) {
    return value;
}
// Joins both values so that one answer proves each reached its own parameter: "a" and 2 give
// "a:2".
std::string two_required(std::string file_stem, std::int64_t entity_id) {
    return fmt::format("{}:{}", file_stem, entity_id);
}
std::string no_arguments() {
    return "ran";
}
Result<std::string> failing() {
    return fail("No save loaded — load a game first");
}
std::optional<std::string> nothing() {
    return std::nullopt;
}
VoidResult void_result() {
    return {};
}

// A lock that cannot be taken leaves through TRY as the command's error text, which is how a
// poisoned state becomes visible to the caller. "none" means the lock worked and no save is open.
Result<std::string> use_save(SaveDb& save) {
    auto guard = TRY(save.lock());
    return guard->has_value() ? "open" : "none";
}
// The guard must be a named local: it is still held when the panic unwinds, and that is what
// poisons the state for later calls.
void panic_holding_save(SaveDb& save) {
    auto guard = save.lock();
    PANIC("the read broke while the save was locked");
}
// The message goes out before the id is returned, so a subscriber gets it although the command has
// not answered yet.
std::uint32_t channel_id(Channel channel) {
    channel.send(json::Value("hello"));
    return channel.id();
}

// The texts given to arg, state and channel appear in the error messages, and those of arg and
// channel are also the keys looked up in the page's JSON. They stand in the order of the handler's
// parameters, which is also the order in which they are checked.
std::vector<Command> test_commands() {
    return {
        command<echo_hint>("load_game", Mode::Async, arg<std::optional<std::int64_t>>("activeHint")),
        command<take_unsigned>("fm27_recruit_cancel", Mode::Async, arg<std::uint64_t>("run")),
        command<take_u32>("take_u32_arg", Mode::Sync, arg<std::uint32_t>("value")),
        command<two_required>("two_required", Mode::Async, arg<std::string>("fileStem"),
                              arg<std::int64_t>("entityId")),
        command<no_arguments>("no_arguments", Mode::Async),
        command<failing>("failing_cmd", Mode::Async),
        command<nothing>("answers_nothing", Mode::Sync),
        command<void_result>("void_result", Mode::Async),
        command<use_save>("use_save_db", Mode::Async, state<SaveDb>("save")),
        command<panic_holding_save>("panic_in_save", Mode::Async, state<SaveDb>("save")),
        command<channel_id>("assistant_fetch", Mode::Async, channel("on")),
    };
}

struct Case {
    std::string name;
    std::string command;
    std::string arguments;
    bool ok;
    std::string answer; // the JSON text of the answer
};

// GoogleTest finds this function through the namespace of Case, so it has to stay beside the type;
// without it a failing case would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.command << " " << c.arguments;
}

// Only carries the Case parameter. The harness is built in the test body, so no state passes from
// one case to the next.
class DispatchCases : public testing::TestWithParam<Case> {};

TEST_P(DispatchCases, AnswersAsTheCallDeserves) {
    AppHarness harness(test_commands());
    harness.manage_states();
    const auto& c = GetParam();
    auto reply = harness.call(c.command, c.arguments);
    // An empty reply means there is no such command, so this must hold before the reply is
    // dereferenced.
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->ok, c.ok);
    EXPECT_EQ(reply->json, c.answer);
}

// Several rows sit on an edge. 4294967295 is the largest u32 and passes, while one more is refused
// by value, not by type. {"entityId":"x"} has two faults, a missing fileStem and a text for a
// number, and the missing key is reported because fileStem is declared first. The first field of a
// row becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Dispatch, DispatchCases,
    testing::Values(
        Case{"absent_optional", "load_game", "{}", true, "null"},
        Case{"null_optional", "load_game", R"({"activeHint":null})", true, "null"},
        Case{"given_optional", "load_game", R"({"activeHint":7})", true, "7"},
        Case{
            "float_for_int64", "load_game", R"({"activeHint":1.5})", false,
            R"("invalid args `activeHint` for command `load_game`: invalid type: floating point `1.5`, expected i64")"},
        Case{
            "negative_for_unsigned", "fm27_recruit_cancel", R"({"run":-1})", false,
            R"("invalid args `run` for command `fm27_recruit_cancel`: invalid value: integer `-1`, expected u64")"},
        Case{
            "too_large_for_u32", "take_u32_arg", R"({"value":4294967296})", false,
            R"("invalid args `value` for command `take_u32_arg`: invalid value: integer `4294967296`, expected u32")"},
        Case{"largest_u32", "take_u32_arg", R"({"value":4294967295})", true, "4294967295"},
        Case{
            "snake_case_key_is_missing", "two_required", R"({"file_stem":"a","entityId":1})", false,
            R"("invalid args `fileStem` for command `two_required`: command two_required missing required key fileStem")"},
        Case{
            "first_bad_argument_wins", "two_required", R"({"entityId":"x"})", false,
            R"("invalid args `fileStem` for command `two_required`: command two_required missing required key fileStem")"},
        Case{
            "second_argument_checked_after_first", "two_required", R"({"fileStem":"a","entityId":"x"})",
            false,
            R"("invalid args `entityId` for command `two_required`: invalid type: string \"x\", expected i64")"},
        Case{"unknown_keys_ignored", "two_required", R"({"fileStem":"a","entityId":2,"extra":true})", true,
             R"("a:2")"},
        Case{
            "null_for_required_text", "two_required", R"({"fileStem":null,"entityId":2})", false,
            R"("invalid args `fileStem` for command `two_required`: invalid type: null, expected a string")"},
        Case{"handler_error_text", "failing_cmd", "{}", false, R"("No save loaded — load a game first")"},
        Case{"optional_result_without_value", "answers_nothing", "{}", true, "null"},
        Case{"void_result", "void_result", "{}", true, "null"},
        Case{"registered_empty_state", "use_save_db", "{}", true, R"("none")"},
        Case{
            "channel_missing", "assistant_fetch", "{}", false,
            R"("invalid args `on` for command `assistant_fetch`: command assistant_fetch missing required key on")"},
        Case{
            "channel_not_text", "assistant_fetch", R"({"on":5})", false,
            R"("invalid args `on` for command `assistant_fetch`: invalid type: integer `5`, expected a string")"},
        Case{"channel_bad_reference", "assistant_fetch", R"({"on":"chan-5"})", false,
             R"("invalid channel value `chan-5`, expected a string in the `__CHANNEL__:ID` format")"},
        Case{"channel_id_not_a_number", "assistant_fetch", R"({"on":"__CHANNEL__:x1"})", false,
             R"("invalid channel value `__CHANNEL__:x1`, expected a string in the `__CHANNEL__:ID` format")"},
        Case{"channel_reference", "assistant_fetch", R"({"on":"__CHANNEL__:4021"})", true, "4021"}),
    [](const auto& info) { return info.param.name; });

// Names are compared exactly, without trimming or case folding. A miss gives no reply at all,
// which differs from a reply with ok set to false; not_found_text supplies the words for it.
TEST(Dispatch, RejectsNamesThatDifferOnlyByCaseOrSpace) {
    AppHarness harness(test_commands());
    for (std::string name : {"Load_game", "load_game ", " load_game", "load_gam", "", "LOAD_GAME"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(harness.call(name).has_value());
    }
    EXPECT_EQ(not_found_text("Load_game"), "Command Load_game not found");
}

// The payload is looked at only when an argument asks for a key, so the same two bytes fail
// load_game, even though its argument is optional, and do not disturb no_arguments.
TEST(Dispatch, BytesPayloadFailsForPageArgumentsAndRunsCommandsWithout) {
    AppHarness harness(test_commands());
    auto with_argument = harness.call_bytes("load_game", "\x01\x02");
    ASSERT_TRUE(with_argument.has_value());
    EXPECT_FALSE(with_argument->ok);
    EXPECT_EQ(with_argument->json,
              R"("invalid args `activeHint` for command `load_game`: command load_game expected )"
              R"(a value for key activeHint but the IPC call used a bytes payload")");
    auto without = harness.call_bytes("no_arguments", "\x01\x02");
    ASSERT_TRUE(without.has_value());
    EXPECT_TRUE(without->ok);
    EXPECT_EQ(without->json, R"("ran")");
}

TEST(Dispatch, StateNotManagedNamesTheParameter) {
    AppHarness harness(test_commands()); // no states registered
    auto reply = harness.call("use_save_db");
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->json, R"("state not managed for field `save` on command `use_save_db`. You must call )"
                           R"(`.manage()` before using this command")");
}

TEST(Dispatch, PanicWhileHoldingAStatePoisonsItForLaterCalls) {
    testkit::LogCapture logs;
    AppHarness harness(test_commands());
    harness.manage_states();
    auto panicked = harness.call("panic_in_save");
    ASSERT_TRUE(panicked.has_value());
    EXPECT_FALSE(panicked->ok);
    // Two rounds show that the poison lasts: a refused call does not clear it for the next.
    for (int i = 0; i < 2; ++i) {
        auto reply = harness.call("use_save_db");
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(reply->json, R"("poisoned lock: another task failed inside")");
    }
}

// Atomic because the three slow calls may finish on different threads.
std::atomic<int> slow_calls_finished{0};
bool slow_ok() {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ++slow_calls_finished;
    return true;
}
int boom_line = 0;
bool boom() {
    // This gives the line of the PANIC statement directly below. Keep the two on neighbouring
    // lines, or the position expected in the log no longer matches.
    boom_line = __LINE__ + 1;
    PANIC("index out of range: the len is 3 but the index is 7");
}

TEST(Dispatch, PanicEndsOnlyItsTaskAndIsLoggedWithItsPosition) {
    testkit::LogCapture logs;
    panic_log::install();
    AppHarness harness(
        {command<slow_ok>("slow_ok_cmd", Mode::Async), command<boom>("boom_cmd", Mode::Async)});

    // harness.call waits for its reply, so each slow call gets a thread of its own and the panic
    // can strike while they are still under way.
    std::vector<std::future<std::optional<Reply>>> calls;
    for (int i = 0; i < 3; ++i)
        calls.push_back(std::async(std::launch::async, [&] { return harness.call("slow_ok_cmd"); }));
    auto boom_reply = harness.call("boom_cmd");
    // Waiting for all three answers first makes the count below final.
    for (auto& call : calls)
        EXPECT_EQ(call.get()->json, "true");
    EXPECT_EQ(slow_calls_finished.load(), 3);
    ASSERT_TRUE(boom_reply.has_value());
    EXPECT_FALSE(boom_reply->ok);

    auto panics = logs.lines_containing("[panic]");
    ASSERT_EQ(panics.size(), 1u);
    // The text stops at the colon after the line number. What the log puts between that and the
    // line break is left unchecked; the message itself is compared separately.
    std::string expected_tail = fmt::format("][ERROR][app_lib::panic_log] [panic] panicked at "
                                            "native/tests/app/dispatch_test.cpp:{}:",
                                            boom_line);
    EXPECT_NE(panics[0].find(expected_tail), std::string::npos) << panics[0];
    EXPECT_TRUE(panics[0].ends_with(":\nindex out of range: the len is 3 but the index is 7")) << panics[0];
}

// A command names its handler as a template argument, so the handler cannot capture anything and
// reaches the test's latch through this pointer.
std::latch* both_inside = nullptr;
bool rendezvous() {
    both_inside->arrive_and_wait(); // returns only once the second call is inside too
    return true;
}

// Each call waits inside the handler for the other. If the dispatcher ran them one after another,
// the first would never return, so such a fault shows as a test that hangs and not as a failed
// comparison.
TEST(Dispatch, AsyncCommandCalledAgainRunsConcurrently) {
    std::latch latch(2);
    both_inside = &latch;
    AppHarness harness({command<rendezvous>("rendezvous", Mode::Async)});
    auto first = std::async(std::launch::async, [&] { return harness.call("rendezvous"); });
    auto second = harness.call("rendezvous");
    EXPECT_TRUE(second->ok);
    EXPECT_TRUE(first.get()->ok);
}

// The event's name is "channel:" followed by the id from the reference, here 9, and its payload is
// JSON text, so the quotes around hello belong to it.
TEST(Dispatch, ChannelMessagesReachThePageAsChannelEvents) {
    AppHarness harness(test_commands());
    std::vector<Event> seen;
    harness.events().subscribe([&](const Event& event) { seen.push_back(event); });
    harness.call("assistant_fetch", R"({"on":"__CHANNEL__:9"})");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].name, "channel:9");
    EXPECT_EQ(seen[0].payload, R"("hello")");
}

} // namespace
} // namespace tessary::app

namespace tessary::app {
namespace {

std::latch* blocking_release = nullptr;
bool hold_until_released() {
    blocking_release->wait();
    return true;
}
bool quick() {
    return true;
}

// Calls held on the blocking pool, more of them than the harness has task workers, leave the task
// workers free for every other command.
TEST(Dispatch, BlockingRowsLeaveTheTaskWorkersFree) {
    // A count of one makes the latch a gate: a single count_down lets all six held calls go on.
    std::latch release(1);
    blocking_release = &release;
    AppHarness harness(
        {command<hold_until_released>("hold", Mode::Blocking), command<quick>("quick", Mode::Async)});
    std::vector<std::future<Reply>> held;
    for (int i = 0; i < 6; ++i) {
        // The reply arrives after this pass of the loop has ended, so the callback shares
        // ownership of the promise to keep it alive until then.
        auto promise = std::make_shared<std::promise<Reply>>();
        held.push_back(promise->get_future());
        // The dispatcher is called directly because harness.call would wait for an answer that
        // cannot come before the release.
        harness.dispatcher().invoke_handler("hold", Payload::json(json::Value::object()),
                                            Window("main", harness.events()),
                                            [promise](Reply reply) { promise->set_value(std::move(reply)); });
    }
    // This answer has to arrive while all six calls are still held, since the release comes only
    // afterwards.
    EXPECT_EQ(harness.call("quick")->json, "true");
    release.count_down();
    for (auto& answer : held)
        EXPECT_EQ(answer.get().json, "true");
}

} // namespace
} // namespace tessary::app
