#include "desktop/main_loop_save_dialog.hpp"

#include <algorithm>
#include <future>
#include <thread>

#include <fmt/format.h>
#include <gtk/gtk.h>

#include "platform/gtk_file_chooser.hpp"

namespace tessary::desktop {

namespace {

constexpr std::string_view WINDOW_CLOSED = "the window has closed: no save dialog can be shown";

using Answer = Result<std::optional<platform::SaveLocation>>;

Answer show_dialog(GtkWindow* parent, const platform::SaveDialogRequest& request) {
    return platform::run_gtk_save_chooser(parent, request);
}

} // namespace

struct DialogState {
    std::mutex mutex;
    GtkWindow* parent = nullptr;
    bool closed = false;
    std::thread::id main_thread = std::this_thread::get_id();
    std::deque<std::shared_ptr<std::promise<Answer>>> waiting;
};

MainLoopSaveDialog::MainLoopSaveDialog() : state_(std::make_shared<DialogState>()) {}

MainLoopSaveDialog::~MainLoopSaveDialog() {
    close();
}

void MainLoopSaveDialog::set_parent(GtkWindow* parent) {
    std::lock_guard lock(state_->mutex);
    state_->parent = parent;
}

void MainLoopSaveDialog::close() {
    std::deque<std::shared_ptr<std::promise<Answer>>> waiting;
    {
        std::lock_guard lock(state_->mutex);
        state_->closed = true;
        state_->parent = nullptr;
        waiting.swap(state_->waiting);
    }
    for (auto& promise : waiting)
        promise->set_value(fail(std::string(WINDOW_CLOSED)));
}

Answer MainLoopSaveDialog::ask(const platform::SaveDialogRequest& request) {
    if (std::this_thread::get_id() == state_->main_thread) {
        GtkWindow* parent = nullptr;
        {
            std::lock_guard lock(state_->mutex);
            if (state_->closed) return fail(std::string(WINDOW_CLOSED));
            parent = state_->parent;
        }
        return show_dialog(parent, request);
    }

    struct Job {
        std::shared_ptr<DialogState> state;
        std::shared_ptr<std::promise<Answer>> promise;
        platform::SaveDialogRequest request;
    };
    auto promise = std::make_shared<std::promise<Answer>>();
    auto answer = promise->get_future();
    {
        std::lock_guard lock(state_->mutex);
        if (state_->closed) return fail(std::string(WINDOW_CLOSED));
        state_->waiting.push_back(promise);
    }
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            auto* job = static_cast<Job*>(data);
            GtkWindow* parent = nullptr;
            {
                // Taken out of the waiting list, the request is this callback's to answer.
                std::lock_guard lock(job->state->mutex);
                auto& waiting = job->state->waiting;
                auto mine = std::find(waiting.begin(), waiting.end(), job->promise);
                if (mine == waiting.end()) return G_SOURCE_REMOVE;
                waiting.erase(mine);
                parent = job->state->parent;
            }
            job->promise->set_value(show_dialog(parent, job->request));
            return G_SOURCE_REMOVE;
        },
        new Job{state_, promise, request}, [](gpointer data) { delete static_cast<Job*>(data); });
    return answer.get();
}

} // namespace tessary::desktop
