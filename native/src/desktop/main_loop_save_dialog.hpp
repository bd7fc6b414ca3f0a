#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <variant>

#include "platform/save_dialog.hpp"

typedef struct _GtkWindow GtkWindow;

namespace tessary::desktop {

// The file dialogs of the desktop window. GTK belongs to the main thread, so a request from a task
// is shown by the main loop while the task waits; once the window has closed, requests fail.
class MainLoopSaveDialog final : public platform::SaveDialog {
public:
    MainLoopSaveDialog();
    ~MainLoopSaveDialog() override;

    Result<std::optional<platform::SaveLocation>> ask(const platform::SaveDialogRequest& request) override;
    Result<std::optional<platform::SaveLocation>>
    ask_open(const platform::OpenDialogRequest& request) override;

    // The window the dialog belongs to (null: none).
    void set_parent(GtkWindow* parent);
    // Fails the requests still waiting and every later one.
    void close();

private:
    using Request = std::variant<platform::SaveDialogRequest, platform::OpenDialogRequest>;
    Result<std::optional<platform::SaveLocation>> show_from_main_loop(Request request);

    std::shared_ptr<struct DialogState> state_;
};

} // namespace tessary::desktop
