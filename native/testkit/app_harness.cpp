/*
 * Provides the surroundings in which tests run the program's commands: a temporary folder, a
 * captured log, a scripted file dialog and an in-memory database. AppHarness wires these and other
 * fakes into an AppHandle and a Dispatcher. A call goes from JSON text to a payload, through the
 * dispatcher, and back through a promise on which the test waits. The log capture and the dialog
 * guard their records with a mutex, and mistakes in a test's own setup panic.
 */
#include "app_harness.hpp"

#include <chrono>
#include <cstdlib>
#include <future>

#include <fmt/format.h>
#include <sqlite3.h>

#include "app/managed_states.hpp"
#include "assistant_fakes.hpp"

#include "core/panic.hpp"
#include "json/parse.hpp"

namespace tessary::testkit {

TempDir::TempDir() {
    // Made by mkdtemp, which never takes a folder that exists: test processes in pid namespaces of their
    // own share their pids, so a name made of the pid could be another run's.
    auto pattern = (std::filesystem::temp_directory_path() / "tessary-test-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so the pattern itself holds the folder's name
    // afterwards.
    if (!mkdtemp(pattern.data())) PANIC("cannot make a temporary folder");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The form with an error code is used so that a folder that cannot be removed does not throw
    // out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

LogCapture::LogCapture(std::filesystem::path folder) : shared_(std::make_shared<Shared>()) {
    log::Settings settings;
    settings.to_stdout = false;
    settings.folder = std::move(folder);
    // The callback owns a share of the record storage and does not point to this object, so a line
    // that arrives late still has somewhere to go.
    settings.to_page = [shared = shared_](const std::string& line, log::Level level) {
        std::lock_guard lock(shared->mutex);
        shared->records.push_back({level, line});
    };
    if (!log::install(std::move(settings))) PANIC("the test log could not be installed");
}

LogCapture::~LogCapture() {
    log::uninstall();
}

std::vector<LogCapture::Record> LogCapture::records() const {
    // Returns a copy made under the lock, so a test can walk through it while further lines
    // arrive.
    std::lock_guard lock(shared_->mutex);
    return shared_->records;
}

std::vector<std::string> LogCapture::lines_containing(std::string_view part) const {
    std::vector<std::string> lines;
    for (const auto& record : records())
        if (record.line.find(part) != std::string::npos) lines.push_back(record.line);
    return lines;
}

// Answers are used up in the order they were queued, by save and open dialogs alike.
void ScriptedSaveDialog::answer(Result<std::optional<platform::SaveLocation>> next) {
    std::lock_guard lock(mutex_);
    script_.push_back(std::move(next));
}

Result<std::optional<platform::SaveLocation>>
ScriptedSaveDialog::ask(const platform::SaveDialogRequest& request) {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
    // Notes the order across both sorts of dialog, which the two separate request lists cannot
    // show: a save and then an open give "save", "open".
    kinds_.emplace_back("save");
    return next_answer();
}

Result<std::optional<platform::SaveLocation>>
ScriptedSaveDialog::ask_open(const platform::OpenDialogRequest& request) {
    std::lock_guard lock(mutex_);
    open_requests_.push_back(request);
    kinds_.emplace_back("open");
    return next_answer();
}

// The caller must already hold mutex_; locking it here again would be a deadlock, as std::mutex is
// not recursive.
Result<std::optional<platform::SaveLocation>> ScriptedSaveDialog::next_answer() {
    if (script_.empty()) PANIC("a file dialog was asked more often than scripted");
    auto next = std::move(script_.front());
    script_.erase(script_.begin());
    return next;
}

std::vector<platform::SaveDialogRequest> ScriptedSaveDialog::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<platform::OpenDialogRequest> ScriptedSaveDialog::open_requests() const {
    std::lock_guard lock(mutex_);
    return open_requests_;
}

std::vector<std::string> ScriptedSaveDialog::kinds() const {
    std::lock_guard lock(mutex_);
    return kinds_;
}

db::Connection memory_connection() {
    // SQLite makes a new, private database for each ":memory:" connection and discards it when the
    // connection closes, so tests do not see each other's data.
    auto connection = db::Connection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!connection) PANIC("no in-memory database: {}", connection.error());
    return std::move(*connection);
}

// The constructor does not do this, so a test whose commands use the managed states has to call it
// first.
void AppHarness::manage_states() {
    app::manage_initial_states(states_, memory_connection());
}

AppHarness::AppHarness(std::vector<app::Command> commands)
    : runtime_(4, 16), registry_(std::make_shared<platform::InMemoryRegistry>()),
      dialog_(std::make_shared<ScriptedSaveDialog>()),
      credentials_(std::make_shared<InMemoryCredentialStore>()),
      browser_(std::make_shared<ScriptedBrowser>()), resolver_(std::make_shared<ScriptedResolver>()) {
    // The fakes are passed as shared pointers, so the harness can go on scripting and inspecting
    // the same objects that the app uses.
    app_ = std::make_unique<app::AppHandle>(
        states_, events_, runtime_, app::AppFolders::under(temp_.path()),
        app::PlatformServices{registry_, dialog_, credentials_, browser_, resolver_});
    commands_ = std::make_unique<app::CommandRegistry>(std::move(commands));
    // Comes last because it takes both the command registry and the app handle, which must exist
    // by then.
    dispatcher_ = std::make_unique<app::Dispatcher>(*commands_, *app_);
}

AppHarness::~AppHarness() {
    // Runs before any member is destroyed, so the runtime is told to stop while the states, events
    // and dispatcher that its work may use still exist.
    runtime_.shut_down();
}

std::optional<app::Reply> AppHarness::call(std::string_view name, std::string_view arguments) {
    auto parsed = json::parse(arguments);
    if (!parsed) PANIC("test arguments are not JSON: {}", parsed.error());
    return call_payload(name, app::Payload::json(std::move(*parsed)));
}

std::optional<app::Reply> AppHarness::call_bytes(std::string_view name, std::string bytes) {
    return call_payload(name, app::Payload::bytes(std::move(bytes)));
}

std::optional<app::Reply> AppHarness::call_payload(std::string_view name, app::Payload payload) {
    // A promise can only be moved; the shared pointer lets the callback be copied and keeps the
    // promise alive until the reply. The command may answer only once, since a second set_value
    // throws.
    auto reply = std::make_shared<std::promise<app::Reply>>();
    auto answered = reply->get_future();
    bool found = dispatcher_->invoke_handler(name, std::move(payload), app::Window("main", events_),
                                             [reply](app::Reply r) { reply->set_value(std::move(r)); });
    // Without a handler no reply would ever come, so this returns at once instead of waiting for
    // the time limit.
    if (!found) return std::nullopt;
    // Only a command that hangs runs out of this patience: a read of the synthetic game takes a few seconds
    // alone, but several times that in the sanitizer build on a machine busy with other tests.
    if (answered.wait_for(std::chrono::seconds(180)) != std::future_status::ready)
        PANIC("command {} did not answer", name);
    return answered.get();
}

} // namespace tessary::testkit
