/*
 * Shows GTK's file choosers to callers on other threads. ask and ask_open put a job in a queue and
 * block until the dialog's own thread has run it, which initialises GTK on first use and builds,
 * runs and destroys the chooser. The mutex guards the queue and the stop flag; the GTK state
 * belongs to that one thread. run_gtk_save_chooser can also be called directly by code already on
 * a GTK thread.
 */
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include <fmt/format.h>
#include <gtk/gtk.h>

#include "platform/gtk_file_chooser.hpp"
#include "platform/save_dialog.hpp"

namespace tessary::platform {

namespace {

constexpr std::string_view NO_DISPLAY_SAVE = "no display is available to show the save dialog";
constexpr std::string_view NO_DISPLAY_OPEN = "no display is available to show the open dialog";

std::string_view no_display(const SaveDialogRequest&) {
    return NO_DISPLAY_SAVE;
}
std::string_view no_display(const OpenDialogRequest&) {
    return NO_DISPLAY_OPEN;
}

// A variable that is set but empty counts as unset. This is only a quick test before queueing;
// show still finds out whether GTK can open the display.
bool display_configured() {
    auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

// GTK is used from one thread only: every dialog runs on this thread, one after another.
class GtkSaveDialog final : public SaveDialog {
public:
    GtkSaveDialog() : thread_([this] { run(); }) {}
    ~GtkSaveDialog() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        // Waits for the jobs still queued, an open dialog included, because run leaves only once
        // the queue is empty.
        thread_.join();
    }

    Result<std::optional<SaveLocation>> ask(const SaveDialogRequest& request) override {
        return queue(request);
    }
    Result<std::optional<SaveLocation>> ask_open(const OpenDialogRequest& request) override {
        return queue(request);
    }

private:
    // Must not be called from the dialog thread, which would then wait for itself.
    template <class Request> Result<std::optional<SaveLocation>> queue(const Request& request) {
        if (!display_configured()) return fail(std::string(no_display(request)));
        std::packaged_task<Result<std::optional<SaveLocation>>()> job(
            [this, request] { return show(request); });
        auto answer = job.get_future();
        {
            std::lock_guard lock(mutex_);
            // A packaged_task cannot be copied, as std::function requires, so the queue holds a
            // reference to it. The task stays alive because this frame waits for the answer below.
            jobs_.push_back([&job] { job(); });
        }
        wake_.notify_all();
        return answer.get();
    }

    void run() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
                // An empty queue after the wait means stopping_ is set.
                if (jobs_.empty()) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            // Runs with the mutex released, so others can queue while a dialog is open.
            job();
        }
    }

    template <class Request> Result<std::optional<SaveLocation>> show(const Request& request) {
        // A failed start is not remembered: the next request tries again.
        if (!initialised_) initialised_ = gtk_init_check(nullptr, nullptr);
        if (!initialised_) return fail(std::string(no_display(request)));
        auto chosen = run_gtk_save_chooser(nullptr, request);
        // No main loop runs between dialogs, so the events left by destroying this one are handled
        // here; otherwise its window could linger on the screen.
        while (gtk_events_pending())
            gtk_main_iteration();
        return chosen;
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    bool initialised_ = false;
    // Declared last so that the mutex, queue and flags exist before the thread starts using them.
    std::thread thread_;
};

} // namespace

namespace {

// The chooser takes ownership of the filter. The extension "csv" becomes the pattern "*.csv"; with
// no extensions the filter matches no file.
void add_filter(GtkFileChooser* chooser, const std::string& name,
                const std::vector<std::string>& extensions) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, name.c_str());
    for (const auto& extension : extensions)
        gtk_file_filter_add_pattern(filter, fmt::format("*.{}", extension).c_str());
    gtk_file_chooser_add_filter(chooser, filter);
}

void start_in(GtkFileChooser* chooser, const std::optional<std::filesystem::path>& folder) {
    if (folder) gtk_file_chooser_set_current_folder(chooser, folder->c_str());
}

// Shows the dialog, takes the user's choice and destroys it.
std::optional<SaveLocation> run_chooser(GtkWidget* dialog) {
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    std::optional<SaveLocation> chosen;
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        // Gives null for a place without a local path, such as a remote share, and then the URI is
        // taken. Both strings are copied and must be freed here.
        if (gchar* file = gtk_file_chooser_get_filename(chooser)) {
            chosen = SaveLocation(std::filesystem::path(file));
            g_free(file);
        } else if (gchar* uri = gtk_file_chooser_get_uri(chooser)) {
            chosen = SaveLocation(std::string(uri));
            g_free(uri);
        }
    }
    gtk_widget_destroy(dialog);
    return chosen;
}

} // namespace

std::optional<SaveLocation> run_gtk_save_chooser(GtkWindow* parent, const SaveDialogRequest& request) {
    GtkWidget* dialog =
        gtk_file_chooser_dialog_new(nullptr, parent, GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel",
                                    GTK_RESPONSE_CANCEL, "_Save", GTK_RESPONSE_ACCEPT, nullptr);
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    // Without this GTK would accept the name of an existing file without asking.
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    start_in(chooser, request.start_folder);
    // Sets only the text of the name field, so the file need not exist.
    gtk_file_chooser_set_current_name(chooser, request.suggested_name.c_str());
    add_filter(chooser, request.filter_name, request.extensions);
    return run_chooser(dialog);
}

std::optional<SaveLocation> run_gtk_save_chooser(GtkWindow* parent, const OpenDialogRequest& request) {
    GtkWidget* dialog =
        gtk_file_chooser_dialog_new(nullptr, parent, GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
                                    GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    start_in(chooser, request.start_folder);
    add_filter(chooser, request.filter_name, request.extensions);
    return run_chooser(dialog);
}

std::shared_ptr<SaveDialog> make_gtk_save_dialog() {
    return std::make_shared<GtkSaveDialog>();
}

} // namespace tessary::platform
