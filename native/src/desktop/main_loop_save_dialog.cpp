/*
 * Lets any thread ask for a save or open dialog while GTK itself is used only on the main thread.
 * A call from another thread queues its request, schedules a callback on the main loop and blocks
 * until the answer arrives. The queue, the parent window and the closed flag sit under one mutex
 * in a shared state, which pending callbacks keep alive after the dialog object is gone. A queued
 * request is answered once, either by its callback or by close().
 */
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
constexpr std::string_view WINDOW_CLOSED_OPEN = "the window has closed: no open dialog can be shown";

using Answer = Result<std::optional<platform::SaveLocation>>;
using Request = std::variant<platform::SaveDialogRequest, platform::OpenDialogRequest>;

// The visit picks the overload of run_gtk_save_chooser that fits the request's type.
Answer show_dialog(GtkWindow* parent, const Request& request) {
    return std::visit([parent](const auto& r) { return platform::run_gtk_save_chooser(parent, r); }, request);
}

Answer window_closed(const Request& request) {
    return fail(std::string(std::holds_alternative<platform::OpenDialogRequest>(request) ? WINDOW_CLOSED_OPEN
                                                                                         : WINDOW_CLOSED));
}

} // namespace

// A request waiting for the main loop; the callback that takes it out of the list answers it.
struct Waiting {
    std::promise<Answer> promise;
    Request request;
};

// The default of main_thread is taken when the state is created, so MainLoopSaveDialog must be
// constructed on the thread that runs the GTK main loop.
struct DialogState {
    std::mutex mutex;
    GtkWindow* parent = nullptr;
    bool closed = false;
    std::thread::id main_thread = std::this_thread::get_id();
    std::deque<std::shared_ptr<Waiting>> waiting;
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
    std::deque<std::shared_ptr<Waiting>> waiting;
    {
        std::lock_guard lock(state_->mutex);
        state_->closed = true;
        state_->parent = nullptr;
        // Taking the whole list under the lock means callbacks that run later find nothing to
        // answer. It also makes a second close(), such as the destructor's, harmless.
        waiting.swap(state_->waiting);
    }
    for (auto& job : waiting)
        job->promise.set_value(window_closed(job->request));
}

Answer MainLoopSaveDialog::ask(const platform::SaveDialogRequest& request) {
    return show_from_main_loop(request);
}

Answer MainLoopSaveDialog::ask_open(const platform::OpenDialogRequest& request) {
    return show_from_main_loop(request);
}

Answer MainLoopSaveDialog::show_from_main_loop(Request request) {
    // Queueing from the main thread would block the very loop that has to run the callback, so the
    // dialog is shown directly.
    if (std::this_thread::get_id() == state_->main_thread) {
        GtkWindow* parent = nullptr;
        {
            std::lock_guard lock(state_->mutex);
            if (state_->closed) return window_closed(request);
            parent = state_->parent;
        }
        return show_dialog(parent, request);
    }

    struct Job {
        std::shared_ptr<DialogState> state;
        std::shared_ptr<Waiting> waiting;
    };
    auto job = std::make_shared<Waiting>(Waiting{{}, std::move(request)});
    auto answer = job->promise.get_future();
    {
        std::lock_guard lock(state_->mutex);
        // The check and the push share one lock, so close() either sees this request in the list
        // or has already caused it to be refused here.
        if (state_->closed) return window_closed(job->request);
        state_->waiting.push_back(job);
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
                auto mine = std::find(waiting.begin(), waiting.end(), job->waiting);
                // close() has already answered this request, and setting a promise twice would
                // throw.
                if (mine == waiting.end()) return G_SOURCE_REMOVE;
                waiting.erase(mine);
                parent = job->state->parent;
            }
            // The lock is released by now, so other threads can still queue requests while the
            // dialog is open.
            job->waiting->promise.set_value(show_dialog(parent, job->waiting->request));
            return G_SOURCE_REMOVE;
        },
        new Job{state_, job}, [](gpointer data) { delete static_cast<Job*>(data); });
    return answer.get();
}

} // namespace tessary::desktop
