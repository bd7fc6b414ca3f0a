#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "app/async_runtime.hpp"
#include "app/events.hpp"
#include "app/state_registry.hpp"
#include "core/result.hpp"
#include "platform/credential_store.hpp"
#include "platform/opener.hpp"
#include "platform/resolver.hpp"
#include "platform/save_dialog.hpp"
#include "platform/windows_registry.hpp"

namespace tessary::app {

// The application's own folders; a folder that could not be determined is missing.
struct AppFolders {
    std::optional<std::filesystem::path> data_dir; // global.sqlite, saves, .window-state.json
    std::optional<std::filesystem::path> log_dir;  // diredirid.oze
    std::optional<std::filesystem::path> cache_dir;

    // From the user's XDG folders and the application's identifier.
    static AppFolders from_environment();
    // All three under one root (tests).
    static AppFolders under(const std::filesystem::path& root);
};

// The desktop services the back end asks for; tests replace them with fakes.
struct PlatformServices {
    std::shared_ptr<const platform::Registry> registry;
    std::shared_ptr<platform::SaveDialog> save_dialog;
    // The desktop keyring; the assistant's provider keys live there and nowhere else.
    std::shared_ptr<platform::CredentialStore> credentials;
    // Opens an address in the user's browser.
    std::shared_ptr<platform::Opener> opener;
    // The name resolver; the system's when unset.
    std::shared_ptr<platform::Resolver> resolver;
};

// What every handler can reach besides its arguments: the states, the events, the folders, the
// desktop services and the task runtime.
class AppHandle {
public:
    AppHandle(StateRegistry& states, EventBus& events, AsyncRuntime& runtime, AppFolders folders,
              PlatformServices platform)
        : states_(&states), events_(&events), runtime_(&runtime), folders_(std::move(folders)),
          platform_(std::move(platform)) {}

    StateRegistry& states() const noexcept { return *states_; }
    EventBus& events() const noexcept { return *events_; }
    AsyncRuntime& runtime() const noexcept { return *runtime_; }
    const PlatformServices& platform() const noexcept { return platform_; }

    // Fails with "unknown path" when the folder cannot be determined; nothing is created.
    Result<std::filesystem::path> app_data_dir() const;
    Result<std::filesystem::path> app_log_dir() const;
    Result<std::filesystem::path> app_cache_dir() const;

    // Sends an event to every window.
    void emit(std::string_view name, const nlohmann::ordered_json& payload) const {
        events_->emit(name, payload);
    }

private:
    StateRegistry* states_;
    EventBus* events_;
    AsyncRuntime* runtime_;
    AppFolders folders_;
    PlatformServices platform_;
};

} // namespace tessary::app
