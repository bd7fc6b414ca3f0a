#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/app_handle.hpp"
#include "app/dispatch.hpp"
#include "db/connection.hpp"
#include "logging/log.hpp"
#include "platform/save_dialog.hpp"
#include "platform/windows_registry.hpp"

namespace tessary::testkit {

// A fresh folder under the system's temporary folder, removed with its contents at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const noexcept { return path_; }

private:
    std::filesystem::path path_;
};

// Records every log line while it lives (logging goes nowhere again afterwards).
class LogCapture {
public:
    struct Record {
        log::Level level;
        std::string line;
    };
    explicit LogCapture(std::filesystem::path folder = {});
    ~LogCapture();
    std::vector<Record> records() const;
    // The lines whose text contains the given part.
    std::vector<std::string> lines_containing(std::string_view part) const;

private:
    struct Shared {
        mutable std::mutex mutex;
        std::vector<Record> records;
    };
    std::shared_ptr<Shared> shared_;
};

// File dialogs that answer from a script: each request, save or open, takes the next answer and is
// remembered.
class ScriptedSaveDialog final : public platform::SaveDialog {
public:
    void answer(Result<std::optional<platform::SaveLocation>> next);
    Result<std::optional<platform::SaveLocation>> ask(const platform::SaveDialogRequest& request) override;
    Result<std::optional<platform::SaveLocation>>
    ask_open(const platform::OpenDialogRequest& request) override;
    // The save requests, then the open requests, each in the order asked.
    std::vector<platform::SaveDialogRequest> requests() const;
    std::vector<platform::OpenDialogRequest> open_requests() const;
    // The kinds of all requests in the order asked: "save" or "open".
    std::vector<std::string> kinds() const;

private:
    Result<std::optional<platform::SaveLocation>> next_answer();

    mutable std::mutex mutex_;
    std::vector<Result<std::optional<platform::SaveLocation>>> script_;
    std::vector<platform::SaveDialogRequest> requests_;
    std::vector<platform::OpenDialogRequest> open_requests_;
    std::vector<std::string> kinds_;
};

// A connection to a fresh in-memory database.
db::Connection memory_connection();

// An application handle over temporary folders and fake desktop services, with a dispatcher over
// the given commands.
class AppHarness {
public:
    explicit AppHarness(std::vector<app::Command> commands = {});
    ~AppHarness();

    const app::AppHandle& app() const noexcept { return *app_; }
    app::StateRegistry& states() noexcept { return states_; }
    app::EventBus& events() noexcept { return events_; }
    platform::InMemoryRegistry& registry() noexcept { return *registry_; }
    ScriptedSaveDialog& save_dialog() noexcept { return *dialog_; }
    const std::filesystem::path& root() const noexcept { return temp_.path(); }
    const app::Dispatcher& dispatcher() const noexcept { return *dispatcher_; }
    // Registers the nine states at their start values, GlobalDb over an in-memory database.
    void manage_states();

    // Calls a command with a JSON argument text (or raw bytes) and waits for its answer; nothing when
    // no command has the name.
    std::optional<app::Reply> call(std::string_view name, std::string_view arguments = "{}");
    std::optional<app::Reply> call_bytes(std::string_view name, std::string bytes);

private:
    std::optional<app::Reply> call_payload(std::string_view name, app::Payload payload);

    TempDir temp_;
    app::StateRegistry states_;
    app::EventBus events_;
    app::AsyncRuntime runtime_;
    std::shared_ptr<platform::InMemoryRegistry> registry_;
    std::shared_ptr<ScriptedSaveDialog> dialog_;
    std::unique_ptr<app::AppHandle> app_;
    std::unique_ptr<app::CommandRegistry> commands_;
    std::unique_ptr<app::Dispatcher> dispatcher_;
};

} // namespace tessary::testkit
